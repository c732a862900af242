#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "state/settingsfile.h"
#include "state/thememode.h"
#include "testutil.h"
#include "ui/context.h"

namespace fs = std::filesystem;

namespace mirsel {
namespace {

// A fake gsettings first on PATH that answers what the test writes into "answer".
class Theme : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::freshDir(std::string("theme-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir + "/bin");
    std::ofstream(dir + "/bin/gsettings") << "#!/bin/sh\ncat '" << dir << "/answer'\n";
    fs::permissions(dir + "/bin/gsettings", fs::perms::owner_all);
    answer("'prefer-light'");
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir + "/bin:" + oldPath).c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    forgetItems();
    app = std::make_shared<AppContext>();
    app->ui = std::make_shared<UiContext>();
    app->ui->theme = lightThemeFor();
    mainWindow = addWindow(app->window);
    auto own = std::make_shared<OwnWindow>();
    ownWindow = addWindow(own->window);
    app->ownWindowList.push_back(own);
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }
  static mirsel::Theme lightThemeFor() { return lightTheme(); }
  void answer(const std::string& text) { std::ofstream(dir + "/answer") << text << "\n"; }
  std::shared_ptr<RecordingPlatformWindow> addWindow(WindowRef& slot) {
    auto rec = std::make_shared<RecordingPlatformWindow>();
    slot = std::make_shared<Window>();
    slot->platform = rec;
    return rec;
  }
  std::string dir, oldPath;
  AppContextRef app;
  std::shared_ptr<RecordingPlatformWindow> mainWindow, ownWindow;
};

// Frames at one instant until the desktop's answer has been taken.
void takeAnswer(AppContext& app, double now) {
  for (int i = 0; i < 6000 && desktopThemeQuestionPending(app); ++i) {
    followSystemTheme(app, now);
    if (desktopThemeQuestionPending(app)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(desktopThemeQuestionPending(app));
}

TEST_F(Theme, FollowsTheDesktopEveryMinuteAndOnFocus) {
  app->settings.themeMode = 2;
  applyTheme(*app, true);
  EXPECT_EQ(app->ui->theme.name, "Light");
  answer("'prefer-dark'");
  followSystemTheme(*app, 59.5);  // the first look waits for a minute from the start
  EXPECT_FALSE(desktopThemeQuestionPending(*app));
  EXPECT_EQ(app->ui->theme.name, "Light");
  followSystemTheme(*app, 60.5);
  EXPECT_EQ(app->ui->theme.name, "Light");  // asked, not yet answered
  takeAnswer(*app, 60.5);
  EXPECT_EQ(app->ui->theme.name, "Dark");
  EXPECT_TRUE(app->settings.darkTheme);
  EXPECT_EQ(mainWindow->count("setDarkTitle true"), 1);
  EXPECT_EQ(ownWindow->count("setDarkTitle true"), 1);
  answer("'prefer-light'");
  followSystemTheme(*app, 100.0);
  EXPECT_FALSE(desktopThemeQuestionPending(*app));
  EXPECT_EQ(app->ui->theme.name, "Dark");
  followSystemTheme(*app, 121.0);
  takeAnswer(*app, 121.0);
  EXPECT_EQ(app->ui->theme.name, "Light");
  // Gaining focus asks at once, whenever the last question was.
  answer("'prefer-dark'");
  followSystemTheme(*app, 122.0);
  EXPECT_FALSE(desktopThemeQuestionPending(*app));
  askDesktopThemeAgain(*app);
  followSystemTheme(*app, 122.0);
  takeAnswer(*app, 122.0);
  EXPECT_EQ(app->ui->theme.name, "Dark");
  EXPECT_TRUE(app->settings.darkTheme);
  EXPECT_FALSE(fs::exists(dir + "/config"));  // following writes nothing
  // A fixed mode never asks (nor applies: that is applyTheme's when the mode is chosen).
  app->settings.themeMode = 0;
  answer("'prefer-light'");
  askDesktopThemeAgain(*app);
  followSystemTheme(*app, 1000);
  EXPECT_FALSE(desktopThemeQuestionPending(*app));
  EXPECT_TRUE(app->settings.darkTheme);
}

// gsettings that waits at a gate (a FIFO) before it answers: the frame that asks must not wait
// with it, and a later frame takes the answer once it is there.
TEST_F(Theme, AskingTheDesktopNeverHoldsTheFrame) {
  const std::string gate = dir + "/gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  std::ofstream(dir + "/bin/gsettings") << "#!/bin/sh\ncat '" << gate << "' >/dev/null\ncat '" << dir
                                        << "/answer'\n";
  answer("'prefer-dark'");
  app->settings.themeMode = 2;
  followSystemTheme(*app, 60.5);
  // Returned with gsettings still at the gate.
  EXPECT_TRUE(desktopThemeQuestionPending(*app));
  EXPECT_EQ(app->ui->theme.name, "Light");
  // Open the gate for whichever gsettings waits at it (the desktop probe gives a stuck command a
  // time limit and asks again later), until a frame has taken a dark answer.
  double now = 60.5;
  for (int i = 0; i < 3000 && app->ui->theme.name != "Dark"; ++i) {
    int fd = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      (void)!::write(fd, "go\n", 3);
      ::close(fd);
    }
    now += 1.0;
    followSystemTheme(*app, now);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(app->ui->theme.name, "Dark");
  EXPECT_TRUE(app->settings.darkTheme);
  // A fixed mode picked while a question runs is not overruled by its answer.
  answer("'prefer-light'");
  for (int i = 0; i < 3000 && !desktopThemeQuestionPending(*app); ++i) followSystemTheme(*app, now += 61);
  ASSERT_TRUE(desktopThemeQuestionPending(*app));
  chooseThemeMode(*app, 1);
  for (int i = 0; i < 3000 && desktopThemeQuestionPending(*app); ++i) {
    int fd = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      (void)!::write(fd, "go\n", 3);
      ::close(fd);
    }
    followSystemTheme(*app, now);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(desktopThemeQuestionPending(*app));
  EXPECT_EQ(app->ui->theme.name, "Dark");
}

TEST_F(Theme, StoredModesAreClamped) {
  answer("'prefer-dark'");
  app->settings = settingsFromJson(parseJson(R"({"themeMode": 7})"));
  EXPECT_EQ(app->settings.themeMode, 2);
  applyTheme(*app, false);
  EXPECT_EQ(app->ui->theme.name, "Dark");
  app->settings.themeMode = 7;  // set in memory past the reader: applyTheme clamps too
  applyTheme(*app, true);
  EXPECT_EQ(app->ui->theme.name, "Dark");
  app->settings = settingsFromJson(parseJson(R"({"themeMode": -1, "darkTheme": true})"));
  EXPECT_EQ(app->settings.themeMode, 0);
  applyTheme(*app, false);
  EXPECT_EQ(app->ui->theme.name, "Light");
  app->settings.themeMode = -1;
  applyTheme(*app, true);
  EXPECT_EQ(app->ui->theme.name, "Light");
}

TEST_F(Theme, ForcedCallReappliesToEveryWindow) {
  app->settings.themeMode = 1;
  applyTheme(*app, false);
  EXPECT_EQ(mainWindow->count("setDarkTitle true"), 1);
  app->redrawRequested = false;
  applyTheme(*app, false);  // unchanged: nothing happens
  EXPECT_EQ(mainWindow->count("setDarkTitle true"), 1);
  EXPECT_FALSE(app->redrawRequested);
  app->ui->theme.name = "tampered";
  applyTheme(*app, true);
  EXPECT_EQ(app->ui->theme.name, "Dark");
  EXPECT_EQ(mainWindow->count("setDarkTitle true"), 2);
  EXPECT_EQ(ownWindow->count("setDarkTitle true"), 2);
  EXPECT_TRUE(app->redrawRequested);
}

TEST_F(Theme, OverrideIsNeverStored) {
  loadSettings(*app);
  app->settings.themeMode = 0;
  setThemeOverride(*app, "dark");
  applyTheme(*app, true);
  EXPECT_EQ(app->ui->theme.name, "Dark");
  std::string file = dir + "/config/mirsel/settings.json";
  app->settings.recentFiles.push_back("/a.mirsel");
  saveSettings(*app, 10);
  EXPECT_EQ(parseJson(readFileBytes(file))["themeMode"].get<int>(), 0);
  saveSettings(*app, 20);
  EXPECT_EQ(parseJson(readFileBytes(file))["themeMode"].get<int>(), 0);
  setThemeOverride(*app, "purple");  // not a look: no change
  EXPECT_EQ(app->themeOverride, 1);
  // The user's pick ends the override.
  chooseThemeMode(*app, 0);
  EXPECT_EQ(app->ui->theme.name, "Light");
  EXPECT_EQ(app->themeOverride, -1);
  chooseThemeMode(*app, 9);
  EXPECT_EQ(app->settings.themeMode, 2);
}

}  // namespace
}  // namespace mirsel
