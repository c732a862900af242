// The Print Manual window of the real program under its own Xvfb: Help > Print Manual... opens it,
// its preview shows the laid-out pages, and Save PDF... through the program's own file chooser
// writes the manual as a PDF that qpdf accepts.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/jsontree.h"
#include "drivenprogram.h"
#include "support/testsupport.h"

namespace mirsel::apptest::printmanualprogram {
namespace {

class PrintManualProgramTest : public DrivenProgramTest {
 protected:
  PrintManualProgramTest() : DrivenProgramTest("printmanual") {}

  // A manual of three chapters in a help folder of the test's own.
  std::string writeManual() {
    const std::string folder = dir.str("help");
    std::filesystem::create_directories(folder);
    testsupport::writeFile(folder + "/01-start.md", "# Getting Started {#start}\n\nCut a panel.\n");
    testsupport::writeFile(folder + "/02-jobs.md", "# Jobs {#jobs}\n\nSet the stock.\n");
    testsupport::writeFile(folder + "/03-tools.md", "# Tools {#tools}\n\nPick a bit.\n");
    return folder;
  }

  void start(const std::string& projectPath) {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(writeStartSettings(env));
    // The window is drawn inside the main window, where the widget report and the read-back see it.
    Json settings = Json::parse(testsupport::readFile(env.configFolder() + "/settings.json"));
    settings["ownWindows"] = false;
    ASSERT_TRUE(testsupport::writeFile(env.configFolder() + "/settings.json", settings.dump()));
    env.extra["MIRSEL_WIDGETS"] = report();
    env.extra["MIRSEL_HELP"] = writeManual();
    program = std::make_unique<RunningProgram>(kProgram, std::vector<std::string>{projectPath}, env,
                                               dir.str("err.txt"), dir.str());
    window = firstMirselWindow(server.display);
    ASSERT_FALSE(window.empty()) << program->errText();
    ASSERT_TRUE(waitFor([&] { return !running() || find("Mode: ", "status", true).has_value(); }, 120,
                        std::chrono::milliseconds(200)));
    ASSERT_TRUE(running()) << program->errText();
    pause(6000);
  }
};

TEST_F(PrintManualProgramTest, TheMenuOpensThePreviewAndSavePdfWritesTheManual) {
  const std::string project = dir.str("panel.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
  start(project);
  if (HasFatalFailure()) return;
  pickMenu("Help", "Print Manual...");
  if (HasFatalFailure()) return;
  const std::optional<DrivenWidget> page = waitForWidget("Page 1", "", false, 60);
  if (!page) screenshot("no-page");
  ASSERT_TRUE(page) << listed() << program->errText();
  EXPECT_TRUE(find("3 pages")) << listed();
  EXPECT_TRUE(find("Page 3")) << listed();
  pause(1000);
  screenshot("window");
  const std::optional<DrivenWidget> save = waitForWidget("Save PDF...", "", false, 10);
  ASSERT_TRUE(save) << listed();

  // The page is drawn on white, and stands out from the ground around it.
  const double bottom = std::min(page->rect.y + page->rect.h, save->rect.y - 12);
  const Rect inner{page->rect.x + 2, page->rect.y + 2, page->rect.w - 4, bottom - page->rect.y - 4};
  const std::vector<std::string> seen = pixelsIn(inner, 3);
  ASSERT_FALSE(seen.empty());
  size_t white = 0;
  for (const std::string& p : seen) white += p == "255,255,255";
  EXPECT_GT(white, seen.size() / 2) << "of " << seen.size();
  const std::vector<std::string> beside = pixelsIn({page->rect.x - 8, page->rect.y + 20, 4, 40}, 2);
  ASSERT_FALSE(beside.empty());
  size_t whiteBeside = 0;
  for (const std::string& p : beside) whiteBeside += p == "255,255,255";
  EXPECT_LT(whiteBeside, beside.size()) << "the page does not stand out";

  // Save PDF... opens the chooser on "Mirsel User Manual.pdf" in the home folder; Enter saves it.
  clickAt(save->rect);
  const std::optional<DrivenWidget> field = waitForWidget("filename", "", false, 30);
  ASSERT_TRUE(field) << listed();
  pause(500);
  screenshot("chooser");
  clickAt(field->rect);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  const std::string file = env.root + "/home/Mirsel User Manual.pdf";
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(file); }, 60)) << listed() << program->errText();
  EXPECT_TRUE(waitForWidget("Saved Mirsel User Manual.pdf (3 pages)", "status", false, 60)) << listed();
  screenshot("saved");
  std::string out;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", file}, out), 0) << out;
  std::string pages;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--show-npages", file}, pages), 0) << pages;
  EXPECT_EQ(pages, "3\n");

  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  EXPECT_EQ(program->wait(60), 0) << program->errText();
}

}  // namespace
}  // namespace mirsel::apptest::printmanualprogram
