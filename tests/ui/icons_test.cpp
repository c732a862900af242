// The icon frame and the page twin read back as data: the frame's square and stroke, names and
// numbers, the colour of every vertex, the fan fill of the pointer arrows, and a recording page
// painter whose primitives, mapped back, equal what drawIcon puts on the Canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/icons.h"

namespace mirsel {
namespace {

Canvas plainCanvasIcons() {
  Canvas c;
  beginCanvas(c, 200, 200);
  return c;
}

// The shape parameters of each recorded quad.
struct Quad {
  float p[4];
  float q[3];
};
std::vector<Quad> quads(const Canvas& c) {
  std::vector<Quad> out;
  const std::vector<CanvasVertex> v = recordedTriangles(c);
  for (size_t i = 0; i + 5 < v.size(); i += 6) {
    Quad d;
    for (int k = 0; k < 4; ++k) d.p[k] = v[i].p[k];
    for (int k = 0; k < 3; ++k) d.q[k] = v[i].q[k];
    out.push_back(d);
  }
  return out;
}

TEST(IconFrame, CentredSquareAndStandardStroke) {
  // 40 x 20 at (0, 0): the square (10, 0, 20 x 20), stroke 1.3 x 0.085 x 20.
  Canvas c = plainCanvasIcons();
  drawIcon(c, Icon::close, {0, 0, 40, 20}, white, 1);
  const std::vector<Quad> q = quads(c);
  ASSERT_EQ(q.size(), 2u);
  const float want[2][4] = {{15, 5, 25, 15}, {25, 5, 15, 15}};
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(q[i].p[k], want[i][k], 1e-4);
    EXPECT_NEAR(q[i].q[0] * 2, 2.21, 1e-4);  // the capsule keeps half the width
    EXPECT_EQ(int(q[i].q[2] + 0.5), int(DrawMode::segment));
  }
  // The stroke never goes under one pixel times the weight: side 10 gives 1, side 100 gives 8.5.
  struct Case {
    double side, weight, width;
  };
  for (const Case k : {Case{10, 1, 1.3}, Case{100, 1, 1.3 * 8.5}, Case{10, 2, 2.6}, Case{4, 1, 1.3}}) {
    Canvas d = plainCanvasIcons();
    drawIcon(d, Icon::minus, {0, 0, k.side, k.side}, white, k.weight);
    ASSERT_EQ(quads(d).size(), 1u);
    EXPECT_NEAR(quads(d)[0].q[0] * 2, k.width, 1e-4) << k.side;
  }
  // A width that is not a number gives way to the height.
  Canvas e = plainCanvasIcons();
  drawIcon(e, Icon::minus, {0, 0, std::nan(""), 20}, white, 1);
  ASSERT_EQ(quads(e).size(), 1u);
  EXPECT_NEAR(quads(e)[0].q[0] * 2, 1.3 * 1.7, 1e-4);
}

TEST(IconFrame, NamesAndNumbers) {
  EXPECT_EQ(iconName(Icon::price), "icPrice");
  EXPECT_EQ(iconName(Icon::none), "icNone");
  EXPECT_EQ(iconName(Icon::chevronDown), "icChevronDown");
  EXPECT_EQ(int(Icon::chevronDown), 71);
  EXPECT_EQ(int(Icon::chevronRight), 72);
  EXPECT_EQ(int(Icon::chevronUp), 73);
  EXPECT_EQ(int(Icon::chevronLeft), 74);
  EXPECT_EQ(iconIndex(Icon::chevronRight) - 1, iconIndex(Icon::chevronDown));
  EXPECT_EQ(int(Icon::price), 151);
  EXPECT_EQ(sizeof(Icon), 1u);
  // Every name is "ic" and a capital, and no two are equal.
  for (int i = 0; i < kIconCount; ++i) {
    const std::string_view n = iconName(Icon(i));
    ASSERT_GE(n.size(), 3u);
    EXPECT_EQ(n.substr(0, 2), "ic");
    EXPECT_TRUE(n[2] >= 'A' && n[2] <= 'Z') << n;
    for (int j = 0; j < i; ++j) EXPECT_NE(n, iconName(Icon(j)));
  }
}

TEST(IconFrame, OneColourAndNothingForNone) {
  const Color color = rgba(0.2, 0.4, 0.6, 0.8);
  Canvas probe = plainCanvasIcons();
  fillRect(probe, {0, 0, 1, 1}, color);
  const CanvasVertex want = probe.vertices[0];
  for (int i = 0; i < kIconCount; ++i) {
    Canvas c = plainCanvasIcons();
    drawIcon(c, Icon(i), {10, 10, 48, 48}, color, 1);
    SCOPED_TRACE(std::string(iconName(Icon(i))));
    if (Icon(i) == Icon::none) {
      EXPECT_TRUE(c.vertices.empty());
      continue;
    }
    EXPECT_FALSE(c.vertices.empty());
    for (const CanvasVertex& v : c.vertices)
      ASSERT_TRUE(v.r == want.r && v.g == want.g && v.b == want.b && v.a == want.a);
    for (const DrawBatch& b : c.layers[0]) EXPECT_EQ(b.texture.get(), c.white.get());
  }
}

// The pointer arrows are filled as a fan from their tip: every fan triangle turns the same way and
// their areas add up to the arrow's, so the fan covers the arrow and nothing else.
TEST(IconFrame, PointerArrowFansCoverTheArrow) {
  for (const Icon icon : {Icon::select, Icon::multiSelect}) {
    Canvas c = plainCanvasIcons();
    drawIcon(c, icon, {0, 0, 100, 100}, white, 1);
    std::vector<Vec2> tri;
    for (const CanvasVertex& v : c.vertices)
      if (int(v.q[2] + 0.5) == int(DrawMode::solid)) tri.push_back({v.x, v.y});
    ASSERT_GE(tri.size(), 15u);
    ASSERT_EQ(tri.size() % 3, 0u);
    double fan = 0;
    int positive = 0, negative = 0;
    std::vector<Vec2> outline{tri[0], tri[1]};
    for (size_t i = 0; i < tri.size(); i += 3) {
      const Vec2 a = tri[i], b = tri[i + 1], d = tri[i + 2];
      const double area = ((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x)) / 2;
      (area > 0 ? positive : negative)++;
      fan += area;
      outline.push_back(d);
    }
    double shoelace = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
      const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
      shoelace += (a.x * b.y - b.x * a.y) / 2;
    }
    EXPECT_TRUE(positive == 0 || negative == 0) << iconName(icon);
    EXPECT_NEAR(fan, shoelace, 1e-3) << iconName(icon);
  }
}

// A page painter that keeps what reaches it, in page millimetres, as the PDF painter would place it.
enum OpKind { opStroke, opLine, opStrokeRect, opStrokeCircle, opFill, opFillRect, opFillCircle };
struct PageOp {
  OpKind kind;
  std::vector<Vec2> points;  // page mm: the path as it would be drawn
  double width = 0;          // page mm
  double radius = 0;         // corner radius of rects, radius of circles (painter units)
  Vec2 centre;               // painter units, for circles
  Rect rect;                 // painter units, for rects
  bool closed = false;
  Color color;
};

struct RecordingPainter : PagePainter {
  std::vector<PageOp> ops;
  std::vector<Vec2> mapAll(const std::vector<Vec2>& pts) const {
    std::vector<Vec2> out;
    for (const Vec2& p : pts) out.push_back(pagePoint(*this, p));
    return out;
  }
  static std::vector<Vec2> corners(const Rect& r) {
    return {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
  }
  void painterStroke(const std::vector<Vec2>& points, double width, const Color& color, bool closed) override {
    ops.push_back({opStroke, mapAll(points), width * scale, 0, {}, {}, closed, color});
  }
  void painterLine(double x1, double y1, double x2, double y2, double width, const Color& color) override {
    ops.push_back({opLine, mapAll({{x1, y1}, {x2, y2}}), width * scale, 0, {}, {}, false, color});
  }
  void painterStrokeRect(const Rect& rect, double radius, double width, const Color& color) override {
    ops.push_back({opStrokeRect, mapAll(corners(rect)), width * scale, radius, {}, rect, true, color});
  }
  void painterStrokeCircle(double cx, double cy, double r, double width, const Color& color) override {
    ops.push_back({opStrokeCircle, mapAll(pageCirclePoints(cx, cy, r)), width * scale, r, {cx, cy}, {}, true, color});
  }
  void painterFill(const std::vector<Vec2>& points, const Color& color) override {
    ops.push_back({opFill, mapAll(points), 0, 0, {}, {}, true, color});
  }
  void painterFillRect(const Rect& rect, double radius, const Color& color) override {
    ops.push_back({opFillRect, mapAll(corners(rect)), 0, radius, {}, rect, true, color});
  }
  void painterFillCircle(double cx, double cy, double r, const Color& color) override {
    ops.push_back({opFillCircle, mapAll(pageCirclePoints(cx, cy, r)), 0, r, {cx, cy}, {}, true, color});
  }
};

// The sheets' placement of an icon s millimetres high at (x, y).
RecordingPainter printIcon(Icon icon, double x, double y, double s, const Color& color) {
  RecordingPainter p;
  p.page = 2;
  p.originX = x;
  p.originY = y;
  p.scale = 0.0625 * s;
  drawIconOnPage(p, icon, {0, 0, 16, 16}, color, 1);
  return p;
}

TEST(IconsOnPage, CircleIsA24SidedPolygon) {
  const RecordingPainter p = printIcon(Icon::circle, 20, 30, 4, rgba(0.1, 0.2, 0.3, 1));
  ASSERT_EQ(p.ops.size(), 1u);
  const PageOp& op = p.ops[0];
  EXPECT_EQ(op.kind, opStrokeCircle);
  EXPECT_TRUE(op.closed);
  ASSERT_EQ(op.points.size(), 24u);
  EXPECT_NEAR(op.points[0].x, 23.4, 1e-12);
  EXPECT_NEAR(op.points[0].y, 32, 1e-12);
  EXPECT_NEAR(op.width, 0.34, 1e-12);
  for (size_t k = 0; k < 24; ++k) {
    const double a = k * 2 * M_PI / 24;
    EXPECT_NEAR(op.points[k].x, 22 + 1.4 * std::cos(a), 1e-12);
    EXPECT_NEAR(op.points[k].y, 32 + 1.4 * std::sin(a), 1e-12);
  }
}

TEST(IconsOnPage, LockAndPauseHaveSquareCorners) {
  const RecordingPainter lock = printIcon(Icon::lock, 0, 0, 16, white);
  ASSERT_EQ(lock.ops.size(), 2u);
  EXPECT_EQ(lock.ops[0].kind, opFillRect);
  const std::vector<Vec2> body{{3.52, 7.2}, {12.48, 7.2}, {12.48, 13.92}, {3.52, 13.92}};
  ASSERT_EQ(lock.ops[0].points.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(lock.ops[0].points[k].x, body[k].x, 1e-9);
    EXPECT_NEAR(lock.ops[0].points[k].y, body[k].y, 1e-9);
  }
  EXPECT_EQ(lock.ops[1].kind, opStroke);
  EXPECT_EQ(lock.ops[1].points.size(), 13u);  // the 12-step shackle
  EXPECT_FALSE(lock.ops[1].closed);

  const RecordingPainter pause = printIcon(Icon::pause, 0, 0, 16, white);
  ASSERT_EQ(pause.ops.size(), 2u);
  for (const PageOp& op : pause.ops) {
    EXPECT_EQ(op.kind, opFillRect);
    EXPECT_EQ(op.points.size(), 4u);
  }
}

TEST(IconsOnPage, AlphaIsDropped) {
  for (int i = 0; i < kIconCount; ++i) {
    const RecordingPainter half = printIcon(Icon(i), 5, 6, 4, rgba(0.3, 0.5, 0.7, 0.5));
    const RecordingPainter full = printIcon(Icon(i), 5, 6, 4, rgba(0.3, 0.5, 0.7, 1));
    const RecordingPainter none = printIcon(Icon(i), 5, 6, 4, rgba(0.3, 0.5, 0.7, 0));
    ASSERT_EQ(half.ops.size(), full.ops.size());
    ASSERT_EQ(none.ops.size(), full.ops.size());
    for (size_t k = 0; k < full.ops.size(); ++k) {
      EXPECT_TRUE(half.ops[k].color == full.ops[k].color);
      EXPECT_TRUE(none.ops[k].color == full.ops[k].color);
      EXPECT_EQ(full.ops[k].color.a, 1.0f);
      ASSERT_EQ(half.ops[k].points.size(), full.ops[k].points.size());
      for (size_t j = 0; j < full.ops[k].points.size(); ++j) {
        EXPECT_EQ(half.ops[k].points[j].x, full.ops[k].points[j].x);
        EXPECT_EQ(half.ops[k].points[j].y, full.ops[k].points[j].y);
      }
    }
  }
}

// For every icon the page receives the primitives drawIcon runs: replaying what reached the page
// (mapped back to the unit square, widths as multiples of w) through the Canvas operations that the
// icon primitives use gives the very vertices drawIcon records. Every point also lies in the
// unit square's range and every ink within the square plus half its stroke.
TEST(IconsOnPage, EveryIconPrintsWhatItDraws) {
  const double x0 = 20, y0 = 30, s = 4, px = 48;
  const double scale = 0.0625 * s, wPage = 0.085 * 16, wScreen = 0.085 * px;
  const auto back = [&](Vec2 p) {  // page mm to the unit square
    return Vec2{(p.x - x0) / scale / 16, (p.y - y0) / scale / 16};
  };
  const auto screen = [&](Vec2 u) { return Vec2{u.x * px, u.y * px}; };
  for (int i = 0; i < kIconCount; ++i) {
    SCOPED_TRACE(std::string(iconName(Icon(i))));
    Canvas drawn = plainCanvasIcons();
    drawIcon(drawn, Icon(i), {0, 0, px, px}, white, 1);
    const RecordingPainter printed = printIcon(Icon(i), x0, y0, s, white);
    if (Icon(i) == Icon::none) {
      EXPECT_TRUE(printed.ops.empty());
    }
    else EXPECT_FALSE(printed.ops.empty());

    Canvas replay = plainCanvasIcons();
    for (const PageOp& op : printed.ops) {
      EXPECT_EQ(op.color.a, 1.0f);
      const double multiple = op.width / scale / wPage;  // the width as a multiple of w
      std::vector<Vec2> unit;
      for (const Vec2& p : op.points) unit.push_back(back(p));
      std::vector<Vec2> pts;
      for (const Vec2& u : unit) pts.push_back(screen(u));
      const double reach = op.width / scale / 16 / 2 + 1e-9;
      const Vec2 c = {op.centre.x / 16, op.centre.y / 16};
      const double r = op.radius / 16;
      switch (op.kind) {
        case opLine: drawLine(replay, pts[0], pts[1], multiple * wScreen, white); break;
        case opStroke: drawPolyline(replay, pts, multiple * wScreen, white, op.closed); break;
        case opStrokeRect:
          EXPECT_NEAR(r, 0.04, 1e-12);
          strokeRoundRect(replay, {pts[0].x, pts[0].y, pts[2].x - pts[0].x, pts[2].y - pts[0].y}, r * px,
                          multiple * wScreen, white);
          break;
        case opFillRect:
          EXPECT_NEAR(r, 0.03, 1e-12);
          fillRoundRect(replay, {pts[0].x, pts[0].y, pts[2].x - pts[0].x, pts[2].y - pts[0].y}, r * px, white);
          break;
        case opStrokeCircle: strokeCircle(replay, screen(c), r * px, multiple * wScreen, white); break;
        case opFillCircle: fillCircle(replay, screen(c), r * px, white); break;
        case opFill: fillConvexPolygon(replay, pts, white); break;
      }
      // The geometry stays in its square: the points (circle centres for circles) within the range
      // of the unit square's coordinates, and the ink within the square plus half the stroke.
      const bool circle = op.kind == opStrokeCircle || op.kind == opFillCircle;
      const std::vector<Vec2> given = circle ? std::vector<Vec2>{c} : unit;
      for (const Vec2& u : given) {
        EXPECT_GE(u.x, 0.04 - 1e-9);
        EXPECT_GE(u.y, 0.04 - 1e-9);
        EXPECT_LE(u.x, 1 + 1e-9);
        EXPECT_LE(u.y, 1 + 1e-9);
        const double extent = circle ? r : 0;
        EXPECT_GE(std::min(u.x, u.y) - extent, -reach);
        EXPECT_LE(std::max(u.x, u.y) + extent, 1 + reach);
      }
    }
    ASSERT_EQ(replay.vertices.size(), drawn.vertices.size());
    for (size_t k = 0; k < drawn.vertices.size(); ++k) {
      const CanvasVertex &a = drawn.vertices[k], &b = replay.vertices[k];
      ASSERT_NEAR(a.x, b.x, 1e-3) << k;
      ASSERT_NEAR(a.y, b.y, 1e-3) << k;
      for (int j = 0; j < 4; ++j) ASSERT_NEAR(a.p[j], b.p[j], 1e-3) << k;
      for (int j = 0; j < 3; ++j) ASSERT_NEAR(a.q[j], b.q[j], 1e-3) << k;
    }
  }
}

}  // namespace
}  // namespace mirsel
