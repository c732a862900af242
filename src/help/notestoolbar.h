// The Project Notes' toolbars: the formatting toolbar above the text (styles, lists, blocks, undo,
// the switch to the Markdown source), wrapping onto more rows in a narrow window, and the table
// toolbar shown while the caret is in a table. They return the code of the command clicked; the
// window runs it. Only the paragraph-style list acts by itself.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/types.h"
#include "help/richlayout.h"
#include "ui/icons.h"

namespace mirsel {

struct AppContext;

// Lays the formatting toolbar's items out left to right, wrapping onto further rows.
struct ToolbarFlow {
  double x = 0, y = 0, width = 0, height = 0;
  double cursor = 0;
  double rowHeight = 0;
};

ToolbarFlow newToolbarFlow(const Rect& rect);
// The rectangle of the next item of that width; wraps first when it would pass the right end.
Rect nextToolbarRect(ToolbarFlow& flow, double width, double scale);
// A thin line between groups; nothing at the start of a row.
void toolbarSeparator(AppContext& app, ToolbarFlow& flow);
// True when clicked and not disabled.
bool toolbarButton(AppContext& app, ToolbarFlow& flow, const std::string& id, Icon icon, const std::string& label,
                   FontFace face, const std::string& tooltip, bool active, bool disabled, bool struck);

// The formatting toolbar: a command code (1 a paragraph style was chosen and applied), else 0.
uint8_t drawFormatToolbar(AppContext& app, const Rect& rect);
// The table toolbar: 20 to 28, else 0.
uint8_t drawTableToolbar(AppContext& app, const Rect& rect);

}  // namespace mirsel
