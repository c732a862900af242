// The machine console and its log file: every line the link sends and hears, and its own notes,
// kept in a pending list the application takes once a frame, and written with wall-clock times to
// "console.log" in the log folder by a writer thread of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirsel {

enum class ConsoleKind : uint8_t {
  received = 0,  // received from the controller
  sent = 1,      // written to the controller (lines and real-time bytes)
  note = 2,      // the link's own notes
  error = 3,     // errors, alarms, a lost connection
};

// The character that marks the kind in the log file: '<', '>', ' ', '!'; '?' past the table.
char consoleKindPrefix(ConsoleKind kind);

struct ConsoleEntry {
  ConsoleKind kind = ConsoleKind::note;
  std::string text;
  double time = 0;        // seconds of controllerClock
  bool filtered = false;  // a status report or a status request, which the console can hide
  bool operator==(const ConsoleEntry&) const = default;
};

ConsoleEntry newConsoleEntry(ConsoleKind kind, std::string text, double time, bool filtered);

// Appends an entry to the pending list (cut by its oldest 1000 entries when it holds 20000) and
// then queues the line for the log file. Called by the controller thread.
void consoleAdd(ConsoleKind kind, const std::string& text, bool filtered);

// Moves the pending entries out, leaving the list empty.
std::vector<ConsoleEntry> takeConsoleEntries();

// Whether entries are pending (a frame is due to show them).
bool hasConsoleEntries();

// One line queued for the log file.
struct LogLine {
  bool marker = false;  // the line starts a new log session: a fresh pair of files
  double time = 0;      // wall-clock seconds since the Unix epoch
  char prefix = ' ';
  std::string text;
};

// Points the log at `folder` with a limit of sizeMiB mebibytes (0 or less turns the log off).
void setConsoleLog(const std::string& folder, double sizeMiB);

// folder/"console.log".
std::string consoleLogPath(const std::string& folder);

// Queues a line with the current wall-clock time.
void logLine(char prefix, const std::string& text);

// Queues a line that starts a new log session ("Connecting to ..."): "console.1.log" is removed and
// "console.log" starts empty before the line is written.
void logSessionMarker(const std::string& text);

// Queues the line unless logging is off; the queue keeps at most 50000 lines, dropping the oldest
// 1000 at a time and counting them. The first queued line starts the writer thread.
void queueLogLine(LogLine line);

// The local date and time of wall-clock seconds t: "yyyy-MM-dd HH:mm:ss.mmm", the thousandths
// truncated.
std::string logTimestamp(double t);

// For tests: runs one round of the writer at once, so that every line queued before the call is in
// the file (or dropped, with logging off) when it returns, without waiting for the writer's cadence.
void flushConsoleLogForTests();

// For tests: while held, the writer thread takes nothing from the queue, so that a test can fill it
// past its limit; flushConsoleLogForTests still writes.
void holdConsoleLogWriterForTests(bool hold);

}  // namespace mirsel
