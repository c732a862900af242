// Client-side window decorations on Wayland: a title bar and four invisible resize borders,
// painted on the CPU into shared-memory buffers of five subsurfaces.
#include <cmath>

#include "base/utf8.h"
#include "fonts/coverage.h"
#include "fonts/glyphwalk.h"
#include "fonts/ttf.h"
#include "platform/wayland_internal.h"

namespace mirsel {

using namespace wl;

namespace {

constexpr int32_t kTitleBar = 34;
constexpr int32_t kBorder = 8;

// Colours are 0xAARRGGBB, the order in which blendPixel takes them apart.
struct TitleColours {
  uint32_t background, text, hover, pressed, separator;
};

TitleColours titleColours(const WlWindow& w) {
  if (w.darkTitle)
    return {w.activated ? 0xFF303030u : 0xFF242424u, w.activated ? 0xFFFFFFFFu : 0xFF8C8C8Cu, 0xFF474747u, 0xFF575757u,
            0xFF1A1A1Au};
  return {w.activated ? 0xFFEBEBEBu : 0xFFF6F6F6u, w.activated ? 0xFF2E2E2Eu : 0xFF919191u, 0xFFD4D4D4u, 0xFFC4C4C4u,
          0xFFCFCFCFu};
}


// Lays a coverage mask on the picture with its top left corner at (ox, oy). The mask may stick out
// on any side, since blendPixel skips pixels outside.
void blendCoverage(int32_t pw, int32_t ph, uint32_t* pixels, const Coverage& cov, int32_t ox, int32_t oy,
                   uint32_t colour) {
  std::vector<uint8_t> a = coverageToAlpha(cov, 1.0);
  for (int32_t j = 0; j < cov.h; ++j)
    for (int32_t i = 0; i < cov.w; ++i)
      blendPixel(pw, ph, pixels, ox + i, oy + j, colour, a[size_t(j) * size_t(cov.w) + size_t(i)]);
}

// Steps by the decoded length, so it relies on decodeUtf8At reporting at least one byte at every
// position.
template <typename F>
void forEachCodePoint(std::string_view text, F f) {
  for (size_t i = 0; i < text.size();) {
    Utf8Char c = decodeUtf8At(text, i);
    f(c.codePoint);
    i += static_cast<size_t>(c.length);
  }
}

}  // namespace

// Also the distance between the two vertical origins: pointer positions count from the top of the
// content, button positions from the top of the bar. Zero when no bar is shown.
int32_t titleBarHeight(const WlWindow& w) { return w.clientDecorations && !w.fullscreen ? kTitleBar : 0; }

// A maximized or tiled window keeps its title bar but loses the borders, as its edges are not free
// to drag.
bool bordersVisible(const WlWindow& w) {
  return w.clientDecorations && !(w.maximized || w.fullscreen || w.tiled);
}

// Places the five parts relative to the top left corner of the content. For 800 by 600 with a bar
// of 34, the bar is at (0, -34), the top border at (-8, -42) and 816 wide, the left one at (-8,
// -34) and 634 high. The top and bottom borders include the corners, so the side ones stop short
// of them.
void layoutDecorations(WlWindow& w) {
  const int32_t t = titleBarHeight(w);
  const bool b = bordersVisible(w);
  const int32_t W = w.width_, H = w.height_;
  auto set = [&](size_t i, int32_t x, int32_t y, int32_t pw, int32_t ph, bool visible) {
    DecorationPart& p = w.parts[i];
    p.x = x, p.y = y, p.width = pw, p.height = ph, p.visible = visible;
  };
  set(0, 0, -t, W, t, w.clientDecorations && !w.fullscreen);
  set(1, -kBorder, -t - kBorder, W + 2 * kBorder, kBorder, b);
  set(2, -kBorder, -t, kBorder, t + H, b);
  set(3, W, -t, kBorder, t + H, b);
  set(4, -kBorder, H, W + 2 * kBorder, kBorder, b);
}

// Brings the parts in line with the window's current state: creates the surfaces once, destroys
// them when client decorations are off, else lays out and paints all five. Without a subcompositor
// there are no surfaces, and painting returns at once.
void ensureDecorations(WlWindow& w) {
  WaylandState& s = wlState();
  if (w.clientDecorations && !w.parts[0].surface && s.subcompositor) {
    for (auto& p : w.parts) {
      p.surface = requestNew(s.compositor, op::compositorCreateSurface, api.surface, {argNew()});
      listen(p.surface, wkSurface);
      p.subsurface = requestNew(s.subcompositor, op::subcompositorGetSubsurface, api.subsurface, {argNew(), argObject(p.surface), argObject(w.surface)});
    }
  }
  if (!w.clientDecorations) {
    if (w.parts[0].surface || w.parts[0].subsurface) {
      for (auto& p : w.parts) {
        // The subsurface goes before the surface it gives a role to. Resetting the part afterwards
        // lets the creation check above see a null surface if decorations come back.
        destroyRequest(p.subsurface, op::subsurfaceDestroy);
        destroyRequest(p.surface, op::surfaceDestroy);
        p = DecorationPart{};
      }
    }
    return;
  }
  // Buffer scales are whole numbers, so a fractional scale is rounded up: 1.25 paints at 2. The
  // 0.01 absorbs small errors, so 2.005 stays at 2 instead of becoming 3.
  w.decorationScale = std::max(1, static_cast<int32_t>(std::ceil(w.scale_ - 0.01)));
  layoutDecorations(w);
  for (int i = 0; i < 5; ++i) paintDecorationPart(w, i);
}

void paintDecorationPart(WlWindow& w, int i) {
  DecorationPart& p = w.parts[static_cast<size_t>(i)];
  if (!p.surface) return;
  if (p.visible && p.width > 0 && p.height > 0) {
    const int32_t s = w.decorationScale;
    // Both sides are multiples of the scale, as the protocol demands of a scaled buffer. If no
    // buffer can be had, the part keeps what it showed before.
    ShmBuffer buf = createShmBuffer(p.width * s, p.height * s);
    if (!buf.buffer) return;
    if (i == 0) drawTitleBar(w, p.width * s, p.height * s, buf.pixels, s);
    // Borders stay fully transparent: invisible, but they catch the pointer.
    request(p.subsurface, op::subsurfaceSetPosition, {argInt(p.x), argInt(p.y)});
    // The request exists from surface version 3 on.
    if (wlState().compositorVersion > 2) request(p.surface, op::surfaceSetBufferScale, {argInt(s)});
    request(p.surface, op::surfaceAttach, {argObject(buf.buffer), argInt(0), argInt(0)});
    // Damage is given in surface units, not in buffer pixels, so the scale is left out here.
    request(p.surface, op::surfaceDamage, {argInt(0), argInt(0), argInt(p.width), argInt(p.height)});
    request(p.surface, op::surfaceCommit);
  } else {
    // Attaching no buffer and committing hides the part while keeping its surface for later.
    request(p.surface, op::surfaceAttach, {argObject(nullptr), argInt(0), argInt(0)});
    request(p.surface, op::surfaceCommit);
  }
}

void repaintTitleBar(WlWindow& w) {
  if (!w.clientDecorations) return;
  // Subsurfaces start out synchronized: their commit takes effect with the parent's next one, so
  // painting alone would not show the new bar.
  paintDecorationPart(w, 0);
  commitIfIdle(w);
}

void fillPixels(uint32_t* pixels, size_t count, uint32_t colour) { std::fill(pixels, pixels + count, colour); }

// Source-over for one pixel, with coverage c from 0 to 255 and colours taken as premultiplied.
// White at c 128 over opaque black: h / 255 is 128, m is 127, so each colour channel becomes 128
// and alpha 128 + 127 = 255. The min keeps a channel from spilling into its neighbour when they
// are packed.
void blendPixel(int32_t pw, int32_t ph, uint32_t* pixels, int32_t x, int32_t y, uint32_t colour, uint8_t c) {
  if (c == 0 || x < 0 || y < 0 || x >= pw || y >= ph) return;
  uint32_t& px = pixels[size_t(y) * size_t(pw) + size_t(x)];
  const uint32_t A = colour >> 24, R = (colour >> 16) & 255, G = (colour >> 8) & 255, B = colour & 255;
  const uint32_t a = px >> 24, r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
  const uint32_t h = uint32_t(c) * A;
  const uint32_t m = 255 - h / 255;
  const uint32_t na = std::min(255u, h / 255 + a * m / 255);
  const uint32_t nr = std::min(255u, uint32_t(c) * R / 255 + r * m / 255);
  const uint32_t ng = std::min(255u, uint32_t(c) * G / 255 + g * m / 255);
  const uint32_t nb = std::min(255u, uint32_t(c) * B / 255 + b * m / 255);
  px = na << 24 | nr << 16 | ng << 8 | nb;
}

// Points are in window units and multiplied by s. The polygons of one call share a single coverage
// and are blended once, so a pixel where two strokes meet is not blended twice.
void fillPixelPolygons(int32_t pw, int32_t ph, uint32_t* pixels, double s, const std::vector<PixelPolygon>& polygons,
                       uint32_t colour) {
  Coverage cov = newCoverage(pw, ph);
  for (const auto& poly : polygons) {
    const size_t n = poly.size();
    for (size_t j = 0; j < n; ++j) {
      const auto& a = poly[j];
      // The modulo closes the outline from the last point back to the first.
      const auto& b = poly[(j + 1) % n];
      accumulateLine(cov, a.first * s, a.second * s, b.first * s, b.second * s);
    }
  }
  blendCoverage(pw, ph, pixels, cov, 0, 0, colour);
  freeCoverage(cov);
}

// Uses 32 corners; at radius 12 the flat sides lie less than 0.06 units inside the true circle.
PixelPolygon decorCirclePolygon(double cx, double cy, double r) {
  PixelPolygon p;
  for (int i = 0; i < 32; ++i) {
    double theta = i / 32.0 * 2 * M_PI;
    p.push_back({cx + r * std::cos(theta), cy + r * std::sin(theta)});
  }
  return p;
}

// Turns a line into a rectangle by moving both ends half the width to either side. From (0, 0) to
// (10, 0) with width 1.4 the corners lie at y 0.7 and -0.7.
PixelPolygon lineQuad(double x0, double y0, double x1, double y1, double width) {
  double d = std::hypot(x1 - x0, y1 - y0);
  // Avoids dividing by zero; written as a negation so that NaN is caught too. A line of no length
  // collapses to a point and paints nothing.
  if (!(d >= 1e-6)) d = 1e-6;
  const double nx = -(y1 - y0) / d * width / 2, ny = (x1 - x0) / d * width / 2;
  return {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}};
}

std::vector<PixelPolygon> rectOutline(double x0, double y0, double x1, double y1) {
  return {lineQuad(x0, y0, x1, y0, 1.4), lineQuad(x1, y0, x1, y1, 1.4), lineQuad(x1, y1, x0, y1, 1.4),
          lineQuad(x0, y1, x0, y0, 1.4)};
}

// The result is in the unit of size: titleLayout passes window units, drawTitleText passes pixels.
// It has to add up the same advances as the pen there, or the mask would not fit the text.
double titleTextWidth(Font& font, std::string_view text, double size) {
  double w = 0;
  forEachCodePoint(text, [&](int32_t cp) { w += glyphAdvance(font, glyphIndex(font, cp)) * size / font.unitsPerEm; });
  return w;
}

void drawTitleText(int32_t pw, int32_t ph, uint32_t* pixels, double s, Font& font, std::string_view text, double x,
                   double y, double size, uint32_t colour) {
  const double k = size * s / font.unitsPerEm;
  const double textWidth = titleTextWidth(font, text, size * s);
  // The mask has two spare pixels on every side for smoothed edges. Subtracting the descent adds
  // to the height because it is negative, lying below the baseline.
  const double mwf = std::ceil(textWidth) + 4, mhf = std::ceil((font.ascent - font.descent) * k) + 4;
  // The negated test also refuses NaN. Text without width ends here, and the upper bound keeps the
  // conversion to int32_t and the mask size in range.
  if (!(mwf > 4 && mhf > 4) || mwf > 1e5 || mhf > 1e5) return;
  const int32_t mw = static_cast<int32_t>(mwf), mh = static_cast<int32_t>(mhf);
  Coverage cov = newCoverage(mw, mh);
  // Distance from the top of the mask to the baseline: an ascent of 800 at k 0.013 gives 10.4 + 2
  // = 12.4. The placement below subtracts it again, as it does the two pixels on the left.
  const double yb = font.ascent * k + 2;
  double pen = 2;
  CoverageSink sink(cov, k, pen, yb);
  forEachCodePoint(text, [&](int32_t cp) {
    const int32_t g = glyphIndex(font, cp);
    GlyphShape shape = glyphShape(font, g);
    sink.setOriginX(pen);
    for (const auto& contour : shape.contours) walkGlyphContour(contour, sink);
    pen += glyphAdvance(font, g) * k;
  });
  blendCoverage(pw, ph, pixels, cov, static_cast<int32_t>(std::round(x * s)) - 2,
                static_cast<int32_t>(std::round(y * s - yb)), colour);
  freeCoverage(cov);
}

// Returns the text that fits and its left edge in window units. The limit leaves room for the
// buttons: text starting at 12 ends by width - 106, while the leftmost button's circle begins at
// width - 94.
std::pair<std::string, double> titleLayout(Font& font, const std::string& title, int32_t width) {
  const double limit = width - 118.0;
  std::string text = title;
  double w = titleTextWidth(font, text, 13);
  if (w > limit) {
    std::vector<std::pair<size_t, size_t>> spans;  // byte offset and length of each code point
    for (size_t i = 0; i < title.size();) {
      Utf8Char c = decodeUtf8At(title, i);
      spans.push_back({i, size_t(c.length)});
      i += size_t(c.length);
    }
    size_t keep = spans.size();
    while (true) {
      // Cuts at the end of a whole code point, so no character is split. The ellipsis is measured
      // along with the rest, and when nothing else is left it stands alone even if it is too wide.
      const size_t bytes = keep == 0 ? 0 : spans[keep - 1].first + spans[keep - 1].second;
      text = title.substr(0, bytes) + "\xE2\x80\xA6";
      w = titleTextWidth(font, text, 13);
      if (w <= limit || keep == 0) break;
      --keep;
    }
  }
  double x = (width - w) / 2;
  // Centred text that would run into the button area moves to the left margin. At width 400 the
  // end may reach 294: a width of 180 ends at 290 and stays centred, one of 200 would end at 300
  // and starts at 12.
  if (limit + 12 < x + w) x = 12;
  return {text, x};
}

void drawTitleBar(const WlWindow& w, int32_t pw, int32_t ph, uint32_t* pixels, double s) {
  const TitleColours c = titleColours(w);
  const double W = w.width_;
  // Overwrites the whole buffer, so it has to come before anything is blended. For the same reason
  // each button's circle is painted before its symbol.
  fillPixels(pixels, size_t(pw) * size_t(ph), c.background);
  fillPixelPolygons(pw, ph, pixels, s, {{{0, 33}, {W, 33}, {W, 34}, {0, 34}}}, c.separator);
  for (uint8_t button : {tbClose, tbMaximize, tbMinimize}) {
    // These centres and the radius 12 must match titleButtonAt, or clicks would miss what is
    // shown.
    const double cx = button == tbClose ? W - 18 : button == tbMaximize ? W - 50 : W - 82;
    // The pressed colour shows only while the pointer is still on the pressed button, which is
    // also when a release would trigger it.
    if (w.hoveredButton == button && w.pressedButton == button)
      fillPixelPolygons(pw, ph, pixels, s, {decorCirclePolygon(cx, 17, 12)}, c.pressed);
    else if (w.hoveredButton == button)
      fillPixelPolygons(pw, ph, pixels, s, {decorCirclePolygon(cx, 17, 12)}, c.hover);
    std::vector<PixelPolygon> glyph;
    if (button == tbMinimize) {
      glyph = {lineQuad(cx - 4.5, 21, cx + 4.5, 21, 1.4)};
    } else if (button == tbClose) {
      glyph = {lineQuad(cx - 4.5, 12.5, cx + 4.5, 21.5, 1.4), lineQuad(cx + 4.5, 12.5, cx - 4.5, 21.5, 1.4)};
    } else if (!w.maximized) {
      glyph = rectOutline(cx - 4.5, 12.5, cx + 4.5, 21.5);
    } else {
      // Two outlines shifted by 2 units stand for restoring a maximized window.
      glyph = rectOutline(cx - 2.5, 12.5, cx + 4.5, 19.5);
      auto second = rectOutline(cx - 4.5, 14.5, cx + 2.5, 21.5);
      glyph.insert(glyph.end(), second.begin(), second.end());
    }
    fillPixelPolygons(pw, ph, pixels, s, glyph, c.text);
  }
  Font* font = wlState().titleFont.get();
  if (!font || w.title.empty()) return;
  auto [text, x] = titleLayout(*font, w.title, w.width_);
  // Puts the middle between ascent and descent on the bar's middle line at 17.
  const double baseline = 17 + (font->ascent + font->descent) / 2 * 13 / font->unitsPerEm;
  drawTitleText(pw, ph, pixels, s, *font, text, x, baseline, 13, c.text);
}

// ---- pointer on the decorations ----

void pointerInWindow(WlWindow& w, double sx, double sy) {
  WaylandState& s = wlState();
  if (s.pointerPart < 0 || s.pointerPart > 4) {
    s.pointerX = sx, s.pointerY = sy;
  } else {
    const DecorationPart& p = w.parts[size_t(s.pointerPart)];
    // Turns surface positions into window positions by adding the part's offset. A point at y 10
    // on the title bar becomes -24, and the button code adds the bar height to get 10 again.
    s.pointerX = p.x + sx, s.pointerY = p.y + sy;
  }
}

// Takes y from the top of the bar. The targets are squares of 24 units around the centres,
// slightly larger than the painted circles, with gaps of 8 between them that count as plain title
// bar.
uint8_t titleButtonAt(const WlWindow& w, double x, double y) {
  if (std::abs(y - 17) > 12) return tbNone;
  if (std::abs(x - (w.width_ - 18)) <= 12) return tbClose;
  if (std::abs(x - (w.width_ - 50)) <= 12) return tbMaximize;
  if (std::abs(x - (w.width_ - 82)) <= 12) return tbMinimize;
  return tbNone;
}

// Edges are the protocol's bits: 1 top, 2 bottom, 4 left, 8 right. A border gives its own bit and
// adds a second within 18 units of a corner: the top border at x 5 gives 1 | 4 = 5, the top left
// corner.
uint32_t resizeEdgesAt(const WlWindow& w, int32_t part) {
  const WaylandState& s = wlState();
  const int32_t t = titleBarHeight(w);
  auto horizontal = [&](uint32_t e) {
    if (s.pointerX < 18) return e | 4u;
    if (s.pointerX > w.width_ - 18) return e | 8u;
    return e;
  };
  auto vertical = [&](uint32_t e) {
    // The window's upper edge is the top of the title bar at -t, so with a bar of 34 the corner
    // zone ends at -16.
    if (s.pointerY < 18 - t) return e | 1u;
    if (s.pointerY > w.height_ - 18) return e | 2u;
    return e;
  };
  switch (part) {
    case 1: return horizontal(1);
    case 4: return horizontal(2);
    case 2: return vertical(4);
    case 3: return vertical(8);
    default: return 0;
  }
}

// Opposite corners share a cursor: 5 is top left and 10 bottom right, 6 is bottom left and 9 top
// right.
CursorKind edgeCursor(uint32_t e) {
  switch (e) {
    case 1:
    case 2: return CursorKind::sizeNS;
    case 4:
    case 8: return CursorKind::sizeWE;
    case 5:
    case 10: return CursorKind::sizeNWSE;
    case 6:
    case 9: return CursorKind::sizeNESW;
    default: return CursorKind::arrow;
  }
}

void decorationPointerMotion(WlWindow& w) {
  WaylandState& s = wlState();
  if (s.pointerPart == 0) {
    uint8_t b = titleButtonAt(w, s.pointerX, s.pointerY + titleBarHeight(w));
    // Repaints only when the button under the pointer changes, as each repaint needs a fresh
    // buffer.
    if (b != w.hoveredButton) {
      w.hoveredButton = b;
      repaintTitleBar(w);
    }
    setWlCursor(CursorKind::arrow);
  } else if (s.pointerPart >= 1 && s.pointerPart <= 4) {
    setWlCursor(edgeCursor(resizeEdgesAt(w, s.pointerPart)));
  }
}

namespace {
// Only asks the compositor; w.maximized is not changed here.
void toggleMaximized(WlWindow& w) { request(w.xdgToplevel, w.maximized ? op::toplevelUnsetMaximized : op::toplevelSetMaximized); }
}  // namespace

void decorationPress(WlWindow& w, uint32_t button, uint32_t serial) {
  WaylandState& s = wlState();
  const int32_t t = titleBarHeight(w);
  const uint8_t b = titleButtonAt(w, s.pointerX, s.pointerY + t);
  if (button == 272) {
    // A press on a button only arms it; decorationRelease carries out the action.
    if (b != tbNone) {
      w.pressedButton = b;
      repaintTitleBar(w);
      return;
    }
    const double now = secondsSinceStart();
    // Two presses within 0.4 seconds toggle the size. Setting the time to 0 makes a third quick
    // press start a new count. A single press starts a move at once, and the serial tells the
    // compositor which press it follows.
    if (now - w.lastTitleClick < 0.4) {
      w.lastTitleClick = 0;
      toggleMaximized(w);
    } else {
      w.lastTitleClick = now;
      request(w.xdgToplevel, op::toplevelMove, {argObject(s.seat), argUint(serial)});
    }
  } else if (button == 273) {
    request(w.xdgToplevel, op::toplevelShowWindowMenu,
            {argObject(s.seat), argUint(serial), argInt(static_cast<int32_t>(s.pointerX)),
             argInt(static_cast<int32_t>(s.pointerY + t))});
  }
}

void decorationRelease(WlWindow& w) {
  WaylandState& s = wlState();
  if (w.pressedButton == tbNone) return;
  const uint8_t p = w.pressedButton;
  w.pressedButton = tbNone;
  // Releasing elsewhere cancels the click. The final repaint is needed either way to remove the
  // pressed colour.
  if (titleButtonAt(w, s.pointerX, s.pointerY + titleBarHeight(w)) == p) {
    if (p == tbMinimize) {
      request(w.xdgToplevel, op::toplevelSetMinimized);
    } else if (p == tbMaximize) {
      toggleMaximized(w);
    } else if (p == tbClose) {
      // Closing is a request to the application, made through the flag and the event; the window
      // stays open here.
      w.closeRequested_ = true;
      InputEvent e;
      e.kind = InputEventKind::close;
      w.queue.push_back(e);
    }
  }
  repaintTitleBar(w);
}

}  // namespace mirsel
