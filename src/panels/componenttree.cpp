#include "panels/componenttree.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "document/document.h"
#include "panels/componentproperties.h"
#include "panels/panelsstate.h"
#include "panels/toolpathlist.h"
#include "panels/uiscopes.h"
#include "relief/componentedits.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

bool compTreeShowsSelected(const ActionsState& a, int32_t id) {
  if (id == a.activeComponentId) return true;
  for (int32_t s : a.selectedComponentIds)
    if (s == id) return true;
  return false;
}

void compTreeOneRow(const ComponentPtr& comp, int32_t index, int32_t depth, int32_t parentId, TreePass& pass) {
  AppContext& app = pass.app;
  UiContext& ui = pass.ui;
  const double s = ui.scale;
  ActionsState& a = actionsOf(app);
  ComponentTreeDrag& drag = panelsOf(app).componentTreeDrag;
  const bool group = !comp->children.empty();
  // A row outside the clip (scrolled away) takes its place and is remembered for dragging, but its
  // widgets are not run: a long tree costs what the rows in sight cost.
  const double rowH = itemHeight(ui), gap = spacing(ui);
  const double rowY = layoutCursorY(ui);
  const Rect clip = currentClip(*ui.canvas);
  if (rowY + rowH <= clip.y || rowY >= clip.y + clip.h) {
    const Rect box = layoutRect(ui);
    const double nameX = box.x + 40 * s + 2 * gap;
    const Rect nameRect{nameX, rowY, std::max(box.w - 62 * s - 3 * gap, 0.0), rowH};
    setLayoutCursorY(ui, rowY + rowH + gap);
    extendLayout(ui, rowY + rowH + gap);
    pass.rows.push_back({comp->id, parentId, index, depth, nameRect});
    return;
  }
  // Every row names the same buttons: their labels are hashed once.
  static const uint32_t kFoldHash = idLabelHash("fold"), kDeleteHash = idLabelHash("del");
  IdScope scope(ui, comp->id);
  RowScope row(ui, rowH, {22 * s, 18 * s, -1, 22 * s});
  bool visible = comp->visible;
  if (checkbox(ui, "", visible)) setComponentVisibility(app, comp, visible);
  const Rect foldCell = nextRect(ui, rowH, 0);
  if (group &&
      iconButtonAt(ui, widgetIdOfHash(ui, kFoldHash), comp->expanded ? Icon::chevronDown : Icon::chevronRight,
                   foldCell, comp->expanded ? "Fold" : "Unfold", false, false))
    comp->expanded = !comp->expanded;
  const ListItemResult item =
      listItem(ui, "comp", comp->name, compTreeShowsSelected(a, comp->id),
               group ? Icon::component : Icon::shape, 14 * s * depth, ui.theme.text, rowH);
  const Rect nameRect = ui.lastRect;
  if (item.clicked && !drag.dragging) selectComponent(app, comp->id, addToSelectionActive(app));
  // Only the press itself starts a pending drag, so that a drag cancelled with Escape does not
  // start again while the button stays down.
  if (drag.id == 0 && ui.buttonPressed[MouseButton::left] && ui.buttonDown[MouseButton::left] && ui.activeId == listItemId(ui, "comp"))
    drag = {comp->id, ui.pointerX, ui.pointerY, false};
  if (iconButtonAt(ui, widgetIdOfHash(ui, kDeleteHash), Icon::deleteItem, nextRect(ui, rowH, 0),
                   group ? "Delete group" : "Delete component", false, false))
    pass.deleteId = comp->id;
  pass.rows.push_back({comp->id, parentId, index, depth, nameRect});
}

}  // namespace

void componentTreeRows(const std::vector<ComponentPtr>& children, int32_t depth, int32_t parentId, TreePass& pass) {
  UiContext& ui = pass.ui;
  const int32_t sheet = pass.app.document ? pass.app.document->activeSheet + 1 : 1;
  // A click may change the list (a fold, a visibility change): each row holds its own handle and
  // the length is read again at every step.
  for (size_t i = 0; i < children.size(); ++i) {
    const ComponentPtr comp = children[i];
    if (!comp) continue;
    if (depth == 0 && comp->sheet != 0 && comp->sheet != sheet) continue;
    compTreeOneRow(comp, int32_t(i), depth, parentId, pass);
    // Rows stand 2 pixels apart, closer than the layout's spacing.
    setLayoutCursorY(ui, layoutCursorY(ui) - spacing(ui) + 2);
    if (!comp->children.empty() && comp->expanded) componentTreeRows(comp->children, depth + 1, comp->id, pass);
  }
}

void componentTreeDrag(AppContext& app, const std::vector<TreeRow>& rows) {
  ComponentTreeDrag& drag = panelsOf(app).componentTreeDrag;
  if (drag.id == 0) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const bool released = ui.buttonReleased[MouseButton::left];
  size_t e = rows.size();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].componentId == drag.id) e = i;
  const RowDragStep step = followRowDrag(ui, e < rows.size(), drag.startY, drag.dragging);
  if (step == rdsEnd) drag = {};
  if (step != rdsDrag) return;
  const TreeRow& from = rows[e];
  // Before the first sibling whose middle lies below the pointer, else after the last sibling's
  // whole subtree.
  int32_t target = -1;
  double lineY = 0;
  size_t last = rows.size();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].parentId != from.parentId || rows[i].depth != from.depth) continue;
    if (rows[i].rect.y + rows[i].rect.h / 2 > ui.pointerY) {
      target = rows[i].index;
      lineY = rows[i].rect.y - 1;
      break;
    }
    last = i;
  }
  if (target < 0) {
    size_t end = last;
    while (end + 1 < rows.size() && rows[end + 1].depth > rows[last].depth) ++end;
    lineY = rows[end].rect.y + rows[end].rect.h + 1;
    target = rows[last].index + 1;
  }
  const double x0 = from.rect.x + 14 * s * from.depth;
  fillRect(*ui.canvas, {x0, lineY - s, from.rect.x + from.rect.w - x0, 2 * s}, ui.theme.accent);
  ui.redraw = true;
  if (!released) return;
  const int32_t id = drag.id;
  drag = {};
  if (from.index < target) --target;
  ActionsState& a = actionsOf(app);
  if (target == from.index || !a.activeRelief) return;
  pushUndo(app, "Reorder components", false, false, false);
  moveComponent(*a.activeRelief, id, target);
  markModelChanged(app);
  app.document->modified = true;
}

}  // namespace mirsel
