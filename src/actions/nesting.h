// Nesting to sheets: every frame of a nesting run learns from the nesting worker which design
// objects make up each part, shows each better placement by moving them (always from the snapshots
// taken when the run began, so previews never add up), and at the end places the parts for good on
// the current sheet and on sheets it adds, then says how it went. Also the command that makes
// another sheet current. Main thread only; the worker is only read through its locked getters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vectors/nest.h"

namespace mirsel {

struct AppContext;

// Once per frame while a run is active.
void pollNest(AppContext& app);
// Moves every part of the result from its snapshot to its place. In a preview only the parts for
// the current sheet move; otherwise those for the k-th added sheet (k <= newSheetCount) go to
// sheets[k - 1] as well. A result that does not match the parts moves nothing.
void applyNestPlacement(AppContext& app, const NestResult& result, bool preview, int32_t newSheetCount,
                        const std::vector<int32_t>& sheets);
// The end of a run: the final placement applied, sheets added as it needs, the parts on the
// shown sheet selected, the outcome on the status line and, when some parts did not fit, the
// question whether to keep the others.
void finishNest(AppContext& app);
// The status line's account of a result for partCount parts.
std::string nestSummary(const NestResult& result, int32_t partCount, const std::string& note, bool insideVector);
// Makes the sheet (clamped to the document's) the one being edited.
void switchSheet(AppContext& app, int32_t index);

}  // namespace mirsel
