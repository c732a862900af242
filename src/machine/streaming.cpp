// The sending half of the controller thread: character counting, matching answers to lines, jogs,
// the job's states, and giving up lines and jogs the controller silently lost.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "base/text.h"
#include "machine/console.h"
#include "machine/controller_internal.h"
#include "machine/protocol.h"

namespace mirsel {

namespace {

// A G-code word: a letter not preceded by a letter, and its number.
struct Word {
  char letter;
  double value;
};

template <typename F>
void forEachWord(std::string_view s, F&& f) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c < 'A' || c > 'Z') continue;
    if (i > 0 && std::isalpha(static_cast<unsigned char>(s[i - 1]))) continue;
    size_t j = i + 1;
    while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '+' || s[j] == '-' || s[j] == '.'))
      ++j;
    if (j == i + 1) continue;
    std::string_view num = s.substr(i + 1, j - i - 1);
    if (!num.empty() && num[0] == '+') num.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    if (r.ec == std::errc() && r.ptr == num.data() + num.size()) f(Word{c, v});
    i = j - 1;
  }
}

bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }

std::string oneDecimal(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
  return std::string(buf, r.ptr);
}

bool isRealtimeByte(unsigned char c) { return c == rtStatusQuery || c == rtFeedHold || c == rtCycleStart || c == rtSoftReset || c >= 0x80; }

}  // namespace

std::string withoutRealtimeBytes(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line)
    if (!isRealtimeByte(static_cast<unsigned char>(c))) out += c;
  return out;
}

bool isPauseMarker(std::string_view line) { return !line.empty() && line[0] == '\x01'; }

LineKind lineKind(std::string_view text) {
  if (text == "$$") return LineKind::settings;
  if (text == "$ES" || text == "$EG") return LineKind::settingInfo;
  if (text == "$#") return LineKind::offsets;
  if (text == "$G") return LineKind::parserState;
  if (text == "$I") return LineKind::info;
  if (text.starts_with("$J=")) return LineKind::jog;
  return LineKind::other;
}

bool writesNonVolatile(std::string_view line) {
  const std::string s = upperText(trimSpace(line));
  if (s.starts_with("$")) return !s.starts_with("$J=") && s.find('=') != std::string::npos;
  bool g10 = false, writes = false;
  long l = -1;
  forEachWord(s, [&](Word w) {
    if (w.letter == 'G' && (near(w.value, 28.1) || near(w.value, 30.1))) writes = true;
    if (w.letter == 'G' && near(w.value, 10)) g10 = true;
    if (w.letter == 'L') l = std::lround(w.value);
  });
  return writes || (g10 && (l == 2 || l == 20));
}

// Whether test holds at some character of the line outside its comments: parentheses (nested as
// far as they go) and everything after a semicolon.
template <class Test>
bool anyCodeChar(std::string_view s, Test test) {
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ';') break;
    if (c == '(') {
      ++depth;
      continue;
    }
    if (c == ')') {
      if (depth > 0) --depth;
      continue;
    }
    if (depth == 0 && test(i)) return true;
  }
  return false;
}

bool isToolChangeLine(std::string_view line) {
  const std::string s = upperText(line);
  return anyCodeChar(s, [&](size_t i) {
    if (s[i] != 'M') return false;
    size_t j = i + 1;
    while (j < s.size() && s[j] == ' ') ++j;
    while (j < s.size() && s[j] == '0') ++j;
    if (j >= s.size() || s[j] != '6') return false;
    const char after = j + 1 < s.size() ? s[j + 1] : '\0';
    return !std::isdigit(static_cast<unsigned char>(after)) && after != '.';
  });
}

bool hasAxisWord(std::string_view line) {
  return anyCodeChar(line, [&](size_t i) {
    const char u = upperAscii(line[i]);
    if (u != 'A' && u != 'B' && u != 'C' && u != 'X' && u != 'Y' && u != 'Z') return false;
    if (i + 1 >= line.size()) return false;
    const char n = line[i + 1];
    return std::isdigit(static_cast<unsigned char>(n)) || n == ' ' || n == '+' || n == '-' || n == '.';
  });
}

double lostLineGrace(std::string_view line) {
  const std::string s = upperText(stripComments(line));
  double grace = 10;
  bool dwell = false;
  double p = 0;
  forEachWord(s, [&](Word w) {
    if (w.letter == 'M' && (std::lround(w.value) == 3 || std::lround(w.value) == 4)) grace = 30;
    if (w.letter == 'G' && near(w.value, 4)) dwell = true;
    if (w.letter == 'P') p = w.value;
  });
  if (dwell && p > 0) grace += p;
  return grace;
}

// ---- character counting ----

int32_t LinkThread::bufferSize() const {
  if (conn.rxBuffer > 0) return conn.rxBuffer;
  return live.firmware == FirmwareKind::grblHal ? 1024 : 128;
}

bool LinkThread::fitsReceiveBuffer(size_t length) const {
  return static_cast<int64_t>(bytesInFlight) + static_cast<int64_t>(length) + 1 <= bufferSize();
}

bool LinkThread::nonVolatileWriteInFlight() const {
  if (live.firmware == FirmwareKind::grblHal) return false;
  return std::any_of(inFlight.begin(), inFlight.end(), [](const SentLine& l) { return writesNonVolatile(l.text); });
}

bool LinkThread::sendLine(const std::string& text, LineKind kind, int32_t jobIndex) {
  const std::string written = withoutRealtimeBytes(text);
  if (written.size() != text.size() && !realtimeNoted) {
    realtimeNoted = true;
    consoleAdd(ConsoleKind::note,
               "Characters the controller would take as commands (?, !, ~ and bytes from 0x80) were left out of: " +
                   written,
               false);
  }
  port->write(written + "\n");
  SentLine l;
  l.text = written;
  l.bytes = static_cast<int32_t>(written.size()) + 1;
  l.kind = kind;
  l.jobIndex = jobIndex;
  l.sentAt = now();
  l.seq = nextSeq++;
  bytesInFlight += l.bytes;
  inFlight.push_back(std::move(l));
  consoleAdd(ConsoleKind::sent, written, false);
  return true;
}

void LinkThread::clearInFlight() {
  inFlight.clear();
  bytesInFlight = 0;
}

// Grbl stops taking serial input while it writes its non-volatile memory: such a line goes out
// only into an empty buffer, and nothing follows it until it is answered.
bool LinkThread::mustWaitToWriteAlone(const std::string& line) const {
  return live.firmware != FirmwareKind::grblHal && !inFlight.empty() && writesNonVolatile(line);
}

void LinkThread::pumpSend() {
  if (nonVolatileWriteInFlight()) return;
  const double t = now();
  const std::string tooLong =
      "longer than the controller's receive buffer (" + std::to_string(bufferSize()) + " bytes)";
  // Queued lines first.
  while (!queue.empty()) {
    const std::string& front = queue.front();
    const size_t length = withoutRealtimeBytes(front).size();
    if (static_cast<int64_t>(length) + 1 > bufferSize()) {
      // It could never fit: waiting for room would stall every later line for ever.
      const std::string message = "'" + front + "' is " + tooLong;
      live.lastError = message;
      consoleAdd(ConsoleKind::error, message, false);
      queue.pop_front();
      continue;
    }
    if (!fitsReceiveBuffer(length)) break;
    if (mustWaitToWriteAlone(front)) return;
    if (cancelledJogs > 0 && front.starts_with("$J=")) break;
    const std::string line = front;
    queue.pop_front();
    const LineKind k = lineKind(line);
    if (k == LineKind::jog) {
      jogActive = true;
      fastPollUntil = t + 0.6;
    }
    sendLine(line, k, -1);
    if (writesNonVolatile(line) && nonVolatileWriteInFlight()) return;
  }
  // Then the job's lines.
  if (job.streaming) {
    while (job.nextLine < job.lines.size()) {
      const std::string& line = job.lines[job.nextLine];
      const int32_t index = static_cast<int32_t>(job.nextLine);
      if (isPauseMarker(line)) {
        const bool jobInFlight =
            std::any_of(inFlight.begin(), inFlight.end(), [](const SentLine& l) { return l.kind == LineKind::job; });
        if (jobInFlight) return;
        if (live.report.state != ControllerState::idle && live.report.state != ControllerState::check) return;
        if (t - lastStatusTime > 0.5) return;
        job.nextLine += 1;
        job.streaming = false;
        live.jobState = JobState::paused;
        live.pauseMessage = line.substr(1);
        consoleAdd(ConsoleKind::note, "Paused: " + live.pauseMessage, false);
        return;
      }
      const size_t length = withoutRealtimeBytes(line).size();
      if (static_cast<int64_t>(length) + 1 > bufferSize()) {
        // Taken as the controller's error for that line: the job pauses on it, Resume skips it.
        job.nextLine += 1;
        failJobLine(index, line, "line " + std::to_string(index + 1) + " is " + tooLong);
        return;
      }
      if (!fitsReceiveBuffer(length)) return;
      if (mustWaitToWriteAlone(line)) return;
      sendLine(line, LineKind::job, index);
      if (isToolChangeLine(line)) job.sentToolChanges.emplace_back(inFlight.back().seq, index);
      job.nextLine += 1;
      live.linesSent += 1;
      if (writesNonVolatile(line) && nonVolatileWriteInFlight()) return;
    }
  }
  drainWhenAllAnswered();
}

void LinkThread::drainWhenAllAnswered() {
  if (job.streaming && job.nextLine >= job.lines.size() &&
      std::none_of(inFlight.begin(), inFlight.end(), [](const SentLine& l) { return l.kind == LineKind::job; })) {
    job.streaming = false;
    markDrained();
  }
}

// A Grbl controller plans the lines in its receive buffer before it starts moving, and a report
// asked for meanwhile says Idle even when it comes after the last answer: only a report to a poll
// sent after that answer can end the job. The reports still owed are those of the recent polls:
// polls the controller answered together, or lost, over a long job would otherwise be waited for
// long after the machine stopped, the job running on in the window meanwhile.
void LinkThread::markDrained() {
  job.drained = true;
  job.reportsBeforeDrain = pollsAwaitingReport(now());
}

// ---- the job ----

void LinkThread::beginJob(std::vector<std::string> lines, int32_t jobId) {
  if (live.connState != ConnectionState::connected) {
    consoleAdd(ConsoleKind::error, "Not connected", false);
    return;
  }
  if (jobActive()) {
    consoleAdd(ConsoleKind::error, "A job is already running", false);
    return;
  }
  const double t = now();
  job = JobRun{};
  job.lines = std::move(lines);
  job.streaming = true;
  job.startTime = job.lastProgress = t;
  live.pausedTotal = live.sinceProgress = 0;
  live.jobElapsed = 0;
  live.jobState = JobState::running;
  live.jobId = jobId;
  int32_t total = 0;
  for (const std::string& l : job.lines) total += !l.empty() && !isPauseMarker(l);
  live.jobTotalLines = total;
  live.linesSent = live.linesAcked = live.errorCount = 0;
  live.errorLine = -1;
  live.jobMessage.clear();
  live.pauseMessage.clear();
  realtimeNoted = false;
  bool expecting = true;
  for (size_t i = 0; i < job.lines.size(); ++i) {
    const std::string& l = job.lines[i];
    if (isPauseMarker(l)) {
      expecting = std::string_view(l).substr(1).starts_with("Tool change");
    } else if (isToolChangeLine(l)) {
      if (expecting) job.announcedToolChanges.insert(static_cast<int32_t>(i));
      expecting = false;
    } else if (hasAxisWord(l)) {
      expecting = false;
    }
  }
  consoleAdd(ConsoleKind::note, "Job started: " + std::to_string(total) + " lines", false);
}

void LinkThread::pauseJob() {
  if (live.jobState != JobState::running) return;
  sendRealtimeByte(rtFeedHold);
  job.streaming = false;
  live.jobState = JobState::paused;
  live.pauseMessage = "Paused by the operator";
}

void LinkThread::resumeJob() {
  if (live.jobState != JobState::paused) return;
  sendRealtimeByte(rtCycleStart);
  job.resumeTime = now();
  live.pauseMessage.clear();
  live.jobState = JobState::running;
  if (job.nextLine < job.lines.size())
    job.streaming = true;
  else
    markDrained();
}

void LinkThread::stopJob(bool dropQueue) {
  if (dropQueue) {
    queue.clear();
  } else if (live.jobState != JobState::running && live.jobState != JobState::paused) {
    return;
  }
  if (live.jobState == JobState::running || live.jobState == JobState::paused) {
    job.streaming = false;
    live.jobState = JobState::stopping;
  }
  const ControllerState s = live.report.state;
  if (s == ControllerState::run || s == ControllerState::hold || s == ControllerState::jog || s == ControllerState::door) {
    sendRealtimeByte(rtFeedHold);
    resetPending = true;
    holdSentAt = now();
  } else {
    sendRealtimeByte(rtSoftReset);
    clearInFlight();
    cancelledJogs = 0;
    if (live.jobState == JobState::stopping) finishJob(JobState::stopped, "");
  }
}

void LinkThread::failJobLine(int32_t jobIndex, const std::string& line, const std::string& message) {
  live.errorCount += 1;
  live.errorLine = jobIndex;
  job.lastProgress = now();
  live.lastError = message;
  // A line refused after the job ended (the error:9 of lines already sent when an alarm failed it)
  // must not replace the reason the job ended with.
  if (jobActive()) live.jobMessage = message;
  consoleAdd(ConsoleKind::error, message, false);
  (void)line;
  if (job.streaming) {
    sendRealtimeByte(rtFeedHold);
    job.streaming = false;
    live.jobState = JobState::paused;
    live.pauseMessage = "Error on " + message + ". Resume skips it, Stop ends the job.";
  }
}

void LinkThread::handleAck(bool ok, int32_t code, const std::string& text) {
  const std::string errorText = "error:" + std::to_string(code) + " " + text;
  if (inFlight.empty()) {
    // During a job every answer belongs to a line: one more than the lines sent means an answer
    // came that the controller never sent, or that belonged to a line already given up, and every
    // answer matched since may have been matched to the wrong line.
    if (live.jobState == JobState::running || live.jobState == JobState::paused) {
      loseCount(ok ? "an answer came with no line waiting for one" : errorText + " came with no line waiting for one");
      return;
    }
    if (!ok) consoleAdd(ConsoleKind::error, errorText, false);
    return;
  }
  // The wake-up's empty lines are each answered "ok". A controller still starting when they came
  // may answer them only after its greeting, when the information queries are already in flight:
  // taken for the answers of those, every later line would be matched to the wrong answer and the
  // receive buffer counted too empty. Every controller of the family answers "$I" with its version
  // line first, so an "ok" before that cannot be the answer of "$I".
  if (ok && inFlight.front().kind == LineKind::info && !inFlight.front().answerBegun) return;
  // The controller answers a line holding no code (a comment, an empty line) with "ok" alone: an
  // error matched to one belongs to another line.
  if (!ok && inFlight.front().kind == LineKind::job && stripComments(inFlight.front().text).empty() && jobActive()) {
    loseCount(errorText + " was matched to line " + std::to_string(inFlight.front().jobIndex + 1) +
              ", which holds no code");
    return;
  }
  SentLine l = std::move(inFlight.front());
  inFlight.pop_front();
  bytesInFlight -= l.bytes;
  lastAckedSeq = l.seq;
  switch (l.kind) {
    case LineKind::job:
      job.lastProgress = now();
      if (ok)
        live.linesAcked += 1;
      else
        failJobLine(l.jobIndex, l.text,
                    "line " + std::to_string(l.jobIndex + 1) + " '" + l.text + "': " + errorText);
      break;
    case LineKind::settings:
    case LineKind::settingInfo:
      if (ok)
        publishSettings();
      else if (code == kNotIdleError)
        settingsReadWhenIdle = true;
      break;
    case LineKind::offsets:
      if (ok) {
        live.offsets = std::move(collectingOffsets);
        collectingOffsets.clear();
      }
      break;
    default:
      if (!ok) {
        live.lastError = "'" + l.text + "': " + errorText;
        live.commandErrors += 1;
        live.commandErrorCode = code;
        live.commandErrorLine = l.text;
        consoleAdd(ConsoleKind::error, live.lastError, false);
      } else if (l.kind == LineKind::other) {
        settingWritten(l.text);
      }
      break;
  }
  if (l.kind == LineKind::jog) {
    jogActive = !inFlight.empty();
    if (cancelledJogs > 0) {
      cancelledJogs -= 1;
      if (ok) {
        sendJogCancelNext = true;
        jogActive = false;
      }
    }
  }
  drainWhenAllAnswered();
}

// A setting the controller took changes how it reports at once ($13 switches its positions to
// inches): the value written is taken as the setting's from the very next report on, and the
// settings are read again for what the controller made of it. A Grbl controller sends its answer
// to the line before any report made after it, so no report is read in the old unit or the new one
// by mistake.
void LinkThread::settingWritten(const std::string& line) {
  const std::string s(trimSpace(line));
  if (!s.starts_with("$") || s.starts_with("$J=")) return;
  const size_t eq = s.find('=');
  if (eq == std::string::npos) return;
  const std::string_view id = std::string_view(s).substr(1, eq - 1);
  int32_t number = -1;
  const auto r = std::from_chars(id.data(), id.data() + id.size(), number);
  if (r.ec == std::errc() && r.ptr == id.data() + id.size() && number >= 0) {
    const std::string value(trimSpace(std::string_view(s).substr(eq + 1)));
    settingValues[number] = value;
    if (number == 13) {
      // The controller keeps the whole part of the number as its flag.
      double v = 0;
      const auto vr = std::from_chars(value.data(), value.data() + value.size(), v);
      inchReports = vr.ec == std::errc() && std::trunc(v) != 0;
    }
  }
  if (std::find(queue.begin(), queue.end(), "$$") == queue.end()) queue.push_back("$$");
}

// ---- lost lines and jogs ----

namespace {
bool bufferStillHolds(const StatusReport& r, int32_t rxBufferSize) {
  return r.hasBf && rxBufferSize > 0 && r.bfBytes < rxBufferSize - 2;
}
}  // namespace

void LinkThread::checkLostJogs(const StatusReport& report) {
  if (bufferStillHolds(report, live.rxBufferSize)) return;
  const double t = now();
  int dropped = 0;
  while (!inFlight.empty() && inFlight.front().kind == LineKind::jog && t - inFlight.front().sentAt > 0.5) {
    bytesInFlight -= inFlight.front().bytes;
    inFlight.pop_front();
    if (cancelledJogs > 0) cancelledJogs -= 1;
    ++dropped;
  }
  if (dropped == 0) return;
  jogActive = false;
  consoleAdd(ConsoleKind::note,
             (dropped == 1 ? std::string("A jog was") : std::to_string(dropped) + " jogs were") +
                 " not acknowledged (dropped by the controller): carrying on without",
             false);
}

void LinkThread::checkLostLines(const StatusReport& report) {
  if (bufferStillHolds(report, live.rxBufferSize)) return;
  if (inFlight.empty() || idleSince < 0) return;
  const double t = now();
  for (const SentLine& l : inFlight)
    if (t - std::max(l.sentAt, idleSince) < lostLineGrace(l.text)) return;
  const int32_t count = static_cast<int32_t>(inFlight.size());
  const int32_t jobLines = static_cast<int32_t>(
      std::count_if(inFlight.begin(), inFlight.end(), [](const SentLine& l) { return l.kind == LineKind::job; }));
  // The controller answers in order, so the answers missing are the last ones by count: the line
  // named is the oldest that has none.
  const auto firstJobLine =
      std::find_if(inFlight.begin(), inFlight.end(), [](const SentLine& l) { return l.kind == LineKind::job; });
  const std::string unanswered =
      firstJobLine == inFlight.end()
          ? std::string()
          : "line " + std::to_string(firstJobLine->jobIndex + 1) + " '" + firstJobLine->text + "'";
  live.linesAcked += jobLines;
  job.lostLines += jobLines;
  clearInFlight();
  cancelledJogs = 0;
  jogActive = false;
  if (jobLines > 0 && live.jobState == JobState::running) {
    // A job does not carry on past an answer it never got without the operator knowing: it waits.
    job.streaming = false;
    live.jobState = JobState::paused;
    live.pauseMessage = "No answer from the controller to " + unanswered +
                        (jobLines > 1 ? " and " + std::to_string(jobLines - 1) + " more" : std::string()) +
                        ", though it has nothing left to do: the answer was lost on the line? Resume carries "
                        "on without it, Stop ends the job.";
    consoleAdd(ConsoleKind::note, "Paused: " + live.pauseMessage, false);
    return;
  }
  std::string note = (count == 1 ? std::string("A line was") : std::to_string(count) + " lines were") +
                     " not answered by the controller (lost on the line?): carrying on without";
  if (jobLines > 0) note += " (" + std::to_string(jobLines) + " of the job's)";
  consoleAdd(ConsoleKind::note, note, false);
  drainWhenAllAnswered();
}

void LinkThread::loseCount(const std::string& why) {
  const std::string message = "The link lost count of the controller's answers (" + why +
                              "), so no answer can be matched to its line any more: the job was stopped";
  // An error matched earlier in this job may have been matched to the wrong line: it is not kept as
  // that line's.
  live.errorLine = -1;
  live.lastError = message;
  live.jobMessage = message;
  job.stopMessage = message;
  consoleAdd(ConsoleKind::error, message, false);
  stopJob(false);
}

void LinkThread::handleToolChange() {
  const double t = now();
  if (live.jobState != JobState::running || t - job.resumeTime < 1.0) return;
  const auto it = std::find_if(job.sentToolChanges.begin(), job.sentToolChanges.end(),
                               [&](const auto& e) { return e.first >= lastAckedSeq && e.second >= 0; });
  if (it == job.sentToolChanges.end()) return;
  const int32_t index = it->second;
  const auto pause = [&](const std::string& message) {
    job.streaming = false;
    live.jobState = JobState::paused;
    live.pauseMessage = message;
    consoleAdd(ConsoleKind::note, "Paused: " + message, false);
  };
  if (job.handledToolChanges.count(index)) {
    if (t - job.resumeTime > 5.0) pause("Tool change: the controller still holds for it (M6). Resume carries on.");
    return;
  }
  job.handledToolChanges.insert(index);
  const auto v = settingValues.find(341);
  const std::string value(v == settingValues.end() ? std::string_view() : trimSpace(v->second));
  if (job.announcedToolChanges.count(index) && (value.empty() || value == "0")) {
    sendRealtimeByte(rtCycleStart);
    job.resumeTime = t;
    consoleAdd(ConsoleKind::note,
               "The controller held for the tool change (" + job.lines[static_cast<size_t>(index)] +
                   "): the tool is in, carrying on",
               false);
    return;
  }
  pause("Tool change: the controller holds for it (M6). Change the tool, then Resume.");
}

void LinkThread::finishJob(JobState state, const std::string& message) {
  job.streaming = job.drained = false;
  resetPending = false;
  live.jobState = state;
  if (!message.empty()) live.jobMessage = message;
  if (state == JobState::stopped && !job.stopMessage.empty()) live.jobMessage = job.stopMessage;
  if (state == JobState::done && job.lostLines > 0)
    live.jobMessage = job.lostLines == 1 ? "1 line was not answered by the controller"
                                         : std::to_string(job.lostLines) + " lines were not answered by the controller";
  live.jobElapsed = now() - job.startTime;
  reselectWcs = live.wcsIndex > 0;
  if (state == JobState::stopped)
    consoleAdd(ConsoleKind::note, "Job stopped", false);
  else if (state == JobState::failed)
    consoleAdd(ConsoleKind::error, "Job failed: " + message, false);
  else if (state == JobState::done)
    consoleAdd(ConsoleKind::note, "Job finished in " + oneDecimal(live.jobElapsed) + " s", false);
}

}  // namespace mirsel
