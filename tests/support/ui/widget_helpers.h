// Scripted-frame helpers shared by the widget tests: typed text, key presses and reading the
// colours of the Canvas's draw lists.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "support/ui_fixture.h"

namespace mirsel::uitest {

inline std::vector<InputEvent> typed(const std::u32string& text) {
  std::vector<InputEvent> out;
  for (char32_t c : text) {
    InputEvent e;
    e.kind = InputEventKind::text;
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
inline bool drewColor(const Canvas& canvas, const Color& c, DrawMode mode) {
  for (const CanvasVertex& v : canvas.vertices)
    if (v.q[2] == float(mode) && v.r == byteOf(c.r) && v.g == byteOf(c.g) && v.b == byteOf(c.b) &&
        v.a == byteOf(c.a))
      return true;
  return false;
}

// Whether vertex i of recordedTriangles belongs to an icon (its picture's quad, which is textured like a
// glyph, or its strokes).
inline bool iconVertex(const Canvas& canvas, size_t i) {
  for (const CanvasIconMark& m : canvas.iconMarks)
    if (i >= size_t(m.first) && i < size_t(m.end)) return true;
  return false;
}

// Whether an icon was drawn in the colour.
inline bool drewIconIn(const Canvas& canvas, Icon icon, const Color& c) {
  for (const CanvasIconMark& m : canvas.iconMarks)
    if (m.icon == icon && m.color == c && m.end > m.first) return true;
  return false;
}

// The colour of the first vertex of a mode outside the icons: the first shape of that kind drawn
// in the frame.
inline std::array<uint8_t, 4> firstColor(const Canvas& canvas, DrawMode mode) {
  const std::vector<CanvasVertex> triangles = recordedTriangles(canvas);
  for (size_t i = 0; i < triangles.size(); ++i) {
    const CanvasVertex& v = triangles[i];
    if (v.q[2] == float(mode) && !iconVertex(canvas, i)) return {v.r, v.g, v.b, v.a};
  }
  return {0, 0, 0, 0};
}

inline std::array<uint8_t, 4> bytes(const Color& c) { return {byteOf(c.r), byteOf(c.g), byteOf(c.b), byteOf(c.a)}; }


// One recorded shape: a quad of six vertices (or a solid triangle of three), read back.
struct Shape {
  DrawMode mode = DrawMode::solid;
  int32_t layer = 0;
  std::array<uint8_t, 4> color{};                  // of the first vertex
  std::array<std::array<uint8_t, 4>, 4> corners{};  // quads: top-left, top-right, bottom-right, bottom-left
  Rect box;                                         // the vertices' bounding box
  Rect shape;        // round rects, their strokes and shadows: the rect; rings: the circle's box
  float p[4] = {};   // the shape parameters (segments: the end points)
  double radius = 0;     // round rects: the corner radius; rings: the radius; segments: half the width
  double lineWidth = 0;  // strokes and rings; shadows: the spread
  size_t first = 0;      // index of the first vertex in recordedTriangles
};

inline bool samePosition(const CanvasVertex& a, const CanvasVertex& b) { return a.x == b.x && a.y == b.y; }

inline std::vector<Shape> recordedShapes(const Canvas& canvas) {
  std::vector<int32_t> layerOf;
  const std::vector<CanvasVertex> v = recordedTriangles(canvas, &layerOf);
  std::vector<Shape> out;
  for (size_t i = 0; i < v.size();) {
    Shape s;
    s.first = i;
    s.mode = DrawMode(uint8_t(v[i].q[2] + 0.5f));
    s.layer = layerOf[i];
    const bool quad = i + 5 < v.size() && samePosition(v[i], v[i + 3]) && samePosition(v[i + 2], v[i + 4]);
    const size_t n = s.mode == DrawMode::solid && !quad ? 3 : 6;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (size_t k = i; k < i + n && k < v.size(); ++k) {
      x0 = std::min<double>(x0, v[k].x);
      y0 = std::min<double>(y0, v[k].y);
      x1 = std::max<double>(x1, v[k].x);
      y1 = std::max<double>(y1, v[k].y);
    }
    s.box = {x0, y0, x1 - x0, y1 - y0};
    s.color = {v[i].r, v[i].g, v[i].b, v[i].a};
    if (n == 6)
      for (int c = 0; c < 4; ++c) {
        const CanvasVertex& cv = v[i + size_t(c == 3 ? 5 : c)];
        s.corners[size_t(c)] = {cv.r, cv.g, cv.b, cv.a};
      }
    for (int k = 0; k < 4; ++k) s.p[k] = v[i].p[k];
    if (s.mode == DrawMode::ring) {
      s.shape = {s.p[0] - s.p[2], s.p[1] - s.p[2], 2.0 * s.p[2], 2.0 * s.p[2]};
      s.radius = s.p[2];
    } else {
      s.shape = {s.p[0] - s.p[2], s.p[1] - s.p[3], 2.0 * s.p[2], 2.0 * s.p[3]};
      s.radius = v[i].q[0];
    }
    s.lineWidth = v[i].q[1];
    out.push_back(s);
    i += n;
  }
  return out;
}

inline std::vector<Shape> shapesOf(const std::vector<Shape>& shapes, DrawMode mode, const Color& color) {
  std::vector<Shape> out;
  for (const Shape& s : shapes)
    if (s.mode == mode && s.color == bytes(color)) out.push_back(s);
  return out;
}

// The glyph quads of a frame (position and atlas corner), to compare a drawn text with a reference;
// icons' pictures are not glyphs.
inline std::vector<std::array<float, 4>> glyphQuads(const Canvas& canvas) {
  std::vector<std::array<float, 4>> out;
  const std::vector<CanvasVertex> triangles = recordedTriangles(canvas);
  for (size_t i = 0; i + 5 < triangles.size(); ++i)
    if (triangles[i].q[2] == float(DrawMode::glyph) && !iconVertex(canvas, i)) {
      const CanvasVertex& v = triangles[i];
      out.push_back({v.x, v.y, v.u, v.v});
      i += 5;
    }
  return out;
}

inline void expectRectNear(const Rect& r, const Rect& want, const std::string& what, double tolerance = 1e-3) {
  EXPECT_NEAR(r.x, want.x, tolerance) << what;
  EXPECT_NEAR(r.y, want.y, tolerance) << what;
  EXPECT_NEAR(r.w, want.w, tolerance) << what;
  EXPECT_NEAR(r.h, want.h, tolerance) << what;
}


// Frames whose drawing runs inside a layout box of its own.
class BoxFixture : public UiFixture {
 protected:
  void inBox(const Rect& box, const std::vector<InputEvent>& events, const std::function<void()>& draw) {
    frame(events, [&] {
      pushLayoutRect(*ui, box);
      draw();
      popLayout(*ui);
    });
  }
};

}  // namespace mirsel::uitest
