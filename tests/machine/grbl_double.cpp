// A controller double that speaks the Grbl 1.1 serial interface on its standard input and output,
// for what the firmware simulator cannot do on demand: a grblHAL-sized receive buffer, a scripted
// execution rate, and scripted faults at a given line (a dropped answer, an error, an alarm, a
// reset, the door, the Tool state, a hang-up), no greeting, reports in inches. Started behind socat:
//
//   socat pty,raw,echo=0,link=DIR/tty EXEC:"grbl_double --log DIR/log ...",pty,raw,echo=0
//
// At the end of its input it writes a log (key and value per line): the lines received and the
// SHA-256 of them in order (each followed by LF), overflows of the receive buffer, real-time bytes
// found inside a line, the bytes left unanswered, the longest line, non-volatile writes that
// shared the buffer with other lines, resets, whether a soft reset was the last byte before the
// input ended, and the real-time bytes taken in order (status queries aside; "-" for none).
//
// Options: --hal (grblHAL greeting, 1024-byte buffer, "$EG" and "$ES" describe two groups and the
// settings "$$" gives), --rx N, --rate MS (one line executed per MS
// milliseconds; 0 answers at once), --no-greeting, --inches, --drop N, --error N, --alarm N,
// --reset N, --door N, --tool N, --hold N, --hangup N (kills its socat and ends at line N), --log
// FILE, --skip N (the first N lines are left out of the hash), --jog-motion (a jog is answered when
// it is taken and then moves for its length at its feed in real time, in the Jog state; a jog
// cancel ends the motion at once; the log gives the time spent moving, "jog-ms", and when the last
// motion ended on the monotonic clock, "jog-end-ms"), --modal (the parser state follows the lines: the
// motion, work offset, distance, units and plane modes, the spindle, the tool, the feed and the speed,
// reported by "$G", and X Y Z words move the
// reported position at once, incremental under G91; a soft reset puts the modes back and keeps the
// position, as Grbl does; G10 L20 P0 sets the work offset at the current position, which reports
// and "$#" give, and G53 moves in machine coordinates), --soft-limits XxYxZ (Grbl 1.1's homing and
// soft limits, $20=1 and $22=1 with the travel as $130 to $132: it starts locked in alarm until
// "$H" or "$X", homing leaves the machine 1 mm inside the top of every axis, a jog whose target
// leaves the travel -T..0 gets error:15 and does not move, a motion line of --modal that would leave
// it raises ALARM:2; the log counts them as "soft-limit-errors" and "soft-limit-alarms"), --probe-fail
// (a G38.2 probe never touches: it runs its whole distance and reports "[PRB:...:0]" and ALARM:5, and,
// as Grbl 1.1 does, every following line but a "$" command gets error:9 until "$X" or "$H", the
// modes kept as they were). Line numbers count every received
// line from 1; a fault option may be given more than once. Like a board that resets when its port
// opens, it ignores what comes in the first 20 ms after the first byte and then greets.
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "codecs/sha2.h"

namespace {

volatile sig_atomic_t endSignal = 0;
void onEndSignal(int) { endSignal = 1; }

enum class State { Idle, Run, Hold, Door, Alarm, Tool, Jog };

struct Options {
  bool hal = false;
  int rx = 128;
  double rateMs = 0;
  bool greeting = true;
  bool inches = false;
  std::map<std::string, std::set<long>> faults;  // option name -> line numbers
  std::string log;
  long skip = 0;  // lines left out of the hash (a connection's own queries)
  bool jogMotion = false;
  bool modal = false;
  bool softLimits = false;
  double travel[3] = {0, 0, 0};
  bool probeFail = false;
};

// A G-code number at s: sign, digits and a point, nothing else (strtod would read "0X1" as hex).
double decimalAt(const char* s, const char** end) {
  const char* p = s;
  if (*p == '-' || *p == '+') ++p;
  const char* digits = p;
  while (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.') ++p;
  *end = p == digits ? s : p;
  return p == digits ? 0 : std::strtod(std::string(s, p).c_str(), nullptr);
}

// The travel of --soft-limits: machine coordinates from -T to 0 on every axis.
bool insideTravel(const Options& opt, const double target[3]) {
  if (!opt.softLimits) return true;
  for (int a = 0; a < 3; ++a)
    if (target[a] < -opt.travel[a] - 1e-6 || target[a] > 1e-6) return false;
  return true;
}

// The parser state of --modal: the modes "$G" reports and the position in millimetres.
struct Modes {
  std::string motion = "G0", plane = "G17", units = "G21", distance = "G90";
  std::string offset = "G54", spindle = "M5";
  double feed = 0, speed = 0;
  long tool = 0;
  double pos[3] = {0, 0, 0};
  double wco[3] = {0, 0, 0};
  bool wcoChanged = false;

  // Applies a line's words, Grbl's way for what the tests send: G words set their modes, F the feed,
  // and X Y Z move to the target (every motion mode ends at its target).
  // False when the line's target leaves the travel (nothing moves).
  bool apply(const std::string& line, const Options& opt) {
    double target[3] = {pos[0], pos[1], pos[2]};
    bool moved = false;
    bool machineCoords = false, setOffset = false;
    std::string upper;
    for (char c : line) {
      if (c == '(' || c == ';') break;
      if (c != ' ') upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::vector<std::pair<char, double>> words;
    size_t i = 0;
    while (i < upper.size()) {
      const char letter = upper[i];
      const char* end = nullptr;
      const double v = decimalAt(upper.c_str() + i + 1, &end);
      const size_t next = static_cast<size_t>(end - upper.c_str());
      if (next > i + 1) words.push_back({letter, v});
      i = next > i + 1 ? next : i + 1;
    }
    for (const auto& [letter, v] : words) {
      if (letter != 'G') continue;
      const int g = static_cast<int>(std::lround(v * 10));
      if (g == 0 || g == 10 || g == 20 || g == 30) motion = "G" + std::to_string(g / 10);
      if (g == 900 || g == 910) distance = g == 900 ? "G90" : "G91";
      if (g == 200 || g == 210) units = g == 200 ? "G20" : "G21";
      if (g >= 170 && g <= 190 && g % 10 == 0) plane = "G" + std::to_string(g / 10);
      if (g == 530) machineCoords = true;
      if (g == 100) setOffset = true;
      if (g >= 540 && g <= 590 && g % 10 == 0) offset = "G" + std::to_string(g / 10);
    }
    for (const auto& [letter, v] : words) {
      if (letter == 'M' && (v == 3 || v == 4 || v == 5)) spindle = "M" + std::to_string(static_cast<int>(v));
      if (letter == 'S') speed = v;
      if (letter == 'T') tool = static_cast<long>(v);
    }
    const double scale = units == "G20" ? 25.4 : 1.0;
    for (const auto& [letter, v] : words) {
      if (letter == 'F') feed = v;
      const int axis = letter == 'X' ? 0 : letter == 'Y' ? 1 : letter == 'Z' ? 2 : -1;
      if (axis < 0) continue;
      if (setOffset) {
        // G10 L20 P0: the current position gets the given work coordinate.
        wco[axis] = pos[axis] - v * scale;
        wcoChanged = true;
        continue;
      }
      target[axis] = distance == "G91" && !machineCoords ? target[axis] + v * scale
                                                         : v * scale + (machineCoords ? 0 : wco[axis]);
      moved = true;
    }
    if (!moved) return true;
    if (!insideTravel(opt, target)) return false;
    for (int a = 0; a < 3; ++a) pos[a] = target[a];
    return true;
  }

  std::string report() const {
    char f[32], s[32];
    std::snprintf(f, sizeof f, "%.0f", feed);
    std::snprintf(s, sizeof s, "%.0f", speed);
    return "[GC:" + motion + " " + offset + " " + plane + " " + units + " " + distance + " G94 " + spindle + " M9 T" +
           std::to_string(tool) + " F" + f + " S" + s + "]";
  }
};

struct Line {
  long number = 0;
  std::string text;
  size_t bytes = 0;  // as received, with its line end
};

struct Double {
  Options opt;
  State state = State::Idle;
  bool greeted = false;
  std::string partial;
  std::deque<Line> pending;  // received, not yet executed
  size_t pendingBytes = 0;   // bytes of pending lines and of the partial line
  long lineCount = 0;
  std::string hashed;
  long overflows = 0;
  size_t maxPending = 0;
  long realtimeInLine = 0;
  size_t longestLine = 0;
  long unansweredBytes = 0;
  long nvShared = 0;
  long resets = 0;
  std::string realtimeOrder;  // the real-time bytes taken, status queries aside, in hex
  long oks = 0;
  long hashedLines = 0;
  bool lastByteReset = false;
  double pendingSum = 0;
  long pendingSamples = 0;
  double nextExecute = 0;
  bool wcoSent = false;
  static constexpr double kBootMs = 20;
  double bootEnd = -1;
  // Jog motion (--jog-motion): when the jogs taken so far end, and the time moved.
  double motionEnd = 0;
  double jogMs = 0;
  Modes modes;
  long softLimitErrors = 0;
  long softLimitAlarms = 0;

  static double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
  }

  void out(const std::string& s) {
    const std::string text = s + "\r\n";
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(1, text.data() + done, text.size() - done);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        finish(0);
      }
      done += static_cast<size_t>(n);
    }
  }

  void greet() {
    out("");
    out(opt.hal ? "GrblHAL 1.1f ['$' or '$HELP' for help]" : "Grbl 1.1h ['$' for help]");
  }

  bool has(const char* fault, long line) const {
    const auto it = opt.faults.find(fault);
    return it != opt.faults.end() && it->second.count(line) != 0;
  }

  static bool writesNonVolatile(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!s.empty() && s[0] == '$') return s.rfind("$J=", 0) != 0 && s.find('=') != std::string::npos;
    const bool g10 = s.find("G10") != std::string::npos &&
                     (s.find("L2") != std::string::npos || s.find("L20") != std::string::npos);
    return g10 || s.find("G28.1") != std::string::npos || s.find("G30.1") != std::string::npos;
  }

  // The length of a jog line's move divided by its feed, in milliseconds; 0 for what it cannot read.
  static double jogDurationMs(const std::string& line) {
    double sum = 0, feed = 0;
    size_t i = 3;  // after "$J="
    while (i < line.size()) {
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
      char* end = nullptr;
      const double v = std::strtod(line.c_str() + i + 1, &end);
      const size_t next = end ? static_cast<size_t>(end - line.c_str()) : line.size();
      if (letter == 'X' || letter == 'Y' || letter == 'Z') sum += v * v;
      if (letter == 'F') feed = v;
      i = next > i + 1 ? next : i + 1;
      while (i < line.size() && line[i] == ' ') ++i;
    }
    return feed > 0 ? std::sqrt(sum) / feed * 60000.0 : 0;
  }

  // The Jog state ends when the motion does.
  void followMotion() {
    if (opt.jogMotion && state == State::Jog && nowMs() >= motionEnd) state = State::Idle;
  }

  void startJogMotion(const std::string& line) {
    const double now = nowMs();
    const double ms = jogDurationMs(line);
    motionEnd = std::max(motionEnd, now) + ms;
    jogMs += ms;
    state = State::Jog;
  }

  void cancelJogMotion() {
    const double now = nowMs();
    if (motionEnd > now) {
      jogMs -= motionEnd - now;
      motionEnd = now;
    }
    if (state == State::Jog) state = State::Idle;
  }

  const char* stateName() const {
    switch (state) {
      case State::Idle: return "Idle";
      case State::Run: return "Run";
      case State::Hold: return "Hold:0";
      case State::Door: return "Door:0";
      case State::Alarm: return "Alarm";
      case State::Tool: return "Tool";
      case State::Jog: return "Jog";
    }
    return "Idle";
  }

  void statusReport() {
    followMotion();
    char posText[96];
    const double unit = opt.inches ? 25.4 : 1.0;
    std::snprintf(posText, sizeof posText, opt.inches ? "%.4f,%.4f,%.4f" : "%.3f,%.3f,%.3f", modes.pos[0] / unit,
                  modes.pos[1] / unit, modes.pos[2] / unit);
    const std::string pos = posText;
    const char* zero = opt.inches ? "0.0000,0.0000,0.0000" : "0.000,0.000,0.000";
    std::string r = std::string("<") + stateName() + "|MPos:" + pos + "|Bf:15," +
                    std::to_string(opt.rx - static_cast<int>(std::min<size_t>(pendingBytes, opt.rx))) + "|FS:0,0";
    if (modes.wcoChanged) {
      wcoSent = false;
      modes.wcoChanged = false;
    }
    if (!wcoSent) {
      r += std::string("|WCO:") + (opt.modal ? offsetText(modes.wco) : std::string(zero));
      wcoSent = true;
    }
    out(r + ">");
  }

  std::string offsetText(const double v[3]) const {
    char text[96];
    const double unit = opt.inches ? 25.4 : 1.0;
    std::snprintf(text, sizeof text, opt.inches ? "%.4f,%.4f,%.4f" : "%.3f,%.3f,%.3f", v[0] / unit, v[1] / unit,
                  v[2] / unit);
    return text;
  }

  // A jog's target in machine coordinates: relative under G91, else work (or G53 machine) values.
  void jogTarget(const std::string& line, double target[3]) const {
    for (int a = 0; a < 3; ++a) target[a] = modes.pos[a];
    std::string upper;
    for (char c : line.substr(3)) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool relative = upper.find("G91") != std::string::npos;
    const bool machine = upper.find("G53") != std::string::npos;
    const double scale = upper.find("G20") != std::string::npos ? 25.4 : 1.0;
    for (size_t i = 0; i < upper.size(); ++i) {
      const int axis = upper[i] == 'X' ? 0 : upper[i] == 'Y' ? 1 : upper[i] == 'Z' ? 2 : -1;
      if (axis < 0) continue;
      const char* end = nullptr;
      const double v = decimalAt(upper.c_str() + i + 1, &end) * scale;
      target[axis] = relative ? modes.pos[axis] + v : v + (machine ? 0 : modes.wco[axis]);
    }
  }

  void softReset() {
    ++resets;
    const Modes kept = modes;
    modes = Modes{};
    std::copy(kept.pos, kept.pos + 3, modes.pos);
    std::copy(kept.wco, kept.wco + 3, modes.wco);
    pending.clear();
    partial.clear();
    pendingBytes = 0;
    state = State::Idle;
    if (opt.greeting) greet();
  }

  void realtime(unsigned char b) {
    if (!partial.empty()) ++realtimeInLine;
    if (b != '?') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", b);
      realtimeOrder += (realtimeOrder.empty() ? "" : ",") + std::string(hex);
    }
    switch (b) {
      case '?': statusReport(); break;
      case '!':
        if (state == State::Run || state == State::Jog || state == State::Idle) state = State::Hold;
        break;
      case '~':
        if (state == State::Hold || state == State::Door || state == State::Tool) {
          state = pending.empty() ? State::Idle : State::Run;
          nextExecute = nowMs() + opt.rateMs;
        }
        break;
      case 0x18: softReset(); break;
      case 0x85:
        if (opt.jogMotion) cancelJogMotion();
        std::erase_if(pending, [&](const Line& l) {
          if (l.text.rfind("$J=", 0) != 0) return false;
          pendingBytes -= l.bytes;
          return true;
        });
        break;
      default: break;  // overrides and the like change nothing here
    }
  }

  void receiveLine() {
    ++pendingBytes;  // the line end waits in the buffer with its line
    if (pendingBytes > static_cast<size_t>(opt.rx)) ++overflows;
    maxPending = std::max(maxPending, pendingBytes);
    Line l;
    l.number = ++lineCount;
    l.text = partial;
    l.bytes = partial.size() + 1;
    partial.clear();
    if (!l.text.empty() && l.text.back() == '\r') l.text.pop_back();
    if (l.number > opt.skip) {
      hashed += l.text;
      hashed += '\n';
      ++hashedLines;
    }
    longestLine = std::max(longestLine, l.text.size());
    const bool nv = writesNonVolatile(l.text);
    for (const Line& p : pending)
      if (nv || writesNonVolatile(p.text)) {
        ++nvShared;
        break;
      }
    pendingSum += static_cast<double>(pendingBytes);
    ++pendingSamples;
    if (has("hangup", l.number)) {
      unansweredBytes += static_cast<long>(pendingBytes);
      writeLog();
      ::kill(getppid(), SIGKILL);
      std::_Exit(0);
    }
    if (pending.empty()) nextExecute = nowMs() + opt.rateMs;
    pending.push_back(std::move(l));
  }

  void feed(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const unsigned char b = static_cast<unsigned char>(data[i]);
      lastByteReset = b == 0x18;
      if (!greeted) {
        // A board resets when its port opens and misses what comes while it boots; its greeting
        // follows the boot.
        if (bootEnd < 0) bootEnd = nowMs() + kBootMs;
        continue;
      }
      if (b == '?' || b == '!' || b == '~' || b == 0x18 || b >= 0x80) {
        realtime(b);
        continue;
      }
      if (b == '\n') {
        receiveLine();
        continue;
      }
      partial += static_cast<char>(b);
      ++pendingBytes;
      if (pendingBytes > static_cast<size_t>(opt.rx)) ++overflows;
      maxPending = std::max(maxPending, pendingBytes);
    }
  }

  static bool isProbeLine(const std::string& t) {
    std::string upper;
    for (char c : t)
      if (c != ' ') upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find("G38.2") != std::string::npos;
  }

  // Grbl reads lines in alarm too: it answers "$" commands and refuses the rest with error:9.
  bool executing() const {
    return state == State::Idle || state == State::Run || state == State::Jog || state == State::Alarm;
  }

  void answer(const Line& l) {
    const std::string& t = l.text;
    if (has("drop", l.number)) {
      unansweredBytes += static_cast<long>(l.bytes);
      return;
    }
    if (has("error", l.number)) return out("error:20");
    if (has("alarm", l.number)) {
      state = State::Alarm;
      for (const Line& p : pending) unansweredBytes += static_cast<long>(p.bytes);
      pending.clear();
      pendingBytes = partial.size();
      out("ALARM:1");
      out("[MSG:Reset to continue]");
      return;
    }
    if (has("reset", l.number)) {
      unansweredBytes += static_cast<long>(l.bytes);
      for (const Line& p : pending) unansweredBytes += static_cast<long>(p.bytes);
      softReset();
      return;
    }
    if (state == State::Alarm && t != "$X" && t.rfind("$", 0) != 0) return out("error:9");
    if (state == State::Alarm && t.rfind("$J=", 0) == 0) return out("error:9");
    if (opt.softLimits && t.rfind("$J=", 0) == 0) {
      double target[3];
      jogTarget(t, target);
      if (!insideTravel(opt, target)) {
        ++softLimitErrors;
        return out("error:15");
      }
      for (int a = 0; a < 3; ++a) modes.pos[a] = target[a];
    }
    if (t == "$$") {
      out("$0=10");
      out("$10=1");
      out(std::string("$13=") + (opt.inches ? "1" : "0"));
      out("$110=500.000");
      if (opt.softLimits) {
        out("$20=1");
        out("$22=1");
        for (int a = 0; a < 3; ++a) {
          char text[48];
          std::snprintf(text, sizeof text, "$%d=%.3f", 130 + a, opt.travel[a]);
          out(text);
        }
      }
    } else if (opt.hal && t == "$EG") {
      out("[SETTINGGROUP:1|0|General]");
      out("[SETTINGGROUP:2|0|Motion]");
    } else if (opt.hal && t == "$ES") {
      out("[SETTING:0|1|Step pulse time|microseconds|5|#0.0|2.0||]");
      out("[SETTING:10|1|Status report options|mask|1|Position in machine coordinate,Buffer state|||]");
      out("[SETTING:13|1|Report in inches|boolean|3|Millimeters,Inches|||]");
      out("[SETTING:110|2|X-axis maximum rate|mm/min|5|#####0.000|||]");
    } else if (t == "$I") {
      out(opt.hal ? "[VER:1.1f.20230610:]" : "[VER:1.1h.20190825:]");
      out("[OPT:V," + std::to_string(15) + "," + std::to_string(opt.rx) + "]");
    } else if (t == "$#") {
      out("[G54:" + offsetText(modes.wco) + "]");
      out("[G28:0.000,0.000,0.000]");
      out("[TLO:0.000]");
      out("[PRB:0.000,0.000,0.000:0]");
    } else if (t == "$G") {
      out(opt.modal ? modes.report() : "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]");
    } else if (t == "$X") {
      state = State::Idle;
      out("[MSG:Caution: Unlocked]");
    } else if (t == "$H" && (opt.softLimits || state == State::Alarm)) {
      if (opt.softLimits)
        for (double& p : modes.pos) p = -1;
      state = State::Idle;
    } else if (opt.probeFail && isProbeLine(t)) {
      // The probe runs its whole way without a contact; the lines after it stay queued and are
      // refused one by one.
      if (opt.modal) modes.apply(t, opt);
      out("[PRB:" + offsetText(modes.pos) + ":0]");
      out("ALARM:5");
      state = State::Alarm;
    } else if (opt.modal && t.rfind("$", 0) != 0 && !modes.apply(t, opt)) {
      ++softLimitAlarms;
      state = State::Alarm;
      for (const Line& p : pending) unansweredBytes += static_cast<long>(p.bytes);
      pending.clear();
      pendingBytes = partial.size();
      out("ALARM:2");
      return;
    }
    ++oks;
    out("ok");
    if (has("door", l.number)) state = State::Door;
    if (has("tool", l.number)) state = State::Tool;
    if (has("hold", l.number)) state = State::Hold;
  }

  void execute() {
    const double now = nowMs();
    while (!pending.empty() && executing() && now >= nextExecute) {
      Line l = std::move(pending.front());
      pending.pop_front();
      pendingBytes -= l.bytes;
      followMotion();
      if (opt.jogMotion && l.text.rfind("$J=", 0) == 0 && (state == State::Idle || state == State::Jog)) {
        startJogMotion(l.text);
      } else if (state == State::Idle) {
        state = State::Run;
      }
      answer(l);
      nextExecute = opt.rateMs > 0 ? std::max(nextExecute, now - opt.rateMs) + opt.rateMs : now;
    }
    if (pending.empty() && (state == State::Run || (state == State::Jog && !opt.jogMotion))) state = State::Idle;
    followMotion();
  }

  // LOG.up: the boot is over (a test that sends nothing before the greeting waits for it).
  void markUp() {
    if (opt.log.empty()) return;
    if (FILE* f = std::fopen((opt.log + ".up").c_str(), "w")) std::fclose(f);
  }

  void writeLog() {
    if (opt.log.empty()) return;
    const std::string tmp = opt.log + ".part";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "lines %ld\nhashed %ld\nsha256 %s\noverflows %ld\nmax-pending %zu\nrealtime-in-line %ld\n", lineCount, hashedLines,
                 mirsel::sha256Hex(hashed).c_str(), overflows, maxPending, realtimeInLine);
    std::fprintf(f, "unanswered %ld\nlongest-line %zu\nnv-shared %ld\nresets %ld\nreset-before-close %d\n",
                 unansweredBytes + static_cast<long>(pendingBytes), longestLine, nvShared, resets,
                 lastByteReset ? 1 : 0);
    std::fprintf(f, "oks %ld\n", oks);
    std::fprintf(f, "realtime %s\n", realtimeOrder.empty() ? "-" : realtimeOrder.c_str());
    std::fprintf(f, "soft-limit-errors %ld\nsoft-limit-alarms %ld\n", softLimitErrors, softLimitAlarms);
    std::fprintf(f, "jog-ms %.0f\njog-end-ms %.0f\n", jogMs, motionEnd);
    std::fprintf(f, "mean-pending %.3f\n", pendingSamples ? pendingSum / static_cast<double>(pendingSamples) : 0.0);
    std::fclose(f);
    std::rename(tmp.c_str(), opt.log.c_str());
  }

  [[noreturn]] void finish(int code) {
    writeLog();
    std::_Exit(code);
  }

  // What the connection still held when it ended is taken in, as a controller would have.
  [[noreturn]] void drainAndFinish() {
    char buf[4096];
    for (;;) {
      pollfd p{0, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      const ssize_t n = ::read(0, buf, sizeof buf);
      if (n <= 0) break;
      feed(buf, static_cast<size_t>(n));
    }
    finish(0);
  }

  void run() {
    char buf[4096];
    for (;;) {
      int timeout = -1;
      if (bootEnd >= 0 && !greeted) {
        if (nowMs() >= bootEnd) {
          greeted = true;
          if (opt.greeting) greet();
          markUp();
        } else {
          timeout = static_cast<int>(bootEnd - nowMs()) + 1;
        }
      }
      if (!pending.empty() && executing())
        timeout = std::max(0, static_cast<int>(nextExecute - nowMs()) + (opt.rateMs > 0 ? 1 : 0));
      pollfd p{0, POLLIN, 0};
      const int r = ::poll(&p, 1, timeout);
      if (endSignal) drainAndFinish();
      if (r < 0 && errno != EINTR) finish(0);
      if (r > 0) {
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) finish(0);
        if (n > 0) feed(buf, static_cast<size_t>(n));
      }
      execute();
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  // The end of the connection arrives as a hang-up of its terminal or as socat's SIGTERM on its way
  // out: either ends the run with the log written.
  struct sigaction sa {};
  sa.sa_handler = onEndSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  Double d;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "grbl_double: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--hal") {
      d.opt.hal = true;
      d.opt.rx = 1024;
    } else if (a == "--rx") {
      d.opt.rx = std::atoi(next().c_str());
    } else if (a == "--rate") {
      d.opt.rateMs = std::atof(next().c_str());
    } else if (a == "--no-greeting") {
      d.opt.greeting = false;
    } else if (a == "--inches") {
      d.opt.inches = true;
    } else if (a == "--skip") {
      d.opt.skip = std::atol(next().c_str());
    } else if (a == "--modal") {
      d.opt.modal = true;
    } else if (a == "--soft-limits") {
      d.opt.softLimits = true;
      if (std::sscanf(next().c_str(), "%lfx%lfx%lf", &d.opt.travel[0], &d.opt.travel[1], &d.opt.travel[2]) != 3) {
        std::fprintf(stderr, "grbl_double: --soft-limits needs XxYxZ\n");
        return 2;
      }
      d.state = State::Alarm;
    } else if (a == "--probe-fail") {
      d.opt.probeFail = true;
    } else if (a == "--jog-motion") {
      d.opt.jogMotion = true;
    } else if (a == "--log") {
      d.opt.log = next();
    } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
      d.opt.faults[a.substr(2)].insert(std::atol(next().c_str()));
    } else {
      std::fprintf(stderr, "grbl_double: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  d.run();
}
