/*
 * Posts the job's toolpaths to G-code and turns the text into the program that becomes the current
 * job. requestJobBuild hands the work to a worker thread and takeJobBuild collects it later, while
 * buildJobNow does it all on the calling thread. Both ways split the posted text into lines, let
 * markJobLines tag them and put in the pause markers, estimate the job and end in installJob. The
 * worker reads a request filled with copies, so edits made meanwhile do not reach it. jobBuilding
 * admits one request at a time, and the done flag tells when the result slot may be read.
 */
#include "machinejobs/jobbuilder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "actions/calcrequest.h"
#include "actions/savegcode.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "machine/protocol.h"
#include "machinejobs/jobsim.h"
#include "machinejobs/machinestate.h"
#include "post/postdef.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "tools/tool.h"

namespace mirsel {

namespace {

// The hand-over between the main thread and the job builder: one request slot, one result slot
// with its error, under one mutex with one condition; the stage and the done flag are atomics the
// main thread reads without the lock. The thread is joined when the process ends.
struct JobBuilderWorker {
  std::mutex mu;
  std::condition_variable wake;
  JobBuildRequest request;
  // Guarded by mu and tested before the worker sleeps, so a request posted while it was still on
  // its way to the wait is not lost.
  bool requested = false;
  bool stopping = false;
  JobProgram result;
  std::string error;
  bool failed = false;
  // 0 before the worker starts, 1 posting, 2 preparing lines, 3 estimating, 4 finished;
  // jobBuildProgress maps these to the bar.
  std::atomic<int32_t> stage{0};
  std::atomic<int32_t> done{0};
  std::thread thread;

  ~JobBuilderWorker() {
    {
      // The lock keeps the worker from missing the flag just before it sleeps. A build under way
      // runs to its end before the join returns.
      std::lock_guard<std::mutex> lock(mu);
      stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
};

JobBuilderWorker& jobBuilderWorker() {
  // The writer the worker calls outlives it: made first, it is destroyed after the worker is joined.
  (void)jobBuilderSeams();
  static JobBuilderWorker worker;
  return worker;
}

// The posted program's lines: "\r\n" ends become "\n" in place, and the views point into text.
std::vector<std::string_view> postedProgramLines(std::string& text) {
  // The write position never passes the read position, so the text can be packed in place:
  // "a\r\nb" becomes "a\nb" and shrinks from 4 characters to 3. A '\r' without '\n' after it is
  // kept. The split has to come last, since moving characters later would change what the views
  // show.
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  text.resize(out);
  return splitText(text, '\n');
}

// Without a toolpath, or without a tool in it, the number is 0 and the missing names are empty. A
// complete one reads like "Tool change: load T3 End Mill 6mm (Pocket)".
std::string toolChangeMessage(const ToolpathData* tp) {
  int32_t number = 0;
  std::string toolName;
  if (tp && tp->tool) {
    number = tp->tool->toolNumber;
    toolName = tp->tool->name;
  }
  return "Tool change: load T" + std::to_string(number) + " " + toolName + " (" + (tp ? tp->name : std::string()) +
         ")";
}

// Tags every line with its section's toolpath and stores each tool change's message at its line;
// a later message for a line replaces an earlier one.
std::map<int32_t, std::string> tagSections(JobProgram& program, const std::vector<std::string_view>& lines,
                                           const std::vector<GcodeSegment>& sections,
                                           const std::vector<Toolpath>& toolpaths, bool pauseAtM6,
                                           std::vector<int32_t>& owner) {
  const int32_t n = static_cast<int32_t>(lines.size());
  // Lines outside every section keep -1, which means no toolpath.
  owner.assign(lines.size(), -1);
  std::map<int32_t, std::string> messages;
  for (const GcodeSegment& section : sections) {
    // lastLine is included in the section. Both ends are held to the lines that exist, and where
    // sections overlap the later one wins.
    const int32_t last = std::min(section.lastLine, n - 1);
    for (int32_t w = std::max(section.firstLine, 0); w <= last; ++w)
      owner[static_cast<size_t>(w)] = section.toolpathIndex;
    if (!section.toolChanged || section.firstLine < 0 || section.firstLine >= n) continue;
    // Counted before a line is looked for, so a tool change without a pause or message still
    // counts.
    ++program.toolChanges;
    const bool known = section.toolpathIndex >= 0 && static_cast<size_t>(section.toolpathIndex) < toolpaths.size();
    const ToolpathData* tp = known ? toolpaths[static_cast<size_t>(section.toolpathIndex)].get() : nullptr;
    // Returns -1 when nothing in the section should pause; then no message is stored.
    const int32_t at = findToolChangeLine(lines, section, pauseAtM6);
    if (at != -1) messages[at] = toolChangeMessage(tp);
  }
  return messages;
}

// An index out of range picks the nearest post. The list must not be empty, which both callers
// check first.
PostDef selectedPost(const AppContext& app) {
  return app.posts[static_cast<size_t>(std::clamp(app.postIndex, 0, static_cast<int32_t>(app.posts.size()) - 1))];
}

// A saved document gives its file name without the extension, an unsaved one its job name. A file
// sign.abc with a post named Mill gives "sign (Mill)".
std::string jobNameFor(const AppContext& app, const PostDef& post) {
  const DocumentData& doc = *app.document;
  const std::string base = doc.path.empty() ? doc.job.name : std::filesystem::path(doc.path).stem().string();
  return base + " (" + post->name + ")";
}

bool controllerKeepsM6(const AppContext& app) { return app.machineStatus.firmware == FirmwareKind::grblHal; }

// The worker's own copy of a toolpath, made on the main thread: the tool and the parameters are
// copied too, for the main thread edits those in place. A toolpath the job runs is shown and
// enabled in the job, whatever the list shows.
Toolpath workerCopy(const ToolpathData& tp) {
  auto copy = std::make_shared<ToolpathData>(tp);
  // Copying the toolpath data copies only the pointers to the tool and the parameters; without new
  // objects here the worker would share them with the main thread. Missing parameters become an
  // empty object, so the copy's pointer is not null.
  if (tp.tool) copy->tool = std::make_shared<ToolData>(*tp.tool);
  copy->params = std::make_shared<Json>(tp.params ? *tp.params : Json::object());
  copy->visible = true;
  copy->enabled = true;
  return copy;
}

JobBuildRequest requestFor(AppContext& app, const PostDef& post, const std::vector<Toolpath>& toolpaths) {
  JobBuildRequest r;
  r.plan = planGcode(app, toolpaths, std::string(), true);
  // Replaces the pointers inside the plan itself, because the plan is what the worker posts from.
  // front() needs the plan to hold at least one program.
  for (Toolpath& tp : r.plan.programs.front().toolpaths) tp = workerCopy(*tp);
  const MachineProfile profile = currentMachine(app);
  r.withoutComments = profile.stripComments;
  r.pauseAtM6 = profile.pauseOnToolChange;
  r.keepM6 = controllerKeepsM6(app);
  r.rapidRate = app.settings.rapidRate;
  r.limits = machineMotionLimits(app);
  r.name = jobNameFor(app, post);
  const DocumentData& doc = *app.document;
  // Gathered on the main thread because they come from the app and its document, which the worker
  // is not given.
  r.avoidShapes = sheetAvoidShapes(app, doc.activeSide, doc.activeSheet);
  return r;
}

// The worker's build, its stages told through stage.
JobProgram buildFromRequest(const JobBuildRequest& r, std::atomic<int32_t>& stage) {
  JobProgram program;
  program.name = r.name;
  stage.exchange(1);
  MappedGcode posted = postedGcode(r.plan, 0, jobBuilderSeams().generate);
  // The segments refer to toolpaths by index, so the list has to be the plan's own, in the same
  // order.
  std::vector<Toolpath> toolpaths = r.plan.programs.front().toolpaths;
  stage.exchange(2);
  program.inches = r.plan.post->inch;
  // The lines are views into posted.text, so posted must stay alive and unchanged until
  // markJobLines has copied what it needs into the program's own strings.
  const std::vector<std::string_view> lines = postedProgramLines(posted.text);
  markJobLines(program, lines, posted.segments, toolpaths, r.withoutComments, r.pauseAtM6, r.keepM6);
  for (const Toolpath& tp : toolpaths) program.toolpathIds.push_back(tp->id);
  program.toolpaths = std::move(toolpaths);
  program.avoidShapes = r.avoidShapes;
  stage.exchange(3);
  estimateJobProgram(program, r.rapidRate, r.limits);
  return program;
}

void runJobBuilder(JobBuilderWorker& w) {
  for (;;) {
    JobBuildRequest request;
    {
      std::unique_lock<std::mutex> lock(w.mu);
      w.wake.wait(lock, [&w] { return w.requested || w.stopping; });
      // Looked at before the request is taken, so a build that has not begun is dropped when the
      // process ends.
      if (w.stopping) return;
      request = std::move(w.request);
      w.request = JobBuildRequest{};
      w.requested = false;
    }
    JobProgram program;
    std::string error;
    bool failed = false;
    // Whatever the build throws becomes its error text, so the main thread always gets an answer.
    try {
      program = buildFromRequest(request, w.stage);
    } catch (const std::exception& e) {
      failed = true;
      error = e.what();
    } catch (...) {
      failed = true;
    }
    if (failed && error.empty()) error = "unknown error";
    if (failed) {
      // A failed build may leave a half-filled program; only its name is handed over.
      program = JobProgram{};
      program.name = request.name;
    }
    {
      std::lock_guard<std::mutex> lock(w.mu);
      w.result = std::move(program);
      w.error = std::move(error);
      w.failed = failed;
    }
    // The result is stored before both flags. done comes last, since it alone lets the main thread
    // take the slot.
    w.stage.exchange(4);
    w.done.exchange(1);
  }
}

// The finished program becomes the current job, to be loaded into the simulation again.
void installJob(AppContext& app, JobProgram program) {
  MachineJobsState& mj = machineJobsOf(app);
  // Counted before the program is moved into the shared job.
  const size_t sendCount = program.sendLines.size(), toolpathCount = program.toolpaths.size();
  mj.job = std::make_shared<const JobProgram>(std::move(program));
  mj.liveEnabled = false;
  mj.startStock = jobStartStock(app, jobToolpaths(app));
  setStatus(app, "Job ready: " + std::to_string(sendCount) + " lines, " + std::to_string(toolpathCount) +
                     " toolpath(s)");
  app.redrawRequested = true;
}

}  // namespace

JobBuilderSeams& jobBuilderSeams() {
  static JobBuilderSeams seams;
  return seams;
}

int32_t findToolChangeLine(const std::vector<std::string_view>& lines, const GcodeSegment& section,
                           bool pauseAtM6) {
  const int32_t n = static_cast<int32_t>(lines.size());
  const int32_t first = std::max(section.firstLine, 0), last = std::min(section.lastLine, n - 1);
  int32_t firstM6 = -1;
  for (int32_t w = first; w <= last; ++w) {
    // Comments are taken off first, so an M6 mentioned in one is not mistaken for a tool change.
    const std::string s = stripComments(lines[static_cast<size_t>(w)]);
    if (isPauseLine(s)) return w;
    // Only remembered here, for a pause further down the section still takes precedence.
    if (firstM6 < 0 && hasGcodeWord(s, "M6")) firstM6 = w;
  }
  if (!pauseAtM6) return -1;
  if (firstM6 >= 0) return firstM6;
  return section.firstLine >= 0 && section.firstLine < n ? section.firstLine : -1;
}

// Works through the posted lines once, in order. A pause line becomes one marker, any other line
// one entry, with a marker before it where a tool change message is stored. The program can
// therefore be longer than the posted text, so section line numbers fit the posted lines only and
// not program.lines.
void markJobLines(JobProgram& program, const std::vector<std::string_view>& lines,
                  const std::vector<GcodeSegment>& sections, const std::vector<Toolpath>& toolpaths,
                  bool withoutComments, bool pauseAtM6, bool keepM6) {
  std::vector<int32_t> owner;
  const std::map<int32_t, std::string> messages =
      tagSections(program, lines, sections, toolpaths, pauseAtM6, owner);
  std::string lastComment;
  for (size_t w = 0; w < lines.size(); ++w) {
    const std::string_view line = lines[w];
    const int32_t tool = owner[w];
    const auto stored = messages.find(static_cast<int32_t>(w));
    const std::string s = stripComments(line);
    if (isPauseLine(s)) {
      std::string message;
      // The first text that is not empty is used: the tool change message, the comment on the line
      // itself, the last comment seen above it, then a fixed text.
      if (stored != messages.end()) message = stored->second;
      if (message.empty()) message = lineCommentText(line);
      if (message.empty()) message = lastComment;
      if (message.empty()) message = "Program pause (M0)";
      program.lines.push_back({markerLine(message), tool});
      continue;
    }
    // The marker goes in front of the line, so the program pauses before anything on that line is
    // run.
    if (stored != messages.end()) program.lines.push_back({markerLine(stored->second), tool});
    std::string c = lineCommentText(line);
    // Remembered even when comments are left out of the program, because a later pause line may
    // still need the text. A line without a comment does not erase it.
    if (!c.empty()) lastComment = std::move(c);
    std::string e = withoutComments ? s : std::string(trimSpace(line));
    // A line that starts with '%' becomes an empty entry and is not dropped.
    if (!e.empty() && e[0] == '%') e.clear();
    // Only the M6 word is taken out; other words on the line are still sent. With keepM6 the line
    // stays whole.
    if (!e.empty() && !keepM6 && hasGcodeWord(e, "M6")) e = removeGcodeWord(e, "M6");
    program.lines.push_back({std::move(e), tool});
  }
}

bool requestJobBuild(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  if (mj.jobBuilding) {
    setStatus(app, "Still building the job; please wait");
    return false;
  }
  if (app.posts.empty()) {
    setStatus(app, "No post processors found in " + app.builtinPostsDir);
    return false;
  }
  const PostDef post = selectedPost(app);
  const std::vector<Toolpath> toolpaths = jobToolpaths(app);
  if (toolpaths.empty()) {
    setStatus(app, "No toolpaths to run");
    return false;
  }
  // Everything the worker needs is copied from the app before the hand-over, since the main thread
  // goes on changing it.
  JobBuildRequest request = requestFor(app, post, toolpaths);
  JobBuilderWorker& w = jobBuilderWorker();
  if (!w.thread.joinable()) w.thread = std::thread([&w] { runJobBuilder(w); });
  // Reset before the worker can see the request. Afterwards this could erase the done flag of a
  // quick build, and jobBuilding would never be cleared.
  w.done.exchange(0);
  w.stage.exchange(0);
  {
    std::lock_guard<std::mutex> lock(w.mu);
    w.request = std::move(request);
    w.requested = true;
  }
  w.wake.notify_one();
  // Setting this after the hand-over is early enough: takeJobBuild reads it on this same thread,
  // so it cannot run in between.
  mj.jobBuilding = true;
  mj.jobBuildLabel = std::to_string(toolpaths.size()) + " toolpath(s) through " + post->name;
  mj.jobBuildStarted = machineClockSeconds();
  setStatus(app, "Building the job: " + mj.jobBuildLabel + "...");
  app.redrawRequested = true;
  return true;
}

void takeJobBuild(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  if (!mj.jobBuilding) return;
  // Keeps frames coming while the worker is busy; without them nothing would poll the done flag.
  app.redrawRequested = true;
  JobBuilderWorker& w = jobBuilderWorker();
  if (w.done.load() == 0) return;
  JobProgram program;
  std::string error;
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(w.mu);
    program = std::move(w.result);
    // The slot is put back to its empty state, so nothing of this build is left for the next one.
    w.result = JobProgram{};
    error = std::move(w.error);
    w.error.clear();
    failed = w.failed;
    w.failed = false;
  }
  // Cleared for a failed build as well, so another can be asked for. On failure the current job
  // stays in place.
  mj.jobBuilding = false;
  if (failed) {
    setStatus(app, "Post processor failed: " + error);
    return;
  }
  installJob(app, std::move(program));
}

bool buildJobNow(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  // Cleared before the checks, so an early return also leaves no start stock. installJob fills it
  // again on success.
  mj.startStock = StockSnapshot{};
  if (app.posts.empty()) {
    setStatus(app, "No post processors found in " + app.builtinPostsDir);
    return false;
  }
  const PostDef post = selectedPost(app);
  std::vector<Toolpath> toolpaths = jobToolpaths(app);
  if (toolpaths.empty()) {
    setStatus(app, "No toolpaths to run");
    return false;
  }
  // The plan uses the app's own toolpaths without copies: it is read on this thread before the
  // function returns, so no edit can come in between.
  const GcodePlan plan = planGcode(app, toolpaths, std::string(), true);
  MappedGcode posted;
  try {
    posted = postedGcode(plan, 0, jobBuilderSeams().generate);
  } catch (const std::exception& e) {
    setStatus(app, "Post processor failed: " + std::string(e.what()));
    return false;
  }
  JobProgram program;
  program.name = jobNameFor(app, post);
  program.inches = post->inch;
  const std::vector<std::string_view> lines = postedProgramLines(posted.text);
  const MachineProfile profile = currentMachine(app);
  markJobLines(program, lines, posted.segments, toolpaths, profile.stripComments, profile.pauseOnToolChange,
               controllerKeepsM6(app));
  for (const Toolpath& tp : toolpaths) program.toolpathIds.push_back(tp->id);
  // Moved only after the marking and the ids, which still read the list.
  program.toolpaths = std::move(toolpaths);
  const DocumentData& doc = *app.document;
  program.avoidShapes = sheetAvoidShapes(app, doc.activeSide, doc.activeSheet);
  estimateJobFromApp(app, program);
  installJob(app, std::move(program));
  return true;
}

// The fractions are fixed marks for each stage, not measured progress. Stage 4 stays until the
// next request sets it back to 0.
std::pair<double, std::string> jobBuildProgress() {
  switch (jobBuilderWorker().stage.load()) {
    case 1:
      return {0.2, "posting the toolpaths"};
    case 2:
      return {0.65, "preparing the lines"};
    case 3:
      return {0.85, "estimating"};
    case 4:
      return {1.0, "done"};
    default:
      return {0.05, "starting"};
  }
}

}  // namespace mirsel
