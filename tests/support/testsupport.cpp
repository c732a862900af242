#include "support/testsupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

extern char** environ;

namespace mirsel::testsupport {

namespace fs = std::filesystem;

int sweepRounds(int ci, int sweep) {
  const char* v = std::getenv("MIRSEL_SWEEP");
  return v != nullptr && *v != '\0' && std::string_view(v) != "0" ? std::max(ci, sweep) : ci;
}

std::string scratchFolder() {
  const char* dir = std::getenv("MIRSEL_TEST_TMP");
  return dir && *dir ? std::string(dir) : fs::temp_directory_path().string();
}

std::string scratchOwner() {
  const char* o = std::getenv("MIRSEL_TEST_OWNER");
  if (o && *o) return o;
  const std::string pid = std::to_string(::getpid());
  ::setenv("MIRSEL_TEST_OWNER", pid.c_str(), 1);
  return pid;
}

std::string scratchPath(const std::string& name) {
  return scratchFolder() + "/" + scratchOwner() + "-" + name;
}

std::string freshScratchPath(const std::string& stem) {
  static std::atomic<int> counter{0};
  return scratchFolder() + "/" + scratchOwner() + "-" + std::to_string(counter++) + "-" + stem;
}

ScratchDir::ScratchDir(const std::string& tag) : path(scratchPath(tag)) {
  fs::remove_all(path);
  fs::create_directories(path);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

std::string ScratchDir::str(const std::string& name) const {
  return name.empty() ? path.string() : (path / name).string();
}

EnvVar::EnvVar(const std::string& n, std::optional<std::string> value) : name(n) {
  if (const char* v = std::getenv(n.c_str())) old = v;
  if (value) ::setenv(n.c_str(), value->c_str(), 1);
  else ::unsetenv(n.c_str());
}

EnvVar::~EnvVar() {
  if (old) ::setenv(name.c_str(), old->c_str(), 1);
  else ::unsetenv(name.c_str());
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  return !f.fail();
}

void writeScript(const std::string& path, const std::string& body) {
  writeFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
}

std::string unhex(std::string_view hex) {
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  return out;
}

namespace {

// Reads both pipes as data comes, so that a tool filling one of them cannot stall on the other.
void collect(int outFd, std::string* out, int errFd, std::string* err) {
  struct pollfd fds[2];
  std::string* sinks[2] = {out, err};
  int open = 0;
  fds[0] = {outFd, POLLIN, 0};
  fds[1] = {errFd, POLLIN, 0};
  open = (outFd >= 0) + (errFd >= 0);
  char buf[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[k]->append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

int runTool(const std::vector<std::string>& args, std::string* out, std::string* err) {
  if (args.empty()) return -1;
  const bool merged = out && out == err;
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (out && ::pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  if (err && !merged && ::pipe2(errPipe, O_CLOEXEC) != 0) {
    if (out) {
      ::close(outPipe[0]);
      ::close(outPipe[1]);
    }
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out) posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  if (merged) posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
  else if (err) posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (outPipe[1] >= 0) ::close(outPipe[1]);
  if (errPipe[1] >= 0) ::close(errPipe[1]);
  if (out) out->clear();
  if (err && !merged) err->clear();
  if (rc != 0) {
    if (outPipe[0] >= 0) ::close(outPipe[0]);
    if (errPipe[0] >= 0) ::close(errPipe[0]);
    return -1;
  }
  collect(outPipe[0], out, errPipe[0], err);
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, double> askOracle(const std::string& script, const std::string& mode,
                                        const std::string& question, const std::string& stem) {
  const std::string path = freshScratchPath(stem);
  writeFile(path, question);
  std::string out;
  const int rc = runTool({"/usr/bin/python3", script, mode, path}, out);
  if (!std::getenv("MIRSEL_KEEP_ORACLE")) std::remove(path.c_str());
  std::map<std::string, double> answers;
  if (rc != 0) {
    ADD_FAILURE() << script << " " << mode << ":\n" << out;
    return answers;
  }
  std::istringstream in(out);
  std::string name;
  double v;
  while (in >> name >> v) answers[name] = v;
  return answers;
}

ChildRun runSelfAsChild(const std::string& filter, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 13) != "ASAN_OPTIONS=") env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  // The sanitizer keeps freed memory for a while and would count it as in use; its own guard
  // ends a child that runs away.
  env.push_back("ASAN_OPTIONS=quarantine_size_mb=8:hard_rss_limit_mb=3072:detect_leaks=0");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string filterArg = "--gtest_filter=" + filter;
  char* argv[] = {self.data(), filterArg.data(), nullptr};
  ChildRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid;
  int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return run;
  }
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  rusage usage{};
  wait4(pid, &run.status, 0, &usage);
  // Processor time rather than the clock on the wall, which other work on the machine stretches.
  auto secondsOf = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  run.seconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
  run.peakMiB = usage.ru_maxrss / 1024;
  run.exited = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
  size_t at = run.output.find("OUTCOME ");
  if (!run.exited || at == std::string::npos)
    run.outcome = "child failed (status " + std::to_string(run.status) + "): " + run.output.substr(0, 2000);
  else
    run.outcome = run.output.substr(at + 8, run.output.find('\n', at) - at - 8);
  return run;
}

void guardChildAddressSpace() {
#if !defined(__SANITIZE_ADDRESS__)
  rlimit guard{size_t{4} << 30, size_t{4} << 30};
  setrlimit(RLIMIT_AS, &guard);
#endif
}

void reportChildOutcome(const std::string& outcome) {
  std::string line = "OUTCOME " + outcome + "\n";
  fwrite(line.data(), 1, line.size(), stdout);
  fflush(stdout);
}

}  // namespace mirsel::testsupport
