// Test data made at run time by the generator scripts in data/ (python3 and the sqlite3 program).
// The output is kept in MIRSEL_TEST_TMP under a name that changes with the script's text, so each
// test process (ctest runs every test in its own) reuses what the first one made.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace mirsel::toolstest {

inline std::string readFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The folder holding the output of data/<script>, made once.
inline std::string generatedData(const std::string& script) {
  namespace fs = std::filesystem;
  std::string src = std::string(MIRSEL_TEST_DATA) + "/" + script;
  std::string text = readFileBytes(src);
  const fs::path root = testsupport::scratchFolder();
  fs::create_directories(root);
  fs::path done = root / (script + "-" + std::to_string(std::hash<std::string>{}(text)));
  if (fs::exists(done / "manifest.txt")) return done.string();
  const fs::path work = testsupport::scratchPath(script + "-work");
  fs::remove_all(work);
  if (testsupport::runTool({"/usr/bin/python3", src, work.string()}) != 0)
    throw std::runtime_error("the generator " + script + " failed");
  std::error_code ec;
  fs::rename(work, done, ec);  // another process may have finished first; its copy is the same
  if (ec) fs::remove_all(work);
  return done.string();
}

}  // namespace mirsel::toolstest
