// The tool choice row of the toolpath forms: a label, a drop-down whose search field finds tools by
// typing, and "Select..." for the tool database; the main tool's row is followed by its feeds and
// speeds, a second tool's by a summary of that tool's cutting data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tool.h"
#include "ui/searchlist.h"

namespace mirsel {

struct AppContext;

// Purposes of a tool row: the form's main tool, its second tool.
inline constexpr int kMainTool = 1;
inline constexpr int kSecondTool = 2;

// The drop-down's rows for the search text: "None" first while it is offered and nothing is typed,
// folder headers (paths shown with " / "), the matching tools in folder order, and "No folder"
// before the tools without a folder when a folder header came before them. chosenTool is a library
// index (-1 none).
std::vector<SearchRow> toolSearchItems(const std::vector<Tool>& tools, const std::vector<std::string>& folders,
                                       const std::string& search, bool noneOffered, const std::string& noneText,
                                       int32_t chosenTool);

// The drop-down alone. With "None" offered the index is shifted by one (0 no tool, k the library's
// tool k - 1). width 0: the rest of the row. True when the choice changed.
bool toolSearchRow(AppContext& app, const std::string& label, int32_t& index, bool noneOffered, double width,
                   bool disabled, const std::string& noneText);
// The whole row. For the main tool a change refreshes the cutting data (the hand-edited mark goes)
// and draws nothing more this frame.
bool toolPickerRow(AppContext& app, const std::string& label, int32_t& index, int purpose, bool noneOffered);

}  // namespace mirsel
