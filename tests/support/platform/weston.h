// A private weston on its headless back end, with a runtime folder and socket of its own, for the
// Wayland window tests. The environment points Wayland clients at it while the object lives.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testutil.h"

extern char** environ;

namespace mirsel::testutil {

struct PrivateWeston {
  ScratchDir runtime{"weston"};
  std::optional<EnvVar> runtimeDir, waylandDisplay;
  pid_t pid = -1;
  std::string socket = "mirsel-test";

  // extra: further weston options such as "--scale=2" or "--shell=fullscreen-shell.so".
  explicit PrivateWeston(std::vector<std::string> extra = {}) {
    ::chmod(runtime.str().c_str(), 0700);
    runtimeDir.emplace("XDG_RUNTIME_DIR", runtime.str());
    waylandDisplay.emplace("WAYLAND_DISPLAY", socket);
    // The GL renderer (Mesa's llvmpipe, surfaceless): the pixman one leaves EGL windows blank.
    std::vector<std::string> args = {"weston", "--backend=headless-backend.so", "--socket=" + socket,
                                     "--use-gl", "--idle-time=0", "--width=1600", "--height=1000",
                                     "--no-config"};
    for (auto& e : extra) args.push_back(e);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string log = runtime.str("weston.log");
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (::posix_spawnp(&pid, "weston", &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    // Ready once the socket exists and its lock is taken (5 s at most).
    for (int i = 0; i < 500 && pid > 0; ++i) {
      if (std::filesystem::exists(runtime.str(socket))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  bool running() const { return pid > 0 && std::filesystem::exists(runtime.str(socket)); }
  void stop() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int st;
      ::waitpid(pid, &st, 0);
      pid = -1;
    }
  }
  ~PrivateWeston() { stop(); }
};

}  // namespace mirsel::testutil
