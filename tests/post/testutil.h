// Scratch folders for the post tests.
#pragma once

#include <filesystem>
#include <string>

#include "support/testsupport.h"

namespace mirsel::testutil {

// A fresh empty folder under the test scratch folder, left in place for a failed test to be read.
inline std::string scratchDir(const std::string& tag) {
  const std::string dir = testsupport::freshScratchPath("post-" + tag);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

using testsupport::readFile;
using testsupport::writeFile;

}  // namespace mirsel::testutil
