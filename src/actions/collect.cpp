/*
 * Polls the done flags of the calculation worker each frame and passes finished work to the code
 * that stores or shows it. collectBackgroundResults tries the picture, the model import, the
 * opened project and then the batch; a pending import or a project taken this frame ends the round
 * early. A finished batch goes through takeBatchResults, which sorts the results by outcome, and
 * collectBatch, which stores the outcome, lets dependent toolpaths start and reports. Result i of
 * the worker belongs to running entry i, so entries are marked cancelled rather than erased, and
 * the list is cleared only after the results are taken.
 */
#include "actions/collect.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/autosave.h"
#include "actions/batches.h"
#include "actions/calcsummary.h"
#include "actions/calcworker.h"
#include "actions/fileimport.h"
#include "actions/importmodel.h"
#include "actions/importpreview.h"
#include "actions/importstate.h"
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "actions/recalc.h"
#include "actions/spoilboard.h"
#include "actions/stalecheck.h"
#include "actions/stockbefore.h"
#include "actions/storecalc.h"
#include "base/text.h"
#include "codecs/bitmap.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

// How often the inputs of the running operations are looked at, seconds of UI time.
constexpr double kInputCheckInterval = 0.1;

// What the results of one batch came to.
struct BatchOutcome {
  // Holds only what storeCalcResult accepted, so a failed or cancelled result leaves nothing here.
  std::vector<Toolpath> newToolpaths;
  std::vector<std::string> cancelledNames;
  // An entry whose toolpathId is 0 goes into the first list, one that recalculates an existing
  // toolpath into the second; the status line treats them differently.
  std::vector<Operation> newWithoutCuts, existingWithoutCuts;
  std::string failure;
  double seconds = 0;
};

void collectPicture(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.imagePending) return;
  // Set on every frame from the request until the picture is taken, whether or not the worker is
  // done.
  a.workPending = true;
  if (!calcWorkerState().imageDone.load()) return;
  std::string error;
  Bitmap bitmap;
  takeImageResult(error, bitmap);
  // Cleared before the outcome is looked at, so that an error or an empty picture also ends the
  // wait and the next frame does not take a result again.
  a.imagePending = false;
  if (!error.empty())
    setStatus(app, "Import failed: " + error);
  else if (bitmap && bitmap->width > 0 && bitmap->height > 0)
    placeImportedImage(app, std::move(bitmap), a.imageName, a.imageX, a.imageY, a.imageAtPoint);
  else
    setStatus(app, "Empty image");
}

// True when the step used this frame's collection (a model import is pending or was taken).
bool collectModel(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.modelImporting) return false;
  a.workPending = true;
  // True while still waiting, which holds back the project and batch steps of the frame until the
  // import has been taken.
  if (!calcWorkerState().modelDone.load()) return true;
  ModelImportResult result = takeModelResult();
  a.modelImporting = false;
  // Kept for any preview result, even one that carries an error or whose key no longer matches the
  // form.
  if (result.preview) a.importInfo = result.info;
  if (!result.error.empty()) {
    setStatus(app, "Mesh import failed: " + result.error);
  } else if (!result.preview) {
    syncReliefToStock(app);
    commitImportResult(app, result);
  } else if (app.formKind == FormKind::importMesh &&
             result.info.key == modelImportKey(app, modelImportOf(app).importPath)) {
    // A preview of inputs the user has changed since is dropped.
    showImportPreview(app, result);
  }
  return true;
}

// The open ends in one of two places: here when no moves are missing or no calculation starts,
// otherwise in collectBatch once the "load" batches are through.
void openedProjectTaken(AppContext& app, ProjectLoad load) {
  ActionsState& a = actionsOf(app);
  takeLoadedProject(app, std::move(load));
  actionHooks(app).fitViewsNextFrame(app);
  size_t missing = 0;
  // A toolpath flagged restEmptied is rightly without moves and is not counted: of three empty
  // ones with one flagged, missing becomes 2.
  for (const Toolpath& tp : app.document->toolpaths)
    if (tp && tp->moves.empty() && !tp->restEmptied) ++missing;
  if (missing == 0) {
    finishProjectOpen(app);
    return;
  }
  // The toolpaths saved without moves are calculated first; the open ends when they are.
  a.calcPurpose = "load";
  // False means that no batch will come back to finish the open, so it is finished at once.
  if (recalculateToolpaths(app, true, false, {}))
    a.calcLabel = std::to_string(missing) + " toolpath(s) of " + a.projectLoadName;
  else
    finishProjectOpen(app);
}

void openFailed(AppContext& app, const ProjectLoad& load) {
  ActionsState& a = actionsOf(app);
  // Either sign marks a recovery; it is read here because both are cleared at the end, so that the
  // next ordinary open is not taken for one.
  const bool recovery = a.recovering || !a.recoverySource.empty();
  reportFileError(app, recovery ? "Recovery failed" : "Open failed", load.path, load.error);
  // The autosave this version cannot read (a newer format, too little memory now) is moved aside
  // rather than deleted, and is never offered again.
  if (recovery) keepBrokenAutosave(app);
  a.recovering = false;
  a.recoverySource.clear();
}

// True when the step used this frame's collection.
bool collectProject(AppContext& app) {
  ActionsState& a = actionsOf(app);
  // Unlike the model import, a project still loading returns false, so the batch step goes on in
  // the same frame.
  if (!a.projectLoading || !calcWorkerState().openDone.load()) return false;
  ProjectLoad load = takeOpenResult();
  a.projectLoading = false;
  if (load.error.empty())
    openedProjectTaken(app, std::move(load));
  else
    openFailed(app, load);
  return true;
}

void addOnce(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// Empties the worker's results and the running entries together and sorts each result into one
// outcome. The entry pointers reach into runningEntries, so that list may only be cleared after
// the loop.
BatchOutcome takeBatchResults(AppContext& app) {
  ActionsState& a = actionsOf(app);
  CalcBatchState& b = calcBatchOf(app);
  std::vector<CalcResult> results = takeCalcResults();
  a.calculating = false;
  BatchOutcome out;
  const bool load = a.calcPurpose == "load";
  for (size_t i = 0; i < results.size(); ++i) {
    const CalcResult& r = results[i];
    out.seconds += r.seconds;
    // A result without an entry of the same index adds its seconds and its error, but no
    // toolpaths.
    const CalcBatchEntry* entry = i < b.runningEntries.size() ? &b.runningEntries[i] : nullptr;
    // The entry's own mark counts as well as the worker's: a calculation that finished before the
    // cancellation reached it is still dropped, because its inputs are out of date. Its error, if
    // it has one, is dropped too.
    if (entry && (r.cancelled || entry->cancelled)) {
      addOnce(out.cancelledNames, entry->operation.name);
      continue;
    }
    if (r.error.empty() && entry) {
      // While a project loads, results without cuts are passed on to storing instead of being
      // listed as nothing to cut.
      if (!load && !anyMadeCuts(r.toolpaths)) {
        (entry->toolpathId == 0 ? out.newWithoutCuts : out.existingWithoutCuts).push_back(entry->operation);
        continue;
      }
      if (storeCalcResult(app, *entry, r.toolpaths))
        out.newToolpaths.insert(out.newToolpaths.end(), r.toolpaths.begin(), r.toolpaths.end());
    } else if (!r.error.empty()) {
      out.failure = r.error;  // the last failure is the one shown
    }
  }
  b.runningEntries.clear();
  a.workPending = true;
  return out;
}

void closeFormAfterCalc(AppContext& app, const BatchOutcome& out) {
  ActionsState& a = actionsOf(app);
  if (!a.formCalcPending) return;
  // Cleared before the conditions are checked: a form that stays open now is not closed by a later
  // batch it did not ask for.
  a.formCalcPending = false;
  // The form stays open when something failed, when nothing was cut, or when the user has moved to
  // another form or edit group since the calculation began.
  if (!out.failure.empty() || !anyMadeCuts(out.newToolpaths) || app.formKind != a.formKindAtCalc ||
      a.operation.editGroup != a.editGroupAtCalc)
    return;
  app.formKind = FormKind::none;
  a.operation.editGroup = 0;
  if (app.settings.previewAfterCalc) {
    a.currentToolpathId = out.newToolpaths.front()->id;
    app.formKind = FormKind::preview;
    showPanel(app, 4);
  }
}

// calculated: the toolpaths this batch and the earlier ones of its chain brought.
void reportBatchStatus(AppContext& app, const BatchOutcome& out, size_t calculated) {
  // One message per batch, in falling order of urgency: a failure hides missing cuts, and those
  // hide cancelled names. A batch with cuts and no trouble writes nothing here.
  ActionsState& a = actionsOf(app);
  if (!out.failure.empty()) {
    setStatus(app, "Toolpath failed: " + out.failure);
  } else if (!out.newWithoutCuts.empty()) {
    reportNothingToCut(app, out.newWithoutCuts, false);
  } else if (!out.existingWithoutCuts.empty()) {
    reportNothingToCut(app, out.existingWithoutCuts, true);
  } else if (out.cancelledNames.empty()) {
    if (!out.newToolpaths.empty() && !anyMadeCuts(out.newToolpaths))
      setStatus(app, "The toolpath has no cuts: check the vectors, depths and tool size");
    else if (calculated == 0)
      setStatus(app, "Nothing to calculate");
  } else {
    const std::string others =
        calculated == 0 ? std::string() : "; " + std::to_string(calculated) + " other toolpath(s) calculated";
    // The reason decides the wording: checkCalcInputs stores a different one, which leads to the
    // text about changed vectors or models.
    if (a.calcStopReason == "cancelled")
      setStatus(app, "Calculation cancelled: " + joinText(out.cancelledNames, ", ") + others);
    else
      setStatus(app, "Stopped calculating " + joinText(out.cancelledNames, ", ") + ": its vectors or model changed meanwhile" +
                         others);
  }
}

void collectBatch(AppContext& app) {
  ActionsState& a = actionsOf(app);
  const BatchOutcome out = takeBatchResults(app);
  std::vector<int32_t> ids;
  for (const Toolpath& tp : out.newToolpaths) ids.push_back(tp->id);
  if (a.calcPurpose == "load") {
    // True means that further toolpaths are being calculated, so finishing the open waits for the
    // batch that returns false.
    if (!applyCalcResults(app, ids)) {
      markVectorsChanged(app);
      finishProjectOpen(app);
    }
    // Written after finishProjectOpen, so that the failure is the later of the two messages if
    // that one sets a status as well.
    if (!out.failure.empty()) setStatus(app, "Toolpath failed: " + out.failure);
    return;
  }
  CalcBatchState& b = calcBatchOf(app);
  if (!out.newToolpaths.empty() && b.batchFromForm) app.edit.mainView = MainView::model3D;
  closeFormAfterCalc(app, out);
  // The chain joins this batch to the ones that triggered it. A first batch of 2 toolpaths in 1.5
  // s followed by 1 dependent in 0.5 s gives one summary of 3 toolpaths in 2.0 s. The stored parts
  // are emptied here and only put back when another batch follows.
  std::vector<Toolpath> chain = std::move(b.chainToolpaths);
  const double chainSeconds = std::exchange(b.chainSeconds, 0.0) + out.seconds;
  b.chainToolpaths.clear();
  chain.insert(chain.end(), out.newToolpaths.begin(), out.newToolpaths.end());
  const size_t calculated = chain.size();
  if (applyCalcResults(app, ids)) {
    // The toolpaths after these are calculating now: the summary waits for them.
    b.chainToolpaths = std::move(chain);
    b.chainSeconds = chainSeconds;
  } else if (calculated > 0) {
    reportCalcSummary(app, chain, chainSeconds);
  }
  reportBatchStatus(app, out, calculated);
  askSpoilboardQuestion(app);
}

}  // namespace

void collectBackgroundResults(AppContext& app, double now) {
  ActionsState& a = actionsOf(app);
  collectPicture(app);
  if (collectModel(app)) return;
  if (collectProject(app)) return;
  CalcWorkerState& w = calcWorkerState();
  // A finished calculation is checked at once, whatever the interval, so that an input changed in
  // the last tenth of a second still cancels its entry before the results are taken.
  if (a.calculating && (w.calcDone.load() || now - a.lastInputCheck >= kInputCheckInterval)) {
    a.lastInputCheck = now;
    checkCalcInputs(app);
  }
  // A batch still being prepared is carried on by one call a frame, and the return keeps the done
  // flag from being read for it.
  if (a.calculating && calcBatchOf(app).batchPending) {
    submitCalcBatch(app);
    a.workPending = true;
    return;
  }
  if (!a.calculating || !w.calcDone.load()) return;
  collectBatch(app);
}

void checkCalcInputs(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.calculating || a.calcPurpose == "load") return;
  CalcBatchState& b = calcBatchOf(app);
  std::vector<CalcBatchEntry>& entries = b.batchPending ? b.preparedEntries : b.runningEntries;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].cancelled) continue;
    // The first stamp other than 0 becomes the baseline, and 0 is passed over as nothing to
    // compare. Stamps of 0, 7, 7, 9 store 7 at the second look and cancel at the fourth.
    const int32_t stamp = calcInputStamp(app, entries[i]);
    if (stamp == 0) continue;
    if (entries[i].inputStamp == 0) {
      entries[i].inputStamp = stamp;
    } else if (entries[i].inputStamp != stamp) {
      a.calcStopReason = "changed while calculating";
      cancelBatchEntry(app, int32_t(i));
    }
  }
}

void cancelBatchEntry(AppContext& app, int32_t i) {
  CalcBatchState& b = calcBatchOf(app);
  const bool prepared = b.batchPending;
  std::vector<CalcBatchEntry>& entries = prepared ? b.preparedEntries : b.runningEntries;
  if (i < 0 || size_t(i) >= entries.size() || entries[size_t(i)].cancelled) return;
  // Only marked, since removing it would shift the later entries away from the results with their
  // index.
  entries[size_t(i)].cancelled = true;
  if (!prepared) {
    cancelCalcEntry(i);
  } else if (i == b.prepareCursor && b.currentStockSim) {
    // The simulation at the cursor is this entry's: its GPU objects go now, and the preparation
    // passes the cancelled entry at its next slice.
    StockSimJobPtr job = std::move(b.currentStockSim);
    b.currentStockSim.reset();
    dropStockSimJob(*job);
  }
}

void dropStalePicks(AppContext& app) {
  if (app.formKind != FormKind::profile && app.formKind != FormKind::laserCut) clearTabPick(app);
  if (app.formKind != FormKind::profile) clearRangePick(app);
}

}  // namespace mirsel
