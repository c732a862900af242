// What the simulated machine does with one received line, and the tests by which its step decides
// whether a line may run yet.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "base/floattext.h"
#include "base/text.h"
#include "machine/controllertables.h"
#include "machine/demo_internal.h"
#include "machine/protocol.h"

namespace mirsel {
namespace {

// A big arc is cut into at most this many chords, so that a line with an absurd radius cannot take
// the machine's memory.
constexpr int64_t kMostArcChords = 20000;

// Turns a received line into replies, changes of modal state and queued moves. executeLine sorts
// lines into short commands, jogs, settings and G-code, and scanWords splits a line into letter
// and number pairs for the rest to query. Moves pass through parseMotion, and arcs also through
// arcPoints, to d.queue, from which the planner takes its look-ahead. Blocks and workPos are in
// work coordinates, so a change of offset shifts workPos the other way to leave the machine
// position, workPos plus activeOffset, where it was. programPos runs ahead of workPos to the end
// of the last accepted move.
struct DemoWord {
  char letter = 0;
  double value = 0;
};

bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// A run of digits, signs and points read as one decimal number; a second sign after a plus is not.
bool readWordNumber(std::string_view run, double& out) {
  if (run.size() >= 2 && run[0] == '+' && (run[1] == '+' || run[1] == '-')) return false;
  return parseFloat(run, out) && std::isfinite(out);
}

// The words of a line in order. A word begins at a letter at the start or after a character that is
// not a letter; a letter whose number does not read is skipped.
std::vector<DemoWord> scanWords(std::string_view line) {
  const std::string u = upperText(line);
  std::vector<DemoWord> words;
  for (size_t i = 0; i < u.size(); ++i) {
    // "G1X10F600" gives G1, X10 and F600. In "X 5" the blank ends the number before it begins, so
    // the X is dropped, and in "GX5" neither letter yields a word.
    if (!isUpperLetter(u[i]) || (i > 0 && isUpperLetter(u[i - 1]))) continue;
    size_t end = i + 1;
    while (end < u.size() && isNumberChar(u[end])) ++end;
    double v = 0;
    if (end > i + 1 && readWordNumber(std::string_view(u).substr(i + 1, end - i - 1), v)) words.push_back({u[i], v});
  }
  return words;
}

// The tolerance absorbs decimal rounding, so 38.2 matches however it was read, while neighbouring
// codes such as 38.2 and 38.3 stay apart.
bool equalsCode(double v, double code) { return std::fabs(v - code) <= 1e-6; }

bool hasWord(const std::vector<DemoWord>& words, char letter, double code) {
  return std::any_of(words.begin(), words.end(),
                     [&](const DemoWord& w) { return w.letter == letter && equalsCode(w.value, code); });
}

// The result points into `words`, so it is valid only while that vector lives unchanged; null
// means the letter does not occur.
const DemoWord* firstWord(const std::vector<DemoWord>& words, char letter) {
  for (const DemoWord& w : words)
    if (w.letter == letter) return &w;
  return nullptr;
}

bool isProbeCode(double g) { return g >= 38 && g < 39 && (equalsCode(g, 38.2) || equalsCode(g, 38.3) || equalsCode(g, 38.4) || equalsCode(g, 38.5)); }

int axisOfLetter(char letter) { return letter == 'X' ? 0 : letter == 'Y' ? 1 : letter == 'Z' ? 2 : -1; }

// A whole number of a word, taken to the nearest integer; out-of-range values stay out of range.
int64_t nearestInt(double v) { return static_cast<int64_t>(std::clamp(std::round(v), -1e15, 1e15)); }

std::string_view trimLine(std::string_view line) { return trimSpace(line); }

void replyOffsets(DemoController& d) {
  // activeOffset is the working copy of the selected system's offset, so it is written back before
  // the table is printed.
  d.offsetTable[static_cast<size_t>(d.activeWcs)] = d.activeOffset;
  for (int k = 0; k < 6; ++k) {
    demoReply(d, "[" + wcsName(k) + ":" + demoCoords(d.offsetTable[static_cast<size_t>(k)]) + "]");
  }
  demoReply(d, "[G28:0.000,0.000,0.000]");
  demoReply(d, "[G92:0.000,0.000,0.000]");
  demoReply(d, "[TLO:0.000]");
  demoReply(d, probeReportText(d));
}

// The clamp keeps llround within the range it can represent; a non-finite value prints as 0.
std::string roundedText(double v) { return std::to_string(std::isfinite(v) ? std::llround(std::clamp(v, -1e15, 1e15)) : 0); }

void replyParserState(DemoController& d) {
  const char* spindle = d.spindleDir == 'S' ? "M3" : d.spindleDir == 'C' ? "M4" : "M5";
  demoReply(d, "[GC:G" + std::to_string(d.motionMode) + " " + wcsName(d.activeWcs) + " G17 G21 " +
                   (d.incremental ? "G91" : "G90") + " G94 " + spindle + " M9 T0 F" + roundedText(d.modalFeed) +
                   " S" + roundedText(d.spindleValue) + "]");
}

// Queues homing as one rapid block marked by the text "$H", which the planner recognises. An axis
// whose bit is set in $23 ends near the negative end of its travel, the others near zero: with
// $130=800 and $27=1, X stops at machine -799 or -1.
void startHoming(DemoController& d) {
  const DemoVec travel{settingFloat(d, "$130", 800), settingFloat(d, "$131", 760), settingFloat(d, "$132", 100)};
  const double maskValue = settingFloat(d, "$23", 0);
  // The bound keeps the conversion to an integer defined; a mask beyond it counts as 0.
  const int64_t mask = std::fabs(maskValue) < 1e9 ? static_cast<int64_t>(maskValue) : 0;
  const double pullOff = settingFloat(d, "$27", 1.0);
  DemoBlock home;
  home.text = "$H";
  for (size_t k = 0; k < 3; ++k) {
    const double machine = (mask >> k) & 1 ? pullOff - travel[k] : -pullOff;
    // Blocks hold work coordinates, so the active offset is taken off the machine position.
    home.target[k] = machine - d.activeOffset[k];
  }
  home.rate = d.rapidFeedRate;
  home.rapid = true;
  // Homing discards the moves still queued, and programPos goes to the homing target so that later
  // lines are measured from there.
  d.queue.clear();
  d.programPos = home.target;
  d.queue.push_back(std::move(home));
  d.stateWord = "Home";
}

// The two-character commands; false when s is none of them.
bool executeShortCommand(DemoController& d, std::string_view s) {
  if (s == "$I") {
    d.output += "[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\n";
  } else if (s == "$$") {
    for (const std::string& entry : d.settingLines) demoReply(d, entry);
  } else if (s == "$#") {
    replyOffsets(d);
  } else if (s == "$G") {
    replyParserState(d);
  } else if (s == "$X") {
    // Only an alarm is cleared; a hold or another state stays, though the message and the ok are
    // sent either way.
    if (d.stateWord == "Alarm") d.stateWord = "Idle";
    demoReply(d, "[MSG:Caution: Unlocked]");
  } else if (s == "$H") {
    startHoming(d);
    return true;  // answered when the homing move ends
  } else if (s != "$C") {
    return false;
  }
  demoReply(d, "ok");
  return true;
}

void storeSetting(DemoController& d, std::string_view s) {
  // The equals sign is part of the key, so storing "$12=0.01" replaces the $12 entry and leaves
  // "$120=500" alone.
  const std::string key = std::string(s.substr(0, s.find('='))) + "=";
  bool replaced = false;
  for (std::string& entry : d.settingLines)
    if (entry.starts_with(key)) {
      entry = s;
      replaced = true;
    }
  if (!replaced) d.settingLines.emplace_back(s);
}

// G10 L2 / L20: sets a stored work offset, and the active one at once when it is selected.
void setOffsetFromLine(DemoController& d, const std::vector<DemoWord>& words, bool l20) {
  const DemoWord* p = firstWord(words, 'P');
  // P1 to P6 name table entries 0 to 5; P0 or no P at all means the selected system.
  const int64_t pn = p ? nearestInt(p->value) : 0;
  if (pn < 0 || pn > 6) {
    demoReply(d, "error:29");
    return;
  }
  const size_t t = pn == 0 ? static_cast<size_t>(d.activeWcs) : static_cast<size_t>(pn - 1);
  // The table entry is refreshed first, so that axes the line leaves out keep the offset in use.
  d.offsetTable[static_cast<size_t>(d.activeWcs)] = d.activeOffset;
  for (const DemoWord& w : words) {
    const int axis = axisOfLetter(w.letter);
    if (axis < 0) continue;
    const auto k = static_cast<size_t>(axis);
    // L2 stores the value as the offset itself. L20 chooses the offset that makes the present
    // position read as the value: at work 10 with offset 5, X0 stores 15, and workPos then becomes
    // 10 + 5 - 15 = 0.
    d.offsetTable[t][k] = l20 ? d.workPos[k] + d.activeOffset[k] - w.value : w.value;
  }
  if (t == static_cast<size_t>(d.activeWcs)) {
    const DemoVec& next = d.offsetTable[t];
    for (size_t k = 0; k < 3; ++k) d.workPos[k] += d.activeOffset[k] - next[k];
    d.activeOffset = next;
  }
  // Later incremental words count from programPos, so it must follow the renumbered position. This
  // presumes that no move is queued, which is why needsIdle holds back G10.
  d.programPos = d.workPos;
  demoReply(d, "ok");
}

void startDwell(DemoController& d, const std::vector<DemoWord>& words) {
  const DemoWord* p = firstWord(words, 'P');
  // P is in seconds, and a missing, zero or negative one gives a dwell of no length. The cap of
  // 1e9 s is 1e18 ns, which still fits in 64 bits: P0.5 becomes 500000 µs, then 500000000 ns.
  const double seconds = p && p->value > 0 ? std::min(p->value, 1e9) : 0;
  const auto micros = static_cast<int64_t>(std::llround(seconds * 1e6));
  d.dwelling = true;
  d.dwellUntil = demoNow(d) + micros * 1000;
  d.plannedMicros += micros;
}

// Handles lines without axis words; for motion lines parseMotion reads F, S and the G modes
// itself. Words apply in order, so the later of two in the same group wins.
void applyModalWords(DemoController& d, const std::vector<DemoWord>& words) {
  for (const DemoWord& w : words) {
    if (w.letter == 'F') {
      d.modalFeed = w.value;
    } else if (w.letter == 'S') {
      d.spindleValue = w.value;
    } else if (w.letter == 'G') {
      if (equalsCode(w.value, 90))
        d.incremental = false;
      else if (equalsCode(w.value, 91))
        d.incremental = true;
      else if (w.value >= 0 && w.value < 4)
        d.motionMode = static_cast<int32_t>(w.value);
    } else if (w.letter == 'M') {
      if (equalsCode(w.value, 3))
        d.spindleDir = 'S';
      else if (equalsCode(w.value, 4))
        d.spindleDir = 'C';
      else if (equalsCode(w.value, 5))
        d.spindleDir = 0;
      else if (equalsCode(w.value, 2) || equalsCode(w.value, 30)) {
        // Program end selects the first work system, absolute distances and a stopped spindle, but
        // keeps the feed, the S value and the motion mode.
        setWorkSystem(d, 0);
        d.incremental = false;
        d.spindleDir = 0;
      }
    }
  }
}

void executeGcode(DemoController& d, std::string_view s) {
  const std::string u = upperText(s);
  // Tool changes are not simulated.
  if (u.find("M6") != std::string::npos || u.find("M06") != std::string::npos) {
    demoReply(d, "error:20");
    return;
  }
  const std::vector<DemoWord> words = scanWords(s);
  // G10 is tested before the axis words, because its X, Y and Z are offset values and would
  // otherwise be queued as a move.
  if (hasWord(words, 'G', 10)) {
    const DemoWord* l = firstWord(words, 'L');
    const int64_t ln = l ? nearestInt(l->value) : 0;
    if (ln == 2 || ln == 20)
      setOffsetFromLine(d, words, ln == 20);
    else
      demoReply(d, "ok");  // another L: nothing changes
    return;
  }
  // The work system changes before the motion is parsed, so a line with both has its target read
  // in the new system.
  if (const int k = workOffsetOfLine(s); k >= 0) setWorkSystem(d, k);
  if (hasXyzWord(s)) {
    queueMotion(d, s);
    // Queuing a move must not end a hold, an open door, a jog or an alarm, so only other states
    // turn to Run.
    if (!d.stateWord.starts_with("Hold") && !d.stateWord.starts_with("Door") && d.stateWord != "Jog" &&
        d.stateWord != "Alarm")
      d.stateWord = "Run";
    demoReply(d, "ok");
    return;
  }
  if (hasWord(words, 'G', 4)) {
    startDwell(d, words);
    return;  // answered when the dwell ends
  }
  if (hasWord(words, 'M', 0) || hasWord(words, 'M', 1)) {
    d.stateWord = "Hold:0";
    demoReply(d, "ok");
    return;
  }
  applyModalWords(d, words);
  demoReply(d, "ok");
}

}  // namespace

void executeLine(DemoController& d, const std::string& line) {
  const std::string_view s = trimLine(line);
  if (s.empty()) {
    // A blank line is answered too, so a sender that counts replies stays in step.
    demoReply(d, "ok");
    return;
  }
  if (s.size() == 2 && executeShortCommand(d, s)) return;
  if (s.starts_with("$J=")) {
    // Jogs skip queueMotion, so one is never cut into chords, even while an arc mode is modal.
    // They must be tested before the general "$" case below, which would store them as settings.
    d.queue.push_back(parseMotion(d, s));
    demoReply(d, "ok");
    return;
  }
  if (s.starts_with("$")) {
    if (s.find('=') != std::string_view::npos) storeSetting(d, s);
    demoReply(d, "ok");
    return;
  }
  executeGcode(d, s);
}

// Builds a block and moves programPos to its end, so each call plans from where the previous one
// finished, not from where the machine is now. Distance and motion modes are worked on as local
// copies, because a jog must leave the modal ones untouched.
DemoBlock parseMotion(DemoController& d, std::string_view line) {
  DemoBlock block;
  block.jog = line.starts_with("$J=");
  const std::vector<DemoWord> words = scanWords(block.jog ? line.substr(3) : line);
  bool incremental = d.incremental;
  int32_t mode = d.motionMode;
  DemoVec target = d.programPos;
  double feedWord = 0;
  block.probe = isProbeLine(line);
  for (const DemoWord& w : words) {
    const int axis = axisOfLetter(w.letter);
    if (axis >= 0) {
      const auto k = static_cast<size_t>(axis);
      // With programPos at X10, "X5" under G91 targets 15 and under G90 targets 5.
      target[k] = incremental ? d.programPos[k] + w.value : w.value;
    } else if (w.letter == 'F') {
      feedWord = w.value;
      if (!block.jog) d.modalFeed = w.value;
    } else if (w.letter == 'S') {
      d.spindleValue = w.value;
    } else if (w.letter == 'G') {
      if (equalsCode(w.value, 90))
        incremental = false;
      else if (equalsCode(w.value, 91))
        incremental = true;
      else if (w.value >= 0 && w.value < 4)
        mode = static_cast<int32_t>(w.value);
    }
  }
  if (!block.jog) {
    d.incremental = incremental;
    // A probe is a one-off motion, so the motion mode from before it stays in force for the next
    // line.
    if (!block.probe) d.motionMode = mode;
  }
  // A positive F on the line wins. Without one, probes and feed moves take the modal feed, at
  // least 1 mm/min, while rapids and jogs run at the rapid rate.
  if (feedWord > 0)
    block.rate = feedWord;
  else if (block.probe || (!block.jog && mode != 0))
    block.rate = d.modalFeed > 1 ? d.modalFeed : 1;
  else
    block.rate = d.rapidFeedRate;
  d.programPos = target;
  block.text = std::string(line);
  block.target = target;
  block.rapid = mode == 0 && !block.jog && !block.probe;
  return block;
}

void queueMotion(DemoController& d, std::string_view line) {
  // The start is saved first because parseMotion moves programPos to the arc's end.
  const DemoVec start = d.programPos;
  DemoBlock block = parseMotion(d, line);
  // The mode is read after parsing, so a line with only coordinates continues a modal G2 or G3 as
  // an arc.
  if (block.jog || block.probe || (d.motionMode != 2 && d.motionMode != 3)) {
    d.queue.push_back(std::move(block));
    return;
  }
  for (const DemoVec& p : arcPoints(d, line, start, block.target, d.motionMode == 2)) {
    DemoBlock chord;
    chord.text = block.text;
    chord.target = p;
    chord.rate = block.rate;
    d.queue.push_back(std::move(chord));
  }
}

std::vector<DemoVec> arcPoints(const DemoController& d, std::string_view line, const DemoVec& start,
                               const DemoVec& end, bool clockwise) {
  const std::vector<DemoWord> words = scanWords(line);
  double ox = 0, oy = 0;
  if (const DemoWord* r = firstWord(words, 'R')) {
    const double dx = end[0] - start[0], dy = end[1] - start[1];
    const double chord = std::max(std::hypot(dx, dy), 1e-9);
    // h sets how far the centre lies to the side of the chord's middle. From (0,0) to (6,0)
    // clockwise with R5, h = -8/6 and the centre is (3,-4); R-5 gives (3,4) and the long way
    // round. When the ends are more than a diameter apart the root is held at 0, so the centre
    // falls on the middle.
    double h = -std::sqrt(std::max(0.0, 4 * r->value * r->value - chord * chord)) / chord;
    if (!clockwise) h = -h;
    if (r->value < 0) h = -h;
    ox = (dx - dy * h) / 2;
    oy = (dy + dx * h) / 2;
  } else {
    if (const DemoWord* i = firstWord(words, 'I')) ox = i->value;
    if (const DemoWord* j = firstWord(words, 'J')) oy = j->value;
  }
  const double radius = std::hypot(ox, oy);
  // Without a usable radius the arc becomes one straight move; the negated test also catches NaN.
  if (!(radius >= 1e-6) || !std::isfinite(radius)) return {end};
  const double cx = start[0] + ox, cy = start[1] + oy;
  const double vx = start[0] - cx, vy = start[1] - cy;
  const double wx = end[0] - cx, wy = end[1] - cy;
  double angle = std::atan2(vx * wy - vy * wx, vx * wx + vy * wy);
  // atan2 gives the shortest turn, so one in the wrong direction goes the other way round: +90°
  // becomes -270° for G2. Equal start and end give 0 and so a full circle.
  if (clockwise && angle >= -1e-7) angle -= 2 * std::numbers::pi;
  if (!clockwise && angle <= 1e-7) angle += 2 * std::numbers::pi;
  const double tolerance = std::max(settingFloat(d, "$12", 0.002), 1e-4);
  // This is half the longest chord that strays from the arc by no more than the $12 tolerance.
  // With radius 10 and 0.002 it is about 0.2, so a full circle gets floor(31.416 / 0.2) = 157
  // chords.
  const double chordLimit = std::sqrt(tolerance * (2 * radius - tolerance));
  const double count = std::floor(std::fabs(angle * radius / 2) / chordLimit);
  const int64_t n = std::isfinite(count) && count > 0 ? static_cast<int64_t>(std::min<double>(count, kMostArcChords)) : 0;
  std::vector<DemoVec> points;
  for (int64_t k = 1; k < n; ++k) {
    const double a = angle * static_cast<double>(k) / static_cast<double>(n);
    const double ca = std::cos(a), sa = std::sin(a);
    // The start's radius vector is turned about the centre while Z advances evenly, which makes a
    // helix when the heights differ.
    points.push_back({cx + vx * ca - vy * sa, cy + vx * sa + vy * ca,
                      start[2] + (end[2] - start[2]) * static_cast<double>(k) / static_cast<double>(n)});
  }
  // The exact end is added instead of a computed point, so rounding or a centre that does not
  // quite fit cannot shift the position later lines build on.
  points.push_back(end);
  return points;
}

// The key comes without its equals sign, as "$12". The first entry with that key decides: if its
// value does not read as a finite number the fallback is returned, and no later entry is tried.
double settingFloat(const DemoController& d, std::string_view key, double fallback) {
  for (const std::string& entry : d.settingLines) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos || std::string_view(entry).substr(0, eq) != key) continue;
    double v = 0;
    return parseFloat(trimSpace(std::string_view(entry).substr(eq + 1)), v) && std::isfinite(v) ? v : fallback;
  }
  return fallback;
}

void setWorkSystem(DemoController& d, int k) {
  k = std::clamp(k, 0, 5);
  // The outgoing system's offset is saved before activeWcs changes, or it would be lost on the
  // switch.
  d.offsetTable[static_cast<size_t>(d.activeWcs)] = d.activeOffset;
  d.activeWcs = k;
  const DemoVec& next = d.offsetTable[static_cast<size_t>(k)];
  for (size_t a = 0; a < 3; ++a) d.workPos[a] += d.activeOffset[a] - next[a];
  d.activeOffset = next;
  d.programPos = d.workPos;
}

bool hasXyzWord(std::string_view line) {
  const std::vector<DemoWord> words = scanWords(line);
  return std::any_of(words.begin(), words.end(), [](const DemoWord& w) { return axisOfLetter(w.letter) >= 0; });
}

// Lines that read or change offsets, position or machine state wait until queued motion is done.
// Queued targets are in work coordinates, so a new offset in between would move them, and
// setWorkSystem resets programPos to where the machine stands.
bool needsIdle(std::string_view line) {
  const std::string_view s = trimLine(line);
  if (s.starts_with("$") && !s.starts_with("$J=")) return true;
  const std::vector<DemoWord> words = scanWords(line);
  for (const DemoWord& w : words) {
    if (w.letter == 'M' && (equalsCode(w.value, 0) || equalsCode(w.value, 1) || equalsCode(w.value, 2) ||
                            equalsCode(w.value, 6) || equalsCode(w.value, 30)))
      return true;
    if (w.letter == 'G' && (equalsCode(w.value, 4) || equalsCode(w.value, 10) || equalsCode(w.value, 28) ||
                            equalsCode(w.value, 30) || (w.value >= 38 && w.value < 39)))
      return true;
  }
  return workOffsetOfLine(line) >= 0;
}

bool isSpindleLine(std::string_view line) {
  const std::vector<DemoWord> words = scanWords(line);
  if (hasWord(words, 'M', 3) || hasWord(words, 'M', 4) || hasWord(words, 'M', 5)) return true;
  // An S on a line with axis words belongs to that motion, where parseMotion reads it, so it does
  // not count here.
  return firstWord(words, 'S') && !hasXyzWord(line);
}

bool isProbeLine(std::string_view line) {
  const std::vector<DemoWord> words = scanWords(line);
  return std::any_of(words.begin(), words.end(), [](const DemoWord& w) { return w.letter == 'G' && isProbeCode(w.value); });
}

}  // namespace mirsel
