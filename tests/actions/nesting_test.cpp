// Nesting to sheets: canned worker results placed on the current and on added sheets, previews that
// never add up, the other side's objects following mirrored, the question when not every part fits,
// runs of the real nesting worker polled frame by frame, and switching sheets.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "actions/lifecycle.h"
#include "actions/nesting.h"
#include "actions/toolpathlists.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/vec.h"
#include "support/actions/project_support.h"
#include "vectors/nestworker.h"

namespace mirsel {
namespace {

// Plays nesting runs against a document of rectangles, with results either made up by the test or
// computed by the worker thread. A test adds its parts first, then begin puts the application into
// a running nest, and applyNestPlacement or finishNest moves the parts from a result. NestState
// carries the run between these calls: parts, snapshots, groups, and the best and final results.
// Sheet numbers and placements match the parts by index, so their order must stay the same
// throughout. NestingWorker reuses all this, but submits a request and polls until nestActive
// drops.
class Nesting : public ActionsTest {
 protected:
  Nesting() {
    Job job = app.document->job;
    job.width = 600;
    job.height = 400;
    job.thickness = 18;
    setJob(*app.document, job);
  }
  DocumentData& doc() { return *app.document; }
  DocObject addPart(double x, double y, double w = 50, double h = 30) {
    return addPathObject(doc(), rectPath(x, y, w, h), "Part");
  }
  // What the Nest command does before the worker answers: the "Nest" step, snapshots of every
  // object, and the run recorded.
  NestState& begin(const std::vector<DocObject>& parts, const std::vector<DocObject>& otherSide = {},
                   bool ask = true) {
    // Pushed before anything moves, so that undoing "Nest" restores the starting layout.
    pushDocUndo(doc(), "Nest");
    NestState& nest = nestStateOf(app);
    // Wipes groups and results of an earlier run, so groupsOfOne and any result have to be set
    // after begin.
    nest = NestState{};
    nest.nestActive = true;
    nest.nestParts = parts;
    nest.nestOtherSide = otherSide;
    // Clones, so moving the live objects leaves the starting positions intact.
    for (const DocObject& o : parts) nest.nestSnapshots[o->id] = cloneObject(*o);
    for (const DocObject& o : otherSide) nest.nestSnapshots[o->id] = cloneObject(*o);
    nest.nestNote = " on the material";
    nest.askWhenSomeDoNotFit = ask;
    return nest;
  }
  // The grouping the worker would give: one part each, the k-th other-side object riding on part k.
  void groupsOfOne(NestState& nest) {
    for (size_t k = 0; k < nest.nestParts.size(); ++k) {
      NestGroup g;
      g.objects = {nest.nestParts[k]};
      // With fewer other-side objects than parts, the later groups simply have none.
      if (k < nest.nestOtherSide.size()) g.otherSideObjects = {nest.nestOtherSide[k]};
      nest.nestGroups.push_back(g);
    }
    nest.nestGroupsBuilt = true;
  }
  // Part k moves by (dx k, dy) onto sheet sheetOf[k].
  static NestResult result(const std::vector<int32_t>& sheetOf, double dx, double dy, int32_t sheets, int32_t placed,
                           double used) {
    NestResult r;
    r.sheetOf = sheetOf;
    // Every part gets a placement, even one whose sheet is -1, so it is the sheet number that must
    // keep such a part in place. The factor k + 1 gives each part a different shift, which exposes
    // mixed-up indices. The placed count is taken as given and should equal the number of sheets
    // that are not negative.
    for (size_t k = 0; k < sheetOf.size(); ++k) r.placements.push_back({true, translation(dx * double(k + 1), dy)});
    r.sheetCount = sheets;
    r.placedCount = placed;
    r.utilisation = used;
    return r;
  }
  static Vec2 corner(const DocObject& o) {
    const Bounds b = objectBounds(*o);
    return {b.minX, b.minY};
  }
};

TEST_F(Nesting, FiveOfWhichThreeFitAsksWhetherToKeepThem) {
  struct Case {
    const char* name;
    bool ask;
  };
  for (const Case& tc : {Case{"from the Nesting form", true}, Case{"from the demonstration", false}}) {
    SCOPED_TRACE(tc.name);
    // Each case starts from a new document and a closed question, since the first case leaves its
    // question behind.
    app.document = makeDocument();
    app.questionDialog.open = false;
    std::vector<DocObject> parts;
    for (int k = 0; k < 5; ++k) parts.push_back(addPart(10 + 60 * k, 300));
    std::vector<Vec2> start;
    for (const DocObject& p : parts) start.push_back(corner(p));
    NestState& nest = begin(parts, {}, tc.ask);
    groupsOfOne(nest);
    // Parts 1 and 4 have no sheet. Part 2, for example, goes from (130, 300) to (145, 50). A use
    // of 0.625 is 62.5 %, shown as 63%.
    nest.nestFinal = result({0, -1, 0, 0, -1}, 5, -250, 1, 3, 0.625);
    finishNest(app);
    EXPECT_FALSE(nest.nestActive);
    EXPECT_EQ(app.status.message, "3 of 5 parts fit on the material; 63% of the sheet used");
    // Placed parts moved; the others stayed where they were.
    for (int k = 0; k < 5; ++k) {
      const bool placed = k != 1 && k != 4;
      const Vec2 want = placed ? start[size_t(k)] + Vec2{5.0 * (k + 1), -250} : start[size_t(k)];
      EXPECT_NEAR(corner(parts[size_t(k)]).x, want.x, 1e-9) << k;
      EXPECT_NEAR(corner(parts[size_t(k)]).y, want.y, 1e-9) << k;
    }
    EXPECT_EQ(app.questionDialog.open, tc.ask);
    // Without a question the three placed parts are simply kept, so nothing is left to cancel.
    if (!tc.ask) continue;
    EXPECT_EQ(app.questionTitle, "Not every part fits");
    EXPECT_EQ(app.questionText,
              "3 of 5 parts fit on the material. Keep those 3 where they are now, or put everything back?");
    EXPECT_EQ(app.questionFirst, "Fit 3");
    EXPECT_EQ(app.questionAnswerId, "nest-keep");
    EXPECT_EQ(app.questionSecond, "Cancel");
    EXPECT_EQ(app.questionNoAnswerId, "nest-undo");
    // Cancel: the run is over, so the "Nest" step is undone at once.
    requestNestCancel(app);
    EXPECT_EQ(app.status.message, "Nest cancelled");
    for (int k = 0; k < 5; ++k) {
      // Looked up by id, because after an undo the document may hold other objects than the ones
      // parts points to.
      const DocObject now = findObject(doc(), parts[size_t(k)]->id);
      ASSERT_TRUE(now);
      EXPECT_NEAR(corner(now).x, start[size_t(k)].x, 1e-9) << k;
      EXPECT_NEAR(corner(now).y, start[size_t(k)].y, 1e-9) << k;
    }
  }
}

TEST_F(Nesting, SevenPartsOverThreeSheets) {
  struct Case {
    const char* name;
    std::vector<int32_t> sheetOf;
    int32_t placed;
    const char* status;
  };
  const std::vector<Case> table = {
      {"every part placed", {0, 1, 2, 0, 1, 2, 2}, 7, "Nested 7 parts over 3 sheets"},
      {"one too big", {0, 1, 2, 0, 1, -1, 2}, 6, "Nested 6 parts over 3 sheets; 1 too big for a sheet"},
  };
  for (const Case& tc : table) {
    SCOPED_TRACE(tc.name);
    app.document = makeDocument();
    std::vector<DocObject> parts;
    for (int k = 0; k < 7; ++k) parts.push_back(addPart(10 + 60 * k, 300));
    // This part goes to sheet 0 while sheet 2 ends up shown, so it has to lose its selection.
    parts[0]->selected = true;
    NestState& nest = begin(parts);
    groupsOfOne(nest);
    nest.nestFinal = result(tc.sheetOf, 1, -200, 3, tc.placed, 0.4);
    finishNest(app);
    // The document starts with one sheet; the result asks for three, so two are added and the last
    // one is shown.
    ASSERT_EQ(doc().sheets, (std::vector<std::string>{"Sheet 1", "Sheet 2", "Sheet 3"}));
    EXPECT_EQ(doc().activeSheet, 2);
    EXPECT_EQ(app.status.message, tc.status);
    EXPECT_FALSE(app.questionDialog.open);
    for (size_t k = 0; k < parts.size(); ++k) {
      // A part too big for any sheet has -1 here and stays on sheet 0, where it was made.
      const int32_t s = tc.sheetOf[k];
      EXPECT_EQ(parts[k]->sheet, s >= 0 ? s : 0) << k;
      // Only the parts on the shown sheet are selected.
      EXPECT_EQ(parts[k]->selected, s == 2) << k;
    }
  }
}

TEST_F(Nesting, PreviewsStartFromTheSnapshotsAndLeaveExtraSheetPartsAlone) {
  std::vector<DocObject> parts = {addPart(10, 300), addPart(80, 300), addPart(150, 300)};
  std::vector<Vec2> start;
  for (const DocObject& p : parts) start.push_back(corner(p));
  NestState& nest = begin(parts);
  groupsOfOne(nest);
  const NestResult best = result({0, 1, 0}, 10, -100, 2, 3, 0.3);
  // The same preview three times. If each frame built on the one before, part 0 would end up 30 to
  // the right instead of 10.
  for (int frame = 0; frame < 3; ++frame) applyNestPlacement(app, best, true, 0, {});
  EXPECT_NEAR(corner(parts[0]).x, start[0].x + 10, 1e-9);
  EXPECT_NEAR(corner(parts[0]).y, start[0].y - 100, 1e-9);
  EXPECT_NEAR(corner(parts[2]).x, start[2].x + 30, 1e-9);
  EXPECT_NEAR(corner(parts[1]).x, start[1].x, 1e-9);  // bound for an extra sheet: stays in the preview
  EXPECT_NEAR(corner(parts[1]).y, start[1].y, 1e-9);
  EXPECT_EQ(parts[1]->sheet, 0);
  // A result for another number of parts moves nothing.
  applyNestPlacement(app, result({0, 0}, 50, 50, 1, 2, 0.1), true, 0, {});
  // Part 0 keeps the 10 of the last matching preview: the mismatched result neither moves it by 50
  // nor puts it back to its snapshot.
  EXPECT_NEAR(corner(parts[0]).x, start[0].x + 10, 1e-9);
  EXPECT_TRUE(actionsOf(app).vectorsChanged2D);
}

TEST_F(Nesting, TheOtherSidesObjectsFollowTheirPartMirrored) {
  Job job = doc().job;
  job.doubleSided = true;
  setJob(doc(), job);
  const DocObject part = addPart(40, 60, 80, 20);
  const std::vector<DocObject> copies = copyToOtherSide(doc(), {part});
  ASSERT_EQ(copies.size(), 1u);
  NestState& nest = begin({part}, copies);
  groupsOfOne(nest);
  NestResult r;
  r.sheetOf = {0};
  // The placement turns the part as well as moving it. In a mirror image the turn runs the other
  // way, so giving the copy the part's own transform would fail the comparison.
  r.placements = {{true, mulAffine(translation(200, 150), rotation(0.5))}};
  r.sheetCount = 1;
  r.placedCount = 1;
  applyNestPlacement(app, r, false, 0, {});
  // The copy is still the mirror image of the part, vertex for vertex.
  const Path mirrored = transformPath(part->path, flipTransform(doc()));
  ASSERT_EQ(copies[0]->path.verts.size(), mirrored.verts.size());
  for (size_t i = 0; i < mirrored.verts.size(); ++i) {
    EXPECT_NEAR(copies[0]->path.verts[i].p.x, mirrored.verts[i].p.x, 1e-9);
    EXPECT_NEAR(copies[0]->path.verts[i].p.y, mirrored.verts[i].p.y, 1e-9);
  }
  // Makes sure the part did move, since an untouched pair would also be mirror images.
  EXPECT_GT(std::abs(objectBounds(*part).minX - 40), 1);
}

TEST_F(Nesting, Summaries) {
  struct Case {
    int32_t sheets, placed, parts;
    double used;
    bool inside;
    const char* want;
  };
  // Sheet counts of 0 and 1 share the wording with a percentage; from 2 up the text counts sheets
  // and leaves the percentage out. Halves round up: 0.005 gives 1% and 0.0049 gives 0%. In the
  // last row 12 - 9 leaves 3 too big.
  const std::vector<Case> table = {
      {1, 5, 5, 0.62, false, "Nested 5 parts on the material; 62% of the sheet used"},
      {1, 3, 5, 0.625, false, "3 of 5 parts fit on the material; 63% of the sheet used"},
      {0, 4, 4, 0.005, true, "Nested 4 parts inside the vector; 1% of the vector used"},
      {1, 2, 4, 0.0049, true, "2 of 4 parts fit inside the vector; 0% of the vector used"},
      {2, 9, 9, 0.9, false, "Nested 9 parts over 2 sheets"},
      {4, 9, 12, 0.9, false, "Nested 9 parts over 4 sheets; 3 too big for a sheet"},
  };
  for (const Case& tc : table) {
    NestResult r;
    r.sheetCount = tc.sheets;
    r.placedCount = tc.placed;
    r.utilisation = tc.used;
    EXPECT_EQ(nestSummary(r, tc.parts, tc.inside ? " inside the vector" : " on the material", tc.inside), tc.want);
  }
}

TEST_F(Nesting, SwitchSheetClampsAndSaysWhichSheet) {
  addSheet(doc(), "Lid");
  // A sheet added without a name is shown by its position, here as Sheet 3.
  addSheet(doc(), "");
  const DocObject part = addPart(10, 10);
  part->selected = true;
  struct Case {
    int32_t index;
    int32_t active;
    const char* status;
  };
  // The rows run on one document and build on each other: the second is a repeat only because the
  // first left sheet 1 active. With three sheets, 99 becomes 2 and -4 becomes 0.
  const std::vector<Case> table = {
      {1, 1, "Editing Lid"},
      {1, 1, "unchanged"},        // the sheet already shown: nothing happens
      {99, 2, "Editing Sheet 3"},  // beyond the last: the last
      {-4, 0, "Editing Sheet 1"},
  };
  for (const Case& tc : table) {
    setStatus(app, "unchanged");
    // A marker value: a real switch clears it to 0, while asking for the sheet already shown must
    // leave the 7.
    actionsOf(app).currentToolpathId = 7;
    switchSheet(app, tc.index);
    EXPECT_EQ(doc().activeSheet, tc.active);
    EXPECT_EQ(app.status.message, tc.status);
    const bool switched = std::string(tc.status) != "unchanged";
    EXPECT_EQ(actionsOf(app).currentToolpathId, switched ? 0 : 7);
  }
  EXPECT_FALSE(part->selected);
}

// The real nesting worker, polled frame by frame as the program does.
class NestingWorker : public Nesting {
 protected:
  void submit(const std::vector<DocObject>& parts, double timeLimit) {
    initNestWorker();
    NestRequest req;
    for (const DocObject& p : parts) {
      NestShape s;
      s.paths = objectPaths(*p);
      req.parts.push_back(s);
    }
    req.container = {{{0, 0}, {600, 0}, {600, 400}, {0, 400}}};
    req.settings.partSpacing = 2;
    req.settings.borderGap = 1;
    req.maxSheets = 1;
    req.timeLimit = timeLimit;
    // begin replaces the whole NestState, so it must run before the request's generation number is
    // stored in it.
    NestState& nest = begin(parts);
    nest.nestGen = submitNest(req);
  }
  // Frames until the run ends (the worker gets a little time between them).
  void pollUntilDone() {
    // There is no time-out here. A run submitted with a limit of 0 needs a stop or cancel request
    // first, or this loop does not end.
    while (nestStateOf(app).nestActive) {
      pollNest(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // No two parts overlap and every one lies on the stock.
  void expectLaidOut(const std::vector<DocObject>& parts) {
    for (size_t i = 0; i < parts.size(); ++i) {
      const Bounds a = objectBounds(*parts[i]);
      EXPECT_GE(a.minX, -1e-6);
      EXPECT_GE(a.minY, -1e-6);
      EXPECT_LE(a.maxX, 600 + 1e-6);
      EXPECT_LE(a.maxY, 400 + 1e-6);
      for (size_t j = i + 1; j < parts.size(); ++j) {
        const Bounds b = objectBounds(*parts[j]);
        // Two boxes are apart when one ends before the other begins on at least one axis. The
        // slack of 1e-6 lets parts touch.
        const bool apart = a.maxX <= b.minX + 1e-6 || b.maxX <= a.minX + 1e-6 || a.maxY <= b.minY + 1e-6 ||
                           b.maxY <= a.minY + 1e-6;
        EXPECT_TRUE(apart) << i << " and " << j;
      }
    }
  }
};

TEST_F(NestingWorker, FivePartsPlacedOnTheSheet) {
  std::vector<DocObject> parts;
  // The parts start at x 1000 and y 900 or beyond, off the 600 by 400 stock, so a part that was
  // never placed fails the layout check.
  for (int k = 0; k < 5; ++k) parts.push_back(addPart(1000 + 120 * k, 900, 60 + 10 * k, 40));
  submit(parts, -1);
  pollUntilDone();
  // Compares only the start of the message, because the percentage depends on the layout the
  // worker finds.
  EXPECT_EQ(app.status.message.rfind("Nested 5 parts on the material; ", 0), 0u) << app.status.message;
  EXPECT_EQ(nestStateOf(app).nestGroups.size(), 5u);
  expectLaidOut(parts);
  for (const DocObject& p : parts) EXPECT_TRUE(p->selected);
  EXPECT_EQ(undoTopName(doc()), "Nest");
}

TEST_F(NestingWorker, StopKeepsTheBestFoundSoFar) {
  std::vector<DocObject> parts;
  for (int k = 0; k < 6; ++k) parts.push_back(addPart(1000 + 120 * k, 900, 40 + 13 * k, 30 + 7 * k));
  submit(parts, 0);  // searches until stopped
  NestState& nest = nestStateOf(app);
  // Waits for a first result, so that stopping has a layout to keep.
  while (nest.nestBest.sheetOf.empty()) {
    pollNest(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  nest.nestStopRequested = true;
  stopNest();
  pollUntilDone();
  EXPECT_EQ(nest.nestFinal.placedCount, 6);
  EXPECT_EQ(app.status.message.rfind("Nested 6 parts on the material; ", 0), 0u) << app.status.message;
  expectLaidOut(parts);
}

TEST_F(NestingWorker, CancelPutsEverythingBack) {
  std::vector<DocObject> parts;
  for (int k = 0; k < 4; ++k) parts.push_back(addPart(1000 + 120 * k, 900));
  std::vector<Vec2> start;
  for (const DocObject& p : parts) start.push_back(corner(p));
  submit(parts, 0);
  // Here the cancel arrives while the worker is still running, possibly before any preview was
  // shown, so the run ends during the polling that follows. The parts must be back in place either
  // way.
  requestNestCancel(app);
  pollUntilDone();
  EXPECT_EQ(app.status.message, "Nest cancelled");
  for (size_t k = 0; k < parts.size(); ++k) {
    const DocObject now = findObject(doc(), parts[k]->id);
    ASSERT_TRUE(now);
    EXPECT_NEAR(corner(now).x, start[k].x, 1e-9);
  }
}

}  // namespace
}  // namespace mirsel
