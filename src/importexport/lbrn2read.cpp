// The LightBurn reader: a project's text becomes plain shapes in design coordinates, its cut
// settings and its optimisation settings. It touches no document.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "geometry/path.h"
#include "geometry/vec.h"
#include "importexport/lbrn2.h"

namespace mirsel {

namespace {

// Reads a project in one pass over its top-level elements and then a walk over its shapes. Cut
// settings and optimisation preferences come first, because shapes take their names from the
// settings. A counting walk then adds up the points and throws if there are too many, and only
// after it does the building walk turn each shape into placed paths, multiplying transforms on the
// way down through groups. The context carries the layer names, the vertex and primitive lists
// shared by id, and the running counts through the recursion. Shapes must be visited in file
// order, since a list is visible only to shapes that follow it.
struct LbReadContext {
  // Borrowed: the document is a local of importLbrn2 and outlives the context.
  const XmlDocument* doc = nullptr;
  std::map<int32_t, std::string> layerNames;
  // The transparent comparison lets an id be looked up as a string_view without building a string.
  std::map<std::string, std::vector<LbVert>, std::less<>> vertCache;
  std::map<std::string, std::vector<LbPrim>, std::less<>> primCache;
  // Counts whole shapes left out, while nonFinite counts single contours.
  int32_t skipped = 0;
  int32_t nonFinite = 0;
  int64_t points = 0;  // vertices built so far, shared lists counted at every use
};

// How far, in millimetres, an imported curve may stray from the project's exact one.
constexpr double kLbImportTolerance = 0.01;

const XmlNode& node(const LbReadContext& ctx, int32_t i) { return ctx.doc->nodes[static_cast<size_t>(i)]; }

// A number truncated toward zero; one outside 32 bits (or no number) takes the default, since the
// plain conversion of such a value is undefined.
int32_t truncated(double v, int32_t fallback) {
  // Written as a negated range test so that NaN, which fails every comparison, also takes the
  // fallback.
  if (!(v >= -2147483648.0 && v < 2147483648.0)) return fallback;
  return static_cast<int32_t>(std::trunc(v));
}

int32_t attrInt(const XmlNode& el, std::string_view name, int32_t fallback) {
  // NaN stands for a missing or unreadable attribute, so one test in truncated covers that and the
  // out-of-range case. "3.9" gives 3.
  return truncated(parseFloatOr(xmlAttr(el, name), std::numeric_limits<double>::quiet_NaN()), fallback);
}

double attrNumber(const XmlNode& el, std::string_view name, double fallback) {
  return parseFloatOr(xmlAttr(el, name), fallback);
}

void countPoints(LbReadContext& ctx, int64_t n) {
  ctx.points += n;
  // The sum is kept in 64 bits and tested after every addition, so the throw comes at the first
  // shape that passes the bound.
  if (ctx.points > kLbMaxPoints) throw ValueError("LightBurn: the project holds too many points");
}

// The value children of a cut setting or of UIPrefs.
struct ValueReader {
  const XmlDocument& doc;
  int32_t element;

  std::string_view text(std::string_view field) const {
    const int32_t c = xmlChild(doc, element, field);
    // A missing child reads as empty text.
    return c < 0 ? std::string_view() : xmlAttr(doc.nodes[static_cast<size_t>(c)], "Value");
  }
  double number(std::string_view field, double fallback) const { return parseFloatOr(text(field), fallback); }
  int32_t integer(std::string_view field, int32_t fallback) const {
    return truncated(number(field, std::numeric_limits<double>::quiet_NaN()), fallback);
  }
  // Zero and negative counts are raised to 1.
  int32_t atLeastOne(std::string_view field) const { return std::max(1, integer(field, 1)); }
  // Any number other than zero is true; text that is not a number keeps the fallback.
  bool flag(std::string_view field, bool fallback) const { return number(field, fallback ? 1 : 0) != 0; }
};

// A sub-layer belongs to its top layer's index, however deep it stands.
void giveIndex(std::vector<LbCutSetting>& subs, int32_t index) {
  for (LbCutSetting& s : subs) {
    // Overwrites whatever index the sub-layer read for itself. The outermost setting finishes
    // last, so its index is the one that stays at every depth.
    s.index = index;
    giveIndex(s.subLayers, index);
  }
}

LbCutSetting readCutSetting(const XmlDocument& doc, int32_t element, std::string_view type, bool insideImage) {
  const ValueReader r{doc, element};
  LbCutSetting s;
  // -1 marks a setting without a usable index, which importLbrn2 then drops.
  s.index = r.integer("index", -1);
  s.name = std::string(r.text("name"));
  s.kind = lbKindFromType(type, insideImage);
  // The file's speed is multiplied by 60, so 10 becomes 600; writeCutSettingLines divides by 60
  // again.
  s.speed = r.number("speed", 0) * 60;
  s.maxPower = r.number("maxPower", 0);
  s.minPower = r.number("minPower", 0);
  s.numPasses = r.atLeastOne("numPasses");
  s.interval = r.number("interval", 0);
  s.angle = r.number("angle", 0);
  s.crossHatch = r.flag("crossHatch", false);
  s.bidir = r.flag("bidir", true);
  s.zOffset = r.number("zOffset", 0);
  s.wobbleEnable = r.flag("wobbleEnable", false);
  s.wobbleStep = r.number("wobbleStep", 0);
  s.wobbleSize = r.number("wobbleSize", 0);
  // Output is on unless the file says otherwise. The writer relies on this default and writes the
  // line only when output is off.
  s.doOutput = r.flag("doOutput", true);
  s.priority = r.integer("priority", 0);
  s.perforate = r.flag("perforate", false);
  s.perfLen = r.number("perfLen", 1.0);
  s.perfSkip = r.number("perfSkip", 1.0);
  s.tabsEnabled = r.flag("tabsEnabled", false);
  s.tabSize = r.number("tabSize", 0.5);
  s.tabCount = r.atLeastOne("tabCount");
  s.tabCountMax = r.atLeastOne("tabCountMax");
  s.tabsUseSpacing = r.flag("tabsUseSpacing", false);
  s.tabSpacing = r.number("tabSpacing", 50);
  s.tabCutPower = r.number("tabCutPower", 0);
  s.skipInnerTabs = r.flag("skipInnerTabs", false);
  s.manualTabs = r.flag("manualTabs", false);
  s.floodFill = r.flag("floodFill", false);
  s.rampLength = r.number("rampLength", 0);
  s.rampOuter = r.flag("rampOuter", false);
  s.angleIncrement = r.number("angleIncrement", 0);
  s.scanOpt = std::string(r.text("scanOpt"));
  // Sub-layers nest no deeper than the XML reader keeps elements, so this recursion is bounded.
  for (int32_t c = doc.nodes[static_cast<size_t>(element)].firstChild; c >= 0;
       c = doc.nodes[static_cast<size_t>(c)].nextSibling) {
    const XmlNode& n = doc.nodes[static_cast<size_t>(c)];
    if (n.kind != xkElement || n.name != "SubLayer") continue;
    LbCutSetting sub = readCutSetting(doc, c, xmlAttr(n, "type"), false);
    s.subLayers.push_back(std::move(sub));
  }
  giveIndex(s.subLayers, s.index);
  return s;
}

LbOptimize readOptimize(const XmlDocument& doc, int32_t element) {
  const ValueReader r{doc, element};
  // Unlike ValueReader::flag this asks for a value above zero, so a missing or negative entry is
  // off.
  auto on = [&](std::string_view field) { return r.number(field, 0) > 0; };
  LbOptimize o;
  o.byLayer = on("Optimize_ByLayer");
  o.byGroup = on("Optimize_ByGroup");
  o.byPriority = on("Optimize_ByPriority");
  o.innerToOuter = on("Optimize_InnerToOuter");
  o.reduceTravel = on("Optimize_ReduceTravel");
  o.allowReverse = on("Optimize_AllowReverse");
  o.chooseCorners = on("Optimize_ChooseCorners");
  o.optimalEntryPoint = on("Optimize_OptimalEntryPoint");
  o.removeOverlaps = on("Optimize_RemoveOverlaps");
  // Missing here means 0, not the 0.025 of defaultLbOptimize.
  o.overlapDist = r.number("Optimize_OverlapDist", 0);
  o.byDirection = on("Optimize_ByDirection");
  o.reduceDirChanges = on("Optimize_ReduceDirChanges");
  o.hideBacklash = on("Optimize_HideBacklash");
  return o;
}

Affine2 readXForm(const LbReadContext& ctx, int32_t shape) {
  std::string text(xmlAttr(node(ctx, shape), "XForm"));
  // The transform may stand as an attribute or as a child element; the attribute wins when it has
  // text.
  if (text.empty()) {
    const int32_t c = xmlChild(*ctx.doc, shape, "XForm");
    if (c >= 0) text = xmlInnerText(*ctx.doc, c);
  }
  return parseLbXForm(text);
}

// The list under `listTag`, parsed and stored under its id; or the list an earlier shape stored
// under that id. A later shape's lists never reach an earlier one.
template <class T, class Cache, class Parse>
std::vector<T> sharedList(LbReadContext& ctx, int32_t element, std::string_view idAttr, std::string_view listTag,
                          Cache& cache, Parse parse) {
  const std::string_view id = xmlAttr(node(ctx, element), idAttr);
  const int32_t list = xmlChild(*ctx.doc, element, listTag);
  if (list >= 0) {
    std::vector<T> items = parse(xmlInnerText(*ctx.doc, list));
    // A later list under the same id replaces the earlier one for the shapes that follow; those
    // already read keep their own copy.
    if (!id.empty()) cache.insert_or_assign(std::string(id), items);
    return items;
  }
  if (id.empty()) return {};
  const auto it = cache.find(id);
  // An id not stored yet gives an empty list, not an error.
  return it == cache.end() ? std::vector<T>() : it->second;
}

std::vector<Path> readVertPrim(LbReadContext& ctx, int32_t element) {
  const std::vector<LbVert> verts =
      sharedList<LbVert>(ctx, element, "VertID", "VertList", ctx.vertCache, parseVertList);
  // Counted on every use, because a list stored once but used by many shapes is built into points
  // each time.
  countPoints(ctx, static_cast<int64_t>(verts.size()));
  const std::vector<LbPrim> prims =
      sharedList<LbPrim>(ctx, element, "PrimID", "PrimList", ctx.primCache, parsePrimList);
  return buildLbPaths(verts, prims);
}

// Declared ahead because readShape and readShapes call each other for groups.
void readShapes(LbReadContext& ctx, int32_t element, const Affine2& xf, std::vector<LbShape>& dest);

// A polygon or star count, or -1 when the shape asks for more points than one shape may hold.
int32_t pointCount(LbReadContext& ctx, const XmlNode& el, int32_t fallback, int32_t perPoint) {
  const int32_t n = attrInt(el, "N", fallback);
  // Tested before anything is counted, so one oversized shape is skipped without using up the
  // project's allowance.
  if (n > kLbMaxShapePoints) return -1;
  // The builders raise a count below 3 to 3, so the count does the same.
  countPoints(ctx, int64_t{std::max(n, 3)} * perPoint);
  return n;
}

// The shape's paths in its own coordinates; false when the type is not one the reader knows
// (or a polygon or star too large to build).
bool rawPaths(LbReadContext& ctx, int32_t shape, std::string_view type, double tol, std::vector<Path>& out) {
  // The tolerance is in the shape's own units: readShape divides 0.01 by the stretch of the
  // transform, so at a stretch of 10 the curve is built to 0.001 and is still within 0.01 once
  // placed.
  const XmlNode& el = node(ctx, shape);
  const double rx = attrNumber(el, "Rx", 0);
  // Ry falls back on Rx, so a shape giving only Rx is a circle.
  const double ry = attrNumber(el, "Ry", rx);
  const bool round = rx > 0 && ry > 0;
  if (type == "Rect") {
    const double w = attrNumber(el, "W", 0), h = attrNumber(el, "H", 0);
    // Centred on the origin: W 10 and H 6 start at (-5, -3). A size of zero or less adds no path
    // but still returns true, so it is not counted as skipped.
    if (w > 0 && h > 0) out.push_back(roundedRectPath(-w / 2, -h / 2, w, h, std::max(0.0, attrNumber(el, "Cr", 0))));
  } else if (type == "Ellipse" || type == "Circle") {
    if (round) out.push_back(ellipsePath(0, 0, rx, ry, tol));
  } else if (type == "Polygon") {
    if (!round) return true;
    const int32_t n = pointCount(ctx, el, 3, 1);
    if (n < 0) return false;
    out.push_back(lbPolygonPath(rx, ry, n));
  } else if (type == "Star" || type == "DualStar") {
    if (!round) return true;
    const double ra = attrNumber(el, "Ra", 0.4);
    // The radius factors repeat around the star, one set per point. Their number must equal
    // perPoint in LbPointCounter::shape, or the two counts drift apart.
    const std::vector<double> factors =
        type == "Star" ? std::vector<double>{1, ra} : std::vector<double>{1, ra, attrNumber(el, "Ra2", 0.7), ra};
    const int32_t n = pointCount(ctx, el, 5, static_cast<int32_t>(factors.size()));
    if (n < 0) return false;
    out.push_back(lbStarPath(rx, ry, n, factors));
  } else if (type == "Line") {
    Path p = newPath(false);
    moveTo(p, attrNumber(el, "X1", 0), attrNumber(el, "Y1", 0));
    lineTo(p, attrNumber(el, "X2", 0), attrNumber(el, "Y2", 0));
    out.push_back(std::move(p));
  } else if (type == "Path") {
    out = readVertPrim(ctx, shape);
  } else {
    return false;
  }
  return true;
}

bool lbPathIsFinite(const Path& path) {
  // Every field is tested whatever the segment kind, so one non-finite value anywhere rejects the
  // contour.
  for (const PathVertex& v : path.verts)
    if (!std::isfinite(v.p.x) || !std::isfinite(v.p.y) || !std::isfinite(v.bulge) || !std::isfinite(v.c1.x) ||
        !std::isfinite(v.c1.y) || !std::isfinite(v.c2.x) || !std::isfinite(v.c2.y))
      return false;
  return true;
}

void readShape(LbReadContext& ctx, int32_t shape, const Affine2& parent, std::vector<LbShape>& dest) {
  const XmlNode& el = node(ctx, shape);
  // The parent's placement is folded in here, so the paths, tabs and children below all work from
  // one matrix.
  const Affine2 xf = mulAffine(parent, readXForm(ctx, shape));
  LbShape s;
  s.cutIndex = attrInt(el, "CutIndex", 0);
  const auto named = ctx.layerNames.find(s.cutIndex);
  // A shape on a layer without a cut setting gets the name made from its index.
  s.name = named != ctx.layerNames.end() ? named->second : lbLayerName(s.cutIndex);

  const std::string_view type = xmlAttr(el, "Type");
  std::vector<Path> raw;
  if (type == "Group") {
    s.grouped = true;
    // The children receive the combined transform and come out in design coordinates, so the group
    // itself keeps none. A group left without children is not added.
    readShapes(ctx, shape, xf, s.children);
    if (!s.children.empty()) dest.push_back(std::move(s));
    return;
  }
  if (type == "Text") {
    const int32_t backup = xmlChild(*ctx.doc, shape, "BackupPath");
    // Text is not laid out from its string: its outlines come from the BackupPath element, and
    // without usable ones the shape is skipped.
    if (backup >= 0) raw = readVertPrim(ctx, backup);
    if (raw.empty()) {
      ++ctx.skipped;
      return;
    }
    const std::string_view str = trimSpace(xmlAttr(el, "Str"));
    if (!str.empty()) s.name = std::string(str);
    // Text with several contours is marked as a group so that they stay together.
    s.grouped = raw.size() > 1;
  } else if (!rawPaths(ctx, shape, type, kLbImportTolerance / affineStretch(xf), raw)) {
    ++ctx.skipped;
    return;
  }

  for (const Path& p : raw) {
    // A single vertex makes no segment.
    if (p.verts.size() < 2) continue;
    Path placed = transformPath(p, xf, kLbImportTolerance);
    // A coordinate that overflowed under the transforms cannot be drawn: the contour is left out
    // and counted.
    if (!lbPathIsFinite(placed)) {
      ++ctx.nonFinite;
      continue;
    }
    s.paths.push_back(std::move(placed));
  }
  const int32_t tabs = xmlChild(*ctx.doc, shape, "Tabs");
  if (tabs >= 0)
    for (Vec2 t : parseLbTabs(xmlInnerText(*ctx.doc, tabs))) {
      const Vec2 placed = applyAffine(xf, t);
      // A tab point that overflowed is dropped without being counted.
      if (std::isfinite(placed.x) && std::isfinite(placed.y)) s.tabs.push_back(placed);
    }
  // A shape that lost all its contours is not added either.
  if (!s.paths.empty()) dest.push_back(std::move(s));
}

// The points the shapes under element will build, counted the way the reading counts them but
// without building any: a project that would pass the bound is refused before it takes the memory.
// The counts of vertex lists stand under their ids as the lists themselves do.
struct LbPointCounter {
  // Held by reference, since the counter adds to the same running total the reading uses;
  // importLbrn2 sets it back to 0 in between.
  LbReadContext& ctx;
  std::map<std::string, int64_t, std::less<>> listSizes;

  // Mirrors sharedList and must visit shapes in the same order, or an id would resolve to a
  // different list than it does in the reading.
  int64_t vertices(int32_t element) {
    const std::string_view id = xmlAttr(node(ctx, element), "VertID");
    const int32_t list = xmlChild(*ctx.doc, element, "VertList");
    if (list >= 0) {
      const std::string text = xmlInnerText(*ctx.doc, list);
      // Every vertex starts with its letter; no other letter V stands in the list.
      const auto n = static_cast<int64_t>(std::count(text.begin(), text.end(), 'V'));
      if (!id.empty()) listSizes.insert_or_assign(std::string(id), n);
      return n;
    }
    if (id.empty()) return 0;
    const auto it = listSizes.find(id);
    return it == listSizes.end() ? 0 : it->second;
  }

  void shape(int32_t element) {
    const XmlNode& el = node(ctx, element);
    const std::string_view type = xmlAttr(el, "Type");
    if (type == "Group") return shapes(element);
    if (type == "Text") {
      const int32_t backup = xmlChild(*ctx.doc, element, "BackupPath");
      // Without a backup path nothing is counted, as the reading builds nothing.
      if (backup >= 0) countPoints(ctx, vertices(backup));
      return;
    }
    if (type == "Path") return countPoints(ctx, vertices(element));
    const double rx = attrNumber(el, "Rx", 0), ry = attrNumber(el, "Ry", rx);
    if (!(rx > 0 && ry > 0)) return;
    int32_t perPoint = 0, fallback = 0;
    if (type == "Polygon") perPoint = 1, fallback = 3;
    if (type == "Star") perPoint = 2, fallback = 5;
    if (type == "DualStar") perPoint = 4, fallback = 5;
    // Other types, such as Rect and Line, are not counted here and not in rawPaths either.
    if (perPoint == 0) return;
    const int32_t n = attrInt(el, "N", fallback);
    // An oversized count adds nothing, because pointCount will refuse the shape.
    if (n <= kLbMaxShapePoints) countPoints(ctx, int64_t{std::max(n, 3)} * perPoint);
  }

  void shapes(int32_t element) {
    for (int32_t c = node(ctx, element).firstChild; c >= 0; c = node(ctx, c).nextSibling) {
      const XmlNode& n = node(ctx, c);
      if (n.kind != xkElement) continue;
      if (n.name == "Shape") shape(c);
      else if (n.name == "Children") shapes(c);
    }
  }
};

// Groups nest no deeper than the XML reader keeps elements, so this recursion is bounded.
void readShapes(LbReadContext& ctx, int32_t element, const Affine2& xf, std::vector<LbShape>& dest) {
  // Must follow the same walk as LbPointCounter::shapes. A Children element is only a wrapper: it
  // passes the transform and the destination on unchanged.
  for (int32_t c = node(ctx, element).firstChild; c >= 0; c = node(ctx, c).nextSibling) {
    const XmlNode& n = node(ctx, c);
    if (n.kind != xkElement) continue;
    if (n.name == "Shape") readShape(ctx, c, xf, dest);
    else if (n.name == "Children") readShapes(ctx, c, xf, dest);
  }
}

// A closed contour through the points, joined by lines.
Path closedThrough(const std::vector<Vec2>& pts) {
  // The first point is not repeated at the end; closePath supplies the last side.
  Path p = newPath(false);
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i == 0) moveTo(p, pts[i].x, pts[i].y);
    else lineTo(p, pts[i].x, pts[i].y);
  }
  closePath(p);
  return p;
}

}  // namespace

// Chains primitives into contours for as long as each starts where the one before ended. L0 1, L1
// 2, L2 0 opens at vertex 0, ends there again and is closed; a following L3 4 does not start at 0,
// so it opens a second contour. Indices must be zero or more, as parsePrimList gives them.
std::vector<Path> buildLbPaths(const std::vector<LbVert>& verts, const std::vector<LbPrim>& prims) {
  std::vector<Path> out;
  if (verts.size() < 2) return out;
  const auto count = static_cast<int64_t>(verts.size());
  // Vertices without primitives become one open line through all of them in order.
  if (prims.empty()) {
    Path p = newPath(false);
    p.verts.reserve(verts.size());
    moveTo(p, verts[0].p.x, verts[0].p.y);
    for (size_t i = 1; i < verts.size(); ++i) lineTo(p, verts[i].p.x, verts[i].p.y);
    out.push_back(std::move(p));
    return out;
  }
  Path cur = newPath(false);
  int32_t start = -1, last = -1;
  auto flush = [&] {
    if (cur.verts.size() > 1) {
      // The contour ends at the vertex it began with, so it is closed. Two vertices mean a single
      // primitive, and that stays open.
      if (last == start && cur.verts.size() != 2) closePath(cur);
      out.push_back(std::move(cur));
    }
    // After the move cur has no defined content, so it must be replaced before the next primitive.
    cur = newPath(false);
  };
  for (const LbPrim& pr : prims) {
    if (pr.kind == kLbLineClosed) {
      flush();
      std::vector<Vec2> pts;
      pts.reserve(verts.size());
      // This form uses only the positions and ignores the handles.
      for (const LbVert& v : verts) pts.push_back(v.p);
      out.push_back(closedThrough(pts));
      // No parsed index equals -1, so the next primitive is bound to open a new contour.
      start = last = -1;
      continue;
    }
    // A primitive pointing past the list is ignored and last stays put, so the next one can still
    // continue the contour.
    if (pr.a >= count || pr.b >= count) continue;
    const LbVert& a = verts[static_cast<size_t>(pr.a)];
    const LbVert& b = verts[static_cast<size_t>(pr.b)];
    if (pr.a != last) {
      flush();
      moveTo(cur, a.p.x, a.p.y);
      start = pr.a;
    }
    if (pr.kind == 'Q') {
      // The start vertex's c0 is the single control point.
      if (a.hasC0) quadTo(cur, a.c0.x, a.c0.y, b.p.x, b.p.y);
      else lineTo(cur, b.p.x, b.p.y);
    } else if (pr.kind == 'L' || !(a.hasC0 && b.hasC1)) {
      // A cubic needs the leaving handle of its start and the arriving handle of its end; with
      // either missing it is drawn straight.
      lineTo(cur, b.p.x, b.p.y);
    } else {
      cubicTo(cur, a.c0.x, a.c0.y, b.c1.x, b.c1.y, b.p.x, b.p.y);
    }
    last = pr.b;
  }
  flush();
  return out;
}

Path lbPolygonPath(double rx, double ry, int32_t n) {
  n = std::max(n, 3);
  std::vector<Vec2> pts;
  pts.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // Begins half a step clockwise of 90 degrees, so the side across that direction is level. With
    // n = 4 the corners stand at 45, -45, -135 and -225 degrees.
    const double t = std::numbers::pi / 2 - std::numbers::pi / n - 2 * std::numbers::pi * i / n;
    pts.push_back({rx * std::cos(t), ry * std::sin(t)});
  }
  return closedThrough(pts);
}

Path lbStarPath(double rx, double ry, int32_t n, const std::vector<double>& factors) {
  n = std::max(n, 3);
  const size_t k = std::max<size_t>(factors.size(), 1);
  // Multiplied in 64 bits, since points times factors can pass 32.
  const int64_t m = int64_t{n} * static_cast<int64_t>(k);
  std::vector<Vec2> pts;
  pts.reserve(static_cast<size_t>(m));
  for (int64_t i = 0; i < m; ++i) {
    // Begins at 270 degrees with the first factor. Five points and factors 1 and 0.5 give 10
    // corners 36 degrees apart, alternating full and half radius.
    const double t = 3 * std::numbers::pi / 2 + 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(m);
    const double f = factors.empty() ? 1.0 : factors[static_cast<size_t>(i) % k];
    pts.push_back({f * rx * std::cos(t), f * ry * std::sin(t)});
  }
  return closedThrough(pts);
}

LbImport importLbrn2(std::string_view text) {
  // Drops the UTF-8 byte order mark, so that the parser starts at the markup.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const XmlDocument doc = parseXml(text, "lbrn2");
  if (doc.root < 0 || doc.nodes[static_cast<size_t>(doc.root)].name != "LightBurnProject")
    throw ValueError("not a LightBurn project");

  LbReadContext ctx;
  ctx.doc = &doc;
  LbImport result;
  for (int32_t c = doc.nodes[static_cast<size_t>(doc.root)].firstChild; c >= 0;
       c = doc.nodes[static_cast<size_t>(c)].nextSibling) {
    const XmlNode& n = doc.nodes[static_cast<size_t>(c)];
    if (n.kind != xkElement) continue;
    if (n.name == "UIPrefs") {
      result.hasUIPrefs = true;
      result.optimize = readOptimize(doc, c);
    } else if (n.name.starts_with("CutSetting")) {
      // The prefix match also takes in CutSetting_Img, whose name alone makes an unknown type an
      // image.
      LbCutSetting s = readCutSetting(doc, c, xmlAttr(n, "type"), n.name == "CutSetting_Img");
      if (s.index < 0) continue;
      if (s.name.empty()) s.name = lbLayerName(s.index);
      for (LbCutSetting& sub : s.subLayers) sub.name = s.name;
      // Must come before the move below, which empties s. When an index occurs twice the later
      // name wins for the shapes, though both settings are kept.
      ctx.layerNames[s.index] = s.name;
      result.cutSettings.push_back(std::move(s));
    }
  }
  // The points are counted before any shape is built, and counted again as they are built.
  LbPointCounter{ctx, {}}.shapes(doc.root);
  // Without this reset every point would be counted twice and the bound would be reached at half
  // its size.
  ctx.points = 0;
  // Shapes may stand before the cut settings that name them, so they are read after all of those.
  readShapes(ctx, doc.root, identityAffine(), result.shapes);
  result.skipped = ctx.skipped;
  result.nonFinite = ctx.nonFinite;
  return result;
}

std::string lbImportNote(const LbImport& im) {
  // Only contours dropped for their coordinates are reported; skipped shapes are not mentioned
  // here.
  if (im.nonFinite == 1) return "1 contour with coordinates too large to hold was not imported";
  if (im.nonFinite > 1)
    return std::to_string(im.nonFinite) + " contours with coordinates too large to hold were not imported";
  return "";
}

}  // namespace mirsel
