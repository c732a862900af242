/*
 * Drives the window front end through a recording platform window: tests fill its event queue or
 * call a front-end function, then check both the Window's fields and the ordered list of calls
 * that reached the platform. Later tests cover the fatal-error box, the browser launch and the
 * desktop probes by placing small scripts in a scratch directory and pointing PATH at it, so that
 * a script which runs leaves its arguments in a file. The keep-awake hook, the clock and the
 * window creators are process-wide, so the tests that replace them also put them back.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/chooser.h"
#include "platform/recordingwindow.h"
#include "support/platform/testutil.h"

namespace mirsel {
namespace {

using testutil::EnvVar;
using testutil::ScratchDir;

InputEvent ev(InputEventKind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}

// Joins a Window to its recorder. rec keeps the recorder's own type, so a test can queue events
// and read calls that win->platform does not expose. The size is set by hand because no creating
// function runs here to copy it from the platform.
struct Pair {
  std::shared_ptr<RecordingPlatformWindow> rec = std::make_shared<RecordingPlatformWindow>(800, 600, 1.0);
  WindowRef win = std::make_shared<Window>();
  Pair() {
    win->platform = rec;
    win->width = 800;
    win->height = 600;
  }
};

TEST(PollEvents, ModalChildKeepsOnlyStateEventsAndIsRaisedOnce) {
  Pair main, modal;
  setModalChild(*main.win, modal.win);
  // The reported flag is false when a modal child has been set and true when it has been cleared;
  // ModalChildChangesAreReported shows both.
  EXPECT_EQ(main.rec->count("modalChanged false"), 1);
  InputEvent move = ev(InputEventKind::pointerMove);
  move.x = 10;
  move.y = 20;
  InputEvent resize = ev(InputEventKind::resize);
  resize.width = 1024;
  resize.height = 700;
  // Five events go in and one comes out. keyDown and press would each raise the modal child, but a
  // single poll raises it only once, hence the count of 1 below.
  main.rec->queued = {move, ev(InputEventKind::keyDown), resize, ev(InputEventKind::press), move};
  auto got = pollEvents(*main.win);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, InputEventKind::resize);
  EXPECT_EQ(main.win->width, 1024);
  EXPECT_EQ(main.win->height, 700);
  EXPECT_EQ(main.win->pointerX, 0);  // the dropped moves change nothing
  EXPECT_EQ(modal.rec->count("raise"), 1);
}

TEST(PollEvents, ModalFilterTable) {
  // Kinds dropped silently, dropped with a raise of the modal child, and kept.
  const InputEventKind silent[] = {InputEventKind::pointerMove, InputEventKind::release, InputEventKind::wheel, InputEventKind::keyUp, InputEventKind::text, InputEventKind::fileDrop, InputEventKind::touchScroll, InputEventKind::turn};
  const InputEventKind noted[] = {InputEventKind::close, InputEventKind::press, InputEventKind::doubleClick, InputEventKind::keyDown};
  // The last entry is a bare number turned into a kind. It is expected to pass, so the filter must
  // drop the kinds it names and let an unfamiliar one through.
  const InputEventKind kept[] = {InputEventKind::resize, InputEventKind::focusIn, InputEventKind::focusOut, InputEventKind::pointerLeave, InputEventKind::scale, InputEventKind::keyboardInset, InputEventKind::caretNudge, InputEventKind{99}};
  for (InputEventKind k : silent) {
    Pair main, modal;
    // The field is assigned directly, without setModalChild, which shows that the filter depends
    // on the field alone and not on the modalChanged report.
    main.win->modalChild = modal.win;
    main.rec->queued = {ev(k)};
    EXPECT_TRUE(pollEvents(*main.win).empty()) << int(k);
    EXPECT_EQ(modal.rec->count("raise"), 0) << int(k);
  }
  for (InputEventKind k : noted) {
    Pair main, modal;
    main.win->modalChild = modal.win;
    // Two of the same kind are queued so that the count of 1 proves one raise per poll, not one
    // per event.
    main.rec->queued = {ev(k), ev(k)};
    EXPECT_TRUE(pollEvents(*main.win).empty()) << int(k);
    EXPECT_EQ(modal.rec->count("raise"), 1) << int(k);
    // Matters for close: a close aimed at the blocked window is dropped whole and must not leave a
    // request behind.
    EXPECT_FALSE(main.win->closeRequested) << int(k);
  }
  for (InputEventKind k : kept) {
    Pair main, modal;
    main.win->modalChild = modal.win;
    main.rec->queued = {ev(k)};
    EXPECT_EQ(pollEvents(*main.win).size(), 1u) << int(k);
    EXPECT_EQ(modal.rec->count("raise"), 0) << int(k);
  }
}

TEST(PollEvents, WithoutModalChildEverythingPassesAndUpdatesTheWindow) {
  Pair p;
  InputEvent press = ev(InputEventKind::press);
  press.x = 5;
  press.y = 6;
  InputEvent scale = ev(InputEventKind::scale);
  scale.scale = 1.5;
  InputEvent inset = ev(InputEventKind::keyboardInset);
  // A negative inset is still delivered as one of the five events, but the window must hold 0 for
  // it, not -5.
  inset.height = -5;
  p.rec->queued = {press, ev(InputEventKind::focusOut), scale, inset, ev(InputEventKind::close)};
  auto got = pollEvents(*p.win);
  EXPECT_EQ(got.size(), 5u);
  EXPECT_EQ(p.win->pointerX, 5);
  EXPECT_EQ(p.win->pointerY, 6);
  EXPECT_FALSE(p.win->focused);
  EXPECT_EQ(p.win->scale, 1.5);
  EXPECT_EQ(p.win->keyboardInset, 0);
  EXPECT_TRUE(p.win->closeRequested);

  // The first poll left focus off and the inset at 0, so this second one shows both fields moving
  // the other way and a positive inset kept as it is.
  inset.height = 300;
  p.rec->queued = {inset, ev(InputEventKind::focusIn)};
  pollEvents(*p.win);
  EXPECT_EQ(p.win->keyboardInset, 300);
  EXPECT_TRUE(p.win->focused);
}

// A close can also come as a flag on the platform window with no event in the queue. The poll
// moves it into closeRequested and clears it at the source, so a later poll does not meet the same
// request again.
TEST(PollEvents, PlatformCloseFlagIsTakenOverAndCleared) {
  Pair p;
  p.rec->closeFlag = true;
  EXPECT_TRUE(pollEvents(*p.win).empty());
  EXPECT_TRUE(p.win->closeRequested);
  EXPECT_FALSE(p.rec->closeFlag);
  EXPECT_EQ(p.rec->count("clearCloseRequested"), 1);
}

// Seven calls lead to three platform calls. The first title equals the one already stored, the
// third repeats the second, the first arrow matches the cursor a window starts with, and the
// second hand repeats the first.
TEST(WindowFrontEnd, TitleAndCursorCallOnlyOnChange) {
  Pair p;
  p.win->title = "Mirsel";
  setWindowTitle(*p.win, "Mirsel");
  setWindowTitle(*p.win, "Mirsel - part.mirsel");
  setWindowTitle(*p.win, "Mirsel - part.mirsel");
  setCursor(*p.win, CursorKind::arrow);
  setCursor(*p.win, CursorKind::hand);
  setCursor(*p.win, CursorKind::hand);
  setCursor(*p.win, CursorKind::arrow);
  EXPECT_EQ(p.rec->calls, (std::vector<std::string>{"setTitle Mirsel - part.mirsel", "setCursor curHand",
                                                    "setCursor curArrow"}));
  EXPECT_EQ(windowTitle(*p.win), "Mirsel - part.mirsel");
}

TEST(WindowFrontEnd, FirstPresentHookRunsOnceAndNeverForAChild) {
  Pair main;
  int runs = 0;
  firstPresentHook = [&] { ++runs; };
  WindowRef child = newChildWindow(main.win, "Tool Database", 400, 300);
  swapBuffers(*child);
  EXPECT_EQ(runs, 0);
  swapBuffers(*main.win);
  swapBuffers(*main.win);
  EXPECT_EQ(runs, 1);
  // The hook refers to the local variable runs, so it has to be empty before the test returns; a
  // later swap would otherwise write to a variable that is gone.
  EXPECT_FALSE(firstPresentHook);
  EXPECT_EQ(main.rec->count("swap"), 2);
}

// The requested 400x300 is passed on unscaled. The child's platform window then reports 600x450 at
// scale 1.5, and those are the numbers the new Window must take.
TEST(WindowFrontEnd, ChildWindowReadsBackSizeAndUsesOwnersClipboard) {
  Pair main;
  main.rec->contentScale = 1.5;
  main.win->scale = 1.5;
  WindowRef child = newChildWindow(main.win, "Notes", 400, 300);
  EXPECT_EQ(main.rec->count("newChild Notes 400x300"), 1);
  EXPECT_EQ(child->width, 600);
  EXPECT_EQ(child->height, 450);
  EXPECT_EQ(child->scale, 1.5);
  EXPECT_EQ(child->owner, main.win);
  setClipboardText(*child, "G0 X1");
  EXPECT_EQ(main.rec->clipboard, "G0 X1");
  EXPECT_EQ(clipboardText(*child), "G0 X1");
  // No call reached the child's own recorder, so the clipboard text went both ways through the
  // owner's platform window.
  EXPECT_TRUE(main.rec->children[0]->calls.empty());
}

// An empty token skips activation and raises at once. A token is tried first, and the raise
// follows only if the platform answers false, which is the recorder's answer until activateAnswer
// is set.
TEST(WindowFrontEnd, ActivateFallsBackToRaise) {
  Pair p;
  activateWindow(*p.win, "");
  EXPECT_EQ(p.rec->calls, (std::vector<std::string>{"raise"}));
  p.rec->calls.clear();
  activateWindow(*p.win, "token-1");
  EXPECT_EQ(p.rec->calls, (std::vector<std::string>{"activate token-1", "raise"}));
  p.rec->calls.clear();
  p.rec->activateAnswer = true;
  activateWindow(*p.win, "token-2");
  EXPECT_EQ(p.rec->calls, (std::vector<std::string>{"activate token-2"}));
}

TEST(WindowFrontEnd, ModalChildChangesAreReported) {
  Pair main, a;
  setModalChild(*main.win, a.win);
  // Setting the same child again reports nothing, so three calls give two reports.
  setModalChild(*main.win, a.win);
  setModalChild(*main.win, nullptr);
  EXPECT_EQ(main.rec->calls, (std::vector<std::string>{"modalChanged false", "modalChanged true"}));
  EXPECT_EQ(modalChild(*main.win), nullptr);
}

// Two results are followed side by side. The hook receives the level, or 0 when switched off: 1,
// 2, 0. The platform's idle inhibition is on only for a wanted level of 2, so level 1 gives false.
// Without a hook the answer is false, yet the platform is still asked, which accounts for the
// first "inhibitIdle true".
TEST(WindowFrontEnd, KeepAwakeAsksTheMachineLinkHook) {
  Pair p;
  setKeepAwakeHook(nullptr);
  EXPECT_FALSE(keepAwake(*p.win, true, "job", 2));
  std::vector<int> levels;
  setKeepAwakeHook([&](int level) {
    levels.push_back(level);
    return true;
  });
  EXPECT_TRUE(keepAwake(*p.win, true, "job", 1));
  EXPECT_TRUE(keepAwake(*p.win, true, "job", 2));
  EXPECT_TRUE(keepAwake(*p.win, false, "job", 2));
  // The hook refers to the local levels, so it is removed before that vector goes out of scope.
  setKeepAwakeHook(nullptr);
  EXPECT_EQ(levels, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(p.rec->calls, (std::vector<std::string>{"inhibitIdle true", "inhibitIdle false", "inhibitIdle true",
                                                    "inhibitIdle false"}));
}

TEST(WindowFrontEnd, TextInputAndMinimized) {
  Pair p;
  wantTextInput(*p.win, true);
  wantTextInput(*p.win, false);
  renewTextInput(*p.win);
  EXPECT_EQ(p.win->textInputRequests, 2);
  setTextInputState(*p.win, "12.5", 1, 3);
  EXPECT_EQ(p.win->textInputText, "12.5");
  EXPECT_EQ(p.win->textInputEnd, 3);
  EXPECT_FALSE(isMinimized(*p.win));
  // The width stays at 800: a height of 1 is enough to count as minimized.
  p.win->height = 1;
  EXPECT_TRUE(isMinimized(*p.win));
}

// The fake clock's reading in nanoseconds; a test moves time by writing to it.
int64_t fakeNowWindow = 0;
int64_t fakeClockWindow() { return fakeNowWindow; }

// A newly set clock counts from its current reading: 5,000,000,000 ns gives 0.0 seconds, not 5.0,
// and another 1,500,000,000 ns gives 1.5.
TEST(WindowFrontEnd, SecondsSinceStartFollowsTheClock) {
  fakeNowWindow = 5'000'000'000;
  setMonotonicClock(fakeClockWindow);
  EXPECT_EQ(secondsSinceStart(), 0.0);
  fakeNowWindow += 1'500'000'000;
  EXPECT_EQ(secondsSinceStart(), 1.5);
  // Back on the system's clock the start instant is taken anew: no more time has passed since then
  // than the system's clock saw from just before the switch.
  const auto before = std::chrono::steady_clock::now();
  setMonotonicClock(nullptr);
  // Read into a variable first, so the now() in the upper bound is taken later and the bound holds
  // however slowly the test runs.
  const double since = secondsSinceStart();
  EXPECT_GE(since, 0.0);
  EXPECT_LE(since, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
}

TEST(WindowFrontEnd, NewWindowCopiesSizeFromThePlatformWindow) {
  auto saved = windowSystemCreators();
  std::shared_ptr<RecordingPlatformWindow> made;
  windowSystemCreators().x11 = [&](const std::string&, int32_t w, int32_t h, bool) {
    made = std::make_shared<RecordingPlatformWindow>(w * 2, h * 2, 2.0);
    return made;
  };
  EnvVar backend("MIRSEL_BACKEND", "x11");
  WindowRef w = newWindow("Mirsel", 1500, 900, true);
  windowSystemCreators() = saved;
  EXPECT_EQ(w->width, 3000);
  EXPECT_EQ(w->height, 1800);
  EXPECT_EQ(w->scale, 2.0);
  EXPECT_EQ(w->title, "Mirsel");
  EXPECT_TRUE(w->focused);
  EXPECT_EQ(w->cursor, CursorKind::arrow);
  EXPECT_EQ(w->platform, made);
}

// Fatal-error box: the first dialog program found gets the title and message as separate
// arguments; the message always reaches standard error.
TEST(ShowFatalError, ZenityGetsArgumentsAndStderrGetsTheLine) {
  ScratchDir dir("fatal");
  // Each argument is written with a bar after it, which makes the argument boundaries visible. The
  // script also prints to both of its outputs; the exact comparison of err below fails if that
  // noise reaches standard error.
  testutil::writeScript(dir.str("zenity"), "for a in \"$@\"; do printf '%s|' \"$a\"; done > \"" +
                                               dir.str("zenity.args") + "\"\necho noise\necho more >&2\n");
  testutil::writeScript(dir.str("xmessage"), "echo called > \"" + dir.str("xmessage.args") + "\"\n");
  // With only the scratch directory on PATH, an installed dialog program cannot be picked up. The
  // scripts therefore use nothing but shell built-ins.
  EnvVar path("PATH", dir.str());
  testing::internal::CaptureStderr();
  showFatalError("Mirsel could not start", "it's \"broken\"; $(rm -rf /)");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testutil::readFile(dir.str("zenity.args")),
            "--error|--no-wrap|--title=Mirsel could not start|--text=it's \"broken\"; $(rm -rf /)|");
  EXPECT_FALSE(std::filesystem::exists(dir.str("xmessage.args")));
  EXPECT_EQ(err, "Mirsel: Mirsel could not start: it's \"broken\"; $(rm -rf /)\n");
}

TEST(ShowFatalError, KdialogThenXmessageOrder) {
  ScratchDir dir("fatal2");
  testutil::writeScript(dir.str("xmessage"), "for a in \"$@\"; do printf '%s|' \"$a\"; done > \"" +
                                                 dir.str("xmessage.args") + "\"\n");
  EnvVar path("PATH", dir.str());
  testing::internal::CaptureStderr();
  showFatalError("Title", "Body");
  // The text is not needed, but the capture must be ended: GoogleTest allows only one capture of
  // standard error at a time.
  testing::internal::GetCapturedStderr();
  // xmessage gets no separate title argument, so title and body arrive as one text with a blank
  // line between them.
  EXPECT_EQ(testutil::readFile(dir.str("xmessage.args")), "-center|Title\n\nBody|");
  testutil::writeScript(dir.str("kdialog"), "for a in \"$@\"; do printf '%s|' \"$a\"; done > \"" +
                                                dir.str("kdialog.args") + "\"\n");
  // Removed so that its absence after the second call proves that kdialog was chosen ahead of
  // xmessage.
  std::filesystem::remove(dir.str("xmessage.args"));
  testing::internal::CaptureStderr();
  showFatalError("Title", "Body");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(testutil::readFile(dir.str("kdialog.args")), "--title|Title|--error|Body|");
  EXPECT_FALSE(std::filesystem::exists(dir.str("xmessage.args")));
}

TEST(ShowFatalError, NoDialogProgramStillWritesTheLine) {
  ScratchDir dir("fatal3");
  EnvVar path("PATH", dir.str());
  testing::internal::CaptureStderr();
  showFatalError("T", "M");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Mirsel: T: M\n");
}

// The address reaches the programs as one argument, never through a shell.
TEST(OpenInBrowser, XdgOpenThenBrowserList) {
  ScratchDir dir("browser");
  const std::string address = "https://example.org/?q=a b;touch " + dir.str("pwned") + "&x=`id`";
  // Exit status 3 makes xdg-open count as failed, which sends the address on to the BROWSER list.
  testutil::writeScript(dir.str("xdg-open"), "printf '%s|' \"$@\" > \"" + dir.str("xdg.args") + "\"\nexit 3\n");
  testutil::writeScript(dir.str("br2"), "printf '%s|' \"$@\" > \"" + dir.str("br2.args") + "\"\n");
  // The scratch directory comes first so its xdg-open wins. The system directories stay so that
  // touch could be found if a shell ever read the address; otherwise the missing file below would
  // prove little.
  EnvVar path("PATH", dir.str() + ":/usr/bin:/bin");
  // The list holds a program that does not exist and an empty entry ahead of br2; both must be
  // passed over.
  EnvVar browser("BROWSER", "no-such-browser-here::br2:br3");
  openInBrowser(address);
  EXPECT_EQ(testutil::readFile(dir.str("xdg.args")), address + "|");
  // The browser may still be running when openInBrowser returns, so its file is awaited for up to
  // 100 times 20 ms, about 2 seconds. The short sleep afterwards is needed because the shell
  // creates the file before printf fills it.
  for (int i = 0; i < 100 && !std::filesystem::exists(dir.str("br2.args")); ++i) ::usleep(20000);
  ::usleep(50000);
  EXPECT_EQ(testutil::readFile(dir.str("br2.args")), address + "|");
  EXPECT_FALSE(std::filesystem::exists(dir.str("pwned")));

  // A working xdg-open is the only program started.
  std::filesystem::remove(dir.str("br2.args"));
  testutil::writeScript(dir.str("xdg-open"), "printf '%s|' \"$@\" > \"" + dir.str("xdg.args") + "\"\n");
  openInBrowser("https://example.org/");
  EXPECT_EQ(testutil::readFile(dir.str("xdg.args")), "https://example.org/|");
  ::usleep(100000);
  EXPECT_FALSE(std::filesystem::exists(dir.str("br2.args")));
}

TEST(DesktopAnswers, FixedAnswersAndGsettingsProbe) {
  ScratchDir dir("desk");
  EXPECT_TRUE(desktopPlatform());
  EXPECT_FALSE(hasNativeFilePicker());
  EXPECT_FALSE(hasBlockingFilePicker());
  EXPECT_EQ(resolveStoredPath("/a/b.mirsel"), "/a/b.mirsel");
  EnvVar path("PATH", dir.str());
  // The same question is asked before and after gsettings appears on PATH, so the answer must not
  // be remembered from the first call.
  EXPECT_FALSE(canFollowSystemTheme());
  testutil::writeScript(dir.str("gsettings"), "exit 0\n");
  EXPECT_TRUE(canFollowSystemTheme());
}

}  // namespace
}  // namespace mirsel
