/*
 * Turns clicked points into path and text objects and adds them to the document as one selected
 * group. createDimension copies the settings and the job into a build record and picks the builder
 * for the kind; the builders only append pieces to that record. Only a build with at least one
 * piece goes on to addDimensionGroup, so points that measure nothing leave the document and its
 * undo history untouched.
 */
#include "actions/lifecycle.h"
#include "views/dimension.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>

#include "document/objects.h"
#include "document/textobjects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "state/appcontext.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

constexpr double kPiDim = std::numbers::pi;

// The pieces of one dimension, made with a copy of the settings; they reach the document only
// when the dimension is complete.
struct DimensionBuild {
  DimensionSettings settings;
  Job job;
  std::vector<DocObject> pieces;
};

DocObject pathPiece(const Path& path, const std::string& name) {
  auto obj = std::make_shared<DocObjectData>();
  obj->kind = ObjKind::path;
  obj->path = path;
  obj->name = name;
  return obj;
}

void addLine(DimensionBuild& b, Vec2 from, Vec2 to) {
  Path p = newPath(false);
  moveTo(p, from.x, from.y);
  lineTo(p, to.x, to.y);
  b.pieces.push_back(pathPiece(p, "Dimension line"));
}

void addArrow(DimensionBuild& b, Vec2 tip, Vec2 direction) {
  b.pieces.push_back(pathPiece(makeArrowhead(tip, direction, b.settings.arrowSize), "Arrow"));
}

void addText(DimensionBuild& b, const std::string& text, Vec2 anchor, TextAlign align, double rotation) {
  DocObject obj = newTextObject(text, b.settings.textHeight, anchor.x, anchor.y, "", false, false, align);
  // The rotation has to be set before buildTextPaths runs, as the paths are made from the text's
  // fields.
  obj->text.rotation = rotation;
  buildTextPaths(*obj);
  obj->name = "Dimension text";
  b.pieces.push_back(obj);
}

Vec2 polar(double angle) { return {std::cos(angle), std::sin(angle)}; }

// The measured length's ends on the dimension line (a near p0, b near p1), its direction and length.
struct LinearSpan {
  bool ok = false;
  Vec2 a, b, o;
  double length = 0;
};

LinearSpan linearSpan(DimensionKind kind, Vec2 p0, Vec2 p1, Vec2 p2) {
  LinearSpan s;
  if (kind == DimensionKind::aligned) {
    s.length = dist(p0, p1);
    // Points that coincide have no direction; leaving here, with ok still false, avoids dividing
    // by zero.
    if (s.length < 1e-9) return s;
    s.o = (p1 - p0) / s.length;
    const Vec2 n{-s.o.y, s.o.x};
    const double k = (p2.y - p0.y) * s.o.x - (p2.x - p0.x) * s.o.y;  // signed distance of p2 from p0-p1
    // With p0 (0, 0), p1 (10, 0) and p2 (4, 3), o is (1, 0), n is (0, 1) and k is 3, so the
    // dimension line runs from (0, 3) to (10, 3).
    s.a = p0 + n * k;
    s.b = p1 + n * k;
  } else if (kind == DimensionKind::vertical) {
    s.length = std::fabs(p1.y - p0.y);
    // The sign follows the click order, so o points from a to b whichever point is higher;
    // buildLinear relies on that to turn both arrows outwards.
    s.o = {0, p1.y >= p0.y ? 1.0 : -1.0};
    s.a = {p2.x, p0.y};
    s.b = {p2.x, p1.y};
  } else {
    s.length = std::fabs(p1.x - p0.x);
    s.o = {p1.x >= p0.x ? 1.0 : -1.0, 0};
    s.a = {p0.x, p2.y};
    s.b = {p1.x, p2.y};
  }
  // Rejects two points at the same height for a vertical dimension, or at the same x for a
  // horizontal one.
  s.ok = s.length >= 1e-9;
  return s;
}

// The text's angle along o, turned so that it never reads upside down.
double uprightAngle(Vec2 o) {
  double angle = std::atan2(o.y, o.x);
  // Folds the angle into the range above -90 up to 90 degrees: a line running left (180) reads at
  // 0, and one running straight down (-90) reads at 90. The small slack keeps rounding from
  // flipping a vertical text.
  if (angle <= -kPiDim / 2 + 1e-9) angle += kPiDim;
  else if (angle > kPiDim / 2 + 1e-9) angle -= kPiDim;
  return angle;
}

void buildLinear(DimensionBuild& b, Vec2 p0, Vec2 p1, Vec2 p2) {
  const LinearSpan s = linearSpan(b.settings.kind, p0, p1, p2);
  if (!s.ok) return;
  // The extension lines run past the dimension line, away from the measured points.
  Vec2 e = Vec2{-s.o.y, s.o.x} * (b.settings.arrowSize / 2);
  if (cross(s.o, s.a - p0) < 0) e = -e;
  addLine(b, p0, s.a + e);
  addLine(b, p1, s.b + e);
  addLine(b, s.a, s.b);
  addArrow(b, s.a, -s.o);
  addArrow(b, s.b, s.o);
  const int32_t decimals = std::clamp(b.settings.decimals, 0, 6);
  const double angle = uprightAngle(s.o);
  // Lifts the text off the middle of the line along its own upward direction, not the line's
  // normal, so it sits above the line as read. A height of 5 gives 2 mm.
  const Vec2 anchor = (s.a + s.b) / 2 + polar(angle + kPiDim / 2) * (0.4 * b.settings.textHeight);
  addText(b, formatJobLength(b.job, s.length, decimals), anchor, TextAlign::center, angle);
}

// Degrees with exactly the number of decimals asked for: an angle reads "90.0°", not "90°".
std::string degreesText(double degrees, int32_t decimals) {
  // Ample room: the caller passes at most 180 degrees and 6 decimals, which is 10 characters.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr) + "°";
}

void buildAngle(DimensionBuild& b, Vec2 p0, Vec2 p1, Vec2 p2) {
  // p0 is the corner. p1 only gives the first ray's direction, while p2 gives the second ray and
  // the arc's radius.
  const double r = dist(p2, p0);
  if (!(r >= 1e-9) || !(dist(p1, p0) >= 1e-9)) return;  // also a point that is not a number
  const double a1 = std::atan2(p1.y - p0.y, p1.x - p0.x), a2 = std::atan2(p2.y - p0.y, p2.x - p0.x);
  // The shorter way round is measured, with the sign giving the turn: from 170 to -170 degrees the
  // difference of -340 becomes 20.
  double sweep = a2 - a1;
  if (sweep > kPiDim) sweep -= 2 * kPiDim;
  else if (sweep <= -kPiDim) sweep += 2 * kPiDim;
  const double arrow = b.settings.arrowSize;
  addLine(b, p0, p0 + polar(a1) * (r + arrow));
  addLine(b, p0, p0 + polar(a1 + sweep) * (r + arrow));
  const Vec2 start = p0 + polar(a1) * r, end = p0 + polar(a1 + sweep) * r;
  Path arc = newPath(false);
  moveTo(arc, start.x, start.y);
  // The bulge is the tangent of a quarter of the sweep: about 0.414 for 90 degrees and 1 for a
  // half turn, negative for a clockwise arc.
  arcTo(arc, end.x, end.y, std::tan(sweep / 4));
  b.pieces.push_back(pathPiece(arc, "Dimension arc"));
  const double s = sweep >= 0 ? 1 : -1;
  // Arrows follow the arc's tangent and point away from it at both ends; s turns them round when
  // the sweep is clockwise.
  addArrow(b, start, polar(a1 + kPiDim / 2) * -s);
  addArrow(b, end, polar(a1 + sweep + kPiDim / 2) * s);
  const int32_t decimals = std::clamp(b.settings.decimals, 0, 6);
  const Vec2 anchor = p0 + polar(a1 + sweep / 2) * (r + 0.6 * b.settings.textHeight);
  addText(b, degreesText(std::fabs(sweep) * 180 / kPiDim, decimals), anchor, TextAlign::center, 0);
}

// The pieces join the document as one group, selected, in one undo step.
DocObject addDimensionGroup(AppContext& app, DimensionBuild& b) {
  DocumentData& doc = *app.document;
  // The undo step is taken before the selection or the objects change, so undoing brings both
  // back.
  pushDocUndo(doc, "Dimension");
  clearSelection(doc);
  for (const DocObject& piece : b.pieces) addObject(doc, piece);
  DocObject group = groupObjects(doc, b.pieces);
  group->name = "Dimension";
  group->selected = true;
  // Runs after the group's selected flag is set, so that the order takes it in.
  syncSelectionOrder(doc);
  markVectorsChanged(app);
  return group;
}

}  // namespace

int32_t dimensionPointCount(DimensionKind kind) { return kind == DimensionKind::note ? 1 : 3; }

DocObject createDimension(AppContext& app, int32_t count, const std::vector<Vec2>& points) {
  if (!app.document) return nullptr;
  DimensionBuild b{viewsOf(app).dimension, app.document->job, {}};
  // Limits the count to the points that exist, so the indexing below stays in range even if count
  // is too large.
  const int32_t have = std::min(count, int32_t(points.size()));
  if (have < dimensionPointCount(b.settings.kind)) return nullptr;
  switch (b.settings.kind) {
    case DimensionKind::aligned:
    case DimensionKind::vertical:
    case DimensionKind::horizontal:
      buildLinear(b, points[0], points[1], points[2]);
      break;
    case DimensionKind::angle:
      buildAngle(b, points[0], points[1], points[2]);
      break;
    case DimensionKind::note:
      if (!b.settings.noteText.empty()) addText(b, b.settings.noteText, points[0], TextAlign::left, 0);
      break;
    default:
      break;
  }
  if (b.pieces.empty()) return nullptr;
  return addDimensionGroup(app, b);
}

Path makeArrowhead(Vec2 tip, Vec2 direction, double size) {
  const double len = length(direction);
  // A direction of no length gives a zero vector, and all three corners then fall on the tip.
  const Vec2 u = len > 1e-9 ? direction / len : Vec2{0, 0};
  const Vec2 n{-u.y, u.x};
  const Vec2 base = tip - u * size;
  Path p = newPath(true);
  moveTo(p, tip.x, tip.y);
  // The base corners lie 0.3 of the size either side: a size of 3 gives a triangle 3 long and 1.8
  // wide.
  lineTo(p, base.x + 0.3 * size * n.x, base.y + 0.3 * size * n.y);
  lineTo(p, base.x - 0.3 * size * n.x, base.y - 0.3 * size * n.y);
  return p;
}

}  // namespace mirsel
