// The real program under its own Xvfb, driven from outside as a user drives it: xdotool moves the
// pointer, clicks and types; the program's widget report (MIRSEL_WIDGETS) tells where each labelled
// widget was drawn, and the window's pixels are read back. No place is hard-coded: a widget is
// found by its label, a menu title by the same bar drawn in scripted frames at the window's size.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "actions/projectfile.h"
#include "base/jsontree.h"
#include "app/menus.h"
#include "app/shell.h"
#include "support/app/apprun.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "support/platform/xserver.h"
#include "support/app/scriptedframe.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/widgetreport.h"

namespace mirsel::apptest {

using DrivenWidget = testsupport::ReportedWidget<Rect>;

// A project of one named rectangle in a job of the size, saved as the program saves it.
inline bool writeRectangleProject(const std::string& path, double jobWidth, double jobHeight, const Rect& r,
                                  const std::string& name) {
  ScriptedFrames frames(1500, 900, 1);
  AppContext& app = *frames.app;
  DocumentData& doc = *app.document;
  Job job = doc.job;
  job.width = jobWidth;
  job.height = jobHeight;
  job.thickness = 18;
  setJob(doc, job);
  addPathObject(doc, rectPath(r.x, r.y, r.w, r.h), name);
  return saveProject(app, path);
}

class DrivenProgramTest : public ::testing::Test {
 protected:
  explicit DrivenProgramTest(const std::string& name) : dir(name), shotPrefix(name) {}

  testutil::PrivateXvfb server{"1600x1000x24"};
  testsupport::ScratchDir dir;
  ProgramEnv env = makeEnv(dir.str(), server.display);
  std::unique_ptr<RunningProgram> program;
  std::string window;
  std::string shotPrefix;
  // Changes to the settings written before the program starts.
  std::function<void(Json&)> editSettings;

  static std::string px(double v) { return std::to_string(int(std::lround(v))); }
  static void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  std::string report() const { return dir.str("widgets.txt"); }
  bool running() { return program && program->wait(0) == -2; }
  std::vector<DrivenWidget> widgets() const { return testsupport::readWidgetReport<Rect>(report()); }
  // The report as "context | label" lines, for a failure's message.
  std::string listed() const { return testsupport::widgetReportText(widgets()); }

  // The widget of the label (or of a label that starts with it) in the context ("" for any).
  std::optional<DrivenWidget> find(const std::string& label, const std::string& context = "",
                                   bool prefix = false) const {
    for (const DrivenWidget& w : widgets())
      if ((context.empty() || w.context == context) && (prefix ? w.label.rfind(label, 0) == 0 : w.label == label))
        return w;
    return std::nullopt;
  }
  std::optional<DrivenWidget> waitForWidget(const std::string& label, const std::string& context = "",
                                            bool prefix = false, double seconds = 60) {
    std::optional<DrivenWidget> found;
    waitFor([&] { return (found = find(label, context, prefix)).has_value() || !running(); }, seconds,
            std::chrono::milliseconds(100));
    return found;
  }

  int xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {"env", "DISPLAY=" + server.display, "xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return testsupport::runTool(cmd);
  }
  // The ids of the program's windows whose name holds the text.
  std::vector<std::string> windowsNamed(const std::string& name) {
    std::string out;
    testsupport::runTool({"env", "DISPLAY=" + server.display, "xdotool", "search", "--name", name}, out);
    std::vector<std::string> ids;
    size_t start = 0;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      if (end > start) ids.push_back(out.substr(start, end - start));
      start = end + 1;
    }
    return ids;
  }
  void clickAt(const Rect& r) {
    ASSERT_GT(r.w, 0);
    ASSERT_EQ(xdotool({"mousemove", "--window", window, px(r.x + r.w / 2), px(r.y + r.h / 2)}), 0);
    pause(250);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    pause(500);
  }
  // A rectangle project opened with the help set to stand in the side panel, and Help > Mirsel Help
  // picked from the menu bar.
  void openHelpInSidePanel() {
    const std::string project = dir.str("panel.mirsel");
    ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
    editSettings = [](Json& settings) { settings["helpPlace"] = 1; };
    startOn({project});
    if (HasFatalFailure()) return;
    pickMenu("Help", "Mirsel Help");
  }
  // Drags the side panel's divider, 260 px in from the window's right edge, the steps of 50 px to the
  // left: the panel widens as a user widens it.
  void widenSidePanel(int steps) {
    const auto [w, h] = windowSize(server.display, window);
    const double divider = w - 260;
    ASSERT_EQ(xdotool({"mousemove", "--window", window, px(divider), px(h / 2)}), 0);
    pause(300);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    pause(300);
    for (int step = 1; step <= steps; ++step) {
      ASSERT_EQ(xdotool({"mousemove", "--window", window, px(divider - step * 50), px(h / 2)}), 0);
      pause(150);
    }
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  }
  // Keys go to the window under the pointer (there is no window manager): the pointer rests on the
  // status bar, where it hovers nothing.
  void keys(const std::string& combo) {
    const auto [w, h] = windowSize(server.display, window);
    ASSERT_EQ(xdotool({"mousemove", "--window", window, px(w * 0.6), px(h - 8)}), 0);
    pause(250);
    ASSERT_EQ(xdotool({"key", combo}), 0);
    pause(500);
  }

  // Starts the program on the files (settings written first, the widget report on) and waits until
  // its first page after the splash has been reported: the views (their status line) or the welcome
  // page. The splash stands for five seconds and a third from the first frame and takes no input
  // meanwhile; the report was written by one of the first frames.
  // Starts the program on the files. With windowsInside, windows that could have windows of their
  // own are drawn inside the main window, where the widget report and the read-back see them.
  void startOn(const std::vector<std::string>& files, bool windowsInside = false) {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(writeStartSettings(env));
    if (windowsInside || editSettings) {
      Json settings = Json::parse(testsupport::readFile(env.configFolder() + "/settings.json"));
      if (windowsInside) settings["ownWindows"] = false;
      if (editSettings) editSettings(settings);
      ASSERT_TRUE(testsupport::writeFile(env.configFolder() + "/settings.json", settings.dump()));
    }
    env.extra["MIRSEL_WIDGETS"] = report();
    env.extra["MIRSEL_EXAMPLES_DIR"] = dir.str("examples");
    program = std::make_unique<RunningProgram>(kProgram, files, env, dir.str("err.txt"), dir.str());
    window = firstMirselWindow(server.display);
    ASSERT_FALSE(window.empty()) << program->errText();
    ASSERT_TRUE(waitFor(
        [&] {
          if (!running()) return true;
          for (const DrivenWidget& w : widgets())
            if (w.context == "welcome" || (w.context == "status" && w.label.rfind("Mode: ", 0) == 0)) return true;
          return false;
        },
        120, std::chrono::milliseconds(200)));
    ASSERT_TRUE(running()) << program->errText();
    pause(6000);
  }

  // Starts on a saved one-rectangle project ("panel.mirsel"), windows inside the main window, and
  // opens the menu's window of pages: its first page, or nothing (with a screenshot) when none came.
  std::optional<DrivenWidget> openPagesWindow(const std::string& menu, const std::string& entry) {
    const std::string project = dir.str("panel.mirsel");
    EXPECT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
    startOn({project}, true);
    if (::testing::Test::HasFatalFailure()) return std::nullopt;
    pickMenu(menu, entry);
    if (::testing::Test::HasFatalFailure()) return std::nullopt;
    const std::optional<DrivenWidget> page = waitForWidget("Page 1", "", false, 60);
    if (!page) screenshot("no-page");
    return page;
  }

  // The work window's menu titles (not the welcome page's), from the same bar drawn in scripted
  // frames at the window's size; drawn once per window.
  const std::map<std::string, Rect>& menuTitles() {
    if (!titles.empty()) return titles;
    const auto [width, height] = windowSize(server.display, window);
    ScriptedFrames frames(width, height, 1);
    AppContext& app = *frames.app;
    shellOf(app).welcomeShown = false;
    const Rect bar = {0, 0, double(width), frames.ui().theme.menuBarHeight * frames.ui().scale};
    for (int i = 0; i < 2; ++i) frames.frame({}, [&] { drawMenuBar(app, bar); });
    for (const auto& [title, r] : shellOf(app).menuTitleRects) titles[title] = r;
    return titles;
  }
  // Opens the menu of the title and picks the entry, found in the report once the drop-down shows.
  void pickMenu(const std::string& title, const std::string& entry) {
    const std::map<std::string, Rect>& bar = menuTitles();
    ASSERT_TRUE(bar.count(title)) << title;
    clickAt(bar.at(title));
    const std::optional<DrivenWidget> item = waitForWidget(entry, "menu", false, 30);
    ASSERT_TRUE(item) << title << " > " << entry << " not drawn:\n" << listed();
    clickAt(item->rect);
  }

  // The widget once the panel under the place has been scrolled by the wheel until the widget
  // stands wholly above the status bar.
  std::optional<DrivenWidget> scrolledIntoView(const std::string& label, const Rect& place) {
    const std::optional<DrivenWidget> status = find("Mode: ", "status", true);
    if (!status) return std::nullopt;
    for (int i = 0; i < 60; ++i) {
      const std::optional<DrivenWidget> w = find(label);
      if (!w || w->rect.y + w->rect.h <= status->rect.y - 4) return w;
      if (xdotool({"mousemove", "--window", window, px(place.x + place.w / 2), px(place.y + place.h / 2)}) != 0 ||
          xdotool({"click", "5"}) != 0)
        return std::nullopt;
      pause(300);
    }
    return std::nullopt;
  }

  // Every step-th pixel of every step-th row of the rectangle, row by row.
  std::vector<std::string> pixelsIn(const Rect& r, int step = 1) {
    std::vector<std::pair<int, int>> points;
    for (int y = int(r.y); y < int(r.y + r.h); y += step)
      for (int x = int(r.x); x < int(r.x + r.w); x += step) points.push_back({x, y});
    return windowPixels(server.display, window, points, dir.str("shot.xwd"));
  }
  // The window kept as a PNG in the test's scratch folder.
  void screenshot(const std::string& name) {
    const std::string png = testsupport::scratchFolder() + "/" + shotPrefix + "-" + name + ".png";
    EXPECT_EQ(saveWindowPng(server.display, window, dir.str("shot.xwd"), png), 0);
    EXPECT_EQ(testsupport::runTool({"pngcheck", "-q", png}), 0);
  }

 private:
  std::map<std::string, Rect> titles;
};

}  // namespace mirsel::apptest
