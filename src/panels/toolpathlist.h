// The toolpath list: one row per toolpath of the sheet (and side) being edited, each with the tick
// that shows or hides it and a line with its icon, name, tool and the short form of what is wrong
// with it. A click selects, a double click opens the toolpath's form, and a drag moves the toolpath
// to another place of the machining order. The Toolpaths tab, the Save Toolpaths form and the
// machine's Job section show it. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/toolpath.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"

namespace mirsel {

struct AppContext;

// The row being dragged between frames: the toolpath's id (0 when none), the pointer when the
// button went down, and whether the pointer went far enough for the drag to count.
struct ToolpathDrag {
  int32_t id = 0;
  double pressX = 0, pressY = 0;
  bool moved = false;
};

// What a pressed list row does this frame: the press ends (Escape, the button let go without a
// drag, the row no longer drawn; the caller clears its fields), waits below the 6-pixel threshold,
// or drags. An Escape that ends a real drag is consumed.
enum RowDragStep : uint8_t { rdsEnd = 0, rdsWait = 1, rdsDrag = 2 };
RowDragStep followRowDrag(UiContext& ui, bool rowDrawn, double pressY, bool& moved);

// One drawn line of a frame: the toolpath and the line's rectangle (without the tick box).
struct ToolpathListRow {
  int32_t id = 0;
  Rect rect;
};

// The short warning a row shows ("  - out of date" ...), the first of the conditions that holds;
// empty when none does.
std::string toolpathWarningSuffix(AppContext& app, const ToolpathData& toolpath);
// Whether the row shows the warning icon: any condition but "nothing left to cut".
bool toolpathWarned(AppContext& app, const ToolpathData& toolpath);

// How a row looks: its text, icon and icon colour. The list makes every row's look in one record,
// whose text keeps its room from row to row and frame to frame: each field is set anew.
struct ToolpathRowLook {
  std::string text;
  Icon icon = Icon::none;
  Color color;
};
void toolpathRowLook(AppContext& app, const ToolpathData& toolpath, ToolpathRowLook& look);

// Draws the list for one frame and answers the lines it drew. An enabled list ticks, selects, opens
// and reorders by dragging; a disabled one (while the machine runs a job) only shows the rows.
// A toolpath whose stored form names a kind that is no toolpath form raises ValueError on a double
// click, for the frame to report.
std::vector<ToolpathListRow> toolpathList(AppContext& app, bool enabled);
// The drag of this frame over the rows drawn in it.
void toolpathListDrag(AppContext& app, const std::vector<ToolpathListRow>& rows);

}  // namespace mirsel
