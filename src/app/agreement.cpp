#include "app/agreement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/shell.h"
#include "app/startpages.h"
#include "help/markdownview.h"
#include "help/richlayout.h"
#include "help/richmarkdown.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

double agreementRound(double x) { return std::round(x); }

// The page's keys while no widget has the keyboard: each moves the scroll and is used up.
void agreementKeys(UiContext& ui, double& scroll, double viewH, double maxScroll, double s) {
  // A focused widget keeps these keys for itself, so that typing or moving in it does not scroll
  // the page.
  if (ui.focusId != 0) return;
  const struct {
    Key key;
    double by;
    int to;  // 0 move by, 1 to the top, 2 to the end
  } keys[] = {{Key::pageDown, 0.9 * viewH, 0}, {Key::pageUp, -0.9 * viewH, 0}, {Key::down, 40 * s, 0},
              {Key::up, -40 * s, 0},           {Key::home, 0, 1},            {Key::end, 0, 2}};
  for (const auto& k : keys) {
    if (!keyPressed(ui, k.key, 0, true)) continue;
    // The result may lie outside the range, and with a short text the end key even gives a
    // negative scroll; drawAgreementText clamps it after this call.
    scroll = k.to == 1 ? 0 : k.to == 2 ? maxScroll : scroll + k.by;
    consumeKey(ui, k.key);
  }
}

// Needs sm above 0, since the thumb's place is found by dividing by it; drawAgreementText calls it
// just for text taller than its view.
void agreementScrollBar(AppContext& app, const Rect& rect, double contentH, double sm) {
  UiContext& ui = *app.ui;
  StartPagesState& pages = startPagesOf(app);
  const double s = ui.scale, b = ui.theme.scrollbarWidth * s;
  const Rect track{rect.x + rect.w - b, rect.y + 1, b - 1, rect.h - 2};
  // The thumb's share of the track is the view's share of the content: a 502 high view of 1004
  // high content gives 500 * 502 / 1004 = 250. Long texts stop at 24 s, so the thumb stays large
  // enough to grab.
  const double t = std::max(24 * s, (rect.h - 2) * rect.h / contentH);
  // The distance the thumb can travel, at least 1 because the pointer's movement is divided by it.
  const double room = std::max(1.0, track.h - t);
  const ButtonState st = buttonBehavior(ui, widgetId(ui, "eulascroll"), track, MouseButton::left);
  const double thumbY = track.y + (track.h - t) * pages.agreementScroll / sm;
  if (st.pressed) {
    // A press beside the thumb centres it on the pointer, while a press on the thumb leaves the
    // scroll alone. With a track of 500, a thumb of 250 and sm 502, a press 375 down gives (375 -
    // 125) / 250 * 502 = 502, the end.
    if (ui.pointerY < thumbY || ui.pointerY > thumbY + t)
      pages.agreementScroll = std::clamp(((ui.pointerY - track.y) - t / 2) / room * sm, 0.0, sm);
    pages.agreementScrollDragging = true;
    pages.agreementDragStartY = ui.pointerY;
    pages.agreementDragStartValue = pages.agreementScroll;
  } else if (pages.agreementScrollDragging && ui.buttonDown[MouseButton::left]) {
    // Measured from where the drag began and not from the last frame, so clamping at an end does
    // not shift the grip on the thumb.
    pages.agreementScroll =
        std::clamp(pages.agreementDragStartValue + (ui.pointerY - pages.agreementDragStartY) * sm / room, 0.0, sm);
  } else {
    pages.agreementScrollDragging = false;
  }
  // Tested here too, since this scroll was changed after drawAgreementText made its own test.
  if (agreementAtEnd(pages.agreementScroll, sm, s)) pages.agreementReachedEnd = true;
  const bool hot = st.hovered || st.held || pages.agreementScrollDragging;
  const Rect thumb{track.x + 2 * s, track.y + (track.h - t) * pages.agreementScroll / sm, b - 1 - 4 * s, t};
  fillRoundRect(*ui.canvas, thumb, 3 * s, hot ? ui.theme.scrollThumbHover : ui.theme.scrollThumb);
}

}  // namespace

namespace {

// The agreement as rich text, parsed on first use and kept for the life of the process.
const RichDoc& agreementDoc() {
  static const RichDocRef doc = markdownToRichDoc(agreementText());
  return *doc;
}

}  // namespace

double agreementMaxScroll(double contentHeight, double viewHeight) { return contentHeight - viewHeight; }

// Text that fits its view has a largest scroll of 0 or less, so it counts as read at scroll 0.
bool agreementAtEnd(double scroll, double maxScroll, double s) { return scroll >= maxScroll - 4 * s; }

bool agreementNeeded(AppContext& app) { return app.settings.eulaAccepted != kAgreementVersion; }

bool agreementPending(AppContext& app) {
  const StartPagesState& pages = startPagesOf(app);
  return shellOf(app).needsAgreement || (pages.agreementMustAgree && pages.agreementDialog->open);
}

void openAgreementPage(AppContext& app, bool mustAgree) {
  StartPagesState& pages = startPagesOf(app);
  pages.agreementDialog->open = true;
  pages.agreementDialog->placed = false;
  pages.agreementMustAgree = mustAgree;
  // Reading without the obligation starts as read to the end.
  pages.agreementReachedEnd = !mustAgree;
  pages.agreementScroll = 0;
}

void acceptAgreement(AppContext& app) {
  StartPagesState& pages = startPagesOf(app);
  app.settings.eulaAccepted = kAgreementVersion;
  saveSettings(app);
  pages.agreementDialog->open = false;
  // Has to be cleared along with the open flag, or drawAgreementPage would open the dialog again.
  pages.agreementMustAgree = false;
}

void drawAgreementText(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  StartPagesState& pages = startPagesOf(app);
  const double s = ui.scale, b = ui.theme.scrollbarWidth * s;
  const double width = std::max(rect.w - b - 40 * s, 200 * s);
  if (ui.recordRects) ui.namedRects["agreement:text"] = rect;
  // The layout is kept until the width changes, so scrolling does not lay the text out again.
  if (!pages.agreementLayout || pages.agreementLayoutWidth != width) {
    LayoutContext ctx = makeViewLayoutContext(app, fontSize(ui));
    pages.agreementLayout = std::make_shared<LaidOut>(layoutRichText(agreementDoc(), ctx, width, {}));
    pages.agreementLayoutWidth = width;
    destroyLayoutContext(ctx);
  }
  const LaidOut& laid = *pages.agreementLayout;
  // Adds the margins of 20 s above and below the text.
  const double contentH = laid.height + 40 * s;
  const double sm = agreementMaxScroll(contentH, rect.h);
  if (sm > 0) pages.agreementScroll -= scrollBehavior(ui, widgetId(ui, "eulapage"), rect, 48 * s, b);
  agreementKeys(ui, pages.agreementScroll, rect.h, sm, s);
  // Wheel and keys are both applied by now. The upper bound is raised to 0 because std::clamp
  // needs it not to be below the lower one.
  pages.agreementScroll = std::clamp(pages.agreementScroll, 0.0, std::max(sm, 0.0));
  if (agreementAtEnd(pages.agreementScroll, sm, s)) pages.agreementReachedEnd = true;
  Canvas& c = *ui.canvas;
  fillRect(c, rect, ui.theme.controlBg);
  strokeRect(c, rect, 1, ui.theme.divider);
  pushClip(c, {rect.x + 1, rect.y + 1, rect.w - b - 2, rect.h - 2});
  const double left = rect.x + 20 * s, top = rect.y + 20 * s - pages.agreementScroll;
  for (const LaidBand& band : laid.bands) {
    // Bands wholly above or below the view are skipped; those partly inside are cut off by the
    // clip.
    if (top + band.y + band.height < rect.y || top + band.y > rect.y + rect.h) continue;
    for (const DrawItem& item : band.drawItems) drawItemView(app, item, left, top + band.y);
  }
  popClip(c);
  if (sm > 0) agreementScrollBar(app, rect, contentH, sm);
}

void drawAgreementPage(AppContext& app) {
  StartPagesState& pages = startPagesOf(app);
  // While the agreement is required the page cannot be dismissed.
  if (pages.agreementMustAgree && !pages.agreementDialog->open) pages.agreementDialog->open = true;
  if (!pages.agreementDialog->open || !app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const DialogFlags flags = pages.agreementMustAgree ? DialogFlags::dfModal | DialogFlags::dfDim : kStandardDialog;
  if (!beginDialog(ui, "eula", "Licence Agreement", pages.agreementDialog, 760 * s, 700 * s, flags)) return;
  if (pages.agreementMustAgree)
    paragraph(ui,
              std::string("Please read the licence agreement for Mirsel ") + kAgreementVersion +
                  " to the end. You need to agree to it to use Mirsel.",
              TextTone::muted);
  const Rect content = dialogContentRect(ui);
  // The text takes what is left above the footer, but at least 160 s.
  const double height =
      std::max(160 * s, std::floor(content.y + content.h - layoutCursorY(ui) - 2 * agreementRound(6 * s)));
  drawAgreementText(app, nextRect(ui, height, 0));
  dialogFooter(ui, 0);
  if (pages.agreementMustAgree) {
    const double noW = std::max(90 * s, textWidth(ui, "I do not agree", 0, 0) + 36 * s);
    const double yesW = std::max(90 * s, textWidth(ui, "I agree", 0, 0) + 36 * s);
    beginRow(ui, agreementRound(rowHeight(ui)), {-1, noW, yesW});
    label(ui, pages.agreementReachedEnd ? "" : "Scroll to the end of the agreement to agree.", 0, 0, TextTone::muted);
    // The settings stay untouched, so agreementNeeded still holds at the next start.
    if (button(ui, "I do not agree")) shellOf(app).quitRequested = true;
    if (button(ui, "I agree", ButtonKind::primary, Icon::none, 0, !pages.agreementReachedEnd)) acceptAgreement(app);
  } else {
    beginRow(ui, agreementRound(rowHeight(ui)), {-1, 90 * s});
    label(ui, "");
    if (button(ui, "Close", ButtonKind::primary)) pages.agreementDialog->open = false;
  }
  endRow(ui);
  endDialog(ui);
}

}  // namespace mirsel
