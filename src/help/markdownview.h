// Rich text on screen: the layout host whose widths come from the UI fonts, the drawer that puts
// laid-out items on the UI's canvas in the theme's colours, and the pictures the text names (help
// drawings, the project's note files, files on disk) decoded once and kept as textures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/color.h"
#include "help/richlayout.h"

namespace mirsel {

struct AppContext;
struct ImageEntry;

// A decoded picture ready for upload: width x height x 4 bytes, RGBA, rows from the top; 0 x 0 when
// nothing could be loaded.
struct RgbaPixels {
  int32_t width = 0;
  int32_t height = 0;
  std::string bytes;
};

// Measuring with the UI font of a face (0 on any failure); the descent is a positive depth.
double uiMeasure(AppContext& app, std::string_view text, FontFace face, double size);
double uiAscent(AppContext& app, FontFace face, double size);
double uiDescent(AppContext& app, FontFace face, double size);
// Appends the width of every code-point prefix of the text, each equal to uiMeasure of that prefix,
// from one walk over the glyphs.
void uiPrefixWidths(AppContext& app, std::string_view text, FontFace face, double size, std::vector<double>& widths);

// The screen host: UI fonts, viewImageSize, unit 1; a baseSize of 0 or less gives round(1.1 x the
// UI's body text size).
LayoutContext makeViewLayoutContext(AppContext& app, double baseSize);

// The bytes of the help manual's picture "help:" + name; false without a loaded manual or picture.
bool helpImageBytes(const AppContext& app, const std::string& src, std::string& bytes);

// The texture cache's key of a source: the source for a help picture, the source, "#" and a hash of
// the bytes for a note file (a file replaced under its name gets a new key), the resolved path of a
// file on disk, else empty.
std::string imageCacheKey(AppContext& app, const std::string& src);

// The decoded picture of a source (help drawings rasterised at twice their size); 0 x 0 on any
// failure, which is not reported.
RgbaPixels loadImagePixels(AppContext& app, const std::string& src);

// The picture as a texture, loaded on first use and kept for the life of the program; a picture
// that cannot be had is kept too, empty, so that it is tried once. With throttled, help drawings
// share a rasterising budget per frame and wait for a later frame once it is spent.
ImageEntry imageTexture(AppContext& app, const std::string& src, bool throttled);

// A picture's size in screen pixels for layout; (0, 0) when unknown. Help drawings are sized from
// their root element without being rasterised.
ImageExtent viewImageSize(AppContext& app, const std::string& src);

Color roleColor(const AppContext& app, ColorRole role);

// Draws one item of a band whose top left lies at (dx, dy) on the UI's canvas.
void drawItemView(AppContext& app, const DrawItem& item, double dx, double dy);

}  // namespace mirsel
