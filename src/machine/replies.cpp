// The receiving half of the controller thread: what the controller says, cut into lines, shown in
// the console and merged into the link's state.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "base/text.h"
#include "machine/console.h"
#include "machine/controller_internal.h"
#include "machine/protocol.h"

namespace mirsel {

namespace {

constexpr size_t kPartialLineLimit = 65536;

std::string trimEnds(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// A byte no controller of the family sends in its answers: a control character other than the tab,
// or a byte from 0x80 (noise on the line, a wrong baud rate).
bool isNoiseByte(unsigned char c) { return (c < 0x20 && c != '\t') || c >= 0x7f; }

// The length of the well-formed UTF-8 sequence of two to four bytes at pos, or 0.
size_t utf8SequenceAt(std::string_view s, size_t pos) {
  const unsigned char lead = static_cast<unsigned char>(s[pos]);
  const size_t n = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
  if (n == 0 || pos + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[pos + k]) & 0xc0) != 0x80) return 0;
  return n;
}

}  // namespace

std::string receivedLineText(std::string_view line) {
  // The console and its log show what came as text a person can read: noise bytes as \xNN, and a
  // runaway line cut, so that no byte sequence from the port reaches the screen or the file raw.
  constexpr size_t kShownLimit = 1000;
  std::string out;
  size_t i = 0;
  while (i < line.size() && out.size() < kShownLimit) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
      ++i;
    } else if (const size_t n = c >= 0x80 ? utf8SequenceAt(line, i) : 0; n > 0) {
      out.append(line.substr(i, n));
      i += n;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    }
  }
  if (i < line.size()) out += " ... (" + std::to_string(line.size()) + " bytes)";
  return out;
}

Reply classifyReceived(std::string_view line) {
  Reply r = classifyReply(line);
  if (r.kind != ReplyKind::other) return r;
  // Noise in front of an answer: what follows the last noise byte may still be an answer, a report
  // or an alarm. Taken only when it reads as one, so a line that is noise throughout stays unknown.
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < line.size(); ++i)
    if (isNoiseByte(static_cast<unsigned char>(line[i]))) last = i;
  if (last == std::string_view::npos) return r;
  Reply tail = classifyReply(line.substr(last + 1));
  const bool recovered = tail.kind == ReplyKind::ok || tail.kind == ReplyKind::error || tail.kind == ReplyKind::alarm ||
                         (tail.kind == ReplyKind::status && tail.status.state != ControllerState::unknown);
  if (!recovered) return r;
  tail.raw = std::string(line);
  return tail;
}

void LinkThread::feedReceived(const std::string& bytes) {
  received += bytes;
  size_t start = 0;
  for (;;) {
    const size_t lf = received.find('\n', start);
    if (lf == std::string::npos) break;
    const std::string line = trimEnds(received.substr(start, lf - start));
    start = lf + 1;
    if (!line.empty()) handleReply(line);
    if (!port) {  // the reply handling closed the link
      received.clear();
      return;
    }
  }
  received.erase(0, start);
  if (received.size() > kPartialLineLimit) received.clear();
}

void LinkThread::handleReply(const std::string& line) {
  const Reply r = classifyReceived(line);
  consoleAdd(ConsoleKind::received, receivedLineText(line), r.kind == ReplyKind::status);
  if (!inFlight.empty() && (r.kind == ReplyKind::version || r.kind == ReplyKind::info || r.kind == ReplyKind::other))
    inFlight.front().answerBegun = true;
  switch (r.kind) {
    case ReplyKind::ok: handleAck(true, 0, ""); break;
    case ReplyKind::error: handleAck(false, r.code, r.text); break;
    case ReplyKind::alarm:
      live.alarmCode = r.code;
      live.alarmMessage = r.text;
      consoleAdd(ConsoleKind::error, "ALARM:" + std::to_string(r.code) + " " + r.text, false);
      if (live.jobState == JobState::running || live.jobState == JobState::paused) finishJob(JobState::failed, r.text);
      break;
    case ReplyKind::status: applyStatus(inchReports ? parseStatusReport(r.text, true) : r.status); break;
    case ReplyKind::banner:
      greetingSeen = true;
      reportsSeen = pollsSent;  // a controller that restarts forgets the polls it has not answered
      unansweredPolls.clear();
      if (conn.firmware == FirmwareKind::unknown && r.firmware != FirmwareKind::unknown) live.firmware = r.firmware;
      live.version = r.text;
      clearInFlight();
      cancelledJogs = 0;
      jogActive = false;
      if (live.connState == ConnectionState::connecting) {
        onConnected();
      } else {
        consoleAdd(ConsoleKind::note, "Controller reset", false);
        const bool stoppingReset = live.jobState == JobState::stopping;
        if (jobActive() && !resetPending) finishJob(stoppingReset ? JobState::stopped : JobState::failed, "controller reset");
        queue.push_back("$G");
        queue.push_back("$#");
        reselectWcs = live.wcsIndex > 0;
      }
      break;
    case ReplyKind::msg: consoleAdd(ConsoleKind::note, r.text, false); break;
    case ReplyKind::setting:
      settingValues[r.settingId] = r.settingValue;
      if (r.settingId == 13) inchReports = trimSpace(r.settingValue) == "1";
      break;
    case ReplyKind::parserState:
      live.parserState = r.text;
      live.checkMode = live.checkMode || live.report.state == ControllerState::check;
      break;
    case ReplyKind::probe:
      live.probeOk = r.probeOk;
      live.probePos = r.floats;
      live.probeCount += 1;
      if (inchReports)
        for (double& v : live.probePos) v *= 25.4;
      break;
    case ReplyKind::version:
      live.version = r.text;
      if (conn.firmware == FirmwareKind::unknown && lowerText(r.text).find("grblhal") != std::string::npos)
        live.firmware = FirmwareKind::grblHal;
      break;
    case ReplyKind::info: {
      const std::string prefix = r.tag + ":";
      auto it = std::find_if(live.infoLines.begin(), live.infoLines.end(),
                             [&](const std::string& l) { return l.starts_with(prefix); });
      if (it != live.infoLines.end())
        *it = prefix + r.text;
      else
        live.infoLines.push_back(prefix + r.text);
      if (r.tag == "NEWOPT" && conn.firmware == FirmwareKind::unknown) live.firmware = FirmwareKind::grblHal;
      break;
    }
    case ReplyKind::offsets: collectingOffsets.push_back(StoredOffset{r.tag, r.floats}); break;
    case ReplyKind::settingInfo: settingInfos[r.info.id] = r.info; break;
    case ReplyKind::settingGroup: settingGroups[r.info.id] = r.info.name; break;
    default: break;
  }
}

void LinkThread::applyStatus(StatusReport report) {
  if (report.hasWco)
    std::copy(report.wco.begin(), report.wco.end(), live.workOffset.begin());
  else
    applyWorkOffset(report, live.workOffset);
  mergeOverrides(report, live.report);
  live.report = std::move(report);
  const StatusReport& r = live.report;
  const double t = now();
  live.lastStatusTime = lastStatusTime = t;
  live.statusCount += 1;
  // A report nobody asked for (some controllers send them on a change of state) answers no poll.
  reportsSeen = std::min(reportsSeen + 1, pollsSent);
  // The report answers the oldest poll still waiting; older ones were answered with another or lost.
  while (!unansweredPolls.empty() && t - unansweredPolls.front() >= kPollAnswerSeconds) unansweredPolls.pop_front();
  if (!unansweredPolls.empty()) unansweredPolls.pop_front();
  bool answersPollAfterDrain = true;
  if (job.drained && job.reportsBeforeDrain > 0) {
    job.reportsBeforeDrain -= 1;
    answersPollAfterDrain = false;
  }
  live.checkMode = r.state == ControllerState::check;
  if (r.state == ControllerState::alarm && live.alarmCode == 0) live.alarmCode = -1;
  if (r.state != ControllerState::alarm && r.state != ControllerState::unknown) {
    live.alarmCode = 0;
    live.alarmMessage.clear();
  }
  if (r.hasBf && inFlight.empty() && conn.rxBuffer <= 0 && r.bfBytes >= 64 && r.bfBytes <= 8192 &&
      r.bfBytes > live.rxBufferSize)
    live.rxBufferSize = r.bfBytes;
  // In check mode the controller plans nothing and answers every line as it reads it: for the
  // answers it owes, that is as good as idle.
  if (r.state == ControllerState::idle || r.state == ControllerState::check) {
    if (idleSince < 0) idleSince = t;
    checkLostJogs(r);
    checkLostLines(r);
  } else {
    idleSince = -1;
  }
  const auto pause = [&](const std::string& message) {
    job.streaming = false;
    live.jobState = JobState::paused;
    live.pauseMessage = message;
    consoleAdd(ConsoleKind::note, "Paused: " + message, false);
  };
  if (r.state == ControllerState::tool) {
    handleToolChange();
  } else if (r.state == ControllerState::door && live.jobState == JobState::running && !resetPending) {
    pause("The safety door is open: close it, then Resume.");
  } else if (r.state == ControllerState::hold && live.jobState == JobState::running && !resetPending && t - job.resumeTime >= 1.0) {
    pause("The controller holds the job (a feed hold there). Resume carries on.");
  }
  // Only a running job ends here: a stopped one waits for the greeting of its soft reset, which may
  // come after the controller already reports Idle.
  if (job.drained && answersPollAfterDrain && live.jobState == JobState::running && (r.state == ControllerState::idle || r.state == ControllerState::check))
    finishJob(JobState::done, "");
  if (job.drained && live.jobState == JobState::running && r.state == ControllerState::alarm) finishJob(JobState::failed, "alarm");
  if (resetPending && r.state == ControllerState::hold && r.substate == 0) {
    sendRealtimeByte(rtSoftReset);
    resetPending = false;
  }
  if (reselectWcs && r.state == ControllerState::idle && !jobActive() && !job.drained && queue.empty()) {
    reselectWcs = false;
    queue.push_back(wcsName(live.wcsIndex));
    queue.push_back("$G");
  }
}

void LinkThread::onConnected() {
  live.connState = ConnectionState::connected;
  live.connError.clear();
  live.rxBufferSize = conn.rxBuffer > 0 ? conn.rxBuffer : (live.firmware == FirmwareKind::grblHal ? 1024 : 128);
  std::string note = "Connected to " + live.portLabel + " (" + firmwareName(live.firmware);
  if (!live.version.empty()) note += " " + live.version;
  consoleAdd(ConsoleKind::note, note + ")", false);
  queueInfoQueries();
  for (const std::string& s : conn.startup) {
    std::string l = stripComments(s);
    if (!l.empty()) queue.push_back(std::move(l));
  }
  reselectWcs = live.wcsIndex > 0;
  lastPoll = -1e9;
  publishStatus();
}

}  // namespace mirsel
