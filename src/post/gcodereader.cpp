#include "post/gcodereader.h"

#include <algorithm>
#include <cmath>

#include "base/floattext.h"
#include "base/text.h"

namespace mirsel {

namespace {

constexpr double kPi = 3.141592653589793;

bool isNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool near(double v, double whole) {
  return std::abs(v - whole) <= 1e-9;
}

// The clean text of a line: comments dropped, trimmed, upper-cased, and blanks and tabs dropped
// wherever they stand, as RS274 and Grbl ignore them inside words too ("X 20" is X20).
void cleanLine(std::string_view line, std::string& out) {
  out.clear();
  appendCodeOfLine(line, out);
  const std::string_view kept = trimSpace(out);
  if (kept.size() < out.size()) out = std::string(kept);
}

struct Word {
  char letter;
  double value;
};

// Splits a clean line into words; false when any part of it is not a word.
bool splitWords(std::string_view s, std::vector<Word>& words) {
  words.clear();
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (c < 'A' || c > 'Z') return false;
    size_t j = i + 1;
    while (j < s.size() && isNumberChar(s[j])) ++j;
    if (j == i + 1) return false;
    double v;
    if (!parseFloat(s.substr(i + 1, j - i - 1), v)) return false;
    words.push_back({c, v});
    i = j;
  }
  return true;
}

}  // namespace

std::string codeOfLine(std::string_view line) {
  std::string out;
  appendCodeOfLine(line, out);
  return out;
}

void appendCodeOfLine(std::string_view line, std::string& out) {
  int depth = 0;
  for (char c : line) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (depth == 0) {
      if (c == ';') break;
      if (c == ' ' || c == '\t') continue;
      out += upperAscii(c);
    }
  }
}

void codeWords(std::string_view s, std::vector<CodeWord>& out) {
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c < 'A' || c > 'Z') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && isNumberChar(s[j])) ++j;
    double v;
    if (j == i + 1 || !parseFloat(s.substr(i + 1, j - i - 1), v)) v = std::nan("");
    out.push_back({c, v});
    i = j;
  }
}

namespace {

// The words of one line that are not moves of the motion mode: Grbl 1.1's non-modal group.
enum NonModal { nmNone, nmDwell, nmSetCoordinates, nmHome28, nmStoreHome28, nmHome30, nmStoreHome30, nmMachine,
                nmSetOffset, nmClearOffset };

// What the controller keeps beside the position: the six work coordinate systems (G54 to G59)
// and the one in use, the G92 offset, and the two stored home positions (G28, G30), all in machine
// coordinates. As on a controller after a reset, all are zero at the start; the start position is
// both the work and the machine position.
struct Offsets {
  Vec3 systems[6] = {};
  int active = 0;
  Vec3 g92 = {};
  Vec3 home28 = {};
  Vec3 home30 = {};
  // Machine position minus work position.
  Vec3 work() const { return systems[active] + g92; }
};

double& axisOf(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
double axisOf(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

namespace {

// The controller's state between lines, and the reading of one line against it.
struct GcodeReading {
  ParsedGcode& out;
  int motion = 1;
  bool absolute = true, arcAbsolute = false, spindleOn = false;
  double scale = 1, feed = 0, sValue = 0;
  Offsets offsets;
  // The position in work coordinates of the system in use; moves are reported in them.
  Vec3 pos;
  std::string clean;
  std::vector<Word> words;
  int32_t lineNo = 0;

  const ProgramMoveSink* sink = nullptr;
  bool markPlain = false;

  GcodeReading(ParsedGcode& into, Vec3 start) : out(into), pos(start) {}
  void readLine(std::string_view raw);
  void emit(const ProgramMove& m) {
    if (sink)
      (*sink)(m);
    else
      out.moves.push_back(m);
  }
};

// Whether words without an M word and without G4 (a line that neither stops nor dwells).
uint8_t plainWords(const std::vector<Word>& words) {
  for (const Word& w : words)
    if (w.letter == 'M' || (w.letter == 'G' && near(w.value, 4))) return 0;
  return 1;
}

// A carriage return before the line feed belongs to the break.
std::string_view withoutBreakReturn(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  return raw;
}

void GcodeReading::readLine(std::string_view raw) {
  ++lineNo;
  if (markPlain) out.plainLines.push_back(0);
  cleanLine(raw, clean);
  // Block delete: Grbl 1.1 passes over every "/" and runs the line.
  const size_t slash = clean.find('/');
  if (slash != std::string::npos)
    clean.erase(std::remove(clean.begin() + static_cast<ptrdiff_t>(slash), clean.end(), '/'), clean.end());
  if (clean.empty() || clean[0] == '%') return;
  if (!splitWords(clean, words)) {
    out.warnings.push_back("line " + std::to_string(lineNo) + ": cannot parse '" + std::string(raw) + "'");
    return;
  }
  // Read whole, the line's words are those every other reader of the compact line finds, unless a
  // "/" was taken out of them.
  if (markPlain && slash == std::string::npos) out.plainLines.back() = plainWords(words);
  int lineMotion = -1, nonModal = nmNone, system = offsets.active;
  bool inch = out.inch, lineAbsolute = absolute, lineArcAbsolute = arcAbsolute;
  double lineScale = scale;
  bool hasI = false, hasJ = false, hasR = false, hasXYZ = false, programEnd = false;
  bool given[3] = {false, false, false};
  double I = 0, J = 0, R = 0, L = -1, P = -1;
  Vec3 value{0, 0, 0};  // the axis words, in millimetres
  // The controller applies a line's modal words (units, distance modes) to the whole line, so
  // they are taken first: "G1 X5 G91" moves by 5, "G0 X1 G20" to one inch.
  for (const Word& w : words) {
    if (w.letter != 'G') continue;
    const double v = w.value;
    if (near(v, 0))
      lineMotion = 0;
    else if (near(v, 1))
      lineMotion = 1;
    else if (near(v, 2))
      lineMotion = 2;
    else if (near(v, 3))
      lineMotion = 3;
    else if (near(v, 20)) {
      inch = true;
      lineScale = 25.4;
    } else if (near(v, 21)) {
      inch = false;
      lineScale = 1;
    } else if (near(v, 90))
      lineAbsolute = true;
    else if (near(v, 91))
      lineAbsolute = false;
    else if (near(v, 90.1))
      lineArcAbsolute = true;
    else if (near(v, 91.1))
      lineArcAbsolute = false;
    else if (near(v, 4))
      nonModal = nmDwell;
    else if (near(v, 10))
      nonModal = nmSetCoordinates;
    else if (near(v, 28))
      nonModal = nmHome28;
    else if (near(v, 28.1))
      nonModal = nmStoreHome28;
    else if (near(v, 30))
      nonModal = nmHome30;
    else if (near(v, 30.1))
      nonModal = nmStoreHome30;
    else if (near(v, 53))
      nonModal = nmMachine;
    else if (near(v, 92))
      nonModal = nmSetOffset;
    else if (near(v, 92.1))
      nonModal = nmClearOffset;
    else {
      for (int k = 0; k < 6; ++k)
        if (near(v, 54 + k)) system = k;
    }
  }
  // G53 moves only in G0 or G1; the controller refuses any other line with it whole, changing
  // nothing.
  if (nonModal == nmMachine && (lineMotion >= 0 ? lineMotion : motion) >= 2) {
    out.warnings.push_back("line " + std::to_string(lineNo) + ": G53 needs G0 or G1");
    return;
  }
  out.inch = inch;
  scale = lineScale;
  absolute = lineAbsolute;
  arcAbsolute = lineArcAbsolute;
  for (const Word& w : words) {
    double v = w.value;
    switch (w.letter) {
      case 'F':
        feed = v * scale;
        break;
      case 'I':
        I = v * scale;
        hasI = true;
        break;
      case 'J':
        J = v * scale;
        hasJ = true;
        break;
      case 'R':
        R = v * scale;
        hasR = true;
        break;
      case 'L':
        L = v;
        break;
      case 'P':
        P = v;
        break;
      case 'M':
        if (near(v, 3) || near(v, 4)) {
          spindleOn = true;
        } else if (near(v, 2) || near(v, 30)) {
          spindleOn = false;
          programEnd = true;
        } else if (near(v, 5)) {
          spindleOn = false;
        }
        break;
      case 'S':
        sValue = v;
        break;
      case 'X':
      case 'Y':
      case 'Z': {
        const int axis = w.letter - 'X';
        axisOf(value, axis) = v * scale;
        given[axis] = true;
        hasXYZ = true;
        break;
      }
      default:
        break;
    }
  }
  if (lineMotion >= 0) motion = lineMotion;
  // A new work coordinate system holds from this line on; the machine stays where it is.
  const Vec3 machine = pos + offsets.work();
  offsets.active = system;
  pos = machine - offsets.work();
  // Program end (M2, M30), after the line's motion, restores what Grbl 1.1 restores: G1,
  // absolute positions, spindle off and G54. Units, feed, S, the arc centre mode and the G92
  // offset stay.
  auto endProgram = [&] {
    if (!programEnd) return;
    motion = 1;
    absolute = true;
    spindleOn = false;
    const Vec3 at = pos + offsets.work();
    offsets.active = 0;
    pos = at - offsets.work();
  };
  ProgramMove m;
  m.feed = feed;
  m.line = lineNo;
  m.spindle = spindleOn ? sValue : 0;
  auto rapidTo = [&](Vec3 target) {
    ProgramMove r = m;
    r.kind = MoveKind::rapid;
    r.x = target.x;
    r.y = target.y;
    r.z = target.z;
    emit(r);
    pos = target;
  };
  // The axis words as a target in work coordinates, by the distance mode.
  auto workTarget = [&] {
    Vec3 t = pos;
    for (int a = 0; a < 3; ++a)
      if (given[a]) axisOf(t, a) = absolute ? axisOf(value, a) : axisOf(value, a) + axisOf(pos, a);
    return t;
  };
  switch (nonModal) {
    case nmSetCoordinates: {
      // G10 L2 sets a system's offsets, G10 L20 sets them so that the current position reads as
      // the words; P1 to P6 name G54 to G59, P0 the system in use.
      const double number = std::trunc(P);
      const int which = number == 0 ? offsets.active : number >= 1 && number <= 6 ? int(number) - 1 : -1;
      if ((near(L, 2) || near(L, 20)) && which >= 0) {
        const Vec3 machineNow = pos + offsets.work();
        for (int a = 0; a < 3; ++a) {
          if (!given[a]) continue;
          axisOf(offsets.systems[which], a) = near(L, 2) ? axisOf(value, a)
                                                         : axisOf(machineNow, a) - axisOf(offsets.g92, a) - axisOf(value, a);
        }
        pos = machineNow - offsets.work();
      }
      endProgram();
      return;
    }
    case nmSetOffset: {
      // G92: the current position reads as the words from now on.
      const Vec3 machineNow = pos + offsets.work();
      for (int a = 0; a < 3; ++a)
        if (given[a]) axisOf(offsets.g92, a) = axisOf(machineNow, a) - axisOf(offsets.systems[offsets.active], a) - axisOf(value, a);
      pos = machineNow - offsets.work();
      endProgram();
      return;
    }
    case nmClearOffset: {
      const Vec3 machineNow = pos + offsets.work();
      offsets.g92 = {0, 0, 0};
      pos = machineNow - offsets.work();
      endProgram();
      return;
    }
    case nmStoreHome28:
    case nmStoreHome30:
      (nonModal == nmStoreHome28 ? offsets.home28 : offsets.home30) = pos + offsets.work();
      endProgram();
      return;
    case nmHome28:
    case nmHome30: {
      // A rapid to the intermediate point the axis words give (when there are any), then to the
      // stored home position: of the named axes only, or of every axis without axis words.
      Vec3 home = (nonModal == nmHome28 ? offsets.home28 : offsets.home30) - offsets.work();
      if (hasXYZ) {
        const Vec3 via = workTarget();
        rapidTo(via);
        for (int a = 0; a < 3; ++a)
          if (!given[a]) axisOf(home, a) = axisOf(via, a);
      }
      rapidTo(home);
      endProgram();
      return;
    }
    default:
      break;
  }
  if (!hasXYZ) {
    endProgram();
    return;
  }
  Vec3 target = workTarget();
  if (nonModal == nmMachine) {
    // G53: the words are machine coordinates, whatever the distance mode.
    target = pos;
    const Vec3 work = offsets.work();
    for (int a = 0; a < 3; ++a)
      if (given[a]) axisOf(target, a) = axisOf(value, a) - axisOf(work, a);
  }
  m.kind = motion == 0 ? MoveKind::rapid : motion == 1 ? MoveKind::feed : motion == 2 ? MoveKind::arcCw : MoveKind::arcCcw;
  m.x = target.x;
  m.y = target.y;
  m.z = target.z;
  if (motion >= 2) {
    double midX = (pos.x + target.x) / 2, midY = (pos.y + target.y) / 2;
    if (hasI || hasJ) {
      m.cx = arcAbsolute ? I : pos.x + I;
      m.cy = arcAbsolute ? J : pos.y + J;
    } else if (hasR) {
      double dx = target.x - pos.x, dy = target.y - pos.y;
      double d = std::hypot(dx, dy);
      if (!(d >= 1e-12) || d / 2 - 1e-9 > std::abs(R)) {
        out.warnings.push_back("line " + std::to_string(lineNo) + ": impossible arc radius");
        m.cx = midX;
        m.cy = midY;
      } else {
        double h = std::sqrt(std::max(R * R - d * d / 4, 0.0));
        double sign = motion == 2 ? -1 : 1;
        if (R < 0) sign = -sign;
        m.cx = midX + sign * h * (-dy / d);
        m.cy = midY + sign * h * (dx / d);
      }
    } else {
      out.warnings.push_back("line " + std::to_string(lineNo) + ": arc without I/J or R");
      m.cx = midX;
      m.cy = midY;
    }
  }
  emit(m);
  pos = target;
  endProgram();
}

}  // namespace

ParsedGcode parseGcodeProgram(std::string_view text, Vec3 start) {
  ParsedGcode out;
  // Room for a move per line from the start: a long program is not copied as its list grows.
  out.moves.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  GcodeReading reading(out, start);
  size_t p = 0;
  while (p <= text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string_view::npos) {
      // The last line has no line feed, so a carriage return at its end is its own.
      reading.readLine(text.substr(p));
      break;
    }
    reading.readLine(withoutBreakReturn(text.substr(p, e - p)));
    p = e + 1;
  }
  return out;
}

ParsedGcode parseGcodeLines(size_t count, const std::function<std::string_view(size_t)>& lineAt, Vec3 start,
                            const GcodeLinesReading& how) {
  ParsedGcode out;
  GcodeReading reading(out, start);
  if (how.sink)
    reading.sink = &how.sink;
  else
    out.moves.reserve(count);
  reading.markPlain = how.markPlainLines;
  if (how.markPlainLines) out.plainLines.reserve(count);
  for (size_t i = 0; i < count; ++i) reading.readLine(withoutBreakReturn(lineAt(i)));
  return out;
}

std::vector<Vec3> arcPoints(Vec3 start, Vec3 end, double cx, double cy, bool clockwise) {
  double a0 = std::atan2(start.y - cy, start.x - cx);
  double a1 = std::atan2(end.y - cy, end.x - cx);
  double sweep = a1 - a0;
  if (clockwise) {
    if (sweep >= -1e-9) sweep -= 2 * kPi;
  } else {
    if (sweep <= 1e-9) sweep += 2 * kPi;
  }
  double r = std::hypot(start.x - cx, start.y - cy);
  double step = kPi;
  if (r > 0.01) step = 2 * std::acos(1 - 0.01 / r);
  double count = std::ceil(std::abs(sweep) / std::max(step, 0.001));
  int pieces = std::isnan(count) ? 1 : static_cast<int>(std::clamp(count, 1.0, 1000.0));
  std::vector<Vec3> pts;
  pts.reserve(static_cast<size_t>(pieces));
  for (int k = 1; k < pieces; ++k) {
    double t = static_cast<double>(k) / pieces;
    double a = a0 + sweep * t;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a), start.z + (end.z - start.z) * t});
  }
  pts.push_back(end);
  return pts;
}

}  // namespace mirsel
