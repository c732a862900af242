// Reading what a Grbl or grblHAL controller sends: replies, status reports and greetings, and the
// small text functions used on G-code lines. Every line comes from outside the program, so nothing
// here raises: an unreadable number is 0 (or -1 for a code) and an integer too large for 32 bits is
// clamped to the nearest one that fits.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/floattext.h"
#include "base/text.h"
#include "machine/controllertables.h"
#include "machine/protocol.h"

namespace mirsel {
namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// The decimal integer at the start of `s` (an optional sign, then digits), clamped to 32 bits.
// Returns the number of characters used; 0 when `s` does not start with one.
size_t readLeadingInt(std::string_view s, int32_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  const size_t digitsStart = i;
  int64_t v = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    // Past 2^31 the value is clamped anyway; stop growing so that no digit count overflows.
    if (v <= int64_t{kIntMax} + 1) v = v * 10 + (s[i] - '0');
  }
  if (i == digitsStart) return 0;
  if (negative) v = -v;
  out = static_cast<int32_t>(std::clamp<int64_t>(v, kIntMin, kIntMax));
  return i;
}

// The leading integer of `s`, or `fallback` when it has none.
int32_t leadingInt(std::string_view s, int32_t fallback) {
  int32_t v = fallback;
  return readLeadingInt(s, v) ? v : fallback;
}

// A report's number with its fraction dropped, clamped to 32 bits.
int32_t truncatedInt(double v) {
  if (!(v > double{kIntMin})) return kIntMin;
  if (!(v < double{kIntMax})) return kIntMax;
  return static_cast<int32_t>(v);
}

// A field read as one finite decimal number, or 0.
double numberOrZero(std::string_view field) {
  double v = 0;
  if (!parseFloat(trimSpace(field), v) || !std::isfinite(v)) return 0;
  return v;
}

// The fields of a report's inner text: "|"-separated, or rebuilt from the older comma format, in
// which "MPos:1" "2" "3" belong together.
std::vector<std::string_view> reportFields(std::string_view text) {
  if (text.find('|') != std::string_view::npos) return splitText(text, '|');
  std::vector<std::string_view> fields;
  // A pending field is a contiguous stretch of the text, so it stays a view.
  const char* pendingBegin = nullptr;
  const char* pendingEnd = nullptr;
  for (std::string_view token : splitText(text, ',')) {
    if (token.find(':') != std::string_view::npos) {
      if (pendingBegin != pendingEnd) fields.emplace_back(pendingBegin, pendingEnd - pendingBegin);
      pendingBegin = token.data();
      pendingEnd = token.data() + token.size();
    } else if (pendingBegin != pendingEnd) {
      pendingEnd = token.data() + token.size();
    } else {
      fields.push_back(token);
    }
  }
  if (pendingBegin != pendingEnd) fields.emplace_back(pendingBegin, pendingEnd - pendingBegin);
  return fields;
}

// Up to six values into an axis array, scaled; returns how many were stored.
size_t storeAxes(std::array<double, 6>& axes, const std::vector<double>& values, double scale) {
  const size_t n = std::min<size_t>(values.size(), 6);
  for (size_t i = 0; i < n; ++i) axes[i] = values[i] * scale;
  return n;
}

void applyReportField(StatusReport& r, std::string_view key, std::string_view value, double scale) {
  if (key == "MPos" || key == "WPos") {
    const bool machine = key == "MPos";
    const size_t n = storeAxes(machine ? r.mpos : r.wpos, parseFloats(value), scale);
    r.axes = std::max(r.axes, static_cast<int32_t>(n));
    (machine ? r.hasMPos : r.hasWPos) = true;
  } else if (key == "WCO") {
    storeAxes(r.wco, parseFloats(value), scale);
    r.hasWco = true;
  } else if (key == "FS" || key == "F") {
    const std::vector<double> v = parseFloats(value);
    if (!v.empty()) r.feed = v[0] * scale;
    // The spindle speed is reported as the controller counts it; it has no length to scale.
    if (key == "FS" && v.size() >= 2) r.spindle = v[1];
    r.hasFs = true;
  } else if (key == "Ov") {
    const std::vector<double> v = parseFloats(value);
    if (v.size() >= 3) {
      r.ovFeed = truncatedInt(v[0]);
      r.ovRapid = truncatedInt(v[1]);
      r.ovSpindle = truncatedInt(v[2]);
      r.hasOv = true;
    }
  } else if (key == "Bf") {
    const std::vector<double> v = parseFloats(value);
    if (v.size() >= 2) {
      r.bfBlocks = truncatedInt(v[0]);
      r.bfBytes = truncatedInt(v[1]);
      r.hasBf = true;
    }
  } else if (key == "Ln") {
    r.line = leadingInt(value, r.line);
    r.hasLn = true;
  } else if (key == "Pn") {
    r.pins = std::string(value);
  } else if (key == "A") {
    r.accessories = std::string(value);
  }
}

// A derived position so close to zero that it only shows the controller's rounding is zero.
void snapNearZero(std::array<double, 6>& axes, bool inches) {
  const double threshold = inches ? 0.00254254 : 0.001001;
  for (double& v : axes)
    if (std::fabs(v) <= threshold) v = 0;
}

// Work position from machine position and offset, or the other way round, when only one came.
void deriveMissingPosition(StatusReport& r) {
  if (r.hasMPos && !r.hasWPos) {
    for (size_t i = 0; i < 6; ++i) r.wpos[i] = r.mpos[i] - r.wco[i];
    snapNearZero(r.wpos, r.inches);
    r.hasWPos = true;
  } else if (r.hasWPos && !r.hasMPos) {
    for (size_t i = 0; i < 6; ++i) r.mpos[i] = r.wpos[i] + r.wco[i];
    snapNearZero(r.mpos, r.inches);
    r.hasMPos = true;
  }
}

// The code after "error:" or "ALARM:", and its text.
void readCode(Reply& r, std::string_view rest, std::string (*textOf)(int)) {
  rest = trimSpace(rest);
  int32_t code = 0;
  if (readLeadingInt(rest, code)) {
    r.code = code;
    r.text = textOf(code);
  } else {
    r.code = -1;
    r.text = std::string(rest);
  }
}

void readSettingLine(Reply& r, std::string_view t) {
  r.kind = ReplyKind::setting;
  const size_t eq = t.find('=');
  r.settingId = leadingInt(t.substr(1, eq - 1), 0);
  std::string_view value = t.substr(eq + 1);
  // Older firmware follows the value with its description in parentheses.
  if (const size_t paren = value.find(" ("); paren != std::string_view::npos && paren >= 1)
    value = value.substr(0, paren);
  r.settingValue = std::string(value);
}

bool isInfoTag(std::string_view tag) {
  static constexpr std::string_view kTags[] = {"HOME",        "KINEMATICS", "OPT",    "NVS STORAGE",
                                               "FREE MEMORY", "BOARD",      "AXS",    "SIGNALS",
                                               "PLUGIN",      "FIRMWARE",   "NEWOPT", "DRIVER"};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

bool isOffsetTag(std::string_view tag) {
  return (tag.size() >= 3 && tag[0] == 'G' && isDigit(tag[1])) || tag == "TLO";
}

void readSettingDescription(Reply& r, std::string_view rest) {
  r.kind = ReplyKind::settingInfo;
  const std::vector<std::string_view> p = splitText(rest, '|');
  if (p.size() < 3) return;
  r.info.id = leadingInt(p[0], 0);
  r.info.group = leadingInt(p[1], 0);
  r.info.name = std::string(p[2]);
  if (p.size() > 3) r.info.unit = std::string(p[3]);
  if (p.size() > 4) r.info.valueKind = leadingInt(p[4], 0);
  if (p.size() > 5) r.info.format = std::string(p[5]);
  if (p.size() > 6) r.info.min = std::string(p[6]);
  if (p.size() > 7) r.info.max = std::string(p[7]);
}

void readBracketLine(Reply& r, std::string_view inner) {
  const size_t colon = inner.find(':');
  const std::string_view tag = inner.substr(0, colon);
  const std::string_view rest = colon == std::string_view::npos ? std::string_view() : inner.substr(colon + 1);
  const auto withRest = [&](ReplyKind kind) {
    r.kind = kind;
    r.text = std::string(rest);
  };
  if (tag == "MSG") {
    withRest(ReplyKind::msg);
  } else if (tag == "GC") {
    withRest(ReplyKind::parserState);
  } else if (tag == "VER") {
    withRest(ReplyKind::version);
  } else if (tag == "HLP") {
    withRest(ReplyKind::help);
  } else if (tag == "echo") {
    withRest(ReplyKind::echo);
  } else if (isInfoTag(tag)) {
    withRest(ReplyKind::info);
    r.tag = std::string(tag);
  } else if (tag == "PRB") {
    r.kind = ReplyKind::probe;
    const std::vector<std::string_view> parts = splitText(rest, ':');
    r.floats = parseFloats(parts[0]);
    r.probeOk = parts.size() >= 2 && trimSpace(parts[1]) == "1";
  } else if (tag == "SETTING") {
    readSettingDescription(r, rest);
  } else if (tag == "SETTINGGROUP") {
    r.kind = ReplyKind::settingGroup;
    const std::vector<std::string_view> p = splitText(rest, '|');
    if (p.size() >= 3) {
      r.info.id = leadingInt(p[0], 0);
      r.info.group = leadingInt(p[1], 0);
      r.info.name = std::string(p[2]);
    }
  } else if (isOffsetTag(tag)) {
    r.kind = ReplyKind::offsets;
    r.tag = std::string(tag);
    r.floats = parseFloats(rest);
  }
}

}  // namespace

std::string stripComments(std::string_view line) {
  // Most lines of a long program hold no comment: those are only trimmed, in one copy. (The
  // library's find_first_of looks each byte up in the set with a call of its own.)
  const bool plain = std::none_of(line.begin(), line.end(),
                                  [](char c) { return c == ';' || c == '(' || c == ')' || c == '\r' || c == '\n'; });
  if (plain) {
    const std::string_view t = trimSpace(line);
    if (!t.empty() && t[0] == '%') return {};
    return std::string(t);
  }
  std::string out;
  int depth = 0;
  for (char c : line) {
    if (c == ';') break;  // the rest of the line is a comment, inside parentheses too
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (depth == 0 && c != '\r' && c != '\n') {
      out += c;
    }
  }
  out = std::string(trimSpace(out));
  if (!out.empty() && out[0] == '%') out.clear();
  return out;
}

int workOffsetOfLine(std::string_view line) {
  const std::string s = upperText(stripComments(line));
  int result = -1;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != 'G') {
      ++i;
      continue;
    }
    ++i;
    while (i < s.size() && s[i] == ' ') ++i;
    const size_t start = i;
    while (i < s.size() && (isDigit(s[i]) || s[i] == '.')) ++i;
    double n = 0;
    if (i == start || !parseFloat(std::string_view(s).substr(start, i - start), n)) continue;
    const double whole = std::round(n);
    // G54.1 and the like select other systems, which this program does not use.
    if (whole >= 54 && whole <= 59 && std::fabs(n - whole) < 1e-6) result = static_cast<int>(whole) - 54;
  }
  return result;
}

std::pair<ControllerState, int32_t> parseState(std::string_view word) {
  const size_t colon = word.find(':');
  int32_t substate = -1;
  if (colon != std::string_view::npos) {
    const std::string_view sub = word.substr(colon + 1);
    int32_t v = 0;
    if (readLeadingInt(sub, v) == sub.size() && !sub.empty()) substate = v;
  }
  static constexpr std::string_view kWords[] = {"idle",  "run",   "hold", "jog",   "alarm",
                                                "door",  "check", "home", "sleep", "tool"};
  const std::string_view name = word.substr(0, colon);
  for (size_t k = 0; k < std::size(kWords); ++k)
    if (equalsIgnoringCase(name, kWords[k])) return {static_cast<ControllerState>(size_t(ControllerState::idle) + k), substate};
  return {ControllerState::unknown, substate};
}

std::vector<double> parseFloats(std::string_view text) {
  std::vector<double> values;
  for (std::string_view field : splitText(text, ',')) values.push_back(numberOrZero(field));
  return values;
}

StatusReport parseStatusReport(std::string_view line, bool inches) {
  StatusReport r;
  r.inches = inches;
  std::string_view t = trimSpace(line);
  if (t.size() > 1 && t[0] == '<') t.remove_prefix(1);
  if (!t.empty() && t.back() == '>') t.remove_suffix(1);
  const double scale = inches ? 25.4 : 1.0;
  const std::vector<std::string_view> fields = reportFields(t);
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k == 0) {
      std::tie(r.state, r.substate) = parseState(fields[0]);
      continue;
    }
    const size_t colon = fields[k].find(':');
    if (colon == std::string_view::npos) continue;
    applyReportField(r, fields[k].substr(0, colon), fields[k].substr(colon + 1), scale);
  }
  if (r.hasWco) deriveMissingPosition(r);
  return r;
}

void applyWorkOffset(StatusReport& report, const std::array<double, 6>& offset) {
  if (report.hasWco) return;
  report.wco = offset;
  deriveMissingPosition(report);
}

void mergeOverrides(StatusReport& report, const StatusReport& previous) {
  // Controllers send overrides only now and then; the panel keeps showing the last ones.
  if (report.hasOv || !previous.hasOv) return;
  report.ovFeed = previous.ovFeed;
  report.ovRapid = previous.ovRapid;
  report.ovSpindle = previous.ovSpindle;
  report.accessories = previous.accessories;
  report.hasOv = true;
}

GreetingInfo parseBanner(std::string_view line) {
  const std::string_view t = trimSpace(line);
  const std::string lower = lowerText(t);
  GreetingInfo g;
  if (startsWith(lower, "grblhal "))
    g.firmware = FirmwareKind::grblHal;
  else if (startsWith(lower, "grbl "))
    g.firmware = FirmwareKind::grbl;
  else
    return g;
  g.found = true;
  std::string_view rest = trimSpace(t.substr(t.find(' ') + 1));
  std::string_view version = rest.substr(0, rest.find(' '));
  // "Grbl ['$' for help]" carries no version word.
  if (!version.empty() && version[0] == '[') version = {};
  g.version = std::string(version);
  return g;
}

Reply classifyReply(std::string_view line) {
  Reply r;
  r.raw = std::string(line);
  const std::string_view t = trimSpace(line);
  r.text = std::string(t);
  if (t.empty()) return r;
  if (t == "ok") {
    r.kind = ReplyKind::ok;
  } else if (startsWith(t, "error:")) {
    r.kind = ReplyKind::error;
    readCode(r, t.substr(6), errorText);
  } else if (startsWith(t, "ALARM:")) {
    r.kind = ReplyKind::alarm;
    readCode(r, t.substr(6), alarmText);
  } else if (t[0] == '<') {
    r.kind = ReplyKind::status;
    // Always millimetres here; the link parses again in inches when the controller reports so.
    r.status = parseStatusReport(t, false);
  } else if (t[0] == '$' && t.find('=') != std::string_view::npos) {
    readSettingLine(r, t);
  } else if (t[0] == '>' && t.size() >= 4 && t.substr(t.size() - 3) == ":ok") {
    r.kind = ReplyKind::startupEcho;
    r.text = std::string(t.substr(1, t.size() - 4));
  } else if (t[0] == '[' && t.size() >= 2 && t.back() == ']') {
    readBracketLine(r, t.substr(1, t.size() - 2));
  } else if (const GreetingInfo g = parseBanner(t); g.found) {
    r.kind = ReplyKind::banner;
    r.firmware = g.firmware;
    r.text = g.version;
  }
  return r;
}

}  // namespace mirsel
