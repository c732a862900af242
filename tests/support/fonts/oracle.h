// Test helpers: running reference tools (no shell), scratch files, and the fontTools oracle.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json.h"
#include "support/testsupport.h"

namespace mirsel::fonttest {

using testsupport::readFile;
using testsupport::runTool;
using testsupport::scratchPath;
using testsupport::writeFile;

inline bool fileExists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The fontTools oracle script's JSON answer; an empty object when it failed (with the reason in err).
// The answers run to millions of numbers: the program's own parser, built optimised, reads them
// several times faster than the header's parser compiled into the tests.
inline Json oracle(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::vector<std::string> argv = {"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/font_oracle.py"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out, e;
  if (runTool(argv, &out, &e) != 0) {
    if (err) *err = e;
    return Json::object();
  }
  return parseJson(out);
}

}  // namespace mirsel::fonttest
