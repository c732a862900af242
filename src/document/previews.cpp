// The preview pictures: a fitted mapping, then fills in a fixed drawing order.
#include "document/previews.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "codecs/png.h"
#include "document/objects.h"
#include "geometry/stroke.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr RasterColor kInk{0.16, 0.17, 0.19};
// The light falls from the upper left and above; the normaliser makes a level surface shade 1.
constexpr double kLight[3] = {-0.451129236405377, 0.5513801778287941, 0.7017565899639197};
constexpr double kShadeNorm = 0.7912296129747437;

RasterColor scaled(const RasterColor& c, double k) { return {c[0] * k, c[1] * k, c[2] * k}; }

bool objectVisible(const DocumentData& doc, const DocObjectData& obj) {
  const Layer layer = layerById(doc, obj.layer);
  return !layer || layer->visible;
}

// Filters by the sheet and side passed in, not by the document's active ones, and keeps the
// drawing order.
std::vector<DocObject> chosenObjects(const DocumentData& doc, int32_t sheet, int32_t side) {
  std::vector<DocObject> out;
  for (const DocObject& obj : doc.objects) {
    if (obj && obj->side == side && obj->sheet == sheet && objectVisible(doc, *obj)) out.push_back(obj);
  }
  return out;
}

// The box grown by the bounds of every object that has any.
Bounds withObjects(Bounds box, const std::vector<DocObject>& objects) {
  // box may itself be empty, as in clipThumbnail; the result then is just the bounds of the
  // objects.
  const Bounds b = objectsBounds(objects);
  if (isEmpty(b)) return box;
  extend(box, {b.minX, b.minY});
  extend(box, {b.maxX, b.maxY});
  return box;
}

// The share of pixel span [p, p + 1) that lo..hi covers.
double share(double p, double lo, double hi) {
  // With p = 3, lo = 3.25 and hi = 10 the share is 0.75; a span outside the range gives 0 through
  // the clamp.
  return std::clamp(std::min(hi, p + 1) - std::max(p, lo), 0.0, 1.0);
}

// The material colour at design point (x, y), lit by the relief's slope there.
RasterColor shadedColor(const HeightGrid& grid, const RasterColor& material, double x, double y, double p) {
  // Heights are taken one pixel width to either side, so the slope fits the resolution of the
  // picture.
  const double hE = sampleGrid(grid, x + p, y), hW = sampleGrid(grid, x - p, y);
  const double hN = sampleGrid(grid, x, y + p), hS = sampleGrid(grid, x, y - p);
  // The factor 1.5 exaggerates the relief: a rise of 1 per unit is lit like a rise of 1.5.
  const double nx = -(hE - hW) / (2 * p) * 1.5, ny = -(hN - hS) / (2 * p) * 1.5;
  const double len = std::sqrt(nx * nx + ny * ny + 1);
  double d = 0;
  if (len > 1e-9) d = (nx * kLight[0] + ny * kLight[1] + kLight[2]) / len;
  // On level ground d is about 0.7018, so 0.7 * 0.7018 + 0.3 equals the normaliser and the shade
  // is 1. A slope turned away from the light keeps 0.3 / 0.7912, about 0.38. Slopes facing the
  // light exceed 1, hence the clamp below.
  const double shade = (0.7 * std::max(d, 0.0) + 0.3) / kShadeNorm;
  RasterColor c;
  for (size_t i = 0; i < 3; ++i) c[i] = std::clamp(material[i] * shade, 0.0, 1.0);
  return c;
}

void drawStock(RasterCanvas& canvas, const PictureMapping& m, const Bounds& stock, const HeightGrid* grid,
               const RasterColor& material) {
  const double left = (stock.minX - m.minX) * m.scale + m.x0, right = (stock.maxX - m.minX) * m.scale + m.x0;
  // Pixel rows count downwards while design y grows upwards, so the stock's maxY gives the top
  // edge.
  const double top = m.yTop - (stock.maxY - m.minY) * m.scale, bottom = m.yTop - (stock.minY - m.minY) * m.scale;
  const double p = 1 / m.scale;
  const auto [gmin, gmax] = grid ? gridRect(*grid) : std::pair<Vec2, Vec2>{};
  const int32_t S = canvas.size;
  // The range is widened to whole pixels and then clipped to the canvas, so the pixel index below
  // stays in bounds.
  const double r0 = std::max(std::floor(top), 0.0), r1 = std::min(std::ceil(bottom), static_cast<double>(S));
  const double c0 = std::max(std::floor(left), 0.0), c1 = std::min(std::ceil(right), static_cast<double>(S));
  // Written as a negated test so that NaN edges also return here, before the casts to integers.
  if (!(r0 < r1 && c0 < c1)) return;
  for (int32_t r = static_cast<int32_t>(r0); r < static_cast<int32_t>(r1); ++r) {
    const double rowShare = share(r, top, bottom);
    for (int32_t c = static_cast<int32_t>(c0); c < static_cast<int32_t>(c1); ++c) {
      RasterColor color = material;
      if (grid) {
        // Maps the pixel's centre back to design coordinates, the reverse of the edge formulas
        // above.
        const double x = (c + 0.5 - m.x0) / m.scale + m.minX, y = (m.yTop - (r + 0.5)) / m.scale + m.minY;
        // Pixels outside the grid's rectangle keep the plain material colour.
        if (x >= gmin.x && x <= gmax.x && y >= gmin.y && y <= gmax.y) color = shadedColor(*grid, material, x, y, p);
      }
      // Partly covered pixels blend by area: half a row times half a column gives 0.25, which
      // makes the stock's edges smooth.
      blendPixel(color, int64_t{r} * S + c, canvas, rowShare * share(c, left, right));
    }
  }
  // The darker edge line is filled after the surface, so it lies on top of it.
  const Polyline corners{{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  fillRings(canvas, strokeOutline(corners, true, 1, "butt", "miter"), scaled(material, 0.55), 0.8, false);
}

const HeightGrid* reliefGrid(Relief* relief, bool refresh) {
  if (!relief || relief->components.empty()) return nullptr;
  // Without refresh an existing composite is used even when dirty, and a missing one means no
  // relief. With refresh the relief itself is changed, which is why it comes as a non-const
  // pointer. The returned grid still belongs to the relief.
  if (refresh && (!relief->composite || relief->dirty)) updateComposite(*relief);
  const HeightGrid* grid = relief->composite.get();
  // A grid without cells has no heights to sample.
  if (!grid || grid->w < 1 || grid->h < 1 || grid->data.size() < static_cast<size_t>(int64_t{grid->w} * grid->h)) {
    return nullptr;
  }
  return grid;
}

void drawVectors(RasterCanvas& canvas, const PictureMapping& m, const DocumentData& doc,
                 const std::vector<DocObject>& objects, const RasterColor& material) {
  // A weighted brightness of the material, which decides below whether the lines need lightening.
  const double lum = 0.3 * material[0] + 0.59 * material[1] + 0.11 * material[2];
  // Lines grow with the picture: size 400 gives 2 pixels, and sizes up to 200 give 1.
  const double width = std::max(1.0, canvas.size / 200.0);
  for (const DocObject& obj : objects) {
    if (obj->kind == ObjKind::bitmap) continue;
    RasterColor color = layerColor(doc, *obj);
    // On dark material each channel is squeezed into 0.7 to 1, so a black layer is drawn light
    // grey.
    if (lum < 0.4) color = {color[0] * 0.3 + 0.7, color[1] * 0.3 + 0.7, color[2] * 0.3 + 0.7};
    Polygons rings;
    for (const Path& path : objectPaths(*obj)) {
      const Polyline pts = pathToPixels(m, path);
      if (pts.size() < 2) continue;
      Polygons stroke = strokeOutline(pts, path.closed, width, "butt", "bevel");
      for (Polyline& ring : stroke) rings.push_back(std::move(ring));
    }
    fillRings(canvas, rings, color, 0.95, false);
  }
}

// The slice of one tool's side view between two outline points, mirrored about the slot's centre.
Polyline toolSlice(Vec2 a, Vec2 b, double Lc, double s, double k, double H, double S) {
  // Heights count up from y = 0, so H - y turns the tool over and puts its top at 0.2 of the
  // picture. k widens x only. The points run from a to b and back along the mirrored side, so the
  // ring does not cross itself.
  auto at = [&](double x, double y) { return Vec2{x * S, y * S}; };
  return {at(Lc + a.x * s * k, 0.2 + (H - a.y) * s), at(Lc + b.x * s * k, 0.2 + (H - b.y) * s),
          at(Lc - b.x * s * k, 0.2 + (H - b.y) * s), at(Lc - a.x * s * k, 0.2 + (H - a.y) * s)};
}

// L is the slot's width and Lc its centre, both as fractions of the picture.
void drawToolPreviews(RasterCanvas& canvas, const ToolData& tool, double L, double Lc) {
  std::vector<Vec2> outline = toolOutline(tool, 16);
  if (outline.size() < 2) return;
  double R = 0, H = 0;
  for (const Vec2& p : outline) R = std::max(R, p.x), H = std::max(H, p.y);
  if (!(R > 0) || !(H > 0)) return;
  // E is the height up to which the tool counts as cutting: the form profile, else the flute
  // length, else the whole outline.
  double E = H;
  if (tool.kind == ToolKind::formTool && hasFormProfile(tool)) {
    E = profileHeight(tool);
  } else if (tool.fluteLength > 0) {
    E = tool.fluteLength;
  }
  // A long tool is cut short above its cutting part so the cutter stays large enough to read.
  const double cap = std::min({H, 9 * R, std::max(tool.neckLength, 0.0) + E + std::max(3 * R, 1.2 * E)});
  // With R 3, H 100, no neck and E 20 the cap is min(100, 27, 44) = 27. Points above it are pulled
  // down to it.
  if (H > cap + 1e-9) {
    for (Vec2& p : outline) p.y = std::min(p.y, cap);
    H = cap;
  }
  // One scale for both axes: the tool fills at most 0.7 of the picture's height and 0.78 of its
  // slot's width.
  const double s = std::min(0.7 / H, 0.78 * L / (2 * R));
  // Widens thin tools, never narrows. With L 0.16 the least width is 0.03, so a tool that would be
  // 0.01 wide gets k = 3.
  const double k = std::max(1.0, std::min(0.22 * L, 0.03) / (s * 2 * R));
  // A slice counts as cutting only when its higher end is within E; one that crosses E goes to the
  // paler upper part.
  Polygons upper, cutting;
  for (size_t i = 0; i + 1 < outline.size(); ++i) {
    const Vec2 a = outline[i], b = outline[i + 1];
    Polyline slice = toolSlice(a, b, Lc, s, k, H, canvas.size);
    (E + 1e-9 >= std::max(a.y, b.y) ? cutting : upper).push_back(std::move(slice));
  }
  fillRings(canvas, upper, kInk, 0.5, false);
  fillRings(canvas, cutting, kInk, 1, false);
}

}  // namespace

RasterColor layerColor(const DocumentData& doc, const DocObjectData& obj) {
  const Layer layer = layerById(doc, obj.layer);
  // An object whose layer is not found is drawn nearly black.
  if (!layer) return {0.1, 0.1, 0.1};
  return {layer->color[0], layer->color[1], layer->color[2]};
}

Image projectPreview(const DocumentData& doc, Relief* relief, const RasterColor& material, int32_t size,
                     bool refresh, int32_t sheet, int32_t side) {
  RasterCanvas canvas = newRasterCanvas(size);
  const std::vector<DocObject> objects = chosenObjects(doc, sheet, side);
  const Bounds stock = stockRect(doc.job);
  // The frame covers the stock and the chosen objects, so objects lying beside the stock still fit
  // into the picture.
  const Bounds box = withObjects(stock, objects);
  const PictureMapping m = fitMapping(box, size, std::max(2.0, 0.03 * size));
  drawStock(canvas, m, stock, reliefGrid(relief, refresh), material);
  // Bitmaps go above the stock and all lines come later, so a picture does not cover a path that
  // precedes it in the drawing order.
  for (const DocObject& obj : objects) {
    if (obj->kind == ObjKind::bitmap) drawBitmapObject(canvas, m, *obj, 0.85);
  }
  drawVectors(canvas, m, doc, objects, material);
  return canvasToImage(canvas);
}

Image clipThumbnail(const std::vector<DocObject>& objects, int32_t size) {
  RasterCanvas canvas = newRasterCanvas(size);
  const Bounds box = withObjects({}, objects);
  // Nothing here has bounds to fit a mapping to, so the fresh canvas is returned.
  if (isEmpty(box)) return canvasToImage(canvas);
  const PictureMapping m = fitMapping(box, size, std::max(2.0, 0.04 * size));
  for (const DocObject& obj : objects) {
    if (obj && obj->kind == ObjKind::bitmap) drawBitmapObject(canvas, m, *obj, 1);
  }
  const double width = std::max(1.2, size / 160.0);
  Polygons shapes, lines;
  for (const DocObject& obj : objects) {
    if (!obj) continue;
    for (const Path& path : objectPaths(*obj)) {
      Polyline pts = pathToPixels(m, path);
      if (pts.size() < 2) continue;
      // Closed paths with at least three points are filled as areas; the rest become strokes,
      // since two points enclose nothing.
      if (path.closed && pts.size() > 2) {
        shapes.push_back(std::move(pts));
        continue;
      }
      for (Polyline& ring : strokeOutline(pts, false, width, "butt", "bevel")) lines.push_back(std::move(ring));
    }
  }
  fillRings(canvas, shapes, kInk, 1, true);
  fillRings(canvas, lines, kInk, 1, false);
  return canvasToImage(canvas);
}

// Builds a rounded bar of 28 points, seven for each corner at steps of 15 degrees. As fractions of
// the picture it spans x 0.1 to 0.9 and y 0.12 to 0.21, so the tool tops at 0.2 overlap it
// slightly.
Polyline toolRackBar(int32_t size) {
  struct Corner {
    double cx, cy, start;
  };
  static constexpr Corner kCorners[4] = {{0.875, 0.145, -90}, {0.875, 0.185, 0}, {0.125, 0.185, 90}, {0.125, 0.145, 180}};
  Polyline ring;
  for (const Corner& c : kCorners) {
    for (int k = 0; k < 7; ++k) {
      const double a = (c.start + 15.0 * k) * std::numbers::pi / 180;
      ring.push_back({(c.cx + 0.025 * std::cos(a)) * size, (c.cy + 0.025 * std::sin(a)) * size});
    }
  }
  return ring;
}

Image toolsPicture(const std::vector<Tool>& tools, int32_t size) {
  RasterCanvas canvas = newRasterCanvas(size);
  fillRings(canvas, {toolRackBar(size)}, kInk, 1, false);
  std::vector<Tool> chosen = pickToolsForPicture(tools);
  // A list without usable tools still gives a picture, drawn with three sample tools.
  if (chosen.empty()) {
    chosen = {newTool("End Mill", ToolKind::endMill, 6), newTool("Ball Nose", ToolKind::ballNose, 6), newTool("V-Bit", ToolKind::vBit, 12)};
  }
  // The slots share the width of the bar: five tools get 0.16 each, with centres at 0.18, 0.34 and
  // so on up to 0.82.
  const double L = 0.8 / static_cast<double>(chosen.size());
  for (size_t i = 0; i < chosen.size(); ++i) drawToolPreviews(canvas, *chosen[i], L, (i + 0.5) * L + 0.1);
  return canvasToImage(canvas);
}

std::string toolsPicturePng(const std::vector<Tool>& tools) { return encodePng(toolsPicture(tools, 256), true); }

// Chooses at most five tools in two passes: first one of each kind by the fixed ranking, then
// further ones in rounds. Four end mills and two drills give three end mills and both drills.
std::vector<Tool> pickToolsForPicture(const std::vector<Tool>& tools) {
  constexpr size_t kMost = 5;
  // Groups of list positions by kind, in the order each kind first appears.
  std::vector<std::vector<size_t>> groups;
  std::vector<ToolKind> groupKinds;
  for (size_t i = 0; i < tools.size(); ++i) {
    if (!tools[i]) continue;
    const auto it = std::find(groupKinds.begin(), groupKinds.end(), tools[i]->kind);
    if (it == groupKinds.end()) {
      groupKinds.push_back(tools[i]->kind);
      groups.push_back({i});
    } else {
      groups[static_cast<size_t>(it - groupKinds.begin())].push_back(i);
    }
  }
  // Counts the tools used from each group, which is also the index of the group's next unused
  // tool.
  std::vector<size_t> taken(groups.size(), 0);
  std::vector<size_t> chosen;
  static constexpr ToolKind kOrder[] = {ToolKind::endMill, ToolKind::ballNose, ToolKind::formTool, ToolKind::vBit, ToolKind::taperedBallNose,
                                        ToolKind::engraving, ToolKind::radiusedEndMill, ToolKind::drill, ToolKind::laser};
  for (ToolKind kind : kOrder) {
    if (chosen.size() >= kMost) break;
    const auto it = std::find(groupKinds.begin(), groupKinds.end(), kind);
    if (it == groupKinds.end()) continue;
    const size_t g = static_cast<size_t>(it - groupKinds.begin());
    chosen.push_back(groups[g][0]);
    taken[g] = 1;
  }
  bool more = true;
  // Each round takes up to one more tool from each kind, including kinds the ranking lacks. A
  // round that adds nothing ends the loop when there are fewer than five tools.
  while (chosen.size() < kMost && more) {
    more = false;
    for (size_t g = 0; g < groups.size() && chosen.size() < kMost; ++g) {
      if (taken[g] >= groups[g].size()) continue;
      chosen.push_back(groups[g][taken[g]++]);
      more = true;
    }
  }
  // The positions are sorted so the picture shows the tools in list order, not in the order they
  // were chosen.
  std::sort(chosen.begin(), chosen.end());
  std::vector<Tool> out;
  for (size_t i : chosen) out.push_back(tools[i]);
  return out;
}

}  // namespace mirsel
