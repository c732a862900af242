// Forwards to the test-support library (support/testsupport.h), which new code includes directly.
#pragma once

#include <string>
#include <vector>

#include "support/testsupport.h"

namespace mirsel::testing {

// Exit status of the program, or -1 when it could not be started; stdout and stderr go to out.
inline int runTool(const std::vector<std::string>& args, std::string& out) {
  return testsupport::runTool(args, &out, &out);
}

inline std::string tempPath(const std::string& name) {
  return testsupport::scratchPath("document-" + name);
}

using testsupport::readFile;

inline void writeFile(const std::string& path, const std::string& bytes) {
  testsupport::writeFile(path, bytes);
}

}  // namespace mirsel::testing
