// The real program in an unattended mode under its own Xvfb, with preferences that already hold
// the software renderer's notice and the accepted agreement; the files of a folder in the order
// they were written.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/app/apprun.h"
#include "support/platform/xserver.h"
#include "support/testsupport.h"

namespace mirsel::apptest {

struct DemoRun {
  testutil::PrivateXvfb server{"1600x1000x24"};
  testsupport::ScratchDir dir;
  ProgramEnv env;
  explicit DemoRun(const std::string& name) : dir(name), env(makeEnv(dir.str(), server.display)) {
    writeStartSettings(env);
  }
};

inline std::vector<std::string> filesByTime(const std::string& folder) {
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    files.emplace_back(e.last_write_time(), e.path().filename().string());
  std::sort(files.begin(), files.end());
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.second);
  return names;
}

}  // namespace mirsel::apptest
