// The Print Manual window of the real program under its own Xvfb: Help > Print Manual... opens it,
// its preview shows the laid-out pages, and Save PDF... through the program's own file chooser
// writes the manual as a PDF that qpdf accepts.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/app/drivenprogram.h"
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

};

TEST_F(PrintManualProgramTest, TheMenuOpensThePreviewAndSavePdfWritesTheManual) {
  env.extra["MIRSEL_HELP"] = writeManual();
  const std::optional<DrivenWidget> page = openPagesWindow("Help", "Print Manual...");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(page) << listed() << program->errText();
  // A title page, one page of contents and a page for each of the three chapters.
  EXPECT_TRUE(find("5 pages")) << listed();
  EXPECT_TRUE(find("Page 5")) << listed();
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
  // The title page carries ink: its titles and rule.
  EXPECT_LT(white, seen.size()) << "a blank page";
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
  EXPECT_TRUE(waitForWidget("Saved Mirsel User Manual.pdf (5 pages)", "status", false, 60)) << listed();
  screenshot("saved");
  std::string out;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", file}, out), 0) << out;
  std::string pages;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--show-npages", file}, pages), 0) << pages;
  EXPECT_EQ(pages, "5\n");

  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  EXPECT_EQ(program->wait(60), 0) << program->errText();
}

}  // namespace
}  // namespace mirsel::apptest::printmanualprogram
