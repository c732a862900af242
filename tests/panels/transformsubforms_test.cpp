// The shared transform sub-forms driven by clicks on the recording window: the anchor picker's
// cells, the align form's eleven modes against /usr/bin/python3's reading of the offset table, the
// reference rules of "Last selected object", the scale-to form's Apply, the mirror form without a
// selection, and the selection key.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "geometry/vec.h"
#include "panels/transformsubforms.h"
#include "panels_fixture.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Puts one form at a time into `draw`, runs `frame()` so that the labels and rectangles it draws
// land in `shown`, clicks by label or by point, and then reads the outcome from object bounds,
// form values and undo names. Boxes are added already selected, and the order in which they are
// added decides which one is the reference. Tests that go through several cases swap in a new
// document for each; the form follows because `draw` reads `app` afresh at each frame. The
// selection key is tested directly, without a form.
class TransformSubformsTest : public PanelsTest {
 protected:
  // Takes two corners, while `rectPath` wants a corner and a size. Syncing after each box makes
  // the newest one the last in the selection order, which the reference tests rely on.
  DocObject addBox(double x0, double y0, double x1, double y1, const std::string& name) {
    DocObject o = addPathObject(*app.document, rectPath(x0, y0, x1 - x0, y1 - y0), name);
    o->selected = true;
    syncSelectionOrder(*app.document);
    return o;
  }
  // Matches part of a label, for texts that carry an object's name or a longer hint; `shown.count`
  // needs the whole label.
  bool shownWith(const std::string& part) const {
    for (const auto& [label, r] : shown)
      if (label.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> undoNames() const {
    std::vector<std::string> out;
    for (const UndoStep& s : app.document->undoStack) out.push_back(s.name);
    return out;
  }
  // The centre of cell i (row by row from the top left) of the align form's picker.
  Vec2 alignCell(int i) {
    // The picker is recorded as one rectangle, so the cell centres are computed: a pitch of 42 and
    // a half cell of 19, both times the UI scale. Cell 5 is column 2, row 1, so its centre lies at
    // (103, 61) units from the grid's corner.
    const Rect grid = rectOf("drawing-align");
    const double s = ui->scale;
    return {grid.x + (i % 3) * 42 * s + 19 * s, grid.y + (i / 3) * 42 * s + 19 * s};
  }
  TransformFormValues& values() { return transformFormValues(app); }
};

TEST_F(TransformSubformsTest, AnchorPickerCellsSitWhereTheirPointsLieAndStoreTheirCode) {
  int32_t field = 0;
  draw = [&] { anchorPicker(app, field); };
  frame();
  // Rows 6 7 8 / 4 0 5 / 1 2 3 from the top, left to right.
  const std::vector<std::vector<int32_t>> rows = {{6, 7, 8}, {4, 0, 5}, {1, 2, 3}};
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < 3; ++c) {
      const Rect cell = rectOf("anchor#" + std::to_string(rows[r][c]));
      const Rect first = rectOf("anchor#" + std::to_string(rows[0][0]));
      // Offsets are taken from the top left cell, so the place of the picker in the window does
      // not matter. Code 2 sits in row 2, column 1, and is expected 22 to the right and 40 down.
      EXPECT_NEAR(cell.x - first.x, double(c) * 22, 1e-9);
      EXPECT_NEAR(cell.y - first.y, double(r) * 20, 1e-9);
      EXPECT_NEAR(cell.w, 18, 1e-9);
      EXPECT_NEAR(cell.h, 18, 1e-9);
    }
  // The field starts at 0, so the first click uses another code and 0 comes only after 6; each
  // click therefore has to change the value to pass.
  for (int32_t code : {3, 6, 0, 8, 1}) {
    click("anchor#" + std::to_string(code));
    EXPECT_EQ(field, code);
  }
}

TEST_F(TransformSubformsTest, AlignModesMoveByTheOffsetTableOnTheClick) {
  const Bounds box{12, 7, 42, 27};
  const Bounds stock = stockRect(app.document->job);
  ASSERT_FALSE(isEmpty(stock));
  std::string program = "import json\n";
  // `std::to_string` writes six decimals. Bounds that need more would reach Python rounded and
  // could push the expected offsets past the 1e-9 tolerance.
  program += "b=(" + std::to_string(box.minX) + "," + std::to_string(box.minY) + "," + std::to_string(box.maxX) + "," +
             std::to_string(box.maxY) + ")\n";
  program += "r=(" + std::to_string(stock.minX) + "," + std::to_string(stock.minY) + "," +
             std::to_string(stock.maxX) + "," + std::to_string(stock.maxY) + ")\n";
  // Each pair is the (dx, dy) for one mode, and a 0 leaves that axis alone. Modes 0 to 8 run row
  // by row from the top left with y pointing up, so T compares the upper edges; 9 and 10 are the
  // centre buttons. For a stock from 0 to 100 in x, the box from 12 to 42 would give L = -12, R =
  // 58 and cx = 23.
  program +=
      "L=r[0]-b[0]; R=r[2]-b[2]; T=r[3]-b[3]; B=r[1]-b[1]\n"
      "cx=(r[0]+r[2])/2-(b[0]+b[2])/2; cy=(r[1]+r[3])/2-(b[1]+b[3])/2\n"
      "t=[(L,T),(0,T),(R,T),(L,0),(cx,cy),(R,0),(L,B),(0,B),(R,B),(cx,0),(0,cy)]\n"
      "print(json.dumps(t))\n";
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", program}, out), 0) << out;
  const Json want = parseJson(out);
  ASSERT_EQ(want.size(), 11u);

  draw = [&] { alignForm(app, false); };
  for (int mode = 0; mode <= 10; ++mode) {
    SCOPED_TRACE(mode);
    // A new document for each mode puts the box back at its start and empties the undo list, so
    // that exactly one "Align" can be expected below.
    app.document = makeDocument();
    const DocObject moved = addBox(box.minX, box.minY, box.maxX, box.maxY, "Moved");
    frame();
    if (mode < 9) {
      const Vec2 c = alignCell(mode);
      clickAt(c.x, c.y);
    } else {
      click(mode == 9 ? "Centre horizontally" : "Centre vertically");
    }
    const Bounds got = objectBounds(*moved);
    EXPECT_NEAR(got.minX - box.minX, want[size_t(mode)][0].get<double>(), 1e-9);
    EXPECT_NEAR(got.minY - box.minY, want[size_t(mode)][1].get<double>(), 1e-9);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Align"});
  }
}

TEST_F(TransformSubformsTest, LastSelectedObjectNeedsAnotherVectorAndHidesEachOnItsOwn) {
  draw = [&] { alignForm(app, false); };
  frame();
  EXPECT_TRUE(shown.count("Each object on its own"));
  EXPECT_TRUE(shownWith("Select the vectors to align."));
  // 1 stands for "Last selected object". A single vector would be its own reference, so the form
  // has to ask for another one.
  values().alignTo = 1;
  const DocObject only = addBox(0, 0, 10, 10, "Only");
  frame();
  EXPECT_FALSE(shown.count("Each object on its own"));
  EXPECT_TRUE(shownWith("Shift-click"));
  // Disabled: neither a picker cell nor a centre button moves anything.
  const Vec2 c = alignCell(4);
  clickAt(c.x, c.y);
  click("Centre horizontally");
  EXPECT_TRUE(app.document->undoStack.empty());

  // A second vector selected last becomes the reference; the first lines up with it on its own.
  const DocObject target = addBox(50, 40, 70, 80, "Target");
  frame();
  EXPECT_FALSE(shownWith("Shift-click"));
  EXPECT_TRUE(shownWith("Target"));
  // The target spans 40 to 80 in y, centre 60, so the first box goes up by 55 from its centre at
  // 5. Its x must stay, as this button works on one axis.
  click("Centre vertically");
  const Bounds moved = objectBounds(*only);
  EXPECT_NEAR(moved.minX, 0, 1e-9);
  EXPECT_NEAR((moved.minY + moved.maxY) / 2, 60, 1e-9);
  const Bounds kept = objectBounds(*target);
  EXPECT_NEAR(kept.minY, 40, 1e-9);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Align"});
}

TEST_F(TransformSubformsTest, ScaleToTheObjectSelectedLast) {
  draw = [&] { scaleToObjectForm(app, false); };
  frame();
  EXPECT_TRUE(shownWith("Select the vectors to scale."));

  struct Case {
    const char* name;
    Bounds reference;
    Bounds want;  // the first box afterwards
    size_t steps;
  };
  // The first box is 20 x 10 about (10, 5). The line is 50 wide, a factor of 2.5, and gives x from
  // -15 to 35; its zero height yields no factor, so y stays. The 40 x 20 reference doubles both
  // sides.
  const std::vector<Case> cases = {
      {"same size: no step", {40, 40, 60, 50}, {0, 0, 20, 10}, 0},
      {"horizontal line keeps the height", {40, 40, 90, 40}, {-15, 0, 35, 10}, 1},
      {"both sides, about the centre", {40, 40, 80, 60}, {-10, -5, 30, 15}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.document = makeDocument();
    const DocObject first = addBox(0, 0, 20, 10, "First");
    // A reference without height is built as an open path of two points instead of a rectangle
    // with two sides lying on each other.
    Path ref = c.reference.minY == c.reference.maxY
                   ? pathFromPoints({{c.reference.minX, c.reference.minY}, {c.reference.maxX, c.reference.maxY}}, false)
                   : rectPath(c.reference.minX, c.reference.minY, c.reference.maxX - c.reference.minX,
                              c.reference.maxY - c.reference.minY);
    DocObject refObject = addPathObject(*app.document, ref, "Reference");
    refObject->selected = true;
    syncSelectionOrder(*app.document);
    frame();
    EXPECT_TRUE(shownWith("Reference (outlined in green)"));
    click("Apply");
    const Bounds got = objectBounds(*first);
    EXPECT_NEAR(got.minX, c.want.minX, 1e-9);
    EXPECT_NEAR(got.minY, c.want.minY, 1e-9);
    EXPECT_NEAR(got.maxX, c.want.maxX, 1e-9);
    EXPECT_NEAR(got.maxY, c.want.maxY, 1e-9);
    EXPECT_EQ(app.document->undoStack.size(), c.steps);
    // The reference itself stays as it was.
    EXPECT_NEAR(objectBounds(*refObject).maxX, c.reference.maxX, 1e-9);
  }
}

TEST_F(TransformSubformsTest, AnchorOutsideTheCodesScalesAboutTheCentre) {
  // 12 is none of the picker's codes 0 to 8. The 40 x 30 reference gives factors 2 and 3 about
  // (10, 5), hence x from -10 and y up to 20. The stored value must come through unchanged.
  values().scaleAnchor = 12;
  draw = [&] { scaleToObjectForm(app, false); };
  const DocObject first = addBox(0, 0, 20, 10, "First");
  addBox(100, 100, 140, 130, "Reference");
  frame();
  click("Apply");
  const Bounds got = objectBounds(*first);
  EXPECT_NEAR(got.minX, -10, 1e-9);
  EXPECT_NEAR(got.maxY, 20, 1e-9);
  EXPECT_EQ(values().scaleAnchor, 12);
}

TEST_F(TransformSubformsTest, MirrorFormKeepsItsOptionsWithNothingSelected) {
  bool applied = true;
  int applies = 0;
  bool selectedNow = false;
  draw = [&] {
    // The form only reports that Apply was used. Counting the true results over all frames shows
    // that one click is reported once, while `applied` keeps the last frame's answer.
    const bool a = mirrorForm(app, "Mirror Selection", selectedNow);
    if (a) ++applies;
    applied = a;
  };
  frame();
  EXPECT_TRUE(shownWith("Select what to mirror first."));
  click("Top to bottom");
  click("Centre of the material");
  click("Create a copy");
  EXPECT_EQ(values().mirrorFlip, 1);
  EXPECT_EQ(values().mirrorAbout, 1);
  EXPECT_TRUE(values().mirrorCopy);
  click("Apply");
  EXPECT_EQ(applies, 0);
  selectedNow = true;
  frame();
  EXPECT_FALSE(shownWith("Select what to mirror first."));
  click("Apply");
  EXPECT_EQ(applies, 1);
  EXPECT_FALSE(applied);  // only the frame of the click reports it
}

TEST_F(TransformSubformsTest, SelectionKeyFollowsSelectionAndBox) {
  const DocObject a = addBox(0, 0, 20, 10, "A");
  const std::string one = selectionKey(app);
  EXPECT_EQ(selectionKey(app), one);
  // B lies wholly inside A's box, so the joint box stays the same; the key has to change because
  // of the selection itself. Deselecting B must bring back the first key exactly.
  const DocObject b = addBox(0.1, 0.2, 5, 5, "B");
  const std::string two = selectionKey(app);
  EXPECT_NE(two, one);
  b->selected = false;
  syncSelectionOrder(*app.document);
  EXPECT_EQ(selectionKey(app), one);
  // A shift of 1e-7 would vanish in a text with six decimals, so the key must hold the box more
  // finely than that.
  transformObject(*a, translation(1e-7, 0));
  EXPECT_NE(selectionKey(app), one);
}

}  // namespace
}  // namespace mirsel
