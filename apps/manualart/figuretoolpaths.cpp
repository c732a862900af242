// The drawings of the toolpath chapters. Every toolpath shown is computed by the program's own
// operations from the shapes drawn beside it; tools are drawn from their records' side views.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "figure.h"
#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/simplify.h"
#include "operations/chamfer.h"
#include "operations/cutsim.h"
#include "operations/modeltabs.h"
#include "operations/restmachining.h"
#include "operations/threadmill.h"
#include "relief/relief.h"
#include "toolpaths/drill.h"
#include "toolpaths/opparams.h"
#include "toolpaths/optimise.h"
#include "toolpaths/pocket.h"
#include "toolpaths/profile.h"
#include "toolpaths/toolpath.h"
#include "toolpaths/vcarve.h"
#include "tools/builtin.h"
#include "tools/cutter.h"
#include "tools/tool.h"

namespace mirsel::art {

// A named namespace rather than an anonymous one: the drawing tables may be compiled together.
namespace tpdraw {

// Builds a manual's toolpath diagrams and returns each one as SVG text. A drawing that shows a
// toolpath sets up shapes, a tool and parameters, gets toolpath data back from an operation and
// passes it through pieces(), which turns the moves into straight pieces of three kinds; the plan
// views, unrolled side views and carved sections all read those pieces. Two coordinate systems run
// side by side: millimetres drawn through the figure's current view, and figure units drawn
// directly or through a Map. figLine resets the view, so plan views are drawn before side views or
// the view is set again. Later shapes cover earlier ones, so the order of drawing calls matters.
constexpr double kWidth = 600;
constexpr const char* kEdge = "#d9dee3";
constexpr const char* kSecond = "#7048e8";  // a second tool's moves beside the first

// A figure with the white rounded background every drawing starts with.
Figure start(double height) {
  // The frame is inset by half a unit and made one unit smaller, so its one-unit stroke lies fully
  // inside the figure instead of being cut at the border.
  Figure f(kWidth, height);
  Style s;
  s.stroke = kEdge;
  s.width = 1;
  s.fill = "#ffffff";
  f.rect(0.5, 0.5, kWidth - 1, height - 1, s, 6);
  return f;
}

Style stroke(const std::string& colour, double width, const std::string& dash = "") {
  Style s;
  s.stroke = colour;
  s.width = width;
  s.dash = dash;
  return s;
}

// An empty edge colour or "none" forces the stroke width to 0 whatever width is passed, so callers
// can ask for a plain filled shape without giving a width.
Style filled(const std::string& fill, const std::string& edge, double opacity = 1, double width = 1) {
  Style s;
  s.fill = fill;
  s.fillOpacity = opacity;
  s.stroke = edge;
  s.width = edge.empty() || edge == "none" ? 0 : width;
  return s;
}

TextStyle label(double size = 13, const std::string& colour = kInk, const std::string& anchor = "start",
                bool bold = false) {
  TextStyle t;
  t.size = size;
  t.colour = colour;
  t.anchor = anchor;
  t.bold = bold;
  return t;
}

// Titles are bold and centred on their x unless told otherwise, while muted notes start at their
// x. A caller centring a note under a title therefore has to pass "middle" itself.
TextStyle title(const std::string& anchor = "middle") { return label(13, kInk, anchor, true); }
TextStyle muted(const std::string& anchor = "start") { return label(12, kMuted, anchor); }

// Points already in figure units, drawn as one path.
void figLine(Figure& f, const std::vector<Vec2>& pts, bool closed, const Style& s) {
  // Sets a view of scale 1 with its origin at the corner and leaves it set. Anything drawn
  // afterwards in millimetres, or converted with toFigure, would land in the wrong place until
  // setView is called again.
  f.setView(1, 0, 0);
  Polyline p;
  // The view turns y upwards while figure units grow downwards, so y is negated here to cancel
  // that flip and leave the point where the caller placed it.
  for (const Vec2& v : pts) p.push_back({v.x, -v.y});
  f.polyline(p, closed, s);
}

// Millimetres to figure units with separate scales, for side views whose depth is drawn larger.
struct Map {
  // The origin (ox, oy) is where millimetre (0, 0) lands, which in the side views is the material
  // top. Because y is subtracted, a negative depth comes out lower on the page: with sy = 12 and
  // oy = 70, a z of -12 gives 70 + 144 = 214.
  double sx = 1, sy = 1, ox = 0, oy = 0;
  Vec2 at(double x, double y) const { return {ox + x * sx, oy - y * sy}; }
  Vec2 at(Vec2 p) const { return at(p.x, p.y); }
};

// --- tools and setups ----------------------------------------------------------------------

Tool makeTool(const std::string& name, ToolKind kind, double diameter, double passDepth, double stepover) {
  // Starts from the record that newTool gives for the kind and overwrites the cutting values and
  // lengths. Fields belonging to one kind of tool, such as an angle or a thread pitch, are left
  // for the caller to set afterwards.
  Tool t = newTool(name, kind, diameter);
  t->passDepth = passDepth;
  t->stepover = stepover;
  t->feedRate = 1500;
  t->plungeRate = 400;
  t->spindleSpeed = 18000;
  // Gives a drawable length for any size: a 3 mm tool gets the 12 mm minimum, a 6 mm tool 15 mm.
  // The overall length below is worked out from this value once, so a caller that changes
  // fluteLength later doesn't change overallLength with it.
  t->fluteLength = std::max(12.0, diameter * 2.5);
  t->shankDiameter = std::max(diameter, 6.0);
  t->overallLength = t->fluteLength + 25;
  return t;
}

Tool endMill(double diameter, double passDepth = 3) {
  // The stepover follows the diameter at 40 percent, so a 6 mm mill gets 2.4 mm. Drawings that
  // need another spacing overwrite it before running the operation.
  return makeTool("End mill", ToolKind::endMill, diameter, passDepth, diameter * 0.4);
}

// The cone sets the flute length here, replacing the general rule of makeTool. angle * pi / 360 is
// half the included angle in radians, so a 12 mm bit of 90 degrees gets 6 / tan(45) = 6 mm of
// flute, just the height at which the cone reaches its full radius.
Tool vBit(double diameter, double angle) {
  Tool t = makeTool("V-bit", ToolKind::vBit, diameter, 3, diameter * 0.1);
  t->includedAngle = angle;
  t->fluteLength = diameter / 2 / std::tan(angle * M_PI / 360);
  t->shankDiameter = diameter;
  return t;
}

// The material top is put at z = 0, and the side views and sections depend on it: depths are then
// simply negative z values. Moves between cuts can rise to z = 5, which is why several side views
// clip the way down. Only the material bottom varies between drawings.
OpSetup setupFor(double bottom = -18) {
  OpSetup s;
  s.safeZ = 5;
  s.homeX = 0;
  s.homeY = 0;
  s.homeZ = 20;
  s.materialTop = 0;
  s.materialBottom = bottom;
  s.tolerance = 0.01;
  s.bounds = Bounds{-200, -200, 400, 400};
  return s;
}

// --- reading moves ---------------------------------------------------------------------------

// Straight pieces of the moves in order, each with where it starts and what kind it is.
struct Piece {
  // Both ends are stored, so a piece can be read alone without looking at the one before it.
  // Consecutive pieces share a point: the b of one is the a of the next.
  Vec3 a, b;
  MoveKind kind = MoveKind::feed;
};

// Walks the flattened moves while keeping the current position, which begins at the toolpath's
// home. The first move only updates that position and gives no piece, so a toolpath of one move
// yields an empty list. Rapid and plunge keep their kind and everything else is reported as feed,
// so readers have three kinds to deal with.
std::vector<Piece> pieces(const ToolpathData& tp) {
  std::vector<Piece> out;
  Vec3 at{tp.homeX, tp.homeY, tp.homeZ};
  bool started = false;
  for (const FlatMove& m : flattenMoves(tp, 0.01)) {
    const Vec3 e = moveEnd(m);
    // The way from home to the first position says nothing about the operation.
    if (started) out.push_back({at, e, m.kind == MoveKind::rapid ? MoveKind::rapid : (m.kind == MoveKind::plunge ? MoveKind::plunge : MoveKind::feed)});
    started = true;
    at = e;
  }
  return out;
}

// A point rounded to a thousandth of a millimetre: far below what a drawing shows, and short to write.
Vec2 tidy(Vec2 p) { return {std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000}; }

// Runs of cutting pieces as polylines in the plane.
std::vector<Polyline> cutRuns(const ToolpathData& tp, double belowZ = 1e9) {
  // A run grows while the pieces cut and ends at a rapid move, or at a piece with either end at or
  // above belowZ. With the default limit only rapids split the runs. Plunges count as cutting, so
  // the point where the tool comes down starts the run.
  std::vector<Polyline> runs;
  Polyline cur;
  for (const Piece& p : pieces(tp)) {
    const bool cut = p.kind != MoveKind::rapid && std::max(p.a.z, p.b.z) < belowZ;
    if (!cut) {
      // A run needs two different points to be kept. A lone plunge, or drilling straight down,
      // leaves one point in the plane and is dropped, so callers can take front() and back() of a
      // returned run as two real entries. The list itself may still be empty.
      if (cur.size() > 1) runs.push_back(cur);
      cur.clear();
      continue;
    }
    const Vec2 a = tidy({p.a.x, p.a.y}), b = tidy({p.b.x, p.b.y});
    if (cur.empty()) cur.push_back(a);
    // A piece that doesn't move in the plane, such as a plunge, ends where the run already stands
    // and adds nothing. Without this check each change of depth would leave a doubled point, which
    // has no direction for the arrowheads.
    if (dist(cur.back(), b) > 1e-9) cur.push_back(b);
  }
  if (cur.size() > 1) runs.push_back(cur);
  return runs;
}

struct PlanLook {
  std::string cut = kCut;
  double width = 1.4;
  bool rapids = true;
  double opacity = 1;
};

// The toolpath from above in the current view: cutting moves solid, moves in the air dashed.
void planMoves(Figure& f, const ToolpathData& tp, const PlanLook& look = {}) {
  // Simplified far below what the drawing shows: dense moves would only make the file large.
  for (const Polyline& run : cutRuns(tp)) f.polyline(simplifyPolyline(run, 0.03), false, stroke(look.cut, look.width));
  // The cutting lines are already drawn at this point, so the dashed moves lie over them. Setting
  // rapids to false gives a view of the cuts alone.
  if (!look.rapids) return;
  for (const Piece& p : pieces(tp)) {
    if (p.kind != MoveKind::rapid) continue;
    // A straight lift or drop has no length seen from above and would only add an invisible line
    // to the file.
    if (std::hypot(p.b.x - p.a.x, p.b.y - p.a.y) < 1e-6) continue;
    f.polyline({{p.a.x, p.a.y}, {p.b.x, p.b.y}}, false, stroke(kRapid, 1, "4 3"));
  }
}

void planVectors(Figure& f, const std::vector<Path>& paths, double width = 1.6) {
  for (const Path& p : paths) f.path(p, stroke(kVector, width));
}

// Small arrowheads along a polyline (millimetres) every `every` mm, pointing the way it runs.
void runArrows(Figure& f, const Polyline& pts, double every, double first, const std::string& colour,
               double size = 7) {
  // Both counters are distances from the start of the polyline: walked is the length before the
  // current segment and next is where the coming arrow belongs. With first = 8 and every = 22 the
  // arrows stand at 8, 30 and 52 mm, wherever the corners fall.
  double next = first, walked = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    const double len = dist(pts[i - 1], pts[i]);
    // This is a loop because one long segment can hold several arrows. The test for a length above
    // zero keeps the division below from running on two equal points.
    while (len > 0 && next <= walked + len) {
      const Vec2 p = lerp(pts[i - 1], pts[i], (next - walked) / len);
      const Vec2 d = normalized(pts[i] - pts[i - 1]);
      const Vec2 q = f.toFigure(p);
      // The direction is taken in millimetres, where y points up, and flipped for the page, where
      // it points down. The arrow is then built in figure units, so its size doesn't change with
      // the view's scale.
      const Vec2 u{d.x, -d.y};
      const Vec2 n{-u.y, u.x};
      Style s = filled(colour, "none");
      f.polygon({q + u * size * 0.6, q - u * size * 0.5 + n * size * 0.45, q - u * size * 0.5 - n * size * 0.45},
                s);
      next += every;
    }
    walked += len;
  }
}

// The side view of a tool standing with its tip at (x, y) in figure units, `k` units a millimetre.
void toolSide(Figure& f, const ToolData& tool, double x, double y, double k, double maxLength = 1e9,
              double opacity = 0.85) {
  // The outline covers one half of the tool, from the axis outwards. It is walked once on the
  // right and then backwards on the left, mirrored, so the two halves join into one closed polygon
  // that doesn't cross itself. The reverse loop tests before it decrements, as the index is
  // unsigned.
  const std::vector<Vec2> half = toolOutline(tool, 24);
  if (half.empty()) return;
  std::vector<Vec2> pts;
  // Heights above maxLength are pressed down to it rather than removed, which cuts a long shank
  // off with a flat top. At k = 9 and a limit of 14 the tool is no more than 126 units tall.
  for (const Vec2& v : half) pts.push_back({x + v.x * k, y - std::min(v.y, maxLength) * k});
  for (size_t i = half.size(); i-- > 0;) pts.push_back({x - half[i].x * k, y - std::min(half[i].y, maxLength) * k});
  f.polygon(pts, filled(kTool, kInk, opacity, 1));
  // The dash-dot centre line runs 6 units past the top of the drawn tool and 4 past the tip. It
  // uses the same limit as the outline, so it shortens with a tool that is cut off.
  f.line(x, y - std::min(toolDrawLength(tool), maxLength) * k - 6, x, y + 4, stroke(kMuted, 0.8, "5 3 1 3"));
}

// A tool's side view as a dashed outline, for sections where the cut it leaves must stay visible.
void toolGhost(Figure& f, const ToolData& tool, double x, double y, double k, double maxLength) {
  // Follows the same construction as toolSide, with the same clipping and centre line, but is
  // drawn as a dashed stroke. A change to how the outline is mirrored or clipped belongs in both
  // functions.
  const std::vector<Vec2> half = toolOutline(tool, 24);
  if (half.empty()) return;
  std::vector<Vec2> pts;
  for (const Vec2& v : half) pts.push_back({x + v.x * k, y - std::min(v.y, maxLength) * k});
  for (size_t i = half.size(); i-- > 0;) pts.push_back({x - half[i].x * k, y - std::min(half[i].y, maxLength) * k});
  f.polygon(pts, stroke(kInk, 1.1, "4 3"));
  f.line(x, y - std::min(toolDrawLength(tool), maxLength) * k - 6, x, y + 4, stroke(kMuted, 0.8, "5 3 1 3"));
}

// A tool seen from above: its cutting circle.
void toolTop(Figure& f, Vec2 centreMm, double radiusMm, const std::string& colour = kSelected) {
  const Vec2 c = f.toFigure(centreMm);
  // The circle is drawn in figure units, so the view's scale is recovered as the distance between
  // the images of x = 0 and x = 1. In a view of scale 3.1 a radius of 3 mm becomes 9.3 units. The
  // view must therefore be set before this is called.
  f.circle(c.x, c.y, radiusMm * std::abs(f.toFigure({1, 0}).x - f.toFigure({0, 0}).x), filled(colour, colour, 0.18, 1.2));
}

// A horizontal dimension between x1 and x2 at height y (figure units) with its text above.
void dimH(Figure& f, double x1, double x2, double y, const std::string& text, bool below = false) {
  Style s = stroke(kMuted, 1);
  // Two arrows leave the middle in opposite directions, which gives a line with a head at each
  // end. The ends may be passed in either order.
  f.arrow((x1 + x2) / 2, y, x1, y, s, 6);
  f.arrow((x1 + x2) / 2, y, x2, y, s, 6);
  f.text((x1 + x2) / 2, below ? y + 15 : y - 5, text, muted("middle"));
}

void dimV(Figure& f, double x, double y1, double y2, const std::string& text, const std::string& anchor = "start") {
  Style s = stroke(kMuted, 1);
  f.arrow(x, (y1 + y2) / 2, x, y1, s, 6);
  f.arrow(x, (y1 + y2) / 2, x, y2, s, 6);
  // The extra 4 units lower the baseline so the text looks centred on the line's middle. With the
  // anchor "end" the text stands to the left of the line, otherwise to the right.
  f.text(anchor == "end" ? x - 6 : x + 6, (y1 + y2) / 2 + 4, text, muted(anchor));
}

// A legend row of coloured samples at the figure's foot.
struct Key {
  std::string text;
  std::string colour;
  std::string dash;
};

// Lays the entries out from left to right, moving the local copy of x along.
void legend(Figure& f, double x, double y, const std::vector<Key>& keys) {
  for (const Key& k : keys) {
    f.line(x, y - 4, x + 22, y - 4, stroke(k.colour, 2, k.dash));
    f.text(x + 28, y, k.text, label(12));
    // The width of a text isn't known here, so it is estimated at 7.2 units a character, with 28
    // units before it for the sample and a gap of 22 after it. "vector" advances x by 28 + 43.2 +
    // 22 = 93.2. The count is in bytes, so a character outside ASCII makes its entry wider.
    x += 28 + 7.2 * static_cast<double>(k.text.size()) + 22;
  }
}

std::string mm(double v) {
  char b[32];
  // The value is rounded to hundredths and then printed without trailing zeros: 3.0 becomes "3 mm"
  // and 2.4 becomes "2.4 mm". The passes drawing cuts the last three characters off again, so the
  // unit and its space must stay at the end.
  std::snprintf(b, sizeof b, "%g mm", std::round(v * 100) / 100);
  return b;
}

// The stock's cross-section as a rectangle in figure units.
void stockBlock(Figure& f, double x, double y, double w, double h) {
  f.rect(x, y, w, h, filled(kStock, kStockEdge, 1, 1));
}

// Distinct z levels of the cutting moves, highest first.
std::vector<double> cutLevels(const ToolpathData& tp) {
  std::vector<double> zs;
  for (const Piece& p : pieces(tp)) {
    // Only level feed pieces count. Plunges, ramps and climbs over tabs pass through many heights
    // and would otherwise show up as passes of their own.
    if (p.kind != MoveKind::feed || std::abs(p.a.z - p.b.z) > 1e-6) continue;
    bool seen = false;
    // Heights within a ten-thousandth of a millimetre are taken as the same level, so rounding
    // inside an operation doesn't give two passes where there is one.
    for (double z : zs) seen = seen || std::abs(z - p.b.z) < 1e-4;
    if (!seen) zs.push_back(p.b.z);
  }
  // Sorting from the top down is what the section drawings need: each draws a pass from the level
  // before it, so out of order the rectangles would get negative heights.
  std::sort(zs.begin(), zs.end(), [](double a, double b) { return a > b; });
  return zs;
}

// The moves unrolled: distance travelled in the plane against height, from the first cut on.
struct Unrolled {
  // pts holds one entry more than kinds as soon as anything has been unrolled, which is why the
  // readers loop while i + 1 is below pts.size().
  std::vector<Vec2> pts;  // (distance, z)
  std::vector<MoveKind> kinds;  // kinds[i] leads to pts[i + 1]
};

Unrolled unroll(const ToolpathData& tp, bool fromFirstCut = true) {
  Unrolled u;
  double s = 0;
  bool on = !fromFirstCut;
  for (const Piece& p : pieces(tp)) {
    // Rapids ahead of the first cut are skipped, so distance 0 is the place where the tool first
    // goes down, and the start height is taken from that piece.
    if (!on && p.kind == MoveKind::rapid) continue;
    if (!on) {
      on = true;
      u.pts.push_back({0, p.a.z});
    }
    // The distance counts travel in the plane only. A plunge or a lift adds nothing to it and
    // appears as a vertical line, while a ramp appears as a slope.
    s += std::hypot(p.b.x - p.a.x, p.b.y - p.a.y);
    u.pts.push_back({s, p.b.z});
    u.kinds.push_back(p.kind);
  }
  return u;
}

// The unrolled toolpath from where it first goes down past the level (a tab's top), measured from
// there: the last pass of a profile whose tabs reach that high.
Unrolled unrolledFrom(const ToolpathData& tp, double level) {
  // Two steps: find the first piece that starts at or above the level and ends below it, then copy
  // what follows with its distances counted from there. With a level of -5, a move from -4 to -8
  // is such a piece. If none is found, start stays 0 and the whole unrolled path is returned.
  const Unrolled u = unroll(tp);
  double start = 0;
  for (size_t i = 0; i + 1 < u.pts.size(); ++i)
    if (u.pts[i + 1].y < level - 1e-4 && u.pts[i].y > level - 1e-4) {
      start = u.pts[i].x;
      break;
    }
  Unrolled last;
  for (size_t i = 0; i + 1 < u.pts.size(); ++i) {
    // Pieces are chosen by distance and not by index, so a vertical move standing at the same
    // distance as the crossing is kept as well. The small margin keeps rounding from dropping the
    // first piece.
    if (u.pts[i].x < start - 1e-9) continue;
    if (last.pts.empty()) last.pts.push_back({u.pts[i].x - start, u.pts[i].y});
    last.pts.push_back({u.pts[i + 1].x - start, u.pts[i + 1].y});
    last.kinds.push_back(u.kinds[i]);
  }
  return last;
}

void drawUnrolled(Figure& f, const Unrolled& u, const Map& m, const std::string& colour = kCut, double width = 1.6) {
  // Cutting pieces are gathered into one line so that they join without seams, while each rapid is
  // drawn alone and dashed. The gathered line is drawn and cleared at each rapid, otherwise it
  // would be carried across the move in the air. The last one is drawn after the loop.
  std::vector<Vec2> run;
  for (size_t i = 0; i + 1 < u.pts.size(); ++i) {
    if (u.kinds[i] == MoveKind::rapid) {
      if (run.size() > 1) figLine(f, run, false, stroke(colour, width));
      run.clear();
      figLine(f, {m.at(u.pts[i]), m.at(u.pts[i + 1])}, false, stroke(kRapid, 1, "4 3"));
      continue;
    }
    if (run.empty()) run.push_back(m.at(u.pts[i]));
    run.push_back(m.at(u.pts[i + 1]));
  }
  if (run.size() > 1) figLine(f, run, false, stroke(colour, width));
}

// --- the drawings ----------------------------------------------------------------------------

std::string toolKinds() {
  Figure f = start(250);
  struct Row {
    ToolKind kind;
    double d;
  };
  const Row rows[] = {{ToolKind::endMill, 6},  {ToolKind::ballNose, 6},         {ToolKind::radiusedEndMill, 6}, {ToolKind::vBit, 12},
                      {ToolKind::engraving, 6}, {ToolKind::taperedBallNose, 6}, {ToolKind::drill, 6},            {ToolKind::threadMill, 8},
                      {ToolKind::formTool, 12}};
  // At 4.2 units a millimetre the 30 mm limit passed to toolSide makes the tallest tool 126 units,
  // so from the base at 178 it reaches up to 52. Nine tools 63 units apart fill 567 of the 600
  // units.
  const double k = 4.2, base = 178;
  double x = 24;
  for (const Row& r : rows) {
    // makeTool comes first because the blocks below replace some of the lengths it works out. A
    // tool's own fields have to be set before toolSide reads its outline.
    Tool t = makeTool(toolKindName(r.kind), r.kind, r.d, 3, 2);
    if (r.kind == ToolKind::vBit) {
      t->includedAngle = 90;
      t->fluteLength = 6;
      t->shankDiameter = 8;
    }
    if (r.kind == ToolKind::engraving) {
      t->includedAngle = 60;
      t->tipDiameter = 0.6;
      t->fluteLength = 6;
    }
    if (r.kind == ToolKind::taperedBallNose) {
      t->includedAngle = 15;
      t->tipDiameter = 2;
      t->diameter = 6;
      t->fluteLength = 18;
    }
    if (r.kind == ToolKind::radiusedEndMill) t->cornerRadius = 1.2;
    if (r.kind == ToolKind::drill) t->includedAngle = 118;
    if (r.kind == ToolKind::threadMill) {
      t->threadPitch = 1.5;
      t->threadTeeth = 5;
      t->shankDiameter = 6;
    }
    if (r.kind == ToolKind::formTool) {
      setFormProfile(*t, formShapeProfile(FormShape::roundOver, 11, 4.5, 5, 0));
      t->shankDiameter = 6;
    }
    toolSide(f, *t, x + 21, base, k, 30);
    std::string name = toolKindName(r.kind);
    const size_t sp = name.find(' ');
    // A long name with a space is split at the first space and set on two lines, since the columns
    // are just 63 units wide. Short names and single words stay on one line.
    if (sp != std::string::npos && name.size() > 9) {
      f.text(x + 21, base + 24, name.substr(0, sp), label(12, kInk, "middle"));
      f.text(x + 21, base + 39, name.substr(sp + 1), label(12, kInk, "middle"));
    } else {
      f.text(x + 21, base + 24, name, label(12, kInk, "middle"));
    }
    x += 63;
  }
  return f.svg();
}

std::string vbitGeometry() {
  Figure f = start(300);
  Tool t = vBit(20, 90);
  t->fluteLength = 10;
  t->shankDiameter = 8;
  t->overallLength = 50;
  const double k = 9, tipX = 200, tipY = 230;
  // The groove the bit leaves at a depth above its full width.
  const double depth = 6;
  // The tip is fixed on the page and the material top is placed above it by the depth: 230 - 6 * 9
  // = 176. The groove's half width follows from the same depth, 6 * tan(45) = 6 mm, so the groove
  // is 12 mm wide.
  const double topMat = tipY - depth * k;
  stockBlock(f, 40, topMat, 320, 60);
  const double half = depth * std::tan(toolHalfAngle(*t));
  // The white triangle is drawn over the stock to cut the groove out of it, and the tool follows
  // half transparent on top. In another order the groove would hide the tool.
  f.polygon({{tipX - half * k, topMat}, {tipX + half * k, topMat}, {tipX, tipY}}, filled("#ffffff", kStockEdge, 1, 1));
  toolSide(f, *t, tipX, tipY, k, 17);
  // Included angle, drawn inside the cone near its tip.
  const double a = toolHalfAngle(*t);
  const double r = 30;
  char arc[256];
  std::snprintf(arc, sizeof arc, "<path d=\"M%.2f %.2f A%.2f %.2f 0 0 1 %.2f %.2f\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"1.6\"/>\n", tipX - r * std::sin(a), tipY - r * std::cos(a), r, r,
                tipX + r * std::sin(a), tipY - r * std::cos(a), kSelected);
  f.raw(arc);
  f.text(tipX, tipY - r - 6, std::to_string(static_cast<int>(t->includedAngle)) + "\u00b0", label(13, kSelected, "middle", true));
  // Diameter across the top of the cone, with its text beside the shank.
  const double full = vbitFullWidthDepth(*t);
  // The top of the cone is placed by the depth of full width, so the diameter's dimension and the
  // depth's dimension both start from the same line and stay in agreement if the tool is changed.
  const double topY = tipY - full * k;
  const double dl = tipX - t->diameter / 2 * k, dr = tipX + t->diameter / 2 * k;
  Style s = stroke(kMuted, 1);
  f.arrow(tipX - 40, topY - 14, dl, topY - 14, s, 6);
  f.arrow(tipX + 40, topY - 14, dr, topY - 14, s, 6);
  f.line(dl, topY, dl, topY - 20, stroke(kMuted, 0.8, "3 3"));
  f.line(dr, topY, dr, topY - 20, stroke(kMuted, 0.8, "3 3"));
  f.text(dr + 6, topY - 10, "diameter " + mm(t->diameter), muted());
  // The depth at which it cuts its full width.
  f.line(dr, topY, 395, topY, stroke(kMuted, 0.8, "3 3"));
  f.line(tipX, tipY, 395, tipY, stroke(kMuted, 0.8, "3 3"));
  dimV(f, 390, topY, tipY, "full width at " + mm(full));
  f.text(44, topMat - 8, "material top", muted());
  dimH(f, tipX - half * k, tipX + half * k, tipY + 14, "groove " + mm(2 * half) + " wide at " + mm(depth) + " deep",
       true);
  f.text(390, 30, "included angle " + std::to_string(static_cast<int>(t->includedAngle)) + "\u00b0", label(13, kSelected));
  f.text(390, 54, "A V-bit cuts as wide as", label(13));
  f.text(390, 72, "it goes deep:", label(13));
  f.text(390, 92, "width = 2 \u00d7 depth \u00d7", label(12, kMuted));
  f.text(390, 108, "           tan(angle \u00f7 2)", label(12, kMuted));
  return f.svg();
}

// One Profile run over the shapes with the record given.
Toolpath profileOf(const std::vector<Path>& shapes, const Tool& tool, const ProfileParams& p, double bottom = -18) {
  // The shapes are given the ids 1, 2, 3 and so on in their order. A lead position names its shape
  // by such an id, so a drawing with a single shape uses 1.
  std::vector<int32_t> ids;
  for (size_t i = 0; i < shapes.size(); ++i) ids.push_back(static_cast<int32_t>(i + 1));
  return profileOp(shapes, ids, tool, p, setupFor(bottom), "Profile");
}

std::string cutSide() {
  Figure f = start(230);
  const Path shape = roundedRectPath(0, 0, 40, 26, 6);
  Tool tool = endMill(6);
  struct Col {
    CutSide side;
    const char* name;
  };
  const Col cols[] = {{CutSide::outside, "Outside / Right"}, {CutSide::inside, "Inside / Left"}, {CutSide::onLine, "On the line"}};
  double x = 45;
  for (const Col& c : cols) {
    // A fresh record is made for each column, so no setting carries over from the column before.
    ProfileParams p = initProfileParams();
    p.side = c.side;
    p.cutDepth = 3;
    Toolpath tp = profileOf({shape}, tool, p);
    f.setView(3.1, x, 170);
    // The slot the tool leaves: its centre line widened by the tool.
    for (const Polyline& run : cutRuns(*tp)) {
      // Stroke widths are in figure units, so the tool's diameter is multiplied by the same 3.1
      // the view was set to: 6 mm gives 18.6. Changing the scale in one place only would draw the
      // slot too wide or too narrow.
      Style s = stroke("#bcd3f5", tool->diameter * 3.1);
      f.polyline(run, true, s);
    }
    planMoves(f, *tp, {kCut, 1.4, false, 1});
    planVectors(f, {shape});
    // The tool stands on the first point of the first run, so this drawing needs the operation to
    // return at least one cut.
    toolTop(f, cutRuns(*tp).front()[0], 3);
    f.text(x + 20 * 3.1, 40, c.name, title());
    x += 180;
  }
  legend(f, 140, 212, {{"vector", kVector, ""}, {"tool centre", kCut, ""}, {"cut width", "#bcd3f5", ""}});
  return f.svg();
}

// The moves from the first cut on, seen from the side along the direction of the first cutting move,
// up to `reach` mm of travel in the plane.
std::vector<Piece> entryPieces(const ToolpathData& tp, double reach, Vec2& origin, Vec2& dir) {
  // origin and dir are results as well as the list: origin is where the first cutting piece
  // starts, and the caller uses both to project the pieces onto one axis.
  std::vector<Piece> out;
  bool on = false;
  double walked = 0;
  for (const Piece& p : pieces(tp)) {
    if (!on && p.kind == MoveKind::rapid) continue;
    if (!on) origin = {p.a.x, p.a.y};
    on = true;
    const double len = std::hypot(p.b.x - p.a.x, p.b.y - p.a.y);
    // The direction is taken from the first piece that moves in the plane, so a plunge at the
    // start doesn't set it. It is set only while its length is zero, so the caller must pass in a
    // zero vector or the old direction stays.
    if (len > 1e-9 && length(dir) == 0) dir = normalized(Vec2{p.b.x - p.a.x, p.b.y - p.a.y});
    walked += len;
    // The piece that would go past the reach is left out whole, not shortened, so the list can end
    // some way before the limit.
    if (walked > reach) break;
    out.push_back(p);
  }
  return out;
}

std::string profileRamp() {
  Figure f = start(340);
  const Path shape = rectPath(0, 0, 60, 40);
  Tool tool = endMill(6, 3);
  struct Row {
    RampKind kind;
    const char* name;
  };
  const Row rows[] = {
      {RampKind::rkNone, "Plunge"}, {RampKind::rkLinear, "Linear ramp"}, {RampKind::rkZigzag, "Zigzag ramp"}};
  double y = 62;
  const double k = 9;
  for (const Row& r : rows) {
    ProfileParams p = initProfileParams();
    p.cutDepth = 6;
    p.passDepth = 3;
    p.ramp.kind = r.kind;
    p.ramp.distance = 20;
    Toolpath tp = profileOf({shape}, tool, p);
    Vec2 origin, dir;
    const std::vector<Piece> ps = entryPieces(*tp, 140, origin, dir);
    // Lengths are drawn at 9 units a millimetre and depths at 7.2. The stock below is 45 mm long
    // and 6 mm deep, plus 12 units, measured with the same two scales.
    Map m{k, k * 0.8, 150, y};
    f.rect(150, y, 45 * k, 6 * k * 0.8 + 12, filled(kStock, kStockEdge, 0.6, 1));
    std::vector<Vec2> run;
    for (const Piece& q : ps) {
      // Each end is projected onto the direction of the first cut, which folds a zigzag back over
      // itself as it would look from the side. Drawing stops once a piece leaves the 45 mm window
      // or goes more than 1 mm behind the start.
      const double sa = dot(Vec2{q.a.x, q.a.y} - origin, dir), sb = dot(Vec2{q.b.x, q.b.y} - origin, dir);
      if (sb > 45 || sb < -1) break;
      // The way down begins at the height for moves between cuts, so its start is clipped to 2 mm
      // above the material to keep the line out of the row above.
      if (run.empty()) run.push_back(m.at(sa, std::min(q.a.z, 2.0)));
      run.push_back(m.at(sb, q.b.z));
    }
    figLine(f, run, false, stroke(kCut, 1.8));
    f.text(24, y + 26, r.name, title("start"));
    if (r.kind != RampKind::rkNone) {
      // How far forward the way down reaches, read from the moves.
      double reach = 0;
      for (const Piece& q : ps)
        if (q.a.z > q.b.z + 1e-6 && q.a.z < 1) reach = std::max(reach, dot(Vec2{q.a.x, q.a.y} - origin, dir));
      for (const Piece& q : ps)
        if (q.a.z > q.b.z + 1e-6 && q.a.z < 1) reach = std::max(reach, dot(Vec2{q.b.x, q.b.y} - origin, dir));
      f.line(150 + reach * k, y - 8, 150 + reach * k, y + 6 * k * 0.8 + 12, stroke(kMuted, 0.8, "3 3"));
      dimH(f, 150, 150 + reach * k, y - 6, "ramp");
    }
    y += 96;
  }
  f.text(150, 26, "The start of a two-pass Profile seen from the side", muted());
  return f.svg();
}

// A small clockwise turn arrow round (cx, cy) in figure units: the spindle's way of turning.
void spinArrow(Figure& f, double cx, double cy, double r) {
  char arc[300];
  // The arc covers 260 degrees, from -150 to 110, so the path below needs the large-arc flag.
  // Changing the angles to span less than 180 degrees would need that flag changed too.
  const double a0 = -150 * M_PI / 180, a1 = 110 * M_PI / 180;
  // y down: a clockwise turn on screen is a growing angle.
  std::snprintf(arc, sizeof arc, "<path d=\"M%.2f %.2f A%.2f %.2f 0 1 1 %.2f %.2f\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"1.4\"/>\n", cx + r * std::cos(a0), cy + r * std::sin(a0), r, r, cx + r * std::cos(a1),
                cy + r * std::sin(a1), kInk);
  f.raw(arc);
  const Vec2 e{cx + r * std::cos(a1), cy + r * std::sin(a1)};
  // The tangent at the arc's end points towards growing angles, which on a page with y down is
  // clockwise. The head is built round it, its tip 6 units ahead of the arc's end and its base 2
  // behind.
  const Vec2 t{-std::sin(a1), std::cos(a1)};
  const Vec2 n{-t.y, t.x};
  f.polygon({e + t * 6, e - t * 2 + n * 4, e - t * 2 - n * 4}, filled(kInk, "none"));
}

std::string climbConventional() {
  Figure f = start(270);
  const Path shape = roundedRectPath(0, 0, 44, 28, 5);
  Tool tool = endMill(6);
  struct Col {
    CutDirection dir;
    const char* name;
    const char* note;
  };
  const Col cols[] = {{CutDirection::climb, "Climb", "the teeth meet the material thick first"},
                      {CutDirection::conventional, "Conventional", "the teeth meet the material thin first"}};
  double x = 70;
  for (const Col& c : cols) {
    ProfileParams p = initProfileParams();
    p.direction = c.dir;
    p.cutDepth = 3;
    Toolpath tp = profileOf({shape}, tool, p);
    f.setView(3.4, x, 190);
    // The shape is filled as the part that remains, so the tool runs beside solid material and the
    // side on which the teeth meet it can be seen.
    f.path(shape, filled(kStock, kStockEdge, 1, 1));
    const std::vector<Polyline> runs = cutRuns(*tp);
    for (const Polyline& run : runs) f.polyline(run, false, stroke(kCut, 1.6));
    for (const Polyline& run : runs) runArrows(f, run, 22, 8, kCut, 9);
    // Picks the point a third of the way through the run's points. This is by count, not by
    // length, so the tool's place depends on how densely the curves were divided.
    const Vec2 at = runs.front()[runs.front().size() / 3];
    toolTop(f, at, 3);
    const Vec2 q = f.toFigure(at);
    spinArrow(f, q.x, q.y, 6);
    f.text(x + 22 * 3.4, 36, c.name, title());
    f.text(x + 22 * 3.4, 232, c.note, muted("middle"));
    x += 270;
  }
  f.text(300, 256, "The spindle turns clockwise seen from above.", muted("middle"));
  return f.svg();
}

std::string leads() {
  Figure f = start(250);
  const Path shape = roundedRectPath(0, 0, 40, 26, 6);
  Tool tool = endMill(6);
  struct Col {
    LeadKind kind;
    const char* name;
  };
  const Col cols[] = {{LeadKind::none, "No lead"}, {LeadKind::straight, "Straight lead"}, {LeadKind::arc, "Arc lead"}};
  double x = 45;
  for (const Col& c : cols) {
    ProfileParams p = initProfileParams();
    p.cutDepth = 3;
    p.lead.kind = c.kind;
    p.lead.length = 8;
    // Only the lead's kind changes between columns. The length of 8 is set for all three, also for
    // the one without a lead.
    Toolpath tp = profileOf({shape}, tool, p);
    f.setView(3.0, x, 190);
    planVectors(f, {shape});
    const std::vector<Polyline> runs = cutRuns(*tp);
    for (const Polyline& run : runs) f.polyline(run, false, stroke(kCut, 1.6));
    for (const Polyline& run : runs) runArrows(f, run, 40, 6, kCut, 8);
    // Where the tool comes down and where it leaves.
    const Vec2 in = f.toFigure(runs.front().front()), out = f.toFigure(runs.back().back());
    // The lifting point is drawn first and larger, the entry point second and smaller. Where a
    // contour ends at the point it began, both marks fall on one spot and still show as a dot
    // within a ring.
    f.circle(out.x, out.y, 5.5, filled(kRapid, "none"));
    f.circle(in.x, in.y, 3.5, filled(kGood, "none"));
    f.text(x + 20 * 3.0, 40, c.name, title());
    x += 180;
  }
  f.circle(170, 228, 4, filled(kGood, "none"));
  f.text(180, 232, "tool goes down", label(12));
  f.circle(320, 228, 4, filled(kRapid, "none"));
  f.text(330, 232, "tool lifts", label(12));
  return f.svg();
}

std::string leadPositions() {
  Figure f = start(250);
  const Path shape = roundedRectPath(0, 0, 56, 32, 6);
  Tool tool = endMill(6);
  struct Col {
    bool placed;
    const char* name;
  };
  const Col cols[] = {{false, "Lead where the contour starts"}, {true, "Lead placed by hand"}};
  double x = 60;
  for (const Col& c : cols) {
    ProfileParams p = initProfileParams();
    p.cutDepth = 3;
    p.lead.kind = LeadKind::arc;
    p.lead.length = 7;
    // The 1 is the id that profileOf gives to the first shape. The two numbers after it are
    // fractions of the way round the vector, the same ones the handles below are drawn at.
    if (c.placed) p.lead.positions = {LeadPosition{1, 0.3, 0.36}};
    Toolpath tp = profileOf({shape}, tool, p);
    f.setView(3.4, x, 185);
    planVectors(f, {shape});
    const std::vector<Polyline> runs = cutRuns(*tp);
    for (const Polyline& run : runs) f.polyline(run, false, stroke(kCut, 1.6));
    for (const Polyline& run : runs) runArrows(f, run, 45, 10, kCut, 8);
    const Vec2 in = f.toFigure(runs.front().front()), out = f.toFigure(runs.back().back());
    f.circle(in.x, in.y, 4.5, filled(kGood, "none"));
    f.circle(out.x, out.y, 4.5, filled(kRapid, "none"));
    if (c.placed) {
      // The two handles on the vector the positions are edited with.
      const Polyline ring = flattenPath(shape, 0.02);
      // The fractions are turned into lengths along the closed outline. This outline is about 166
      // mm round, so 0.3 and 0.36 lie about 50 and 60 mm from its start. The closing side has to
      // be counted in the length and in the lookup alike, or the handles would slip.
      const double L = polylineLength(ring, true);
      for (double t : {0.3, 0.36}) {
        const Vec2 h = f.toFigure(pointAtLength(ring, t * L, true).point);
        f.rect(h.x - 4, h.y - 4, 8, 8, filled("#ffffff", kSelected, 1, 1.6));
      }
    }
    f.text(x + 28 * 3.4, 36, c.name, title());
    x += 270;
  }
  f.circle(150, 230, 4.5, filled(kGood, "none"));
  f.text(160, 234, "lead in", label(12));
  f.circle(240, 230, 4.5, filled(kRapid, "none"));
  f.text(250, 234, "lead out", label(12));
  f.rect(326, 226, 8, 8, filled("#ffffff", kSelected, 1, 1.6));
  f.text(342, 234, "positions on the vector", label(12));
  return f.svg();
}

std::string tabs() {
  Figure f = start(300);
  const Path shape = roundedRectPath(0, 0, 60, 36, 5);
  Tool tool = endMill(6, 4);
  ProfileParams p = initProfileParams();
  p.cutDepth = 6;
  p.passDepth = 4;
  p.tabs.enabled = true;
  p.tabs.count = 4;
  p.tabs.length = 8;
  p.tabs.height = 2.5;
  p.tabs.ramped = true;
  Toolpath tp = profileOf({shape}, tool, p);
  // Heights from the material top: the floor is at -6 and the tab tops at -6 + 2.5 = -3.5. Both
  // the view from above and the unrolled one mark the tabs by these two values.
  const double floor = -p.cutDepth, top = floor + p.tabs.height;
  // From above: the part, its cut and where the tabs hold it.
  f.setView(3.6, 36, 230);
  f.path(shape, filled(kStock, kStockEdge, 1, 1));
  planMoves(f, *tp, {kCut, 1.4, false, 1});
  for (const Piece& q : pieces(*tp)) {
    if (q.kind == MoveKind::rapid) continue;
    // A piece is marked when both its ends lie above the floor and none is above the tab top, here
    // between -6 and -3.5. A piece that touches the floor at either end keeps the colour of the
    // cut.
    if (std::min(q.a.z, q.b.z) > floor + 1e-4 && std::max(q.a.z, q.b.z) <= top + 1e-4)
      f.polyline({{q.a.x, q.a.y}, {q.b.x, q.b.y}}, false, stroke(kSelected, 5));
  }
  f.text(36 + 30 * 3.6, 34, "From above", title());
  // From the side: the last pass unrolled.
  const Unrolled last = unrolledFrom(*tp, top);
  // With nothing unrolled the length falls back to 1, so the scale below doesn't divide by zero.
  // Otherwise the last distance is stretched to fill exactly 280 units, whatever the contour's
  // length.
  const double len = last.pts.empty() ? 1 : last.pts.back().x;
  Map m{280 / len, 12, 300, 110};
  f.rect(300, 110, 280, 6 * 12 + 10, filled(kStock, kStockEdge, 0.6, 1));
  drawUnrolled(f, last, m, kCut, 1.8);
  for (size_t i = 0; i + 1 < last.pts.size(); ++i)
    if (last.pts[i].y > floor + 1e-4 && last.pts[i + 1].y > floor + 1e-4 && last.pts[i].y < top + 1e-4)
      figLine(f, {m.at(last.pts[i]), m.at(last.pts[i + 1])}, false, stroke(kSelected, 3));
  f.text(440, 34, "The last pass unrolled", title());
  f.text(440, 52, "depth drawn 4 \u00d7 larger", muted("middle"));
  dimV(f, 590, m.at(0, floor).y, m.at(0, top).y, "", "end");
  f.text(440, 230, std::to_string(p.tabs.count) + " tabs, " + mm(p.tabs.length) + " long, " + mm(p.tabs.height) +
                       " high", muted("middle"));
  legend(f, 330, 282, {{"cut", kCut, ""}, {"over a tab", kSelected, ""}});
  return f.svg();
}

// The slot of each cutting level as a section: one rectangle the tool's width per level.
void slotSection(Figure& f, double cx, double top, double k, double toolD, const std::vector<double>& levels,
                 const std::string& colour) {
  double prev = 0;
  int n = 1;
  for (double z : levels) {
    f.rect(cx - toolD / 2 * k, top - prev * k, toolD * k, (prev - z) * k, filled("#ffffff", colour, 1, 1.2));
    f.text(cx, top - z * k - 4, std::to_string(n++), label(12, colour, "middle"));
    prev = z;
  }
}

std::string depths() {
  Figure f = start(300);
  Tool tool = endMill(6, 2);
  ProfileParams p = initProfileParams();
  p.startDepth = 3;
  p.cutDepth = 9;
  p.passDepth = 2;
  Toolpath tp = profileOf({rectPath(0, 0, 30, 30)}, tool, p);
  // The levels come from the computed toolpath, so the passes drawn are the ones the operation
  // chose and not a division made here.
  const std::vector<double> levels = cutLevels(*tp);
  const double k = 14, top = 60, cx = 300;
  stockBlock(f, 60, top, 480, 14 * k);
  // Material already gone down to the start depth.
  f.rect(cx - 70, top - 1, 140, p.startDepth * k + 1, filled("#ffffff", "none"));
  // The first pass starts from the start depth of -3, not from the surface, so its rectangle is as
  // high as what the tool really removes.
  double prev = -p.startDepth;
  int n = 1;
  for (double z : levels) {
    f.rect(cx - tool->diameter / 2 * k, top - prev * k, tool->diameter * k, (prev - z) * k,
           filled("#dbe7fb", kCut, 1, 1.2));
    f.text(cx, top - z * k - 6, "pass " + std::to_string(n++), label(12, kCut, "middle"));
    prev = z;
  }
  f.line(40, top, 560, top, stroke(kStockEdge, 1.2));
  f.text(64, top - 8, "material top", muted());
  // The lower end of the cut is read from the deepest computed level, so the dimension line meets
  // the bottom of the last pass. This needs at least one level.
  const double startY = top + p.startDepth * k, endY = top - levels.back() * k;
  f.line(cx + 70, startY, 410, startY, stroke(kMuted, 0.8, "3 3"));
  f.line(195, endY, cx - tool->diameter / 2 * k, endY, stroke(kMuted, 0.8, "3 3"));
  dimV(f, 400, top, startY, "Start depth " + mm(p.startDepth));
  dimV(f, 200, top, endY, "Cut depth " + mm(p.cutDepth), "end");
  f.text(60, 285, "Passes no deeper than the pass depth (" + mm(p.passDepth) + ") between the two.", muted());
  return f.svg();
}

std::string passes() {
  Figure f = start(300);
  Tool tool = endMill(6, 2.5);
  struct Col {
    const char* name;
    const char* note;
    PassSettings passes;
    double pass;
  };
  const Col cols[] = {
      {"Pass depth", "2.5 mm at most", newPassSettings(PassMode::depth, 0, 0, {}), 2.5},
      {"Number of passes", "3 even passes", newPassSettings(PassMode::count, 3, 0, {}), 2.5},
      {"Depths by hand", "2, 5, 7.5, 8", newPassSettings(PassMode::list, 0, 0, {2, 5, 7.5, 8}), 2.5},
      {"Last pass", "0.5 mm finish", newPassSettings(PassMode::depth, 0, 0.5, {}), 2.5},
  };
  const double k = 18, top = 70;
  double cx = 85;
  for (const Col& c : cols) {
    ProfileParams p = initProfileParams();
    p.cutDepth = 8;
    p.passDepth = c.pass;
    p.passes = c.passes;
    Toolpath tp = profileOf({rectPath(0, 0, 30, 30)}, tool, p);
    // Each column runs the operation with its own pass settings over the same 8 mm and then reads
    // the levels back, so the four pictures differ only by what the settings did.
    std::vector<double> levels = cutLevels(*tp);
    stockBlock(f, cx - 55, top, 110, 9.5 * k);
    double prev = 0, lastText = -1e9;
    for (double z : levels) {
      // Depths are to scale at 18 units a millimetre but the width is not: the slot is drawn 30
      // units wide so that the depth figures fit beside it.
      f.rect(cx - 3 * 5, top - prev * k, 30, (prev - z) * k, filled("#dbe7fb", kCut, 1, 1.2));
      f.line(cx + 15, top - z * k, cx + 30, top - z * k, stroke(kMuted, 0.8, "3 3"));
      // Labels are kept at least 14 units apart so that close passes stay readable. Levels of 7.5
      // and 8 mm would put their text at 209 and 218; the second is moved down to 209 + 14 = 223.
      const double ty = std::max(top - z * k + 4, lastText + 14);
      f.text(cx + 33, ty, mm(-z).substr(0, mm(-z).size() - 3), label(12, kMuted));
      lastText = ty;
      prev = z;
    }
    f.text(cx, 30, c.name, title());
    f.text(cx, 48, c.note, muted("middle"));
    cx += 143;
  }
  f.text(300, 282, "The same 8 mm cut in passes, depths in mm below the material top", muted("middle"));
  return f.svg();
}

std::vector<Toolpath> pocketOf(const std::vector<Path>& shapes, const Tool& tool, const PocketParams& p) {
  return pocketOp(shapes, tool, p, setupFor(), "Pocket");
}

PocketParams pocketParams(PocketStrategy strategy, double depth = 3) {
  PocketParams p = initPocketParams();
  p.strategy = strategy;
  p.cutDepth = depth;
  // The pass depth is set to the whole depth, so a pocket is cut in one pass and seen from above
  // its lines don't lie on top of each other. linkMoves puts a smaller pass depth back.
  p.passDepth = depth;
  return p;
}

// The area the tool sweeps, as a wide light stroke under its centre line.
void sweptBand(Figure& f, const ToolpathData& tp, double diameter, double k, const std::string& colour = "#bcd3f5") {
  for (const Polyline& run : cutRuns(tp)) f.polyline(run, false, stroke(colour, diameter * k));
  // The flat ends of the stroke are rounded off with a circle of the tool's diameter at each end
  // of a run, as a round tool leaves them. k has to be the scale of the current view, because both
  // sizes are in figure units.
  for (const Polyline& run : cutRuns(tp))
    for (const Vec2& v : {run.front(), run.back()}) {
      const Vec2 q = f.toFigure(v);
      f.circle(q.x, q.y, diameter * k / 2, filled(colour, "none"));
    }
}

std::vector<Path> pocketShapes() {
  return {roundedRectPath(0, 0, 50, 32, 7), circlePath(33, 16, 6)};
}

std::string pocketStrategy() {
  Figure f = start(220);
  Tool tool = endMill(6);
  tool->stepover = 2.4;
  struct Col {
    PocketStrategy s;
    const char* name;
  };
  const Col cols[] = {{PocketStrategy::offset, "Offset"}, {PocketStrategy::raster, "Raster"}, {PocketStrategy::adaptive, "Adaptive"}};
  double x = 40;
  for (const Col& c : cols) {
    PocketParams p = pocketParams(c.s);
    // This changes the one tool record all columns use. It doesn't disturb the others, since
    // adaptive is the last column and the earlier ones are already computed and drawn.
    if (c.s == PocketStrategy::adaptive) tool->stepover = 1.5;
    std::vector<Toolpath> tps = pocketOf(pocketShapes(), tool, p);
    f.setView(3.0, x, 176);
    for (const Toolpath& tp : tps) planMoves(f, *tp, {kCut, 1.1, true, 1});
    planVectors(f, pocketShapes());
    f.text(x + 25 * 3, 40, c.name, title());
    x += 185;
  }
  legend(f, 190, 206, {{"cut", kCut, ""}, {"move in the air", kRapid, "4 3"}});
  return f.svg();
}

std::string stepover() {
  Figure f = start(250);
  Tool tool = endMill(6);
  tool->stepover = 2.4;
  const std::vector<Path> shapes = {roundedRectPath(0, 0, 50, 30, 7)};
  std::vector<Toolpath> tps = pocketOf(shapes, tool, pocketParams(PocketStrategy::offset));
  const double k = 4.6;
  f.setView(k, 40, 200);
  f.path(shapes[0], filled(kStock, kStockEdge, 1, 1));
  // The swept area is drawn under the centre lines, which are drawn under the vector, so the thin
  // lines stay visible on the broad band.
  sweptBand(f, *tps.back(), tool->diameter, k, "#dbe7fb");
  planMoves(f, *tps.back(), {kCut, 1.2, false, 1});
  planVectors(f, shapes);
  // Where the rings cross the middle line: their spacing is the stepover.
  std::vector<double> xs;
  for (const Piece& q : pieces(*tps.back())) {
    // The line y = 15 is the middle of the 30 mm high shape. A piece with both ends on the same
    // side of it is passed over, and so is a level one, which would lead to a division by zero.
    // The rest are cut with the line by interpolation.
    if (q.kind == MoveKind::rapid || (q.a.y - 15) * (q.b.y - 15) > 0 || std::abs(q.b.y - q.a.y) < 1e-9) continue;
    const double t = (15 - q.a.y) / (q.b.y - q.a.y);
    const double x = q.a.x + t * (q.b.x - q.a.x);
    // Only crossings at the left end are kept. Sorted, the first belongs to the outermost ring and
    // the second to the next one in. Rings at 3 and 5.4 mm, for example, give the 2.4 mm between
    // them.
    if (x < 20) xs.push_back(x);
  }
  std::sort(xs.begin(), xs.end());
  // Where two pieces meet exactly on the middle line both report the same crossing. Merging values
  // closer than a thousandth of a millimetre stops that pair from being read as a stepover of
  // zero.
  xs.erase(std::unique(xs.begin(), xs.end(), [](double a, double b) { return std::abs(a - b) < 1e-3; }), xs.end());
  if (xs.size() >= 2) {
    toolTop(f, {xs[0], 15}, 3);
    toolTop(f, {xs[1], 15}, 3, kCut);
    const Vec2 a = f.toFigure({xs[0], 15}), b = f.toFigure({xs[1], 15});
    f.line(a.x, a.y, a.x, 232, stroke(kMuted, 0.8, "3 3"));
    f.line(b.x, b.y, b.x, 232, stroke(kMuted, 0.8, "3 3"));
    f.arrow(a.x - 24, 226, a.x, 226, stroke(kMuted, 1), 6);
    f.arrow(b.x + 24, 226, b.x, 226, stroke(kMuted, 1), 6);
    f.text(b.x + 28, 230, "stepover " + mm(xs[1] - xs[0]), muted());
  }
  f.text(320, 82, "The stepover is how far each", label(13));
  f.text(320, 100, "pass moves over from the last:", label(13));
  f.text(320, 126, "here " + mm(tool->stepover) + " with a " + mm(tool->diameter) + " tool,", label(12, kMuted));
  f.text(320, 144, "so each pass overlaps the last by", label(12, kMuted));
  // The overlap is what is left of the diameter, 6 - 2.4 = 3.6 mm, and the percentage is 100 * 2.4
  // / 6 = 40. Both follow the tool, so the text stays right if the stepover is changed.
  f.text(320, 160, mm(tool->diameter - tool->stepover) + " (" +
                       std::to_string(static_cast<int>(std::lround(100 * tool->stepover / tool->diameter))) +
                       " % stepover).", label(12, kMuted));
  return f.svg();
}

std::string pocketClear() {
  Figure f = start(240);
  Tool small = endMill(3);
  small->stepover = 1.2;
  PocketParams p = pocketParams(PocketStrategy::offset);
  Tool big = endMill(12);
  big->stepover = 5;
  p.clearanceTool = big;
  const std::vector<Path> shapes = {pathFromPoints({{0, 0}, {60, 0}, {60, 14}, {24, 14}, {24, 34}, {0, 34}}, true)};
  std::vector<Toolpath> tps = pocketOf(shapes, small, p);
  const double k = 3.6;
  f.setView(k, 40, 200);
  f.path(shapes[0], filled(kStock, kStockEdge, 1, 1));
  // The first toolpath is drawn as the clearance tool's and the second as the pocket tool's, each
  // with its own diameter. Should the operation return fewer than two, the shape is drawn alone.
  if (tps.size() >= 2) {
    sweptBand(f, *tps[0], big->diameter, k, "#e4dbfb");
    sweptBand(f, *tps[1], small->diameter, k, "#cfe0fa");
    planMoves(f, *tps[0], {kSecond, 1.3, false, 1});
    planMoves(f, *tps[1], {kCut, 1.1, false, 1});
  }
  planVectors(f, shapes);
  f.text(300, 70, "1. The clearance tool (" + mm(big->diameter) + ")", label(13, kSecond, "start", true));
  f.text(300, 88, "clears the bulk fast in its own toolpath.", label(12, kMuted));
  f.text(300, 124, "2. The pocket's tool (" + mm(small->diameter) + ")", label(13, kCut, "start", true));
  f.text(300, 142, "cuts only what the big tool could not", label(12, kMuted));
  f.text(300, 158, "reach: the walls, corners and narrow parts.", label(12, kMuted));
  return f.svg();
}

std::string rasterAngle() {
  Figure f = start(230);
  Tool tool = endMill(6);
  tool->stepover = 3;
  double x = 40;
  for (double angle : {0.0, 45.0, 90.0}) {
    PocketParams p = pocketParams(PocketStrategy::raster);
    p.rasterAngle = angle;
    p.profilePass = ProfilePassOrder::last;
    const std::vector<Path> shapes = {roundedRectPath(0, 0, 48, 32, 6)};
    std::vector<Toolpath> tps = pocketOf(shapes, tool, p);
    f.setView(3.1, x, 180);
    planMoves(f, *tps.back(), {kCut, 1.1, true, 1});
    planVectors(f, shapes);
    // The angle against the X axis.
    const Vec2 o = f.toFigure({-4, -8});
    const double a = angle * M_PI / 180;
    f.line(o.x, o.y, o.x + 30, o.y, stroke(kMuted, 1));
    f.arrow(o.x, o.y, o.x + 26 * std::cos(a), o.y - 26 * std::sin(a), stroke(kSelected, 1.6), 6);
    f.text(x + 24 * 3.1, 40, "Raster angle " + std::to_string(static_cast<int>(angle)) + "\u00b0", title());
    x += 185;
  }
  return f.svg();
}

std::string rasterStart() {
  Figure f = start(260);
  Tool tool = endMill(6);
  tool->stepover = 3;
  double x = 70;
  for (double angle : {0.0, 90.0}) {
    PocketParams p = pocketParams(PocketStrategy::raster);
    p.rasterAngle = angle;
    p.profilePass = ProfilePassOrder::none;
    const std::vector<Path> shapes = {roundedRectPath(0, 0, 48, 32, 6)};
    std::vector<Toolpath> tps = pocketOf(shapes, tool, p);
    f.setView(3.3, x, 205);
    // The whole toolpath is drawn pale first, so that the first line, drawn afterwards in a strong
    // colour, stands out from it.
    planMoves(f, *tps.back(), {"#9dbbea", 1.1, false, 1});
    planVectors(f, shapes);
    const std::vector<Polyline> runs = cutRuns(*tps.back());
    if (!runs.empty()) {
      // The first line, and the way the next ones follow.
      Polyline first;
      for (const Vec2& v : runs.front()) {
        // The line ends where the way turns off its first direction.
        if (first.size() >= 2 && dot(normalized(v - first.back()), normalized(first[1] - first[0])) < 0.8) break;
        first.push_back(v);
      }
      f.polyline(first, false, stroke(kSelected, 2.6));
      runArrows(f, first, 30, 16, kSelected, 11);
      const Vec2 s0 = f.toFigure(first.front());
      f.circle(s0.x, s0.y, 5, filled(kGood, "none"));
    }
    const Vec2 c = f.toFigure({24, 16});
    const double a = angle * M_PI / 180;
    // At 0 degrees this is (0, 1) and the arrow points up the page; at 90 degrees it is (1, 0) and
    // the arrow points to the right. The y part is subtracted below to fit the page's downward
    // axis.
    const Vec2 n{std::sin(a), std::cos(a)};  // across the lines in the figure, away from the first one
    f.arrow(c.x - n.x * 20, c.y + n.y * 20, c.x + n.x * 22, c.y - n.y * 22, stroke(kInk, 1.6), 8);
    f.text(x + 24 * 3.3, 38, "Raster angle " + std::to_string(static_cast<int>(angle)) + "\u00b0", title());
    x += 270;
  }
  f.circle(136, 243, 5, filled(kGood, "none"));
  f.text(146, 247, "start", label(12));
  f.line(196, 243, 218, 243, stroke(kSelected, 2.6));
  f.text(224, 247, "first line", label(12));
  f.arrow(300, 243, 322, 243, stroke(kInk, 1.6), 7);
  f.text(330, 247, "the lines step across", label(12));
  return f.svg();
}

std::string profilePass() {
  Figure f = start(240);
  Tool tool = endMill(8);
  tool->stepover = 5;
  struct Col {
    ProfilePassOrder order;
    const char* name;
    const char* note;
  };
  const Col cols[] = {{ProfilePassOrder::none, "None", "ridges left on the wall"},
                      {ProfilePassOrder::first, "First", "wall cut, then the lines"},
                      {ProfilePassOrder::last, "Last", "lines, then the wall"}};
  double x = 30;
  const std::vector<Path> shapes = {ellipsePath(26, 17, 26, 17)};
  for (const Col& c : cols) {
    PocketParams p = pocketParams(PocketStrategy::raster);
    p.profilePass = c.order;
    std::vector<Toolpath> tps = pocketOf(shapes, tool, p);
    const double k = 3.3;
    f.setView(k, x, 180);
    f.path(shapes[0], filled(kStock, kStockEdge, 1, 1));
    // The band shows what the tool reaches over the stock colour beneath it, so any stock that
    // remains visible along the ellipse is the ridge that the missing wall pass leaves.
    sweptBand(f, *tps.back(), tool->diameter, k, "#dbe7fb");
    planMoves(f, *tps.back(), {kCut, 1.1, false, 1});
    planVectors(f, shapes);
    f.text(x + 26 * k, 40, c.name, title());
    f.text(x + 26 * k, 210, c.note, muted("middle"));
    x += 190;
  }
  return f.svg();
}

std::string adaptive() {
  Figure f = start(250);
  Tool tool = endMill(6);
  tool->stepover = 0.9;
  PocketParams p = pocketParams(PocketStrategy::adaptive);
  const std::vector<Path> shapes = {roundedRectPath(0, 0, 56, 36, 8), circlePath(38, 18, 6)};
  std::vector<Toolpath> tps = pocketOf(shapes, tool, p);
  const double k = 3.8;
  f.setView(k, 30, 215);
  f.path(shapes[0], filled(kStock, kStockEdge, 1, 1));
  // The island is filled over the pocket's area in another shade, since the material there stays.
  f.path(shapes[1], filled("#f4ead6", kStockEdge, 1, 1));
  planMoves(f, *tps.back(), {kCut, 0.9, true, 1});
  planVectors(f, shapes);
  f.text(300, 70, "Adaptive clearing keeps the tool's", label(13));
  f.text(300, 88, "bite no wider than the stepover,", label(13));
  f.text(300, 106, "so it can cut deep and fast without", label(13));
  f.text(300, 124, "overloading the tool.", label(13));
  f.text(300, 152, "Stepover " + mm(tool->stepover) + " with a " + mm(tool->diameter) + " tool", label(12, kMuted));
  legend(f, 300, 200, {{"cut", kCut, ""}, {"move in the air", kRapid, "4 3"}});
  return f.svg();
}

// A closed ring approximating a circle.
Polyline circleRing(Vec2 c, double r, int n = 72) {
  // The last point stops one step short of the first, so the ring must be drawn or used as closed.
  // A repeated end point would add a side of zero length.
  Polyline out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return out;
}

std::string adaptiveLoad() {
  Figure f = start(305);
  const double r = 3, k = 9;
  struct Col {
    const char* name;
    const char* note;
    Polygons material;
    Vec2 tool;
  };
  // Offset rings: where the ring meets an inside corner of the material, the tool bites into two walls.
  const Polygons cornerMat = differencePolygons({{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}},
                                                {{{-10, -10}, {4.6, -10}, {4.6, 4.6}, {-10, 4.6}}});
  // Adaptive: the tool runs along the material taking a thin bite.
  const Polygons wallMat = {{{-10, 4.6}, {10, 4.6}, {10, 10}, {-10, 10}}};
  // The tool's centre is placed by how deep its edge should bite. In the corner 4.6 + 2.4 - 3 = 4
  // puts the edge at 7, which is 2.4 mm into both walls. In the second column 4.6 + 0.6 - 3 = 2.2
  // puts it at 5.2, just 0.6 mm into one wall.
  const Col cols[] = {{"Offset rings", "in a corner the bite grows", cornerMat, {4.6 + 2.4 - r, 4.6 + 2.4 - r}},
                      {"Adaptive", "the bite stays near the stepover", wallMat, {0, 4.6 + 0.6 - r}}};
  double x = 150;
  for (const Col& c : cols) {
    f.setView(k, x, 178);
    f.polyline({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, true, stroke(kMuted, 0.8, "3 3"));
    for (const Polyline& ring : c.material) f.polyline(ring, true, filled(kStock, kStockEdge, 1, 1));
    // The tool and the arc of its edge in the material.
    const Polyline disk = circleRing(c.tool, r, 180);
    f.polyline(disk, true, filled(kTool, kInk, 0.5, 1));
    // The bite is the real overlap of the tool's circle with the material, so its growth in the
    // corner follows from the geometry and isn't drawn by hand.
    const Polygons bite = intersectPolygons({disk}, c.material);
    for (const Polyline& ring : bite) f.polyline(ring, true, filled(kSelected, kSelected, 0.55, 1));
    const Vec2 q = f.toFigure(c.tool);
    spinArrow(f, q.x, q.y, 8);
    f.text(x, 40, c.name, title());
    f.text(x, 62, c.note, muted("middle"));
    x += 300;
  }
  legend(f, 170, 290, {{"material", kStockEdge, ""}, {"where the tool cuts", kSelected, ""}});
  return f.svg();
}

std::string linkMoves() {
  Figure f = start(320);
  Tool tool = endMill(6);
  tool->stepover = 3;
  PocketParams p = pocketParams(PocketStrategy::raster, 6);
  p.passDepth = 3;
  p.profilePass = ProfilePassOrder::none;
  const std::vector<Path> shapes = {roundedRectPath(0, 0, 50, 30, 5), circlePath(25, 15, 7)};
  std::vector<Toolpath> tps = pocketOf(shapes, tool, p);
  // Two separate copies are taken, because the optimisation changes the toolpath it is given and
  // the drawing needs the state before it as well.
  ToolpathData before = *tps.back();
  ToolpathData after = *tps.back();
  optimiseToolpath(after, PathOpt{}, 0);
  double x = 30;
  for (const ToolpathData* tp : {&before, &after}) {
    f.setView(2.9, x, 140);
    // The plan has to come before the unrolled view: drawUnrolled goes through figLine, which
    // resets the view. The next column sets its own view again at the top of the loop.
    planVectors(f, shapes, 1.2);
    planMoves(f, *tp, {kCut, 1.1, true, 1});
    Unrolled u = unroll(*tp);
    const double len = u.pts.empty() ? 1 : u.pts.back().x;
    Map m{250 / len, 7, x, 215};
    f.rect(x, 215, 250, 6 * 7 + 10, filled(kStock, kStockEdge, 0.6, 1));
    drawUnrolled(f, u, m, kCut, 1.1);
    // The line is placed with the same Map as the moves. At 7 units a millimetre a height of 5 mm
    // lies 35 units above the material top.
    f.line(x, m.at(0, tp->safeZ).y, x + 250, m.at(0, tp->safeZ).y, stroke(kMuted, 0.8, "2 3"));
    f.text(x + 2, m.at(0, tp->safeZ).y - 4, "safe Z", label(12, kMuted));
    f.text(x + 125, 34, tp == &before ? "Every link at safe Z" : "Links kept low or down", title());
    x += 300;
  }
  f.text(30, 290, "Below: the same moves unrolled, depth drawn larger.", muted());
  legend(f, 360, 310, {{"cut", kCut, ""}, {"move in the air", kRapid, "4 3"}});
  return f.svg();
}

// --- sections of what the tools leave -------------------------------------------------------

// One toolpath and the tool that cuts it.
struct Cutter {
  // Both pointers only refer to objects held elsewhere, so the toolpaths and tools must live as
  // long as the Cutter list that names them.
  const ToolpathData* tp;
  const ToolData* tool;
};

// The height of the material along the straight line a -> b after the toolpaths (top 0): at each
// sample the lowest the cutter's surface reached, from tip positions every quarter millimetre.
std::vector<double> carveSection(const std::vector<Cutter>& cutters, Vec2 a, Vec2 b, int samples, double top = 0) {
  // There is one height more than samples, as both ends of the line are included, and all start at
  // the uncut top. At least one sample and two different end points are needed, for the division
  // and for the direction.
  std::vector<double> h(static_cast<size_t>(samples) + 1, top);
  std::vector<Vec2> at;
  for (int i = 0; i <= samples; ++i) at.push_back(lerp(a, b, static_cast<double>(i) / samples));
  const Vec2 d = normalized(b - a);
  for (const Cutter& c : cutters) {
    const double reach = toolRadius(*c.tool) + 0.01;
    for (const Piece& q : pieces(*c.tp)) {
      if (q.kind == MoveKind::rapid) continue;
      const double len = std::hypot(q.b.x - q.a.x, q.b.y - q.a.y, q.b.z - q.a.z);
      // The number of steps comes from the length in space, so a plunge is divided as finely as a
      // level move. A piece without length still gives one step.
      const int n = std::max(1, static_cast<int>(std::ceil(len / 0.25)));
      for (int j = 0; j <= n; ++j) {
        const double t = static_cast<double>(j) / n;
        const Vec3 p = q.a + (q.b - q.a) * t;
        if (p.z >= top) continue;
        // Only tip positions near the line can reach it.
        const Vec2 rel = Vec2{p.x, p.y} - a;
        // The cross product with the unit direction is the distance of the tip from the line. Tips
        // farther away than the tool's radius are dropped here, before the loop over all the
        // samples.
        const double across = std::abs(cross(d, rel));
        if (across > reach) continue;
        for (size_t i = 0; i < at.size(); ++i) {
          const double r = dist(at[i], {p.x, p.y});
          if (r > reach) continue;
          // The cutter's surface at distance r from its axis stands above the tip by its profile
          // height. With the tip of a 90 degree V-bit at -3, a sample 2 mm from the axis is cut to
          // -3 + 2 = -1. Heights that aren't finite are ignored, and the lowest value found is
          // kept.
          const double z = p.z + toolHeightAt(*c.tool, r);
          if (std::isfinite(z)) h[i] = std::min(h[i], z);
        }
      }
    }
  }
  return h;
}

// The material of a section, its top cut down to the heights (figure map: x along the line, z up).
void drawSection(Figure& f, const Map& m, double x0, double x1, const std::vector<double>& h, double bottom,
                 const std::string& fill = kStock) {
  std::vector<Vec2> pts;
  const size_t n = h.size();
  for (size_t i = 0; i < n; ++i) {
    // The heights are spread evenly from x0 to x1, so these must be the same limits the section
    // was carved along. At least two heights are needed for the division by n - 1.
    const Vec2 q = m.at(x0 + (x1 - x0) * static_cast<double>(i) / (n - 1), h[i]);
    pts.push_back({std::round(q.x * 10) / 10, std::round(q.y * 10) / 10});
  }
  // The heights run from left to right, so the lower right corner has to come before the lower
  // left one for the outline not to cross itself.
  pts.push_back(m.at(x1, bottom));
  pts.push_back(m.at(x0, bottom));
  f.polygon(pts, filled(fill, kStockEdge, 1, 1.2));
}

std::string allowance() {
  Figure f = start(260);
  Tool tool = endMill(6, 6);
  double x = 40;
  for (double allow : {0.0, 1.5}) {
    ProfileParams p = initProfileParams();
    p.cutDepth = 6;
    p.passDepth = 6;
    p.allowance = allow;
    const Path shape = rectPath(0, 0, 40, 40);
    Toolpath tp = profileOf({shape}, tool, p);
    const double k = 12;
    // The origin is moved 12 mm to the right, so the section's left end at x = -12 falls on the
    // column's left edge and the vector at x = 0 lies inside the picture.
    Map m{k, k, x + 12 * k, 90};
    // The section crosses the left side of the 40 mm square at half its height, well away from the
    // corners.
    const std::vector<double> h = carveSection({{tp.get(), tool.get()}}, {-12, 20}, {8, 20}, 200);
    drawSection(f, m, -12, 8, h, -9);
    // The vector's line and the tool at its place.
    f.line(m.at(0, 0).x, 64, m.at(0, 0).x, m.at(0, -9).y, stroke(kVector, 1.4, "5 3"));
    // The tool runs outside the line, its centre one radius plus the allowance away. With 1.5 mm
    // left the centre is at -4.5 and the edge of the slot at -1.5.
    const double cx = -toolRadius(*tool) - allow;
    toolGhost(f, *tool, m.at(cx, 0).x, m.at(0, -6).y, k, 8.5);
    if (allow > 0) {
      f.rect(m.at(-allow, 0).x, m.at(0, 0).y, allow * k, 6 * k, filled(kSelected, "none", 0.35));
      f.text(m.at(0, 0).x + 6, 60, mm(allow) + " left", label(12, kSelected));
    } else {
      f.text(m.at(0, 0).x + 6, 60, "the vector", label(12, kInk));
    }
    f.text(x + 120, 32, allow > 0 ? "Allowance " + mm(allow) : "No allowance", title());
    x += 280;
  }
  f.text(300, 238, "A section through the wall of an outside Profile", muted("middle"));
  return f.svg();
}

std::string finishPass() {
  Figure f = start(280);
  Tool tool = endMill(6, 3);
  ProfileParams p = initProfileParams();
  p.cutDepth = 9;
  p.passDepth = 3;
  p.finish.enabled = true;
  p.finish.allowance = 0.5;
  const Path shape = rectPath(0, 0, 40, 40);
  Toolpath tp = profileOf({shape}, tool, p);
  // The roughing and the finishing run, told apart by how far from the line they cut.
  std::vector<std::pair<double, double>> levels;  // (distance of the tool's edge from the line, z)
  for (const Piece& q : pieces(*tp)) {
    if (q.kind != MoveKind::feed || std::abs(q.a.z - q.b.z) > 1e-6 || std::abs(q.a.x - q.b.x) > 1e-6) continue;
    // Keeps only the straight pieces along the left side that cross y = 20, the line the section
    // is taken on. Upright level pieces were chosen just above, so each one stands for a pass seen
    // end on.
    if (q.a.x > 0 || std::min(q.a.y, q.b.y) > 20 || std::max(q.a.y, q.b.y) < 20) continue;
    // A centre at x = -3.5 gives 3.5 - 3 = 0.5, the allowance left by a rough pass. A centre at -3
    // gives 0, the finishing pass. That distance alone tells the two apart below.
    const double edge = -q.a.x - toolRadius(*tool);
    bool seen = false;
    for (auto& l : levels) seen = seen || (std::abs(l.first - edge) < 1e-4 && std::abs(l.second - q.a.z) < 1e-4);
    if (!seen) levels.push_back({edge, q.a.z});
  }
  const double k = 16;
  Map m{k, k, 400, 60};
  const std::vector<double> h = carveSection({{tp.get(), tool.get()}}, {-10, 20}, {10, 20}, 240);
  drawSection(f, m, -10, 10, h, -12);
  f.line(m.at(0, 0).x, 44, m.at(0, 0).x, m.at(0, -12).y, stroke(kVector, 1.4, "5 3"));
  for (const auto& l : levels) {
    const bool finish = l.first < 1e-3;
    const double x0 = -l.first - 2 * toolRadius(*tool);
    // The slot starts one diameter to the left of the tool's inner edge. A finishing pass is drawn
    // 9 mm high and a rough one 3 mm, which repeat the cut depth and pass depth set above and must
    // be changed with them.
    f.rect(m.at(x0, 0).x, m.at(0, l.second + (finish ? 9 : 3)).y, 2 * toolRadius(*tool) * k, (finish ? 9 : 3) * k,
           filled("none", finish ? kSelected : kCut, 1, finish ? 2 : 1.2));
  }
  f.text(40, 84, "Rough passes stop", label(13, kCut, "start", true));
  f.text(40, 102, mm(p.finish.allowance) + " from the line,", label(12, kMuted));
  f.text(40, 146, "then one finishing pass", label(13, kSelected, "start", true));
  f.text(40, 164, "takes the wall to the line", label(12, kMuted));
  f.text(40, 180, "at full depth.", label(12, kMuted));
  f.text(m.at(0, 0).x + 6, 40, "vector", label(12));
  return f.svg();
}

std::string spoilboard() {
  Figure f = start(285);
  Tool tool = endMill(6, 5);
  const double thickness = 12, extra = 1;
  double x = 40;
  for (int mode = 0; mode < 2; ++mode) {
    ProfileParams p = initProfileParams();
    p.cutDepth = thickness + extra;
    p.passDepth = 5;
    Toolpath tp = profileOf({rectPath(0, 0, 40, 40)}, tool, p, -thickness);
    // The second column takes the toolpath that goes 13 mm deep and limits it to the material's
    // bottom at -12, changing it in place. It has to happen before the section is carved.
    if (mode == 1) clampToFloor(*tp, -thickness);
    const double k = 11;
    Map m{k, k, x + 14 * k, 66};
    const std::vector<double> h = carveSection({{tp.get(), tool.get()}}, {-14, 20}, {8, 20}, 220, 0);
    // The material above the bed, the spoilboard below it: both cut where the tool went.
    std::vector<double> mat, board;
    for (double v : h) {
      // One set of heights is split at the material's bottom. Where the tool reached -13, the
      // material gets -12, so nothing of it is left there, and the board gets -13. Where nothing
      // was cut they get 0 and -12, a full block on an untouched board.
      mat.push_back(std::max(v, -thickness));
      board.push_back(std::min(v, -thickness));
    }
    drawSection(f, m, -14, 8, board, -thickness - 4, "#cfc6b4");
    drawSection(f, m, -14, 8, mat, -thickness);
    f.rect(m.at(-14, 0).x, m.at(0, -thickness).y, 22 * k, 1, filled(kStockEdge, "none"));
    // The depth comes from the carved section, so the tool's drawn place and the number in the
    // text show what the toolpath did and not what was asked for.
    const double deepest = *std::min_element(h.begin(), h.end());
    toolGhost(f, *tool, m.at(-toolRadius(*tool), 0).x, m.at(0, deepest).y, k, 14);
    f.text(m.at(-14, 0).x, m.at(0, -thickness - 2).y + 4, "spoilboard", label(12, "#6b6150"));
    f.text(x + 120, 30, mode == 0 ? "Cut: into the spoilboard" : "Stop: at the material bottom", title());
    f.text(x + 120, 266, mode == 0 ? "the tool goes " + mm(-deepest - thickness) + " below the material"
                                   : "the cut ends at the bottom, " + mm(-deepest) + " deep",
           muted("middle"));
    x += 280;
  }
  return f.svg();
}

std::string peck() {
  Figure f = start(290);
  Tool drill = makeTool("Drill", ToolKind::drill, 6, 3, 1);
  drill->includedAngle = 118;
  DrillParams p = initDrillParams();
  p.cutDepth = 12;
  p.peckDepth = 3;
  p.retractGap = 1;
  Toolpath tp = drillOp({circlePath(0, 0, 3)}, drill, p, setupFor(), "Drill");
  // The hole's section and the drill in it.
  const double k = 12;
  Map m{k, k, 110, 70};
  stockBlock(f, 40, 70, 140, 16 * k);
  f.rect(110 - 3 * k, 70, 6 * k, 12 * k, filled("#ffffff", kStockEdge, 1, 1));
  toolSide(f, *drill, 110, m.at(0, -12).y, k, 14, 0.6);
  // The drill's height against the travel up and down.
  std::vector<Vec2> pts;
  std::vector<MoveKind> kinds;
  double s = 0;
  bool on = false;
  for (const Piece& q : pieces(*tp)) {
    if (!on && q.kind == MoveKind::rapid) continue;
    // Heights above 2 mm are clipped here and below, so the travel high above the material takes
    // up no room in the graph.
    if (!on) pts.push_back({0, std::min(q.a.z, 2.0)});
    on = true;
    // A drill doesn't move in the plane, so the horizontal axis counts the way up and down
    // instead. Both ends are clipped first, which makes a move wholly above 2 mm add nothing.
    s += std::abs(std::min(q.b.z, 2.0) - std::min(q.a.z, 2.0));
    pts.push_back({s, std::min(q.b.z, 2.0)});
    kinds.push_back(q.kind);
  }
  const double total = pts.empty() ? 1 : pts.back().x;
  Map g{330 / total, k, 240, 70};
  f.line(240, 70, 575, 70, stroke(kStockEdge, 1.2));
  f.text(575, 86, "material top", muted("end"));
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    // A move that goes up counts as air even if it isn't a rapid, because the drill removes
    // nothing on its way out.
    const bool air = kinds[i] == MoveKind::rapid || pts[i + 1].y > pts[i].y;
    figLine(f, {g.at(pts[i]), g.at(pts[i + 1])}, false, air ? stroke(kRapid, 1.2, "4 3") : stroke(kCut, 2));
  }
  // Marks the depth of each peck, here -3, -6 and -9. The loop stops before the full depth of -12,
  // which the hole's bottom shows.
  for (double z = -p.peckDepth; z > -p.cutDepth; z -= p.peckDepth)
    f.line(235, g.at(0, z).y, 575, g.at(0, z).y, stroke(kMuted, 0.6, "2 3"));
  f.text(240, 236, "Down in pecks of " + mm(p.peckDepth) + ", out to clear the chips,", muted());
  f.text(240, 252, "back down to " + mm(p.retractGap) + " above the last depth.", muted());
  legend(f, 240, 276, {{"drilling", kCut, ""}, {"out and back in the air", kRapid, "4 3"}});
  return f.svg();
}

std::string chamfer() {
  Figure f = start(280);
  Tool tool = vBit(12, 90);
  ChamferParams p = initChamferParams();
  p.side = CutSide::inside;
  // The width is set through the half angle, which turns it into the record's own terms. The side
  // is set before this, and the tool's angle has to be final by now.
  setChamferWidth(p, 3, chamferHalfAngle(tool, p));
  const Path shape = roundedRectPath(0, 0, 40, 26, 4);
  Toolpath tp = chamferOp({shape}, tool, p, setupFor(), "Chamfer");
  // The plan is worked out from the same tool and record as the toolpath, and the dimensions and
  // the ghost tool are taken from it. The record must not change between the two calls.
  const ChamferPlan plan = chamferPlan(tool, p);
  // From above: the part, the face the chamfer makes and the tool's way.
  f.setView(3.6, 40, 200);
  f.path(shape, filled(kStock, kStockEdge, 1, 1));
  // A negative offset moves the outline inwards by the chamfer's width, giving the inner edge of
  // the sloping face. Mitred joins keep its corners sharp.
  for (const Polyline& ring : offsetPolygons({flattenPath(shape, 0.01)}, -plan.width, 0.01, JoinKind::miter))
    f.polyline(ring, true, stroke(kStockEdge, 1.2, "4 3"));
  planVectors(f, {shape});
  if (tp) planMoves(f, *tp, {kCut, 1.6, false, 1});
  f.text(40 + 20 * 3.6, 40, "From above", title());
  // A section through the part's edge: the material inside the vector only.
  const double k = 13;
  Map m{k, k, 370, 118};
  if (tp) {
    // The section starts on the vector at x = 0 and runs 10 mm into the part at half its height,
    // so it shows just the sloped edge and the flat top behind it.
    const std::vector<double> h = carveSection({{tp.get(), tool.get()}}, {0, 13}, {10, 13}, 200);
    drawSection(f, m, 0, 10, h, -7);
  }
  f.line(m.at(0, 0).x, 88, m.at(0, 0).x, m.at(0, -7).y, stroke(kVector, 1.4, "5 3"));
  if (!plan.offsets.empty())
    toolGhost(f, *tool, m.at(plan.offsets.back(), 0).x, m.at(0, -plan.depths.back()).y, k, 5.5);
  f.text(m.at(0, 0).x - 6, 100, "vector", label(12, kInk, "end"));
  dimH(f, m.at(0, 0).x, m.at(plan.width, 0).x, m.at(0, -7).y + 14, "width " + mm(plan.width), true);
  dimV(f, m.at(10, 0).x + 10, m.at(0, 0).y, m.at(0, -plan.depth).y, "depth " + mm(plan.depth));
  f.text(440, 40, "A section through the edge", title());
  legend(f, 60, 262, {{"tool's way", kCut, ""}, {"edge of the face", kStockEdge, "4 3"}});
  return f.svg();
}

// --- V-carving ---------------------------------------------------------------------------------

// A carving seen from above: each cutting piece drawn as wide as the V-bit cuts at its depth.
void carvedBand(Figure& f, const ToolpathData& tp, const ToolData& tool, double k, const std::string& colour) {
  // A V-bit at depth d cuts 2 * d * tan(half angle) wide, so this factor turns the depth of a
  // piece into its width.
  const double t = std::tan(toolHalfAngle(tool));
  // Pieces of about the same width are drawn as one line, so the file stays small.
  Polyline run;
  double runWidth = -1;
  // Draws the gathered points with the width they share and empties the list. Runs of width zero,
  // where the bit is at or above the surface, are dropped.
  auto flush = [&]() {
    if (run.size() > 1 && runWidth > 0) f.polyline(simplifyPolyline(run, 0.05), false, stroke(colour, runWidth * k));
    run.clear();
  };
  for (const Piece& q : pieces(tp)) {
    if (q.kind != MoveKind::feed) {
      flush();
      continue;
    }
    // The shallower end decides the width of the piece, so a sloping piece is drawn a little
    // narrower than its deep end and not wider than its shallow one.
    const double depth = -std::max(q.a.z, q.b.z);
    double w = depth <= 0 ? 0 : 2 * depth * t;
    if (tool.kind != ToolKind::vBit && tool.kind != ToolKind::engraving) w = 2 * toolRadius(tool);
    // The width is held to the tool's diameter and rounded to steps of 0.4 mm so that neighbouring
    // pieces can share one line. With a 60 degree bit 2 mm deep, 2 * 2 * tan(30) = 2.31 becomes
    // 2.4.
    w = std::round(std::min(w, 2 * toolRadius(tool)) * 2.5) / 2.5;
    const Vec2 a = tidy({q.a.x, q.a.y}), b = tidy({q.b.x, q.b.y});
    // A new line begins when the width changes, after a flush, or where the piece doesn't start at
    // the point the last one ended on. The comparison of widths is exact, which works because both
    // went through the same rounding.
    if (w != runWidth || run.empty() || dist(run.back(), a) > 1e-9) {
      flush();
      runWidth = w;
      run.push_back(a);
    }
    run.push_back(b);
  }
  flush();
}

VCarveParams vcarveParams() {
  VCarveParams p = initVCarveParams();
  p.sampling = 0.25;
  return p;
}

std::vector<Path> carveShapes() {
  return {starPath(22, 22, 20, 9, 5, M_PI / 2), roundedRectPath(50, 6, 14, 32, 7)};
}

std::string vcarve() {
  Figure f = start(270);
  Tool tool = vBit(12, 60);
  const std::vector<Path> shapes = carveShapes();
  std::vector<Toolpath> tps = vcarveOp(shapes, tool, vcarveParams(), setupFor(), "V-Carve");
  const double k = 3.6;
  f.setView(k, 30, 210);
  for (const Path& sp : shapes) f.path(sp, filled(kStock, "none", 1));
  for (const Toolpath& tp : tps) carvedBand(f, *tp, *tool, k, "#c9b27f");
  for (const Toolpath& tp : tps) planMoves(f, *tp, {kCut, 1.1, false, 1});
  planVectors(f, shapes, 1.2);
  f.text(30 + 34 * k, 36, "From above", title());
  // A section across the star.
  Map m{5.5, 5.5, 340, 120};
  std::vector<Cutter> cs;
  // The list points into tps and the tool, so both have to stay in place until the section has
  // been carved.
  for (const Toolpath& tp : tps) cs.push_back({tp.get(), tool.get()});
  const std::vector<double> h = carveSection(cs, {0, 22}, {44, 22}, 300);
  drawSection(f, m, 0, 44, h, -13);
  f.text(330 + 25 * 5, 96, "A section across the star", title());
  f.text(330 + 25 * 5, 220, "Deep where the shape is wide,", muted("middle"));
  f.text(330 + 25 * 5, 236, "shallow where it is narrow.", muted("middle"));
  // This still uses the plan's view set above: drawSection draws in figure units and doesn't touch
  // the view. A call to figLine in between would move this line.
  const Vec2 a = f.toFigure({0, 22}), b = f.toFigure({44, 22});
  f.line(a.x, a.y, b.x, b.y, stroke(kSelected, 1, "4 3"));
  return f.svg();
}

std::string vcarveFlat() {
  Figure f = start(270);
  Tool tool = vBit(12, 90);
  const std::vector<Path> shapes = {roundedRectPath(0, 0, 44, 26, 5)};
  VCarveParams p = vcarveParams();
  // The limit is what makes the floor: walls slope down to 3 mm and the rest of the shape is
  // levelled there. With the 90 degree bit the walls take 3 mm on each side.
  p.useFlatDepth = true;
  p.flatDepth = 3;
  std::vector<Toolpath> tps = vcarveOp(shapes, tool, p, setupFor(), "V-Carve");
  const double k = 3.8;
  f.setView(k, 30, 200);
  f.path(shapes[0], filled(kStock, "none", 1));
  for (const Toolpath& tp : tps) carvedBand(f, *tp, *tool, k, "#c9b27f");
  // The moves are drawn pale and very thin, because clearing a flat floor with a pointed tool
  // takes many lines close together and they would hide the carving.
  for (const Toolpath& tp : tps) planMoves(f, *tp, {"#8fb0e8", 0.3, false, 1});
  planVectors(f, shapes, 1.2);
  const Vec2 a = f.toFigure({-2, 13}), b = f.toFigure({46, 13});
  f.line(a.x, a.y, b.x, b.y, stroke(kSelected, 1, "4 3"));
  f.text(30 + 22 * k, 40, "From above", title());
  Map m{5.4, 5.4, 330, 110};
  std::vector<Cutter> cs;
  for (const Toolpath& tp : tps) cs.push_back({tp.get(), tool.get()});
  // The section begins 2 mm outside the shape at each end, so the uncut surface shows beside both
  // walls.
  const std::vector<double> h = carveSection(cs, {-2, 13}, {46, 13}, 300);
  drawSection(f, m, -2, 46, h, -8);
  f.line(m.at(-2, 0).x - 10, m.at(0, -p.flatDepth).y, m.at(46, 0).x, m.at(0, -p.flatDepth).y,
         stroke(kMuted, 0.8, "3 3"));
  dimV(f, m.at(-2, 0).x - 6, m.at(0, 0).y, m.at(0, -p.flatDepth).y, "flat depth", "end");
  f.text(330 + 24 * 5.4, 84, "A section across it", title());
  f.text(330 + 24 * 5.4, 200, "V walls, then a flat floor", muted("middle"));
  f.text(330 + 24 * 5.4, 216, "at " + mm(p.flatDepth) + " cleared by the V-bit", muted("middle"));
  return f.svg();
}

std::string vcarveRest() {
  Figure f = start(270);
  Tool tool = vBit(12, 90);
  Tool clear = endMill(4, 3);
  clear->stepover = 1.6;
  const std::vector<Path> shapes = {roundedRectPath(0, 0, 44, 26, 5)};
  VCarveParams p = vcarveParams();
  p.useFlatDepth = true;
  p.flatDepth = 3;
  p.clearanceTool = clear;
  std::vector<Toolpath> tps = vcarveOp(shapes, tool, p, setupFor(), "V-Carve");
  const double k = 3.8;
  f.setView(k, 30, 200);
  f.path(shapes[0], filled(kStock, "none", 1));
  std::vector<Cutter> cs;
  for (const Toolpath& tp : tps) {
    // The tool stored with each toolpath tells the two apart, after a check that there is one. The
    // result picks the colour and also the cutter for the section: carved with the wrong one, the
    // floor and the walls would come out in the wrong shape.
    const bool isClear = tp->tool && tp->tool->kind == ToolKind::endMill;
    planMoves(f, *tp, {isClear ? kSecond : kCut, isClear ? 1 : 1.4, false, 1});
    cs.push_back({tp.get(), isClear ? clear.get() : tool.get()});
  }
  planVectors(f, shapes, 1.2);
  const Vec2 a = f.toFigure({-2, 13}), b = f.toFigure({46, 13});
  f.line(a.x, a.y, b.x, b.y, stroke(kSelected, 1, "4 3"));
  f.text(30 + 22 * k, 40, "From above", title());
  Map m{5.4, 5.4, 330, 110};
  const std::vector<double> h = carveSection(cs, {-2, 13}, {46, 13}, 300);
  drawSection(f, m, -2, 46, h, -8);
  f.text(330 + 24 * 5.4, 84, "A section across it", title());
  f.text(330, 196, "The clearance tool (" + mm(clear->diameter) + ") clears the floor;", label(12, kSecond));
  f.text(330, 214, "the V-bit cuts the walls and", label(12, kCut));
  f.text(330, 230, "the corners it could not reach.", label(12, kCut));
  legend(f, 40, 252, {{"clearance tool", kSecond, ""}, {"V-bit", kCut, ""}});
  return f.svg();
}

// --- thread milling ----------------------------------------------------------------------------

Tool threadTool(int teeth) {
  Tool t = makeTool("Thread mill", ToolKind::threadMill, 6, 1, 1);
  t->threadPitch = 1.5;
  t->threadTeeth = teeth;
  // The cutting part grows with the rows of teeth: three rows at a pitch of 1.5 mm give 5.5 mm.
  // The pitch here and in threadOf has to be the same for the tool to fit its thread.
  t->fluteLength = 1.5 * teeth + 1;
  t->shankDiameter = 6;
  return t;
}

Toolpath threadOf(ThreadSide side, const Tool& tool, double diameter, double depth) {
  ThreadMillParams p = initThreadMillParams();
  p.side = side;
  p.cutDepth = depth;
  p.pitch = 1.5;
  p.useVectorSize = true;
  // The thread's size is taken from the circle, so the diameter goes in as the vector's radius and
  // isn't set in the record.
  return threadMillOp({circlePath(0, 0, diameter / 2)}, tool, p, setupFor(), "Thread");
}

// The moves seen from the front (x against z), cutting moves only.
void helixSide(Figure& f, const ToolpathData& tp, const Map& m, const std::string& colour = kCut) {
  // The toolpath's y is simply left out, so a helix turns into a wave whose height on the page is
  // the depth. The line is broken at rapids, as in the other views.
  std::vector<Vec2> run;
  for (const Piece& q : pieces(tp)) {
    if (q.kind == MoveKind::rapid) {
      if (run.size() > 1) figLine(f, run, false, stroke(colour, 1.3));
      run.clear();
      continue;
    }
    // The way down from the safe height is cut short just above the material.
    if (run.empty()) run.push_back(m.at(q.a.x, std::min(q.a.z, 1.0)));
    run.push_back(m.at(q.b.x, std::min(q.b.z, 1.0)));
  }
  if (run.size() > 1) figLine(f, run, false, stroke(colour, 1.3));
}

// A thread's flanks as a saw-tooth from z0 down to z1 at radius r0 (crest) and r1 (root), x sign side.
std::vector<Vec2> threadTeethLine(const Map& m, double side, double r0, double r1, double pitch, double z0, double z1) {
  std::vector<Vec2> pts;
  // Crests stand one pitch apart and a root is put halfway between two of them. From 0 to -9 at
  // 1.5 mm this gives seven crests and six roots. The small margin keeps the last crest when the
  // repeated subtraction has drifted slightly, and no root is added below the end.
  for (double z = z0; z > z1 - 1e-9; z -= pitch) {
    pts.push_back(m.at(side * r0, z));
    if (z - pitch / 2 > z1) pts.push_back(m.at(side * r1, z - pitch / 2));
  }
  return pts;
}

std::string threadMill() {
  Figure f = start(280);
  Tool tool = threadTool(3);
  Toolpath tp = threadOf(ThreadSide::internal, tool, 16, 9);
  // The tool.
  toolSide(f, *tool, 70, 220, 9, 14);
  f.text(70, 260, "Thread mill", label(12, kInk, "middle"));
  // From above: round the hole.
  f.setView(6, 250, 150);
  f.polyline(circleRing({0, 0}, 8, 120), true, stroke(kVector, 1.4));
  if (tp) planMoves(f, *tp, {kCut, 1.4, true, 1});
  f.text(250, 60, "From above", title());
  // From the front: a helix, one turn per pitch for each band of teeth.
  Map m{8, 14, 470, 90};
  f.rect(m.at(-8, 0).x, 90, 16 * 8, 10 * 14, filled(kStock, "none", 0.35));
  if (tp) helixSide(f, *tp, m);
  f.text(470, 60, "From the front", title());
  f.text(470, 260, "pitch " + mm(1.5) + ", " + std::to_string(tool->threadTeeth) + " rows of teeth", muted("middle"));
  return f.svg();
}

std::string threadSection(ThreadSide side) {
  Figure f = start(250);
  Tool tool = threadTool(1);
  const double d = 16, depth = 9;
  Toolpath tp = threadOf(side, tool, d, depth);
  ThreadMillParams p = initThreadMillParams();
  p.side = side;
  p.pitch = 1.5;
  // The depth of the thread comes from a record with the same side and pitch as the one threadOf
  // builds for the toolpath, so the drawn flanks and the tool's way belong together.
  const double td = threadDepthOf(p);
  const double k = 11;
  Map m{k, k, 190, 84};
  const double rOuter = d / 2, rInner = d / 2 - td;
  if (side == ThreadSide::internal) {
    // The block with its hole, the thread cut into the hole's walls.
    for (double sgn : {-1.0, 1.0}) {
      // Each wall of the hole is a polygon of its own: the teeth from top to bottom, then round
      // the outside at 15 mm from the axis. The crests are on the inner radius here, and on the
      // outer one for a stud.
      std::vector<Vec2> pts = threadTeethLine(m, sgn, rInner, rOuter, 1.5, 0, -depth);
      pts.push_back(m.at(sgn * rInner, -depth - 1.5));
      pts.push_back(m.at(sgn * 15, -depth - 1.5));
      pts.push_back(m.at(sgn * 15, 0));
      f.polygon(pts, filled(kStock, kStockEdge, 1, 1.1));
    }
  } else {
    // The stud standing from the block, the thread cut round it.
    std::vector<Vec2> pts = threadTeethLine(m, 1, rOuter, rInner, 1.5, 0, -depth);
    std::vector<Vec2> left = threadTeethLine(m, -1, rOuter, rInner, 1.5, 0, -depth);
    pts.push_back(m.at(rOuter, -depth));
    pts.push_back(m.at(15, -depth));
    pts.push_back(m.at(15, -depth - 3));
    pts.push_back(m.at(-15, -depth - 3));
    pts.push_back(m.at(-15, -depth));
    pts.push_back(m.at(-rOuter, -depth));
    // The left flank was built from the top down like the right one. It is added in reverse, so
    // the outline goes down on the right, round the base and up again on the left without
    // crossing.
    for (size_t i = left.size(); i-- > 0;) pts.push_back(left[i]);
    f.polygon(pts, filled(kStock, kStockEdge, 1, 1.1));
  }
  if (tp) {
    helixSide(f, *tp, m);
    // The tool at the right of the thread, its tip at the bottom of the cut.
    // Where the tool reaches farthest right, at the bottom of the thread.
    double xr = 0, zl = 0;
    for (const Piece& q : pieces(*tp))
      if (q.kind != MoveKind::rapid && (q.b.x > xr + 1e-3 || (std::abs(q.b.x - xr) <= 1e-3 && q.b.z < zl))) {
        xr = std::max(xr, q.b.x);
        zl = q.b.z;
      }
    toolSide(f, *tool, m.at(xr, 0).x, m.at(0, zl).y, k, 11, 0.55);
  }
  f.text(190, 30, side == ThreadSide::internal ? "Internal thread: inside a hole" : "External thread: round a stud", title());
  const double tx = 375;
  f.text(tx, 90, side == ThreadSide::internal ? "The tool goes down in the" : "The tool goes down beside", label(13));
  f.text(tx, 108, side == ThreadSide::internal ? "hole, moves out to the wall" : "the stud, moves in to it", label(13));
  f.text(tx, 126, "and climbs one pitch a turn.", label(13));
  f.text(tx, 156, "Diameter " + mm(d) + ", pitch " + mm(1.5), label(12, kMuted));
  f.text(tx, 172, "thread depth " + mm(td), label(12, kMuted));
  legend(f, tx, 210, {{"the tool's centre", kCut, ""}});
  return f.svg();
}

std::string threadInternal() { return threadSection(ThreadSide::internal); }
std::string threadExternal() { return threadSection(ThreadSide::external); }

// --- rest machining and projection -------------------------------------------------------------

// The stock as the toolpaths leave it, carved cell by cell by the program's own carving simulation.
RestStock carvedStock(const std::vector<Cutter>& cutters, double x0, double y0, double x1, double y1, double cell) {
  RestStock st;
  st.minX = x0;
  st.minY = y0;
  st.maxX = x1;
  st.maxY = y1;
  st.top = 0;
  // One node is added because the grid needs a value at both ends: 55 mm in cells of 0.1 mm takes
  // 550 steps and 551 nodes. Rounding up makes it reach at least to the far limit.
  const int32_t w = static_cast<int32_t>(std::ceil((x1 - x0) / cell)) + 1;
  const int32_t h = static_cast<int32_t>(std::ceil((y1 - y0) / cell)) + 1;
  st.surface = newHeightGrid(w, h, x0, y0, cell, 0.0f);
  for (const Cutter& c : cutters) {
    // Each cutter gets a simulation of its own over the same height grid, so the cuts add up. The
    // tool's profile is sampled at the grid's cell size, and rapids remove nothing.
    CutSim sim = newCutSim(st.surface, toolProfileSamples(*c.tool, cell), cell);
    for (const Piece& q : pieces(*c.tp))
      if (q.kind != MoveKind::rapid) carveSegment(sim, q.a.x, q.a.y, q.a.z, q.b.x, q.b.y, q.b.z);
  }
  return st;
}

std::string rest() {
  Figure f = start(250);
  Tool big = endMill(10, 3);
  big->stepover = 4;
  Tool small = endMill(3, 3);
  small->stepover = 1.2;
  const std::vector<Path> shapes = {pathFromPoints({{0, 0}, {44, 0}, {44, 14}, {22, 14}, {22, 30}, {0, 30}}, true)};
  std::vector<Toolpath> first = pocketOf(shapes, big, pocketParams(PocketStrategy::offset));
  std::vector<Toolpath> second = pocketOf(shapes, small, pocketParams(PocketStrategy::offset));
  // A copy is taken because rest machining changes the toolpath it is given, while the left column
  // still shows the complete one.
  ToolpathData rested = *second.back();
  // The stock is carved by the big tool alone and reaches past the pocket on all sides. It must be
  // finished before the small tool's moves are compared with it.
  const RestStock stock = carvedStock({{first.back().get(), big.get()}}, -5, -5, 50, 36, 0.1);
  applyRestMachining(rested, stock, 0.01);
  const double k = 4.2;
  double x = 50;
  for (int i = 0; i < 2; ++i) {
    f.setView(k, x, 200);
    f.path(shapes[0], filled(kStock, kStockEdge, 1, 1));
    sweptBand(f, *first.back(), big->diameter, k, "#e4dbfb");
    // Moves in the air are shown only in the second column, where they bridge the parts that were
    // left out.
    planMoves(f, i == 0 ? *second.back() : rested, {kCut, 1.1, i == 1, 1});
    planVectors(f, shapes, 1.2);
    f.text(x + 22 * k, 40, i == 0 ? "The small tool's pocket" : "With rest machining", title());
    f.text(x + 22 * k, 58, i == 0 ? "cuts everything again" : "leaves out what is cleared", muted("middle"));
    x += 280;
  }
  legend(f, 110, 234, {{"cleared by the big tool", "#c5b5f3", ""}, {"small tool", kCut, ""},
                       {"move in the air", kRapid, "4 3"}});
  return f.svg();
}

// A toolpath laid onto a surface the way projection does it: every cutting move cut into short
// steps that follow the surface, at their depth below the material top under it.
ToolpathData projectedOnto(const ToolpathData& tp, const HeightGrid& grid) {
  // The copy keeps everything but the moves, so the home position that pieces() starts from is the
  // same in the result.
  ToolpathData out = tp;
  out.moves.clear();
  // Steps are two cells long but not under a quarter of a millimetre: a cell of 0.5 mm gives steps
  // of 1 mm, a cell of 0.1 mm steps of 0.25 mm.
  const double step = std::max(2 * grid.cell, 0.25);
  Vec3 at{tp.homeX, tp.homeY, tp.homeZ};
  for (const FlatMove& m : flattenMoves(tp, 0.01)) {
    const Vec3 e = moveEnd(m);
    if (m.kind == MoveKind::rapid) {
      out.moves.push_back(m);
    } else if (m.kind == MoveKind::plunge) {
      // The surface height is added to the move's own depth. Where the surface lies at -4, a
      // plunge to -1 ends at -5. Rapids above are copied unchanged, so they stay at their height
      // over the material.
      out.moves.push_back(newMove(MoveKind::plunge, e.x, e.y, sampleGrid(grid, e.x, e.y) + e.z, m.rate));
    } else {
      // A feed move that goes straight up or down has no length in the plane, and the minimum of
      // one step keeps its end point.
      const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(e.x - at.x, e.y - at.y) / step)));
      for (int j = 1; j <= n; ++j) {
        const double t = static_cast<double>(j) / n;
        const double x = at.x + t * (e.x - at.x), y = at.y + t * (e.y - at.y);
        out.moves.push_back(newMove(MoveKind::feed, x, y, sampleGrid(grid, x, y) + at.z + t * (e.z - at.z), m.rate));
      }
    }
    // The position is kept as it was in the flat toolpath. Were the lowered height stored, the
    // surface would be added a second time in the next move.
    at = e;
  }
  return out;
}

// A dome 6 mm high over the job, as a height grid below the material top.
HeightGridPtr domeGrid() {
  // With 121 by 81 nodes at half a millimetre the grid covers x from -10 to 50 and y from -10 to
  // 30, which holds the whole wavy line.
  HeightGridPtr g = newHeightGrid(121, 81, -10, -10, 0.5, 0);
  for (int32_t j = 0; j < g->h; ++j)
    for (int32_t i = 0; i < g->w; ++i) {
      const double x = g->ox + i * g->cell - 20, y = g->oy + j * g->cell - 10;
      const double r2 = (x * x + y * y) / (26.0 * 26.0);
      // The surface is half an ellipsoid of radius 26 round (20, 10): 0 at the centre and -6 at
      // the rim and beyond. At (20, 0), r2 is 100 / 676 = 0.148 and the height -6 + 6 * 0.923 =
      // -0.46. The test for r2 below 1 keeps the root from a negative number.
      g->data[static_cast<size_t>(j) * g->w + i] = static_cast<float>(r2 < 1 ? -6 + 6 * std::sqrt(1 - r2) - 0.0 : -6);
    }
  return g;
}

std::string project() {
  Figure f = start(280);
  HeightGridPtr grid = domeGrid();
  Tool tool = vBit(6, 90);
  // A wavy line engraved 1 mm deep.
  Path wave = newPath(false);
  moveTo(wave, -2, 0);
  for (int i = 1; i <= 8; ++i) lineTo(wave, -2 + i * 5.5, (i % 2 ? 4 : -4));
  ProfileParams p = initProfileParams();
  p.side = CutSide::onLine;
  p.cutDepth = 1;
  p.passDepth = 1;
  Toolpath flat = profileOf({wave}, tool, p);
  const ToolpathData draped = projectedOnto(*flat, *grid);
  // Seen from the front: the surface, the flat toolpath and the projected one.
  const double k = 9;
  // Depth is drawn 1.6 times larger than length, so that the 1 mm between the surface and the
  // projected line can be seen.
  Map m{k, k * 1.6, 120, 110};
  std::vector<Vec2> surf;
  // The surface is taken along y = 0, the middle of the wave. The line itself swings 4 mm to each
  // side, so its distance from this outline varies a little.
  for (double x = -6; x <= 46; x += 0.5) surf.push_back(m.at(x, sampleGrid(*grid, x, 0)));
  surf.push_back(m.at(46, -9));
  surf.push_back(m.at(-6, -9));
  f.polygon(surf, filled(kStock, kStockEdge, 1, 1.2));
  auto front = [&](const ToolpathData& tp, const Style& st) {
    std::vector<Vec2> run;
    for (const Piece& q : pieces(tp)) {
      // Skips rapids and plunges without ending the line, so what is drawn is one unbroken stroke.
      // That suits this single open line cut in one pass; several passes would be joined together.
      if (q.kind == MoveKind::rapid || q.kind == MoveKind::plunge) continue;
      if (run.empty()) run.push_back(m.at(q.a.x, q.a.z));
      run.push_back(m.at(q.b.x, q.b.z));
    }
    figLine(f, run, false, st);
  };
  front(*flat, stroke(kMuted, 1.4, "5 4"));
  front(draped, stroke(kCut, 1.8));
  f.text(m.at(-6, 0).x - 6, m.at(0, -1).y + 4, "flat", label(12, kMuted, "end"));
  f.text(m.at(20, 0).x, 150, "projected", label(12, kCut, "middle"));
  f.text(300, 34, "Projecting a toolpath onto the model", title());
  f.text(300, 250, "Seen from the front: the same engraving, 1 mm deep, follows the surface", muted("middle"));
  f.text(300, 266, "of the material left by the toolpaths before it.", muted("middle"));
  return f.svg();
}

std::string restVsProject() {
  Figure f = start(300);
  // The material after an earlier pocket: a step 4 mm down on the left half.
  Tool first = endMill(6, 4);
  first->stepover = 2.4;
  std::vector<Toolpath> pocket = pocketOf({rectPath(-12, -10, 30, 20)}, first, pocketParams(PocketStrategy::offset, 4));
  const RestStock stock = carvedStock({{pocket.back().get(), first.get()}}, -14, -12, 46, 12, 0.1);
  // The next toolpath: a 2 mm deep slot across it.
  Tool tool = endMill(3, 2);
  ProfileParams p = initProfileParams();
  p.side = CutSide::onLine;
  p.cutDepth = 2;
  p.passDepth = 2;
  // A line of many nodes, as a traced or imported one would be: rest machining keeps or drops whole moves.
  Path line = newPath(false);
  moveTo(line, -8, 0);
  // Gives 24 pieces of 2 mm from x = -8 to 40. Every second node is a thousandth of a millimetre
  // off the axis, so no two neighbouring pieces are exactly in line, and the drawing doesn't show
  // the difference.
  for (int i = 1; i <= 24; ++i) lineTo(line, -8 + 2 * i, (i % 2) * 1e-3);
  Toolpath slot = profileOf({line}, tool, p);
  ToolpathData rested = *slot;
  // Over the pocket floor at -4 the slot's -2 runs through air, so there is nothing to cut on the
  // left. The projected copy below goes to -4 - 2 = -6 at the same place, and both cut 2 mm deep
  // on the right where the top is untouched.
  applyRestMachining(rested, stock, 0.01);
  const ToolpathData draped = projectedOnto(*slot, *stock.surface);
  double y = 70;
  for (int i = 0; i < 2; ++i) {
    const ToolpathData& tp = i == 0 ? rested : draped;
    Map m{7.5, 7.5, 200, y};
    std::vector<Vec2> surf;
    // Both rows draw the stock as it was before the slot, so the cutting line can be compared with
    // the material it meets.
    for (double x = -12; x <= 44; x += 0.25) surf.push_back(m.at(x, stockHeightAt(stock, x, 0)));
    surf.push_back(m.at(44, -7));
    surf.push_back(m.at(-12, -7));
    f.polygon(surf, filled(kStock, kStockEdge, 1, 1.1));
    std::vector<Vec2> run;
    for (const Piece& q : pieces(tp)) {
      if (q.kind == MoveKind::rapid) {
        if (run.size() > 1) figLine(f, run, false, stroke(kCut, 2));
        run.clear();
        figLine(f, {m.at(q.a.x, q.a.z), m.at(q.b.x, q.b.z)}, false, stroke(kRapid, 1, "4 3"));
        continue;
      }
      if (run.empty()) run.push_back(m.at(q.a.x, q.a.z));
      run.push_back(m.at(q.b.x, q.b.z));
    }
    if (run.size() > 1) figLine(f, run, false, stroke(kCut, 2));
    f.text(24, y + 10, i == 0 ? "Rest machining" : "Projection", title("start"));
    f.text(24, y + 28, i == 0 ? "cuts only where" : "follows the", muted());
    f.text(24, y + 44, i == 0 ? "material is left" : "surface down", muted());
    y += 120;
  }
  f.text(300, 290, "The same 2 mm slot after a pocket that went 4 mm down on the left", muted("middle"));
  return f.svg();
}

std::string tabs3d() {
  Figure f = start(300);
  Tool tool = endMill(6, 4);
  ProfileParams p = initProfileParams();
  p.cutDepth = 8;
  p.passDepth = 4;
  const Path part = circlePath(22, 22, 18);
  Toolpath tp = profileOf({part}, tool, p);
  // Four tabs from the part's edge outwards, their tops 3 mm above the bottom of the cut.
  std::vector<ModelTabZone> zones;
  for (int i = 0; i < 4; ++i) {
    // The tabs stand at 45, 135, 225 and 315 degrees. Each direction points outwards from the
    // part's centre, and the footprint starts on its 18 mm edge.
    const double a = M_PI / 4 + i * M_PI / 2;
    const Vec2 dir{std::cos(a), std::sin(a)};
    ModelTabZone z;
    z.footprint = tabFootprint(Vec2{22, 22} + dir * 18, dir, 5, 1, 12);
    z.endStrip = tabFootprint(Vec2{22, 22} + dir * 30, dir, 5, 0, 1);
    z.top = -5;
    zones.push_back(z);
  }
  // The toolpath is changed in place, so this has to come before both views; drawn earlier they
  // would show a cut without tabs.
  keepModelTabs(*tp, zones);
  f.setView(3.6, 30, 260);
  f.path(part, filled(kStock, kStockEdge, 1, 1));
  for (const ModelTabZone& z : zones) f.polyline(z.footprint, true, filled(kSelected, kSelected, 0.35, 1));
  planMoves(f, *tp, {kCut, 1.3, false, 1});
  f.text(30 + 22 * 3.6, 40, "From above", title());
  // The deepest pass unrolled: the tool climbs onto each tab and comes back down.
  const Unrolled last = unrolledFrom(*tp, -5);
  const double len = last.pts.empty() ? 1 : last.pts.back().x;
  Map m{280 / len, 11, 300, 110};
  f.rect(300, 110, 280, 8 * 11 + 10, filled(kStock, kStockEdge, 0.6, 1));
  drawUnrolled(f, last, m, kCut, 1.6);
  f.line(300, m.at(0, -5).y, 580, m.at(0, -5).y, stroke(kSelected, 1, "4 3"));
  f.text(575, m.at(0, -5).y - 4, "tab top", label(12, kSelected, "end"));
  f.text(440, 40, "The last pass unrolled", title());
  f.text(440, 58, "depth drawn 4 \u00d7 larger", muted("middle"));
  f.text(440, 240, "Where the 3D part's tabs hold it, the tool", muted("middle"));
  f.text(440, 256, "rises over them and goes back down after.", muted("middle"));
  return f.svg();
}

std::string formTool() {
  Figure f = start(270);
  const std::vector<Tool> all = formToolLibrary();
  double x = 80;
  int shown = 0;
  for (const Tool& t : all) {
    // Tools without a form profile are passed over and don't count, so the picture holds the first
    // four of the library that have one, or fewer if there are not that many.
    if (shown == 4 || !hasFormProfile(*t)) continue;
    // The scale shrinks for large tools so that none is drawn more than 60 units across, and is
    // held at 8 for small ones. A 6 mm tool is drawn at 8 units a millimetre, a 20 mm one at 3.
    const double k = std::min(8.0, 60 / std::max(1.0, t->diameter));
    // A block's edge as the tool leaves it: the tool's section taken out of the material.
    const double axis = x - 40, tipY = 190;
    std::vector<Vec2> half = toolOutline(*t, 24);
    // The block's edge stands where the tool is narrowest above its tip: its neck.
    double neck = profileMaxRadius(*t);
    // Looks for the smallest radius between 0.2 mm above the tip and the height at which the
    // drawing is cut off. Points on the axis and at the very tip are left out, or the neck of a
    // pointed tool would come out as zero and the block would reach the axis.
    for (const Vec2& v : half)
      if (v.x > 0.01 && v.y > 0.2 && v.y < std::min(12.0, toolDrawLength(*t))) neck = std::min(neck, v.x);
    const double edgeX = axis + neck * k + 1;
    f.rect(edgeX, 110, 100, 100, filled(kStock, kStockEdge, 1, 1));
    std::vector<Vec2> sil;
    for (const Vec2& v : half) sil.push_back({axis + v.x * k, tipY - std::min(v.y, 12.0) * k});
    for (size_t i = half.size(); i-- > 0;) sil.push_back({axis - half[i].x * k, tipY - std::min(half[i].y, 12.0) * k});
    // Filled white over the block, the tool's outline takes its shape out of the edge. The same
    // points are drawn again as a dashed line, so both must use the same 12 mm limit.
    f.polygon(sil, filled("#ffffff", "none"));
    // The tool itself as an outline, so the shape it left in the edge shows.
    Style ghost = stroke(kMuted, 1, "4 3");
    f.polygon(sil, ghost);
    f.line(axis, tipY + 4, axis, tipY - 12 * k - 4, stroke(kMuted, 0.8, "5 3 1 3"));
    // The library's names carry inch sizes and the shape in brackets; the drawing needs the first part.
    std::string name = t->name.substr(0, t->name.find(" ("));
    const size_t deg = name.find("deg");
    if (deg != std::string::npos) name = name.substr(0, deg) + "\u00b0";
    f.text(x + 10, 236, name, label(12, kInk, "middle"));
    x += 140;
    ++shown;
  }
  f.text(300, 40, "A form tool copies its own shape onto the edge it runs along", title());
  f.text(300, 58, "(the section through the edge; the tool turns round its axis)", muted("middle"));
  return f.svg();
}

}  // namespace tpdraw

std::vector<ArtEntry> toolpathArt() {
  using namespace tpdraw;
  // Each entry pairs a file name with the function that returns that drawing's SVG text. Nothing
  // is drawn here: the functions are listed, not called, and as each builds its own figure and
  // tools they don't depend on the order of this list. A new drawing needs its entry here to be
  // part of the result.
  return {
      {"tp-tool-kinds.svg", toolKinds},
      {"tp-vbit-geometry.svg", vbitGeometry},
      {"tp-cut-side.svg", cutSide},
      {"tp-ramp.svg", profileRamp},
      {"tp-climb-conventional.svg", climbConventional},
      {"tp-lead.svg", leads},
      {"tp-lead-positions.svg", leadPositions},
      {"tp-tabs.svg", tabs},
      {"tp-depths.svg", depths},
      {"tp-passes.svg", passes},
      {"tp-pocket-strategy.svg", pocketStrategy},
      {"tp-stepover.svg", stepover},
      {"tp-pocket-clear.svg", pocketClear},
      {"tp-raster-angle.svg", rasterAngle},
      {"tp-raster-start.svg", rasterStart},
      {"tp-profile-pass.svg", profilePass},
      {"tp-adaptive.svg", adaptive},
      {"tp-adaptive-load.svg", adaptiveLoad},
      {"tp-link-moves.svg", linkMoves},
      {"tp-allowance.svg", allowance},
      {"tp-finish-pass.svg", finishPass},
      {"tp-spoilboard.svg", spoilboard},
      {"tp-peck.svg", peck},
      {"tp-chamfer.svg", chamfer},
      {"tp-vcarve.svg", vcarve},
      {"tp-vcarve-flat.svg", vcarveFlat},
      {"tp-vcarve-rest.svg", vcarveRest},
      {"tp-thread-mill.svg", threadMill},
      {"tp-thread-internal.svg", threadInternal},
      {"tp-thread-external.svg", threadExternal},
      {"tp-rest.svg", rest},
      {"tp-project.svg", project},
      {"tp-rest-vs-project.svg", restVsProject},
      {"tp-tabs-3d.svg", tabs3d},
      {"tp-form-tool.svg", formTool},
  };
}

}  // namespace mirsel::art
