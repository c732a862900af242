/*
 * Runs one file request at a time on a worker thread and applies its result on the main thread.
 * postFileRequest fills the request slot and wakes the worker; runFileWorker takes the request
 * out, does it through runFileRequest and stores the result before it raises the finished flag.
 * takeFileResult polls that flag, clears the busy mark and hands the result on by kind. The busy
 * mark in the machine jobs state keeps a second request from replacing the first. Progress travels
 * through atomics, which fileWorkProgress turns into a fraction and a stage name.
 */
#include "machinejobs/fileworker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/fileio.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/resume.h"
#include "machinejobs/savedjob.h"
#include "machinejobs/stockfit.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "tools/builtin.h"
#include "tools/tool.h"

namespace mirsel {

namespace {

// The hand-over between the main thread and the file worker: the request and result slots under
// one mutex with one condition; the progress, the stage and the done flag are atomics the main
// thread reads without the lock. The thread is joined when the process ends.
struct FileWorker {
  std::mutex mu;
  std::condition_variable wake;
  FileRequest request;
  // Read and written under mu. The worker tests it before it sleeps, so a request posted while it
  // was still busy is not missed.
  bool pending = false;
  bool stopping = false;
  FileResult result;
  std::atomic<int32_t> done{0}, total{1}, stage{0};
  std::atomic<int32_t> finished{0};
  std::thread thread;

  ~FileWorker() {
    {
      // Set under the lock, so the worker cannot miss it between testing its condition and going
      // to sleep. The flag is looked at only between requests, so a request under way is finished
      // before the join returns.
      std::lock_guard<std::mutex> lock(mu);
      stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
};

// Function statics are destroyed in reverse order of creation. Touching the seams first makes them
// outlive the worker, which may still call its hook until it is joined.
FileWorker& fileWorker() {
  (void)fileWorkerSeams();
  static FileWorker worker;
  return worker;
}

// The archive code takes a plain callback, so the worker is looked up here instead of being passed
// in. A total of 0 or 1 is stored as 1, which keeps the later division valid. The stage stays 0,
// where the fraction alone fills the whole bar.
void zipProgress(int32_t done, int32_t total) {
  FileWorker& w = fileWorker();
  w.done.exchange(done);
  w.total.exchange(total >= 2 ? total : 1);
}

void prepareProgress(int64_t done, int64_t total) {
  FileWorker& w = fileWorker();
  // The counts arrive as 64 bits and are held to the range of the 32-bit atomics before the cast.
  w.done.exchange(static_cast<int32_t>(std::clamp<int64_t>(done, 0, INT32_MAX)));
  w.total.exchange(static_cast<int32_t>(std::clamp<int64_t>(total, 1, INT32_MAX)));
  // Once the last unit is counted the bar leaves the measured part, which ends at 0.8, for the
  // fixed 0.85 of the motion stage.
  if (done >= total) w.stage.exchange(3);
}

// Per-line data of a resumed job: its tools (read from the job before the request was made),
// toolpath names and, per line of the resume program, the toolpath it belongs to (the lead-in takes
// the point's).
void resumeLineData(const Json& job, const std::vector<Tool>& jobTools, int32_t leadInCount, PrepareOptions& o) {
  const Json* tools = jsonArray(job, "tools");
  const Json* lineTools = jsonArray(job, "lineTools");
  // Without both arrays the options are left untouched, so neither the job's tools nor its
  // toolpath names are handed over.
  if (!tools || !tools->is_array() || !lineTools || !lineTools->is_array()) return;
  o.givenTools = jobTools;
  if (const Json* names = jsonArray(job, "toolpathNames"); names && names->is_array())
    for (const Json& n : *names) o.toolpathNames.push_back(jsonAsString(n));
  const int64_t n = static_cast<int64_t>(lineTools->size());
  const int64_t k = resumeIndexOf(job, n);
  const int32_t pointTool = k < n ? jsonAsInt32Or((*lineTools)[static_cast<size_t>(k)], 0) : -1;
  o.lineTools.assign(static_cast<size_t>(std::max(leadInCount, 0)), pointTool);
  for (int64_t i = k; i < n; ++i) o.lineTools.push_back(jsonAsInt32Or((*lineTools)[static_cast<size_t>(i)], 0));
}

// Shared by loading and resuming. The options arrive with what only a resume knows, the given
// tools and the toolpath of each line, and the fields common to both kinds are filled in over
// them.
JobProgram prepareRequest(const FileRequest& r, std::string_view text, PrepareOptions o) {
  fileWorker().stage.exchange(2);
  o.name = r.name;
  o.path = r.path;
  o.libraryTools = r.libraryTools;
  o.defaultTool = r.defaultTool;
  o.picks = r.picks;
  o.withoutComments = r.stripComments;
  o.pauseAtM6 = r.pauseOnToolChange;
  o.keepM6 = r.grblHal;
  o.rapidRate = r.rapidRate;
  o.limits = r.motionLimits;
  o.progress = prepareProgress;
  return prepareProgram(text, o);
}

// Reports failure by throwing; runFileRequest turns that into the error text. What a kind does not
// produce stays at its default in the result.
void doFileRequest(const FileRequest& r, FileResult& result) {
  switch (r.kind) {
    case FileRequestKind::fkSaveJob:
      writeFileReplacing(r.path, writeZip(r.entries, 6, r.levels, zipProgress, {}));
      return;
    case FileRequestKind::fkLoadJob:
      readSavedJobArchive(readFileBytes(r.path), result, zipProgress);
      return;
    case FileRequestKind::fkResume: {
      fileWorker().stage.exchange(1);
      // The job is dereferenced right below, so a request without one has to end here.
      if (!r.job) throw ValueError("no saved job to resume");
      const Json& job = *r.job;
      ResumeProgram resumed = buildResumeProgram(job, r.safeZ);
      std::string text;
      for (const std::string& line : resumed.lines) {
        text += line;
        text += '\n';
      }
      // The file and the prepared program come from the same text, so they agree line for line. A
      // write that throws ends the request before anything is prepared.
      writeFileReplacing(r.path, text);
      PrepareOptions o;
      resumeLineData(job, r.jobTools, resumed.leadInCount, o);
      result.program = prepareRequest(r, text, std::move(o));
      return;
    }
    case FileRequestKind::fkLoadGcode:
      result.program = prepareRequest(r, readFileBytes(r.path), PrepareOptions{});
      return;
    case FileRequestKind::fkNone: return;
  }
}

void runFileWorker(FileWorker& w) {
  for (;;) {
    FileRequest request;
    {
      std::unique_lock<std::mutex> lock(w.mu);
      w.wake.wait(lock, [&w] { return w.pending || w.stopping; });
      // Stopping wins over a pending request, so one that was posted but not yet taken is dropped
      // when the process ends.
      if (w.stopping) return;
      request = std::move(w.request);
      // A moved-from request has no dependable contents, so the slot is put back to a plain one.
      w.request = FileRequest{};
      w.pending = false;
    }
    // Done without the lock, so the main thread is not held up by the file work when it needs the
    // mutex.
    FileResult result = runFileRequest(request);
    {
      std::lock_guard<std::mutex> lock(w.mu);
      w.result = std::move(result);
    }
    // Raised only after the result is in its slot, because the main thread takes the slot as soon
    // as it sees the flag.
    w.finished.exchange(1);
  }
}

// Falls back to a new tool of the same name when the library has none. machineFileRequest
// dereferences what comes back, so it must not be empty.
Tool fileDefaultTool() {
  for (const Tool& t : defaultToolLibrary())
    if (t && t->name == "End Mill 6mm") return t;
  return newTool("End Mill 6mm", ToolKind::endMill, 6);
}

// The prepared program becomes the current job, not yet in the job simulation.
void installFileJob(AppContext& app, JobProgram program, const std::string& path) {
  MachineJobsState& mj = machineJobsOf(app);
  // A new object replaces the old job, so whoever still holds the old one keeps it, and the frame
  // route cached in it goes with it.
  mj.job = std::make_shared<const JobProgram>(std::move(program));
  mj.jobFilePath = path;
  mj.liveEnabled = false;
}

void takeLoadedGcode(AppContext& app, const std::string& path, FileResult& result) {
  MachineJobsState& mj = machineJobsOf(app);
  // Both counts are taken here because the program is moved away two lines below.
  const size_t sendCount = result.program.sendLines.size();
  const size_t notUnderstood = result.program.warnings.size();
  installFileJob(app, std::move(result.program), path);
  // A plain G-code file brings no saved stock and no saved job, so what an earlier resume or load
  // left behind must not carry over.
  mj.startStock = StockSnapshot{};
  mj.savedJob.reset();
  std::string tail;
  if (mj.fitStockAfterLoading) {
    // Cleared before the fitting, so the wish holds for one load only.
    mj.fitStockAfterLoading = false;
    mj.stockNote.clear();
    mj.stockNoteKey.clear();
    tail = fitStockAfterLoad(app);
  }
  std::string message = "Loaded " + lastPathPart(path) + ": " + std::to_string(sendCount) + " lines";
  if (notUnderstood > 0) message += ", " + std::to_string(notUnderstood) + " line(s) not understood";
  setStatus(app, message + tail);
}

void takeResume(AppContext& app, const std::string& path, FileResult& result) {
  MachineJobsState& mj = machineJobsOf(app);
  installFileJob(app, std::move(result.program), path);
  // A resumed job begins on the stock saved with it, where a freshly loaded file begins with an
  // empty snapshot.
  mj.startStock = mj.savedStock;
  const std::string tool = mj.savedJob ? jsonString(*mj.savedJob, "tool") : std::string();
  setStatus(app, (tool.empty() ? std::string("Start") : "Load " + tool + ", then Start") +
                     ": the tool goes to the safe height, over the saved point, the spindle starts, then it feeds "
                     "down and carries on");
}

}  // namespace

FileWorkerSeams& fileWorkerSeams() {
  static FileWorkerSeams seams;
  return seams;
}

FileResult runFileRequest(const FileRequest& request) {
  FileResult result;
  // Whatever the work raises becomes the result's error, so the main thread always gets an answer
  // and the busy mark is always cleared.
  try {
    // Inside the try, so an exception raised by the hook takes the same way as one from the work
    // itself.
    fileWorkerSeams().beforeWork(request);
    doFileRequest(request, result);
  } catch (const std::exception& e) {
    result.error = e.what();
    // An empty error means success to the main thread, so an exception without a text must still
    // be given one.
    if (result.error.empty()) result.error = "unknown error";
  } catch (...) {
    result.error = "unknown error";
  }
  return result;
}

FileRequest machineFileRequest(AppContext& app, FileRequestKind kind, const std::string& path,
                               const std::string& name) {
  FileRequest r;
  r.kind = kind;
  r.path = path;
  r.name = name;
  const MachineProfile profile = currentMachine(app);
  r.safeZ = profile.safeZ;
  r.rapidRate = app.settings.rapidRate;
  r.motionLimits = machineMotionLimits(app);
  r.pauseOnToolChange = profile.pauseOnToolChange;
  // Comes from the live machine status, not from the profile as the values around it do.
  r.grblHal = app.machineStatus.firmware == FirmwareKind::grblHal;
  r.stripComments = profile.stripComments;
  for (const Tool& t : app.tools)
    if (t) r.libraryTools.push_back(cloneTool(*t));
  r.defaultTool = cloneTool(*fileDefaultTool());
  return r;
}

bool fileWorkerBusy(const AppContext& app) {
  return machineJobsOf(const_cast<AppContext&>(app)).fileBusy != 0;
}

bool postFileRequest(AppContext& app, FileRequest request, const std::string& label) {
  MachineJobsState& mj = machineJobsOf(app);
  if (mj.fileBusy != 0) {
    setStatus(app, "Still " + lowerText(mj.fileLabel) + "; please wait");
    return false;
  }
  FileWorker& w = fileWorker();
  // The first request starts the thread; afterwards it stays joinable and waits for the next one.
  if (!w.thread.joinable()) w.thread = std::thread([&w] { runFileWorker(w); });
  // The flags are reset before the request is handed over. Done later, this could wipe the flag of
  // a worker that had already finished, and the request would stay busy for good.
  w.finished.exchange(0);
  w.stage.exchange(0);
  w.done.exchange(0);
  w.total.exchange(1);
  // The kind itself is the busy mark and later tells takeFileResult how to apply the result. A
  // posted request therefore needs a kind other than fkNone, whose 0 reads as idle.
  mj.fileBusy = static_cast<uint8_t>(request.kind);
  mj.fileLabel = label;
  mj.filePath = request.path;
  mj.filePosted = machineClockSeconds();
  {
    std::lock_guard<std::mutex> lock(w.mu);
    w.request = std::move(request);
    w.pending = true;
  }
  w.wake.notify_one();
  setStatus(app, label + "...");
  app.redrawRequested = true;
  return true;
}

void takeFileResult(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  if (mj.fileBusy == 0) return;
  // Asked for even while the worker runs, so that frames keep coming to poll the flag and move the
  // progress bar.
  app.redrawRequested = true;
  FileWorker& w = fileWorker();
  if (w.finished.load() == 0) return;
  FileResult result;
  {
    std::lock_guard<std::mutex> lock(w.mu);
    result = std::move(w.result);
    w.result = FileResult{};
  }
  const auto kind = static_cast<FileRequestKind>(mj.fileBusy);
  const std::string path = mj.filePath;
  // Kind and path are read before this because the result carries neither. Clearing the mark
  // before the result is applied leaves the worker free on every way out, errors included.
  mj.fileBusy = 0;
  // Errors of the two saved-job kinds are left to takeSavedJobResult, which gets the whole result.
  // For the others the current job stays as it was.
  if (!result.error.empty() && kind != FileRequestKind::fkSaveJob && kind != FileRequestKind::fkLoadJob) {
    setStatus(app, "Could not load the job: " + result.error);
    mj.fitStockAfterLoading = false;
    return;
  }
  switch (kind) {
    case FileRequestKind::fkSaveJob:
    case FileRequestKind::fkLoadJob:
      if (!result.error.empty()) mj.fitStockAfterLoading = false;
      takeSavedJobResult(app, kind, path, result);
      return;
    case FileRequestKind::fkResume: takeResume(app, path, result); return;
    case FileRequestKind::fkLoadGcode: takeLoadedGcode(app, path, result); return;
    case FileRequestKind::fkNone: return;
  }
}

// Stages 1 and 3 have fixed fractions; only stage 2 and the archive work are measured. At stage 2
// with 500 of 1000 done, the bar stands at 0.1 + 0.7 * 0.5 = 0.45.
std::pair<double, std::string> fileWorkProgress() {
  FileWorker& w = fileWorker();
  const double fraction = std::clamp(double(w.done.load()) / std::max(1, w.total.load()), 0.0, 1.0);
  switch (w.stage.load()) {
    case 1: return {0.05, "building the resume program"};
    case 2: return {0.1 + 0.7 * fraction, "reading the lines"};
    case 3: return {0.85, "working out the motion"};
    default: return {fraction, "starting"};
  }
}

bool loadGcodeFile(AppContext& app, const std::string& path, bool fitStock) {
  MachineJobsState& mj = machineJobsOf(app);
  // Picks belong to the tool numbers of one file, so another path drops them while loading the
  // same file again keeps them.
  if (path != mj.jobFilePath) mj.toolPicks.clear();
  const std::string name = lastPathPart(path);
  FileRequest request = machineFileRequest(app, FileRequestKind::fkLoadGcode, path, name);
  for (const auto& [number, index] : mj.toolPicks) {
    // A pick is a position in the tool list, which may have become shorter or have an empty entry
    // there; such a pick is left out of the request.
    if (index < 0 || static_cast<size_t>(index) >= app.tools.size() || !app.tools[static_cast<size_t>(index)])
      continue;
    request.picks.emplace_back(number, cloneTool(*app.tools[static_cast<size_t>(index)]));
  }
  if (!postFileRequest(app, std::move(request), "Loading " + name)) return false;
  // Set only once the request is accepted, so a refused one does not change what the request in
  // flight will do when it is taken.
  mj.jobSource = 1;
  mj.fitStockAfterLoading = fitStock;
  return true;
}

}  // namespace mirsel
