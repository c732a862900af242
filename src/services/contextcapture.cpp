/*
 * Gathers what the application is doing as name and value pairs and turns errors into scrubbed
 * reports. captureContext limits its own rate and passes contextPairs on through setCrashContext;
 * buildReport reads that stored context back, so a capture has to come before a report that should
 * show the present state. recordCaughtError runs the whole chain for an error of this run: log,
 * capture, build, write, then queue in front of pendingReports and open the dialog.
 */
#include "services/contextcapture.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "actions/actionsstate.h"
#include "base/fileio.h"
#include "base/text.h"
#include "document/document.h"
#include "document/mirselfile.h"
#include "machine/link.h"
#include "machinejobs/machinestate.h"
#include "services/crashstate.h"
#include "services/reportfiles.h"
#include "services/reportscrub.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/widgets.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// The last capture: its UI time (negative before the first) and the trail counter then.
struct CaptureMemory {
  double time = -1;
  int32_t trailCount = 0;
};
CaptureMemory& captureMemory() {
  static CaptureMemory memory;
  return memory;
}

int32_t vectorCount(const DocumentData& doc) {
  int32_t n = 0;
  for (const DocObject& o : doc.objects) n += o && o->kind == ObjKind::path ? 1 : 0;
  return n;
}

// The stack text kept in a report: none unless it holds two lines or more.
std::string keptStack(const std::string& stack) {
  // Trimming serves the test alone: "main\n" has no break left once trimmed and gives an empty
  // string, while a longer stack is returned untrimmed.
  const std::string_view trimmed = trimSpace(stack);
  return trimmed.find_first_of("\r\n") == std::string_view::npos ? std::string() : stack;
}

// Ends the dialog's finished report (sent, or saved elsewhere) before a new one goes in front.
void finishShownReport(CrashReportsState& s) {
  // A report that is idle, sending or failed stays queued. recordCaughtError must call this before
  // it inserts the new report, because the entry erased here is whichever one stands in front.
  if (!s.dialog.open || (s.reportSendState != ReportSendState::rsSent && s.reportSendState != ReportSendState::rsSaved)) return;
  if (!s.pendingReports.empty()) {
    removeReportFile(s.pendingReports.front().path);
    s.pendingReports.erase(s.pendingReports.begin());
  }
  s.reportSendState = ReportSendState::rsIdle;
  s.reportMessage.clear();
  s.showReportText = false;
  s.reportDescription.clear();
  if (s.pendingReports.empty()) s.dialog.open = false;
}

}  // namespace

CrashContextHooks& crashContextHooks() {
  static CrashContextHooks hooks;
  return hooks;
}

CrashReportsState& crashReportsOf(AppContext& app) {
  if (!app.crashReports) app.crashReports = std::make_shared<CrashReportsState>();
  return *app.crashReports;
}

ContextPairs contextPairs(AppContext& app) {
  static const char* const kViewNames[] = {"2D", "3D", "Machine"};
  ContextPairs pairs;
  const auto view = size_t(app.edit.mainView);
  // A view value of 3 or more falls back to the first name instead of reading past the array.
  pairs.emplace_back("View", kViewNames[view < 3 ? view : 0u]);
  if (crashContextHooks().welcomeShowing(app)) pairs.emplace_back("Page", "Welcome");
  if (app.formKind != FormKind::none) {
    const std::string name = formKindName(app.formKind);
    pairs.emplace_back("Form", name.size() > 2 ? name.substr(2) : name);
  }
  const DocumentData* doc = app.document.get();
  const size_t sheets = doc ? doc->sheets.size() : 0;
  pairs.emplace_back("Sheets", std::to_string(sheets > 0 ? sheets : 1));
  if (doc && doc->job.doubleSided && doc->activeSide == 1) pairs.emplace_back("Side", "bottom");
  pairs.emplace_back("Vectors", std::to_string(doc ? vectorCount(*doc) : 0));
  pairs.emplace_back("Toolpaths", std::to_string(doc ? doc->toolpaths.size() : 0));
  if (actionsOf(app).calculating) pairs.emplace_back("Calculating", "yes");
  if (app.machineStatus.connState != ConnectionState::disconnected) {
    const std::string state = connectionStateLabel(app.machineStatus.connState);
    pairs.emplace_back("Machine", state.size() > 2 ? state.substr(2) : state);
  }
  if (jobActive(app)) pairs.emplace_back("Job", "running");
  pairs.emplace_back("Units", app.settings.inches ? "inches" : "mm");
  const double scale = app.ui ? app.ui->scale : 1.0;
  pairs.emplace_back("App scale", std::to_string(static_cast<long long>(std::trunc(scale * 100))) + "%");
  // Wall-clock time can be set back while the program runs, so a negative difference is shown as
  // 0.
  const double uptime = std::max(0.0, wallClockSeconds() - crashHandlerStartTime());
  pairs.emplace_back("Uptime", std::to_string(static_cast<long long>(uptime)) + " s");
  return pairs;
}

void captureContext(AppContext& app, bool forced) {
  CaptureMemory& memory = captureMemory();
  const double now = app.ui ? app.ui->time : 0;
  // With the last capture at 10.0 and no new action, 10.9 returns here and 11.0 captures. Without
  // a UI the time reads 0, so after a first capture only a new action or forced gets past.
  if (!forced && memory.time >= 0 && now - memory.time < 1 && memory.trailCount == uiActionCount) return;
  memory.time = now;
  memory.trailCount = uiActionCount;
  setCrashContext(contextPairs(app));
}

void resetContextCapture() { captureMemory() = CaptureMemory{}; }

CrashReport buildReport(const std::string& kind, const std::string& errorType, const std::string& message,
                        const std::string& stack) {
  CrashReport r = baseReport();
  // One run can catch several errors, so each gets its own identifier; other kinds keep the base
  // report's.
  if (kind == "caught") r.id = newReportId();
  r.kind = kind;
  r.errorType = errorType;
  r.message = message;
  r.stack = keptStack(stack);
  r.trail = uiTrail;
  r.context = currentContext();
  r.time = nowTimeText();
  // Scrubbing comes last so that the message, stack, trail and context added above pass through it
  // too.
  return scrubReport(r);
}

bool recordCaughtError(AppContext& app, const std::exception& error) {
  CrashReportsState& s = crashReportsOf(app);
  const double now = s.clock ? s.clock() : wallClockSeconds();
  // Errors are counted in a sliding window: at 100, a time of 80 is dropped and 80.5 stays.
  std::erase_if(s.recentErrorTimes, [now](double t) { return !(t > now - 20); });
  s.recentErrorTimes.push_back(now);
  const size_t n = s.recentErrorTimes.size();
  // The process id limits the clean-up below to files of this run, and the closing hyphen keeps
  // process 12 from matching files of 123.
  const std::string ownCaught = "caught-" + std::to_string(::getpid()) + "-";
  if (n >= 3) {
    // Carrying on is pointless: the error escapes and ends as this run's exception report.
    for (const PendingReport& p : s.pendingReports)
      if (lastPathPart(p.path).starts_with(ownCaught)) removeReportFile(p.path);
    return false;
  }
  // Closed before the capture, so the second error's context holds no Form pair.
  if (n == 2) app.formKind = FormKind::none;
  const std::string type = errorTypeName(error);
  logUiAction("Error: " + type);
  captureContext(app, true);
  CrashReport report = buildReport("caught", type, error.what(), "");
  // With no reports folder the path stays empty and the report lives in memory only. A failed
  // write is ignored as well, since the dialog shows the queued copy.
  const std::string path = crashReportsFolder().empty()
                               ? std::string()
                               : joinPath(crashReportsFolder(), ownCaught + report.id.substr(0, 8) + ".json");
  if (!path.empty()) (void)writeReportFile(path, report);
  finishShownReport(s);
  // Taken before the report is moved into the queue, as the status line still needs it.
  const std::string summary = reportSummary(report);
  s.pendingReports.insert(s.pendingReports.begin(), PendingReport{path, std::move(report)});
  s.reportSendState = ReportSendState::rsIdle;
  s.reportMessage.clear();
  s.dialog.open = true;
  s.dialog.setUp = false;
  setStatus(app, "Mirsel hit an error and kept running: " + summary);
  return true;
}

}  // namespace mirsel
