// Printing from the real program under its own Xvfb: the Setup and Tool Sheets window's Print...
// button opens the print dialog with the private CUPS scheduler's queues, and Print sends the
// sheets to the default queue, where cups-pdf writes them as a file that is read back; the Print
// Manual window's Print... sends the manual the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "printingprogram.h"
#include "support/testsupport.h"

namespace mirsel::apptest::printprogram {
namespace {

class PrintProgramTest : public PrintingProgramTest {
 protected:
  PrintProgramTest() : PrintingProgramTest("print") {}
};

TEST_F(PrintProgramTest, TheSheetsWindowPrintsToTheChosenQueue) {
  useQueues(true);
  if (HasFatalFailure()) return;
  const std::optional<DrivenWidget> page = openPagesWindow("File", "Setup and Tool Sheets...");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(page) << listed() << program->errText();
  const std::optional<DrivenWidget> open = waitForWidget("Print...", "", false, 10);
  ASSERT_TRUE(open) << listed();
  std::string info;
  // The default queue is chosen, with its place under it.
  printThroughDialog(*open, "dialog", "Sent panel - Setup and Tool Sheets to office", info,
                     [&] { EXPECT_TRUE(find("All pages (", "print", true)) << listed(); });
  if (HasFatalFailure()) return;
  EXPECT_NE(info.find("panel - Setup and Tool Sheets"), std::string::npos) << info;
  EXPECT_NE(info.find("595 x 842"), std::string::npos) << info;

  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  program->wait(60);
}

// The manual goes the same way: the help writes it to the print file on the builder's thread, and
// the dialog sends it once written.
TEST_F(PrintProgramTest, TheManualPrintsWithItsPages) {
  useQueues(false);
  if (HasFatalFailure()) return;
  const std::string manual = dir.str("manual");
  std::filesystem::create_directories(manual);
  ASSERT_TRUE(testsupport::writeFile(manual + "/01-start.md", "# Getting Started {#start}\n\nCut a panel.\n"));
  ASSERT_TRUE(testsupport::writeFile(manual + "/02-jobs.md", "# Jobs {#jobs}\n\nSet the stock.\n"));
  env.extra["MIRSEL_HELP"] = manual;
  const std::optional<DrivenWidget> page = openPagesWindow("Help", "Print Manual...");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(page) << listed() << program->errText();
  // A title page, a page of contents and one page for each chapter.
  ASSERT_TRUE(waitForWidget("4 pages", "", false, 30)) << listed();
  const std::optional<DrivenWidget> open = waitForWidget("Print...", "", false, 10);
  ASSERT_TRUE(open) << listed();
  std::string info;
  printThroughDialog(*open, "manual-dialog", "Sent Mirsel User Manual to office", info);
  if (HasFatalFailure()) return;
  EXPECT_NE(info.find("Mirsel User Manual"), std::string::npos) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +4\n"))) << info;

  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  program->wait(60);
}

}  // namespace
}  // namespace mirsel::apptest::printprogram
