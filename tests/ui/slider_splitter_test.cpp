// The slider and the splitter handles over scripted frames, read back from their results and the
// Canvas's recorded shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/widgets.h"
#include "support/ui/widget_helpers.h"

namespace mirsel::uitest {
namespace {

const Rect kBoxSliderSplitter{10, 10, 300, 580};

class SliderTest : public BoxFixture {
 protected:
  // One frame of a slider in the box; returns what it reported.
  bool step(const std::vector<InputEvent>& events, double& value, double min, double max, double width = 0,
            bool showValue = false, int32_t decimals = 0, bool percent = false) {
    bool changed = false;
    inBox(kBoxSliderSplitter, events,
          [&] { changed = slider(*ui, "s", value, min, max, width, showValue, decimals, percent); });
    return changed;
  }
  // The thumb's centre x: the circle drawn in the thumb colour of the frame.
  double thumbX() {
    for (const Shape& s : recordedShapes(*canvas))
      if (s.mode == DrawMode::ring) return s.p[0];
    return NAN;
  }
};

// The track of a slider filling the box's width without a value strip.
constexpr double kTrackX = 16, kTrackW = 288, kMidY = 22;

TEST_F(SliderTest, PressDragAndRelease) {
  struct Step {
    InputEvent event;
    double value;
    bool changed;
  };
  double value = 5;
  const std::vector<Step> steps = {
      {pressAt(kTrackX, kMidY), 0, true},  // the left end: at once, without a drag
      {moveTo(kTrackX, kMidY), 0, false},  // a still pointer changes nothing
      {moveTo(kTrackX + kTrackW / 4, kMidY), 2.5, true},
      {moveTo(900, 400), 10, true},  // held: it follows outside the widget, clamped
      {moveTo(950, 500), 10, false},
      {releaseAt(950, 500), 10, false},
      {moveTo(kTrackX + kTrackW / 2, kMidY), 10, false},  // hovering alone does nothing
      {pressAt(kTrackX + kTrackW, kMidY), 10, false},     // already at the right end
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(step({steps[i].event}, value, 0, 10), steps[i].changed) << "step " << i;
    EXPECT_DOUBLE_EQ(value, steps[i].value) << "step " << i;
  }
  // A value that is not a number counts as different, so a still press repairs it.
  value = NAN;
  step({releaseAt(kTrackX, kMidY)}, value, 0, 10);
  EXPECT_TRUE(step({pressAt(kTrackX, kMidY)}, value, 0, 10));
  EXPECT_EQ(value, 0);
}

TEST_F(SliderTest, EmptyAndReversedRanges) {
  struct Case {
    double value, min, max;
    double fill;  // of the track
  };
  const std::vector<Case> cases = {
      {3, 3, 3, 0},   {2, 3, 3, 0},   {3.5, 3, 3, 1},   // max equal to min
      {5, 10, 0, 0},  {10, 10, 0, 0}, {11, 10, 0, 1},   // max below min
      {-4, 0, 10, 0}, {14, 0, 10, 1}, {NAN, 0, 10, 0},  // outside the range: the nearer end
  };
  for (const Case& c : cases) {
    double v = c.value;
    step({}, v, c.min, c.max);
    EXPECT_NEAR(thumbX(), kTrackX + kTrackW * c.fill, 1e-3) << c.value << " in " << c.min << ".." << c.max;
    EXPECT_TRUE(std::isnan(c.value) ? std::isnan(v) : v == c.value);  // drawing never changes the value
  }
  // Dragging an empty range sets the minimum; a reversed range runs from min at the left to max at the right.
  double v = 7;
  EXPECT_TRUE(step({pressAt(kTrackX + 100, kMidY)}, v, 3, 3));
  EXPECT_EQ(v, 3);
  step({releaseAt(kTrackX + 100, kMidY)}, v, 3, 3);
  step({pressAt(kTrackX, kMidY)}, v, 10, 0);
  EXPECT_EQ(v, 10);
  step({moveTo(kTrackX + kTrackW * 0.75, kMidY)}, v, 10, 0);
  EXPECT_DOUBLE_EQ(v, 2.5);
  step({releaseAt(kTrackX + kTrackW * 0.75, kMidY)}, v, 10, 0);
}

TEST_F(SliderTest, TrackUnderOnePixelStillMaps) {
  // Width 10: the track is 10 - 12 = -2 pixels wide, and the pointer is mapped over one pixel.
  double v = 0;
  EXPECT_TRUE(step({pressAt(kBoxSliderSplitter.x + 6 + 0.25, kMidY)}, v, 0, 8, 10));
  EXPECT_DOUBLE_EQ(v, 2);
  step({moveTo(kBoxSliderSplitter.x + 2, kMidY)}, v, 0, 8, 10);
  EXPECT_EQ(v, 0);
}

TEST_F(SliderTest, GeometryLooksAndValueText) {
  const Theme& t = ui->theme;
  double v = 5;
  // Without a value strip the track spans the row less the 6-pixel insets.
  step({moveTo(500, 500)}, v, 0, 10);
  std::vector<Shape> shapes = recordedShapes(*canvas);
  ASSERT_EQ(shapesOf(shapes, DrawMode::roundRect, t.trackBg).size(), 1u);
  expectRectNear(shapesOf(shapes, DrawMode::roundRect, t.trackBg)[0].shape, {kTrackX, 20, kTrackW, 4}, "track");
  expectRectNear(shapesOf(shapes, DrawMode::roundRect, t.accent)[0].shape, {kTrackX, 20, kTrackW / 2, 4}, "fill");
  expectRectNear(shapesOf(shapes, DrawMode::roundRect, t.controlBg)[0].shape, {kTrackX + kTrackW / 2 - 7, 15, 14, 14},
                 "thumb");
  EXPECT_EQ(shapesOf(shapes, DrawMode::ring, t.borderHover).size(), 1u);
  // Hovered, then held.
  step({moveTo(kTrackX + 10, kMidY)}, v, 0, 10);
  shapes = recordedShapes(*canvas);
  EXPECT_EQ(shapesOf(shapes, DrawMode::roundRect, t.accentHover).size(), 1u);
  EXPECT_EQ(shapesOf(shapes, DrawMode::ring, t.accent).size(), 1u);
  step({pressAt(kTrackX + 10, kMidY)}, v, 0, 10);
  EXPECT_EQ(shapesOf(recordedShapes(*canvas), DrawMode::roundRect, t.accentPressed).size(), 1u);
  step({releaseAt(kTrackX + 10, kMidY), moveTo(500, 500)}, v, 0, 10);

  // The value strip: 44 pixels at the right, the track and hit area end before it.
  struct Case {
    double value, max;
    int32_t decimals;
    bool percent;
    std::string text;
  };
  for (const Case& c :
       std::vector<Case>{{0.5, 2, 0, true, "25%"}, {1.5, 2, 2, false, "1.5"}, {-0.0001, 2, 2, false, "0"}}) {
    double value = c.value;
    step({}, value, 0, c.max, 0, true, c.decimals, c.percent);
    const auto drawn = glyphQuads(*canvas);
    expectRectNear(shapesOf(recordedShapes(*canvas), DrawMode::roundRect, t.trackBg)[0].shape,
                   {kTrackX, 20, kTrackW - 44, 4}, "track beside the strip");
    inBox(kBoxSliderSplitter, {}, [&] {
      drawLabel(*ui, c.text, {kBoxSliderSplitter.x + 300 - 44, kBoxSliderSplitter.y, 44, 24}, t.text, 1, fontSize(*ui), 0);
    });
    EXPECT_EQ(drawn, glyphQuads(*canvas)) << c.text;
  }
  // A press on the strip is not the slider's.
  v = 1;
  EXPECT_FALSE(step({pressAt(kBoxSliderSplitter.x + 300 - 20, kMidY)}, v, 0, 10, 0, true));
  step({releaseAt(kBoxSliderSplitter.x + 300 - 20, kMidY)}, v, 0, 10, 0, true);
  EXPECT_EQ(v, 1);
}

TEST_F(SliderTest, NotesItsNeedInARow) {
  double v = 0;
  frame({}, [&] {
    pushLayoutRect(*ui, kBoxSliderSplitter);
    beginRow(*ui, 24, {});
    slider(*ui, "a", v, 0, 1, 0, true, 0, false);
    slider(*ui, "b", v, 0, 1, 0, false, 0, false);
    EXPECT_EQ(currentLayout(*ui).measured, (std::vector<double>{114, 70}));
    endRow(*ui);
    popLayout(*ui);
  });
}

class SplitterTest : public BoxFixture {};

TEST_F(SplitterTest, HorizontalDragClampAndLine) {
  const Theme& t = ui->theme;
  double y = 100.3;
  bool changed = false;
  auto run = [&](const std::vector<InputEvent>& events) {
    frame(events, [&] { changed = splitterH(*ui, "a", y, 20, 420, 50, 200); });
    const std::vector<Shape> lines =
        shapesOf(recordedShapes(*canvas), DrawMode::solid, ui->activeId ? t.accent : t.divider);
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? Rect{} : lines[0].box;
  };
  // The line is one pixel centred on the rounded position, whatever the fraction.
  expectRectNear(run({moveTo(0, 0)}), {20, 99.5, 400, 1}, "line at 100.3");
  EXPECT_FALSE(changed);
  EXPECT_EQ(ui->cursor, CursorKind::arrow);
  // Hovering the grip (3 pixels either side) shows the resize cursor but not the accent.
  run({moveTo(30, 102.9)});
  EXPECT_EQ(ui->cursor, CursorKind::sizeNS);
  EXPECT_FALSE(changed);
  // A still press moves the divider to the pointer.
  expectRectNear(run({pressAt(30, 102.9)}), {20, 102.5, 400, 1}, "pressed");
  EXPECT_TRUE(changed);
  EXPECT_DOUBLE_EQ(y, 102.9);
  run({moveTo(30, 500)});
  EXPECT_TRUE(changed);
  EXPECT_EQ(y, 200);
  run({moveTo(900, 900)});  // beyond the limit again: no change, cursor kept while held
  EXPECT_FALSE(changed);
  EXPECT_EQ(ui->cursor, CursorKind::sizeNS);
  run({moveTo(30, 10)});
  EXPECT_EQ(y, 50);
  run({releaseAt(30, 10)});
  run({moveTo(30, 60)});
  EXPECT_EQ(ui->cursor, CursorKind::arrow);
  // Limits that cross give the lower one.
  run({});
  frame({moveTo(30, 50)}, [&] { splitterH(*ui, "a", y, 20, 420, 80, 60); });
  frame({pressAt(30, 50)}, [&] { changed = splitterH(*ui, "a", y, 20, 420, 80, 60); });
  EXPECT_EQ(y, 80);
}

TEST_F(SplitterTest, VerticalTwinAndGripWins) {
  double x = 200.7;
  bool changed = false, buttonClicked = false;
  // A button under the grip: the grip takes the pointer (from the second frame, when its region is known).
  auto run = [&](const std::vector<InputEvent>& events) {
    frame(events, [&] {
      buttonClicked |= buttonEx(*ui, 5, "under", {150, 0, 100, 50}, ButtonKind::normal, Icon::none, false, false);
      changed = splitterV(*ui, "v", x, 0, 300, 100, 400);
    });
  };
  run({moveTo(0, 0)});
  expectRectNear(shapesOf(recordedShapes(*canvas), DrawMode::solid, ui->theme.divider)[0].box, {200.5, 0, 1, 300},
                 "line");
  run({moveTo(199, 20)});
  EXPECT_EQ(ui->cursor, CursorKind::sizeWE);
  run({pressAt(199, 20)});
  EXPECT_TRUE(changed);
  EXPECT_EQ(x, 199);
  run({releaseAt(199, 20)});
  EXPECT_FALSE(buttonClicked);
  run({pressAt(199, 20)});
  EXPECT_FALSE(changed);
  run({moveTo(50, 20)});
  EXPECT_EQ(x, 100);
  run({releaseAt(50, 20)});
}

}  // namespace
}  // namespace mirsel::uitest
