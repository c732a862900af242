/*
 * Keeps a report ready in memory so that a fatal signal can be recorded with plain system calls,
 * and writes a full report for an escaped error. installCrashHandler must run first: it fills the
 * shared HandlerState, publishes the first head and registers the signals. After that
 * prepareCrashHead rebuilds the head, called through uiActionListener or by setCrashContext.
 * onCrashSignal and onUnhandledError aim at the same file, and the written flag lets only the
 * first of them write it.
 */
#include "services/crashhandler.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "base/machineid.h"
#include "base/fileio.h"
#include "base/text.h"
#include "document/mirselfile.h"
#include "services/contextcapture.h"
#include "services/reportfiles.h"
#include "services/reportscrub.h"
#include "state/settings.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

using namespace std::string_view_literals;

// The handler's signals, with the texts it writes; all plain ASCII that JSON needs not escape.
struct CrashSignalText {
  int signal;
  std::string_view name;
  std::string_view description;
};
// Drives both the registration in installCrashHandler and the lookup of the texts, so a signal
// added here is covered in both places.
constexpr CrashSignalText kCrashSignals[] = {
    {SIGSEGV, "SIGSEGV", "Illegal storage access (attempt to read from nil?)"},
    {SIGABRT, "SIGABRT", "Abnormal termination"},
    {SIGFPE, "SIGFPE", "Arithmetic error"},
    {SIGILL, "SIGILL", "Illegal operation"},
};
constexpr CrashSignalText kOtherSignal = {0, "SIGNAL", "Unknown signal"};

const CrashSignalText& crashSignalText(int signal) {
  for (const CrashSignalText& s : kCrashSignals)
    if (s.signal == signal) return s;
  return kOtherSignal;
}

// Everything the signal handler reads is here, prepared on the main thread. The head is built into
// whichever of the two buffers is not published, then published by one atomic store; a buffer is
// never freed. Once a handler has taken the written flag no rebuild starts, so the buffer it
// writes out is never the one being rebuilt.
struct CrashHead {
  std::string text;
};
struct HandlerState {
  std::string folder;
  std::string filePath;
  char filePathZ[4096] = {};  // the file path for open(); empty when too long
  double startTime = 0;
  CrashReport base;
  ContextPairs context;
  CrashHead heads[2];
  std::atomic<CrashHead*> published{nullptr};
  // The value of uiActionCount when the head was last built; setCrashContext compares it to skip
  // needless rebuilds.
  int32_t headTrailCount = 0;
  std::atomic<bool> written{false};
};
static_assert(std::atomic<CrashHead*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

HandlerState& handlerState() {
  static HandlerState* state = new HandlerState();  // lives until the process ends, signals included
  return *state;
}

std::string environmentText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// "/home/me//" becomes "/home/me", and a home of "/" becomes empty.
std::string homeWithoutTrailingSlashes() {
  std::string home = environmentText("HOME");
  while (!home.empty() && (home.back() == '/' || home.back() == '\\')) home.pop_back();
  return home;
}

// Writes all of the bytes, going on after short writes and interruptions. Signal-safe.
void writeFully(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      // An interrupted write is tried again from the same place; another error ends the writing
      // quietly, as a signal handler has nobody to tell.
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}
void writeText(int fd, std::string_view text) { writeFully(fd, text.data(), text.size()); }

}  // namespace

const std::string& crashReportsFolder() { return handlerState().folder; }
const std::string& crashFilePath() { return handlerState().filePath; }
double crashHandlerStartTime() { return handlerState().startTime; }
CrashReport& baseReport() { return handlerState().base; }
const ContextPairs& currentContext() { return handlerState().context; }

std::string crashReportPath(const std::string& folder, long long number) {
  return (std::filesystem::path(folder) / ("crash-" + std::to_string(number) + ".json")).string();
}

std::string osDescriptionFrom(const std::string& osReleasePath, const std::string& kernelReleasePath) {
  try {
    std::string name = "Linux";
    std::error_code ec;
    if (std::filesystem::exists(osReleasePath, ec)) {
      const std::string text = readFileBytes(osReleasePath);
      for (std::string_view line : splitText(text, '\n')) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.starts_with("PRETTY_NAME=")) continue;
        std::string_view value = line.substr(12);
        while (!value.empty() && (value.front() == '"' || value.front() == '\'')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.remove_suffix(1);
        // The loop does not stop at a match, so the last PRETTY_NAME line wins.
        name = std::string(value);
      }
    }
    std::string kernel;
    if (std::filesystem::exists(kernelReleasePath, ec))
      kernel = std::string(trimSpace(readFileBytes(kernelReleasePath)));
    return kernel.empty() ? name : name + " (" + kernel + ")";
  } catch (const std::exception&) {
    return "linux";
  }
}

std::string osDescription() { return osDescriptionFrom("/etc/os-release", "/proc/sys/kernel/osrelease"); }

void installCrashHandler(const std::string& configFolder, const std::string& appVersion) {
  HandlerState& s = handlerState();
  s.folder = (std::filesystem::path(configFolder) / "crash-reports").string();
  s.startTime = wallClockSeconds();
  s.filePath = crashReportPath(s.folder, ::getpid());
  // The size must stay below the buffer's so that the terminating zero fits. A longer path leaves
  // the buffer empty, and onCrashSignal then writes no file.
  if (s.filePath.size() < sizeof s.filePathZ) std::memcpy(s.filePathZ, s.filePath.c_str(), s.filePath.size() + 1);
  PrivacyNames& names = privacyNames();
  names.home = homeWithoutTrailingSlashes();
  names.user = std::getenv("USERNAME") ? environmentText("USERNAME") : environmentText("USER");
  names.computer = hostName();
  CrashReport base;
  base.id = newReportId();
  base.appVersion = appVersion;
  base.os = "linux";
  base.osVersion = osDescription();
  base.arch = "i386";
  base.started = nowTimeText();
  s.base = std::move(base);
  std::error_code ec;
  std::filesystem::create_directories(s.folder, ec);
  // The first head is published before the signals are registered below, so the handler has one to
  // write from the start.
  prepareCrashHead();
  uiActionListener = prepareCrashHead;
  for (const CrashSignalText& sig : kCrashSignals) std::signal(sig.signal, onCrashSignal);
}

void prepareCrashHead() {
  HandlerState& s = handlerState();
  // Does nothing before installation, or once a report on the end of this run has been started.
  if (s.folder.empty() || s.written.load()) return;
  CrashReport head = s.base;
  head.trail = uiTrail;
  head.context = s.context;
  std::string text = crashReportCompactText(scrubReport(head));
  text.pop_back();  // the closing brace: the signal's members follow
  CrashHead* current = s.published.load();
  // The first build finds nothing published and uses heads[0]; later ones alternate, so the
  // published text stays whole while the other is filled.
  CrashHead* next = current == &s.heads[0] ? &s.heads[1] : &s.heads[0];
  next->text = std::move(text);
  s.published.store(next);
  s.headTrailCount = uiActionCount;
}

void setCrashContext(ContextPairs pairs) {
  HandlerState& s = handlerState();
  if (pairs == s.context && s.headTrailCount == uiActionCount) return;
  // Stored even when prepareCrashHead then returns early, since buildReport reads the context from
  // here.
  s.context = std::move(pairs);
  prepareCrashHead();
}

std::string crashHeadText() {
  const CrashHead* head = handlerState().published.load();
  return head ? head->text : std::string();
}

// Runs in signal context, so it keeps to open, write, close, signal and raise on memory prepared
// beforehand; code that allocates or locks could hang here. For SIGFPE the members added to the
// head are "kind":"signal","error_type":"SIGFPE","message":"Arithmetic error", and then the
// closing brace.
void onCrashSignal(int signal) {
  HandlerState& s = handlerState();
  const CrashSignalText& sig = crashSignalText(signal);
  const CrashHead* head = s.published.load();
  // The exchange stands last so that the flag is taken only when there is a head and a path to
  // write with.
  if (head && !head->text.empty() && s.filePathZ[0] != '\0' && !s.written.exchange(true)) {
    head = s.published.load();  // the newest head; no rebuild starts from here on
    const int fd = ::open(s.filePathZ, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      writeFully(fd, head->text.data(), head->text.size());
      writeText(fd, ",\"kind\":\"signal\",\"error_type\":\""sv);
      writeText(fd, sig.name);
      writeText(fd, "\",\"message\":\""sv);
      writeText(fd, sig.description);
      writeText(fd, "\"}\n"sv);
      ::close(fd);
    }
  }
  writeText(2, "Mirsel: "sv);
  writeText(2, sig.name);
  writeText(2, ": "sv);
  writeText(2, sig.description);
  writeText(2, "\n"sv);
  // With the default action back in place, raising the signal again ends the process by that
  // signal instead of entering this function once more.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void onUnhandledError(std::exception_ptr error) {
  HandlerState& s = handlerState();
  // Here too the flag is taken last, so a null error does not use it up. Once it is taken, an
  // abort that follows finds it set and leaves this report in the file instead of overwriting it.
  if (s.folder.empty() || !error || s.written.exchange(true)) return;
  try {
    std::string type, message;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      type = errorTypeName(e);
      message = e.what();
    } catch (...) {
      type = "Error";
      message = "unknown error";
    }
    // The kind is not "caught", so buildReport keeps the base identifier, the one that the
    // prebuilt head starts from as well.
    writeReportFile(s.filePath, buildReport("exception", type, message, ""));
  } catch (...) {
    // The last-chance path must reach its exit whatever happens here.
  }
}

}  // namespace mirsel
