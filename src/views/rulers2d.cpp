/*
 * Draws the rulers and guide lines of the 2D view and runs the pointer gestures on them.
 * drawRulersAndGuides is the input pass: it may start a guide drag or a ruler press, then lets the
 * matching handler carry it on in the same pass until the buttons are up. The gesture lives in
 * app.edit.dragMode and in ViewsState, from which the drawing functions take the dragged guide and
 * its emphasis. One tick step, chosen so that labels fit, serves both painting and snapping. Edits
 * to the guide list push their undo step before the change, and a drag pushes one at most.
 */
#include "views/rulers2d.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/undo.h"
#include "gpu/color.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/menubar.h"
#include "ui/numbers.h"
#include "ui/theme.h"
#include "views/handles2d.h"
#include "views/hittest.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

const Color kVerticalGuide = hexColor(0x28aa3c, 1);
const Color kHorizontalGuide = hexColor(0xdc2828, 1);

const Color& guideColor(const Guide& g) { return g.vertical ? kVerticalGuide : kHorizontalGuide; }

// An index of -1 stands for no guide, and a stored index can outlive the list it came from, so
// callers check here before they subscript.
bool namesGuide(const AppContext& app, int32_t index) {
  return index >= 0 && size_t(index) < app.document->guides.size();
}

// The design coordinates at the view's left, right, bottom and top edges.
struct ViewEdges {
  double left = 0, right = 0, bottom = 0, top = 0;
};
ViewEdges viewEdges(const ViewXform& x) {
  const Vec2 topLeft = screenToWorld2D(x, {x.rect.x, x.rect.y});
  const Vec2 bottomRight = screenToWorld2D(x, {x.rect.x + x.rect.w, x.rect.y + x.rect.h});
  // Screen y grows downward and design y upward, so the top edge comes from the first corner and
  // bottom is the smaller value.
  return {topLeft.x, bottomRight.x, bottomRight.y, topLeft.y};
}

// Everything a ruler draws with, taken once per pass.
struct RulerPaint {
  ViewXform x;
  double s = 1, band = 18;
  RulerStep step;
  int32_t decimals = 0, subdivisions = 5;
  Theme theme;
};

RulerPaint rulerPaint(AppContext& app) {
  RulerPaint p;
  p.x = viewXformOf(app);
  p.s = uiScaleOf(app);
  p.band = rulerBand2D(app);
  // Finding the step measures labels several times over, so it is done once here and both rulers
  // share it. The decimals and subdivisions below are derived from it and must come after it.
  p.step = rulerStep(app);
  p.decimals = rulerDecimals(p.step.stepUnits);
  p.subdivisions = rulerSubdivisions(app, p.step);
  p.theme = app.ui->theme;
  return p;
}

void rulerText(AppContext& app, const std::string& text, double x, double y, double size, const Color& color) {
  UiContext& ui = *app.ui;
  if (ui.font) drawText(*ui.canvas, *ui.font, text, x, y, size, color);
}

// The major ticks of one ruler: along x (top ruler) or along y (left ruler).
void drawRulerTicks(AppContext& app, const RulerPaint& p, bool top) {
  Canvas& canvas = *app.ui->canvas;
  const Rect& r = p.x.rect;
  const ViewEdges e = viewEdges(p.x);
  const double stepMm = p.step.stepMm;
  const double lo = top ? e.left : e.bottom, hi = top ? e.right : e.top;
  const double pixels = top ? r.w : r.h;
  const TickRange range = tickRange(lo, hi, stepMm, int64_t(std::max(0.0, pixels)) + 2);
  const Color major = p.theme.textMuted;
  const Color minor = withAlpha(p.theme.textMuted, 0.6);
  const double labelSize = smallFontSize(*app.ui) - (top ? 1 : 2);
  const int32_t n = p.subdivisions;
  for (int64_t k = 0; k < range.count; ++k) {
    const int64_t i = range.first + k;
    // Each position is computed from the whole tick number and not by adding steps, so rounding
    // errors do not build up along the ruler. The label uses the same number in job units: with a
    // step of 25.4 mm or 1 inch, tick 3 lies at 76.2 mm and reads 3.
    const double v = double(i) * stepMm;
    const std::string label = formatNumber(double(i) * p.step.stepUnits, p.decimals);
    if (top) {
      const double tx = std::round(worldToScreen2D(p.x, {v, 0}).x);
      // Major ticks whose position falls in the corner are skipped together with their labels,
      // since a label starting there would stick out past the corner square.
      if (tx > r.x + p.band) {
        fillRect(canvas, {tx, r.y + p.band - 6 * p.s, 1, 6 * p.s}, major);
        rulerText(app, label, tx + 2, r.y + 11 * p.s, labelSize, major);
      }
    } else {
      const double ty = std::round(worldToScreen2D(p.x, {0, v}).y);
      if (ty > r.y + p.band) {
        fillRect(canvas, {r.x + p.band - 6 * p.s, ty, 6 * p.s, 1}, major);
        rulerText(app, label, r.x + 2, ty - 2, labelSize, major);
      }
    }
    // The corner square drawn last covers the minor ticks under it.
    for (int32_t j = 1; j < n; ++j) {
      const double mv = v + double(j) * stepMm / n;
      // The middle tick is longer only where there is one: with 10 subdivisions tick 5 is 4 units
      // long and the others 3, while with 5 subdivisions they are equal.
      const double len = ((n % 2 == 0) && j == n / 2 ? 4 : 3) * p.s;
      if (top) {
        const double tx = std::round(worldToScreen2D(p.x, {mv, 0}).x);
        fillRect(canvas, {tx, r.y + p.band - len, 1, len}, minor);
      } else {
        const double ty = std::round(worldToScreen2D(p.x, {0, mv}).y);
        fillRect(canvas, {r.x + p.band - len, ty, len, 1}, minor);
      }
    }
  }
}

void drawGuideMarkers(AppContext& app, const RulerPaint& p) {
  Canvas& canvas = *app.ui->canvas;
  const Rect& r = p.x.rect;
  for (const Guide& g : app.document->guides) {
    const double at = std::round(guideScreenPos(p.x, g));
    const Color c = withAlpha(guideColor(g), 0.95);
    // The marker is three pixels wide around the guide's own pixel and stops one pixel short of
    // the band's edge, which leaves the divider visible.
    if (g.vertical && at > r.x + p.band) fillRect(canvas, {at - 1, r.y, 3, p.band - 1}, c);
    if (!g.vertical && at > r.y + p.band) fillRect(canvas, {r.x, at - 1, p.band - 1, 3}, c);
  }
}

// ---- the input pass, phase by phase ----

struct Pointer {
  Vec2 p;
  bool inLeft = false, inTop = false;
};

Pointer pointerOf(AppContext& app) {
  const UiContext& ui = *app.ui;
  const Rect r = viewsOf(app).viewRect;
  const double band = rulerBand2D(app);
  Pointer P;
  P.p = {ui.pointerX, ui.pointerY};
  // In the corner both flags are true. There is no outer limit, so during a drag a pointer that
  // has left the view to the left or the top still counts as being on that ruler.
  P.inLeft = P.p.x < r.x + band;
  P.inTop = P.p.y < r.y + band;
  return P;
}

void startDrag(AppContext& app, uint8_t mode, Vec2 p) {
  beginDrag(app, mode, p.x, p.y);
  // Making the view the active widget keeps drawRulersAndGuides from starting a second gesture,
  // because it wants activeId to be 0.
  setActiveId(*app.ui, widgetId(*app.ui, "view2d"));
}

// A press on a ruler: a new guide out of one ruler, or a ruler press (corner, or right button).
// Answers whether the pointer lay on the rulers at all.
bool startOnRuler(AppContext& app, const Pointer& P) {
  if (!P.inLeft && !P.inTop) return false;
  UiContext& ui = *app.ui;
  ViewsState& v = viewsOf(app);
  const bool corner = P.inLeft && P.inTop;
  if (ui.buttonPressed[MouseButton::left] && !corner) {
    startDrag(app, kDragGuide, P.p);
    // No guide exists yet. It is added when the pointer first leaves the ruler, so a press
    // released while still on the ruler changes nothing and leaves no undo step. The left ruler
    // gives vertical guides, the top one horizontal.
    v.guideDragIndex = -1;
    v.guideDragVertical = P.inLeft;
    v.guideDragNew = true;
    v.guideOverRuler = true;
  } else if ((ui.buttonPressed[MouseButton::left] && corner) || ui.buttonPressed[MouseButton::right]) {
    startDrag(app, kDragRulerPress, P.p);
  }
  // True even without a press, so that hovering over a ruler never falls through to the guide
  // lines that run beneath it.
  return true;
}

// A press on a guide line in the Select tool, where no handle, object or component claims it.
void startOnGuide(AppContext& app, const Pointer& P) {
  UiContext& ui = *app.ui;
  ViewsState& v = viewsOf(app);
  if (app.edit.toolMode != ToolMode::select || keyHeld(ui, Key::space)) return;
  if (!app.settings.showRulers) return;  // no guide is grabbable then; spares the hit tests below
  if (pointerOnHandle(app, P.p.x, P.p.y) || objectOrComponentAt(app, P.p.x, P.p.y)) return;
  const std::vector<int32_t> near = guidesNear(app, P.p.x, P.p.y, true, true);
  if (near.empty()) return;
  const Guide g = app.document->guides[size_t(near.front())];
  // The cursor changes on mere hovering, so it is set before the button is looked at.
  ui.cursor = g.vertical ? CursorKind::sizeWE : CursorKind::sizeNS;
  if (!ui.buttonPressed[MouseButton::left]) return;
  startDrag(app, kDragGuide, P.p);
  v.guideDragIndex = near.front();
  v.guideDragVertical = g.vertical;
  v.guideDragNew = false;
  v.guideOverRuler = false;
  // draggedGuideStands later compares this with the guide in the list, so it has to be the stored
  // position and not the pointer's.
  v.guideDragPos = g.pos;
}

void endGuideDrag(AppContext& app, ViewsState& v) {
  app.edit.dragMode = 0;
  v.guideDragIndex = -1;
  v.guideDragVertical = v.guideDragNew = v.guideOverRuler = false;
}

// The dragged guide is still the one the drag holds: same place in the list, same direction, and
// where the drag last put it. An undo during the drag can replace the list under it.
bool draggedGuideStands(const AppContext& app, const ViewsState& v) {
  // Without an index, only a new guide that has not been placed yet is a valid drag.
  if (v.guideDragIndex < 0) return v.guideDragNew;
  if (!namesGuide(app, v.guideDragIndex)) return false;
  const Guide& g = app.document->guides[size_t(v.guideDragIndex)];
  // Comparing doubles exactly works because placeDraggedGuide writes one and the same value to the
  // guide and to guideDragPos.
  return g.vertical == v.guideDragVertical && g.pos == v.guideDragPos;
}

double guideDragTarget(AppContext& app, const ViewsState& v, Vec2 p) {
  const Vec2 w = screenToWorld2D(viewXformOf(app), p);
  double pos = v.guideDragVertical ? w.x : w.y;
  // The inequality acts as an exclusive or: Ctrl turns snapping off when the setting is on, and on
  // when it is off.
  const bool snap = app.settings.snapGrid != (app.ui && ctrlDown(*app.ui));
  const double spacing = app.settings.gridSpacing;
  // With a spacing of 5, 12.4 goes to 10 and 12.6 to 15. The test above keeps a spacing of zero
  // out of the division.
  if (snap && spacing > 0) pos = spacing * std::round(pos / spacing);
  return pos;
}

// Puts the dragged guide at pos, recording the drag's one undo step on the first change.
void placeDraggedGuide(AppContext& app, ViewsState& v, double pos) {
  DocumentData& doc = *app.document;
  if (v.dragFresh) {
    // The step is pushed before the list is touched. Clearing dragFresh then makes the later moves
    // of this drag, and a delete that ends it, part of the same step.
    pushDocUndo(doc, v.guideDragNew ? "Add guide line" : "Move guide line");
    v.dragFresh = false;
  }
  if (v.guideDragIndex < 0) {
    doc.guides.push_back(newGuide(v.guideDragVertical, pos));
  } else if (size_t(v.guideDragIndex) + 1 != doc.guides.size()) {
    // A moved guide goes to the end: drawn last, found first.
    const Guide g = doc.guides[size_t(v.guideDragIndex)];
    doc.guides.erase(doc.guides.begin() + v.guideDragIndex);
    // Dragging A in the list A, B, C leaves B, C, A. From then on the guide is last, so later
    // moves skip this branch and just write the position.
    doc.guides.push_back(g);
  }
  // The index has to follow the guide to its new place, otherwise the next pass would find another
  // guide there and end the drag.
  v.guideDragIndex = int32_t(doc.guides.size()) - 1;
  doc.guides.back().pos = pos;
  v.guideDragPos = pos;
  doc.modified = true;
}

void guideDragStatus(AppContext& app, const ViewsState& v) {
  if (!namesGuide(app, v.guideDragIndex)) return;
  if (v.guideOverRuler) {
    setStatus(app, "Release to delete this line");
    return;
  }
  const Guide& g = app.document->guides[size_t(v.guideDragIndex)];
  setStatus(app, std::string(g.vertical ? "Vertical" : "Horizontal") + " line at " + guideLabel(app, g) +
                     "   (drop it on the ruler to delete it; Ctrl toggles grid snapping)");
}

void dropGuide(AppContext& app, ViewsState& v) {
  if (v.guideOverRuler && namesGuide(app, v.guideDragIndex)) {
    DocumentData& doc = *app.document;
    // dragFresh is still set when the pointer reached the ruler without the guide being moved in
    // between. If it was moved, the step pushed then already covers the deletion.
    if (v.dragFresh) pushDocUndo(doc, "Delete guide line");
    doc.guides.erase(doc.guides.begin() + v.guideDragIndex);
    doc.modified = true;
    setStatus(app, "Guide line deleted");
  }
  endGuideDrag(app, v);
}

void carryGuideDrag(AppContext& app, const Pointer& P) {
  UiContext& ui = *app.ui;
  ViewsState& v = viewsOf(app);
  // Checked before anything else, since the calls below subscript the list with the stored index.
  if (!draggedGuideStands(app, v)) {
    endGuideDrag(app, v);
    return;
  }
  const double pos = guideDragTarget(app, v, P.p);
  v.guideOverRuler = v.guideDragVertical ? P.inLeft : P.inTop;
  // Over the ruler the guide stays where it was last placed. Its stored position still matches
  // then, and dragging back out goes on with the same guide.
  if (!v.guideOverRuler) {
    // Once the drag has changed the guide it keeps following the pointer, even back near the press.
    const bool moved = v.guideDragNew || !v.dragFresh || dist(P.p, v.dragPressPx) > 2;
    if (moved) placeDraggedGuide(app, v, pos);
  }
  ui.cursor = v.guideDragVertical ? CursorKind::sizeWE : CursorKind::sizeNS;
  guideDragStatus(app, v);
  v.dragLastPx = P.p;
  // The release is handled after the move, so the guide lands where the pointer was let go.
  if (!ui.buttonDown[MouseButton::left]) dropGuide(app, v);
}

// A short right click on one ruler opens the ruler menu; anything else only ends the press.
void endRulerPress(AppContext& app, const Pointer& P) {
  UiContext& ui = *app.ui;
  ViewsState& v = viewsOf(app);
  // The press goes on until both buttons are up, whichever of them began it.
  if (ui.buttonDown[MouseButton::left] || ui.buttonDown[MouseButton::right]) return;
  app.edit.dragMode = 0;
  // Equal flags mean either the corner or a point off both rulers, and neither names a single
  // direction. A left press in the corner ends here too, without a menu.
  if (!ui.buttonReleased[MouseButton::right] || !(dist(P.p, v.dragPressPx) < 3) || P.inLeft == P.inTop) return;
  const bool onTop = P.inTop;
  const Vec2 w = screenToWorld2D(viewXformOf(app), P.p);
  v.rulerClick.onTopRuler = onTop;
  v.rulerClick.pos = snapToRulerTicks(app, onTop ? w.x : w.y);
  // The top ruler is concerned with vertical guides and the left one with horizontal ones. These
  // are copies, which deleteGuides can match later by value even if the list has changed by then;
  // contextGuide below is a plain index.
  v.rulerClick.guides = guidesAt(app, P.p.x, P.p.y, onTop, !onTop);
  const std::vector<int32_t> near = guidesNear(app, P.p.x, P.p.y, onTop, !onTop);
  v.contextGuide = near.empty() ? -1 : near.front();
  openContextMenuAt(ui, "ruler2d", P.p.x, P.p.y);
}

}  // namespace

int32_t rulerDecimals(double stepUnits) {
  // A step of 0.5 gives ceil(0.301) = 1 decimal, and a step of 5 gives 0. The small offset keeps
  // an exact power of ten, whose logarithm may come out a hair too large, from gaining a decimal.
  // A step of zero yields infinity, which the next line turns into 0.
  const double d = std::ceil(-1e-9 - std::log10(stepUnits));
  return d > 0 && std::isfinite(d) ? int32_t(std::min(d, 32.0)) : 0;
}

RulerStep rulerStepMeasured(AppContext& app, const std::function<double(const std::string&)>& measure) {
  const ViewXform x = viewXformOf(app);
  const ViewEdges e = viewEdges(x);
  // The labels at the edges stand in for those between, because the numbers farthest from zero,
  // and so the longest, lie there.
  const double edges[4] = {e.left, e.right, e.bottom, e.top};
  const double s = uiScaleOf(app);
  const Job& job = app.document->job;
  double minPx = 60;
  RulerStep step;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const GridStep g = niceGridStep(job, minPx / x.zoom);
    step = {g.stepMm, g.stepUnits, g.mantissa};
    const int32_t decimals = rulerDecimals(step.stepUnits);
    double maxW = 0;
    for (double v : edges) {
      const double nearest = std::round(v / step.stepMm) * step.stepUnits;
      maxW = std::max(maxW, measure(formatNumber(nearest, decimals)));
    }
    // Accepts the step when the widest label plus a gap of 10 units fits between two ticks. If a
    // step covers 60 pixels and the widest label 72 at scale 1, the next attempt asks for 82. A
    // new step can change the decimals and with them the widths, hence the loop, which five
    // attempts bound.
    if (step.stepMm * x.zoom >= maxW + 10 * s) break;
    minPx = maxW + 10 * s;
  }
  return step;
}

RulerStep rulerStep(AppContext& app) {
  return rulerStepMeasured(app, [&app](const std::string& label) {
    // Without a font the labels count as zero wide, so just the gap is asked for and a step is
    // still found.
    if (!app.ui || !app.ui->font) return 0.0;
    return textWidth(*app.ui, label, smallFontSize(*app.ui) - 1, 0);
  });
}

int32_t rulerSubdivisions(AppContext& app, const RulerStep& step) {
  if (step.mantissa == 2) return 4;
  if (step.mantissa == 5) return 5;
  // For steps with other mantissas the count depends on the room: 8 parts from 64 pixels and 10
  // parts from 80 both keep minor ticks at least 8 pixels apart. Inches are divided by powers of
  // two.
  const double px = step.stepMm * viewsOf(app).viewZoom;
  if (app.document->job.units == Units::inches) return px >= 64 ? 8 : 4;
  return px >= 80 ? 10 : 5;
}

double snapToRulerTicks(AppContext& app, double v) {
  const RulerStep step = rulerStep(app);
  const double m = step.stepMm / rulerSubdivisions(app, step);
  // Written as a negation so that a NaN spacing returns the value unchanged, just as zero does.
  if (!(m > 0)) return v;
  // With a 10 mm step in 10 parts, m is 1 and 12.4 becomes 12.
  return m * std::round(v / m);
}

void drawRulers(AppContext& app) {
  if (!app.ui || !app.document) return;
  const RulerPaint p = rulerPaint(app);
  Canvas& canvas = *app.ui->canvas;
  const Rect& r = p.x.rect;
  fillRect(canvas, {r.x, r.y, r.w, p.band}, p.theme.panelBg);
  fillRect(canvas, {r.x, r.y + p.band - 1, r.w, 1}, p.theme.divider);
  drawRulerTicks(app, p, true);
  // Filled after the top ruler's ticks, so it hides those that reach into the left band. The
  // corner square at the end does the same for both rulers.
  fillRect(canvas, {r.x, r.y, p.band, r.h}, p.theme.panelBg);
  fillRect(canvas, {r.x + p.band - 1, r.y, 1, r.h}, p.theme.divider);
  drawRulerTicks(app, p, false);
  drawGuideMarkers(app, p);
  fillRect(canvas, {r.x, r.y, p.band, p.band}, p.theme.panelBg);
}

void drawGuideLines(AppContext& app) {
  if (!app.ui || !app.document || !app.settings.showRulers) return;
  UiContext& ui = *app.ui;
  const ViewsState& v = viewsOf(app);
  const ViewXform x = viewXformOf(app);
  int32_t emphasised = -1;
  if (app.edit.dragMode == kDragGuide) {
    emphasised = v.guideDragIndex;
  } else if (app.edit.dragMode == 0 && app.edit.toolMode == ToolMode::select && mouseOver(ui, x.rect) &&
             !objectOrComponentAt(app, ui.pointerX, ui.pointerY)) {
    const std::vector<int32_t> near = guidesNear(app, ui.pointerX, ui.pointerY, true, true);
    // The first entry is also the one startOnGuide takes, so the line that lights up is the
    // candidate for a drag.
    if (!near.empty()) emphasised = near.front();
  }
  const std::vector<Guide>& guides = app.document->guides;
  for (size_t i = 0; i < guides.size(); ++i) {
    const bool dragged = app.edit.dragMode == kDragGuide && int32_t(i) == v.guideDragIndex;
    if (dragged && v.guideOverRuler) continue;  // it is about to be deleted
    const Guide& g = guides[i];
    const double at = std::round(guideScreenPos(x, g));
    const Color c = withAlpha(guideColor(g), int32_t(i) == emphasised ? 0.9 : 0.55);
    fillRect(*ui.canvas, g.vertical ? Rect{at, x.rect.y, 1, x.rect.h} : Rect{x.rect.x, at, x.rect.w, 1}, c);
  }
}

void drawGuideDragReadout(AppContext& app) {
  if (!app.ui || !app.document) return;
  const ViewsState& v = viewsOf(app);
  // A new guide still on the ruler has index -1 and gets no readout until it is first placed.
  if (app.edit.dragMode != kDragGuide || !namesGuide(app, v.guideDragIndex)) return;
  UiContext& ui = *app.ui;
  const Guide& g = app.document->guides[size_t(v.guideDragIndex)];
  const std::string text = v.guideOverRuler ? "Delete" : guideLabel(app, g);
  const double s = ui.scale;
  const double size = smallFontSize(ui);
  const double w = (ui.font ? textWidth(ui, text, size, 0) : 0) + 8 * s;
  const Rect box{ui.pointerX + 14 * s, ui.pointerY + 10 * s, w, 18 * s};
  fillRoundRect(*ui.canvas, box, 3 * s, withAlpha(ui.theme.panelBg, 0.92));
  strokeRoundRect(*ui.canvas, box, 3 * s, 1, withAlpha(guideColor(g), 0.9));
  rulerText(app, text, box.x + 4 * s, box.y + 13 * s, size, ui.theme.text);
}

void drawRulersAndGuides(AppContext& app) {
  if (!app.ui || !app.document) return;
  UiContext& ui = *app.ui;
  ViewsState& v = viewsOf(app);
  const Pointer P = pointerOf(app);
  // A gesture starts only inside the view and while no widget is active. One already running goes
  // on wherever the pointer is.
  const bool canStart = mouseOver(ui, v.viewRect) && ui.activeId == 0;
  if (app.edit.dragMode == 0 && canStart) {
    const bool onRuler = app.settings.showRulers && startOnRuler(app, P);
    if (!onRuler) startOnGuide(app, P);
  }
  // Tested separately from the start above, so a press is carried in the pass that began it, and
  // one already released there ends at once.
  if (app.edit.dragMode == kDragGuide) {
    carryGuideDrag(app, P);
  } else if (app.edit.dragMode == kDragRulerPress) {
    endRulerPress(app, P);
  }
}

void beginDrag(AppContext& app, uint8_t mode, double px, double py) {
  ViewsState& v = viewsOf(app);
  app.edit.dragMode = mode;
  v.dragPressPx = v.dragLastPx = {px, py};
  v.dragPressWorld = screenToWorld2D(viewXformOf(app), {px, py});
  // Marks that the drag has changed nothing yet; the first change pushes the undo step and clears
  // it.
  v.dragFresh = true;
}

bool objectOrComponentAt(AppContext& app, double px, double py) {
  const ViewXform x = viewXformOf(app);
  if (!(x.zoom > 1e-6)) return false;
  const Vec2 w = screenToWorld2D(x, {px, py});
  // The pick radius is 6 pixels turned into design units, 2 at a zoom of 3. The check above keeps
  // a zoom near zero, or NaN, from making it useless.
  if (pickObject(app, w.x, w.y, 6 / x.zoom)) return true;
  return app.settings.showComponents2D && pickComponent(app, w.x, w.y) != nullptr;
}

double guideScreenPos(const ViewXform& xform, const Guide& guide) {
  // The other coordinate is given as 0 because only the guide's own axis is read back.
  return guide.vertical ? worldToScreen2D(xform, {guide.pos, 0}).x : worldToScreen2D(xform, {0, guide.pos}).y;
}

std::vector<int32_t> guidesNear(AppContext& app, double px, double py, bool wantVertical, bool wantHorizontal,
                                double tolerance) {
  std::vector<int32_t> found;
  if (!app.settings.showRulers || !app.document) return found;
  // A negative tolerance asks for the default, which is sized through touchSize when there is a
  // UI.
  if (tolerance < 0) tolerance = app.ui ? touchSize(*app.ui, 4, 22) : 4;
  const ViewXform x = viewXformOf(app);
  const std::vector<Guide>& guides = app.document->guides;
  // Walks from the last guide to the first, so the front of the result is the one drawn on top.
  // Callers that take front() rely on this.
  for (size_t i = guides.size(); i-- > 0;) {
    const Guide& g = guides[i];
    if (g.vertical ? !wantVertical : !wantHorizontal) continue;
    const double at = guideScreenPos(x, g);
    if (std::abs((g.vertical ? px : py) - at) <= tolerance) found.push_back(int32_t(i));
  }
  return found;
}

std::vector<int32_t> guidesAtPointer(AppContext& app, double px, double py) {
  if (objectOrComponentAt(app, px, py)) return {};
  return guidesNear(app, px, py, true, true);
}

std::vector<Guide> guidesAt(AppContext& app, double px, double py, bool wantVertical, bool wantHorizontal) {
  std::vector<Guide> copies;
  for (int32_t i : guidesNear(app, px, py, wantVertical, wantHorizontal)) copies.push_back(app.document->guides[size_t(i)]);
  return copies;
}

std::string guideLabel(AppContext& app, const Guide& guide) {
  return std::string(guide.vertical ? "X " : "Y ") + formatJobLength(app.document->job, guide.pos, 3);
}

void addGuide(AppContext& app, bool vertical, double pos) {
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Add guide line");
  doc.guides.push_back(newGuide(vertical, pos));
  doc.modified = true;
}

void deleteGuides(AppContext& app, const std::vector<Guide>& list) {
  if (list.empty()) return;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, list.size() == 1 ? "Delete guide line" : "Delete guide lines");
  // Matches by direction and exact position, so several guides in the same place go together. The
  // list must not be the document's own vector, which is rewritten while the list is being read.
  std::erase_if(doc.guides, [&list](const Guide& g) {
    return std::any_of(list.begin(), list.end(),
                       [&g](const Guide& d) { return d.vertical == g.vertical && d.pos == g.pos; });
  });
  doc.modified = true;
}

void deleteAllGuides(AppContext& app) {
  DocumentData& doc = *app.document;
  if (doc.guides.empty()) return;
  pushDocUndo(doc, "Delete guide lines");
  doc.guides.clear();
  doc.modified = true;
}

std::string deleteLinesLabel(int64_t n) {
  return "Delete " + std::to_string(n) + " line" + (n == 1 ? "" : "s");
}

void openGuideDialog(AppContext& app, int32_t index, bool vertical, double pos) {
  ViewsState& v = viewsOf(app);
  // A valid index edits that guide and ignores the direction and position passed in. Any other
  // index prepares a new guide from them, with -1 stored to tell the two cases apart.
  if (namesGuide(app, index)) {
    const Guide& g = app.document->guides[size_t(index)];
    v.guideDialogIndex = index;
    v.guideDialogVertical = g.vertical;
    v.guideDialogPos = g.pos;
  } else {
    v.guideDialogIndex = -1;
    v.guideDialogVertical = vertical;
    v.guideDialogPos = pos;
  }
  v.guideDialog.open = true;
  v.guideDialog.setUp = false;
}

}  // namespace mirsel
