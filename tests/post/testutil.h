// Scratch folders and files for the post tests.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace mirsel::testutil {

// A fresh empty folder under the test scratch folder.
inline std::string scratchDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  const char* t = std::getenv("MIRSEL_TEST_TMP");
  std::string base = t ? t : std::filesystem::temp_directory_path().string();
  std::string dir =
      base + "/post-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

inline std::string readText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace mirsel::testutil
