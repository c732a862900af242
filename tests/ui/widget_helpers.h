// Scripted-frame helpers shared by the widget tests: typed text, key presses and reading the
// colours of the Canvas's draw lists.
#pragma once

#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui_fixture.h"

namespace mirsel::uitest {

inline std::vector<InputEvent> typed(const std::u32string& text) {
  std::vector<InputEvent> out;
  for (char32_t c : text) {
    InputEvent e;
    e.kind = ieText;
    e.rune = int32_t(c);
    out.push_back(e);
  }
  return out;
}

inline uint8_t byteOf(float c) {
  if (!(c > 0)) return 0;
  return static_cast<uint8_t>(std::min(c, 1.0f) * 255.0f);
}

// Whether any vertex of the given draw mode carries the colour.
inline bool drewColor(const Canvas& canvas, const Color& c, uint8_t mode) {
  for (const CanvasVertex& v : canvas.vertices)
    if (v.q[2] == float(mode) && v.r == byteOf(c.r) && v.g == byteOf(c.g) && v.b == byteOf(c.b) &&
        v.a == byteOf(c.a))
      return true;
  return false;
}

// The colour of the first vertex of a mode: the first shape of that kind drawn in the frame.
inline std::array<uint8_t, 4> firstColor(const Canvas& canvas, uint8_t mode) {
  for (const CanvasVertex& v : canvas.vertices)
    if (v.q[2] == float(mode)) return {v.r, v.g, v.b, v.a};
  return {0, 0, 0, 0};
}

inline std::array<uint8_t, 4> bytes(const Color& c) { return {byteOf(c.r), byteOf(c.g), byteOf(c.b), byteOf(c.a)}; }

}  // namespace mirsel::uitest
