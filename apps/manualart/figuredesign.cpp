// The drawings of the design chapters: drawing, editing vectors, job setup, modelling and the
// basics. Every shape that shows what a command does is made by that command's own geometry code
// (offsets, booleans, corner treatments, cuts, freehand fitting, relief filters); only the
// surroundings (panels, labels, arrows, a tool's side view) are drawn by hand.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "figure.h"
#include "geometry/avoid.h"
#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/stroke.h"
#include "importexport/svgwriter.h"
#include "relief/filters.h"
#include "relief/shape.h"
#include "toolpaths/avoidstep.h"
#include "toolpaths/opparams.h"
#include "toolpaths/pocket.h"
#include "toolpaths/profile.h"
#include "toolpaths/toolpath.h"
#include "tools/cutter.h"
#include "tools/tool.h"
#include "ui/numbers.h"
#include "vectors/corners.h"
#include "vectors/crossings.h"
#include "vectors/fit.h"
#include "vectors/freehand.h"
#include "vectors/pathedit.h"

namespace mirsel::art {

// A named namespace keeps these helpers apart from the other drawing tables' helpers.
namespace designfig {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kFrameEdge = "#d9dee3";
constexpr const char* kSoftFill = "#dbe7fb";  // a region the design encloses, lightly filled
constexpr const char* kPickFill = "#fde3d2";  // a lightly filled picked region

// The border is one unit wide and is centred half a unit inside the picture, so on a 600 wide
// figure it runs from 0.5 to 599.5 and no part of the stroke is cut off by the picture's edge.
// Each drawing starts with this call, because whatever is added later lies on top of the white
// ground.
Figure frame(double w, double h) {
  Figure f(w, h);
  Style s;
  s.stroke = kFrameEdge;
  s.width = 1;
  s.fill = "#ffffff";
  f.rect(0.5, 0.5, w - 1, h - 1, s, 6);
  return f;
}

// Width and colour are fixed here so that a plain vector looks the same in each panel, whatever
// scale the view has; the width is in figure units, not in millimetres.
Style vectorStyle() {
  Style s;
  s.stroke = kVector;
  s.width = 1.8;
  return s;
}

// A picked vector is heavier than a plain one, 2.4 against 1.8, so it still shows when it is drawn
// over the same line in vectorStyle().
Style pickedStyle() {
  Style s;
  s.stroke = kSelected;
  s.width = 2.4;
  return s;
}

// The thin dashes stand for what is no longer there or was there before: a removed section, the
// shape before a change, a mirror axis or the raw track of the pointer. Callers mostly draw it
// first, so that the result covers it where both lie on the same line.
Style ghostStyle() {
  Style s;
  s.stroke = kMuted;
  s.width = 1.3;
  s.dash = "5 4";
  return s;
}

Style cutStyle() {
  Style s;
  s.stroke = kCut;
  s.width = 1.8;
  return s;
}

// A width of 0 asks for a fill without an outline; region() turns that into stroke "none". A fill
// of "none" gives the outline alone.
Style filled(const char* stroke, const char* fill, double width = 1.5) {
  Style s;
  s.stroke = stroke;
  s.fill = fill;
  s.width = width;
  return s;
}

TextStyle title() {
  TextStyle t;
  t.size = 13;
  t.bold = true;
  t.anchor = "middle";
  return t;
}

TextStyle note(const char* anchor = "middle") {
  TextStyle t;
  t.size = 12;
  t.colour = kMuted;
  t.anchor = anchor;
  return t;
}

// The anchor says which end of the text sits at the given x. Labels to the left of a feature use
// "end", so that a longer text grows away from the drawing and not into it.
TextStyle label(const char* colour = kInk, const char* anchor = "start") {
  TextStyle t;
  t.size = 12;
  t.colour = colour;
  t.anchor = anchor;
  return t;
}

// The text has a fixed number of decimals, so 300 with one decimal becomes "300.0" and 50 with
// none becomes "50". snprintf cuts off what does not fit the buffer, so a huge value is shortened
// and does not run over the end.
std::string fmt(double x, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  return buf;
}

// Rings in millimetres as one filled SVG path through the figure's view; the boolean engine's
// orientation (holes against outer rings) lets the non-zero rule show the holes.
void region(Figure& f, const Polygons& rings, const Style& s) {
  // The rings go into one path and not one path each, because the fill rule can leave a hole open
  // only when the hole and its outer ring belong to the same path. The points are converted to
  // figure units here, so the view must be set before the call.
  std::string d;
  for (const Polyline& ring : rings) {
    for (size_t i = 0; i < ring.size(); ++i) {
      const Vec2 p = f.toFigure(ring[i]);
      // The first point of a ring moves the pen and the later ones draw to it. A ring of three
      // points becomes "M.. L.. L.. Z", where Z draws the closing edge, so the first point need
      // not be repeated at the end.
      d += (i == 0 ? "M" : "L") + formatSvgNumber(p.x) + " " + formatSvgNumber(p.y) + " ";
    }
    if (!ring.empty()) d += "Z ";
  }
  // An empty set of rings, such as the intersection of shapes that do not meet or an inward offset
  // that leaves nothing, adds no element at all.
  if (d.empty()) return;
  std::string a = "<path d=\"" + d + "\" fill=\"" + s.fill + "\"";
  if (s.fill != "none" && s.fillOpacity < 1) a += " fill-opacity=\"" + formatSvgNumber(s.fillOpacity) + "\"";
  // A missing colour, "none" and a width of zero or less all mean that there is no outline. The
  // dash pattern is written in the other branch, as it has no meaning without a stroke.
  if (s.stroke.empty() || s.stroke == "none" || s.width <= 0) {
    a += " stroke=\"none\"";
  } else {
    a += " stroke=\"" + s.stroke + "\" stroke-width=\"" + formatSvgNumber(s.width) + "\" stroke-linejoin=\"round\"";
    if (!s.dash.empty()) a += " stroke-dasharray=\"" + s.dash + "\"";
  }
  f.raw(a + "/>\n");
}

// The boolean engine works on rings of points, so a path with arcs or curves has to be turned into
// polygons before it can be combined, offset or filled with region(). A union of the one path does
// this and also gives the rings the orientation that region() relies on.
Polygons regionOf(const Path& p) { return unionPaths({p}, 0.02); }

// The nodes of a path as small squares; `picked` marks one in the pick colour.
void nodes(Figure& f, const Path& p, int picked = -1, double size = 6) {
  // The squares are sized in figure units and centred on the converted point, so nodes stay
  // equally large when the view scale changes. The default of -1 for the picked node matches no
  // index, which leaves them all white.
  for (size_t i = 0; i < p.verts.size(); ++i) {
    const Vec2 q = f.toFigure(p.verts[i].p);
    const bool on = int(i) == picked;
    f.rect(q.x - size / 2, q.y - size / 2, size, size, filled(on ? kSelected : kInk, on ? kSelected : "#ffffff", 1.2));
  }
}

// The position is in millimetres and goes through the current view, but the radius is in figure
// units and keeps its size at any scale.
void dot(Figure& f, Vec2 mm, const char* colour, double r = 3.5) { 
  const Vec2 q = f.toFigure(mm);
  f.circle(q.x, q.y, r, filled(colour, colour, 0));
}

// A pointer drawn with its tip at the point (figure units).
void pointer(Figure& f, double x, double y) {
  // The body hangs down and to the right of the tip, about 12 units wide and 19.5 high. Callers
  // therefore place labels that belong to the same point above it or to its left, or move the tip
  // a few units off a line that has to stay visible.
  f.polygon({{x, y}, {x, y + 17}, {x + 4.2, y + 13}, {x + 7.2, y + 19.5}, {x + 9.6, y + 18.4}, {x + 6.7, y + 12},
             {x + 12, y + 12}},
            filled(kInk, "#ffffff", 1.2));
}

// An arrow between panels.
void between(Figure& f, double x1, double x2, double y) {
  Style s;
  s.stroke = kMuted;
  s.width = 2;
  f.arrow(x1, y, x2, y, s, 9);
}

// Only the shift is set, so this relies on a default Affine2 being the identity. The result is a
// new path and the given one is left as it is, which lets a caller draw both.
Path moved(const Path& p, double dx, double dy) {
  Affine2 m;
  m.e = dx;
  m.f = dy;
  return transformPath(p, m);
}

// The shift is chosen so that c maps onto itself: sx * c.x + (c.x - sx * c.x) = c.x. With sx = -1
// and c.x = 2 the shift is 4, so x = 18 goes to -14 and x = -14 goes to 18. A negative factor
// mirrors the shape, and factors of 1 leave it unchanged.
Path scaledAbout(const Path& p, double sx, double sy, Vec2 c) {
  Affine2 m;
  m.a = sx;
  m.d = sy;
  m.e = c.x - sx * c.x;
  m.f = c.y - sy * c.y;
  return transformPath(p, m);
}

Vec2 centreOf(const Bounds& b) { return {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2}; }

// The box grows from a default Bounds by the two opposite corners of each path's own box. An empty
// list gives that default back, so callers that measure the result should pass at least one path.
Bounds boundsOf(const std::vector<Path>& paths) {
  Bounds b;
  for (const Path& p : paths) {
    const Bounds q = pathBounds(p);
    extend(b, {q.minX, q.minY});
    extend(b, {q.maxX, q.maxY});
  }
  return b;
}

// The dashed selection box around a box in millimetres, grown by a few figure units, with its
// eight handles.
void selectionBox(Figure& f, const Bounds& b, bool handles = true) {
  // The figure's y axis runs downwards while millimetres run upwards, so the top left corner comes
  // from minX with maxY and the bottom right from maxX with minY. The other order would give a
  // negative height.
  const Vec2 a = f.toFigure({b.minX, b.maxY}), c = f.toFigure({b.maxX, b.minY});
  const double g = 5;
  Style s;
  s.stroke = kSelected;
  s.width = 1.2;
  s.dash = "4 3";
  f.rect(a.x - g, a.y - g, c.x - a.x + 2 * g, c.y - a.y + 2 * g, s);
  if (!handles) return;
  const double xs[3] = {a.x - g, (a.x + c.x) / 2, c.x + g}, ys[3] = {a.y - g, (a.y + c.y) / 2, c.y + g};
  // The handles lie on a grid of three by three positions, at the edges and the middle in both
  // directions. The middle one, i = 1 and j = 1, is left out, which leaves eight.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != 1 || j != 1) f.rect(xs[i] - 3.5, ys[j] - 3.5, 7, 7, filled(kSelected, "#ffffff", 1.2));
}

// A wave drawn by hand: pointer positions every 0.7 mm with a tremor of the given size.
Polyline waveStroke(double tremor) {
  // The 93 points run from x = -32 to 32, and the tremor comes from sines and not from random
  // numbers, so the picture is the same on every run and a change in it points to a change in the
  // fitting code.
  Polyline out;
  for (int i = 0; i <= 92; ++i) {
    const double x = -32 + 64.0 * i / 92;
    // The three weights add up to 1, so the offset stays within plus or minus the tremor: at most
    // 1.6 mm for waveStroke(1.6). The frequencies are no simple multiples of each other, which
    // keeps the pattern from visibly repeating.
    const double w = tremor * (0.55 * std::sin(x * 1.9) + 0.3 * std::sin(x * 4.7 + 1) + 0.15 * std::sin(x * 8.3 + 2));
    out.push_back({x, 13 * std::sin(x / 9.5) + w});
  }
  return out;
}

// The pointer's sample distance: half a millimetre a pixel, a whole job in view.
constexpr double kStrokeSample = 0.5;

// Replays recorded points through the same three calls that a live stroke needs: begin with the
// first, add those in between, finish with the last. The last point is held back from the loop
// because finishStroke() takes it. There must be at least one point; the test i + 1 < size avoids
// a subtraction on the unsigned size.
Path strokeFrom(const Polyline& pts, const FreehandSettings& settings, bool close, double sampleDist = kStrokeSample) {
  Stroke st;
  beginStroke(st, pts[0].x, pts[0].y, sampleDist, settings);
  for (size_t i = 1; i + 1 < pts.size(); ++i) addStrokePoint(st, pts[i].x, pts[i].y);
  return finishStroke(st, pts.back().x, pts.back().y, close);
}

// ---------------------------------------------------------------------------------------------
// Editing vectors

std::string drawBooleans() {
  // The three results are worked out once from the polygons of A and B, and then drawn in their
  // panels. A spans x = -22 to 12 and B spans -4 to 28, so they share the strip from -4 to 12 and
  // none of the three results is empty.
  Figure f = frame(600, 230);
  const Path a = roundedRectPath(-22, -14, 34, 28, 4);
  const Path b = circlePath(12, 0, 16);
  const Polygons ra = regionOf(a), rb = regionOf(b);
  struct Panel {
    const char* name;
    const char* hint;
    Polygons result;
  };
  // The order of the arguments matters for the difference alone: rb comes first, so A is taken out
  // of B, as the caption says. The first panel has an empty result because its branch below draws
  // the two inputs.
  const Panel panels[4] = {{"Two shapes", "A first, B last", {}},
                           {"Weld", "one outline round both", unionPolygonSets(ra, rb)},
                           {"Intersect", "only the overlap", intersectPolygons(ra, rb)},
                           {"Subtract", "A cut out of B", differencePolygons(rb, ra)}};
  for (int i = 0; i < 4; ++i) {
    const double cx = 75 + 150 * i;
    f.setView(2.2, cx - 4, 112);
    f.text(cx, 32, panels[i].name, title());
    if (i == 0) {
      region(f, ra, filled(kVector, kSoftFill, 1.6));
      // B has no fill, so that the part of A's outline that lies inside B stays visible and the
      // overlap can be seen.
      region(f, rb, filled(kVector, "none", 1.6));
      const Vec2 la = f.toFigure({-12, 0}), lb = f.toFigure({20, 0});
      f.text(la.x, la.y + 5, "A", label(kInk, "middle"));
      f.text(lb.x, lb.y + 5, "B", label(kInk, "middle"));
    } else {
      // The inputs go in as dashes under the result, which shows what each operation left out.
      f.path(a, ghostStyle());
      f.path(b, ghostStyle());
      region(f, panels[i].result, filled(kSelected, kPickFill, 2.2));
    }
    f.text(cx, 196, panels[i].hint, note());
  }
  f.text(300, 218, "Subtract keeps the shape selected last and cuts the others out of it", note());
  return f.svg();
}

// Draws the same bracket three times and lets the offset code make the second outline. A positive
// distance grows the shape and a negative one shrinks it: at 2.6 units a millimetre, 5 mm shows as
// a gap of 13 units. The distance has to stay small, as the foot of the bracket is 14 mm high and
// shrinking takes 5 mm from each side, leaving 4 mm.
std::string drawOffset() {
  Figure f = frame(600, 250);
  // An L-shaped bracket with one rounded corner and a hole.
  Path shape = pathFromPoints({{-24, -18}, {22, -18}, {22, -4}, {-6, -4}, {-6, 18}, {-24, 18}}, true);
  const double d = 5;
  struct Panel {
    const char* name;
    double distance;
    JoinKind join;
    const char* hint;
  };
  // The first two panels differ only in the join, which shows at the outside corners: an arc of 5
  // mm radius against edges extended until they meet. The figures in the captions are plain text
  // and must be changed together with d.
  const Panel panels[3] = {{"Outwards, round corners", d, JoinKind::round, "+5 mm"},
                           {"Outwards, sharp corners", d, JoinKind::miter, "+5 mm"},
                           {"Inwards", -d, JoinKind::round, "-5 mm"}};
  for (int i = 0; i < 3; ++i) {
    const double cx = 100 + 200 * i;
    f.setView(2.6, cx, 120);
    f.text(cx, 30, panels[i].name, title());
    f.path(shape, vectorStyle());
    // The offset comes back as a list, since shrinking can split a shape into several outlines or
    // leave none. The loop covers these cases without a test.
    for (const Path& o : offsetPath(shape, panels[i].distance, 0.01, panels[i].join)) f.path(o, pickedStyle());
    f.text(cx, 222, panels[i].hint, note());
  }
  Style lg = vectorStyle();
  f.line(170, 238, 190, 238, lg);
  f.text(195, 242, "the vector", label());
  f.line(290, 238, 310, 238, pickedStyle());
  f.text(315, 242, "its offset", label());
  return f.svg();
}

// One shape for both fillet drawings, so the second can start from what the first one makes. The
// order of the points matters: kFilletCorner counts from the first, and index 4 is (-26, 18),
// where the level top edge meets the upright left edge.
Path filletDemoShape() {
  return pathFromPoints({{-26, -16}, {24, -16}, {24, 4}, {4, 18}, {-26, 18}}, true);
}

// The top left corner of filletDemoShape: a right angle.
constexpr int kFilletCorner = 4;

// The four treatments are applied to the same corner with the same size, so the panels differ in
// the kind alone. The dashed square beneath shows where the sharp corner was.
std::string drawFilletKinds() {
  Figure f = frame(600, 240);
  const Path shape = pathFromPoints({{-20, -16}, {16, -16}, {16, 16}, {-20, 16}}, true);
  const int corner = 2;  // the top right corner
  const double size = 6;
  const CornerKind kinds[4] = {CornerKind::round, CornerKind::chamfer, CornerKind::dogBone, CornerKind::tBone};
  for (int i = 0; i < 4; ++i) {
    const double cx = 75 + 150 * i;
    f.setView(2.8, cx - 3, 118);
    f.text(cx, 30, cornerKindText(kinds[i]), title());
    f.path(shape, ghostStyle());
    const Vec2 at = shape.verts[corner].p;
    // The point handed over lies at (18, 10), beside the right-hand edge: 2 mm from the line of
    // that edge and 6 mm from the line of the top edge. The corner itself is (16, 16).
    const CornerResult r = treatCorner(shape, corner, kinds[i], size, at + Vec2{2, -6}, true);
    // A refused treatment leaves the panel with its title and the dashed square, and the other
    // panels are drawn as usual.
    if (!r.ok) continue;
    f.path(r.path, vectorStyle());
    f.path(r.piece, pickedStyle());
    // The tool circle is drawn for the two notches alone, and only when the returned piece really
    // starts with an arc. The radius and centre are then worked out from that arc, so the circle
    // fits the notch even if the size is changed.
    if ((kinds[i] == CornerKind::dogBone || kinds[i] == CornerKind::tBone) && r.piece.verts.size() >= 2 &&
        r.piece.verts[0].kind == SegmentKind::arc) {
      // The round cutter that the notch lets into the corner: the notch is part of its circle.
      const ArcGeom g = arcFromBulge(r.piece.verts[0].p, r.piece.verts[1].p, r.piece.verts[0].bulge);
      const Vec2 q = f.toFigure(g.center);
      Style tool = filled(kCut, "none", 1.2);
      tool.dash = "3 2";
      // circle() takes figure units, so the radius in millimetres is multiplied by the same 2.8 as
      // in setView(). A change of the view scale has to be made in both places, or the circle no
      // longer follows the notch.
      f.circle(q.x, q.y, g.radius * 2.8, tool);
    }
  }
  f.text(75, 205, "an arc", note());
  f.text(225, 205, "a straight cut", note());
  f.text(375, 205, "notch on the bisector", note());
  f.text(525, 205, "notch along one edge", note());
  f.text(300, 228, "Dog-bone and T-bone let a round cutter (dashed) reach right into the corner of a pocket", note());
  return f.svg();
}

// Both panels are fed from a single filletCorner() result, so the preview on the left is exactly
// the arc on the right. At a right angle a radius of 10 mm takes 10 mm off each edge: the arc runs
// between (-16, 18) and (-26, 8).
std::string drawFilletClick() {
  Figure f = frame(600, 240);
  const Path shape = filletDemoShape();
  const int corner = kFilletCorner;
  const double radius = 10;
  const CornerResult r = filletCorner(shape, corner, radius);
  // Before: the pointer near the corner and the preview of the arc.
  f.setView(3, 150, 120);
  f.text(150, 30, "Point at a corner", title());
  f.path(shape, vectorStyle());
  // The piece is drawn over the sharp outline, which stays complete in this panel because nothing
  // has been clicked yet. Without a valid result the panel shows the shape alone.
  if (r.ok) f.path(r.piece, pickedStyle());
  const Vec2 c = f.toFigure(shape.verts[corner].p);
  pointer(f, c.x + 9, c.y + 9);
  // The text is written out and not taken from the radius above, so both have to be changed
  // together.
  f.text(c.x + 4, c.y - 8, "R 10", label(kSelected));
  f.text(150, 222, "the corner lights up with the arc a click makes", note());
  between(f, 270, 330, 120);
  f.setView(3, 450, 120);
  f.text(450, 30, "Click", title());
  if (r.ok) {
    f.path(r.path, vectorStyle());
    f.path(r.piece, pickedStyle());
    nodes(f, r.path);
  }
  f.text(450, 222, "the corner becomes an arc of the radius set", note());
  return f.svg();
}

// The work runs in two steps: round the corner with filletCorner(), then take that same arc out
// again with takeOutFillet(). The picture thus shows a real round trip, and the right-hand panel
// should match the shape that filletDemoShape() gives.
std::string drawFilletRemove() {
  Figure f = frame(600, 240);
  const Path sharp = filletDemoShape();
  const CornerResult rounded = filletCorner(sharp, kFilletCorner, 10);
  // The arc is searched for and not assumed to keep the corner's index, since rounding replaces
  // one node by the two ends of the arc. If several segments passed the test the last would win,
  // but this shape is given one fillet.
  int arc = -1;
  for (int i = 0; i < int(rounded.path.verts.size()); ++i)
    if (isFillet(rounded.path, i)) arc = i;
  const FilletRemoval back = takeOutFillet(rounded.path, arc);
  f.setView(3, 150, 120);
  f.text(150, 30, "Point at a fillet", title());
  f.path(rounded.path, vectorStyle());
  if (back.ok) {
    // The preview: the sharp corner the click would restore, from the arc's ends.
    const int n = int(rounded.path.verts.size());
    // Three points make an open path: the start of the arc, the restored corner and the end of the
    // arc. The end is the next node, and the remainder wraps to node 0 when the arc is the closing
    // segment of the path.
    Path corner = pathFromPoints({rounded.path.verts[size_t(arc)].p, back.corner,
                                  rounded.path.verts[size_t((arc + 1) % n)].p},
                                 false);
    Style p = pickedStyle();
    p.dash = "5 3";
    f.path(corner, p);
    const Vec2 q = f.toFigure(back.corner);
    f.text(q.x - 2, q.y - 8, "sharp again", label(kSelected));
    // The pointer stands at the middle of the arc, parameter 0.5, because the user points at the
    // fillet and not at the corner that is no longer there.
    const Vec2 a = f.toFigure(pointAt(rounded.path, arc, 0.5));
    pointer(f, a.x + 2, a.y + 2);
  }
  f.text(150, 222, "the sharp corner shows where the lines meet", note());
  between(f, 270, 330, 120);
  f.setView(3, 450, 120);
  f.text(450, 30, "Click", title());
  if (back.ok) {
    f.path(back.path, vectorStyle());
    // The marked node uses the index the arc had before. That fits when the two ends of the arc
    // fall together into one node at the place of the first.
    nodes(f, back.path, arc);
  }
  f.text(450, 222, "the arc is gone and the corner is sharp", note());
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Smart Cut

struct CutScene {
  // The vector that gets clicked. It is kept apart from the cutters because the cutting code asks
  // for the crossings of one path with the others.
  Path target;
  // These stay whole in the drawings; they only mark where the target may be divided. Open and
  // closed vectors can be mixed.
  std::vector<Path> cutters;
};

// The line at x = -14 crosses the target's top and bottom edges. The circle crosses the top edge
// at about x = 9.6 and the right edge at about y = 1.4, with the rounded corner between them
// inside it. That makes four crossings and so four sections on the closed outline.
CutScene cutScene() {
  CutScene s;
  s.target = roundedRectPath(-30, -14, 60, 28, 5);
  s.cutters.push_back(pathFromPoints({{-14, -24}, {-14, 24}}, false));
  s.cutters.push_back(circlePath(20, 8, 12));
  return s;
}

std::string drawSmartCutClick() {
  Figure f = frame(600, 250);
  const CutScene s = cutScene();
  // The crossings are found once and passed on, so that the highlighted section and the one
  // removed are bounded by the same points. The last argument leaves out places where the target
  // would cross itself.
  const std::vector<double> cuts = cutParameters(s.target, s.cutters, false);
  // The click lies on the top edge, y = 14, between the crossings at x = -14 and about 9.6. That
  // section is what gets highlighted and then removed.
  const Vec2 click{0, 14};
  const Path section = sectionAt(s.target, cuts, click);
  const SectionSplit split = removeSection(s.target, cuts, click);
  f.setView(3.1, 150, 122);
  f.text(150, 30, "Point at a vector", title());
  for (const Path& c : s.cutters) f.path(c, vectorStyle());
  f.path(s.target, vectorStyle());
  f.path(section, pickedStyle());
  for (double t : cuts) {
    // A crossing is stored as one number along the path: the whole part is the segment and the
    // rest is the position within it. So 2.25 means a quarter of the way along segment 2, and
    // pointAt() needs the two parts separately.
    const int seg = int(std::floor(t));
    dot(f, pointAt(s.target, seg, t - seg), kSelected);
  }
  const Vec2 q = f.toFigure(click);
  pointer(f, q.x, q.y);
  f.text(150, 222, "the crossings and the section between them", note());
  between(f, 270, 330, 122);
  f.setView(3.1, 450, 122);
  f.text(450, 30, "Click", title());
  for (const Path& c : s.cutters) f.path(c, vectorStyle());
  // The removed section is drawn as dashes and the kept parts as normal vectors, in that order, so
  // the solid ends cover the dashes where they meet at a crossing.
  f.path(split.removed, ghostStyle());
  for (const Path& k : split.kept) f.path(k, vectorStyle());
  f.text(450, 222, "that section is taken out", note());
  return f.svg();
}

// The same scene and the same click go through the two ways of cutting: removeSection() drops one
// section, while splitAtCuts() keeps them all and needs no click position. The pointer on the
// right is there for the comparison.
std::string drawSmartCutModes() {
  Figure f = frame(600, 260);
  const CutScene s = cutScene();
  const std::vector<double> cuts = cutParameters(s.target, s.cutters, false);
  const Vec2 click{0, 14};
  f.setView(3, 150, 125);
  f.text(150, 30, "Takes out the section", title());
  for (const Path& c : s.cutters) f.path(c, vectorStyle());
  const SectionSplit split = removeSection(s.target, cuts, click);
  f.path(split.removed, ghostStyle());
  for (const Path& k : split.kept) f.path(k, vectorStyle());
  const Vec2 q = f.toFigure(click);
  pointer(f, q.x, q.y);
  f.text(150, 225, "one click, one section gone", note());
  f.setView(3, 450, 125);
  f.text(450, 30, "Cuts into pieces", title());
  for (const Path& c : s.cutters) f.path(c, ghostStyle());
  // Neighbouring pieces need different colours, or the cuts between them could not be seen. Four
  // colours suit the four pieces of this scene; the remainder below starts again at the first if
  // there are more.
  const char* colours[4] = {kSelected, kCut, kGood, kStockEdge};
  const std::vector<Path> pieces = splitAtCuts(s.target, cuts);
  for (size_t i = 0; i < pieces.size(); ++i) {
    Style st = vectorStyle();
    st.stroke = colours[i % 4];
    st.width = 2.4;
    f.path(pieces[i], st);
  }
  pointer(f, f.toFigure(click).x, f.toFigure(click).y);
  // The number in the caption is counted from the pieces made, so it stays right when the scene
  // changes.
  f.text(450, 225, fmt(double(pieces.size()), 0) + " pieces, nothing removed", note());
  f.text(300, 248, "The Smart Cut panel's \"A click\" choice", note());
  return f.svg();
}

// Shows a drag as one removal per rung. A rung runs from y = -20 to 20 and the rails cross it at
// -12 and 12, so the 24 mm between them goes and a stub of 8 mm is left at either end.
std::string drawSmartCutDrag() {
  Figure f = frame(600, 250);
  // A ladder: two long rails and rungs; one drag across the rungs between the rails.
  std::vector<Path> rails = {pathFromPoints({{-60, 12}, {60, 12}}, false), pathFromPoints({{-60, -12}, {60, -12}}, false)};
  std::vector<Path> rungs;
  for (int i = 0; i < 5; ++i) {
    const double x = -48 + 24 * i;
    rungs.push_back(pathFromPoints({{x, -20}, {x, 20}}, false));
  }
  // The sweep is level at y = 2, between the rails, and reaches past the outer rungs at x = -48
  // and 48. It therefore meets all five rungs and neither of the rails.
  const Vec2 from{-56, 2}, to{54, 2};
  f.setView(1.95, 150, 120);
  f.text(150, 30, "Drag across the vectors", title());
  for (const Path& p : rails) f.path(p, vectorStyle());
  for (const Path& p : rungs) f.path(p, vectorStyle());
  Style sweep = pickedStyle();
  sweep.dash = "6 4";
  const Vec2 a = f.toFigure(from), b = f.toFigure(to);
  f.arrow(a.x, a.y, b.x, b.y, sweep, 10);
  pointer(f, b.x, b.y);
  f.text(150, 222, "each vector the pointer passes over is cut", note());
  between(f, 280, 320, 120);
  f.setView(1.95, 450, 120);
  f.text(450, 30, "Release", title());
  for (const Path& p : rails) f.path(p, vectorStyle());
  for (const Path& rung : rungs) {
    const std::vector<double> cuts = cutParameters(rung, rails, false);
    // Rungs are upright and the sweep is level, so the meeting point needs no intersection: x
    // comes from the rung and y from the sweep. A slanted rung or sweep would need a real crossing
    // here.
    const Vec2 hit{rung.verts[0].p.x, from.y};
    const SectionSplit split = removeSection(rung, cuts, hit);
    f.path(split.removed, ghostStyle());
    for (const Path& k : split.kept) f.path(k, vectorStyle());
  }
  f.text(450, 222, "one undo step for the whole drag", note());
  return f.svg();
}

// The two panels differ in the list of cutters alone. With both uprights the section from x = -12
// to 14 goes and a piece is left on each side. With only the chosen one, the section runs from -12
// to the free end at 34, and one piece is left.
std::string drawSmartCutCutBy() {
  Figure f = frame(600, 260);
  const Path target = pathFromPoints({{-34, 0}, {34, 0}}, false);
  const Path chosen = pathFromPoints({{-12, -16}, {-12, 16}}, false);
  const Path other = pathFromPoints({{14, -16}, {14, 16}}, false);
  const Vec2 click{-2, 0};
  struct Panel {
    const char* name;
    bool onlySelected;
    const char* hint;
  };
  const Panel panels[2] = {{"Visible vectors", false, "both uprights cut it"},
                           {"Selected vectors", true, "only the selected upright cuts it"}};
  for (int i = 0; i < 2; ++i) {
    const double cx = 150 + 300 * i;
    f.setView(3, cx, 120);
    f.text(cx, 30, panels[i].name, title());
    std::vector<Path> cutters = {chosen};
    // The other upright is still drawn in both panels; leaving it out of this list is what stops
    // it from cutting.
    if (!panels[i].onlySelected) cutters.push_back(other);
    const std::vector<double> cuts = cutParameters(target, cutters, false);
    const SectionSplit split = removeSection(target, cuts, click);
    f.path(chosen, panels[i].onlySelected ? pickedStyle() : vectorStyle());
    f.path(other, vectorStyle());
    f.path(split.removed, ghostStyle());
    for (const Path& k : split.kept) f.path(k, vectorStyle());
    const Vec2 q = f.toFigure(click);
    // The tip stays 4 units below the line so that the pointer does not hide the dashes of the
    // removed section.
    pointer(f, q.x, q.y + 4);
    f.text(cx, 212, panels[i].hint, note());
  }
  f.line(300, 50, 300, 225, ghostStyle());
  f.text(300, 246, "The \"Cut by\" choice says which vectors cut the one you click", note());
  return f.svg();
}

std::string drawSmartCutSelf() {
  Figure f = frame(600, 250);
  // A loop that crosses itself once, like a ribbon.
  // A ribbon with a loop in it (a prolate cycloid), fitted with curves as a drawn vector would be.
  Polyline pts;
  for (int i = 0; i <= 120; ++i) {
    const double t = -3.4 + 6.8 * i / 120;
    // The loop arises because the sine term is larger than the straight one near t = 0. The curve
    // meets itself where 10 t = 16 sin t, at about t = -1.6 and 1.6, which is the point x = 0, y =
    // 2.4 or so.
    pts.push_back({(10 * t - 16 * std::sin(t)) * 0.85, -16 * std::cos(t) * 0.85 + 2});
  }
  FitSettings fs = defaultFitSettings();
  fs.tolerance = 0.05;
  const Path loop = fitPath(pathFromPoints(pts, false), fs);
  // This is the lowest point of the loop, reached at t = 0: y = -16 * 0.85 + 2 = -11.6. It lies
  // between the two passes through the crossing, so the loop is the section that is removed and
  // the two tails are kept.
  const Vec2 click{0, -11.6};
  struct Panel {
    const char* name;
    bool self;
    const char* hint;
  };
  const Panel panels[2] = {{"Box cleared", false, "no other vector crosses it: nothing to cut"},
                           {"Box ticked", true, "the loop is taken out where it crosses itself"}};
  for (int i = 0; i < 2; ++i) {
    const double cx = 150 + 300 * i;
    f.setView(3.2, cx, 122);
    f.text(cx, 30, panels[i].name, title());
    // The list of other vectors is empty, so any cut has to come from the path meeting itself.
    // With the box cleared there are none, and the path is drawn whole without calling
    // removeSection().
    const std::vector<double> cuts = cutParameters(loop, {}, panels[i].self);
    if (cuts.empty()) {
      f.path(loop, vectorStyle());
    } else {
      const SectionSplit split = removeSection(loop, cuts, click);
      f.path(split.removed, ghostStyle());
      for (const Path& k : split.kept) f.path(k, vectorStyle());
      for (double t : cuts) {
        const int seg = int(std::floor(t));
        dot(f, pointAt(loop, seg, t - seg), kSelected);
      }
    }
    const Vec2 q = f.toFigure(click);
    pointer(f, q.x, q.y);
    f.text(cx, 222, panels[i].hint, note());
  }
  f.line(300, 50, 300, 200, ghostStyle());
  f.text(300, 242, "The check box \"Cut where a vector crosses itself\"", note());
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Nodes

std::string drawNodeCut() {
  // Two steps make the cut: insert a node where the click lands, then open the path at that node.
  // The plain ring is kept for the left panel, where the new node must not show yet.
  Figure f = frame(600, 250);
  const Path ring = circlePath(0, 0, 20);
  // Where the click lands: a third of the way along the first segment.
  Path withNode = ring;
  // The path is changed in place and the index of the new node comes back. That index is used
  // straight away, since a later insertion could shift it.
  const int at = insertVertexAt(withNode, 0, 0.35);
  const std::vector<Path> opened = cutAtVertex(withNode, at);
  const Vec2 p = withNode.verts[size_t(at)].p;
  f.setView(3.2, 150, 122);
  f.text(150, 30, "Click on the vector", title());
  f.path(ring, vectorStyle());
  nodes(f, ring);
  const Vec2 q = f.toFigure(p);
  pointer(f, q.x, q.y);
  f.text(150, 222, "with the Cut tool, anywhere on it", note());
  between(f, 270, 330, 122);
  f.setView(3.2, 450, 122);
  f.text(450, 30, "An open vector", title());
  for (const Path& o : opened) {
    // Pull the two new ends apart a little so that the gap shows.
    Path shown = o;
    if (!shown.verts.empty()) {
      // Opening a closed path at one node gives a path whose start and end lie on the same spot.
      // The label for the start therefore goes below the point and the one for the end above it,
      // or they would cover each other.
      const Vec2 s0 = startPoint(shown), e0 = endPoint(shown);
      f.path(shown, vectorStyle());
      nodes(f, shown);
      dot(f, s0, kSelected, 4.5);
      dot(f, e0, kSelected, 4.5);
      const Vec2 a = f.toFigure(s0), c = f.toFigure(e0);
      f.text(a.x + 10, a.y + 18, "start", label(kSelected));
      f.text(c.x + 10, c.y - 8, "end", label(kSelected));
    }
  }
  f.text(450, 222, "now open: it starts and ends at the click", note());
  return f.svg();
}

// Spreads the arrows evenly over the segments and not over the length: with 4 arrows on 4 segments
// the positions are 0.5, 1.5, 2.5 and 3.5, the middle of each side. The path must have at least
// one segment and the count must be above zero.
void directionArrows(Figure& f, const Path& p, int count) {
  Style s = cutStyle();
  s.width = 1.5;
  const int segs = segmentCount(p);
  for (int k = 0; k < count; ++k) {
    const double pos = (k + 0.5) * segs / count;
    // The limit keeps a position at the very end of the path on the last segment.
    const int seg = std::min(segs - 1, int(pos));
    const double t = pos - seg;
    const Vec2 a = f.toFigure(pointAt(p, seg, t));
    const Vec2 tan = tangentAt(p, seg, t);
    // The tangent is in millimetres with y upwards, so its y is turned round for the figure.
    // Without that, arrows on upright or slanted sides would point the wrong way. The arrow is 12
    // units long with the point at its middle.
    const Vec2 u = normalized(Vec2{tan.x, -tan.y});
    f.arrow(a.x - u.x * 6, a.y - u.y * 6, a.x + u.x * 6, a.y + u.y * 6, s, 8);
  }
}

// setStartPoint() makes node 2, at (26, 16), the first node of the path. The direction arrows are
// drawn from the changed path itself, so the picture shows whether the direction was kept.
std::string drawNodeStartPoint() {
  Figure f = frame(600, 250);
  const Path shape = pathFromPoints({{-26, -16}, {26, -16}, {26, 16}, {-26, 16}}, true);
  const Path moved2 = setStartPoint(shape, 2);
  for (int i = 0; i < 2; ++i) {
    const double cx = 150 + 300 * i;
    const Path& p = i == 0 ? shape : moved2;
    f.setView(3.2, cx, 122);
    f.text(cx, 30, i == 0 ? "Before" : "Set start point on a node", title());
    f.path(p, vectorStyle());
    directionArrows(f, p, 4);
    // Index 0 is marked in both panels, because the start of a closed path is its first node: the
    // mark moves on the right since the nodes were renumbered.
    nodes(f, p, 0, 7);
    const Vec2 s = f.toFigure(startPoint(p));
    // The label goes outwards from the shape: left of it and below for the start at the bottom
    // left, right of it and above for the one at the top right.
    f.text(s.x + (s.x < cx ? -8 : 8), s.y + (s.y > 122 ? 20 : -10), "start", label(kSelected, s.x < cx ? "end" : "start"));
    if (i == 1) pointer(f, s.x + 2, s.y + 2);
    f.text(cx, 222, i == 0 ? "a closed vector starts at its first node" : "the cut begins here; the direction stays",
           note());
  }
  between(f, 270, 330, 122);
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Freehand and smoothing

std::string drawFreehandSmoothness() {
  // One recorded track goes through the fitting three times, at 0, 50 and 100 percent. Keeping
  // corners is switched off each time, so that the smoothness is the one setting that differs.
  Figure f = frame(600, 240);
  const Polyline raw = waveStroke(1.6);
  const double levels[3] = {0, 50, 100};
  for (int i = 0; i < 3; ++i) {
    const double cx = 100 + 200 * i;
    f.setView(2.6, cx, 115);
    f.text(cx, 30, "Smoothness " + fmt(levels[i], 0) + "%", title());
    f.polyline(raw, false, ghostStyle());
    FreehandSettings s = defaultFreehandSettings();
    s.smoothness = levels[i];
    s.keepCorners = false;
    const Path p = strokeFrom(raw, s, false);
    f.path(p, vectorStyle());
    nodes(f, p, -1, 5);
    // The count comes from the fitted path, so the caption shows what the setting really did to
    // the number of segments.
    f.text(cx, 200, fmt(double(segmentCount(p)), 0) + " segments", note());
  }
  f.line(200, 224, 220, 224, ghostStyle());
  f.text(225, 228, "the pointer's track", label());
  f.line(340, 224, 360, 224, vectorStyle());
  f.text(365, 228, "the vector made", label());
  return f.svg();
}

// The same track is fitted with curves, arcs and lines at an equal smoothness of 25. The tremor is
// 0.4 mm here, weaker than in the smoothness drawing, so that the kind of segment shows more than
// the shake.
std::string drawFreehandFit() {
  Figure f = frame(600, 240);
  const Polyline raw = waveStroke(0.4);
  const FitKind kinds[3] = {FitKind::curves, FitKind::arcs, FitKind::lines};
  for (int i = 0; i < 3; ++i) {
    const double cx = 100 + 200 * i;
    f.setView(2.6, cx, 115);
    f.text(cx, 30, fitKindText(kinds[i]), title());
    f.polyline(raw, false, ghostStyle());
    FreehandSettings s = defaultFreehandSettings();
    s.fit = kinds[i];
    s.smoothness = 25;
    const Path p = strokeFrom(raw, s, false);
    f.path(p, vectorStyle());
    nodes(f, p, -1, 5);
    // The kinds are counted because a fit can mix them: a fit with arcs may hold straight pieces
    // too. Five arcs and one line give the caption "5 arcs, 1 line", and the small function picks
    // the singular for a count of one.
    const SegmentKindCounts n = countSegmentKinds(p);
    const int count = kinds[i] == FitKind::curves ? n.curves : kinds[i] == FitKind::arcs ? n.arcs : n.lines;
    auto counted = [](int k, const char* one, const char* many) { return fmt(double(k), 0) + " " + (k == 1 ? one : many); };
    std::string text = kinds[i] == FitKind::curves ? counted(count, "curve", "curves")
                       : kinds[i] == FitKind::arcs ? counted(count, "arc", "arcs")
                                            : counted(count, "line", "lines");
    // Lines are added as a second figure when another kind was asked for. In the fit with lines
    // they are the main count already and would appear twice.
    if (kinds[i] != FitKind::lines && n.lines > 0) text += ", " + counted(n.lines, "line", "lines");
    f.text(cx, 200, text, note());
  }
  f.text(300, 226, "The \"Fit with\" choice on one stroke", note());
  return f.svg();
}

std::string drawFreehandCloseCorners() {
  Figure f = frame(600, 270);
  // A hand turns a corner in a small curve: the triangle's corners rounded a little, then sampled
  // as the pointer reports it, with a slight tremor.
  const Path drawn = treatAllCorners(pathFromPoints({{-26, -16}, {26, -16}, {0, 20}}, true), CornerKind::round, 3).first;
  const Polyline tri = densify(flattenPath(drawn, 0.02), 0.7, true);
  Polyline open;
  for (size_t k = 0; k < tri.size(); ++k) {
    // The direction at a point is taken from its two neighbours, with both indexes wrapping round
    // the closed outline. The size is added before subtracting 1, because the index is unsigned
    // and k = 0 would otherwise run below zero. The shake goes at right angles to this direction,
    // by at most 0.35 + 0.2 = 0.55 mm.
    const Vec2 along = tri[(k + 1) % tri.size()] - tri[(k + tri.size() - 1) % tri.size()];
    const double w = 0.35 * std::sin(double(k) * 1.3) + 0.2 * std::sin(double(k) * 3.1 + 1);
    open.push_back(tri[k] + normalized(perp(along)) * w);
  }
  // The drawn end stops just short of the start, as a hand does.
  open.resize(open.size() - 3);
  struct Panel {
    const char* name;
    bool keep;
    bool close;
    const char* hint;
  };
  const Panel panels[3] = {{"Sharp corners kept", true, true, "sharp where the stroke turns"},
                           {"Sharp corners off", false, true, "every turn rounded"},
                           {"Ends not closed", true, false, "the ends are not joined"}};
  for (int i = 0; i < 3; ++i) {
    const double cx = 100 + 200 * i;
    f.setView(3, cx, 120);
    f.text(cx, 30, panels[i].name, title());
    FreehandSettings s = defaultFreehandSettings();
    s.keepCorners = panels[i].keep;
    s.closeWhenEndsMeet = panels[i].close;
    Stroke st;
    // The stroke is fed by hand here and not through strokeFrom(), because the question whether
    // the ends meet has to be put to the stroke while it is still open, before finishStroke() ends
    // it.
    beginStroke(st, open[0].x, open[0].y, kStrokeSample, s);
    for (size_t k = 1; k + 1 < open.size(); ++k) addStrokePoint(st, open[k].x, open[k].y);
    // Both conditions must hold: the setting allows closing, and the last point is near enough to
    // the first. The third panel uses the same points with the setting off, so its path stays open
    // and its two ends get dots.
    const bool closeIt = s.closeWhenEndsMeet && strokeNearStart(st, open.back().x, open.back().y);
    const Path p = finishStroke(st, open.back().x, open.back().y, closeIt);
    f.path(p, vectorStyle());
    nodes(f, p, -1, 5);
    if (!p.closed) {
      dot(f, startPoint(p), kSelected);
      dot(f, endPoint(p), kSelected);
    }
    f.text(cx, 212, panels[i].hint, note());
    // The word comes from the finished path and not from the panel's table, so it tells what
    // really happened.
    f.text(cx, 230, p.closed ? "closed" : "open", label(p.closed ? kGood : kSelected, "middle"));
  }
  f.text(300, 256, "\"Keep sharp corners\" and \"Close the shape when the ends meet\"", note());
  return f.svg();
}

std::string drawSmoothVectors() {
  Figure f = frame(600, 250);
  // A jagged trace of a leaf, as tracing a low-resolution picture gives it.
  Polyline jag;
  for (int i = 0; i < 90; ++i) {
    const double a = 2 * kPi * i / 90;
    const double r = 22 * (0.62 + 0.38 * std::cos(a)) * (1 + 0.03 * std::sin(7 * a));
    // The outline is stretched to 1.25 in x and pressed to 0.9 in y. At the tip, angle 0, the
    // radius is 22 and x is 27.5, which the rounding below moves to 27.2, or 17 steps of 1.6 mm.
    Vec2 p{r * std::cos(a) * 1.25, r * std::sin(a) * 0.9};
    p.x = std::round(p.x / 1.6) * 1.6;  // the staircase of the picture's pixels
    p.y = std::round(p.y / 1.6) * 1.6;
    jag.push_back(p);
  }
  // After rounding, neighbouring samples often fall on the same grid point. Dropping the repeats
  // avoids segments of no length and makes the node count in the caption honest.
  jag = dedupPoints(jag, 1e-9, true);
  const Path src = pathFromPoints(jag, true);
  f.setView(3.1, 150, 118);
  f.text(150, 30, "Traced vector", title());
  f.path(src, vectorStyle());
  f.text(150, 210, fmt(double(src.verts.size()), 0) + " nodes", note());
  between(f, 270, 330, 118);
  FitSettings s = defaultFitSettings();
  // The two values here are repeated as plain text in the caption at the foot of the figure, so a
  // change has to be made there as well.
  s.tolerance = 0.4;
  s.smoothing = 60;
  const Path smooth = fitPath(src, s);
  f.setView(3.1, 450, 118);
  f.text(450, 30, "Smoothed", title());
  f.path(src, ghostStyle());
  f.path(smooth, vectorStyle());
  nodes(f, smooth, -1, 5);
  f.text(450, 210, fmt(double(smooth.verts.size()), 0) + " nodes, curves through the steps", note());
  f.text(300, 232, "Curves, tolerance 0.4 mm, smoothing 60%", note());
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Transforms

std::string drawMirror() {
  // The shape is flipped about the centre of its own bounding box, which is (2, 1), so it stays in
  // place while its direction changes. The view is shifted by that centre so that it falls in the
  // middle of the panel.
  Figure f = frame(600, 240);
  Path arrowShape = pathFromPoints({{-14, -6}, {4, -6}, {4, -14}, {18, 2}, {4, 16}, {4, 8}, {-14, 8}}, true);
  arrowShape = moved(arrowShape, 0, 0);
  const Bounds b = pathBounds(arrowShape);
  const Vec2 c = centreOf(b);
  struct Panel {
    const char* name;
    double sx, sy;
  };
  const Panel panels[3] = {{"Original", 1, 1}, {"Mirror horizontally", -1, 1}, {"Mirror vertically", 1, -1}};
  for (int i = 0; i < 3; ++i) {
    const double cx = 100 + 200 * i;
    f.setView(3.2, cx - c.x * 3.2, 118 + c.y * 3.2);
    f.text(cx, 30, panels[i].name, title());
    // Factors of 1 in the first panel send the original through the same code as the mirrored
    // ones, so no special case is needed.
    const Path p = scaledAbout(arrowShape, panels[i].sx, panels[i].sy, c);
    region(f, regionOf(p), filled(i == 0 ? kVector : kSelected, i == 0 ? kSoftFill : kPickFill, 1.8));
    // The flag shows which way the shape faces.
    const Vec2 flag = f.toFigure(applyAffine(Affine2{panels[i].sx, 0, 0, panels[i].sy, c.x - panels[i].sx * c.x,
                                                     c.y - panels[i].sy * c.y},
                                             {-8, 10}));
    f.circle(flag.x, flag.y, 3, filled(kInk, kInk, 0));
    Style axis = ghostStyle();
    // A change of sign in x swaps left and right, so the axis is upright; in y it is level. The
    // axis reaches 8 mm past the shape on both sides.
    if (panels[i].sx < 0) {
      const Vec2 t = f.toFigure({c.x, b.maxY + 8}), u = f.toFigure({c.x, b.minY - 8});
      f.line(t.x, t.y, u.x, u.y, axis);
    } else if (panels[i].sy < 0) {
      const Vec2 t = f.toFigure({b.minX - 8, c.y}), u = f.toFigure({b.maxX + 8, c.y});
      f.line(t.x, t.y, u.x, u.y, axis);
    }
  }
  f.text(300, 222, "The selection is flipped about its own centre line", note());
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Toolpath moves in the top view

struct MoveLines {
  std::vector<Polyline> cuts;    // runs of cutting moves
  std::vector<Polyline> rapids;  // runs of moves in the air
};

// Walks through the moves with a current position and collects points into two open runs. A cut
// ends the run in the air and a rapid ends the run of cuts. Starting above (10, 0), plunging,
// cutting to (20, 0), lifting and travelling to (0, 0) gives one cut from (10, 0) to (20, 0) and
// one rapid from (20, 0) to (0, 0).
MoveLines moveLines(const ToolpathData& tp) {
  MoveLines out;
  // Drawn from the first move on: the travel from the machine's home is not part of the picture.
  Vec3 pos = tp.moves.empty() ? Vec3{} : moveEnd(tp.moves.front());
  Polyline run, air;
  // A run needs two points to be a line, so a shorter one is dropped. The points are cleared in
  // either case, or the next run would start with the remains of this one.
  auto flush = [&] {
    if (run.size() > 1) out.cuts.push_back(run);
    run.clear();
  };
  auto flushAir = [&] {
    if (air.size() > 1) out.rapids.push_back(air);
    air.clear();
  };
  for (const Move& m : tp.moves) {
    const Vec2 a{pos.x, pos.y}, b{m.x, m.y};
    if (m.kind == MoveKind::rapid) {
      // The cut ends even when the rapid is a pure lift, which moves nothing in the top view.
      // Otherwise two cuts with a lift between them would be joined by a line that was not cut.
      flush();
      if (dist(a, b) > 1e-6) {
        // The starting point is put in once, when a run begins; after that, each end point is the
        // start of the next move.
        if (air.empty()) air.push_back(a);
        air.push_back(b);
      }
      pos = moveEnd(m);
      continue;
    }
    flushAir();
    // Arcs are tested before the distance, because a full circle ends where it starts and would
    // otherwise be taken for a move that goes nowhere. The radius and both angles are worked out
    // from the centre.
    if (isArcMove(m)) {
      if (run.empty()) run.push_back(a);
      const double r = dist(a, Vec2{m.cx, m.cy});
      const double a0 = std::atan2(a.y - m.cy, a.x - m.cx), a1 = std::atan2(b.y - m.cy, b.x - m.cx);
      Polyline arc;
      arcPoints(m.cx, m.cy, r, a0, a1, m.kind == MoveKind::arcCcw, 0.02, arc);
      run.insert(run.end(), arc.begin(), arc.end());
    } else if (dist(a, b) > 1e-6) {
      if (run.empty()) run.push_back(a);
      run.push_back(b);
    }
    pos = moveEnd(m);
  }
  // The last run has no following move to end it, so both are flushed once more.
  flush();
  flushAir();
  return out;
}

// Dashed rapids are drawn over the cuts so that they stay visible where they cross them. Callers
// switch them off where the travel would distract.
void drawMoves(Figure& f, const ToolpathData& tp, bool rapids = true) {
  const MoveLines lines = moveLines(tp);
  for (const Polyline& c : lines.cuts) f.polyline(c, false, cutStyle());
  if (!rapids) return;
  Style r;
  r.stroke = kRapid;
  r.width = 1.2;
  r.dash = "4 3";
  for (const Polyline& c : lines.rapids) f.polyline(c, false, r);
}

// The pass depth of 6 is no less than the 3 mm pocket and the 6 mm profile that use this tool, so
// neither needs a second level and the top view shows one set of tracks. The stepover is 45
// percent of the diameter: 2.7 mm for the 6 mm tool.
Tool endMill(double diameter) {
  Tool t = newTool(fmt(diameter, 0) + " mm end mill", ToolKind::endMill, diameter);
  t->passDepth = 6;
  t->stepover = diameter * 0.45;
  t->fluteLength = 12;
  t->feedRate = 1500;
  t->plungeRate = 500;
  return t;
}

// Heights are measured from the material top, so the bottom of the 18 mm board is at -18 and the
// two travel heights are positive. The depths in the operations' parameters are positive numbers.
OpSetup flatSetup() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  s.materialBottom = -18;
  return s;
}

void stockTop(Figure& f, const Bounds& b) {
  const Vec2 a = f.toFigure({b.minX, b.maxY}), c = f.toFigure({b.maxX, b.minY});
  f.rect(a.x, a.y, c.x - a.x, c.y - a.y, filled(kStockEdge, kStock, 1.2));
}

// The pocket is calculated once without regard to the clamp, and the avoid area is then applied to
// a copy. Both panels thus show the same toolpath before and after. The clamp covers x = -8 to 8
// and y = 6 to 34, so it hangs over the pocket's upper edge at y = 22.
std::string drawAvoidArea() {
  Figure f = frame(600, 270);
  const Path pocket = rectPath(-40, -22, 80, 44);
  const Path clamp = roundedRectPath(-8, 6, 16, 28, 3);
  Tool tool = endMill(6);
  PocketParams pp;
  pp.strategy = PocketStrategy::raster;
  pp.cutDepth = 3;
  pp.profilePass = ProfilePassOrder::last;
  const OpSetup setup = flatSetup();
  const std::vector<Toolpath> made = pocketOp({pocket}, tool, pp, setup, "Pocket");
  AvoidShape shape;
  shape.polys = regionOf(clamp);
  shape.clearance = 2;
  shape.kind = kAvoidNeverEnter;
  for (int i = 0; i < 2; ++i) {
    const double cx = 150 + 300 * i;
    f.setView(2.7, cx, 140);
    f.text(cx, 30, i == 0 ? "Without the avoid area" : "With the avoid area", title());
    stockTop(f, {-46, -28, 46, 28});
    f.path(pocket, vectorStyle());
    if (i == 1) {
      // A toolpath describes the centre of the tool, so the area is worked out with the tool's
      // radius as well as the clearance: 3 mm and 2 mm keep the centre 5 mm from the clamp. It is
      // filled before the moves are drawn, or it would cover them.
      const Region grown = avoidRegion({shape}, toolRadius(*tool), kAvoidNeverEnter);
      Style keep = filled("none", kPickFill, 0);
      region(f, grown.polys, keep);
    }
    for (const Toolpath& tp : made) {
      // applyAvoidAreas() changes the data it is given, so it gets a copy and the calculated
      // pocket stays untouched.
      ToolpathData copy = *tp;
      if (i == 1) applyAvoidAreas(copy, {shape});
      drawMoves(f, copy, i == 1);
    }
    // The clamp is drawn last because it lies on top of the material: in the first panel it covers
    // the tracks that run beneath it.
    f.path(clamp, filled(kInk, kTool, 1.6));
    const Vec2 q = f.toFigure({0, 22});
    f.text(q.x, q.y + 4, "clamp", label(kInk, "middle"));
  }
  f.text(150, 235, "the pocket runs right under the clamp", note());
  f.text(450, 235, "no cut comes within the clearance", note());
  f.line(130, 256, 150, 256, cutStyle());
  f.text(155, 260, "cutting", label());
  Style r;
  r.stroke = kRapid;
  r.width = 1.2;
  r.dash = "4 3";
  f.line(230, 256, 250, 256, r);
  f.text(255, 260, "in the air, round the area", label());
  f.rect(425, 250, 14, 10, filled("none", kPickFill, 0));
  f.text(444, 260, "kept clear", label());
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// The basics

std::string drawWorkflow() {
  Figure f = frame(640, 240);
  const Path outline = roundedRectPath(-20, -14, 40, 28, 6);
  const Path hole = circlePath(0, 0, 6);
  Tool tool = endMill(6);
  ProfileParams pp;
  pp.cutDepth = 6;
  const OpSetup setup = flatSetup();
  // One profile serves the last three steps, so track, groove and G-code belong together. The
  // result can be null, so each use tests it first. The groove is the track widened by the 3 mm
  // tool radius on both sides, which makes it 6 mm wide.
  const Toolpath tp = profileOp({outline}, {1}, tool, pp, setup, "Profile");
  const char* steps[4] = {"1. Draw", "2. Make a toolpath", "3. Preview", "4. Save G-code"};
  const char* hints[4] = {"vectors on the material", "the tool's track round them", "the cut in the material",
                          "a file for the machine"};
  const Bounds stock{-30, -22, 30, 22};
  for (int i = 0; i < 4; ++i) {
    const double cx = 80 + 160 * i;
    f.setView(2.05, cx, 118);
    f.text(cx, 34, steps[i], title());
    f.text(cx, 208, hints[i], note());
    if (i < 3) stockTop(f, stock);
    if (i == 0) {
      f.path(outline, vectorStyle());
    } else if (i == 1) {
      f.path(outline, vectorStyle());
      if (tp) drawMoves(f, *tp, false);
    } else if (i == 2 && tp) {
      // The groove the tool leaves: its track widened by the tool's radius.
      for (const Polyline& c : moveLines(*tp).cuts)
        region(f, strokePolyline(c, toolRadius(*tool), 0.02), filled("none", "#8a6a3d", 0));
    } else if (i == 3) {
      // The first moves of the toolpath above, written as G-code words.
      f.rect(cx - 62, 62, 124, 122, filled(kInk, "#f7f9fb", 1.2), 3);
      // The header is two standard words: G21 for millimetres and G90 for absolute coordinates.
      // With it, five moves and the dots at the end there are at most seven lines, the last at a
      // height of 172, inside the box that ends at 184.
      std::vector<std::string> lines = {"G21 G90"};
      // A number that is not a number is unequal to everything, itself included, so the first move
      // writes X, Y and Z whatever their values are. From then on a word is written only when its
      // value has changed.
      Vec3 at{NAN, NAN, NAN};
      for (size_t k = 0; tp && k < tp->moves.size() && lines.size() < 6; ++k) {
        const Move& m = tp->moves[k];
        // G0 is a rapid, G1 a straight cut, G2 a clockwise arc and G3 an arc the other way. The
        // listing gives arcs by their end point alone, as it is an illustration.
        std::string line = m.kind == MoveKind::rapid ? "G0" : m.kind == MoveKind::arcCw ? "G2" : m.kind == MoveKind::arcCcw ? "G3" : "G1";
        const size_t bare = line.size();
        if (!(m.x == at.x)) line += " X" + formatSvgNumber(std::round(m.x * 10) / 10);
        if (!(m.y == at.y)) line += " Y" + formatSvgNumber(std::round(m.y * 10) / 10);
        if (!(m.z == at.z)) line += " Z" + formatSvgNumber(std::round(m.z * 10) / 10);
        at = moveEnd(m);
        // A move that changes no coordinate leaves just the G word, and such a line is skipped.
        // The length before the coordinates were added tells the difference.
        if (line.size() > bare) lines.push_back(line);
      }
      lines.push_back("...");
      TextStyle code = label(kInk);
      code.size = 11;
      for (size_t k = 0; k < lines.size(); ++k) f.text(cx - 54, 82 + 15 * double(k), lines[k], code);
    }
    if (i < 3) between(f, cx + 64, cx + 94, 118);
  }
  return f.svg();
}

struct SelScene {
  // The order in this list counts as the order of picking and is used by index in other drawings.
  std::vector<Path> shapes;
};

// Three drawings share this scene and refer to its shapes by position: the status line drawing
// picks 0 and 1, and the shared selection drawing replaces 0 by a component and picks 2. A new
// shape is best added at the end.
SelScene selectionScene() {
  SelScene s;
  s.shapes.push_back(circlePath(-24, 6, 9));
  s.shapes.push_back(rectPath(-6, -4, 16, 14));
  s.shapes.push_back(starPath(28, 2, 11, 5, 5, 0));
  s.shapes.push_back(roundedRectPath(-30, -24, 50, 8, 3));
  return s;
}

// The same box is tested in two ways. Dragging to the right picks just the rectangle, which lies
// wholly inside. Dragging to the left picks the circle and the star as well, since they reach over
// the box's edges, so the counts are 1 and 3. The long bar ends at y = -16, below the box's lower
// edge at -10.
std::string drawSelection() {
  Figure f = frame(600, 260);
  const SelScene s = selectionScene();
  const Bounds box{-16, -10, 22, 20};
  const Polygons boxRegion = regionOf(rectPath(box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY));
  for (int i = 0; i < 2; ++i) {
    const bool crossing = i == 1;
    const double cx = 150 + 300 * i;
    f.setView(3, cx - 2 * 3, 118);
    f.text(cx, 30, crossing ? "Drag to the left" : "Drag to the right", title());
    int picked = 0;
    for (const Path& p : s.shapes) {
      const Bounds pb = pathBounds(p);
      const bool inside = pb.minX >= box.minX && pb.maxX <= box.maxX && pb.minY >= box.minY && pb.maxY <= box.maxY;
      // This test uses the real outlines and not their bounding boxes, so a shape whose box
      // overlaps while its outline stays clear would not be picked.
      const bool touches = !intersectPolygons(regionOf(p), boxRegion).empty();
      const bool on = crossing ? touches : inside;
      picked += on ? 1 : 0;
      f.path(p, on ? pickedStyle() : vectorStyle());
    }
    const Vec2 a = f.toFigure({box.minX, box.maxY}), c = f.toFigure({box.maxX, box.minY});
    Style band = filled(kCut, kCut, 1.3);
    band.fillOpacity = 0.08;
    // The band is dashed for the crossing drag. In that case the press is at the top right and the
    // release at the bottom left; for the other it runs from top left to bottom right, and the
    // pointer is drawn at the release.
    if (crossing) band.dash = "6 4";
    f.rect(a.x, a.y, c.x - a.x, c.y - a.y, band);
    // Press and release.
    const Vec2 press = crossing ? Vec2{c.x, a.y} : a, release = crossing ? Vec2{a.x, c.y} : c;
    f.circle(press.x, press.y, 3, filled(kCut, kCut, 0));
    pointer(f, release.x, release.y);
    f.text(cx, 212, crossing ? "picks every shape the box touches" : "picks the shapes wholly inside the box", note());
    f.text(cx, 232, fmt(double(picked), 0) + " selected", label(kSelected, "middle"));
  }
  f.line(300, 50, 300, 240, ghostStyle());
  return f.svg();
}

void referenceBox(Figure& f, const Bounds& b) {
  // The box stands 4 units outside the shape, so its green dashes do not lie on the outline of a
  // rectangular reference and hide it.
  const Vec2 a = f.toFigure({b.minX, b.maxY}), c = f.toFigure({b.maxX, b.minY});
  Style s = filled(kGood, "none", 1.4);
  s.dash = "5 3";
  f.rect(a.x - 4, a.y - 4, c.x - a.x + 8, c.y - a.y + 8, s);
}

// Shifts are taken from bounding boxes. The frame spans x = -30 to 22: for its left edge the
// circle, which starts at 8, moves by -38, and for the centre line the circle's centre goes from
// 14 to -4, a shift of -18. Only x changes, so the shapes keep their heights.
std::string drawAlign() {
  Figure f = frame(600, 250);
  std::vector<Path> shapes = {circlePath(14, 13, 6), rectPath(-12, -5, 18, 9), starPath(24, -13, 8, 4, 5, 0)};
  const Path ref = rectPath(-30, -22, 52, 44);  // picked last: the reference
  struct Panel {
    const char* name;
    int mode;  // 0 none, 1 left edges, 2 centres across
    const char* hint;
  };
  const Panel panels[3] = {{"Before", 0, "the frame was picked last"},
                           {"Left edges", 1, "each to the frame's left edge"},
                           {"Centres", 2, "each on the frame's centre line"}};
  const Bounds rb = pathBounds(ref);
  for (int i = 0; i < 3; ++i) {
    const double cx = 100 + 200 * i;
    f.setView(2.55, cx - 3 * 2.55, 122);
    f.text(cx, 30, panels[i].name, title());
    f.path(ref, vectorStyle());
    referenceBox(f, rb);
    for (const Path& p : shapes) {
      const Bounds pb = pathBounds(p);
      double dx = 0;
      if (panels[i].mode == 1) dx = rb.minX - pb.minX;
      if (panels[i].mode == 2) dx = centreOf(rb).x - centreOf(pb).x;
      // The old positions are shown once something has moved; in the first panel they would lie
      // exactly under the shapes.
      if (panels[i].mode != 0) f.path(p, ghostStyle());
      f.path(moved(p, dx, 0), panels[i].mode == 0 ? vectorStyle() : pickedStyle());
    }
    f.text(cx, 212, panels[i].hint, note());
  }
  f.text(300, 236, "The green box is what the selection lines up with", note());
  return f.svg();
}

std::string drawArray() {
  Figure f = frame(600, 260);
  const Path part = starPath(0, 0, 9, 4.5, 5, 0);
  const Bounds b = pathBounds(part);
  const double gapX = 6, gapY = 4;
  const int columns = 4, rows = 2;
  // The step is the size of the shape plus the gap, so the gap is the free space between
  // neighbours and not the distance between their centres. A gap of 0 would make the bounding
  // boxes touch.
  const double stepX = (b.maxX - b.minX) + gapX, stepY = (b.maxY - b.minY) + gapY;
  // The first copy stands at the origin and the last one three steps to the right, so the view is
  // moved left by half that distance to centre the row on x = 300.
  f.setView(2.7, 300 - (columns - 1) * stepX * 2.7 / 2, 160);
  f.text(300, 30, "Array copy: 4 columns, 2 rows", title());
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const Path p = moved(part, c * stepX, r * stepY);
      f.path(p, r == 0 && c == 0 ? pickedStyle() : vectorStyle());
    }
  // The gaps between neighbouring copies.
  Style dim;
  dim.stroke = kMuted;
  dim.width = 1;
  const double topY = b.maxY + (rows - 1) * stepY + 3;
  // The arrows mark the right edge of the first copy and the left edge of the second. The second
  // is b.minX + stepX, which equals b.maxX + gapX, so they are exactly 6 mm apart, about 16 units.
  // That is too narrow for an arrow inside, so they point in from both sides.
  const Vec2 g0 = f.toFigure({b.maxX, topY}), g1 = f.toFigure({b.minX + stepX, topY});
  f.arrow(g0.x - 14, g0.y, g0.x, g0.y, dim, 6);
  f.arrow(g1.x + 14, g1.y, g1.x, g1.y, dim, 6);
  f.text((g0.x + g1.x) / 2, g0.y - 8, "gap X", label(kMuted, "middle"));
  // The vertical gap is measured in the same way beside the last column, from the top of the lower
  // row to the bottom of the upper one: 4 mm, or about 11 units.
  const Vec2 h0 = f.toFigure({b.maxX + (columns - 1) * stepX + 4, b.maxY}),
             h1 = f.toFigure({b.maxX + (columns - 1) * stepX + 4, b.minY + stepY});
  f.arrow(h0.x, h0.y + 14, h0.x, h0.y, dim, 6);
  f.arrow(h1.x, h1.y - 14, h1.x, h1.y, dim, 6);
  f.text(h0.x + 8, (h0.y + h1.y) / 2 + 4, "gap Y", label(kMuted));
  const Vec2 o = f.toFigure({0, b.minY});
  f.text(o.x, o.y + 20, "the original", label(kSelected, "middle"));
  f.text(300, 246, "Each copy steps by the selection's width or height plus the gap", note());
  return f.svg();
}

std::string drawNodeEditing() {
  Figure f = frame(600, 250);
  Path p = newPath(true);
  moveTo(p, -28, -12);
  lineTo(p, 10, -16);
  cubicTo(p, 26, -14, 30, 4, 18, 12);
  cubicTo(p, 8, 19, -10, 22, -22, 12);
  closePath(p);
  // Node 2 is (18, 12), the one node with a curve on both sides, so it has two handles. Its index
  // must be at least 1, because the code below reads the node before it.
  const int node = 2;
  auto handles = [&](Figure& g, const Path& q) {
    const Vec2 n = q.verts[node].p;
    // A segment's control points are stored with the node where it begins. The handle that arrives
    // at this node is therefore c2 of the node before, here (30, 4), and the one that leaves it is
    // its own c1, here (8, 19).
    const Vec2 in = q.verts[node - 1].c2, out = q.verts[node].c1;
    Style h;
    h.stroke = kSelected;
    h.width = 1.1;
    for (Vec2 c : {in, out}) {
      const Vec2 a = g.toFigure(n), b = g.toFigure(c);
      g.line(a.x, a.y, b.x, b.y, h);
      g.circle(b.x, b.y, 3.6, filled(kSelected, "#ffffff", 1.3));
    }
  };
  f.setView(3.2, 150, 118);
  f.text(150, 30, "Nodes and handles", title());
  f.path(p, vectorStyle());
  nodes(f, p, node, 7);
  handles(f, p);
  const Vec2 n = f.toFigure(p.verts[node].p);
  f.text(n.x + 12, n.y + 4, "node", label(kSelected));
  const Vec2 hh = f.toFigure(p.verts[node].c1);
  f.text(hh.x - 6, hh.y - 6, "handle", label(kSelected, "end"));
  f.text(150, 222, "a curve's node shows the handles that bend it", note());
  between(f, 270, 330, 118);
  // Drag the node: its handles travel with it.
  const Vec2 delta{8, 8};
  Path q = p;
  // Both handles move by the same amount as the node, so the direction in which the curves pass
  // through it is kept. The far handles of the two curves and the neighbouring nodes stay, which
  // is why the change ends there.
  q.verts[node].p += delta;
  q.verts[node].c1 += delta;
  q.verts[node - 1].c2 += delta;
  f.setView(3.2, 450, 118);
  f.text(450, 30, "Drag a node", title());
  f.path(p, ghostStyle());
  f.path(q, vectorStyle());
  nodes(f, q, node, 7);
  handles(f, q);
  const Vec2 a = f.toFigure(p.verts[node].p), b = f.toFigure(q.verts[node].p);
  Style mv;
  mv.stroke = kMuted;
  mv.width = 1.2;
  f.arrow(a.x, a.y, b.x - 4, b.y + 4, mv, 7);
  f.text(450, 222, "the curves on both sides follow", note());
  return f.svg();
}

std::string drawXyDatum() {
  Figure f = frame(600, 260);
  const double w = 120, h = 70;
  // The offsets are half of the board's size at 2.2 units a millimetre, so its 264 by 154 units
  // are centred on (300, 130).
  f.setView(2.2, 300 - w * 1.1, 130 + h * 1.1);
  stockTop(f, {0, 0, w, h});
  const Vec2 pts[5] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {w / 2, h / 2}};
  for (int i = 0; i < 5; ++i) {
    const Vec2 q = f.toFigure(pts[i]);
    // The first place in the list is the chosen datum and is larger and filled; the other three
    // corners and the centre are shown as the places it could have instead.
    const bool on = i == 0;
    f.circle(q.x, q.y, on ? 7 : 5, filled(on ? kSelected : kInk, on ? kSelected : "#ffffff", 1.5));
  }
  const Vec2 o = f.toFigure({0, 0});
  Style ax;
  ax.stroke = kSelected;
  ax.width = 2;
  // The axes have a fixed length in figure units and start at the chosen corner. Y is drawn
  // towards smaller y, since the figure counts downwards.
  f.arrow(o.x, o.y, o.x + 70, o.y, ax, 9);
  f.arrow(o.x, o.y, o.x, o.y - 70, ax, 9);
  f.text(o.x + 74, o.y + 4, "X", label(kSelected));
  f.text(o.x - 4, o.y - 76, "Y", label(kSelected, "middle"));
  f.text(o.x - 10, o.y + 20, "X0 Y0", label(kSelected, "end"));
  const Vec2 c = f.toFigure({w / 2, h / 2});
  f.text(c.x + 10, c.y - 10, "or the centre", label(kMuted));
  const Vec2 tr = f.toFigure({w, h});
  f.text(tr.x + 10, tr.y + 4, "or any corner", label(kMuted));
  f.text(300, 30, "The XY datum: where X0 Y0 lies on the material", title());
  f.text(300, 246, "Set the machine's X and Y zero on the same spot before you run the job", note());
  return f.svg();
}

// The tool's side view, tip at (x, y) in figure units, `k` units a millimetre.
void toolSide(Figure& f, const ToolData& tool, double x, double y, double k, const Style& body) {
  // The outline gives one side of the tool, with the distance from the axis as x and the height
  // above the tip as y. The points run up one side and, mirrored and in reverse order, down the
  // other, which makes one closed shape that does not cross itself.
  const std::vector<Vec2> half = toolOutline(tool, 24);
  std::vector<Vec2> pts;
  for (const Vec2& v : half) pts.push_back({x + v.x * k, y - v.y * k});
  for (size_t i = half.size(); i-- > 0;) pts.push_back({x - half[i].x * k, y - half[i].y * k});
  f.polygon(pts, body);
}

// The two panels differ in where Z0 lies: on the top of the material at a height of 150, or on the
// bed, 18 mm or 54 units lower. The zero line and the tool's tip are both placed from that height,
// so the tool touches the zero surface.
std::string drawZZero() {
  Figure f = frame(600, 260);
  Tool tool = endMill(6);
  tool->shankDiameter = 6;
  tool->overallLength = 34;
  const double k = 3, thick = 18;
  for (int i = 0; i < 2; ++i) {
    const bool bed = i == 1;
    const double cx = 150 + 300 * i, top = 150;
    f.text(cx, 30, bed ? "Z zero on the machine bed" : "Z zero on the material top", title());
    // Bed, material.
    f.rect(cx - 120, top + thick * k, 240, 12, filled(kMuted, "#cfd6dd", 1));
    // For the bed the board starts 30 units further right, which leaves a free strip of bed where
    // the tool can come down beside the material.
    const double left = bed ? cx - 70 : cx - 100;
    f.rect(left, top, cx + 100 - left, thick * k, filled(kStockEdge, kStock, 1.2));
    const double zy = bed ? top + thick * k : top;
    Style zline;
    zline.stroke = kSelected;
    zline.width = 1.6;
    zline.dash = "6 4";
    f.line(cx - 130, zy, cx + 130, zy, zline);
    f.text(cx + 118, zy - 6, "Z0", label(kSelected, "end"));
    // The tool touching the surface that is zero.
    toolSide(f, *tool, bed ? cx - 95 : cx - 40, bed ? top + thick * k : top, k * 0.9, filled(kInk, kTool, 1.2));
    // From the bed, heights in the material are positive, so the top is marked as +18 mm. That
    // text is fixed and has to follow the thickness above. From the top, the cuts are below zero.
    if (bed) {
      Style dim;
      dim.stroke = kMuted;
      dim.width = 1;
      f.arrow(cx + 60, top + thick * k, cx + 60, top + 3, dim, 6);
      f.text(cx + 66, top + thick * k / 2 + 4, "+18 mm", label(kMuted));
    } else {
      f.text(cx + 60, top + thick * k / 2 + 4, "cuts at Z below 0", label(kMuted, "middle"));
    }
    f.text(cx, 240, bed ? "touch off on the bed" : "touch the tool on the material", note());
  }
  f.line(300, 50, 300, 245, ghostStyle());
  return f.svg();
}

// The star is scaled by 1.45 both times and only the fixed point changes. With the lower left
// corner fixed, the extra 45 percent of the width appears on the right alone; with the centre
// fixed, 22.5 percent appears on each side.
std::string drawScaleFromCentre() {
  Figure f = frame(600, 250);
  const Path shape = starPath(0, 0, 14, 7, 6, 0);
  const Bounds b = pathBounds(shape);
  const double s = 1.45;
  for (int i = 0; i < 2; ++i) {
    const bool centre = i == 1;
    const double cx = 150 + 300 * i;
    f.setView(2.5, cx, 128);
    f.text(cx, 30, centre ? "With the centre fixed" : "With the opposite corner fixed", title());
    const Vec2 anchor = centre ? centreOf(b) : Vec2{b.minX, b.minY};
    const Path big = scaledAbout(shape, s, s, anchor);
    f.path(shape, ghostStyle());
    f.path(big, pickedStyle());
    selectionBox(f, pathBounds(big), false);
    const Vec2 a = f.toFigure(anchor);
    f.circle(a.x, a.y, 4, filled(kInk, kInk, 0));
    const Bounds bb = pathBounds(big);
    // The pointer is at the top right corner of the enlarged box, the corner opposite the fixed
    // one in the first panel.
    const Vec2 h = f.toFigure({bb.maxX, bb.maxY});
    pointer(f, h.x + 4, h.y - 4);
    f.text(cx, 222, centre ? "grows the same way on every side" : "grows away from the fixed corner", note());
  }
  f.line(300, 50, 300, 232, ghostStyle());
  return f.svg();
}

std::string drawScaleToLast() {
  Figure f = frame(600, 250);
  const Path star = starPath(-20, 4, 9, 4.5, 5, 0);
  const Path ref = roundedRectPath(6, -14, 28, 34, 3);
  const Bounds sb = pathBounds(star), rb = pathBounds(ref);
  f.setView(3, 150, 118);
  f.text(150, 30, "Star first, then the box", title());
  f.path(star, pickedStyle());
  f.path(ref, pickedStyle());
  referenceBox(f, rb);
  f.text(150, 222, "the object picked last is the reference", note());
  between(f, 270, 330, 118);
  // The smaller of the two ratios keeps the proportions and makes the result fit within the
  // reference's size. If the star's box were 18 by 17 and the target 28 by 34, the ratios would be
  // 1.56 and 2, and 1.56 would be used. The star's box must not have a width or height of zero.
  const double k = std::min((rb.maxX - rb.minX) / (sb.maxX - sb.minX), (rb.maxY - rb.minY) / (sb.maxY - sb.minY));
  // Scaling is about the star's own centre, so it takes the size of the reference without moving
  // to it.
  const Path big = scaledAbout(star, k, k, centreOf(sb));
  f.setView(3, 450, 118);
  f.text(450, 30, "Scale to last selected", title());
  f.path(star, ghostStyle());
  f.path(big, pickedStyle());
  f.path(ref, vectorStyle());
  referenceBox(f, rb);
  f.text(450, 222, "the star takes the box's size", note());
  return f.svg();
}

std::string drawStatusSelected() {
  Figure f = frame(600, 230);
  const SelScene s = selectionScene();
  std::vector<Path> picked = {s.shapes[0], s.shapes[1]};
  // The box goes round both picked shapes together: x from -33 to 10 and y from -4 to 15, so the
  // status line reads 43.00 x 19.00. The text is made from the same bounds as the dashed box, so
  // the two cannot disagree.
  const Bounds b = boundsOf(picked);
  f.setView(3, 300, 100);
  for (size_t i = 0; i < s.shapes.size(); ++i) f.path(s.shapes[i], i < 2 ? pickedStyle() : vectorStyle());
  selectionBox(f, b);
  // The status line under the view.
  f.rect(10, 176, 580, 28, filled("#d9dee3", "#f2f4f6", 1));
  TextStyle st = label(kInk);
  st.size = 12;
  // The line's fields are apart by three spaces; SVG text would fold them, so each is placed.
  f.text(20, 195, "Mode: Select", st);
  f.text(125, 195, "Job: 300.0 x 200.0 x 18.0", st);
  TextStyle sel = st;
  sel.colour = kSelected;
  sel.bold = true;
  f.text(325, 195, "Selected: " + fmt(b.maxX - b.minX, 2) + " x " + fmt(b.maxY - b.minY, 2), sel);
  f.text(300, 222, "The status line gives the size of the box round the selection", note());
  return f.svg();
}

// A box in an oblique view: x right, y into the page (up and right), z up.
Vec2 oblique(double ox, double oy, double k, Vec3 p) {
  // Depth is shown by moving a point by half of its y to the right and by the same amount upwards,
  // with no perspective. At k = 2 the point (0, 10, 0) lands 10 units right of the origin and 10
  // above it.
  return {ox + (p.x + p.y * 0.5) * k, oy - (p.z + p.y * 0.5) * k};
}

constexpr const char* kModelFill = "#cdd5df";
constexpr const char* kModelTop = "#e6ebf1";
constexpr const char* kModelEdge = "#52606d";

// A component seen from above: its outline filled, with a lighter inner band for its slope.
void component(Figure& f, const Path& outline, bool picked) {
  // The lighter part is the outline moved inwards by 2.5 mm. A shape narrower than 5 mm has
  // nothing left there, and region() then draws no band. The lighter part goes on second, as it
  // lies over the darker one.
  const Polygons r = regionOf(outline);
  region(f, r, filled(picked ? kSelected : kModelEdge, kModelFill, picked ? 2.2 : 1.4));
  region(f, offsetPolygons(r, -2.5, 0.02, JoinKind::round), filled("none", kModelTop, 0));
}

std::string drawSharedSelection() {
  Figure f = frame(600, 260);
  const SelScene s = selectionScene();
  // A component in place of the circle: vectors and components are picked together.
  const Path dome = ellipsePath(-24, 6, 11, 9);
  // One rule for both views decides which vector is picked, so the flat and the oblique drawing
  // cannot show different selections. Index 2 is the star; the component is picked as well.
  auto picked = [](size_t i) { return i == 2; };
  f.setView(2.6, 150, 122);
  f.text(150, 30, "2D view", title());
  stockTop(f, {-40, -32, 44, 24});
  component(f, dome, true);
  for (size_t i = 1; i < s.shapes.size(); ++i) f.path(s.shapes[i], picked(i) ? pickedStyle() : vectorStyle());
  f.text(150, 222, "pick a component and a vector here...", note());
  f.text(450, 30, "3D view", title());
  const double k = 2.2, ox = 326, oy = 192, t = 10;
  const Bounds st{-40, -32, 44, 24};
  // The corner of the stock is subtracted first, so that the block's lower front left corner
  // stands at the given origin and the shapes can keep the coordinates they have in the flat view.
  auto P = [&](double x, double y, double z) { return oblique(ox, oy, k, {x - st.minX, y - st.minY, z}); };
  // The block: top, front and right faces.
  f.polygon({P(st.minX, st.minY, 0), P(st.maxX, st.minY, 0), P(st.maxX, st.minY, t), P(st.minX, st.minY, t)},
            filled(kStockEdge, "#d8c196", 1));
  f.polygon({P(st.maxX, st.minY, 0), P(st.maxX, st.maxY, 0), P(st.maxX, st.maxY, t), P(st.maxX, st.minY, t)},
            filled(kStockEdge, "#c9ae7d", 1));
  f.polygon({P(st.minX, st.minY, t), P(st.maxX, st.minY, t), P(st.maxX, st.maxY, t), P(st.minX, st.maxY, t)},
            filled(kStockEdge, kStock, 1));
  // The outline is flattened before it is projected, because an arc seen at a slant is no longer
  // an arc; its points, though, can be projected one by one.
  auto onTop = [&](const Path& p, double z) {
    std::vector<Vec2> pts;
    for (const Vec2& v : flattenPath(p, 0.05)) pts.push_back(P(v.x, v.y, z));
    return pts;
  };
  for (size_t i = 1; i < s.shapes.size(); ++i) f.polygon(onTop(s.shapes[i], t), picked(i) ? pickedStyle() : vectorStyle());
  // The component rises from the top: its foot, then rings of its slope, smaller and higher.
  f.polygon(onTop(dome, t), filled(kSelected, kModelFill, 2.2));
  ShapeParams params;
  initShapeParams(params);
  params.profile = ShapeProfile::round;
  params.angle = 45;
  // The rings go from low to high, so the higher ones are drawn over the lower. The insets are
  // 2.5, 5 and 7.5 mm on an oval of 11 by 9, and the last leaves 3.5 by 1.5. A fourth would give a
  // negative radius.
  for (int ring = 1; ring <= 3; ++ring) {
    const double inset = 2.5 * ring;
    const double z = t + shapeProfileHeight(inset, 9, params);
    const Path inner = ellipsePath(-24, 6, 11 - inset, 9 - inset);
    f.polygon(onTop(inner, z), filled("none", ring == 3 ? "#ffffff" : kModelTop, 0));
  }
  f.text(450, 222, "...and both are selected here too", note());
  f.text(300, 246, "Vectors and components share one selection in both views", note());
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Modelling: components in the top view and height sections

// One row of a height field across a section, heights from the shape builder's own profile.
HeightGrid sectionField(double x0, double x1, double cell, const ShapeParams& params) {
  HeightGrid g;
  // The width is divided into cells and rounded to a whole number: 60 mm at 0.5 mm gives 120
  // cells. The right end should lie to the right of the left one and the cell size above zero.
  g.w = int32_t(std::round((x1 - x0) / cell));
  g.h = 1;
  g.ox = x0;
  g.oy = 0;
  g.cell = cell;
  const double D = (x1 - x0) / 2;
  for (int i = 0; i < g.w; ++i) {
    // Heights are taken at the centres of the cells, half a cell in from the edges. The profile is
    // asked with the distance to the nearer edge, which rises to the middle and falls again, so
    // the section comes out symmetrical.
    const double x = x0 + (i + 0.5) * cell;
    const double d = std::min(x - x0, x1 - x);
    g.data.push_back(float(shapeProfileHeight(d, D, params)));
  }
  return g;
}

// A field row drawn as a filled section standing on height `base` (mm), heights times `up`.
void sectionShape(Figure& f, const HeightGrid& g, double base, double up, const Style& s) {
  Polyline pts;
  // The outline starts and ends on the base line at the field's outer edges, while the heights
  // between sit at the cells' centres. Without these two points the ends would be half a cell
  // short. With `up` at -1 the same field hangs below the base.
  pts.push_back({g.ox, base});
  for (int i = 0; i < g.w; ++i) pts.push_back({g.ox + (i + 0.5) * g.cell, base + up * g.data[size_t(i)]});
  pts.push_back({g.ox + g.w * g.cell, base});
  f.polyline(pts, true, s);
}

ShapeParams dome(double angle) {
  ShapeParams p;
  // The parameters are filled with their starting values first, so that the profile and the angle
  // are the only ones set here.
  initShapeParams(p);
  p.profile = ShapeProfile::round;
  p.angle = angle;
  return p;
}

std::string drawTiltFade() {
  Figure f = frame(620, 200);
  const HeightGrid field = sectionField(-30, 30, 0.5, dome(55));
  const double ax = -30, bx = 30;
  // Fade and tilt both run from the left edge to the right edge of the section. The grid's
  // position is given as the centre of its first cell, half a cell in from the edge, here -29.75.
  const HeightGridPtr faded = fadeField(field, {}, field.ox + field.cell / 2, 0, ax, 0, bx, 0, 1.0, false);
  const HeightGridPtr tilted = tiltFieldSingle(field, {}, field.ox + field.cell / 2, 0, ax, 0, bx, 0, 12, false, 1);
  struct Panel {
    const char* name;
    // The panels hold plain pointers into the results, so the two results above must stay alive
    // until the loop has ended.
    const HeightGrid* g;
    const char* hint;
  };
  const Panel panels[3] = {{"Component", &field, "as it was made"},
                           {"Fade", faded.get(), "heights shrink to the end"},
                           {"Tilt", tilted.get(), "the shape sinks to the end"}};
  for (int i = 0; i < 3; ++i) {
    const double cx = 105 + 205 * i;
    f.setView(2.7, cx, 125);
    f.text(cx, 30, panels[i].name, title());
    Style ground;
    ground.stroke = kMuted;
    ground.width = 1;
    const Vec2 g0 = f.toFigure({-34, 0}), g1 = f.toFigure({34, 0});
    f.line(g0.x, g0.y, g1.x, g1.y, ground);
    // The untouched section is drawn as dashes behind the changed one, so the loss of height can
    // be read along the ramp. The first panel shows the original itself and needs neither dashes
    // nor ramp.
    if (i > 0) sectionShape(f, field, 0, 1, ghostStyle());
    sectionShape(f, *panels[i].g, 0, 1, filled(kModelEdge, kModelFill, 1.5));
    if (i > 0) {
      const Vec2 s = f.toFigure({ax, -4}), e = f.toFigure({bx, -4});
      Style ramp;
      ramp.stroke = kSelected;
      ramp.width = 1.6;
      f.arrow(s.x, s.y, e.x, e.y, ramp, 8);
      f.circle(s.x, s.y, 4, filled(kSelected, kSelected, 0));
      f.text(s.x, s.y + 20, "start", label(kSelected, "middle"));
      f.text(e.x, e.y + 20, "end", label(kSelected, "middle"));
    }
    f.text(cx, 184, panels[i].hint, note());
  }
  return f.svg();
}

std::string drawFitModel() {
  Figure f = frame(600, 225);
  const double thick = 12;
  HeightGrid field = sectionField(-34, 34, 0.5, dome(50));
  // Surface detail: small ridges on the dome.
  for (int i = 0; i < field.w; ++i) {
    const double x = field.ox + (i + 0.5) * field.cell;
    // The ridges add between 0 and 2.4 mm, as 1 + sin is never negative. They are added only where
    // the dome is higher than 0.5 mm, so its edges stay on the ground.
    if (field.data[size_t(i)] > 0.5) field.data[size_t(i)] += float(1.2 * (1 + std::sin(x * 1.1)));
  }
  // A wide blur gives the general form without the ridges. The reduction takes both fields, so
  // that it can tell the form from the detail.
  const HeightGridPtr base = maskedBlur(field, {}, 24);
  float peak = 0;
  for (float v : field.data) peak = std::max(peak, v);
  // The target is 1 mm below the top of the 12 mm board, so a peak of 22 mm would give a factor of
  // 0.5. The highest value is looked up after the ridges were added, so they count towards it.
  const double fraction = (thick - 1) / peak;
  const ReduceResult reduced = reduceHeight(field, *base, {}, fraction);
  for (int i = 0; i < 2; ++i) {
    const double cx = 150 + 300 * i;
    f.setView(3.1, cx, 155);
    f.text(cx, 30, i == 0 ? "Too tall for the material" : "Fitted", title());
    const Vec2 a = f.toFigure({-40, thick}), c = f.toFigure({40, 0});
    f.rect(a.x, a.y, c.x - a.x, c.y - a.y, filled(kStockEdge, kStock, 1.2));
    const HeightGrid& g = i == 0 ? field : *reduced.grid;
    if (i == 1) sectionShape(f, field, 0, 1, ghostStyle());
    sectionShape(f, g, 0, 1, filled(kModelEdge, kModelFill, 1.4));
    Style top;
    top.stroke = kSelected;
    top.width = 1.4;
    top.dash = "6 4";
    f.line(a.x - 6, a.y, c.x + 6, a.y, top);
    f.text(c.x + 4, a.y - 6, "top", label(kSelected, "end"));
    f.text(cx, 182, i == 0 ? "the model stands above the material top" : "lower, with every detail kept", note());
  }
  f.text(300, 208, "Fit Model to Material lowers the base of the model, not its surface detail", note());
  return f.svg();
}

std::string drawTwoSidedModel() {
  Figure f = frame(600, 250);
  // The plane lies halfway up the 30 mm board, so both sides have 15 mm for their models. The
  // upper field is drawn with a factor of 1 and the lower one with -1, both from this same height.
  const double thick = 30, plane = 15;  // the zero plane from the bottom
  const HeightGrid topPart = sectionField(-36, 36, 0.5, dome(40));
  const HeightGrid bottomPart = sectionField(-30, 30, 0.5, dome(40));
  f.setView(3.2, 330, 192);
  f.text(300, 30, "A part carved from both sides", title());
  const Vec2 a = f.toFigure({-44, thick}), c = f.toFigure({44, 0});
  f.rect(a.x, a.y, c.x - a.x, c.y - a.y, filled(kStockEdge, kStock, 1.2));
  sectionShape(f, topPart, plane, 1, filled(kModelEdge, kModelFill, 1.4));
  sectionShape(f, bottomPart, plane, -1, filled(kModelEdge, "#b9c4d0", 1.4));
  Style zp;
  zp.stroke = kSelected;
  zp.width = 1.5;
  zp.dash = "6 4";
  const Vec2 z0 = f.toFigure({-44, plane}), z1 = f.toFigure({44, plane});
  f.line(z0.x - 8, z0.y, z1.x + 8, z1.y, zp);
  f.text(z1.x + 14, z1.y + 4, "zero plane", label(kSelected));
  f.text(z1.x + 14, a.y + 10, "top face", label(kInk));
  f.text(z1.x + 14, c.y, "bottom face", label(kInk));
  f.text(a.x - 10, z0.y - 14, "top side's model", label(kInk, "end"));
  f.text(a.x - 10, z0.y + 24, "bottom side's model", label(kInk, "end"));
  f.text(300, 232, "Each half is carved from its own face and stands on the shared zero plane", note());
  return f.svg();
}

// The mark is mirrored about the centre of the stock and not about its own centre as in
// drawMirror(), since the whole board is turned over. The mark's top edge at y = 14 goes to -14,
// where its own centre would have given -12.
std::string drawJobFlip() {
  Figure f = frame(620, 260);
  // An F-like plate: it shows which way round it lies.
  const Path mark = pathFromPoints({{-14, -12}, {-6, -12}, {-6, -2}, {6, -2}, {6, 4}, {-6, 4}, {-6, 8}, {12, 8},
                                    {12, 14}, {-14, 14}},
                                   true);
  const Bounds stock{-30, -22, 30, 22};
  const Vec2 c = centreOf(stock);
  struct Panel {
    const char* name;
    double sx, sy;
    const char* hint;
  };
  const Panel panels[3] = {{"Top side", 1, 1, "the design as drawn"},
                           {"Bottom side", 1, -1, "turned over top to bottom"},
                           {"Flipped horizontally", -1, 1, "turned over left to right"}};
  for (int i = 0; i < 3; ++i) {
    const double cx = 105 + 205 * i;
    f.setView(2.6, cx, 118);
    f.text(cx, 30, panels[i].name, title());
    stockTop(f, stock);
    const Path p = scaledAbout(mark, panels[i].sx, panels[i].sy, c);
    region(f, regionOf(p), filled(i == 0 ? kVector : kSelected, i == 0 ? kSoftFill : kPickFill, 1.6));
    Style axis = ghostStyle();
    // Turning the board from top to bottom changes the sign of y, and the axis is then level; from
    // left to right it is upright. The axis reaches 6 mm past the stock.
    if (panels[i].sy < 0) {
      const Vec2 l = f.toFigure({stock.minX - 6, c.y}), r = f.toFigure({stock.maxX + 6, c.y});
      f.line(l.x, l.y, r.x, r.y, axis);
    } else if (panels[i].sx < 0) {
      const Vec2 t = f.toFigure({c.x, stock.maxY + 6}), b = f.toFigure({c.x, stock.minY - 6});
      f.line(t.x, t.y, b.x, b.y, axis);
    }
    f.text(cx, 212, panels[i].hint, note());
  }
  f.text(310, 242, "The dashed line is the axis the material turns about", note());
  return f.svg();
}

// The star stands last because the alignment drawing takes the last component as the reference, by
// its index 2.
std::vector<Path> componentScene() {
  return {ellipsePath(-22, 10, 10, 7), roundedRectPath(-4, -18, 16, 20, 4), starPath(26, -4, 11, 6, 5, 0)};
}

std::string drawModelingAlign() {
  Figure f = frame(600, 250);
  const std::vector<Path> comps = componentScene();
  const Bounds rb = pathBounds(comps[2]);  // the star was picked last
  for (int i = 0; i < 2; ++i) {
    const double cx = 150 + 300 * i;
    f.setView(3.1, cx - 2 * 3.1, 122);
    f.text(cx, 30, i == 0 ? "Before" : "Tops aligned", title());
    for (size_t k = 0; k < comps.size(); ++k) {
      const Bounds b = pathBounds(comps[k]);
      // The shift is the difference between the two top edges, so components of different heights
      // end level at the top and not at their centres. For the star it is 0, so it stays, and only
      // the first two get a dashed outline of their old place.
      const double dy = i == 1 ? rb.maxY - b.maxY : 0;
      if (i == 1 && k < 2) f.path(comps[k], ghostStyle());
      component(f, moved(comps[k], 0, dy), true);
    }
    referenceBox(f, rb);
    f.text(cx, 212, i == 0 ? "three components, the star picked last" : "each moved to the star's top edge", note());
  }
  between(f, 270, 330, 122);
  f.text(300, 236, "Align Components moves them; their shape and height stay", note());
  return f.svg();
}

// The copy is made by moving the same path by (34, 10), and the arrow joins the two centres. The
// offset in the caption is printed from the same two numbers, so text and picture agree.
std::string drawModelingDuplicate() {
  Figure f = frame(600, 245);
  const Path shape = starPath(0, 0, 13, 6.5, 5, 0);
  const double dx = 34, dy = 10;
  f.setView(3.1, 245, 140);
  f.text(300, 30, "Duplicate with an offset", title());
  component(f, shape, false);
  component(f, moved(shape, dx, dy), true);
  const Vec2 a = f.toFigure({0, 0}), b = f.toFigure({dx, dy});
  Style mv;
  mv.stroke = kMuted;
  mv.width = 1.4;
  mv.dash = "4 3";
  f.arrow(a.x, a.y, b.x - 6, b.y + 2, mv, 8);
  f.circle(a.x, a.y, 3, filled(kInk, kInk, 0));
  f.text(400, 190, "offset X " + fmt(dx, 0) + " mm, Y " + fmt(dy, 0) + " mm", label(kMuted));
  const Vec2 oa = f.toFigure({0, -13}), ob = f.toFigure({dx, dy + 13});
  f.text(oa.x, oa.y + 16, "original", label(kInk, "middle"));
  f.text(ob.x, ob.y - 8, "copy (selected)", label(kSelected, "middle"));
  f.text(300, 228, "The copy is a new component of its own, placed at the offset", note());
  return f.svg();
}

std::string drawModelingMove() {
  Figure f = frame(600, 250);
  const Path shape = roundedRectPath(-12, -9, 24, 18, 6);
  const double dx = 40, dy = -14;
  // The factor 1.5 is half the scale of 3, so the midpoint of the move, (20, -7), falls on (300,
  // 118) and both positions are equally far from the middle of the picture.
  f.setView(3, 300 - dx * 1.5, 118 + dy * 1.5);
  f.text(300, 30, "Move components", title());
  f.path(shape, ghostStyle());
  component(f, moved(shape, dx, dy), true);
  const Vec2 a = f.toFigure({0, 0}), b = f.toFigure({dx, dy});
  Style dim;
  dim.stroke = kMuted;
  dim.width = 1.3;
  f.arrow(a.x, a.y, b.x, b.y, dim, 8);
  // The plus sign is part of the text while the minus comes from the number, giving "X +40 mm, Y
  // -14 mm". A negative X offset would need the text changed.
  f.text(300, 190, "X +" + fmt(dx, 0) + " mm, Y " + fmt(dy, 0) + " mm", label(kMuted, "middle"));
  f.circle(a.x, a.y, 3, filled(kInk, kInk, 0));
  f.text(300, 222, "The component and the vectors linked to it move together", note());
  return f.svg();
}

std::string drawModelingScaleToLast() {
  Figure f = frame(600, 250);
  const Path small = starPath(-22, 2, 8, 4, 5, 0);
  const Path ref = ellipsePath(16, 0, 18, 14);
  const Bounds sb = pathBounds(small), rb = pathBounds(ref);
  f.setView(3, 150, 118);
  f.text(150, 30, "Star, then the oval", title());
  component(f, small, true);
  component(f, ref, true);
  referenceBox(f, rb);
  f.text(150, 222, "the component picked last is the size", note());
  between(f, 270, 330, 118);
  // The smaller ratio again keeps the star's proportions and stops it from growing past the oval's
  // 36 by 28 mm in either direction. Only one of its two sizes need equal the oval's.
  const double k = std::min((rb.maxX - rb.minX) / (sb.maxX - sb.minX), (rb.maxY - rb.minY) / (sb.maxY - sb.minY));
  f.setView(3, 450, 118);
  f.text(450, 30, "Scaled to it", title());
  f.path(small, ghostStyle());
  component(f, ref, false);
  component(f, scaledAbout(small, k, k, centreOf(sb)), true);
  referenceBox(f, rb);
  f.text(450, 222, "the star now fills the oval's box", note());
  return f.svg();
}

std::string drawToolShank() {
  Figure f = frame(600, 280);
  // The tool is copied into a plain value, so that its lengths can be set here and changed again
  // for the second picture.
  ToolData tool = *newTool("3 mm end mill", ToolKind::endMill, 3);
  tool.fluteLength = 10;
  tool.neckLength = 4;
  tool.shankDiameter = 6;
  tool.overallLength = 40;
  const double k = 4.2;
  // The tool alone with its parts named.
  f.text(150, 30, "Cutting length, neck and shank", title());
  const double tx = 140, ty = 240;
  toolSide(f, tool, tx, ty, k, filled(kInk, kTool, 1.2));
  Style dim;
  dim.stroke = kMuted;
  dim.width = 1;
  // The reach comes from the tool code and not from a sum here. The marks place the neck between
  // the cutting length and the reach, so with a reach of 14 mm it would fill the 4 mm above the 10
  // mm of cutting length.
  const double reach = toolReach(tool);
  const double xr = tx + 30;
  f.line(xr - 4, ty, xr + 4, ty, dim);
  f.line(xr - 4, ty - tool.fluteLength * k, xr + 4, ty - tool.fluteLength * k, dim);
  f.line(xr - 4, ty - reach * k, xr + 4, ty - reach * k, dim);
  f.line(xr, ty, xr, ty - reach * k, dim);
  f.text(xr + 8, ty - tool.fluteLength * k / 2 + 4, "cutting length", label(kMuted));
  f.text(xr + 8, ty - (tool.fluteLength + reach) * k / 2 + 4, "neck", label(kMuted));
  // The shank's width is marked 10 mm above the reach, which is well inside the shank on the 40 mm
  // tool.
  const double sy = ty - (reach + 10) * k;
  f.line(tx - shankRadius(tool) * k, sy, tx + shankRadius(tool) * k, sy, dim);
  f.text(tx + shankRadius(tool) * k + 8, sy + 4, "shank " + fmt(tool.shankDiameter, 0) + " mm", label(kMuted));
  const double xl = tx - 30;
  f.line(xl - 4, ty, xl + 4, ty, dim);
  f.line(xl - 4, ty - reach * k, xl + 4, ty - reach * k, dim);
  f.line(xl, ty, xl, ty - reach * k, dim);
  f.text(xl - 8, ty - reach * k / 2 + 4, "reach " + fmt(reach, 0) + " mm", label(kInk, "end"));
  // A pocket deeper than the reach: the shank rubs its walls.
  f.text(450, 30, "Deeper than the reach", title());
  // The tool is shortened for this panel: its tip is at the pocket's floor, about 204, and 32 mm
  // reach up to about 63. At 40 mm it would run up to 28 and into the title.
  tool.overallLength = 32;
  // The pocket is 4.4 mm wide, wider than the 3 mm cutter and narrower than the 6 mm shank. That
  // is what makes the shank meet the walls once the pocket is deeper than the reach.
  const double depth = 18, width = 4.4, px = 450, top = 125, k2 = 4.4;
  f.rect(px - 130, top, 260, depth * k2 + 20, filled(kStockEdge, kStock, 1.2));
  // The white opening starts one unit above the surface so that it also wipes out the stock's edge
  // line there and the pocket looks open at the top.
  f.rect(px - width / 2 * k2, top - 1, width * k2, depth * k2 + 1, filled("none", "#ffffff", 0));
  toolSide(f, tool, px, top + depth * k2, k2, filled(kInk, kTool, 1.2));
  // Where the shank would have to go through the material.
  const double rubTop = top, rubBottom = top + (depth - reach) * k2;
  const double sr = shankRadius(tool) * k2;
  if (rubBottom > rubTop) {
    // The two passes draw the strips on the left and the right, each between the pocket wall and
    // the side of the shank: (6 - 4.4) / 2 = 0.8 mm wide, about 3.5 units. With a reach of 14 they
    // go 4 mm down from the surface.
    for (int side = -1; side <= 1; side += 2) {
      const double x0 = side < 0 ? px - sr : px + width / 2 * k2;
      f.rect(x0, rubTop, sr - width / 2 * k2, rubBottom - rubTop, filled(kRapid, kRapid, 0));
    }
    f.text(px + sr + 6, (rubTop + rubBottom) / 2 + 4, "the shank rubs here", label(kRapid));
  }
  f.text(450, 262, "the shank meets the walls of the pocket", note());
  return f.svg();
}

// ---------------------------------------------------------------------------------------------
// Number fields

// A number field as the forms draw it: a caption, a box with the typed text and the caret.
void numberField(Figure& f, double x, double y, double w, const std::string& caption, const std::string& typed) {
  // The given y is the top of the box. The caption stands 6 units above it, so rows of fields must
  // leave room for that text.
  f.text(x, y - 6, caption, label(kMuted));
  f.rect(x, y, w, 26, filled("#9aa5b1", "#ffffff", 1), 3);
  TextStyle t = label(kInk);
  t.size = 13;
  f.text(x + 8, y + 18, typed, t);
}

// An entry that cannot be read shows as "refused" in the picture, so a change in the number reader
// becomes visible and does not leave a wrong value there.
std::string valueText(const NumberResult& r, int decimals) {
  return r.ok ? formatNumber(r.value, decimals) : std::string("refused");
}

// The names a field knows, for a 300 x 200 x 18 job.
NamedValues jobNames() { return {{"x", 300}, {"y", 200}, {"z", 18}}; }

std::string drawFormulaNames() {
  Figure f = frame(600, 280);
  // The job's board with its three sizes named.
  const double k = 0.52, ox = 30, oy = 215, w = 300, h = 200, t = 18;
  // The thickness is drawn 2.2 times too large: 18 mm at this scale would be 9 units, too thin for
  // its label, and becomes about 21.
  auto P = [&](double x, double y, double z) { return oblique(ox, oy, k, {x, y, z * 2.2}); };
  f.polygon({P(0, 0, 0), P(w, 0, 0), P(w, 0, t), P(0, 0, t)}, filled(kStockEdge, "#d8c196", 1));
  f.polygon({P(w, 0, 0), P(w, h, 0), P(w, h, t), P(w, 0, t)}, filled(kStockEdge, "#c9ae7d", 1));
  f.polygon({P(0, 0, t), P(w, 0, t), P(w, h, t), P(0, h, t)}, filled(kStockEdge, kStock, 1));
  const Vec2 xm = P(w / 2, 0, 0), ym = P(w, h / 2, 0), zm = P(0, 0, t / 2);
  TextStyle big = label(kSelected, "middle");
  big.size = 14;
  big.bold = true;
  f.text(xm.x, xm.y + 18, "x", big);
  f.text(ym.x + 14, ym.y + 6, "y", big);
  f.text(zm.x - 12, zm.y + 5, "z", big);
  f.text(150, 30, "Names in every number field", title());
  // What each name stands for.
  const double tx = 330;
  const char* rows[5][2] = {{"x", "the job's width"},
                            {"y", "the job's height"},
                            {"z", "the material's thickness"},
                            {"pi", "3.14159..."},
                            {"_prev", "the field's value before you typed"}};
  for (int i = 0; i < 5; ++i) {
    TextStyle n = label(kSelected);
    n.bold = true;
    f.text(tx, 60 + 22 * i, rows[i][0], n);
    f.text(tx + 50, 60 + 22 * i, rows[i][1], label(kInk));
  }
  // A few entries with what they give for this job.
  f.text(tx, 185, "In a 300 x 200 x 18 mm job:", label(kMuted));
  const char* entries[3] = {"x / 2", "z - 3", "=_prev + z"};
  for (int i = 0; i < 3; ++i) {
    // The entries are worked out by the program's own reader, with 6 as the earlier value. They
    // give 150, 15 and 24, the last from 6 + 18. The note "(was 6)" is fixed text and belongs to
    // that argument.
    const NumberResult r = evalNumber(entries[i], false, 6, jobNames());
    TextStyle code = label(kInk);
    code.size = 13;
    f.text(tx, 210 + 20 * i, entries[i], code);
    f.text(tx + 110, 210 + 20 * i, "= " + valueText(r, 3) + (i == 2 ? " (was 6)" : ""), label(kGood));
  }
  f.text(150, 262, "The names follow the Job Setup", note());
  return f.svg();
}

std::string drawFormulaUses() {
  Figure f = frame(600, 300);
  f.text(300, 30, "Type a sum instead of a number", title());
  struct Row {
    const char* caption;
    const char* typed;
    bool inches;
    double prev;
    const char* why;
  };
  // Each row carries what the reader needs: the text, whether the field is in inches, and the
  // earlier value. By their captions, 1/2in gives 12.7, the entry "=*2" gives 14 from 7, and 10mm
  // in the inch field gives 10 / 25.4 = 0.3937. The earlier value matters to that one entry alone.
  const Row rows[6] = {{"Width", "3 * 6mm", false, 0, "three times 6 mm"},
                       {"Cut depth", "1/2in", false, 0, "half an inch, in millimetres"},
                       {"Height", "100 - 10%", false, 0, "ten percent off"},
                       {"Diameter", "=*2", false, 7, "twice the value it had (7)"},
                       {"X", "x / 2", false, 0, "the middle of a 300 mm job"},
                       {"Stepover (inch field)", "10mm", true, 0, "millimetres in an inch field"}};
  for (int i = 0; i < 6; ++i) {
    // The rows fill two columns from left to right: the fourth entry, i = 3, goes to column 1 and
    // row 1, at x = 315 and y = 142.
    const int col = i % 2, row = i / 2;
    const double x = 30 + 285 * col, y = 70 + 72 * row;
    numberField(f, x, y, 120, rows[i].caption, rows[i].typed);
    const NumberResult r = evalNumber(rows[i].typed, rows[i].inches, rows[i].prev, jobNames());
    Style a;
    a.stroke = kMuted;
    a.width = 1.4;
    f.arrow(x + 128, y + 13, x + 152, y + 13, a, 7);
    TextStyle v = label(kGood);
    v.size = 14;
    v.bold = true;
    f.text(x + 160, y + 19, valueText(r, 4) + (rows[i].inches ? " in" : ""), v);
    f.text(x, y + 44, rows[i].why, label(kMuted));
  }
  f.text(300, 288, "Every number field of every form takes such sums", note());
  return f.svg();
}

}  // namespace designfig

std::vector<ArtEntry> designArt() {
  using namespace designfig;
  // The table holds the functions themselves, so calling this draws nothing; a picture is made
  // when its function is called. They take no arguments and share no changing state, so they can
  // run in any order. A new drawing needs its line here.
  return {
      {"basics-booleans.svg", drawBooleans},
      {"basics-offset.svg", drawOffset},
      {"fillet-kinds.svg", drawFilletKinds},
      {"fillet-click.svg", drawFilletClick},
      {"fillet-remove.svg", drawFilletRemove},
      {"smartcut-click.svg", drawSmartCutClick},
      {"smartcut-modes.svg", drawSmartCutModes},
      {"smartcut-drag.svg", drawSmartCutDrag},
      {"smartcut-cut-by.svg", drawSmartCutCutBy},
      {"smartcut-self.svg", drawSmartCutSelf},
      {"node-cut.svg", drawNodeCut},
      {"node-start-point.svg", drawNodeStartPoint},
      {"freehand-smoothness.svg", drawFreehandSmoothness},
      {"freehand-fit.svg", drawFreehandFit},
      {"freehand-close-corners.svg", drawFreehandCloseCorners},
      {"smooth-vectors.svg", drawSmoothVectors},
      {"mirror.svg", drawMirror},
      {"avoid-area.svg", drawAvoidArea},
      {"basics-workflow.svg", drawWorkflow},
      {"basics-selection.svg", drawSelection},
      {"basics-align.svg", drawAlign},
      {"basics-array.svg", drawArray},
      {"basics-node-editing.svg", drawNodeEditing},
      {"basics-xy-datum.svg", drawXyDatum},
      {"basics-z-zero.svg", drawZZero},
      {"scale-from-centre.svg", drawScaleFromCentre},
      {"scale-to-last.svg", drawScaleToLast},
      {"status-selected.svg", drawStatusSelected},
      {"shared-selection.svg", drawSharedSelection},
      {"tilt-fade.svg", drawTiltFade},
      {"fit-model.svg", drawFitModel},
      {"model-two-sided.svg", drawTwoSidedModel},
      {"job-flip.svg", drawJobFlip},
      {"modeling-align.svg", drawModelingAlign},
      {"modeling-duplicate-component.svg", drawModelingDuplicate},
      {"modeling-move.svg", drawModelingMove},
      {"modeling-scale-to-last.svg", drawModelingScaleToLast},
      {"tool-shank.svg", drawToolShank},
      {"formula-names.svg", drawFormulaNames},
      {"formula-uses.svg", drawFormulaUses},
  };
}

}  // namespace mirsel::art
