/*
 * Turns a picture into V-bit cutting moves whose depth follows the picture's darkness.
 * photoVCarveOp drives the work in a fixed order: region and band index, spacing and sample step,
 * pattern lines, cuts, then moves. The line builders produce densely sampled polylines, cutsAlong
 * clips them to the region and gives each kept point a height, and writeMoves joins the resulting
 * cuts with lifts. RunCtx carries the state shared while cutting. The size estimates come before
 * the line building because they bound its loops and memory.
 */
#include "operations/photovcarve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/jsontree.h"
#include "geometry/boolean.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/carvelinks.h"
#include "toolpaths/paramjson.h"

namespace mirsel {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// About this many depth samples at most (the sample step is raised to keep to it).
constexpr double kMaxSamples = 2e7;
// Most lines one carving is laid in; a boundary so large that it would need more is not carved.
constexpr double kMaxLines = 1e7;

// Truncates toward zero. A NaN or a value beyond the int64 range has no defined result here, so
// bound the value before calling.
int64_t toCount(double v) {
  return static_cast<int64_t>(v);
}

double lineCount(PhotoLines lines, double u, double S, double amplitude);

// About how long the lines of the pattern are together, for a box of half diagonal u.
double patternLength(PhotoLines lines, double u, double S, double amplitude) {
  // Turns S apart that fill a disc are together about as long as its area divided by S: u = 9 and
  // S = 1 give pi * 100, about 314.
  if (lines == PhotoLines::circles || lines == PhotoLines::spiral) return std::numbers::pi * (u + S) * (u + S) / S;
  // The vectors' length does not depend on the spacing; 0 keeps this estimate from raising the
  // sample step.
  if (lines == PhotoLines::vectors) return 0;
  return lineCount(lines, u, S, amplitude) * 2 * (u + std::abs(amplitude));
}

// How many lines the pattern lays over a box of half diagonal u (with the wave's amplitude).
double lineCount(PhotoLines lines, double u, double S, double amplitude) {
  // These counts must match the loops that lay the lines, since photoVCarveOp relies on them to
  // refuse huge patterns. Rows run from -u / S to u / S, so u = 50 and S = 2 give 51; hatch lays
  // two such sets.
  switch (lines) {
    case PhotoLines::raster:
    case PhotoLines::wave:
      return 2 * (u + std::abs(amplitude)) / S + 1;
    case PhotoLines::hatch:
      return 4 * u / S + 2;
    case PhotoLines::circles:
      return (u + S / 2) / S;
    default:
      return 1;
  }
}

// A point of the run with its cut height.
struct RunCtx {
  // The index, grid and table are borrowed, as is the list of cuts, so they must outlive the
  // context.
  const BoundaryIndex* index = nullptr;
  const PhotoGrid* grid = nullptr;
  const PhotoDepthTable* table = nullptr;
  double zTop = 0;
  bool lifting = false;
  double tolerance = 0.01;
  std::vector<std::vector<Vec3>>* cuts = nullptr;
  // Points of the cut in progress. It is empty between lines because cutsAlong finishes with
  // endRun.
  std::vector<Vec3> run;
};

double depthAt(const RunCtx& c, Vec2 p) {
  return depthFromTable(*c.table, samplePhotoGrid(*c.grid, p.x, p.y));
}

// Light samples count only while lifting is on; otherwise even the faintest depth is cut.
bool isLight(const RunCtx& c, double depth) {
  return c.lifting && depth < 0.02;
}

void endRun(RunCtx& c) {
  // A lone point has no length to cut and is dropped. The run is cleared in either case, so the
  // next one can't be joined to it.
  if (c.run.size() >= 2) c.cuts->push_back(simplifyPolyline3(c.run, c.tolerance));
  c.run.clear();
}

void addPoint(RunCtx& c, Vec2 p, double depth) {
  c.run.push_back({p.x, p.y, c.zTop - depth});
}

// The boundary crossing between an inside and an outside point, by halving.
Vec2 crossing(const BoundaryIndex& index, Vec2 in, Vec2 out) {
  // lo stays on the inside and hi on the outside. Fourteen halvings narrow the gap to 1/16384 of
  // the segment.
  double lo = 0, hi = 1;
  for (int k = 0; k < 14; ++k) {
    const double mid = 0.5 * (lo + hi);
    if (insideBoundary(index, lerp(in, out, mid).x, lerp(in, out, mid).y))
      lo = mid;
    else
      hi = mid;
  }
  // Returning lo rather than the middle keeps the cut's end from overshooting the boundary.
  return lerp(in, out, lo);
}

// Walks the samples of one line and splits it into runs wherever it leaves the boundary or, with
// lifting on, meets a light spot. Finished runs go to c.cuts in the order they are met.
void cutsAlong(const Polyline& line, RunCtx& c) {
  bool prevInside = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const Vec2 P = line[i];
    const bool inside = insideBoundary(*c.index, P.x, P.y);
    if (i > 0 && inside && !prevInside) {
      // The inside point must come first for crossing to work, so on entry the segment is searched
      // backwards from P.
      const Vec2 E = crossing(*c.index, P, line[i - 1]);
      const double d = depthAt(c, E);
      if (!isLight(c, d)) addPoint(c, E, d);
    }
    if (inside) {
      const double d = depthAt(c, P);
      // A light sample ends the run without joining it, so the tool lifts over the spot and the
      // next darker sample starts a new cut.
      if (isLight(c, d))
        endRun(c);
      else
        addPoint(c, P, d);
    } else if (prevInside) {
      const Vec2 E = crossing(*c.index, line[i - 1], P);
      const double d = depthAt(c, E);
      if (!isLight(c, d)) addPoint(c, E, d);
      endRun(c);
    }
    prevInside = inside;
  }
  // Closes a run that is still inside at the line's end; without this it would be joined to the
  // next line.
  endRun(c);
}

// The cuts of the vectors, nearest end first from home, each run from the end it is taken at.
void orderVectorCuts(std::vector<std::vector<Vec3>>& cuts, Vec2 home) {
  // A greedy choice: each round scans the cuts left and takes the one with the closest end, so the
  // time grows with the square of their number.
  std::vector<std::vector<Vec3>> out;
  out.reserve(cuts.size());
  std::vector<uint8_t> taken(cuts.size(), 0);
  Vec2 at = home;
  for (size_t round = 0; round < cuts.size(); ++round) {
    size_t best = cuts.size();
    bool atLast = false;
    double bestD = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < cuts.size(); ++i) {
      if (taken[i]) continue;
      const Vec3 a = cuts[i].front(), b = cuts[i].back();
      const double da = distSq(at, {a.x, a.y}), db = distSq(at, {b.x, b.y});
      // The first cut left is accepted whatever its distance, so best is a valid index after the
      // scan.
      if (best == cuts.size() || da < bestD) {
        best = i;
        bestD = da;
        atLast = false;
      }
      // The strict comparison keeps the forward direction on a tie, as for a closed cut whose ends
      // coincide.
      if (db < bestD) {
        best = i;
        bestD = db;
        atLast = true;
      }
    }
    taken[best] = 1;
    // The cut is moved out, so taken must be checked before its front or back is read again.
    std::vector<Vec3> c = std::move(cuts[best]);
    // From (0, 0), a cut from (10, 0) to (2, 0) has squared distances 100 and 4, so it is reversed
    // and the next search starts at (10, 0).
    if (atLast) std::reverse(c.begin(), c.end());
    at = {c.back().x, c.back().y};
    out.push_back(std::move(c));
  }
  cuts = std::move(out);
}

void writeMoves(ToolpathData& tp, const std::vector<std::vector<Vec3>>& cuts, double liftZ, double safeZ) {
  bool first = true;
  for (const std::vector<Vec3>& cut : cuts) {
    const Vec3 s = cut.front();
    // Later cuts are approached at liftZ, the height at which the previous cut left the tool.
    if (first)
      rapidAtSafe(tp, s.x, s.y);
    else
      rapidMove(tp, s.x, s.y, liftZ);
    first = false;
    plungeMove(tp, s.x, s.y, s.z, 0);
    for (size_t i = 1; i < cut.size(); ++i) feedMove(tp, cut[i].x, cut[i].y, cut[i].z, 0);
    // Lifts straight up before travelling, so the rapid to the next cut does not drag through the
    // carving.
    rapidMove(tp, cut.back().x, cut.back().y, liftZ);
  }
  if (!tp.moves.empty()) {
    const Vec3 last = lastPosition(tp);
    rapidMove(tp, last.x, last.y, safeZ);
  }
}

}  // namespace

PhotoVCarveParams initPhotoVCarveParams() {
  return PhotoVCarveParams{};
}

Json photoVCarveToJson(const PhotoVCarveParams& p) {
  Json o = Json::object();
  // Stored as a number, so the values of PhotoLines are part of the saved format and must not be
  // renumbered.
  o["lines"] = static_cast<int32_t>(p.lines);
  o["spacing"] = p.spacing;
  o["angle"] = p.angle;
  o["startDepth"] = p.startDepth;
  o["maxDepth"] = p.maxDepth;
  o["minDepth"] = p.minDepth;
  o["brightness"] = p.brightness;
  o["contrast"] = p.contrast;
  o["gamma"] = p.gamma;
  o["invert"] = p.invert;
  o["autoLevels"] = p.autoLevels;
  o["smoothing"] = p.smoothing;
  o["retract"] = p.retract;
  o["liftLight"] = p.liftLight;
  o["bidirectional"] = p.bidirectional;
  o["waveAmplitude"] = p.waveAmplitude;
  o["waveLength"] = p.waveLength;
  o["useBoundary"] = p.useBoundary;
  return o;
}

PhotoVCarveParams photoVCarveFromJson(const Json& node) {
  PhotoVCarveParams p;
  // The fallbacks below repeat the field defaults of PhotoVCarveParams; change both together, or
  // an absent key and an absent record will load differently.
  if (!node.is_object()) return p;
  // The 5 is the last value of PhotoLines and must grow with the enum.
  p.lines = clampedEnum<PhotoLines>(node, "lines", 5, PhotoLines::raster);
  p.spacing = jsonNumber(node, "spacing", 100.0);
  p.angle = normDegrees(jsonNumber(node, "angle", 0));
  p.startDepth = jsonNumber(node, "startDepth", 0);
  p.maxDepth = jsonNumber(node, "maxDepth", 1.0);
  p.minDepth = jsonNumber(node, "minDepth", 0);
  p.brightness = jsonNumber(node, "brightness", 0);
  p.contrast = jsonNumber(node, "contrast", 0);
  p.gamma = jsonNumber(node, "gamma", 1.0);
  p.invert = jsonBool(node, "invert", false);
  p.autoLevels = jsonBool(node, "autoLevels", false);
  p.smoothing = jsonNumber(node, "smoothing", 1.0);
  p.retract = jsonNumber(node, "retract", 1.0);
  p.liftLight = jsonBool(node, "liftLight", true);
  p.bidirectional = jsonBool(node, "bidirectional", true);
  p.waveAmplitude = jsonNumber(node, "waveAmplitude", 2.0);
  p.waveLength = jsonNumber(node, "waveLength", 20.0);
  p.useBoundary = jsonBool(node, "useBoundary", true);
  return p;
}

BoundaryIndex newBoundaryIndex(const Polygons& rings) {
  BoundaryIndex idx;
  idx.rings = rings;
  double minY = std::numeric_limits<double>::infinity(), maxY = -minY;
  for (const Polyline& r : rings)
    for (Vec2 p : r) {
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  // True when there are no points at all. One empty band then makes insideBoundary answer false
  // everywhere.
  if (!(minY <= maxY)) {
    idx.bands.resize(1);
    return idx;
  }
  // Two bands per unit of height, within 1 to 4000: a boundary 30 high gets 60 bands of 0.5.
  const double n = std::clamp(std::trunc((maxY - minY) * 2), 1.0, 4000.0);  // NaN never reaches here
  const int64_t bands = toCount(std::isfinite(n) ? n : 4000.0);
  idx.minY = minY;
  const double bh = (maxY - minY) / bands;
  // The floor keeps the division by the band height valid for a flat boundary.
  idx.bandHeight = bh > 1e-6 ? bh : 1e-6;
  idx.bands.resize(static_cast<size_t>(bands));
  auto band = [&](double y) {
    const double b = std::floor((y - minY) / idx.bandHeight);
    // A point at maxY divides out to the band count itself, one past the end, and is put in the
    // last band.
    return std::clamp<int64_t>(b >= 0 ? (b < bands ? toCount(b) : bands - 1) : 0, 0, bands - 1);
  };
  for (const Polyline& r : rings)
    for (size_t i = 0; i < r.size(); ++i) {
      const Vec2 a = r[i], b = r[(i + 1) % r.size()];
      // Level edges can't change the inside test, and their zero height would be a divisor there.
      if (a.y == b.y) continue;
      const int64_t b0 = band(std::min(a.y, b.y)), b1 = band(std::max(a.y, b.y));
      // An edge is listed in each band it spans, so a test needs to look at a single band.
      for (int64_t k = b0; k <= b1; ++k) idx.bands[k].push_back({a.x, a.y, b.x, b.y});
    }
  return idx;
}

bool insideBoundary(const BoundaryIndex& index, double x, double y) {
  const double b = std::floor((y - index.minY) / index.bandHeight);
  // Written as a negation so that a NaN also counts as outside.
  if (!(b >= 0 && b < static_cast<double>(index.bands.size()))) return false;
  bool inside = false;
  for (const auto& e : index.bands[toCount(b)]) {
    const double x1 = e[0], y1 = e[1], x2 = e[2], y2 = e[3];
    // Even-odd rule: counts the edges to the right of the point, so a point in a hole crosses two
    // and is outside. The half-open comparison on y counts a vertex shared by two edges of a
    // rising or falling chain once.
    if ((y < y1) != (y < y2) && x < x1 + (x2 - x1) * (y - y1) / (y2 - y1)) inside = !inside;
  }
  return inside;
}

void parallelLines(const Bounds& bounds, double angle, double S, double s, double A, double L, int64_t first,
                   bool bidirectional, std::vector<Polyline>& lines) {
  // The box grows by the amplitude so that waves centred just outside the bounds still swing into
  // them.
  const double g = std::abs(A);
  const Bounds box{bounds.minX - g, bounds.minY - g, bounds.maxX + g, bounds.maxY + g};
  const Vec2 c{0.5 * (box.minX + box.maxX), 0.5 * (box.minY + box.maxY)};
  const double u = 0.5 * std::hypot(box.maxX - box.minX, box.maxY - box.minY);
  const double th = angle * std::numbers::pi / 180;
  const Vec2 d{std::cos(th), std::sin(th)}, n{-std::sin(th), std::cos(th)};
  const bool wave = A != 0 && L > 0;
  int64_t count = first;
  // Rows are numbered from the box's centre, and half the diagonal reaches the corners at any
  // angle.
  for (double i = std::ceil(-u / S); i <= std::floor(u / S); ++i) {
    const Vec2 base = c + n * (i * S);
    double t0 = -std::numeric_limits<double>::infinity(), t1 = std::numeric_limits<double>::infinity();
    bool keep = true;
    // Narrows t0 to t1, the part of the row between two opposite sides of the box. A row almost
    // parallel to the sides never crosses them, so it is kept or dropped by its position alone.
    auto slab = [&](double dc, double bc, double lo, double hi) {
      if (std::abs(dc) < 1e-12) {
        if (bc < lo || bc > hi) keep = false;
        return;
      }
      double a = (lo - bc) / dc, b = (hi - bc) / dc;
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
    };
    slab(d.x, base.x, box.minX, box.maxX);
    slab(d.y, base.y, box.minY, box.maxY);
    if (!keep || !(t0 < t1)) continue;
    // Rounding up keeps the step within s and lands the last sample on t1: a length of 10 with s =
    // 3 gives 4 steps of 2.5.
    const double k = std::max(std::ceil((t1 - t0) / s), 1.0);
    const int64_t steps = toCount(k);
    Polyline row;
    row.reserve(static_cast<size_t>(steps) + 1);
    for (int64_t j = 0; j <= steps; ++j) {
      const double t = t0 + j * (t1 - t0) / k;
      Vec2 p = base + d * t;
      // The phase is measured from the centre line shared by the rows, so neighbouring waves stay
      // parallel.
      if (wave) p += n * (A * std::sin(kTwoPi * t / L));
      row.push_back(p);
    }
    // The count grows only with rows that are kept, so skipped rows do not upset the alternation.
    if (bidirectional && (count % 2 != 0)) std::reverse(row.begin(), row.end());
    ++count;
    lines.push_back(std::move(row));
  }
}

void concentricCircles(const Bounds& bounds, double S, double s, std::vector<Polyline>& lines) {
  const Vec2 c{0.5 * (bounds.minX + bounds.maxX), 0.5 * (bounds.minY + bounds.maxY)};
  const double u = 0.5 * std::hypot(bounds.maxX - bounds.minX, bounds.maxY - bounds.minY);
  // The half spacing added to u brings the last circle within S / 2 of the corners: S = 2 and u =
  // 9.7 give radii 2 to 10.
  for (double m = 1; m * S <= S / 2 + u; ++m) {
    const double r = m * S;
    const int64_t k = toCount(std::max(std::ceil(kTwoPi * r / s), 12.0));
    Polyline circle;
    circle.reserve(static_cast<size_t>(k) + 1);
    // Runs to k inclusive to repeat the starting point and close the circle.
    for (int64_t j = 0; j <= k; ++j) {
      const double a = kTwoPi * static_cast<double>(j) / static_cast<double>(k);
      circle.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
    }
    lines.push_back(std::move(circle));
  }
}

void vectorLines(const std::vector<Path>& paths, double s, double tolerance, std::vector<Polyline>& lines) {
  for (const Path& path : paths) {
    if (path.verts.size() < 2) continue;
    Polyline pts = flattenPath(path, tolerance);
    if (path.closed && !pts.empty() && !(pts.back() == pts.front())) pts.push_back(pts.front());
    if (pts.size() < 2) continue;
    Polyline line{pts.front()};
    for (size_t i = 1; i < pts.size(); ++i) {
      const double k = std::max(std::ceil(dist(pts[i - 1], pts[i]) / s), 1.0);
      // A segment needing too many samples is not divided, but its end point is still added.
      const int64_t steps = k <= kMaxSamples ? toCount(k) : 1;
      // Starts at 1 because the segment's first point is already the line's last.
      for (int64_t j = 1; j <= steps; ++j) line.push_back(lerp(pts[i - 1], pts[i], static_cast<double>(j) / steps));
    }
    lines.push_back(std::move(line));
  }
}

Toolpath photoVCarveOp(const PictureInput& picture, const std::vector<Path>& paths, const Tool& tool,
                       const PhotoVCarveParams& params, const OpSetup& setup, const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Photo V-Carve", tool, setup);
  // A picture without all its pixels is no picture, as one without size.
  if (!pictureHasPixels(picture) || !(picture.w > 0) || !(picture.h > 0)) return tp;

  // Boundary.
  const double x = picture.x, y = picture.y, w = picture.w, h = picture.h;
  Polygons boundary{{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}};
  const double tol = std::max(setup.tolerance, 0.001);
  // With the vectors pattern the paths are the lines to cut, so they do not also limit the region.
  if (params.useBoundary && params.lines != PhotoLines::vectors) {
    std::vector<Path> closed;
    for (const Path& p : paths)
      if (p.closed) closed.push_back(p);
    if (!closed.empty()) boundary = intersectPolygons(boundary, regionOfPaths(closed, tol));
  }
  if (boundary.empty()) return tp;
  tp->clearedRegion = boundary;
  const BoundaryIndex index = newBoundaryIndex(boundary);
  const Bounds bb = polygonsBounds(boundary);

  // Spacing and sample step.
  const double S = photoLineSpacing(tool, params);
  const double pixel = std::min(w / picture.width, h / picture.height);
  // One sample per pixel, held between an eighth and a half of the spacing: a pixel of 0.05 with S
  // = 0.8 gives 0.1.
  const double s0 = std::clamp(pixel, S / 8, S / 2);
  const double dx = bb.maxX - bb.minX, dy = bb.maxY - bb.minY;
  // Area over spacing approximates the total line length, and dividing by the step gives the
  // samples. An estimate of 4e7 doubles the step.
  const double estimate = dx * dy / S * (params.lines == PhotoLines::hatch ? 2 : 1) / s0;
  double s = estimate > kMaxSamples ? s0 * estimate / kMaxSamples : s0;
  s = std::max(s, 0.01);
  const double u = 0.5 * std::hypot(dx, dy);
  // A thin boundary under circles, a spiral or slanted rows can hold far longer lines than its area
  // suggests: the step is raised for those too, so that the samples stay about as few.
  const double total = patternLength(params.lines, u, S, params.waveAmplitude);
  if (total / s > 2 * kMaxSamples) s = total / (2 * kMaxSamples);
  // Must come before any line is built: the loops need finite steps and a bounded count. The
  // negated comparison refuses a NaN count as well.
  if (!std::isfinite(S) || !std::isfinite(s) || !std::isfinite(u) ||
      !(lineCount(params.lines, u, S, params.waveAmplitude) <= kMaxLines))
    return tp;

  // Lines.
  std::vector<Polyline> lines;
  switch (params.lines) {
    case PhotoLines::raster:
      parallelLines(bb, params.angle, S, s, 0, 0, 0, params.bidirectional, lines);
      break;
    case PhotoLines::hatch:
      parallelLines(bb, params.angle, S, s, 0, 0, 0, params.bidirectional, lines);
      // The second set continues the row count of the first, so the back-and-forth order carries
      // on across both.
      parallelLines(bb, params.angle + 90, S, s, 0, 0, static_cast<int64_t>(lines.size()), params.bidirectional,
                    lines);
      break;
    case PhotoLines::wave:
      parallelLines(bb, params.angle, S, s, params.waveAmplitude, params.waveLength, 0, params.bidirectional, lines);
      break;
    case PhotoLines::circles:
      concentricCircles(bb, S, s, lines);
      break;
    case PhotoLines::spiral: {
      const Vec2 c{0.5 * (bb.minX + bb.maxX), 0.5 * (bb.minY + bb.maxY)};
      Polyline spiral;
      // The radius grows by S each turn, and the spiral stops at u + S, past the corners of the
      // bounds.
      const double end = (u + S) * kTwoPi / S;
      for (double phi = 0; phi <= end;) {
        const double rho = S * phi / kTwoPi;
        spiral.push_back(c + Vec2{std::cos(phi), std::sin(phi)} * rho);
        // Steps an arc of about s: s = 0.5 at radius 5 turns 0.1 radian. Near the centre the step
        // is held to one radian, which also avoids dividing by zero.
        phi += s / std::max(s, rho);
      }
      lines.push_back(std::move(spiral));
      break;
    }
    case PhotoLines::vectors:
      vectorLines(paths, s, tol, lines);
      break;
  }

  // Cuts along the lines.
  const PhotoGrid grid = photoDepthGrid(picture, params);
  const PhotoDepthTable table = photoDepthTable(tool, params);
  std::vector<std::vector<Vec3>> cuts;
  RunCtx ctx;
  ctx.index = &index;
  ctx.grid = &grid;
  ctx.table = &table;
  ctx.zTop = setup.materialTop - params.startDepth;
  // Lifting makes sense only when the shallow depth is itself next to nothing; with a real minimum
  // depth the lightest parts are cut too.
  ctx.lifting = params.liftLight && photoDepthRange(params).first < 0.02;
  ctx.tolerance = tol;
  ctx.cuts = &cuts;
  for (const Polyline& line : lines) cutsAlong(line, ctx);
  // Other patterns keep the order in which their lines were laid.
  if (params.lines == PhotoLines::vectors && cuts.size() >= 2) orderVectorCuts(cuts, {setup.homeX, setup.homeY});

  // Moves.
  const double liftZ = params.retract > 0 ? std::min(ctx.zTop + params.retract, setup.safeZ) : setup.safeZ;
  writeMoves(*tp, cuts, liftZ, setup.safeZ);
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
