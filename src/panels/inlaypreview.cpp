/*
 * Paints a fit check result as a plan view and a section, using only fills, lines and the values
 * passed in, and keeps no state between calls. The plan view picks one scale that fits the region
 * into its rectangle and returns it with the horizontal offsets. The section needs that mapping,
 * so the plan view has to be drawn first; a zero scale leaves the section with just its frame.
 * Both place columns from the grid of the result's female part, which is what keeps them aligned.
 */
#include "panels/inlaypreview.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "geometry/polyline.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

const Color kInlayOutline = hexColor(0x7A5233, 1);
// Orange marks gaps in both pictures, full red appears only from above and light red only in the
// section.
const Color kInlayOrange = hexColor(0xF0A060, 1);
const Color kInlayRed = hexColor(0xE03131, 1);
const Color kInlayLightRed = hexColor(0xF2B8B8, 1);
const Color kInlayBoard = hexColor(0xE9D8B4, 1);
const Color kInlayMale = hexColor(0xA9764B, 1);
const Color kInlaySurface = hexColor(0xB8986A, 1);

void inlayFramedStrip(UiContext& ui, const Rect& rect) {
  fillRect(*ui.canvas, rect, ui.theme.controlBg);
  strokeRect(*ui.canvas, rect, 1, ui.theme.divider);
}

// An index past the end counts as unmarked, so an empty or short mask draws less instead of
// reading out of range.
bool marked(const std::vector<bool>& mask, size_t i) { return i < mask.size() && mask[i]; }

// The board-grid cells of a mask, as squares of side s centred on their mapped positions; runs of
// marked cells in a row become one rectangle when joined.
void fillMaskCells(Canvas& canvas, const DepthGrid& g, const std::vector<bool>& mask, const Color& color,
                   bool joinRuns, double scale, double x0, double y0, double minX, double minY) {
  // Cells are at least 2 pixels wide, so small ones stay visible: a 0.1 cell at 5 pixels per unit
  // would otherwise be half a pixel.
  const double s = std::max(g.cell * scale, 2.0);
  const auto sx = [&](int32_t col) { return x0 + (cellX(g, col) - minX) * scale; };
  for (int32_t row = 0; row < g.rows; ++row) {
    // Design y grows upwards and pixel y downwards, hence the subtraction.
    const double y = y0 - (cellY(g, row) - minY) * scale;
    for (int32_t col = 0; col < g.cols; ++col) {
      if (!marked(mask, size_t(row) * size_t(g.cols) + size_t(col))) continue;
      int32_t last = col;
      if (joinRuns)
        while (last + 1 < g.cols && marked(mask, size_t(row) * size_t(g.cols) + size_t(last + 1))) ++last;
      // Extends half a cell beyond the first and last centres: marked columns 3 to 5 give one
      // rectangle from sx(3) - s / 2 that is sx(5) - sx(3) + s wide.
      fillRect(canvas, {sx(col) - s / 2, y - s / 2, sx(last) - sx(col) + s, s}, color);
      // Moves past the run just drawn; without joining, last equals col and this changes nothing.
      col = last;
    }
  }
}

}  // namespace

std::string inlayFixedText(double v, int decimals) {
  if (std::abs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;  // never "-0.0"
  // Fixed notation of the largest double needs 309 digits before the point, so the buffer leaves
  // room for sign, point and many decimals. If the conversion still fails, the result is an empty
  // string.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ec == std::errc() ? r.ptr : buf);
}

InlayViewMapping drawInlayTopView(AppContext& app, const Rect& rect, const Polygons& region, double cutY,
                                  const InlayFitResult& result) {
  UiContext& ui = *app.ui;
  Canvas& canvas = *ui.canvas;
  inlayFramedStrip(ui, rect);
  if (region.empty()) return {};
  const Bounds b = polygonsBounds(region);
  // The floor keeps the divisions below finite for a region without width or height.
  const double width = std::max(b.maxX - b.minX, 1e-6), height = std::max(b.maxY - b.minY, 1e-6);
  const double pad = 10 * ui.scale;
  // The tighter direction decides. A 100 by 50 region in a 220 by 220 rectangle with padding 10
  // gets min(200 / 100, 200 / 50) = 2, and x0 then lies 10 pixels inside the left edge.
  const double scale = std::min((rect.w - 2 * pad) / width, (rect.h - 2 * pad) / height);
  const double x0 = rect.x + (rect.w - width * scale) / 2;
  // Pixel row of the region's lowest edge, from which the mapping counts upwards.
  const double y0 = rect.y + (rect.h + height * scale) / 2;
  const auto map = [&](Vec2 p) { return Vec2{x0 + (p.x - b.minX) * scale, y0 - (p.y - b.minY) * scale}; };
  for (const Polyline& ring : region) {
    std::vector<Vec2> pts;
    pts.reserve(ring.size());
    for (const Vec2& p : ring) pts.push_back(map(p));
    drawPolyline(canvas, pts, 1.5, kInlayOutline, true);
  }
  if (result.ok && result.gapCount > 0)
    fillMaskCells(canvas, result.female, result.gaps, kInlayOrange, true, scale, x0, y0, b.minX, b.minY);
  // Drawn after the gaps so that red stays on top where cells overlap.
  if (result.ok && result.interferenceCount > 0)
    fillMaskCells(canvas, result.female, result.interference, kInlayRed, false, scale, x0, y0, b.minX, b.minY);
  const double y = y0 - (cutY - b.minY) * scale;
  drawSegment(canvas, rect.x + 4 * ui.scale, y, rect.x + rect.w - 4 * ui.scale, y, 2, ui.theme.accent);
  // Returned even when the result is not ok, since the mapping depends on the region and rectangle
  // alone.
  return {scale, x0, b.minX};
}

void drawInlayCrossSection(AppContext& app, const Rect& rect, const InlayFitResult& result, int32_t row,
                           bool trueScale, const InlayViewMapping& mapping, double allowedGap) {
  UiContext& ui = *app.ui;
  Canvas& canvas = *ui.canvas;
  inlayFramedStrip(ui, rect);
  if (!result.ok || !(mapping.scale > 0)) return;
  const auto [board, male] = fitSection(result, row);
  if (board.empty()) return;
  const DepthGrid& g = result.female;
  const double scale = mapping.scale, cellPx = g.cell * scale;
  const auto colX = [&](size_t i) { return mapping.x0 + (g.x0 + double(i) * g.cell - mapping.minX) * scale; };
  // Starts as an impossible range, so first stays greater than last when no column falls inside
  // the rectangle.
  size_t first = board.size(), last = 0;
  for (size_t i = 0; i < board.size(); ++i) {
    const double x = colX(i);
    if (x + cellPx >= rect.x && x - cellPx <= rect.x + rect.w) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first > last) return;

  // Leaves 2 units below the deeper of sink and pocket and 3 above the backing. Depth 6, sink 5
  // and backing gap 2 give a range from -8 to 5, centred on -1.5.
  const double bottom = -2 - std::max(result.sink, result.depth);
  const double top = result.backingGap + 3;
  // True scale reuses the horizontal scale so slopes keep their angle; otherwise the range is
  // stretched to the rectangle's height less a margin.
  const double v = trueScale ? scale : (rect.h - 16 * ui.scale) / std::max(top - bottom, 1e-6);
  const double mid = (top + bottom) / 2;
  const auto zy = [&](double z) { return rect.y + rect.h / 2 - (z - mid) * v; };
  const double plotTop = rect.y, plotBottom = rect.y + rect.h;

  pushClip(canvas, rect);
  // The extra half pixel makes neighbouring columns overlap, which hides seams between them.
  const double colW = std::max(cellPx + 0.5, 1.0);
  for (size_t i = first; i <= last; ++i) {
    const double left = colX(i) - cellPx / 2;
    const double surface = board[i], under = male[i];
    const double ys = zy(surface);
    fillRect(canvas, {left, ys, colW, std::max(plotBottom - ys, 0.0)}, kInlayBoard);
    if (std::isfinite(under)) {
      const double yu = zy(under);
      fillRect(canvas, {left, plotTop, colW, std::max(yu - plotTop, 0.0)}, kInlayMale);
      // A gap is painted only where the board is cut below its surface and the male's underside
      // stays more than 0.001 above the floor.
      if (surface < -1e-6 && under - surface > 0.001) {
        // Capped at the surface, z = 0, so the colour does not spill above the board where the
        // male sits higher.
        const double gapTop = zy(std::min(under, 0.0));
        const Color c = allowedGap >= under - surface ? kInlayOrange : kInlayLightRed;
        fillRect(canvas, {left, gapTop, colW, std::max(ys - gapTop, 0.0)}, c);
      }
    } else if (surface < -1e-6) {
      const double y0 = zy(0);
      // With no male over this pocket column the gap has no upper limit, so only an infinite
      // allowance makes it orange.
      const Color c = std::isinf(allowedGap) && allowedGap > 0 ? kInlayOrange : kInlayLightRed;
      fillRect(canvas, {left, y0, colW, std::max(ys - y0, 0.0)}, c);
    }
  }
  std::vector<Vec2> surfaceLine;
  for (size_t i = first; i <= last; ++i) surfaceLine.push_back({colX(i), zy(board[i])});
  drawPolyline(canvas, surfaceLine, 1, kInlaySurface, false);
  std::vector<Vec2> maleLine;
  // Ends the current stretch of the male outline, so no line is drawn across columns without a
  // male; a single leftover point is dropped.
  const auto flushMaleLine = [&] {
    if (maleLine.size() >= 2) drawPolyline(canvas, maleLine, 1, kInlayOutline, false);
    maleLine.clear();
  };
  for (size_t i = first; i <= last; ++i) {
    if (std::isfinite(male[i])) maleLine.push_back({colX(i), zy(male[i])});
    else flushMaleLine();
  }
  flushMaleLine();
  drawDashedLine(canvas, rect.x, zy(0), rect.x + rect.w, zy(0), 1, withAlpha(ui.theme.text, 0.6), 6, 4);
  popClip(canvas);

  // The ratio of vertical to horizontal scale: 12 pixels per unit down against 4 across reads
  // "depth x3.0".
  const std::string note = trueScale ? "true scale" : "depth x" + inlayFixedText(v / scale, 1);
  drawLabel(ui, note, {rect.x + 6 * ui.scale, rect.y + rect.h - 20 * ui.scale, 140 * ui.scale, 18 * ui.scale},
            toneColor(ui, TextTone::muted), 0, smallFontSize(ui), 0);
}

}  // namespace mirsel
