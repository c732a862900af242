// The Inlay Wizard's per-frame driver against a fake worker and a UI clock the test sets: one fit
// check after the settings rest for 0.4 s, late results dropped, the settings search's candidate
// tools and request, and what a search's outcome writes into the form and the message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "inlay_fixture.h"
#include "panels/inlaywizard.h"
#include "state/libraries.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// Runs the wizard's step at hand-set UI times and reads what it asked of a fake worker, which
// keeps requests in posts and hands back whatever a test puts in fits or searches. A request
// without candidates is a fit check and one with candidates is a search. Opening the wizard leaves
// a search wanted, so a test has to end that search, start its own or hold it back before it can
// look at fit checks. The busy flag, the clock and the wizard state carry over from one step to
// the next, so the order of steps and deliveries matters.
class InlayFitStepTest : public InlayWizardFixture {
 protected:
  // Later tests rely on this order: index 0 is the V-bit, 1 the 6 mm end mill and 2 the 3 mm one.
  // The worker starts idle so that the first step can post.
  InlayFitStepTest() {
    app.tools = {vbit("V-bit 60", 60), endMill(6), endMill(3)};
    twoCopies();
    openInlayWizard(app);
    fake->busy = false;
  }
  // One step at UI time t; a post makes the fake worker busy, as the real one is until it publishes.
  void stepAt(double t) {
    ui->time = t;
    // The count before the step tells whether this step posted; a step that posts nothing leaves
    // the busy flag as it was.
    const size_t before = fake->posts.size();
    inlayFitStep(app);
    if (fake->posts.size() > before) fake->busy = true;
  }
  // The key says which settings the result was computed for, so passing an older key plays a late
  // result.
  void deliver(InlayFitResult r, const std::string& key) {
    fake->fits.push_back({std::move(r), key});
    fake->busy = false;
  }
  // Ends the search that opening asked for, finding nothing.
  void finishOpeningSearch(double t) {
    // The first step posts the search and the result is only queued here, so the caller's next
    // step is the one that takes it. A failed ASSERT leaves this helper but not the calling test.
    stepAt(t);
    ASSERT_TRUE(wizard().searching);
    fake->searches.push_back(InlaySearchResult{});
    fake->busy = false;
  }
  // Returns the live form settings, so writing through it acts as an edit that the next step
  // notices.
  InlayParams& params() { return actionsOf(app).operation.inlay; }
  size_t fitPosts() {
    size_t n = 0;
    for (const InlayFitRequest& r : fake->posts) n += r.candidates.empty() ? 1 : 0;
    return n;
  }
};

TEST_F(InlayFitStepTest, AChangeAndAChangeBackGiveOneCheckAfterTheLastChangeRests) {
  finishOpeningSearch(10);
  stepAt(10.05);  // the empty search ends; the display waits for the settings to rest
  InlayWizardState& w = wizard();
  const std::string restored = inlaySettingsKey(app);
  EXPECT_EQ(w.wantedKey, restored);
  EXPECT_EQ(fitPosts(), 0u);
  const double depth = params().depth;
  params().depth = depth + 1;
  // Without this edit the check would be due at 10.45, and with the edit alone at 10.6. The steps
  // at 10.5 and 10.69 therefore prove that both the change and the change back restart the wait,
  // which ends at 10.7.
  stepAt(10.2);
  params().depth = depth;
  stepAt(10.3);
  EXPECT_EQ(w.changedAt, 10.3);
  EXPECT_FALSE(w.fitResult.ok);
  EXPECT_TRUE(w.shownKey.empty()) << "the display is emptied";
  for (double t : {10.4, 10.5, 10.69}) stepAt(t);
  EXPECT_EQ(fitPosts(), 0u) << "not before 0.4 s after the last change";
  stepAt(10.71);
  ASSERT_EQ(fitPosts(), 1u);
  const InlayFitRequest& posted = fake->posts.back();
  EXPECT_EQ(posted.key, restored);
  EXPECT_EQ(posted.params.depth, depth);
  EXPECT_FALSE(posted.params.clearanceTool) << "the clearance tool travels as a tool of its own";
  EXPECT_EQ(posted.design.size(), 1u) << "the female copy's paths only";
  // The prefix keeps the shown key different from the wanted one while the answer is outstanding,
  // yet records that these settings have been asked for.
  EXPECT_EQ(w.shownKey, "requested:" + restored);
  stepAt(11);
  EXPECT_EQ(fitPosts(), 1u) << "one check at a time";
  deliver(fitOk(true), restored);
  stepAt(11.1);
  EXPECT_TRUE(w.fitResult.ok);
  EXPECT_EQ(w.shownKey, w.wantedKey);
  EXPECT_TRUE(app.redrawRequested);
  stepAt(12);
  EXPECT_EQ(fitPosts(), 1u) << "a current display asks for nothing";
}

TEST_F(InlayFitStepTest, ALateResultIsDroppedAndTheNextCheckWaitsForTheLastChange) {
  finishOpeningSearch(10);
  stepAt(10.05);
  stepAt(10.5);
  ASSERT_EQ(fitPosts(), 1u);
  const std::string first = fake->posts.back().key;
  params().sideGap += 0.05;
  // The edit is noticed at this step, so the next check is due at 11.0, which the steps at 10.99
  // and 11.01 bracket.
  stepAt(10.6);
  // Delivering also frees the worker, so the missing post at 10.99 is due to the wait and not to a
  // busy worker.
  deliver(fitOk(true), first);
  stepAt(10.7);
  InlayWizardState& w = wizard();
  EXPECT_FALSE(w.fitResult.ok) << "the result of older settings is dropped";
  EXPECT_TRUE(w.shownKey.empty());
  stepAt(10.99);
  EXPECT_EQ(fitPosts(), 1u);
  stepAt(11.01);
  ASSERT_EQ(fitPosts(), 2u);
  EXPECT_EQ(fake->posts.back().key, inlaySettingsKey(app));
  EXPECT_NE(fake->posts.back().key, first);
}

TEST_F(InlayFitStepTest, SearchCandidatesAreTheFormToolThenUpToThreeSmallerEndMills) {
  // From the 6 mm tool the second 6 mm is left out, then 4, 3.175 and 3 follow in falling order.
  // The limit of three keeps out the 1 mm and 0.2 mm tools.
  app.tools = {endMill(6), endMill(3), endMill(6), endMill(3.175), endMill(1), endMill(0.2), endMill(4),
               vbit("V-bit 60", 60)};
  app.toolIndex = 0;
  refreshToolCutData(app);
  std::vector<double> diameters;
  for (int32_t i : inlaySearchCandidates(app, app.tools[0], 0)) diameters.push_back(app.tools[size_t(i)]->diameter);
  EXPECT_EQ(diameters, (std::vector<double>{6, 4, 3.175, 3}));
  EXPECT_EQ(inlaySearchCandidates(app, app.tools[7], 7), std::vector<int32_t>{7}) << "a V-bit is searched alone";

  // The index counts from 1, with 0 for no tool, so 2 means app.tools[1].
  actionsOf(app).operation.clearanceToolIdx = 2;  // the first 3 mm end mill
  fake->posts.clear();
  wizard().searching = false;
  startInlaySearch(app);
  ASSERT_EQ(fake->posts.size(), 1u);
  const InlayFitRequest& r = fake->posts.back();
  EXPECT_EQ(r.key, "search");
  ASSERT_EQ(r.candidates.size(), 4u);
  EXPECT_EQ(r.candidates[0], r.tool) << "the form's tool with its cutting data first";
  // The worker reads its own copies while the library goes on changing.
  for (const Tool& t : app.tools) {
    // The edits go through the library's own tool objects, so a request that shared them would
    // show 16 instead of 6 below.
    t->diameter += 10;
    t->name += " (edited)";
  }
  std::vector<double> sent;
  for (const Tool& t : r.candidates) sent.push_back(t->diameter);
  EXPECT_EQ(sent, (std::vector<double>{6, 4, 3.175, 3}));
  ASSERT_TRUE(r.clearanceTool);
  EXPECT_EQ(r.clearanceTool->name, "End Mill 3");
  EXPECT_EQ(r.clearanceTool->diameter, 3);
  EXPECT_TRUE(wizard().searching);
  EXPECT_FALSE(wizard().searchRequested);
}

TEST_F(InlayFitStepTest, AFoundSearchWritesTheFormAndSaysWhatChanged) {
  struct Row {
    const char* name;
    bool inches;
    int32_t candidate;
    int32_t tries;
    // A plain function pointer, so the lambdas in the rows cannot capture anything.
    void (*change)(InlayParams&);
    std::string message;
  };
  // Lengths are stored in mm and only the message converts: 0.2 / 25.4 gives 0.008 in and 5 / 25.4
  // gives 0.197 in.
  const std::vector<Row> rows = {
      {"the form's own settings fit", false, 0, 7, [](InlayParams&) {},
       "Auto settings: these settings fit (checked)."},
      {"side gap and depth in an inch job", true, 0, 5,
       [](InlayParams& p) {
         p.sideGap = 0.2;
         p.depth = 5;
       },
       "Auto settings tried 5 settings to make it fit: Side glue gap 0.008 in, Pocket depth 0.197 in."},
      {"another tool and the bottom gap", false, 1, 12, [](InlayParams& p) { p.bottomGap = 0.75; },
       "Auto settings tried 12 settings to make it fit: switched to End Mill 3, Bottom gap 0.75 mm."},
      {"a candidate outside the list is clamped", false, 9, 3, [](InlayParams& p) { p.surfaceGap = 1.5; },
       "Auto settings tried 3 settings to make it fit: switched to End Mill 3, Gap above surface 1.5 mm."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app.document->job.units = row.inches ? Units::inches : Units::mm;
    app.toolIndex = 1;  // the 6 mm end mill
    refreshToolCutData(app);
    // The previous row's search wrote its settings into the form, so each row starts again from
    // known values; the message names only what differs from them.
    params() = initInlayParams();
    params().sideGap = 0.1;
    params().depth = 4;
    params().mirror = false;
    fake->posts.clear();
    wizard().searching = false;
    startInlaySearch(app);
    ASSERT_EQ(wizard().candidateTools, (std::vector<int32_t>{1, 2}));
    InlaySearchResult r;
    r.found = true;
    // This indexes the candidate list {1, 2} and not app.tools: 0 keeps tool 1, 1 gives tool 2,
    // and 9 is held at the last entry, also tool 2.
    r.toolIndex = row.candidate;
    r.evaluations = row.tries;
    r.params = params();
    r.params.mirror = true;
    row.change(r.params);
    r.fit = fitOk(true);
    fake->searches.push_back(r);
    fake->busy = false;
    // Counted after the search's own request, so an equal count after the step means that no fit
    // check followed.
    const size_t posts = fake->posts.size();
    stepAt(20);
    EXPECT_FALSE(wizard().searching);
    EXPECT_EQ(wizard().autoMessage, row.message);
    EXPECT_FALSE(params().mirror) << "a search never changes the mirror flag";
    EXPECT_EQ(params().depth, r.params.depth);
    EXPECT_EQ(app.toolIndex, row.candidate > 0 ? 2 : 1);
    EXPECT_TRUE(wizard().fitResult.ok) << "the search's own check is shown";
    EXPECT_EQ(wizard().wantedKey, inlaySettingsKey(app));
    EXPECT_EQ(wizard().shownKey, wizard().wantedKey);
    EXPECT_EQ(fake->posts.size(), posts) << "no further check for the found settings";
  }
}

TEST_F(InlayFitStepTest, ASearchFindingNothingKeepsTheFormAndChecksItAfresh) {
  struct Row {
    const char* name;
    InlayFitResult fit;
    std::string message;
  };
  // The advice in the message depends on the fit that the failed search brings back, so the rows
  // differ only in that. The count stays at its default of 0.
  InlayFitResult narrow = fitOk(false);
  narrow.cutFraction = 0.6;
  InlayFitResult vbitStyle = fitOk(false);
  vbitStyle.vbit = true;
  const std::vector<Row> rows = {
      {"a failed search", InlayFitResult{},
       "Auto settings tried 0 settings and none fit: try a smaller end mill, round the design's corners, or a V-bit."},
      {"end mills too wide", narrow,
       "Auto settings tried 0 settings and none fit: the end mills are too wide for parts of the design. Try a "
       "V-bit."},
      {"a V-bit", vbitStyle, "Auto settings tried 0 settings and none fit."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wizard().searching = false;
    // Asks for the search through the flag, so the step itself starts it, unlike the direct call
    // in the test above.
    wizard().searchRequested = true;
    fake->posts.clear();
    stepAt(30);
    ASSERT_TRUE(wizard().searching);
    const InlayParams before = params();
    const int32_t tool = app.toolIndex;
    InlaySearchResult r;
    r.fit = row.fit;
    fake->searches.push_back(r);
    fake->busy = false;
    stepAt(30.1);
    EXPECT_FALSE(wizard().searching);
    EXPECT_EQ(wizard().autoMessage, row.message);
    // Comparing the JSON text covers every setting that is written out, without naming them one by
    // one.
    EXPECT_EQ(jsonText(inlayParamsToJson(params())), jsonText(inlayParamsToJson(before)));
    EXPECT_EQ(app.toolIndex, tool);
    EXPECT_FALSE(wizard().fitResult.ok);
    stepAt(30.6);
    ASSERT_EQ(fitPosts(), 1u) << "a fresh check of the unchanged settings";
    EXPECT_EQ(fake->posts.back().key, inlaySettingsKey(app));
    // Answering the check frees the worker, and the step after it takes the result, so the next
    // row starts with nothing pending.
    deliver(fitOk(false), fake->posts.back().key);
    stepAt(30.7);
  }
}

TEST_F(InlayFitStepTest, ASearchWaitsForUsableCopiesAndTakesNoFitResultWhileItRuns) {
  InlayWizardState& w = wizard();
  // The search wanted since opening is still waiting here; a non-empty message holds it back
  // without cancelling it, as the step at 40.1 shows.
  w.copiesMessage = "Nothing is selected.";
  stepAt(40);
  EXPECT_FALSE(w.searching) << "no search without copies";
  EXPECT_TRUE(fake->posts.empty());
  w.copiesMessage.clear();
  stepAt(40.1);
  ASSERT_TRUE(w.searching);
  const std::string key = inlaySettingsKey(app);
  // Queued directly so that the worker stays busy. The key matches the current settings, so the
  // result is not left lying for being out of date.
  fake->fits.push_back({fitOk(true), key});
  stepAt(40.2);
  EXPECT_EQ(fake->fits.size(), 1u) << "no fit result is taken while searching";
  EXPECT_TRUE(ui->redraw);
}

}  // namespace
}  // namespace mirsel
