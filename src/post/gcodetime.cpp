/*
 * Estimates how long each line of a G-code program takes, turns that into time left, and works out
 * the stock from comments and move bounds. For times, lines are scanned for dwells and stops, the
 * reader's moves are cut into straight segments, and the segments are planned in runs that end at
 * a stopping line. Running sums of motion plus dwell are the form remainingSeconds works on. For
 * stock, gcodeHeaderInfo gathers what the comments say, and guessStock weighs it against the
 * bounds and fills the gaps.
 */
#include "post/gcodetime.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/floattext.h"
#include "base/text.h"
#include "post/gcodereader.h"

namespace mirsel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A NaN value compares false here, so a word whose number could not be read matches no code.
bool nearGcodetime(double v, double whole) {
  return std::abs(v - whole) <= 1e-9;
}

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// What the time estimate needs of a line: its dwell and whether it brings the machine to a stop.
struct LineCode {
  // The P value of a G4 on the line, counted as seconds; 0 without one.
  double dwell = 0;
  bool stops = false;
};

bool isCodeNumberChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// The words of the compact line as codeWords splits them; only the numbers of G, M and P are read,
// the only ones the estimate looks at (a program is mostly axis words).
LineCode lineCode(std::string_view line, std::string& compact) {
  compact.clear();
  appendCodeOfLine(line, compact);
  LineCode lc;
  bool g4 = false;
  // NaN fails the p > 0 test at the end, so a G4 with no readable P gives no dwell.
  double p = std::nan("");
  bool haveP = false;
  const std::string_view s = compact;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c < 'A' || c > 'Z') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && isCodeNumberChar(s[j])) ++j;
    // The first P on the line counts, even when its number is unreadable; later ones are skipped.
    if (c == 'G' || c == 'M' || (c == 'P' && !haveP)) {
      double v;
      if (j == i + 1 || !parseFloat(s.substr(i + 1, j - i - 1), v)) v = std::nan("");
      if (c == 'G' && nearGcodetime(v, 4)) g4 = true;
      if (c == 'M')
        for (double m : {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 30.0})
          if (nearGcodetime(v, m)) lc.stops = true;
      if (c == 'P') {
        p = v;
        haveP = true;
      }
    }
    i = j;
  }
  // G4 ends the run of moves whatever its P: "G4 P0" stops the motion but adds no dwell.
  if (g4) lc.stops = true;
  if (g4 && p > 0) lc.dwell = p;
  return lc;
}

}  // namespace

double dwellSeconds(std::string_view line) {
  std::string compact;
  return lineCode(line, compact).dwell;
}

bool stopsMotion(std::string_view line) {
  std::string compact;
  return lineCode(line, compact).stops;
}

namespace {

// The time of each line from the moves a reader made of the lines: lines[i] is line i + 1 of the
// text it read. A line that stops the machine ends the run of moves planned together.
// walkMoves(visit) hands visit each of the moveCount moves in order. A line that plain marks (when
// given) neither stops nor dwells, as the reader found, and is not read again.
template <class WalkMoves, class LineText>
LineTimes lineTimesOfMoves(const WalkMoves& walkMoves, size_t moveCount, size_t n, const LineText& lineAt,
                           const std::vector<uint8_t>* plain, double defaultFeed, const Kinematics& limits) {
  LineTimes t;
  t.motion.assign(n, 0.0);
  t.dwell.assign(n, 0.0);
  std::vector<uint8_t> stops(n, 0);
  std::string compact;
  for (size_t i = 0; i < n; ++i) {
    // Both arrays already hold zeros for a plain line. Lines past the end of a shorter plain list
    // are scanned as usual.
    if (plain && i < plain->size() && (*plain)[i]) continue;
    const std::string_view line = lineAt(i);
    if (line.empty()) continue;
    LineCode lc = lineCode(line, compact);
    t.dwell[i] = lc.dwell;
    stops[i] = lc.stops;
  }
  // Keeps the divisor below positive: a default feed of 0, or NaN, becomes 1 mm/min.
  double feedDefault = defaultFeed > 1 ? defaultFeed : 1;
  bool accel = kinematicsKnown(limits);
  std::vector<MotionSegment> pending;
  std::vector<size_t> pendingLine;
  std::vector<double> secs;
  if (accel) {
    // A program without stops is planned in one run: room for a segment per move from the start.
    pending.reserve(moveCount);
    pendingLine.reserve(moveCount);
  }
  // Plans the collected segments as one run and adds each time to the line it came from, so the
  // pieces of an arc sum up on one line. pending and pendingLine must grow and empty together, as
  // the index k ties them.
  auto flush = [&]() {
    if (pending.empty()) return;
    secs = planSegmentTimes(pending, limits);
    for (size_t k = 0; k < secs.size(); ++k) t.motion[pendingLine[k]] += secs[k];
    pending.clear();
    pendingLine.clear();
  };
  Vec3 pos{0, 0, 0};
  size_t scanFrom = 0;
  bool first = true;
  size_t prevLine = 0;
  std::vector<Vec3> straight(1);
  std::vector<Vec3> arc;
  walkMoves([&](const ProgramMove& m) {
    size_t li = static_cast<size_t>(m.line - 1);
    if (m.line < 1 || li >= n) return;
    if (first || li > prevLine) {
      // Looks for a stop from the previous move's line up to the line before this one. With moves
      // at indexes 3 and 6, a stop at 3 or 5 ends the run now, while one at 6 takes effect at the
      // next later line with a move. A stop thus counts as coming after its own line's motion.
      size_t from = first ? 0 : std::max(prevLine, scanFrom);
      for (size_t k = from; k < li; ++k)
        if (stops[k]) {
          flush();
          break;
        }
      scanFrom = li;
    }
    first = false;
    prevLine = li;
    Vec3 end{m.x, m.y, m.z};
    const std::vector<Vec3>* pts = &straight;
    if (m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw) {
      // The arc starts where the last move ended, so pos must not change before this call.
      arc = arcPoints(pos, end, m.cx, m.cy, m.kind == MoveKind::arcCw);
      pts = &arc;
    } else {
      straight[0] = end;
    }
    for (const Vec3& q : *pts) {
      Vec3 d = q - pos;
      double len = length(d);
      // A segment of no length takes no time and has no direction to plan; pos still advances to
      // q.
      if (len > 1e-9) {
        if (accel) {
          double rate = m.kind == MoveKind::rapid ? kInf : (m.feed > 0 ? m.feed : feedDefault);
          pending.push_back(motionSegment(d, len, rate, limits));
          pendingLine.push_back(li);
        } else {
          // Without machine limits an infinite rate would make rapids take no time, so they run at
          // the default feed. Rates are per minute: 100 mm at 600 mm/min gives 100 / 600 * 60 = 10
          // s.
          double rate = m.kind == MoveKind::rapid ? feedDefault : (m.feed > 0 ? m.feed : feedDefault);
          t.motion[li] += len / rate * 60;
        }
      }
      pos = q;
    }
  });
  // The last run has no later move to end it, so its times would be lost without this call.
  flush();
  return t;
}

// The returned walker holds a reference, so the vector must outlive it.
auto walkAll(const std::vector<ProgramMove>& moves) {
  return [&moves](const auto& visit) {
    for (const ProgramMove& m : moves) visit(m);
  };
}

// Entry i is the time from the program start to the end of line i, dwell included: motion {2, 3}
// with dwell {0, 1} gives {2, 6}.
std::vector<double> cumulativeOf(const LineTimes& t) {
  std::vector<double> out(t.motion.size());
  double sum = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    sum += t.motion[i] + t.dwell[i];
    out[i] = sum;
  }
  return out;
}

}  // namespace

LineTimes estimateLineTimes(const std::vector<std::string>& lines, double defaultFeed,
                            const Kinematics& limits) {
  size_t total = 0;
  for (const std::string& l : lines) total += l.size() + 1;
  std::string text;
  text.reserve(total);
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  // Each line got one line feed, so the reader's line i + 1 is lines[i], provided no entry holds a
  // line feed itself. The zero start matches the point from which lineTimesOfMoves measures its
  // first segment.
  ParsedGcode parsed = parseGcodeProgram(text, {0, 0, 0});
  text = std::string();
  return lineTimesOfMoves(
      walkAll(parsed.moves), parsed.moves.size(), lines.size(), [&](size_t i) { return std::string_view(lines[i]); },
      nullptr, defaultFeed, limits);
}

// Here the reading was done beforehand: the line numbers in the walked moves and the entries of
// plainLines must both refer to lines. The views are read during the call, so their text must stay
// alive until it returns.
std::vector<double> cumulativeLineTimesOfMoveWalk(const ProgramMoveWalk& walk, size_t moveCount,
                                                  const std::vector<std::string_view>& lines,
                                                  const std::vector<uint8_t>& plainLines, double defaultFeed,
                                                  const Kinematics& limits) {
  return cumulativeOf(lineTimesOfMoves(
      walk, moveCount, lines.size(), [&](size_t i) { return lines[i]; }, &plainLines, defaultFeed, limits));
}

std::vector<double> cumulativeLineTimes(const std::vector<std::string>& lines, double defaultFeed,
                                        const Kinematics& limits) {
  return cumulativeOf(estimateLineTimes(lines, defaultFeed, limits));
}

double remainingSeconds(const std::vector<double>& cum, int32_t lineCount, int32_t linesDone,
                        double secondsInLine, double secondsRun, bool held) {
  // Times that do not cover the job's lines tell nothing about what is left.
  if (lineCount <= 0 || cum.size() < static_cast<size_t>(lineCount)) return -1;
  double total = cum[static_cast<size_t>(lineCount - 1)];
  int32_t done = std::clamp(linesDone, 0, lineCount);
  double f = done > 0 ? cum[static_cast<size_t>(done - 1)] : 0;
  if (!held && done < lineCount) {
    // Credit for the line in progress ends at its own planned time, so an overrunning line does
    // not count as progress into the next.
    double own = cum[static_cast<size_t>(done)] - f;
    f += std::min(std::max(secondsInLine, 0.0), own);
  }
  double g = std::max(secondsRun, 0.0);
  // The added 15 s damp the ratio early on: f = 1 and g = 3 give 18 / 16 = 1.125 instead of 3.
  double factor = f < g ? std::clamp((g + 15) / (f + 15), 1.0, 4.0) : 1.0;
  return std::max(total - std::min(f, g), 0.0) * factor;
}

// Nested parentheses stay inside the outermost comment: "(a (b) c) ; d" gives "a (b) c" and "d".
// An unclosed parenthesis gives nothing, and a semicolon within parentheses is plain text.
std::vector<std::string> commentsOf(std::string_view line) {
  std::vector<std::string> out;
  int depth = 0;
  size_t open = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '(') {
      if (depth == 0) open = i;
      ++depth;
    } else if (c == ')') {
      if (depth == 0) continue;
      if (--depth == 0) out.emplace_back(trimSpace(line.substr(open + 1, i - open - 1)));
    } else if (c == ';' && depth == 0) {
      out.emplace_back(trimSpace(line.substr(i + 1)));
      break;
    }
  }
  return out;
}

// Returns 0 for Z zero on the material surface, 1 for the bed, and -1 when the comment does not
// say.
int32_t zeroSideOf(std::string_view comment) {
  std::string s = lowerText(comment);
  bool phrase = false;
  for (const char* p : {"z zero", "z origin", "zero at", "z0 ", "z datum", "z-zero"})
    if (contains(s, p)) phrase = true;
  if (!phrase) return -1;
  size_t from = 0;
  bool any = false;
  for (const char* w : {"zero", "origin", "datum"}) {
    size_t at = s.find(w);
    if (at == std::string::npos) continue;
    // The side is looked for from the zero word on, so in "Top of stock, Z zero at table" the
    // earlier "top" is ignored and the result is 1. Without such a word, as in "Z0 = top", the
    // whole comment is searched.
    from = any ? std::max(from, at) : at;
    any = true;
  }
  std::string_view rest = std::string_view(s).substr(from);
  if (contains(rest, "surface") || contains(rest, "top")) return 0;
  for (const char* w : {"bottom", "bed", "table", "spoilboard", "base"})
    if (contains(rest, w)) return 1;
  return -1;
}

// Lists the numbers in order, tagged 'X', 'Y' or 'Z' when that letter introduces them, else 0.
// "X100 Y=50 6" gives X 100, Y 50 and an untagged 6.
std::vector<std::pair<char, double>> numbersInComment(std::string_view s) {
  std::vector<std::pair<char, double>> out;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Reads a number starting at i (a digit, or "-" or "." followed by one); returns its end.
  auto readNumber = [&](size_t i, char tag) {
    size_t j = i;
    if (s[j] == '-') ++j;
    while (j < s.size() && (digit(s[j]) || s[j] == '.')) ++j;
    double v;
    if (parseFloat(s.substr(i, j - i), v)) out.emplace_back(tag, v);
    return j;
  };
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    bool startsNumber = digit(c) || ((c == '-' || c == '.') && i + 1 < s.size() && digit(s[i + 1]));
    if (startsNumber) {
      i = readNumber(i, 0);
      continue;
    }
    if (letter(c)) {
      size_t j = i;
      while (j < s.size() && letter(s[j])) ++j;
      const char up = upperAscii(c);
      bool afterDigit = i > 0 && digit(s[i - 1]);
      if (j == i + 1 && (up == 'X' || up == 'Y' || up == 'Z') && !afterDigit) {
        size_t k = j;
        bool sep = false;
        while (k < s.size() && (s[k] == ' ' || s[k] == ':' || s[k] == '=')) {
          if (s[k] != ' ') sep = true;
          ++k;
        }
        bool numberFollows = k < s.size() && (digit(s[k]) || s[k] == '-' || s[k] == '.');
        // A blank alone does not bind a number to the letter: in "100 x 50" the x is a times sign
        // and 50 stays untagged, while "X: 50" is tagged.
        if (numberFollows && (k == j || sep)) {
          i = readNumber(k, up);
          continue;
        }
        i = j;
        continue;
      }
      while (j < s.size() && (digit(s[j]) || s[j] == '.')) ++j;
      // Digits that follow a word go with it, so "T6" adds no number.
      i = j;
      continue;
    }
    ++i;
  }
  return out;
}

double unitScaleOf(std::string_view comment, bool inch) {
  std::string s(1, ' ');
  s += lowerText(comment);
  s += ' ';
  // With the padding and this step a unit at either end or before a full stop still has blanks
  // around it: "4 x 3 in." matches " in ".
  for (char& c : s)
    if (c == '(' || c == ')' || c == ',' || c == '.') c = ' ';
  if (contains(s, " mm")) return 1;
  if (contains(s, " inch") || contains(s, " in ")) return 25.4;
  if (contains(s, "\"")) return 25.4;
  return inch ? 25.4 : 1;
}

HeaderInfo gcodeHeaderInfo(std::string_view text, bool inch, int32_t maxLines) {
  HeaderInfo h;
  bool found = false, pendingStock = false;
  int32_t count = 0;
  size_t p = 0;
  while (p < text.size() && count < maxLines) {
    size_t e = p;
    while (e < text.size() && text[e] != '\n' && text[e] != '\r') ++e;
    std::string_view line = text.substr(p, e - p);
    // A carriage return and line feed together count as one break, which keeps count in step with
    // the real lines.
    p = e < text.size() ? e + ((text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1) : e;
    ++count;
    for (const std::string& comment : commentsOf(line)) {
      // The first comment that names a side wins, and the search goes on after the stock size is
      // found.
      if (h.zZero == -1) h.zZero = zeroSideOf(comment);
      if (found) continue;
      std::string low = lowerText(comment);
      bool stock = contains(low, "material") || contains(low, "stock") || contains(low, "blank") ||
                   contains(low, "workpiece");
      bool follows = pendingStock;
      // A heading such as "Stock size:" lends its meaning to the next comment alone.
      pendingStock = false;
      if (!stock && !follows) continue;
      auto nums = numbersInComment(comment);
      if (nums.size() < 2) {
        pendingStock = stock && nums.empty();
        continue;
      }
      double scale = unitScaleOf(comment, inch);
      double size[3] = {0, 0, 0};
      bool tagged = false;
      // Once one number carries an axis letter, the untagged ones are ignored; otherwise the first
      // three are taken as X, Y and Z.
      for (const auto& [tag, v] : nums)
        if (tag) {
          tagged = true;
          size[tag - 'X'] = v;
        }
      if (!tagged) {
        size_t k = 0;
        for (const auto& [tag, v] : nums)
          if (k < 3) size[k++] = v;
      }
      if (size[0] > 0 && size[1] > 0) {
        h.stockSize = {size[0] * scale, size[1] * scale};
        // The list has two or three entries; guessStock reads the third as a thickness taken from
        // the header.
        if (size[2] > 0) h.stockSize.push_back(size[2] * scale);
        found = true;
      }
    }
  }
  return h;
}

StockGuess guessStock(const HeaderInfo& header, const Bounds3& b, double maxCutZ, bool inch,
                      double fallbackThickness) {
  StockGuess g;
  g.inch = inch;
  // Written as a negation so that NaN bounds are turned away along with empty ones, before valid
  // is set.
  if (!(b.min.x <= b.max.x)) return g;
  if (header.stockSize.size() >= 2) {
    double W = header.stockSize[0], H = header.stockSize[1];
    g.width = W;
    g.height = H;
    g.sizeFromHeader = true;
    struct Place {
      Origin origin;
      double x0, x1, y0, y1;
    } places[] = {
        {Origin::bottomLeft, 0, W, 0, H}, {Origin::center, -W / 2, W / 2, -H / 2, H / 2},
        {Origin::topLeft, 0, W, -H, 0},   {Origin::bottomRight, -W, 0, 0, H},
        {Origin::topRight, -W, 0, -H, 0},
    };
    double best = kInf;
    for (const Place& pl : places) {
      // The farthest the moves reach past any edge of the stock in this placement; negative when
      // they fit with room to spare.
      double over = std::max({b.max.x - pl.x1, pl.x0 - b.min.x, b.max.y - pl.y1, pl.y0 - b.min.y});
      // A later placement must be better by more than 0.01, so near ties go to the earlier entry.
      // For 100 x 50 stock with moves over X 0 to 90 and Y -40 to 0, bottomLeft overhangs by 40
      // and topLeft by 0, so topLeft is chosen.
      if (best == kInf || over < best - 0.01) {
        best = over;
        g.origin = pl.origin;
      }
    }
    g.overflow = std::max(best, 0.0);
  } else {
    enum Side { low, high, centred };
    auto axis = [](double mn, double mx, double& size) {
      // Small overshoots past zero do not make an axis centred: from -3 to 200 the margin is 13,
      // so zero is at the low side and the size is 200.
      double margin = std::clamp((mx - mn) / 10, 0.01, 13.0);
      if (mn >= -margin) {
        size = mx;
        return low;
      }
      if (mx <= margin) {
        size = -mn;
        return high;
      }
      size = 2 * std::max(std::abs(mn), std::abs(mx));
      return centred;
    };
    double w, h;
    Side sx = axis(b.min.x, b.max.x, w), sy = axis(b.min.y, b.max.y, h);
    // One centred axis centres both, so the sizes are taken anew: a Y range of 0 to 50 now needs a
    // height of 100, half on each side of zero.
    if (sx == centred || sy == centred) {
      g.origin = Origin::center;
      w = 2 * std::max(std::abs(b.min.x), std::abs(b.max.x));
      h = 2 * std::max(std::abs(b.min.y), std::abs(b.max.y));
    } else if (sx == low) {
      g.origin = sy == low ? Origin::bottomLeft : Origin::topLeft;
    } else {
      g.origin = sy == low ? Origin::bottomRight : Origin::topRight;
    }
    // Also catches NaN; the guess then goes back without valid being set.
    if (!(w >= 1) || !(h >= 1)) return g;
    g.width = w;
    g.height = h;
  }
  if (header.zZero >= 0) {
    g.zZero = header.zZero == 0 ? ZZero::materialSurface : ZZero::machineBed;
    g.zZeroFromHeader = true;
  } else {
    // Cuts from 0 up to 6 mm point to zero on the bed; a minimum below -0.01 or no cut above 0.01
    // points to the surface.
    g.zZero = (maxCutZ <= 0.01 || b.min.z < -0.01) ? ZZero::materialSurface : ZZero::machineBed;
  }
  if (header.stockSize.size() >= 3) {
    g.thickness = header.stockSize[2];
    g.thicknessFromHeader = true;
  } else if (g.zZero == ZZero::materialSurface) {
    // The stock is at least as thick as the lowest move is deep: a fallback of 10 with a minimum
    // of -12 gives 12.
    g.thickness = std::isnan(b.min.z) ? fallbackThickness : std::max(fallbackThickness, -b.min.z);
  } else {
    // Rounds up to a tenth, 6.32 to 6.4; the 1e-6 keeps float noise from lifting 6.3 to 6.4.
    g.thickness = maxCutZ > 0.01 ? std::ceil(maxCutZ * 10 - 1e-6) / 10 : fallbackThickness;
  }
  g.valid = true;
  return g;
}

}  // namespace mirsel
