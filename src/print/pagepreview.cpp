/*
 * Replays one page's drawing items on the canvas in their stored order, turning millimetres into
 * pixels, so later items are drawn over earlier ones. Images go through pageImageTexture, which
 * uploads the pixels once and keeps the texture in the print state under the image itself.
 * setWantedPictures uses the same table to free the textures of pictures it drops.
 */
#include "print/pagepreview.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/pdfimage.h"
#include "print/printstate.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {

namespace {

Color previewItemColor(const PdfColor& c) {
  return makeColor(float(c.r), float(c.g), float(c.b), 1.0f);
}

}  // namespace

// The image must not be null, because its size is read at once; drawPagePreview checks this before
// it asks.
GpuTexture pageImageTexture(AppContext& app, const PdfImagePtr& image) {
  PrintState& print = printOf(app);
  const auto found = print.pageTextures.find(image);
  if (found != print.pageTextures.end()) return found->second;
  const size_t count = size_t(image->width) * size_t(image->height);
  const bool hasAlpha = image->alpha.size() >= count;
  // Every byte starts at 255: pixels past the end of a short rgb list stay white, and without a
  // full alpha plane the whole image stays opaque.
  std::string rgba(count * 4, '\xff');
  // The second condition tests the last byte of pixel j. With 10 bytes of rgb, pixel 2 ends at
  // byte 8 and is copied, while pixel 3 would end at byte 11 and stops the loop.
  for (size_t j = 0; j < count && j * 3 + 2 < image->rgb.size(); ++j) {
    rgba[j * 4] = image->rgb[j * 3];
    rgba[j * 4 + 1] = image->rgb[j * 3 + 1];
    rgba[j * 4 + 2] = image->rgb[j * 3 + 2];
    if (hasAlpha) rgba[j * 4 + 3] = image->alpha[j];
  }
  GpuTexture texture = gpuNewTexture(image->width, image->height, TextureFormat::rgba8, rgba.data(), true, false);
  print.pageTextures[image] = texture;
  return texture;
}

void drawPagePreview(AppContext& app, const PdfDoc& doc, int32_t page, const Rect& rect, double scale) {
  Canvas& canvas = *app.ui->canvas;
  fillRect(canvas, rect, makeColor(1, 1, 1, 1));
  const double pointMm = 25.4 / 72.0;
  auto mapX = [&](double x) { return rect.x + x * scale; };
  auto mapY = [&](double y) { return rect.y + y * scale; };
  for (const PdfItem& item : doc.pages[size_t(page)].items) {
    const Color color = previewItemColor(item.color);
    switch (item.kind) {
      case PdfItemKind::text: {
        const double size = pointMm * item.size * scale;
        // Text too small to read is left out: 9 pt is 3.175 mm, which at 0.5 pixels per millimetre
        // gives about 1.6 pixels.
        if (size < 2) break;
        drawText(canvas, *uiFont(app, int(item.face)), item.text, mapX(item.x), mapY(item.y), size, color);
        break;
      }
      case PdfItemKind::line: {
        // A thin rule keeps at least one pixel: 0.1 mm at 3 pixels per millimetre would be 0.3.
        const double width = std::max(item.lineWidth * scale, 1.0);
        const double x0 = mapX(item.x), y0 = mapY(item.y);
        // For a line, w and h are the offsets from its start to its end.
        const double x1 = mapX(item.x + item.w), y1 = mapY(item.y + item.h);
        if (item.dashed) drawDashedLine(canvas, x0, y0, x1, y1, width, color, 6, 4);
        else drawLine(canvas, {x0, y0}, {x1, y1}, width, color);
        break;
      }
      case PdfItemKind::rect: {
        const Rect box{mapX(item.x), mapY(item.y), item.w * scale, item.h * scale};
        if (item.fill) fillRect(canvas, box, color);
        if (item.lineWidth > 0) strokeRect(canvas, box, std::max(item.lineWidth * scale, 1.0), color);
        break;
      }
      case PdfItemKind::path: {
        std::vector<Vec2> points;
        points.reserve(item.points.size());
        for (const Vec2& p : item.points) points.push_back({mapX(p.x), mapY(p.y)});
        if (item.fill && points.size() > 2) fillPolygon(canvas, points, color);
        // A filled path without a line width gets no outline. An unfilled one is drawn even at
        // width 0, at the minimum of 0.8 pixels.
        if (!(item.fill && item.lineWidth <= 0))
          drawPolyline(canvas, points, std::max(item.lineWidth * scale, 0.8), color, item.closed);
        break;
      }
      case PdfItemKind::image: {
        if (!item.image) break;
        const Rect box{mapX(item.x), mapY(item.y), item.w * scale, item.h * scale};
        drawImage(canvas, pageImageTexture(app, item.image), box, makeColor(1, 1, 1, 1), 0, 0, 1, 1);
        break;
      }
    }
  }
}

}  // namespace mirsel
