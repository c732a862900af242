// Helpers of the window tests: scratch folders, environment changes undone at the end of a test,
// stub programs and running tools.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace mirsel::testutil {

// The process that names the scratch folders: a death test's child process inherits it, so that
// parent and child see the same folders.
inline std::string scratchOwner() {
  const char* o = std::getenv("MIRSEL_PLATFORM_TEST_OWNER");
  if (o && *o) return o;
  std::string pid = std::to_string(::getpid());
  ::setenv("MIRSEL_PLATFORM_TEST_OWNER", pid.c_str(), 1);
  return pid;
}

// A fresh folder under the test scratch folder, removed at the end.
struct ScratchDir {
  std::filesystem::path path;
  explicit ScratchDir(const std::string& tag) {
    const char* base = std::getenv("MIRSEL_TEST_TMP");
    std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
    path = root / ("platform-" + tag + "-" + scratchOwner());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string str(const std::string& name = {}) const { return name.empty() ? path.string() : (path / name).string(); }
};

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
struct EnvVar {
  std::string name;
  std::optional<std::string> old;
  EnvVar(const std::string& n, std::optional<std::string> value) : name(n) {
    if (const char* v = std::getenv(n.c_str())) old = v;
    if (value) ::setenv(n.c_str(), value->c_str(), 1);
    else ::unsetenv(n.c_str());
  }
  ~EnvVar() {
    if (old) ::setenv(name.c_str(), old->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// An executable shell script.
inline void writeScript(const std::string& path, const std::string& body) {
  writeFile(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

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
