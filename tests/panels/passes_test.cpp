// The pass model of the toolpath form: the summary line, the thickest pass, the flute and shank
// notices, the passes rest machining left out, the hand edits and the passes row's link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "base/jsontree.h"
#include "panels/operationform.h"
#include "panels/passdiagram.h"
#include "panels/passes.h"
#include "passes_fixture.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

using PassesModelTest = PassesFormTest;

// Each case fills the profile form, reads the passes back through info() and checks two things:
// that passDepthsOf agrees with a direct call of passDepths, and that the summary line built from
// those depths reads as wanted.
TEST_F(PassesModelTest, SummaryDescribesThePassesOfPassDepths) {
  struct Case {
    const char* what;
    double start, cut, passDepth;
    PassSettings passes;
    bool finish;
    CutSide side;
    std::string want;
  };
  // The texts follow from the thickness of each pass. Hand depths {2, 5} with a cut of 7 give
  // passes at 2, 5 and 7, so 2, 3 and 2 mm thick: "up to 3 mm". A 9.5 mm cut with a 0.5 mm last
  // pass leaves 9 mm for three passes of 3. Four even passes from 1 to 7 take 6 / 4 = 1.5 mm each.
  const std::vector<Case> cases = {
      {"equal passes", 0, 6, 2, {}, false, CutSide::outside, "3 passes of 2 mm"},
      {"a thin last pass and a finishing pass", 0, 9.5, 3, newPassSettings(pmPassDepth, 0, 0.5, {}), true, CutSide::outside,
       "4 passes, last 0.5 mm + finishing pass"},
      {"unequal passes by hand", 0, 7, 2, newPassSettings(pmByHand, 0, 0, {2, 5}), false, CutSide::outside,
       "3 passes of up to 3 mm"},
      {"two passes, the last thinner", 0, 5, 2, newPassSettings(pmByHand, 0, 0, {4}), false, CutSide::outside,
       "2 passes, last 1 mm"},
      {"a cut equal to its start", 2, 2, 1, {}, false, CutSide::outside, "1 pass of 0 mm"},
      {"the finishing pass is none on the line", 0, 6, 2, {}, true, CutSide::onLine, "3 passes of 2 mm"},
      {"evenly spaced from a start depth", 1, 7, 0, newPassSettings(pmEven, 4, 0, {}), false, CutSide::outside,
       "4 passes of 1.5 mm"},
  };
  // Every field a case can vary is written on each turn, so no setting carries over from the case
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile().startDepth = c.start;
    profile().cutDepth = c.cut;
    profile().passDepth = c.passDepth;
    profile().passes = c.passes;
    profile().finish.enabled = c.finish;
    profile().finish.allowance = 0.25;
    profile().side = c.side;
    const PassInfo i = info();
    ASSERT_TRUE(i.applicable);
    const std::vector<double> depths = passDepthsOf(i);
    // The pass depth comes from the info and not from the case: the evenly spaced case has 0 on
    // the form, which info() replaces by the cutting data's 2.
    EXPECT_EQ(depths, passDepths(c.start, c.cut, i.passDepth, c.passes));
    EXPECT_EQ(passesSummary(app, i, depths), c.want);
  }
  // A pass depth of 0 on the form takes the cutting data's.
  profile() = ProfileParams{};
  profile().cutDepth = 6;
  // The 2 is the fixture's app.cutData.passDepth, as the profile has just been reset to its
  // defaults.
  EXPECT_EQ(info().passDepth, 2);
}

TEST_F(PassesModelTest, OnlyMultiPassKindsHavePasses) {
  for (FormKind kind : {FormKind::profile, FormKind::pocket, FormKind::fluting, FormKind::prism}) EXPECT_TRUE(passInfo(app, kind).applicable) << formKindName(kind);
  // 3D Roughing needs a model on the current side; the other kinds never have editable passes.
  for (FormKind kind : {FormKind::rough3D, FormKind::drill, FormKind::vCarve, FormKind::engrave, FormKind::none})
    EXPECT_FALSE(passInfo(app, kind).applicable) << formKindName(kind);
  op().pocket.finish.enabled = true;
  // The addresses are compared: the info points at the form's own finishing settings and not at a
  // copy. Fluting gives a null pointer, so code that reads finish must check it first.
  EXPECT_EQ(passInfo(app, FormKind::pocket).finish, &op().pocket.finish);
  EXPECT_EQ(passInfo(app, FormKind::fluting).finish, nullptr);
}

TEST_F(PassesModelTest, ThickestPassIgnoresAThinLastPass) {
  // A thickness is the step from the pass above, and the first is measured from the start depth: 3
  // - 0, 6 - 3 and 7 - 6.
  EXPECT_EQ(passThicknesses(0, {3, 6, 7}), (std::vector<double>{3, 3, 1}));
  EXPECT_EQ(thickestPassThickness(0, {3, 6, 7}), 3);
  // The start depth matters here: from 1 the passes are 2 - 1 = 1 and 6 - 2 = 4 mm thick. Measured
  // from 0, the first would be 2.
  EXPECT_EQ(thickestPassThickness(1, {2, 6}), 4);
  EXPECT_EQ(thickestPassThickness(0, {}), 0);
}

TEST_F(PassesModelTest, FluteAndShankNotices) {
  // The cutter is 6 mm wide throughout, so the shank argument decides the wording: 6 is as wide as
  // the cutter and rubs, 8 is wider and hits.
  auto tool = [](double flutes, double shank) {
    Tool t = newTool("Cutter", ToolKind::endMill, 6);
    t->fluteLength = flutes;
    t->shankDiameter = shank;
    return t;
  };
  // Both lengths read 10 mm because the text rounds: the pass that brings this notice up is
  // 10.000002 mm. The comparison itself uses the unrounded values.
  const std::string buried =
      "The pass depth (10 mm) is more than the tool's flute length (10 mm): each pass buries the flutes. Use a smaller "
      "pass depth.";
  struct Case {
    const char* what;
    Tool t;
    double cut, pass;
    std::vector<std::string> want;
  };
  // The cases keep the two notices apart. A cut of 8 stays within the 10 mm flutes, so only the
  // pass depth can raise a notice; a cut of 12 with passes of 2 can raise only the shank's. A
  // flute length of 0 silences both however deep the cut, as do a laser and a null tool.
  const std::vector<Case> cases = {
      {"a pass equal to the flutes", tool(10, 6), 8, 10, {}},
      {"0.000002 mm over the flutes", tool(10, 6), 8, 10.000002, {buried}},
      {"no flute length, deep cut", tool(0, 6), 50, 40, {}},
      {"a laser", [] { Tool t = newTool("Laser", ToolKind::laser, 0.1); t->fluteLength = 1; return t; }(), 5, 5, {}},
      {"no tool", nullptr, 50, 50, {}},
      {"a shank as wide as the cutter rubs", tool(10, 6), 12, 2,
       {"The cut goes 12 mm deep but the tool reaches only 10 mm below its 6 mm shank: the shank rubs the walls unless "
        "the material around the cut is cleared first. The toolpath is checked once calculated."}},
      {"a wider shank hits", tool(10, 8), 12, 2,
       {"The cut goes 12 mm deep but the tool reaches only 10 mm below its 8 mm shank: the shank hits the walls unless "
        "the material around the cut is cleared first. The toolpath is checked once calculated."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fluteNoticeTexts(app, c.t, c.cut, c.pass), c.want);
  }
  // Both together, in the user's units.
  setUnits(app, 1);
  // The arguments stay in millimetres whatever the units shown: 12.7 mm is printed as 0.5 in. Both
  // values exceed the 10 mm flutes, so both notices come, the pass depth's first.
  EXPECT_EQ(fluteNoticeTexts(app, tool(10, 8), 25.4, 12.7).size(), 2u);
  EXPECT_EQ(fluteNoticeTexts(app, tool(10, 8), 25.4, 12.7)[0].substr(0, 33), "The pass depth (0.5 in) is more t");
}

// A pass counts as cleared by rest machining when the calculated toolpath makes no cut at its
// depth. The test builds such a toolpath by hand, then breaks one condition at a time and expects
// no pass to be flagged.
TEST_F(PassesModelTest, RestSkippedPassesFromTheEditedToolpathsCuts) {
  profile().cutDepth = 6;
  op().rest = true;
  op().project = false;
  Toolpath tp = newToolpath("Profile 1", "Profile", app.tools[0]);
  tp->id = 41;
  tp->rested = true;
  // Moves hold absolute heights while passes are depths below the stock's top, so pass depth d
  // lies at top - d.
  const double top = jobStockTopZ(app.document->job);
  rapidMove(*tp, 0, 0, top + 5);
  plungeMove(*tp, 0, 0, top - 4, 300);  // a plunge to pass 2 counts for nothing
  feedMove(*tp, 10, 0, top - 2, 1000);
  // The arc falls from top - 2 to top - 6 and counts for the pass at 6 only, not for the one at 4
  // that it goes through. With the feed move at 2, this leaves the second pass without a cut.
  arcMove(*tp, 20, 0, top - 6, 15, 0, true, 1000);
  app.document->toolpaths.push_back(tp);
  // The form finds the toolpath it edits by this number, which matches the id given above; with 0
  // there is no toolpath to read.
  op().editGroup = 41;
  const std::vector<double> depths = {2, 4, 6};
  const std::vector<bool> flags = restSkippedPasses(app, depths);
  EXPECT_EQ(flags, (std::vector<bool>{false, true, false}));
  // Pass 4 is drawn dashed in the muted colour and labelled as cleared; selected, it is red again.
  for (size_t i = 0; i < depths.size(); ++i) {
    // Indices count from 0 and -1 means none selected, so here only the cleared flag sets a line
    // apart.
    const PassLineStyle style = passLineStyle(ui->theme, int32_t(i), -1, -1, flags[i]);
    EXPECT_EQ(style.dashed, i == 1);
    EXPECT_TRUE(colorEquals(style.colour, i == 1 ? ui->theme.textMuted : ui->theme.accent));
  }
  // Labels count passes from 1, so index 1 reads as pass 2.
  EXPECT_EQ(passLabelText(app, 1, 4, flags[1]), "2  4 mm (cleared)");
  EXPECT_EQ(passLabelText(app, 2, 6, flags[2]), "3  6 mm");
  // Selection wins over the cleared flag: the line is solid and in the danger colour although the
  // flag is set.
  EXPECT_FALSE(passLineStyle(ui->theme, 1, 1, -1, true).dashed);
  EXPECT_TRUE(colorEquals(passLineStyle(ui->theme, 1, 1, -1, true).colour, ui->theme.danger));

  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const std::vector<Case> cases = {
      {"out of date", [&] { tp->stale = true; }},
      {"projected", [&] { tp->projected = true; }},
      {"not rested", [&] { tp->rested = false; }},
      {"read without its moves", [&] { tp->needsCalc = true; }},
      {"saved asking for a calculation", [&] { (*tp->params)["needsCalc"] = true; }},
      {"no moves", [&] { tp->moves.clear(); }},
      {"a new toolpath", [&] { op().editGroup = 0; }},
      {"rest machining off", [&] { op().rest = false; }},
      {"projected form", [&] { op().project = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The toolpath, its parameters and the form are kept by value before each case. The parameters
    // need a copy of the JSON itself, since one case writes through the shared pointer and a
    // copied pointer would see that change too.
    const ToolpathData kept = [&] {
      ToolpathData d;
      copyToolpath(d, *tp);
      return d;
    }();
    const Json params = *tp->params;
    const Operation form = op();
    c.spoil();
    EXPECT_EQ(restSkippedPasses(app, depths), (std::vector<bool>{false, false, false}));
    copyToolpath(*tp, kept);
    tp->params = std::make_shared<Json>(params);
    op() = form;
  }
  // The flags come back once everything is restored, so the last refusal came from its own change
  // and not from something left behind.
  EXPECT_EQ(restSkippedPasses(app, depths), (std::vector<bool>{false, true, false}));
}

TEST_F(PassesModelTest, HandEditsKeepPassesApart) {
  profile().cutDepth = 6;
  profile().passDepth = 2;
  PassEditorState& editor = panelsOf(app).passEditor;
  ASSERT_EQ(depths(), (std::vector<double>{2, 4, 6}));

  // Adding: refused within 0.05 mm of a pass, the start or the cut depth.
  for (double refused : {2.04, 3.96, 0.04, 5.96, 7.0}) EXPECT_FALSE(canAddPassAt(info(), depths(), refused)) << refused;
  // 1.96 is only 0.04 mm from the pass at 2, so nothing is added and the mode stays as it was. The
  // first edit that is accepted switches to passes by hand, starting from the passes then in
  // force.
  addPassAt(app, info(), depths(), 1.96);
  EXPECT_EQ(profile().passes.mode, pmPassDepth);
  addPassAt(app, info(), depths(), 3);
  EXPECT_EQ(profile().passes.mode, pmByHand);
  EXPECT_EQ(depths(), (std::vector<double>{2, 3, 4, 6}));
  EXPECT_EQ(editor.selected, 1);

  // Deleting: never the last pass (the cut depth).
  deletePass(app, info(), depths(), 3);
  // An index of -1 is ignored like the last pass, and neither refusal touches the selection.
  deletePass(app, info(), depths(), -1);
  EXPECT_EQ(depths(), (std::vector<double>{2, 3, 4, 6}));
  EXPECT_EQ(editor.selected, 1);
  // info() and depths() are read afresh for each call, since every accepted edit changes the form
  // they are worked out from. A deletion that goes through also clears the selection.
  deletePass(app, info(), depths(), 0);
  EXPECT_EQ(depths(), (std::vector<double>{3, 4, 6}));
  EXPECT_EQ(editor.selected, -1);

  // Moving: refused within 0.001 mm of another pass; the selection follows the pass.
  EXPECT_FALSE(movePass(app, info(), depths(), 0, 4.0005, false));
  // The pass at 3 mm moves past the one at 4. The depths are kept in order, so its index changes
  // from 0 to 1, and both the selected and the dragged index must take the new value.
  EXPECT_TRUE(movePass(app, info(), depths(), 0, 5, true));
  EXPECT_EQ(depths(), (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(editor.selected, 1);
  EXPECT_EQ(editor.dragging, 1);

  // Add pass splits the first of the thickest passes.
  profile().passes = newPassSettings(pmByHand, 0, 0, {1, 4});
  // With the cut at 6 the passes are 1, 3 and 2 mm thick. The middle one is halved at 1 + 3 / 2 =
  // 2.5, and the new pass is selected.
  splitThickestPass(app, info(), depths());
  EXPECT_EQ(depths(), (std::vector<double>{1, 2.5, 4, 6}));
  EXPECT_EQ(editor.selected, 1);
  // A stored depth at or past the cut depth is never kept.
  setHandDepths(info(), {1, 5.99995, 6, 7});
  // 5.99995 goes too, although it is just short of 6. The cut depth is added as the last pass when
  // the depths are worked out, so a stored depth that close would double it.
  EXPECT_EQ(profile().passes.depths, (std::vector<double>{1}));
}

TEST_F(PassesModelTest, PassesRowOpensTheWindowWithNothingSelected) {
  profile().cutDepth = 6;
  draw = [&] { passesRow(app); };
  frame();
  EXPECT_FALSE(shown.count("Passes") == 0);
  PassEditorState& editor = panelsOf(app).passEditor;
  // Leftovers of an earlier use, with another kind and a pass selected: opening the window must
  // replace them all.
  editor.selected = 2;
  editor.kind = FormKind::pocket;
  profile().passes = newPassSettings(pmByHand, 0, 0, {1.5, 3});
  frame();
  const Rect row = rectOf("Passes");
  clickAt(row.x + row.w / 2, row.y + row.h / 2);
  // This must hold before the next line looks inside the dialog.
  ASSERT_TRUE(panelsOf(app).passEditorDialog);
  EXPECT_TRUE(panelsOf(app).passEditorDialog->open);
  EXPECT_EQ(editor.selected, -1);
  EXPECT_EQ(editor.dragging, -1);
  EXPECT_EQ(editor.menuPass, -1);
  EXPECT_EQ(editor.kind, FormKind::profile);
  // On opening, the window keeps the passes as they stood on the form at that moment.
  EXPECT_EQ(editor.saved.depths, (std::vector<double>{1.5, 3}));
  // A kind without passes draws no row and opens nothing.
  app.formKind = FormKind::drill;
  frame();
  EXPECT_EQ(shown.count("Passes"), 0u);
}

}  // namespace
}  // namespace mirsel
