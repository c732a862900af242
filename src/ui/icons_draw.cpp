// The drawing of every icon: one fixed sequence of primitives each, in the unit square.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/icons_internal.h"

namespace mirsel {

namespace {

// Angles here are radians. Since y grows downward in the unit square, a growing angle turns
// clockwise on screen: 0 points right, kPi / 2 down, kPi left and -kPi / 2 up.
constexpr double kPi = std::numbers::pi;

// Pushes n + 1 points of a curve (n steps) at t = k / n.
template <typename F>
void curvePoints(IconFrame& f, int n, F at) {
  // Both ends are included, so n = 16 pushes 17 points, the last at exactly t = 1. The cast keeps
  // k / n from being an integer division, and n must be above zero or t becomes 0 / 0. Points are
  // appended to whatever f.points already holds, so a caller can add more corners afterwards, but
  // a new outline must not start before the previous one has gone to iconCurve.
  for (int k = 0; k <= n; ++k) f.points.push_back(at(double(k) / n));
}

// Pushes n points around an ellipse from startAngle on, for a closed outline.
void roundPoints(IconFrame& f, Vec2 c, double rx, double ry, int n, double startAngle) {
  // The loop stops before k = n because that point would repeat the first one; the closed flag the
  // callers pass to iconCurve supplies the last edge. With n = 6 the points lie 60 degrees apart.
  for (int k = 0; k < n; ++k) {
    const double a = startAngle + k * 2 * kPi / n;
    f.points.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
}

// Two strokes of an open head at p pointing along the unit direction u.
void arrowHead(IconFrame& f, Vec2 p, Vec2 u, double length, double halfWidth, double widthMultiple) {
  // (-u.y, u.x) is u turned by a quarter turn, so each stroke steps back by length along u and
  // then sideways by halfWidth. For p = (0.5, 0.5), u = (1, 0), length 0.16 and halfWidth 0.1 the
  // strokes end at (0.34, 0.6) and (0.34, 0.4). A u that is not of unit length would scale both
  // sizes.
  iconLine(f, p, {p.x - length * u.x - halfWidth * u.y, p.y - length * u.y + halfWidth * u.x}, widthMultiple);
  iconLine(f, p, {p.x - length * u.x + halfWidth * u.y, p.y - length * u.y - halfWidth * u.x}, widthMultiple);
}

void drawOpen(IconFrame& f) {
  iconPolyline(f, {{0.1, 0.25}, {0.38, 0.25}, {0.45, 0.33}, {0.9, 0.33}, {0.9, 0.82}, {0.1, 0.82}}, true, 1);
  iconLine(f, {0.1, 0.5}, {0.9, 0.5}, 1);
}

void drawSave(IconFrame& f) {
  iconPolyline(f, {{0.15, 0.15}, {0.72, 0.15}, {0.85, 0.28}, {0.85, 0.85}, {0.15, 0.85}}, true, 1);
  // Both inner rectangles share an edge with the body: this one starts on its top edge at y =
  // 0.15, and the lower one ends at 0.55 + 0.3 = 0.85 on its bottom edge. Moving the body means
  // moving them too.
  iconStrokeRect(f, 0.3, 0.15, 0.36, 0.2, 1);
  iconStrokeRect(f, 0.27, 0.55, 0.46, 0.3, 1);
}

void drawCut(IconFrame& f) {
  iconRing(f, {0.32, 0.76}, 0.12, 1);
  iconRing(f, {0.68, 0.76}, 0.12, 1);
  // The blades mirror each other about x = 0.5 and cross there. Each starts about 0.128 from the
  // centre of its ring, just past the radius of 0.12, so the line meets the ring without running
  // into it.
  iconLine(f, {0.4, 0.66}, {0.72, 0.12}, 1);
  iconLine(f, {0.6, 0.66}, {0.28, 0.12}, 1);
}

void drawPaste(IconFrame& f) {
  iconStrokeRect(f, 0.18, 0.16, 0.56, 0.72, 1);
  // The clip is centred on the board, as 0.18 + 0.56 / 2 and 0.36 + 0.2 / 2 are both 0.46, and it
  // straddles the board's top edge at y = 0.16.
  iconFillRect(f, 0.36, 0.1, 0.2, 0.12);
  iconStrokeRect(f, 0.48, 0.46, 0.38, 0.44, 1);
}

void drawDelete(IconFrame& f) {
  iconLine(f, {0.18, 0.25}, {0.82, 0.25}, 1);
  // Three strokes make a handle that stands on the lid line; its open side is the lid itself, so
  // both feet must stay at the lid's y of 0.25.
  iconLine(f, {0.4, 0.25}, {0.4, 0.15}, 1);
  iconLine(f, {0.4, 0.15}, {0.6, 0.15}, 1);
  iconLine(f, {0.6, 0.15}, {0.6, 0.25}, 1);
  iconPolyline(f, {{0.24, 0.32}, {0.76, 0.32}, {0.7, 0.88}, {0.3, 0.88}}, true, 1);
  iconLine(f, {0.42, 0.42}, {0.44, 0.78}, 1);
  iconLine(f, {0.58, 0.42}, {0.56, 0.78}, 1);
}

void drawZoomFit(IconFrame& f) {
  iconStrokeRect(f, 0.12, 0.12, 0.76, 0.76, 1);
  const double lo = 0.12, hi = 0.88, arm = 0.18;
  for (const double x : {lo, hi})
    for (const double y : {lo, hi}) {
      // The signs make both arms point inward from the corner. At (0.88, 0.12) they run to (0.7,
      // 0.12) and (0.88, 0.3). Comparing doubles with == is exact here because x and y are copies
      // of lo or hi, not computed values.
      const double sx = x == lo ? arm : -arm, sy = y == lo ? arm : -arm;
      iconLine(f, {x, y}, {x + sx, y}, 1);
      iconLine(f, {x, y}, {x, y + sy}, 1);
    }
  iconStrokeRect(f, 0.36, 0.36, 0.28, 0.28, 1);
}

// Four arrows from the centre to the middle of each side, ending at lo and hi.
void drawFourArrows(IconFrame& f, double lo, double hi) {
  // Pan and move share this drawing and differ only in reach: pan passes 0.1 and 0.9, move 0.08
  // and 0.92. For a centred icon lo + hi has to be 1.
  iconArrow(f, {0.5, 0.5}, {0.5, lo});
  iconArrow(f, {0.5, 0.5}, {hi, 0.5});
  iconArrow(f, {0.5, 0.5}, {0.5, hi});
  iconArrow(f, {0.5, 0.5}, {lo, 0.5});
}

void drawNodeEdit(IconFrame& f) {
  const Vec2 p[4] = {{0.12, 0.75}, {0.38, 0.3}, {0.62, 0.7}, {0.88, 0.25}};
  iconPolyline(f, p, 4, false, 1);
  // iconFillRect takes a corner and a size, so half the side of 0.12 is taken off to centre the
  // square on its vertex. The first square starts at (0.06, 0.69), and the outermost ones still
  // stay within the unit square.
  for (const Vec2& q : p) iconFillRect(f, q.x - 0.06, q.y - 0.06, 0.12, 0.12);
}

void drawPolylineIcon(IconFrame& f) {
  const Vec2 p[4] = {{0.12, 0.78}, {0.38, 0.28}, {0.62, 0.72}, {0.88, 0.22}};
  iconPolyline(f, p, 4, false, 1);
  for (const Vec2& q : p) iconDot(f, q, 0.05);
}

void drawEllipse(IconFrame& f) {
  // The radii give an outline from 0.1 to 0.9 across and from 0.25 to 0.75 down. Thirty-two points
  // are enough corners for the straight pieces to read as a curve.
  roundPoints(f, {0.5, 0.5}, 0.4, 0.25, 32, 0);
  iconCurve(f, true, 1);
}

void drawHexagon(IconFrame& f) {
  // Starting at -kPi / 2 puts a corner at the top, at (0.5, 0.12); starting at 0 would put corners
  // at the left and right instead.
  roundPoints(f, {0.5, 0.5}, 0.38, 0.38, 6, -kPi / 2);
  iconCurve(f, true, 1);
}

void drawStar(IconFrame& f, double inner) {
  // Ten points, 36 degrees apart, alternate between the outer radius on even k and the inner one
  // on odd k, beginning with a tip at the top. A larger inner gives blunter tips: the star icon
  // passes 0.18 and clipart 0.28.
  for (int k = 0; k < 10; ++k) {
    const double a = -kPi / 2 + k * kPi / 5, r = k % 2 == 0 ? 0.42 : inner;
    // The centre sits at y = 0.52 because a five-pointed star reaches further up than down: the
    // top tip lies at 0.10, the two lowest tips at about 0.86.
    f.points.push_back({0.5 + r * std::cos(a), 0.52 + r * std::sin(a)});
  }
  iconCurve(f, true, 1);
}

void drawBezier(IconFrame& f) {
  const Vec2 p0{0.12, 0.85}, p1{0.1, 0.1}, p2{0.9, 0.95}, p3{0.88, 0.15};
  curvePoints(f, 16, [&](double t) {
    // These are the cubic Bernstein weights. They sum to 1, so the curve starts exactly at p0 and
    // ends at p3 while p1 and p2 only pull it. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, which
    // gives the point (0.5, 0.51875).
    const double s = 1 - t, a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    return Vec2{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
  });
  iconCurve(f, false, 1);
  // Each handle joins an end point to its own control point, p0 with p1 and p3 with p2, in a
  // thinner stroke than the curve. They use the same constants as the curve, so a moved control
  // point changes both.
  iconLine(f, p0, p1, 0.6);
  iconLine(f, p3, p2, 0.6);
  iconDot(f, p1, 0.05);
  iconDot(f, p2, 0.05);
}

void drawLetterT(IconFrame& f) {
  iconLine(f, {0.2, 0.2}, {0.8, 0.2}, 1.3);
  iconLine(f, {0.5, 0.2}, {0.5, 0.82}, 1.3);
  iconLine(f, {0.4, 0.82}, {0.6, 0.82}, 1);
}

void drawArcIcon(IconFrame& f) {
  const Vec2 c{0.5, 0.6};
  // The arc covers half a circle, from 135 degrees at the lower left, over the left and the top,
  // to 315 degrees at the upper right: roughly from (0.23, 0.87) to (0.77, 0.33).
  const double r = 0.38, a0 = 3 * kPi / 4, a1 = 7 * kPi / 4;
  curvePoints(f, 16, [&](double t) {
    const double a = a0 + (a1 - a0) * t;
    return Vec2{c.x + r * std::cos(a), c.y + r * std::sin(a)};
  });
  // The end points are copied out before iconCurve gets the frame, so the two dots do not depend
  // on what that call leaves in f.points.
  const Vec2 first = f.points.front(), last = f.points.back();
  iconCurve(f, false, 1);
  iconDot(f, first, 0.07);
  iconDot(f, last, 0.07);
}

void drawDimension(IconFrame& f) {
  iconLine(f, {0.12, 0.25}, {0.12, 0.75}, 1);
  iconLine(f, {0.88, 0.25}, {0.88, 0.75}, 1);
  // Both arrows start at the centre and stop 0.02 short of the upright bars at 0.12 and 0.88,
  // which keeps the tips apart from the bars.
  iconArrow(f, {0.5, 0.5}, {0.14, 0.5});
  iconArrow(f, {0.5, 0.5}, {0.86, 0.5});
}

void drawScale(IconFrame& f) {
  iconStrokeRect(f, 0.12, 0.12, 0.76, 0.76, 1);
  // The small square shares the lower left corner of the large one: both start at x = 0.12 and end
  // at y = 0.88. The arrow then runs from inside it towards the opposite corner.
  iconStrokeRect(f, 0.12, 0.52, 0.36, 0.36, 0.8);
  iconArrow(f, {0.3, 0.7}, {0.78, 0.22});
}

// Three quarters of a circle of 20 steps with an arrow head at its end; dir +1 turns clockwise.
void drawTurn(IconFrame& f, double startAngle, double dir) {
  const Vec2 c{0.5, 0.5};
  const double r = 0.32;
  curvePoints(f, 20, [&](double t) {
    // The sweep is 1.5 * kPi, or 270 degrees. Rotate starts at 45 degrees with dir +1 and ends at
    // 315; reset starts at -45 with dir -1 and ends at -315, which is 45 again. Both therefore
    // leave the open quarter on the right, with the head at its upper end for rotate and its lower
    // end for reset.
    const double a = startAngle + dir * 1.5 * kPi * t;
    return Vec2{c.x + r * std::cos(a), c.y + r * std::sin(a)};
  });
  // Copied before iconCurve is called, as the arrow head needs the last point of the curve and has
  // to be drawn after it.
  const Vec2 end = f.points.back();
  const double a = startAngle + dir * 1.5 * kPi;
  iconCurve(f, false, 1);
  // The derivative of (cos a, sin a) is (-sin a, cos a); multiplied by dir it points the way the
  // curve travels. It has unit length, as arrowHead requires. For rotate, which ends at 315
  // degrees, it is about (0.71, 0.71), down and to the right.
  arrowHead(f, end, {-dir * std::sin(a), dir * std::cos(a)}, 0.16, 0.1, 1);
}

void drawMirrorH(IconFrame& f) {
  iconLine(f, {0.5, 0.1}, {0.5, 0.9}, 0.7);
  // The two triangles are reflections about x = 0.5, so an x in one is 1 - x in the other: 0.42
  // and 0.58, 0.1 and 0.9. A change to one has to be carried over to the other.
  iconPolyline(f, {{0.42, 0.25}, {0.42, 0.75}, {0.1, 0.5}}, true, 1);
  iconPolyline(f, {{0.58, 0.25}, {0.58, 0.75}, {0.9, 0.5}}, true, 1);
}

void drawMirrorV(IconFrame& f) {
  // This is the horizontal mirror drawing with x and y swapped in each point, so the two icons
  // should be edited together.
  iconLine(f, {0.1, 0.5}, {0.9, 0.5}, 0.7);
  iconPolyline(f, {{0.25, 0.42}, {0.75, 0.42}, {0.5, 0.1}}, true, 1);
  iconPolyline(f, {{0.25, 0.58}, {0.75, 0.58}, {0.5, 0.9}}, true, 1);
}

void drawMirror3D(IconFrame& f) {
  iconLine(f, {0.5, 0.08}, {0.5, 0.92}, 0.6);
  // Here the triangles are right-angled, with their upright sides facing the axis at 0.42 and
  // 0.58, which sets this icon apart from the plain horizontal mirror.
  iconPolyline(f, {{0.42, 0.2}, {0.42, 0.8}, {0.12, 0.8}}, true, 1);
  iconPolyline(f, {{0.58, 0.2}, {0.58, 0.8}, {0.88, 0.8}}, true, 1);
}

void drawAlign(IconFrame& f) {
  iconLine(f, {0.15, 0.1}, {0.15, 0.9}, 1);
  // Both bars start at x = 0.22 and differ only in length, so the shared left edge is what shows
  // the alignment. They lie evenly about y = 0.5.
  iconFillRect(f, 0.22, 0.25, 0.62, 0.16);
  iconFillRect(f, 0.22, 0.59, 0.38, 0.16);
}

void drawDistribute(IconFrame& f) {
  iconLine(f, {0.12, 0.1}, {0.12, 0.9}, 1);
  iconLine(f, {0.88, 0.1}, {0.88, 0.9}, 1);
  // The gaps from line to bar, bar to bar and bar to line are 0.14, 0.16 and 0.14, close enough to
  // look evenly spaced.
  iconFillRect(f, 0.26, 0.25, 0.16, 0.5);
  iconFillRect(f, 0.58, 0.25, 0.16, 0.5);
}

void drawArray(IconFrame& f) {
  // Cells of 0.3 at 0.14 and 0.56 leave a gap of 0.12 between them and a margin of 0.14 on both
  // sides.
  for (const double y : {0.14, 0.56})
    for (const double x : {0.14, 0.56}) iconStrokeRect(f, x, y, 0.3, 0.3, 1);
}

void drawCircularArray(IconFrame& f) {
  iconRing(f, {0.5, 0.5}, 0.33, 0.5);
  for (int k = 0; k < 6; ++k) {
    // Six dots 60 degrees apart, the first at the top at (0.5, 0.17). The 0.33 below must stay
    // equal to the radius of the ring above, or the dots leave its line.
    const double a = -kPi / 2 + k * kPi / 3;
    iconDot(f, {0.5 + 0.33 * std::cos(a), 0.5 + 0.33 * std::sin(a)}, 0.08);
  }
}

void drawJoin(IconFrame& f) {
  // The second polyline is the first turned by half a turn about the centre, so (0.1, 0.2) becomes
  // (0.9, 0.8). Both end at (0.5, 0.5), where the dot marks the joint.
  iconPolyline(f, {{0.1, 0.2}, {0.3, 0.5}, {0.5, 0.5}}, false, 1);
  iconPolyline(f, {{0.9, 0.8}, {0.7, 0.5}, {0.5, 0.5}}, false, 1);
  iconDot(f, {0.5, 0.5}, 0.08);
}

void drawWeld(IconFrame& f) {
  iconRing(f, {0.36, 0.5}, 0.27, 1);
  iconRing(f, {0.64, 0.5}, 0.27, 1);
  // The dots have nearly the radius of the rings, 0.26 against 0.27, and their centres are only
  // 0.28 apart, so the two filled discs overlap and read as one shape.
  iconDot(f, {0.36, 0.5}, 0.26);
  iconDot(f, {0.64, 0.5}, 0.26);
}

void drawTrim(IconFrame& f) {
  iconRing(f, {0.42, 0.58}, 0.28, 1);
  // The line runs at 45 degrees and passes about 0.283 from the centre of the ring, so it grazes
  // the radius of 0.28. The short stroke after it starts on the line at (0.75, 0.51) and leaves it
  // at a right angle.
  iconLine(f, {0.37, 0.13}, {0.87, 0.63}, 1);
  iconLine(f, {0.75, 0.51}, {0.84, 0.42}, 0.8);
}

void drawFillet(IconFrame& f) {
  iconLine(f, {0.15, 0.1}, {0.15, 0.42}, 1);
  // The arc has to meet both straight strokes. Around (0.6, 0.42) with radius 0.45, the angle kPi
  // gives (0.15, 0.42), where the upright ends, and kPi / 2 gives (0.6, 0.87), where the base
  // starts. Changing the centre or radius means changing those two ends as well.
  iconArc(f, {0.6, 0.42}, 0.45, kPi, kPi / 2);
  iconCurve(f, false, 1);
  iconLine(f, {0.6, 0.87}, {0.9, 0.87}, 1);
}

void drawDrill(IconFrame& f) {
  iconFillRect(f, 0.42, 0.06, 0.16, 0.22);
  iconStrokeRect(f, 0.36, 0.28, 0.28, 0.36, 1);
  iconLine(f, {0.4, 0.36}, {0.6, 0.46}, 1);
  iconLine(f, {0.4, 0.5}, {0.6, 0.6}, 1);
  // The tip continues the body: its upper edge lies at y = 0.64, which is 0.28 + 0.36, and has the
  // same width. The two surface lines below leave a gap from 0.38 to 0.62 under the point.
  iconFillPolygon(f, {{0.36, 0.64}, {0.64, 0.64}, {0.5, 0.8}});
  iconLine(f, {0.08, 0.86}, {0.38, 0.86}, 1);
  iconLine(f, {0.62, 0.86}, {0.92, 0.86}, 1);
}

void drawRough3D(IconFrame& f) {
  // The staircase is symmetric about x = 0.5 and is left open, so no stroke joins its two feet;
  // the thinner base line below is separate from it.
  iconPolyline(f, {{0.1, 0.8}, {0.1, 0.62}, {0.25, 0.62}, {0.25, 0.45}, {0.4, 0.45}, {0.4, 0.28}, {0.6, 0.28},
                   {0.6, 0.45}, {0.75, 0.45}, {0.75, 0.62}, {0.9, 0.62}, {0.9, 0.8}},
               false, 1);
  iconLine(f, {0.08, 0.86}, {0.92, 0.86}, 0.6);
}

void drawFinish3D(IconFrame& f) {
  curvePoints(f, 20, [](double t) {
    // Squaring the sine makes both halves of the wave rise to the same side, giving two equal
    // humps. The curve is at y = 0.74 for t = 0, 0.5 and 1 and peaks at 0.3 for t = 0.25 and 0.75.
    // With 20 steps those peaks fall exactly on points k = 5 and 15.
    const double s = std::sin(2 * kPi * t);
    return Vec2{0.1 + 0.8 * t, 0.74 - 0.44 * s * s};
  });
  iconCurve(f, false, 1);
  iconLine(f, {0.08, 0.84}, {0.92, 0.84}, 0.6);
}

void drawTexture(IconFrame& f) {
  for (const double y0 : {0.28, 0.5, 0.72}) {
    // sin(4 * kPi * t) makes two full waves, so 12 steps give six per wave. y0 is the middle line
    // of the wave, which swings 0.06 to either side.
    curvePoints(f, 12, [y0](double t) { return Vec2{0.12 + 0.76 * t, y0 + 0.06 * std::sin(4 * kPi * t)}; });
    // The curve is handed over inside the loop, once per wave. Nothing here clears f.points, so
    // the code relies on iconCurve to leave it empty; otherwise the next wave would be joined to
    // this one.
    iconCurve(f, false, 0.8);
  }
}

void drawSimulate(IconFrame& f) {
  iconStrokeRect(f, 0.1, 0.5, 0.8, 0.38, 1);
  // The profile starts and ends on the sides of the block and dips from 0.62 to 0.74 between x =
  // 0.35 and 0.65. The tool drawn next stays above the block, its point at y = 0.44 against the
  // top edge at 0.5.
  iconPolyline(f, {{0.1, 0.62}, {0.35, 0.62}, {0.35, 0.74}, {0.65, 0.74}, {0.65, 0.62}, {0.9, 0.62}}, false, 0.8);
  iconFillRect(f, 0.44, 0.08, 0.12, 0.28);
  iconFillPolygon(f, {{0.44, 0.36}, {0.56, 0.36}, {0.5, 0.44}});
}

void drawGcode(IconFrame& f) {
  iconStrokeRect(f, 0.18, 0.1, 0.64, 0.8, 1);
  for (int k = 0; k < 4; ++k) {
    const double y = 0.28 + 0.14 * k;
    // Even rows are long and odd rows short, so the lines look like text of uneven length. The
    // rows lie at y = 0.28, 0.42, 0.56 and 0.7.
    iconLine(f, {0.3, y}, {k % 2 == 0 ? 0.7 : 0.55, y}, 0.7);
  }
}

void drawLayer(IconFrame& f) {
  iconPolyline(f, {{0.5, 0.15}, {0.88, 0.35}, {0.5, 0.55}, {0.12, 0.35}}, true, 1);
  // The lower sheets show only their two front edges, as the sheet above covers the rest. They are
  // the lower edges of the top sheet moved down by 0.15 and then by 0.3.
  iconPolyline(f, {{0.12, 0.5}, {0.5, 0.7}, {0.88, 0.5}}, false, 1);
  iconPolyline(f, {{0.12, 0.65}, {0.5, 0.85}, {0.88, 0.65}}, false, 1);
}

void drawEye(IconFrame& f, bool struck) {
  for (const double side : {-1.0, 1.0}) {
    // One lid per pass: side -1 bulges up to y = 0.22, side +1 down to 0.78. The sine is zero at
    // both ends, so the lids meet in the corners at (0.08, 0.5) and (0.92, 0.5).
    curvePoints(f, 12, [side](double t) { return Vec2{0.08 + 0.84 * t, 0.5 + side * 0.28 * std::sin(kPi * t)}; });
    iconCurve(f, false, 1);
  }
  iconDot(f, {0.5, 0.5}, 0.13);
  if (struck) iconLine(f, {0.15, 0.85}, {0.85, 0.15}, 1.3);
}

void drawGrid(IconFrame& f) {
  for (int k = 0; k < 4; ++k) {
    // Three equal steps between 0.15 and 0.85 give lines at 0.15, about 0.383, about 0.617 and
    // 0.85. The same value serves rows and columns, and the first and last lines form the frame.
    const double c = 0.15 + k * 0.7 / 3;
    iconLine(f, {0.15, c}, {0.85, c}, 0.7);
    iconLine(f, {c, 0.15}, {c, 0.85}, 0.7);
  }
}

void drawRuler(IconFrame& f) {
  iconStrokeRect(f, 0.08, 0.32, 0.84, 0.36, 1);
  for (int k = 0; k < 5; ++k) {
    // The five marks run from 0.234 to 0.766, which leaves 0.154 free at both ends of the ruler.
    // Even marks are 0.12 long and odd ones 0.22.
    const double x = 0.234 + k * 0.133;
    iconLine(f, {x, 0.32}, {x, k % 2 == 0 ? 0.44 : 0.54}, 0.7);
  }
}

void drawSnap(IconFrame& f) {
  // Running from kPi to 0 through kPi / 2 takes the arc through the bottom, at y = 0.78. It ends
  // at x = 0.22 and 0.78 on y = 0.5, exactly where the two legs start, so radius and legs must
  // change together.
  iconArc(f, {0.5, 0.5}, 0.28, kPi, 0);
  iconCurve(f, false, 1.5);
  iconLine(f, {0.22, 0.5}, {0.22, 0.22}, 1.5);
  iconLine(f, {0.78, 0.5}, {0.78, 0.22}, 1.5);
  // The caps are centred on the legs, as 0.14 + 0.08 = 0.22 and 0.7 + 0.08 = 0.78, and their lower
  // edge at y = 0.22 meets the end of each leg.
  iconFillRect(f, 0.14, 0.1, 0.16, 0.12);
  iconFillRect(f, 0.7, 0.1, 0.16, 0.12);
}

void drawView2D(IconFrame& f) {
  iconStrokeRect(f, 0.12, 0.12, 0.76, 0.76, 1);
  iconLine(f, {0.5, 0.12}, {0.5, 0.88}, 0.6);
  iconLine(f, {0.12, 0.5}, {0.88, 0.5}, 0.6);
}

void drawView3D(IconFrame& f) {
  // These are the offsets of a regular hexagon of radius 0.4 with a corner at the top: dx is about
  // 0.346 and dy is 0.2. Joining the centre to every second corner turns the hexagon into a cube
  // seen from above.
  const double dx = 0.4 * std::cos(kPi / 6), dy = 0.4 * std::sin(kPi / 6);
  const Vec2 c{0.5, 0.5};
  iconPolyline(f, {{0.5, 0.1}, {0.5 + dx, 0.5 - dy}, {0.5 + dx, 0.5 + dy}, {0.5, 0.9}, {0.5 - dx, 0.5 + dy}, {0.5 - dx, 0.5 - dy}},
               true, 1);
  iconLine(f, c, {0.5 - dx, 0.5 - dy}, 1);
  iconLine(f, c, {0.5 + dx, 0.5 - dy}, 1);
  iconLine(f, c, {0.5, 0.9}, 1);
}

// A square outline with a filled band along one edge (0 top, 1 bottom, 2 right).
void drawViewBand(IconFrame& f, int edge) {
  iconStrokeRect(f, 0.12, 0.12, 0.76, 0.76, 1);
  // Each band lies flush with the square, for example 0.68 + 0.2 = 0.88 at the bottom. Any edge
  // other than 0 or 1 is drawn as the right-hand band.
  if (edge == 0) iconFillRect(f, 0.12, 0.12, 0.76, 0.2);
  else if (edge == 1) iconFillRect(f, 0.12, 0.68, 0.76, 0.2);
  else iconFillRect(f, 0.68, 0.12, 0.2, 0.76);
}

void drawMaterial(IconFrame& f) {
  iconPolyline(f, {{0.5, 0.15}, {0.9, 0.35}, {0.9, 0.58}, {0.5, 0.82}, {0.1, 0.58}, {0.1, 0.35}}, true, 1);
  // All three strokes start at (0.5, 0.56), the near corner of the block. Together with the
  // outline they separate the top face from the two side faces.
  iconLine(f, {0.5, 0.56}, {0.1, 0.35}, 1);
  iconLine(f, {0.5, 0.56}, {0.9, 0.35}, 1);
  iconLine(f, {0.5, 0.56}, {0.5, 0.82}, 1);
}

void drawTool(IconFrame& f) {
  iconFillRect(f, 0.38, 0.08, 0.24, 0.42);
  iconPolyline(f, {{0.38, 0.55}, {0.62, 0.55}, {0.5, 0.9}}, true, 1);
}

// An open tray at the bottom with an arrow into it (down) or out of it (up).
void drawTrayArrow(IconFrame& f, bool down) {
  // The arrow pointing in stops at y = 0.64, inside the tray and above its floor at 0.85; the one
  // pointing out starts at 0.7 and leaves through the open top.
  if (down) iconArrow(f, {0.5, 0.1}, {0.5, 0.64});
  else iconArrow(f, {0.5, 0.7}, {0.5, 0.1});
  iconPolyline(f, {{0.15, 0.55}, {0.15, 0.85}, {0.85, 0.85}, {0.85, 0.55}}, false, 1);
}

void drawShape(IconFrame& f) {
  // Half a sine wave starts and ends at y = 0.8, on the base line drawn below, and reaches 0.25 in
  // the middle.
  curvePoints(f, 16, [](double t) { return Vec2{0.12 + 0.76 * t, 0.8 - 0.55 * std::sin(kPi * t)}; });
  iconCurve(f, false, 1);
  iconLine(f, {0.08, 0.8}, {0.92, 0.8}, 1);
}

void drawSweep(IconFrame& f) {
  // One function gives both the rails and the ends of the cross strokes, so the strokes begin and
  // finish on the curves. The two rails differ only in y0, their height at both ends.
  const auto rail = [](double y0, double t) { return Vec2{0.1 + 0.8 * t, y0 + 0.1 * std::sin(kPi * t)}; };
  for (const double y0 : {0.22, 0.62}) {
    curvePoints(f, 12, [&](double t) { return rail(y0, t); });
    iconCurve(f, false, 1);
  }
  for (int k = 0; k < 4; ++k) {
    // The strokes are spread from t = 0.0625 to 0.9375, about 0.29 apart, so the outer ones stay a
    // sixteenth of the length inside the ends of the rails.
    const double t = 0.0625 + 0.875 * k / 3;
    iconLine(f, rail(0.22, t), rail(0.62, t), 0.6);
  }
}

void drawExtrude(IconFrame& f) {
  iconStrokeRect(f, 0.1, 0.35, 0.5, 0.5, 1);
  // The depth edges shift the corners of the front square by (0.3, -0.25), up and to the right.
  // The corner that would land at (0.4, 0.6) lies behind the body and gets no strokes.
  iconLine(f, {0.1, 0.35}, {0.4, 0.1}, 1);
  iconLine(f, {0.6, 0.35}, {0.9, 0.1}, 1);
  iconLine(f, {0.6, 0.85}, {0.9, 0.6}, 1);
  iconLine(f, {0.4, 0.1}, {0.9, 0.1}, 1);
  iconLine(f, {0.9, 0.1}, {0.9, 0.6}, 1);
}

void drawRope(IconFrame& f) {
  for (const double y0 : {0.3, 0.7}) {
    curvePoints(f, 16, [y0](double t) { return Vec2{0.1 + 0.8 * t, y0 + 0.05 * std::sin(4 * kPi * t)}; });
    iconCurve(f, false, 1);
  }
  for (int k = 0; k < 6; ++k) {
    const double x = 0.14 + k * 0.126;
    // The strands slant between y = 0.62 and 0.38. The edge waves swing 0.05 around 0.3 and 0.7,
    // reaching at most 0.35 and 0.65, so the strands stay 0.03 clear of them.
    iconLine(f, {x, 0.62}, {x + 0.1, 0.38}, 0.7);
  }
}

void drawEmboss(IconFrame& f) {
  iconStrokeRect(f, 0.1, 0.2, 0.8, 0.6, 0.7);
  iconFillRect(f, 0.25, 0.35, 0.5, 0.3);
}

void drawOrigin(IconFrame& f) {
  iconLine(f, {0.1, 0.5}, {0.9, 0.5}, 0.7);
  iconLine(f, {0.5, 0.1}, {0.5, 0.9}, 0.7);
  iconRing(f, {0.5, 0.5}, 0.2, 1);
}

void drawSearch(IconFrame& f) {
  iconRing(f, {0.42, 0.42}, 0.26, 1);
  // The handle starts about 0.269 from the centre of the ring along the diagonal, just outside its
  // radius of 0.26, so it touches the ring without entering the glass.
  iconLine(f, {0.61, 0.61}, {0.88, 0.88}, 1.5);
}

void drawFolder(IconFrame& f) {
  iconPolyline(f, {{0.1, 0.2}, {0.4, 0.2}, {0.48, 0.3}, {0.9, 0.3}, {0.9, 0.82}, {0.1, 0.82}}, true, 1);
}

void drawDrag(IconFrame& f) {
  for (const double y : {0.25, 0.5, 0.75})
    for (const double x : {0.38, 0.62}) iconDot(f, {x, y}, 0.07);
}

void drawLaser(IconFrame& f) {
  iconPolyline(f, {{0.3, 0.08}, {0.7, 0.08}, {0.6, 0.3}, {0.4, 0.3}}, true, 1);
  iconLine(f, {0.5, 0.3}, {0.5, 0.74}, 0.8);
  // The four short strokes fan out around the foot of the beam at (0.5, 0.74), but start a little
  // away from it. Left and right ones are reflections about x = 0.5.
  iconLine(f, {0.44, 0.74}, {0.3, 0.74}, 0.7);
  iconLine(f, {0.45, 0.69}, {0.36, 0.6}, 0.7);
  iconLine(f, {0.55, 0.69}, {0.64, 0.6}, 0.7);
  iconLine(f, {0.56, 0.74}, {0.7, 0.74}, 0.7);
  iconLine(f, {0.1, 0.82}, {0.9, 0.82}, 0.8);
}

void drawLaserFill(IconFrame& f) {
  iconStrokeRect(f, 0.12, 0.15, 0.76, 0.7, 1);
  for (int k = 0; k < 4; ++k) {
    // The rows are 0.14 apart, and the first and last also keep 0.14 from the frame at 0.15 and
    // 0.85, so the filling looks even.
    const double y = 0.29 + 0.14 * k;
    iconLine(f, {0.12, y}, {0.88, y}, 0.7);
  }
}

void drawLaserPicture(IconFrame& f) {
  iconStrokeRect(f, 0.1, 0.15, 0.8, 0.7, 1);
  iconPolyline(f, {{0.14, 0.78}, {0.38, 0.45}, {0.55, 0.62}, {0.68, 0.5}, {0.86, 0.78}}, false, 1);
  iconDot(f, {0.7, 0.32}, 0.07);
}

void drawSheet(IconFrame& f) {
  iconStrokeRect(f, 0.26, 0.1, 0.6, 0.66, 1);
  // The rear sheet appears only as its left and bottom edges, offset from the front one by 0.1 to
  // the left and 0.12 downward. The outline is therefore left open.
  iconPolyline(f, {{0.16, 0.22}, {0.16, 0.88}, {0.74, 0.88}}, false, 1);
}

void drawMaterialDb(IconFrame& f) {
  iconStrokeRect(f, 0.1, 0.4, 0.7, 0.45, 1);
  iconLine(f, {0.2, 0.5}, {0.35, 0.75}, 0.6);
  iconLine(f, {0.45, 0.5}, {0.6, 0.75}, 0.6);
  // The outline is open because its missing edge, from (0.8, 0.4) back to (0.1, 0.4), is already
  // the top edge of the front rectangle.
  iconPolyline(f, {{0.1, 0.4}, {0.25, 0.2}, {0.95, 0.2}, {0.8, 0.4}}, false, 1);
}

void drawMachine(IconFrame& f) {
  iconLine(f, {0.08, 0.88}, {0.92, 0.88}, 1);
  iconLine(f, {0.18, 0.88}, {0.18, 0.22}, 1);
  iconLine(f, {0.82, 0.88}, {0.82, 0.22}, 1);
  // The beam spans y = 0.14 to 0.24, so the posts, which end at 0.22, finish inside it and show no
  // gap.
  iconFillRect(f, 0.12, 0.14, 0.76, 0.1);
  iconStrokeRect(f, 0.42, 0.26, 0.16, 0.28, 1);
  iconLine(f, {0.5, 0.54}, {0.5, 0.72}, 0.8);
}

void drawConsole(IconFrame& f) {
  iconStrokeRect(f, 0.08, 0.15, 0.84, 0.7, 1);
  iconLine(f, {0.2, 0.35}, {0.35, 0.5}, 1);
  iconLine(f, {0.35, 0.5}, {0.2, 0.65}, 1);
  iconLine(f, {0.42, 0.65}, {0.65, 0.65}, 1);
}

void drawHome(IconFrame& f) {
  iconPolyline(f, {{0.5, 0.12}, {0.9, 0.48}, {0.78, 0.48}, {0.78, 0.88}, {0.22, 0.88}, {0.22, 0.48}, {0.1, 0.48}}, true, 1);
  iconStrokeRect(f, 0.42, 0.62, 0.16, 0.26, 1);
}

void drawProbe(IconFrame& f) {
  iconFillRect(f, 0.12, 0.82, 0.76, 0.08);
  iconLine(f, {0.5, 0.08}, {0.5, 0.45}, 1);
  iconPolyline(f, {{0.4, 0.45}, {0.6, 0.45}, {0.5, 0.72}}, true, 1);
  iconLine(f, {0.3, 0.62}, {0.38, 0.7}, 0.7);
  iconLine(f, {0.7, 0.62}, {0.62, 0.7}, 0.7);
}

void drawPlug(IconFrame& f) {
  iconPolyline(f, {{0.25, 0.35}, {0.75, 0.35}, {0.65, 0.65}, {0.35, 0.65}}, true, 1);
  iconLine(f, {0.4, 0.35}, {0.4, 0.12}, 1);
  iconLine(f, {0.6, 0.35}, {0.6, 0.12}, 1);
  iconLine(f, {0.5, 0.65}, {0.5, 0.92}, 1);
}

void drawPrint(IconFrame& f) {
  iconStrokeRect(f, 0.1, 0.35, 0.8, 0.35, 1);
  iconPolyline(f, {{0.28, 0.35}, {0.28, 0.1}, {0.72, 0.1}, {0.72, 0.35}}, false, 1);
  // The lower sheet starts at y = 0.6, inside the printer body that ends at 0.7, so it seems to
  // come out of it; the upper sheet stands on the top edge at 0.35.
  iconPolyline(f, {{0.28, 0.6}, {0.28, 0.9}, {0.72, 0.9}, {0.72, 0.6}}, false, 1);
  iconDot(f, {0.78, 0.46}, 0.04);
}

void drawSpindle(IconFrame& f) {
  iconFillRect(f, 0.28, 0.08, 0.44, 0.4);
  iconPolyline(f, {{0.36, 0.48}, {0.64, 0.48}, {0.57, 0.62}, {0.43, 0.62}}, true, 1);
  iconLine(f, {0.5, 0.62}, {0.5, 0.92}, 1.2);
}

void drawEdgeForm(IconFrame& f) {
  iconPolyline(f, {{0.15, 0.15}, {0.85, 0.15}, {0.85, 0.38}, {0.65, 0.45}, {0.65, 0.58}, {0.85, 0.65}, {0.85, 0.85},
                   {0.15, 0.85}},
               true, 1);
}

void drawNotes(IconFrame& f) {
  iconPolyline(f, {{0.18, 0.08}, {0.62, 0.08}, {0.82, 0.28}, {0.82, 0.92}, {0.18, 0.92}}, true, 1);
  // The fold starts and ends at the two ends of the cut corner, (0.62, 0.08) and (0.82, 0.28), and
  // so closes it to a small triangle.
  iconPolyline(f, {{0.62, 0.08}, {0.62, 0.28}, {0.82, 0.28}}, false, 0.8);
  for (int k = 0; k < 4; ++k) {
    const double y = 0.42 + 0.13 * k;
    iconLine(f, {0.3, y}, {k == 3 ? 0.52 : 0.7, y}, 0.7);
  }
}

void drawListBullet(IconFrame& f) {
  for (const double y : {0.25, 0.5, 0.75}) {
    iconDot(f, {0.18, y}, 0.065);
    iconLine(f, {0.34, y}, {0.88, y}, 1);
  }
}

void drawListNumber(IconFrame& f) {
  // y is the middle of the current row. The points of each digit are offsets from it of at most
  // 0.08, so setting y moves a digit and its line together.
  double y = 0.25;
  iconPolyline(f, {{0.15, y - 0.05}, {0.19, y - 0.08}, {0.19, y + 0.08}}, false, 0.7);
  iconLine(f, {0.34, y}, {0.88, y}, 1);
  y = 0.5;
  iconPolyline(f, {{0.13, y - 0.05}, {0.16, y - 0.08}, {0.21, y - 0.08}, {0.23, y - 0.05}, {0.13, y + 0.08}, {0.24, y + 0.08}},
               false, 0.7);
  iconLine(f, {0.34, y}, {0.88, y}, 1);
  y = 0.75;
  iconPolyline(f, {{0.13, y - 0.08}, {0.23, y - 0.08}, {0.17, y}, {0.23, y + 0.03}, {0.2, y + 0.08}, {0.13, y + 0.07}},
               false, 0.7);
  iconLine(f, {0.34, y}, {0.88, y}, 1);
}

void drawListTask(IconFrame& f) {
  iconStrokeRect(f, 0.08, 0.13, 0.24, 0.24, 0.8);
  // Only the first box gets a tick. Each text line lies at the middle of its box: 0.13 + 0.12 =
  // 0.25 and 0.59 + 0.12 = 0.71.
  iconPolyline(f, {{0.13, 0.25}, {0.18, 0.3}, {0.27, 0.19}}, false, 0.8);
  iconLine(f, {0.42, 0.25}, {0.9, 0.25}, 1);
  iconStrokeRect(f, 0.08, 0.59, 0.24, 0.24, 0.8);
  iconLine(f, {0.42, 0.71}, {0.9, 0.71}, 1);
}

void drawQuote(IconFrame& f) {
  iconFillRect(f, 0.12, 0.18, 0.1, 0.64);
  iconLine(f, {0.32, 0.3}, {0.88, 0.3}, 1);
  iconLine(f, {0.32, 0.5}, {0.88, 0.5}, 1);
  iconLine(f, {0.32, 0.7}, {0.65, 0.7}, 1);
}

void drawCodeBlock(IconFrame& f) {
  iconPolyline(f, {{0.3, 0.25}, {0.1, 0.5}, {0.3, 0.75}}, false, 1);
  iconPolyline(f, {{0.7, 0.25}, {0.9, 0.5}, {0.7, 0.75}}, false, 1);
  iconLine(f, {0.58, 0.2}, {0.42, 0.8}, 0.8);
}

void drawRule(IconFrame& f) {
  iconLine(f, {0.1, 0.28}, {0.9, 0.28}, 0.6);
  iconLine(f, {0.1, 0.5}, {0.9, 0.5}, 1.3);
  iconLine(f, {0.1, 0.72}, {0.9, 0.72}, 0.6);
}

void drawTable(IconFrame& f) {
  iconStrokeRect(f, 0.1, 0.15, 0.8, 0.7, 1);
  iconLine(f, {0.1, 0.35}, {0.9, 0.35}, 1);
  iconLine(f, {0.1, 0.6}, {0.9, 0.6}, 0.7);
  iconLine(f, {0.37, 0.15}, {0.37, 0.85}, 0.7);
  iconLine(f, {0.63, 0.15}, {0.63, 0.85}, 0.7);
}

void drawImage(IconFrame& f) {
  iconStrokeRect(f, 0.1, 0.15, 0.8, 0.7, 1);
  iconPolyline(f, {{0.14, 0.8}, {0.4, 0.48}, {0.6, 0.7}, {0.72, 0.58}, {0.86, 0.75}}, false, 0.9);
  iconRing(f, {0.32, 0.34}, 0.08, 0.8);
}

void drawLink(IconFrame& f) {
  const double s = std::sqrt(0.5);
  // d and n form a frame turned by 45 degrees: d runs up and to the right along the chain, n at a
  // right angle to it, down and to the right. Both have unit length, so a and b are true half
  // sizes. For example at(upper, a, b) is about (0.858, 0.283).
  const Vec2 d{s, -s}, n{s, s};
  const double a = 0.18, b = 0.1;
  const auto at = [&](Vec2 c, double along, double across) {
    return Vec2{c.x + along * d.x + across * n.x, c.y + along * d.y + across * n.y};
  };
  // Each link is open on the side that faces the other.
  const Vec2 upper{0.66, 0.34}, lower{0.34, 0.66};
  iconPolyline(f, {at(upper, -a, b), at(upper, a, b), at(upper, a, -b), at(upper, -a, -b)}, false, 1);
  iconPolyline(f, {at(lower, a, b), at(lower, -a, b), at(lower, -a, -b), at(lower, a, -b)}, false, 1);
  iconLine(f, {0.4, 0.6}, {0.6, 0.4}, 1);
}

void drawIndent(IconFrame& f, bool in) {
  iconLine(f, {0.1, 0.2}, {0.9, 0.2}, 0.8);
  iconLine(f, {0.45, 0.4}, {0.9, 0.4}, 0.8);
  iconLine(f, {0.45, 0.6}, {0.9, 0.6}, 0.8);
  iconLine(f, {0.1, 0.8}, {0.9, 0.8}, 0.8);
  // The two middle lines start at x = 0.45 to leave room for the triangle. Its tip is at x = 0.3,
  // towards the text, for indent, and at 0.12, away from it, for outdent.
  if (in) iconPolyline(f, {{0.12, 0.38}, {0.3, 0.5}, {0.12, 0.62}}, true, 0.9);
  else iconPolyline(f, {{0.3, 0.38}, {0.12, 0.5}, {0.3, 0.62}}, true, 0.9);
}

void drawHelp(IconFrame& f) {
  iconRing(f, {0.5, 0.5}, 0.38, 1);
  for (int k = 0; k <= 10; ++k) {
    // The hook sweeps 225 degrees, from the left at (0.38, 0.38) over the top to the lower right
    // at about (0.585, 0.465).
    const double a = kPi + k * 1.25 * kPi / 10;
    f.points.push_back({0.5 + 0.12 * std::cos(a), 0.38 + 0.12 * std::sin(a)});
  }
  // Added to the same outline, so that hook and stem become one connected stroke; it must come
  // after the arc points and before iconCurve.
  f.points.push_back({0.5, 0.6});
  iconCurve(f, false, 1.2);
  iconDot(f, {0.5, 0.72}, 0.055);
}

void drawPanelFloat(IconFrame& f) {
  iconStrokeRect(f, 0.08, 0.12, 0.84, 0.76, 1);
  iconStrokeRect(f, 0.28, 0.32, 0.44, 0.4, 1);
  iconLine(f, {0.28, 0.43}, {0.72, 0.43}, 0.8);
}

void drawPanelDock(IconFrame& f) {
  iconStrokeRect(f, 0.08, 0.12, 0.84, 0.76, 1);
  iconLine(f, {0.62, 0.12}, {0.62, 0.88}, 1);
  iconLine(f, {0.7, 0.3}, {0.84, 0.3}, 0.8);
  iconLine(f, {0.7, 0.42}, {0.84, 0.42}, 0.8);
}

void drawPanelPopOut(IconFrame& f) {
  // The frame is left open between (0.55, 0.2) and (0.8, 0.45), and the arrow leaves through that
  // gap at the upper right.
  iconPolyline(f, {{0.55, 0.2}, {0.15, 0.2}, {0.15, 0.85}, {0.8, 0.85}, {0.8, 0.45}}, false, 1);
  iconArrow(f, {0.45, 0.55}, {0.88, 0.12});
}

void drawMoulding(IconFrame& f) {
  // (1 - cos(kPi * t)) / 2 rises from 0 to 1 with level ends, so the profile is an S curve from y
  // = 0.22 down to 0.64, passing 0.43 in the middle.
  curvePoints(f, 12, [](double t) { return Vec2{0.1 + 0.52 * t, 0.22 + 0.42 * (1 - std::cos(kPi * t)) / 2}; });
  // The curve ends at the right, so the corner below that end comes first and the left one second;
  // the closed flag then draws the left side. In the other order the outline would cross itself.
  f.points.push_back({0.62, 0.88});
  f.points.push_back({0.1, 0.88});
  iconCurve(f, true, 1);
  for (int k = 0; k < 3; ++k) {
    const double x = 0.7 + 0.09 * k;
    iconLine(f, {x, 0.82}, {x + 0.08, 0.6}, 0.7);
  }
}

void drawWand(IconFrame& f) {
  iconLine(f, {0.12, 0.88}, {0.58, 0.42}, 1.5);
  iconLine(f, {0.75, 0.1}, {0.75, 0.4}, 1);
  iconLine(f, {0.6, 0.25}, {0.9, 0.25}, 1);
  iconLine(f, {0.66, 0.16}, {0.84, 0.34}, 0.6);
  iconLine(f, {0.84, 0.16}, {0.66, 0.34}, 0.6);
}

void drawThreadMill(IconFrame& f) {
  iconFillRect(f, 0.4, 0.06, 0.2, 0.3);
  // The left side runs down from the shank at y = 0.36 to 0.9, switching between 0.4 and 0.32. The
  // next loop climbs back up the right side with mirrored x values, so the closed outline goes
  // once around without crossing itself.
  for (int j = 0; j < 10; ++j) f.points.push_back({j % 2 == 0 ? 0.4 : 0.32, 0.36 + j * 0.06});
  for (int j = 9; j >= 0; --j) f.points.push_back({j % 2 == 0 ? 0.6 : 0.68, 0.36 + j * 0.06});
  iconCurve(f, true, 1);
  for (const double y : {0.44, 0.7})
    for (const double dy : {0.0, 0.09}) {
      iconLine(f, {0.08, y + dy + 0.03}, {0.18, y + dy - 0.03}, 0.7);
      iconLine(f, {0.82, y + dy + 0.03}, {0.92, y + dy - 0.03}, 0.7);
    }
}

void drawChamfer(IconFrame& f) {
  iconPolyline(f, {{0.12, 0.88}, {0.12, 0.2}, {0.6, 0.2}, {0.88, 0.48}, {0.88, 0.88}}, true, 1);
  // This stroke is the sloping edge from (0.6, 0.2) to (0.88, 0.48), moved outward by 0.06 in both
  // directions, so it stays parallel and equally long.
  iconLine(f, {0.66, 0.14}, {0.94, 0.42}, 0.7);
}

void drawPhotoVCarve(IconFrame& f) {
  iconStrokeRect(f, 0.08, 0.1, 0.84, 0.8, 1);
  const double widths[4] = {0.4, 0.8, 1.2, 1.6};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) {
      const double y = 0.26 + 0.16 * r, x = 0.18 + 0.23 * c;
      // The index moves by one per row and by two per column, so touching neighbours differ in
      // width. Row 0 uses 0.4, 1.2, 0.4 and row 1 uses 0.8, 1.6, 0.8; the remainder keeps the
      // index within the four widths.
      iconLine(f, {x, y}, {x + 0.18, y}, widths[(r + 2 * c) % 4]);
    }
}

void drawClock(IconFrame& f) {
  iconRing(f, {0.5, 0.5}, 0.38, 1);
  iconLine(f, {0.5, 0.5}, {0.5, 0.25}, 1);
  iconLine(f, {0.5, 0.5}, {0.68, 0.6}, 1);
  iconDot(f, {0.5, 0.5}, 0.05);
}

void drawAvoid(IconFrame& f) {
  for (int k = 0; k < 4; ++k) {
    // Each dash is 0.12 long with a gap of 0.08, the first from 0.14 to 0.26 and the last from
    // 0.74 to 0.86. The same pair serves all four sides, and the corners stay open.
    const double a = 0.14 + 0.2 * k, b = a + 0.12;
    iconLine(f, {a, 0.1}, {b, 0.1}, 0.8);
    iconLine(f, {0.9, a}, {0.9, b}, 0.8);
    iconLine(f, {b, 0.9}, {a, 0.9}, 0.8);
    iconLine(f, {0.1, b}, {0.1, a}, 0.8);
  }
  iconRing(f, {0.5, 0.5}, 0.22, 1);
  // The ends lie 0.155 from the centre in both x and y, about 0.219 in a straight line, so the
  // slash ends on the ring of radius 0.22.
  iconLine(f, {0.345, 0.345}, {0.655, 0.655}, 1);
}

void drawReduceHeight(IconFrame& f) {
  curvePoints(f, 24, [](double t) {
    // Two sines of different frequency make the surface look irregular. Together they swing at
    // most 0.13, so it stays between y = 0.57 and 0.83, clear of the arrow tip at 0.5 and the base
    // line at 0.88.
    return Vec2{0.1 + 0.8 * t, 0.7 - 0.08 * std::sin(3 * kPi * t) - 0.05 * std::sin(7 * kPi * t + 0.5)};
  });
  iconCurve(f, false, 1);
  iconLine(f, {0.08, 0.88}, {0.92, 0.88}, 1);
  iconArrow(f, {0.5, 0.1}, {0.5, 0.5});
}

void drawFreehand(IconFrame& f) {
  curvePoints(f, 32, [](double t) { return Vec2{0.08 + 0.5 * t, 0.86 - 0.2 * t + 0.06 * std::sin(3 * kPi * t)}; });
  // The pen is placed at the end of the scribble, about (0.58, 0.66). The point is copied before
  // iconCurve is called, since the pen is drawn after it.
  const Vec2 tip = f.points.back();
  iconCurve(f, false, 1);
  const double s = std::sqrt(0.5);
  // Maps pen coordinates to the icon: along runs from the tip up and to the right, across at a
  // right angle, down and to the right. at(0.42, 0.06) is about (0.919, 0.405).
  const auto at = [&](double along, double across) {
    return Vec2{tip.x + along * s + across * s, tip.y - along * s + across * s};
  };
  iconPolyline(f, {tip, at(0.12, 0.06), at(0.42, 0.06), at(0.42, -0.06), at(0.12, -0.06)}, true, 1);
  iconLine(f, at(0.34, 0.06), at(0.34, -0.06), 1);
}

void drawSmartCut(IconFrame& f) {
  iconLine(f, {0.3, 0.1}, {0.3, 0.6}, 1);
  iconLine(f, {0.7, 0.1}, {0.7, 0.6}, 1);
  iconLine(f, {0.08, 0.35}, {0.3, 0.35}, 1);
  iconLine(f, {0.7, 0.35}, {0.92, 0.35}, 1);
  // The dots lie on the same y as the strokes to either side and bridge the space between the
  // uprights at 0.3 and 0.7.
  for (const double x : {0.4, 0.5, 0.6}) iconDot(f, {x, 0.35}, 0.035);
  iconLine(f, {0.44, 0.83}, {0.58, 0.64}, 1);
  iconLine(f, {0.56, 0.83}, {0.42, 0.64}, 1);
  iconRing(f, {0.4, 0.88}, 0.06, 0.8);
  iconRing(f, {0.6, 0.88}, 0.06, 0.8);
}

void drawTabs(IconFrame& f) {
  iconStrokeRect(f, 0.08, 0.2, 0.84, 0.6, 0.6);
  iconStrokeRect(f, 0.18, 0.42, 0.64, 0.16, 1);
  // Each tab fills exactly the space between frame and part, from 0.08 to 0.18 on the left and
  // 0.82 to 0.92 on the right, and is centred on y = 0.5.
  iconFillRect(f, 0.08, 0.46, 0.1, 0.08);
  iconFillRect(f, 0.82, 0.46, 0.1, 0.08);
}

void drawMultiSelect(IconFrame& f) {
  // The select arrow, smaller, from the same tip-first outline.
  const Vec2 arrow[7] = {{0.25, 0.12}, {0.25, 0.78}, {0.42, 0.62}, {0.55, 0.9}, {0.66, 0.85}, {0.53, 0.58}, {0.76, 0.56}};
  Vec2 p[7];
  // Shrinks the outline to 0.8 about its tip at (0.25, 0.12) and moves the tip to (0.15, 0.08), so
  // (0.25, 0.78) becomes (0.15, 0.608). The result reaches only to about x = 0.56, which leaves
  // room for the plus sign from 0.62 on.
  for (int i = 0; i < 7; ++i) p[i] = {0.15 + 0.8 * (arrow[i].x - 0.25), 0.08 + 0.8 * (arrow[i].y - 0.12)};
  iconFillPolygon(f, p, 7);
  iconLine(f, {0.62, 0.78}, {0.9, 0.78}, 1);
  iconLine(f, {0.76, 0.64}, {0.76, 0.92}, 1);
}

void drawCloud(IconFrame& f) {
  // Half the opening at the bottom, in radians: u runs from 0.5 to 2 * kPi - 0.5, and the arrow
  // goes out through the space left free.
  const double gap = 0.5;
  curvePoints(f, 38, [gap](double t) {
    const double u = gap + (2 * kPi - 2 * gap) * t;  // from the bottom, clockwise
    // The absolute sine repeats every 2 * kPi / 5, which puts five bumps around the full circle
    // and moves the radius between 0.25 and 0.31. Without fabs the bumps would alternate with
    // dents.
    const double r = 0.25 + 0.06 * std::fabs(std::sin(2.5 * u));
    const double a = kPi / 2 + u;
    return Vec2{0.5 + 1.3 * r * std::cos(a), 0.46 + 0.9 * r * std::sin(a)};
  });
  iconCurve(f, false, 1);
  iconArrow(f, {0.5, 0.36}, {0.5, 0.92});
}

void drawTilt(IconFrame& f) {
  curvePoints(f, 16, [](double t) { return Vec2{0.1 + 0.8 * t, 0.74 - 0.22 * t + 0.05 * std::sin(4 * kPi * t)}; });
  // The two corners, right then left, close the area under the sloping surface. It has to go to
  // iconCurve before the arc points are pushed, or both would become one outline.
  f.points.push_back({0.9, 0.88});
  f.points.push_back({0.1, 0.88});
  iconCurve(f, true, 1);
  const double a0 = -3 * kPi / 4, a1 = -kPi / 4;
  curvePoints(f, 10, [&](double t) {
    const double a = a0 + (a1 - a0) * t;
    return Vec2{0.5 + 0.4 * std::cos(a), 0.6 + 0.4 * std::sin(a)};
  });
  const Vec2 end = f.points.back();
  iconCurve(f, false, 0.8);
  // The arc runs clockwise over the top, so (-sin, cos) at its last angle is the direction of
  // travel: about (0.71, 0.71), down and to the right.
  arrowHead(f, end, {-std::sin(a1), std::cos(a1)}, 0.12, 0.08, 0.8);
}

void drawFade(IconFrame& f) {
  curvePoints(f, 28, [](double t) {
    // The cap holds s at 1 from t = 0.6 on, so the curve falls from y = 0.34 to 0.76 and then runs
    // level from x = 0.58 to the right end.
    const double s = std::min(t / 0.6, 1.0);
    return Vec2{0.1 + 0.8 * t, 0.34 + 0.42 * (1 - std::cos(kPi * s)) / 2};
  });
  iconCurve(f, false, 1);
  iconLine(f, {0.08, 0.86}, {0.92, 0.86}, 1);
  iconLine(f, {0.2, 0.14}, {0.8, 0.14}, 0.7);
  iconDot(f, {0.2, 0.14}, 0.05);
  iconDot(f, {0.8, 0.14}, 0.05);
}

void drawPrice(IconFrame& f) {
  iconPolyline(f, {{0.1, 0.5}, {0.4, 0.2}, {0.9, 0.2}, {0.9, 0.8}, {0.4, 0.8}}, true, 1);
  iconRing(f, {0.34, 0.5}, 0.06, 0.8);
  iconLine(f, {0.52, 0.65}, {0.6, 0.35}, 0.8);
  iconLine(f, {0.66, 0.65}, {0.74, 0.35}, 0.8);
}

void drawNew(IconFrame& f) {
  iconPolyline(f, {{0.25, 0.1}, {0.6, 0.1}, {0.78, 0.28}, {0.78, 0.9}, {0.25, 0.9}}, true, 1);
  iconLine(f, {0.6, 0.1}, {0.6, 0.28}, 1);
  iconLine(f, {0.6, 0.28}, {0.78, 0.28}, 1);
}

void drawZoom(IconFrame& f, bool plus) {
  iconRing(f, {0.42, 0.42}, 0.28, 1);
  // The handle starts about 0.297 from the centre of the ring, just outside the radius of 0.28.
  // Both zoom icons share it and the horizontal bar; plus only adds the upright one.
  iconLine(f, {0.63, 0.63}, {0.88, 0.88}, 1.6);
  iconLine(f, {0.3, 0.42}, {0.54, 0.42}, 1);
  if (plus) iconLine(f, {0.42, 0.3}, {0.42, 0.54}, 1);
}

void drawUndo(IconFrame& f) {
  iconLine(f, {0.2, 0.45}, {0.6, 0.45}, 1);
  iconLine(f, {0.2, 0.45}, {0.38, 0.27}, 1);
  iconLine(f, {0.2, 0.45}, {0.38, 0.63}, 1);
  // A half circle from the top over the right to the bottom. Its first point, (0.6, 0.45), is the
  // end of the arrow shaft, so the two strokes join; it finishes at (0.6, 0.79).
  for (int k = 0; k <= 10; ++k) {
    const double a = -kPi / 2 + k * kPi / 10;
    f.points.push_back({0.6 + 0.17 * std::cos(a), 0.62 + 0.17 * std::sin(a)});
  }
  iconCurve(f, false, 1);
}

// The undo drawing mirrored about x = 0.5.
void drawRedo(IconFrame& f) {
  iconLine(f, {0.8, 0.45}, {0.4, 0.45}, 1);
  iconLine(f, {0.8, 0.45}, {0.62, 0.27}, 1);
  iconLine(f, {0.8, 0.45}, {0.62, 0.63}, 1);
  for (int k = 0; k <= 10; ++k) {
    const double a = -kPi / 2 + k * kPi / 10;
    // The centre moves from 0.6 to 0.4 and the cosine changes sign, which replaces x by 1 - x; y
    // stays the same. Changes to the undo drawing have to be repeated here by hand.
    f.points.push_back({0.4 - 0.17 * std::cos(a), 0.62 + 0.17 * std::sin(a)});
  }
  iconCurve(f, false, 1);
}

void drawSelect(IconFrame& f) {
  // The multi-select drawing keeps its own copy of these seven points, so a change here does not
  // reach it.
  iconFillPolygon(f, {{0.25, 0.12}, {0.25, 0.78}, {0.42, 0.62}, {0.55, 0.9}, {0.66, 0.85}, {0.53, 0.58}, {0.76, 0.56}});
}

void drawSettings(IconFrame& f) {
  for (int k = 0; k <= 7; ++k) {
    // Eight teeth, 45 degrees apart, as 0.125 is an eighth of a turn. They start on the ring's
    // radius of 0.22 and reach out to 0.38.
    const double a = k * 2 * kPi * 0.125;
    iconLine(f, {0.5 + 0.22 * std::cos(a), 0.5 + 0.22 * std::sin(a)},
             {0.5 + 0.38 * std::cos(a), 0.5 + 0.38 * std::sin(a)}, 1.6);
  }
  iconRing(f, {0.5, 0.5}, 0.22, 1.2);
  iconDot(f, {0.5, 0.5}, 0.08);
}

void drawLock(IconFrame& f, double shackleShift) {
  iconFillRect(f, 0.22, 0.45, 0.56, 0.42);
  for (int k = 0; k <= 12; ++k) {
    const double a = kPi + k * kPi / 12;
    // The half ellipse rises from the top edge of the body at y = 0.45 to 0.23. The shift moves it
    // sideways: at 0 its feet stand at 0.3 and 0.7, at 0.18 they lie at 0.48 and 0.88, so the
    // right one is past the body's edge at 0.78 and the lock looks open.
    f.points.push_back({0.5 + 0.2 * std::cos(a) + shackleShift, 0.45 + 0.22 * std::sin(a)});
  }
  iconCurve(f, false, 1);
}

void drawWarning(IconFrame& f) {
  iconPolyline(f, {{0.5, 0.12}, {0.9, 0.85}, {0.1, 0.85}}, true, 1);
  iconLine(f, {0.5, 0.38}, {0.5, 0.62}, 1.4);
  iconDot(f, {0.5, 0.73}, 0.06);
}

void drawInfo(IconFrame& f) {
  iconRing(f, {0.5, 0.5}, 0.38, 1);
  iconDot(f, {0.5, 0.33}, 0.06);
  iconLine(f, {0.5, 0.45}, {0.5, 0.7}, 1.4);
}

}  // namespace

// Chooses the drawing for an icon; simple ones are drawn in place, and related ones share a
// function and differ in an argument. There is no default label, so a value without a case draws
// nothing, and compilers that check enum switches can report a new enumerator left out here.
void runIconDrawing(IconFrame& f, Icon icon) {
  switch (icon) {
    case Icon::none: break;
    case Icon::newFile: drawNew(f); break;
    case Icon::zoomIn: drawZoom(f, true); break;
    case Icon::zoomOut: drawZoom(f, false); break;
    case Icon::undo: drawUndo(f); break;
    case Icon::redo: drawRedo(f); break;
    case Icon::select: drawSelect(f); break;
    case Icon::play: iconFillPolygon(f, {{0.3, 0.2}, {0.3, 0.8}, {0.8, 0.5}}); break;
    case Icon::pause:
      iconFillRect(f, 0.28, 0.2, 0.15, 0.6);
      iconFillRect(f, 0.57, 0.2, 0.15, 0.6);
      break;
    case Icon::stop: iconFillRect(f, 0.25, 0.25, 0.5, 0.5); break;
    case Icon::settings: drawSettings(f); break;
    case Icon::lock: drawLock(f, 0); break;
    case Icon::unlock: drawLock(f, 0.18); break;
    case Icon::plus:
      iconLine(f, {0.2, 0.5}, {0.8, 0.5}, 1.3);
      iconLine(f, {0.5, 0.2}, {0.5, 0.8}, 1.3);
      break;
    case Icon::minus: iconLine(f, {0.2, 0.5}, {0.8, 0.5}, 1.3); break;
    case Icon::close:
      iconLine(f, {0.25, 0.25}, {0.75, 0.75}, 1.3);
      iconLine(f, {0.75, 0.25}, {0.25, 0.75}, 1.3);
      break;
    case Icon::check: iconPolyline(f, {{0.18, 0.52}, {0.4, 0.74}, {0.82, 0.3}}, false, 1.6); break;
    // The four chevrons share one shape, 0.5 wide and 0.25 deep, turned or reflected about the
    // centre, so a change in size or stroke belongs in all four.
    case Icon::chevronDown: iconPolyline(f, {{0.25, 0.38}, {0.5, 0.63}, {0.75, 0.38}}, false, 1.4); break;
    case Icon::chevronRight: iconPolyline(f, {{0.38, 0.25}, {0.63, 0.5}, {0.38, 0.75}}, false, 1.4); break;
    case Icon::chevronUp: iconPolyline(f, {{0.25, 0.62}, {0.5, 0.37}, {0.75, 0.62}}, false, 1.4); break;
    case Icon::chevronLeft: iconPolyline(f, {{0.62, 0.25}, {0.37, 0.5}, {0.62, 0.75}}, false, 1.4); break;
    case Icon::warning: drawWarning(f); break;
    case Icon::info: drawInfo(f); break;
    case Icon::open: drawOpen(f); break;
    case Icon::save: drawSave(f); break;
    case Icon::cut: drawCut(f); break;
    case Icon::copy:
      iconStrokeRect(f, 0.12, 0.12, 0.5, 0.55, 1);
      iconStrokeRect(f, 0.38, 0.33, 0.5, 0.55, 1);
      break;
    case Icon::paste: drawPaste(f); break;
    case Icon::deleteItem: drawDelete(f); break;
    case Icon::zoomFit: drawZoomFit(f); break;
    case Icon::pan: drawFourArrows(f, 0.1, 0.9); break;
    case Icon::nodeEdit: drawNodeEdit(f); break;
    case Icon::rect: iconStrokeRect(f, 0.12, 0.25, 0.76, 0.5, 1); break;
    case Icon::circle: iconRing(f, {0.5, 0.5}, 0.35, 1); break;
    case Icon::ellipse: drawEllipse(f); break;
    case Icon::polygon: drawHexagon(f); break;
    case Icon::star: drawStar(f, 0.18); break;
    case Icon::polyline: drawPolylineIcon(f); break;
    case Icon::bezier: drawBezier(f); break;
    case Icon::text: drawLetterT(f); break;
    case Icon::arc: drawArcIcon(f); break;
    case Icon::dimension: drawDimension(f); break;
    case Icon::move: drawFourArrows(f, 0.08, 0.92); break;
    case Icon::scale: drawScale(f); break;
    case Icon::rotate: drawTurn(f, kPi / 4, 1); break;
    case Icon::mirrorH: drawMirrorH(f); break;
    case Icon::mirrorV: drawMirrorV(f); break;
    case Icon::align: drawAlign(f); break;
    case Icon::distribute: drawDistribute(f); break;
    case Icon::array: drawArray(f); break;
    case Icon::circularArray: drawCircularArray(f); break;
    case Icon::offset:
      iconStrokeRect(f, 0.12, 0.12, 0.76, 0.76, 1);
      iconStrokeRect(f, 0.3, 0.3, 0.4, 0.4, 1);
      break;
    case Icon::join: drawJoin(f); break;
    case Icon::weld: drawWeld(f); break;
    case Icon::subtract:
      // Disc and ring have the same radius and centres 0.24 apart, so they overlap; the filled one
      // and the outlined one tell the two operands apart.
      iconDot(f, {0.38, 0.5}, 0.26);
      iconRing(f, {0.62, 0.5}, 0.26, 1);
      break;
    case Icon::intersect:
      iconRing(f, {0.38, 0.5}, 0.26, 1);
      iconRing(f, {0.62, 0.5}, 0.26, 1);
      iconDot(f, {0.5, 0.5}, 0.08);
      break;
    case Icon::trim: drawTrim(f); break;
    case Icon::fillet: drawFillet(f); break;
    case Icon::group:
      iconStrokeRect(f, 0.08, 0.08, 0.84, 0.84, 0.6);
      iconStrokeRect(f, 0.2, 0.2, 0.3, 0.3, 1);
      iconStrokeRect(f, 0.5, 0.5, 0.3, 0.3, 1);
      break;
    case Icon::ungroup:
      iconStrokeRect(f, 0.1, 0.1, 0.32, 0.32, 1);
      iconStrokeRect(f, 0.58, 0.58, 0.32, 0.32, 1);
      break;
    case Icon::profile:
      iconStrokeRect(f, 0.1, 0.1, 0.8, 0.8, 1);
      iconStrokeRect(f, 0.26, 0.26, 0.48, 0.48, 0.7);
      break;
    case Icon::pocket:
      iconStrokeRect(f, 0.12, 0.12, 0.76, 0.76, 1);
      for (const double y : {0.3, 0.43, 0.57, 0.7}) iconLine(f, {0.26, y}, {0.74, y}, 0.7);
      break;
    case Icon::drill: drawDrill(f); break;
    case Icon::vCarve:
      iconLine(f, {0.1, 0.3}, {0.9, 0.3}, 0.6);
      iconLine(f, {0.2, 0.3}, {0.5, 0.82}, 1);
      iconLine(f, {0.8, 0.3}, {0.5, 0.82}, 1);
      break;
    case Icon::engrave:
      iconLine(f, {0.4, 0.2}, {0.5, 0.76}, 1);
      iconLine(f, {0.6, 0.2}, {0.5, 0.76}, 1);
      iconLine(f, {0.15, 0.82}, {0.85, 0.82}, 0.6);
      break;
    case Icon::fluting:
      for (const double x : {0.3, 0.5, 0.7}) iconLine(f, {x, 0.18}, {x, 0.82}, 1.4);
      break;
    case Icon::inlay:
      iconStrokeRect(f, 0.12, 0.12, 0.76, 0.76, 1);
      iconFillRect(f, 0.32, 0.32, 0.36, 0.36);
      break;
    case Icon::rough3D: drawRough3D(f); break;
    case Icon::finish3D: drawFinish3D(f); break;
    case Icon::texture: drawTexture(f); break;
    case Icon::prism:
      iconPolyline(f, {{0.5, 0.12}, {0.88, 0.82}, {0.12, 0.82}}, true, 1);
      iconLine(f, {0.5, 0.12}, {0.5, 0.82}, 0.6);
      break;
    case Icon::simulate: drawSimulate(f); break;
    case Icon::reset: drawTurn(f, -kPi / 4, -1); break;
    case Icon::gcode: drawGcode(f); break;
    case Icon::layer: drawLayer(f); break;
    case Icon::eye: drawEye(f, false); break;
    case Icon::eyeOff: drawEye(f, true); break;
    case Icon::grid: drawGrid(f); break;
    case Icon::ruler: drawRuler(f); break;
    case Icon::snap: drawSnap(f); break;
    case Icon::view2D: drawView2D(f); break;
    // Two labels share one drawing here, as material and job do further down, so those icons look
    // the same.
    case Icon::view3D:
    case Icon::viewIso: drawView3D(f); break;
    case Icon::viewTop: drawViewBand(f, 0); break;
    case Icon::viewFront: drawViewBand(f, 1); break;
    case Icon::viewSide: drawViewBand(f, 2); break;
    case Icon::material:
    case Icon::job: drawMaterial(f); break;
    case Icon::tool: drawTool(f); break;
    case Icon::component: iconPolyline(f, {{0.1, 0.8}, {0.35, 0.3}, {0.5, 0.5}, {0.68, 0.2}, {0.9, 0.8}}, true, 1); break;
    case Icon::importFile: drawTrayArrow(f, true); break;
    case Icon::exportFile: drawTrayArrow(f, false); break;
    case Icon::shape: drawShape(f); break;
    case Icon::sculpt:
      iconRing(f, {0.38, 0.62}, 0.22, 1);
      iconLine(f, {0.55, 0.45}, {0.85, 0.15}, 1.5);
      break;
    case Icon::smooth:
      // One full wave; the minus sign puts the crest first, at y = 0.25 for t = 0.25, since
      // smaller y is higher up.
      curvePoints(f, 20, [](double t) { return Vec2{0.1 + 0.8 * t, 0.5 - 0.25 * std::sin(2 * kPi * t)}; });
      iconCurve(f, false, 1);
      break;
    case Icon::mirror3D: drawMirror3D(f); break;
    case Icon::sweep: drawSweep(f); break;
    case Icon::extrude: drawExtrude(f); break;
    case Icon::rope: drawRope(f); break;
    case Icon::emboss: drawEmboss(f); break;
    case Icon::clipart: drawStar(f, 0.28); break;
    case Icon::origin: drawOrigin(f); break;
    case Icon::search: drawSearch(f); break;
    case Icon::folder: drawFolder(f); break;
    case Icon::drag: drawDrag(f); break;
    case Icon::laser: drawLaser(f); break;
    case Icon::laserFill: drawLaserFill(f); break;
    case Icon::laserPicture: drawLaserPicture(f); break;
    case Icon::sheet: drawSheet(f); break;
    case Icon::materialDb: drawMaterialDb(f); break;
    case Icon::machine: drawMachine(f); break;
    case Icon::console: drawConsole(f); break;
    case Icon::home: drawHome(f); break;
    case Icon::probe: drawProbe(f); break;
    case Icon::plug: drawPlug(f); break;
    case Icon::print: drawPrint(f); break;
    case Icon::spindle: drawSpindle(f); break;
    case Icon::edgeForm: drawEdgeForm(f); break;
    case Icon::notes: drawNotes(f); break;
    case Icon::listBullet: drawListBullet(f); break;
    case Icon::listNumber: drawListNumber(f); break;
    case Icon::listTask: drawListTask(f); break;
    case Icon::quote: drawQuote(f); break;
    case Icon::codeBlock: drawCodeBlock(f); break;
    case Icon::rule: drawRule(f); break;
    case Icon::table: drawTable(f); break;
    case Icon::image: drawImage(f); break;
    case Icon::link: drawLink(f); break;
    case Icon::indent: drawIndent(f, true); break;
    case Icon::outdent: drawIndent(f, false); break;
    case Icon::help: drawHelp(f); break;
    case Icon::panelFloat: drawPanelFloat(f); break;
    case Icon::panelDock: drawPanelDock(f); break;
    case Icon::panelPopOut: drawPanelPopOut(f); break;
    case Icon::moulding: drawMoulding(f); break;
    case Icon::wand: drawWand(f); break;
    case Icon::threadMill: drawThreadMill(f); break;
    case Icon::chamfer: drawChamfer(f); break;
    case Icon::photoVCarve: drawPhotoVCarve(f); break;
    case Icon::skipBack:
      iconFillRect(f, 0.2, 0.2, 0.12, 0.6);
      iconFillPolygon(f, {{0.78, 0.2}, {0.78, 0.8}, {0.34, 0.5}});
      break;
    case Icon::skipForward:
      // The skip-back drawing reflected about x = 0.5: the bar at 0.2 to 0.32 becomes 0.68 to 0.8,
      // and the triangle's tip moves from 0.34 to 0.66.
      iconFillRect(f, 0.68, 0.2, 0.12, 0.6);
      iconFillPolygon(f, {{0.22, 0.2}, {0.22, 0.8}, {0.66, 0.5}});
      break;
    case Icon::clock: drawClock(f); break;
    case Icon::avoid: drawAvoid(f); break;
    case Icon::reduceHeight: drawReduceHeight(f); break;
    case Icon::freehand: drawFreehand(f); break;
    case Icon::smartCut: drawSmartCut(f); break;
    case Icon::tabs: drawTabs(f); break;
    case Icon::multiSelect: drawMultiSelect(f); break;
    case Icon::cloud: drawCloud(f); break;
    case Icon::tilt: drawTilt(f); break;
    case Icon::fade: drawFade(f); break;
    case Icon::price: drawPrice(f); break;
  }
}

}  // namespace mirsel
