// Scratch library folders and clip files made for the clipart tests.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "base/jsontree.h"
#include "document/mirselfile.h"
#include "support/testsupport.h"

namespace mirsel::cliptest {

// A fresh, empty folder in the scratch area.
inline std::string freshFolder(const std::string& stem) {
  std::string dir = testsupport::freshScratchPath(stem);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline Json clipJson(const std::string& name) {
  Json j = Json::object();
  j["format"] = "mirselclip";
  j["version"] = 1;
  j["kind"] = "vectors";
  j["name"] = name;
  j["description"] = "";
  j["tags"] = Json::array();
  j["width"] = 10;
  j["height"] = 20;
  j["objects"] = Json::array();
  j["created"] = "2026-01-02";
  return j;
}

inline void writeClip(const std::string& path, const Json& json, const std::string& png = "PNGBYTES") {
  saveMirselFile(path, "clip", json, png, {}, {}, {});
}

// Runs work while files may grow to at most limit bytes, as on a disk that fills up part way.
template <class Work>
void withFileSizeLimit(rlim_t limit, Work work) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &small);
  work();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
}

}  // namespace mirsel::cliptest
