// Scratch folders, reference tools and the quoting of stand-in scripts for the state tests, on top
// of the shared test support.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace mirsel::test {

// A fresh empty folder in the test scratch folder, named by the test process and the tag.
inline std::string freshDir(const std::string& tag) {
  const std::filesystem::path p = testsupport::scratchPath("state-" + tag);
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

// Runs the program with its arguments (no shell) and answers its standard output.
inline std::string run(const std::vector<std::string>& args) {
  std::string out;
  testsupport::runTool(args, &out);
  return out;
}

// The text as one word of a shell script that a test writes as a stand-in program.
inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace mirsel::test
