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

struct ToolFilter {
  std::string text;
  uint16_t kinds = 0;  // bit k: ToolKind k wanted; 0 = any kind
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

}  // namespace mirsel
