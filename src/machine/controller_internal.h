// The controller thread's own state and the procedures of its three halves: the thread loop and
// connection (controller.cpp), the sending side (streaming.cpp) and the receiving side
// (replies.cpp). Nothing here is locked: only the thread touches it, and it hands the program a
// copy when it publishes.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "machine/controller.h"
#include "machine/controllertables.h"
#include "machine/link.h"

namespace mirsel {

// Grbl's "Not idle" error: a "$" command the controller only takes while it stands still.
constexpr int32_t kNotIdleError = 8;

// A status poll unanswered for this many seconds gets no report of its own: Grbl answers the polls
// that meet in its input while it is busy with one report, and a poll may be lost on the line.
constexpr double kPollAnswerSeconds = 1.0;
// The unanswered polls remembered, oldest first.
constexpr size_t kPollsRemembered = 64;

enum class LineKind : uint8_t {
  job = 0,
  other = 1,
  jog = 3,
  settings = 5,
  settingInfo = 6,
  offsets = 7,
  parserState = 8,
  info = 9,
};

// One line written and not yet answered.
struct SentLine {
  std::string text;
  int32_t bytes = 0;  // written length plus the newline
  LineKind kind = LineKind::other;
  int32_t jobIndex = -1;
  double sentAt = 0;
  int32_t seq = 0;
  // A reply line of the kinds that begin the answer to "$I" came while this line stood first.
  bool answerBegun = false;
};

struct JobRun {
  std::vector<std::string> lines;
  size_t nextLine = 0;
  bool streaming = false;
  bool drained = false;
  double startTime = 0;
  double pauseStart = -1;
  double pausedTotal = 0;
  double lastProgress = 0;
  double resumeTime = -1e9;
  int32_t lostLines = 0;  // job lines given up as unanswered
  // Why the link stopped the job itself (it lost count of the answers); kept through the stop.
  std::string stopMessage;
  // Status reports still to come, once drained, that answer polls sent before the last answer:
  // they may describe the controller before it started the job's last moves.
  int64_t reportsBeforeDrain = 0;
  std::set<int32_t> announcedToolChanges;
  std::set<int32_t> handledToolChanges;
  std::vector<std::pair<int32_t, int32_t>> sentToolChanges;  // (seq, job index)
};

struct LinkThread {
  ControllerLink& link;
  const LinkServices& services;

  std::shared_ptr<LinkPort> port;
  ConnectParams conn;
  int pollMs = 50;
  ControllerStatus live;

  double connectTime = 0;
  bool greetingSeen = false;
  bool softResetSent = false;
  double lastPoll = 0;
  // Status polls sent and reports received on this connection; reports answer polls in order.
  int64_t pollsSent = 0;
  int64_t reportsSeen = 0;
  // When the polls still unanswered went out, oldest first (at most kPollsRemembered).
  std::deque<double> unansweredPolls;
  bool resetPending = false;
  // A settings read ("$$") refused because the controller was busy (Grbl answers error:8 while a
  // move runs): it is asked again once the controller stands idle.
  bool settingsReadWhenIdle = false;
  double holdSentAt = 0;

  bool jogActive = false;
  double fastPollUntil = 0;
  int32_t cancelledJogs = 0;
  bool sendJogCancelNext = false;

  std::deque<std::string> queue;
  std::deque<SentLine> inFlight;
  int32_t bytesInFlight = 0;
  int32_t nextSeq = 1;
  int32_t lastAckedSeq = 0;
  JobRun job;
  bool realtimeNoted = false;  // a line lost real-time bytes since the last job start or connect

  std::string received;
  bool inchReports = false;
  std::map<int32_t, std::string> settingValues;
  std::map<int32_t, SettingInfo> settingInfos;
  std::map<int32_t, std::string> settingGroups;
  std::vector<StoredOffset> collectingOffsets;
  double idleSince = -1;
  bool reselectWcs = false;
  double lastStatusTime = 0;
  int64_t jogMsgsTaken = 0;

  LinkThread(ControllerLink& l, const LinkServices& s) : link(l), services(s) {}
  double now() const { return services.clock(); }
  bool jobActive() const { return live.jobState >= JobState::running && live.jobState <= JobState::stopping; }

  // controller.cpp
  void handleMessage(ControllerMsg& msg);
  void ioStep();
  void closeConnection(const std::string& reason);
  void sendRealtimeByte(uint8_t b);
  void queueInfoQueries();
  void publishStatus();
  void publishSettings();
  void connect(const ConnectParams& p);
  void queueConsoleText(const std::string& text);
  void pollStatus(double now);
  // The polls still to be answered by a report of their own: those that went out within the last
  // kPollAnswerSeconds and have no report yet.
  int64_t pollsAwaitingReport(double now) const;
  // The controller is polled at the faster rate: it moves, a job or jog runs, or a change is awaited.
  bool fastPolling(double now) const;
  // The milliseconds the next read waits for the controller.
  int readWaitMs(double now) const;

  // streaming.cpp
  void pumpSend();
  bool sendLine(const std::string& text, LineKind kind, int32_t jobIndex);
  int32_t bufferSize() const;
  bool fitsReceiveBuffer(size_t length) const;
  bool nonVolatileWriteInFlight() const;
  bool mustWaitToWriteAlone(const std::string& line) const;
  void beginJob(std::vector<std::string> lines, int32_t jobId);
  void pauseJob();
  void resumeJob();
  void stopJob(bool dropQueue);
  void handleAck(bool ok, int32_t code, const std::string& text);
  void settingWritten(const std::string& line);
  void markDrained();
  void drainWhenAllAnswered();
  void failJobLine(int32_t jobIndex, const std::string& line, const std::string& message);
  void checkLostJogs(const StatusReport& report);
  void checkLostLines(const StatusReport& report);
  void loseCount(const std::string& why);
  void handleToolChange();
  void finishJob(JobState state, const std::string& message);
  void clearInFlight();
  void dropEverything();

  // replies.cpp
  void feedReceived(const std::string& bytes);
  void handleReply(const std::string& line);
  void applyStatus(StatusReport report);
  void onConnected();
};

// The line without the bytes a Grbl controller acts on wherever they stand ('?', '!', '~', 0x18
// and every byte from 0x80): in a kept comment they would hold the job or stop the spindle.
std::string withoutRealtimeBytes(std::string_view line);
LineKind lineKind(std::string_view text);
bool writesNonVolatile(std::string_view line);
bool isToolChangeLine(std::string_view line);
bool hasAxisWord(std::string_view line);
double lostLineGrace(std::string_view line);
bool isPauseMarker(std::string_view line);

// A received line as the console shows it: control bytes and broken UTF-8 as \xNN, at most about 1000
// characters.
std::string receivedLineText(std::string_view line);
// classifyReply, and for a line it cannot read that holds noise bytes, the answer, report or alarm
// that follows the last of them (raw keeps the whole line).
Reply classifyReceived(std::string_view line);

}  // namespace mirsel
