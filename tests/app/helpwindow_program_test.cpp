// The help of the real program under its own Xvfb, with a manual folder of the test's own: Help >
// Mirsel Help opens the window "Mirsel Help"; placed in the side panel the help shows its bar in the
// main window, and F1 over nothing hides it and shows it again.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "drivenprogram.h"
#include "support/testsupport.h"

namespace mirsel::apptest::helpwindowprogram {
namespace {

class HelpWindowProgramTest : public DrivenProgramTest {
 protected:
  HelpWindowProgramTest() : DrivenProgramTest("helpwindow") {}

  void useManual() {
    const std::string folder = dir.str("help");
    std::filesystem::create_directories(folder);
    testsupport::writeFile(folder + "/01-start.md",
                           "# Getting Started {#start}\n\nCut a panel. See [the site](https://example.com/start).\n");
    testsupport::writeFile(folder + "/02-jobs.md", "# Jobs {#jobs}\n\nSet the stock.\n");
    env.extra["MIRSEL_HELP"] = folder;
  }
};

TEST_F(HelpWindowProgramTest, TheHelpMenuOpensTheWindowMirselHelp) {
  useManual();
  const std::string bin = dir.str("bin");
  std::filesystem::create_directories(bin);
  ASSERT_TRUE(testsupport::writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" +
                                                            dir.str("opened.txt") + "\"\n"));
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  env.extra["PATH"] = bin + ":/usr/local/bin:/usr/bin:/bin";
  const std::string project = dir.str("panel.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
  startOn({project});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(windowsNamed("Mirsel Help").empty());
  pickMenu("Help", "Mirsel Help");
  if (HasFatalFailure()) return;
  std::vector<std::string> found;
  EXPECT_TRUE(waitFor([&] { return !(found = windowsNamed("Mirsel Help")).empty(); }, 60))
      << program->errText();
  ASSERT_FALSE(found.empty());
  pause(1500);
  // The help's own window, read back: its bar and page carry more than a plain ground.
  const std::string mainWindow = window;
  window = found[0];
  screenshot("window");
  const std::vector<std::string> seen = pixelsIn({10, 10, 600, 300}, 3);
  window = mainWindow;
  std::set<std::string> colours(seen.begin(), seen.end());
  EXPECT_GT(colours.size(), 5u) << "a blank help window";

  // The page's web link, found by its link colour in the first lines of the page, goes to the
  // desktop's opener: the fake one first on the search path writes down what it was given.
  window = found[0];
  std::vector<std::pair<int, int>> blue;
  for (int y = 100; y < 170; y += 2)
    for (int x = 280; x < 700; x += 3) {
      const std::vector<std::string> p = pixelsIn({double(x), double(y), 1, 1});
      int r = 0, g = 0, b = 0;
      if (p.size() == 1 && std::sscanf(p[0].c_str(), "%d,%d,%d", &r, &g, &b) == 3 && b > r + 80) blue.push_back({x, y});
      if (blue.size() >= 3) break;
    }
  ASSERT_FALSE(blue.empty()) << "no link drawn";
  ASSERT_EQ(xdotool({"mousemove", "--window", window, std::to_string(blue.back().first),
                     std::to_string(blue.back().second)}),
            0);
  pause(300);
  ASSERT_EQ(xdotool({"click", "1"}), 0);
  window = mainWindow;
  const std::string said = dir.str("opened.txt");
  EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(said); }, 30)) << program->errText();
  EXPECT_EQ(testsupport::readFile(said), "https://example.com/start\n");
  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  EXPECT_EQ(program->wait(60), 0) << program->errText();
}

TEST_F(HelpWindowProgramTest, InTheSidePanelF1OverNothingHidesAndShowsTheHelp) {
  useManual();
  const std::string project = dir.str("panel.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
  editSettings = [](Json& settings) { settings["helpPlace"] = 1; };
  startOn({project});
  if (HasFatalFailure()) return;
  pickMenu("Help", "Mirsel Help");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitForWidget("Contents", "", false, 60)) << listed();
  EXPECT_TRUE(windowsNamed("Mirsel Help").empty()) << "the help has no window of its own";
  pause(1000);
  screenshot("side-panel");
  keys("F1");
  EXPECT_TRUE(waitFor([&] { return !find("Contents"); }, 30)) << listed();
  keys("F1");
  EXPECT_TRUE(waitForWidget("Contents", "", false, 30)) << listed();
  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  EXPECT_EQ(program->wait(60), 0) << program->errText();
}

TEST_F(HelpWindowProgramTest, RestingOnALabelledControlShowsItsCardAndF1OpensItsPage) {
  useManual();
  testsupport::writeFile(env.extra["MIRSEL_HELP"] + "/03-grid.md",
                         "# Grid spacing {#grid-spacing}\n\nThe distance between two lines of the grid.\n");
  const std::string project = dir.str("panel.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
  startOn({project});
  if (HasFatalFailure()) return;
  const std::optional<DrivenWidget> control = waitForWidget("Grid spacing", "", false, 30);
  ASSERT_TRUE(control) << listed();
  // Beside the control on the right, where the card comes, before and after the pointer rests.
  const Rect beside{control->rect.x + control->rect.w + 14, control->rect.y + 2, 200, 30};
  const std::vector<std::string> before = pixelsIn(beside, 4);
  ASSERT_EQ(xdotool({"mousemove", "--window", window, px(control->rect.x + 10), px(control->rect.y + control->rect.h / 2)}),
            0);
  pause(2000);
  ASSERT_EQ(xdotool({"mousemove_relative", "1", "0"}), 0);  // a frame with the pointer still resting
  pause(1000);
  screenshot("card");
  const std::vector<std::string> after = pixelsIn(beside, 4);
  ASSERT_EQ(before.size(), after.size());
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  EXPECT_GT(changed, before.size() / 3) << "no card beside the control";
  EXPECT_TRUE(windowsNamed("Mirsel Help").empty());
  ASSERT_EQ(xdotool({"key", "F1"}), 0);
  EXPECT_TRUE(waitFor([&] { return !windowsNamed("Mirsel Help").empty(); }, 30)) << program->errText();
  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  EXPECT_EQ(program->wait(60), 0) << program->errText();
}

}  // namespace
}  // namespace mirsel::apptest::helpwindowprogram
