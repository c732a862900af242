/*
 * Carries a clip from the press on a tile to the release over the design. startClipDrag stores the
 * item and the press point in one shared state, and clipDrag, called each frame, moves it on:
 * waiting, dragging once past the slop, then dropping and resetting when the left button is up. A
 * release without enough movement, or outside the view, adds nothing.
 */
#include "clipart/clipdrag.h"

#include <cmath>

#include "clipart/clipcontent.h"
#include "clipart/clipthumbs.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/picking3d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// How far the pointer must travel from the press, in window pixels, before a press is a drag.
constexpr double kClipDragSlop = 8;

void endClipDrag(ClipDragState& d) {
  d.active = false;
  d.moved = false;
  d.item = nullptr;
  d.pressX = d.pressY = 0;
}

// Draws three layers above the current one and then restores it, or later drawing would land on
// top as well. The redraw request keeps the thumbnail following the pointer.
void drawFloatingClip(AppContext& app, const ClipItemPtr& item) {
  UiContext& ui = *app.ui;
  Canvas& c = *ui.canvas;
  const double s = ui.scale;
  const int32_t layer = canvasLayer(c);
  setCanvasLayer(c, layer + 3);
  const Rect box = clipDragBox(ui.pointerX, ui.pointerY, ui.windowW, ui.windowH, s);
  drawShadow(c, box, cornerRadius(ui), 8 * s, withAlpha(ui.theme.shadow, 0.2));
  fillRect(c, box, ui.theme.panelBg);
  strokeRect(c, box, 1, ui.theme.accent);
  drawThumbnail(app, item, box, false);
  setCanvasLayer(c, layer);
  ui.redraw = true;
}

// Adds the clip where the pointer is over the design; true when something was added.
bool dropClip(AppContext& app, ClipItem& item, const Rect& viewRect, double x, double y) {
  if (app.edit.mainView != MainView::design2D) {
    // Outside the 2D view the pointer is projected onto the top of the stock. When that finds no
    // point, nothing is added.
    const PlanePick pick = pointOnStockTopInView(app, viewRect, x, y);
    return pick.ok && addClipToJob(app, item, pick.point.x, pick.point.y, true);
  }
  const Vec2 p = screenToWorld2D(viewXformOf(app), {x, y});
  return addClipToJob(app, item, p.x, p.y, true);
}

}  // namespace

ClipDragState& clipDragState() {
  static ClipDragState state;
  return state;
}

void startClipDrag(const ClipItemPtr& item, double x, double y) {
  ClipDragState& d = clipDragState();
  // A second press during a drag is ignored, so the item and the press point stay as they were.
  if (d.active) return;
  d.active = true;
  d.moved = false;
  d.item = item;
  d.pressX = x;
  d.pressY = y;
}

// In a window 800 wide at scale 1, a pointer at x = 780 puts the box at 792. Its right edge of 856
// would be outside, so it flips to 780 - 12 - 64 = 704.
Rect clipDragBox(double x, double y, double windowW, double windowH, double scale) {
  const double gap = 12 * scale, side = 64 * scale;
  Rect box{x + gap, y + gap, side, side};
  if (box.x + side > windowW) box.x = x - gap - side;
  if (box.y + side > windowH) box.y = y - gap - side;
  return box;
}

void clipDrag(AppContext& app, const Rect& viewRect) {
  ClipDragState& d = clipDragState();
  if (!d.active || !app.ui) return;
  UiContext& ui = *app.ui;
  const double x = ui.pointerX, y = ui.pointerY;
  if (ui.buttonDown[MouseButton::left]) {
    // Once set, moved stays set even if the pointer returns to the press point. A move of 6 right
    // and 6 down is about 8.5 and counts; exactly 8 does not.
    if (!d.moved && std::hypot(x - d.pressX, y - d.pressY) > kClipDragSlop) d.moved = true;
    if (!d.moved || !d.item) return;
    ui.cursor = inRect(viewRect, x, y) ? CursorKind::crosshair : CursorKind::sizeAll;
    drawFloatingClip(app, d.item);
    return;
  }
  const ClipItemPtr item = d.item;
  if (d.moved && item && inRect(viewRect, x, y)) {
    if (dropClip(app, *item, viewRect, x, y) && item->kind != ClipKind::component && item->kind != ClipKind::model)
      setStatus(app, "Placed " + item->name);
  }
  endClipDrag(d);
  ui.redraw = true;
}

}  // namespace mirsel
