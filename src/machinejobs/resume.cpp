/*
 * Turns a saved job into a program that carries on from its stopping point. buildResumeProgram
 * replays the lines before the point, once as words to collect the modes and once through the
 * G-code reader to get the last position, then writes a lead-in from both and appends the
 * remaining lines. jobResumedAtToolpath can move the point to the start of a chosen toolpath
 * first. prepareResume starts from the saved job in the machine jobs state, so that has to be set
 * before it is called, and hands the work on as a file request.
 */
#include "machinejobs/resume.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/errors.h"
#include "base/floattext.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "machine/protocol.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/program.h"
#include "post/gcodereader.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "tools/tool.h"

namespace mirsel {

namespace {

// The modes the lines before the point leave, as the lead-in writes them back.
struct ResumeModes {
  std::string unit, distance = "G90", plane = "G17", offset, spindle;
  double speed = 0, feed = 0;
  int64_t tool = -1;
};

bool resumeIsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool resumeNumberChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// The G or M value as the whole number it lies within 1e-6 of, -1 when it is not one.
int64_t resumeWholeNumber(double v) {
  const double r = std::round(v);
  // The tolerance keeps dotted codes apart from plain ones: 54.1 rounds to 54 but lies 0.1 away,
  // so G54.1 gives -1 and is not taken for G54. The 1e9 bound also turns away infinity before the
  // cast.
  if (std::fabs(v - r) > 1e-6 || std::fabs(r) > 1e9) return -1;
  return static_cast<int64_t>(r);
}

// Each case overwrites what an earlier word left, so after a scan in program order the last word
// of a kind wins. Words outside these cases leave the modes as they are.
void applyResumeWord(ResumeModes& m, char letter, double v) {
  switch (letter) {
    case 'F': m.feed = v; return;
    case 'S': m.speed = v; return;
    case 'T':
      // Casting a double that int64_t cannot hold is undefined behaviour, so such a T value leaves
      // the earlier tool in place.
      if (std::isfinite(v) && std::fabs(v) < 1e15) m.tool = static_cast<int64_t>(std::trunc(v));
      return;
    case 'M': {
      const int64_t n = resumeWholeNumber(v);
      if (n == 3) m.spindle = "M3";
      if (n == 4) m.spindle = "M4";
      // An empty spindle means stopped, and the lead-in then writes neither a spindle start nor a
      // dwell.
      if (n == 5) m.spindle.clear();
      return;
    }
    case 'G': {
      const int64_t n = resumeWholeNumber(v);
      if (n == 20 || n == 21) m.unit = "G" + std::to_string(n);
      if (n == 90 || n == 91) m.distance = "G" + std::to_string(n);
      if (n >= 17 && n <= 19) m.plane = "G" + std::to_string(n);
      if (n >= 54 && n <= 59) m.offset = "G" + std::to_string(n);
      return;
    }
    default: return;
  }
}

// Every word of an upper-cased line without comments, applied in order.
void scanResumeWords(ResumeModes& m, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    // Words may stand without spaces: G1X10F800 gives G 1, X 10 and F 800. A letter directly
    // behind another letter starts no word.
    if (!resumeIsUpper(s[i]) || (i > 0 && resumeIsUpper(s[i - 1]))) continue;
    size_t end = i + 1;
    while (end < s.size() && resumeNumberChar(s[end])) ++end;
    if (end == i + 1) continue;
    double v = 0;
    if (parseFloat(s.substr(i + 1, end - i - 1), v)) applyResumeWord(m, s[i], v);
  }
}

}  // namespace

ResumeProgram buildResumeProgram(const Json& job, double safeZ) {
  const Json* linesNode = job.is_object() ? jsonArray(job, "lines") : nullptr;
  if (!linesNode || !linesNode->is_array()) throw ValueError("the saved job has no \"lines\"");
  std::vector<std::string> lines;
  lines.reserve(linesNode->size());
  // An entry that is not a string becomes an empty line instead of being dropped, so that
  // "resumeIndex" still counts to the same line.
  for (const Json& e : *linesNode) lines.push_back(e.is_string() ? e.get<std::string>() : std::string());
  const int64_t count = static_cast<int64_t>(lines.size());
  const int64_t at = resumeIndexOf(job, count);
  const bool inchesJob = jsonBool(job, "inches");

  ResumeModes m;
  // This is only the starting value; a G20 or G21 before the point replaces it.
  m.unit = inchesJob ? "G20" : "G21";
  std::string dwell;
  bool spindleStarted = false;
  // The text the reader finds the point in; an inch job that never says G20 is read in inches too.
  std::string before = inchesJob ? "G20\n" : "";
  for (int64_t k = 0; k < at; ++k) {
    const std::string stripped = stripComments(lines[static_cast<size_t>(k)]);
    before += stripped;
    before += '\n';
    const std::string s = upperText(stripped);
    if (s.empty()) continue;
    // Only a G4 on the line right after a spindle start counts as the spin-up dwell. Lines that
    // are empty without their comments were skipped above, so they may stand between the two. The
    // flag is read before this line sets it anew, so a later G4 is not taken.
    if (spindleStarted && hasGcodeWord(s, "G4")) dwell = s;
    spindleStarted = hasGcodeWord(s, "M3") || hasGcodeWord(s, "M4");
    scanResumeWords(m, s);
  }

  double x = 0, y = 0, z = 0;
  if (at > 0) {
    const ParsedGcode parsed = parseGcodeProgram(before, Vec3{0, 0, 0});
    if (!parsed.moves.empty()) {
      x = parsed.moves.back().x;
      y = parsed.moves.back().y;
      z = parsed.moves.back().z;
    }
  }
  const bool inch = m.unit == "G20";
  // The lead-in's positions are held in mm and written in the program's own unit: 50.8 mm goes out
  // as 2 after G20.
  const double f = inch ? 1 / 25.4 : 1.0;

  ResumeProgram out;
  std::vector<std::string>& o = out.lines;
  o.push_back("(Mirsel: " + jsonString(job, "name") + " resumed at line " + std::to_string(at + 1) + " of " +
              std::to_string(count) + ", saved " + jsonString(job, "savedAt") + ")");
  o.push_back(m.unit);
  o.push_back("G90");
  o.push_back(m.plane);
  if (!m.offset.empty()) o.push_back(m.offset);
  if (m.tool >= 0) o.push_back("T" + std::to_string(m.tool) + " (the tool at the point, already in the spindle)");
  // The travel never runs below the point itself: with safeZ 5 and a point at Z 12 it runs at 12.
  // Without a known Z the safe height alone decides.
  const double high = std::isnan(z) ? safeZ : std::max(safeZ, z);
  // Z goes first, so the tool is lifted before it moves sideways to the point.
  o.push_back("G0 Z" + formatCoord(high * f, 3) + " (safe height)");
  o.push_back("G0 X" + formatCoord(x * f, 3) + " Y" + formatCoord(y * f, 3) + " (over the point)");
  if (!m.spindle.empty()) {
    o.push_back(m.spindle + (m.speed > 0 ? " S" + formatCoord(m.speed, 0) : std::string()));
    if (!dwell.empty()) o.push_back(dwell + " (spindle up to speed)");
  }
  // The way down uses the job's feed but at most 300 mm/min, which is also the value when no feed
  // was set. In mm, F200 stays 200 and F800 becomes 300; in an inch program the cap is 300 / 25.4,
  // written as 11.8.
  const double plunge = (m.feed > 0 && m.feed <= 300 * f) ? m.feed : 300 * f;
  o.push_back("G1 Z" + formatCoord(z * f, 3) + " F" + formatCoord(plunge, 1) + " (down to the point)");
  // F is modal, so without this line the remaining moves would go on at the plunge feed.
  if (m.feed > 0) o.push_back("F" + formatCoord(m.feed, 1));
  // This has to come last, because the lead-in's own coordinates are absolute.
  if (m.distance == "G91") o.push_back("G91");
  out.leadInCount = static_cast<int32_t>(o.size());
  for (int64_t k = at; k < count; ++k) o.push_back(std::move(lines[static_cast<size_t>(k)]));
  return out;
}

int64_t resumeIndexOf(const Json& job, int64_t count) {
  const Json* v = jsonGet(job, "resumeIndex");
  if (!v || !v->is_number_integer()) return 0;
  // The limit is applied while the value is still unsigned, since one above the int64_t range
  // would turn negative in a cast and end up as 0 rather than count. A parsed file gives unsigned
  // numbers, while an index set by jobResumedAtToolpath is signed.
  if (v->is_number_unsigned()) return static_cast<int64_t>(std::min<uint64_t>(v->get<uint64_t>(), uint64_t(count)));
  return std::clamp<int64_t>(v->get<int64_t>(), 0, count);
}

Json jobResumedAtToolpath(const Json& savedJob, int32_t resumeToolpath) {
  const Json* lineTools = resumeToolpath >= 1 ? jsonArray(savedJob, "lineTools") : nullptr;
  if (!lineTools || !lineTools->is_array()) return savedJob;
  const Json* lines = jsonArray(savedJob, "lines");
  const int64_t n = static_cast<int64_t>(lineTools->size());
  auto toolAt = [&](int64_t k) { return jsonAsInt32Or((*lineTools)[static_cast<size_t>(k)], -1); };
  // "lineTools" counts toolpaths from 0 and resumeToolpath from 1, so the comparison adds 1, in 64
  // bits to keep the largest int32 from overflowing. An entry of -1 becomes 0 and matches no
  // toolpath.
  int64_t first = -1;
  for (int64_t k = 0; k < n && first < 0; ++k)
    if (int64_t{toolAt(k)} + 1 == resumeToolpath) first = k;
  if (first < 0) return savedJob;
  int64_t index = first;
  // Only the toolpath's first 16 lines are searched, and the search ends early where another
  // toolpath begins. If it starts at 200 and the pause is at 203, the job carries on at 204.
  for (int64_t k = first; k < std::min(n, first + 16) && toolAt(k) == toolAt(first); ++k) {
    std::string text;
    if (lines && lines->is_array() && static_cast<size_t>(k) < lines->size())
      text = jsonAsString((*lines)[static_cast<size_t>(k)]);
    // The pause code is looked for without comments, but "tool" in the full text, because the
    // message stands inside the comment.
    if (isPauseLine(stripComments(text)) && lowerText(text).find("tool") != std::string::npos) {
      index = k + 1;
      break;
    }
  }
  Json copy = savedJob;
  copy["resumeIndex"] = index;
  return copy;
}

bool prepareResume(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  if (!mj.savedJob) return false;
  std::error_code ec;
  // The error code overload keeps a failure here from throwing.
  std::filesystem::create_directories(app.configDir, ec);
  const std::string path = (std::filesystem::path(app.configDir) / "resume.gcode").string();
  const std::string label = "Resume: " + jsonString(*mj.savedJob, "name");
  FileRequest request = machineFileRequest(app, FileRequestKind::fkResume, path, label);
  // The lead-in travels over the point at least the job's safe height above the stock top, so that
  // a job zeroed on the bed does not cross uncut stock.
  request.safeZ = std::max(request.safeZ, safeZHeight(app));
  // The worker gets its own copy of the job and the job's tools as records, so nothing it reads is
  // shared with the main thread.
  try {
    request.job = std::make_shared<const Json>(jobResumedAtToolpath(*mj.savedJob, mj.resumeToolpath));
    // An entry that is no object still takes its place as a default tool, so each tool keeps the
    // index of its toolpath.
    if (const Json* tools = jsonArray(*mj.savedJob, "tools"); tools && tools->is_array())
      for (const Json& t : *tools) request.jobTools.push_back(t.is_object() ? toolFromJson(t) : Tool());
    if (const Json* tool = jsonObject(*mj.savedJob, "toolJson"); tool && tool->is_object())
      request.defaultTool = toolFromJson(*tool);
  } catch (const std::exception& e) {
    setStatus(app, "Could not load the job: " + std::string(e.what()));
    return false;
  }
  return postFileRequest(app, std::move(request), "Preparing the resume");
}

}  // namespace mirsel
