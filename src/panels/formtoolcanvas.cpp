// The Form Tool Designer's section canvas: the half-section drawn right of the cutter axis with the
// whole cutter's outline behind it, and the pointer and key edits of its points.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/path.h"
#include "geometry/vec.h"
#include "panels/formtooldesigner.h"
#include "state/appcontext.h"
#include "tools/cutter.h"
#include "tools/formtool.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {
namespace {

// What one frame of the canvas works with; made at each draw.
struct SectionCanvasFrame {
  UiContext* ui = nullptr;
  Rect rect;
  double u = 1;
  double labelSize = 11;
  double labelHeight = 16;
  // Boxes of the labels drawn so far this frame; placeCanvasLabel avoids them and adds its own.
  std::vector<Rect> placed;
  Rect labelBounds;
  double pickRadius = 7;
  // Screen positions of the profile points, with the same indices as working->profile. They are
  // filled before input is handled, so an index from pickPoint can be used directly on the
  // section.
  std::vector<Vec2> handles;
  Vec2 pointer;
};

// The section's measures that the drawing and the labels share.
struct SectionMeasures {
  // h is the profile height, r its largest radius and rTop the radius where it ends; top is the
  // height of the whole drawing, with neck and visible shank included.
  double h = 0, r = 0.1, rTop = 0, shankR = 0, neck = 0, shankShow = 4, top = 4;
};

// Only part of the shank is shown: 0.4 of the profile height, but at least 4. A height of 20 with
// a neck of 5 gives 8 of shank and a top of 33; a height of 6 still gets 4.
SectionMeasures sectionMeasuresOf(const ToolData& t) {
  SectionMeasures m;
  m.h = profileHeight(t);
  // The floor keeps a section lying on the axis from giving a zero width.
  m.r = std::max(profileMaxRadius(t), 0.1);
  m.rTop = cutterTopRadius(t);
  m.shankR = shankRadius(t);
  m.neck = std::max(t.neckLength, 0.0);
  m.shankShow = std::max(0.4 * m.h, 4.0);
  m.top = m.h + m.neck + m.shankShow;
  return m;
}

void fitSectionView(FormToolDesignerState& d, const Rect& rect, const SectionMeasures& m, double u) {
  // The view stays frozen during a drag. Moving a point changes the measures, and refitting would
  // shift the scale under the pointer and so move the point again. The first fit still happens, as
  // viewScale must be set before any conversion.
  if (d.dragPoint >= 0 && d.viewScale > 0) return;
  const double pad = 34 * u;
  // The tighter direction wins. In a 400 by 300 rectangle at u = 1, a widest radius of 5 and a top
  // of 14 give 332 / 10 = 33.2 and 232 / 14 = 16.6, so 16.6 is used.
  d.viewScale = std::min((rect.w - 2 * pad) / std::max(2 * std::max(m.shankR, m.r), 0.1),
                         (rect.h - 2 * pad) / std::max(m.top, 0.1));
  d.viewOriginX = rect.x + rect.w / 2;
  d.viewOriginY = rect.y + rect.h - pad;
}

void drawSectionGrid(const FormToolDesignerState& d, SectionCanvasFrame& f) {
  const double step = 0.5 * d.viewScale;
  // Lines closer than 6 scaled pixels are left out. The test also stops a zero, negative or NaN
  // step, with which the loop below could not count its way to the edge. A scale of 16.6 gives a
  // step of 8.3, which is drawn at u = 1.
  if (!d.snapHalfMillimetre || !(step >= 6 * f.u)) return;
  Canvas& c = *f.ui->canvas;
  const Rect& r = f.rect;
  const Color col = withAlpha(f.ui->theme.border, 0.35);
  for (int32_t i = 0; i * step <= r.w / 2 - 4 * f.u; ++i) {
    const double dx = i * step;
    drawSegment(c, d.viewOriginX + dx, r.y + 4 * f.u, d.viewOriginX + dx, r.y + r.h - 4 * f.u, 1, col);
    // i = 0 is the axis itself and needs no mirrored line.
    if (i > 0) drawSegment(c, d.viewOriginX - dx, r.y + 4 * f.u, d.viewOriginX - dx, r.y + r.h - 4 * f.u, 1, col);
    const double y = d.viewOriginY - dx;
    if (y > r.y + 4 * f.u) drawSegment(c, r.x + 4 * f.u, y, r.x + r.w - 4 * f.u, y, 1, col);
  }
}

void drawAxisAndBase(const FormToolDesignerState& d, SectionCanvasFrame& f) {
  Canvas& c = *f.ui->canvas;
  const Rect& r = f.rect;
  const double u = f.u;
  const Color col = withAlpha(f.ui->theme.textMuted, 0.6);
  drawSegment(c, d.viewOriginX, r.y + 8 * u, d.viewOriginX, r.y + r.h - 8 * u, 1, col);
  drawSegment(c, r.x + 8 * u, d.viewOriginY, r.x + r.w - 8 * u, d.viewOriginY, 1, col);
  strokeRect(c, {d.viewOriginX, d.viewOriginY - 10 * u, 10 * u, 10 * u}, 1, withAlpha(f.ui->theme.textMuted, 0.7));
}

// The whole cutter seen from the side: the right half and its mirror image.
void drawCutterOutline(const FormToolDesignerState& d, SectionCanvasFrame& f, const SectionMeasures& m) {
  // The section must not be empty, because front() is read below; formSectionCanvas returns early
  // with fewer than two points.
  const std::vector<Vec2>& section = d.working->profile;
  std::vector<Vec2> half;
  // A profile that doesn't start at the tip gets an extra point there, so the outline's lower edge
  // reaches the axis.
  if (section.front().x > 1e-9 || section.front().y > 1e-9) half.push_back(canvasToScreen(d, 0, 0));
  for (const Vec2& p : section) half.push_back(canvasToScreen(d, p.x, p.y));
  // From the profile's end the outline climbs the neck at rTop, steps to the shank radius and
  // follows the shank to the top.
  half.push_back(canvasToScreen(d, m.rTop, m.h));
  half.push_back(canvasToScreen(d, m.rTop, m.h + m.neck));
  half.push_back(canvasToScreen(d, m.shankR, m.h + m.neck));
  half.push_back(canvasToScreen(d, m.shankR, m.top));
  std::vector<Vec2> outline = half;
  // Walks the half backwards so the outline goes up the right side and comes down the left without
  // crossing itself. With the axis at 200, a point at 230 is mirrored to 170.
  for (size_t i = half.size(); i-- > 0;) outline.push_back({2 * d.viewOriginX - half[i].x, half[i].y});
  drawPolyline(*f.ui->canvas, outline, 1.5, withAlpha(f.ui->theme.textMuted, 0.6), true);
}

void drawSectionHandles(const FormToolDesignerState& d, SectionCanvasFrame& f) {
  Canvas& c = *f.ui->canvas;
  const Theme& th = f.ui->theme;
  for (const Vec2& p : d.working->profile) f.handles.push_back(canvasToScreen(d, p.x, p.y));
  drawPolyline(c, f.handles, 2.5, th.accent, false);
  for (size_t i = 0; i < f.handles.size(); ++i) {
    // Index -1 means no point, so with neither a selection nor a drag nothing is marked.
    const bool marked = int32_t(i) == d.selectedPoint || int32_t(i) == d.dragPoint;
    if (marked) {
      fillCircle(c, f.handles[i], 4.5 * f.u, th.text);
      fillCircle(c, f.handles[i], 2.5 * f.u, th.accent);
    } else {
      fillCircle(c, f.handles[i], 3 * f.u, th.accent);
    }
  }
}

void drawAngleGuides(const FormToolDesignerState& d, SectionCanvasFrame& f) {
  // angleLock and lockAngle were set by canvasDrag in an earlier frame, since input is handled
  // after drawing.
  if (d.dragPoint < 0 || !d.angleLock) return;
  Canvas& c = *f.ui->canvas;
  const Vec2 a = canvasToScreen(d, d.anchorR, d.anchorZ);
  const double reach = (f.rect.w + f.rect.h) * 1.5;
  // A guide runs both ways through the anchor, so directions half a turn apart are the same line.
  // A lock at -45 degrees becomes 135 and brightens guide k = 3.
  const double locked = angleModPi(d.lockAngle);
  pushClip(c, f.rect);
  for (int32_t k = 0; k < 4; ++k) {
    const double angle = k * std::numbers::pi / 4;
    const double diff = std::abs(angle - locked);
    // A locked angle just below pi belongs to the horizontal guide k = 0, which the second test
    // catches.
    const bool bright = diff < 0.001 || std::abs(diff - std::numbers::pi) < 0.001;
    const Color col{1.0f, 0.176f, 0.584f, bright ? 0.95f : 0.3f};
    // Screen y runs down, section z up.
    const double dx = std::cos(angle) * reach, dy = -std::sin(angle) * reach;
    drawDashedLine(c, a.x - dx, a.y - dy, a.x + dx, a.y + dy, 1, col, 6, 4);
  }
  popClip(c);
}

Rect canvasLabelBox(SectionCanvasFrame& f, double x, double y, const std::string& text, bool bold) {
  return {x, y, textWidth(*f.ui, text, f.labelSize, bold ? 1 : 0) + 4 * f.u, f.labelHeight};
}

void drawCanvasLabel(SectionCanvasFrame& f, const std::string& text, const Rect& box, const Color& col, bool bold) {
  drawLabel(*f.ui, text, box, col, 0, f.labelSize, bold ? 1 : 0);
}

// A label beside an anchor, moved to clear the labels already placed.
void placeCanvasLabel(SectionCanvasFrame& f, Vec2 anchor, const std::string& text, const Color& col) {
  Rect box = canvasLabelBox(f, anchor.x + 6 * f.u, anchor.y - f.labelHeight / 2, text, false);
  box = placeLabelRect(box, f.placed, f.labelBounds, 2 * f.u);
  f.placed.push_back(box);
  drawCanvasLabel(f, text, box, col, false);
}

void drawSectionLabels(AppContext& app, const FormToolDesignerState& d, SectionCanvasFrame& f,
                       const SectionMeasures& m) {
  const Theme& th = f.ui->theme;
  const Job& job = app.document->job;
  const double u = f.u;
  drawSegment(*f.ui->canvas, d.viewOriginX - m.r * d.viewScale, d.viewOriginY + 14 * u,
              d.viewOriginX + m.r * d.viewScale, d.viewOriginY + 14 * u, 1, th.textMuted);
  // The verdict is worked out from the working section at each draw, so it follows a point while
  // it is being dragged.
  const bool undercut = formToolUndercuts(*d.working);
  const std::string verdict = undercut ? "Undercut cutter" : "No undercut";
  const Rect verdictBox = canvasLabelBox(f, f.rect.x + 8 * u, f.rect.y + 6 * u, verdict, true);
  drawCanvasLabel(f, verdict, verdictBox, undercut ? th.accent : th.textMuted, true);
  const std::string width = "Ø " + formatJobLength(job, 2 * m.r, 2);
  Rect widthBox = canvasLabelBox(f, 0, d.viewOriginY + 16 * u, width, false);
  widthBox.x = d.viewOriginX - widthBox.w / 2;
  drawLabel(*f.ui, width, widthBox, th.text, 0.5, f.labelSize, 0);
  const Rect tipBox = canvasLabelBox(f, d.viewOriginX + 12 * u, d.viewOriginY - 16 * u, "tip", false);
  drawCanvasLabel(f, "tip", tipBox, th.textMuted, false);
  // The three fixed labels must be listed before the first placeCanvasLabel call, or the movable
  // ones could land on them. Height, neck and shank are then placed in that order, each giving way
  // to those before it.
  f.placed = {verdictBox, widthBox, tipBox};
  placeCanvasLabel(f, canvasToScreen(d, m.r, m.h), "H " + formatJobLength(job, m.h, 2), th.text);
  // The neck label appears for a real neck, or when the shank differs in radius from the profile's
  // top; otherwise it would repeat the shank's diameter.
  if (d.working->neckLength > 0 || std::abs(m.shankR - m.rTop) > 1e-9)
    placeCanvasLabel(f, canvasToScreen(d, m.rTop, m.h + m.neck / 2), "neck Ø " + formatJobLength(job, 2 * m.rTop, 2),
                     th.textMuted);
  placeCanvasLabel(f, canvasToScreen(d, m.shankR, m.top - m.shankShow / 2),
                   "shank Ø " + formatJobLength(job, 2 * m.shankR, 2), th.textMuted);
}

// Gives the handle nearest the pointer within pickRadius, or -1. Handles at equal distance go to
// the later index, because the comparison accepts ties.
int32_t pickPoint(const SectionCanvasFrame& f) {
  int32_t best = -1;
  double bestDist = f.pickRadius;
  for (size_t i = 0; i < f.handles.size(); ++i) {
    const double dd = dist(f.handles[i], f.pointer);
    if (dd <= bestDist) {
      best = int32_t(i);
      bestDist = dd;
    }
  }
  return best;
}

void canvasHoverHelp(AppContext& app, const FormToolDesignerState& d, const SectionCanvasFrame& f) {
  const Job& job = app.document->job;
  const int32_t k = pickPoint(f);
  if (k >= 0) {
    const Vec2 p = d.working->profile[size_t(k)];
    tooltip(*f.ui, "Point " + std::to_string(k + 1) + ": r " + formatJobLength(job, p.x, 2) + ", z " +
                       formatJobLength(job, p.y, 2) +
                       " (drag, Shift locks the angle, Ctrl toggles the grid snap; right-click removes)");
    return;
  }
  const Vec2 p = canvasToModel(d, f.pointer.x, f.pointer.y);
  // Up to half a unit left of the axis the position is still shown, with its radius raised to 0;
  // further into the mirrored half there is no tooltip.
  if (p.x >= -0.5)
    tooltip(*f.ui, "r " + formatJobLength(job, std::max(p.x, 0.0), 1) + ", z " + formatJobLength(job, p.y, 1) +
                       ": click a segment to add a point, double-click to add one at the end");
}

// Ctrl reverses the grid setting while held: it turns the half step off when the option is on, and
// on when it is off.
bool effectiveSnap(const FormToolDesignerState& d, const UiContext& ui) {
  return ctrlDown(ui) ? !d.snapHalfMillimetre : d.snapHalfMillimetre;
}

// A press on a handle takes it; a press near a segment inserts a point there and takes that.
void canvasPress(FormToolDesignerState& d, const SectionCanvasFrame& f) {
  std::vector<Vec2>& section = d.working->profile;
  int32_t k = pickPoint(f);
  if (k < 0 && section.size() >= 2) {
    // Segments are caught from further away than handles, 11.2 against 7 pixels at u = 1, but only
    // when no handle was hit.
    double best = 1.6 * f.pickRadius;
    double bestT = 0;
    for (size_t j = 1; j < f.handles.size(); ++j) {
      const SectionSegmentHit hit = segmentDistance(f.handles[j - 1], f.handles[j], f.pointer);
      if (hit.distance < best) {
        best = hit.distance;
        bestT = hit.t;
        // j is the segment's end, so inserting at k puts the new point between its two ends.
        k = int32_t(j);
      }
    }
    if (k >= 0) {
      const Vec2 a = section[size_t(k) - 1], b = section[size_t(k)];
      // The hit was measured on screen, but the fraction t holds for the model too, as the view
      // only scales, shifts and flips. A t of 0.4 between (0, 0) and (10, 5) gives (4, 2) before
      // snapping.
      const Vec2 p = a + (b - a) * bestT;
      section.insert(section.begin() + k, snapSectionPoint(p.x, p.y, effectiveSnap(d, *f.ui)));
    }
  }
  if (k < 0) return;
  d.dragPoint = d.selectedPoint = k;
  // The anchor is the stored position after snapping, and stays put for the whole drag so that the
  // angle lock measures from where the point was taken.
  d.anchorR = section[size_t(k)].x;
  d.anchorZ = section[size_t(k)].y;
}

void canvasDrag(AppContext& app, FormToolDesignerState& d, const SectionCanvasFrame& f) {
  Vec2 p = canvasToModel(d, f.pointer.x, f.pointer.y);
  if (shiftDown(*f.ui)) {
    const Vec2 anchor{d.anchorR, d.anchorZ};
    const Snap45 s = snap45(p.x - anchor.x, p.y - anchor.y);
    p = anchor + s.vec;
    d.lockAngle = s.angle;
    d.angleLock = true;
  } else {
    d.angleLock = false;
  }
  // Snapping comes after the angle lock, so the stored point is the rounded one. The caller has
  // checked that dragPoint lies inside the section.
  d.working->profile[size_t(d.dragPoint)] = snapSectionPoint(p.x, p.y, effectiveSnap(d, *f.ui));
  app.redrawRequested = true;
}

// Callers make sure more than two points exist, so at least the two needed to draw the section are
// left.
void removeSectionPoint(FormToolDesignerState& d, int32_t k) {
  std::vector<Vec2>& section = d.working->profile;
  section.erase(section.begin() + k);
  // Keeps the selection inside the shortened list: with point 3 of 0 to 3 selected and removed, it
  // falls back to 2. A selection of -1 stays -1.
  d.selectedPoint = std::min(d.selectedPoint, int32_t(section.size()) - 1);
  normaliseWorkingProfile(d);
}

void canvasInput(AppContext& app, FormToolDesignerState& d, SectionCanvasFrame& f) {
  UiContext& ui = *f.ui;
  addHitRegion(ui, f.rect);
  const ButtonState b = buttonBehavior(ui, widgetId(ui, "formcanvas"), f.rect, MouseButton::left);
  if (b.hovered) canvasHoverHelp(app, d, f);
  if (b.pressed) canvasPress(d, f);
  std::vector<Vec2>& section = d.working->profile;
  // Runs in the same frame as the press, so a point that canvasPress just took or inserted already
  // follows the pointer.
  if (b.held && d.dragPoint >= 0 && d.dragPoint < int32_t(section.size())) canvasDrag(app, d, f);
  // The drag ends when the button is no longer held, wherever the pointer is. The profile is
  // normalised at this moment and not at each move.
  if (d.dragPoint >= 0 && !b.held) {
    d.dragPoint = -1;
    d.angleLock = false;
    normaliseWorkingProfile(d);
  }
  // A double-click on a handle adds nothing, as only one away from every handle appends a point.
  if (b.hovered && ui.doubleClicked[MouseButton::left] && pickPoint(f) < 0) {
    const Vec2 p = canvasToModel(d, f.pointer.x, f.pointer.y);
    section.push_back(snapSectionPoint(p.x, p.y, effectiveSnap(d, ui)));
    d.selectedPoint = int32_t(section.size()) - 1;
    normaliseWorkingProfile(d);
  }
  if (b.hovered && ui.buttonPressed[MouseButton::right] && section.size() > 2) {
    if (const int32_t k = pickPoint(f); k >= 0) removeSectionPoint(d, k);
  }
  // Delete needs a valid selection but not the pointer over the canvas. The range is checked again
  // because a right-click above may just have shortened the section.
  if (d.selectedPoint >= 0 && d.selectedPoint < int32_t(section.size()) && deletePressed(ui) && section.size() > 2) {
    removeSectionPoint(d, d.selectedPoint);
    consumeDelete(ui);
  }
}

}  // namespace

Vec2 canvasToScreen(const FormToolDesignerState& d, double r, double z) {
  // Section z grows upwards from the tip while screen y grows downwards, hence the subtraction.
  return {d.viewOriginX + d.viewScale * r, d.viewOriginY - d.viewScale * z};
}

// Inverse of canvasToScreen. It divides by viewScale, so fitSectionView must have run first.
Vec2 canvasToModel(const FormToolDesignerState& d, double x, double y) {
  return {(x - d.viewOriginX) / d.viewScale, (d.viewOriginY - y) / d.viewScale};
}

SectionSegmentHit segmentDistance(Vec2 a, Vec2 b, Vec2 p) {
  const Vec2 ab = b - a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  double t = 0;
  // Clamping t keeps the nearest point on the segment: a = (0, 0), b = (10, 0) and p = (4, 3) give
  // t = 0.4 and distance 3. For a segment with practically no length, t stays 0 and the distance
  // is taken to a, which avoids dividing by zero.
  if (!(len2 < 1e-12)) t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0, 1.0);
  return {dist(a + ab * t, p), t};
}

// Rounds to halves or to hundredths: r = 2.3 becomes 2.5 with the half grid, and 2.347 becomes
// 2.35 without it. Negative radii are raised to 0 first, as the section lies right of the axis.
Vec2 snapSectionPoint(double r, double z, bool half) {
  r = std::max(r, 0.0);
  if (half) {
    r = std::round(2 * r) / 2;
    z = std::round(2 * z) / 2;
  } else {
    r = std::round(100 * r) / 100;
    z = std::round(100 * z) / 100;
  }
  // Pulls points close to the axis onto it, so 0.34 becomes 0. On the half grid this changes
  // nothing, because rounding leaves 0 or at least 0.5.
  if (r < 0.35) r = 0;
  return {r, z};
}

double angleModPi(double a) {
  // fmod keeps the sign of its input, so pi is added and the remainder taken again to land in 0 to
  // pi.
  return std::fmod(std::fmod(a, std::numbers::pi) + std::numbers::pi, std::numbers::pi);
}

void formSectionCanvas(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  FormToolDesignerState& d = formToolDesignerOf(app);
  const double u = ui.scale;
  fillRoundRect(*ui.canvas, rect, cornerRadius(ui), ui.theme.controlBg);
  strokeRoundRect(*ui.canvas, rect, cornerRadius(ui), 1, ui.theme.border);
  // Reported before the early return, so the canvas is known to the widget hooks even while there
  // is no section to draw.
  noteWidget(ui, "formcanvas", rect);
  if (!d.working || d.working->profile.size() < 2) return;
  SectionCanvasFrame f;
  f.ui = &ui;
  f.rect = rect;
  f.u = u;
  f.labelSize = smallFontSize(ui);
  f.labelHeight = 16 * u;
  f.labelBounds = {rect.x + 4 * u, rect.y + 4 * u, rect.w - 8 * u, rect.h - 8 * u};
  f.pickRadius = 7 * u;
  f.pointer = {ui.pointerX, ui.pointerY};
  const SectionMeasures m = sectionMeasuresOf(*d.working);
  // The fit comes first because the drawing and the pointer conversions use its scale and origin.
  fitSectionView(d, rect, m, u);
  drawSectionGrid(d, f);
  drawAxisAndBase(d, f);
  drawCutterOutline(d, f, m);
  drawSectionHandles(d, f);
  drawAngleGuides(d, f);
  drawSectionLabels(app, d, f, m);
  // Input comes last: picking needs the handles filled by drawSectionHandles, and edits made here
  // show in the next draw.
  canvasInput(app, d, f);
}

}  // namespace mirsel
