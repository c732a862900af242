#include "machine/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/fileio.h"
#include "machine/link.h"
#include "machine/linklock.h"

namespace mirsel {

namespace {

// The console list is cut well before a user interface that stopped taking entries could make it
// a memory problem, and a slow disk cannot make the log queue grow without end either.
constexpr size_t kConsoleLimit = 20000;
constexpr size_t kConsoleCut = 1000;
constexpr size_t kQueueLimit = 50000;
constexpr size_t kQueueCut = 1000;
constexpr auto kWriterCadence = std::chrono::milliseconds(150);

// Guarded by controllerLock().
std::vector<ConsoleEntry>& pendingConsole() {
  static std::vector<ConsoleEntry> list;
  return list;
}

// One round's take from the queue, with the settings as they were at that moment.
struct LogBatch {
  bool taken = false;  // false: the writer thread is held and leaves everything as it is
  std::vector<LogLine> lines;
  std::string folder;
  int64_t limit = 0;
  int64_t dropped = 0;
};

// The writer's own file; only the round in progress touches it.
struct LogFile {
  int fd = -1;
  std::string folder;  // where the open file lies
  int64_t size = 0;
  std::string buffer;  // the batch's text, written in one go
};

struct ConsoleLog {
  // The log lock and what it guards. Never taken while the controller lock is held.
  std::mutex lock;
  std::condition_variable wake;  // only to end the writer's sleep at shutdown
  std::string folder;
  int64_t limit = 0;
  std::vector<LogLine> queue;
  int64_t dropped = 0;
  bool started = false;
  bool held = false;
  bool quit = false;
  std::thread thread;

  // One round at a time: the thread's, or a test's run at once. Taken before the log lock.
  std::mutex roundLock;
  LogFile file;

  ~ConsoleLog() { stop(); }
  void stop();
};

ConsoleLog& consoleLog() {
  static ConsoleLog log;
  return log;
}

double wallClock() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool makeFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return !ec;
}

void closeLogFile(LogFile& f) {
  if (f.fd >= 0) ::close(f.fd);
  f.fd = -1;
  f.size = 0;
}

// A short or failed write loses log text and nothing else: the conversation with the machine goes
// on, so the error stops here.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

void flushLogBuffer(LogFile& f) {
  if (f.fd >= 0 && !f.buffer.empty()) {
    writeAll(f.fd, f.buffer);
    f.size += int64_t(f.buffer.size());
  }
  f.buffer.clear();
}

// Opens folder/"console.log" to go on where it ends; false when it cannot be opened.
bool openLogForAppend(LogFile& f, const std::string& folder) {
  if (!makeFolder(folder)) return false;
  const int fd =
      ::open(joinPath(folder, "console.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  f.fd = fd;
  f.size = int64_t(st.st_size);
  f.folder = folder;
  return true;
}

// A new session starts a fresh pair of files; a rotation by size keeps the half before as
// "console.1.log". On any failure no file is left open, and the next ordinary line tries to append
// to "console.log" again.
void rotateLog(LogFile& f, const std::string& folder, bool newSession) {
  closeLogFile(f);
  if (!makeFolder(folder)) return;
  const std::string current = joinPath(folder, "console.log");
  const std::string previous = joinPath(folder, "console.1.log");
  if (newSession) {
    if (::unlink(previous.c_str()) != 0 && errno != ENOENT) return;
  } else {
    if (::rename(current.c_str(), previous.c_str()) != 0 && errno != ENOENT) return;
  }
  const int fd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  f.fd = fd;
  f.size = 0;
  f.folder = folder;
}

void addTimedLine(std::string& buffer, double time, std::string_view middle, const std::string& text) {
  buffer += logTimestamp(time);
  buffer += middle;
  buffer += text;
  buffer += '\n';
}

// The queue swapped out under the log lock; a held writer thread takes nothing.
LogBatch takeLogBatch(ConsoleLog& log, bool byThread) {
  LogBatch b;
  std::lock_guard<std::mutex> g(log.lock);
  if (byThread && log.held) return b;
  b.taken = true;
  b.lines.swap(log.queue);
  b.folder = log.folder;
  b.limit = log.limit;
  b.dropped = std::exchange(log.dropped, 0);
  return b;
}

void writeLines(LogFile& f, const LogBatch& b) {
  f.buffer.clear();
  if (b.dropped > 0) {
    f.buffer += '(';
    f.buffer += std::to_string(b.dropped);
    f.buffer += " lines not written: the disk was too slow)\n";
  }
  const int64_t half = b.limit / 2;
  for (const LogLine& line : b.lines) {
    if (line.marker) {
      flushLogBuffer(f);
      rotateLog(f, b.folder, true);
      addTimedLine(f.buffer, line.time, "   ", line.text);
      continue;
    }
    if (f.fd >= 0 && f.folder != b.folder) closeLogFile(f);
    if (f.fd < 0 && !openLogForAppend(f, b.folder)) continue;
    const char middle[] = {' ', line.prefix, ' '};
    addTimedLine(f.buffer, line.time, std::string_view(middle, 3), line.text);
    if (int64_t(f.buffer.size()) + f.size >= half) {
      flushLogBuffer(f);
      rotateLog(f, b.folder, false);
    }
  }
  flushLogBuffer(f);
}

// One round of the writer: take the queue, then do all file work without the log lock.
void writeRound(ConsoleLog& log, bool byThread) {
  std::lock_guard<std::mutex> round(log.roundLock);
  LogBatch b = takeLogBatch(log, byThread);
  if (!b.taken) return;
  // Logging turned off closes the file at the next round even when nothing was queued since.
  if (b.limit <= 0 || b.folder.empty()) {
    closeLogFile(log.file);
    return;
  }
  if (b.lines.empty()) return;
  writeLines(log.file, b);
}

void consoleLogWriter(ConsoleLog& log) {
  for (;;) {
    bool quitting = false;
    {
      std::unique_lock<std::mutex> lk(log.lock);
      log.wake.wait_for(lk, kWriterCadence, [&] { return log.quit; });
      quitting = log.quit;
    }
    // The last round at shutdown writes what the final 150 ms queued.
    try {
      writeRound(log, !quitting);
    } catch (...) {
      // Out of memory for a batch: those lines are lost, the writer goes on.
    }
    if (quitting) return;
  }
}

void ConsoleLog::stop() {
  std::thread t;
  {
    std::lock_guard<std::mutex> g(lock);
    quit = true;
    t = std::move(thread);
  }
  wake.notify_all();
  if (t.joinable()) t.join();
  closeLogFile(file);
}

}  // namespace

char consoleKindPrefix(ConsoleKind kind) {
  static const char prefixes[] = {'<', '>', ' ', '!'};
  const auto n = static_cast<size_t>(kind);
  return n < std::size(prefixes) ? prefixes[n] : '?';
}

ConsoleEntry newConsoleEntry(ConsoleKind kind, std::string text, double time, bool filtered) {
  return ConsoleEntry{kind, std::move(text), time, filtered};
}

void consoleAdd(ConsoleKind kind, const std::string& text, bool filtered) {
  const double now = controllerClock();
  {
    std::lock_guard<std::mutex> g(controllerLock());
    std::vector<ConsoleEntry>& list = pendingConsole();
    if (list.size() >= kConsoleLimit) list.erase(list.begin(), list.begin() + kConsoleCut);
    list.push_back(newConsoleEntry(kind, text, now, filtered));
  }
  // The log lock is taken only after the controller lock is released.
  logLine(consoleKindPrefix(kind), text);
}

std::vector<ConsoleEntry> takeConsoleEntries() {
  std::lock_guard<std::mutex> g(controllerLock());
  return std::exchange(pendingConsole(), {});
}

bool hasConsoleEntries() {
  std::lock_guard<std::mutex> g(controllerLock());
  return !pendingConsole().empty();
}

void setConsoleLog(const std::string& folder, double sizeMiB) {
  const double bytes = std::max(sizeMiB, 0.0) * 1024 * 1024;
  // A limit past what a signed 64-bit size holds is as good as no limit at all; NaN turns it off.
  const int64_t limit = !(bytes >= 0) ? 0 : bytes >= 9e18 ? int64_t(9e18) : int64_t(bytes);
  ConsoleLog& log = consoleLog();
  std::lock_guard<std::mutex> g(log.lock);
  log.folder = folder;
  log.limit = limit;
}

std::string consoleLogPath(const std::string& folder) {
  return joinPath(folder, "console.log");
}

void logLine(char prefix, const std::string& text) {
  queueLogLine(LogLine{false, wallClock(), prefix, text});
}

void logSessionMarker(const std::string& text) {
  queueLogLine(LogLine{true, wallClock(), ' ', text});
}

void queueLogLine(LogLine line) {
  ConsoleLog& log = consoleLog();
  std::lock_guard<std::mutex> g(log.lock);
  if (log.limit <= 0) return;
  if (log.queue.size() >= kQueueLimit) {
    log.queue.erase(log.queue.begin(), log.queue.begin() + kQueueCut);
    log.dropped += int64_t(kQueueCut);
  }
  log.queue.push_back(std::move(line));
  if (!log.started && !log.quit) {
    try {
      log.thread = std::thread(consoleLogWriter, std::ref(log));
      log.started = true;
    } catch (const std::system_error&) {
      // No thread to be had now: the line waits in the queue and the next one tries again.
    }
  }
}

std::string logTimestamp(double t) {
  // Whole microseconds first: a wall-clock double near today's epoch is off by a fraction of a
  // microsecond, which must not turn ".005" into ".004" when the thousandths are cut.
  if (!(std::abs(t) < 9e12)) t = 0;
  const int64_t micros = std::llround(t * 1e6);
  int64_t secs = micros / 1000000;
  int64_t rest = micros % 1000000;
  if (rest < 0) {
    rest += 1000000;
    --secs;
  }
  const time_t whole = time_t(secs);
  struct tm local {};
  if (!::localtime_r(&whole, &local)) local = tm{};
  char out[64];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(rest / 1000));
  return out;
}

void flushConsoleLogForTests() {
  writeRound(consoleLog(), false);
}

void holdConsoleLogWriterForTests(bool hold) {
  ConsoleLog& log = consoleLog();
  std::lock_guard<std::mutex> g(log.lock);
  log.held = hold;
}

}  // namespace mirsel
