/*
 * Draws a sheet to scale by collecting the extent of all that is to be shown, fitting that extent
 * into a box, and sending each job coordinate through the resulting LayoutMap. Later layers cover
 * earlier ones: stock, component pictures, vectors, then toolpaths and the origin cross. Toolpaths
 * appear either as the outline of the area they cut or as runs of cutting moves, thinned when very
 * long. Component pictures are costly to render and are kept in the app's print state between
 * drawings.
 */
#include "print/layoutdrawing.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "codecs/bitmap.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/polyline.h"
#include "pdf/pdfimage.h"
#include "print/pageflow.h"
#include "print/printstate.h"
#include "print/sheetsides.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "views/componentimages.h"

namespace mirsel {

namespace {

// fitInto and drawLayout both take this strip off the box height; they must use the same value or
// the drawing runs into the caption.
constexpr double kCaptionStrip = 7.5;
constexpr PdfColor kStockFill{0.97, 0.95, 0.9};
constexpr PdfColor kVectorColor{0.35, 0.38, 0.42};
constexpr PdfColor kXTickColor{0.85, 0.15, 0.15};
constexpr PdfColor kYTickColor{0.15, 0.65, 0.25};
constexpr size_t kThinFrom = 40000;
constexpr size_t kThinPoints = 20000;
constexpr int32_t kComponentPictureSide = 768;

void takeIn(Bounds& b, double x, double y) {
  b.minX = std::min(b.minX, x);
  b.minY = std::min(b.minY, y);
  b.maxX = std::max(b.maxX, x);
  b.maxY = std::max(b.maxY, y);
}

// The comparisons are written negated so that a bound that is not a number also counts as
// degenerate, as every comparison with it is false.
bool degenerate(const Bounds& b) {
  return !(b.minX <= b.maxX) || !(b.maxX - b.minX > 0) || !(b.minY <= b.maxY) || !(b.maxY - b.minY > 0);
}

// The drawing's extent: the stock, the components, and the cut boxes when toolpaths are shown.
Bounds layoutExtent(const Job& job, const Relief* relief, const std::vector<ComponentPtr>& components,
                    const std::vector<Toolpath>& toolpaths, bool showToolpaths) {
  Bounds extent = stockRect(job);
  if (showToolpaths) {
    for (const Toolpath& tp : toolpaths) {
      Bounds3 cut = cutBounds(*tp);
      // Bounds with min above max hold no cut; taking them in would stretch the extent with
      // meaningless values.
      if (cut.min.x > cut.max.x) continue;
      takeIn(extent, cut.min.x, cut.min.y);
      takeIn(extent, cut.max.x, cut.max.y);
    }
  }
  // A component's rectangle depends on the relief, so without one the components do not widen the
  // extent.
  if (relief) {
    for (const ComponentPtr& c : components) {
      Bounds b = componentBounds(*relief, *c);
      if (b.maxX >= b.minX && b.minY <= b.maxY) {
        takeIn(extent, b.minX, b.minY);
        takeIn(extent, b.maxX, b.maxY);
      }
    }
  }
  return extent;
}

// Keeps 5 free on each side and uses the smaller of the two scales. An extent of 600 x 400 in a
// box of 190 x 107.5 leaves an area 100 high: 180/600 = 0.3 across and 90/400 = 0.225 down, so the
// scale is 0.225, and the drawing, 135 wide, starts 27.5 from the left and 5 from the top. The
// extent must have a width and height above zero, which drawLayout checks first.
LayoutMap fitInto(const Bounds& extent, const Rect& box) {
  const double area = box.h - kCaptionStrip;
  const double w = extent.maxX - extent.minX;
  const double h = extent.maxY - extent.minY;
  const double byX = (box.w - 10) / w;
  const double byY = (area - 10) / h;
  LayoutMap map;
  map.minX = extent.minX;
  map.minY = extent.minY;
  map.maxX = extent.maxX;
  map.maxY = extent.maxY;
  map.scale = std::isnan(byY) ? byX : std::min(byX, byY);
  map.left = box.x + (box.w - w * map.scale) / 2;
  map.top = box.y + (area - h * map.scale) / 2;
  return map;
}

void drawStock(PdfDoc& doc, int32_t page, const LayoutMap& map, const Bounds& stock) {
  // The job's largest y is the top on the page, so minX with maxY is the upper left corner and the
  // width and height below come out positive.
  Vec2 a = toPage(map, stock.minX, stock.maxY);
  Vec2 b = toPage(map, stock.maxX, stock.minY);
  addRect(doc, page, a.x, a.y, b.x - a.x, b.y - a.y, true, kStockFill, 0);
  addRect(doc, page, a.x, a.y, b.x - a.x, b.y - a.y, false, inkColor, 0.3);
}

void drawVectors(const DocumentData& doc, PdfDoc& pdf, int32_t page, const LayoutMap& map, int32_t sheet,
                 int32_t side) {
  for (const DocObject& obj : doc.objects) {
    if (!obj || obj->kind == ObjKind::bitmap || obj->sheet != sheet) continue;
    // The side is compared only in double-sided jobs; otherwise objects of either side value are
    // drawn.
    if (doc.job.doubleSided && obj->side != side) continue;
    if (layerHidden(doc, obj->layer)) continue;
    for (const Path& path : objectPaths(*obj)) {
      // Curves become straight pieces within 0.1 in job units, before scaling.
      Polyline flat = flattenPath(path, 0.1);
      if (flat.size() < 2) continue;
      std::vector<Vec2> points;
      points.reserve(flat.size());
      for (const Vec2& p : flat) points.push_back(toPage(map, p.x, p.y));
      addPath(pdf, page, points, 0.15, kVectorColor, path.closed, false);
    }
  }
}

// Each component's picture over the rectangle it covers on the stock.
void drawComponentPictures(AppContext& app, PdfDoc& doc, int32_t page, const LayoutMap& map, const Relief* relief,
                           const std::vector<ComponentPtr>& components) {
  if (!relief) return;
  for (const ComponentPtr& c : components) {
    if (!c) continue;
    const PdfImagePtr picture = componentPdfImage(app, *c);
    if (!picture) continue;
    const Bounds b = componentBounds(*relief, *c);
    const Vec2 a = toPage(map, b.minX, b.maxY);
    const Vec2 z = toPage(map, b.maxX, b.minY);
    addImage(doc, page, picture, a.x, a.y, z.x - a.x, z.y - a.y);
  }
}

void drawAreaBox(PdfDoc& doc, int32_t page, const LayoutMap& map, const ToolpathData& tp, PdfColor color) {
  Bounds3 cut = cutBounds(tp);
  if (cut.min.x > cut.max.x) return;
  // The corners go round the box in order, and the remainder in the loop joins the last one back
  // to the first.
  const Vec2 corners[4] = {toPage(map, cut.min.x, cut.max.y), toPage(map, cut.max.x, cut.max.y),
                           toPage(map, cut.max.x, cut.min.y), toPage(map, cut.min.x, cut.min.y)};
  for (int i = 0; i < 4; ++i) {
    const Vec2& a = corners[i];
    const Vec2& b = corners[(i + 1) % 4];
    addLine(doc, page, a.x, a.y, b.x, b.y, 0.3, color, true);
  }
}

std::string jobCaption(const Job& job, size_t componentCount) {
  std::string text = formatJobLength(job, job.width, 1) + " x " + formatJobLength(job, job.height, 1) + " x " +
                     formatJobLength(job, job.thickness, 1) + "   datum: " + originText(job.origin) +
                     "   Z zero: " + zZeroText(job.zZero);
  if (componentCount > 0) text += "   3D models: " + std::to_string(componentCount);
  return text;
}

}  // namespace

Vec2 toPage(const LayoutMap& map, double x, double y) {
  // y is measured down from maxY: at a scale of 0.225 with maxY 400, y = 400 lands on map.top and
  // y = 0 lands 90 below it.
  return {map.left + map.scale * (x - map.minX), map.top + map.scale * (map.maxY - y)};
}

// The names must match exactly. An operation not listed here has its moves drawn one by one, which
// for a dense fill means very many lines.
bool drawnAsArea(const ToolpathData& toolpath) {
  const std::string& k = toolpath.opKind;
  return k == "Texture" || k == "Laser Fill" || k == "3D Roughing" || k == "3D Finishing" || k == "Laser Picture";
}

// Whole division, so 39999 moves give 1, 40000 give 2 and 100000 give 5.
size_t layoutStride(size_t moveCount) { return moveCount >= kThinFrom ? moveCount / kThinPoints : 1; }

// A rapid ends the current run and the next cutting move opens a new one. Rapid to A, cuts to B
// and C, then a rapid to D gives the single run A, B, C.
std::vector<std::vector<Vec2>> cuttingRuns(const ToolpathData& toolpath) {
  std::vector<Move> moves = linearMoves(toolpath, 0.05);
  const size_t stride = layoutStride(moves.size());
  std::vector<std::vector<Vec2>> runs;
  std::vector<Vec2> run;
  // A toolpath whose first move already cuts starts its line at the home position.
  Vec2 previous{toolpath.homeX, toolpath.homeY};
  for (size_t j = 0; j < moves.size(); ++j) {
    const Move& m = moves[j];
    if (m.kind == MoveKind::rapid) {
      // One point alone makes no line and is dropped. The clear that follows gives the moved-from
      // vector a known empty state.
      if (run.size() >= 2) runs.push_back(std::move(run));
      run.clear();
    } else {
      if (run.empty()) run.push_back(previous);
      // Thinning counts moves over the whole toolpath, not within a run, and the toolpath's last
      // move is kept whatever the stride.
      if (j % stride == 0 || j + 1 == moves.size()) run.push_back({m.x, m.y});
    }
    // Updated for rapids and for thinned points as well, so the next run starts at the true
    // position.
    previous = {m.x, m.y};
  }
  if (run.size() >= 2) runs.push_back(std::move(run));
  return runs;
}

PdfImagePtr componentPdfImage(AppContext& app, const Component& component) {
  const std::string key = componentImageKey(component);
  if (key.empty()) return nullptr;
  std::map<int32_t, ComponentPicture>& cache = printOf(app).componentImageCache;
  const auto found = cache.find(component.id);
  // The key stands for the component's present shape; a picture kept under the same id with
  // another key is rendered again and replaced, so each component holds one entry.
  if (found != cache.end() && found->second.key == key) return found->second.image;
  const Image pixels = readComponentImage(app, component, kComponentPictureSide);
  // A failed rendering is not remembered, so the next drawing tries again.
  if (!pixels || pixels->width <= 0 || pixels->height <= 0) return nullptr;
  const std::vector<uint8_t> rgba = toRgba(pixels);
  PdfImagePtr image = newPdfImage(pixels->width, pixels->height,
                                  std::string_view(reinterpret_cast<const char*>(rgba.data()), rgba.size()));
  cache[component.id] = {key, image};
  return image;
}

void drawLayout(AppContext& app, PageFlow& flow, int32_t sheet, int32_t side, const std::vector<Toolpath>& toolpaths,
                const Rect& box, bool showToolpaths, const std::string& caption) {
  if (!app.document) return;
  PdfDoc& doc = *flow.doc;
  const Job job = sheetJob(*app.document, sheet);
  ReliefPtr relief = reliefForSide(app, side);
  std::vector<ComponentPtr> components = sheetComponents(app, sheet, side);
  Bounds extent = layoutExtent(job, relief.get(), components, toolpaths, showToolpaths);
  // Checked before anything is drawn, since fitInto divides by the extent's width and height.
  if (degenerate(extent)) return;

  addRect(doc, flow.page, box.x, box.y, box.w, box.h, false, ruleColor, 0.25);
  const LayoutMap map = fitInto(extent, box);
  drawStock(doc, flow.page, map, stockRect(job));
  drawComponentPictures(app, doc, flow.page, map, relief.get(), components);
  drawVectors(*app.document, doc, flow.page, map, sheet, side);
  if (showToolpaths) {
    for (const Toolpath& tp : toolpaths) {
      PdfColor color{tp->color[0], tp->color[1], tp->color[2]};
      if (drawnAsArea(*tp)) {
        drawAreaBox(doc, flow.page, map, *tp, color);
        continue;
      }
      for (const std::vector<Vec2>& run : cuttingRuns(*tp)) {
        std::vector<Vec2> points;
        points.reserve(run.size());
        for (const Vec2& p : run) points.push_back(toPage(map, p.x, p.y));
        addPath(doc, flow.page, points, 0.12, color, false, false);
      }
    }
    // The origin cross is drawn only along with the toolpaths. Its arms are 3 long on the page,
    // whatever the scale.
    Vec2 o = toPage(map, 0, 0);
    addLine(doc, flow.page, o.x - 3, o.y, o.x + 3, o.y, 0.3, kXTickColor, false);
    addLine(doc, flow.page, o.x, o.y - 3, o.x, o.y + 3, 0.3, kYTickColor, false);
  }
  const double area = box.h - kCaptionStrip;
  addLine(doc, flow.page, box.x, box.y + area, box.x + box.w, box.y + area, 0.15, ruleColor, false);
  // A caption from the caller is fitted to the box width; the job's own caption is used as it is.
  std::string text = caption.empty() ? jobCaption(job, components.size())
                                     : fitText(doc, caption, box.w - 5, 7.5, PdfFace::regular);
  addText(doc, flow.page, box.x + 2.5, box.y + area + 5, text, 7.5, PdfFace::regular, mutedColor);
}

void layoutBlock(AppContext& app, PageFlow& flow, int32_t sheet, int32_t side, const std::vector<Toolpath>& toolpaths,
                 double height) {
  // The block and its gap of 4 move together to a new page when they do not fit. The box is built
  // only afterwards, because starting a page changes flow.y. A block taller than a page is still
  // drawn, on the new page.
  if (flow.y + 4 + height > flow.pageHeight - kPageBottomRoom) startPage(app, flow);
  drawLayout(app, flow, sheet, side, toolpaths, Rect{kPageMargin, flow.y, flow.pageWidth - 2 * kPageMargin, height},
             true, "");
  flow.y += 4 + height;
}

}  // namespace mirsel
