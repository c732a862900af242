// The Edit Passes window and its pass diagram driven by scripted pointer and keys: selecting,
// dragging with snapping, adding and deleting passes, the context menu, the count and spacing
// buttons, Cancel, closing with the form, the two layouts and the number rows' answers to text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "panels/operationform.h"
#include "panels/passdiagramgeometry.h"
#include "panels/passeditor.h"
#include "panels/passes.h"
#include "passes_fixture.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "tools/tool.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

class PassesWindowTest : public PassesFormTest {
 protected:
  PassesWindowTest() {
    op().profile.cutDepth = 6;
    op().profile.passDepth = 2;
    app.document->job.thickness = 20;
    windowSize(1000, 800);
    draw = [this] { editPassesWindow(app); };
    openEditPasses(app, FormKind::profile);
    frame();
    frame();
  }
  void windowSize(double w, double h) {
    window->width = int32_t(w);
    window->height = int32_t(h);
  }
  PassEditorState& editor() { return panelsOf(app).passEditor; }
  bool windowOpen() { return panelsOf(app).passEditorDialog && panelsOf(app).passEditorDialog->open; }
  PassDiagramGeometry geometry() {
    return passDiagramGeometry(passInfo(app, FormKind::profile), app.document->job.thickness, rectOf("Pass diagram"), 1);
  }
  double lineY(size_t i) { return diagramY(geometry(), depths().at(i)); }
  double cx() { return geometry().cx; }
  void drag(double y0, double y1, uint8_t mods = 0) {
    const double x = cx();
    if (mods) frame({uitest::keyEvent(Key::shift, mods)});
    frame({uitest::moveTo(x, y0)});
    frame({uitest::pressAt(x, y0)});
    frame({uitest::moveTo(x, (y0 + y1) / 2)});
    frame({uitest::moveTo(x, y1)});
    frame({uitest::releaseAt(x, y1)});
    if (mods) frame({uitest::keyEvent(Key::shift, 0, false)});
    frame({uitest::moveTo(5, 5)});
  }
  void rightClickAt(double y) {
    frame({uitest::moveTo(cx(), y)});
    frame({uitest::pressAt(cx(), y, MouseButton::right)});
    frame({uitest::releaseAt(cx(), y, MouseButton::right)});
  }
  void pressKey(Key key) {
    frame({uitest::keyEvent(key)});
    frame({uitest::keyEvent(key, 0, false)});
  }
};

TEST_F(PassesWindowTest, PressSelectsAndDragsSnapOrGoFine) {
  ASSERT_EQ(depths(), (std::vector<double>{2, 4, 6}));
  // A press on the last pass selects it but never drags it.
  const double last = lineY(2);
  drag(last, last - 40);
  EXPECT_EQ(editor().selected, 2);
  EXPECT_EQ(depths(), (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(editor().dragging, -1);
  // A press away from every line selects nothing.
  frame({uitest::pressAt(cx(), (lineY(0) + lineY(1)) / 2)});
  frame({uitest::releaseAt(cx(), (lineY(0) + lineY(1)) / 2)});
  EXPECT_EQ(editor().selected, -1);

  struct Case {
    const char* what;
    bool inches;
    uint8_t mods;
    double target;  // where the pointer lets go, mm
    double want;
  };
  const std::vector<Case> cases = {
      {"snaps to 0.1 mm", false, 0, 3.2371, 3.2},
      {"snaps to 0.127 mm in inches", true, 0, 3.2371, 0.127 * 25},
      {"Shift moves in fine steps", false, modShift, 3.2371, 3.2371},
      {"clamped above the start depth", false, 0, -3, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setUnits(app, c.inches ? 1 : 0);
    op().profile.passes = {};
    frame();
    const PassDiagramGeometry g = geometry();
    drag(lineY(0), diagramY(g, c.target), c.mods);
    EXPECT_EQ(op().profile.passes.mode, pmByHand);
    EXPECT_NEAR(depths()[0], c.want, c.mods ? 1.0 / g.p : 1e-9);
    EXPECT_EQ(editor().selected, 0);
    EXPECT_EQ(editor().dragging, -1);
  }
  // Dropped onto another pass: refused, the pass stays where the drag last put it.
  setUnits(app, 0);
  op().profile.passes = {};
  frame();
  drag(lineY(0), lineY(1));
  EXPECT_EQ(depths().size(), 3u);
  EXPECT_GT(std::abs(depths()[0] - 4), 0.001);
}

TEST_F(PassesWindowTest, DoubleClickAndMenuAddOnlyApartFromOtherPasses) {
  auto doubleClickAt = [&](double y) {
    frame({uitest::moveTo(cx(), y)});
    frame({uitest::pressAt(cx(), y)});
    frame({uitest::releaseAt(cx(), y)});
    frame({uitest::pressAt(cx(), y)});
    frame({uitest::releaseAt(cx(), y)});
    frame({uitest::moveTo(5, 5)});
  };
  const PassDiagramGeometry g = geometry();
  doubleClickAt(diagramY(g, 2.96));
  EXPECT_EQ(depths(), (std::vector<double>{2, 3, 4, 6}));
  EXPECT_EQ(editor().selected, 1);
  doubleClickAt(diagramY(g, 3.04));  // snaps to 3.0, on the new pass
  EXPECT_EQ(depths(), (std::vector<double>{2, 3, 4, 6}));

  // "Add pass here" from the menu, refused within 0.05 mm.
  rightClickAt(diagramY(g, 5.0));
  EXPECT_EQ(editor().menuPass, -1);
  EXPECT_NEAR(editor().menuDepth, 5.0, 1e-9);
  click("Add pass here");
  EXPECT_EQ(depths(), (std::vector<double>{2, 3, 4, 5, 6}));
  rightClickAt(diagramY(g, 4.96));
  frame();
  click("Add pass here");
  EXPECT_EQ(depths(), (std::vector<double>{2, 3, 4, 5, 6}));
  frame({uitest::keyEvent(Key::escape)});
  frame();
}

TEST_F(PassesWindowTest, MenuDeletesButNeverTheLastAndDeleteWaitsForTheMenu) {
  // Right-click on the last pass: no pass to delete.
  rightClickAt(lineY(2));
  EXPECT_EQ(editor().menuPass, -1);
  frame();
  click("Delete pass");
  EXPECT_EQ(depths().size(), 3u);
  frame({uitest::keyEvent(Key::escape)});
  frame();
  // Right-click on the first: it is selected, and Delete does nothing while the menu is open.
  rightClickAt(lineY(0));
  EXPECT_EQ(editor().menuPass, 0);
  EXPECT_EQ(editor().selected, 0);
  pressKey(Key::del);
  EXPECT_EQ(depths().size(), 3u);
  frame();
  click("Delete pass");
  EXPECT_EQ(depths(), (std::vector<double>{4, 6}));
  EXPECT_EQ(op().profile.passes.mode, pmByHand);
  EXPECT_EQ(editor().selected, -1);
  // With the menu closed, Delete deletes the selected pass.
  drag(lineY(0), lineY(0));
  EXPECT_EQ(editor().selected, 0);
  pressKey(Key::del);
  EXPECT_EQ(depths(), (std::vector<double>{6}));
  // The last pass selected: no Depth row, and Delete leaves it.
  drag(lineY(0), lineY(0));
  EXPECT_EQ(editor().selected, 0);
  frame();
  EXPECT_TRUE(shown.count("Pass 1 (the cut depth)"));
  EXPECT_FALSE(shown.count("Depth"));
  pressKey(Key::del);
  EXPECT_EQ(depths(), (std::vector<double>{6}));
  // With passes set by hand and one pass, no "Last pass thickness" row.
  EXPECT_FALSE(shown.count("Last pass thickness"));
}

TEST_F(PassesWindowTest, CountAndSpacingButtons) {
  op().profile.passes = newPassSettings(pmByHand, 0, 0, {1, 2});
  editor().selected = 1;
  typeInto("passcount", "5");
  EXPECT_EQ(op().profile.passes.mode, pmEven);
  EXPECT_EQ(op().profile.passes.count, 5);
  EXPECT_EQ(editor().selected, -1);
  EXPECT_EQ(depths().size(), 5u);
  for (const char* bad : {"abc", "0", "900"}) {
    SCOPED_TRACE(bad);
    typeInto("passcount", bad);
  }
  // Bad text is refused; values past the range are clamped.
  EXPECT_EQ(op().profile.passes.count, 500);

  op().profile.passes = newPassSettings(pmByHand, 0, 0, {1, 2, 3.5});
  frame();
  click("Space evenly");
  EXPECT_EQ(op().profile.passes.mode, pmEven);
  EXPECT_EQ(op().profile.passes.count, 4);
  EXPECT_EQ(depths(), (std::vector<double>{1.5, 3, 4.5, 6}));
  click("Use pass depth");
  EXPECT_EQ(op().profile.passes.mode, pmPassDepth);
  EXPECT_EQ(depths(), (std::vector<double>{2, 4, 6}));

  // "Set last pass thickness" with one evenly spaced pass makes two.
  op().profile.passes = newPassSettings(pmEven, 1, 0, {});
  frame();
  click("Set last pass thickness");
  EXPECT_NEAR(op().profile.passes.lastPass, 0.5, 1e-12);  // min(0.25 x 6, max(0.1, 0.25 x 2))
  EXPECT_EQ(op().profile.passes.count, 2);
  EXPECT_EQ(depths(), (std::vector<double>{5.5, 6}));
  typeInto("Last pass thickness", "x");
  EXPECT_NEAR(op().profile.passes.lastPass, 0.5, 1e-12);
  typeInto("Last pass thickness", "100");
  EXPECT_NEAR(op().profile.passes.lastPass, 5.99, 1e-12);
  click("Set last pass thickness");
  EXPECT_EQ(op().profile.passes.lastPass, 0);
}

TEST_F(PassesWindowTest, AddPassSplitsTheThickestAndDepthRowMovesTheSelection) {
  op().profile.passes = newPassSettings(pmByHand, 0, 0, {1, 4});
  frame();
  click("Add pass");
  EXPECT_EQ(depths(), (std::vector<double>{1, 2.5, 4, 6}));
  EXPECT_EQ(editor().selected, 1);
  frame();
  EXPECT_TRUE(shown.count("Pass 2"));
  typeInto("Depth", "5");
  EXPECT_EQ(depths(), (std::vector<double>{1, 4, 5, 6}));
  EXPECT_EQ(editor().selected, 2);
  typeInto("Depth", "4.0005");  // within 0.001 mm of pass 2: refused
  EXPECT_EQ(depths(), (std::vector<double>{1, 4, 5, 6}));
  typeInto("Depth", "oops");
  EXPECT_EQ(depths(), (std::vector<double>{1, 4, 5, 6}));
  typeInto("Depth", "100");  // clamped to the cut depth - 0.01
  EXPECT_EQ(depths(), (std::vector<double>{1, 4, 5.99, 6}));
  // By hand, the last pass's thickness moves the pass above it.
  typeInto("Last pass thickness", "0.5");
  EXPECT_EQ(depths(), (std::vector<double>{1, 4, 5.5, 6}));
}

TEST_F(PassesWindowTest, CancelRestoresThePassesExactly) {
  op().profile.passes = newPassSettings(pmByHand, 3, 0.7, {1.25, 3.5});
  openEditPasses(app, FormKind::profile);
  frame();
  frame();
  const PassSettings before = op().profile.passes;
  click("Add pass");
  typeInto("passcount", "7");
  click("Set last pass thickness");
  drag(lineY(0), lineY(0) + 17);
  ASSERT_NE(op().profile.passes.depths, before.depths);
  click("Cancel");
  EXPECT_FALSE(windowOpen());
  EXPECT_EQ(op().profile.passes.mode, before.mode);
  EXPECT_EQ(op().profile.passes.count, before.count);
  EXPECT_EQ(op().profile.passes.lastPass, before.lastPass);
  EXPECT_EQ(op().profile.passes.depths, before.depths);
  // OK keeps the edits.
  openEditPasses(app, FormKind::profile);
  frame();
  frame();
  click("Add pass");
  click("OK");
  EXPECT_FALSE(windowOpen());
  EXPECT_EQ(depths().size(), 4u);
  // Escape closes it keeping the changes too.
  openEditPasses(app, FormKind::profile);
  frame();
  frame();
  click("Add pass");
  pressKey(Key::escape);
  EXPECT_FALSE(windowOpen());
  EXPECT_EQ(depths().size(), 5u);
}

TEST_F(PassesWindowTest, AnotherFormKindClosesTheWindow) {
  EXPECT_TRUE(windowOpen());
  app.formKind = FormKind::pocket;
  frame();
  EXPECT_FALSE(windowOpen());
  EXPECT_FALSE(shown.count("Pass diagram"));
  // Back on a Profile, it stays closed until opened again.
  app.formKind = FormKind::profile;
  frame();
  EXPECT_FALSE(windowOpen());
}

TEST_F(PassesWindowTest, NarrowWindowsStackTheDiagramAboveTheControls) {
  const Rect wide = rectOf("Pass diagram");
  EXPECT_NEAR(wide.w, 330, 1e-9);
  EXPECT_NEAR(wide.h, 430, 1e-9);
  EXPECT_GT(rectOf("passcount").x, wide.x + wide.w);
  EXPECT_LT(rectOf("passcount").y, wide.y + wide.h);

  windowSize(600, 900);
  frame();
  frame();
  const Rect narrow = rectOf("Pass diagram");
  EXPECT_GT(narrow.w, 330);
  EXPECT_LT(narrow.w, 600);
  EXPECT_NEAR(narrow.h, std::clamp(1.1 * narrow.w, 260.0, 430.0), 1e-9);
  EXPECT_GT(rectOf("passcount").y, narrow.y + narrow.h);
  EXPECT_LT(rectOf("passcount").x, narrow.x + narrow.w);
}

}  // namespace
}  // namespace mirsel
