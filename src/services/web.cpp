#include "services/web.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "base/spawn.h"
#include "base/text.h"

#ifndef MIRSEL_SERVICE_BASE_ADDRESS
#define MIRSEL_SERVICE_BASE_ADDRESS "https://mirsel.invalid"
#endif

namespace mirsel {

namespace {

constexpr const char* kDownloadTooLarge = "the download was larger than expected, so it was stopped";
constexpr const char* kAnswerTooLarge = "the answer was larger than expected, so it was stopped";
constexpr const char* kRequestStopped = "the request was stopped";
// curl's own messages on a download: a few lines at most; more is kept from growing without bound.
constexpr size_t kDownloadOutputCap = 64 * 1024;
// curl's exit code when "--max-filesize" stopped the transfer.
constexpr int kCurlFileTooLarge = 63;

std::string envValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool isExecutableRegular(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// What curl left when it ended, or why it did not get there.
struct CurlRun {
  bool started = false;
  int exitCode = -1;
  std::string output;
  std::string error;  // a failure of our own: the text for the user
};

// What a run watches while it waits.
struct CurlLimits {
  size_t outputCap = kDownloadOutputCap;
  bool failPastOutputCap = false;  // a POST answer past its cap ends the run
  std::string watchedFile;         // a download's file, stopped past fileCap
  int64_t fileCap = 0;
  const std::atomic<bool>* stop = nullptr;
};

int64_t fileSizeNow(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// SIGPIPE held back on this thread while it writes to curl, so that a curl that has already ended
// gives EPIPE instead of ending the program; a SIGPIPE this write raised is taken off the queue.
struct PipeSignalGuard {
  sigset_t old{};
  bool wasPending = false;
  PipeSignalGuard() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    wasPending = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalGuard() {
    if (!wasPending) {
      sigset_t pipeOnly;
      sigemptyset(&pipeOnly);
      sigaddset(&pipeOnly, SIGPIPE);
      const timespec none{0, 0};
      while (sigtimedwait(&pipeOnly, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  PipeSignalGuard(const PipeSignalGuard&) = delete;
  PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;
};

// Runs curl with the arguments, feeds it input (when given) while reading everything it prints,
// then reaps it. The watch ends it early (killed and reaped) on the stop flag, on a download past
// its size, or on output past its cap.
CurlRun runCurl(const std::string& curl, std::vector<std::string> args, const std::string_view* input,
                const CurlLimits& limits) {
  CurlRun run;
  PipeSignalGuard pipeGuard;
  pid_t pid = -1;
  int readFd = -1, writeFd = -1;
  args.insert(args.begin(), "curl");
  const int rc = spawnPiped(curl, args, nullptr, pid, readFd, input ? &writeFd : nullptr);
  if (rc != 0) {
    run.error = "curl could not be started: " + std::system_category().message(rc);
    return run;
  }
  run.started = true;
  if (writeFd >= 0) ::fcntl(writeFd, F_SETFL, ::fcntl(writeFd, F_GETFL) | O_NONBLOCK);
  size_t written = 0;
  if (input && input->empty()) {
    ::close(writeFd);
    writeFd = -1;
  }
  bool kill = false;
  char buffer[65536];
  while (readFd >= 0 && !kill) {
    pollfd fds[2] = {{readFd, POLLIN, 0}, {writeFd, POLLOUT, 0}};
    const int n = ::poll(fds, writeFd >= 0 ? 2 : 1, 50);
    if (n < 0 && errno != EINTR) {
      run.error = std::string("curl's output could not be read: ") + std::strerror(errno);
      kill = true;
      break;
    }
    if (writeFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t w = ::write(writeFd, input->data() + written, input->size() - written);
      if (w > 0) written += size_t(w);
      if (w < 0 && errno != EAGAIN && errno != EINTR) {
        run.error = std::string("the request could not be given to curl: ") + std::strerror(errno);
        kill = true;
        break;
      }
      if (written == input->size()) {
        ::close(writeFd);
        writeFd = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t r = ::read(readFd, buffer, sizeof buffer);
      if (r == 0) {
        ::close(readFd);
        readFd = -1;
      } else if (r < 0 && errno != EINTR && errno != EAGAIN) {
        run.error = std::string("curl's output could not be read: ") + std::strerror(errno);
        kill = true;
      } else if (r > 0) {
        const size_t room = limits.outputCap > run.output.size() ? limits.outputCap - run.output.size() : 0;
        if (size_t(r) > room && limits.failPastOutputCap) {
          run.error = kAnswerTooLarge;
          kill = true;
        }
        run.output.append(buffer, std::min(size_t(r), room));
      }
    }
    if (limits.stop && limits.stop->load()) {
      run.error = kRequestStopped;
      kill = true;
    }
    if (!limits.watchedFile.empty() && fileSizeNow(limits.watchedFile) > limits.fileCap) {
      run.error = kDownloadTooLarge;
      kill = true;
    }
  }
  // curl ended its output before it took the whole request: the request was not made as asked.
  if (!kill && writeFd >= 0 && input && written < input->size())
    run.error = std::string("the request could not be given to curl: ") + std::strerror(EPIPE);
  if (kill) ::kill(pid, SIGKILL);
  if (readFd >= 0) ::close(readFd);
  if (writeFd >= 0) ::close(writeFd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitCode = exitCodeOf(status);
  return run;
}

// A status text read as a whole integer; 0 when it is not one.
int32_t statusFrom(std::string_view text) {
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() ? v : 0;
}

HttpResult failed(std::string text) {
  return HttpResult{false, 0, std::move(text)};
}

std::string exitedText(int code) {
  return "curl exited with code " + std::to_string(code);
}

void removeQuietly(const std::string& path) {
  ::unlink(path.c_str());
}

// The header lines in a file of the owner's alone, under a name nobody can guess ahead (another
// user's link at a known name would otherwise receive them). "" and the reason when it failed.
std::string writeHeadersFile(const std::vector<std::string>& lines, std::string& error) {
  std::string path = webTempFolder() + "/mirsel-headers-" + std::to_string(::getpid()) + "-XXXXXX.txt";
  const int fd = ::mkstemps(path.data(), 4);
  if (fd < 0) {
    error = "the request's headers could not be written: " + std::string(std::strerror(errno));
    return {};
  }
  ::fchmod(fd, 0600);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      error = "the request's headers could not be written: " + std::string(std::strerror(errno));
      ::close(fd);
      removeQuietly(path);
      return {};
    }
    done += size_t(w);
  }
  if (::close(fd) != 0) {
    error = "the request's headers could not be written: " + std::string(std::strerror(errno));
    removeQuietly(path);
    return {};
  }
  return path;
}

}  // namespace

std::string webTempFolder() {
  for (const char* name : {"TMPDIR", "TEMP", "TMP", "TEMPDIR"})
    if (std::string v = envValue(name); !v.empty()) return v;
  return "/tmp";
}

HttpsAddress splitHttpsUrl(std::string_view url) {
  constexpr std::string_view prefix = "https://";
  if (url.substr(0, prefix.size()) != prefix) return {};
  const std::string_view rest = url.substr(prefix.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return {std::string(rest), "/", true};
  return {std::string(rest.substr(0, slash)), std::string(rest.substr(slash)), true};
}

std::string findCurl() {
  const char* p = std::getenv("PATH");
  const std::string path = p ? p : "/usr/local/bin:/usr/bin:/bin";
  for (std::string_view entry : splitText(path, ':')) {
    std::string folder(entry);
    if (folder == "~" || folder.starts_with("~/")) folder = envValue("HOME") + folder.substr(1);
    if (folder.empty() || folder[0] != '/') continue;
    const std::string full = folder + "/curl";
    if (isExecutableRegular(full)) return full;
  }
  return {};
}

HttpResult httpDownload(const std::string& url, const std::string& outFile, int64_t limitBytes,
                        const std::atomic<bool>* stop) {
  if (!splitHttpsUrl(url).ok) return failed("Not an https:// address: " + url);
  const std::string curl = findCurl();
  if (curl.empty()) return failed("The curl command is not installed, so Mirsel cannot download the update.");
  if (limitBytes <= 0) limitBytes = kDownloadLimitBytes;
  // "=https" keeps a redirect from taking the download to plain http; the size is both told to
  // curl and watched on the file, since curl lets an answer without a length run past it.
  std::vector<std::string> args = {"-sS", "-L", "--proto-redir", "=https", "--max-filesize",
                                   std::to_string(limitBytes), "--max-time", "1800", "-A", "Mirsel", "-o",
                                   outFile, "-w", "%{http_code}", url};
  CurlLimits limits;
  limits.watchedFile = outFile;
  limits.fileCap = limitBytes;
  limits.stop = stop;
  CurlRun run;
  try {
    run = runCurl(curl, std::move(args), nullptr, limits);
  } catch (const std::exception& e) {
    run.error = e.what();
  }
  if (!run.error.empty()) {
    removeQuietly(outFile);
    return failed(run.error);
  }
  const std::string_view out = trimSpace(run.output);
  const std::string_view statusText = out.size() < 3 ? out : out.substr(out.size() - 3);
  const int32_t status = statusFrom(statusText);
  if (run.exitCode != 0 || status == 0) {
    removeQuietly(outFile);
    if (run.exitCode == kCurlFileTooLarge) return failed(kDownloadTooLarge);
    if (out.size() < 4) return failed(exitedText(run.exitCode));
    const std::string_view message = trimSpace(out.substr(0, out.size() - 3));
    return failed(message.empty() ? exitedText(run.exitCode) : std::string(message));
  }
  // The last bytes may have come after the last look at the file.
  if (fileSizeNow(outFile) > limitBytes) {
    removeQuietly(outFile);
    return failed(kDownloadTooLarge);
  }
  if (status != 200) removeQuietly(outFile);
  return HttpResult{true, status, {}};
}

HttpResult httpPost(const std::string& url, std::string_view body, const std::string& contentType, int64_t timeoutMs,
                    const std::vector<std::string>& extraHeaders, const std::atomic<bool>* stop) {
  if (!splitHttpsUrl(url).ok) return failed("Not an https:// address: " + url);
  const std::string curl = findCurl();
  if (curl.empty()) return failed("The curl command is not installed, so Mirsel could not make the request.");
  std::string headersFile;
  if (!extraHeaders.empty()) {
    std::string error;
    headersFile = writeHeadersFile(extraHeaders, error);
    if (headersFile.empty()) return failed(error);
  }
  const int64_t seconds = timeoutMs < 2000 ? 1 : timeoutMs / 1000;
  std::vector<std::string> args = {"-sS",  "--max-time", std::to_string(seconds), "-X", "POST", "-H",
                                   "Content-Type: " + contentType, "-H", "Accept: application/json"};
  if (!headersFile.empty()) {
    args.push_back("-H");
    args.push_back("@" + headersFile);
  }
  for (const char* a : {"-A", "Mirsel", "--data-binary", "@-", "-w", "\n%{http_code}"}) args.push_back(a);
  args.push_back(url);
  CurlLimits limits;
  // The answer, the line feed and the status.
  limits.outputCap = size_t(kPostAnswerLimitBytes) + 16;
  limits.failPastOutputCap = true;
  limits.stop = stop;
  CurlRun run;
  try {
    run = runCurl(curl, std::move(args), &body, limits);
  } catch (const std::exception& e) {
    run.error = e.what();
  }
  if (!headersFile.empty()) removeQuietly(headersFile);
  if (!run.error.empty()) return failed(run.error);
  const size_t lf = run.output.rfind('\n');
  const std::string_view statusText =
      lf == std::string::npos ? std::string_view() : trimSpace(std::string_view(run.output).substr(lf + 1));
  const int32_t status = statusFrom(statusText);
  const std::string_view answer =
      lf == std::string::npos ? std::string_view(run.output) : std::string_view(run.output).substr(0, lf);
  if (run.exitCode != 0 || status == 0) {
    const std::string_view message = trimSpace(answer);
    return failed(message.empty() ? exitedText(run.exitCode) : std::string(message));
  }
  if (int64_t(answer.size()) > kPostAnswerLimitBytes) return failed(kAnswerTooLarge);
  return HttpResult{true, status, std::string(answer)};
}

std::string serviceBaseAddress() {
  return MIRSEL_SERVICE_BASE_ADDRESS;
}

std::string serviceHost() {
  return splitHttpsUrl(serviceBaseAddress()).host;
}

}  // namespace mirsel
