// Smooth Vectors: which objects are smoothed, the preview fitted within the frame or on the worker,
// newer requests overtaking older ones, Apply with a pending or stale preview, and the document edit
// with its names, selection, undo step and message.
#include "views/smoothing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "document/undo.h"
#include "geometry/path.h"
#include "views_fixture.h"

namespace mirsel::viewtest {
namespace {

// A closed ring of n vertices round a circle of radius r, every other one 0.02 mm out: plenty of
// nodes for the fit to take away.
Path noisyRing(double cx, double cy, double r, int n) {
  Path p = newPath(true);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    // Odd vertices sit at r + 0.02 and even ones at r. With an even n the two radii alternate all
    // the way round; with an odd n, such as 4001, the last and first vertices both lie at r.
    const double rr = r + (i % 2 ? 0.02 : 0);
    if (i == 0)
      moveTo(p, cx + rr * std::cos(a), cy + rr * std::sin(a));
    else
      lineTo(p, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  // The first vertex is not repeated at the end, since the closed flag supplies the last segment.
  // A ring therefore has exactly n vertices, which the node counts in the tests rely on.
  return p;
}

// Compares exactly, without a tolerance. That works because the preview and the reference run the
// same fit on the same input. The sizes are compared first, so the loop can index both lists.
bool samePath(const Path& a, const Path& b) {
  if (a.closed != b.closed || a.verts.size() != b.verts.size()) return false;
  for (size_t i = 0; i < a.verts.size(); ++i) {
    const PathVertex &u = a.verts[i], &v = b.verts[i];
    if (!(u.p == v.p && u.kind == v.kind && u.bulge == v.bulge && u.c1 == v.c1 && u.c2 == v.c2)) return false;
  }
  return true;
}

class Smoothing : public ViewsFixture {
 protected:
  void TearDown() override {
    // Waits before the fixture goes away, so that a fit still running for one test does not reach
    // into the next.
    waitForSmoothingWorker();
    ViewsFixture::TearDown();
  }
  SmoothState& state() { return views().smooth; }
  DocObject addSelected(const Path& p, const std::string& name = "v") {
    DocObject o = addPath(p, name);
    o->selected = true;
    return o;
  }
  // Frames of the open form until the worker's answer has been taken.
  void runUntilPreview() {
    // Waiting alone does not change the state: the answer is taken by the next startSmoothing,
    // which then clears pendingKey. With nothing pending the loop ends at once, so it can also
    // follow a fit made without the worker.
    while (!state().pendingKey.empty()) {
      waitForSmoothingWorker();
      startSmoothing(app);
    }
  }
  std::vector<Path> fitted(const std::vector<Path>& paths) {
    // Generation 0 is never overtaken, so the reference is complete whatever the form has asked
    // meanwhile. It uses the settings of the moment, so a test must set its tolerance before
    // calling this.
    return smoothPaths(paths, state().settings, 0).paths;
  }
};

TEST_F(Smoothing, TargetsAreThePathObjectsAtAnyDepthTextsAreCounted) {
  auto text = std::make_shared<DocObjectData>();
  text->kind = ObjKind::text;
  auto bitmap = std::make_shared<DocObjectData>();
  bitmap->kind = ObjKind::bitmap;
  auto inner = std::make_shared<DocObjectData>();
  inner->kind = ObjKind::group;
  inner->children = {std::make_shared<DocObjectData>(), text};
  inner->children[0]->path = rectPath(0, 0, 5, 5);
  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  group->children = {std::make_shared<DocObjectData>(), inner, bitmap};
  group->children[0]->path = rectPath(10, 0, 5, 5);
  addObject(doc(), group);
  group->selected = true;
  Path dot = newPath(false);
  moveTo(dot, 1, 1);
  addSelected(dot);  // no segment: nothing to smooth
  const DocObject last = addSelected(rectPath(20, 0, 5, 5));

  // The walk goes depth first in document order: the group's own path, then the one in the inner
  // group, then the later top-level object. The text two levels down is counted; the bitmap and
  // the one-vertex path are dropped without a count.
  const SmoothTargets t = smoothTargets(app);
  ASSERT_EQ(t.objects.size(), 3u);
  EXPECT_EQ(t.objects[0], group->children[0]);
  EXPECT_EQ(t.objects[1], inner->children[0]);
  EXPECT_EQ(t.objects[2], last);
  EXPECT_EQ(t.texts, 1);
}

TEST_F(Smoothing, OnlyTextsIsRefusedAndReported) {
  auto text = std::make_shared<DocObjectData>();
  text->kind = ObjKind::text;
  addObject(doc(), text);
  text->selected = true;
  startSmoothing(app);
  EXPECT_EQ(state().textsSkipped, 1);
  EXPECT_FALSE(smoothVectorsCommand(app));
  EXPECT_EQ(app.status.message, "Select the vectors to smooth");
  // A refused command must leave no undo step behind.
  EXPECT_TRUE(doc().undoStack.empty());
}

TEST_F(Smoothing, UpToFourThousandVerticesAreFittedAtOnceMoreGoToTheWorker) {
  struct Case {
    const char* what;
    std::vector<int> rings;
    bool pending;
  };
  // The limit applies to the sum over all targets, not to one path: 2000 + 2000 = 4000 is still
  // fitted inside startSmoothing, while 4001 is handed over.
  const std::vector<Case> cases = {
      {"4,000 in two paths", {2000, 2000}, false},
      {"4,001 in one path", {4001}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Objects of the previous case would otherwise stay selected and add to the vertex sum. The
    // smoothing state is kept, so the generation is compared with its value just before the call.
    doc().objects.clear();
    std::vector<Path> paths;
    for (size_t i = 0; i < c.rings.size(); ++i) paths.push_back(addSelected(noisyRing(50.0 * i, 0, 20, c.rings[i]))->path);
    const int32_t generation = state().generation;
    startSmoothing(app);
    EXPECT_EQ(state().generation, generation + 1);
    EXPECT_EQ(smoothGenerationNow(), state().generation);
    // Right after the call either the request is pending or its key is already the done one. In
    // the second case doneKey still holds the first case's key, which must not pass for the new
    // targets.
    EXPECT_EQ(!state().pendingKey.empty(), c.pending);
    EXPECT_EQ(state().doneKey == smoothRequestKey(state().settings, smoothTargets(app)), !c.pending);
    runUntilPreview();
    const std::vector<Path> want = fitted(paths);
    ASSERT_EQ(state().results.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(samePath(state().results[i], want[i]));
    EXPECT_EQ(state().nodesBefore, 4000 + (c.pending ? 1 : 0));
    EXPECT_LT(state().nodesAfter, state().nodesBefore / 10);
    EXPECT_GT(state().maxDeviation, 0);
    // The fit may stray further than the tolerance itself; up to three times is accepted here.
    EXPECT_LE(state().maxDeviation, state().settings.tolerance * 3);
    // Nothing changed: no new request.
    const int32_t done = state().generation;
    startSmoothing(app);
    EXPECT_EQ(state().generation, done);
  }
}

TEST_F(Smoothing, QuickChangesLeaveOnlyTheNewestResult) {
  std::vector<Path> paths;
  // Three rings of 3000 make 9000 vertices, so these requests go to the worker and can overtake
  // one another.
  for (int i = 0; i < 3; ++i) paths.push_back(addSelected(noisyRing(50.0 * i, 0, 20, 3000))->path);
  const std::vector<double> tolerances{0.02, 0.05, 0.5};
  for (double tol : tolerances) {
    state().settings.tolerance = tol;
    startSmoothing(app);
    EXPECT_FALSE(state().pendingKey.empty());
  }
  runUntilPreview();
  // The settings still hold 0.5, the last tolerance, so a result for 0.02 or 0.05 that got through
  // would be compared with the wrong fit.
  const std::vector<Path> want = fitted(paths);
  ASSERT_EQ(state().results.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(samePath(state().results[i], want[i]));
  EXPECT_EQ(state().doneKey, smoothRequestKey(state().settings, smoothTargets(app)));
}

TEST_F(Smoothing, AnOvertakenRequestStopsBetweenPaths) {
  const std::vector<Path> paths{noisyRing(0, 0, 20, 100), noisyRing(50, 0, 20, 100)};
  startSmoothing(app);  // makes the newest generation the state's
  const int32_t now = smoothGenerationNow();
  // A generation other than the newest counts as overtaken, here one that was never issued. The
  // result is not ok and carries no paths, so a partial fit cannot be mistaken for a preview.
  const SmoothResult stale = smoothPaths(paths, defaultFitSettings(), now + 7);
  EXPECT_FALSE(stale.ok);
  EXPECT_TRUE(stale.paths.empty());
  const SmoothResult current = smoothPaths(paths, defaultFitSettings(), now);
  EXPECT_TRUE(current.ok);
  EXPECT_EQ(current.paths.size(), 2u);
  // Generation 0 switches the check off, which is how a caller gets a fit regardless of newer
  // requests.
  const SmoothResult always = smoothPaths(paths, defaultFitSettings(), 0);
  EXPECT_TRUE(always.ok);
  EXPECT_EQ(always.nodesBefore, 200);
}

TEST_F(Smoothing, ApplyWhilePendingFitsAtOnceAndDropsTheLateResult) {
  const DocObject big = addSelected(noisyRing(0, 0, 20, 6000), "Ring");
  startSmoothing(app);
  ASSERT_FALSE(state().pendingKey.empty());
  // Fitted from the ring before Apply, as the reference for the copy.
  const std::vector<Path> want = fitted({big->path});

  ASSERT_TRUE(smoothVectorsCommand(app));
  ASSERT_EQ(doc().objects.size(), 2u);
  // Originals are kept by default, so the copy is appended behind the ring.
  const DocObject copy = doc().objects[1];
  EXPECT_TRUE(samePath(copy->path, want[0]));
  EXPECT_EQ(app.status.message, "Smoothed 1 vector: 6000 nodes became " + std::to_string(want[0].verts.size()));
  EXPECT_TRUE(state().pendingKey.empty());
  EXPECT_TRUE(state().doneKey.empty());
  // Apply clears both keys and leaves the two generations equal, so the answer still on its way
  // belongs to an older request.
  EXPECT_EQ(smoothGenerationNow(), state().generation);

  // The worker's answer for the ring comes too late: the preview is the new selection's.
  waitForSmoothingWorker();
  startSmoothing(app);
  runUntilPreview();
  ASSERT_EQ(state().results.size(), 1u);
  // The copy is now the selection, so the preview is a fit of the already smoothed path, not of
  // the ring.
  EXPECT_TRUE(samePath(state().results[0], fitted({copy->path})[0]));
}

TEST_F(Smoothing, CopiesAreNamedAfterTheirTargetsAndSelected) {
  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  for (const char* name : {"Leaf", "", "Stem"}) {
    auto child = std::make_shared<DocObjectData>();
    child->name = name;
    child->layer = 7;
    // The child is not yet in the list, so size() gives 0, 1, 2 and the rings stand at x = 0, 50
    // and 100.
    child->path = noisyRing(double(group->children.size()) * 50, 0, 10, 200);
    group->children.push_back(child);
  }
  addObject(doc(), group);
  group->selected = true;
  // Held by value, so a change to the group's children would show.
  const std::vector<Path> originals{group->children[0]->path, group->children[1]->path, group->children[2]->path};

  // No preview was asked for, so the command has to fit by itself.
  ASSERT_TRUE(smoothVectorsCommand(app));
  ASSERT_EQ(doc().objects.size(), 4u);
  EXPECT_FALSE(group->selected);
  // An empty name gives plain "Smoothed" rather than a suffix with nothing before it.
  const std::vector<std::string> names{"Leaf (smoothed)", "Smoothed", "Stem (smoothed)"};
  int32_t after = 0;
  for (size_t i = 0; i < 3; ++i) {
    const DocObject& copy = doc().objects[i + 1];
    EXPECT_EQ(copy->name, names[i]);
    EXPECT_EQ(copy->layer, 7);
    EXPECT_TRUE(copy->selected);
    EXPECT_TRUE(samePath(group->children[i]->path, originals[i]));
    after += int32_t(copy->path.verts.size());
  }
  EXPECT_EQ(app.status.message, "Smoothed 3 vectors: 600 nodes became " + std::to_string(after));
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Smooth vectors"});
  // One step takes back all three copies and leaves the group.
  undo(doc());
  EXPECT_EQ(doc().objects.size(), 1u);
}

TEST_F(Smoothing, ReplacingKeepsTheSelectionAndChangesThePaths) {
  state().replaceOriginals = true;
  const DocObject a = addSelected(noisyRing(0, 0, 10, 300));
  // Must come before the command, which overwrites this path.
  const std::vector<Path> want = fitted({a->path});
  ASSERT_TRUE(smoothVectorsCommand(app));
  EXPECT_EQ(doc().objects.size(), 1u);
  EXPECT_TRUE(a->selected);
  EXPECT_TRUE(samePath(a->path, want[0]));
}

// Moving an inner node keeps the vertex count and the end points: the preview must not stand for
// the shape as it was, or Apply would undo the move.
TEST_F(Smoothing, AnInnerNodeMovedAfterThePreviewIsSmoothedAsMoved) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    doc().objects.clear();
    state() = SmoothState{};
    state().replaceOriginals = replace;
    const DocObject a = addSelected(noisyRing(0, 0, 20, 400));
    startSmoothing(app);
    ASSERT_EQ(state().results.size(), 1u);
    // Vertex 200 of 400 lies opposite the start, so it moves from x = -20 to -15.
    a->path.verts[200].p.x += 5;
    const std::vector<Path> want = fitted({a->path});
    // Apply straight after the move, before any frame of the form has seen it.
    ASSERT_TRUE(smoothVectorsCommand(app));
    // The last object is the new copy, or the original itself when replacing.
    const DocObject result = doc().objects.back();
    EXPECT_TRUE(samePath(result->path, want[0]));
  }
}

TEST_F(Smoothing, TheKeyChangesWithAnyChangeOfATargetsShape) {
  const DocObject a = addSelected(noisyRing(0, 0, 20, 400));
  const SmoothTargets targets = smoothTargets(app);
  const FitSettings s = defaultFitSettings();
  const std::string key = smoothRequestKey(s, targets);
  EXPECT_EQ(smoothRequestKey(s, smoothTargets(app)), key);
  struct Case {
    const char* what;
    std::function<void(Path&)> change;
  };
  // The changes are small or leave the node positions alone, so a key made from counts, end points
  // or rounded coordinates would miss some of them.
  const std::vector<Case> cases = {
      {"an inner node moved", [](Path& p) { p.verts[200].p.y += 0.001; }},
      {"a segment made an arc", [](Path& p) { p.verts[100].kind = SegmentKind::arc, p.verts[100].bulge = 0.1; }},
      {"the last node moved", [](Path& p) { p.verts.back().p.x += 1; }},
      {"opened", [](Path& p) { p.closed = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Path saved = a->path;
    c.change(a->path);
    EXPECT_NE(smoothRequestKey(s, smoothTargets(app)), key);
    // Restored so that the next case differs from the key's shape by its own change alone.
    a->path = saved;
  }
  FitSettings other = s;
  other.cornerAngle += 1;
  EXPECT_NE(smoothRequestKey(other, targets), key);
}

TEST_F(Smoothing, TheOpenFormsPreviewFollowsAnInnerNodeMove) {
  const DocObject a = addSelected(noisyRing(0, 0, 20, 400));
  startSmoothing(app);
  const std::string before = state().doneKey;
  a->path.verts[200].p.x += 5;
  startSmoothing(app);
  EXPECT_NE(state().doneKey, before);
  ASSERT_EQ(state().results.size(), 1u);
  EXPECT_TRUE(samePath(state().results[0], fitted({a->path})[0]));
}

TEST_F(Smoothing, TheWorkerStopsAndStartsAgain) {
  addSelected(noisyRing(0, 0, 20, 4500));
  startSmoothing(app);
  stopSmoothingWorker();
  // A second stop with no worker running must do no harm.
  stopSmoothingWorker();
  // The request it dropped is asked again with the next change.
  state().settings.tolerance = 0.2;
  // The new tolerance makes a different key, so this is a new request, and 4500 vertices need the
  // worker to run again.
  startSmoothing(app);
  runUntilPreview();
  EXPECT_EQ(state().results.size(), 1u);
}

}  // namespace
}  // namespace mirsel::viewtest
