#include "post/gcodereader.h"

#include <algorithm>
#include <cmath>

#include "base/floattext.h"

namespace mirsel {

namespace {

constexpr double kPi = 3.141592653589793;

bool isNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool near(double v, double whole) {
  return std::abs(v - whole) <= 1e-9;
}

// The clean text of a line: comments dropped, trimmed, upper-cased, and blanks and tabs dropped
// wherever they stand, as RS274 and Grbl ignore them inside words too ("X 20" is X20).
void cleanLine(std::string_view line, std::string& out) {
  out.clear();
  int depth = 0;
  for (char c : line) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (depth == 0) {
      if (c == ';') break;
      if (c == ' ' || c == '\t') continue;
      out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  size_t b = 0, e = out.size();
  while (b < e && isWhite(out[b])) ++b;
  while (e > b && isWhite(out[e - 1])) --e;
  if (b > 0 || e < out.size()) out = out.substr(b, e - b);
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
      out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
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

ParsedGcode parseGcodeProgram(std::string_view text, Vec3 start) {
  ParsedGcode out;
  int motion = 1;
  bool absolute = true, arcAbsolute = false, spindleOn = false;
  double scale = 1, feed = 0, sValue = 0;
  Vec3 pos = start;
  std::string clean;
  std::vector<Word> words;
  int32_t lineNo = 0;
  size_t p = 0;
  while (p <= text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string_view::npos) e = text.size();
    std::string_view raw = text.substr(p, e - p);
    // A carriage return before the line feed belongs to the break.
    if (e < text.size() && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    p = e + 1;
    ++lineNo;
    cleanLine(raw, clean);
    if (clean.empty() || clean[0] == '%') continue;
    if (!splitWords(clean, words)) {
      out.warnings.push_back("line " + std::to_string(lineNo) + ": cannot parse '" + std::string(raw) + "'");
      continue;
    }
    Vec3 target = pos;
    int lineMotion = -1;
    bool hasI = false, hasJ = false, hasR = false, hasXYZ = false, programEnd = false;
    double I = 0, J = 0, R = 0;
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
        out.inch = true;
        scale = 25.4;
      } else if (near(v, 21)) {
        out.inch = false;
        scale = 1;
      } else if (near(v, 90))
        absolute = true;
      else if (near(v, 91))
        absolute = false;
      else if (near(v, 90.1))
        arcAbsolute = true;
      else if (near(v, 91.1))
        arcAbsolute = false;
    }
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
          target.x = absolute ? v * scale : v * scale + pos.x;
          hasXYZ = true;
          break;
        case 'Y':
          target.y = absolute ? v * scale : v * scale + pos.y;
          hasXYZ = true;
          break;
        case 'Z':
          target.z = absolute ? v * scale : v * scale + pos.z;
          hasXYZ = true;
          break;
        default:
          break;
      }
    }
    if (lineMotion >= 0) motion = lineMotion;
    // Program end (M2, M30), after the line's motion, restores what Grbl 1.1 restores: G1,
    // absolute positions, spindle off. Units, feed, S and the arc centre mode stay.
    auto endProgram = [&] {
      if (!programEnd) return;
      motion = 1;
      absolute = true;
      spindleOn = false;
    };
    if (!hasXYZ) {
      endProgram();
      continue;
    }
    ProgramMove m;
    m.kind = motion == 0 ? mkRapid : motion == 1 ? mkFeed : motion == 2 ? mkArcCw : mkArcCcw;
    m.x = target.x;
    m.y = target.y;
    m.z = target.z;
    m.feed = feed;
    m.line = lineNo;
    m.spindle = spindleOn ? sValue : 0;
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
    out.moves.push_back(m);
    pos = target;
    endProgram();
  }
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
