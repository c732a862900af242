// The busy bar, tool tiles and the alignment picker over scripted frames, read back from the
// Canvas's recorded shapes.
#include <gtest/gtest.h>

#include "ui/widgets.h"
#include "support/ui/frame_helpers.h"
#include "support/ui/widget_helpers.h"

namespace mirsel::uitest {
namespace {

const Rect kBox{10, 10, 300, 580};

class BusyBarTest : public BoxFixture {
 protected:
  std::vector<Shape> barAt(double time, const std::string& text) {
    inBox(kBox, {}, [&] {
      ui->time = time;
      ui->lastId = 77;
      busyBar(*ui, text);
      EXPECT_EQ(ui->lastId, 77);
      expectRectNear(ui->lastRect, {10, 10, 300, 16}, "last rect");
    });
    return recordedShapes(*canvas);
  }
  Color block() const { return withAlpha(ui->theme.accent, 0.7); }
};

TEST_F(BusyBarTest, BlockSweepsAndIsShortenedAtTheEnds) {
  const Theme& t = ui->theme;
  // At time 0 the block lies wholly left of the track: the track and its outline only.
  std::vector<Shape> shapes = barAt(0, "");
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].color, bytes(t.trackBg));
  expectRectNear(shapes[0].shape, {10, 10, 300, 16}, "track");
  EXPECT_EQ(shapes[1].mode, DrawMode::roundRectStroke);
  EXPECT_EQ(shapes[1].color, bytes(t.border));
  // Block 0.28 x 300 = 84 wide; one sweep takes 1 / 0.6 seconds.
  struct Case {
    double phase;
    Rect block;
  };
  const std::vector<Case> cases = {
      {0.5, {10 + (300 - 84) / 2.0, 10, 84, 16}},                            // centred
      {0.1, {10, 10, 38.4, 16}},                                             // entering: cut at the left end
      {0.95, {10 - 84 + 0.95 * 384, 10, 310 - (10 - 84 + 0.95 * 384), 16}},  // leaving
      {1.5, {10 + (300 - 84) / 2.0, 10, 84, 16}},                            // the next sweep
  };
  for (const Case& c : cases) {
    shapes = barAt(c.phase / 0.6, "");
    const std::vector<Shape> blocks = shapesOf(shapes, DrawMode::roundRect, block());
    ASSERT_EQ(blocks.size(), 1u) << c.phase;
    expectRectNear(blocks[0].shape, c.block, "phase " + std::to_string(c.phase));
    EXPECT_EQ(shapes.back().mode, DrawMode::roundRectStroke);  // the outline over the block
  }
  EXPECT_TRUE(canvas->clips[0].empty());
  // A text is centred over the bar in the small size; none is drawn for an empty one.
  barAt(0.5 / 0.6, "Loading");
  const auto drawn = glyphQuads(*canvas);
  EXPECT_FALSE(drawn.empty());
  inBox(kBox, {}, [&] {
    drawLabel(*ui, "Loading", {10, 10, 300, 16}, ui->theme.text, 0.5, smallFontSize(*ui), 0);
  });
  EXPECT_EQ(drawn, glyphQuads(*canvas));
  // busyBarAt leaves the layout and the last widget alone.
  frame({}, [&] {
    ui->time = 0.5 / 0.6;
    pushLayoutRect(*ui, kBox);
    ui->lastRect = {1, 2, 3, 4};
    busyBarAt(*ui, {50, 60, 100, 10});
    EXPECT_EQ(layoutCursorY(*ui), 10);
    expectRectNear(ui->lastRect, {1, 2, 3, 4}, "untouched");
    popLayout(*ui);
  });
  expectRectNear(shapesOf(recordedShapes(*canvas), DrawMode::roundRect, block())[0].shape,
                 {50 + (100 - 28) / 2.0, 60, 28, 10}, "busyBarAt");
}

class ToolTileTest : public BoxFixture {
 protected:
  // Tiles in a row of the given width; the rectangles they took.
  std::vector<Rect> tilesInRow(double width, int count) {
    std::vector<Rect> rects;
    frame({}, [&] {
      pushLayoutRect(*ui, {0, 0, width, 500});
      beginRow(*ui, tileHeight(*ui), {});
      for (int i = 0; i < count; ++i) {
        toolTile(*ui, Icon::circle, "T" + std::to_string(i), "", false, 0);
        rects.push_back(ui->lastRect);
      }
      endRow(*ui);
      popLayout(*ui);
    });
    return rects;
  }
  // The glyphs of lines drawn the way a tile at r lays out its label.
  std::vector<std::array<float, 4>> labelGlyphs(const std::vector<std::string>& lines, const Rect& r,
                                                bool tooTall) {
    frame({}, [&] {
      const double size = smallFontSize(*ui), step = lineHeight(*font, size) - 1;
      const double top = r.y + 31;
      const double free = ((r.y + r.h - 3) - top - double(lines.size()) * step) / 2;
      EXPECT_EQ(free < 0, tooTall);
      double baseline = top + std::max(free, 0.0) + fontAscent(*font, size);
      for (const std::string& line : lines) {
        drawText(*canvas, *font, line, r.x + (r.w - measureText(*font, line, size)) / 2, baseline, size,
                 ui->theme.text);
        baseline += step;
      }
    });
    return glyphQuads(*canvas);
  }
};

TEST_F(ToolTileTest, ShrinkToThreeOrFlow) {
  const double h = tileHeight(*ui), s = spacing(*ui);
  ASSERT_EQ(s, 6);
  // 150 wide: 180 > 150.5 and floor(138 / 3) = 46, so three 46-pixel tiles; a fourth starts a line.
  std::vector<Rect> r = tilesInRow(150, 4);
  expectRectNear(r[0], {0, 0, 46, h}, "150: first");
  expectRectNear(r[1], {52, 0, 46, h}, "150: second");
  expectRectNear(r[2], {104, 0, 46, h}, "150: third");
  expectRectNear(r[3], {0, h + s, 46, h}, "150: fourth on a new line");
  // 140 wide: floor(128 / 3) = 42 < 46, so they stay 56 wide and the third flows.
  r = tilesInRow(140, 3);
  expectRectNear(r[0], {0, 0, 56, h}, "140: first");
  expectRectNear(r[1], {62, 0, 56, h}, "140: second");
  expectRectNear(r[2], {0, h + s, 56, h}, "140: third");
  // Wide enough for three: the default width; a given size makes a square.
  r = tilesInRow(300, 1);
  expectRectNear(r[0], {0, 0, 56, h}, "300");
  frame({}, [&] {
    pushLayoutRect(*ui, {0, 0, 150, 500});
    toolTile(*ui, Icon::circle, "Big", "", false, 80);
    expectRectNear(ui->lastRect, {0, 0, 80, 80}, "sized");
    popLayout(*ui);
  });
}

TEST_F(ToolTileTest, LooksLabelAndClick) {
  const Theme& t = ui->theme;
  const Rect tile{10, 10, 56, tileHeight(*ui)};
  bool clicked = false;
  auto draw = [&](const std::string& label, bool selected) {
    return [&, label, selected] { clicked |= toolTile(*ui, Icon::circle, label, "Make a circle", selected, 0); };
  };
  inBox(kBox, {moveTo(500, 500)}, draw("Two\nwords", false));
  std::vector<Shape> shapes = recordedShapes(*canvas);
  EXPECT_TRUE(shapesOf(shapes, DrawMode::roundRect, t.controlActiveBg).empty());
  EXPECT_TRUE(shapesOf(shapes, DrawMode::roundRect, t.hoverBg).empty());
  // The icon: 24 pixels at 5 from the top, centred.
  EXPECT_TRUE(drewIcon(*canvas, Icon::circle, {tile.x + 28 - 12, tile.y + 5, 24, 24}, t.text));
  // The two lines are centred as a block under the icon; a label too tall starts right below it.
  const auto twoLines = glyphQuads(*canvas);
  EXPECT_EQ(twoLines, labelGlyphs({"Two", "words"}, tile, false));
  inBox(kBox, {}, draw("a\nb\nc\nd", false));
  const auto tall = glyphQuads(*canvas);
  EXPECT_EQ(tall, labelGlyphs({"a", "b", "c", "d"}, tile, true));

  // Selected: the active background, an accent outline and an accent icon; the text keeps its colour.
  inBox(kBox, {}, draw("Two\nwords", true));
  shapes = recordedShapes(*canvas);
  EXPECT_EQ(shapesOf(shapes, DrawMode::roundRect, t.controlActiveBg).size(), 1u);
  EXPECT_EQ(shapesOf(shapes, DrawMode::roundRectStroke, t.accent).size(), 1u);
  EXPECT_TRUE(drewIconIn(*canvas, Icon::circle, t.accent));
  EXPECT_EQ(firstColor(*canvas, DrawMode::glyph), bytes(t.text));
  // Hovered, then clicked: the trail gets the label on one line.
  uiTrail.clear();
  inBox(kBox, {moveTo(30, 30)}, draw("Two\nwords", false));
  EXPECT_EQ(shapesOf(recordedShapes(*canvas), DrawMode::roundRect, t.hoverBg).size(), 1u);
  inBox(kBox, {pressAt(30, 30)}, draw("Two\nwords", false));
  EXPECT_EQ(shapesOf(recordedShapes(*canvas), DrawMode::roundRect, t.controlActiveBg).size(), 1u);
  EXPECT_EQ(ui->pendingTooltip, "Make a circle");
  EXPECT_FALSE(clicked);
  inBox(kBox, {releaseAt(30, 30)}, draw("Two\nwords", false));
  EXPECT_TRUE(clicked);
  EXPECT_EQ(uiTrail, std::vector<std::string>{"Tool: Two words"});
}

class AlignPickerTest : public BoxFixture {
 protected:
  int32_t run(const std::vector<InputEvent>& events, bool disabled, const Rect& box = kBox) {
    int32_t result = -1;
    inBox(box, events, [&] { result = alignmentPicker(*ui, "align", disabled); });
    return result;
  }
  // Cell i of a grid centred in kBox at scale 1: 38 pixels, 42 apart, from x 10 + (300 - 122) / 2.
  static Rect cell(int i) { return {99.0 + 42 * (i % 3), 10.0 + 42 * (i / 3), 38, 38}; }
  static Rect inner(int i) {
    const Rect c = cell(i);
    return {c.x + 7.6, c.y + 7.6, 22.8, 22.8};
  }
  static bool inside(const Shape& s, const Rect& r) {
    return s.p[0] >= r.x && s.p[0] <= r.x + r.w && s.p[1] >= r.y && s.p[1] <= r.y + r.h;
  }
};

TEST_F(AlignPickerTest, CellsGlyphsAndMarkers) {
  const Theme& t = ui->theme;
  run({moveTo(0, 500)}, false);
  const std::vector<Shape> shapes = recordedShapes(*canvas);
  const std::vector<Shape> buttons = shapesOf(shapes, DrawMode::roundRect, t.controlBg);
  const std::vector<Shape> markers = shapesOf(shapes, DrawMode::roundRect, withAlpha(t.accent, 0.85));
  const std::vector<Shape> outlines = shapesOf(shapes, DrawMode::roundRectStroke, withAlpha(t.text, 0.4));
  ASSERT_EQ(buttons.size(), 9u);
  ASSERT_EQ(markers.size(), 9u);
  ASSERT_EQ(outlines.size(), 9u);
  const double m = 0.42 * 22.8;
  const int edgesOf[9] = {2, 1, 2, 1, 0, 1, 2, 1, 2};
  for (int i = 0; i < 9; ++i) {
    const int k = i % 3, j = i / 3;
    expectRectNear(buttons[size_t(i)].shape, cell(i), "cell " + std::to_string(i));
    expectRectNear(outlines[size_t(i)].shape, inner(i), "inner " + std::to_string(i));
    const Rect in = inner(i);
    expectRectNear(markers[size_t(i)].shape, {in.x + (in.w - m) * k / 2, in.y + (in.h - m) * j / 2, m, m},
                   "marker " + std::to_string(i));
    EXPECT_NEAR(markers[size_t(i)].radius, 1.5, 1e-6);
    // Edge lines two pixels wide lie on the inner square's sides of the anchor.
    int edges = 0;
    for (const Shape& s : shapesOf(shapes, DrawMode::segment, t.text)) {
      if (!inside(s, cell(i))) continue;
      ++edges;
      EXPECT_NEAR(s.radius, 1, 1e-6);
      const bool vertical = s.p[0] == s.p[2];
      const double at = vertical ? s.p[0] : s.p[1];
      const double want = vertical ? (k == 0 ? in.x : in.x + in.w) : (j == 0 ? in.y : in.y + in.h);
      EXPECT_NEAR(at, want, 1e-3) << "cell " << i;
    }
    EXPECT_EQ(edges, edgesOf[i]) << "cell " << i;
  }
  // The centre cell's cross: two one-pixel lines through the middle, spanning the inner square.
  const std::vector<Shape> cross = shapesOf(shapes, DrawMode::segment, withAlpha(t.text, 0.6));
  ASSERT_EQ(cross.size(), 2u);
  const Rect in = inner(4);
  EXPECT_NEAR(cross[0].p[1], in.y + in.h / 2, 1e-3);
  EXPECT_NEAR(cross[0].p[2] - cross[0].p[0], in.w, 1e-3);
  EXPECT_NEAR(cross[1].p[0], in.x + in.w / 2, 1e-3);
  EXPECT_NEAR(cross[1].radius, 0.5, 1e-6);
}

TEST_F(AlignPickerTest, ClicksTooltipsDisabledAndNarrow) {
  const Theme& t = ui->theme;
  const Rect centre = cell(4);
  const double cx = centre.x + 19, cy = centre.y + 19;
  run({moveTo(cx, cy)}, false);
  run({}, false);
  EXPECT_EQ(ui->pendingTooltip, "Centre");
  EXPECT_EQ(run({pressAt(cx, cy)}, false), -1);
  EXPECT_EQ(run({releaseAt(cx, cy)}, false), 4);
  const Rect last = cell(8);
  run({pressAt(last.x + 1, last.y + 1)}, false);
  EXPECT_EQ(run({releaseAt(last.x + 1, last.y + 1)}, false), 8);
  // Disabled: the disabled button look, faint glyphs and markers, never a click.
  EXPECT_EQ(run({pressAt(cx, cy)}, true), -1);
  EXPECT_EQ(run({releaseAt(cx, cy)}, true), -1);
  const std::vector<Shape> shapes = recordedShapes(*canvas);
  EXPECT_EQ(shapesOf(shapes, DrawMode::roundRect, t.windowBg).size(), 9u);
  EXPECT_EQ(shapesOf(shapes, DrawMode::roundRect, withAlpha(t.textFaint, 0.85)).size(), 9u);
  EXPECT_TRUE(shapesOf(shapes, DrawMode::roundRect, withAlpha(t.accent, 0.85)).empty());
  EXPECT_EQ(shapesOf(shapes, DrawMode::segment, t.textFaint).size(), 12u);
  EXPECT_TRUE(shapesOf(shapes, DrawMode::segment, t.text).empty());
  // A region narrower than the grid: the grid starts at its left and overflows.
  run({moveTo(0, 500)}, false, {10, 10, 100, 580});
  expectRectNear(shapesOf(recordedShapes(*canvas), DrawMode::roundRect, t.controlBg)[2].shape, {10 + 84, 10, 38, 38},
                 "narrow");
}

}  // namespace
}  // namespace mirsel::uitest
