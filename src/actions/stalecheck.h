// When a stored toolpath is out of date: the fingerprint of everything its calculation reads from
// the project, the check that compares it with the stored one every half second, which toolpaths
// build on which, and the notes said when a calculation made nothing. Main thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "document/document.h"
#include "relief/relief.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;
struct Operation;

// The fingerprint of the toolpath's inputs; never 0. A stock stamp of 0 takes the current stamp
// of the toolpaths before it (for projected or rested toolpaths).
int32_t computeSourceHash(AppContext& app, const ToolpathData& tp, int32_t stockStamp);
// hashBytes of the composite heights (little-endian floats, row by row), after bringing the
// composite up to date; 0 for an empty composite. The last two reliefs' hashes are kept by relief
// and composite version.
int32_t reliefHash(const std::shared_ptr<Relief>& relief);
void clearReliefHashCache();
// Mixes the avoid areas of one object tree into h.
void hashAvoidAreas(const DocObjectData& obj, uint32_t& h);

// The enabled toolpaths with moves that cut before the group on the sheet and side: the top side's
// first (for a bottom-side toolpath of a double-sided job), then the earlier ones of the list.
std::vector<Toolpath> precedingToolpaths(const AppContext& app, int32_t side, int32_t sheet, int32_t group);
int32_t precedingStockStamp(const AppContext& app, const ToolpathData& tp);
// The toolpaths whose state the toolpath depends on, moves or not.
std::vector<Toolpath> upstreamToolpaths(const AppContext& app, const ToolpathData& tp);

struct DependencySplit {
  std::vector<Toolpath> ready;
  std::vector<int32_t> waiting;  // ids of toolpaths that build on another one of the set
};
DependencySplit splitByDependency(const AppContext& app, const std::vector<Toolpath>& toolpaths);

// Recomputes every fingerprint, marks the toolpaths whose inputs changed (or that ask for a
// recalculation) and spreads the mark to the toolpaths that build on them.
void markStaleToolpaths(AppContext& app);

bool madeCuts(const ToolpathData& tp);
bool anyMadeCuts(const std::vector<Toolpath>& toolpaths);
// The status line and message for operations that made no cuts; kept says their earlier
// toolpaths stay as they were.
void reportNothingToCut(AppContext& app, const std::vector<Operation>& operations, bool kept);

}  // namespace mirsel
