// The extra windows on the recording platform window and GPU, with a clock the test moves: opening,
// the redraw pace, input, closing and its focus, deferred closes, owners, keys, drops, errors in a
// frame and failed opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "app/modalwindows.h"
#include "app/ownwindows.h"
#include "app/seams.h"
#include "base/errors.h"
#include "base/floattext.h"
#include "support/app/fakewindow.h"
#include "gpu/gpu_recording.h"
#include "platform/recordingwindow.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

namespace mirsel {
namespace {

using testsupport::ScratchDir;

using apptest::advanceMs;
using apptest::fakeClock;
using apptest::fakeNow;

// The recording window that also notes which window's drawing context is current across all
// windows, and whose child windows can be made to fail at a chosen step.
class TrackingWindow : public RecordingPlatformWindow {
 public:
  using RecordingPlatformWindow::RecordingPlatformWindow;
  // One pointer for the main window and its children alike, because a thread has just one current
  // drawing context. The static outlives a test, so SetUp resets it.
  static inline PlatformWindow* current = nullptr;
  // "" never; "newChild" or "setDarkTitle": the step of a child's opening that raises `failure`.
  static inline std::string failAt;
  static inline int failure = 0;  // 0 GpuStartError, 1 OSError, 2 another error

  // The base call still records "makeCurrent" in `calls`, which the test of a window closing
  // itself reads back.
  void makeCurrent() override {
    RecordingPlatformWindow::makeCurrent();
    current = this;
  }
  // By this step the child already exists and stands in the main window's `children`, so a failure
  // here leaves a half-made window that the opening has to take down.
  void setDarkTitle(bool dark) override {
    if (failAt == "setDarkTitle") fail();
    RecordingPlatformWindow::setDarkTitle(dark);
  }
  // Fails before the child is made, so `children` gains nothing in that case. Otherwise `children`
  // shares ownership of the child, and a test can still ask whether it was destroyed after the
  // opening gave it up. The child is a TrackingWindow too, so its makeCurrent moves the same
  // `current`.
  std::shared_ptr<PlatformWindow> newChild(const std::string& title, int32_t width, int32_t height) override {
    if (failAt == "newChild") fail();
    calls.push_back("newChild " + title);
    auto child = std::make_shared<TrackingWindow>(width, height, contentScale);
    children.push_back(child);
    return child;
  }

 private:
  // The first two kinds are the ones an opening answers with a null window; the last must pass
  // through to the caller.
  static void fail() {
    if (failure == 0) throw GpuStartError("the window's drawing context did not start");
    if (failure == 1) throw OSError("the window system refused the window");
    throw std::logic_error("a fault in the program");
  }
};

// Draws nothing, but the frame around it is still begun and presented, so "swap" can be counted
// without any content.
const OwnWindowDraw kNoContent = [](AppContext&, OwnWindow&, const Rect&) {};

// Closes the window itself and knows nothing of owners; tests where the owner must be closed too
// pass ownWindowCloseRequested instead.
const OwnWindowClose kCloseIt = [](AppContext& app, OwnWindow& own) { closeOwnWindow(app, own); };

// The other fields keep their defaults; a test that needs a size or a dropped path sets it on the
// returned event.
InputEvent event(InputEventKind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}

// Each test gets a main window on a TrackingWindow, a recorded GPU and a clock that moves only
// when the test moves it. Tests queue events or flags on a window's platform, run passes with
// pump, then count the calls the platform recorded. `gpu` is declared before `scope`, which is
// built from it, so it is also destroyed after it.
class OwnWindows : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  std::shared_ptr<TrackingWindow> mainPlatform = std::make_shared<TrackingWindow>(1500, 900, 1.0);
  AppContextRef app = std::make_shared<AppContext>();

  // The order matters: the clock is replaced before a window can read it, attachMainWindow
  // supplies the UI whose theme is then set, and the main context is made current last, because
  // pump expects to find it so after each pass. `failAt` is cleared since the test of failed opens
  // leaves it set.
  void SetUp() override {
    fakeNow = 5'000'000'000;
    setMonotonicClock(fakeClock);
    TrackingWindow::current = nullptr;
    TrackingWindow::failAt.clear();
    apptest::attachMainWindow(*app, mainPlatform, 1500, 900);
    app->ui->theme = darkTheme();
    app->settings.darkTheme = true;
    makeCurrent(*app->window);
  }
  void TearDown() override { setMonotonicClock(nullptr); }

  // The cast holds because extra windows get their platform from TrackingWindow::newChild. It also
  // works after a close, as long as the test keeps its OwnWindowRef.
  TrackingWindow& platformOf(const OwnWindowRef& own) { return static_cast<TrackingWindow&>(*own->window->platform); }
  bool mainIsCurrent() const { return TrackingWindow::current == mainPlatform.get(); }
  // Runs one pass and checks that the main window's context is current again afterwards. The
  // result tells of activity such as a key, a drop or a close; a pass that merely draws an owed
  // frame returns false.
  bool pump(const OwnWindowDraw& draw = kNoContent, const OwnWindowDrop& drop = nullptr) {
    bool active = pumpOwnWindows(*app, draw, kCloseIt, drop);
    EXPECT_TRUE(mainIsCurrent());
    return active;
  }
  // Pumps every 10 ms for the milliseconds; the times (ms) of the frames the window presented.
  std::vector<double> pumpFor(const OwnWindowRef& own, double ms) {
    // The clock moves before each pass, so 30 ms means passes at +10, +20 and +30 and none at the
    // start. A frame is noticed by the "swap" count growing during the pass, and its time is
    // turned from nanoseconds to milliseconds.
    std::vector<double> frames;
    const int64_t end = fakeNow + int64_t(ms * 1e6);
    while (fakeNow < end) {
      advanceMs(10);
      const int before = platformOf(own).count("swap");
      pump();
      if (platformOf(own).count("swap") > before) frames.push_back(fakeNow / 1e6);
    }
    return frames;
  }
};

TEST_F(OwnWindows, OpeningMakesAChildOfTheMainWindowWithItsOwnUi) {
  // Set before the opening, because the new window's UI takes both functions over from the main
  // UI. The 4 is just a value to recognise the lookup by.
  app->ui->helpLookup = [](const std::string&, const std::string&) { return 4; };
  app->ui->widgetReport = [](const std::string&, const std::string&) {};
  OwnWindowRef notes = openOwnWindow(*app, "Project Notes", 500, 400);
  ASSERT_TRUE(notes);
  EXPECT_TRUE(mainIsCurrent());
  OwnWindowRef tools = openOwnWindow(*app, "Tool Database", 700, 500);
  ASSERT_TRUE(tools);
  EXPECT_TRUE(mainIsCurrent());
  EXPECT_EQ(app->ownWindowList, (std::vector<OwnWindowRef>{notes, tools}));
  EXPECT_EQ(mainPlatform->count("newChild Project Notes"), 1);
  EXPECT_EQ(mainPlatform->count("newChild Tool Database"), 1);

  EXPECT_EQ(notes->window->owner, app->window);
  EXPECT_NE(notes->ui, app->ui);
  EXPECT_NE(notes->canvas, app->canvas);
  EXPECT_EQ(notes->ui->canvas, notes->canvas);
  EXPECT_EQ(notes->ui->font, app->ui->font);
  EXPECT_EQ(notes->ui->theme.name, app->ui->theme.name);
  ASSERT_TRUE(notes->ui->helpLookup);
  EXPECT_EQ(notes->ui->helpLookup("", ""), 4);
  EXPECT_TRUE(notes->ui->widgetReport);
  EXPECT_EQ(platformOf(notes).count("setDarkTitle true"), 1);
  // A window opened without a key carries -1. It starts with three frames owed and a last draw
  // time of 0, while its frame time starts at the clock's present reading.
  EXPECT_EQ(notes->key, -1);
  EXPECT_EQ(notes->redrawFrames, 3);
  EXPECT_TRUE(notes->redrawRequested);
  EXPECT_EQ(notes->lastDrawTime, 0);
  EXPECT_DOUBLE_EQ(notes->lastFrameTime, secondsSinceStart());
  EXPECT_EQ(notes->spare, -1);
  EXPECT_EQ(notes->parent, app->window);
  EXPECT_EQ(tools->parent, notes->window);  // the first extra window had focus then
}

TEST_F(OwnWindows, AFrameClearsToTheFirstColourAndFillsTheContentWithTheSecond) {
  const auto mainUi = app->ui;
  OwnWindowRef own = openOwnWindow(*app, "Notes", 300, 200);
  app->ui->theme = lightTheme();  // the main UI's theme and zoom reach the window at each frame
  app->ui->zoom = 1.5;
  // Drops the calls made while opening, so that the first recorded call below belongs to the
  // frame.
  gpu.clear();
  Rect seen;
  std::shared_ptr<UiContext> uiInside;
  // During the frame `app->ui` is the window's own UI, currentOwnWindow names the window and its
  // context is current. All three are put back by the time the pass returns.
  pump([&](AppContext& a, OwnWindow& w, const Rect& r) {
    seen = r;
    uiInside = a.ui;
    EXPECT_EQ(currentOwnWindow().get(), &w);
    EXPECT_EQ(TrackingWindow::current, w.window->platform.get());
  });
  EXPECT_EQ(uiInside, own->ui);
  EXPECT_EQ(seen.w, 300);
  EXPECT_EQ(seen.h, 200);
  EXPECT_EQ(own->ui->theme.name, "Light");
  EXPECT_EQ(own->ui->zoom, 1.5);
  // The window was opened under the dark theme, so finding the light background in the very first
  // GPU call shows that the theme is carried over before the frame is cleared. appendFloat writes
  // the channels in the form the recording uses.
  const Color bg = lightTheme().windowBg;
  std::string expected = "gpuBeginWindowFrame(300, 200, ";
  for (float channel : {bg.r, bg.g, bg.b}) {
    appendFloat(expected, channel);
    expected += ", ";
  }
  expected += "1.0, true)";
  ASSERT_FALSE(gpu.calls.empty());
  EXPECT_EQ(gpu.calls.front(), expected);
  EXPECT_EQ(platformOf(own).count("swap"), 1);
  EXPECT_EQ(app->ui, mainUi);
  EXPECT_EQ(currentOwnWindow(), nullptr);
}

TEST_F(OwnWindows, IdleWindowsRedrawEveryQuarterSecondAndThreeFramesAfterInput) {
  OwnWindowRef own = openOwnWindow(*app, "Notes", 300, 200);
  for (int i = 0; i < 5; ++i) pump();  // no time passes: the three frames after opening only
  EXPECT_EQ(platformOf(own).count("swap"), 3);
  // Passes fall on a 10 ms grid, so a quarter of a second comes out as a gap of 250 or 260 ms
  // depending on rounding. 2000 / 250 gives 8 frames and 2000 / 260 gives 7, hence the two bounds.
  const std::vector<double> idle = pumpFor(own, 2000);
  ASSERT_GE(idle.size(), 7u);
  ASSERT_LE(idle.size(), 8u);
  for (size_t i = 1; i < idle.size(); ++i) {
    EXPECT_GT(idle[i] - idle[i - 1], 250 - 1e-6);
    EXPECT_LE(idle[i] - idle[i - 1], 260 + 1e-6);
  }
  // The key asks for three frames, one for each of the three passes in 30 ms. The next 200 ms stay
  // below the idle interval, so nothing more is drawn.
  platformOf(own).queued.push_back(event(InputEventKind::keyDown));
  EXPECT_EQ(pumpFor(own, 30).size(), 3u);
  EXPECT_TRUE(pumpFor(own, 200).empty());

  own->ui->buttonDown[MouseButton::left] = true;  // a held widget keeps the window drawing at the full rate
  own->ui->activeId = 77;
  EXPECT_EQ(pumpFor(own, 50).size(), 5u);
}

TEST_F(OwnWindows, PointerMovesWheelAndTouchScrollingAreNoActivity) {
  OwnWindowRef own = openOwnWindow(*app, "Notes", 300, 200);
  // Long enough to use up the three frames owed from the opening, so that the counts below come
  // from the queued events alone.
  pumpFor(own, 300);
  const struct {
    InputEventKind kind;
    bool activity;
  } cases[] = {{InputEventKind::pointerMove, false}, {InputEventKind::wheel, false}, {InputEventKind::touchScroll, false}, {InputEventKind::turn, false},
               {InputEventKind::keyDown, true},      {InputEventKind::press, true},  {InputEventKind::text, true},        {InputEventKind::focusIn, true}};
  // The clock stands still here, so no idle redraw mixes in. Each round ends with one frame still
  // owed; the next event sets the count to three rather than adding three, and after one drawn
  // frame 2 remain, where adding would leave 3.
  for (const auto& c : cases) {
    platformOf(own).queued.push_back(event(c.kind));
    EXPECT_EQ(pump(), c.activity) << int(c.kind);
    EXPECT_EQ(own->redrawFrames, 2) << int(c.kind);  // every event asks for three frames; one is drawn
    EXPECT_FALSE(pump()) << int(c.kind);
  }
}

TEST_F(OwnWindows, AWindowUnderTwoPixelsIsPolledButNotDrawn) {
  OwnWindowRef own = openOwnWindow(*app, "Notes", 300, 200);
  // Either side below two pixels is enough to stop drawing. The window has not been drawn since it
  // opened and still has frames owed, so the missing "swap" is due to its size and not to
  // idleness.
  for (auto [w, h] : {std::pair{1, 200}, std::pair{300, 1}, std::pair{0, 0}}) {
    InputEvent resize = event(InputEventKind::resize);
    resize.width = w;
    resize.height = h;
    platformOf(own).queued.push_back(resize);
    const int polls = platformOf(own).count("events"), swaps = platformOf(own).count("swap");
    pump();
    pump();
    EXPECT_EQ(platformOf(own).count("events"), polls + 2);
    EXPECT_EQ(platformOf(own).count("swap"), swaps) << w << "x" << h;
  }
  // Two by two is the smallest size that is drawn. The growth takes effect in the pass that reads
  // the resize event, with no extra pass needed.
  InputEvent resize = event(InputEventKind::resize);
  resize.width = 2;
  resize.height = 2;
  platformOf(own).queued.push_back(resize);
  const int swaps = platformOf(own).count("swap");
  pump();
  EXPECT_EQ(platformOf(own).count("swap"), swaps + 1);
}

TEST_F(OwnWindows, ClosingTheFocusedWindowRaisesItsParentElseTheMainWindow) {
  OwnWindowRef a = openOwnWindow(*app, "A", 300, 200);
  OwnWindowRef b = openOwnWindow(*app, "B", 300, 200);  // A has focus: A is its parent
  ASSERT_EQ(b->parent, a->window);
  // The window is made the modal child of both others, since closing it must clear every such link
  // and not just the one from its parent. A link left behind would still name a destroyed window.
  setModalChild(*app->window, b->window);
  setModalChild(*a->window, b->window);
  closeOwnWindow(*app, *b);
  EXPECT_TRUE(mainIsCurrent());
  EXPECT_EQ(platformOf(a).count("raise"), 1);
  EXPECT_EQ(mainPlatform->count("raise"), 0);
  EXPECT_EQ(modalChild(*app->window), nullptr);
  EXPECT_EQ(modalChild(*a->window), nullptr);
  EXPECT_TRUE(platformOf(b).destroyed);
  EXPECT_EQ(app->ownWindowList, std::vector<OwnWindowRef>{a});

  // A still counts as focused, so it becomes the parent of C as it was of B. Closing A first then
  // leaves C with a parent that no longer exists.
  OwnWindowRef c = openOwnWindow(*app, "C", 300, 200);
  ASSERT_EQ(c->parent, a->window);
  a->window->focused = false;  // an unfocused window passes focus to nobody
  closeOwnWindow(*app, *a);
  EXPECT_EQ(mainPlatform->count("raise"), 0);
  closeOwnWindow(*app, *c);  // its parent is gone: the main window takes the focus
  EXPECT_EQ(mainPlatform->count("raise"), 1);
  EXPECT_TRUE(app->ownWindowList.empty());
  closeOwnWindow(*app, *c);  // closing twice does nothing
  EXPECT_EQ(mainPlatform->count("raise"), 1);
}

TEST_F(OwnWindows, AClosePressedInTheWindowReachesTheCloseHandler) {
  OwnWindowRef own = openOwnWindow(*app, "Notes", 300, 200);
  // The flag is seen before drawing: the handler closes the window in this pass, and the frames
  // owed since the opening are never presented.
  platformOf(own).closeFlag = true;
  EXPECT_TRUE(pump());
  EXPECT_TRUE(app->ownWindowList.empty());
  EXPECT_TRUE(platformOf(own).destroyed);
  EXPECT_EQ(platformOf(own).count("swap"), 0);
}

TEST_F(OwnWindows, ACloseAskedByTheWindowsOwnFrameHappensAfterTheFrame) {
  OwnWindowRef first = openOwnWindow(*app, "First", 300, 200);
  OwnWindowRef own = openOwnWindow(*app, "Closes itself", 300, 200);
  OwnWindowRef last = openOwnWindow(*app, "Last", 300, 200);
  // The window that closes itself stands in the middle of the list, so the pass must cope with an
  // entry before it and one after it. Inside its own frame closeOwnWindow just sets `closing`: the
  // window's UI and canvas are still in use, and the list keeps its three entries until the frame
  // has been presented.
  const bool active = pump([&](AppContext& a, OwnWindow& w, const Rect&) {
    if (&w != own.get()) return;
    closeOwnWindow(a, *currentOwnWindow());
    EXPECT_TRUE(w.closing);
    EXPECT_EQ(a.ownWindowList.size(), 3u);
  });
  EXPECT_TRUE(active);
  EXPECT_EQ(app->ownWindowList, (std::vector<OwnWindowRef>{first, last}));
  EXPECT_EQ(platformOf(own).count("swap"), 1);
  EXPECT_TRUE(platformOf(own).destroyed);
  EXPECT_EQ(platformOf(last).count("swap"), 1);  // the walk went on to the next window
  const auto& calls = platformOf(own).calls;
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "makeCurrent");  // its canvas was freed with its context current
  EXPECT_EQ(calls.back(), "destroy");
}

TEST_F(OwnWindows, AnOwnerThatClosesTakesItsWindowAtTheNextPass) {
  auto owner = std::make_shared<DialogState>();
  owner->open = true;
  int contentFrames = 0;
  // The link runs both ways: the dialog is marked as popped out and refers weakly to the window's
  // UI, and that UI holds the dialog. The weak side has to be empty again after the close.
  OwnWindowRef own = openOwnWindowFor(*app, owner, "Tool Database", 600, 400, [&](AppContext&) { ++contentFrames; });
  ASSERT_TRUE(own);
  EXPECT_TRUE(owner->poppedOut);
  EXPECT_EQ(owner->owner.lock(), own->ui);
  EXPECT_EQ(own->ui->dialog, owner);
  // drawOwnWindowFrame is the draw function that runs the content given at opening; the fixture's
  // empty one would not count a frame.
  pumpOwnWindows(*app, drawOwnWindowFrame, ownWindowCloseRequested, nullptr);
  EXPECT_EQ(contentFrames, 1);

  // Nobody calls a close function here. The next pass notices that the owner is no longer open,
  // removes the window and counts that as activity.
  owner->open = false;
  EXPECT_TRUE(pump());
  EXPECT_TRUE(app->ownWindowList.empty());
  EXPECT_FALSE(owner->poppedOut);
  EXPECT_EQ(owner->owner.lock(), nullptr);
  EXPECT_TRUE(platformOf(own).destroyed);
  EXPECT_EQ(contentFrames, 1);

}

TEST_F(OwnWindows, TheCloseButtonOfAnOwnersWindowClosesTheOwner) {
  auto owner = std::make_shared<DialogState>();
  owner->open = true;
  OwnWindowRef own = openOwnWindowFor(*app, owner, "Tool Database", 600, 400, nullptr);
  platformOf(own).closeFlag = true;
  // One pass does all of it: the handler closes the owner, and the window is already off the list
  // when the pass returns.
  EXPECT_TRUE(pumpOwnWindows(*app, drawOwnWindowFrame, ownWindowCloseRequested,
                             nullptr));
  EXPECT_FALSE(owner->open);
  EXPECT_FALSE(owner->poppedOut);
  EXPECT_TRUE(app->ownWindowList.empty());
}

TEST_F(OwnWindows, OpeningTwiceForTheSameOwnerOrKeyRaisesTheFirstWindow) {
  auto owner = std::make_shared<DialogState>();
  owner->open = true;
  OwnWindowRef first = openOwnWindowFor(*app, owner, "Tool Database", 600, 400, nullptr);
  pump();
  // Cleared by hand so that finding it set below can only come from the second opening, which must
  // ask for a redraw as well as raise the window.
  first->redrawRequested = false;
  EXPECT_EQ(openOwnWindowFor(*app, owner, "Tool Database", 600, 400, nullptr), first);
  EXPECT_EQ(app->ownWindowList.size(), 1u);
  EXPECT_EQ(platformOf(first).count("raise"), 1);
  EXPECT_TRUE(first->redrawRequested);
  EXPECT_EQ(findOwnWindowByOwner(*app, owner.get()), first);
  // -1 is the mark of a window without a key, so a search for it must not hand out a window that
  // belongs to an owner.
  EXPECT_EQ(findOwnWindow(*app, -1), nullptr);  // a window with an owner is not found by key

  OwnWindowRef help = openOrRaiseOwnWindow(*app, 1000001, "Help", 500, 600);
  ASSERT_TRUE(help);
  EXPECT_EQ(help->key, 1000001);
  help->redrawRequested = false;
  EXPECT_EQ(openOrRaiseOwnWindow(*app, 1000001, "Help", 500, 600), help);
  EXPECT_EQ(platformOf(help).count("raise"), 1);
  EXPECT_TRUE(help->redrawRequested);
  OwnWindowRef other = openOrRaiseOwnWindow(*app, 5, "Console", 500, 600);
  EXPECT_NE(other, help);
  EXPECT_EQ(app->ownWindowList.size(), 3u);
  EXPECT_EQ(findOwnWindow(*app, 5), other);

  // Setting the flag directly stands for a close asked for during the window's own frame, when the
  // entry is still in the list with its key.
  help->closing = true;  // a window on its way out is not raised again: a new one opens
  OwnWindowRef again = openOrRaiseOwnWindow(*app, 1000001, "Help", 500, 600);
  EXPECT_NE(again, help);
}

TEST_F(OwnWindows, DroppedFilesReachTheDropHandlerAndAreDiscardedWithoutOne) {
  OwnWindowRef own = openOwnWindow(*app, "Notes", 300, 200);
  InputEvent drop = event(InputEventKind::fileDrop);
  drop.text = "/home/user/part.svg";
  platformOf(own).queued.push_back(drop);
  std::vector<std::pair<OwnWindow*, std::string>> got;
  EXPECT_TRUE(pump(kNoContent, [&](AppContext&, OwnWindow& w, const std::string& path) {
    got.emplace_back(&w, path);
  }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, own.get());
  EXPECT_EQ(got[0].second, "/home/user/part.svg");

  // The same drop without a handler still counts as activity, and the path goes nowhere; the
  // window stays open.
  platformOf(own).queued.push_back(drop);
  EXPECT_TRUE(pump());
  EXPECT_EQ(app->ownWindowList.size(), 1u);
}

TEST_F(OwnWindows, AnErrorInAFramePutsBackTheMainUiAndCanvas) {
  const auto mainUi = app->ui;
  const auto mainCanvas = app->canvas;
  OwnWindowRef own = openOwnWindow(*app, "Notes", 300, 200);
  auto failing = [](AppContext&, OwnWindow&, const Rect&) { throw std::runtime_error("drawing failed"); };
  // Calls pumpOwnWindows directly, since the exception would skip the check at the end of the
  // fixture's pump; the main context is checked below instead. The throw comes while `app` holds
  // the window's UI and canvas, so both have to be restored on the way out, or the main window
  // would go on drawing with the wrong ones.
  EXPECT_THROW(pumpOwnWindows(*app, failing, kCloseIt, nullptr), std::runtime_error);
  EXPECT_EQ(app->ui, mainUi);
  EXPECT_EQ(app->canvas, mainCanvas);
  EXPECT_EQ(currentOwnWindow(), nullptr);
  EXPECT_TRUE(mainIsCurrent());
  EXPECT_EQ(platformOf(own).count("swap"), 0);
  pump();  // the window draws again at the next pass
  EXPECT_EQ(platformOf(own).count("swap"), 1);
  closeOwnWindow(*app, *own);  // not marked closing by the failed frame: it really closes
  EXPECT_TRUE(app->ownWindowList.empty());
}

TEST_F(OwnWindows, AFailedOpenOpensNothingAndPassesOnlyOtherErrors) {
  // The step decides what is left behind: "newChild" fails with no child made, "setDarkTitle" with
  // one that exists. The failure decides the answer: 0 and 1 give a null window, 2 reaches the
  // caller as an exception.
  const struct {
    const char* step;
    int failure;
    bool raises;
  } cases[] = {{"newChild", 0, false}, {"newChild", 1, false}, {"newChild", 2, true},
               {"setDarkTitle", 0, false}, {"setDarkTitle", 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.failure));
    // Children pile up over the cases; emptying the list makes the check at the end of the loop
    // look at this case's windows alone.
    mainPlatform->children.clear();
    TrackingWindow::failAt = c.step;
    TrackingWindow::failure = c.failure;
    if (c.raises) {
      EXPECT_THROW(openOwnWindow(*app, "Notes", 300, 200), std::logic_error);
    } else {
      // The three ways to open a window must answer a failure alike. With "setDarkTitle" each of
      // them makes a child of its own, so three destroyed children are checked below.
      EXPECT_EQ(openOwnWindow(*app, "Notes", 300, 200), nullptr);
      EXPECT_EQ(openOrRaiseOwnWindow(*app, 3, "Notes", 300, 200), nullptr);
      EXPECT_EQ(openOwnWindowFor(*app, std::make_shared<DialogState>(), "Notes", 300, 200, nullptr), nullptr);
    }
    EXPECT_TRUE(app->ownWindowList.empty());
    EXPECT_TRUE(mainIsCurrent());
    for (const auto& child : mainPlatform->children) EXPECT_TRUE(child->destroyed);  // half-made: taken down
  }
}

TEST_F(OwnWindows, CloseAllEmptiesTheListLastFirst) {
  std::vector<OwnWindowRef> opened;
  for (const char* title : {"A", "B", "C"}) opened.push_back(openOwnWindow(*app, title, 300, 200));
  pump();
  // An unfocused window passes no focus on when it closes, so this run covers the closing by
  // itself.
  for (auto& own : opened) own->window->focused = false;
  closeAllOwnWindows(*app);
  EXPECT_TRUE(app->ownWindowList.empty());
  EXPECT_TRUE(mainIsCurrent());
  for (auto& own : opened) EXPECT_TRUE(platformOf(own).destroyed);
  EXPECT_FALSE(pump());  // nothing left to pump
}

TEST_F(OwnWindows, TheWindowIconComesFromTheAssetsFolder) {
  ScratchDir dir("own-icon");
  const std::string good = dir.str("good"), damaged = dir.str("damaged"), empty = dir.str("empty");
  std::filesystem::create_directories(good);
  std::filesystem::create_directories(damaged);
  std::filesystem::create_directories(empty);
  // Writes a real picture, wider than high so that swapped sides would show. Its pixels take 16 *
  // 8 * 4 = 512 bytes, the second figure in the expected "setIcon" line.
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import sys; from PIL import Image; "
                                  "Image.new('RGBA', (16, 8), (200, 10, 30, 128)).save(sys.argv[1])",
                                  good + "/icon.png"}),
            0);
  // Starts with the PNG signature but holds no picture, so it gets past a look at the first bytes
  // and fails when decoded.
  testsupport::writeFile(damaged + "/icon.png", "\x89PNG\r\n\x1a\nthis is no picture");
  // The last figure is the size of the PNG file itself, read back because it depends on the
  // encoder.
  const std::string iconLine =
      "setIcon 16x8 512 " + std::to_string(testsupport::readFile(good + "/icon.png").size());
  const struct {
    std::string assets;
    bool icon;
  } cases[] = {{good, true}, {damaged, false}, {empty, false}, {"", false}};
  for (const auto& c : cases) {
    app->assetsDir = c.assets;
    // A missing or damaged icon must not stop the window from opening, so this is asserted in
    // every case.
    OwnWindowRef own = openOwnWindow(*app, "Notes", 300, 200);
    ASSERT_TRUE(own) << c.assets;
    EXPECT_EQ(platformOf(own).count(iconLine), c.icon ? 1 : 0) << c.assets;
    // Looks for a "setIcon" call with any figures, because the count above would miss an icon set
    // with a different size.
    bool anyIcon = false;
    for (const auto& call : platformOf(own).calls) anyIcon |= call.rfind("setIcon", 0) == 0;
    EXPECT_EQ(anyIcon, c.icon) << c.assets;
    closeOwnWindow(*app, *own);
  }
}

}  // namespace
}  // namespace mirsel
