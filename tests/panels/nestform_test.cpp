// The Nesting form with the real nesting worker and the UI clock set by the test: first-use
// settings, the rotation list, when the Nest button shows, the countdown and the best-so-far line,
// Stop (every part inside the sheet, none overlapping, by python3-shapely) and Cancel (the document
// as before).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "actions/nesting.h"
#include "actions/toolpathlists.h"
#include "base/errors.h"
#include "base/floattext.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "panels/vectoreditforms.h"
#include "panels_fixture.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "vectors/nestworker.h"

namespace mirsel {
namespace {

// The tests set the form's values through values(), draw the form with frame() and click its
// buttons by label, then read the outcome from NestState, the labels of the last frame and the
// document. Nest starts a run that goes on in the background, so pollUntil() alternates pollNest()
// and frame() until the state a test needs is reached. Stop and Cancel are requests too: a test
// has to keep polling until nestActive falls before it looks at the document. Two tests need no
// run, filling NestState or the form values by hand.
class NestingFormTest : public PanelsTest {
 protected:
  NestingFormTest() {
    registerVectorEditForms(app);
    Job job = app.document->job;
    job.width = 400;
    job.height = 300;
    setJob(*app.document, job);
    app.formKind = FormKind::nest;
    draw = [this] { nestingForm(app); };
  }
  // Cancelling is a request that later polls carry out, so the destructor keeps polling until the
  // run is over. This happens here, while the app and the drawing code of the base class still
  // exist.
  ~NestingFormTest() override {
    // A run a failed check left going must not reach the next test.
    if (nestStateOf(app).nestActive) {
      cancelNest();
      pollUntil([&] { return !nestStateOf(app).nestActive; });
    }
  }

  NestFormValues& values() { return nestFormValues(app); }
  NestState& nest() { return nestStateOf(app); }
  // The selected flag is set by hand, so the selection order has to be brought in line afterwards.
  // That order matters for nesting into a vector, where the object selected last is the container.
  DocObject addShape(const Path& p, bool selected = true) {
    DocObject o = addPathObject(*app.document, p, "Part");
    o->selected = selected;
    syncSelectionOrder(*app.document);
    return o;
  }
  std::vector<DocObject> sixParts() {
    std::vector<DocObject> parts;
    // Each part is 60 wide and starts 64 after the one before, which leaves gaps of 4. The last
    // one runs from 330 to 390, still inside the job's width of 400.
    for (int i = 0; i < 6; ++i) parts.push_back(addShape(rectPath(10 + i * 64, 200, 60, 40)));
    return parts;
  }
  // Polls as the frame does, drawing the form each time, until the condition holds; false after 60 s.
  template <class Condition>
  bool pollUntil(Condition done) {
    // The deadline uses the steady clock because tests set the UI clock themselves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      // Polling comes before drawing, so the labels in shown already reflect what this poll
      // brought in.
      pollNest(app);
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The condition is asked once more, so one met in the last pass counts even when the deadline
    // went by meanwhile.
    return done();
  }
  std::string documentText() {
    Json j = documentToJson(*app.document);
    // The id counter can move on without any object being different, so it is left out of the
    // comparison.
    j.erase("nextId");
    return jsonText(j);
  }
  // The label of this frame that starts with the text; empty when none does.
  std::string shownStartingWith(const std::string& head) {
    // rfind with position 0 matches at the start of the label only, which makes it a prefix test.
    for (const auto& [label, rect] : shown)
      if (label.rfind(head, 0) == 0) return label;
    return "";
  }
};

TEST_F(NestingFormTest, SpacingAndGapBothZeroBringBackEveryDefault) {
  NestSettings& s = values().nestSettings;
  s.partSpacing = 0;
  s.borderGap = 0;
  s.mirrorParts = true;
  s.allowInside = false;
  s.rotations = 72;
  s.nestFrom = NestCorner::topRight;
  s.alongY = true;
  // Drawing the form is what brings the defaults back. The reference s stays on the same settings
  // and sees the change.
  frame();
  EXPECT_EQ(s.partSpacing, 8);
  EXPECT_EQ(s.borderGap, 4);
  // The rest are the defaults too, not what was set.
  EXPECT_TRUE(!s.mirrorParts && s.allowInside && !s.alongY && s.rotations == 4 && s.nestFrom == NestCorner::bottomLeft);
  // One of the two at zero is a choice, kept.
  s.partSpacing = 0;
  // The gap still holds its restored 4, so the two are not both zero and the spacing of 0 survives
  // the frame.
  frame();
  EXPECT_EQ(s.partSpacing, 0);
  expectNumberRowRefusesAndClamps("Part spacing", [&] { return s.partSpacing; }, 0, 1000);
  expectNumberRowRefusesAndClamps("Border gap", [&] { return s.borderGap; }, 0, 1000);
}

TEST_F(NestingFormTest, RotationListAndOptimizeTimes) {
  const std::vector<std::pair<int32_t, int32_t>> rotations = {{1, 0},  {2, 1},  {4, 2},  {8, 3},  {12, 4},
                                                              {24, 5}, {36, 6}, {72, 7}, {3, 2}, {0, 2}};
  // The last two pairs, 3 and 0, are counts the list does not have. They fall back to index 2, the
  // entry for 4 orientations.
  for (const auto& [value, index] : rotations) EXPECT_EQ(nestRotationIndex(value), index) << value;
  const std::vector<double> seconds = {2, 10, 30, 120, 0};
  // The last entry gives 0 seconds, which stands for a run without a time limit.
  for (size_t i = 0; i < seconds.size(); ++i) EXPECT_EQ(nestOptimizeSeconds(int32_t(i)), seconds[i]);
  EXPECT_THROW(nestOptimizeSeconds(5), IndexError);
  // The default index 1 means 10 seconds.
  EXPECT_EQ(values().nestOptimize, 1);

  // Choosing an entry stores its number of orientations.
  values().nestSettings.rotations = 3;
  frame();
  click("Rotation");
  const Rect r = rectOf("Rotation");
  // Three and a half item heights down the opened list is the middle of the fourth entry. That is
  // index 3, which belongs to 8 orientations.
  clickAt(r.x + 20, r.y + r.h + 6 + 3.5 * itemHeight(*ui));
  EXPECT_EQ(values().nestSettings.rotations, 8);

  // A count none of the entries gives shows as "0 / 90 / 180 / 270°"; picking that shown entry
  // stores its 4, and picking it once more keeps 4.
  for (int32_t stored : {3, 4}) {
    SCOPED_TRACE(stored);
    values().nestSettings.rotations = stored;
    frame();
    click("Rotation");
    click("0 / 90 / 180 / 270°");
    EXPECT_EQ(values().nestSettings.rotations, 4);
  }
}

// An index outside its list has to throw instead of being clamped or replaced by a default. The
// corner value 4 and the optimize index 5 are the first ones past their lists, and -1 covers the
// lower end.
TEST_F(NestingFormTest, ListIndicesPastTheirEndsAreErrors) {
  struct Case {
    const char* name;
    std::function<void(NestFormValues&)> set;
  };
  const std::vector<Case> cases = {
      {"nest from", [](NestFormValues& f) { f.nestSettings.nestFrom = NestCorner(4); }},
      {"optimize", [](NestFormValues& f) { f.nestOptimize = 5; }},
      {"optimize below", [](NestFormValues& f) { f.nestOptimize = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting each case from fresh values leaves one bad index at a time, so the exception can be
    // put down to it.
    values() = NestFormValues{};
    c.set(values());
    const NestFormValues before = values();
    EXPECT_THROW(nestingForm(app), IndexError);
    // The values are compared after the throw to show that the form did not alter the bad index on
    // its way out.
    EXPECT_EQ(values().nestSettings.nestFrom, before.nestSettings.nestFrom);
    EXPECT_EQ(values().nestOptimize, before.nestOptimize);
  }
}

// Walks one form through selections of none, one and three shapes, and through both kinds of
// target. The labels are checked for absence as well as presence, because a row shown at the wrong
// time is an error too.
TEST_F(NestingFormTest, SelectionLineAndNestButton) {
  frame();
  EXPECT_TRUE(shown.count("Select the vectors to nest"));
  EXPECT_FALSE(shown.count("Nest"));
  EXPECT_TRUE(shown.count("Parts that do not fit go to new sheets"));
  EXPECT_FALSE(shown.count("The other side's vectors under a part move with it"));

  addShape(rectPath(10, 10, 30, 30));
  // With nestInto at 1 the selection has to hold a container besides the parts, so a single shape
  // is not enough for the Nest button.
  values().nestInto = 1;
  frame();
  EXPECT_TRUE(shown.count("Select the parts, then the vector to nest them inside"));
  EXPECT_FALSE(shown.count("Nest"));
  EXPECT_TRUE(shown.count("Close"));
  EXPECT_FALSE(shown.count("Parts that do not fit go to new sheets"));

  addShape(rectPath(100, 10, 30, 30));
  addShape(rectPath(200, 10, 30, 30));
  frame();
  EXPECT_TRUE(shown.count("3 selected"));
  EXPECT_TRUE(shown.count("Nest"));

  values().nestInto = 0;
  // This row is checked both ways: it was absent in the first frame, with the job as the fixture
  // made it, and has to appear once the job is double sided and nestInto is 0 again.
  app.document->job.doubleSided = true;
  frame();
  EXPECT_TRUE(shown.count("The other side's vectors under a part move with it"));
}

// Ticked new sheets do not reach a nest inside a vector: parts that do not fit stay off, and no
// sheet is added.
TEST_F(NestingFormTest, NewSheetsArePassedOffWhenNestingIntoAVector) {
  // Two of these squares side by side need 100 even without spacing, and the container is 70 wide,
  // so at most one of the four can go in.
  for (int i = 0; i < 4; ++i) addShape(rectPath(200 + i * 10, 150, 50, 50));
  addShape(rectPath(10, 10, 70, 70));  // the container, selected last: room for one part
  values().nestInto = 1;
  values().nestNewSheets = true;
  // Index 0 is the 2 second limit. Nothing is clicked after Nest, so the run has to end by itself.
  values().nestOptimize = 0;
  const size_t sheets = app.document->sheets.size();
  frame();
  click("Nest");
  ASSERT_TRUE(nest().nestActive);
  EXPECT_EQ(nest().nestTimeLimit, 2);
  ASSERT_TRUE(pollUntil([&] { return !nest().nestActive; }));
  EXPECT_EQ(app.document->sheets.size(), sheets);
  EXPECT_LT(nest().nestFinal.placedCount, 4);
}

TEST_F(NestingFormTest, CountdownFromTheUiClock) {
  sixParts();
  values().nestOptimize = 1;
  // Each frame moves the UI clock on by a 60th of a second. The recorded start is therefore a
  // little above 1000, which the two range checks allow for.
  ui->time = 1000;
  frame();
  click("Nest");
  ASSERT_TRUE(nest().nestActive);
  EXPECT_EQ(nest().nestTimeLimit, 10);
  const double start = nest().nestStartTime;
  EXPECT_GT(start, 1000);
  EXPECT_LT(start, 1001);
  EXPECT_FALSE(shown.count("Close"));
  // Until the groups are built the status reads "Working out the parts..." and shows no countdown.
  // The waiting moves the clock on, which is why it is set again from the stored start.
  ASSERT_TRUE(pollUntil([&] { return nest().nestGroupsBuilt; }));
  // The frame's own step is added at its start: the clock is set one step earlier.
  ui->time = start + 3.4 - 1.0 / 60;
  frame();
  EXPECT_NE(shownStartingWith("Nesting... 7 s left, "), "");
  // 3.4 s into a limit of 10 s leaves 6.6 s, shown as 7. The comparison ends before the number of
  // tries, since that depends on how far the worker got.
  EXPECT_EQ(nestStatusLine(app, start + 3.4).rfind("Nesting... 7 s left, ", 0), 0u);
  // 12 s is past the limit of 10 s, and the remainder of -2 is shown as 0, not as a negative time.
  EXPECT_EQ(nestStatusLine(app, start + 12).rfind("Nesting... 0 s left, ", 0), 0u);
  EXPECT_TRUE(shown.count("Stop"));
  EXPECT_TRUE(shown.count("Cancel"));
  click("Cancel");
  ASSERT_TRUE(pollUntil([&] { return !nest().nestActive; }));
  frame();
  EXPECT_TRUE(shown.count("Nest"));
}

// Fills NestState by hand, with no worker behind it, so that each wording can be checked against
// exact numbers.
TEST_F(NestingFormTest, StatusAndBestLines) {
  NestState& n = nest();
  n.nestActive = true;
  struct Case {
    const char* name;
    std::function<void(NestState&)> set;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"stopping", [](NestState& s) { s.nestStopRequested = true; }, "Stopping..."},
      {"cancelling", [](NestState& s) { s.nestCancelRequested = true; }, "Cancelling..."},
      {"parts not ready", [](NestState&) {}, "Working out the parts..."},
      {"until stopped, none tried", [](NestState& s) { s.nestGroupsBuilt = true; },
       "Nesting until stopped... 1 nest tried"},
      {"until stopped, five tried",
       [](NestState& s) {
         s.nestGroupsBuilt = true;
         s.nestTries = 5;
       },
       "Nesting until stopped... 5 nests tried"},
      {"limited, one tried",
       [](NestState& s) {
         s.nestGroupsBuilt = true;
         s.nestTries = 1;
         // The run started at 100 and the line is asked for at 110.4, so 30 - 10.4 = 19.6 s are
         // left, shown as 20.
         s.nestTimeLimit = 30;
         s.nestStartTime = 100;
       },
       "Nesting... 20 s left, 1 nest tried"},
  };
  // A fresh state for each case keeps the flags of one from leaking into the next. With nestTries
  // left at its default, the line still says 1 nest tried, in the singular.
  for (const Case& c : cases) {
    NestState fresh;
    fresh.nestActive = true;
    n = fresh;
    c.set(n);
    EXPECT_EQ(nestStatusLine(app, 110.4), c.line) << c.name;
  }
  // The number of groups supplies the "of 12" in the line. As long as the best nest has no
  // placements the line stays empty.
  n.nestGroups.resize(12);
  EXPECT_EQ(nestBestLine(app), "");
  n.nestBest.placements.resize(11);
  n.nestBest.placedCount = 11;
  n.nestBest.sheetCount = 2;
  n.nestBest.utilisation = 0.874;
  EXPECT_EQ(nestBestLine(app), "Best so far: 11 of 12 parts fit over 2 sheets, 87% used");
  n.nestBest.sheetCount = 1;
  // 0.874 was shown as 87% and 0.875 rounds up to 88%. With a single sheet the words about sheets
  // drop out.
  n.nestBest.utilisation = 0.875;
  EXPECT_EQ(nestBestLine(app), "Best so far: 11 of 12 parts fit, 88% used");
  frame();
  EXPECT_TRUE(shown.count("Best so far: 11 of 12 parts fit, 88% used"));
  // The state must be cleared here. Otherwise the fixture's destructor would find nestActive set
  // and try to cancel a run that was never started.
  n = NestState{};
}

TEST_F(NestingFormTest, StopLeavesEveryPartInsideTheSheetApart) {
  const std::vector<DocObject> parts = sixParts();
  // Index 4 has no time limit, so the run goes on until Stop is clicked.
  values().nestOptimize = 4;
  frame();
  click("Nest");
  ASSERT_TRUE(nest().nestActive);
  EXPECT_EQ(nest().nestTimeLimit, 0);
  // Stop is clicked only after a first layout exists, so there is a result to keep.
  ASSERT_TRUE(pollUntil([&] { return !nest().nestBest.placements.empty(); }));
  EXPECT_NE(shownStartingWith("Best so far: 6 of 6 parts fit, "), "");
  click("Stop");
  EXPECT_TRUE(nest().nestStopRequested);
  ASSERT_TRUE(pollUntil([&] { return !nest().nestActive; }));
  const Bounds stock = stockRect(app.document->job);
  // The question has one line for the container and one for each part: a name, a semicolon, then
  // the corners as x y pairs.
  std::string question = "container ;";
  for (Vec2 p : std::vector<Vec2>{{stock.minX, stock.minY}, {stock.maxX, stock.minY}, {stock.maxX, stock.maxY},
                                  {stock.minX, stock.maxY}})
    question += " " + formatFloat(p.x) + " " + formatFloat(p.y);
  question += "\n";
  for (size_t i = 0; i < parts.size(); ++i) {
    question += "part p" + std::to_string(i) + " ;";
    // The handles taken before the run still lead to the parts, so these are the paths as the nest
    // left them.
    for (Vec2 p : flattenPath(parts[i]->path, 0.01)) question += " " + formatFloat(p.x) + " " + formatFloat(p.y);
    question += "\n";
  }
  const std::map<std::string, double> got = testsupport::askOracle(
      std::string(MIRSEL_TEST_DATA) + "/offsets_and_nests.py", "nest", question, "form_nest");
  // Checked first, because the lookups below throw when a key is missing.
  ASSERT_EQ(got.count("parts"), 1u);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string name = "p" + std::to_string(i);
    EXPECT_EQ(got.at(name + ".inside"), 1) << name;
    // The gap has to be above zero, so parts with no distance between them fail as well.
    EXPECT_GT(got.at(name + ".gap"), 0) << name;
  }
}

TEST_F(NestingFormTest, CancelPutsEveryPartBack) {
  sixParts();
  const std::string before = documentText();
  // Without a time limit the run cannot finish by itself before Cancel is clicked.
  values().nestOptimize = 4;
  frame();
  click("Nest");
  ASSERT_TRUE(nest().nestActive);
  ASSERT_TRUE(pollUntil([&] { return !nest().nestBest.placements.empty(); }));
  // The best layout so far is already applied to the document during the run. This check makes
  // sure Cancel has something to put back.
  EXPECT_NE(documentText(), before);
  click("Cancel");
  ASSERT_TRUE(pollUntil([&] { return !nest().nestActive; }));
  EXPECT_EQ(documentText(), before);
  EXPECT_EQ(app.status.message, "Nest cancelled");
}

}  // namespace
}  // namespace mirsel
