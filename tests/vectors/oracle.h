// What the vector tests share: reading the committed point fixtures, writing polylines for the
// python3-shapely scripts beside them, and running those scripts without a shell.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/types.h"

extern char** environ;

namespace mirsel::testing {

struct PointRun {
  std::string name;
  bool closed = false;
  Polyline points;
};

// data/fit_inputs.txt and files like it: name, closed flag, count, then x y pairs.
inline std::vector<PointRun> readPointRuns(const std::string& path) {
  std::vector<PointRun> runs;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    PointRun r;
    int closed = 0;
    size_t n = 0;
    if (!(f >> r.name >> closed >> n)) continue;
    r.closed = closed != 0;
    for (size_t k = 0; k < n; ++k) {
      Vec2 p;
      f >> p.x >> p.y;
      r.points.push_back(p);
    }
    runs.push_back(std::move(r));
  }
  return runs;
}

inline std::string numberText(double v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// One line: closed flag, count, x y pairs, in shortest round-trip form.
inline std::string polylineLine(const Polyline& pts, bool closed) {
  std::string s = std::string(closed ? "1 " : "0 ") + std::to_string(pts.size());
  for (Vec2 p : pts) s += " " + numberText(p.x) + " " + numberText(p.y);
  return s + "\n";
}

inline std::string scratchPath(const std::string& stem) {
  const char* dir = std::getenv("MIRSEL_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/vectors-" + std::to_string(getpid()) + "-" + stem;
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

// Exit status of the program, or -1 when it could not be started; what it prints goes to out.
inline int runTool(const std::vector<std::string>& args, std::string& out) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  out.clear();
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The numbers a script printed, one a line.
inline std::vector<double> readNumbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) {
    double x = 0;
    std::from_chars(tok.data(), tok.data() + tok.size(), x);
    v.push_back(x);
  }
  return v;
}

}  // namespace mirsel::testing
