/*
 * Gives the rich-text layout its font metrics and picture sizes, then paints the laid-out items on
 * the canvas. makeViewLayoutContext bundles the measuring functions as callbacks for the layout;
 * drawItemView later takes one DrawItem at a time and turns its role into a theme colour. Pictures
 * go from a source string through imageCacheKey and loadImagePixels into a texture, which
 * imageTexture keeps in the HelpState cache, failures included. Sizing and painting share that
 * cache, but only painting holds back SVG drawings by a time budget per frame. Missing fonts and
 * unreadable pictures yield zeros or empty results, so a frame goes on without them.
 */
#include "help/markdownview.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <functional>

#include "base/utf8.h"
#include "codecs/image.h"
#include "codecs/imageload.h"
#include "document/document.h"
#include "gpu/glyphatlas.h"
#include "help/helpstate.h"
#include "help/notelinks.h"
#include "help/page.h"
#include "importexport/svgpicture.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"

namespace mirsel {
namespace {

// Help drawings are rasterised until this many milliseconds of a frame are spent.
constexpr double kViewSvgBudgetMs = 8.0;

bool viewStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Finds the document's note file behind an "embedded:" source; the 9 is the length of that prefix.
// The result points into the document's own list, so it must not be kept across a change to
// noteFiles.
const NoteFile* viewNoteFile(const AppContext& app, const std::string& src) {
  if (!viewStartsWith(src, "embedded:") || !app.document) return nullptr;
  const std::string_view name = std::string_view(src).substr(9);
  for (const NoteFile& file : app.document->noteFiles)
    if (file.name == name) return &file;
  return nullptr;
}

// The bytes stay owned by the help book; null means that the source has another prefix, no book is
// loaded or the book has no such image.
const std::string* viewHelpImage(const AppContext& app, const std::string& src) {
  if (!viewStartsWith(src, "help:") || !app.help || !app.help->helpBook) return nullptr;
  const auto& images = app.help->helpBook->images;
  const auto found = images.find(src.substr(5));
  return found == images.end() ? nullptr : &found->second;
}

// The note file's content hash, taken again only when its bytes changed since the last time.
uint64_t viewNoteHash(AppContext& app, const NoteFile& file) {
  NoteFileHash& memo = helpOf(app).noteHashes[file.name];
  // A fresh memo has empty bytes, just like an empty file, so the second test makes sure that an
  // empty file is hashed too instead of keeping the memo's initial value.
  if (memo.bytes != file.bytes || memo.bytes.empty()) {
    memo.bytes = file.bytes;
    memo.hash = std::hash<std::string_view>{}(file.bytes);
  }
  return memo.hash;
}

// HelpState may supply its own clock, which then replaces the steady one. Counting microseconds
// and dividing by 1000 keeps the fraction: 2500 µs gives 2.5 ms, where whole milliseconds would
// lose short drawings from the budget.
double viewClockMs(HelpState& help) {
  if (help.viewClock) return help.viewClock();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return double(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) / 1000.0;
}

double viewScale(const AppContext& app) { return app.ui ? app.ui->scale : 1.0; }

// Straight RGBA of any of the channel layouts the decoders give.
RgbaPixels toRgbaPixels(const Image& image) {
  RgbaPixels out;
  if (!image || image->width <= 0 || image->height <= 0) return out;
  const int32_t channels = image->channels;
  const size_t count = size_t(image->width) * size_t(image->height);
  // The loop below reads count * channels bytes unchecked, so a short buffer or an unexpected
  // channel count has to be turned away here. The caller sees a width and height of 0.
  if (channels < 1 || channels > 4 || image->data.size() < count * size_t(channels)) return out;
  out.bytes.resize(count * 4);
  const uint8_t* in = image->data.data();
  auto* px = reinterpret_cast<uint8_t*>(out.bytes.data());
  for (size_t i = 0; i < count; ++i, in += channels, px += 4) {
    switch (channels) {
      case 4: px[0] = in[0], px[1] = in[1], px[2] = in[2], px[3] = in[3]; break;
      case 3: px[0] = in[0], px[1] = in[1], px[2] = in[2], px[3] = 255; break;
      // Two channels are grey and alpha: the grey is spread over red, green and blue. A single
      // channel is treated alike but made opaque.
      case 2: px[0] = px[1] = px[2] = in[0], px[3] = in[1]; break;
      default: px[0] = px[1] = px[2] = in[0], px[3] = 255; break;
    }
  }
  out.width = image->width;
  out.height = image->height;
  return out;
}

RgbaPixels viewSvgPixels(AppContext& app, const std::string& text, double scale) {
  SvgFonts fonts;
  // The slot order has to match the style numbers of uiFont, as the loop index serves for both. A
  // style without an atlas leaves its slot as SvgFonts set it up.
  FontPtr* slots[] = {&fonts.regular, &fonts.bold, &fonts.italic, &fonts.boldItalic};
  for (int style = 0; style < 4; ++style)
    if (const GlyphAtlasPtr atlas = uiFont(app, style)) *slots[style] = atlas->font;
  return toRgbaPixels(svgToImage(text, fonts, scale));
}

// The n-th colour of the theme, in the order the theme lists them.
const Color& viewThemeColor(const Theme& theme, int n) {
  switch (n) {
    case 2: return theme.divider;
    case 5: return theme.text;
    case 6: return theme.textMuted;
    case 8: return theme.accent;
    case 12: return theme.controlBg;
    case 13: return theme.border;
    case 17: return theme.hoverBg;
    case 30: return theme.danger;
    case 31: return theme.success;
    default: return theme.text;
  }
}

// A line as thin as one device pixel, or the UI scale when that is more.
double viewLineWidth(double s) { return s > 1.0 ? s : 1.0; }

void drawViewPlaceholder(AppContext& app, const DrawItem& item, double x, double y) {
  UiContext& ui = *app.ui;
  Canvas& canvas = *ui.canvas;
  const double s = ui.scale, w = item.w, h = item.h;
  if (isHelpSvg(item.src) && !imageCacheKey(app, item.src).empty()) {
    // The drawing exists but waits for a frame with budget left.
    fillRoundRect(canvas, {x, y, w, h}, 8 * s, ui.theme.controlBg);
    return;
  }
  strokeRoundRect(canvas, {x, y, w, h}, 3 * s, 1, ui.theme.divider);
  drawIcon(canvas, Icon::image, {x + 6 * s, y + (h - 18 * s) / 2, 18 * s, 18 * s}, ui.theme.textMuted, 1);
  const double size = smallFontSize(ui);
  // The icon takes 6 + 18 units and a gap of 6 follows, so the label starts at 30; another 4 stay
  // free on the right, hence w - 34.
  const std::string label = ellipsize(ui, item.text.empty() ? item.src : item.text, w - 34 * s, size);
  if (const GlyphAtlasPtr font = uiFont(app, fontFaceIndex(FontFace::regular)))
    drawTextAligned(canvas, *font, label, {x + 30 * s, y, w - 34 * s, h}, size, ui.theme.textMuted, 0);
}

void drawViewCheckBox(AppContext& app, const DrawItem& item, double x, double y) {
  UiContext& ui = *app.ui;
  Canvas& canvas = *ui.canvas;
  const double s = ui.scale;
  const Rect box{x, y, item.w, item.h};
  if (item.checked) {
    fillRoundRect(canvas, box, 3 * s, ui.theme.accent);
    drawIcon(canvas, Icon::check, {x + s, y + s, item.w - 2 * s, item.h - 2 * s}, Color{1, 1, 1, 1}, 1);
  } else {
    fillRoundRect(canvas, box, 3 * s, ui.theme.controlBg);
    strokeRoundRect(canvas, box, 3 * s, 1, ui.theme.border);
  }
}

// The shapes are scaled from the item's box: in a box 10 wide the square is inset by 1 and 8 wide,
// the ring has a radius of 4.5 and the filled disc one of 5.
void drawViewBullet(Canvas& canvas, const DrawItem& item, double x, double y, double s, const Color& c) {
  const double w = item.w, h = item.h;
  const Vec2 centre{x + w / 2, y + h / 2};
  if (item.shape == BulletShape::square)
    fillRect(canvas, {x + 0.1 * w, y + 0.1 * h, 0.8 * w, 0.8 * h}, c);
  else if (item.shape == BulletShape::ring)
    strokeCircle(canvas, centre, 0.45 * w, viewLineWidth(s), c);
  else
    fillCircle(canvas, centre, 0.5 * w, c);
}

}  // namespace

// Returns 0 when the font is missing or measuring throws, so no exception from here reaches the
// layout that calls it through the context.
double uiMeasure(AppContext& app, std::string_view text, FontFace face, double size) {
  try {
    const GlyphAtlasPtr font = uiFont(app, fontFaceIndex(face));
    return font ? measureText(*font, text, size) : 0.0;
  } catch (const std::exception&) {
    return 0.0;
  }
}

double uiAscent(AppContext& app, FontFace face, double size) {
  try {
    const GlyphAtlasPtr font = uiFont(app, fontFaceIndex(face));
    return font ? fontAscent(*font, size) : 0.0;
  } catch (const std::exception&) {
    return 0.0;
  }
}

double uiDescent(AppContext& app, FontFace face, double size) {
  try {
    const GlyphAtlasPtr font = uiFont(app, fontFaceIndex(face));
    // The sign is flipped for the layout: a font descent of -3 is returned as 3.
    return font ? -fontDescent(*font, size) : 0.0;
  } catch (const std::exception&) {
    return 0.0;
  }
}

void uiPrefixWidths(AppContext& app, std::string_view text, FontFace face, double size, std::vector<double>& widths) {
  // New widths are appended after whatever the caller already has; this mark tells the catch block
  // where they begin.
  const size_t first = widths.size();
  try {
    const GlyphAtlasPtr font = uiFont(app, fontFaceIndex(face));
    if (!font) {
      // Without a font there is still one entry per code point, stepping by its UTF-8 length, so a
      // two-byte character adds one zero and not two.
      for (size_t i = 0; i < text.size(); i += size_t(decodeUtf8At(text, i).length)) widths.push_back(0.0);
      return;
    }
    // The same walk measureText makes, so every prefix's width is the sum it would reach: the pen
    // after a glyph is where that glyph's bitmap was placed plus its advance.
    TextRun own;
    // shapedText may have no run to offer; the text is then laid out into the local one, which is
    // declared outside the branch because run goes on pointing to it.
    const TextRun* run = shapedText(*font, text, size);
    if (!run) {
      layOutText(*font, text, size, own);
      run = &own;
    }
    for (const TextRunGlyph& glyph : run->glyphs) widths.push_back(glyph.pen + glyph.entry.advance);
  } catch (const std::exception&) {
    // Drops the widths pushed before the exception, so that the zeros replace them instead of
    // following a partial list.
    widths.resize(first);
    for (size_t i = 0; i < text.size(); i += size_t(decodeUtf8At(text, i).length)) widths.push_back(0.0);
  }
}

LayoutContext makeViewLayoutContext(AppContext& app, double baseSize) {
  // The callbacks hold this bare pointer, so the context must not outlive app.
  AppContext* env = &app;
  LayoutContext ctx;
  ctx.measure = [env](std::string_view text, FontFace face, double size) { return uiMeasure(*env, text, face, size); };
  ctx.ascent = [env](FontFace face, double size) { return uiAscent(*env, face, size); };
  ctx.descent = [env](FontFace face, double size) { return uiDescent(*env, face, size); };
  ctx.imageSize = [env](const std::string& src) { return viewImageSize(*env, src); };
  ctx.measurePrefixes = [env](std::string_view text, FontFace face, double size, double, std::vector<double>& widths) {
    uiPrefixWidths(*env, text, face, size, widths);
  };
  // A base size of 0 or less asks for the default, a tenth above the UI font and rounded: 13 gives
  // 14.3 and so 14.
  ctx.baseSize = baseSize > 0 ? baseSize : std::round(1.1 * (app.ui ? fontSize(*app.ui) : Theme{}.fontSize));
  ctx.unit = 1.0;
  return ctx;
}

// On a miss bytes is left untouched, so check the result before using it.
bool helpImageBytes(const AppContext& app, const std::string& src, std::string& bytes) {
  const std::string* found = viewHelpImage(app, src);
  if (found) bytes = *found;
  return found != nullptr;
}

// Tries help images, then note files, then local paths, in the same order as loadImagePixels; the
// two must agree or a key would stand for another picture's pixels. A note file's key carries its
// content hash, so changed bytes under the same name miss the old entry and load anew. An empty
// key means that there is no picture to load.
std::string imageCacheKey(AppContext& app, const std::string& src) {
  if (viewHelpImage(app, src)) return src;
  if (const NoteFile* file = viewNoteFile(app, src)) return src + "#" + std::to_string(viewNoteHash(app, *file));
  return localImagePath(app, src);
}

RgbaPixels loadImagePixels(AppContext& app, const std::string& src) {
  try {
    if (const std::string* bytes = viewHelpImage(app, src)) {
      // The drawing is rasterised at helpImageScale, and imageTexture divides by the same factor
      // to get back to the logical size.
      if (isHelpSvg(src)) return viewSvgPixels(app, *bytes, helpImageScale(src));
      return toRgbaPixels(decodeImage(*bytes));
    }
    if (const NoteFile* file = viewNoteFile(app, src)) return toRgbaPixels(decodeImage(file->bytes));
    const std::string path = localImagePath(app, src);
    if (!path.empty()) return toRgbaPixels(loadImage(path));
  } catch (const std::exception&) {
    // A picture that cannot be had shows the placeholder; nothing is reported.
  }
  return {};
}

// Returns the cached texture for the source or loads and caches it now. With throttled set, an SVG
// may instead come back empty and uncached, to be tried again in a later frame.
ImageEntry imageTexture(AppContext& app, const std::string& src, bool throttled) {
  const std::string key = imageCacheKey(app, src);
  if (key.empty()) return {};
  HelpState& help = helpOf(app);
  auto& cache = help.imageCache.entries;
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  const bool budgeted = throttled && isHelpSvg(src);
  double started = 0.0;
  if (budgeted) {
    const double frameTime = app.ui ? app.ui->time : 0.0;
    // The UI time identifies the frame: a new value resets the sum and lets the first drawing
    // through untested, so each such frame makes progress. The sum is tested only before a drawing
    // starts, so it can overshoot: after 5 ms another drawing still begins, and if that takes 10
    // ms, the next one waits.
    if (help.svgBudgetStamp != frameTime) {
      help.svgBudgetStamp = frameTime;
      help.svgBudgetSpent = 0.0;
    } else if (help.svgBudgetSpent > kViewSvgBudgetMs) {
      // Asks for another frame, since otherwise the waiting drawing might not appear until
      // something else caused a repaint. Nothing is cached here, as an empty entry would be found
      // by each later lookup and the drawing would never be made.
      if (app.ui) app.ui->redraw = true;
      return {};
    }
    started = viewClockMs(help);
  }
  const RgbaPixels pixels = loadImagePixels(app, src);
  if (budgeted) help.svgBudgetSpent += viewClockMs(help) - started;
  ImageEntry entry;
  if (pixels.width >= 1 && pixels.height >= 1) {
    try {
      entry.texture = gpuNewTexture(pixels.width, pixels.height, TextureFormat::rgba8, pixels.bytes.data(), true, false);
      const double s = helpImageScale(src);
      // The entry keeps the logical size, not that of the texture: 300 pixels rasterised at scale
      // 2 are recorded as 150.
      entry.width = int32_t(std::lround(pixels.width / s));
      entry.height = int32_t(std::lround(pixels.height / s));
    } catch (const std::exception&) {
      // No room on the GPU: kept empty like any other failure, so it is not tried every frame.
      entry = ImageEntry{};
    }
  }
  cache.emplace(key, entry);
  return entry;
}

// A help SVG is sized from its text alone, without rasterising it, so its space is already right
// while the drawing waits for its turn. Other pictures are loaded here unthrottled, because their
// size is known only after decoding. The result is in scaled units: an SVG 100.4 wide at UI scale
// 1.5 gives 100 * 1.5 = 150.
ImageExtent viewImageSize(AppContext& app, const std::string& src) {
  const double scale = viewScale(app);
  if (isHelpSvg(src)) {
    if (const std::string* bytes = viewHelpImage(app, src)) {
      const auto [w, h] = svgSize(*bytes);
      return {std::round(w) * scale, std::round(h) * scale};
    }
  }
  const ImageEntry entry = imageTexture(app, src, false);
  if (entry.width <= 0 || entry.height <= 0) return {};
  return {entry.width * scale, entry.height * scale};
}

Color roleColor(const AppContext& app, ColorRole role) {
  // Stands in for the theme when there is no UI, and is built once on first use.
  static const Theme light = lightTheme();
  const Theme& theme = app.ui ? app.ui->theme : light;
  switch (role) {
    case crText:
    case crCode: return viewThemeColor(theme, 5);
    case crMuted:
    case crHtml:
    case crMarker: return viewThemeColor(theme, 6);
    case crLink:
    case crQuoteBar: return viewThemeColor(theme, 8);
    case crCodeBack: return withAlpha(viewThemeColor(theme, 5), 0.07);
    case crRule:
    case crGrid: return viewThemeColor(theme, 2);
    case crShade: return withAlpha(viewThemeColor(theme, 5), 0.045);
    case crDanger: return viewThemeColor(theme, 30);
    case crQuoteBack: return viewThemeColor(theme, 17);
    case crTip: return viewThemeColor(theme, 31);
    case crWarning: return Color{0.941f, 0.573f, 0.169f, 1.0f};
    case crWarningBack: return Color{0.94f, 0.573f, 0.169f, 0.12f};
    case crWarningLabel: return Color{0.722f, 0.502f, 0.243f, 1.0f};
    case crDangerBack: return withAlpha(viewThemeColor(theme, 30), 0.12);
  }
  // Reached only by a role value outside the cases above, which is drawn muted.
  return viewThemeColor(theme, 6);
}

// dx and dy shift the item from layout to canvas coordinates. Nothing is drawn without a UI and
// its canvas, and the helpers called below rely on that check.
void drawItemView(AppContext& app, const DrawItem& item, double dx, double dy) {
  if (!app.ui || !app.ui->canvas) return;
  UiContext& ui = *app.ui;
  Canvas& canvas = *ui.canvas;
  const double x = dx + item.x, y = dy + item.y, w = item.w, h = item.h, s = ui.scale;
  const Color c = roleColor(app, item.role);
  switch (item.kind) {
    case DrawKind::text:
      if (const GlyphAtlasPtr font = uiFont(app, fontFaceIndex(item.face))) drawText(canvas, *font, item.text, x, y, item.size, c);
      break;
    case DrawKind::rect:
      // Only low code backgrounds get rounded corners: at scale 1.5 those less than 60 high, while
      // taller ones are filled square.
      if (item.role == crCodeBack && h < 40 * s)
        fillRoundRect(canvas, {x, y, w, h}, 3 * s, c);
      else
        fillRect(canvas, {x, y, w, h}, c);
      break;
    case DrawKind::rule:
      // A height of exactly 0 marks a horizontal rule; any other height makes a vertical one.
      // Rounding is applied just across the line, to keep its thin side on a whole coordinate.
      if (h == 0)
        fillRect(canvas, {x, std::round(y), w, viewLineWidth(s)}, c);
      else
        fillRect(canvas, {std::round(x), y, viewLineWidth(s), h}, c);
      break;
    case DrawKind::image: {
      // Painting is the throttled caller, so an empty entry can mean a drawing put off as well as
      // a failed load; the placeholder covers both.
      const ImageEntry entry = imageTexture(app, item.src, true);
      if (entry.width > 0 && entry.texture)
        drawImage(canvas, entry.texture, {x, y, w, h}, Color{1, 1, 1, 1}, 0, 0, 1, 1);
      else
        drawViewPlaceholder(app, item, x, y);
      break;
    }
    case DrawKind::checkBox:
      drawViewCheckBox(app, item, x, y);
      break;
    case DrawKind::bullet:
      drawViewBullet(canvas, item, x, y, s, c);
      break;
  }
}

}  // namespace mirsel
