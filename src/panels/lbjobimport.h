// A LightBurn project brought into the open job as a laser user expects it: each LightBurn layer
// the shapes use becomes a document layer of that name with the layer's fixed colour, each shape a
// design object on it (groups stay groups, tab points become manual tab positions), and, when the
// tool library holds a laser, each layer and sub-layer that cuts or fills becomes a Laser Cut or
// Laser Fill operation calculated at once. Main thread, inside the frame that handles the command.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "actions/operation.h"
#include "document/document.h"
#include "geometry/types.h"
#include "importexport/lbrn2.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// The colour of a layer made for cut index i, taken at min(max(i, 0), 31), as 0xRRGGBB.
inline constexpr std::array<uint32_t, 32> lbPalette = {
    0x000000, 0x0000FF, 0xFF0000, 0x00E000, 0xD0D000, 0xFF8000, 0x00E0E0, 0xFF00FF,
    0xB4B4B4, 0x0000A0, 0xA00000, 0x00A000, 0xA0A000, 0xC08000, 0x00A0FF, 0xA000A0,
    0x808080, 0x7D87B9, 0xBB7784, 0x4A6FE3, 0xD33F6A, 0x8CD78C, 0xF0B98D, 0xF6C4E1,
    0xFA9ED4, 0x500A78, 0xB45A00, 0x004754, 0x86FA88, 0xFFDB66, 0xF36926, 0x0C96D9};

// The state of one import.
struct LbJobImport {
  AppContext* app = nullptr;
  std::map<int32_t, int32_t> layerOfIndex;        // cut index -> document layer id
  std::map<int32_t, LbCutSetting> settingOfIndex;  // a later setting of an index replaces an earlier one
  std::vector<std::pair<int32_t, DocObject>> objectsByIndex;
  std::vector<std::pair<DocObject, std::vector<double>>> tabFractions;
};

// One operation to make: a layer's own setting (subNumber 0) or one of its sub-layers (1, 2, ...).
struct LbLayerOp {
  int32_t priority = 0;
  int32_t cutIndex = 0;
  int32_t subNumber = 0;
  LbCutSetting setting;
  std::vector<int32_t> objectIds;
};

// The operation's calculation: its toolpaths stored in the document, or a ValueError.
using LbCalculate = std::function<std::vector<Toolpath>(AppContext&, OpKindCode kind, const Operation&,
                                                        const std::vector<int32_t>& objectIds)>;

// name is the file name or "pasted LightBurn shapes"; with atPoint the objects are centred on the
// point. True when objects were added.
bool importLightBurnIntoJob(AppContext& app, const std::string& text, const std::string& name, Vec2 point,
                            bool atPoint);
bool importLightBurnIntoJob(AppContext& app, const std::string& text, const std::string& name, Vec2 point,
                            bool atPoint, const LbCalculate& calculate);
int32_t layerForCutIndex(int32_t index, LbJobImport& state);
std::vector<DocObject> lbShapesToObjects(const std::vector<LbShape>& shapes, LbJobImport& state);

}  // namespace mirsel
