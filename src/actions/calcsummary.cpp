/*
 * Runs one operation from form to stored result without the worker, and words the status line for
 * finished calculations. The steps depend on their order: sources are checked first, the form is
 * remembered, the toolpaths are calculated and tested for cuts, and only then does anything reach
 * the document.
 */
#include "actions/calcsummary.h"

#include <charconv>
#include <stdexcept>

#include "actions/actionsstate.h"
#include "actions/calcbatch.h"
#include "actions/finishops.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "actions/spoilboard.h"
#include "actions/stalecheck.h"
#include "actions/stockbefore.h"
#include "actions/storecalc.h"
#include "state/appcontext.h"
#include "state/machines.h"

namespace mirsel {

namespace {

// Two decimals with a point, whatever the user's locale.
std::string twoDecimals(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

}  // namespace

void reportCalcSummary(AppContext& app, const std::vector<Toolpath>& toolpaths, double seconds) {
  double machining = 0;
  for (const Toolpath& tp : toolpaths)
    if (tp) machining += toolpathTime(app, *tp);
  setStatus(app, "Calculated " + std::to_string(toolpaths.size()) + " toolpath(s) in " + twoDecimals(seconds) +
                     " s, machining time " + formatDuration(machining));
}

bool calculateAtOnce(AppContext& app, OpKindCode kind) {
  SourceIds sources = operationSourceIds(app, kind);
  if (!sources.ok) return false;
  rememberForm(app, toFormKind(opKindNumber(kind)));
  // One copy serves both the calculation and the stored entry, so the two cannot disagree.
  const Operation operation = actionsOf(app).operation;
  const int64_t start = calcSeams().monotonicNanos();
  std::vector<Toolpath> toolpaths;
  try {
    toolpaths = calculateOperationNow(app, kind, operation, sources.ids);
  } catch (const std::runtime_error& e) {
    // A failure the user can act on; a programming fault (logic_error) is not caught here.
    setStatus(app, std::string("Toolpath failed: ") + e.what());
    return false;
  }
  // Nothing has been stored yet, so returning here leaves the document's toolpaths as they were.
  // The test also precedes front() below, which needs at least one toolpath.
  if (!anyMadeCuts(toolpaths)) {
    reportNothingToCut(app, {operation}, false);
    return false;
  }
  CalcBatchEntry entry;
  entry.kind = kind;
  entry.operation = operation;
  // An id of 0 stores the result as a new operation instead of replacing a toolpath.
  entry.toolpathId = 0;
  entry.stockStamp = toolpaths.front()->dependHash;  // the stamp of the stock it was calculated on
  storeCalcResult(app, entry, toolpaths);
  // The time includes the storing; 1500000000 ns are shown as 1.50 s.
  reportCalcSummary(app, toolpaths, double(calcSeams().monotonicNanos() - start) / 1e9);
  askSpoilboardQuestion(app);
  return true;
}

}  // namespace mirsel
