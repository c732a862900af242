// The help of the real program under its own Xvfb, with a manual folder of the test's own: Help >
// Mirsel Help opens the window "Mirsel Help"; placed in the side panel the help shows its bar in the
// main window, and F1 over nothing hides it and shows it again; the place menu moves it between its
// window and the dock's Help tab; on the welcome page a help in the side panel stands as a card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/app/drivenprogram.h"
#include "help/helpwindow.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "ui/menubar.h"
#include "ui/widgets.h"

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

  // The help's place button in its own window of the size: the bar's last square, inside the
  // window's padding, as drawn in scripted frames at that size.
  static Rect placeButtonIn(int width, int height) {
    ScriptedFrames frames(width, height, 1);
    UiContext& ui = frames.ui();
    const double inset = std::round(ui.theme.padding * ui.scale);
    const double h = rowHeight(ui);
    return {width - inset - h, inset, h, h};
  }
  // The place menu's row of the label once the button of the window of the size opened it, from the
  // same menu drawn in scripted frames.
  static std::optional<Rect> placeMenuRow(int width, int height, const std::string& label) {
    const Rect button = placeButtonIn(width, height);
    ScriptedFrames frames(width, height, 1);
    AppContext& app = *frames.app;
    UiContext& ui = frames.ui();
    frames.frame({}, [&] { openContextMenuAt(ui, "helpplace", button.x, button.y + button.h + 2 * ui.scale); });
    std::optional<Rect> row;
    for (int i = 0; i < 3; ++i)
      frames.frame({}, [&] {
        if (!contextMenu(ui, "helpplace", 250 * ui.scale, false)) return;
        helpPlaceMenu(app, false);  // the wide bar has its own Print Manual button
        for (const PopupItem& item : ui.popupItems)
          if (item.label == label) row = item.rect;
        endContextMenu(ui);
      });
    return row;
  }
  int savedHelpPlace() {
    const Json settings = Json::parse(testsupport::readFile(env.configFolder() + "/settings.json"));
    return settings.contains("helpPlace") ? settings["helpPlace"].get<int>() : -1;
  }
  // The x of the welcome card's one-pixel divider: a column of one colour from the menu bar down,
  // beside the card's own plain column of another colour (the page's columns are crossed by its
  // header's drawing); -1 when none.
  int cardEdge(int width, int height, double top) {
    const int from = width / 3, to = width - 100;
    std::vector<int> rows;
    for (int k = 0; k < 24; ++k) rows.push_back(int(top) + 3 + k * (height - int(top) - 6) / 23);
    std::vector<std::pair<int, int>> points;
    for (int y : rows)
      for (int x = from; x <= to; ++x) points.push_back({x, y});
    const std::vector<std::string> p = windowPixels(server.display, window, points, dir.str("shot.xwd"));
    if (p.size() != points.size()) return -1;
    const size_t span = size_t(to - from + 1);
    const auto uniform = [&](size_t i) {
      for (size_t r = 1; r < rows.size(); ++r)
        if (p[r * span + i] != p[i]) return false;
      return true;
    };
    for (size_t i = 0; i + 2 < span; ++i)
      if (uniform(i) && uniform(i + 1) && p[i] != p[i + 1] && p[i + 2] == p[i + 1]) return from + int(i);
    return -1;
  }
  // Pixels of the link colour (blue well above red) among every other pixel of the rectangle.
  int linkPixelsIn(const Rect& r) {
    int count = 0;
    for (const std::string& p : pixelsIn(r, 2)) {
      int red = 0, green = 0, blue = 0;
      if (std::sscanf(p.c_str(), "%d,%d,%d", &red, &green, &blue) == 3 && blue > red + 80) ++count;
    }
    return count;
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
  openHelpInSidePanel();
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

TEST_F(HelpWindowProgramTest, ThePlaceMenuMovesTheHelpIntoTheDockAndBack) {
  useManual();
  const std::string project = dir.str("panel.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
  startOn({project});
  if (HasFatalFailure()) return;
  EXPECT_FALSE(find("Help tab")) << listed();
  pickMenu("Help", "Mirsel Help");
  if (HasFatalFailure()) return;
  std::vector<std::string> found;
  ASSERT_TRUE(waitFor([&] { return !(found = windowsNamed("Mirsel Help")).empty(); }, 60)) << program->errText();
  pause(1500);

  // The window's place button, then "Show in the Side Panel" in the menu it opens.
  const std::string mainWindow = window;
  window = found[0];
  const auto [helpW, helpH] = windowSize(server.display, window);
  const Rect button = placeButtonIn(helpW, helpH);
  const std::optional<Rect> toPanel = placeMenuRow(helpW, helpH, "Show in the Side Panel");
  ASSERT_TRUE(toPanel);
  clickAt(button);
  if (HasFatalFailure()) return;
  // The pointer rests on the button longer than a tooltip waits: the menu's rows stay readable, no
  // tooltip box of the button over them.
  pause(1500);
  ASSERT_EQ(xdotool({"mousemove_relative", "1", "0"}), 0);
  pause(500);
  screenshot("place-menu");
  int dark = 0;
  const std::vector<std::string> row = pixelsIn(*toPanel, 2);
  for (const std::string& p : row) {
    int red = 0, green = 0, blue = 0;
    if (std::sscanf(p.c_str(), "%d,%d,%d", &red, &green, &blue) == 3 && red + green + blue < 240) ++dark;
  }
  ASSERT_FALSE(row.empty());
  EXPECT_LT(dark, int(row.size()) / 4) << "the menu's first row is covered";
  clickAt(*toPanel);
  if (HasFatalFailure()) return;
  window = mainWindow;

  // The window is gone; the main window's dock has the Help tab, and its side panel the help's bar
  // and page.
  EXPECT_TRUE(waitFor([&] { return windowsNamed("Mirsel Help").empty(); }, 30)) << "the help window stayed";
  const std::optional<DrivenWidget> contents = waitForWidget("Contents", "", false, 30);
  ASSERT_TRUE(contents) << listed();
  // The help is the dock's Help tab, the active one of its pane (the strip may cut its name off).
  EXPECT_TRUE(find("Help tab")) << listed();
  const std::optional<DrivenWidget> back = find("Back");
  ASSERT_TRUE(back) << listed();
  const auto [mainW, mainH] = windowSize(server.display, window);
  EXPECT_GT(back->rect.x, mainW / 2) << "the help is not in the right-hand side panel";
  EXPECT_LT(back->rect.x, contents->rect.x);
  EXPECT_EQ(savedHelpPlace(), 1);
  pause(1000);
  screenshot("in-side-panel");
  // The page under the bar: its heading and its paragraph with the web link in the link colour.
  const double pageTop = contents->rect.y + contents->rect.h + 4;
  const Rect page{back->rect.x, pageTop, std::min(double(mainW) - back->rect.x - 8, 400.0),
                  std::min(160.0, mainH - pageTop - 40)};
  EXPECT_GT(linkPixelsIn(page), 10) << "no page with its link in the side panel";
  std::vector<std::string> seen = pixelsIn(page, 3);
  EXPECT_GT(std::set<std::string>(seen.begin(), seen.end()).size(), 5u) << "a blank side panel";

  // The place button of the help's bar in the side panel offers both places; picking the one the
  // help is in leaves it there.
  const std::optional<DrivenWidget> place = find("Where Help is shown: in its own window or in the side panel");
  ASSERT_TRUE(place) << listed();
  EXPECT_GT(place->rect.x, contents->rect.x);
  clickAt(place->rect);
  if (HasFatalFailure()) return;
  const std::optional<DrivenWidget> stay = waitForWidget("Show in the Side Panel", "menu", false, 30);
  ASSERT_TRUE(stay) << listed();
  EXPECT_TRUE(find("Show in Its Own Window", "menu")) << listed();
  screenshot("panel-place-menu");
  clickAt(stay->rect);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitFor([&] { return !find("Show in the Side Panel", "menu"); }, 30)) << listed();
  pause(1000);
  EXPECT_TRUE(find("Contents")) << listed();
  EXPECT_TRUE(windowsNamed("Mirsel Help").empty());

  // Back through the Help tab's own menu. The tab was put after the pane's others, beyond the end of
  // a strip this narrow: the side panel is first widened by its divider, as far as it goes.
  widenSidePanel(6);
  if (HasFatalFailure()) return;
  std::optional<DrivenWidget> tab;
  EXPECT_TRUE(waitFor([&] { return (tab = find("Help tab")) && tab->rect.w > 20; }, 30)) << listed();
  ASSERT_TRUE(tab && tab->rect.w > 20) << "the Help tab stays out of sight";
  ASSERT_EQ(xdotool({"mousemove", "--window", window, px(tab->rect.x + tab->rect.w / 2), px(tab->rect.y + tab->rect.h / 2)}),
            0);
  pause(250);
  ASSERT_EQ(xdotool({"click", "3"}), 0);
  const std::optional<DrivenWidget> toWindow = waitForWidget("Show in Its Own Window", "menu", false, 30);
  ASSERT_TRUE(toWindow) << listed();
  EXPECT_TRUE(find("Print Manual...", "menu")) << listed();
  EXPECT_TRUE(find("Close Help", "menu")) << listed();
  screenshot("tab-menu");
  clickAt(toWindow->rect);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitFor([&] { return !(found = windowsNamed("Mirsel Help")).empty(); }, 30)) << program->errText();
  EXPECT_TRUE(waitFor([&] { return !find("Contents") && !find("Help tab"); }, 30)) << listed();
  EXPECT_EQ(savedHelpPlace(), 2);
  pause(1500);
  window = found[0];
  screenshot("window-again");
  seen = pixelsIn({10, 10, 600, 300}, 3);
  EXPECT_GT(std::set<std::string>(seen.begin(), seen.end()).size(), 5u) << "a blank help window";
  window = mainWindow;
  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  EXPECT_EQ(program->wait(60), 0) << program->errText();
}

TEST_F(HelpWindowProgramTest, OnTheWelcomePageTheHelpInTheSidePanelStandsAsACard) {
  useManual();
  editSettings = [](Json& settings) { settings["helpPlace"] = 1; };
  startOn({});
  if (HasFatalFailure()) return;
  const std::optional<DrivenWidget> row = waitForWidget("Mirsel Help", "welcome", false, 30);
  ASSERT_TRUE(row) << listed();
  const std::optional<DrivenWidget> newJob = find("New Job...", "welcome");
  ASSERT_TRUE(newJob) << listed();
  const auto [width, height] = windowSize(server.display, window);
  EXPECT_FALSE(find("Contents")) << listed();
  screenshot("welcome");
  clickAt(row->rect);
  if (HasFatalFailure()) return;

  // The card at the page's right edge: the help's bar and page in it, its own window never made.
  const std::optional<DrivenWidget> contents = waitForWidget("Contents", "", false, 60);
  ASSERT_TRUE(contents) << listed();
  pause(1000);
  screenshot("welcome-card");
  EXPECT_TRUE(windowsNamed("Mirsel Help").empty());
  ScriptedFrames frames(width, height, 1);
  const double s = frames.ui().scale;
  const double top = frames.ui().theme.menuBarHeight * s;
  const int edge = cardEdge(width, height, top);
  ASSERT_GE(edge, 0) << "no card edge";
  // As wide as the right-hand side panel, which is at its narrowest of 260 in fresh preferences.
  EXPECT_EQ(edge, int(std::lround(width - 260 * s)));
  EXPECT_GT(contents->rect.x, edge);
  // The welcome page keeps the rest: its Start rows move left of where they stood.
  const std::optional<DrivenWidget> newJobNow = find("New Job...", "welcome");
  ASSERT_TRUE(newJobNow) << listed();
  EXPECT_LT(newJobNow->rect.x + newJobNow->rect.w, edge);
  EXPECT_LT(newJobNow->rect.x, newJob->rect.x);
  // The page shown in the card, with its link.
  const Rect page{double(edge + 4), contents->rect.y + contents->rect.h + 4, double(width - edge - 12), 140};
  EXPECT_GT(linkPixelsIn(page), 10) << "no help page in the card";
  // The title bar over the card: "Mirsel Help" in bold text, not the plain card colour.
  const std::vector<std::string> title = pixelsIn({double(edge + 8), top + 2, 110, frames.ui().theme.tabHeight * s - 4});
  EXPECT_GT(std::set<std::string>(title.begin(), title.end()).size(), 3u) << "no title on the card";

  // Its close button takes the card away and gives the page its width back.
  const std::optional<DrivenWidget> close = find("Close");
  ASSERT_TRUE(close) << listed();
  EXPECT_GT(close->rect.x, width - frames.ui().theme.tabHeight * s - 2);
  clickAt(close->rect);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitFor([&] { return !find("Contents"); }, 30)) << listed();
  const std::optional<DrivenWidget> newJobAfter = find("New Job...", "welcome");
  ASSERT_TRUE(newJobAfter) << listed();
  EXPECT_EQ(newJobAfter->rect.x, newJob->rect.x);
  screenshot("welcome-closed");
  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  EXPECT_EQ(program->wait(60), 0) << program->errText();
}

}  // namespace
}  // namespace mirsel::apptest::helpwindowprogram
