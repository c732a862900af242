// A layout host with fixed advances for the layout and hit-testing tests: every code point is 0.6 x
// size wide (0.65 in the bold faces), ascent 0.8 x size, descent 0.2 x size, with optional kerning
// pairs and a one-pass prefix measure that adds the same numbers in the same order.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "help/richlayout.h"

namespace mirsel::layouttest {

struct FakeHostState {
  bool kerning = false;
  long measureCalls = 0;
  long prefixWidthsGiven = 0;  // widths handed out by the one-pass measure
  long failAfter = -1;         // measure calls before the host raises, -1 never
  ImageExtent image{0, 0};
};

inline double fakeAdvance(FontFace face, double size) {
  return (face == FontFace::bold || face == FontFace::boldItalic ? 0.65 : 0.6) * size;
}

inline double fakeKern(int32_t left, int32_t right, double size) {
  if (left == 'A' && right == 'V') return -0.08 * size;
  if (left == 'T' && right == 'o') return -0.05 * size;
  if (left == 'f' && right == 'f') return 0.03 * size;
  return 0.0;
}

// Adds advances and kerning left to right, handing out the width after each code point.
template <typename Sink>
double fakeWalk(const FakeHostState& st, std::string_view text, FontFace face, double size, Sink sink) {
  double w = 0.0;
  int32_t prev = -1;
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decodeUtf8At(text, pos);
    pos += static_cast<size_t>(c.length);
    if (st.kerning && prev >= 0) w += fakeKern(prev, c.codePoint, size);
    w += fakeAdvance(face, size);
    prev = c.codePoint;
    if (!sink(w)) break;
  }
  return w;
}

inline LayoutContext fakeContext(const std::shared_ptr<FakeHostState>& st, bool onePass, double baseSize = 10.0) {
  LayoutContext ctx;
  ctx.baseSize = baseSize;
  ctx.unit = 1.0;
  ctx.measure = [st](std::string_view text, FontFace face, double size) {
    ++st->measureCalls;
    if (st->failAfter >= 0 && st->measureCalls > st->failAfter) throw std::runtime_error("the font went away");
    return fakeWalk(*st, text, face, size, [](double) { return true; });
  };
  ctx.ascent = [](FontFace, double size) { return 0.8 * size; };
  ctx.descent = [](FontFace, double size) { return 0.2 * size; };
  ctx.imageSize = [st](const std::string&) { return st->image; };
  if (onePass) {
    ctx.measurePrefixes = [st](std::string_view text, FontFace face, double size, double limit,
                               std::vector<double>& widths) {
      fakeWalk(*st, text, face, size, [&](double w) {
        widths.push_back(w);
        ++st->prefixWidthsGiven;
        return w <= limit;
      });
    };
  }
  return ctx;
}

inline RichText fakeText(std::string_view text, uint8_t style = 0, int32_t link = 0) {
  return textToRichChars(text, style, link);
}

inline RichText fakeJoin(std::initializer_list<RichText> parts) {
  RichText out;
  for (const RichText& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace mirsel::layouttest
