// Shapely as the referee of the steps after a generator (data/ops_oracle.py): the test writes its
// question as lines of words and numbers and reads the answers back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "geometry/types.h"

namespace mirsel::camtest {

struct OpsAnswer {
  std::string word;
  std::vector<double> numbers;
};

struct OpsOracle {
  std::ostringstream text;

  OpsOracle() { text.precision(17); }
  void line(const char* word, const std::vector<double>& numbers) {
    text << word;
    for (double v : numbers) text << ' ' << v;
    text << '\n';
  }
  void ring(const char* word, const Polyline& ring, std::vector<double> lead = {}) {
    for (Vec2 p : ring) {
      lead.push_back(p.x);
      lead.push_back(p.y);
    }
    line(word, lead);
  }

  // The answers; empty (with a failure) when the script could not run.
  std::vector<OpsAnswer> ask(const char* mode) {
    const std::string path = testsupport::freshScratchPath("ops.txt");
    testsupport::writeFile(path, text.str());
    std::string out;
    int rc = testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_SOURCE_DIR) + "/tests/operations/data/ops_oracle.py",
                      mode, path},
                     out);
    if (!std::getenv("MIRSEL_KEEP_ORACLE")) std::remove(path.c_str());
    std::vector<OpsAnswer> answers;
    if (rc != 0) {
      ADD_FAILURE() << out;
      return answers;
    }
    std::istringstream in(out);
    std::string row;
    while (std::getline(in, row)) {
      std::istringstream f(row);
      OpsAnswer a;
      f >> a.word;
      double v;
      while (f >> v) a.numbers.push_back(v);
      if (!a.word.empty()) answers.push_back(a);
    }
    return answers;
  }
};

}  // namespace mirsel::camtest
