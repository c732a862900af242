// Helpers of the tests of dialogs, scroll areas, menus, tabs and the other framing widgets: whether an
// icon was drawn in a square, and the rounded fills of a colour.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/canvas.h"
#include "ui/icons.h"
#include "widget_helpers.h"

namespace mirsel::uitest {

// Whether drawIcon drew the icon in rect in that colour (at the standard weight) and it put
// something on the canvas: its picture's quad or its strokes.
inline bool drewIcon(const Canvas& canvas, Icon icon, const Rect& rect, const Color& color) {
  const auto sameRect = [](const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; };
  return std::any_of(canvas.iconMarks.begin(), canvas.iconMarks.end(), [&](const CanvasIconMark& m) {
    return m.icon == icon && sameRect(m.rect, rect) && m.color == color && m.weight == 1 && m.end > m.first;
  });
}

// The shapes of the rounded fills drawn in a colour (quads of DrawMode::roundRect), in drawing order.
inline std::vector<Rect> roundFills(const Canvas& canvas, const Color& color) {
  std::vector<Rect> out;
  const auto want = bytes(color);
  const std::vector<CanvasVertex> triangles = recordedTriangles(canvas);
  for (size_t i = 0; i + 5 < triangles.size(); i += 6) {
    const CanvasVertex& v = triangles[i];
    if (v.q[2] != float(DrawMode::roundRect) || std::array<uint8_t, 4>{v.r, v.g, v.b, v.a} != want) continue;
    float x0 = v.x, y0 = v.y, x1 = v.x, y1 = v.y;
    for (size_t k = i; k < i + 6; ++k) {
      x0 = std::min(x0, triangles[k].x);
      y0 = std::min(y0, triangles[k].y);
      x1 = std::max(x1, triangles[k].x);
      y1 = std::max(y1, triangles[k].y);
    }
    out.push_back({x0 + 1.0, y0 + 1.0, x1 - x0 - 2.0, y1 - y0 - 2.0});  // the quad reaches 1 px past the shape
  }
  return out;
}

}  // namespace mirsel::uitest
