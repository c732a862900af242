// The Inlay Wizard's window in scripted frames on the recording window and GPU, widgets found by
// the label they report: the rows for each kind of tool, Auto settings while a search runs, the
// columns side by side or stacked, Play, Create Toolpaths and Close; and the texts it shows about
// the copies and a fit check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "inlay_fixture.h"
#include "panels/inlaywizard.h"
#include "state/libraries.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

// Drives the wizard as a user would: frame() runs inlayWizard through draw, then a test looks up
// labels in shown, clicks or types by label, and reads the wizard's state back. The constructor
// opens the wizard on two copies in a wide window and clears searchRequested, so a test that wants
// a search has to ask for it. The fake worker records posts and reports busy as told, which lets a
// test hold the window in a chosen state. The last two tests check the note texts directly, by
// passing hand-made states to inlayCopiesNote and inlayVerdictNotes.
class InlayWindowTest : public InlayWizardFixture {
 protected:
  InlayWindowTest() {
    app.tools = {vbit("V-bit 60", 60), endMill(6)};
    windowSize(1200, 900);
    twoCopies();
    openInlayWizard(app);
    wizard().searchRequested = false;
    draw = [this] { inlayWizard(app); };
    frame();
    frame();
  }
  void windowSize(double w, double h) {
    window->width = int32_t(w);
    window->height = int32_t(h);
  }
  // The settings in the form shown with a fit check made for them.
  void showFit(const InlayFitResult& fit) {
    // The result is planted after a frame, so nothing that frame does to the state can replace it.
    // Giving shownKey and wantedKey the key of the present settings marks the result as current,
    // and an idle worker keeps the window from announcing a recalculation; the second frame then
    // draws it.
    frame();
    wizard().fitResult = fit;
    wizard().shownKey = wizard().wantedKey = inlaySettingsKey(app);
    fake->busy = false;
    frame();
  }
  bool open() { return wizard().dialog->open; }
};

TEST_F(InlayWindowTest, TheRowsFollowTheKindOfTool) {
  struct Row {
    const char* name;
    int32_t tool;
    std::vector<std::string> shown, hidden;
  };
  const std::vector<Row> rows = {
      {"a V-bit", 0, {"Flat depth", "Side glue gap", "Bottom gap", "Gap above surface", "Step width"},
       {"Pocket depth", "Extra step depth"}},
      {"an end mill", 1, {"Pocket depth", "Side glue gap", "Bottom gap", "Extra step depth", "Step width"},
       {"Flat depth"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app.toolIndex = row.tool;
    // toolIndex is written directly here, so the cut data that goes with the tool is refreshed by
    // hand before the form is drawn.
    refreshToolCutData(app);
    frame();
    frame();
    for (const std::string& label : row.shown) EXPECT_TRUE(shown.count(label)) << label;
    for (const std::string& label : row.hidden) EXPECT_FALSE(shown.count(label)) << label;
    bool maleDepths = false, endMillNote = false;
    for (const auto& [label, rect] : shown) {
      // Both lines go on after a fixed beginning, so they are matched by prefix: rfind with
      // position 0 can match only at the very start of the label.
      maleDepths = maleDepths || label.rfind("  Male start depth ", 0) == 0;
      endMillNote = endMillNote || label.rfind("End mill: a straight-walled inlay.", 0) == 0;
    }
    EXPECT_EQ(maleDepths, row.tool == 0);
    EXPECT_EQ(endMillNote, row.tool == 1);
  }
  // With an end mill the fourth row edits the extra step depth.
  op().inlay.stepHeight = 0;
  // A V-bit has Gap above surface in this row. The value is kept to show that typing into the end
  // mill's row changes stepHeight and does not leak into the setting that shares its place.
  const double surfaceGap = op().inlay.surfaceGap;
  typeInto("Extra step depth", "1.5");
  EXPECT_DOUBLE_EQ(op().inlay.stepHeight, 1.5);
  EXPECT_EQ(op().inlay.surfaceGap, surfaceGap);
}

TEST_F(InlayWindowTest, AutoSettingsIsDisabledWhileSearching) {
  wizard().searching = true;
  fake->busy = true;
  frame();
  EXPECT_TRUE(shown.count("Searching..."));
  // The click lands on a disabled button, so it must leave neither a request in the wizard nor a
  // post at the worker.
  click("Auto settings");
  EXPECT_FALSE(wizard().searchRequested);
  EXPECT_TRUE(fake->posts.empty());
  wizard().searching = false;
  fake->busy = false;
  frame();
  EXPECT_FALSE(shown.count("Searching..."));
  click("Auto settings");
  // Stops the test here if nothing was posted, since front() on an empty list is undefined.
  ASSERT_FALSE(fake->posts.empty());
  EXPECT_EQ(fake->posts.front().key, "search") << "the click asked for a search, which the next step started";
  EXPECT_TRUE(wizard().searching);
}

TEST_F(InlayWindowTest, ANarrowBodyStacksTheFitCheckUnderTheSettings) {
  // "Settings" and "Fit check" begin their columns; "Step width" is the settings' last row.
  EXPECT_GT(rectOf("Fit check").x, rectOf("Settings").x + 300);
  EXPECT_LT(rectOf("Fit check").y, rectOf("Step width").y);
  // Only the width changes, so the move from two columns to one can come from nothing else.
  windowSize(600, 900);
  frame();
  frame();
  const Rect lastSetting = rectOf("Step width");
  EXPECT_GT(rectOf("Fit check").y, lastSetting.y + lastSetting.h);
  // The headline notice is indented past its icon; the column starts where the settings' does.
  EXPECT_GE(rectOf("Fit check").x, rectOf("Settings").x);
  // The 40 leaves room for the notice's indent. Side by side the distance was more than 300, so
  // this bound still tells the two layouts apart.
  EXPECT_LT(rectOf("Fit check").x, rectOf("Settings").x + 40);
}

TEST_F(InlayWindowTest, PlayWaitsForAFitAndTheCutLineWraps) {
  frame();
  click("Play");
  EXPECT_FALSE(wizard().playing) << "no fit shown yet";
  showFit(fitOk(true));
  click("Play");
  EXPECT_TRUE(wizard().playing);
  // Just below the top, so one frame of playing carries the line past the end. Wrapping brings it
  // back near 0; stopping at the top would leave it near 1 and fail the check against 0.1.
  wizard().cutFraction = 0.999;
  frame();
  EXPECT_LT(wizard().cutFraction, 0.1) << "from the top back to the bottom";
  EXPECT_TRUE(shown.count("Pause"));
}

TEST_F(InlayWindowTest, CreateToolpathsIsRefusedWhileCalculatingAndCloseCloses) {
  actionsOf(app).calculating = true;
  actionsOf(app).calcLabel = "Profile 1";
  frame();
  click("Create Toolpaths");
  EXPECT_TRUE(open()) << "the wizard stays open";
  // createInlayToolpaths itself would have written "Still calculating Profile 1; please wait", so
  // an empty status shows that the click never reached it.
  EXPECT_TRUE(app.status.message.empty()) << "a disabled button does nothing";
  // Set by hand so that Close has something to reset; otherwise the last check would hold without
  // it.
  wizard().playing = true;
  click("Close");
  EXPECT_FALSE(open());
  EXPECT_FALSE(wizard().playing);
}

TEST_F(InlayWindowTest, TheHeadlineFollowsTheState) {
  struct Row {
    const char* name;
    // A plain function pointer is enough because the rows' lambdas capture nothing and get the
    // state and the worker as arguments.
    void (*set)(InlayWizardState&, FakeInlayWorker&);
    std::string text;
  };
  const std::vector<Row> rows = {
      {"searching", [](InlayWizardState& w, FakeInlayWorker&) { w.searching = true; },
       "Auto settings is trying settings on the fit check until the piece fits..."},
      {"no result yet", [](InlayWizardState&, FakeInlayWorker&) {},
       "Recalculating the fit for these settings: cutting both halves and pressing the male in..."},
      {"a result while the worker is busy",
       [](InlayWizardState& w, FakeInlayWorker& f) {
         w.fitResult = InlayFitResult{};
         w.fitResult.ok = true;
         // A usable result is there, but a busy worker means a newer one is on its way, so the
         // headline must not judge the old one.
         f.busy = true;
       },
       "Recalculating the fit for these settings: cutting both halves and pressing the male in..."},
      {"a current result that fits",
       [](InlayWizardState& w, FakeInlayWorker&) {
         w.fitResult = InlayFitResult{};
         w.fitResult.ok = w.fitResult.fits = w.fitResult.vbit = true;
         w.fitResult.wallContact = true;
         w.fitResult.backingGap = 1;
       },
       "Fits: the walls meet and fill the pocket at the surface."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    frame();
    InlayWizardState& w = wizard();
    // Each row starts from no search, an idle worker and an empty result, so that the headline
    // comes from the row's own changes. Equal keys mark even the empty result as current, which
    // shows in the "no result yet" row that a result without ok still reads as recalculating.
    w.searching = false;
    fake->busy = false;
    w.fitResult = InlayFitResult{};
    w.shownKey = w.wantedKey;
    row.set(w, *fake);
    frame();
    EXPECT_TRUE(shown.count(row.text));
  }
  // The last row has just set a fitting result, yet a message about the copies must take over the
  // headline: without two usable copies there is nothing to judge.
  wizard().copiesMessage = "Nothing is selected.";
  frame();
  EXPECT_TRUE(shown.count("Select the two copies first."));
  EXPECT_TRUE(shown.count("Nothing is selected."));
}

TEST_F(InlayWindowTest, CopiesNotices) {
  struct Row {
    // Filled by position: whether the shapes match, whether the male is already mirrored, then the
    // share of the area that differs. The text shows that share in percent with one decimal, so
    // 0.1234 reads 12.3%.
    ShapeMatch check;
    std::string message;
    InlayNote want;
  };
  const std::vector<Row> rows = {
      {{true, true, 0, 100}, "", {"Same shape. The male copy is already mirrored, so it is cut as drawn.", inInfo}},
      {{true, false, 0, 100}, "", {"Same shape. The male piece is mirrored for you, so it fits once turned over.", inInfo}},
      {{false, false, 0.1234, 100}, "",
       {"The copies are not the same shape (12.3% of the area differs). The male will not fit the pocket: copy the "
        "female design for the male.",
        inWarning}},
      {{}, "Nothing is selected.", {"Nothing is selected.", inWarning}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.want.text);
    InlayWizardState w;
    w.copiesCheck = row.check;
    // An empty message leaves the note to the shape check; a message that is set becomes the note
    // itself, as a warning.
    w.copiesMessage = row.message;
    const InlayNote got = inlayCopiesNote(w);
    EXPECT_EQ(got.text, row.want.text);
    EXPECT_EQ(got.tone, row.want.tone);
  }
}

TEST_F(InlayWindowTest, VerdictTexts) {
  struct Row {
    const char* name;
    int32_t tool;
    bool same;
    InlayFitResult fit;
    std::vector<InlayNote> want;
  };
  InlayFitResult vbitFits;
  vbitFits.ok = vbitFits.fits = vbitFits.vbit = vbitFits.wallContact = true;
  vbitFits.sink = 2.5;
  // Shown as a whole percentage: 0.974 reads 97%.
  vbitFits.coverage = 0.974;
  vbitFits.floorGap = 0.3;
  vbitFits.backingGap = 1.2;
  InlayFitResult millFits;
  millFits.ok = millFits.fits = true;
  millFits.sink = 3;
  millFits.floorGap = 0.25;
  InlayFitResult millShortNarrow;
  millShortNarrow.ok = true;
  millShortNarrow.sink = 1.5;
  // The shortfall in the headline is seatDepth less sink: 3 - 1.5 = 1.5 mm. It equals the sink
  // here only by the choice of numbers.
  millShortNarrow.seatDepth = 3;
  millShortNarrow.interferenceCount = 4;
  millShortNarrow.cutFraction = 0.8;
  InlayFitResult millShortCorners = millShortNarrow;
  // With the whole design reached, narrow parts can no longer be the reason, so the text turns to
  // the corners: a 6 mm bit leaves them rounded to 3 mm.
  millShortCorners.cutFraction = 1;
  // Keeps the cutFraction of 0.8, yet its expected headline gives no reason about narrow parts or
  // corners, as those belong to end mills. The small backingGap and the missing wall contact bring
  // the two extra warnings instead.
  InlayFitResult vbitShort = millShortNarrow;
  vbitShort.vbit = true;
  vbitShort.backingGap = 0.1;
  vbitShort.wallContact = false;
  InlayFitResult poor;
  poor.ok = true;
  // A negative sink is shown as 0 mm. No interference is set either, so the headline stays general
  // and names neither a shortfall nor red marks.
  poor.sink = -0.5;
  poor.seatDepth = 2;
  const std::string autoHint = " Click Auto settings to find settings that fit.";
  const std::vector<Row> rows = {
      {"different copies", 0, false, vbitFits,
       {{"Won't fit: the two copies are different shapes.", inWarning},
        {"  Male face sits 2.5 mm into the pocket; pocket filled at the surface 97%", inMuted},
        {"  Glue gap under the piece up to 0.3 mm; backing 1.2 mm above the surface", inMuted}}},
      {"a V-bit fit", 0, true, vbitFits,
       {{"Fits: the walls meet and fill the pocket at the surface.", inInfo},
        {"  Male face sits 2.5 mm into the pocket; pocket filled at the surface 97%", inMuted},
        {"  Glue gap under the piece up to 0.3 mm; backing 1.2 mm above the surface", inMuted}}},
      {"an end mill fit", 1, true, millFits,
       {{"Fits: the piece drops into the pocket all the way.", inInfo},
        {"  Male face sits 3 mm into the pocket", inMuted},
        {"  Glue gap under the piece up to 0.25 mm; the backing rests on the board", inMuted}}},
      {"an end mill too wide for the design", 1, true, millShortNarrow,
       {{"Won't fit: the piece stops 1.5 mm short of where it should sit, hitting the pocket at the red marks. The "
         "end mill only gets into 80% of the design: parts of it are narrower than the bit (6 mm)." +
             autoHint,
         inWarning},
        {"  Male face sits 1.5 mm into the pocket (it should go 3 mm)", inMuted}}},
      {"an end mill's round corners", 1, true, millShortCorners,
       {{"Won't fit: the piece stops 1.5 mm short of where it should sit, hitting the pocket at the red marks. The "
         "pocket's corners are rounded to 3 mm but the piece's are sharp." +
             autoHint,
         inWarning},
        {"  Male face sits 1.5 mm into the pocket (it should go 3 mm)", inMuted}}},
      {"a V-bit that stops short", 0, true, vbitShort,
       {{"Won't fit: the piece stops 1.5 mm short of where it should sit, hitting the pocket at the red marks." +
             autoHint,
         inWarning},
        {"  Male face sits 1.5 mm into the pocket (it should go 3 mm)", inMuted},
        {"The backing reaches the surface before the walls meet: raise Gap above surface.", inWarning},
        {"The piece rests on the pocket floor, not on its walls: raise Bottom gap.", inWarning}}},
      {"no contact but no fit", 1, true, poor,
       {{"Won't fit well: see the notes and the cross-section below. Click Auto settings to find settings that fit.",
         inWarning},
        {"  Male face sits 0 mm into the pocket (it should go 2 mm)", inMuted}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app.toolIndex = row.tool;
    InlayWizardState w;
    // Different shapes outweigh the fit: the first two rows pass the same vbitFits, and only this
    // flag turns the headline from "Fits" to "Won't fit".
    w.copiesCheck.same = row.same;
    const std::vector<InlayNote> got = inlayVerdictNotes(app, w, row.fit);
    // Must stop on a mismatch, because the loop below indexes want by the size of got.
    ASSERT_EQ(got.size(), row.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, row.want[i].text);
      EXPECT_EQ(got[i].tone, row.want[i].tone) << got[i].text;
    }
  }
}

}  // namespace
}  // namespace mirsel
