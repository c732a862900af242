/*
 * Holds the conversation with a machine controller on one thread of its own. Calls from the
 * program turn into messages in an inbox; the thread swaps the inbox out, handles the messages in
 * order, then does one round on the open port: read, digest the reply, send what is queued, poll
 * the status. The thread works on its own private state and hands out copies of it, and the inbox
 * and those copies are guarded by controllerLock(). A failure raised by the port closes the
 * connection instead of ending the thread, so a later connect request can start over.
 */
#include "machine/controller.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "base/errors.h"
#include "base/text.h"
#include "machine/console.h"
#include "machine/controller_internal.h"
#include "machine/linklock.h"
#include "machine/linkports.h"
#include "machine/protocol.h"

namespace mirsel {

namespace {

// Both times count from connectTime, so after the soft reset the controller has another three
// seconds to greet.
constexpr double kSoftResetAfter = 2.5;  // seconds without a greeting before a soft reset
constexpr double kAssumeUpAfter = 5.5;   // seconds without a greeting before the link is taken as up
constexpr int kReadMax = 4096;
constexpr int kIdleReadMs = 50;  // the longest a request of the program waits on an idle link

// The message of whatever a transport raised; the link shows it and closes.
std::string failureText() {
  // Rethrows the exception being handled to learn its type. Call it only from inside a catch
  // block: with no exception in flight, a bare throw ends the program.
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

std::string connectLabel(const ConnectParams& p) {
  if (p.demo) return "the demo controller";
  if (p.connKind == 1) return p.host + ":" + std::to_string(p.tcpPort);
  return p.port + " at " + std::to_string(p.baud) + " baud";
}

}  // namespace

// ---- the link object ----

ControllerLink::ControllerLink(LinkServices services) : services_(std::move(services)) {
  // The console's own state is made first, so that it outlives this link when the program ends
  // and the last "Disconnected" still has somewhere to go.
  (void)hasConsoleEntries();
  // Services the caller left empty get the real ones. They are filled in before LinkThread is
  // built from them, because connect calls both without checking.
  if (!services_.open) services_.open = openLinkPort;
  if (!services_.pause)
    services_.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  state_ = std::make_unique<LinkThread>(*this, services_);
}

// Setting quit_ under the lock keeps the thread from missing it between testing its wait condition
// and falling asleep. The thread still handles the messages it took in that pass and closes an
// open port before the join returns. A link that was never posted to has no thread to join.
ControllerLink::~ControllerLink() {
  {
    std::lock_guard<std::mutex> lock(controllerLock());
    quit_ = true;
  }
  inboxReady_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ControllerLink::startOnce() {
  // The thread starts with the first message, and call_once lets several callers post at the same
  // time without starting two.
  std::call_once(started_, [this] { thread_ = std::thread([this] { run(); }); });
}

void ControllerLink::post(ControllerMsg msg) {
  startOnce();
  {
    std::lock_guard<std::mutex> lock(controllerLock());
    inbox_.push_back(std::move(msg));
  }
  // This wakes a thread that sleeps without a port. With a port open the thread may be inside a
  // read instead, and sees the message when that read returns.
  inboxReady_.notify_one();
}

// Raises the posted count before the message is in the inbox, so jogsOutstanding never misses a
// jog on its way. The handler counts every mkCommand message as taken, so jogs have to come
// through here to keep the two totals in step.
void ControllerLink::postJog(const std::string& line) {
  jogsPosted_.fetch_add(1, std::memory_order_relaxed);
  ControllerMsg m;
  m.kind = MsgKind::mkCommand;
  m.text = line;
  post(std::move(m));
}

ControllerStatus ControllerLink::status() const {
  ControllerStatus s;
  {
    std::lock_guard<std::mutex> lock(controllerLock());
    s = published_;
  }
  if (s.connState == ConnectionState::disconnected) s.report.state = ControllerState::disconnected;
  return s;
}

ControllerSettings ControllerLink::settings() const {
  std::lock_guard<std::mutex> lock(controllerLock());
  return publishedSettings_;
}

// Adds the jogs still on their way through the inbox to those queued or in flight at the last
// publication. With 5 posted, 3 taken and 2 pending the answer is 2 + 2 = 4. The taken and pending
// figures are published together under one lock, so a jog passing from inbox to queue is neither
// lost nor counted twice.
int ControllerLink::jogsOutstanding() const {
  std::lock_guard<std::mutex> lock(controllerLock());
  const int64_t waiting = std::max<int64_t>(0, jogsPosted_.load(std::memory_order_relaxed) - jogMsgsTaken_);
  return static_cast<int>(waiting) + jogsPending_;
}

// Turns false as soon as the thread has taken the messages, which can be before it has handled
// them.
bool ControllerLink::inboxBusy() const {
  std::lock_guard<std::mutex> lock(controllerLock());
  return !inbox_.empty();
}

void ControllerLink::run() {
  LinkThread& t = *state_;
  for (;;) {
    std::vector<ControllerMsg> taken;
    bool quitting = false;
    {
      std::unique_lock<std::mutex> lock(controllerLock());
      // Sleeps only while there is no port. With one open the condition holds at once, and the
      // read in ioStep sets the pace of the loop.
      inboxReady_.wait(lock, [&] { return quit_ || !inbox_.empty() || t.port; });
      // The messages are handled after the lock is released: the handlers take the same lock
      // themselves to publish and to add console entries, and would deadlock if it were still
      // held.
      taken.swap(inbox_);
      quitting = quit_;
    }
    for (ControllerMsg& m : taken) {
      try {
        t.handleMessage(m);
      } catch (...) {
        // A request's failure must not end the thread; its own handler reports what it can.
        t.closeConnection("Connection lost: " + failureText());
      }
    }
    if (quitting) {
      if (t.port) t.closeConnection("");
      return;
    }
    t.ioStep();
  }
}

// ---- the thread's requests ----

void LinkThread::handleMessage(ControllerMsg& msg) {
  switch (msg.kind) {
    case MsgKind::mkConnect: connect(msg.conn); break;
    case MsgKind::mkDisconnect: closeConnection(""); break;
    case MsgKind::mkConsole:
      if (live.connState == ConnectionState::connected) queueConsoleText(msg.text);
      break;
    case MsgKind::mkRealtime:
      sendRealtimeByte(msg.byte);
      if (msg.byte == rtJogCancel) jogActive = false;
      // The reset replaces everything waiting: unanswered lines, the queue, and a soft reset still
      // owed by an earlier stop. An active job ends as stopped.
      if (msg.byte == rtSoftReset) {
        clearInFlight();
        queue.clear();
        cancelledJogs = 0;
        resetPending = false;
        if (jobActive()) finishJob(JobState::stopped, "");
      }
      break;
    case MsgKind::mkStartJob: beginJob(std::move(msg.lines), msg.number); break;
    case MsgKind::mkPause: pauseJob(); break;
    case MsgKind::mkResume: resumeJob(); break;
    case MsgKind::mkStop: stopJob(false); break;
    case MsgKind::mkDropQueue: stopJob(true); break;
    case MsgKind::mkCommand:
      // Counted even when the line is dropped below; otherwise jogsOutstanding would report that
      // jog as waiting for ever.
      ++jogMsgsTaken;
      if (live.connState == ConnectionState::connected && live.jobState != JobState::running) queue.push_back(msg.text);
      break;
    case MsgKind::mkJogCancel: {
      sendRealtimeByte(rtJogCancel);
      jogActive = false;
      // Jogs already sent can only be counted, while those still in the queue are removed. With
      // two jogs and one other line in flight the count is 2. Jogs posted after the cancel are
      // kept, since messages are handled in order.
      cancelledJogs = static_cast<int32_t>(std::count_if(
          inFlight.begin(), inFlight.end(), [](const SentLine& l) { return l.kind == LineKind::jog; }));
      std::erase_if(queue, [](const std::string& l) { return l.starts_with("$J="); });
      break;
    }
    case MsgKind::mkQueryInfo: queueInfoQueries(); break;
    case MsgKind::mkQuerySettings:
      queue.push_back("$$");
      if (live.firmware == FirmwareKind::grblHal) queue.push_back("$ES");
      break;
    case MsgKind::mkSetRxBuffer:
      conn.rxBuffer = msg.number;
      // A size below 1 selects the firmware's default. conn.rxBuffer keeps the number as asked.
      live.rxBufferSize = msg.number >= 1 ? msg.number : (live.firmware == FirmwareKind::grblHal ? 1024 : 128);
      break;
    case MsgKind::mkSetPollInterval: pollMs = msg.number < 51 ? 50 : msg.number; break;
    case MsgKind::mkDemoState:
      if (port && port->demoController) demoSetProbeState(*port->demoController, msg.probeSurfaces, msg.value);
      break;
  }
}

// Opens the port and leaves the link in the connecting state; ioStep takes it from there. An
// earlier connection is closed first, while the old status and job are still in place, and only
// then is the state of the last session cleared.
void LinkThread::connect(const ConnectParams& p) {
  if (port) closeConnection("");
  conn = p;
  const std::string label = connectLabel(p);
  logSessionMarker("Connecting to " + label);
  pollMs = p.pollMs < 51 ? 50 : p.pollMs;
  live = ControllerStatus{};
  live.wcsIndex = std::clamp(p.wcs, 0, 5);
  live.firmware = p.firmware;
  live.connState = ConnectionState::connecting;
  greetingSeen = softResetSent = false;
  resetPending = false;
  settingsReadWhenIdle = false;
  idleSince = -1;
  settingValues.clear();
  settingInfos.clear();
  settingGroups.clear();
  collectingOffsets.clear();
  inchReports = false;
  received.clear();
  realtimeNoted = false;
  lastPoll = 0;
  pollsSent = reportsSeen = 0;
  unansweredPolls.clear();
  try {
    port = services.open(p);
    if (!port) throw OSError("could not open " + label);
    // Pulses DTR low for 50 ms on a real serial port, which restarts boards that tie this line to
    // their reset. The thread sleeps meanwhile, so other messages wait.
    if (!p.demo && p.connKind == 0 && p.resetOnConnect) {
      port->setDtr(false);
      services.pause(50);
      port->setDtr(true);
    }
  } catch (...) {
    const std::string message = failureText();
    // The port may be missing, or open with the DTR pulse failed. Either way it is dropped here,
    // and a second failure while closing must not hide the first message.
    if (port) {
      try {
        port->close();
      } catch (...) {
      }
    }
    port.reset();
    live.connState = ConnectionState::disconnected;
    live.connError = message;
    consoleAdd(ConsoleKind::error, message, false);
    publishStatus();
    return;
  }
  live.isDemo = port->demo;
  live.portLabel = port->label;
  try {
    // Stale input is thrown away before the wait for the greeting begins, so leftovers of an
    // earlier session are not read as replies. The blank lines written afterwards end any partial
    // line in the controller's input.
    port->flushInput();
    connectTime = now();
    consoleAdd(ConsoleKind::note, "Opened " + label + ", waiting for the controller...", false);
    port->write("\r\n\r\n");
  } catch (...) {
    closeConnection("Connection lost: " + failureText());
    return;
  }
  publishStatus();
}

// Splits typed text at CR, LF or CR LF and queues the trimmed lines that are not blank. In "G0
// X1\r\nG54" the break is found at 5 and the next line starts at 7, so the pair counts as one
// break. The work offset is noted when the line is queued, not when it is answered.
void LinkThread::queueConsoleText(const std::string& text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line(trimSpace(std::string_view(text).substr(start, end - start)));
    if (!line.empty()) {
      queue.push_back(line);
      if (workOffsetOfLine(line) >= 0) {
        live.wcsIndex = workOffsetOfLine(line);
        reselectWcs = false;
      }
    }
    if (end >= text.size()) break;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

void LinkThread::queueInfoQueries() {
  queue.push_back("$I");
  queue.push_back("$$");
  if (live.firmware == FirmwareKind::grblHal) {
    queue.push_back("$EG");
    queue.push_back("$ES");
  }
  queue.push_back("$#");
  queue.push_back("$G");
}

// Writes the byte at once, ahead of any queued line, and does nothing without an open port. A
// failed write raises, and the callers' handlers close the connection. Status queries are marked
// as filtered so that the console can hide them.
void LinkThread::sendRealtimeByte(uint8_t b) {
  if (!port || !port->isOpen()) return;
  port->write(std::string(1, static_cast<char>(b)));
  if (b == rtStatusQuery)
    consoleAdd(ConsoleKind::sent, "?", true);
  else
    consoleAdd(ConsoleKind::sent, realtimeName(b), false);
}

// ---- one round ----

void LinkThread::ioStep() {
  if (!port) return;
  std::string bytes;
  try {
    bytes = port->read(readWaitMs(now()), kReadMax);
  } catch (...) {
    closeConnection("Connection lost: " + failureText());
    return;
  }
  try {
    if (!bytes.empty()) feedReceived(bytes);
    if (!port) return;  // a reply closed nothing today, but the link may be gone after a failure
    if (sendJogCancelNext) {
      sendJogCancelNext = false;
      sendRealtimeByte(rtJogCancel);
    }
    const double t = now();
    if (live.connState == ConnectionState::connecting) {
      // At 2.6 seconds without a greeting the soft reset goes out, at 5.6 the link is taken as up.
      // If a round comes so late that both times have passed, the reset still goes first and the
      // assumption follows in the next round.
      if (t - connectTime > kSoftResetAfter && !greetingSeen && !softResetSent) {
        softResetSent = true;
        consoleAdd(ConsoleKind::note, "No greeting yet, sending a soft reset", false);
        sendRealtimeByte(rtSoftReset);
      } else if (!greetingSeen && t - connectTime > kAssumeUpAfter) {
        consoleAdd(ConsoleKind::note, "No greeting from the controller; assuming it is up", false);
        onConnected();
      }
      publishStatus();
      return;
    }
    if (live.connState == ConnectionState::connected) {
      // The settings read was put off until the machine stands idle. It is skipped when a "$$" is
      // already in the queue, so the list is not asked for twice.
      if (settingsReadWhenIdle && live.report.state == ControllerState::idle) {
        settingsReadWhenIdle = false;
        if (std::find(queue.begin(), queue.end(), "$$") == queue.end()) queue.push_back("$$");
      }
      pumpSend();
      // The soft reset that completes a stop goes out more than a second after the feed hold,
      // which gives the machine time to slow down first.
      if (resetPending && t - holdSentAt > 1.0) {
        sendRealtimeByte(rtSoftReset);
        resetPending = false;
      }
      pollStatus(t);
      publishStatus();
    }
  } catch (...) {
    closeConnection("Connection lost: " + failureText());
  }
}

bool LinkThread::fastPolling(double t) const {
  const ControllerState s = live.report.state;
  return live.jobState == JobState::running || live.jobState == JobState::stopping || jogActive || t < fastPollUntil || s == ControllerState::run ||
         s == ControllerState::hold || s == ControllerState::jog || s == ControllerState::home;
}

// How long one round waits for the controller. Requests of the program are taken between two
// waits, so a busy link waits briefly; a connected controller that stands still, with nothing to
// send, waits until its next status poll (at most kIdleReadMs): its answers end the wait at once,
// and the few wake-ups a second cost next to nothing while the program idles.
int LinkThread::readWaitMs(double t) const {
  const bool sending = !queue.empty() || (job.streaming && job.nextLine < job.lines.size());
  if (sending) return 2;
  if (live.connState != ConnectionState::connected || !inFlight.empty() || jobActive() || resetPending || sendJogCancelNext ||
      fastPolling(t))
    return 10;
  const double untilPoll = lastPoll + pollMs / 1000.0 - t;
  // Rounded up so that the wait does not end just short of the poll. With 150 ms to go it waits
  // 50, with 30.5 ms it waits 31, and an overdue poll gives a negative figure that is raised to
  // 10.
  return std::clamp(static_cast<int>(std::ceil(untilPoll * 1000)), 10, kIdleReadMs);
}

void LinkThread::pollStatus(double t) {
  // Fast polling only ever shortens the interval: 250 ms becomes 100, while 50 stays 50.
  const int interval = fastPolling(t) ? std::min(pollMs, 100) : pollMs;
  if (t - lastPoll >= interval / 1000.0) {
    sendRealtimeByte(rtStatusQuery);
    pollsSent += 1;
    // Set to the present time, not advanced by one interval, so a late round is not followed by a
    // burst of polls catching up.
    lastPoll = t;
    unansweredPolls.push_back(t);
    if (unansweredPolls.size() > kPollsRemembered) unansweredPolls.pop_front();
  }
}

// Takes the smaller of two estimates: polls sent recently, and polls sent less reports seen. With
// 3 recent polls, 5 sent and 4 reports seen the answer is 1. The age limit keeps a lost reply from
// counting for ever, and the floor of zero covers reports that came unasked.
int64_t LinkThread::pollsAwaitingReport(double t) const {
  const auto recent = std::count_if(unansweredPolls.begin(), unansweredPolls.end(),
                                    [t](double sent) { return t - sent < kPollAnswerSeconds; });
  return std::min<int64_t>(recent, std::max<int64_t>(0, pollsSent - reportsSeen));
}

// Ends the connection whatever state it is in, also without a port. Failures while closing are
// swallowed so that the cleanup below always runs. An empty reason means a wanted disconnect and
// is logged as a note; any other text becomes connError. A job still active fails in both cases.
void LinkThread::closeConnection(const std::string& reason) {
  if (port) {
    // A stop whose soft reset has not gone out yet would leave the machine in feed hold with the
    // spindle turning once the link is gone: the reset goes out before the close.
    if (resetPending) {
      try {
        if (port->isOpen()) port->write(std::string(1, static_cast<char>(rtSoftReset)));
      } catch (...) {
      }
      resetPending = false;
    }
    try {
      port->close();
    } catch (...) {
    }
    port.reset();
  }
  live.connState = ConnectionState::disconnected;
  live.isDemo = false;
  live.report = StatusReport{};
  live.report.substate = 0;
  live.alarmCode = 0;
  live.alarmMessage.clear();
  dropEverything();
  if (jobActive()) {
    live.jobState = JobState::failed;
    live.jobMessage = "Connection lost";
    // Recorded here because publishStatus stops updating the elapsed time once the job is no
    // longer active.
    live.jobElapsed = now() - job.startTime;
  }
  job.streaming = job.drained = false;
  if (reason.empty()) {
    consoleAdd(ConsoleKind::note, "Disconnected", false);
  } else {
    live.connError = reason;
    consoleAdd(ConsoleKind::error, reason, false);
  }
  publishStatus();
}

// Forgets all that was sent or waiting without telling the controller. It also drops a pending
// soft reset, so a caller that still owes the machine one must send it first, as closeConnection
// does.
void LinkThread::dropEverything() {
  clearInFlight();
  queue.clear();
  cancelledJogs = 0;
  resetPending = false;
}

// ---- publishing ----

void LinkThread::publishStatus() {
  const double t = now();
  live.statusAge = t - lastStatusTime;
  if (!job.lines.empty() && jobActive()) {
    live.jobElapsed = t - job.startTime;
    // A negative pauseStart means no pause is being timed. The first publication in a pause starts
    // the clock, and the first one after it adds the span to the total. With 4 seconds paused
    // before and a pause begun at 10, the figure at 13 is 7. jobElapsed includes the pauses.
    if (live.jobState == JobState::paused) {
      if (job.pauseStart < 0) job.pauseStart = t;
    } else if (job.pauseStart >= 0) {
      job.pausedTotal += t - job.pauseStart;
      job.pauseStart = -1;
    }
    live.pausedTotal = job.pausedTotal + (job.pauseStart >= 0 ? t - job.pauseStart : 0);
    live.sinceProgress = t - job.lastProgress;
  }
  live.bytesInFlight = bytesInFlight;
  int32_t jogs = 0;
  for (const SentLine& l : inFlight) jogs += l.kind == LineKind::jog;
  for (const std::string& l : queue) jogs += l.starts_with("$J=");
  // Taken only for the copying; the figures above come from state that belongs to this thread.
  std::lock_guard<std::mutex> lock(controllerLock());
  link.published_ = live;
  link.jogsPending_ = jogs;
  link.jogMsgsTaken_ = jogMsgsTaken;
}

void LinkThread::publishSettings() {
  std::lock_guard<std::mutex> lock(controllerLock());
  ControllerSettings& s = link.publishedSettings_;
  s.values = settingValues;
  s.infos = settingInfos;
  s.groups = settingGroups;
  s.generation += 1;
  // Readers see the new number with the next publishStatus, and by then the settings it stands for
  // are already in place.
  live.settingsGeneration = s.generation;
}

// ---- the program's link ----

ControllerLink& controllerLink() {
  // Made on first use. At the end of the program its destructor joins the thread, which closes a
  // port still open.
  static ControllerLink link;
  return link;
}

void postMessage(const ControllerMsg& msg) { controllerLink().post(msg); }

namespace {
void postKind(MsgKind kind) {
  ControllerMsg m;
  m.kind = kind;
  controllerLink().post(std::move(m));
}
}  // namespace

// Returns before anything is opened. The outcome shows in the status, as connState and, on
// failure, connError.
void postConnect(const ConnectParams& p) {
  ControllerMsg m;
  m.kind = MsgKind::mkConnect;
  m.conn = p;
  controllerLink().post(std::move(m));
}
void postDisconnect() { postKind(MsgKind::mkDisconnect); }
void postConsole(const std::string& text) {
  ControllerMsg m;
  m.kind = MsgKind::mkConsole;
  m.text = text;
  controllerLink().post(std::move(m));
}
void postRealtime(uint8_t byte) {
  ControllerMsg m;
  m.kind = MsgKind::mkRealtime;
  m.byte = byte;
  controllerLink().post(std::move(m));
}
void postStartJob(const std::vector<std::string>& lines, int32_t jobId) {
  ControllerMsg m;
  m.kind = MsgKind::mkStartJob;
  m.lines = lines;
  m.number = jobId;
  controllerLink().post(std::move(m));
}
void postPause() { postKind(MsgKind::mkPause); }
void postResume() { postKind(MsgKind::mkResume); }
void postStop() { postKind(MsgKind::mkStop); }
void postJog(const std::string& line) { controllerLink().postJog(line); }
void postJogCancel() { postKind(MsgKind::mkJogCancel); }
void postQuerySettings() { postKind(MsgKind::mkQuerySettings); }
void postDropQueue() { postKind(MsgKind::mkDropQueue); }
// Has an effect only while the open port belongs to a demo controller; otherwise the message is
// ignored.
void postDemoState(const std::vector<ProbeSurface>& surfaces, double radius) {
  ControllerMsg m;
  m.kind = MsgKind::mkDemoState;
  m.probeSurfaces = surfaces;
  m.value = radius;
  controllerLink().post(std::move(m));
}
ControllerStatus getControllerStatus() { return controllerLink().status(); }
ControllerSettings getControllerSettings() { return controllerLink().settings(); }
int jogsOutstanding() { return controllerLink().jogsOutstanding(); }
bool controllerInboxBusy() { return controllerLink().inboxBusy(); }

}  // namespace mirsel
