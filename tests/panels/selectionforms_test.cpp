// The vector forms reached through drawTransformForm in scripted frames: every kind under its own
// title, Move's absolute and relative placing, Scale's refilling, proportions and limits, Rotate's
// quarter turn against python3's math, Mirror through the shared sub-form, and the refusal and
// clamping of every number row.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/floattext.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "panels/selectionforms.h"
#include "panels/transformsubforms.h"
#include "panels/vectoreditforms.h"
#include "panels_fixture.h"
#include "sizerows_support.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

// Draws the form named by app.formKind through the drawer registered for it and records whether
// that drawer drew anything. Tests change the selection, type and click in scripted frames, then
// check the form's values, the selection's box and the undo names. The form reacts to a new kind,
// mode or selection while it is drawn, so a frame has to run before its rows or refilled fields
// are checked.
class SelectionFormsTest : public PanelsTest {
 protected:
  SelectionFormsTest() {
    registerVectorEditForms(app);
    draw = [this] {
      // Looked up anew in each frame, because tests switch app.formKind as they run. A kind with
      // no drawer gives drewForm = false instead of a call to an empty function.
      const auto& drawer = panelsOf(app).formDrawers[size_t(formKindIndex(app.formKind))];
      drewForm = drawer && drawer(app);
    };
  }

  SelectionFormValues& values() { return selectionFormValues(app); }
  void selectOnly(const DocObject& o) {
    // Objects are compared by identity, so nullptr matches none and clears the selection. The
    // flags are set first, since the selection order is then brought in line with them.
    for (const DocObject& other : app.document->objects) other->selected = other == o;
    syncSelectionOrder(*app.document);
  }
  Bounds box() const { return selectionBounds(*app.document); }
  void open(FormKind kind) {
    app.formKind = kind;
    frame();
  }

  bool drewForm = false;
};

TEST_F(SelectionFormsTest, EveryVectorFormKindIsDrawnThroughOneProcedureUnderItsOwnTitle) {
  addShape(rectPath(10, 10, 40, 20), "Box");
  struct Case {
    FormKind kind;
    const char* title;
    const char* ownRow;  // a row only that form has
  };
  const std::vector<Case> cases = {
      {FormKind::polyline, "Draw Polyline", "Remove last point"}, {FormKind::move, "Move Selection", "Absolute"},
      {FormKind::scale, "Scale Selection", "Scale to"},           {FormKind::rotate, "Rotate Selection", "-90°"},
      {FormKind::mirror, "Mirror Selection", "Left to right"},    {FormKind::align, "Align Vectors", "Align to"},
      {FormKind::array, "Array Copy", "Columns (X)"},             {FormKind::circularArray, "Circular Array Copy", "Rotate copies"},
      {FormKind::offset, "Offset Vectors", "Keep original"},      {FormKind::measure, "Measure", "Close"},
      {FormKind::dimension, "Dimension", "Text height"},          {FormKind::nest, "Nesting", "Nest from"},
      {FormKind::avoidArea, "Avoid Area", "Tool clearance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_TRUE(isTransformFormKind(c.kind));
    open(c.kind);
    EXPECT_TRUE(drewForm);
    EXPECT_TRUE(shown.count(c.title));
    EXPECT_TRUE(shown.count(c.ownRow));
    // Compares against the other forms' titles too, so a procedure that drew two forms at once
    // would fail here.
    for (const Case& other : cases)
      if (other.kind != c.kind) {
        EXPECT_FALSE(shown.count(other.title)) << other.title;
      }
  }
  // Kinds of other families are not this procedure's.
  for (FormKind kind : {FormKind::none, FormKind::rect, FormKind::text, FormKind::fillet, FormKind::smoothVectors, FormKind::profile}) {
    EXPECT_FALSE(isTransformFormKind(kind)) << int(kind);
    app.formKind = kind;
    EXPECT_FALSE(drawTransformForm(app)) << int(kind);
  }
}

TEST_F(SelectionFormsTest, MovePlacesTheAnchorAbsolutelyOrMovesByTheDistance) {
  addShape(rectPath(20, 30, 40, 20), "Box");
  open(FormKind::move);
  EXPECT_TRUE(shown.count("Selection: 40 mm x 20 mm"));
  typeInto("X", "0");
  typeInto("Y", "0");
  // anchor#1 is the bottom left corner: the 40 x 20 box at (20, 30) moves by (-20, -30), so its
  // right edge ends at 40.
  click("anchor#1");
  EXPECT_EQ(values().moveAnchor, 1);
  click("Apply");
  EXPECT_NEAR(box().minX, 0, 1e-9);
  EXPECT_NEAR(box().minY, 0, 1e-9);
  EXPECT_NEAR(box().maxX, 40, 1e-9);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Move"});

  // The top right corner onto (100, 100).
  click("anchor#8");
  typeInto("X", "100");
  typeInto("Y", "100");
  click("Apply");
  EXPECT_NEAR(box().maxX, 100, 1e-9);
  EXPECT_NEAR(box().maxY, 100, 1e-9);

  // Relative: no anchor picker; (0, 0) leaves the selection where it is, (5, -5) moves it so far.
  click("Relative");
  EXPECT_TRUE(values().moveRelative);
  EXPECT_FALSE(shown.count("anchor#1"));
  EXPECT_FALSE(shown.count("Anchor"));
  // The last move left the box's minimum at 100 - 40 = 60 and 100 - 20 = 80. Read as an absolute
  // target, (0, 0) would shift it, so staying at (60, 80) shows that the relative mode was used.
  typeInto("X", "0");
  typeInto("Y", "0");
  click("Apply");
  EXPECT_NEAR(box().minX, 60, 1e-9);
  EXPECT_NEAR(box().minY, 80, 1e-9);
  typeInto("X", "5");
  typeInto("Y", "-5");
  click("Apply");
  EXPECT_NEAR(box().minX, 65, 1e-9);
  EXPECT_NEAR(box().minY, 75, 1e-9);

  // Without a selection Apply does nothing and the size line goes.
  const size_t steps = app.document->undoStack.size();
  selectOnly(nullptr);
  frame();
  EXPECT_FALSE(shown.count("Selection: 40 mm x 20 mm"));
  click("Apply");
  EXPECT_EQ(app.document->undoStack.size(), steps);
  EXPECT_EQ(app.formKind, FormKind::move);
  click("Close");
  EXPECT_EQ(app.formKind, FormKind::none);
}

TEST_F(SelectionFormsTest, ScaleFieldsRefillForTheModeAndTheSelection) {
  const DocObject a = addShape(rectPath(0, 0, 40, 20), "A");
  const DocObject b = addShape(rectPath(100, 0, 10, 30), "B", false);
  open(FormKind::scale);
  EXPECT_DOUBLE_EQ(values().scaleWidth, 40);
  EXPECT_DOUBLE_EQ(values().scaleHeight, 20);
  // A change of mode changes what the fields mean, so they refill: 100 percent stands for the
  // present size.
  click("Percent");
  EXPECT_DOUBLE_EQ(values().scaleWidth, 100);
  EXPECT_DOUBLE_EQ(values().scaleHeight, 100);
  typeInto("Width", "50");
  frame();
  EXPECT_DOUBLE_EQ(values().scaleWidth, 50);  // typing survives while the selection stays
  selectOnly(b);
  frame();
  EXPECT_DOUBLE_EQ(values().scaleWidth, 100);
  click("Size");
  EXPECT_DOUBLE_EQ(values().scaleWidth, 10);
  EXPECT_DOUBLE_EQ(values().scaleHeight, 30);
  selectOnly(a);
  frame();
  EXPECT_DOUBLE_EQ(values().scaleWidth, 40);

  // Size mode: the box takes the size typed, about the anchor.
  typeInto("Width", "80");
  typeInto("Height", "10");
  // The bottom left corner (0, 0) stays put, so factors of 80 / 40 = 2 and 10 / 20 = 0.5 give a
  // box that ends at (80, 10).
  click("anchor#1");
  click("Apply");
  EXPECT_NEAR(box().minX, 0, 1e-9);
  EXPECT_NEAR(box().minY, 0, 1e-9);
  EXPECT_NEAR(box().maxX, 80, 1e-9);
  EXPECT_NEAR(box().maxY, 10, 1e-9);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Scale"});
  frame();
  EXPECT_DOUBLE_EQ(values().scaleWidth, 80);  // the scaled box refills the fields
}

TEST_F(SelectionFormsTest, KeepProportionsFollowsTheWidthWhileItIsTyped) {
  struct Case {
    const char* mode;
    const char* typed;
    double width, height;
  };
  // In Percent mode both fields are percentages: in proportion they stay equal.
  for (const Case& c : {Case{"Size", "80", 80, 40}, Case{"Percent", "150", 150, 150}}) {
    SCOPED_TRACE(c.mode);
    // Each case needs a fresh document and fresh values: Keep proportions is a toggle, and left on
    // by the first case it would be switched off by the second one's click.
    app.document = makeDocument();
    values() = SelectionFormValues{};
    addShape(rectPath(0, 0, 40, 20), "A");
    open(FormKind::scale);
    click(c.mode);
    click("Keep proportions");
    EXPECT_TRUE(values().scaleKeepProportions);
    // The text isn't confirmed yet, so the height must follow during typing: 80 / 40 * 20 = 40 in
    // Size mode, and 150 for 150 in Percent mode.
    typeWithoutEnter("Width", c.typed);
    frame();
    EXPECT_NEAR(values().scaleHeight, c.height, 1e-9);
    frame({uitest::keyEvent(Key::enter)});
    frame();
    EXPECT_NEAR(values().scaleWidth, c.width, 1e-9);
    EXPECT_NEAR(values().scaleHeight, c.height, 1e-9);
  }
}

// Kept proportions stop where the first row meets its range: no row is pushed past its own limit
// and then clamped out of proportion.
TEST_F(SelectionFormsTest, KeptProportionsStayWithinEveryRowsRange) {
  // The edits are built for the range 0.001 to 1000000 that both rows clamp to. The same numbers
  // go into the check below and into the last test's table, so a changed range has to be changed
  // in all three.
  for (const WidthHeightEdit& c : widthHeightEditsAtLimits(0.001, 1000000)) {
    SCOPED_TRACE(c.what);
    app.document = makeDocument();
    values() = SelectionFormValues{};
    addShape(rectPath(0, 0, c.w, c.h), "A");
    open(FormKind::scale);
    click("Size");
    click("Keep proportions");
    ASSERT_TRUE(values().scaleKeepProportions);
    typeInto(c.row, c.text);
    expectOneFactorWithinRanges({values().scaleWidth, values().scaleHeight}, {c.w, c.h}, {0.001, 0.001}, 1000000,
                                c.limited, c.limit);
  }
}

TEST_F(SelectionFormsTest, ScaleLeavesAZeroWidthSelectionAndShowsOnlyTheScaleToFormForTheLastSelected) {
  // The line is vertical, so its box is 0 wide and 50 high. With no width to scale, Apply refuses
  // as a whole: the height doesn't grow to 100 either, and no undo step is added.
  const DocObject line = addShape(pathFromPoints({{5, 0}, {5, 50}}, false), "Line");
  open(FormKind::scale);
  click("Percent");
  typeInto("Width", "200");
  typeInto("Height", "200");
  click("Apply");
  EXPECT_TRUE(undoNames().empty());
  EXPECT_NEAR(box().maxY, 50, 1e-9);

  // Set in the form's values instead of by a click; the next frame then leaves out the mode, size
  // and proportion rows but keeps the anchors.
  transformFormValues(app).scaleTo = 1;
  frame();
  EXPECT_TRUE(shown.count("Scale Selection"));
  EXPECT_TRUE(shown.count("Scale to"));
  EXPECT_TRUE(shown.count("anchor#0"));
  for (const char* gone : {"Size", "Percent", "Width", "Height", "Keep proportions", "Selection: 0 mm x 50 mm"})
    EXPECT_FALSE(shown.count(gone)) << gone;
}

TEST_F(SelectionFormsTest, MinusNinetySetsTheAngleAndApplyTurnsAQuarterClockwiseAboutThePivot) {
  const std::vector<Vec2> corners = {{10, 10}, {50, 20}, {30, 60}};
  const DocObject tri = addShape(pathFromPoints(corners, true), "Tri");
  open(FormKind::rotate);
  // Typing 30 first shows that the button replaces the angle: the result is -90, not 30 - 90 =
  // -60. Likewise +90° then gives 90, not 0.
  typeInto("Angle", "30");
  click("-90°");
  EXPECT_DOUBLE_EQ(values().rotateAngle, -90);
  // The angle buttons just fill the field; the shape must not turn before Apply.
  EXPECT_TRUE(undoNames().empty());
  EXPECT_DOUBLE_EQ(tri->path.verts[1].p.x, 50);
  click("+90°");
  EXPECT_DOUBLE_EQ(values().rotateAngle, 90);
  click("-90°");
  click("anchor#3");  // bottom right of the box: (50, 10)
  click("Apply");
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Rotate"});
  // The question holds a name, the angle, the pivot and the corners in path order. In a clockwise
  // quarter turn an offset (dx, dy) from the pivot becomes (dy, -dx): (10, 10) has the offset
  // (-40, 0) and goes to (50, 50), while (50, 20) goes to (60, 10).
  std::string question = "q -90 50 10 ;";
  for (Vec2 p : corners) question += " " + formatFloat(p.x) + " " + formatFloat(p.y);
  const std::map<std::string, double> got =
      testsupport::askOracle(std::string(MIRSEL_TEST_DATA) + "/turned_points.py", "turn", question + "\n", "turns");
  ASSERT_EQ(tri->path.verts.size(), corners.size());
  for (size_t i = 0; i < corners.size(); ++i) {
    const std::string k = "q." + std::to_string(i);
    ASSERT_TRUE(got.count(k + ".x")) << k;
    EXPECT_NEAR(tri->path.verts[i].p.x, got.at(k + ".x"), 1e-9) << k;
    EXPECT_NEAR(tri->path.verts[i].p.y, got.at(k + ".y"), 1e-9) << k;
  }
}

TEST_F(SelectionFormsTest, MirrorAppliesTheSubFormsChoiceOnlyWithASelection) {
  const DocObject tri = addShape(pathFromPoints({{0, 0}, {40, 0}, {0, 20}}, true), "Tri");
  open(FormKind::mirror);
  click("Left to right");
  click("Apply");
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Mirror"});
  // The box spans x from 0 to 40 and mirroring maps x to 40 - x, so corners 0 and 1 trade their x.
  // tri was taken before Apply, so the object has to be changed in place, not replaced.
  EXPECT_NEAR(tri->path.verts[0].p.x, 40, 1e-9);
  EXPECT_NEAR(tri->path.verts[1].p.x, 0, 1e-9);
  selectOnly(nullptr);
  click("Apply");
  EXPECT_EQ(undoNames().size(), 1u);
}

TEST_F(SelectionFormsTest, EveryNumberRowRefusesBadTextAndClampsToItsRange) {
  addShape(rectPath(0, 0, 40, 20), "A");
  struct Case {
    FormKind kind;
    const char* mode;  // a radio button clicked first, or ""
    const char* label;
    double* value;
    double low, high;
  };
  SelectionFormValues& v = values();
  // Width and Height are listed twice because both modes write to the same two fields, and the
  // range has to hold in each mode.
  const std::vector<Case> cases = {
      {FormKind::move, "", "X", &v.moveX, -100000, 100000},
      {FormKind::move, "", "Y", &v.moveY, -100000, 100000},
      {FormKind::scale, "Size", "Width", &v.scaleWidth, 0.001, 1000000},
      {FormKind::scale, "Size", "Height", &v.scaleHeight, 0.001, 1000000},
      {FormKind::scale, "Percent", "Width", &v.scaleWidth, 0.001, 1000000},
      {FormKind::scale, "Percent", "Height", &v.scaleHeight, 0.001, 1000000},
      {FormKind::rotate, "", "Angle", &v.rotateAngle, -360, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.label);
    open(c.kind);
    // An empty mode string begins with its terminating zero, so forms without modes get no click.
    if (*c.mode) click(c.mode);
    double* value = c.value;
    expectNumberRowRefusesAndClamps(c.label, [value] { return *value; }, c.low, c.high);
  }
}

}  // namespace
}  // namespace mirsel
