// Forwards to the test-support library (support/testsupport.h), which new code includes directly;
// the two X helpers below are the window tests' own.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace mirsel::testutil {

using testsupport::EnvVar;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::scratchOwner;
using testsupport::writeFile;
using testsupport::writeScript;

// An X window id as the X tools take it.
inline std::string hexId(unsigned long id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", id);
  return buf;
}

// Runs a command line of our own (no outside data in it) and returns its standard output.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = ::pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

}  // namespace mirsel::testutil
