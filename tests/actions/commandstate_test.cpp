// The command state the frame keeps current: what the system clipboard offers to Paste, the watch
// on the toolpath move preferences, and the end of the Preview's playback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/commandstate.h"
#include "actions/finishops.h"
#include "actions/recalc.h"
#include "actions/simstart.h"
#include "batch_support.h"
#include "geometry/path.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// The text alone does not decide: a path counts only if the file exists, so the test works with
// real files in a scratch directory.
TEST(TextIsPasteable, TakesDrawingsAndListsOfExistingImportableFiles) {
  testsupport::ScratchDir dir("pasteable");
  const std::string stl = dir.str("part.stl"), txt = dir.str("notes.txt");
  testsupport::writeFile(stl, "solid x\nendsolid x\n");
  testsupport::writeFile(txt, "notes");
  struct Case {
    const char* what;
    std::string text;
    bool pasteable;
  };
  // For DXF the 0 has to come before SECTION, while case, blanks and line ends do not matter. In a
  // list of files one importable file is enough, so notes.txt is refused alone but accepted
  // together with part.stl.
  const Case cases[] = {
      {"empty", "", false},
      {"DXF, any case and padding", "\n  0\r\n  section\n  2\nENTITIES\n", true},
      {"DXF words in another order", "SECTION\n0\n", false},
      {"SVG after blanks", "\n\t  <svg xmlns=\"http://www.w3.org/2000/svg\"/>", true},
      {"XML that is not SVG", "<html><body/></html>", false},
      {"LightBurn", "<?xml version=\"1.0\"?>\n<LightBurnProject AppVersion=\"1.4\"/>", true},
      {"an existing STL", stl, true},
      {"its file URI", "file://" + stl + "\n", true},
      {"a missing STL", dir.str("gone.stl"), false},
      {"an existing file that is not importable", txt, false},
      {"a file list with one existing STL", txt + "\n" + stl, true},
      {"plain words", "hello there", false},
  };
  for (const Case& c : cases) EXPECT_EQ(textIsPasteable(c.text), c.pasteable) << c.what;
}

// The app starts without a main window, so a test can check that state first and attach the window
// later.
class RefreshPasteableTest : public ActionsTest {
 protected:
  // The fixture keeps its own hold on the platform, so a test can change the clipboard's content
  // after the window has been set up.
  std::shared_ptr<RecordingPlatformWindow> platform = std::make_shared<RecordingPlatformWindow>();
  void withWindow() {
    app.window = std::make_shared<Window>();
    app.window->platform = platform;
  }
};

TEST_F(RefreshPasteableTest, FollowsWhatTheSystemClipboardOffers) {
  // Starts as true, so the false below must have been written by the call.
  actionsOf(app).systemClipboardPasteable = true;
  refreshPasteable(app);
  EXPECT_FALSE(actionsOf(app).systemClipboardPasteable) << "no main window";

  withWindow();
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string image, svg, text;
    bool pasteable;
  };
  // Each kind of content is enough by itself. Only plain text is examined further, as the last two
  // rows show.
  const Case cases[] = {
      {"nothing", {}, "", "", "", false},
      {"copied files", {"/nowhere/a.svg"}, "", "", "", true},
      {"a picture", {}, "\x89PNG", "", "", true},
      {"an SVG drawing", {}, "", "<svg/>", "", true},
      {"DXF text", {}, "", "", "0\nSECTION\n", true},
      {"other text", {}, "", "", "just words", false},
  };
  for (const Case& c : cases) {
    // All four kinds are set in every round, so nothing offered by the row before remains.
    platform->clipboardFiles = c.files;
    platform->clipboardImage = c.image;
    platform->clipboardSvg = c.svg;
    platform->clipboard = c.text;
    refreshPasteable(app);
    EXPECT_EQ(actionsOf(app).systemClipboardPasteable, c.pasteable) << c.what;
  }
}

// Standing toolpaths whose recalculation the worker only records.
class MoveOptionsTest : public BatchTest {
 protected:
  // Gives the toolpath all that a recalculation starts from: an id, a source object and the
  // stamped operation. Its two moves make it a finished toolpath.
  Toolpath stored() {
    DocObject panel = addPathObject(*app.document, rectPath(20, 20, 100, 50), "Panel");
    Operation op = initOperation();
    op.rest = false;
    op.name = "Profile";
    Toolpath tp = newToolpath(op.name, opKindName(OpKindCode::profile), app.tools[0]);
    tp->id = newId(*app.document);
    tp->sourceIds = {panel->id};
    rapidMove(*tp, 25, 30, 5);
    feedMove(*tp, 110, 30, -2, 1000);
    stampOperationToolpaths(app, {tp}, OpKindCode::profile, op);
    app.document->toolpaths.push_back(tp);
    return tp;
  }
  // One frame of the watch; whether it started a recalculation, which then ends as collected.
  bool frameRecalculates() {
    // seen_ grows with the requests that reach the worker, so its size before and after shows
    // whether this frame sent any.
    const size_t before = seen_->size();
    app.status.message.clear();
    watchMoveOptions(app);
    if (!actionsOf(app).calculating) return false;
    workerSaw();
    // The worker only records, so no result will come to end the calculation. Left set, the flag
    // would make the next frame wait.
    actionsOf(app).calculating = false;
    EXPECT_EQ(app.status.message, "Recalculating the toolpaths with the new toolpath move preferences");
    return seen_->size() > before;
  }
};

// The watch compares with the options it last acted upon, not with those at the start, so going
// back to an earlier value counts as a change.
TEST_F(MoveOptionsTest, AChangeRecalculatesEveryToolpathOnce) {
  stored();
  stored();
  EXPECT_FALSE(frameRecalculates()) << "the first frame only takes the options";
  EXPECT_FALSE(frameRecalculates());
  app.settings.pathOpt.gap = 3;
  EXPECT_TRUE(frameRecalculates());
  // One change sends one request for each of the two stored toolpaths.
  EXPECT_EQ(seen_->size(), 2u);
  EXPECT_FALSE(frameRecalculates()) << "acted upon once";
  app.settings.pathOpt.gap = 2;
  EXPECT_TRUE(frameRecalculates()) << "changing it back is a change too";
  app.settings.pathOpt.fitArcs = !app.settings.pathOpt.fitArcs;
  EXPECT_TRUE(frameRecalculates());
}

// A change met while other work runs must be kept and not taken as seen, or the toolpaths would
// stay on the old options.
TEST_F(MoveOptionsTest, AChangeDuringOtherWorkWaitsForItsEnd) {
  stored();
  // The first look takes the present options as the basis for comparison.
  watchMoveOptions(app);
  struct Case {
    bool calculating, loading;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    app.settings.pathOpt.stayDown = !app.settings.pathOpt.stayDown;
    actionsOf(app).calculating = c.calculating;
    actionsOf(app).projectLoading = c.loading;
    const size_t before = seen_->size();
    // Looks twice, so that a change lost by the first blocked frame would show when the work has
    // ended.
    watchMoveOptions(app);
    watchMoveOptions(app);
    EXPECT_EQ(seen_->size(), before);
    actionsOf(app).calculating = false;
    actionsOf(app).projectLoading = false;
    EXPECT_TRUE(frameRecalculates()) << c.calculating;
  }
}

// With nothing to recalculate, the change is taken silently: no calculation starts and the status
// line stays.
TEST_F(MoveOptionsTest, AProjectWithoutToolpathsOnlyTakesTheNewOptions) {
  watchMoveOptions(app);
  app.settings.pathOpt.lowLifts = false;
  app.status.message = "kept";
  watchMoveOptions(app);
  EXPECT_FALSE(actionsOf(app).calculating);
  EXPECT_EQ(app.status.message, "kept");
  // Taken: toolpaths added later are not recalculated for this change.
  stored();
  // Had the watch kept the old options, this frame would find a difference and recalculate the
  // toolpath just added.
  EXPECT_FALSE(frameRecalculates());
}

// Playback is spread over the view state and the simulation start state, and both have to be
// reset.
TEST_F(RefreshPasteableTest, LeavingThePreviewStopsItsPlayback) {
  app.edit.simPlaying = app.edit.simRunningToEnd = app.edit.simMovingTo = true;
  SimStartState& s = simStartOf(app);
  s.simStepMark = s.simHasMoves = true;
  // Lowered first, so that the final check proves that the stop itself reports work for the frame.
  actionsOf(app).workPending = false;
  stopPreviewPlayback(app);
  EXPECT_FALSE(app.edit.simPlaying || app.edit.simRunningToEnd || app.edit.simMovingTo);
  EXPECT_FALSE(s.simStepMark);
  EXPECT_FALSE(s.simHasMoves);
  EXPECT_TRUE(actionsOf(app).workPending);
}

}  // namespace
}  // namespace mirsel
