// A canvas's recorded vertices read back as the shapes that made them: each shape quad carries its
// mode and parameters (segment ends and width, circle centre and radius, rectangle), so a test sees
// what was drawn, where, how wide and in which colour without a GPU.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/canvas.h"

namespace mirsel::drawlist {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

// The colour as the canvas stores it, read back from a rectangle filled with it.
inline Rgba rgbaOf(const Color& c) {
  Canvas scratch;
  beginCanvas(scratch, 4, 4);
  fillRect(scratch, {0, 0, 1, 1}, c);
  if (scratch.vertices.empty()) return {};
  const CanvasVertex& v = scratch.vertices.front();
  return {v.r, v.g, v.b, v.a};
}
inline Rgba rgbaOf(int32_t hex, double alpha = 1) { return rgbaOf(hexColor(hex, alpha)); }

enum Kind { kLine, kRing, kDisc, kRectFill, kRectStroke, kTriangle, kGlyph, kImage };

struct Shape {
  Kind kind = kLine;
  Rgba colour;
  Vec2 a, b, c;        // line ends; circle centre in a; triangle corners
  double width = 0;    // line or ring or outline width
  double radius = 0;   // circles
  Rect box;            // rectangles, glyph and image quads
  Vec2 uv0, uv1;       // image and glyph texture corners
};

inline bool sameSpot(const CanvasVertex& a, const CanvasVertex& b) { return a.x == b.x && a.y == b.y; }

inline std::vector<Shape> decode(const Canvas& canvas) {
  std::vector<Shape> out;
  const std::vector<CanvasVertex> v = recordedTriangles(canvas);
  for (size_t i = 0; i < v.size();) {
    const CanvasVertex& f = v[i];
    Shape s;
    s.colour = {f.r, f.g, f.b, f.a};
    const auto mode = DrawMode(uint8_t(f.q[2]));
    const bool quad = i + 6 <= v.size() && sameSpot(v[i], v[i + 3]) && sameSpot(v[i + 2], v[i + 4]) &&
                      v[i + 1].y == f.y && v[i + 5].x == f.x;
    if (mode == DrawMode::solid && !quad) {
      s.kind = kTriangle;
      s.a = {v[i].x, v[i].y}, s.b = {v[i + 1].x, v[i + 1].y}, s.c = {v[i + 2].x, v[i + 2].y};
      out.push_back(s);
      i += 3;
      continue;
    }
    s.box = {f.x, f.y, v[i + 2].x - f.x, v[i + 2].y - f.y};
    s.uv0 = {f.u, f.v}, s.uv1 = {v[i + 2].u, v[i + 2].v};
    switch (mode) {
      case DrawMode::segment:
        s.kind = kLine, s.a = {f.p[0], f.p[1]}, s.b = {f.p[2], f.p[3]}, s.width = 2 * f.q[0];
        break;
      case DrawMode::ring:
        s.kind = kRing, s.a = {f.p[0], f.p[1]}, s.radius = f.p[2], s.width = f.q[1];
        break;
      case DrawMode::roundRect:
        s.kind = kDisc, s.a = {f.p[0], f.p[1]}, s.radius = f.q[0];
        s.box = {f.p[0] - f.p[2], f.p[1] - f.p[3], 2 * f.p[2], 2 * f.p[3]};
        break;
      case DrawMode::roundRectStroke:
        s.kind = kRectStroke, s.width = f.q[1];
        s.box = {f.p[0] - f.p[2], f.p[1] - f.p[3], 2 * f.p[2], 2 * f.p[3]};
        break;
      case DrawMode::glyph:
        s.kind = kGlyph;
        break;
      case DrawMode::image:
        s.kind = kImage;
        break;
      default:
        s.kind = kRectFill;
        break;
    }
    out.push_back(s);
    i += 6;
  }
  return out;
}

inline std::vector<Shape> only(const std::vector<Shape>& shapes, Kind kind) {
  std::vector<Shape> out;
  for (const Shape& s : shapes)
    if (s.kind == kind) out.push_back(s);
  return out;
}

inline std::vector<Shape> only(const std::vector<Shape>& shapes, Kind kind, Rgba colour) {
  std::vector<Shape> out;
  for (const Shape& s : shapes)
    if (s.kind == kind && s.colour == colour) out.push_back(s);
  return out;
}

}  // namespace mirsel::drawlist
