// The operation form's record, the kind switch that writes and reads its parameters as JSON, and
// the way a toolpath's stored form becomes an operation again with its tools found in the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "operations/chamfer.h"
#include "operations/laserparams.h"
#include "operations/moulding.h"
#include "operations/photovcarve.h"
#include "operations/threadmill.h"
#include "state/formkind.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;

struct Operation {
  std::string name;
  int32_t toolIdx = 0;
  int32_t clearanceToolIdx = 0;  // index + 1; 0 none
  ToolRates rates;
  bool ratesCustom = false;
  bool project = false, rest = true, keepTabs = true;
  SpoilBoardMode spoilBoard = SpoilBoardMode::ask;
  ProfileParams profile;
  PocketParams pocket;
  DrillParams drill;
  VCarveParams vcarve;
  Rough3dParams rough3d;
  Finish3dParams finish3d;
  FlutingParams fluting;
  PrismParams prism;
  InlayParams inlay;
  TextureParams texture;
  LaserCutParams laserCut;
  LaserFillParams laserFill;
  LaserPictureParams laserPicture;
  EdgeFormParams edgeForm;
  MouldingParams moulding;
  ThreadMillParams threadMill;
  ChamferParams chamfer;
  PhotoVCarveParams photoVCarve;
  double depth = 0.5;  // Engrave
  int32_t editGroup = 0;
};

Operation initOperation();

// Whether the kind is one of the nineteen operation kinds.
bool isOperationKind(int kind);
inline bool isOperationKind(FormKind kind) { return isOperationKind(formKindIndex(kind)); }
inline bool isOperationKind(OpKindCode kind) { return isOperationKind(opKindNumber(kind)); }
// The kind's parameters as JSON; {} for a kind that is no operation. Engrave: {"depth": depth}.
Json paramsToJson(const Operation& op, int kind);
Json paramsToJson(const Operation& op, OpKindCode kind);
// Reads the kind's parameters from p (Engrave takes depth); false for a kind that is no operation.
// A reader's error propagates; a reader that fills a fresh record leaves op as it was then.
bool paramsFromJson(Operation& op, int kind, const Json& p, double depth);

// A stored tool: its name and id; an id of 0 or less matches by name alone.
struct ToolRef {
  std::string name;
  int32_t id = 0;
};
bool toolMatchesRef(const Tool& tool, const ToolRef& ref);
// The first tool that matches among the toolpath's own, those of the document's toolpaths, and the
// clearance tool stored in its parameters; none when nothing matches.
Tool findProjectTool(AppContext& app, const ToolpathData& toolpath, int32_t id, const std::string& name);
int32_t toolRefFromJson(AppContext& app, const ToolpathData& toolpath, const Json& form);
int32_t clearanceToolRefFromJson(AppContext& app, const ToolpathData& toolpath, const Json& form);

struct RestoredForm {
  bool valid = false;
  OpKindCode kind{};
  Operation operation;
  std::vector<int32_t> sourceIds;
};
// The operation a toolpath was made with, from its stored form; invalid without one. A "form"
// that is not an object, and a parameter reader's error, raise.
RestoredForm formFromToolpath(AppContext& app, const ToolpathData& toolpath);

// The stored form's shared keys (the toolpath's "form" and the "lastForms" entries).
Json storedFormJson(AppContext& app, const Operation& op);

}  // namespace mirsel
