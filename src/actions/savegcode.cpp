/*
 * Turns toolpaths into G-code in two stages. planGcode collects the post, job header, output
 * options and list of programs without writing anything, and postedGcode runs the writer on one
 * program of that plan. saveGcode chains the two, writes each program to its file and reports the
 * outcome in the status line. The options must be filled before the toolpaths are divided, because
 * the tool change mode in them decides between one program and one per tool.
 */
#include "actions/savegcode.h"

#include <algorithm>
#include <exception>

#include "actions/calcrequest.h"
#include "base/fileio.h"
#include "base/text.h"
#include "document/document.h"
#include "post/postdef.h"
#include "state/appcontext.h"
#include "state/settings.h"

namespace mirsel {

namespace {

// Lines to send after a manual tool change, typed as one text with "|" between them.
std::vector<std::string> extraLines(std::string_view text) {
  std::vector<std::string> out;
  // Blank pieces are dropped after trimming, so "M5 | |M0 " gives the two lines "M5" and "M0", and
  // an empty text gives none.
  for (std::string_view piece : splitText(text, '|')) {
    std::string_view line = trimSpace(piece);
    if (!line.empty()) out.emplace_back(line);
  }
  return out;
}

// A probe feed or distance that is not above 1 would stall or miss the plate.
double atLeastOne(double v) {
  // Written as v > 1 so that NaN, which fails every comparison, also becomes 1; 0.5 becomes 1 and
  // 1.5 stays.
  return v > 1 ? v : 1.0;
}

// What is worth writing: enabled toolpaths that move, in list order.
std::vector<Toolpath> toolpathsToWrite(const std::vector<Toolpath>& toolpaths) {
  std::vector<Toolpath> out;
  for (const Toolpath& tp : toolpaths)
    if (tp && tp->enabled && !tp->moves.empty()) out.push_back(tp);
  return out;
}

// Each program to its file, in order of the tools' first use. A failure at one file keeps the files
// written before it.
std::string writePlannedFiles(const GcodePlan& plan) {
  std::vector<std::string> names;
  for (size_t k = 0; k < plan.programs.size(); ++k) {
    const std::string& file = plan.programs[k].path;
    // The whole text is made before the file is touched, so a writer that throws leaves this file
    // as it was. The exception goes up to saveGcode, which reports it.
    writeFileReplacing(file, postedGcode(plan, k).text);
    names.push_back(lastPathPart(file));
  }
  if (names.size() == 1) return "Saved " + names.front() + " with " + plan.post->name;
  return "Saved " + std::to_string(names.size()) + " files, one per tool: " + joinText(names, ", ") + " with " + plan.post->name;
}

}  // namespace

ProbeCorner jobProbeCorner(const AppContext& app) {
  switch (app.document->job.origin) {
    case Origin::bottomRight:
      return ProbeCorner::frontRight;
    case Origin::topRight:
      return ProbeCorner::backRight;
    case Origin::topLeft:
      return ProbeCorner::backLeft;
    // A centred origin has no corner of its own and shares front left; postMachineOptions sets
    // centreMode to mark for it.
    case Origin::bottomLeft:
    case Origin::center:
      break;
  }
  return ProbeCorner::frontLeft;
}

void postMachineOptions(const AppContext& app, GcodeOptions& out) {
  const Settings s = copySettings(app.settings);
  const Job& job = app.document->job;
  // Clamped before the narrowing, since -1 would otherwise wrap to 255. Mode 0 means separate
  // programs per tool, which the probe setup below and planGcode both test for.
  out.toolChangeMode = uint8_t(std::clamp(s.toolChangeMode, 0, 2));
  out.toolChangePark = s.toolChangePark;
  out.toolChangeX = s.toolChangeX;
  out.toolChangeY = s.toolChangeY;
  out.toolChangeZ = s.toolChangeZ;
  out.toolChangeExtra = extraLines(s.toolChangeExtra);
  ProbeSetup p;
  p.probeAtStart = s.probeAtStart;
  // Separate programs per tool have no tool changes to probe at.
  p.probeAtChanges = s.probeAtChanges && out.toolChangeMode != 0;
  p.probeChangesZOnly = s.probeChangesZOnly;
  p.probeX = s.probeX;
  p.probeY = s.probeY;
  p.probeZ = s.probeZ;
  p.probeCorner = jobProbeCorner(app);
  p.probePlateX = std::max(s.probePlateX, 0.0);
  p.probePlateY = std::max(s.probePlateY, 0.0);
  p.probePlateZ = std::max(s.probePlateZ, 0.0);
  p.probeFeed = atLeastOne(s.probeFeed);
  p.probeDistance = atLeastOne(s.probeDistance);
  p.centreMode = job.origin == Origin::center ? CentreMode::mark : CentreMode::none;
  p.zOnBed = job.zZero == ZZero::machineBed;
  out.probe = normalisedProbeSetup(p);
}

void postJobInfo(const AppContext& app, GcodeJob& out) {
  const DocumentData& doc = *app.document;
  const Job& job = doc.job;
  // A document without a path is named after its job.
  out.fileName = doc.path.empty() ? job.name : lastPathPart(doc.path);
  out.notes = job.notes;
  out.xLength = job.width;
  out.yLength = job.height;
  out.zLength = job.thickness;
  Vec2 origin = originOffset(job);
  out.xOrigin = origin.x;
  out.yOrigin = origin.y;
  out.zZeroTop = job.zZero == ZZero::materialSurface;
  out.homeX = app.homeX;
  out.homeY = app.homeY;
  out.homeZ = homeZHeight(app);
  out.safeZ = safeZHeight(app);
  out.avoidShapes = sheetAvoidShapes(app, doc.activeSide, doc.activeSheet);
}

std::string perToolFileName(const std::string& path, const std::vector<Toolpath>& group) {
  const size_t slash = path.rfind('/');
  // The search for the dot must not reach into a folder name: "/jobs/v1.2/sign" has its last dot
  // before the name starts, so the suffix goes at the end, "/jobs/v1.2/sign_T3". With a real
  // extension "out/sign.nc" becomes "out/sign_T3.nc", and the hidden name ".nc" becomes ".nc_T3".
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = path.size();
  // Stays 0 for an empty group or a toolpath without a tool, giving "_T0".
  int32_t number = 0;
  if (!group.empty() && group.front() && group.front()->tool) number = group.front()->tool->toolNumber;
  return path.substr(0, dot) + "_T" + std::to_string(number) + path.substr(dot);
}

GcodePlan planGcode(const AppContext& app, const std::vector<Toolpath>& toolpaths, const std::string& path,
                    bool oneProgram) {
  GcodePlan plan;
  // A negative index picks the first post and one past the end the last.
  plan.post = app.posts[size_t(std::clamp(app.postIndex, 0, int32_t(app.posts.size()) - 1))];
  postJobInfo(app, plan.job);
  postMachineOptions(app, plan.options);
  // postMachineOptions has switched probing at changes off for mode 0, so raising the mode here
  // must also set it again, this time from the choice made for the start.
  if (oneProgram && plan.options.toolChangeMode == 0) {
    plan.options.toolChangeMode = 2;
    plan.options.probe.probeAtChanges = plan.options.probe.probeAtStart;
  }
  std::vector<Toolpath> kept = toolpathsToWrite(toolpaths);
  // The plan returned here still has its post, job and options filled; callers tell by the empty
  // program list that there is nothing to write.
  if (kept.empty()) return plan;
  std::vector<std::vector<Toolpath>> groups = groupByTool(kept);
  // Toolpaths that all share one tool stay one program under the plain path, without a "_T"
  // suffix.
  if (plan.options.toolChangeMode == 0 && groups.size() >= 2) {
    for (std::vector<Toolpath>& group : groups) {
      // The name is made before the group is moved into the plan, because it is read from the
      // group's first toolpath.
      std::string file = perToolFileName(path, group);
      plan.programs.push_back({std::move(group), std::move(file)});
    }
  } else {
    plan.programs.push_back({std::move(kept), path});
  }
  return plan;
}

MappedGcode postedGcode(const GcodePlan& plan, size_t k, const GcodeWriterFn& writer) {
  // at() throws for a k past the last program, which includes any k on an empty plan.
  const GcodeProgramPlan& program = plan.programs.at(k);
  return writer(plan.post, program.toolpaths, plan.job, lastPathPart(program.path), plan.options);
}

bool saveGcode(AppContext& app, const std::string& path, const std::vector<Toolpath>& toolpaths) {
  if (app.posts.empty()) {
    setStatus(app, "No post processors found in " + app.builtinPostsDir);
    return false;
  }
  const GcodePlan plan = planGcode(app, toolpaths, path, false);
  if (plan.programs.empty()) {
    setStatus(app, "No toolpaths to output");
    return false;
  }
  try {
    setStatus(app, writePlannedFiles(plan));
  } catch (const std::exception& e) {
    setStatus(app, std::string("G-code output failed: ") + e.what());
    return false;
  }
  app.settings.lastPost = plan.post->name;
  saveSettings(app);
  return true;
}

}  // namespace mirsel
