// Component from an image: bilinear grey between pixel centres, optional cut-out where the picture
// is transparent, optional blur, and the base height.
#include "relief/imagecomp.h"

#include <algorithm>
#include <cmath>

#include "base/jsontree.h"
#include "relief/builders.h"
#include "relief/filters.h"

namespace mirsel {

namespace {

// Fills the component's params from the settings and the rectangle. The caller stores them before
// it checks its input, so a component with an empty result still carries them.
Json imageParams(const ImageToolSettings& o, double x, double y, double w, double h) {
  Json p = Json::object();
  p["height"] = o.height;
  p["baseHeight"] = o.baseHeight;
  p["invert"] = o.invert;
  p["blurRadius"] = o.blurRadius;
  p["alphaCutout"] = o.alphaCutout;
  p["x"] = x;
  p["y"] = y;
  p["w"] = w;
  p["h"] = h;
  return p;
}

// Mixes along x first, then y. With fy = 0, v00 = 0, v10 = 1 and fx = 0.25 the result is 0.25.
double bilinear(double v00, double v10, double v01, double v11, double fx, double fy) {
  return (v00 * (1 - fx) + v10 * fx) * (1 - fy) + (v01 * (1 - fx) + v11 * fx) * fy;
}

}  // namespace

// Clamping repeats the border pixels outward, so the sampling loop may ask for column -1 or column
// width. Pixels are four bytes each, row after row, with alpha last.
std::pair<double, double> pixelGreyAlpha(const BitmapData& b, int64_t px, int64_t py) {
  px = std::clamp<int64_t>(px, 0, b.width - 1);
  py = std::clamp<int64_t>(py, 0, b.height - 1);
  size_t k = (static_cast<size_t>(py) * static_cast<size_t>(b.width) + static_cast<size_t>(px)) * 4;
  const uint8_t* p = b.pixels.data() + k;
  return {(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255, p[3] / 255.0};
}

ComponentPtr buildImageComponent(Relief& relief, const Bitmap& bitmap, double x, double y, double w, double h,
                                 const ImageToolSettings& options, const std::string& name) {
  Bitmap pic = bitmap;  // held while the component is built
  ComponentPtr comp = newComponent(relief, name, "bitmap");
  comp->params = std::make_shared<Json>(imageParams(options, x, y, w, h));
  // Written as !(w > 0) so that NaN is refused too. The size test keeps every clamped pixel read
  // inside the buffer.
  if (!pic || pic->width < 1 || pic->height < 1 ||
      pic->pixels.size() < static_cast<size_t>(pic->width) * static_cast<size_t>(pic->height) * 4 || !(w > 0) ||
      !(h > 0)) {
    setEmptyResult(relief, *comp);
    return comp;
  }
  const double cell = relief.cell;
  Bounds box;
  extend(box, {x, y});
  extend(box, {x + w, y + h});
  // One cell of margin on each side; cells whose centres lie outside the rectangle are skipped
  // below and stay out of the mask.
  box.minX -= cell;
  box.minY -= cell;
  box.maxX += cell;
  box.maxY += cell;
  CellRect r = cellRectForBox(relief, box);
  HeightGridPtr field = newHeightGrid(r.w, r.h, r.originX, r.originY, cell, 0.0f);
  Mask mask(field->data.size(), 0);

  const BitmapData& b = *pic;
  const double W = b.width, H = b.height;
  for (int32_t j = 0; j < r.h; ++j) {
    // Design y grows upwards while picture rows run downwards, hence the 1 -. With y = 0 and h =
    // 10, a centre at 9.5 gives v = 0.05, near row 0.
    double v = 1 - ((j + 0.5) * cell + r.originY - y) / h;
    if (!(v >= 0 && v <= 1)) continue;
    // Pixel centres lie at half units: with H = 4, v = 0.5 gives py = 1.5, an even mix of rows 1
    // and 2.
    double py = v * H - 0.5, y0 = std::floor(py), fy = py - y0;
    for (int32_t i = 0; i < r.w; ++i) {
      double u = ((i + 0.5) * cell + r.originX - x) / w;
      if (!(u >= 0 && u <= 1)) continue;
      double px = u * W - 0.5, x0 = std::floor(px), fx = px - x0;
      auto X0 = static_cast<int64_t>(x0), Y0 = static_cast<int64_t>(y0);
      auto [g00, a00] = pixelGreyAlpha(b, X0, Y0);
      auto [g10, a10] = pixelGreyAlpha(b, X0 + 1, Y0);
      auto [g01, a01] = pixelGreyAlpha(b, X0, Y0 + 1);
      auto [g11, a11] = pixelGreyAlpha(b, X0 + 1, Y0 + 1);
      // The interpolated alpha is tested, so the cut edge runs between pixel centres instead of
      // following pixel borders.
      if (options.alphaCutout && bilinear(a00, a10, a01, a11, fx, fy) < 0.5) continue;
      double G = bilinear(g00, g10, g01, g11, fx, fy);
      if (options.invert) G = 1 - G;
      size_t k = static_cast<size_t>(j) * static_cast<size_t>(r.w) + static_cast<size_t>(i);
      mask[k] = 1;
      field->data[k] = static_cast<float>(G * options.height);
    }
  }
  // The blur waits until the mask is complete; its radius is converted from mm to cells, 0.5 mm at
  // a 0.1 mm cell being 5.
  if (options.blurRadius > 1e-9) blurMasked(*field, options.blurRadius / cell, mask);
  storeBuiltField(*comp, std::move(field), mask, r.cellX, r.cellY, options.baseHeight);
  return comp;
}

}  // namespace mirsel
