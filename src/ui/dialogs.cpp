// Dialog windows: placement and fitting to the window, the frame, title-bar drag, resize grip,
// close button, modality and the body that scrolls when its content outgrows it.
#include "ui/dialogs.h"

#include <algorithm>
#include <cmath>

#include "ui/headings.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Lengths in pixels, already multiplied by ui.scale. minW and minH are the floor when a dialog is
// shrunk, so in a very small window the dialog may stay larger than the window.
struct DialogMetrics {
  double margin, title, radius, minW, minH;
};

// Computed anew on each call, so a changed scale takes effect at once. At scale 1.5 the margin is
// 12 and the title bar 48 pixels high.
DialogMetrics metricsOf(const UiContext& ui) {
  const double s = ui.scale;
  return {8 * s, 32 * s, 6 * s, 200 * s, 120 * s};
}

// Compares ownership rather than addresses, so a pointer to void and one to DialogState match when
// they share one control block, even if the stored addresses differ. Two null pointers do not
// count as the same object.
bool sameObject(const std::shared_ptr<void>& a, const DialogPtr& b) {
  return a && b && !a.owner_before(b) && !b.owner_before(a);
}

// Shown by another window, or only in the extra window of its own.
bool shownElsewhere(const UiContext& ui, const DialogState& d, bool fullWindow) {
  // A popped-out dialog is skipped here unless this context is the one that shows it full-window.
  if (d.poppedOut && !fullWindow) return true;
  // Once the owning context is gone, lock() yields null and the dialog may be shown here again.
  const std::shared_ptr<UiContext> owner = d.owner.lock();
  return owner && owner.get() != &ui;
}

// Centres the dialog across and puts 40% of the free height above it: a 400 x 300 dialog in a 1000
// x 800 window lands at x 300, y 200.
void placeFirstTime(UiContext& ui, DialogState& d, const std::string& title, double width, double height,
                    bool resizable) {
  logUiAction("Window: " + title);
  d.rect = {std::round((ui.windowW - width) * 0.5), std::round((ui.windowH - height) * 0.4), width, height};
  d.placed = true;
  if (resizable) d.fitted = false;
  // With no measured height, beginBody starts without a scroll area until endDialogBody has
  // measured the content.
  d.contentHeight = 0;
}

// While fitted is false, rect is the dialog's own size; while it is true, rect is derived from
// savedRect on each call. Only a lack of width starts the fitting; a dialog that is merely too
// tall is capped by fitToWindow.
void fitResizable(UiContext& ui, DialogState& d, double room) {
  const DialogMetrics m = metricsOf(ui);
  if (!(d.rect.w > room || d.fitted)) return;
  // Saved only on entering the fitted state. Saving again later would replace the dialog's own
  // size with a shrunk one.
  if (!d.fitted) {
    d.savedRect = d.rect;
    d.fitted = true;
  }
  // Both sides must fit before the saved size comes back. The old position returns with it, and
  // fitToWindow then clamps that to the present window.
  if (d.savedRect.w <= room && d.savedRect.h <= ui.windowH - 2 * m.margin) {
    d.rect = d.savedRect;
    d.fitted = false;
    return;
  }
  // Example: with a saved width of 600, a window of 500 and margins of 8, room is 484, so the
  // width becomes 484 and x becomes 8.
  d.rect.w = std::min(d.savedRect.w, std::max(room, m.minW));
  d.rect.h = std::min(d.savedRect.h, std::max(ui.windowH - 2 * m.margin, m.minH));
  d.rect.x = std::round((ui.windowW - d.rect.w) * 0.5);
  if (!d.moved) d.rect.y = std::max(std::round((ui.windowH - d.rect.h) * 0.4), m.margin);
}

// Starts from the requested size on each call, so no saved size is needed and the dialog grows
// back by itself.
void fitFixed(UiContext& ui, DialogState& d, double room, double width, double height) {
  const DialogMetrics m = metricsOf(ui);
  d.rect.w = width <= room ? width : std::max(room, m.minW);
  // Content squeezed into less width may need more height, so the height grows to what the
  // previous measurement asks for. Before the first measurement the requested height stands.
  if (width > room && d.contentHeight > 0)
    d.rect.h = std::max(height, std::ceil(m.title + d.contentHeight + 2 * padding(ui) + d.footerHeight));
  else
    d.rect.h = height;
}

// A squeezed dialog stays centred; once it fits again it is centred for a few more frames, so that
// it follows the window while the user widens it.
void recentre(UiContext& ui, DialogState& d, double room, double width) {
  const DialogMetrics m = metricsOf(ui);
  if (width > room) {
    d.rect.x = std::round((ui.windowW - d.rect.w) * 0.5);
    if (!d.moved) d.rect.y = std::max(std::round((ui.windowH - d.rect.h) * 0.4), m.margin);
    // For a fixed-size dialog this flag only records the squeeze. beginDialog copies it into
    // UiWindow::narrow, which makes endDialog remeasure the footer.
    d.fitted = true;
    return;
  }
  // The first call in which the dialog fits again sets the countdown and uses up one step at once,
  // so it is centred in that call and the next three.
  if (d.fitted) {
    d.fitted = false;
    d.recentreFrames = 4;
  }
  if (d.recentreFrames > 0) {
    d.recentreFrames -= 1;
    if (!d.moved) {
      d.rect.x = std::round((ui.windowW - d.rect.w) * 0.5);
      d.rect.y = std::round((ui.windowH - d.rect.h) * 0.4);
    }
  }
}

// The order matters: the size is settled and capped first, centring then works from the final
// size, and the clamp comes last because a restored or dragged position may lie outside the
// window.
void fitToWindow(UiContext& ui, DialogState& d, double width, double height, bool resizable) {
  const DialogMetrics m = metricsOf(ui);
  const double room = ui.windowW - 2 * m.margin;
  if (resizable)
    fitResizable(ui, d, room);
  else
    fitFixed(ui, d, room, width, height);
  if (d.rect.h > ui.windowH - 2 * m.margin) d.rect.h = std::max(ui.windowH - 2 * m.margin, m.minH);
  if (d.rect.w > ui.windowW - 2 * m.margin) d.rect.w = std::max(ui.windowW - 2 * m.margin, m.minW);
  if (!resizable) recentre(ui, d, room, width);
  // The inner max keeps the upper bound from going below 0, which std::clamp requires. A dialog
  // wider than the window is pinned to the left edge.
  d.rect.x = std::clamp(d.rect.x, 0.0, std::max(ui.windowW - d.rect.w, 0.0));
  d.rect.y = std::clamp(d.rect.y, 0.0, std::max(ui.windowH - d.rect.h, 0.0));
}

// The modal veil and the blocking region go one layer below the dialog; drawing goes on above it.
void raiseLayers(UiContext& ui, WidgetId id, const Rect& rect, bool modal, bool dim, bool hidden) {
  Canvas& c = *ui.canvas;
  if (modal) {
    int32_t base = canvasLayer(c);
    // A second modal dialog must cover the first one, not just its veil. With the first veil on
    // layer 1, base becomes at least 3 and the new veil goes to layer 4.
    if (ui.modalActive) base = std::max(base, ui.modalLayer + 2);
    setCanvasLayer(c, base + 1);
    const Rect whole{0, 0, ui.windowW, ui.windowH};
    // In a hidden frame the veil is left out but the region below is still blocked, so input
    // cannot reach it while the dialog is being measured.
    if (!hidden && dim) fillRect(c, whole, {0, 0, 0, 0.25f});
    addBlockingRegion(ui, whole);
    ui.modalLayer = base + 1;
    ui.modalActive = true;
    ui.topDialogId = id;
  }
  beginOverlay(ui, rect);
}

void drawFrame(UiContext& ui, const DialogState& d, const std::string& title) {
  const DialogMetrics m = metricsOf(ui);
  const double s = ui.scale;
  const Rect& r = d.rect;
  Canvas& c = *ui.canvas;
  drawShadow(c, r, m.radius, 20 * s, ui.theme.shadow);
  fillRoundRect(c, r, m.radius, ui.theme.panelBg);
  strokeRoundRect(c, r, m.radius, 1, ui.theme.divider);
  fillRoundRect(c, {r.x, r.y, r.w, m.title + m.radius}, m.radius, ui.theme.headerBg);
  fillRect(c, {r.x, r.y + m.title - 1, r.w, 1}, ui.theme.divider);
  // The text starts 12 scaled pixels in and ends 48 before the right edge, clear of the close
  // button, which begins 30 before it.
  drawLabel(ui, title, {r.x + 12 * s, r.y, r.w - 60 * s, m.title}, ui.theme.headerText, 0, fontSize(ui), 1);
}

// The bar ends 36 scaled pixels short of the right edge, so presses on the close button do not
// start a drag.
void dragByTitle(UiContext& ui, DialogState& d, const std::string& label, bool allowed) {
  const DialogMetrics m = metricsOf(ui);
  const Rect bar{d.rect.x, d.rect.y, d.rect.w - 36 * ui.scale, m.title};
  const ButtonState st = buttonBehavior(ui, widgetIdJoined(ui, "windrag", label), bar, MouseButton::left);
  if (st.pressed) {
    d.dragging = true;
    // Keeping the distance from the corner to the pointer stops the dialog from jumping on the
    // press. Grabbed at pointer x 250 with the dialog at 200, the offset is 50; at pointer x 300
    // the dialog sits at 250.
    d.dragOffsetX = ui.pointerX - d.rect.x;
    d.dragOffsetY = ui.pointerY - d.rect.y;
  }
  if (st.held && d.dragging) {
    const double x = ui.pointerX - d.dragOffsetX, y = ui.pointerY - d.dragOffsetY;
    // A click without movement does not count as a move, so automatic centring goes on.
    if (x != d.rect.x || y != d.rect.y) d.moved = true;
    d.rect.x = x;
    d.rect.y = y;
    clampDialogToWindow(d, ui, allowed);
  }
  if (!st.held) d.dragging = false;
}

void resizeByGrip(UiContext& ui, DialogState& d, const std::string& label, double width, double height) {
  const DialogMetrics m = metricsOf(ui);
  const double s = ui.scale, g = 16 * s;
  Rect& r = d.rect;
  const ButtonState st = buttonBehavior(ui, widgetIdJoined(ui, "wingrip", label), {r.x + r.w - g, r.y + r.h - g, g, g},
                                        MouseButton::left);
  // Here the offsets run from the pointer to the lower right corner, the reverse of the title
  // drag. Sharing the two fields works because a press on either handle sets them afresh.
  if (st.pressed) {
    d.dragOffsetX = r.x + r.w - ui.pointerX;
    d.dragOffsetY = r.y + r.h - ui.pointerY;
  }
  if (st.held) {
    r.w = std::clamp(ui.pointerX + d.dragOffsetX - r.x, std::max(width * 0.5, m.minW),
                     std::max(ui.windowW - r.x, m.minW));
    r.h = std::clamp(ui.pointerY + d.dragOffsetY - r.y, std::max(height * 0.5, m.minH),
                     std::max(ui.windowH - r.y, m.minH));
  }
  if (st.pressed || st.held) ui.cursor = CursorKind::sizeNWSE;
  const Color color = st.held ? ui.theme.accent : ui.theme.textMuted;
  // Three parallel diagonals, the longest reaching 12 scaled pixels from the corner.
  for (double k : {4.0, 8.0, 12.0})
    drawSegment(*ui.canvas, r.x + r.w - k * s, r.y + r.h - 3 * s, r.x + r.w - 3 * s, r.y + r.h - k * s, 1, color);
}

// Only the modal dialog recorded as topmost may react; an id of 0 means none was recorded. The key
// is consumed so that one press does not close several dialogs. The current frame is still drawn
// in full, and beginDialog returns false from the next call on.
void closeOnEscape(UiContext& ui, DialogState& d, WidgetId id) {
  if (ui.lastTopDialogId != id && ui.lastTopDialogId != 0) return;
  if (!keyPressed(ui, Key::escape)) return;
  d.open = false;
  consumeKey(ui, Key::escape);
}

// The body: a scroll area when the content measured last frame is taller than the room, otherwise
// a clipped box whose id scope matches the scroll area's, so that widgets keep their identities.
void beginBody(UiContext& ui, UiWindow& w, const DialogState& d, bool fullWindow) {
  const DialogMetrics m = metricsOf(ui);
  const double p = padding(ui), t = fullWindow ? 0 : m.title;
  const Rect& r = d.rect;
  // The body spans the footer strip as well; bodyRect is what remains for the content, using the
  // footer height left by the previous frame.
  w.body = {r.x + p, r.y + t + p, r.w - 2 * p, r.h - t - 2 * p};
  const Rect bodyRect{w.body.x, w.body.y, w.body.w, std::max(w.body.h - d.footerHeight, 20 * ui.scale)};
  // The half pixel keeps rounding differences from switching the scroll area on.
  w.scrolls = d.contentHeight > bodyRect.h + 0.5;
  w.bodyId = widgetIdJoined(ui, "scrollwin", w.label);
  if (w.scrolls) {
    const Rect visible = beginScroll(ui, "win" + w.label, bodyRect, {0, 0, 0, 0}, false);
    // The content's y moves with the scrolling: a body at 100 scrolled by 40 gives 60. Callers
    // that place things from this rectangle therefore scroll along.
    w.content = {visible.x, bodyRect.y - scrollState(ui, w.bodyId).offset, visible.w, visible.h};
    return;
  }
  // Without a footer the clip extends through the bottom padding; with one it stops where the
  // footer strip begins.
  const double bottom = bodyRect.y + bodyRect.h + (d.footerHeight > 0 ? 0 : p);
  pushClip(*ui.canvas, {r.x + 1, r.y + t, r.w - 2, bottom - (r.y + t)});
  pushLayoutRect(ui, bodyRect);
  ui.idStack.push_back(w.bodyId);
  w.content = bodyRect;
}

void lowerLayer(UiContext& ui) {
  Canvas& c = *ui.canvas;
  const int32_t layer = canvasLayer(c);
  // A modal dialog lies two layers up, one for the veil and one for itself, so both come off;
  // otherwise only one does.
  const int32_t down = ui.modalActive && layer > ui.modalLayer ? 2 : 1;
  setCanvasLayer(c, std::max(layer - down, 0));
}

}  // namespace

// When allowed is false the position is left alone, so a window shrunk to almost nothing does not
// push the dialog into the corner.
void clampDialogToWindow(DialogState& d, const UiContext& ui, bool allowed) {
  if (!allowed) return;
  d.rect.x = std::clamp(d.rect.x, 0.0, std::max(ui.windowW - d.rect.w, 0.0));
  d.rect.y = std::clamp(d.rect.y, 0.0, std::max(ui.windowH - d.rect.h, 0.0));
}

// A false return happens before a layer, clip or id has been pushed, so endDialog must not follow
// it. After true, endDialog takes those off again in reverse order.
bool beginDialog(UiContext& ui, const std::string& label, const std::string& title, const DialogPtr& dialog,
                 double width, double height, DialogFlags flags) {
  const bool modal = hasDialogFlag(flags, DialogFlags::dfModal);
  const bool closable = hasDialogFlag(flags, DialogFlags::dfClosable);
  const bool resizable = hasDialogFlag(flags, DialogFlags::dfResizable);
  const bool dim = hasDialogFlag(flags, DialogFlags::dfDim);
  DialogState& d = *dialog;
  const bool fullWindow = sameObject(ui.dialog, dialog);
  if (!d.open || shownElsewhere(ui, d, fullWindow)) return false;
  ui.contextLabel.clear();
  const WidgetId id = widgetIdJoined(ui, "win", label);
  const double s = ui.scale;
  // The rectangle follows the window on each call, so placing, fitting, dragging and the frame are
  // all skipped in this mode.
  if (fullWindow) {
    d.rect = {0, 0, ui.windowW, ui.windowH};
    d.placed = true;
  }
  const bool allowed = ui.windowW >= 160 * s && ui.windowH >= 120 * s;
  const bool unplaced = !d.placed || d.rect.w <= 0;
  // With too little room for a first placement, the dialog waits, still unplaced, until the window
  // is larger.
  if (!allowed && unplaced) return false;
  if (!fullWindow && unplaced) placeFirstTime(ui, d, title, width, height, resizable);
  if (allowed && !fullWindow) fitToWindow(ui, d, width, height, resizable);

  // A dialog that was not drawn in the previous frame has outdated measurements, so it runs one
  // frame unseen and asks for another. Last drawn in frame 41, it is hidden in frame 43 but would
  // have been visible in 42.
  const bool hidden = d.lastFrame != ui.frame && d.lastFrame != ui.frame - 1;
  if (hidden) ui.redraw = true;
  d.lastFrame = ui.frame;

  raiseLayers(ui, id, d.rect, modal && !fullWindow, dim, hidden);
  // The empty clip lets the content run and be measured without showing. endDialog pops it, guided
  // by hiddenFrame.
  if (hidden) pushClip(*ui.canvas, {0, 0, 0, 0});
  if (fullWindow) {
    fillRect(*ui.canvas, d.rect, ui.theme.panelBg);
  } else {
    drawFrame(ui, d, title);
    dragByTitle(ui, d, label, allowed);
    if (resizable) resizeByGrip(ui, d, label, width, height);
    if (closable) {
      const Rect close{d.rect.x + d.rect.w - 30 * s, d.rect.y + 4 * s, 24 * s, 24 * s};
      if (buttonEx(ui, widgetIdJoined(ui, "winclose", label), "", close, ButtonKind::flat, Icon::close, false, false)) d.open = false;
    }
  }
  if (modal) closeOnEscape(ui, d, id);
  popLayout(ui);

  UiWindow w;
  w.id = id;
  w.label = label;
  w.dialog = dialog;
  w.hiddenFrame = hidden;
  w.narrow = fullWindow ? width > ui.windowW + 2 * s : d.fitted;
  beginBody(ui, w, d, fullWindow);
  ui.idStack.push_back(widgetIdJoined(ui, "win", label));
  ui.windows.push_back(std::move(w));
  return true;
}

Rect dialogContentRect(UiContext& ui) {
  if (ui.windows.empty()) return layoutRect(ui);
  return ui.windows.back().content;
}

// Undoes beginBody in reverse, starting with the id that beginDialog pushed last. It runs once per
// dialog, from dialogFooter or else from endDialog. The height measured here decides in the next
// frame whether the body scrolls.
void endDialogBody(UiContext& ui, UiWindow& w) {
  popId(ui);
  DialogState& d = *w.dialog;
  if (w.scrolls) {
    endScroll(ui, "win" + w.label);
    d.contentHeight = scrollState(ui, w.bodyId).contentHeight;
    return;
  }
  popId(ui);
  const LayoutBox box = dropLayout(ui);
  popClip(*ui.canvas);
  d.contentHeight = std::max(box.cursorY, box.contentBottom) - box.rect.y;
}

void dialogFooter(UiContext& ui, double height) {
  if (ui.windows.empty() || ui.windows.back().footerStarted) return;
  UiWindow& w = ui.windows.back();
  DialogState& d = *w.dialog;
  if (height <= 0) height = rowHeight(ui) + 2 * spacing(ui);
  // endDialog compares this stamp with the counter to learn whether rows were stacked inside the
  // footer.
  d.footerStamp = ui.stackedRows;
  // A footer that needed more than requested keeps its measured height: 40 requested and 72
  // measured gives 72. The next beginBody leaves this much free.
  d.footerHeight = std::max(height, d.footerMeasured);
  endDialogBody(ui, w);
  // Placed from the fixed body rectangle rather than the content, so the footer stays put while
  // the body scrolls.
  const double top = w.body.y + w.body.h - d.footerHeight;
  if (w.scrolls) fillRect(*ui.canvas, {w.body.x, top, w.body.w, 1}, ui.theme.divider);
  pushLayoutRect(ui, {w.body.x, top + spacing(ui), w.body.w, d.footerHeight - spacing(ui)});
  ui.idStack.push_back(widgetIdJoined(ui, "winfooter", w.label));
  w.footerStarted = true;
}

void endDialog(UiContext& ui) {
  if (ui.windows.empty()) {
    popId(ui);
    popLayout(ui);
    lowerLayer(ui);
    return;
  }
  UiWindow w = std::move(ui.windows.back());
  ui.windows.pop_back();
  DialogState& d = *w.dialog;
  if (w.footerStarted) {
    popId(ui);
    const LayoutBox box = dropLayout(ui);
    // When neither condition holds the measurement drops to 0, so a footer that had grown returns
    // to the requested height.
    const bool remeasure = w.narrow || ui.stackedRows > d.footerStamp;
    d.footerMeasured =
        remeasure ? std::ceil(std::max(box.cursorY, box.contentBottom) + spacing(ui) - box.rect.y) : 0;
  } else {
    endDialogBody(ui, w);
    d.footerHeight = 0;
  }
  // This clip was pushed before the body's, so it has to be popped after it.
  if (w.hiddenFrame) popClip(*ui.canvas);
  lowerLayer(ui);
}

// ---- master-detail and fitting ----

MasterDetailLayout masterDetail(UiContext& ui, const Rect& rect, double listWidth, double gap, double minWidth,
                                bool& detailShown, const std::string& backLabel) {
  MasterDetailLayout out;
  if (minWidth <= rect.w) {
    // Cleared while both panes are visible, so a screen that turns narrow later starts with the
    // list.
    detailShown = false;
    out.list = {rect.x, rect.y, listWidth, rect.h};
    // With 800 pixels, a list of 250 and a gap of 10, the detail starts 260 in and is 540 wide.
    out.detail = {rect.x + listWidth + gap, rect.y, rect.w - listWidth - gap, rect.h};
    out.showList = out.showDetail = true;
    return out;
  }
  if (!detailShown) {
    out.list = rect;
    out.detail = {rect.x, rect.y, 0, 0};
    out.showList = true;
    return out;
  }
  const double rh = rowHeight(ui);
  pushLayoutRect(ui, {rect.x, rect.y, rect.w, rh});
  // The detail is still laid out in the frame of the click; the requested redraw brings the list.
  if (backButton(ui, backLabel)) {
    detailShown = false;
    ui.redraw = true;
  }
  dropLayout(ui);
  out.list = {rect.x, rect.y, 0, 0};
  out.detail = {rect.x, rect.y + rh + 6 * ui.scale, rect.w, rect.h - rh - 6 * ui.scale};
  out.showDetail = true;
  return out;
}

double fitDialogHeight(const UiContext& ui, const DialogState& d, double height) {
  if (!(d.contentHeight > 0)) return height;
  // The 32 scaled pixels match the title height in metricsOf and must change with it. With padding
  // 10, scale 1, content 200 and footer 40 the sum is 292, so a request for 400 yields 292.
  const double needed = std::ceil(2 * padding(ui) + 32 * ui.scale + d.contentHeight + d.footerHeight);
  if (std::isnan(needed)) return height;
  return std::min(height, needed);
}

// top and bottom are positions on screen, with the scrolling already applied. Callers repeat the
// call in later frames until it returns true.
bool revealInDialog(UiContext& ui, double top, double bottom) {
  if (ui.windows.empty()) return true;
  const UiWindow& w = ui.windows.back();
  const double s = spacing(ui);
  if (!w.scrolls) {
    // A range below an unscrolled body can only be reached once the content has been measured and
    // the body scrolls, hence the extra frame.
    if (bottom <= w.content.y + w.content.h + 0.5) return true;
    ui.redraw = true;
    return false;
  }
  ScrollState& st = scrollState(ui, w.bodyId);
  const double vt = st.view.y, vh = st.view.h;
  const double down = bottom + s > vt + vh ? bottom + s - (vt + vh) : 0;
  const double up = top - s - vt;
  // Scrolling down must not push the top out of view. With a view from 100 to 300 and spacing 8,
  // the range 320 to 340 scrolls by 48; the range 150 to 400 is too tall, so its top is aligned
  // instead, by 42.
  const double delta = top - s - down < vt ? up : down;
  const double offset = std::clamp(st.offset + delta, 0.0, std::max(st.contentHeight - vh, 0.0));
  // An offset already at its limit counts as done, otherwise a range that can never be fully shown
  // would request redraws forever.
  if (std::abs(offset - st.offset) < 0.5) return true;
  st.offset = offset;
  ui.redraw = true;
  return false;
}

}  // namespace mirsel
