// The logic under the tool database window and the tool pickers, free of any drawing: folder paths
// of tools and their arithmetic, the texts by which tools are named and searched, the search filter,
// and the rows of the folder tree.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tool.h"

namespace mirsel {

struct FilterRange {
  bool minOn = false;
  bool maxOn = false;
  double min = 0;
  double max = 0;
};

inline constexpr int kFilterFieldCount = 7;

// The bit of a tool kind in a filter's kinds.
constexpr uint16_t toolKindBit(ToolKind kind) { return static_cast<uint16_t>(1u << toolKindIndex(kind)); }

struct ToolFilter {
  std::string text;
  uint16_t kinds = 0;  // toolKindBit of each kind wanted; 0 = any kind
  uint8_t units = 0;   // 0 any, 1 mm tools only, 2 inch tools only
  std::array<FilterRange, kFilterFieldCount> ranges{};
};

struct ToolTreeRow {
  bool isTool = false;
  std::string path;   // the folder, or the folder the tool sits in
  int32_t index = 0;  // the tool's index, or the number of tools counted in the folder
  int32_t depth = 0;
};

bool folderContains(std::string_view toolFolder, std::string_view folder);
std::string joinFolder(std::string_view a, std::string_view b);
std::string moveFolderPrefix(std::string_view path, std::string_view oldPrefix, std::string_view newPrefix);
std::string folderLeaf(std::string_view path);
std::string folderParent(std::string_view path);
std::string normaliseFolder(std::string_view text);
int32_t countToolsInFolder(const std::vector<Tool>& tools, std::string_view folder);

std::string searchDecimal(double x);
// The length as a whole number of 64ths of an inch with the inch mark ("1-1/4\""), or empty.
std::string inchFractionText(double mm);
std::string toolSearchText(const ToolData& tool);
std::string toolDisplayName(const ToolData& tool);

bool toolMatchesText(const ToolData& tool, std::string_view query);
// Whether a tool's search text (toolSearchText, already lowered) holds every blank-separated term of
// the query, ASCII case ignored.
bool searchTextMatches(std::string_view searchText, std::string_view query);
std::string filterFieldLabel(int index);
// The value a range criterion tests; NaN where the field does not apply to the tool.
double filterFieldValue(const ToolData& tool, int index);
bool isLengthField(int index);
bool rangeOn(const FilterRange& range);
FilterRange makeRange(double min, double max);
bool filterHasCriteria(const ToolFilter& filter);
bool filterActive(const ToolFilter& filter);
bool toolMatchesFilter(const ToolData& tool, const ToolFilter& filter);

// Level by level, ASCII case ignored; a path before the paths below it.
bool compareFolderPaths(std::string_view a, std::string_view b);
std::vector<std::string> folderList(const std::vector<Tool>& tools,
                                    const std::vector<std::string>& extraFolders);
std::vector<ToolTreeRow> toolTreeRows(const std::vector<Tool>& tools,
                                      const std::vector<std::string>& extraFolders, const ToolFilter& filter,
                                      const std::vector<std::string>& collapsed,
                                      const std::vector<std::string>& collapsedWhileSearching);
std::vector<ToolTreeRow> textTreeRows(const std::vector<Tool>& tools,
                                      const std::vector<std::string>& extraFolders, std::string_view text,
                                      const std::vector<std::string>& collapsed);

// What a search reads of one tool, as it was when the index was made.
struct ToolSearchStamp {
  const ToolData* tool = nullptr;
  std::string name, folder, notes;
  ToolKind kind = ToolKind::endMill;
  bool inchUnits = false;
  double diameter = 0;
  int32_t toolNumber = 0;
};

// A tool library's folder list and its tools' search texts, kept between frames so that a picker
// open over thousands of tools does not make them again each frame. Tools are edited in place
// through every holder of them, so no single place could count the library's changes: a refresh
// compares what the search reads of each tool (and the extra folders) with what the index was made
// of, and makes the index again, bumping its revision, when anything differs.
struct ToolSearchIndex {
  uint64_t revision = 0;
  std::vector<std::string> folders;      // folderList of the tools and the extra folders
  std::vector<std::string> searchTexts;  // toolSearchText of each tool; empty for a missing one
  std::vector<ToolSearchStamp> stamps;
  std::vector<std::string> extraFolders;
  bool made = false;
};
// True when the index was made again.
bool refreshToolSearchIndex(ToolSearchIndex& index, const std::vector<Tool>& tools,
                            const std::vector<std::string>& extraFolders);
// textTreeRows of the tools the index was last refreshed with, nothing collapsed.
std::vector<ToolTreeRow> indexedTextTreeRows(const ToolSearchIndex& index, const std::vector<Tool>& tools,
                                             std::string_view text);

}  // namespace mirsel
