/*
 * Draws the jog arrows, places the floating jog card and turns key presses into jogs. drawJogCard
 * picks a place and lays out the card, drawJogPad lays out the arrows, and jogButton runs each
 * one. A click makes one jogStep; in continuous mode a press calls jogToward and puts the arrow's
 * id in the shared heldJogButton. That hold ends through jogButton or releaseHeldJog: whichever
 * acts first zeroes the id and calls cancelJog, so the other finds nothing to do.
 */
#include "machineui/jogpad.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "machine/profiles.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

const Color kJogCardFill{0.08f, 0.09f, 0.11f, 0.78f};
const Color kJogCardNote{float(0xB8) / 255.0f, float(0xBE) / 255.0f, float(0xC7) / 255.0f, 1.0f};

// An empty rectangle blocks nothing. There is no test for r lying wholly to the right of the card,
// which stands at the view's right edge. With s = 1 and r ending at x 300, y 40, a card at x 305,
// y 48 is in the way, since both fall inside the margin of 10.
bool jogCardInWay(const Rect& card, const Rect& r, double s) {
  return r.w > 0 && card.x < r.x + r.w + 10 * s && card.y < r.y + r.h + 10 * s && card.y + card.h > r.y;
}

bool jogCardClear(const Rect& card, const std::vector<Rect>& keepClear, double s) {
  for (const Rect& r : keepClear)
    if (jogCardInWay(card, r, s)) return false;
  return true;
}

// The step buttons of the card: at most six across the pad's width.
void jogCardSteps(AppContext& app, double x, double y, double width) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const std::vector<double> steps = currentJogSteps(app);
  const int n = int(std::min<size_t>(steps.size(), 6));
  // The division by n below needs at least one step. Five steps on a pad 198 wide at scale 1 get
  // (198 - 16) / 5 = 36.4 each.
  if (n == 0) return;
  MachineJobsState& mj = machineJobsOf(app);
  const double w = (width - (n - 1) * 4 * s) / n;
  for (int i = 0; i < n; ++i) {
    const Rect r{x + i * (w + 4 * s), y, w, 24 * s};
    if (buttonEx(ui, widgetIdIndexed(ui, "ovjogstep", i), formatStepLength(app, steps[size_t(i)]), r, ButtonKind::normal, Icon::none,
                 false, mj.jogStepIndex == i))
      mj.jogStepIndex = i;
  }
}

}  // namespace

Rect jogPadCellRect(const JogPadGeometry& g, int column, int row) {
  return {g.x0 + column * (g.w + g.gap), g.y0 + row * (g.h + g.gap), g.w, g.h};
}

// groupGap, not gap, follows the grid's third column: with w 44, gap 4 and groupGap 14 the Z
// column starts 132 + 8 + 14 = 154 right of x0.
Rect jogPadZCellRect(const JogPadGeometry& g, int row) {
  return {g.x0 + 3 * g.w + 2 * g.gap + g.groupGap, g.y0 + row * (g.h + g.gap), g.w, g.h};
}

// Works without a drawn pad, so it also ends a hold left over when continuous mode is switched off
// while an arrow is down, which jogButton no longer looks at.
void releaseHeldJog(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  if (mj.heldJogButton == 0) return;
  // The pad presses with the left button; while it stays down the hold goes on, wherever the
  // pointer has gone.
  if (app.ui && app.ui->buttonDown[MouseButton::left]) return;
  mj.heldJogButton = 0;
  cancelJog(app);
}

bool jogButton(AppContext& app, const std::string& identity, const std::string& label, Icon icon, int dx, int dy,
               int dz, const Rect& r) {
  UiContext& ui = *app.ui;
  const Theme& t = ui.theme;
  const double s = ui.scale;
  const WidgetId id = widgetId(ui, "jog" + identity);
  const bool jog = canJog(app);
  ButtonState b;
  if (jog) {
    b = buttonBehavior(ui, id, r, MouseButton::left);
  } else {
    ui.lastRect = r;
    ui.lastId = id;
  }
  const Color fill = !jog ? t.windowBg : b.held ? t.controlActiveBg : b.hovered ? t.hoverBg : t.controlBg;
  fillRoundRect(*ui.canvas, r, cornerRadius(ui), fill);
  strokeRoundRect(*ui.canvas, r, cornerRadius(ui), 1, jog && b.hovered ? t.borderHover : t.border);
  const Color content = jog ? t.text : t.textFaint;
  if (icon != Icon::none) {
    const double box = 16 * s;
    drawIcon(*ui.canvas, icon, {r.x + (r.w - box) / 2, r.y + 2 * s, box, box}, content, 1);
    drawLabel(ui, label, {r.x, r.y + box, r.w, std::max(r.h - box, 0.0)}, content, 0.5, smallFontSize(ui), 0);
  } else {
    drawLabel(ui, label, r, content, 0.5, fontSize(ui), 1);
  }
  noteWidget(ui, label, r);

  MachineJobsState& mj = machineJobsOf(app);
  // Continuous mode acts on press and release, not on the click, and returns false because no step
  // was made. The id test below keeps the other arrows, drawn in the same frame, from cancelling a
  // hold that is not theirs.
  if (mj.continuousJog) {
    if (b.pressed) {
      mj.heldJogButton = id;
      jogToward(app, dx, dy, dz);
    }
    // Whoever sees the release first (this pad or the frame's release check) clears the hold, so
    // the controller hears one cancel.
    if (mj.heldJogButton == id && !b.held) {
      mj.heldJogButton = 0;
      cancelJog(app);
    }
    return false;
  }
  if (b.clicked) {
    jogStep(app, dx, dy, dz);
    return true;
  }
  return false;
}

void drawJogPad(AppContext& app, const std::string& prefix, const JogPadGeometry& g) {
  UiContext& ui = *app.ui;
  jogButton(app, prefix + "yp", "Y+", Icon::chevronUp, 0, 1, 0, jogPadCellRect(g, 1, 0));
  jogButton(app, prefix + "xm", "X-", Icon::chevronLeft, -1, 0, 0, jogPadCellRect(g, 0, 1));
  jogButton(app, prefix + "xp", "X+", Icon::chevronRight, 1, 0, 0, jogPadCellRect(g, 2, 1));
  jogButton(app, prefix + "ym", "Y-", Icon::chevronDown, 0, -1, 0, jogPadCellRect(g, 1, 2));
  jogButton(app, prefix + "zp", "Z+", Icon::chevronUp, 0, 0, 1, jogPadZCellRect(g, 0));
  jogButton(app, prefix + "zm", "Z-", Icon::chevronDown, 0, 0, -1, jogPadZCellRect(g, 2));
  const Rect zero = jogPadCellRect(g, 1, 1);
  const bool jog = canJog(app);
  if (buttonEx(ui, widgetId(ui, prefix + "jogzero"), "", zero, ButtonKind::flat, Icon::origin, !jog, false)) goToZero(app);
  noteWidget(ui, prefix + "jogzero", zero);
  if (jog && ui.hotId == ui.lastId && ui.lastId != 0) tooltip(ui, "Go to work zero (X0 Y0, then down to Z0)");
  drawLabel(ui, "Z", jogPadZCellRect(g, 1), ui.theme.textMuted, 0.5, fontSize(ui), 1);
}

JogCardSize jogCardSize(double viewWidth, double s, double fs) {
  JogCardSize c;
  // The cells share what is left after 58 s of gaps, padding and margins. A view 220 wide at scale
  // 1 gives 162 / 4 = 40.5, so cells of 40, a pad of 182 and a card of 198.
  c.cell = std::clamp(std::floor((viewWidth - 58 * s) / 4), 34 * s, 44 * s);
  c.padWidth = 4 * c.cell + 8 * s + 14 * s;
  c.width = c.padWidth + 16 * s;
  // Both heights must follow the layout in drawJogCard. At scale 1 the compact one is 8 of
  // padding, 24 for the steps, 8 of space, three rows of 30 with two gaps of 4, and 8 of padding:
  // 146. The full one adds the title, the toggle and taller rows.
  c.fullHeight = fs + 196 * s;
  c.compactHeight = 146 * s;
  return c;
}

JogCardPlace placeJogCard(const Rect& view, double s, double fs, double lowestBottom,
                          const std::vector<Rect>& keepClear) {
  const JogCardSize c = jogCardSize(view.w, s, fs);
  const double left = view.x + view.w - 10 * s - c.width;
  if (left < view.x + 4 * s) return {};
  const auto placed = [&](double height) {
    // The upper limit wins over lowestBottom: in a view starting at 0 at scale 1, lowestBottom 180
    // and height 146 would put the top at 34, so it becomes 48 and the bottom moves to 194.
    const double top = std::max(lowestBottom - height, view.y + 48 * s);
    return Rect{left, top, c.width, height};
  };
  const Rect full = placed(c.fullHeight);
  if (jogCardClear(full, keepClear, s)) return {1, full};
  const Rect compact = placed(c.compactHeight);
  if (jogCardClear(compact, keepClear, s)) return {2, compact};
  return {};
}

void drawJogCard(AppContext& app, const Rect& view, double lowestBottom, const std::vector<Rect>& keepClear) {
  UiContext& ui = *app.ui;
  const double s = ui.scale, fs = fontSize(ui);
  const JogCardPlace place = placeJogCard(view, s, fs, lowestBottom, keepClear);
  if (place.kind == 0) return;
  const bool full = place.kind == 1;
  const JogCardSize c = jogCardSize(view.w, s, fs);
  const Rect card = place.rect;
  addHitRegion(ui, card);
  if (ui.recordRects) ui.namedRects["machine view: jog"] = card;
  fillRoundRect(*ui.canvas, card, 6 * s, kJogCardFill);
  const double x = card.x + 8 * s;
  double y = card.y + 8 * s;
  MachineJobsState& mj = machineJobsOf(app);
  if (full) {
    drawTextAt(ui, "Jog", x, y + fs, {1, 1, 1, 1}, fs, 1);
    if (!canJog(app)) {
      const std::string note = ellipsize(ui, "needs an idle machine", c.padWidth - 36 * s, smallFontSize(ui));
      drawTextAt(ui, note, x + 36 * s, y + fs, kJogCardNote, smallFontSize(ui), 0);
      noteWidget(ui, "needs an idle machine", {x + 36 * s, y, c.padWidth - 36 * s, fs});
    }
    y += fs + 8 * s;
  }
  jogCardSteps(app, x, y, c.padWidth);
  double last = y + 24 * s;
  if (full) {
    const std::string longLabel = "Continuous (hold to jog)";
    const bool fits = textWidth(ui, longLabel, fs, 0) + 8 * s <= c.padWidth;
    const Rect toggle{x, y + 30 * s, c.padWidth, 24 * s};
    // The id comes from a fixed string, so it stays the same when the label is shortened for a
    // narrow card.
    if (buttonEx(ui, widgetId(ui, "ovjogcont"), fits ? longLabel : "Continuous", toggle, ButtonKind::normal, Icon::none, false,
                 mj.continuousJog))
      mj.continuousJog = !mj.continuousJog;
    last = toggle.y + toggle.h;
  }
  const double rowH = (full ? 34 : 30) * s;
  const double top = last + 8 * s;
  fillRoundRect(*ui.canvas, {x - 4 * s, top - 4 * s, c.padWidth + 8 * s, 3 * rowH + 2 * 4 * s + 8 * s},
                cornerRadius(ui), ui.theme.panelBg);
  drawJogPad(app, "ov", {x, top, c.cell, rowH, 4 * s, 14 * s});
}

void handleKeyboardJog(AppContext& app) {
  UiContext& ui = *app.ui;
  if (app.edit.mainView != MainView::machine) return;
  if (!profileInUse(app).keyboardJog || !canJog(app)) return;
  // The checks come before any key is taken, so the keys stay available to others while text is
  // being typed or a widget has the focus.
  if (ui.textInputOn || ui.focusId != 0) return;
  const auto take = [&](Key key) {
    if (!keyPressed(ui, key)) return false;
    consumeKey(ui, key);
    return true;
  };
  int x = 0, y = 0, z = 0;
  // Later lines win: left and right together jog right, though both keys are consumed. Left with
  // up gives (-1, 1, 0), one diagonal step. Continuous mode is not consulted, so a key makes a
  // step in either mode.
  if (take(Key::left)) x = -1;
  if (take(Key::right)) x = 1;
  if (take(Key::up)) y = 1;
  if (take(Key::down)) y = -1;
  if (take(Key::pageUp)) z = 1;
  if (take(Key::pageDown)) z = -1;
  if (x != 0 || y != 0) jogStep(app, x, y, z);
  else if (z != 0) jogStep(app, 0, 0, z);
}

}  // namespace mirsel
