// The finishing-pass rows of Profile and Pocket: every pass leaves a thin wall that one more pass
// at the cut depth takes off.
#pragma once

#include "toolpaths/opparams.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;

// The allowance above which the finishing pass takes a heavy cut: a third of the tool's diameter.
bool finishAllowanceTooLarge(double allowance, const Tool& tool);
// The largest allowance the row takes: the tool's radius, 0.01 mm for a tool without one.
double finishAllowanceLimit(const Tool& tool);
// "Separate finishing pass" with its allowance and direction; onTheLine: a Profile cut on the line,
// which has no wall to finish.
void finishPassRows(AppContext& app, FinishPass& finish, const Tool& tool, bool onTheLine);

}  // namespace mirsel
