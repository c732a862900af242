// Test data made at run time by the generator scripts in data/ (python3 and the sqlite3 program).
// The output is kept in MIRSEL_TEST_TMP under a name that changes with the script's text, so each
// test process (ctest runs every test in its own) reuses what the first one made.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace mirsel::testing {

inline std::string readFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline int runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder holding the output of data/<script>, made once.
inline std::string generatedData(const std::string& script) {
  namespace fs = std::filesystem;
  std::string src = std::string(MIRSEL_TEST_DATA) + "/" + script;
  std::string text = readFileBytes(src);
  const char* tmp = std::getenv("MIRSEL_TEST_TMP");
  fs::path root = tmp && *tmp ? fs::path(tmp) : fs::temp_directory_path();
  fs::create_directories(root);
  fs::path done = root / (script + "-" + std::to_string(std::hash<std::string>{}(text)));
  if (fs::exists(done / "manifest.txt")) return done.string();
  fs::path work = root / (script + "-work-" + std::to_string(getpid()));
  fs::remove_all(work);
  if (runProgram({"/usr/bin/python3", src, work.string()}) != 0)
    throw std::runtime_error("the generator " + script + " failed");
  std::error_code ec;
  fs::rename(work, done, ec);  // another process may have finished first; its copy is the same
  if (ec) fs::remove_all(work);
  return done.string();
}

}  // namespace mirsel::testing
