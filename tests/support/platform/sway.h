// A private headless sway for the Wayland input tests: it has a seat, server-side decorations,
// activation, idle inhibition, virtual keyboards (wtype) and data control (wl-clipboard). sway
// refuses to run as root, so it runs as nobody with a runtime folder of its own; root clients
// still connect. The environment points Wayland clients at it while the object lives.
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

struct PrivateSway {
  std::string runtime;
  std::optional<EnvVar> runtimeDir, waylandDisplay;
  pid_t pid = -1;

  PrivateSway() {
    char dir[] = "/tmp/mirsel-sway-XXXXXX";
    if (!::mkdtemp(dir)) return;
    runtime = dir;
    if (::chown(dir, 65534, 65534) != 0) return;
    ::chmod(dir, 0700);
    const std::string config = runtime + "/config";
    writeFile(config, "output HEADLESS-1 resolution 1280x800\n");
    ::chown(config.c_str(), 65534, 65534);
    std::vector<std::string> args = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env",
                                     "-i", "XDG_RUNTIME_DIR=" + runtime, "HOME=" + runtime,
                                     "PATH=/usr/bin:/bin", "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                     "WLR_RENDERER=pixman", "sway", "-c", config};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawnp(&pid, "setpriv", &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    for (int i = 0; i < 500 && pid > 0 && socket().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    runtimeDir.emplace("XDG_RUNTIME_DIR", runtime);
    waylandDisplay.emplace("WAYLAND_DISPLAY", socket());
  }
  // The socket sway made ("wayland-1" or so), empty until it is there.
  std::string socket() const {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(runtime, ec)) {
      std::string name = e.path().filename().string();
      if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos && e.is_socket()) return name;
    }
    return {};
  }
  bool running() const { return pid > 0 && !socket().empty(); }
  ~PrivateSway() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int st;
      ::waitpid(pid, &st, 0);
    }
    std::error_code ec;
    if (!runtime.empty()) std::filesystem::remove_all(runtime, ec);
  }
};

}  // namespace mirsel::testutil
