// The Quote window of the real program under its own Xvfb, on a saved project without quotes:
// File > Quote... opens it, its New Quote makes Q-0001 whose first page is drawn beside the form,
// Save PDF... goes through the program's own file chooser to a file that qpdf and pdfinfo read, and
// Print... reaches a queue of the private CUPS scheduler, where cups-pdf writes the quote back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "printingprogram.h"
#include "support/testsupport.h"

namespace mirsel::apptest::quoteprogram {
namespace {

class QuoteProgramTest : public PrintingProgramTest {
 protected:
  QuoteProgramTest() : PrintingProgramTest("quote") {}

  // Starts on a saved one-rectangle project, opens the window from the File menu and makes the
  // first quote: its first page once drawn, or nothing (with a screenshot).
  std::optional<DrivenWidget> firstQuotePage() {
    const std::string project = dir.str("panel.mirsel");
    EXPECT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
    startOn({project}, true);
    if (HasFatalFailure()) return std::nullopt;
    pickMenu("File", "Quote...");
    if (HasFatalFailure()) return std::nullopt;
    const std::optional<DrivenWidget> make = waitForWidget("New Quote", "quote", false, 30);
    if (!make) screenshot("no-window");
    EXPECT_TRUE(make) << listed() << program->errText();
    if (!make) return std::nullopt;
    EXPECT_TRUE(find("This project has no quote yet.", "quote", true)) << listed();
    clickAt(make->rect);
    const std::optional<DrivenWidget> page = waitForWidget("Page 1", "quote", false, 60);
    if (!page) screenshot("no-page");
    return page;
  }

  // The widget once it is drawn enabled: a disabled button is drawn with the window's ground.
  std::optional<DrivenWidget> waitForEnabled(const std::string& label) {
    std::optional<DrivenWidget> found;
    waitFor(
        [&] {
          found = find(label, "quote");
          if (!found) return !running();
          const std::vector<std::string> middle =
              pixelsIn({found->rect.x + 2, found->rect.y + found->rect.h / 2, 4, 1});
          return !middle.empty() && middle[0] != disabledGround();
        },
        30, std::chrono::milliseconds(300));
    return found;
  }
  static std::string disabledGround() { return "233,235,239"; }  // the Light theme's window ground
};

TEST_F(QuoteProgramTest, NewQuoteShowsItsPageAndSavePdfWritesTheQuote) {
  const std::optional<DrivenWidget> page = firstQuotePage();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(page) << listed() << program->errText();
  const std::optional<DrivenWidget> total = find("Total", "quote");
  ASSERT_TRUE(total) << listed();
  EXPECT_GT(page->rect.x, total->rect.x + total->rect.w) << "the page stands beside the form";
  const std::optional<DrivenWidget> save = waitForEnabled("Save PDF...");
  ASSERT_TRUE(save) << listed();
  pause(500);
  screenshot("window");
  // The page is white ground with ink: mostly white, and some of it not. The page runs on below the
  // footer; only what is in view is read.
  const double bottom = std::min(page->rect.y + page->rect.h, save->rect.y - 12);
  const std::vector<std::string> seen =
      pixelsIn({page->rect.x + 2, page->rect.y + 2, page->rect.w - 4, bottom - page->rect.y - 4}, 3);
  ASSERT_FALSE(seen.empty());
  const size_t white = size_t(std::count(seen.begin(), seen.end(), "255,255,255"));
  EXPECT_GT(white, seen.size() / 2) << "of " << seen.size();
  EXPECT_GT(seen.size() - white, seen.size() / 200) << "of " << seen.size();

  clickAt(save->rect);
  const std::optional<DrivenWidget> field = waitForWidget("filename", "", false, 30);
  ASSERT_TRUE(field) << listed();
  pause(500);
  screenshot("chooser");
  const std::string path = dir.str("out/for the customer.pdf");
  fs::create_directories(dir.str("out"));
  clickAt(field->rect);
  ASSERT_EQ(xdotool({"key", "ctrl+a"}), 0);
  ASSERT_EQ(xdotool({"type", "--delay", "40", path}), 0);
  pause(300);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  ASSERT_TRUE(waitFor([&] { return fs::exists(path) && fs::file_size(path) > 0; }, 30))
      << listed() << program->errText();
  EXPECT_TRUE(waitForWidget("Saved for the customer.pdf (", "status", true, 30)) << listed();
  std::string out;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", path}, out), 0) << out;
  out.clear();
  ASSERT_EQ(testsupport::runTool({"pdfinfo", path}, out), 0) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("(^|\n)Title: +Quote Q-0001\n"))) << out;

  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  program->wait(60);
}

TEST_F(QuoteProgramTest, PrintSendsTheQuoteToTheDefaultQueue) {
  useQueues(false);
  if (HasFatalFailure()) return;
  const std::optional<DrivenWidget> page = firstQuotePage();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(page) << listed() << program->errText();
  const std::optional<DrivenWidget> open = waitForEnabled("Print...");
  ASSERT_TRUE(open) << listed();
  std::string info;
  printThroughDialog(*open, "print-dialog", "Sent Quote Q-0001 to office", info);
  if (HasFatalFailure()) return;
  EXPECT_NE(info.find("Quote Q-0001"), std::string::npos) << info;

  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  program->wait(60);
}

}  // namespace
}  // namespace mirsel::apptest::quoteprogram
