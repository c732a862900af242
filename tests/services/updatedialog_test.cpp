/*
 * Draws the update window frame by frame and checks its labels, size and buttons in each phase.
 * The tests set the update state by hand instead of running a check or a download, open the
 * window, run frames and then look labels up or click them. Window, state and settings belong to
 * the app made by the frame fixture, while updaterSystem() is shared and is reset around each
 * test.
 */
#include "services/updatedialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/app/loopframes.h"
#include "services/updater.h"
#include "services/web.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

TEST(UpdateDialogTexts, FormatBytes) {
  // Below 1048576 bytes the size is in KB, rounded to the nearest and at least 1: 1535 is 1.499 KB
  // and gives 1, 1536 is 1.5 and gives 2. The unit is picked before rounding, so 1048575 reads
  // 1024 KB. There is no larger unit than MB. The cast is needed because 5 << 32 does not fit an
  // int.
  struct Case {
    int64_t n;
    const char* text;
  } cases[] = {{0, "1 KB"},          {1535, "1 KB"},          {1536, "2 KB"},
               {1048575, "1024 KB"}, {1048576, "1.0 MB"},     {12373196, "11.8 MB"},
               {88290099, "84.2 MB"}, {int64_t(5) << 32, "20480.0 MB"}};
  for (const Case& c : cases) EXPECT_EQ(formatBytes(c.n), c.text) << c.n;
}

class UpdateDialogFrames : public apptest::LoopFrames {
 protected:
  UpdateDialogFrames() : LoopFrames("updatedialog") {}
  // Keeps a test run started from within an AppImage from counting as that kind of install.
  testsupport::EnvVar appImage{"APPIMAGE", std::nullopt};
  void SetUp() override {
    startLoop();
    updaterSystem() = UpdaterSystem{};
    // Leads to a path in the scratch folder, so that the tests do not work on the running test
    // program.
    updaterSystem().executable = dir.str("app/mirsel");
  }
  void TearDown() override {
    // The shared object is put back before the base class's TearDown(), which this override has to
    // call itself.
    updaterSystem() = UpdaterSystem{};
    LoopFrames::TearDown();
  }
  UpdateState& state() { return updateStateOf(*app); }
  // Follows the pointer unchecked; the tests use it only after show() has opened the window.
  DialogState& window() { return *updatesOf(*app).window; }
  // The phase is set before the window opens. It also serves to move a window that is already open
  // to another phase.
  void show(UpdatePhase phase) {
    state().phase = phase;
    openUpdateWindow(*app);
    frame();
    frame();
  }
  // Manifest and signature stay empty, since the window's texts need only the version and the
  // notes address.
  static UpdateOffer offered(const std::string& version, const std::string& notes = {}) {
    UpdateOffer o;
    o.version = version;
    o.notesUrl = notes;
    return o;
  }
  // After a change to state() a frame has to run before this, or the labels are still the old
  // ones.
  void expectShown(const std::vector<std::string>& labels, const std::vector<std::string>& absent = {}) {
    for (const std::string& l : labels) EXPECT_TRUE(has(l)) << l;
    for (const std::string& l : absent) EXPECT_FALSE(has(l)) << l;
  }
};

TEST_F(UpdateDialogFrames, EachPhase) {
  show(UpdatePhase::checking);
  ASSERT_TRUE(window().open);
  expectShown({"Checking for updates", "Close"});
  EXPECT_DOUBLE_EQ(window().rect.w, 560);
  EXPECT_DOUBLE_EQ(window().rect.h, 250);
  show(UpdatePhase::upToDate);
  expectShown({"Mirsel is up to date", "Mirsel 1.1.2 is the newest version.", "Close"});

  // An offer without a file sends to the download page; the notes hide without an address.
  state().offer = offered("1.2.0-rc.1");
  show(UpdatePhase::available);
  expectShown({"Mirsel 1.2.0 RC 1 is available", "You have Mirsel 1.1.2.",
               "Download it from the Mirsel web site and install it over this version.", "Download Page",
               "Skip This Version", "Later"},
              {"Install Update", "What's New"});
  state().offer = offered("1.2.0", "https://mirsel.invalid/notes");
  state().file.size = 88290099;
  // Decides between "Install Update" and "Download Page". The window is already open, so one frame
  // is enough to show the change.
  state().hasFile = true;
  frame();
  expectShown({"Install Update", "Skip This Version", "Later", "What's New",
               "Install Update downloads it (84.2 MB), checks it and puts it in place of this copy; then restart "
               "Mirsel."},
              {"Download Page"});
  // A footer button is as wide as its label and 28 more, at least 80.
  EXPECT_DOUBLE_EQ(shown.at("Later").w, 80);

  // While downloading, before the file exists: an empty bar and 1 KB of the whole.
  state().downloadPath = dir.str("not-yet");
  show(UpdatePhase::downloading);
  expectShown({"Downloading Mirsel 1.2.0", "1 KB of 84.2 MB", "Close"});
  // With a size of 3 and three bytes on disk the download is complete, and both numbers round up
  // to 1 KB.
  state().file.size = 3;
  ASSERT_TRUE(testsupport::writeFile(dir.str("not-yet"), "abc"));
  frame();
  expectShown({"1 KB of 1 KB"});

  state().message = "Mirsel 1.2.0 is installed. It starts when you restart Mirsel.";
  state().restartPath = dir.str("app/mirsel");
  show(UpdatePhase::installed);
  expectShown({"Mirsel 1.2.0", "Restart Now", "Later"}, {"Close"});
  // Without a path to start there is nothing to restart, so a single "Close" replaces both
  // buttons.
  state().restartPath.clear();
  frame();
  expectShown({"Close"}, {"Restart Now"});

  state().message = "The download answered 404.";
  show(UpdatePhase::failed);
  expectShown({"The update did not work", "Download Page", "Close"});
}

TEST_F(UpdateDialogFrames, MajorSectionAndItsSetting) {
  // The same version as the running program: the upper part then says up to date, although the
  // phase is available, and only the major version is offered.
  state().offer = offered("1.1.2");
  state().major = offered("2.0.0");
  show(UpdatePhase::available);
  // 100 more than the window without the section for the major version.
  EXPECT_DOUBLE_EQ(window().rect.h, 350);
  expectShown({"Mirsel 1.1.2 is up to date", "Mirsel 2.0.0 is out", "Download Page",
               "Tell me about new major versions", "Close"});
  ASSERT_TRUE(app->settings.majorUpdates);
  click("Tell me about new major versions");
  frame();
  EXPECT_FALSE(app->settings.majorUpdates);
  const std::string saved = testsupport::readFile(settingsPath());
  const size_t at = saved.find("\"majorUpdates\"");
  // Must stop the test here, as substr() throws for a position past the end.
  ASSERT_NE(at, std::string::npos) << saved;
  // The quoted name takes 14 of the 24 characters, which leaves room for the colon, a space and
  // "false" but hardly for the next setting.
  EXPECT_NE(saved.substr(at, 24).find("false"), std::string::npos) << saved.substr(at, 24);
}

TEST_F(UpdateDialogFrames, ButtonsAct) {
  // "Skip This Version" keeps the version in the settings and closes.
  state().offer = offered("1.2.0");
  show(UpdatePhase::available);
  click("Skip This Version");
  frame();
  EXPECT_EQ(app->settings.skippedVersion, "1.2.0");
  EXPECT_FALSE(window().open);
  // "What's New" opens only a web page: the address is not under the signature.
  std::filesystem::create_directories(dir.str("stubs"));
  // Stands in for the desktop's opener and appends the address it is given as one line to the file
  // "opened".
  testsupport::writeScript(dir.str("stubs/xdg-open"), "printf '%s\\n' \"$1\" >> \"" + dir.str("opened") + "\"\n");
  // The stub folder comes first so that its xdg-open is found before the system's; the other two
  // supply the shell and its tools.
  testsupport::EnvVar path{"PATH", dir.str("stubs") + ":/usr/bin:/bin"};
  for (const char* notes : {"file:///etc/passwd", "https://mirsel.invalid/notes/1.2.0"}) {
    state().offer = offered("1.2.0", notes);
    show(UpdatePhase::available);
    click("What's New");
    frame();
    EXPECT_TRUE(window().open);
  }
  // Both addresses were clicked, and the one line in the file shows that the file: address was not
  // passed on.
  EXPECT_EQ(testsupport::readFile(dir.str("opened")), "https://mirsel.invalid/notes/1.2.0\n");
  // "Restart Now" closes and answers "restart", which starts the quit sequence.
  state().restartPath = dir.str("app/mirsel");
  state().message = "installed";
  show(UpdatePhase::installed);
  click("Restart Now");
  frame();
  EXPECT_TRUE(state().restartRequested);
  EXPECT_FALSE(window().open);
  // An installer that must replace the program makes the window answer "quit", open or not.
  state().quitRequested = true;
  // Called directly while the window is closed. The request is cleared as it is answered, so the
  // next call returns an empty text and the program is asked to quit only once.
  EXPECT_EQ(updateDialog(*app), "quit");
  EXPECT_FALSE(state().quitRequested);
  EXPECT_EQ(updateDialog(*app), "");
}

}  // namespace
}  // namespace mirsel
