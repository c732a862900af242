// Storing a calculation's toolpaths in the document: a recalculated toolpath takes the place, id,
// colour and visibility of the one it replaces, so the list does not jump and references by id
// stay valid; a new operation's toolpaths go to the end. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "actions/calcbatch.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// The colours of new toolpaths, picked by the number of toolpaths in the document modulo 8.
extern const std::array<std::array<float, 3>, 8> toolpathPalette;

// Stamps, places and fingerprints the operation's toolpaths and notes those that cut into the
// spoilboard; false when there were none or the result was dropped.
bool storeCalcResult(AppContext& app, const CalcBatchEntry& entry, const std::vector<Toolpath>& toolpaths);
bool placeCalcToolpaths(AppContext& app, const CalcBatchEntry& entry, const std::vector<Toolpath>& toolpaths);
// Replaces a group whose size changed, matching new toolpaths to old ones by name, then by order.
void replaceToolpathGroup(AppContext& app, const std::vector<Toolpath>& oldOnes, const std::vector<Toolpath>& newOnes,
                          int32_t sheet, int32_t side, bool keepVisibility);
// Every toolpath in the calculation group of the toolpath with the id, in document order; empty
// when no toolpath has the id.
std::vector<Toolpath> toolpathsOfGroup(const AppContext& app, int32_t id);

}  // namespace mirsel
