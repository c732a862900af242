// Test helpers: running reference tools (no shell), scratch files, and the fontTools oracle.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace mirsel::fonttest {

// Exit status of the program, or -1 when it could not be started; its standard output goes to out
// and its standard error to err.
inline int runTool(const std::vector<std::string>& args, std::string& out, std::string* err = nullptr) {
  int fds[2], efds[2];
  if (pipe(fds) != 0) return -1;
  if (pipe(efds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, efds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, efds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  close(efds[1]);
  if (rc != 0) {
    close(fds[0]);
    close(efds[0]);
    return -1;
  }
  out.clear();
  char buf[65536];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  std::string e;
  while ((n = read(efds[0], buf, sizeof buf)) > 0) e.append(buf, static_cast<size_t>(n));
  close(efds[0]);
  if (err) *err = e;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string tempPath(const std::string& name) {
  const char* dir = std::getenv("MIRSEL_TEST_TMP");
  std::string base = dir ? dir : "/tmp";
  return base + "/fonts-" + std::to_string(getpid()) + "-" + name;
}

inline std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool fileExists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The fontTools oracle script's JSON answer; an empty object when it failed (with the reason in err).
inline nlohmann::json oracle(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::vector<std::string> argv = {"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/font_oracle.py"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out, e;
  if (runTool(argv, out, &e) != 0) {
    if (err) *err = e;
    return nlohmann::json::object();
  }
  return nlohmann::json::parse(out);
}

}  // namespace mirsel::fonttest
