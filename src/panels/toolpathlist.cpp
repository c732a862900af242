#include "panels/toolpathlist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/spoilboard.h"
#include "actions/toolpathlists.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "panels/calcbar.h"
#include "panels/formframe.h"
#include "panels/operationcommands.h"
#include "panels/panelsstate.h"
#include "panels/toolpathlistcommands.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The conditions in their order of precedence, asked in that order and no further than the first
// that holds, as every row of every frame asks them. The last one is no fault of the toolpath.
enum TpListCondition : uint8_t { tlcNone = 0, tlcFault = 1, tlcNoFault = 2 };

TpListCondition tpListFirstCondition(AppContext& app, const ToolpathData& tp, const char*& suffix) {
  suffix = "";
  if (tp.stale) suffix = "  - out of date";
  else if (tp.shankCheck.hit > 0) suffix = tp.shankCheck.rubs != 0 ? "  - shank rubs" : "  - shank hits";
  else if (spoilboardDepth(app, tp) > 0) suffix = "  - cuts into the spoilboard";
  else if (tp.avoidBlocked > 0) suffix = "  - crosses an avoid area";
  else if (tp.liftsInMaterial > 0) suffix = "  - goes down in the material";
  else if (tp.tabOverruns > 0) suffix = "  - cuts past a tab's end";
  else if (tp.tabsDropped > 0) suffix = "  - tabs left off";
  else if (tp.leadsDropped > 0) suffix = "  - leads left off";
  else if (!tp.restEmptied) return tlcNone;
  else {
    suffix = "  - nothing left to cut";
    return tlcNoFault;
  }
  return tlcFault;
}

// A stored form of a kind that no toolpath form draws comes from a damaged project: it is refused
// before anything of the open form changes, as a kind past every form is.
void tpListRefuseKind(int32_t kind) {
  if (kind != 0 && !kindInSet(formFamilyKinds(FormFamily::toolpath), toFormKind(kind)))
    throw ValueError("the toolpath's stored form has an unknown kind " + std::to_string(kind));
}

void tpListOpen(AppContext& app, const ToolpathData& tp) {
  if (tp.params && tp.params->is_object() && jsonHas(*tp.params, "form") && tp.params->at("form").is_object())
    tpListRefuseKind(jsonInt(tp.params->at("form"), "kind", 0));
  const int32_t kind = operationFormFromJson(app, tp);
  tpListRefuseKind(kind);
  if (kind == 0) return;
  app.formKind = toFormKind(kind);
  if (app.drawingTab >= 0) showPanel(app, app.drawingTab);
}

ToolpathListRow tpListRow(AppContext& app, const Toolpath& tp, bool enabled, const std::vector<double>& cells) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  ActionsState& a = actionsOf(app);
  ToolpathDrag& drag = panelsOf(app).toolpathDrag;
  ToolpathListRow out;
  out.id = tp->id;
  // A row outside the clip (scrolled away) keeps its place for dragging; its widgets are not run.
  const double rowY = layoutCursorY(ui), rowH = 22 * s, gap = spacing(ui);
  const Rect clip = currentClip(*ui.canvas);
  if (rowY + rowH <= clip.y || rowY >= clip.y + clip.h) {
    const Rect box = layoutRect(ui);
    out.rect = {box.x + 22 * s + gap, rowY, std::max(box.w - 22 * s - gap, 0.0), rowH};
    setLayoutCursorY(ui, rowY + rowH + 2);
    extendLayout(ui, rowY + rowH + 2);
    return out;
  }
  {
    IdScope id(ui, tp->id);
    RowScope row(ui, rowH, cells);
    bool visible = tp->visible;
    if (checkbox(ui, "", visible, !enabled)) {
      tp->visible = visible;
      a.simCurrent = false;
    }
    // One look serves every row: its text keeps its room from row to row and frame to frame.
    ToolpathRowLook& look = panelsOf(app).toolpathRowLook;
    toolpathRowLook(app, *tp, look);
    // "tp" and the id's digits, spelled on the stack: every row of every frame names its line.
    char keyText[16] = {'t', 'p'};
    const char* textEnd = std::to_chars(keyText + 2, keyText + sizeof keyText, tp->id).ptr;
    const std::string_view key(keyText, size_t(textEnd - keyText));
    const ListItemResult r = listItem(ui, key, look.text, tp->id == a.currentToolpathId, look.icon, 0, look.color, 22 * s);
    out.rect = ui.lastRect;
    // A disabled list (while the machine runs a job) shows the rows and takes no click.
    if (enabled) {
      if ((r.clicked && !drag.moved) || r.rightPressed) a.currentToolpathId = tp->id;
      if (r.doubleClicked && !drag.moved) tpListOpen(app, *tp);
      // The row's line is asked for by name only on a press, not on every row of every frame.
      if (drag.id == 0 && ui.buttonPressed[MouseButton::left] && ui.activeId == listItemId(ui, key))
        drag = {tp->id, ui.pointerX, ui.pointerY, false};
    }
  }
  // Rows stand 2 pixels apart, closer than the layout's spacing.
  setLayoutCursorY(ui, layoutCursorY(ui) - (spacing(ui) - 2));
  return out;
}

Toolpath tpListById(AppContext& app, int32_t id) {
  for (const Toolpath& tp : sheetOperations(app))
    if (tp && tp->id == id) return tp;
  return nullptr;
}

}  // namespace

std::string toolpathWarningSuffix(AppContext& app, const ToolpathData& toolpath) {
  const char* suffix = "";
  tpListFirstCondition(app, toolpath, suffix);
  return suffix;
}

bool toolpathWarned(AppContext& app, const ToolpathData& toolpath) {
  const char* suffix = "";
  return tpListFirstCondition(app, toolpath, suffix) == tlcFault;
}

void toolpathRowLook(AppContext& app, const ToolpathData& toolpath, ToolpathRowLook& look) {
  const Theme& theme = app.ui->theme;
  const char* suffix = "";
  const TpListCondition first = tpListFirstCondition(app, toolpath, suffix);
  const std::string_view toolName = toolpath.tool ? std::string_view(toolpath.tool->name) : std::string_view();
  look.text.clear();
  look.text.append(toolpath.name).append("  (").append(toolName).append(")").append(suffix);
  if (toolpathInCalculation(app, toolpath.id)) {
    look.icon = Icon::clock;
    look.color = theme.textMuted;
  } else if (first == tlcFault) {
    look.icon = Icon::warning;
    look.color = theme.danger;
  } else {
    look.icon = operationIcon(toolpath);
    look.color = {toolpath.color[0], toolpath.color[1], toolpath.color[2], 1};
  }
}

RowDragStep followRowDrag(UiContext& ui, bool rowDrawn, double pressY, bool& moved) {
  if (keyPressed(ui, Key::escape)) {
    if (moved) consumeKey(ui, Key::escape);
    return rdsEnd;
  }
  const bool released = ui.buttonReleased[MouseButton::left];
  if ((!ui.buttonDown[MouseButton::left] && !released) || !rowDrawn) return rdsEnd;
  if (!moved && std::fabs(ui.pointerY - pressY) > 6 * ui.scale) moved = true;
  if (moved) return rdsDrag;
  return released ? rdsEnd : rdsWait;
}

std::vector<ToolpathListRow> toolpathList(AppContext& app, bool enabled) {
  std::vector<ToolpathListRow> rows;
  // The tick box's cell and the line's: the same for every row, made once a frame.
  const std::vector<double> cells{22 * app.ui->scale, -1};
  for (const Toolpath& tp : sheetOperations(app))
    if (tp) rows.push_back(tpListRow(app, tp, enabled, cells));
  if (enabled) toolpathListDrag(app, rows);
  return rows;
}

void toolpathListDrag(AppContext& app, const std::vector<ToolpathListRow>& rows) {
  ToolpathDrag& drag = panelsOf(app).toolpathDrag;
  if (drag.id == 0) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const bool released = ui.buttonReleased[MouseButton::left];
  int32_t dragged = -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == drag.id) dragged = int32_t(i);
  const RowDragStep step = followRowDrag(ui, dragged >= 0, drag.pressY, drag.moved);
  if (step == rdsEnd) drag = {};
  if (step != rdsDrag) return;
  // The drop place: before the first row whose middle lies below the pointer, else after the last.
  int32_t place = int32_t(rows.size());
  double lineY = rows.back().rect.y + rows.back().rect.h + 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].rect.y + rows[i].rect.h / 2 > ui.pointerY) {
      place = int32_t(i);
      lineY = rows[i].rect.y - 1;
      break;
    }
  }
  const Rect& from = rows[size_t(dragged)].rect;
  fillRect(*ui.canvas, {from.x, lineY - s, from.w, 2 * s}, ui.theme.accent);
  ui.redraw = true;
  if (!released) return;
  const int32_t id = drag.id;
  drag = {};
  if (place == dragged || place == dragged + 1) return;
  const Toolpath moving = tpListById(app, id);
  const Toolpath before = place < int32_t(rows.size()) ? tpListById(app, rows[size_t(place)].id) : nullptr;
  if (!moving || (place < int32_t(rows.size()) && !before)) return;
  moveToolpathBefore(app, moving, before);
}

}  // namespace mirsel
