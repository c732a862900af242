// What a toolpath keeps of the operation that made it (kind, parameters, tools, flags and name in
// its params, so that it can be edited, recalculated and saved later), and the calculation of one
// operation on the calling thread.
#pragma once

#include <cstdint>
#include <vector>

#include "actions/operation.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// The kind's text in a toolpath's params ("profile", "lasercut", ...); empty for other kinds.
std::string operationKindText(OpKindCode kind);
// Writes params, spoil-board mode and the projected and rested marks onto the operation's
// toolpaths. Main thread: it reads the tool library.
void stampOperationToolpaths(AppContext& app, const std::vector<Toolpath>& toolpaths, OpKindCode kind,
                             const Operation& operation);
// Gathers, generates, finishes and stamps one operation on the active side and sheet, running the
// stock simulation at once when needed. Generator errors and OpStopped reach the caller.
std::vector<Toolpath> calculateOperationNow(AppContext& app, OpKindCode kind, const Operation& operation,
                                            const std::vector<int32_t>& sourceIds);

}  // namespace mirsel
