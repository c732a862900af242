// The drawings of the advanced operations, of probing and of the other operations. Probing figures
// play the program's own probing G-code through the scene the Machine panel animates; the others
// draw real toolpaths and shapes made by the program's functions.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "figure.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "machine/controllertables.h"
#include "machine/link.h"
#include "machinejobs/probescene.h"
#include "operations/inlayparts.h"
#include "operations/lasercut.h"
#include "operations/moulding.h"
#include "operations/photovcarve.h"
#include "operations/laserfill.h"
#include "operations/laserpicture.h"
#include "post/gcodetime.h"
#include "post/probing.h"
#include "relief/relief.h"
#include "relief/rope.h"
#include "relief/ropebuild.h"
#include "relief/shape.h"
#include "relief/sweep.h"
#include "toolpaths/carve3d.h"
#include "toolpaths/machmodel.h"
#include "tools/builtin.h"
#include "tools/cutter.h"
#include "toolpaths/edgeform.h"
#include "toolpaths/fluting.h"
#include "toolpaths/inlay.h"
#include "toolpaths/prism.h"
#include "toolpaths/texture.h"

namespace mirsel::art {

namespace {

// The white card every drawing sits on, so it reads in the dark theme and on paper.
Figure advCard(double w, double h) {
  // The border is one unit wide and centred on its path, so an inset of half a unit keeps it
  // wholly inside the drawing: at 0.5 it covers 0 to 1. The card goes in before anything else
  // because later elements paint over earlier ones.
  Figure f(w, h);
  Style s;
  s.stroke = "#d9dee3";
  s.width = 1;
  s.fill = "#ffffff";
  f.rect(0.5, 0.5, w - 1, h - 1, s, 6);
  return f;
}

// A shape with a fill and no outline is asked for with the colour "none" and width 0. An empty
// dash means a solid line, because the dash array is written just for a string that is not empty.
Style advStroke(const char* colour, double width, const char* fill = "none", const char* dash = "") {
  Style s;
  s.stroke = colour;
  s.width = width;
  s.fill = fill;
  s.dash = dash;
  return s;
}

TextStyle advLabel(double size = 13, const char* colour = kInk, const char* anchor = "start", bool bold = false) {
  TextStyle t;
  t.size = size;
  t.colour = colour;
  t.anchor = anchor;
  t.bold = bold;
  return t;
}

Polyline advRect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The polyline without the points that lie within tol of the line through their kept neighbours.
Polyline advSimplified(const Polyline& in, double tol) {
  // With fewer than three points there is none between the ends, and the ends are kept in any
  // case.
  if (in.size() < 3) return in;
  Polyline out{in.front()};
  // Each point is measured against the line from the last kept point to the next input point.
  // Points already dropped are not measured again, so tol bounds the error of one step and not of
  // the whole stretch.
  for (size_t i = 1; i + 1 < in.size(); ++i) {
    const Vec2 a = out.back(), b = in[i + 1], p = in[i];
    const double len = dist(a, b);
    // When the two neighbours coincide there is no line to measure from, so the distance to the
    // neighbour itself counts. That keeps the far end of a spike such as (0, 0), (5, 0), (0, 0),
    // where off is 5.
    const double off = len > 1e-12 ? std::abs(cross(b - a, p - a)) / len : dist(a, p);
    // Keep turning points and anything that strays from the straight line.
    if (off > tol || dot(p - a, b - p) < 0) out.push_back(p);
  }
  out.push_back(in.back());
  return out;
}

// A filled outline in figure units. Points closer to a straight line than a fifth of a unit are
// dropped: dense samples add nothing a reader sees, and many tiny stroke pieces meeting inside one
// pixel are drawn bolder by some renderers than one straight piece.
void advShape(Figure& f, const std::vector<Vec2>& pts, const Style& s) {
  // Triangles pass through unchanged. For larger outlines the first and the last point stay, since
  // advSimplified treats the ring as an open line.
  f.polygon(pts.size() > 3 ? advSimplified(pts, 0.2) : pts, s);
}

std::string advNum(double v) {
  // Rounds to two decimals, then %g drops trailing zeros: 2.504 gives "2.5" and 3.0 gives "3". %g
  // keeps six significant digits, so both decimals survive up to 9999.99, far beyond the size of
  // these drawings.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::round(v * 100) / 100);
  return buf;
}

// A numbered disc marking a step of a sequence.
void advBadge(Figure& f, double x, double y, int n, const char* colour = kCut) {
  // The white outline sets the disc off from lines running under it. The number's baseline lies
  // 4.5 below the centre so that digits of size 11 look centred in the disc.
  f.circle(x, y, 8, advStroke("#ffffff", 1.5, colour));
  f.text(x, y + 4.5, std::to_string(n), advLabel(11, "#ffffff", "middle", true));
}

// ---------------------------------------------------------------------------------------------
// Probing

// The touch plate and tool of the probing drawings, in mm.
constexpr double kProbePlate = 50;     // square plate
constexpr double kProbeThick = 12;     // plate thickness
constexpr double kProbeLip = 5;        // lip wall hooked over the stock's edges
constexpr double kProbeLipDrop = 10;   // how far the lip hangs below the stock's top
constexpr double kProbeTool = 6;       // tool diameter
constexpr double kProbeStock = 19;     // stock thickness

// One line of the routine, split for the list under the drawing: code has no trailing blanks,
// comment keeps its parentheses and is empty when the line has none.
struct ProbeLine {
  std::string code, comment;
  bool probe = false;  // a G38.2 move, else a G10 that sets a zero
};

// The picture and the list both come from setup: makeProbeDrawing hands the same values to the
// scene builder and to the G-code writer, so the two stay in step when a number changes.
struct ProbeDrawing {
  ProbeSetup setup;
  ProbeScene scene;
  std::vector<ProbeLine> lines;  // the probing moves and the zeros they set, in order
};

ProbeDrawing makeProbeDrawing(bool x, bool y, bool z) {
  ProbeDrawing d;
  d.setup.probeAtStart = true;
  d.setup.probeX = x;
  d.setup.probeY = y;
  d.setup.probeZ = z;
  d.setup.probeCorner = ProbeCorner::frontLeft;
  // The plate's outer faces stand one lip thickness outside the stock's edges, 5 mm here, so the
  // lip is what the X and Y touches have to be corrected by. Z is corrected by the plate's
  // thickness in the same way.
  d.setup.probePlateX = d.setup.probePlateY = kProbeLip;
  d.setup.probePlateZ = kProbeThick;
  d.setup.probeFeed = 100;
  d.setup.probeDistance = 25;
  ProbeSceneParams q;
  q.lip = kProbeLip;
  q.plateSize = kProbePlate;
  q.plateThickness = kProbeThick;
  q.lipDrop = kProbeLipDrop;
  q.toolDiameter = kProbeTool;
  q.jobThickness = kProbeStock;
  q.zeroOnStock = true;
  d.scene = buildProbeScene(d.setup, q);
  // The same routine the scene played, as the controller receives it.
  GcodeJob job;
  job.xLength = job.yLength = 1000;
  job.zLength = kProbeStock;
  for (const std::string& line : probingGcode(d.setup, kProbeTool, job, false)) {
    // rfind with position 0 can match at the start of the line alone, so this asks whether the
    // line begins with G38.2. Lines that begin with neither G38.2 nor G10, such as travel moves,
    // are left out of the list.
    const bool probe = line.rfind("G38.2", 0) == 0;
    if (!probe && line.rfind("G10", 0) != 0) continue;
    ProbeLine pl;
    pl.probe = probe;
    const size_t open = line.find('(');
    // Without a parenthesis, open is npos and substr takes the whole line. With one, the blank
    // before it stays at the end of code and is stripped by the loop that follows.
    pl.code = line.substr(0, open);
    while (!pl.code.empty() && pl.code.back() == ' ') pl.code.pop_back();
    if (open != std::string::npos) pl.comment = line.substr(open);
    d.lines.push_back(pl);
  }
  return d;
}

// Axis 0 for x, 1 for y, 2 for z of a scene point.
double probeAt(const std::array<double, 3>& p, int axis) { return p[size_t(axis)]; }

// One view of the scene: horizontal axis h and vertical axis v (0 x, 1 y, 2 z).
struct ProbeView {
  // The value of v tells the two kinds of view apart: with 2 the scene is seen from the side, with
  // anything else from above. The drawing functions below branch on it.
  int h = 0, v = 1;
  double lo[2]{}, hi[2]{};  // the visible range in mm
  double left = 0, top = 0, width = 0, height = 0;
  double k = 1;
  // Index 0 of lo and hi is the horizontal range and index 1 the vertical one. In the view from
  // above, with left 24, lo -32 and 200 units for 90 mm, k is 2.22 and x = 0 mm lands at 95.1.
  double sx(double mm) const { return left + (mm - lo[0]) * k; }
  // Counts up from the bottom of the view because figure y grows downwards: lo[1] lands on the
  // bottom edge and larger values higher up.
  double sy(double mm) const { return top + height - (mm - lo[1]) * k; }
};

void probeViewFit(ProbeView& view) {
  // The smaller of the two scales is taken so that the whole range fits both ways without
  // distortion. It needs the range and the size set beforehand, and sx and sy give wrong places
  // until it has run.
  view.k = std::min(view.width / (view.hi[0] - view.lo[0]), view.height / (view.hi[1] - view.lo[1]));
}

void probeBox(Figure& f, const ProbeView& v, double h0, double v0, double h1, double v1, const Style& s) {
  // The box runs from its lower left corner (h0, v0) to its upper right one (h1, v1), in mm, so v1
  // gives the top edge in the figure. Clipping to the view lets callers pass boxes that reach
  // beyond it; a box wholly outside ends up with x1 <= x0 or y1 <= y0 and is not drawn.
  const double x0 = std::max(v.sx(h0), v.left), x1 = std::min(v.sx(h1), v.left + v.width);
  const double y0 = std::max(v.sy(v1), v.top), y1 = std::min(v.sy(v0), v.top + v.height);
  if (x1 > x0 && y1 > y0) f.rect(x0, y0, x1 - x0, y1 - y0, s);
}

// The stock, the plate and its lips in one view.
void probeDrawStill(Figure& f, const ProbeView& v, const ProbeDrawing& d) {
  const Style stock = advStroke(kStockEdge, 1.2, kStock);
  const Style plate = advStroke(kInk, 1.2, "#c5ccd6");
  const bool plateOnCorner = d.scene.initialPlate == PlateMode::frontLeft;
  const double t = kProbeThick;
  // The view from above is finished in this branch and returns; what follows it is the view from
  // the side.
  if (v.v != 2) {
    probeBox(f, v, 0, 0, d.scene.sizeX, d.scene.sizeY, stock);
    if (plateOnCorner) {
      // The plate seen from above: its square and the two lips hooked over the front and left edges.
      Polyline outline = {{-kProbeLip, -kProbeLip}, {kProbePlate - kProbeLip, -kProbeLip},
                          {kProbePlate - kProbeLip, kProbePlate - kProbeLip}, {-kProbeLip, kProbePlate - kProbeLip}};
      std::vector<Vec2> pts;
      for (const Vec2& p : outline) pts.push_back({v.sx(p.x), v.sy(p.y)});
      advShape(f, pts, plate);
      f.line(v.sx(0), v.sy(0), v.sx(0), v.sy(kProbePlate - kProbeLip), advStroke(kMuted, 1, "none", "3 3"));
      f.line(v.sx(0), v.sy(0), v.sx(kProbePlate - kProbeLip), v.sy(0), advStroke(kMuted, 1, "none", "3 3"));
    } else {
      // With the plate off the corner, it is drawn about the scene's origin, reaching half its
      // size plus the tool's radius to each side: 25 + 3 = 28 mm.
      const double c = kProbePlate / 2 + kProbeTool / 2;
      probeBox(f, v, d.scene.origin[0] - c, d.scene.origin[1] - c, d.scene.origin[0] + c, d.scene.origin[1] + c,
               plate);
    }
    return;
  }
  // The stock's extent along whichever axis runs across this side view.
  const double far = v.h == 0 ? d.scene.sizeX : d.scene.sizeY;
  // For a Z touch alone the stock lies under the whole view.
  probeBox(f, v, plateOnCorner ? 0 : v.lo[0] - 1, -kProbeStock, plateOnCorner ? far : v.hi[0] + 1, 0, stock);
  if (plateOnCorner) {
    // Two boxes make the plate's section: the slab on top of the stock, from -5 to 45 mm and 0 to
    // 12 mm high, then the lip, from -5 to 0 mm and reaching down to -10. The lip comes second so
    // that its outline shows over the slab.
    probeBox(f, v, -kProbeLip, 0, kProbePlate - kProbeLip, t, plate);
    probeBox(f, v, -kProbeLip, -kProbeLipDrop, 0, t, plate);
  } else {
    const double c = kProbePlate / 2 + kProbeTool / 2;
    const double o = d.scene.origin[size_t(v.h)];
    probeBox(f, v, o - c, 0, o + c, t, plate);
  }
}

// The tool standing at a scene point: from above a circle of its diameter, from the side its body
// with the tip at the point.
void probeDrawTool(Figure& f, const ProbeView& v, const std::array<double, 3>& p, bool ghost) {
  const double r = kProbeTool / 2;
  const Style s = ghost ? advStroke(kMuted, 1, "none", "3 2") : advStroke(kInk, 1.2, kTool);
  const double hx = probeAt(p, v.h);
  if (v.v != 2) {
    f.circle(v.sx(hx), v.sy(probeAt(p, v.v)), r * v.k, s);
    return;
  }
  const double tip = probeAt(p, 2);
  // Smaller y is higher up, so min picks the taller body: 14 mm above the tip, or 10 units where
  // the scale makes 14 mm less than that. The outer max cuts the body off at the top of the view.
  const double top = std::max(v.top, std::min(v.sy(tip + 14), v.sy(tip) - 10));
  f.rect(v.sx(hx - r), top, 2 * r * v.k, v.sy(tip) - top, s);
}

// Draws one view in layers: the stock and plate, the dashed tool at its starting point, the
// travel, and last the probing moves with their numbers, so that the blue arrows stay readable
// over everything else.
void probeDrawView(Figure& f, const ProbeView& v, const ProbeDrawing& d, const char* title) {
  f.text(v.left, v.top - 10, title, advLabel(13, kInk, "start", true));
  probeDrawStill(f, v, d);
  const auto& steps = d.scene.steps;
  probeDrawTool(f, v, d.scene.start, true);
  // Travel first, then the probing moves over it.
  for (const ProbeAnimStep& st : steps) {
    // Steps of kind 0 are drawn as travel and those of kind 1 as probing moves; a step of another
    // kind appears in neither loop.
    if (st.kind != 0) continue;
    const double x1 = v.sx(probeAt(st.from, v.h)), y1 = v.sy(probeAt(st.from, v.v));
    const double x2 = v.sx(probeAt(st.to, v.h)), y2 = v.sy(probeAt(st.to, v.v));
    // A move towards or away from the viewer has next to no length in this view; under one unit it
    // would be a mere speck, so it is left out.
    if (std::hypot(x2 - x1, y2 - y1) < 1) continue;
    f.line(x1, y1, x2, y2, advStroke(kRapid, 1.3, "none", "5 3"));
  }
  int n = 0;
  for (const ProbeAnimStep& st : steps) {
    if (st.kind != 1) continue;
    // Counts every probing step, including those seen end on, so that a touch carries the same
    // number in both views.
    ++n;
    // A side view shows the tool only for the touches it sees side on.
    if (v.v != 2 || st.axis == v.h || st.axis == 2) probeDrawTool(f, v, st.to, false);
    const double x1 = v.sx(probeAt(st.from, v.h)), y1 = v.sy(probeAt(st.from, v.v));
    const double x2 = v.sx(probeAt(st.to, v.h)), y2 = v.sy(probeAt(st.to, v.v));
    // At least 4 units long, the move is drawn as an arrow. A shorter one has no readable
    // direction on paper and gets a ring instead.
    if (std::hypot(x2 - x1, y2 - y1) >= 4) {
      f.arrow(x1, y1, x2, y2, advStroke(kCut, 2.2), 9);
      // The badge sits at the arrow's start, moved 14 units off the line: to the left of a
      // vertical move and above a horizontal one. The exact comparison holds for moves along one
      // axis, whose two ends give the same coordinate.
      advBadge(f, x1 + (x1 == x2 ? -14 : 0), y1 + (y1 == y2 ? -14 : 0), n);
    } else {
      // Seen end on: the move runs towards the viewer.
      f.circle(x2, y2, 4, advStroke(kCut, 2.2, "#ffffff"));
      advBadge(f, x2 + 14, y2 - 12, n);
    }
  }
}

// Draws the views above and the list of code lines below, for whichever axes are probed. The flags
// choose the routine, which side is shown and whether there is a view from above.
std::string drawProbeFigure(bool x, bool y, bool z) {
  const ProbeDrawing d = makeProbeDrawing(x, y, z);
  const double listTop = 262, row = 17;
  // The card grows with the list, 17 units a line: four lines give 262 + 18 + 68 = 348.
  const double height = listTop + 18 + row * double(d.lines.size());
  Figure f = advCard(600, height);

  ProbeView top;
  top.h = 0;
  top.v = 1;
  // A square range of 90 mm, the same from -32 to 58 on both axes, shows the whole 50 mm plate at
  // the corner and room outside the stock for the tool to approach.
  top.lo[0] = top.lo[1] = -32;
  top.hi[0] = top.hi[1] = 58;
  top.left = 24;
  top.top = 44;
  top.width = top.height = 200;
  probeViewFit(top);

  ProbeView side;
  // Y alone is seen from the left side; everything else from the front.
  side.h = (y && !x) ? 1 : 0;
  side.v = 2;
  side.lo[0] = -32;
  side.hi[0] = 58;
  // From 2 mm below the stock to 16 mm above the plate: -21 to 28, which is 49 mm in height.
  side.lo[1] = -kProbeStock - 2;
  side.hi[1] = kProbeThick + 16;
  side.left = 262;
  side.top = 44;
  side.width = 314;
  side.height = 200;
  probeViewFit(side);
  // After fitting, the view shrinks to what the scale really uses and is centred in the 200 units
  // kept for it. Here the width decides, 314 / 90 = 3.49, so the height becomes 49 * 3.49 = 171
  // and the top moves from 44 to about 58.5. This has to follow probeViewFit, which needs the full
  // size to work from.
  side.height = (side.hi[1] - side.lo[1]) * side.k;
  side.width = (side.hi[0] - side.lo[0]) * side.k;
  side.top = 44 + (200 - side.height) / 2;

  if (x || y) {
    probeDrawView(f, top, d, "Seen from above");
    f.text(top.sx(kProbePlate - kProbeLip - 3), top.sy(3), "plate", advLabel(12, kMuted, "end"));
    f.text(top.sx(56), top.sy(54) + 4, "stock", advLabel(12, kStockEdge, "end"));
  } else {
    // A Z touch alone happens where the tool stands: only the side view says anything.
    side.left = (600 - side.width) / 2;
  }
  probeDrawView(f, side, d, side.h == 1 ? "Seen from the left side" : "Seen from the front");
  f.text(side.sx(56), side.sy(-kProbeStock / 2) + 4, "stock", advLabel(12, kStockEdge, "end"));

  // The lines sent to the controller: each probing move (G38.2 goes until the tool touches the
  // plate) and the zeros set from where it stopped.
  f.line(24, listTop - 14, 576, listTop - 14, advStroke("#d9dee3", 1));
  // Counts the probing lines alone; a line that sets a zero gets the word "zero" in place of a
  // number, so the list is numbered from 1 in the order of the moves, as the badges in the views
  // are.
  int n = 0;
  for (size_t i = 0; i < d.lines.size(); ++i) {
    const double yy = listTop + 6 + row * double(i);
    if (d.lines[i].probe) advBadge(f, 34, yy - 4, ++n);
    else f.text(34, yy, "zero", advLabel(10, kGood, "middle", true));
    f.text(52, yy, d.lines[i].code, advLabel(12, d.lines[i].probe ? kCut : kGood, "start", true));
    f.text(210, yy, d.lines[i].comment, advLabel(12, kMuted));
  }
  // The legend.
  const double ly = 20;
  f.line(360, ly - 4, 386, ly - 4, advStroke(kRapid, 1.3, "none", "5 3"));
  f.text(392, ly, "travel", advLabel(12, kMuted));
  f.arrow(456, ly - 4, 482, ly - 4, advStroke(kCut, 2.2), 8);
  f.text(488, ly, "probing move", advLabel(12, kMuted));
  return f.svg();
}

// The table of drawings holds plain functions without arguments, so each combination of axes has
// its own small function. The flags stand for x, y and z in that order.
std::string drawProbeX() { return drawProbeFigure(true, false, false); }
std::string drawProbeY() { return drawProbeFigure(false, true, false); }
std::string drawProbeZ() { return drawProbeFigure(false, false, true); }
std::string drawProbeXY() { return drawProbeFigure(true, true, false); }
std::string drawProbeXZ() { return drawProbeFigure(true, false, true); }
std::string drawProbeYZ() { return drawProbeFigure(false, true, true); }
std::string drawProbeXYZ() { return drawProbeFigure(true, true, true); }

// ---------------------------------------------------------------------------------------------
// Shared pieces of the toolpath drawings

OpSetup advSetup() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  s.tolerance = 0.01;
  return s;
}

// A form tool of the built-in library by the start of its name.
Tool advFormTool(const std::string& prefix) {
  // Takes the first library tool whose name starts with the prefix, so the prefix has to be long
  // enough to tell similar tools apart.
  for (const Tool& t : formToolLibrary())
    if (t->name.rfind(prefix, 0) == 0) return t;
  // With no match a new 10 mm form tool stands in, and the drawing comes out with that tool's
  // shape.
  return newTool(prefix, ToolKind::formTool, 10);
}

// The tool's side view, axis at x = axis, tip at z = tip, as a closed outline in mm (x, z).
Polyline advToolSide(const ToolData& tool, double axis, double tip, double maxHeight) {
  // The outline gives half the tool as (radius, height) points from the tip's height. The right
  // side is written first in that order, the left side mirrored and in reverse, so that the ring
  // closes without crossing itself.
  const std::vector<Vec2> half = toolOutline(tool, 24);
  Polyline right, out;
  // Points above maxHeight are pulled down to it, which cuts the shank off flat: (3, 20) with a
  // limit of 12 becomes (3, 12).
  for (const Vec2& p : half) right.push_back({p.x, std::min(p.y, maxHeight)});
  for (const Vec2& p : right) out.push_back({axis + p.x, tip + p.y});
  for (auto it = right.rbegin(); it != right.rend(); ++it) out.push_back({axis - it->x, tip + it->y});
  return out;
}

// A view of one plane of the moves: horizontal and vertical axes (0 x, 1 y, 2 z) through the
// figure's millimetre view.
Vec2 advPick(const Move& m, int h, int v) {
  // The array follows the axis numbers, so h and v index it directly; they must be 0, 1 or 2.
  const double c[3] = {m.x, m.y, m.z};
  return {c[h], c[v]};
}

// The moves as lines in one plane: feeds and plunges in the cutting colour, rapids dashed red.
void advDrawMoves(Figure& f, const ToolpathData& tp, int h, int v, double width = 1.6, bool rapids = true,
                  const char* colour = kCut) {
  // Arcs become short straight moves here. Each move carries just its end, so the loop keeps the
  // position it starts from in at, beginning at the toolpath's home position. Connected cutting
  // moves gather in run and are drawn as one line, since single strokes would overlap at their
  // round ends.
  const std::vector<FlatMove> flat = flattenMoves(tp, 0.05);
  Vec3 at{tp.homeX, tp.homeY, tp.homeZ};
  Polyline run;
  // Draws what has gathered and starts afresh. It is called wherever the line breaks off, at a
  // rapid or a repeated piece, and once more after the loop; without that last call the final cut
  // would be missing.
  auto flush = [&]() {
    if (run.size() > 1) f.polyline(advSimplified(run, 0.03), false, advStroke(colour, width));
    run.clear();
  };
  // A piece the tool runs over again (a last pass on the outermost ring, a return along a slot) is
  // drawn once: a line retraced within one path would be drawn bolder where it overlaps itself.
  std::set<std::array<long long, 4>> drawn;
  // Names a piece by its two ends, rounded to a ten-thousandth of a millimetre so that tiny
  // differences in calculation do not hide a repeat. The ends are put in order, so a cut from (0,
  // 0) to (10, 0) and the way back both give 0, 0, 100000, 0.
  auto key = [](Vec2 p, Vec2 q) {
    auto r = [](double x) { return std::llround(x * 1e4); };
    std::array<long long, 4> k{r(p.x), r(p.y), r(q.x), r(q.y)};
    if (std::make_pair(k[2], k[3]) < std::make_pair(k[0], k[1])) k = {k[2], k[3], k[0], k[1]};
    return k;
  };
  for (const FlatMove& m : flat) {
    // The position is wrapped in a Move so that both ends go through the same choice of axes. The
    // kind given there plays no part.
    const Vec2 a = advPick(Move{MoveKind::rapid, at.x, at.y, at.z}, h, v), b = advPick(m, h, v);
    if (m.kind == MoveKind::rapid) {
      flush();
      if (rapids && dist(a, b) > 1e-9) f.polyline({a, b}, false, advStroke(kRapid, 1, "none", "4 3"));
    } else if (dist(a, b) > 1e-9 && !drawn.insert(key(a, b)).second) {
      // The piece is on the drawing already. The run ends here, because carrying on would join the
      // cuts before and after the repeat with a line the tool never took.
      flush();
    } else {
      // A plunge seen from above has no length in this plane and comes here too. It adds its point
      // a second time, and advSimplified drops the double as soon as the run goes on.
      if (run.empty()) run.push_back(a);
      run.push_back(b);
    }
    // Updated for every move, drawn or not, since the next one starts here.
    at = {m.x, m.y, m.z};
  }
  flush();
}

void advLegend(Figure& f, double x, double y, bool rapids = true) {
  f.line(x, y - 4, x + 26, y - 4, advStroke(kCut, 2));
  f.text(x + 32, y, "cutting", advLabel(12, kMuted));
  // Some drawings leave the rapids out; their legend then stops after the cutting line.
  if (!rapids) return;
  f.line(x + 96, y - 4, x + 122, y - 4, advStroke(kRapid, 1.3, "none", "4 3"));
  f.text(x + 128, y, "in the air", advLabel(12, kMuted));
}

// ---------------------------------------------------------------------------------------------
// Edge Form, keyholes and chip clearing

std::string drawEdgeForm() {
  Figure f = advCard(600, 300);
  const Tool tool = advFormTool("Undercut Cove");
  const Path edge = rectPath(0, 0, 70, 45);
  EdgeFormParams p = initEdgeFormParams();
  p.depth = 19;
  p.reach = 5;
  p.passes = 3;
  p.lead = 0;
  p.side = CutSide::outside;
  const Toolpath tp = edgeFormOp({edge}, tool, p, advSetup(), "Edge Form");

  // From above: the vector and the passes, each further into the edge.
  f.text(24, 30, "From above: three passes", advLabel(13, kInk, "start", true));
  // The left panel puts millimetre (0, 0) at (52, 240). The vector's middle, 35 mm across and 22.5
  // mm up, is therefore at (150, 177), which is where the label goes, five units lower for its
  // baseline.
  f.setView(2.8, 52, 240);
  f.path(edge, advStroke(kStockEdge, 1, kStock));
  advDrawMoves(f, *tp, 0, 1, 1.4, false);
  // The outline is drawn a second time because the passes have been painted over the filled shape.
  f.path(edge, advStroke(kVector, 1.6));
  f.text(52 + 35 * 2.8, 240 - 22.5 * 2.8 + 5, "vector", advLabel(12, kInk, "middle"));

  // Through the edge: the cove's section at each pass, the last one reaching in by the reach; the
  // material the passes take away is left white.
  f.text(330, 30, "Through the edge", advLabel(13, kInk, "start", true));
  const double k = 5.5, stockDepth = 24;
  // In this panel millimetre x is the distance from the edge, with the stock on the negative side,
  // and y is Z with the stock's top at 0. The 22 mm of stock reach from 349 to 470 across, and its
  // 24 mm of depth from 66 down to 198.
  f.setView(k, 470, 66);
  f.polyline(advRect(-22, -stockDepth, 0, 0), true, advStroke(kStockEdge, 1.2, kStock));
  // The outlines are cut off 5 mm above the form, enough to show where the shank begins.
  const double toolTop = profileHeight(*tool) + 5;
  // All the white shapes go in before any dashed outline. Done pass by pass, the white of a later
  // pass would cover the dashes of an earlier one.
  for (int pass = 1; pass <= p.passes; ++pass)
    f.polyline(advToolSide(*tool, edgeFormOffset(tool, p, pass), -p.depth, toolTop), true,
               advStroke("none", 0, "#ffffff"));
  for (int pass = 1; pass < p.passes; ++pass)
    f.polyline(advToolSide(*tool, edgeFormOffset(tool, p, pass), -p.depth, toolTop), true,
               advStroke(kMuted, 1, "none", "4 3"));
  const double lastOff = edgeFormOffset(tool, p, p.passes);
  f.polyline(advToolSide(*tool, lastOff, -p.depth, toolTop), true, advStroke(kInk, 1.2, kTool));
  // The white shapes ran over the stock's border, so its top edge and the part of its side above
  // the form are drawn again.
  f.polyline({{-22, 0}, {0, 0}, {0, -p.depth + profileHeight(*tool) + 0.0}}, false, advStroke(kStockEdge, 1.2));
  // The reach: how far the last pass cuts into the edge.
  const double r = profileMaxRadius(*tool);
  const double midZ = -p.depth + profileHeight(*tool) / 2;
  // The innermost point of the cutter's widest radius lies at the axis less that radius, so the
  // arrows span from the old edge at 0 to there. They are measured at half the form's height.
  const Vec2 a = f.toFigure({0, midZ}), b = f.toFigure({lastOff - r, midZ});
  // Two arrows in opposite directions over the same stretch make a dimension line with a head at
  // each end.
  f.arrow(a.x, a.y, b.x, b.y, advStroke(kSelected, 1.6), 7);
  f.arrow(b.x, b.y, a.x, a.y, advStroke(kSelected, 1.6), 7);
  f.text((a.x + b.x) / 2, a.y - 8, "reach", advLabel(12, kSelected, "middle"));
  const Vec2 d0 = f.toFigure({-25, 0}), d1 = f.toFigure({-25, -p.depth});
  f.arrow(d0.x, d0.y, d1.x, d1.y, advStroke(kMuted, 1.2), 7);
  f.text(d0.x - 6, (d0.y + d1.y) / 2 + 4, "depth", advLabel(12, kMuted, "end"));
  // A short line, 3 mm to each side of the axis, marks the level on which the tip runs.
  const Vec2 tipL = f.toFigure({lastOff - 3, -p.depth}), tipR = f.toFigure({lastOff + 3, -p.depth});
  f.line(tipL.x, tipL.y, tipR.x, tipR.y, advStroke(kMuted, 1));
  f.text(f.toFigure({-11, -stockDepth}).x, f.toFigure({-11, -stockDepth}).y - 8, "stock",
         advLabel(12, kStockEdge, "middle"));
  f.text(f.toFigure({lastOff + r + 1, -p.depth}).x, f.toFigure({0, -p.depth}).y + 4, "tip",
         advLabel(12, kMuted));
  f.text(330, 262, "The tip runs at one depth; the cutter's edge", advLabel(12, kMuted));
  f.text(330, 278, "reaches sideways into the material.", advLabel(12, kMuted));
  f.text(330, 294, "Dashed: the first two passes.", advLabel(12, kMuted));
  advLegend(f, 24, 286, false);
  return f.svg();
}

// One strip of a keyhole figure: the moves seen from the side over the stock's section.
void keyholeStrip(Figure& f, double top, const char* title, const EdgeFormParams& p) {
  // Runs the real operation on a straight 60 mm vector along X, so the moves can be shown in the
  // X-Z plane with nothing lost. The caller decides through p whether there is an exit hole; the
  // strip adds the second tool and changes the label to suit.
  const Tool tool = advFormTool("Keyhole Cutter");
  const double length = 60, k = 4, stockDepth = 14;
  const Toolpath tp = edgeFormOp({pathFromPoints({{0, 0}, {length, 0}}, false)}, tool, p, advSetup(), "Keyhole");
  f.text(24, top, title, advLabel(13, kInk, "start", true));
  const double y0 = top + 52;
  // Millimetre z = 0, the surface, lies 52 units under the title, which leaves room for the tool,
  // cut off 12 mm above its tip, that is 48 units at this scale less the depth.
  f.setView(k, 150, y0);
  f.polyline(advRect(-14, -stockDepth, length + 18, 0), true, advStroke(kStockEdge, 1, kStock));
  // What the blade opens under the surface.
  const double r = profileMaxRadius(*tool), blade = profileHeight(*tool);
  f.polyline(advRect(-r, -p.depth, length + r, -p.depth + blade), true, advStroke(kMuted, 1, "#fbf6ea", "3 2"));
  f.polyline(advToolSide(*tool, 0, -p.depth, 12), true, advStroke(kInk, 1.2, kTool));
  if (p.exitHole) f.polyline(advToolSide(*tool, length, -p.depth, 12), true, advStroke(kMuted, 1, "none", "4 3"));
  advDrawMoves(f, *tp, 0, 2, 2);
  const Vec2 s = f.toFigure({0, -stockDepth}), e = f.toFigure({length, -stockDepth});
  f.text(s.x, s.y + 16, "in and out here", advLabel(12, kMuted, "middle"));
  if (!p.exitHole) f.text(e.x, e.y + 16, "back from the end", advLabel(12, kMuted, "middle"));
  else f.text(e.x, e.y + 16, "out through the exit hole", advLabel(12, kMuted, "middle"));
}

std::string drawKeyhole() {
  Figure f = advCard(600, 336);
  EdgeFormParams p = initEdgeFormParams();
  p.side = CutSide::onLine;
  p.depth = 8;
  p.lead = 0;
  p.plunge = true;
  keyholeStrip(f, 30, "Down through a keyhole, along the vector, back and up the same hole", p);
  // The second strip uses the same parameters with the exit hole added, so whatever differs
  // between the two strips comes from that one setting.
  p.exitHole = true;
  keyholeStrip(f, 178, "Down through a keyhole, up through an exit hole at the end", p);
  advLegend(f, 24, 322);
  f.text(300, 322, "Seen from the side; the vector runs left to right", advLabel(12, kMuted));
  return f.svg();
}

std::string drawClearChips() {
  Figure f = advCard(600, 270);
  const Tool tool = advFormTool("Keyhole Cutter");
  EdgeFormParams p = initEdgeFormParams();
  p.side = CutSide::onLine;
  p.depth = 8;
  p.lead = 0;
  p.clearChips = true;
  // At most this much of the 50 mm cut is meant to go by between two clearings, so the chart below
  // shows several trips out and back.
  p.clearEvery = 20;
  const double length = 50;
  const Toolpath tp = edgeFormOp({pathFromPoints({{0, 0}, {length, 0}}, false)}, tool, p, advSetup(), "Chips");
  f.text(24, 30, "Clear chips every 20 mm", advLabel(13, kInk, "start", true));
  f.text(24, 48, "The cutter backs out along its own track, clears the chips outside and goes in again.",
         advLabel(12, kMuted));
  // The runs along the cut: each straight run between turns, forwards and backwards.
  struct Run {
    // One straight stretch along X. A run that goes backwards has to < from; liftAfter records
    // that a rapid followed it.
    double from, to;
    bool liftAfter = false;
  };
  // Reduces the toolpath to its stretches along X and then draws them under one another, since on
  // a plain view the forward and the backward runs would lie on top of each other.
  std::vector<Run> runs;
  double x = 0;
  bool inCut = false;
  for (const Move& m : tp->moves) {
    if (m.kind == MoveKind::rapid) {
      // The flag goes on the last run before the rapid. inCut keeps a second rapid in a row, and
      // those before the first cut, from setting it.
      if (inCut && !runs.empty()) runs.back().liftAfter = true;
      inCut = false;
      x = m.x;
      continue;
    }
    inCut = true;
    // Plunges and feeds that stay at one X add no run; they just bring the position up to date.
    if (m.kind != MoveKind::feed || std::abs(m.x - x) < 1e-9) {
      x = m.x;
      continue;
    }
    const bool forward = m.x > x;
    // A feed continues the last run when it goes the same way, starts where that run ended and no
    // rapid lies between. Feeds from 0 to 10 and 10 to 20 make one run from 0 to 20; a feed from
    // 20 back to 0 opens a second.
    if (!runs.empty() && !runs.back().liftAfter && (runs.back().to > runs.back().from) == forward &&
        std::abs(runs.back().to - x) < 1e-9)
      runs.back().to = m.x;
    else
      runs.push_back({x, m.x});
    x = m.x;
  }
  // Along the cut to the right, downwards in time.
  const double x0 = 150, k = 6.4, top = 90, row = 24;
  const Style grid = advStroke("#e4e7eb", 1);
  // Each run has a row of 24 units, so the grid's height follows from their number. This is why
  // the runs are collected before anything is drawn.
  const double bottom = top + row * double(runs.size());
  for (double d = 0; d <= length + 1e-9; d += 10) {
    f.line(x0 + d * k, top - 12, x0 + d * k, bottom - 8, grid);
    f.text(x0 + d * k, bottom + 8, advNum(d), advLabel(11, kMuted, "middle"));
  }
  f.text(x0 + length * k / 2, bottom + 26, "distance along the vector (mm)", advLabel(12, kMuted, "middle"));
  f.text(x0 - 10, top + 4, "in from the edge", advLabel(12, kMuted, "end"));
  double yy = top;
  for (const Run& r : runs) {
    const bool forward = r.to > r.from;
    f.arrow(x0 + r.from * k, yy, x0 + r.to * k, yy, advStroke(forward ? kCut : kSelected, 2.2), 8);
    // r refers to an element of runs, so comparing addresses tells whether it is the last one.
    // After that the tool is finished and there is no way back in to show.
    if (r.liftAfter && &r != &runs.back()) {
      f.arrow(x0 + r.to * k, yy, x0 + r.to * k - 12, yy + row - 4, advStroke(kRapid, 1.2, "none", "3 2"), 6);
    }
    yy += row;
  }
  // The loop has moved yy one row past the last run, so one row is taken off again to put the word
  // beside it.
  f.text(x0 + length * k + 10, yy - row + 4, "done", advLabel(12, kMuted));
  f.line(x0 + length * k - 196, 30 - 4, x0 + length * k - 170, 30 - 4, advStroke(kRapid, 1.2, "none", "3 2"));
  f.text(x0 + length * k - 164, 30, "out, in", advLabel(12, kMuted));
  f.line(x0 + length * k - 130, 30 - 4, x0 + length * k - 104, 30 - 4, advStroke(kCut, 2.2));
  f.text(x0 + length * k - 98, 30, "cutting", advLabel(12, kMuted));
  f.line(x0 + length * k - 40, 30 - 4, x0 + length * k - 14, 30 - 4, advStroke(kSelected, 2.2));
  f.text(x0 + length * k - 8, 30, "backing out", advLabel(12, kMuted));
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Fluting and Prism Carve

std::string drawFlutingRamps() {
  Figure f = advCard(600, 366);
  Tool ball = newTool("Ball nose 6", ToolKind::ballNose, 6);
  // A pass depth of 10 mm is well over the 3 mm flute, so one pass can take it to its full depth.
  ball->passDepth = 10;
  const struct {
    FlutingRamp ramp;
    const char* name;
  } rows[] = {{FlutingRamp::none, "No ramp"}, {FlutingRamp::start, "At the start"}, {FlutingRamp::end, "At the end"},
              {FlutingRamp::both, "At both ends"}, {FlutingRamp::full, "Whole length"}};
  const double length = 100, depth = 3;
  const double secX = 200, secK = 1.9, secKz = 5, topX = 410, topK = 1.7;
  f.text(secX, 30, "Along the flute (5 times deeper)", advLabel(12, kMuted));
  f.text(topX, 30, "From above", advLabel(12, kMuted));
  double top = 58;
  // Each row differs from the others in the ramp alone; the vector, tool, depth and ramp length
  // are the same, so the shapes can be compared down the page.
  for (const auto& r : rows) {
    FlutingParams p = initFlutingParams();
    p.cutDepth = depth;
    p.ramp = r.ramp;
    p.rampLength = 30;
    p.smooth = true;
    const Toolpath tp = flutingOp({pathFromPoints({{0, 0}, {length, 0}}, false)}, ball, p, advSetup(), r.name);
    // Depth is kept positive, the other way round from Z, because it is added to a figure y that
    // grows downwards.
    std::vector<std::pair<double, double>> samples;  // (x, depth) of the cutting moves
    for (const FlatMove& m : flattenMoves(*tp, 0.05))
      if (m.kind != MoveKind::rapid) samples.push_back({m.x, -m.z});
    f.text(24, top + 14, r.name, advLabel(13, kInk, "start", true));
    // The section: the stock with the groove the tip leaves, the tip's line over it.
    std::vector<Vec2> stock = {{secX, top}};
    // The same samples serve twice: in stock they form the upper edge of the wood, closed below by
    // three more points, and in tip they stay an open line to be drawn over it.
    Polyline tip;
    for (const auto& [xx, d] : samples) {
      stock.push_back({secX + xx * secK, top + d * secKz});
      tip.push_back({secX + xx * secK, top + d * secKz});
    }
    stock.push_back({secX + length * secK, top});
    stock.push_back({secX + length * secK, top + 22});
    stock.push_back({secX, top + 22});
    advShape(f, stock, advStroke(kStockEdge, 1, kStock));
    tip = advSimplified(tip, 0.2);
    std::string d;
    // Writes SVG path data by hand: "M" before the first point and " L" before each later one.
    for (size_t i = 0; i < tip.size(); ++i) d += (i ? " L" : "M") + advNum(tip[i].x) + " " + advNum(tip[i].y);
    // The points are in figure units already, and polyline would put them through the view a
    // second time, so the path is written as raw markup. One point alone makes no line.
    if (tip.size() > 1)
      f.raw("<path d=\"" + d + "\" fill=\"none\" stroke=\"" + kCut + "\" stroke-width=\"2\" stroke-linejoin=\"round\"/>\n");
    // From above: the width a 6 mm ball cuts at each depth.
    const double R = 3, yMid = top + 11;
    std::vector<Vec2> upper, lower;
    for (const auto& [xx, dd] : samples) {
      const double c = std::clamp(dd, 0.0, R);
      // A ball of radius R at depth c cuts a groove of half width sqrt(R² - (R - c)²): 2.24 mm at
      // 1 mm deep and 3 mm at 3 mm. Depth is limited to R above because the groove grows no wider
      // below the ball's middle. The factor 1.3 widens the drawing a little for the eye.
      const double w = std::sqrt(std::max(0.0, R * R - (R - c) * (R - c))) * topK * 1.3;
      upper.push_back({topX + xx * topK, yMid - w});
      lower.push_back({topX + xx * topK, yMid + w});
    }
    f.rect(topX, yMid - 11, length * topK, 22, advStroke(kStockEdge, 1, kStock));
    // The upper edge from left to right, then the lower edge back from right to left, gives one
    // closed outline.
    std::vector<Vec2> shape = upper;
    for (auto it = lower.rbegin(); it != lower.rend(); ++it) shape.push_back(*it);
    if (shape.size() > 2) advShape(f, shape, advStroke(kStockEdge, 1, "#c9a66b"));
    top += 60;
  }
  advLegend(f, 24, 356, false);
  f.text(140, 356, "Ball nose 6 mm, 3 mm deep, 30 mm ramps", advLabel(12, kMuted));
  return f.svg();
}

// The height a V-bit of 90 degrees leaves at (x, y) after every point of the cutting moves: the
// lowest of its cones, never above the surface.
double advVCutHeight(const std::vector<Vec3>& tips, double x, double y) {
  // A 90 degree bit rises 1 mm for each millimetre away from its tip, so a tip at Z -3 leaves -1
  // at a distance of 2 mm and nothing from 3 mm on. Starting at 0 keeps the untouched surface as
  // the upper limit. Every tip is tried for every point asked for, which suits the few hundred
  // points of a section.
  double h = 0;
  for (const Vec3& t : tips) h = std::min(h, t.z + std::hypot(x - t.x, y - t.y));
  return h;
}

// The cutting moves' points, no further apart than step.
std::vector<Vec3> advCutPoints(const ToolpathData& tp, double step) {
  std::vector<Vec3> out;
  Vec3 at{tp.homeX, tp.homeY, tp.homeZ};
  for (const FlatMove& m : flattenMoves(tp, 0.02)) {
    const Vec3 b{m.x, m.y, m.z};
    if (m.kind != MoveKind::rapid) {
      // At least one piece, so that a move without length still gives its end point and nothing is
      // divided by zero. A move of 1 mm with a step of 0.3 is cut into four pieces of 0.25.
      const int n = std::max(1, int(std::ceil(length(b - at) / step)));
      // Counting from 1 leaves out the move's start, which the cutting move before it has given
      // already.
      for (int i = 1; i <= n; ++i) out.push_back(at + (b - at) * (double(i) / n));
    }
    // Rapids give no points but still move the position on.
    at = b;
  }
  return out;
}

std::string drawPrism() {
  Figure f = advCard(600, 300);
  Tool vbit = newTool("V-bit 90", ToolKind::vBit, 20);
  vbit->includedAngle = 90;
  // Passes of 1.5 mm go four times into the depth of 6 mm, which is what gives the drawing several
  // rings inside one another.
  vbit->passDepth = 1.5;
  const Path shape = starPath(0, 0, 26, 12, 5, M_PI / 2);
  PrismParams p = initPrismParams();
  p.depth = 6;
  const Toolpath tp = prismOp({shape}, vbit, p, advSetup(), "Prism");
  f.text(24, 30, "From above: one ring a pass", advLabel(13, kInk, "start", true));
  f.setView(4.2, 150, 160);
  f.path(shape, advStroke(kStockEdge, 1, kStock));
  advDrawMoves(f, *tp, 0, 1, 1.3, false);
  f.path(shape, advStroke(kVector, 1.6));
  // The line A runs from the middle out along the highest arm.
  Vec2 tipV{0, 1};
  // Picks the vertex with the greatest y, the point of the star's upper arm, so the section line
  // follows the shape if the star is turned or resized.
  for (const PathVertex& v : shape.verts)
    if (v.p.y > tipV.y) tipV = v.p;
  // A direction of length 1, so that a number multiplied by it is a distance in millimetres from
  // the star's middle.
  const Vec2 u = normalized(tipV);
  f.polyline({u * -30.0, u * 30.0}, false, advStroke(kSelected, 1.2, "none", "5 3"));
  const Vec2 tag = f.toFigure(u * 30.0);
  f.text(tag.x + 6, tag.y + 8, "A", advLabel(12, kSelected, "start", true));

  // The section along the dashed line: what the passes leave, from the toolpath's own points.
  f.text(336, 30, "Along the line A (twice as deep)", advLabel(13, kInk, "start", true));
  // Points 0.15 mm apart are closer than the 0.25 mm between the samples of the section, so the
  // cones join up without visible teeth.
  const std::vector<Vec3> tips = advCutPoints(*tp, 0.15);
  // Bottom of the star on the left, its top arm on the right; drawn twice as deep as wide.
  const double ox = 456, oy = 110, k = 4, kz = 8;
  std::vector<Vec2> sec;
  // The loop variable is the distance along the line A, turned into a point of the design through
  // u. Heights are zero or negative, so taking them off moves the line down: -6 mm gives 48 units,
  // level with the line marked "depth 6 mm".
  for (double y = -30; y <= 30 + 1e-9; y += 0.25) sec.push_back({ox + y * k, oy - advVCutHeight(tips, u.x * y, u.y * y) * kz});
  // Two corners 9 mm below the surface close the wood under the section.
  sec.push_back({ox + 30 * k, oy + 9 * kz});
  sec.push_back({ox - 30 * k, oy + 9 * kz});
  advShape(f, sec, advStroke(kStockEdge, 1.2, kStock));
  f.line(ox - 30 * k, oy, ox + 30 * k, oy, advStroke(kMuted, 1, "none", "3 3"));
  f.text(ox + 30 * k, oy - 6, "surface", advLabel(11, kMuted, "end"));
  f.line(ox - 30 * k, oy + p.depth * kz, ox + 30 * k, oy + p.depth * kz, advStroke(kMuted, 1, "none", "3 3"));
  f.text(ox + 30 * k, oy + p.depth * kz + 14, "depth 6 mm", advLabel(11, kMuted, "end"));
  f.text(336, 230, "Each pass follows the outline shrunk", advLabel(12, kMuted));
  f.text(336, 246, "by what the V-bit's flank covers: the", advLabel(12, kMuted));
  f.text(336, 262, "sides rise in one slope from the", advLabel(12, kMuted));
  f.text(336, 278, "outline to a ridge or a flat top.", advLabel(12, kMuted));
  advLegend(f, 24, 286, false);
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Lasers

Tool advLaser(double beam, double interval) {
  Tool t = newTool("Laser", ToolKind::laser, beam);
  // The distance between burning lines is passed in the tool's stepover.
  t->stepover = interval;
  // advDrawBurns falls back on this power for moves that carry none of their own.
  t->power = 80;
  t->focalLength = 0;
  t->feedRate = 1500;
  return t;
}

// The burning moves, each in the burn colour at an opacity following its power; travel with the
// beam off as thin dashes.
void advDrawBurns(Figure& f, const ToolpathData& tp, double width, bool travel) {
  Vec3 at{tp.homeX, tp.homeY, tp.homeZ};
  // Travel is drawn only once something has burnt, which leaves out the way from the home position
  // to the first burn.
  bool started = false;
  // Consecutive burns of one power are drawn as one line.
  Polyline run;
  std::string runColour;
  auto flush = [&]() {
    if (run.size() > 1) f.polyline(run, false, advStroke(runColour.c_str(), width));
    run.clear();
  };
  for (const FlatMove& m : flattenMoves(tp, 0.05)) {
    const Vec2 a{at.x, at.y}, b{m.x, m.y};
    // Updated before the branches because some of them leave the loop body early; the two ends of
    // this move have been copied by then.
    at = {m.x, m.y, m.z};
    if (m.kind == MoveKind::rapid) {
      flush();
      if (travel && started && dist(a, b) > 1e-9) f.polyline({a, b}, false, advStroke(kRapid, 0.8, "none", "2 2"));
      continue;
    }
    started = true;
    // A move without a power of its own burns with the tool's, and without a tool at full power.
    const double power = m.power > 0 ? m.power : tp.tool ? tp.tool->power : 100;
    const double o = std::clamp(power / 100, 0.0, 1.0);
    // Opacity is carried by the colour: the burn mixed with the white card.
    const int r = int(std::lround(255 - (255 - 0x5c) * o)), g = int(std::lround(255 - (255 - 0x3b) * o)),
              bl = int(std::lround(255 - (255 - 0x1e) * o));
    // Room for "#", six hex digits and the closing zero, no more.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r, g, bl);
    // With practically no power the line would be white on white. Leaving it out also avoids
    // painting white over burns drawn before it.
    if (o <= 0.001) {
      flush();
      continue;
    }
    // A new line starts when the shade changes or when this move does not begin where the last one
    // ended. Without the second test, two separate burns of one shade would be joined by a stroke
    // across the gap.
    if (buf != runColour || run.empty() || dist(run.back(), a) > 1e-9) {
      flush();
      runColour = buf;
      run.push_back(a);
    }
    run.push_back(b);
  }
  flush();
}

std::string drawLaserFill() {
  Figure f = advCard(600, 270);
  const Tool laser = advLaser(0.2, 2.2);
  const std::vector<Path> shapes = {circlePath(0, 0, 22), circlePath(0, 0, 9)};
  const struct {
    const char* name;
    LaserFillPattern pattern;
    bool crosshatch;
    double angle;
  } cases[] = {{"Lines", LaserFillPattern::lines, false, 0}, {"Lines at 45 degrees, crosshatched", LaserFillPattern::lines, true, 45},
               {"Rings following the outline", LaserFillPattern::rings, false, 0}};
  // The shapes are centred on (0, 0), so cx is both the view's origin and the middle of the label.
  // Three columns 196 units apart fill the card.
  double cx = 104;
  for (const auto& c : cases) {
    LaserFillParams p = initLaserFillParams();
    p.pattern = c.pattern;
    p.crosshatch = c.crosshatch;
    p.angle = c.angle;
    // Both circles go in together, and that is what makes the inner one a hole.
    const Toolpath tp = laserFillOp(shapes, laser, p, advSetup(), c.name);
    f.setView(4, cx, 130);
    advDrawBurns(f, *tp, 1.2, false);
    for (const Path& s : shapes) f.path(s, advStroke(kVector, 1.2));
    f.text(cx, 244, c.name, advLabel(12, kInk, "middle"));
    cx += 196;
  }
  f.text(24, 28, "Laser Fill burns the inside of closed vectors; the hole is left alone", advLabel(13, kInk, "start", true));
  return f.svg();
}

// A picture the program makes for itself: a sun of soft rings over a darkening sky, so that the
// drawing shows every level of grey.
PictureInput advSunPicture(int w, int h) {
  PictureInput pic;
  pic.width = w;
  pic.height = h;
  pic.w = 60;
  // The height in millimetres follows the shape of the pixel grid, which keeps the pixels square:
  // 48 x 32 pixels at 60 mm wide give 40 mm.
  pic.h = 60.0 * h / w;
  // Four bytes a pixel, red, green, blue and opacity, row by row from the top.
  pic.rgba.resize(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Half a pixel is added to sample at its centre. Both values are fractions of the picture's
      // size, with the sun's centre halfway across and 62 percent of the way down.
      const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.62;
      // The sideways distance is rescaled from widths to heights, by 48 / 32 = 1.5 here; otherwise
      // the sun would be an ellipse.
      const double r = std::hypot(dx * w / h, dy);
      double v = 0.25 + 0.6 * (double(h - y) / h);             // sky: lighter towards the top
      // The tests run from back to front, each overwriting the last: sky, then the sun and its
      // glow, then the ground. The glow starts at the sun's 0.95 and falls to 0.45 at its rim.
      if (r < 0.22) v = 0.95;                                  // the sun
      else if (r < 0.32) v = 0.95 - (r - 0.22) * 5;           // its glow
      // Tested last so that the ground hides the lower part of the sun. With 32 rows it covers
      // rows 26 to 31, and the sine gives it stripes.
      if (y > h * 0.8) v = 0.1 + 0.15 * std::sin(x * 0.5);    // ground
      // Goes through unsigned char first because 255 does not fit a plain char where that type is
      // signed.
      const auto g = static_cast<char>(static_cast<unsigned char>(std::clamp(v, 0.0, 1.0) * 255));
      const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
      pic.rgba[i] = pic.rgba[i + 1] = pic.rgba[i + 2] = g;
      pic.rgba[i + 3] = static_cast<char>(255);
    }
  }
  return pic;
}

// The picture's pixels as grey rectangles, pixels of one grey side by side as one.
void advDrawPicture(Figure& f, const PictureInput& pic, double px, double py, double cell) {
  auto grey = [&](int x, int y) {
    // Reading the red byte is enough, as the picture's three colours are equal. Without the
    // conversion a light pixel could turn negative and spoil the hex colour below.
    return static_cast<unsigned char>(pic.rgba[(size_t(y) * size_t(pic.width) + size_t(x)) * 4]);
  };
  for (int y = 0; y < pic.height; ++y) {
    // x is not advanced here but set to the end of each stretch at the bottom of the loop. Greys
    // of 200, 200, 200 and 90 make two rectangles, three cells wide and one.
    for (int x = 0; x < pic.width;) {
      int end = x + 1;
      while (end < pic.width && grey(end, y) == grey(x, y)) ++end;
      char buf[8];
      std::snprintf(buf, sizeof buf, "#%02x%02x%02x", grey(x, y), grey(x, y), grey(x, y));
      Style s;
      s.stroke = "none";
      s.width = 0;
      s.fill = buf;
      // Each overlaps the next a little so that no seam shows between them.
      f.rect(px + x * cell, py + y * cell, (end - x) * cell + (end < pic.width ? 0.6 : 0),
             cell + (y + 1 < pic.height ? 0.6 : 0), s);
      x = end;
    }
  }
}

std::string drawLaserPicture() {
  Figure f = advCard(600, 262);
  const PictureInput pic = advSunPicture(48, 32);
  // The picture as it is, pixel by pixel.
  f.text(24, 28, "The picture", advLabel(13, kInk, "start", true));
  // 48 pixels of 5.5 units make 264 units, the width the burnt panel is scaled to as well, so the
  // two can be compared side by side.
  const double px = 24, py = 44, cell = 5.5;
  advDrawPicture(f, pic, px, py, cell);
  // The toolpath: one row of burns per line interval, each move as strong as its power.
  LaserPictureParams p = initLaserPictureParams();
  // The full range of power lets the burns show as many shades as the picture has.
  p.minPower = 0;
  p.maxPower = 100;
  const Tool laser = advLaser(0.6, 1.25);
  const Toolpath tp = laserPictureOp(pic, laser, p, advSetup(), "Picture");
  f.text(312, 28, "What the beam burns, row by row", advLabel(13, kInk, "start", true));
  // 264 units for 60 mm is a scale of 4.4. The view's origin is the picture's lower left corner,
  // so it goes 40 * 4.4 = 176 units below the top at 44.
  f.setView(264.0 / pic.w, 312, 44 + pic.h * 264.0 / pic.w);
  // Rows 1.25 mm apart lie 5.5 units apart, so a width of 4.2 leaves thin white gaps that let the
  // single rows be seen.
  advDrawBurns(f, *tp, 4.2, false);
  f.text(24, 246, "White is skipped; the darker a pixel, the more power the beam burns it with.",
         advLabel(12, kMuted));
  return f.svg();
}

std::string drawLaserFocus() {
  Figure f = advCard(600, 300);
  f.text(24, 28, "The beam is sharpest at its focus", advLabel(13, kInk, "start", true));
  const struct {
    const char* name;
    double offset;
  } cases[] = {{"Focus offset 0: on the top", 0}, {"Focus offset -1: inside", -1},
               {"Focus offset +2: above", 2}};
  const double surface = 210, k = 12;  // figure y of the material's top, units per mm
  const Tool laser = advLaser(0.2, 0.2);
  // advLaser leaves the focal length at 0; here it is needed, both by the operation and for
  // placing the focus below the head.
  laser->focalLength = 8;
  double cx = 104;
  for (const auto& c : cases) {
    LaserCutParams p = initLaserCutParams();
    p.zOffset = c.offset;
    // The head's height is read from a toolpath made by the operation itself and not worked out
    // here, so the drawing shows what the program really does with the offset.
    const Toolpath tp = laserCutOp({pathFromPoints({{0, 0}, {10, 0}}, false)}, laser, p, advSetup(), c.name, {});
    // The height the toolpath holds for its burning moves.
    double z = 0;
    for (const Move& m : tp->moves)
      if (m.kind != MoveKind::rapid) z = m.z;
    // The focus lies one focal length under the head, and figure y grows downwards. A head at Z 7
    // with a focal length of 8 puts it 1 mm inside the material: 210 + 12 = 222.
    const double focusY = surface - (z - laser->focalLength) * k;
    const double headY = surface - z * k;
    f.rect(cx - 70, surface, 140, 40, advStroke(kStockEdge, 1, kStock));
    f.rect(cx - 22, headY - 30, 44, 30, advStroke(kInk, 1.2, kTool), 3);
    // The beam narrows to the focus and widens past it.
    advShape(f, {{cx - 9, headY}, {cx + 9, headY}, {cx + 0.8, focusY}, {cx - 0.8, focusY}},
              advStroke("none", 0, "#f08c00"));
    // The beam is carried on to 12 units below the surface or the focus, whichever is lower, so
    // that it is seen to widen in each of the three cases.
    const double below = std::max(surface + 12, focusY + 12);
    advShape(f, {{cx - 0.8, focusY}, {cx + 0.8, focusY}, {cx + 3.6, below}, {cx - 3.6, below}},
              advStroke("none", 0, "#f08c00"));
    f.circle(cx, focusY, 3.2, advStroke(kRapid, 1.2, "#ffffff"));
    f.line(cx + 8, focusY, cx + 34, focusY, advStroke(kMuted, 1, "none", "3 3"));
    f.text(cx + 38, focusY + 4, "focus", advLabel(11, kMuted));
    f.text(cx, 272, c.name, advLabel(12, kInk, "middle"));
    f.text(cx, headY - 38, "head at Z " + advNum(z), advLabel(11, kMuted, "middle"));
    cx += 196;
  }
  f.text(24, 292, "The toolpath keeps the head at one height: the focal length (8 mm here) plus the focus offset.",
         advLabel(12, kMuted));
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// 3D roughing and finishing

// A 60 x 40 mm block 12 mm thick whose top holds a dome and a ridge over a bare base 8 mm down.
MachiningModel advHillModel() {
  const double cell = 0.5;
  MachiningModel m = flatMachiningModel(60, 40, 0, 0, cell, -8, 0, -12);
  m.base = -8;
  // The model starts as a flat floor at -8 and its grid is then filled in place through this
  // reference.
  HeightGrid& g = *m.grid;
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) {
      // Heights belong to the middle of a cell, hence the half added to both indices;
      // advHillSection reads them back the same way.
      const double px = g.ox + (x + 0.5) * cell, py = g.oy + (y + 0.5) * cell;
      const double d = std::hypot(px - 22, py - 20);
      double z = -8;
      // A quarter wave of the cosine: -0.5 at the dome's centre, falling to the floor at -8 at a
      // radius of 14 mm. max lets the higher shape win wherever two meet.
      if (d < 14) z = std::max(z, -8 + 7.5 * std::cos(d / 14 * M_PI / 2));
      // The ridge is a roof with straight flanks, highest at x = 46 with -3.5 and down to the
      // floor at x = 40 and x = 52.
      if (px > 40 && px < 52 && py > 6 && py < 34) z = std::max(z, -8 + 4.5 * (1 - std::fabs(px - 46) / 6));
      g.data[size_t(y) * size_t(g.w) + size_t(x)] = float(std::min(z, 0.0));
    }
  return m;
}

Tool advCutter(ToolKind kind, double diameter, double stepover, double passDepth) {
  // Makes a tool with all the cutting values set here, so the drawings do not depend on whatever
  // newTool fills in. The feeds have no effect on the picture.
  Tool t = newTool("cutter", kind, diameter);
  t->stepover = stepover;
  t->passDepth = passDepth;
  t->feedRate = 1000;
  t->plungeRate = 300;
  return t;
}

// The model's section along y: its height at each x.
Polyline advHillSection(const MachiningModel& m, double y) {
  const HeightGrid& g = *m.grid;
  // The row of cells containing y, held inside the grid so that a y beyond an edge uses the
  // outermost row.
  const int32_t row = std::clamp(int32_t((y - g.oy) / g.cell), 0, g.h - 1);
  // The points returned are (x, height), so a caller scales the two parts separately.
  Polyline out;
  for (int32_t x = 0; x < g.w; ++x) out.push_back({g.ox + (x + 0.5) * g.cell, g.data[size_t(row) * size_t(g.w) + size_t(x)]});
  return out;
}

// The section panel: the stock's outline, the model under it, and the cutting moves that run
// within half a step of the section line.
void advSectionPanel(Figure& f, const MachiningModel& m, const ToolpathData& tp, double y, double band,
                     double left, double top, double k, double kz) {
  // The 60 mm width and 12 mm depth used below are those of the block made by advHillModel; a
  // model of another size needs other numbers here.
  const Polyline sec = advHillSection(m, y);
  std::vector<Vec2> solid;
  for (const Vec2& p : sec) solid.push_back({left + p.x * k, top - p.y * kz});
  solid.push_back({left + 60 * k, top + 12 * kz});
  solid.push_back({left, top + 12 * kz});
  f.rect(left, top, 60 * k, 12 * kz, advStroke(kStockEdge, 1, "none", "4 3"));
  advShape(f, solid, advStroke(kStockEdge, 1.2, kStock));
  Vec3 at{tp.homeX, tp.homeY, tp.homeZ};
  std::vector<Vec2> run;
  // The points are in figure units, and the figure's own polyline expects millimetres, so the run
  // is drawn piece by piece with line.
  auto flush = [&]() {
    run = advSimplified(run, 0.2);
    for (size_t i = 1; i < run.size(); ++i) f.line(run[i - 1].x, run[i - 1].y, run[i].x, run[i].y, advStroke(kCut, 1.6));
    run.clear();
  };
  for (const FlatMove& mv : flattenMoves(tp, 0.05)) {
    const Vec3 b{mv.x, mv.y, mv.z};
    // A move counts when both its ends lie within band of the section and it advances in X. Moves
    // that cross the section or plunge on the spot would show as stray marks, so they break the
    // run.
    if (mv.kind != MoveKind::rapid && std::abs(at.y - y) < band && std::abs(b.y - y) < band && (at.x != b.x)) {
      const Vec2 p0{left + at.x * k, top - at.z * kz}, p1{left + b.x * k, top - b.z * kz};
      if (run.empty() || dist(run.back(), p0) > 1e-9) {
        flush();
        run.push_back(p0);
      }
      run.push_back(p1);
    } else {
      flush();
    }
    at = b;
  }
  flush();
}

std::string drawRough3d() {
  Figure f = advCard(600, 320);
  const MachiningModel m = advHillModel();
  const Tool tool = advCutter(ToolKind::endMill, 6, 2.4, 2.5);
  Rough3dParams p = initRough3dParams();
  p.strategy = stRaster;
  p.allowance = 0.5;
  p.boundary = BoundaryKind::material;
  OpSetup setup = advSetup();
  // The bounds match the rectangle handed to the operation, which is the top of the block.
  setup.bounds = {0, 0, 60, 40};
  const Toolpath tp = rough3dOp(m, tool, p, {{{0, 0}, {60, 0}, {60, 40}, {0, 40}}}, setup, "Roughing");
  f.text(24, 30, "From above", advLabel(13, kInk, "start", true));
  f.setView(4, 24, 240);
  f.polyline(advRect(0, 0, 60, 40), true, advStroke(kStockEdge, 1, kStock));
  advDrawMoves(f, *tp, 0, 1, 1, false);
  f.polyline({{-1, 20}, {61, 20}}, false, advStroke(kSelected, 1.2, "none", "5 3"));
  f.text(f.toFigure({61, 20}).x + 4, f.toFigure({61, 20}).y + 4, "A", advLabel(12, kSelected, "start", true));

  // Along A: what the flat end mill leaves (the lowest cut within its radius), over the model.
  f.text(306, 30, "Along the line A (1.7 times higher)", advLabel(13, kInk, "start", true));
  // The cut is rebuilt from these points: the closer they lie, the truer the steps in the section.
  // At 0.3 mm they are well within the cutter's 3 mm radius.
  const std::vector<Vec3> cuts = advCutPoints(*tp, 0.3);
  const double left = 306, top = 80, k = 4.5, kz = 7.6, r = 3;
  std::vector<Vec2> after;
  for (double x = 0; x <= 60 + 1e-9; x += 0.25) {
    double h = 0;
    // A flat end mill cuts everything within its radius down to its own Z, so the height at x is
    // the lowest Z among the points no more than 3 mm from (x, 20). A point at y = 22 still
    // reaches 2.24 mm to each side. Testing y first spares most points the distance.
    for (const Vec3& c : cuts)
      if (std::abs(c.y - 20) <= r && std::hypot(c.x - x, c.y - 20) <= r) h = std::min(h, c.z);
    after.push_back({left + x * k, top - h * kz});
  }
  after.push_back({left + 60 * k, top + 12 * kz});
  after.push_back({left, top + 12 * kz});
  f.rect(left, top, 60 * k, 12 * kz, advStroke(kStockEdge, 1, "none", "4 3"));
  // The wood that is left is painted first and the model over it, so the light part that remains
  // visible is exactly what roughing leaves for finishing.
  advShape(f, after, advStroke(kStockEdge, 1.2, kStock));
  std::vector<Vec2> model;
  for (const Vec2& q : advHillSection(m, 20)) model.push_back({left + q.x * k, top - q.y * kz});
  model.push_back({left + 60 * k, top + 12 * kz});
  model.push_back({left, top + 12 * kz});
  advShape(f, model, advStroke(kInk, 1, "#c9a66b"));
  f.text(left + 60 * k, top - 6, "stock top", advLabel(11, kMuted, "end"));
  f.text(306, 208, "Terraces a pass depth (2.5 mm) apart, each", advLabel(12, kMuted));
  f.text(306, 226, "the allowance short of the model (dark);", advLabel(12, kMuted));
  f.text(306, 244, "3D Finishing takes the steps away.", advLabel(12, kMuted));
  advLegend(f, 24, 300, false);
  f.text(140, 300, "End mill 6 mm: raster passes, then a pass round each level", advLabel(12, kMuted));
  return f.svg();
}

// The model from above in five shades of its height over the bare base.
void advShadeModel(Figure& f, const MachiningModel& m, double unitsPerMm) {
  const HeightGrid& g = *m.grid;
  // The lower limit keeps a model whose top equals its base from dividing by zero.
  const double span = std::max(1e-9, m.top - m.base);
  auto shade = [&](int32_t x, int32_t y) {
    const double z = g.data[size_t(y) * size_t(g.w) + size_t(x)];
    // The bare base gives -1 and is not painted. Above it the height falls into levels 0 to 4;
    // with a base of -8 and a top of 0, Z -4 gives 2. min is needed for the very top, which would
    // give 5.
    return z <= m.base + 1e-6 ? -1 : std::min(4, int((z - m.base) / span * 5));
  };
  // Cells of one shade side by side make one rectangle.
  for (int32_t y = 0; y < g.h; y += 2)
    for (int32_t x = 0; x < g.w;) {
      // Cells are taken two by two in both directions, one sample standing for four, which keeps
      // the file small. As in advDrawPicture, x jumps to the end of the stretch.
      const int level = shade(x, y);
      int32_t end = x + 2;
      while (end < g.w && shade(end, y) == level) end += 2;
      if (level >= 0) {
        // A rectangle is placed by its upper left corner. With Y upwards in the model that is the
        // far edge of the two rows, hence y + 2.
        const Vec2 c = f.toFigure({g.ox + x * g.cell, g.oy + (y + 2) * g.cell});
        Style s;
        s.stroke = "none";
        s.width = 0;
        s.fill = "#c9a66b";
        // From 0.3 at the foot to 0.9 at the highest level.
        s.fillOpacity = 0.3 + 0.15 * level;
        // The sizes are scaled by hand because rect takes figure units. unitsPerMm must therefore
        // be the scale last given to setView, or the cells would not meet.
        f.rect(c.x, c.y, (end - x) * g.cell * unitsPerMm, 2 * g.cell * unitsPerMm + 0.3, s);
      }
      x = end;
    }
}

std::string drawFinish3d() {
  Figure f = advCard(600, 300);
  const MachiningModel m = advHillModel();
  const Tool tool = advCutter(ToolKind::ballNose, 3, 1.2, 3);
  Finish3dParams p;
  p.strategy = FinishStrategy::raster;
  p.rasterAngle = 0;
  OpSetup setup = advSetup();
  setup.bounds = {0, 0, 60, 40};
  const Toolpath tp = finish3dOp(m, tool, p, {{{0, 0}, {60, 0}, {60, 40}, {0, 40}}}, setup, "Finishing");
  f.text(24, 30, "From above", advLabel(13, kInk, "start", true));
  f.setView(4, 24, 226);
  f.polyline(advRect(0, 0, 60, 40), true, advStroke(kStockEdge, 1, kStock));
  advShadeModel(f, m, 4);
  advDrawMoves(f, *tp, 0, 1, 0.8, false);
  f.polyline({{-1, 20}, {61, 20}}, false, advStroke(kSelected, 1.2, "none", "5 3"));
  f.text(f.toFigure({61, 20}).x + 4, f.toFigure({61, 20}).y + 4, "A", advLabel(12, kSelected, "start", true));
  f.text(306, 30, "Along the line A (1.7 times higher)", advLabel(13, kInk, "start", true));
  const double left = 306, top = 90, k = 4.5, kz = 7.6;
  // 0.61 is a little over half the 1.2 mm stepover. Neighbouring lines lie 1.2 mm apart, so one of
  // them is bound to be within 0.6 mm of the section wherever the rows happen to fall.
  advSectionPanel(f, m, *tp, 20, 0.61, left, top, k, kz);
  // The ball nose standing on the dome's flank, where the toolpath's pass along A runs.
  Vec3 at{tp->homeX, tp->homeY, tp->homeZ};
  // NAN means that no pass has been found yet; a real Z can be any number, so 0 would not do.
  double standZ = NAN;
  const double standX = 13;
  for (const FlatMove& mv : flattenMoves(*tp, 0.05)) {
    const Vec3 b{mv.x, mv.y, mv.z};
    // The product is zero or negative when the two ends lie on either side of x = 13, and the Z
    // there is interpolated: from (12.5, -4) to (13.5, -3) it is -3.5. Requiring a change in X
    // protects the division. If several moves qualify, the last one counts.
    if (mv.kind != MoveKind::rapid && std::abs(at.y - 20) < 0.61 && std::abs(b.y - 20) < 0.61 &&
        (at.x - standX) * (b.x - standX) <= 0 && at.x != b.x)
      standZ = at.z + (b.z - at.z) * (standX - at.x) / (b.x - at.x);
    at = b;
  }
  // Without a crossing the tool is simply left out and the rest of the drawing stands.
  if (!std::isnan(standZ)) {
    // Height and width have different scales in this panel, so the ball is drawn as an ellipse,
    // 1.5 * 4.5 = 6.75 units wide from its centre and 1.5 * 7.6 = 11.4 high. A round ball would
    // not lie against the stretched surface.
    const double R = 1.5, cx = left + standX * k, tipY = top - standZ * kz;
    f.rect(cx - R * k, tipY - R * kz - 50, 2 * R * k, 50, advStroke(kInk, 1.2, kTool));
    f.raw("<ellipse cx=\"" + advNum(cx) + "\" cy=\"" + advNum(tipY - R * kz) + "\" rx=\"" + advNum(R * k) +
          "\" ry=\"" + advNum(R * kz) + "\" fill=\"" + std::string(kTool) + "\" stroke=\"" + kInk +
          "\" stroke-width=\"1.2\"/>\n");
  }
  f.text(306, 222, "The tip of the ball follows the surface; the", advLabel(12, kMuted));
  f.text(306, 240, "stepover sets how fine the ridges between", advLabel(12, kMuted));
  f.text(306, 258, "neighbouring lines are.", advLabel(12, kMuted));
  advLegend(f, 24, 284, false);
  f.text(140, 284, "Ball nose 3 mm, stepover 1.2 mm", advLabel(12, kMuted));
  return f.svg();
}

std::string drawBoundaryOffset() {
  Figure f = advCard(600, 260);
  const MachiningModel m = advHillModel();
  const Bounds stock{0, 0, 60, 40};
  f.text(24, 30, "Boundary: the model's outline, grown or shrunk by the boundary offset",
         advLabel(13, kInk, "start", true));
  // One entry gives the ring and its line in the legend, so colour and dash always agree.
  const struct {
    double offset;
    const char* colour;
    const char* dash;
    const char* name;
  } rings[] = {{3, kSelected, "", "offset +3 mm: half the tool"}, {0, kInk, "", "offset 0: the outline"},
               {-2, kMuted, "4 3", "offset -2 mm"}};
  const double k = 4.4;
  // The same k goes to advShadeModel, which cannot read it back from the figure.
  f.setView(k, 40, 236);
  f.polyline(advRect(0, 0, 60, 40), true, advStroke(kStockEdge, 1, kStock));
  advShadeModel(f, m, k);
  double ly = 96;
  for (const auto& r : rings) {
    // The result can hold several rings, here around the dome and the ridge, and each is drawn. A
    // positive offset can also make neighbouring rings grow into one.
    const Polygons b = machiningBoundary(BoundaryKind::model, stock, m, {}, r.offset, 0.02);
    for (const Polyline& ring : b) f.polyline(ring, true, advStroke(r.colour, 1.8, "none", r.dash));
    f.line(336, ly - 4, 362, ly - 4, advStroke(r.colour, 1.8, "none", r.dash));
    f.text(370, ly, r.name, advLabel(12, kInk));
    ly += 26;
  }
  f.text(336, 70, "Where the tool's centre may go:", advLabel(12, kMuted));
  f.text(336, 190, "A positive offset lets a 6 mm tool", advLabel(12, kMuted));
  f.text(336, 208, "finish the model's foot all round.", advLabel(12, kMuted));
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Inlays

constexpr const char* kInsertWood = "#8a5a35";  // the male half, a darker wood

// A heart 36 mm wide, its point at the bottom.
Path advHeart() {
  // The left half is drawn upwards from the point and the right half back down, with the same
  // control points in reverse order and the sign of x changed. Whoever alters one side has to
  // alter the other to keep the heart symmetrical.
  Path p = newPath(true);
  moveTo(p, 0, -15);
  cubicTo(p, -6, -9, -18, -2, -18, 7);
  cubicTo(p, -18, 14, -10, 17, -5, 15);
  cubicTo(p, -2, 14, 0, 11, 0, 9);
  cubicTo(p, 0, 11, 2, 14, 5, 15);
  cubicTo(p, 10, 17, 18, 14, 18, 7);
  cubicTo(p, 18, -2, 6, -9, 0, -15);
  closePath(p);
  return p;
}

Tool advInlayEndMill() { return advCutter(ToolKind::endMill, 3, 1.2, 2); }

Tool advInlayVBit() {
  Tool t = advCutter(ToolKind::vBit, 12, 1.2, 2);
  t->includedAngle = 60;
  return t;
}

// The section of a fit check along the row through y: the female's top (its wood below), the
// male's underside where the check seated it (its wood above), drawn x by x.
void advFitSection(Figure& f, const InlayFitResult& r, double y, double left, double top, double k, double kz,
                   double x0, double x1) {
  // The nearest row of the grid to y, without a check against its size, so y has to lie within the
  // shape that was tested.
  const int32_t row = int32_t(std::lround((y - r.female.y0) / r.female.cell));
  const auto [female, male] = fitSection(r, row);
  // The female's wood is drawn 8 mm deep below the surface and the male's 4 mm high above it. The
  // scale kz is applied here, so both values are figure y.
  const double bottom = top + 8 * kz, maleTop = top - 4 * kz;
  std::vector<Vec2> fw, mw;
  double firstMale = NAN, lastMale = NAN;
  for (size_t c = 0; c < female.size(); ++c) {
    const double x = r.female.x0 + double(c) * r.female.cell;
    if (x < x0 || x > x1) continue;
    fw.push_back({left + (x - x0) * k, top - female[c] * kz});
    // Values that are not finite, or are 50 and more, are taken as places without any plug. The
    // first and the last column that do have a plug mark its two ends.
    if (std::isfinite(male[c]) && male[c] < 50) {
      if (std::isnan(firstMale)) firstMale = x;
      lastMale = x;
    }
  }
  fw.push_back({left + (x1 - x0) * k, bottom});
  fw.push_back({left, bottom});
  advShape(f, fw, advStroke(kStockEdge, 1.2, kStock));
  // No plug in this row: the pocket alone is the drawing.
  if (std::isnan(firstMale)) return;
  for (size_t c = 0; c < female.size(); ++c) {
    const double x = r.female.x0 + double(c) * r.female.cell;
    if (x < firstMale || x > lastMale) continue;
    // A column without a value between the plug's two ends is drawn at surface level, so that the
    // outline goes on in one piece.
    const double m = std::isfinite(male[c]) && male[c] < 50 ? male[c] : 0;
    mw.push_back({left + (x - x0) * k, top - m * kz});
  }
  // The underside runs from left to right, so the outline closes over the top from the right end
  // back to the left.
  mw.push_back({left + (lastMale - x0) * k, maleTop});
  mw.push_back({left + (firstMale - x0) * k, maleTop});
  advShape(f, mw, advStroke(kInk, 1.2, kInsertWood));
}

std::string drawInlay() {
  Figure f = advCard(600, 330);
  // An end mill leaves its radius in every inside corner, so the design's corners are round.
  const Path shape = roundedRectPath(-17, -11, 34, 22, 5);
  InlayParams p = initInlayParams();
  p.depth = 4;
  const Tool tool = advInlayEndMill();
  OpSetup setup = advSetup();
  setup.materialBottom = -20;
  p.kind = InlayKind::female;
  // The same parameter set is used for both halves, with kind switched in between and mirror
  // turned on for the plug. Depth and allowances thus stay equal, without which the halves would
  // not belong together.
  const std::vector<Toolpath> female = inlayOp({shape}, tool, p, setup, "Inlay");
  p.kind = InlayKind::male;
  p.mirror = true;
  const std::vector<Toolpath> male = inlayOp({shape}, tool, p, setup, "Inlay");
  // The two halves from above.
  f.text(150, 30, "Female: the pocket", advLabel(13, kInk, "middle", true));
  f.setView(2.8, 150, 112);
  f.polyline(advRect(-30, -24, 30, 24), true, advStroke(kStockEdge, 1, kStock));
  for (const Toolpath& tp : female) advDrawMoves(f, *tp, 0, 1, 0.9, false);
  f.path(shape, advStroke(kVector, 1.4));
  f.text(450, 30, "Male: the plug, mirrored", advLabel(13, kInk, "middle", true));
  f.setView(2.8, 450, 112);
  f.polyline(advRect(-30, -24, 30, 24), true, advStroke(kInk, 1, "#c49a74"));
  for (const Toolpath& tp : male) advDrawMoves(f, *tp, 0, 1, 0.9, false);
  // The matrix changes the sign of x and leaves y alone, so that the vector lies where the
  // mirrored plug was cut.
  f.path(transformPath(shape, Affine2{-1, 0, 0, 1, 0, 0}), advStroke(kVector, 1.4));
  // Seated: the plug turned over and pressed into the pocket.
  p.kind = InlayKind::female;
  const InlayFitResult fit = inlayFitCheck({shape}, tool, nullptr, p, setup, 0.1);
  f.text(24, 218, "Glued in, through the middle:", advLabel(13, kInk, "start", true));
  // Y = 0 is the middle of the shape. The 52 mm from -26 to 26 take 270.4 units, and the dashed
  // line below marks the surface over the same width.
  advFitSection(f, fit, 0, 40, 262, 5.2, 6, -26, 26);
  f.line(40, 262, 40 + 52 * 5.2, 262, advStroke(kMuted, 1, "none", "4 3"));
  f.text(330, 244, "plug, turned over", advLabel(12, kInsertWood, "start", true));
  f.text(330, 262, "surface: plane the plug down to it", advLabel(12, kMuted));
  f.text(330, 286, "pocket", advLabel(12, kStockEdge, "start", true));
  // Words and colour follow the result of the check, so the drawing tells it if a change to the
  // numbers above makes the halves stop fitting.
  f.text(24, 320, fit.fits ? "The fit check says: the plug drops in." : "The fit check says: the plug does not fit.",
         advLabel(12, fit.fits ? kGood : kRapid));
  return f.svg();
}

std::string drawInlayVBit() {
  Figure f = advCard(600, 340);
  const Path heart = advHeart();
  InlayParams p = initInlayParams();
  p.depth = 3;
  p.surfaceGap = 1.5;
  p.stepWidth = 6;
  const Tool tool = advInlayVBit();
  OpSetup setup = advSetup();
  setup.materialBottom = -20;
  const InlayFitResult fit = inlayFitCheck({heart}, tool, nullptr, p, setup, 0.08);
  f.text(24, 30, "A V-bit inlay through the middle of the heart (drawn 3 times deeper)",
         advLabel(13, kInk, "start", true));
  const double left = 40, top = 104, kz = 15;
  const double x0 = -26, x1 = 26;
  // The section is taken at y = 4, where the heart is near its full width, and not at 0. The
  // scales of 5 across and 15 in height give the three times named in the title.
  advFitSection(f, fit, 4, left, top, 5, kz, x0, x1);
  f.line(left, top, left + (x1 - x0) * 5, top, advStroke(kMuted, 1, "none", "4 3"));
  f.text(left + (x1 - x0) * 5 + 8, top + 4, "surface", advLabel(12, kMuted));
  f.text(left + (x1 - x0) * 5 + 8, top - 24, "plug, turned over", advLabel(12, kInsertWood, "start", true));
  f.text(left + (x1 - x0) * 5 + 8, top + 50, "pocket", advLabel(12, kStockEdge, "start", true));
  // The numbers of the fit the check found.
  const double ty = 250;
  f.text(24, ty, "The sloped walls meet before the plug reaches the floor: pressed in, the", advLabel(12, kMuted));
  f.text(24, ty + 18, "walls close up tight. What is left between plug and pocket holds the glue.",
         advLabel(12, kMuted));
  // The depth and the gap are taken from the parameters and the seating depth from the check, so
  // the sentence stays true when they are altered.
  f.text(24, ty + 44, "Depth " + advNum(p.depth) + " mm, surface gap " + advNum(p.surfaceGap) +
                          " mm: the plug seats " + advNum(fit.seatDepth) + " mm deep",
         advLabel(12, kInk));
  f.text(24, ty + 64, fit.fits ? "The check says: the halves fit." : "The check says: the halves do not fit.",
         advLabel(12, fit.fits ? kGood : kRapid, "start", true));
  return f.svg();
}

std::string drawInlayClear() {
  Figure f = advCard(600, 290);
  const Path heart = advHeart();
  InlayParams p = initInlayParams();
  p.kind = InlayKind::female;
  p.depth = 4;
  // Both versions come from one parameter set, first with the clearance tool and then without it.
  // What differs between the two panels is therefore due to that tool.
  p.clearanceTool = advCutter(ToolKind::endMill, 4, 1.6, 2);
  const std::vector<Toolpath> withClear = inlayOp({heart}, advInlayVBit(), p, advSetup(), "Inlay");
  p.clearanceTool = nullptr;
  const std::vector<Toolpath> alone = inlayOp({heart}, advInlayVBit(), p, advSetup(), "Inlay");
  const struct {
    const char* title;
    // Points to the vectors above, which live until the function ends, so nothing has to be
    // copied.
    const std::vector<Toolpath>* tps;
    double cx;
  } panels[] = {{"V-bit alone", &alone, 150}, {"With a clearance tool", &withClear, 450}};
  for (const auto& panel : panels) {
    f.text(panel.cx, 30, panel.title, advLabel(13, kInk, "middle", true));
    f.setView(5.2, panel.cx, 140);
    f.polyline(advRect(-24, -19, 24, 19), true, advStroke(kStockEdge, 1, kStock));
    for (const Toolpath& tp : *panel.tps) {
      // The toolpaths are told apart by their tool: the end mill is the clearance tool and gets
      // green, the V-bit keeps the cutting colour.
      const bool clearing = tp->tool && tp->tool->kind == ToolKind::endMill;
      advDrawMoves(f, *tp, 0, 1, clearing ? 1.1 : 1.2, false, clearing ? kGood : kCut);
    }
    f.path(heart, advStroke(kVector, 1.4));
  }
  f.line(24, 258, 50, 258, advStroke(kCut, 2));
  f.text(56, 262, "V-bit: the sloped walls and corners", advLabel(12, kMuted));
  f.line(320, 258, 346, 258, advStroke(kGood, 2));
  f.text(352, 262, "end mill 4 mm: the flat floor", advLabel(12, kMuted));
  f.text(24, 280, "The clearance tool takes the floor out quickly; the V-bit only cuts what the end mill cannot reach.",
         advLabel(11, kMuted));
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Modelling: combine modes, extrude, sweep and rope

// The relief's composite after the components are placed.
HeightGridPtr advComposite(Relief& relief) {
  updateRelief(relief);
  return relief.composite;
}

// The surface from above as contour lines, darker the higher they lie.
void advContours(Figure& f, const HeightGrid& grid, double top, int levels) {
  static const char* const shades[] = {"#d8c39a", "#c9a66b", "#b08d57", "#8f6d3d", "#6b4f2a", "#4a351b"};
  // Written this way round, the test also turns away a top that is not a number. A flat surface
  // has no contours to show.
  if (!(top > 0)) return;
  for (int i = 0; i < levels; ++i) {
    // Each level lies in the middle of its band, so none falls on the flat ground or exactly on
    // the summit, where a contour is ragged or vanishes. A top of 5 mm with five levels gives 0.5,
    // 1.5 and so on up to 4.5.
    const double level = top * (i + 0.5) / levels;
    const Polygons rings = gridContours(grid, level, 0.02);
    // More levels than shades would run off the end of the table, so the darkest is used for the
    // rest.
    for (const Polyline& r : rings) f.polyline(advSimplified(r, 0.08), true, advStroke(shades[std::min(i, 5)], 1.3));
  }
}

// A section of the surface along y = y0 from x0 to x1, as a filled profile above a base line.
void advGridSection(Figure& f, const HeightGrid& grid, double y0, double x0, double x1, double left, double base,
                    double k, double kz, const char* fill) {
  // Samples twice in each cell of the grid, which catches its detail without steps. The small
  // addition in the loop keeps rounding from losing the last sample.
  std::vector<Vec2> pts{{left, base}};
  for (double x = x0; x <= x1 + 1e-9; x += grid.cell / 2) {
    const double h = std::max(0.0, sampleGrid(grid, x, y0));
    // Heights that are not finite count as bare ground; one such value in the outline would make
    // the polygon unreadable.
    pts.push_back({left + (x - x0) * k, base - (std::isfinite(h) ? h : 0) * kz});
  }
  pts.push_back({left + (x1 - x0) * k, base});
  advShape(f, pts, advStroke(kStockEdge, 1.2, fill));
}

std::string drawCombineModes() {
  Figure f = advCard(600, 300);
  f.text(24, 30, "How a new component (blue outline) combines with what is there", advLabel(13, kInk, "start", true));
  const struct {
    CombineMode mode;
    const char* note;
  } modes[] = {{CombineMode::add, "heights added"}, {CombineMode::subtract, "cut into it"}, {CombineMode::mergeHigh, "the higher wins"},
               {CombineMode::mergeLow, "the lower wins"}, {CombineMode::multiply, "scaled by it"}};
  double left = 24;
  int col = 0;
  for (const auto& m : modes) {
    // A fresh relief for each mode, since components added for one would otherwise go on working
    // in the next. The base is the same each time and just the mode of the second shape changes.
    ReliefPtr relief = newRelief(60, 20, 0, 0, 300);
    ShapeParams dome;
    initShapeParams(dome);
    dome.profile = ShapeProfile::round;
    dome.angle = 40;
    ComponentPtr base = buildShapeComponent(*relief, {rectPath(4, 2, 40, 16)}, dome, "base");
    base->mode = CombineMode::add;
    addComponent(*relief, base, false);
    ShapeParams block;
    initShapeParams(block);
    block.profile = ShapeProfile::angled;
    block.angle = 35;
    block.heightLimit = HeightLimit::scale;
    // Multiplying scales the height below by the new one, so a lower block keeps the result within
    // the drawing.
    block.height = m.mode == CombineMode::multiply ? 1.5 : 2.5;
    ComponentPtr added = buildShapeComponent(*relief, {rectPath(26, 4, 30, 12)}, block, "new");
    added->mode = m.mode;
    addComponent(*relief, added, false);
    const HeightGridPtr g = advComposite(*relief);
    // Each mode in its own column: the section through the middle.
    const double x = 24 + col * 112, base0 = 196, k = 1.65, kz = 15;
    advGridSection(f, *g, 10, 0, 60, x, base0, k, kz, kStock);
    // The new component alone, as an outline.
    ReliefPtr alone = newRelief(60, 20, 0, 0, 300);
    ComponentPtr only = buildShapeComponent(*alone, {rectPath(26, 4, 30, 12)}, block, "new");
    addComponent(*alone, only, false);
    const HeightGridPtr ga = advComposite(*alone);
    // Sampled from 24 to 58 mm although the block spans 26 to 56, so that the outline begins and
    // ends on the ground and shows the block's full sides.
    Polyline outline;
    for (double xx = 24; xx <= 58; xx += 0.25)
      outline.push_back({x + xx * k, base0 - std::max(0.0, sampleGrid(*ga, xx, 10)) * kz});
    outline = advSimplified(outline, 0.2);
    std::string d;
    for (size_t i = 0; i < outline.size(); ++i) d += (i ? " L" : "M") + advNum(outline[i].x) + " " + advNum(outline[i].y);
    f.raw("<path d=\"" + d + "\" fill=\"none\" stroke=\"" + kCut + "\" stroke-width=\"1.4\" stroke-dasharray=\"4 2\"/>\n");
    f.text(x + 30 * k, 228, combineModeLabel(m.mode), advLabel(13, kInk, "middle", true));
    f.text(x + 30 * k, 246, m.note, advLabel(12, kMuted, "middle"));
    ++col;
    left += 112;
  }
  f.text(24, 284, "Sections through a rounded block and a new angled shape on its right half.", advLabel(12, kMuted));
  return f.svg();
}

std::string drawExtrude() {
  Figure f = advCard(600, 280);
  ReliefPtr relief = newRelief(80, 50, 0, 0, 320);
  ExtrudeInput in;
  in.drive = newPath(false);
  moveTo(in.drive, 8, 12);
  cubicTo(in.drive, 30, 0, 30, 46, 52, 38);
  cubicTo(in.drive, 62, 34, 68, 24, 72, 14);
  // A moulding's cross section: a cove and a bead, 14 mm wide.
  in.section = newPath(false);
  // The section runs from -7 to 7 about x = 0, the point that follows the drive. Moving these
  // numbers sideways would shift the moulding off its curve.
  moveTo(in.section, -7, 0);
  lineTo(in.section, -7, 2);
  arcTo(in.section, -1, 4, -0.4);
  arcTo(in.section, 7, 1, 0.6);
  lineTo(in.section, 7, 0);
  in.name = "Extrude";
  ComponentPtr c = buildExtrude(*relief, in);
  addComponent(*relief, c, false);
  const HeightGridPtr g = advComposite(*relief);
  f.text(24, 30, "The section", advLabel(13, kInk, "start", true));
  f.setView(8, 90, 120);
  Path sec = in.section;
  // Drawn from the very section handed to the extrusion, at 8 units per millimetre where the plan
  // beside it has 4.2.
  f.path(sec, advStroke(kVector, 1.8));
  f.polyline({{-8, 0}, {8, 0}}, false, advStroke(kMuted, 1, "none", "3 3"));
  f.text(90, 146, "centred on the drive", advLabel(12, kMuted, "middle"));
  f.text(230, 30, "carried along the drive curve", advLabel(13, kInk, "start", true));
  f.setView(4.2, 230, 256);
  f.polyline(advRect(0, 0, 80, 50), true, advStroke(kStockEdge, 1, kStock));
  const auto mm = gridMinMax(*g);
  // The highest point of the result sets the contour levels, so they spread over the full height
  // whatever the section is.
  advContours(f, *g, mm.second, 5);
  f.path(in.drive, advStroke(kSelected, 1.6, "none", "5 3"));
  f.line(24, 200, 50, 200, advStroke(kSelected, 1.6, "none", "5 3"));
  f.text(56, 204, "the drive", advLabel(12, kMuted));
  f.line(24, 222, 50, 222, advStroke("#8f6d3d", 1.3));
  f.text(56, 226, "heights of the result", advLabel(12, kMuted));
  return f.svg();
}

std::string drawSweep() {
  Figure f = advCard(600, 280);
  ReliefPtr relief = newRelief(90, 50, 0, 0, 360);
  SweepInput in;
  // The first rail takes the section's start and the second its end. The first lies at the greater
  // Y along the whole way, so the two do not cross.
  in.rail0 = newPath(false);
  moveTo(in.rail0, 6, 30);
  cubicTo(in.rail0, 30, 44, 60, 44, 84, 28);
  in.rail1 = newPath(false);
  moveTo(in.rail1, 6, 20);
  cubicTo(in.rail1, 30, 4, 60, 14, 84, 22);
  Path section = newPath(false);
  moveTo(section, 0, 0);
  arcTo(section, 10, 0, -0.6);
  in.sections = {section};
  // The distance between the rails changes along the way, and this setting makes the section's
  // height change with its width.
  in.scaleWithWidth = true;
  in.name = "Sweep";
  ComponentPtr c = buildTwoRailSweep(*relief, in);
  addComponent(*relief, c, false);
  const HeightGridPtr g = advComposite(*relief);
  f.text(24, 30, "The section", advLabel(13, kInk, "start", true));
  // The 10 mm section starts at 40 and takes 9 units per millimetre, so it ends at 130, where the
  // label for its right end is centred.
  f.setView(9, 40, 110);
  f.path(section, advStroke(kVector, 1.8));
  f.line(30, 110, 140, 110, advStroke(kMuted, 1, "none", "3 3"));
  f.text(40, 128, "left end", advLabel(11, kMuted, "middle"));
  f.text(130, 128, "right end", advLabel(11, kMuted, "middle"));
  f.text(220, 30, "swept between two rails, scaled to their distance", advLabel(13, kInk, "start", true));
  f.setView(4, 216, 250);
  f.polyline(advRect(0, 0, 90, 50), true, advStroke(kStockEdge, 1, kStock));
  const auto mm = gridMinMax(*g);
  advContours(f, *g, mm.second, 5);
  f.path(in.rail0, advStroke(kSelected, 1.6, "none", "5 3"));
  f.path(in.rail1, advStroke(kCut, 1.6, "none", "5 3"));
  f.line(24, 190, 50, 190, advStroke(kSelected, 1.6, "none", "5 3"));
  f.text(56, 194, "first rail: left ends", advLabel(12, kMuted));
  f.line(24, 212, 50, 212, advStroke(kCut, 1.6, "none", "5 3"));
  f.text(56, 216, "second rail: right ends", advLabel(12, kMuted));
  f.line(24, 234, 50, 234, advStroke("#8f6d3d", 1.3));
  f.text(56, 238, "heights of the result", advLabel(12, kMuted));
  return f.svg();
}

std::string drawRope() {
  Figure f = advCard(600, 260);
  ReliefPtr relief = newRelief(120, 44, 0, 0, 480);
  Path drive = newPath(false);
  moveTo(drive, 8, 22);
  cubicTo(drive, 40, 44, 70, 0, 112, 22);
  RopeParams p = defaultRopeParams();
  p.width = 12;
  p.height = 6;
  p.strands = 3;
  // A turn every 30 mm along a drive a little over 100 mm long shows the twist several times over.
  p.layLength = 30;
  ComponentPtr c = buildRope(*relief, {drive}, p, nullptr, "Rope");
  addComponent(*relief, c, false);
  const HeightGridPtr g = advComposite(*relief);
  f.text(24, 30, "A rope of three strands along a drive curve, seen from above", advLabel(13, kInk, "start", true));
  f.setView(4.6, 24, 244);
  const auto mm = gridMinMax(*g);
  // Six levels use each of the six shades once.
  advContours(f, *g, mm.second, 6);
  f.path(drive, advStroke(kSelected, 1.2, "none", "5 3"));
  f.text(576, 244, "width 12 mm, 6 mm high, a turn every 30 mm", advLabel(12, kMuted, "end"));
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Texture and work coordinates

std::string drawTexture() {
  Figure f = advCard(600, 300);
  const Tool ball = advCutter(ToolKind::ballNose, 6, 2, 3);
  TextureParams p = initTextureParams();
  p.minDepth = 0.5;
  p.maxDepth = 1.5;
  p.minLength = 10;
  p.maxLength = 24;
  p.maxOverlap = 40;
  p.variation = 50;
  // A fixed seed, so that the drawing comes out the same each time the tool is run.
  p.seed = 7;
  const Bounds stock{0, 0, 70, 50};
  const Path area = rectPath(0, 0, 70, 50);
  const Toolpath tp = textureOp({area}, ball, p, stock, advSetup(), "Texture");
  f.text(24, 30, "From above: scoops in rows", advLabel(13, kInk, "start", true));
  f.setView(3.6, 24, 240);
  f.path(area, advStroke(kStockEdge, 1, kStock));
  // Each move below the surface drawn as wide as the groove its depth leaves (half scale, so that
  // neighbouring rows stay apart); the moves above it thin.
  Vec3 at{tp->homeX, tp->homeY, tp->homeZ};
  Polyline run;
  // No real width is negative, so the first piece is certain to start a new run.
  double runWidth = -1;
  auto flush = [&]() {
    if (run.size() > 1)
      f.polyline(advSimplified(run, 0.01), false, runWidth > 0 ? advStroke(kCut, runWidth) : advStroke(kMuted, 0.6));
    run.clear();
  };
  for (const FlatMove& m : flattenMoves(*tp, 0.05)) {
    if (m.kind != MoveKind::rapid && (at.x != m.x || at.y != m.y)) {
      // The mean depth of the move's two ends: Z -1 and -2 give 1.5. Parts above the surface count
      // as 0.
      const double depth = std::max(0.0, -(at.z + m.z) / 2);
      const double c = 3 - std::min(depth, 3.0);
      // Widths to a whole unit, so that neighbouring pieces of one width make one line.
      const double width = depth > 0.02 ? std::max(1.0, std::round(std::sqrt(std::max(0.0, 9 - c * c)) * 3.6)) : 0;
      if (width != runWidth || run.empty() || dist(run.back(), Vec2{at.x, at.y}) > 1e-9) {
        flush();
        runWidth = width;
        run.push_back({at.x, at.y});
      }
      run.push_back({m.x, m.y});
    } else {
      flush();
    }
    at = {m.x, m.y, m.z};
  }
  flush();
  // One row seen from the side: each scoop dips in and rises out again.
  f.text(310, 30, "Along one row (4 times deeper)", advLabel(13, kInk, "start", true));
  const double left = 310, top = 110, k = 3.8, kz = 15;
  f.rect(left, top, 70 * k, 30, advStroke(kStockEdge, 1, kStock));
  // The toolpath is gone through a second time to pick out one row. The row is the Y on which the
  // first cutting move below the surface starts, and it ends at the first rapid or the first move
  // to another Y.
  double rowY = NAN;
  bool rowDone = false;
  at = {tp->homeX, tp->homeY, tp->homeZ};
  for (const FlatMove& m : flattenMoves(*tp, 0.05)) {
    if (rowDone) break;
    if (m.kind != MoveKind::rapid && std::isnan(rowY) && m.z < 0) rowY = at.y;
    if (!std::isnan(rowY)) {
      if (std::abs(m.y - rowY) > 1e-6 || m.kind == MoveKind::rapid) {
        rowDone = true;
      } else if (std::abs(at.y - rowY) < 1e-6) {
        // Heights above the surface are drawn on it, so the line between two scoops runs along the
        // top of the stock.
        f.line(left + at.x * k, top - std::min(at.z, 0.0) * kz, left + m.x * k, top - std::min(m.z, 0.0) * kz,
               advStroke(kCut, 1.6));
      }
    }
    at = {m.x, m.y, m.z};
  }
  f.text(310, 180, "Depths 0.5 to 1.5 mm, lengths 10 to 24 mm,", advLabel(12, kMuted));
  f.text(310, 198, "each scoop placed at random; the same seed", advLabel(12, kMuted));
  f.text(310, 216, "gives the same pattern again.", advLabel(12, kMuted));
  advLegend(f, 24, 284, false);
  f.text(140, 284, "Ball nose 6 mm", advLabel(12, kMuted));
  return f.svg();
}

std::string drawWorkCoords() {
  Figure f = advCard(600, 300);
  f.text(24, 30, "One machine, several work origins", advLabel(13, kInk, "start", true));
  // The bed from above; machine zero where homing leaves the machine, at the back right.
  const double bx = 30, by = 50, bw = 390, bh = 220;
  f.rect(bx, by, bw, bh, advStroke(kMuted, 1.2, "#f1f3f5"), 4);
  f.text(bx + bw - 8, by + bh - 10, "the bed", advLabel(12, kMuted, "end"));
  // Machine zero is drawn 14 units in from the bed's back right corner, which keeps its ring clear
  // of the border.
  const double mx = bx + bw - 14, my = by + 14;
  f.circle(mx, my, 6, advStroke(kInk, 1.5, "#ffffff"));
  f.line(mx - 4, my, mx + 4, my, advStroke(kInk, 1.2));
  f.line(mx, my - 4, mx, my + 4, advStroke(kInk, 1.2));
  f.text(mx - 12, my + 4, "machine zero (home)", advLabel(12, kInk, "end", true));
  const struct {
    double x, y, w, h;
    int wcs;
  } parts[] = {{70, 140, 130, 100, 0}, {240, 170, 150, 70, 1}};
  for (const auto& part : parts) {
    f.rect(part.x, part.y, part.w, part.h, advStroke(kStockEdge, 1.2, kStock));
    // Figure y grows downwards, so the front edge of a part is at y plus its height.
    const double ox = part.x, oy = part.y + part.h;  // front-left corner
    f.arrow(ox, oy, ox + 40, oy, advStroke(kRapid, 1.6), 7);
    f.arrow(ox, oy, ox, oy - 40, advStroke(kGood, 1.6), 7);
    f.circle(ox, oy, 4, advStroke(kInk, 1.2, kSelected));
    f.text(ox + 44, oy - 4, "X", advLabel(11, kRapid, "start", true));
    f.text(ox + 4, oy - 44, "Y", advLabel(11, kGood, "start", true));
    f.text(ox + part.w / 2 + 10, part.y + 24, wcsName(part.wcs), advLabel(14, kInk, "middle", true));
    // The offset the controller stores: from machine zero to this origin.
    f.line(mx, my, ox, oy, advStroke(kSelected, 1.2, "none", "5 3"));
  }
  f.text(438, 70, "Each work origin is", advLabel(12, kMuted));
  f.text(438, 88, "an offset from machine", advLabel(12, kMuted));
  f.text(438, 106, "zero that the controller", advLabel(12, kMuted));
  f.text(438, 124, "keeps (" + wcsName(0) + " to " + wcsName(5) + ").", advLabel(12, kMuted));
  f.text(438, 154, "A job runs in the one", advLabel(12, kMuted));
  f.text(438, 172, "that is active; setting", advLabel(12, kMuted));
  f.text(438, 190, "zero changes only it.", advLabel(12, kMuted));
  f.line(438, 222, 464, 222, advStroke(kSelected, 1.2, "none", "5 3"));
  f.text(470, 226, "stored offset", advLabel(12, kMuted));
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// A loaded G-code program's stock

std::string drawGcodeStock() {
  Figure f = advCard(600, 310);
  // A program that cuts a rounded plaque and a hole, 6 mm deep, drawn around X0 Y0.
  const Path plaque = roundedRectPath(-34, -20, 68, 40, 8);
  const Path hole = circlePath(14, 0, 6);
  Bounds3 b;
  // The limits of the tool's centre are those of the outline plus the 3 mm radius of a 6 mm tool:
  // 34 + 3 = 37 and 20 + 3 = 23.
  b.min = {-37, -23, -6};
  b.max = {37, 23, 5};
  const double maxCutZ = -1;
  const struct {
    const char* title;
    const char* header;
  } cases[] = {{"No stock in the header", "G21 G90\nG0 Z5"},
               {"Header: (Material: 120 x 80 x 12 mm)", "(Material: 120 x 80 x 12 mm)\nG21 G90"}};
  double cx = 160;
  for (const auto& c : cases) {
    // The two cases share the cuts and differ in the header text, so any difference between the
    // stocks comes from what the header says.
    const HeaderInfo header = gcodeHeaderInfo(c.header, false, 50);
    const StockGuess g = guessStock(header, b, maxCutZ, false, 18);
    f.text(cx, 30, c.title, advLabel(13, kInk, "middle", true));
    const double k = 2.1;
    f.setView(k, cx, 148);
    // Where the stock lies about the program's origin, as the guess places it.
    double x0 = 0, y0 = 0;
    // Turns the guessed origin into the stock's lower left corner as seen from the program's X0
    // Y0. A stock of 120 x 80 mm with its origin in the centre starts at (-60, -40); with the
    // origin at the lower left both stay 0.
    switch (g.origin) {
      case Origin::center: x0 = -g.width / 2; y0 = -g.height / 2; break;
      case Origin::topLeft: y0 = -g.height; break;
      case Origin::bottomRight: x0 = -g.width; break;
      case Origin::topRight: x0 = -g.width; y0 = -g.height; break;
      default: break;
    }
    f.polyline(advRect(x0, y0, x0 + g.width, y0 + g.height), true, advStroke(kStockEdge, 1.2, kStock));
    // The program's cuts, as a tool of 6 mm goes round the outline and the hole.
    f.path(plaque, advStroke(kCut, 1.6));
    f.path(hole, advStroke(kCut, 1.6));
    const Vec2 o = f.toFigure({0, 0});
    f.arrow(o.x, o.y, o.x + 24, o.y, advStroke(kRapid, 1.4), 6);
    f.arrow(o.x, o.y, o.x, o.y - 24, advStroke(kGood, 1.4), 6);
    f.circle(o.x, o.y, 3.5, advStroke(kInk, 1, kSelected));
    f.text(cx, 248, advNum(g.width) + " x " + advNum(g.height) + " x " + advNum(g.thickness) + " mm",
           advLabel(13, kInk, "middle", true));
    f.text(cx, 266, g.sizeFromHeader ? "size from the header, origin where the cuts fit"
                                     : "size from the cuts, origin in the middle",
           advLabel(12, kMuted, "middle"));
    cx += 280;
  }
  f.text(24, 296, "Opening a G-code file sets the stock it was made for; the dot is the program's X0 Y0.",
         advLabel(12, kMuted));
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Moulding

std::string drawMoulding() {
  Figure f = advCard(600, 300);
  // An ogee: a flat, a bead rolling over and a cove running out to the foot, 18 mm across.
  Path profile = newPath(false);
  // x is the distance outwards from the rail and y the height, starting at the surface and ending
  // 18 mm out and 8 mm down.
  moveTo(profile, 0, 0);
  lineTo(profile, 2, 0);
  arcTo(profile, 9, -4, -0.35);
  arcTo(profile, 16, -8, 0.35);
  lineTo(profile, 18, -8);
  const Path rail = rectPath(-30, -20, 60, 40);
  const Tool tool = advCutter(ToolKind::ballNose, 4, 1.2, 3);
  MouldingParams p = initMouldingParams();
  OpSetup setup = advSetup();
  setup.materialBottom = -20;
  const std::vector<Toolpath> tps = mouldingOp({rail}, profile, tool, p, setup, "Moulding");

  f.text(24, 30, "The profile and the passes", advLabel(13, kInk, "start", true));
  const double left = 40, top = 90, k = 12;
  // The profile as the wood it leaves, across to the right, up is up.
  std::vector<Vec2> wood;
  // The curve is flattened to 0.02 mm, about a quarter of a unit at this scale, and the wood
  // closed 12 mm below the surface.
  for (const Vec2& q : flattenPath(profile, 0.02)) wood.push_back({left + q.x * k, top - q.y * k});
  wood.push_back({left + 18 * k, top + 12 * k});
  wood.push_back({left, top + 12 * k});
  advShape(f, wood, advStroke(kStockEdge, 1.2, kStock));
  // The tip heights of the finishing passes along the rail's bottom side (across = distance below it).
  if (!tps.empty()) {
    // The last toolpath of the list is taken as the finishing one; those before it appear only in
    // the view from above.
    const ToolpathData& fin = *tps.back();
    std::vector<Vec2> tips;
    Vec3 at{fin.homeX, fin.homeY, fin.homeZ};
    for (const FlatMove& m : flattenMoves(fin, 0.02)) {
      // A feed crossing x = 0 below the rail's bottom side.
      if (m.kind == MoveKind::feed && (at.x < 0) != (m.x < 0) && at.y < -19 && m.y < -19) {
        // The ends lie on either side of x = 0, so the divisor is not zero. From x = -2 to 6 the
        // crossing comes at a quarter of the move, and Y and Z are interpolated there.
        const double t = (0 - at.x) / (m.x - at.x);
        // The rail's bottom side is at Y -20, so a crossing at Y -25 is 5 mm across.
        const double across = -20 - (at.y + (m.y - at.y) * t), z = at.z + (m.z - at.z) * t;
        // One millimetre more than the 18 mm profile is accepted at either end, which keeps its
        // outermost passes.
        if (across >= -1 && across <= 19) tips.push_back({left + across * k, top - z * k});
      }
      at = {m.x, m.y, m.z};
    }
    std::sort(tips.begin(), tips.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
    for (const Vec2& t : tips) f.circle(t.x, t.y, 2.2, advStroke("none", 0, kCut));
  }
  f.text(left, top + 12 * k + 18, "rail", advLabel(12, kSelected, "middle", true));
  f.line(left, top - 14, left, top + 12 * k, advStroke(kSelected, 1.2, "none", "4 3"));
  f.text(left + 18 * k, top + 12 * k + 18, "across, outside the rail", advLabel(12, kMuted, "end"));

  f.text(330, 30, "From above: passes round the rail", advLabel(13, kInk, "start", true));
  f.setView(2.6, 450, 160);
  f.polyline(advRect(-50, -40, 50, 40), true, advStroke(kStockEdge, 1, kStock));
  for (const Toolpath& tp : tps) advDrawMoves(f, *tp, 0, 1, 0.7, false);
  f.path(rail, advStroke(kSelected, 1.6, "none", "5 3"));
  f.text(24, 290, "Each dot is one pass of a 4 mm ball nose: its tip height where the pass crosses the bottom side.",
         advLabel(11, kMuted));
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Photo V-Carve

std::string drawPhotoVCarve() {
  Figure f = advCard(600, 270);
  const PictureInput pic = advSunPicture(48, 32);
  f.text(24, 30, "The picture", advLabel(13, kInk, "start", true));
  advDrawPicture(f, pic, 24, 44, 5.5);
  Tool vbit = advCutter(ToolKind::vBit, 12, 0.5, 3);
  vbit->includedAngle = 60;
  PhotoVCarveParams p = initPhotoVCarveParams();
  p.maxDepth = 1.2;
  p.minDepth = 0.05;
  p.spacing = 100;
  const Toolpath tp = photoVCarveOp(pic, {}, vbit, p, advSetup(), "Photo");
  f.text(312, 30, "Carved: deeper is wider", advLabel(13, kInk, "start", true));
  // 264 units for 60 mm, the size of the picture on the left at 48 cells of 5.5.
  const double k = 264.0 / pic.w;
  f.rect(312, 44, 264, pic.h * k, advStroke(kStockEdge, 1, kStock));
  f.setView(k, 312, 44 + pic.h * k);
  // Each cut as wide as the groove a 60 degree V-bit leaves at its depth; runs of one width together.
  const double halfTan = std::tan(30 * M_PI / 180);
  Vec3 at{tp->homeX, tp->homeY, tp->homeZ};
  Polyline run;
  double runWidth = -1;
  auto flush = [&]() {
    if (run.size() > 1 && runWidth > 0) f.polyline(run, false, advStroke("#5c3b1e", runWidth * k));
    run.clear();
  };
  for (const FlatMove& m : flattenMoves(*tp, 0.05)) {
    const double depth = std::max(0.0, -(at.z + m.z) / 2);
    // At the full 1.2 mm the groove is 1.386 mm wide and is drawn as 1.4. Rounding lets
    // neighbouring moves share a width and so a line; a groove under 0.025 mm becomes 0, and flush
    // does not draw it.
    const double width = std::round(2 * depth * halfTan * 20) / 20;  // to 0.05 mm
    if (m.kind == MoveKind::rapid || depth <= 0.01) {
      flush();
    } else {
      if (width != runWidth || run.empty() || dist(run.back(), Vec2{at.x, at.y}) > 1e-9) {
        flush();
        runWidth = width;
        run.push_back({at.x, at.y});
      }
      run.push_back({m.x, m.y});
    }
    at = {m.x, m.y, m.z};
  }
  flush();
  f.text(24, 254, "A 60 degree V-bit, up to 1.2 mm deep, along rows as far apart as its widest groove.",
         advLabel(12, kMuted));
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// The states of a job on the machine

std::string drawJobStates() {
  Figure f = advCard(600, 300);
  f.text(24, 30, "A job's states while it runs on the machine", advLabel(13, kInk, "start", true));
  struct Box {
    JobState state;
    double x, y;
    const char* fill;
  };
  // The positions are the centres of the boxes. The labels in the list of edges have places of
  // their own and must be moved along when a box is.
  const Box boxes[] = {{JobState::idle, 70, 150, "#f1f3f5"},     {JobState::running, 220, 150, "#e3edfb"},
                       {JobState::paused, 220, 250, "#fff4e0"},  {JobState::stopping, 380, 250, "#fdeaea"},
                       {JobState::stopped, 530, 250, "#f1f3f5"}, {JobState::done, 380, 70, "#e6f4ea"},
                       {JobState::failed, 530, 150, "#fdeaea"}};
  const double w = 96, h = 34;
  auto at = [&](JobState st) {
    for (const Box& b : boxes)
      if (b.state == st) return Vec2{b.x, b.y};
    // A state without a box would send its arrow to the figure's corner, so each state named in an
    // edge needs its entry above.
    return Vec2{0, 0};
  };
  // The moves between states, with what makes them.
  struct Edge {
    JobState from, to;
    const char* label;
    double lx, ly;
    const char* anchor;
  };
  const Edge edges[] = {{JobState::idle, JobState::running, "Run", 145, 142, "middle"},
                        {JobState::running, JobState::done, "every line done", 292, 100, "end"},
                        {JobState::running, JobState::failed, "error or alarm", 375, 142, "middle"},
                        {JobState::paused, JobState::stopping, "Stop", 300, 242, "middle"},
                        {JobState::stopping, JobState::stopped, "halted", 455, 242, "middle"}};
  const Style edge = advStroke(kInk, 1.4);
  for (const Edge& e : edges) {
    const Vec2 a = at(e.from), b = at(e.to);
    const Vec2 d = normalized(b - a);
    // From the edge of one box to the edge of the other.
    auto leave = [&](Vec2 c, Vec2 dir) {
      // How far it is from the centre to a side along the direction: the nearer of the vertical
      // and the horizontal sides is where the arrow leaves the box. The large number stands for
      // sides a straight arrow never meets. From idle to running the direction is (1, 0), so the
      // arrow starts 48 units out, at x = 118.
      const double tx = std::abs(dir.x) > 1e-9 ? (w / 2) / std::abs(dir.x) : 1e9;
      const double ty = std::abs(dir.y) > 1e-9 ? (h / 2) / std::abs(dir.y) : 1e9;
      return c + dir * std::min(tx, ty);
    };
    // The far end is found the same way, looking back from the target, so the arrowhead touches
    // the box and does not disappear under it.
    const Vec2 p0 = leave(a, d), p1 = leave(b, d * -1.0);
    f.arrow(p0.x, p0.y, p1.x, p1.y, edge, 8);
    f.text(e.lx, e.ly, e.label, advLabel(12, kMuted, e.anchor));
  }
  // Pause and resume both ways between Running and Paused, side by side.
  const Vec2 r = at(JobState::running), pz = at(JobState::paused);
  // The two arrows run 12 units to either side of the common centre line, which leaves a gap
  // between them.
  f.arrow(r.x - 12, r.y + h / 2, pz.x - 12, pz.y - h / 2, edge, 8);
  f.arrow(pz.x + 12, pz.y - h / 2, r.x + 12, r.y + h / 2, edge, 8);
  f.text(r.x - 18, (r.y + pz.y) / 2 + 4, "Pause, M0, tool change", advLabel(12, kMuted, "end"));
  f.text(r.x + 18, (r.y + pz.y) / 2 + 4, "Resume", advLabel(12, kMuted));
  // Stop from Running goes the same way as from Paused.
  f.arrow(r.x + w / 2 - 6, r.y + h / 2, at(JobState::stopping).x - 20, at(JobState::stopping).y - h / 2, edge, 8);
  f.text(342, 198, "Stop", advLabel(12, kMuted));
  // Boxes come after the arrows so that they cover any end that reaches in under a border.
  for (const Box& b : boxes) {
    f.rect(b.x - w / 2, b.y - h / 2, w, h, advStroke(kInk, 1.3, b.fill), 8);
    f.text(b.x, b.y + 5, jobStateLabel(b.state), advLabel(13, kInk, "middle", true));
  }
  f.text(24, 290, "Running, Paused and Stopping hold the machine: jogging and other commands wait.",
         advLabel(12, kMuted));
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Turning a two-sided job over, and the relief's gap below the material top

std::string drawPreviewFlip() {
  Figure f = advCard(600, 280);
  f.text(24, 30, "The bottom side in the preview: the board turned over", advLabel(13, kInk, "start", true));
  // A board 80 x 50 with a notch at its front-left corner and an "F" cut on the top side.
  const Polyline board = {{0, 0}, {80, 0}, {80, 50}, {0, 50}};
  // One unbroken line that goes back over the upper bar to reach the middle one. The letter F has
  // no symmetry, so each way of turning it over looks different.
  const Path mark = pathFromPoints({{14, 10}, {14, 30}, {26, 30}, {14, 30}, {14, 21}, {23, 21}}, false);
  const struct {
    const char* title;
    const char* note;
    double sx, sy;
  } cases[] = {{"The top side", "as drawn", 1, 1}, {"Horizontal", "turned left to right", -1, 1},
               {"Vertical", "turned front to back", 1, -1}};
  double cx = 110;
  for (const auto& c : cases) {
    // The turn-over about the stock's centre, as the preview applies it.
    const Affine2 turn{c.sx, 0, 0, c.sy, 40 - c.sx * 40, 25 - c.sy * 25};
    f.setView(1.9, cx - 76, 190);
    Polyline b;
    for (const Vec2& v : board) b.push_back(v);
    // The board is symmetrical about its centre, so it is drawn without the turn.
    f.polyline(b, true, advStroke(kStockEdge, 1.2, kStock));
    const bool flipped = c.sx < 0 || c.sy < 0;
    f.path(transformPath(mark, turn), advStroke(flipped ? kMuted : kCut, 3, "none", flipped ? "5 3" : ""));
    // The flip line: dashed through the middle.
    if (c.sx < 0) f.polyline({{40, -4}, {40, 54}}, false, advStroke(kSelected, 1.2, "none", "6 4"));
    if (c.sy < 0) f.polyline({{-4, 25}, {84, 25}}, false, advStroke(kSelected, 1.2, "none", "6 4"));
    const Vec2 corner = f.toFigure({0, 0});
    // The corner (0, 0) goes to the matrix's shift alone: (80, 0) when turned left to right, (0,
    // 50) when turned front to back.
    const Vec2 turned = f.toFigure(Vec2{turn.a * 0 + turn.e, turn.d * 0 + turn.f});
    f.circle(flipped ? turned.x : corner.x, flipped ? turned.y : corner.y, 4.5, advStroke(kInk, 1, kSelected));
    f.text(cx, 218, c.title, advLabel(13, kInk, "middle", true));
    f.text(cx, 236, c.note, advLabel(12, kMuted, "middle"));
    cx += 190;
  }
  f.text(24, 258, "The top side's cuts show through, mirrored (dashed); the dot is the top side's front-left",
         advLabel(12, kMuted));
  f.text(24, 274, "corner, where it lies once the board is turned over.", advLabel(12, kMuted));
  return f.svg();
}

std::string drawReliefGap() {
  Figure f = advCard(600, 238);
  f.text(24, 30, "Where the model sits in the material", advLabel(13, kInk, "start", true));
  ReliefPtr relief = newRelief(60, 30, 0, 0, 240);
  ShapeParams dome;
  initShapeParams(dome);
  dome.profile = ShapeProfile::round;
  dome.angle = 50;
  dome.heightLimit = HeightLimit::scale;
  dome.height = 8;
  addComponent(*relief, buildShapeComponent(*relief, {ellipsePath(30, 15, 24, 12)}, dome, "dome"), false);
  // The composite has to be brought up to date after the component is added and before the
  // machining model is taken from it.
  updateRelief(*relief);
  const double thickness = 14;
  const double gaps[] = {0, 3};
  double left = 40;
  for (const double gap : gaps) {
    // Both panels use one relief and one thickness; the gap alone changes.
    const MachiningModel m = reliefMachiningModel(*relief, 0, -thickness, gap);
    const double k = 3.6, kz = 5.4, top = 80;
    f.rect(left, top, 60 * k, thickness * kz, advStroke(kStockEdge, 1, "none", "4 3"));
    std::vector<Vec2> model;
    for (const Vec2& q : advHillSection(m, 15)) model.push_back({left + q.x * k, top - q.y * kz});
    model.push_back({left + 60 * k, top + thickness * kz});
    model.push_back({left, top + thickness * kz});
    advShape(f, model, advStroke(kInk, 1, "#c9a66b"));
    // The gap between the material's top and the model's.
    double highest = -1e9;
    for (const float v : m.grid->data) highest = std::max(highest, double(v));
    const double xr = left + 60 * k + 10;
    f.line(left - 4, top, xr, top, advStroke(kMuted, 1));
    // With a gap of 3 mm the highest point is at Z -3, so this line lies 3 * 5.4 = 16.2 units
    // under the solid one; with no gap the two coincide.
    f.line(left + 30 * k, top - highest * kz, xr, top - highest * kz, advStroke(kSelected, 1, "none", "3 3"));
    f.text(left + 30 * k, top + thickness * kz + 22, "gap " + advNum(gap) + " mm", advLabel(13, kInk, "middle", true));
    f.text(left + 30 * k, top + thickness * kz + 40,
           gap > 0 ? "the model's top lies 3 mm below the material top" : "the model's top at the material top",
           advLabel(12, kMuted, "middle"));
    left += 290;
  }
  f.text(40, 72, "material top", advLabel(11, kMuted));
  f.text(24, 226, "The gap leaves material above the model, to be cut away by the 3D toolpaths.", advLabel(12, kMuted));
  return f.svg();
}

}  // namespace

// Pairs each file name with the function that makes the drawing; nothing is drawn until the caller
// calls draw. The functions have no name outside this source file, so a new drawing can be reached
// only through an entry here.
std::vector<ArtEntry> advancedArt() {
  return {
      {"probe-x.svg", drawProbeX},   {"probe-y.svg", drawProbeY},   {"probe-z.svg", drawProbeZ},
      {"probe-xy.svg", drawProbeXY}, {"probe-xz.svg", drawProbeXZ}, {"probe-yz.svg", drawProbeYZ},
      {"probe-xyz.svg", drawProbeXYZ},
      {"adv-edge-form.svg", drawEdgeForm}, {"adv-keyhole.svg", drawKeyhole}, {"adv-clear-chips.svg", drawClearChips},
      {"adv-fluting-ramps.svg", drawFlutingRamps}, {"adv-prism.svg", drawPrism},
      {"adv-laser-fill.svg", drawLaserFill}, {"adv-laser-picture.svg", drawLaserPicture},
      {"adv-laser-focus.svg", drawLaserFocus}, {"adv-rough-3d.svg", drawRough3d},
      {"adv-finish-3d.svg", drawFinish3d}, {"adv-boundary-offset.svg", drawBoundaryOffset},
      {"adv-inlay.svg", drawInlay}, {"adv-inlay-vbit.svg", drawInlayVBit}, {"adv-inlay-clear.svg", drawInlayClear},
      {"ops-combine-modes.svg", drawCombineModes}, {"ops-extrude.svg", drawExtrude}, {"ops-sweep.svg", drawSweep},
      {"ops-rope.svg", drawRope}, {"adv-texture.svg", drawTexture}, {"ops-work-coords.svg", drawWorkCoords},
      {"ops-gcode-stock.svg", drawGcodeStock}, {"adv-moulding.svg", drawMoulding},
      {"adv-photo-vcarve.svg", drawPhotoVCarve}, {"ops-job-states.svg", drawJobStates},
      {"ops-preview-flip.svg", drawPreviewFlip}, {"ops-relief-gap.svg", drawReliefGap},
  };
}

}  // namespace mirsel::art
