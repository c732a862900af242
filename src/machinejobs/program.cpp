#include "machinejobs/program.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <future>
#include <optional>

#include "base/sidebyside.h"
#include "base/text.h"
#include "machine/protocol.h"
#include "post/gcodereader.h"
#include "post/gcodetime.h"

namespace mirsel {

namespace {

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }
bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool isLetterChar(char c) { return isUpperLetter(upperAscii(c)); }

// The integer the digits spell; nothing when they do not fit.
std::optional<int32_t> digitsValue(std::string_view digits) {
  int32_t v = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return v;
}

// Where the word stands in the line: the letter's position and the end of its digits.
struct WordSpan {
  size_t begin = 0, end = 0;
};

std::optional<WordSpan> findGcodeWord(std::string_view line, std::string_view word) {
  if (word.size() < 2) return std::nullopt;
  const char letter = upperAscii(word[0]);
  const std::optional<int32_t> wanted = digitsValue(word.substr(1));
  if (!wanted) return std::nullopt;
  for (size_t i = 0; i < line.size(); ++i) {
    if (upperAscii(line[i]) != letter) continue;
    if (i > 0 && isUpperLetter(upperAscii(line[i - 1]))) continue;
    size_t j = i + 1;
    while (j < line.size() && isDigitChar(line[j])) ++j;
    if (j == i + 1 || (j < line.size() && line[j] == '.')) continue;
    const std::optional<int32_t> v = digitsValue(line.substr(i + 1, j - i - 1));
    if (v && *v == *wanted) return WordSpan{i, j};
  }
  return std::nullopt;
}

}  // namespace

bool hasGcodeWord(std::string_view line, std::string_view word) { return findGcodeWord(line, word).has_value(); }

std::string removeGcodeWord(std::string_view line, std::string_view word) {
  const std::optional<WordSpan> at = findGcodeWord(line, word);
  if (!at) return std::string(line);
  std::string joined(line.substr(0, at->begin));
  joined += line.substr(at->end);
  return std::string(trimSpace(joined));
}

int32_t toolNumberOfLine(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != 'T' && line[i] != 't') continue;
    if (i > 0 && isLetterChar(line[i - 1])) continue;
    size_t j = i + 1;
    while (j < line.size() && isDigitChar(line[j])) ++j;
    if (j == i + 1 || (j < line.size() && line[j] == '.')) continue;
    if (const std::optional<int32_t> v = digitsValue(line.substr(i + 1, j - i - 1))) return *v;
  }
  return -1;
}

bool isPauseLine(std::string_view line) {
  // Called on every line of a long program: the spaceless upper-case text is gathered only while
  // it can still be one of the four words.
  char s[4];
  size_t n = 0;
  for (char c : trimSpace(line)) {
    if (c == ' ') continue;
    if (n == sizeof s) return false;
    s[n++] = upperAscii(c);
  }
  const std::string_view word(s, n);
  return word == "M0" || word == "M00" || word == "M1" || word == "M01";
}

std::string lineCommentText(std::string_view line) {
  const std::string_view t = trimSpace(line);
  const size_t open = t.find('(');
  if (open != std::string_view::npos) {
    const size_t close = t.find(')', open + 1);
    if (close != std::string_view::npos) return std::string(trimSpace(t.substr(open + 1, close - open - 1)));
  }
  const size_t semi = t.find(';');
  if (semi != std::string_view::npos) return std::string(trimSpace(t.substr(semi + 1)));
  return {};
}

namespace {

// The tools a program's lines are cut with, one slot per tool number met (or per given tool).
struct ToolSlot {
  Tool tool;
  int32_t number = -1;
  bool known = false;
};

struct ToolSlots {
  std::vector<ToolSlot> slots;
  const PrepareOptions* from = nullptr;
};

// The slot of a tool number, made on first use: the user's pick, else the library's tool of that
// number, else the default tool (not known). -1 is the tool in use before the first T word.
int32_t toolSlotFor(ToolSlots& ts, int32_t number) {
  for (size_t i = 0; i < ts.slots.size(); ++i)
    if (ts.slots[i].number == number) return static_cast<int32_t>(i);
  ToolSlot slot{ts.from->defaultTool, number, false};
  const auto& picks = ts.from->picks;
  for (auto it = picks.rbegin(); it != picks.rend(); ++it)
    if (it->first == number) {
      slot.tool = it->second;
      slot.known = true;
      break;
    }
  if (!slot.known && number >= 0)
    for (const Tool& t : ts.from->libraryTools)
      if (t && t->toolNumber == number) {
        slot.tool = t;
        slot.known = true;
        break;
      }
  ts.slots.push_back(std::move(slot));
  return static_cast<int32_t>(ts.slots.size()) - 1;
}

// The program's lines: "\r\n" and lone "\r" end lines as "\n" does. The lines are views of the
// text itself: a long program is not copied to settle its line ends.
std::vector<std::string_view> splitProgramLines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  size_t from = 0;
  if (text.find('\r') == std::string_view::npos) {
    // The common file has line feeds alone: the library's search finds each one.
    for (size_t e; (e = text.find('\n', from)) != std::string_view::npos; from = e + 1)
      lines.push_back(text.substr(from, e - from));
  } else {
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c != '\n' && c != '\r') continue;
      lines.push_back(text.substr(from, i - from));
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      from = i + 1;
    }
  }
  lines.push_back(text.substr(from));
  return lines;
}

// The lines as they are kept and the slot of each.
struct KeptLines {
  std::vector<ProgramLine> lines;
  std::vector<int32_t> slots;
  int32_t toolChanges = 0;
};

// The kept lines as the reader sees them: markers blank, so that its line numbers stay those of
// the kept lines and a marker is no unreadable line.
ParsedGcode readKeptLines(const std::vector<ProgramLine>& lines, const ProgramMoveSink& sink) {
  return parseGcodeLines(
      lines.size(),
      [&lines](size_t i) {
        const std::string& t = lines[i].text;
        return isMarkerLine(t) ? std::string_view() : std::string_view(t);
      },
      {0, 0, 0}, {sink, true});
}

// A file's own bytes never start a marker: the leading marker bytes of a line are dropped.
std::string withoutMarkerBytes(std::string text) {
  size_t n = 0;
  while (n < text.size() && text[n] == kPauseMarker) ++n;
  if (n > 0) text.erase(0, n);
  return text;
}

// Lines of the file kept as one stretch: a long file is kept in stretches side by side. The size is
// fixed, not drawn from the number of cores, so that a file is cut at the same lines everywhere.
constexpr size_t kStretchLines = size_t{1} << 15;
// Threads a preparation takes at most: more gain little on a file's worth of lines.
const size_t kPrepareThreads = std::min<size_t>(processorCount(), 8);

// A line whose meaning reaches past itself: its T word picks the tool of the lines after it, its M6
// and pause need the tool and the comment met before them for their messages, and its comment may
// become the message of a later pause. Most lines of a program are none of these.
struct LineNote {
  size_t line = 0;      // in the file's lines
  size_t firstOut = 0;  // the line's first kept line
  int32_t toolNumber = -1;
  bool toolChange = false;
  bool pause = false;
  std::string comment;  // lineCommentText of the file's line
};

// A stretch of the file's lines: where its kept lines start, and its notes.
struct KeptStretch {
  size_t from = 0, to = 0;
  size_t firstOut = 0;
  std::vector<LineNote> notes;
};

// The tool change of a line stands as a marker before it.
bool marksToolChange(const PrepareOptions& opt) { return opt.pauseAtM6 || !opt.keepM6; }

// What one pass over a line finds: whether stripComments has more to do than trim it (a comment or
// a line end in it), and whether it holds the letters of a T word and of an M6 or a pause; a line
// without them holds none of these, whatever else it says.
struct LineScan {
  bool plain = true, m = false, t = false;
};

enum : uint8_t { kScanSpecial = 1, kScanM = 2, kScanT = 4 };

constexpr std::array<uint8_t, 256> kScanBits = [] {
  std::array<uint8_t, 256> bits{};
  for (unsigned char c : {';', '(', ')', '\r', '\n'}) bits[c] = kScanSpecial;
  bits['M'] = bits['m'] = kScanM;
  bits['T'] = bits['t'] = kScanT;
  return bits;
}();

LineScan scanLine(std::string_view line) {
  // A table lookup per byte: the scan runs over every byte of a long program.
  uint8_t seen = 0;
  for (char c : line) seen |= kScanBits[static_cast<unsigned char>(c)];
  return {(seen & kScanSpecial) == 0, (seen & kScanM) != 0, (seen & kScanT) != 0};
}

// The line without comments, as stripComments gives it: for most lines of a program, which hold
// none, the line trimmed (a "%" line empty) without a copy; else in `stripped`. The letters of
// `scan`, the line's, become those of the text given back.
std::string_view codeText(std::string_view line, LineScan& scan, std::string& stripped) {
  if (scan.plain) {
    std::string_view s = trimSpace(line);
    if (!s.empty() && s[0] == '%') s = {};
    if (s.empty()) scan.m = scan.t = false;
    return s;
  }
  stripped = stripComments(line);
  const LineScan inCode = scanLine(stripped);
  scan.m = inCode.m;
  scan.t = inCode.t;
  return stripped;
}

// Only a line with an opening parenthesis or a semicolon has a comment.
bool mayHoldComment(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) { return c == '(' || c == ';'; });
}

// The number of lines kept of a stretch: one per line, and a marker before each tool change.
size_t keptLineCount(const std::vector<std::string_view>& raw, const PrepareOptions& opt, size_t from, size_t to) {
  size_t count = to - from;
  if (!marksToolChange(opt)) return count;
  std::string stripped;
  for (size_t i = from; i < to; ++i) {
    LineScan scan = scanLine(raw[i]);
    if (!scan.m) continue;
    const std::string_view s = codeText(raw[i], scan, stripped);
    if (scan.m && hasGcodeWord(s, "M6")) ++count;
  }
  return count;
}

// The lines of a stretch as each line decides alone, put in their places among the kept lines; a
// marker's place stays empty until the lines before it are known.
void keepStretch(const std::vector<std::string_view>& raw, const PrepareOptions& opt, bool givenMode,
                 KeptStretch& st, std::vector<ProgramLine>& kept) {
  const bool markM6 = marksToolChange(opt);
  size_t out = st.firstOut;
  std::string stripped;
  for (size_t i = st.from; i < st.to; ++i) {
    const std::string_view line = raw[i];
    LineScan scan = scanLine(line);
    const bool plain = scan.plain;
    const std::string_view s = codeText(line, scan, stripped);
    LineNote note;
    note.line = i;
    note.firstOut = out;
    if (!givenMode && scan.t) note.toolNumber = toolNumberOfLine(s);
    note.toolChange = scan.m && hasGcodeWord(s, "M6");
    note.pause = scan.m && isPauseLine(s);
    if (!plain && mayHoldComment(line)) note.comment = lineCommentText(line);
    const bool noted = note.toolNumber >= 0 || note.toolChange || note.pause || !note.comment.empty();
    if (note.toolChange && markM6) ++out;
    if (!note.pause) {
      std::string keep = !opt.withoutComments ? std::string(trimSpace(line))
                         : plain                ? std::string(s)
                                                : std::move(stripped);
      if (!keep.empty() && !opt.keepM6) {
        // Without comments the kept text is the one already searched for M6.
        const bool keepHasM6 = opt.withoutComments ? note.toolChange : scanLine(keep).m && hasGcodeWord(keep, "M6");
        if (keepHasM6) keep = removeGcodeWord(keep, "M6");
      }
      kept[out].text = withoutMarkerBytes(std::move(keep));
    }
    ++out;
    if (noted) st.notes.push_back(std::move(note));
  }
}

// Where the slot of the lines changes: from `line` of the file on, the lines are cut with `slot`.
struct SlotChange {
  size_t line = 0;
  int32_t slot = 0;
};

// The part of keeping that goes line after line: the tools the T words pick, in the order the file
// names them, and the markers' messages from the tool and the comment met before each.
std::vector<SlotChange> settleStretches(std::vector<KeptStretch>& stretches, size_t lineCount,
                                        const PrepareOptions& opt, ToolSlots& ts, bool givenMode, int32_t current,
                                        KeptLines& kept) {
  std::vector<SlotChange> changes{{0, current}};
  if (givenMode) {
    const size_t n = std::min(lineCount, opt.lineTools.size());
    for (size_t i = 0; i < n; ++i) {
      const int32_t t = opt.lineTools[i];
      if (t >= 0 && t < static_cast<int32_t>(ts.slots.size()) && t != current) {
        current = t;
        changes.push_back({i, t});
      }
    }
  }
  const bool markM6 = marksToolChange(opt);
  size_t at = 0;  // the change in force at the note, given tools
  int32_t lastT = -1;
  std::string lastComment;
  for (KeptStretch& st : stretches) {
    for (LineNote& note : st.notes) {
      if (givenMode) {
        while (at + 1 < changes.size() && changes[at + 1].line <= note.line) ++at;
        current = changes[at].slot;
      } else if (note.toolNumber >= 0 && note.toolNumber != lastT) {
        current = toolSlotFor(ts, note.toolNumber);
        lastT = note.toolNumber;
        changes.push_back({note.line, current});
      }
      size_t out = note.firstOut;
      if (note.toolChange) {
        ++kept.toolChanges;
        const ToolSlot& slot = ts.slots[static_cast<size_t>(current)];
        const int32_t number = givenMode ? slot.number : (lastT < 0 ? 0 : lastT);
        if (markM6) {
          std::string message = "Tool change: load T" + std::to_string(number);
          if (slot.tool) message += " " + slot.tool->name;
          kept.lines[out++].text = markerLine(message);
        }
      }
      if (note.pause) {
        std::string message = note.comment;
        if (message.empty()) message = lastComment;
        if (message.empty()) message = "Program pause (M0)";
        kept.lines[out].text = markerLine(message);
        continue;
      }
      if (!note.comment.empty()) lastComment = std::move(note.comment);
    }
  }
  return changes;
}

// The slot of each kept line of a stretch.
void slotStretch(const KeptStretch& st, const std::vector<SlotChange>& changes, bool markM6, KeptLines& kept) {
  // The change in force at the stretch's first line: the last one at or before it.
  size_t at = static_cast<size_t>(
      std::upper_bound(changes.begin(), changes.end(), st.from,
                       [](size_t line, const SlotChange& c) { return line < c.line; }) -
      changes.begin() - 1);
  size_t out = st.firstOut, noteAt = 0;
  for (size_t i = st.from; i < st.to; ++i) {
    while (at + 1 < changes.size() && changes[at + 1].line <= i) ++at;
    const int32_t slot = changes[at].slot;
    size_t count = 1;
    if (noteAt < st.notes.size() && st.notes[noteAt].line == i) {
      const LineNote& note = st.notes[noteAt++];
      if (note.toolChange && markM6) ++count;
    }
    for (; count > 0; --count, ++out) {
      kept.lines[out].tool = slot;
      kept.slots[out] = slot;
    }
  }
}

// The file's lines as they are kept. A long file goes in stretches side by side: the lines each
// stretch keeps are counted, each line's text is found on its own and put in its place, then what
// lines owe to earlier lines is settled in order and the slots are written.
void keepProgramLines(const std::vector<std::string_view>& raw, const PrepareOptions& opt, ToolSlots& ts,
                      bool givenMode, int32_t current, KeptLines& kept) {
  const size_t n = raw.size();
  std::vector<KeptStretch> stretches((n + kStretchLines - 1) / kStretchLines);
  for (size_t k = 0; k < stretches.size(); ++k) {
    stretches[k].from = k * kStretchLines;
    stretches[k].to = std::min(n, (k + 1) * kStretchLines);
  }
  std::vector<size_t> counts(stretches.size());
  runSideBySide(stretches.size(), kPrepareThreads,
                [&](size_t k) { counts[k] = keptLineCount(raw, opt, stretches[k].from, stretches[k].to); });
  size_t total = 0;
  for (size_t k = 0; k < stretches.size(); ++k) {
    stretches[k].firstOut = total;
    total += counts[k];
  }
  kept.lines.resize(total);
  kept.slots.resize(total);
  std::atomic<size_t> linesDone{0};
  if (opt.progress) opt.progress(0, static_cast<int64_t>(n));
  runSideBySide(
      stretches.size(), kPrepareThreads,
      [&](size_t k) {
        keepStretch(raw, opt, givenMode, stretches[k], kept.lines);
        linesDone.fetch_add(stretches[k].to - stretches[k].from);
      },
      [&] {
        if (opt.progress) opt.progress(static_cast<int64_t>(linesDone.load()), static_cast<int64_t>(n));
      });
  const std::vector<SlotChange> changes = settleStretches(stretches, n, opt, ts, givenMode, current, kept);
  const bool markM6 = marksToolChange(opt);
  runSideBySide(stretches.size(), kPrepareThreads,
                [&](size_t k) { slotStretch(stretches[k], changes, markM6, kept); });
  if (opt.progress) opt.progress(static_cast<int64_t>(n), static_cast<int64_t>(n));
}

constexpr float kJobToolColours[8][3] = {{0.2f, 0.55f, 0.95f}, {0.95f, 0.45f, 0.15f}, {0.25f, 0.7f, 0.35f},
                                         {0.8f, 0.25f, 0.7f},  {0.9f, 0.75f, 0.1f},   {0.15f, 0.7f, 0.75f},
                                         {0.85f, 0.3f, 0.3f},  {0.45f, 0.4f, 0.85f}};

std::vector<Toolpath> slotToolpaths(const ToolSlots& ts, const PrepareOptions& opt) {
  std::vector<Toolpath> out;
  for (size_t k = 0; k < ts.slots.size(); ++k) {
    const ToolSlot& slot = ts.slots[k];
    std::string name = k < opt.toolpathNames.size() && !opt.toolpathNames[k].empty()
                           ? opt.toolpathNames[k]
                           : opt.name + " T" + std::to_string(slot.number);
    Toolpath tp = newToolpath(std::move(name), "G-code", slot.tool ? cloneTool(*slot.tool) : Tool());
    tp->id = static_cast<int32_t>(k) + 1;
    const float* c = kJobToolColours[k % 8];
    tp->color = {c[0], c[1], c[2]};
    tp->colorSet = true;
    tp->homeX = tp->homeY = tp->homeZ = 0;
    out.push_back(std::move(tp));
  }
  return out;
}

// The reader's moves go, as it makes them, to the toolpath of their line's slot; a toolpath taken up
// after another starts where that one got to. The line of each move is kept, so that the moves can
// be walked again in the reader's order.
struct MoveDistribution {
  const std::vector<int32_t>& slots;
  const std::vector<Toolpath>& paths;
  std::vector<int32_t> moveLines;
  int32_t previous = -1;

  MoveDistribution(const std::vector<int32_t>& lineSlots, const std::vector<Toolpath>& slotPaths)
      : slots(lineSlots), paths(slotPaths) {
    // Room for a move per line of each slot from the start, so that a toolpath of a million moves is
    // not grown by copying.
    std::vector<size_t> lines(paths.size(), 0);
    for (int32_t slot : slots) ++lines[static_cast<size_t>(slot)];
    for (size_t k = 0; k < paths.size(); ++k) paths[k]->moves.reserve(lines[k]);
    moveLines.reserve(slots.size());
  }

  void take(const ProgramMove& m) {
    if (m.line < 1 || static_cast<size_t>(m.line) > slots.size()) return;
    const int32_t slot = slots[static_cast<size_t>(m.line) - 1];
    ToolpathData& tp = *paths[static_cast<size_t>(slot)];
    if (previous >= 0 && previous != slot) {
      const Vec3 at = lastPosition(*paths[static_cast<size_t>(previous)]);
      tp.homeX = at.x;
      tp.homeY = at.y;
      tp.homeZ = at.z;
    }
    Move mv;
    mv.kind = m.kind;
    mv.x = m.x;
    mv.y = m.y;
    mv.z = m.z;
    mv.cx = m.cx;
    mv.cy = m.cy;
    mv.rate = m.feed;
    tp.moves.push_back(mv);
    moveLines.push_back(m.line);
    previous = slot;
  }

  // The moves as the reader made them, from the toolpaths: what the time of each line needs of them.
  void walk(const std::function<void(const ProgramMove&)>& visit) const {
    std::vector<size_t> next(paths.size(), 0);
    ProgramMove m;
    for (int32_t line : moveLines) {
      const size_t slot = static_cast<size_t>(slots[static_cast<size_t>(line) - 1]);
      const Move& mv = paths[slot]->moves[next[slot]++];
      m.kind = mv.kind;
      m.x = mv.x;
      m.y = mv.y;
      m.z = mv.z;
      m.cx = mv.cx;
      m.cy = mv.cy;
      m.feed = mv.rate;
      m.line = line;
      visit(m);
    }
  }
};

void keepUsedToolpaths(JobProgram& job, const ToolSlots& ts, std::vector<Toolpath>& paths, bool givenMode) {
  std::vector<int32_t> renumber(paths.size(), -1);
  for (size_t k = 0; k < paths.size(); ++k) {
    if (!givenMode && paths[k]->moves.empty()) continue;
    renumber[k] = static_cast<int32_t>(job.toolpaths.size());
    job.toolpaths.push_back(std::move(paths[k]));
    job.toolNumbers.push_back(ts.slots[k].number);
    job.toolKnown.push_back(ts.slots[k].known);
  }
  for (ProgramLine& l : job.lines)
    if (l.tool >= 0) l.tool = renumber[static_cast<size_t>(l.tool)];
}

void takePoint(Bounds3& b, double x, double y, double z) {
  if (!std::isnan(x)) {
    b.min.x = std::min(b.min.x, x);
    b.max.x = std::max(b.max.x, x);
  }
  if (!std::isnan(y)) {
    b.min.y = std::min(b.min.y, y);
    b.max.y = std::max(b.max.y, y);
  }
  if (!std::isnan(z)) {
    b.min.z = std::min(b.min.z, z);
    b.max.z = std::max(b.max.z, z);
  }
}

// The index of each code line.
void listCodeLines(JobProgram& program) {
  program.codeLines.clear();
  program.codeLines.reserve(program.lines.size());
  for (size_t i = 0; i < program.lines.size(); ++i) {
    const std::string& t = program.lines[i].text;
    if (!t.empty() && !isMarkerLine(t)) program.codeLines.push_back(static_cast<int32_t>(i));
  }
}

// The lines sent to the controller, markers included.
void listSendLines(JobProgram& program) {
  program.sendLines.clear();
  program.sendLines.reserve(program.lines.size());
  for (const ProgramLine& l : program.lines)
    if (!l.text.empty()) program.sendLines.push_back(l.text);
}

void listSendAndCodeLines(JobProgram& program) {
  listCodeLines(program);
  listSendLines(program);
}

// A toolpath this long is timed on a thread of its own while the others are measured.
constexpr size_t kMovesTimedApart = 100000;

void measureToolpaths(JobProgram& program, double rapidRate, const Kinematics& limits) {
  program.moveBounds = Bounds3{};
  program.cuttingBounds = Bounds3{};
  program.totalTime = 0;
  const bool known = kinematicsKnown(limits);
  auto timeOf = [&](ToolpathData& tp) {
    return known ? estimateMachiningTime(tp, limits) : estimateToolpathTime(tp, rapidRate);
  };
  const size_t n = program.toolpaths.size();
  std::vector<double> times(n, 0.0);
  std::vector<std::future<void>> apart;
  for (size_t k = 0; k < n; ++k)
    if (program.toolpaths[k]->moves.size() >= kMovesTimedApart)
      apart.push_back(std::async(std::launch::async, [&, k] { times[k] = timeOf(*program.toolpaths[k]); }));
  for (size_t k = 0; k < n; ++k) {
    ToolpathData& tp = *program.toolpaths[k];
    Vec3 prev{tp.homeX, tp.homeY, tp.homeZ};
    for (const Move& m : tp.moves) {
      takePoint(program.moveBounds, m.x, m.y, m.z);
      if (m.kind != MoveKind::rapid) {
        takePoint(program.cuttingBounds, prev.x, prev.y, prev.z);
        takePoint(program.cuttingBounds, m.x, m.y, m.z);
      }
      prev = moveEnd(m);
    }
    if (tp.moves.size() < kMovesTimedApart) times[k] = timeOf(tp);
  }
  for (std::future<void>& f : apart) f.get();
  // Summed in the toolpaths' order, so the total does not depend on which thread finished first.
  for (double t : times) program.totalTime += t;
}

// The line times of a program whose reader text was its lines with markers blank: the reader's
// moves already carry the line numbers of `lines`, so the text is not read a second time. Lines
// that are no code lines hold no moves, dwells or stops, so the cumulative sums at the code lines
// are those of the code lines alone.
void timeLinesFromMoves(JobProgram& program, const MoveDistribution& moves, const std::vector<uint8_t>& plainLines,
                        double rapidRate, const Kinematics& limits) {
  std::vector<std::string_view> texts(program.lines.size());
  for (int32_t i : program.codeLines) texts[static_cast<size_t>(i)] = program.lines[static_cast<size_t>(i)].text;
  const std::vector<double> cumulative = cumulativeLineTimesOfMoveWalk(
      [&moves](const std::function<void(const ProgramMove&)>& visit) { moves.walk(visit); }, moves.moveLines.size(),
      texts, plainLines, rapidRate, limits);
  program.lineTimes.resize(program.codeLines.size());
  for (size_t k = 0; k < program.codeLines.size(); ++k)
    program.lineTimes[k] = cumulative[static_cast<size_t>(program.codeLines[k])];
}

}  // namespace

JobProgram prepareProgram(std::string_view text, const PrepareOptions& options) {
  ToolSlots ts;
  ts.from = &options;
  const std::vector<std::string_view> raw = splitProgramLines(text);
  const bool givenMode = !options.givenTools.empty() && !options.lineTools.empty();
  int32_t current = 0;
  if (givenMode) {
    for (size_t k = 0; k < options.givenTools.size(); ++k) {
      const Tool& given = options.givenTools[k];
      const int32_t number = given && given->toolNumber >= 1 ? given->toolNumber : static_cast<int32_t>(k) + 1;
      ts.slots.push_back({given ? given : options.defaultTool, number, given != nullptr});
    }
    const int32_t first = options.lineTools[0];
    current = first >= 0 && first < static_cast<int32_t>(ts.slots.size()) ? first : 0;
  } else {
    current = toolSlotFor(ts, -1);
  }

  KeptLines kept;
  keepProgramLines(raw, options, ts, givenMode, current, kept);

  JobProgram job;
  job.lines = std::move(kept.lines);
  job.toolChanges = kept.toolChanges;
  listCodeLines(job);
  // The copies sent to the controller need only the lines' texts: they are made while the lines are
  // read, and the moves made into toolpaths, which write only the lines' tools.
  std::future<void> sent = std::async(std::launch::async, [&job] { listSendLines(job); });
  std::vector<Toolpath> paths = slotToolpaths(ts, options);
  // The toolpaths by slot, held apart from those the job keeps: the walk of the moves goes by slot.
  const std::vector<Toolpath> slotPaths = paths;
  MoveDistribution moves(kept.slots, slotPaths);
  const ParsedGcode parsed = readKeptLines(job.lines, [&moves](const ProgramMove& m) { moves.take(m); });
  job.warnings = parsed.warnings;
  job.inches = parsed.inch;
  keepUsedToolpaths(job, ts, paths, givenMode);
  std::future<void> timed = std::async(std::launch::async, [&job, &moves, &parsed, &options] {
    timeLinesFromMoves(job, moves, parsed.plainLines, options.rapidRate, options.limits);
  });
  measureToolpaths(job, options.rapidRate, options.limits);
  sent.get();
  timed.get();
  job.name = options.name;
  job.path = options.path;
  job.source = 1;
  return job;
}

void estimateJobProgram(JobProgram& program, double rapidRate, const Kinematics& limits) {
  listSendAndCodeLines(program);
  measureToolpaths(program, rapidRate, limits);
  std::vector<std::string> codeTexts;
  codeTexts.reserve(program.codeLines.size());
  for (int32_t i : program.codeLines) codeTexts.push_back(program.lines[static_cast<size_t>(i)].text);
  program.lineTimes = cumulativeLineTimes(codeTexts, rapidRate, limits);
}

double jobTotalTime(const JobProgram& program) {
  return program.lineTimes.empty() ? program.totalTime : program.lineTimes.back();
}

ModalState modalStateAfter(const JobProgram& program, int32_t count) {
  ModalState st;
  std::string compact;
  std::vector<CodeWord> words;
  const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(program.codeLines.size()));
  for (int32_t k = 0; k < n; ++k) {
    const int32_t li = program.codeLines[static_cast<size_t>(k)];
    if (li < 0 || static_cast<size_t>(li) >= program.lines.size()) continue;
    compact = codeOfLine(program.lines[static_cast<size_t>(li)].text);
    words.clear();
    codeWords(compact, words);
    for (const CodeWord& w : words) {
      if (std::isnan(w.value)) continue;
      if (w.letter == 'F') {
        st.feed = w.value;
        continue;
      }
      if (w.letter != 'G') continue;
      const int32_t g10 = static_cast<int32_t>(std::lround(w.value * 10));
      switch (g10) {
        case 0: case 10: case 20: case 30: st.motion = g10 / 10; break;
        case 800: st.motion = 80; break;
        case 382: case 383: case 384: case 385: st.motion = g10; break;
        case 900: st.incremental = false; break;
        case 910: st.incremental = true; break;
        case 200: st.inches = true; break;
        case 210: st.inches = false; break;
        case 170: case 180: case 190: st.plane = g10 / 10; break;
        default: break;
      }
    }
  }
  return st;
}

std::string modalRestoreLine(const ModalState& modes) {
  std::string motion = modes.motion >= 382 ? "G38." + std::to_string(modes.motion - 380)
                                           : "G" + std::to_string(modes.motion);
  std::string line = motion + (modes.incremental ? " G91" : " G90") + (modes.inches ? " G20" : " G21") + " G" +
                     std::to_string(modes.plane);
  if (modes.feed > 0) line += " F" + formatCoord(modes.feed, 3);
  return line;
}

}  // namespace mirsel
