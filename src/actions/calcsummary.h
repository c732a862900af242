// What a finished calculation tells the user, and one operation calculated on the main thread from
// the open form to the stored toolpaths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// "Calculated N toolpath(s) in S.SS s, machining time T" in the status line.
void reportCalcSummary(AppContext& app, const std::vector<Toolpath>& toolpaths, double seconds);
// Calculates the open form's operation of the kind on the selection at once, stores the toolpaths
// and reports; false when the selection does not suit, the calculation failed or cut nothing.
bool calculateAtOnce(AppContext& app, OpKindCode kind);

}  // namespace mirsel
