/*
 * Turns a post-processor definition and a list of toolpaths into the text of a G-code program.
 * Block lines are compiled once into pieces (literal text, variables, lists, single values), and
 * writing a block joins those pieces with the writer's current values. One GcodeWriter carries the
 * state: line number, numbers, texts and the last printed text of each variable survive from block
 * to block, so the order of calls shapes the output. initWriter must run before compileBlocks,
 * because compiled pieces point at map entries that initWriter creates. generateMapped drives the
 * sequence and records which output lines belong to which toolpath.
 */
#include "post/gcodewriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "base/errors.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "document/mirselfile.h"
#include "post/gcodewriter_internal.h"
#include "post/motion.h"
#include "post/probing.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

// Must stay in the order of the NumName enum: numNameText indexes this table with the enum value,
// and numNameOf casts a found index back to it.
const char* const kNumNames[nnCount] = {
    "LINE_NUMBER",
    "SPINDLE_SPEED",
    "POWER",
    "FEED_RATE",
    "PLUNGE_RATE",
    "CUT_RATE",
    "X_POSITION",
    "Y_POSITION",
    "Z_POSITION",
    "ARC_CENTRE_I_INC_POSITION",
    "ARC_CENTRE_J_INC_POSITION",
    "ARC_CENTRE_I_ABS_POSITION",
    "ARC_CENTRE_J_ABS_POSITION",
    "ARC_RADIUS",
    "ARC_MID_X",
    "ARC_MID_Y",
    "ARC_MID_Z",
    "ARC_START_X",
    "ARC_START_Y",
    "ARC_ANGLE",
    "X_HOME_POSITION",
    "Y_HOME_POSITION",
    "Z_HOME_POSITION",
    "SAFE_Z_HEIGHT",
    "TOOL_NUMBER",
    "PREVIOUS_TOOL_NUMBER",
    "SPINUP_TIME",
    "DWELL_TIME",
    "DWELL",
    "X_LENGTH",
    "Y_LENGTH",
    "Z_LENGTH",
    "X_MIN",
    "Y_MIN",
    "Z_MIN",
    "X_MAX",
    "Y_MAX",
    "Z_MAX",
    "X_ORIGIN_POS",
    "Y_ORIGIN_POS",
    "Z_ORIGIN",
    "TOOLCHANGE_X",
    "TOOLCHANGE_Y",
    "TOOLCHANGE_Z",
};

// Must stay in the order of KnownBlock, since compileBlocks uses the enum value to look a block up
// by its name here.
const char* const kBlockNames[kbCount] = {
    "HEADER",
    "FOOTER",
    "NEW_SEGMENT",
    "NEW_SEGMENT_PRE_TOOLCHANGE",
    "NEW_SEGMENT_POST_TOOLCHANGE",
    "TOOLCHANGE",
    "MANUAL_TOOLCHANGE",
    "TOOLCHANGE_DWELL",
    "RAPID_MOVE",
    "FIRST_FEED_MOVE",
    "FEED_MOVE",
    "PLUNGE_MOVE",
    "RETRACT_MOVE",
    "DWELL_MOVE",
    "FIRST_CW_ARC_MOVE",
    "CW_ARC_MOVE",
    "FIRST_CCW_ARC_MOVE",
    "CCW_ARC_MOVE",
    "FEED_RATE_CHANGE",
    "JET_TOOL_ON",
    "JET_TOOL_OFF",
    "JET_TOOL_POWER",
};

const char* const kListNames[] = {"TOOL_NOTES", "TOOLPATH_NOTES", "FILE_NOTES", "TOOLPATHS_OUTPUT",
                                  "TOOLS_USED"};
// Z_ORIGIN is also a numeric name. A token that matches a variable's id prints the number; the
// text entry answers only when no variable claims the token.
const char* const kTextNames[] = {
    "TOOL_NAME",   "TOOLPATH_NAME", "TOOL_DIAMETER",      "TOOL_RADIUS", "DATE",    "TIME",
    "TIME_OF_DAY", "FILE_NAME",     "TOOLPATH_FILE_NAME", "POST_NAME",   "Z_ORIGIN"};

// The result points into post.vars, so it is good only until that vector changes. Of several
// variables with the same name the first is returned.
const VarSpec* varNamed(const PostDefData& post, std::string_view name) {
  for (const VarSpec& v : post.vars)
    if (v.name == name) return &v;
  return nullptr;
}

// Wraps to the start number once the maximum is passed: with start 10, increment 10 and maximum
// 9999, 9990 is followed by 10. The sum is made in 64 bits so that it cannot overflow before the
// comparison.
void advanceLineNumber(GcodeWriter& w) {
  int64_t next = int64_t{w.lineNumber} + w.post->lineNumberIncrement;
  if (next > w.post->lineNumberMaximum) next = w.post->lineNumberStart;
  w.lineNumber = static_cast<int32_t>(next);
}

// The VAR token: prints its number in its format, or nothing when it has no number or, written
// only when changed, when its text repeats. Returns whether it used the line number.
bool appendVar(GcodeWriter& w, std::string& out, int32_t index) {
  const CompiledVar& cv = w.vars[static_cast<size_t>(index)];
  double number;
  bool numbered = false;
  // The line number lives in its own field, not in the numbers array, so it needs no setNumber
  // call and counts as present from the start.
  if (cv.num == nnLineNumber) {
    number = w.lineNumber;
    numbered = true;
  } else if (cv.num != nnNone && w.hasNumber[cv.num]) {
    number = w.numbers[cv.num];
  } else {
    return false;
  }
  std::string& text = w.scratch;
  text.clear();
  appendVarNumber(text, number * cv.multiplier, cv.intDigits, cv.decimals);
  // Variables with the same name share one slot, so printing X_POSITION through one of them also
  // suppresses a repeat through another.
  std::string& last = w.lastWritten[static_cast<size_t>(cv.slot)];
  bool seen = w.everWritten[static_cast<size_t>(cv.slot)] != 0;
  // An arc block without its end point in the plane is refused by controllers (Grbl: no axis
  // words) or taken as no move at all, which loses a full turn or an arc whose end rounds to its
  // start: there X and Y are written whatever their flags.
  const bool always = cv.always || (w.arcBlock && (cv.num == nnXPosition || cv.num == nnYPosition));
  // The comparison uses the rounded text, not the number: with three decimals, 1.0001 after 1.0004
  // is 1.000 again and prints nothing. A suppressed line number still reports as used, so the
  // count goes on.
  if (!always && seen && text == last) return numbered;
  out += w.post->vars[static_cast<size_t>(index)].prefix;
  out += text;
  last.assign(text);
  w.everWritten[static_cast<size_t>(cv.slot)] = 1;
  return numbered;
}

void appendLineNumber(GcodeWriter& w, std::string& out) {
  appendVarNumber(out, w.lineNumber, 1, 0);
}

// Writes one compiled line, or one copy per entry of the first list it names. An empty list drops
// the whole line, so a comment line for notes vanishes when there are none.
void writeCompiled(GcodeWriter& w, const CompiledLine& cl) {
  size_t reps = 1;
  if (cl.repeat) {
    if (cl.repeat->empty()) return;
    reps = cl.repeat->size();
  }
  std::string& out = w.text;
  for (size_t r = 0; r < reps; ++r) {
    size_t start = out.size();
    bool numbered = false;
    for (const LinePiece& p : cl.pieces) {
      switch (p.kind) {
        case LinePiece::lpText:
        case LinePiece::lpUnknown:
          out += p.text;
          break;
        case LinePiece::lpVar:
          numbered |= appendVar(w, out, p.var);
          break;
        case LinePiece::lpN:
          appendLineNumber(w, out);
          numbered = true;
          break;
        case LinePiece::lpList:
          // Only the first list sets the number of copies; a shorter second list repeats its last
          // entry, and an empty one adds nothing.
          if (!p.list->empty()) out += (*p.list)[std::min(r, p.list->size() - 1)];
          break;
        case LinePiece::lpValue:
          out += *p.value;
          break;
      }
    }
    // Runs from this line's start and before the ending is added, so earlier lines are not
    // substituted twice and the line ending stays as the post gives it.
    if (w.substitutes)
      for (size_t i = start; i < out.size(); ++i) out[i] = w.substitution[static_cast<unsigned char>(out[i])];
    out += w.post->lineEnding;
    w.lineStarts.push_back(start);
    // Advances once per written line, however many line number tokens it holds, so they all show
    // the same number.
    if (numbered) advanceLineNumber(w);
  }
}

// Splits a line at its bracketed tokens and resolves each in a fixed order: variable id, N, list,
// text. List and text pieces keep pointers to the map entries, not copies, so values that
// setToolValues assigns later show up without compiling again.
CompiledLine compileLine(GcodeWriter& w, std::string_view line) {
  CompiledLine cl;
  std::string literal;
  auto flush = [&]() {
    if (literal.empty()) return;
    LinePiece p;
    p.kind = LinePiece::lpText;
    p.text = std::move(literal);
    cl.pieces.push_back(std::move(p));
    // A moved-from string has an unspecified value, so it is cleared before more literal text is
    // collected.
    literal.clear();
  };
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '[') {
      literal += line[i++];
      continue;
    }
    size_t close = line.find(']', i + 1);
    // A bracket that is never closed makes the rest of the line literal text.
    if (close == std::string_view::npos) {
      literal.append(line.substr(i));
      break;
    }
    std::string name(line.substr(i + 1, close - i - 1));
    i = close + 1;
    if (auto it = w.tokenIndex.find(name); it != w.tokenIndex.end()) {
      flush();
      LinePiece p;
      p.kind = LinePiece::lpVar;
      p.var = it->second;
      cl.pieces.push_back(std::move(p));
    } else if (name == "N") {
      flush();
      cl.pieces.push_back(LinePiece{LinePiece::lpN, -1, {}, nullptr, nullptr});
    } else if (auto lt = w.lists.find(name); lt != w.lists.end()) {
      flush();
      if (!cl.repeat) cl.repeat = &lt->second;
      cl.pieces.push_back(LinePiece{LinePiece::lpList, -1, name, nullptr, &lt->second});
    } else if (auto tt = w.texts.find(name); tt != w.texts.end()) {
      flush();
      cl.pieces.push_back(LinePiece{LinePiece::lpValue, -1, name, &tt->second, nullptr});
    } else {
      // An unknown token goes back into the literal text with its brackets, so it appears
      // unchanged in the program.
      literal += '[';
      literal += name;
      literal += ']';
    }
  }
  flush();
  return cl;
}

std::string twoDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

const char* numNameText(NumName n) {
  return n < nnCount ? kNumNames[n] : "";
}

NumName numNameOf(std::string_view name) {
  for (int i = 0; i < nnCount; ++i)
    if (name == kNumNames[i]) return static_cast<NumName>(i);
  return nnNone;
}

const std::vector<std::string>& knownBlockNames() {
  static const std::vector<std::string> names(std::begin(kBlockNames), std::end(kBlockNames));
  return names;
}

const std::vector<std::string>& knownVarNames() {
  static const std::vector<std::string> names(std::begin(kNumNames), std::end(kNumNames));
  return names;
}

// Must cover the entries of kTextNames and kListNames plus N; a name added there has to be added
// here as well.
const std::vector<std::string>& knownTextTokens() {
  static const std::vector<std::string> names{
      "TOOL_NAME",      "TOOLPATH_NAME", "TOOL_DIAMETER",      "TOOL_RADIUS", "DATE",     "TIME",
      "TIME_OF_DAY",    "FILE_NAME",     "TOOLPATH_FILE_NAME", "POST_NAME",   "Z_ORIGIN", "TOOL_NOTES",
      "TOOLPATH_NOTES", "FILE_NOTES",    "TOOLPATHS_OUTPUT",   "TOOLS_USED",  "N"};
  return names;
}

// Drops the Z probe when zOnBed is set and X or Y is probed too. A Z probe on its own is kept.
ProbeSetup normalisedProbeSetup(ProbeSetup s) {
  if (s.zOnBed && s.probeZ && (s.probeX || s.probeY)) s.probeZ = false;
  return s;
}

// Formats the magnitude first and adds sign and padding by hand, so the sign comes before the
// zeros: -7 with three integer digits and no decimals gives -007. NaN and infinities print as
// zero, and decimals are clamped to 0 to 15.
void appendVarNumber(std::string& out, double x, int32_t intDigits, int32_t decimals) {
  double a = std::isfinite(x) ? std::fabs(x) : 0.0;
  char buf[400];  // the largest double in fixed notation with 15 decimals fits
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, std::clamp(decimals, 0, 15));
  size_t len = static_cast<size_t>(res.ptr - buf);
  if (len > 0 && buf[len - 1] == '.') --len;
  size_t intLen = 0;
  while (intLen < len && buf[intLen] != '.') ++intLen;
  // The sign depends on the rounded digits: -0.0004 with three decimals prints 0.000, not -0.000.
  // This also keeps the repeat check in appendVar from seeing two different zeros.
  bool nonZero = false;
  for (size_t i = 0; i < len; ++i)
    if (buf[i] >= '1' && buf[i] <= '9') {
      nonZero = true;
      break;
    }
  if (x < 0 && nonZero) out += '-';
  for (int32_t k = static_cast<int32_t>(intLen); k < intDigits; ++k) out += '0';
  out.append(buf, len);
}

std::string formatVarNumber(double x, std::string_view format) {
  auto [m, n] = parseFormat(format);
  std::string out;
  appendVarNumber(out, x, m, n);
  return out;
}

// Makes text fit inside a G-code comment in parentheses, which an inner closing parenthesis would
// end early: "6mm (1/4)" becomes "6mm [1/4]". The new brackets are not taken for tokens, because
// values are inserted after a line has been compiled. Bytes from 0x80 up pass unchanged, so UTF-8
// survives.
std::string commentText(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '(')
      c = '[';
    else if (c == ')')
      c = ']';
    else if (u < 0x20 || u == 0x7f)
      c = ' ';  // a line break here would start an executable line inside the program
  }
  return out;
}

// Splits at LF, CR or CRLF, then cleans and trims each line and drops blank ones. Splitting has to
// come first, as commentText turns line breaks into spaces. Empty notes give an empty list.
std::vector<std::string> noteLines(std::string_view s) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t end = pos;
    while (end < s.size() && s[end] != '\n' && s[end] != '\r') ++end;
    std::string line(trimSpace(commentText(s.substr(pos, end - pos))));
    if (!line.empty()) out.push_back(std::move(line));
    if (end >= s.size()) break;
    pos = end + ((s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ? 2 : 1);
  }
  return out;
}

void initWriter(GcodeWriter& w, PostDef post, const GcodeJob& job) {
  w.post = std::move(post);
  w.job = job;
  // Lengths and feeds come in millimetres and are multiplied by this factor on their way into the
  // numbers: 25.4 mm becomes 1 for an inch post.
  w.unit = w.post->inch ? 1.0 / 25.4 : 1.0;
  w.lineNumber = w.post->lineNumberStart;
  const auto& vars = w.post->vars;
  w.vars.assign(vars.size(), CompiledVar{});
  std::unordered_map<std::string, int32_t> slotOfName;
  for (size_t i = 0; i < vars.size(); ++i) {
    CompiledVar& cv = w.vars[i];
    // Gives each distinct name the next free slot, the map's size before insertion; a name met
    // again gets its earlier slot. The count of slots can therefore be smaller than the count of
    // variables.
    auto [it, fresh] = slotOfName.emplace(vars[i].name, static_cast<int32_t>(slotOfName.size()));
    cv.slot = it->second;
    cv.num = numNameOf(vars[i].name);
    try {
      auto [m, n] = parseFormat(vars[i].format);
      cv.intDigits = m;
      cv.decimals = n;
    } catch (const ValueError&) {
      // Built posts have checked formats; a hand-made record prints with the plainest one.
    }
    cv.multiplier = vars[i].multiplier;
    cv.always = vars[i].always;
    // When two variables have the same id, the later one takes the token.
    w.tokenIndex[vars[i].id] = static_cast<int32_t>(i);
  }
  w.lastWritten.assign(slotOfName.size(), std::string());
  w.everWritten.assign(slotOfName.size(), 0);
  // Indexing alone creates the empty entries. They must exist before compileLine runs, or these
  // tokens would be taken as unknown and end up as literal text.
  for (const char* n : kListNames) w.lists[n];
  for (const char* n : kTextNames) w.texts[n];
  for (int i = 0; i < 256; ++i) w.substitution[static_cast<size_t>(i)] = static_cast<char>(i);
  const std::string& sub = w.post->substitute;
  bool seen[256] = {};
  // The string is read as pairs of bytes, from and to: "(<)>" turns ( into < and ) into >. A
  // single byte left at the end is ignored.
  for (size_t i = 0; i + 1 < sub.size(); i += 2) {
    unsigned char from = static_cast<unsigned char>(sub[i]);
    if (seen[from]) continue;  // the first pair for a character wins
    seen[from] = true;
    w.substitution[from] = sub[i + 1];
    w.substitutes = true;
  }
}

void compileBlocks(GcodeWriter& w) {
  w.blocks.clear();
  w.known.fill(nullptr);
  for (const auto& [name, lines] : w.post->blocks.list) {
    // An empty block is left out, so it counts as absent for writerHasBlock and expandKnown.
    if (lines.empty()) continue;
    std::vector<CompiledLine> compiled;
    compiled.reserve(lines.size());
    for (const std::string& line : lines) compiled.push_back(compileLine(w, line));
    w.blocks[name] = std::move(compiled);
  }
  // These pointers lead into w.blocks, which is why both are reset and refilled together.
  for (int b = 0; b < kbCount; ++b) {
    auto it = w.blocks.find(kBlockNames[b]);
    if (it != w.blocks.end()) w.known[static_cast<size_t>(b)] = &it->second;
  }
}

size_t lineCount(const GcodeWriter& w) {
  return w.lineStarts.size();
}

// Needs i below lineCount. The view leads into w.text and is invalid after the next line is added;
// writtenLines makes copies for callers that keep them.
std::string_view lineAt(const GcodeWriter& w, size_t i) {
  size_t start = w.lineStarts[i];
  size_t end =
      (i + 1 < w.lineStarts.size() ? w.lineStarts[i + 1] : w.text.size()) - w.post->lineEnding.size();
  return std::string_view(w.text).substr(start, end - start);
}

std::vector<std::string> writtenLines(const GcodeWriter& w) {
  std::vector<std::string> out;
  out.reserve(lineCount(w));
  for (size_t i = 0; i < lineCount(w); ++i) out.emplace_back(lineAt(w, i));
  return out;
}

// Adds the line as it is: no tokens are expanded, no characters substituted, and the line number
// does not advance.
void addLine(GcodeWriter& w, std::string_view line) {
  w.lineStarts.push_back(w.text.size());
  w.text += line;
  w.text += w.post->lineEnding;
}

void setNumber(GcodeWriter& w, NumName n, double value) {
  w.numbers[n] = value;
  w.hasNumber[n] = true;
}

// Forgets what was last printed under this name, so the next use prints even if the value has not
// changed.
void clearLastWritten(GcodeWriter& w, std::string_view varName) {
  for (size_t i = 0; i < w.vars.size(); ++i)
    if (w.post->vars[i].name == varName) {
      w.everWritten[static_cast<size_t>(w.vars[i].slot)] = 0;
      w.lastWritten[static_cast<size_t>(w.vars[i].slot)].clear();
    }
}

void expandBlock(GcodeWriter& w, std::string_view name) {
  auto it = w.blocks.find(std::string(name));
  if (it == w.blocks.end()) return;
  for (const CompiledLine& cl : it->second) writeCompiled(w, cl);
}

// Unlike expandBlock, this marks the arc blocks while they are written, which makes appendVar
// print X and Y even when they repeat. Arc blocks therefore have to be written through here.
void expandKnown(GcodeWriter& w, KnownBlock b) {
  const std::vector<CompiledLine>* lines = w.known[b];
  if (!lines) return;
  w.arcBlock = b == kbFirstCwArcMove || b == kbCwArcMove || b == kbFirstCcwArcMove || b == kbCcwArcMove;
  for (const CompiledLine& cl : *lines) writeCompiled(w, cl);
  w.arcBlock = false;
}

void expandLine(GcodeWriter& w, std::string_view line) {
  writeCompiled(w, compileLine(w, line));
}

bool hasBlock(const PostDefData& post, std::string_view name) {
  const std::vector<std::string>* lines = post.blocks.find(upperText(name));
  return lines && !lines->empty();
}

bool writerHasBlock(const GcodeWriter& w, KnownBlock b) {
  return w.known[b] != nullptr;
}

// Resolves one token in the same order as compileLine. List index r is clamped, so a negative one
// gives the first entry and one past the end the last. The call is not a pure lookup: a variable
// token updates its last printed text and can come back empty. The flag says that the line number
// was used; advancing it is left to the caller.
std::pair<std::string, bool> tokenValue(GcodeWriter& w, std::string_view name, int32_t r) {
  std::string out;
  std::string key(name);
  if (auto it = w.tokenIndex.find(key); it != w.tokenIndex.end()) {
    bool numbered = appendVar(w, out, it->second);
    return {out, numbered};
  }
  if (name == "N") {
    appendLineNumber(w, out);
    return {out, true};
  }
  if (auto lt = w.lists.find(key); lt != w.lists.end()) {
    const auto& list = lt->second;
    if (list.empty()) return {"", false};
    return {list[std::min<size_t>(static_cast<size_t>(std::max(r, 0)), list.size() - 1)], false};
  }
  if (auto tt = w.texts.find(key); tt != w.texts.end()) return {tt->second, false};
  return {"[" + key + "]", false};
}

// Returns a copy of the post with a MANUAL_TOOLCHANGE block added, leaving the caller's post
// unchanged. The block stops the spindle (M5), retracts, parks if asked, names the next tool in a
// comment, pauses (M0) and then runs the extra lines.
PostDef withManualToolChange(const PostDef& post, const GcodeOptions& options, const GcodeJob& job) {
  auto copy = std::make_shared<PostDefData>(*post);
  std::vector<std::string> lines{"M5"};
  std::string zId = varIdOf(*post, "Z_HOME_POSITION");
  // Holds the height in mm that the retract line goes to, for comparison with the parking height
  // below.
  double back = job.homeZ;
  if (zId.empty()) {
    zId = varIdOf(*post, "SAFE_Z_HEIGHT");
    back = job.safeZ;
  }
  if (!zId.empty()) lines.push_back("G0[" + zId + "]");
  if (options.toolChangePark) {
    const char* names[3] = {"TOOLCHANGE_X", "TOOLCHANGE_Y", "TOOLCHANGE_Z"};
    const char* ids[3] = {"TCX", "TCY", "TCZ"};
    const char* prefixes[3] = {"X", "Y", "Z"};
    const char* like[3] = {"X_POSITION", "Y_POSITION", "Z_POSITION"};
    // The parking coordinates become variables of their own, always printed, that borrow prefix,
    // format and multiplier from the post's position variables, so they match its other moves.
    for (int a = 0; a < 3; ++a) {
      VarSpec v;
      v.name = names[a];
      v.id = ids[a];
      v.always = true;
      v.prefix = prefixes[a];
      v.format = "1.3";
      v.multiplier = 1.0;
      if (const VarSpec* pos = varNamed(*post, like[a])) {
        v.prefix = pos->prefix;
        v.format = pos->format;
        v.multiplier = pos->multiplier;
      }
      copy->vars.push_back(std::move(v));
    }
    // The extra lift is written only when parking lies above the retract height, so it never
    // lowers the tool: from 20 to 50 it is added, from 20 to 10 it is not. It precedes the
    // sideways move so that the travel happens at the greater height.
    if (options.toolChangeZ > back + 1e-9) lines.push_back("G0[TCZ]");
    lines.push_back("G0[TCX][TCY]");
  }
  std::string tId = varIdOf(*post, "TOOL_NUMBER");
  // The brackets are tokens, expanded each time the block is written, so the comment names the
  // tool being fitted at that change.
  lines.push_back("(Change tool to " + (tId.empty() ? std::string() : "T[" + tId + "] : ") + "[TOOL_NAME])");
  lines.push_back("M0");
  // These lines follow M0 and so run once the operator resumes. They are compiled like the rest of
  // the block, so tokens work in them.
  for (const std::string& extra : options.toolChangeExtra) {
    std::string t(trimSpace(extra));
    if (!t.empty()) lines.push_back(std::move(t));
  }
  copy->blocks.begin("MANUAL_TOOLCHANGE") = std::move(lines);
  return copy;
}

// A textual test for a home X or Y token, by its full name or by the id the post gives it. A block
// that uses only the Z home token does not count.
bool blockVisitsHome(const PostDefData& post, std::string_view name) {
  const std::vector<std::string>* lines = post.blocks.find(name);
  if (!lines) return false;
  std::string xId = varIdOf(post, "X_HOME_POSITION"), yId = varIdOf(post, "Y_HOME_POSITION");
  for (const std::string& line : *lines) {
    size_t i = 0;
    while ((i = line.find('[', i)) != std::string::npos) {
      size_t close = line.find(']', i + 1);
      if (close == std::string::npos) break;
      std::string_view tok = std::string_view(line).substr(i + 1, close - i - 1);
      if (tok == "X_HOME_POSITION" || tok == "Y_HOME_POSITION" || (!xId.empty() && tok == xId) ||
          (!yId.empty() && tok == yId))
        return true;
      i = close + 1;
    }
  }
  return false;
}

// Needs tp.tool to be set. It assigns to existing map entries, which the compiled pieces point at,
// so it must run before any block that should show the new tool. Rates are converted to the post's
// unit; the spindle speed is not.
void setToolValues(GcodeWriter& w, const ToolpathData& tp, int32_t previousToolNumber) {
  const ToolData& tool = *tp.tool;
  setNumber(w, nnSpindleSpeed, tool.spindleSpeed);
  setNumber(w, nnToolNumber, tool.toolNumber);
  setNumber(w, nnPreviousToolNumber, previousToolNumber);
  setNumber(w, nnPlungeRate, plungeRateMmPerMin(tool) * w.unit);
  double feed = feedRateMmPerMin(tool) * w.unit;
  setNumber(w, nnCutRate, feed);
  setNumber(w, nnFeedRate, feed);
  w.texts["TOOL_NAME"] = commentText(tool.name);
  w.texts["TOOLPATH_NAME"] = commentText(tp.name);
  w.texts["TOOL_DIAMETER"] = formatVarNumber(tool.diameter * w.unit, "1.4");
  w.texts["TOOL_RADIUS"] = formatVarNumber(toolRadius(tool) * w.unit, "1.4");
  w.lists["TOOL_NOTES"] = noteLines(tool.notes);
  std::vector<std::string> tpNotes;
  if (tp.params && tp.params->is_object()) {
    const Json* n = jsonGet(*tp.params, "notes");
    if (n && n->is_string()) tpNotes = noteLines(n->get<std::string>());
  }
  w.lists["TOOLPATH_NOTES"] = std::move(tpNotes);
}

void setPositionValues(GcodeWriter& w, double x, double y, double z) {
  setNumber(w, nnXPosition, x * w.unit);
  setNumber(w, nnYPosition, y * w.unit);
  setNumber(w, nnZPosition, z * w.unit);
}

// Fills the job-wide values first, then writes optional probing, the header, one segment per used
// toolpath and the footer. Segments refer to lines by index, so every line has to go through the
// writer to keep the mapping right.
MappedGcode generateMapped(const PostDef& postIn, const std::vector<Toolpath>& toolpaths, const GcodeJob& job,
                           const std::string& fileName, const GcodeOptions& options) {
  PostDef post = postIn;
  bool builtinManual = false;
  if (options.toolChangeMode == 2 && !post->blocks.find("MANUAL_TOOLCHANGE")) {
    post = withManualToolChange(postIn, options, job);
    builtinManual = true;
  }
  // Mirrors the choice of retract height in withManualToolChange; the two must agree, because the
  // tracked position after a built-in change is set from this.
  double returnHeight = varIdOf(*postIn, "Z_HOME_POSITION").empty() ? job.safeZ : job.homeZ;

  GcodeWriter w;
  initWriter(w, post, job);
  const double u = w.unit;
  setNumber(w, nnToolchangeX, options.toolChangeX * u);
  setNumber(w, nnToolchangeY, options.toolChangeY * u);
  setNumber(w, nnToolchangeZ, options.toolChangeZ * u);
  setNumber(w, nnXHomePosition, job.homeX * u);
  setNumber(w, nnYHomePosition, job.homeY * u);
  setNumber(w, nnZHomePosition, job.homeZ * u);
  setNumber(w, nnSafeZHeight, job.safeZ * u);
  setNumber(w, nnXLength, job.xLength * u);
  setNumber(w, nnYLength, job.yLength * u);
  setNumber(w, nnZLength, job.zLength * u);
  setNumber(w, nnXOriginPos, job.xOrigin * u);
  setNumber(w, nnYOriginPos, job.yOrigin * u);
  // With zero on the material surface the origin lies a full thickness above the bottom, so 18 mm
  // stock gives 18; otherwise it is 0.
  setNumber(w, nnZOrigin, job.zZeroTop ? job.zLength * u : 0.0);
  setNumber(w, nnSpinupTime, post->spinupTime);
  setNumber(w, nnDwellTime, post->spinupTime);
  setNumber(w, nnDwell, 0);
  setNumber(w, nnPower, 0);

  // Keeps each toolpath's index in the caller's list, since skipped ones would shift the count.
  // The tool check comes after the skip, so a disabled or empty toolpath without a tool raises no
  // error.
  std::vector<std::pair<int32_t, const ToolpathData*>> taken;
  for (size_t i = 0; i < toolpaths.size(); ++i) {
    const Toolpath& tp = toolpaths[i];
    if (!tp || !tp->enabled || tp->moves.empty()) continue;
    if (!tp->tool) throw ValueError("toolpath '" + tp->name + "' has no tool assigned");
    taken.emplace_back(static_cast<int32_t>(i), tp.get());
  }
  // Sets the power before the header is written, from the first laser toolpath with a positive
  // power, limited to 0 to 100.
  for (const auto& [idx, tp] : taken)
    if (isLaserToolpath(*tp) && tp->tool->power > 0) {
      setNumber(w, nnPower, std::clamp(tp->tool->power, 0.0, 100.0));
      break;
    }
  {
    double inf = std::numeric_limits<double>::infinity();
    double mn[3] = {inf, inf, inf}, mx[3] = {-inf, -inf, -inf};
    for (const auto& [idx, tp] : taken)
      for (const Move& m : tp->moves) {
        const double v[3] = {m.x, m.y, m.z};
        for (int a = 0; a < 3; ++a) {
          if (a == 2 && std::isnan(v[a])) continue;
          mn[a] = std::min(mn[a], v[a]);
          mx[a] = std::max(mx[a], v[a]);
        }
      }
    const NumName mins[3] = {nnXMin, nnYMin, nnZMin}, maxs[3] = {nnXMax, nnYMax, nnZMax};
    for (int a = 0; a < 3; ++a) {
      // With no moves the minimum is still +infinity and the maximum -infinity, so the test fails
      // and 0 is stored instead.
      bool any = mn[a] <= mx[a];
      setNumber(w, mins[a], any ? mn[a] * u : 0.0);
      setNumber(w, maxs[a], any ? mx[a] * u : 0.0);
    }
  }
  {
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    w.texts["DATE"] =
        twoDigits(tmv.tm_mday) + "-" + twoDigits(tmv.tm_mon + 1) + "-" + std::to_string(tmv.tm_year + 1900);
    w.texts["TIME"] = twoDigits(tmv.tm_hour) + ":" + twoDigits(tmv.tm_min) + ":" + twoDigits(tmv.tm_sec);
    w.texts["TIME_OF_DAY"] = w.texts["TIME"];
  }
  w.texts["FILE_NAME"] = commentText(job.fileName);
  w.texts["TOOLPATH_FILE_NAME"] = commentText(fileName.empty() ? job.fileName : fileName);
  w.texts["POST_NAME"] = commentText(post->name);
  w.texts["Z_ORIGIN"] = job.zZeroTop ? "Top" : "Bottom";
  w.lists["FILE_NOTES"] = noteLines(job.notes);
  {
    std::vector<std::string> names, used;
    std::vector<int32_t> seen;
    for (const auto& [idx, tp] : taken) {
      names.push_back(commentText(tp->name));
      int32_t n = tp->tool->toolNumber;
      // Lists each tool number once, in order of first use, under the name of the first tool that
      // has it.
      if (std::find(seen.begin(), seen.end(), n) == seen.end()) {
        seen.push_back(n);
        used.push_back("T" + std::to_string(n) + " : " + commentText(tp->tool->name));
      }
    }
    w.lists["TOOLPATHS_OUTPUT"] = std::move(names);
    w.lists["TOOLS_USED"] = std::move(used);
  }
  // The header may use tool tokens, so they take the first toolpath's values before it is written.
  // With no toolpaths they are set to 0, as a number that was never set would print nothing.
  if (!taken.empty()) {
    setToolValues(w, *taken[0].second, taken[0].second->tool->toolNumber);
  } else {
    for (NumName n :
         {nnSpindleSpeed, nnToolNumber, nnPreviousToolNumber, nnPlungeRate, nnCutRate, nnFeedRate})
      setNumber(w, n, 0);
  }
  setPositionValues(w, job.homeX, job.homeY, job.homeZ);
  compileBlocks(w);

  const ProbeSetup& probe = options.probe;
  // Probing at the start comes before the post's header block and uses the diameter of the first
  // tool.
  if (!taken.empty() && probe.probeAtStart && (probe.probeX || probe.probeY || probe.probeZ))
    for (std::string& line : probingGcode(probe, taken[0].second->tool->diameter, job, post->inch))
      addLine(w, line);
  expandKnown(w, kbHeader);

  const bool avoiding = !job.avoidShapes.empty();
  // Where the tool is thought to be, in job millimetres rather than output units. It is the start
  // point of each emitted move and of the routing around avoidShapes.
  Vec3 at{job.homeX, job.homeY, job.homeZ};
  MappedGcode result;
  for (size_t i = 0; i < taken.size(); ++i) {
    const ToolpathData& tp = *taken[i].second;
    int32_t number = tp.tool->toolNumber;
    // The first toolpath counts its own tool as the previous one, so it never triggers a tool
    // change.
    int32_t previous = i > 0 ? taken[i - 1].second->tool->toolNumber : number;
    setToolValues(w, tp, previous);
    GcodeSegment seg;
    seg.toolpathIndex = taken[i].first;
    seg.firstLine = static_cast<int32_t>(lineCount(w));
    seg.toolChanged = i > 0 && number != previous;
    if (seg.toolChanged) {
      expandKnown(w, kbNewSegmentPreToolchange);
      expandKnown(w, options.toolChangeMode == 2 ? kbManualToolchange : kbToolchange);
      // The built-in change block moves the tool without emitMove, so the tracked position is
      // corrected by hand. From Z 5 with a return height of 20 and parking at 50, Z becomes 20 and
      // then 50.
      if (builtinManual && avoiding) {
        if (!std::isnan(returnHeight)) at.z = std::max(at.z, returnHeight);
        if (options.toolChangePark) {
          at.x = options.toolChangeX;
          at.y = options.toolChangeY;
          at.z = std::max(at.z, options.toolChangeZ);
        }
      }
      ProbeSetup after = probeSetupAfterChange(probe);
      if (probe.probeAtChanges && (after.probeX || after.probeY || after.probeZ)) {
        for (std::string& line : probingGcode(after, tp.tool->diameter, job, post->inch)) addLine(w, line);
        double cx, cy;
        // Probing ends at the corner at a height not tracked here; a Z far below real ones keeps
        // the position from passing as already raised.
        if (avoiding && probedCornerXY(after, job, cx, cy)) at = {cx, cy, -1e9};
      }
      expandKnown(w, kbNewSegmentPostToolchange);
    }
    expandKnown(w, kbNewSegment);
    if (seg.toolChanged) expandKnown(w, kbToolchangeDwell);
    // Cleared after the segment block, which may itself print these, so the segment's first use of
    // each position and feed rate is written out in full rather than dropped as a repeat.
    for (const char* name : {"X_POSITION", "Y_POSITION", "Z_POSITION", "FEED_RATE"})
      clearLastWritten(w, name);
    // Starts the move state afresh for each toolpath; -1 matches no real feed rate or power, so
    // nothing carries over from the toolpath before.
    w.cutKind = 0;
    w.lastRate = -1;
    w.laser = isLaserToolpath(tp);
    w.jetOn = false;
    w.lastPower = -1;
    auto writeMoves = [&](const std::vector<Move>& moves) {
      for (const Move& m : moves) {
        emitMove(w, at.x, at.y, at.z, m, tp);
        at = {m.x, m.y, m.z};
      }
    };
    if (avoiding)
      writeMoves(routeToolpathMoves(job.avoidShapes, toolRadius(*tp.tool), tp.safeZ, at, tp.moves));
    else
      writeMoves(tp.moves);
    // Switches the jet off if the last move left it on, so it does not stay on through a tool
    // change or the footer.
    if (w.jetOn) expandKnown(w, kbJetToolOff);
    w.jetOn = false;
    // Inclusive, like firstLine counted from zero: a segment that wrote no lines has a lastLine
    // one below its firstLine.
    seg.lastLine = static_cast<int32_t>(lineCount(w)) - 1;
    result.segments.push_back(seg);
  }
  // A footer that goes home would travel there in a straight line, so the tool is first led around
  // the avoided shapes.
  if (avoiding && !taken.empty() && blockVisitsHome(*post, "FOOTER")) {
    const ToolpathData& last = *taken.back().second;
    // Never below the current height: with home at 20 and the tool at 30 the target is 30. An
    // unknown (NaN) height falls back to the home height.
    Vec3 target{job.homeX, job.homeY, std::isnan(at.z) ? job.homeZ : std::max(job.homeZ, at.z)};
    for (const Vec3& p : routeHome(job.avoidShapes, toolRadius(*last.tool), last.safeZ, at, target)) {
      Move m;
      m.kind = MoveKind::rapid;
      m.x = p.x;
      m.y = p.y;
      m.z = p.z;
      emitMove(w, at.x, at.y, at.z, m, last);
      at = p;
    }
  }
  expandKnown(w, kbFooter);

  result.text = std::move(w.text);
  return result;
}

std::string gcodeText(const PostDef& post, const std::vector<Toolpath>& toolpaths, const GcodeJob& job,
                      const std::string& fileName, const GcodeOptions& options) {
  return generateMapped(post, toolpaths, job, fileName, options).text;
}

// The whole program is generated before the file is touched, so an error such as a missing tool
// leaves an existing file as it was.
void writeGcodeFile(const PostDef& post, const std::vector<Toolpath>& toolpaths, const GcodeJob& job,
                    const std::string& path, const GcodeOptions& options) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  MappedGcode g = generateMapped(post, toolpaths, job, name, options);
  writeFileReplacing(path, g.text);
}

}  // namespace mirsel
