// Pages of a built document drawn on screen by replaying their drawing items on the UI canvas, so
// that the preview and the printed or saved file come from the same items.
#pragma once

#include <cstdint>

#include "geometry/types.h"
#include "gpu/gpu.h"
#include "pdf/pdfdoc.h"

namespace mirsel {

struct AppContext;

// Draws page `page` of the document into the screen rectangle at `scale` pixels per millimetre,
// on a white ground. The page index must be one of the document's.
void drawPagePreview(AppContext& app, const PdfDoc& doc, int32_t page, const Rect& rect, double scale);
// The image's texture: made at the first request, then taken from the print record's cache.
GpuTexture pageImageTexture(AppContext& app, const PdfImagePtr& image);

}  // namespace mirsel
