// Program tests that print: the private CUPS scheduler's queues given to the program, and the print
// dialog driven from a window's Print... button to the file that cups-pdf writes.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "support/app/drivenprogram.h"
#include "support/print/cupsfixture.h"
#include "support/testsupport.h"

namespace mirsel::apptest {

class PrintingProgramTest : public DrivenProgramTest {
 protected:
  using DrivenProgramTest::DrivenProgramTest;

  static const cupstest::PrivateCups& cups() { return cupstest::privateCups(); }

  // The "office" queue ("Second floor") as the default, and the "plotter" queue too when asked; the
  // program started after this finds them.
  void useQueues(bool plotter) {
    ASSERT_TRUE(cups().error.empty()) << cups().error;
    if (plotter) {
      ASSERT_TRUE(cups().addQueue("plotter", "Plotter room", "Basement"));
    }
    ASSERT_TRUE(cups().addQueue("office", "Office PDF", "Second floor"));
    ASSERT_EQ(cups().tool({"lpadmin", "-d", "office"}), 0);
    env.extra["CUPS_SERVER"] = cups().dir + "/cups.sock";
    env.extra["CUPS_SERVERROOT"] = cups().dir + "/client";
  }

  // Print... opens the dialog on the default queue (checked by `check`, when given, while it is
  // open); its Print sends the document, the status line says `sentLabel`, and `info` holds
  // pdfinfo's report of the printed file.
  void printThroughDialog(const DrivenWidget& open, const std::string& shot, const std::string& sentLabel,
                          std::string& info, const std::function<void()>& check = {}) {
    clickAt(open.rect);
    const std::optional<DrivenWidget> print = waitForWidget("Print", "print", false, 20);
    if (!print) screenshot("no-" + shot);
    ASSERT_TRUE(print) << listed() << program->errText();
    ASSERT_TRUE(waitForWidget("Second floor", "print", false, 10)) << listed();
    if (check) check();
    pause(500);
    screenshot(shot);
    const std::set<std::string> before = cups().printedFiles();
    clickAt(print->rect);
    const std::optional<DrivenWidget> sent = waitForWidget("Sent ", "status", true, 60);
    ASSERT_TRUE(sent) << listed() << program->errText();
    EXPECT_EQ(sent->label, sentLabel);
    const std::string printed = cups().waitForPrinted(before);
    ASSERT_FALSE(printed.empty()) << testsupport::readFile(cups().dir + "/log/error_log");
    ASSERT_EQ(testsupport::runTool({"pdfinfo", printed}, info), 0);
  }
};

}  // namespace mirsel::apptest
