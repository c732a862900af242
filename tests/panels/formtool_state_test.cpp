// The Form Tool Designer's state: opening on a library tool or on a drawn vector, OK and Cancel,
// and the section tidied after every edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/jsontree.h"
#include "document/objects.h"
#include "formtool_fixture.h"
#include "geometry/path.h"
#include "state/libraries.h"
#include "tools/formtool.h"

namespace mirsel {
namespace {

// A size mismatch ends this helper before the loop can index past the shorter list. It ends only
// the helper, though: the calling test runs on, with the failure recorded.
void expectSection(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
  }
}

// The expected sections give a radius of at least 0.3 and a height no less than the full width. A
// 6 mm tool with 2 mm flutes gets radius 3 and height 6, while 20 mm flutes are kept. A diameter
// of 0.2 or NaN ends at radius 0.3.
TEST_F(FormToolDesignerTest, ToolWithoutSectionOpensOnAPlainCutter) {
  struct Case {
    double diameter, fluteLength;
    std::vector<Vec2> want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c : std::vector<Case>{{6, 20, {{0, 0}, {3, 0}, {3, 20}}},
                                         {6, 2, {{0, 0}, {3, 0}, {3, 6}}},
                                         {0.2, 0, {{0, 0}, {0.3, 0}, {0.3, 0.6}}},
                                         {nan, 5, {{0, 0}, {0.3, 0}, {0.3, 5}}}}) {
    SCOPED_TRACE(c.diameter);
    const Tool t = newTool("End mill", ToolKind::endMill, c.diameter);
    t->fluteLength = c.fluteLength;
    t->shankDiameter = 6;
    openFormToolDesigner(app, t);
    FormToolDesignerState& d = designer();
    ASSERT_TRUE(d.working);
    // The designer must work on a copy: the copy turns into a form tool while the library's tool
    // remains an end mill.
    EXPECT_NE(d.working.get(), t.get());
    EXPECT_EQ(d.working->kind, ToolKind::formTool);
    EXPECT_EQ(t->kind, ToolKind::endMill);
    expectSection(section(), c.want);
    // Comparing with == also proves that the NaN diameter was replaced, since NaN is never equal
    // to itself.
    EXPECT_EQ(d.sizeDiameter, d.working->diameter);
    EXPECT_EQ(d.presetDiameter, d.working->diameter);
    EXPECT_EQ(d.presetNeck, 6);
    // Half the section's height, but not below 1: heights 20, 6, 0.6 and 5 give 10, 3, 1 and 2.5.
    EXPECT_EQ(d.presetSecond, std::max(0.5 * c.want[2].y, 1.0));
    EXPECT_TRUE(d.dialog->open);
    EXPECT_FALSE(d.dialog->placed);
  }
  // The dialog is still open from the last case, so a null tool must neither close it nor crash.
  openFormToolDesigner(app, nullptr);  // nothing to design: nothing changes
  EXPECT_TRUE(designer().dialog->open);
}

// The expected shank fits 0.4 of the diameter held between 3 and 12.7: 20 gives 8, 5 gives 2
// raised to 3, and 40 gives 16 lowered to 12.7. The neck then drops to 0. A shank already set, or
// a top radius of 0.5, leaves both values as they were.
TEST_F(FormToolDesignerTest, ThinTopWithoutShankGetsOne) {
  struct Case {
    double diameter, shank, topRadius;
    double wantShank, wantNeck;
  };
  for (const Case& c : std::vector<Case>{{20, 0, 0.2, 8, 0},
                                         {5, 0, 0.2, 3, 0},
                                         {40, 0, 0.2, 12.7, 0},
                                         {20, 2, 0.2, 2, 4},
                                         {20, 0, 0.5, 0, 4}}) {
    SCOPED_TRACE(c.diameter);
    const Tool t = newTool("Ball on a neck", ToolKind::formTool, c.diameter);
    t->profile = {{0, 0}, {c.diameter / 2, 3}, {c.topRadius, 6}};
    t->diameter = c.diameter;
    t->shankDiameter = c.shank;
    t->neckLength = 4;
    openFormToolDesigner(app, t);
    EXPECT_NEAR(designer().working->shankDiameter, c.wantShank, 1e-12);
    EXPECT_EQ(designer().working->neckLength, c.wantNeck);
    // The repair belongs to the working copy, so the library tool keeps its neck until OK.
    EXPECT_EQ(t->neckLength, 4);
  }
}

TEST_F(FormToolDesignerTest, NewToolFromTheSelectedVector) {
  app.tools.push_back(newTool("End Mill 6mm", ToolKind::endMill, 6));
  // The new tool's id is expected to be 5, one above this one.
  app.tools.back()->id = 4;
  EXPECT_FALSE(startFormToolDesigner(app));
  EXPECT_EQ(app.status.message,
            "Select the vector that draws the cutter's half-section (the axis on the left, the tip at the bottom)");
  EXPECT_EQ(app.tools.size(), 1u);
  EXPECT_FALSE(designer().dialog->open);

  // A vector that comes back to where it started: nothing happens, and no message.
  app.status.message.clear();
  DocObject square = addPathObject(*app.document, pathFromPoints({{0, 0}, {5, 5}, {0, 0}}, false), "Back");
  square->selected = true;
  // The selected flag is written directly here, so the selection order has to be brought in line
  // before the designer reads the selection.
  syncSelectionOrder(*app.document);
  EXPECT_FALSE(startFormToolDesigner(app));
  EXPECT_EQ(app.status.message, "");
  EXPECT_EQ(app.tools.size(), 1u);

  square->selected = false;
  DocObject line = addPathObject(*app.document, pathFromPoints({{50, 20}, {55, 30}}, false), "Line");
  line->selected = true;
  syncSelectionOrder(*app.document);
  ASSERT_TRUE(startFormToolDesigner(app));
  ASSERT_EQ(app.tools.size(), 2u);
  const Tool made = app.tools.back();
  EXPECT_EQ(made->name, "Form tool 2");
  EXPECT_EQ(made->id, 5);
  EXPECT_EQ(made->kind, ToolKind::formTool);
  // The drawn start (50, 20) becomes the origin, so (55, 30) turns into radius 5 at height 10, and
  // the diameter is twice that radius.
  expectSection(made->profile, {{0, 0}, {5, 10}});
  EXPECT_EQ(made->diameter, 10);
  EXPECT_EQ(made->fluteLength, 10);
  EXPECT_EQ(made->passDepth, 10);
  EXPECT_EQ(made->stepover, 4);
  EXPECT_EQ(made->feedRate, 1200);
  EXPECT_EQ(made->plungeRate, 300);
  EXPECT_EQ(designer().target, made);
  EXPECT_TRUE(designer().dialog->open);
  // The new tool stays in the library when the design is cancelled.
  showDesigner();
  frame();
  click("Cancel");
  EXPECT_FALSE(designer().dialog->open);
  EXPECT_EQ(app.tools.size(), 2u);
  // Neither making the tool nor cancelling its design writes the library to disk; the OK test
  // below expects the file to exist.
  EXPECT_FALSE(std::filesystem::exists(toolsPath()));
}

TEST_F(FormToolDesignerTest, OkStoresTheDesignAndCancelLeavesTheToolAlone) {
  const Tool t = openLibraryFormTool();
  // Comparing the whole JSON catches a change to any stored field, not just to those edited below.
  const Json before = toolToJson(*t);
  showDesigner();
  frame();
  section()[2] = {6, 5};
  designer().working->numFlutes = 3;
  // Writing into the section directly skips the widgets that tidy it after an edit, so the test
  // has to call this itself.
  normaliseWorkingProfile(designer());
  click("Cancel");
  EXPECT_FALSE(designer().dialog->open);
  EXPECT_EQ(toolToJson(*t), before);

  // Reopened, the edits are gone; the T-slot section undercuts.
  openFormToolDesigner(app, t);
  expectSection(section(), t->profile);
  designer().working->neckLength = 9;
  designer().working->shankDiameter = 6;
  section()[1] = {12, 0};
  section()[2] = {12, 5};
  normaliseWorkingProfile(designer());
  frame();
  click("OK");
  EXPECT_FALSE(designer().dialog->open);
  // Only the two middle points were moved; the top point at radius 4 is kept, and the widest
  // radius 12 gives the diameter 24. The narrow top over a wide base makes the undercut.
  expectSection(t->profile, {{0, 0}, {12, 0}, {12, 5}, {4, 5}});
  EXPECT_EQ(t->diameter, 24);
  EXPECT_EQ(t->neckLength, 9);
  EXPECT_EQ(t->shankDiameter, 6);
  EXPECT_EQ(t->name, "Slot cutter");
  EXPECT_EQ(t->id, 7);
  EXPECT_TRUE(formToolUndercuts(*t));
  EXPECT_EQ(app.status.message, "Form tool Slot cutter: Ø 24 mm, undercut");
  EXPECT_TRUE(std::filesystem::exists(toolsPath()));

  // A straight cutter on a shank as wide plunges: no ", undercut".
  openFormToolDesigner(app, t);
  section() = {{0, 0}, {6, 0}, {6, 8}};
  designer().working->shankDiameter = 12;
  normaliseWorkingProfile(designer());
  frame();
  click("OK");
  EXPECT_EQ(app.status.message, "Form tool Slot cutter: Ø 12 mm");
}

TEST_F(FormToolDesignerTest, EditsKeepTheTipAtZeroAndNoRadiusNegative) {
  openLibraryFormTool();
  designerFillingWindow(1100, 1800);
  frame();
  // A fixed seed repeats the same edits on each run, so a failing round can be reproduced.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> pick(0, 1);
  for (int round = 0; round < testsupport::sweepRounds(12, 80); ++round) {
    FormToolDesignerState& d = designer();
    // The remainder keeps the index in range even if rounding lets the product reach the section's
    // size.
    const int32_t k = int32_t(pick(rng) * double(section().size())) % int32_t(section().size());
    const int kind = int(pick(rng) * 3);
    if (kind == 0) {
      // A drag on the canvas, anywhere, left of the axis and below the base too.
      frame();
      // The section changes every round, so the canvas rectangle and the point's screen place are
      // read after a fresh frame.
      const Rect c = rectOf("formcanvas");
      const Vec2 from = screenOf(section()[size_t(k)].x, section()[size_t(k)].y);
      dragPixels(from, {c.x + pick(rng) * c.w, c.y + pick(rng) * c.h});
    } else {
      const std::string field = (kind == 1 ? "fpr" : "fpz") + std::to_string(k);
      // Values run from -20 to 20, so about half of them ask for a negative radius or a point
      // below the tip.
      typeInto(field, std::to_string(-20 + 40 * pick(rng)));
    }
    SCOPED_TRACE(round);
    double minZ = 1e9, maxR = 0;
    for (const Vec2& p : section()) {
      EXPECT_GE(p.x, 0);
      minZ = std::min(minZ, p.y);
      maxR = std::max(maxR, p.x);
    }
    // The comparison is exact: the lowest point must sit on zero itself, whichever point that is
    // after the edit.
    EXPECT_EQ(minZ, 0);
    EXPECT_NEAR(d.sizeDiameter, 2 * maxR, 1e-12);
    EXPECT_NEAR(d.working->diameter, 2 * maxR, 1e-12);
  }
}

}  // namespace
}  // namespace mirsel
