// A new user's first minutes, in the real program under its own Xvfb: a drawing named on the
// command line becomes the job that the views show, a file that cannot be opened is named in a
// message box, a calculated pocket is drawn in the 2D view at once (and follows View > Toolpaths in
// 2D view), the calculation's summary never stands beside a progress bar still running, and the
// welcome page's links to parts this build lacks say so. The program names what it drew in its
// widget report (MIRSEL_WIDGETS); the tests click what the report places and read back the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/menus.h"
#include "app/shell.h"
#include "apprun.h"
#include "platform/xserver.h"
#include "scriptedframe.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/widgetreport.h"

namespace mirsel::apptest::openingprogram {
namespace {

using testsupport::runTool;

using Seen = testsupport::ReportedWidget<Rect>;

std::string listed(const std::vector<Seen>& widgets) { return testsupport::widgetReportText(widgets); }

std::string px(double v) { return std::to_string(int(std::lround(v))); }

// The middle of the rectangle, a share of its width and height.
Rect middleOf(const Rect& r, double share) {
  return {r.x + r.w * (1 - share) / 2, r.y + r.h * (1 - share) / 2, r.w * share, r.h * share};
}

class OpeningProgramTest : public ::testing::Test {
 protected:
  testutil::PrivateXvfb server{"1600x1000x24"};
  testsupport::ScratchDir dir{"opening"};
  ProgramEnv env = makeEnv(dir.str(), server.display);
  std::unique_ptr<RunningProgram> program;
  std::string window;

  std::string report() const { return dir.str("widgets.txt"); }

  // Starts the program on the files and waits until its first page after the splash has been
  // reported: the views (their status line) or the welcome page.
  void start(const std::vector<std::string>& files) {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(writeStartSettings(env));
    env.extra["MIRSEL_WIDGETS"] = report();
    env.extra["MIRSEL_EXAMPLES_DIR"] = dir.str("examples");
    program = std::make_unique<RunningProgram>(kProgram, files, env, dir.str("err.txt"), dir.str());
    window = firstMirselWindow(server.display);
    ASSERT_FALSE(window.empty()) << program->errText();
    ASSERT_TRUE(waitFor(
        [&] {
          if (!running()) return true;
          for (const Seen& w : widgets())
            if (w.context == "welcome" || (w.context == "status" && w.label.rfind("Mode: ", 0) == 0)) return true;
          return false;
        },
        120, std::chrono::milliseconds(200)));
    ASSERT_TRUE(running()) << program->errText();
    // The splash stands for five seconds and a third from the first frame and takes no input
    // meanwhile; the report was written by one of the first frames.
    pause(6000);
  }
  bool running() { return program && program->wait(0) == -2; }
  std::vector<Seen> widgets() const { return testsupport::readWidgetReport<Rect>(report()); }
  std::optional<Seen> find(const std::string& label, const std::string& context = "", bool prefix = false) const {
    for (const Seen& w : widgets())
      if ((context.empty() || w.context == context) && (prefix ? w.label.rfind(label, 0) == 0 : w.label == label))
        return w;
    return std::nullopt;
  }
  std::optional<Seen> waitForWidget(const std::string& label, const std::string& context = "", bool prefix = false,
                                    double seconds = 60) {
    std::optional<Seen> found;
    waitFor([&] { return (found = find(label, context, prefix)).has_value() || !running(); }, seconds,
            std::chrono::milliseconds(100));
    return found;
  }
  int xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {"env", "DISPLAY=" + server.display, "xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return runTool(cmd);
  }
  static void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void clickAt(const Rect& r) {
    ASSERT_GT(r.w, 0);
    ASSERT_EQ(xdotool({"mousemove", "--window", window, px(r.x + r.w / 2), px(r.y + r.h / 2)}), 0);
    pause(250);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    pause(500);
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
  // The work window's menu titles, from the same bar drawn in scripted frames at the window's size.
  std::map<std::string, Rect> menuTitles() {
    const auto [width, height] = windowSize(server.display, window);
    ScriptedFrames frames(width, height, 1);
    AppContext& app = *frames.app;
    shellOf(app).welcomeShown = false;
    const Rect bar = {0, 0, double(width), frames.ui().theme.menuBarHeight * frames.ui().scale};
    for (int i = 0; i < 2; ++i) frames.frame({}, [&] { drawMenuBar(app, bar); });
    std::map<std::string, Rect> titles;
    for (const auto& [title, r] : shellOf(app).menuTitleRects) titles[title] = r;
    return titles;
  }
  void pickMenu(const std::string& title, const std::string& entry) {
    const std::map<std::string, Rect> titles = menuTitles();
    ASSERT_TRUE(titles.count(title)) << title;
    clickAt(titles.at(title));
    const std::optional<Seen> item = waitForWidget(entry, "menu", false, 30);
    ASSERT_TRUE(item) << title << " > " << entry << " not drawn:\n" << listed(widgets());
    clickAt(item->rect);
  }
  // The widget once the panel under the place has been scrolled by the wheel until the widget
  // stands wholly above the status bar.
  std::optional<Seen> scrolledIntoView(const std::string& label, const Rect& place) {
    const std::optional<Seen> status = find("Mode: ", "status", true);
    if (!status) return std::nullopt;
    for (int i = 0; i < 60; ++i) {
      const std::optional<Seen> w = find(label);
      if (!w || w->rect.y + w->rect.h <= status->rect.y - 4) return w;
      if (xdotool({"mousemove", "--window", window, px(place.x + place.w / 2), px(place.y + place.h / 2)}) != 0 ||
          xdotool({"click", "5"}) != 0)
        return std::nullopt;
      pause(300);
    }
    return std::nullopt;
  }
  // Every third pixel of every third row of the rectangle.
  std::vector<std::string> pixelsIn(const Rect& r) {
    std::vector<std::pair<int, int>> points;
    for (int y = int(r.y); y < int(r.y + r.h); y += 3)
      for (int x = int(r.x); x < int(r.x + r.w); x += 3) points.push_back({x, y});
    return windowPixels(server.display, window, points, dir.str("shot.xwd"));
  }
  void screenshot(const std::string& name) {
    const std::string png = testsupport::scratchFolder() + "/opening-" + name + ".png";
    EXPECT_EQ(saveWindowPng(server.display, window, dir.str("shot.xwd"), png), 0);
  }
};

int differing(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

// A drawing of 480 x 260 mm, larger than the new job's stock, named on the command line with no
// job open: the views replace the welcome page, the stock grows to hold it, and a pocket calculated
// in it is drawn in the 2D view.
TEST_F(OpeningProgramTest, ADrawingOnTheCommandLineBecomesTheJobAndItsPocketIsDrawn) {
  const std::string svg = dir.str("panel.svg");
  ASSERT_TRUE(testsupport::writeFile(svg,
                                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"480mm\" height=\"260mm\" "
                                     "viewBox=\"0 0 480 260\"><rect width=\"480\" height=\"260\" fill=\"none\" "
                                     "stroke=\"black\"/></svg>"));
  start({svg});
  if (HasFatalFailure()) return;
  const std::optional<Seen> view = waitForWidget("2D view", "view", false, 30);
  ASSERT_TRUE(view) << listed(widgets()) << program->errText();
  for (const Seen& w : widgets()) EXPECT_NE(w.context, "welcome") << w.label;
  EXPECT_TRUE(find("Imported 1 vectors from panel.svg", "status")) << listed(widgets());
  const std::optional<Seen> mode = find("Mode: ", "status", true);
  ASSERT_TRUE(mode) << listed(widgets());
  EXPECT_NE(mode->label.find("Job: 500 x 280 x "), std::string::npos) << mode->label;
  screenshot("opened");

  // Selected and pocketed; the summary never shows while a bar still says the work goes on.
  const Rect middle = middleOf(view->rect, 0.3);
  keys("ctrl+a");
  const std::vector<std::string> before = pixelsIn(middle);
  pickMenu("Toolpaths", "Pocket...");
  if (HasFatalFailure()) return;
  const std::optional<Seen> title = waitForWidget("Pocket Toolpath");
  ASSERT_TRUE(title) << listed(widgets()) << program->errText();
  const std::optional<Seen> calculate = scrolledIntoView("Calculate", title->rect);
  ASSERT_TRUE(calculate) << listed(widgets());
  clickAt(calculate->rect);
  std::string besideABar;
  ASSERT_TRUE(waitFor(
      [&] {
        const std::vector<Seen> now = widgets();
        bool summary = false;
        std::string bar;
        for (const Seen& w : now) {
          if (w.context == "status" && w.label.rfind("Calculated ", 0) == 0) summary = true;
          if (w.label.rfind("Calculating", 0) == 0 || w.label.rfind("Simulating", 0) == 0) bar = w.label;
        }
        if (summary && !bar.empty()) besideABar = bar;
        return summary || !running();
      },
      120, std::chrono::milliseconds(20)))
      << listed(widgets());
  EXPECT_EQ(besideABar, "");
  screenshot("calculated");

  // The 2D view draws the pocket's moves inside the rectangle at once.
  for (int attempt = 0; attempt < 3 && !find("2D view", "view"); ++attempt) {
    pickMenu("View", "2D View");
    if (HasFatalFailure()) return;
    waitForWidget("2D view", "view", false, 20);
  }
  ASSERT_TRUE(find("2D view", "view")) << listed(widgets());
  pause(1000);
  const std::vector<std::string> drawn = pixelsIn(middle);
  screenshot("pocket-drawn");
  EXPECT_GT(differing(before, drawn), int(drawn.size() / 20)) << "of " << drawn.size();

  // Ctrl+T takes the toolpaths out of the 2D view and puts them back.
  keys("ctrl+t");
  pause(500);
  EXPECT_LT(differing(before, pixelsIn(middle)), int(drawn.size() / 50));
  keys("ctrl+t");
  pause(500);
  EXPECT_EQ(differing(drawn, pixelsIn(middle)), 0);
}

// A file named on the command line that cannot be opened is named in a message box, and the
// welcome page stays.
TEST_F(OpeningProgramTest, AFileThatCannotBeOpenedIsNamedInAMessageBox) {
  const std::string broken = dir.str("broken.svg");
  ASSERT_TRUE(testsupport::writeFile(broken, "<svg"));
  start({broken});
  if (HasFatalFailure()) return;
  const std::optional<Seen> box = waitForWidget("Mirsel could not open broken.svg. ", "", true, 30);
  ASSERT_TRUE(box) << listed(widgets()) << program->errText();
  EXPECT_TRUE(find("Welcome to Mirsel", "", false) || find("Start", "welcome")) << listed(widgets());
  screenshot("broken");
}

// The welcome page's links to the help and the web service, and an example card whose project is
// not on this computer, each say in a message box that what they lead to is not in this build; no
// download starts.
TEST_F(OpeningProgramTest, WelcomeLinksToPartsNotInThisBuildSaySo) {
  start({});
  if (HasFatalFailure()) return;
  const struct {
    const char* link;
    const char* says;
  } rows[] = {
      {"Mirsel Help", "Mirsel Help is not in this build of Mirsel."},
      {"Keyboard Shortcuts", "The help page of keyboard shortcuts is not in this build of Mirsel."},
      {"Example Projects...", "Opening the Mirsel web pages is not in this build of Mirsel."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.link);
    const std::optional<Seen> link = waitForWidget(row.link, "welcome", false, 30);
    ASSERT_TRUE(link) << listed(widgets());
    clickAt(link->rect);
    const std::optional<Seen> said = waitForWidget(row.says, "", false, 30);
    ASSERT_TRUE(said) << listed(widgets());
    const std::optional<Seen> ok = find("OK");
    ASSERT_TRUE(ok) << listed(widgets());
    clickAt(ok->rect);
    ASSERT_TRUE(waitFor([&] { return !find(row.says).has_value(); }, 30)) << listed(widgets());
  }
  // The first example card stands under the Examples heading.
  const std::optional<Seen> heading = waitForWidget("Examples", "welcome", false, 30);
  ASSERT_TRUE(heading) << listed(widgets());
  clickAt({heading->rect.x + 30, heading->rect.y + 46 + 30, 20, 20});
  const std::optional<Seen> said = waitForWidget(
      "Family house sign is not on this computer, and downloading the example projects is not in this build of Mirsel.",
      "", false, 30);
  EXPECT_TRUE(said) << listed(widgets());
  screenshot("example-not-in-build");
  EXPECT_FALSE(fs::exists(dir.str("examples") + "/house_sign.mirsel.part"));
  EXPECT_FALSE(find("Cancel"));
}

}  // namespace
}  // namespace mirsel::apptest::openingprogram
