// What the quotes tests share: the worked example quote and the Python working of the same rules
// (data/quote_oracle.py), run on a JSON input written to a scratch file.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/jsontree.h"
#include "quotes/quote.h"
#include "support/testsupport.h"

namespace mirsel::quotetest {

// Ten parts, four a run, an hour of setup, two of design, three minutes of finishing each; one sheet
// with a setup, two tool changes, 40 of material and half an hour on its top; one tool cutting for
// half an hour at the shop's price and life.
inline Quote workedExample() {
  Quote q = newQuote(defaultShopRates(), "Q-0001", "2026-03-05");
  q.quantity = 10;
  q.perRun = 4;
  q.setupHours = 1;
  q.designHours = 2;
  q.finishMinutes = 3;
  QuoteSheet sheet;
  sheet.setups = 1;
  sheet.toolChanges = 2;
  sheet.autoCost = 40;
  sheet.seconds[0] = 1800;
  q.job.sheets.push_back(sheet);
  QuoteTool tool;
  tool.name = "6 mm end mill";
  tool.number = 1;
  tool.seconds = 1800;
  q.job.tools.push_back(tool);
  return q;
}

// Runs the oracle in the given mode on the text and returns what it wrote.
inline Json runQuoteOracle(const std::string& mode, const std::string& input) {
  const std::string in = testsupport::scratchPath("oracle-" + mode + ".json");
  const std::string out = testsupport::scratchPath("oracle-" + mode + ".out");
  std::filesystem::create_directories(std::filesystem::path(in).parent_path());
  EXPECT_TRUE(testsupport::writeFile(in, input));
  std::string log;
  const int rc = testsupport::runTool(
      {"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/quote_oracle.py", mode, in, out}, &log, &log);
  EXPECT_EQ(rc, 0) << log;
  Json result = rc == 0 ? parseJson(testsupport::readFile(out)) : Json();
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return result;
}

}  // namespace mirsel::quotetest
