// A toolpath's project entry in two parts, for a save that writes the moves, the bulk of the
// entry, on a thread of its own: the rest of the entry is taken on the main thread. And the guard
// that lets such a reader finish before a toolpath's moves are changed where they are.
#pragma once

#include <vector>

#include "base/json.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// The entry without its "moves" (toolpathToJson adds them last).
Json toolpathToJsonWithoutMoves(const ToolpathData& tp);
// The "moves" of an entry: the moves and the toolpath's time.
Json movesToJson(const std::vector<Move>& moves, double seconds);

// Called before changeToolpathUnder hands out a toolpath to change in place (no step to keep it
// under), so that whoever reads its moves on another thread can finish first. None by default.
using MovesRewriteGuard = void (*)(const ToolpathData& tp);
void setMovesRewriteGuard(MovesRewriteGuard guard);

}  // namespace mirsel
