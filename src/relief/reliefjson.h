// The JSON form of a relief model and of single components: heights and masks as Base64 of their
// raw bytes, shared source grids stored once and named by index (or inline in a single component).
//
// Files come from anyone: every grid's size is checked before it is made, and one read holds a
// budget of cells across all its grids, so that a few bytes naming many large grids cannot exhaust
// memory. Failures are FileFormatError (or the Base64 decoder's ValueError, or OverflowError for an
// integer beyond 32 bits); nothing partial is returned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "relief/relief.h"

namespace mirsel {

// Cells (float32 heights, with their mask bytes) that one read may make in all: about 4 GiB of heights.
inline constexpr int64_t kReliefReadCellBudget = int64_t{1} << 30;

// What is left of a read's cell budget; one budget may be shared by both sides of a project.
struct GridBudget {
  int64_t cells = kReliefReadCellBudget;
};

Json reliefToJson(const Relief& relief);
ReliefPtr reliefFromJson(const Json& node);
ReliefPtr reliefFromJson(const Json& node, GridBudget& budget);

// With a source list, links are written as "src" indices into it (the list grows); without one
// (nullptr), inline as "source".
Json componentToJson(const Component& c, std::vector<GridSourcePtr>* sources);
// sources: the model's source grids by index (entries may be empty); a single component is read
// with an empty list, so that only inline links resolve.
ComponentPtr componentFromJson(const Json& node, const std::vector<GridSourcePtr>& sources);
ComponentPtr componentFromJson(const Json& node, const std::vector<GridSourcePtr>& sources, GridBudget& budget);

Json gridSourceToJson(const GridSource& source);
// nullptr for an invalid object; never fails except on bad Base64 text.
GridSourcePtr gridSourceFromJson(const Json& node);
GridSourcePtr gridSourceFromJson(const Json& node, GridBudget& budget);

// Raises FileFormatError "it is damaged: the <what> grid is invalid (W x H, cell C)" unless
// 1 <= w, h <= 32768, w * h <= 2^27 and 0 < cell < 1,000,000.
void checkGrid(int64_t w, int64_t h, double cell, const std::string& what);

}  // namespace mirsel
