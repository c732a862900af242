// Runs the reference tools of the rasteriser tests: the Python oracles beside the tests and
// programs such as pngcheck, with an argument list and no shell.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace mirsel {

// The exit status of the program (args[0] an absolute path), -1 when it could not run. With
// quiet, its standard output goes to /dev/null.
inline int runProgram(std::vector<std::string> args, bool quiet = false) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline int runOracle(std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/raster_oracle.py"});
  return runProgram(std::move(args));
}

inline std::string rasterTmpPath(const std::string& name) {
  const char* dir = std::getenv("MIRSEL_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/raster-" + std::to_string(getpid()) + "-" + name;
}

inline std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeWholeFile(const std::string& path, const void* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace mirsel
