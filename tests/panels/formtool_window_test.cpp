// The Form Tool Designer's window: its two layouts, the presets, the sizes and the list of points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/objects.h"
#include "formtool_fixture.h"
#include "geometry/path.h"

namespace mirsel {
namespace {

// Each test starts with a frame already drawn, so widget rectangles can be looked up at once. The
// starting section is (0, 0), (10, 0), (10, 5), (4, 5), which the expected values below build on.
class FormToolWindowTest : public FormToolDesignerTest {
 protected:
  FormToolWindowTest() {
    openLibraryFormTool();
    designerFillingWindow(1100, 1800);
    frame();
  }
  void expectSection(const std::vector<Vec2>& want) {
    ASSERT_EQ(section().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(section()[i].x, want[i].x, 1e-9) << i;
      EXPECT_NEAR(section()[i].y, want[i].y, 1e-9) << i;
    }
  }
  // The remove button at the end of point row i.
  void clickRemove(size_t i) {
    frame();
    const Rect z = rectOf("fpz" + std::to_string(i));
    clickAt(z.x + z.w + 19, z.y + z.h / 2);
  }
};

TEST_F(FormToolWindowTest, PreviewBelowThePointsWhenNarrowBesideThemWhenWide) {
  // The content spans the window less the body's margins on both sides.
  const double margin = rectOf("formcanvas").x;
  // The two widths lie on either side of the switch: 699 still stacks the preview under the
  // points, 700 puts it beside them and adds the summary line.
  for (const double content : {699.0, 700.0}) {
    SCOPED_TRACE(content);
    designerFillingWindow(int32_t(content + 2 * margin), 1800);
    frame();
    frame();
    const Rect canvasRect = rectOf("formcanvas");
    const Rect preview = rectOf("formtool3d");
    const Rect add = rectOf("Add a point");
    const bool summary = shown.count("Ø 20 mm, height 5 mm, 4 points") > 0;
    if (content < 700) {
      EXPECT_GT(preview.y, add.y + add.h);
      EXPECT_LT(preview.x, canvasRect.x + canvasRect.w);
      EXPECT_FALSE(summary);
    } else {
      EXPECT_GE(preview.x, canvasRect.x + canvasRect.w + 12);
      EXPECT_LT(preview.y, add.y);
      EXPECT_TRUE(summary);
    }
  }
}

TEST_F(FormToolWindowTest, PresetsShowTheirOwnFields) {
  designer().presetIndex = 5;
  frame();
  EXPECT_TRUE(shown.count("Rounding radius"));
  EXPECT_FALSE(shown.count("Neck diameter"));
  EXPECT_FALSE(shown.count("Side angle"));
  // Shank and neck start at values the preset must change: the round-over clears the shank and
  // gives the missing neck a length of 5.
  designer().working->shankDiameter = 6;
  designer().working->neckLength = 0;
  designer().presetSecond = 3;
  click("Use this preset: Round-over");
  EXPECT_EQ(designer().working->shankDiameter, 0);
  EXPECT_EQ(designer().working->neckLength, 5);
  EXPECT_EQ(section().front().x, 0);
  EXPECT_EQ(designer().sizeDiameter, 20);
  EXPECT_EQ(designer().selectedPoint, -1);

  designer().presetIndex = 2;
  frame();
  EXPECT_TRUE(shown.count("Cutting height"));
  EXPECT_TRUE(shown.count("Neck diameter"));
  typeInto("Side angle", "80");
  // The typed angle is held between 1 and 60, so 80 becomes 60 and 0 becomes 1.
  EXPECT_EQ(designer().presetAngle, 60);
  typeInto("Side angle", "0");
  EXPECT_EQ(designer().presetAngle, 1);
  designer().presetNeck = 8;
  click("Use this preset: Dovetail");
  // The dovetail takes its shank from the preset's neck diameter.
  EXPECT_EQ(designer().working->shankDiameter, 8);
  EXPECT_EQ(designer().working->neckLength, 5);  // kept once set

  designer().presetIndex = 0;
  frame();
  EXPECT_TRUE(shown.count("Blade thickness"));
}

TEST_F(FormToolWindowTest, RemoveButtonsNeedThreePoints) {
  section() = {{0, 0}, {10, 0}, {10, 10}};
  designer().selectedPoint = 2;
  // Removing a point clears the selection, as index 2 no longer exists in a list of two.
  clickRemove(1);
  expectSection({{0, 0}, {10, 10}});
  EXPECT_EQ(designer().selectedPoint, -1);
  // With two points left the click must do nothing, because a section needs at least two.
  clickRemove(0);
  expectSection({{0, 0}, {10, 10}});
}

TEST_F(FormToolWindowTest, AddAPointContinuesTwoMillimetresUp) {
  section() = {{0, 0}, {10, 0}, {10, 10}, {4, 10}};
  click("Add a point");
  // The new point repeats the last radius, 4, at height 10 + 2, and becomes the selected one.
  expectSection({{0, 0}, {10, 0}, {10, 10}, {4, 10}, {4, 12}});
  EXPECT_EQ(designer().selectedPoint, 4);
}

TEST_F(FormToolWindowTest, DiameterScalesSectionNeckAndShank) {
  designer().working->neckLength = 8;
  designer().working->shankDiameter = 6;
  // Going from 20 to 25 scales everything by 1.25: the neck from 8 to 10, the shank from 6 to 7.5
  // and the top radius from 4 to 5.
  typeInto("Diameter (scales)", "25");
  expectSection({{0, 0}, {12.5, 0}, {12.5, 6.25}, {5, 6.25}});
  EXPECT_EQ(designer().working->neckLength, 10);
  EXPECT_EQ(designer().working->shankDiameter, 7.5);
  EXPECT_EQ(designer().sizeDiameter, 25);
  EXPECT_EQ(designer().working->diameter, 25);
}

TEST_F(FormToolWindowTest, PointFieldsKeepRadiiAndTheTip) {
  typeInto("fpr3", "-3");
  // A negative radius stops at the axis instead of being mirrored to 3.
  expectSection({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
  EXPECT_EQ(designer().selectedPoint, 3);
  typeInto("fpz0", "-2");
  // Lowering the first point to -2 moves the whole section up by 2, so the tip is at zero again
  // and the other heights grow from 0 and 5 to 2 and 7.
  expectSection({{0, 0}, {10, 2}, {10, 7}, {0, 7}});
  EXPECT_EQ(designer().selectedPoint, 0);
  typeInto("formflutes", "4");
  EXPECT_EQ(designer().working->numFlutes, 4);
}

TEST_F(FormToolWindowTest, NewSectionAndTheSelectedVector) {
  designer().sizeDiameter = 12;
  click("New section");
  expectSection({{0, 0}, {6, 0}, {6, 9}});
  EXPECT_TRUE(shown.count("Draw the section as an open vector in the 2D view, select it, then open this designer."));
  DocObject line = addPathObject(*app.document, pathFromPoints({{30, 40}, {27, 45}, {30, 52}}, false), "Bead");
  line->selected = true;
  syncSelectionOrder(*app.document);
  frame();
  click("Profile from the selected vector");
  // The line bulges to the left of its start at x = 30, yet the radius comes out positive: 27 lies
  // 3 from the axis. Heights count from the start at y = 40, giving 5 and 12.
  expectSection({{0, 0}, {3, 5}, {0, 12}});
  EXPECT_EQ(designer().sizeDiameter, 6);
}

}  // namespace
}  // namespace mirsel
