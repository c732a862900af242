/*
 * Simulates a Grbl 1.1h controller in memory: bytes in, bytes out, and a clock the caller can
 * replace. demoReceive acts on real-time bytes at once and cuts the rest into pending lines;
 * demoStep then ends dwells, executes lines, sends a due greeting and carries the motion up to the
 * present. Replies gather in `output` until demoTakeOutput or demoRead collects them. Motion
 * advances only inside a step, worked out from the clock, so the result does not hang on how often
 * steps come. The state lives in DemoController, apart from the port-choice request at the end.
 */
#include "machine/demo.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "machine/controllertables.h"
#include "machine/demo_internal.h"

namespace mirsel {
namespace {

constexpr int64_t kMsNs = 1000000;
// Limits the waiting blocks only; the move under way has already left the queue.
constexpr int kBlockSlots = 15;
constexpr int kLongestReadSleepMs = 10;
constexpr std::string_view kGreeting = "\r\nGrbl 1.1h ['$' for help]\r\n";

// Setting number, router value, laser value, in listing order.
struct DemoSetting {
  const char* key;
  const char* router;
  const char* laser;
};

// Values are kept as text because they are joined into listing lines such as "$11=0.010", trailing
// zeros included.
constexpr DemoSetting kDemoSettings[] = {
    {"$0", "10", "10"},          {"$1", "25", "25"},
    {"$10", "1", "1"},           {"$11", "0.010", "0.010"},
    {"$12", "0.002", "0.002"},   {"$13", "0", "0"},
    {"$22", "1", "1"},           {"$23", "3", "3"},
    {"$27", "1.000", "1.000"},   {"$32", "0", "1"},
    {"$110", "5000.000", "5000.000"}, {"$111", "5000.000", "5000.000"},
    {"$112", "1000.000", "1000.000"}, {"$120", "500.000", "1500.000"},
    {"$121", "500.000", "1500.000"},  {"$122", "200.000", "200.000"},
    {"$130", "800.000", "400.000"},   {"$131", "760.000", "400.000"},
    {"$132", "100.000", "50.000"},
};

// Matches by prefix, since the state word carries a sub-state: "Hold:0", "Hold:1", "Door:0",
// "Door:1".
bool isHeld(const std::string& state) { return state.starts_with("Hold") || state.starts_with("Door"); }
bool isFrozen(const std::string& state) { return isHeld(state) || state == "Alarm"; }
bool isRunOrJog(const std::string& state) { return state == "Run" || state == "Jog"; }

// Stays within 10 to 200 percent: 195 stepped by 10 gives 200, and 10 stepped by -1 stays 10.
int32_t stepOverride(int32_t value, int32_t delta) { return std::clamp(value + delta, 10, 200); }

// Bytes count as used until their line is executed, so both the unfinished text and the waiting
// lines, newlines included, are added up.
int32_t countRxUsed(const DemoController& d) {
  size_t n = d.inputBuffer.size();
  for (const std::string& l : d.pendingLines) n += l.size();
  return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
}

// Drops queued, pending and half-received input and leaves the machine where it last stood. It
// also ends an alarm or hold. Output not yet collected is kept, and the greeting follows from
// demoStep once 60 ms have passed.
void softReset(DemoController& d) {
  d.queue.clear();
  d.pendingLines.clear();
  d.inputBuffer.clear();
  d.moving = false;
  d.dwelling = false;
  d.programPos = d.workPos;
  d.rxUsed = 0;
  // The offset in force is stored in its table row before work system 0 is selected, while
  // activeWcs still names the old row.
  d.offsetTable[static_cast<size_t>(d.activeWcs)] = d.activeOffset;
  setWorkSystem(d, 0);
  d.prevExitSpeed = 0;
  d.speed = 0;
  d.stateWord = "Idle";
  d.greetingPending = true;
  d.greetingDue = demoNow(d) + 60 * kMsNs;
}

// The suffix tells whether something was running: 0 from Idle, 1 from Run or Jog. In any other
// state, such as Alarm or an existing hold, the byte has no effect.
void feedHold(DemoController& d) {
  if (d.stateWord == "Idle")
    d.stateWord = "Hold:0";
  else if (isRunOrJog(d.stateWord))
    d.stateWord = "Hold:1";
}

// Alarm does not count as held, so this byte cannot clear it.
void cycleStart(DemoController& d) {
  if (isHeld(d.stateWord)) d.stateWord = d.moving || !d.queue.empty() ? "Run" : "Idle";
}

void safetyDoor(DemoController& d) {
  if (d.stateWord != "Alarm") d.stateWord = d.moving ? "Door:1" : "Door:0";
}

// Removes jogs only; other queued blocks stay. A running jog ends at the position the last step
// worked out.
void jogCancel(DemoController& d) {
  if (d.moveIsJog && d.moving) {
    d.moving = false;
    d.prevExitSpeed = 0;
    d.speed = 0;
  }
  std::erase_if(d.queue, [](const DemoBlock& b) { return b.jog; });
  // The next line must continue from where the remaining work will end: the last queued target,
  // else the target of the running move, else the present position.
  if (!d.queue.empty())
    d.programPos = d.queue.back().target;
  else
    d.programPos = d.moving ? d.moveTarget : d.workPos;
  d.rxUsed = 0;
  if (d.stateWord == "Jog") d.stateWord = "Idle";
}

// The feed, rapid and spindle override bytes; false for any other byte.
bool applyOverrideByte(DemoController& d, unsigned char b) {
  switch (b) {
    case rtFeed100: d.feedOverride = 100; break;
    case rtFeedPlus10: d.feedOverride = stepOverride(d.feedOverride, 10); break;
    case rtFeedMinus10: d.feedOverride = stepOverride(d.feedOverride, -10); break;
    case rtFeedPlus1: d.feedOverride = stepOverride(d.feedOverride, 1); break;
    case rtFeedMinus1: d.feedOverride = stepOverride(d.feedOverride, -1); break;
    case rtRapid100: d.rapidOverride = 100; break;
    case rtRapid50: d.rapidOverride = 50; break;
    case rtRapid25: d.rapidOverride = 25; break;
    case rtSpindle100: d.spindleOverride = 100; return true;
    case rtSpindlePlus10: d.spindleOverride = stepOverride(d.spindleOverride, 10); return true;
    case rtSpindleMinus10: d.spindleOverride = stepOverride(d.spindleOverride, -10); return true;
    case rtSpindlePlus1: d.spindleOverride = stepOverride(d.spindleOverride, 1); return true;
    case rtSpindleMinus1: d.spindleOverride = stepOverride(d.spindleOverride, -1); return true;
    default: return false;
  }
  // A feed or rapid change takes effect on the move under way, not only on the next one.
  replanMove(d);
  return true;
}

// Real-time bytes are handled here and never enter the input buffer, even in the middle of a line.
// The named ones are tested first because the door and jog-cancel bytes also lie above 0x80.
void takeByte(DemoController& d, unsigned char b) {
  switch (b) {
    case rtSoftReset: softReset(d); return;
    case rtFeedHold: feedHold(d); return;
    case rtStatusQuery:
      d.output += demoStatusReport(d);
      d.output += "\r\n";
      return;
    case rtCycleStart: cycleStart(d); return;
    case rtSafetyDoor: safetyDoor(d); return;
    case rtJogCancel: jogCancel(d); return;
    default: break;
  }
  if (b >= 0x80) {
    (void)applyOverrideByte(d, b);
    return;
  }
  d.inputBuffer.push_back(static_cast<char>(b));
  // The first ordinary byte to a controller that has not greeted yet schedules the greeting, 80 ms
  // later.
  if (!d.greeted && !d.greetingPending) {
    d.greetingPending = true;
    d.greetingDue = demoNow(d) + 80 * kMsNs;
  }
}

// Moves every complete line of the input buffer to the pending lines.
void cutLines(DemoController& d) {
  size_t start = 0;
  for (size_t nl = d.inputBuffer.find('\n'); nl != std::string::npos; nl = d.inputBuffer.find('\n', start)) {
    // The newline stays with its line so that countRxUsed still counts it. "G0 X1\nG1" gives the
    // pending line "G0 X1\n" and leaves "G1" in the buffer.
    d.pendingLines.push_back(d.inputBuffer.substr(start, nl + 1 - start));
    start = nl + 1;
  }
  d.inputBuffer.erase(0, start);
}

void advanceDwell(DemoController& d, int64_t now) {
  if (!d.dwelling) return;
  if (isFrozen(d.stateWord)) {
    // While frozen, the end moves on by the time since the last step, so the dwell keeps its
    // remaining length.
    d.dwellUntil += now - d.lastStep;
  } else if (d.dwellUntil <= now) {
    d.dwelling = false;
    // The "ok" of a dwell is sent at its end, which keeps a sender that waits for it from going on
    // early.
    demoReply(d, "ok");
  }
}

// Whether the first pending line has to wait for room in the planner or for the machine to stop.
bool lineMustWait(const DemoController& d, const std::string& line) {
  if (hasXyzWord(line) && d.queue.size() >= kBlockSlots) return true;
  const bool busy = d.moving || !d.queue.empty();
  if (!busy) return false;
  // A spindle line waits for the machine to stop in router mode only; a laser takes it while
  // moving.
  return needsIdle(line) || (!d.laser && isSpindleLine(line));
}

// Lines run strictly in order: one that must wait holds back all behind it, and so does a dwell.
void executePendingLines(DemoController& d) {
  while (!d.pendingLines.empty() && !d.dwelling) {
    if (lineMustWait(d, d.pendingLines.front())) break;
    const std::string line = std::move(d.pendingLines.front());
    d.pendingLines.pop_front();
    executeLine(d, line);
  }
}

// Runs the queue up to now: a move that ended before now hands its end time to the next block, so a
// chain of moves keeps its exact total however seldom the step runs.
void runMotion(DemoController& d, int64_t now) {
  int64_t tau = now;
  // Example: a move begun at 0 ms and lasting 30 ms is first looked at when 100 ms have passed.
  // The next block is started with 30 ms as its time and is then found 70 ms along.
  for (;;) {
    if (!d.moving) {
      if (d.queue.empty()) break;
      const DemoBlock block = std::move(d.queue.front());
      d.queue.pop_front();
      startBlock(d, block, tau);
    }
    // Clock times are in nanoseconds, durations in microseconds, and profileFraction is given
    // milliseconds.
    const int64_t elapsedUs = (now - d.moveStartTime) / 1000;
    const int64_t durationUs = moveMicros(d);
    if (elapsedUs < durationUs) {
      const double f = profileFraction(d, static_cast<double>(elapsedUs) / 1000.0);
      for (size_t k = 0; k < 3; ++k) d.workPos[k] = d.moveOrigin[k] + f * (d.moveTarget[k] - d.moveOrigin[k]);
      break;
    }
    tau = d.moveStartTime + durationUs * 1000;
    finishMove(d);
    // An alarm raised by the end of a move leaves the remaining blocks in the queue.
    if (d.stateWord == "Alarm") break;
  }
  // Only Run and Jog fall back to Idle and only Idle is raised to Run or Jog, so an alarm set in
  // the loop survives.
  if (!d.moving && d.queue.empty() && isRunOrJog(d.stateWord))
    d.stateWord = "Idle";
  else if ((d.moving || !d.queue.empty()) && d.stateWord == "Idle")
    d.stateWord = d.moving && d.moveIsJog ? "Jog" : "Run";
}

// llround has no defined result for infinity or NaN, so those become 0.
int64_t roundToInt(double v) { return std::isfinite(v) ? std::llround(v) : 0; }

// Port-choice request: main thread only.
int32_t portChoiceRequests = 0;
// Set by a request and cleared by the first poll; several requests before a poll get one answer.
bool portChoicePending = false;

}  // namespace

int64_t demoNow(const DemoController& d) { return d.clock.now(); }

void demoReply(DemoController& d, std::string_view text) {
  d.output += text;
  d.output += "\r\n";
}

void sendGreeting(DemoController& d) {
  d.output += kGreeting;
  d.greeted = true;
  d.greetingPending = false;
}

// Three decimals for each axis, joined by commas: 1, 2.5 and -3 give "1.000,2.500,-3.000".
std::string demoCoords(const DemoVec& v) {
  std::string out;
  for (size_t k = 0; k < 3; ++k) {
    // Room for the largest double written out in full.
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v[k], std::chars_format::fixed, 3);
    if (k > 0) out += ',';
    out += ec == std::errc() ? std::string_view(buf, static_cast<size_t>(end - buf)) : std::string_view("0.000");
  }
  return out;
}

std::string probeReportText(const DemoController& d) {
  return "[PRB:" + demoCoords(d.probeMachinePos) + ":" + (d.probeContact ? "1" : "0") + "]";
}

// Turns the duration from milliseconds into whole microseconds; NaN, infinite, zero and negative
// durations give 0, so such a move ends when runMotion first looks at it. The cap of 1e15 µs
// becomes 1e18 ns there, below the int64_t limit of about 9.2e18.
int64_t moveMicros(const DemoController& d) {
  const double us = d.moveDuration * 1000.0;
  // A move longer than about thirty years is as good as endless; the clamp keeps the times in range.
  return std::isfinite(us) && us > 0 ? static_cast<int64_t>(std::llround(std::min(us, 1e15))) : 0;
}

// A steady clock is used because a change of the system's time of day would make moves jump.
DemoClock systemDemoClock() {
  DemoClock c;
  c.now = [] {
    return static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  };
  c.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  return c;
}

// Each missing clock function is replaced on its own, so a test may supply only one of them.
std::shared_ptr<DemoController> newDemoController(bool laser, DemoClock clock) {
  auto d = std::make_shared<DemoController>();
  if (!clock.now || !clock.sleep) {
    const DemoClock fallback = systemDemoClock();
    if (!clock.now) clock.now = fallback.now;
    if (!clock.sleep) clock.sleep = fallback.sleep;
  }
  d->clock = std::move(clock);
  d->laser = laser;
  d->activeOffset = laser ? DemoVec{-300, -250, -30} : DemoVec{-600, -500, -40};
  d->offsetTable.fill(d->activeOffset);
  for (const DemoSetting& s : kDemoSettings) d->settingLines.push_back(std::string(s.key) + "=" + (laser ? s.laser : s.router));
  // Without this the first step would measure its gap from zero instead of from creation. The
  // clock has to be in place by now.
  d->lastStep = demoNow(*d);
  return d;
}

// Lines are cut only after all bytes were taken, so a soft reset also drops the text before it in
// the same chunk: "G0 X5\n", 0x18, "$$\n" leaves only "$$\n".
void demoReceive(DemoController& d, std::string_view bytes) {
  for (const char c : bytes) takeByte(d, static_cast<unsigned char>(c));
  cutLines(d);
}

// The clock is read once so that dwell, greeting and motion agree on the time. Lines come before
// motion, so a move they queue can start in this same step.
void demoStep(DemoController& d) {
  const int64_t now = demoNow(d);
  d.rxUsed = countRxUsed(d);
  advanceDwell(d, now);
  executePendingLines(d);
  // Counted again because executed lines have given back their room.
  d.rxUsed = countRxUsed(d);
  if (d.greetingPending && d.greetingDue <= now) sendGreeting(d);
  const bool frozen = isFrozen(d.stateWord);
  if (!frozen) runMotion(d, now);
  // Held, door or alarm: the move stops where it is and goes on from there after a cycle start.
  if (frozen && d.moving) d.moveStartTime += now - d.lastStep;
  // Must come last: the dwell and the held move both measure their gap from the previous step.
  d.lastStep = now;
}

// A negative n takes everything; otherwise at most n bytes leave and the rest waits for the next
// call.
std::string demoTakeOutput(DemoController& d, int n) {
  if (n < 0 || static_cast<size_t>(n) >= d.output.size()) return std::exchange(d.output, std::string());
  std::string head = d.output.substr(0, static_cast<size_t>(n));
  d.output.erase(0, static_cast<size_t>(n));
  return head;
}

std::string demoStatusReport(const DemoController& d) {
  DemoVec machine{};
  // Machine position is work position plus offset: a new router at work zero reports -600, -500,
  // -40.
  for (size_t k = 0; k < 3; ++k) machine[k] = d.workPos[k] + d.activeOffset[k];
  const int64_t feed = d.moving && !isHeld(d.stateWord) ? roundToInt(d.speed * 60.0) : 0;
  // The override is a percentage: a value of 10000 at 120 reports 12000. A stopped spindle reports
  // 0.
  const int64_t spindle = d.spindleDir ? roundToInt(d.spindleOverride * d.spindleValue / 100.0) : 0;
  // Free slots, not used ones: 4 waiting blocks report 11.
  const int32_t blocks = kBlockSlots - static_cast<int32_t>(std::min<size_t>(d.queue.size(), kBlockSlots));
  std::string s = "<" + d.stateWord + "|MPos:" + demoCoords(machine);
  s += "|FS:" + std::to_string(feed) + "," + std::to_string(spindle) + "|WCO:" + demoCoords(d.activeOffset);
  s += "|Ov:" + std::to_string(d.feedOverride) + "," + std::to_string(d.rapidOverride) + "," +
       std::to_string(d.spindleOverride);
  s += "|Bf:" + std::to_string(blocks) + "," + std::to_string(std::max(0, d.rxCapacity - d.rxUsed));
  if (d.spindleDir) {
    s += "|A:";
    s += d.spindleDir;
  }
  s += ">";
  return s;
}

void demoSetProbeState(DemoController& d, std::vector<ProbeSurface> surfaces, double radius) {
  d.probeSurfaces = std::move(surfaces);
  d.probeRadius = radius;
}

// Sleeps at most once and for 10 ms at most, even with a longer timeout. An empty result therefore
// does not mean the timeout has run out, and a caller that wants to wait longer has to call again.
std::string demoRead(DemoController& d, int timeoutMs, int maxBytes) {
  demoStep(d);
  std::string got = demoTakeOutput(d, maxBytes);
  if (!got.empty() || timeoutMs <= 0) return got;
  d.clock.sleep(std::min(timeoutMs, kLongestReadSleepMs));
  demoStep(d);
  return demoTakeOutput(d, maxBytes);
}

void requestPortChoice() {
  ++portChoiceRequests;
  portChoicePending = true;
}

// Answers a request once; without one pending it returns a default PortChoice.
PortChoice pollPortChoice() {
  if (!portChoicePending) return {};
  portChoicePending = false;
  // No outside port list exists here, so no port is ever chosen.
  return PortChoice{3, ""};
}

}  // namespace mirsel
