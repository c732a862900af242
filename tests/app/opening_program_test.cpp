// A new user's first minutes, in the real program under its own Xvfb: a drawing named on the
// command line becomes the job that the views show, a file that cannot be opened is named in a
// message box, a calculated pocket is drawn in the 2D view at once (and follows View > Toolpaths in
// 2D view), the calculation's summary never stands beside a progress bar still running, and the
// welcome page's links to parts this build lacks say so. The program names what it drew in its
// widget report (MIRSEL_WIDGETS); the tests click what the report places and read back the pixels.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/app/drivenprogram.h"

namespace mirsel::apptest::openingprogram {
namespace {

using Seen = DrivenWidget;

// The middle of the rectangle, a share of its width and height.
Rect middleOf(const Rect& r, double share) {
  return {r.x + r.w * (1 - share) / 2, r.y + r.h * (1 - share) / 2, r.w * share, r.h * share};
}

class OpeningProgramTest : public DrivenProgramTest {
 protected:
  OpeningProgramTest() : DrivenProgramTest("opening") {}

  void start(const std::vector<std::string>& files) { startOn(files); }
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
  ASSERT_TRUE(view) << listed() << program->errText();
  for (const Seen& w : widgets()) EXPECT_NE(w.context, "welcome") << w.label;
  EXPECT_TRUE(find("Imported 1 vectors from panel.svg", "status")) << listed();
  const std::optional<Seen> mode = find("Mode: ", "status", true);
  ASSERT_TRUE(mode) << listed();
  EXPECT_NE(mode->label.find("Job: 500 x 280 x "), std::string::npos) << mode->label;
  screenshot("opened");

  // Selected and pocketed; the summary never shows while a bar still says the work goes on.
  const Rect middle = middleOf(view->rect, 0.3);
  keys("ctrl+a");
  const std::vector<std::string> before = pixelsIn(middle, 3);
  pickMenu("Toolpaths", "Pocket...");
  if (HasFatalFailure()) return;
  const std::optional<Seen> title = waitForWidget("Pocket Toolpath");
  ASSERT_TRUE(title) << listed() << program->errText();
  const std::optional<Seen> calculate = scrolledIntoView("Calculate", title->rect);
  ASSERT_TRUE(calculate) << listed();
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
      << listed();
  EXPECT_EQ(besideABar, "");
  screenshot("calculated");

  // The 2D view draws the pocket's moves inside the rectangle at once.
  for (int attempt = 0; attempt < 3 && !find("2D view", "view"); ++attempt) {
    pickMenu("View", "2D View");
    if (HasFatalFailure()) return;
    waitForWidget("2D view", "view", false, 20);
  }
  ASSERT_TRUE(find("2D view", "view")) << listed();
  pause(1000);
  const std::vector<std::string> drawn = pixelsIn(middle, 3);
  screenshot("pocket-drawn");
  EXPECT_GT(differing(before, drawn), int(drawn.size() / 20)) << "of " << drawn.size();

  // Ctrl+T takes the toolpaths out of the 2D view and puts them back.
  keys("ctrl+t");
  pause(500);
  EXPECT_LT(differing(before, pixelsIn(middle, 3)), int(drawn.size() / 50));
  keys("ctrl+t");
  pause(500);
  EXPECT_EQ(differing(drawn, pixelsIn(middle, 3)), 0);
}

// A file named on the command line that cannot be opened is named in a message box, and the
// welcome page stays.
TEST_F(OpeningProgramTest, AFileThatCannotBeOpenedIsNamedInAMessageBox) {
  const std::string broken = dir.str("broken.svg");
  ASSERT_TRUE(testsupport::writeFile(broken, "<svg"));
  start({broken});
  if (HasFatalFailure()) return;
  const std::optional<Seen> box = waitForWidget("Mirsel could not open broken.svg. ", "", true, 30);
  ASSERT_TRUE(box) << listed() << program->errText();
  EXPECT_TRUE(find("Welcome to Mirsel", "", false) || find("Start", "welcome")) << listed();
  screenshot("broken");
}

// The welcome page's links to the help open the built-in manual in the window "Mirsel Help", at
// the page each names, with the page drawn in it.
TEST_F(OpeningProgramTest, WelcomeLinksOpenTheManualInItsWindow) {
  start({});
  if (HasFatalFailure()) return;
  const std::string mainWindow = window;
  for (const std::string link : {"Your First Project", "Keyboard Shortcuts"}) {
    SCOPED_TRACE(link);
    ASSERT_TRUE(windowsNamed("Mirsel Help").empty());
    const std::optional<Seen> found = waitForWidget(link, "welcome", false, 30);
    ASSERT_TRUE(found) << listed();
    clickAt(found->rect);
    std::vector<std::string> help;
    ASSERT_TRUE(waitFor([&] { return !(help = windowsNamed("Mirsel Help")).empty(); }, 60)) << program->errText();
    pause(1500);
    window = help[0];
    screenshot(link == "Keyboard Shortcuts" ? "shortcuts" : "first-project");
    const std::vector<std::string> seen = pixelsIn({10, 10, 600, 300}, 3);
    const std::set<std::string> colours(seen.begin(), seen.end());
    EXPECT_GT(colours.size(), 5u) << "a blank help window";
    ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
    window = mainWindow;
    ASSERT_TRUE(waitFor([&] { return windowsNamed("Mirsel Help").empty(); }, 30));
  }
}

}  // namespace
}  // namespace mirsel::apptest::openingprogram
