/*
 * Keeps one running copy through a lock file holding a process id, and passes file names to that
 * copy through small request files. A request is written as ".part", published by renaming it to
 * ".open", and then becomes ".taking" when the receiver claims it or ".gone" when the sender
 * withdraws it. Each change of hands is a rename, so the two processes need no other signal
 * between them. The receiver has to call collectHandoffRequests within the sender's time-out.
 */
#include "state/instancelock.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/fileio.h"
#include "base/text.h"
#include "state/settings.h"

namespace fs = std::filesystem;

namespace mirsel {

namespace {

constexpr int kWaitStepMs = 25;
constexpr auto kStaleAge = std::chrono::seconds(60);

bool fileExists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Lines that start with neither word, such as the heading line, are skipped; of several tokens the
// last one counts.
HandoffRequest parseRequest(const std::string& text) {
  HandoffRequest r;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    if (line.substr(0, 5) == "file ")
      r.files.emplace_back(line.substr(5));
    else if (line.substr(0, 6) == "token ")
      r.token = std::string(line.substr(6));
    pos = end + 1;
  }
  return r;
}

}  // namespace

std::string instanceLockPath() {
  return (fs::path(configDir()) / "running.lock").string();
}

int32_t readLockPid(const std::string& lockPath) {
  try {
    std::string text = readFileBytes(lockPath);
    std::string_view t = trimSpace(text);
    int32_t pid = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), pid);
    // Trailing text makes the whole content invalid: "123" is accepted, "123x" gives 0.
    if (ec != std::errc() || ptr != t.data() + t.size()) return 0;
    return pid;
  } catch (const std::exception&) {
    return 0;
  }
}

bool processAlive(int32_t pid) {
  // With 0 or a negative number, kill would address process groups instead of one process.
  if (pid < 1) return false;
  // Signal 0 tests for the process without sending anything; EPERM means it exists but belongs to
  // someone else.
  return kill(pid, 0) == 0 || errno == EPERM;
}

bool otherInstanceAlive(const std::string& lockPath) {
  int32_t pid = readLockPid(lockPath);
  return pid > 0 && pid != getpid() && processAlive(pid);
}

void claimInstanceLock(const std::string& lockPath) {
  // Past this check, a lock left by a process that has ended is overwritten.
  if (otherInstanceAlive(lockPath)) return;
  try {
    fs::create_directories(fs::path(lockPath).parent_path());
    writeFileReplacing(lockPath, std::to_string(getpid()));
  } catch (const std::exception&) {
  }
}

void releaseInstanceLock(const std::string& lockPath) {
  if (readLockPid(lockPath) != getpid()) return;
  std::error_code ec;
  fs::remove(lockPath, ec);
}

std::string handedDir(const std::string& lockPath) {
  return (fs::path(lockPath).parent_path() / "handed").string();
}

bool handFilesOver(const std::string& lockPath, const std::vector<std::string>& files, const std::string& token,
                   int32_t timeoutMs) {
  int32_t pid = readLockPid(lockPath);
  if (pid < 1 || pid == getpid() || files.empty() || !processAlive(pid)) return false;
  int64_t ms = int64_t(wallClockSeconds() * 1000.0);
  std::string stem = (fs::path(handedDir(lockPath)) / (std::to_string(getpid()) + "-" + std::to_string(ms))).string();
  std::string content = "mirsel-handoff 1\n";
  if (!token.empty()) content += "token " + token + "\n";
  for (const std::string& f : files) content += "file " + f + "\n";
  std::string open = stem + ".open";
  try {
    fs::create_directories(handedDir(lockPath));
    writeFileReplacing(stem + ".part", content);
    fs::rename(stem + ".part", open);
  } catch (const std::exception&) {
    std::error_code ec;
    fs::remove(stem + ".part", ec);
    return false;
  }
  int32_t waited = 0;
  // With a time-out of 100 the loop sleeps up to four times 25 ms; with 0 it is skipped and the
  // request is withdrawn unless already taken.
  while (timeoutMs > 0 && fileExists(open)) {
    if (!processAlive(pid)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
    waited += kWaitStepMs;
    if (!fileExists(open) || waited >= timeoutMs) break;
  }
  if (!fileExists(open)) return true;
  // Exactly one of the two renames of ".open" succeeds: the receiver's or this withdrawal.
  std::error_code ec;
  fs::rename(open, stem + ".gone", ec);
  if (ec) return true;
  fs::remove(stem + ".gone", ec);
  return false;
}

std::vector<HandoffRequest> collectHandoffRequests(const std::string& lockPath) {
  std::vector<HandoffRequest> out;
  fs::path dir = handedDir(lockPath);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  std::vector<fs::path> candidates;
  auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (!it->is_regular_file(fe) || it->is_symlink(fe)) continue;
    std::string name = it->path().filename().string();
    if (name.ends_with(".open")) {
      candidates.push_back(it->path());
    } else if (name.ends_with(".part") || name.ends_with(".taking")) {
      auto modified = fs::last_write_time(it->path(), fe);
      if (!fe && now - modified > kStaleAge) fs::remove(it->path(), fe);
    }
  }
  // Taking starts after the folder has been listed, so these renames do not disturb the directory
  // iterator.
  for (const fs::path& open : candidates) {
    fs::path taking = open;
    taking.replace_extension(".taking");
    std::error_code re;
    fs::rename(open, taking, re);
    // Without a successful rename the request is not ours: the sender may have just withdrawn it.
    if (re) continue;
    try {
      HandoffRequest r = parseRequest(readFileBytes(taking.string()));
      if (!r.files.empty()) out.push_back(std::move(r));
    } catch (const std::exception&) {
    }
    // Runs after a failed read too, so a damaged request is tried once and not again.
    fs::remove(taking, re);
  }
  return out;
}

}  // namespace mirsel
