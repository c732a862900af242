// How far a toolpath cuts below the material into the spoilboard, and the one question asked
// about the toolpaths of a calculation that do so. Main thread.
#pragma once

#include <cstdint>

#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// Millimetres the cutting moves reach below the material bottom of the toolpath's sheet; 0 when
// they stay within it, for a laser, and without moves. Cached by id while the moves and the
// bottom stay the same.
double spoilboardDepth(AppContext& app, const ToolpathData& tp);
// Forgets the depth kept for the toolpath (its moves were clamped in place), or every one.
void forgetSpoilboardDepth(int32_t toolpathId);
void clearSpoilboardCache();
// Asks about the toolpaths on the ask list that still cut below the material and are still in
// "ask" mode, in one question; empties the list.
void askSpoilboardQuestion(AppContext& app);

}  // namespace mirsel
