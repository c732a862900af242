/*
 * Lays the document's vectors, images and traced preview onto the stock top in the 3D view.
 * Vectors go from objectPaths through flattening into a line batch that the caller owns, with
 * areas to avoid hatched and dashed; vectorLinesKey condenses the objects and settings behind
 * those lines into a string. Images are drawn at once as textured quads, with outlines around the
 * selected ones. The traced preview keeps its batch and key in the view's resources and is
 * refilled only when the key changes. The document must exist for all of these, as it is read
 * unchecked.
 */
#include "views/vectors3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "actions/imagetrace.h"
#include "actions/simstart.h"
#include "base/floattext.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "geometry/simplify.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/lines3d.h"
#include "views/renderer3d.h"
#include "views/toolpathdisplay.h"
#include "views/view3dresources.h"
#include "views/viewdrawing2d.h"

namespace mirsel {

namespace {

constexpr double kFlattenTol = 0.02;
constexpr Rgba8 kSelected{0xE0, 0x31, 0x9A, 255};
constexpr Rgba8 kAvoidRed{224, 30, 30, 255};
constexpr Rgba8 kDarkOnBlack{0xDD, 0xDD, 0xDD, 255};
constexpr Rgba8 kImageOutline{224, 48, 154, 255};
constexpr Rgba8 kTraced{47, 168, 75, 255};
// A dash of 3 and a gap of 2 make up the period of 5.
constexpr double kDash = 3.0, kDashPeriod = 5.0;

// A Color as bytes: each component clamped to 0..1, times 255, truncated; alpha 255.
Rgba8 clampedBytes(double r, double g, double b) {
  // clamp lets NaN through, and converting NaN to an integer is undefined, so it becomes 0 first.
  // Truncation turns 0.5 into 127.
  auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0) * 255); };
  return {byte(r), byte(g), byte(b), 255};
}

// In the active sheet and, in a double-sided job, on the active side.
bool onShownSheet(const DocumentData& doc, const DocObjectData& o) {
  return o.sheet == doc.activeSheet && (!doc.job.doubleSided || o.side == doc.activeSide);
}

// Also hands back the layer, which may be null: an object without one is kept and gets the theme's
// text colour. Bitmaps are left to drawImages3D.
bool keptObject(const DocumentData& doc, const DocObjectData& o, Layer& layer) {
  if (o.kind == ObjKind::bitmap || !onShownSheet(doc, o)) return false;
  layer = layerById(doc, o.layer);
  return !(layer && !layer->visible);
}

Rgba8 objectColour(const AppContext& app, const DocObjectData& o, const Layer& layer) {
  if (o.selected) return kSelected;
  if (!layer) {
    const Color t = app.ui ? app.ui->theme.text : lightTheme().text;
    return clampedBytes(t.r, t.g, t.b);
  }
  const auto& c = layer->color;
  // A dark layer would vanish against the dark backdrop.
  if (app.settings.darkTheme && c[0] < 0.2f && c[1] < 0.2f && c[2] < 0.2f) return kDarkOnBlack;
  // All three components must be under 0.2 for the swap above, so a dark blue of 0.1, 0.1, 0.5
  // keeps its own colour.
  return clampedBytes(c[0], c[1], c[2]);
}

// Half a cell of the running stock simulation, but at least 0.05: a cell of 0.4 lifts by 0.2, one
// of 0.06 by 0.05. Without a simulation it is 0.05.
double avoidLift(AppContext& app) {
  StockSim* sim = simStartOf(app).stockSim.get();
  if (sim == nullptr) return 0.05;
  const double half = 0.5 * sim->cell;
  return std::isnan(half) ? 0.05 : std::max(half, 0.05);
}

void hatchAvoidAreas3D(LineBatch& batch, const Job& job, const std::vector<Path>& paths,
                       const std::vector<bool>& flags, double z, Rgba8 colour) {
  Polygons region;
  // Paths and flags pair up by index, and a path without a flag is not hatched.
  for (size_t k = 0; k < paths.size() && k < flags.size(); ++k) {
    if (!flags[k] || !paths[k].closed) continue;  // only closed outlines enclose an area
    Polyline flat = flattenPath(paths[k], kFlattenTol);
    if (flat.size() > 2) region.push_back(std::move(flat));
  }
  if (region.empty()) return;
  // A hundredth of the longer job side, kept within 2 to 10: 600 x 400 gives 6, 100 x 80 gives 2
  // and 2000 x 500 gives 10.
  const double spacing = std::clamp(std::max(job.width, job.height) / 100, 2.0, 10.0);
  for (const auto& [a, b] : hatchSegments(region, spacing, std::numbers::pi / 4, 0, 0, Bounds{}, 4000))
    addLineSegment(batch, {a.x, a.y, z}, {b.x, b.y, z}, colour);
}

// Draws one path either dashed at za in ca, when it is flagged to avoid, or solid at zt in c. With
// avoidOnly the solid ones are left out.
void addOutline(LineBatch& batch, const Path& path, bool dashed, bool avoidOnly, double zt, double za, Rgba8 c,
                Rgba8 ca) {
  std::vector<Vec2> points = flattenPath(path, kFlattenTol);
  if (points.size() < 2) return;
  if (dashed) {
    // The closing edge joins the point list so that the dash pattern runs on through it; if the
    // ends already coincide, the zero-length edge is skipped later.
    if (path.closed) points.push_back(points.front());
    addDashedLine3D(batch, points, za, ca);
    return;
  }
  if (avoidOnly) return;
  for (size_t i = 1; i < points.size(); ++i)
    addLineSegment(batch, {points[i - 1].x, points[i - 1].y, zt}, {points[i].x, points[i].y, zt}, c);
  const Vec2 last = lastPathPoint(points, points.size());
  // Flattening may already end on the first point, in which case no closing segment is needed.
  if (path.closed && length(last - points.front()) > 1e-6)
    addLineSegment(batch, {last.x, last.y, zt}, {points.front().x, points.front().y, zt}, c);
}

}  // namespace

// Components must lie in 0..1: unlike clampedBytes this does no clamping, and a value too large
// for a byte has no defined conversion.
Rgba8 colorBytes(double r, double g, double b) {
  return {static_cast<uint8_t>(r * 255), static_cast<uint8_t>(g * 255), static_cast<uint8_t>(b * 255), 255};
}

// A count of 0 is treated as 1, so points must hold at least one element and count must not exceed
// its size.
Vec2 lastPathPoint(const std::vector<Vec2>& points, size_t count) { return points[std::max<size_t>(count, 1) - 1]; }

void addDashedLine3D(LineBatch& batch, const std::vector<Vec2>& points, double z, Rgba8 colour) {
  // The phase carries over from one segment to the next, so dashes bend round corners. With two
  // segments of length 4, the first holds a dash of 3 and a gap of 1, the second the remaining gap
  // of 1 and a full dash of 3.
  double phase = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const Vec2 a = points[i - 1], b = points[i];
    const double len = length(b - a);
    if (!(len > 0)) continue;
    double t = 0;
    while (t < len) {
      const bool drawn = phase < kDash;
      // Each run stops at the end of the dash or gap, or at the end of the segment, whichever
      // comes first.
      const double run = std::min((drawn ? kDash : kDashPeriod) - phase, len - t);
      if (drawn && run > 0) {
        const Vec2 p = a + (b - a) * (t / len), q = a + (b - a) * ((t + run) / len);
        addLineSegment(batch, {p.x, p.y, z}, {q.x, q.y, z}, colour);
      }
      t += run;
      phase += run;
      // The slack absorbs rounding: a phase a hair under 5 would otherwise add a sliver of gap.
      if (phase >= kDashPeriod - 1e-9) phase = 0;
    }
  }
}

void buildVectorLines3D(AppContext& app, LineBatchRef& slot, bool avoidOnly) {
  if (!slot) slot = newLineBatch();
  LineBatch& batch = *slot;
  clearLineBatch(batch);
  const DocumentData& doc = *app.document;
  const double zt = jobStockTopZ(doc.job);
  // Only the avoid-only batch is lifted; in the full one, dashes and hatching lie level with the
  // other lines.
  const double za = avoidOnly ? zt + avoidLift(app) : zt;
  for (const DocObject& object : doc.objects) {
    if (!object) continue;
    const DocObjectData& o = *object;
    Layer layer;
    if (!keptObject(doc, o, layer)) continue;
    const bool avoids = hasAvoid(o);
    if (avoidOnly && !avoids) continue;
    const Rgba8 c = objectColour(app, o, layer);
    // Selection shows through the avoid marking: a selected object's dashes and hatching take the
    // selection colour instead of red.
    const Rgba8 ca = o.selected ? c : kAvoidRed;
    const std::vector<Path> paths = objectPaths(o);
    const std::vector<bool> flags = avoids ? objectPathAvoidFlags(o, false) : std::vector<bool>{};
    if (!flags.empty()) hatchAvoidAreas3D(batch, doc.job, paths, flags, za, ca);
    for (size_t k = 0; k < paths.size(); ++k) {
      const bool flagged = k < flags.size() && flags[k];
      addOutline(batch, paths[k], flagged, avoidOnly, zt, za, c, ca);
    }
  }
}

std::string vectorLinesKey(const AppContext& app) {
  const DocumentData& doc = *app.document;
  // Job size is part of the key because it sets the hatch spacing, and the theme because it can
  // change an object's colour. Hidden layers need no entry, as their objects drop out of the loop.
  std::string key = formatFloat(jobStockTopZ(doc.job)) + "|" + formatFloat(doc.job.width) + "x" +
                    formatFloat(doc.job.height) + "|" + std::to_string(doc.activeSide) + "|" +
                    std::to_string(doc.activeSheet) + "|" + (app.settings.darkTheme ? "d" : "l") + "|";
  for (const DocObject& object : doc.objects) {
    if (!object) continue;
    const DocObjectData& o = *object;
    Layer layer;
    if (!keptObject(doc, o, layer)) continue;
    key += std::to_string(o.id) + (o.selected ? "s" : "n") + (hasAvoid(o) ? "a" : "-");
    if (layer) {
      for (float v : layer->color) key += "," + formatFloat(v);
    }
    // pathHash holds only within one run, so the key must not be stored beyond it.
    for (const Path& p : objectPaths(o)) key += ":" + std::to_string(pathHash(p));
    key += ";";
  }
  return key;
}

double imageAlpha3D(const AppContext& app) {
  const TraceState* trace = shownTrace(app);
  const bool dim = trace && trace->dimImage;
  // Both conditions are needed for 0.25: the trace form is open and its state asks for a dimmed
  // image.
  return app.formKind == FormKind::traceBitmap && dim ? 0.25 : 0.6;
}

void drawImages3D(AppContext& app) {
  View3DResources* res = view3DResources();
  if (res == nullptr || !app.renderer3d) return;
  const DocumentData& doc = *app.document;
  const double z = jobStockTopZ(doc.job);
  clearLineBatch(*res->spindleLine);  // shared with the frame's spindle line, drawn later
  for (const DocObject& object : doc.objects) {
    if (!object) continue;
    const DocObjectData& o = *object;
    if (o.kind != ObjKind::bitmap || !o.bitmap || !onShownSheet(doc, o)) continue;
    const Layer layer = layerById(doc, o.layer);
    if (layer && !layer->visible) continue;
    const Bounds box = bitmapBox(o);
    drawTexturedQuad(*app.renderer3d, bitmapTexture(app, o.bitmap), box.minX, box.minY, box.maxX, box.maxY, z,
                     imageAlpha3D(app), 5e-6);
    if (!o.selected) continue;
    const Vec3 corners[4] = {{box.minX, box.minY, z}, {box.maxX, box.minY, z}, {box.maxX, box.maxY, z},
                             {box.minX, box.maxY, z}};
    // Outlines are only collected here and drawn together once every image has been drawn.
    for (int i = 0; i < 4; ++i) addLineSegment(*res->spindleLine, corners[i], corners[(i + 1) % 4], kImageOutline);
  }
  if (lineVertexCount(*res->spindleLine) > 0)
    drawLineBatch(*app.renderer3d, *res->spindleLine, true, 1.5, false, 0, 1e-5, LineSurfaces{});
}

bool updateTraceLines(const AppContext& app, LineBatch& batch, std::string& key) {
  const TraceState* trace = shownTrace(app);
  // Gives the reference below something lasting to bind to when there is no trace, so the preview
  // paths are never copied.
  static const std::vector<Path> none;
  const std::vector<Path>& paths = trace ? trace->preview : none;
  const double z = jobStockTopZ(app.document->job);
  // The key always contains colons, so an empty one from the caller never matches and the first
  // call fills the batch. When the trace goes away the key changes and the old lines are cleared.
  const std::string newKey =
      (trace ? trace->shownKey : std::string()) + ":" + std::to_string(paths.size()) + ":" + formatFloat(z);
  if (newKey == key) return false;
  key = newKey;
  clearLineBatch(batch);
  for (const Path& path : paths) {
    std::vector<Vec2> points = flattenPath(path, kFlattenTol);
    if (points.size() < 2) continue;
    if (path.closed && length(points.back() - points.front()) > 1e-6) points.push_back(points.front());
    for (size_t i = 1; i < points.size(); ++i)
      addLineSegment(batch, {points[i - 1].x, points[i - 1].y, z}, {points[i].x, points[i].y, z}, kTraced);
  }
  return true;
}

void drawTracePreview3D(AppContext& app) {
  View3DResources* res = view3DResources();
  if (res == nullptr || !app.renderer3d) return;
  if (!res->traceLines) res->traceLines = newLineBatch();
  // The return value is not needed, since the batch is drawn on every call, refilled or not.
  updateTraceLines(app, *res->traceLines, res->traceKey);
  if (lineVertexCount(*res->traceLines) > 0)
    drawLineBatch(*app.renderer3d, *res->traceLines, true, 1.6, false, 0, 1e-5, LineSurfaces{});
}

}  // namespace mirsel
