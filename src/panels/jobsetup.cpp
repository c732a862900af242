#include "panels/jobsetup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/sideswitch.h"
#include "actions/stalecheck.h"
#include "actions/undosync.h"
#include "document/docjson.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "relief/relief.h"
#include "relief/transform.h"
#include "state/appcontext.h"
#include "state/units.h"

namespace mirsel {

namespace {

// The document step on top, which the moves of this command join; none on an empty history.
UndoStep* callerStep(DocumentData& doc) {
  return doc.undoStack.empty() ? nullptr : &doc.undoStack.back();
}

// The model step that goes with the document step on top, for the models of both sides; recorded
// once however many moves join that step.
void pairModelStepWithTop(AppContext& app) {
  DocumentData& doc = *app.document;
  const UndoStep* top = callerStep(doc);
  if (!top) return;
  ActionsState& a = actionsOf(app);
  if (!a.modelUndo.empty() && a.modelUndo.back().paired && a.modelUndo.back().id == top->id + 1) return;
  const int32_t other = doc.activeSide == 1 ? 0 : 1;
  pushUndo(app, top->name, false, true, a.sideReliefs[size_t(other)] != nullptr);
}

bool listed(const std::vector<int32_t>& sheets, int32_t sheet) {
  return std::find(sheets.begin(), sheets.end(), sheet) != sheets.end();
}

// The places in the list of the toolpaths on the sheets that are calculated and up to date.
std::vector<size_t> upToDateToolpaths(AppContext& app, const std::vector<int32_t>& sheets) {
  std::vector<size_t> places;
  const std::vector<Toolpath>& list = app.document->toolpaths;
  for (size_t i = 0; i < list.size(); ++i) {
    const ToolpathData& tp = *list[i];
    if (listed(sheets, tp.sheet) && tp.sourceHash != 0 && tp.sourceHash == computeSourceHash(app, tp, 0))
      places.push_back(i);
  }
  return places;
}

void moveGuideLines(DocumentData& doc, double dx, double dy) {
  for (Guide& g : doc.guides) g.pos += g.vertical ? dx : dy;
}

}  // namespace

std::vector<std::shared_ptr<Relief>> distinctReliefs(AppContext& app) {
  const ActionsState& a = actionsOf(app);
  std::vector<ReliefPtr> out;
  for (const ReliefPtr& r : {a.activeRelief, a.sideReliefs[0], a.sideReliefs[1]})
    if (r && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  return out;
}

Vec2 originShift(const Job& a, const Job& b) {
  if (a.origin == b.origin) return {0, 0};
  const Vec2 from = originOffset(a), to = originOffset(b);
  return {from.x - to.x, from.y - to.y};
}

void shiftSheetContents(AppContext& app, const std::vector<int32_t>& sheets, double dx, double dy, bool moveGuides) {
  // A shift that is not a number would spoil every position it touches.
  if (!app.document || !(std::hypot(dx, dy) >= 1e-12) || !std::isfinite(dx) || !std::isfinite(dy)) return;
  DocumentData& doc = *app.document;
  std::vector<int32_t> unique;
  for (int32_t s : sheets)
    if (!listed(unique, s)) unique.push_back(s);
  const std::vector<size_t> upToDate = upToDateToolpaths(app, unique);
  for (int32_t s : unique) moveSheetContents(doc, s, dx, dy, callerStep(doc));
  if (listed(unique, doc.activeSheet)) {
    pairModelStepWithTop(app);
    for (const ReliefPtr& r : distinctReliefs(app)) translateRelief(*r, dx, dy);
  }
  for (ModelTab& t : doc.modelTabs.items)
    if (listed(unique, t.sheet)) t.x += dx, t.y += dy;
  if (moveGuides) moveGuideLines(doc, dx, dy);
  for (size_t place : upToDate) {
    ToolpathData& tp = changeToolpathUnder(doc, callerStep(doc), place);
    tp.sourceHash = computeSourceHash(app, tp, 0);
  }
  markModelChanged(app);
  markVectorsChanged(app);
}

void jobSetupCommand(AppContext& app, const Job& job) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Job setup");
  // The model follows the new stock at the end even when nothing shifts: its step is taken now.
  pairModelStepWithTop(app);
  std::vector<int32_t> defaultOrigin;
  const int32_t sheetCount = std::max<int32_t>(1, int32_t(doc.sheets.size()));
  for (int32_t s = 0; s < sheetCount; ++s)
    if (!sheetStockAt(doc, s).hasOrigin) defaultOrigin.push_back(s);
  const Vec2 shift = originShift(baseJob(doc), job);
  shiftSheetContents(app, defaultOrigin, shift.x, shift.y, true);
  const std::vector<double> oldTops = sheetStockTops(app);
  setJob(doc, job);
  followStockTops(app, oldTops, {}, callerStep(doc));
  setUnits(app, job.units == Units::inches ? 1 : 0);
  if (!job.doubleSided && doc.activeSide == 1) switchSide(app, 0);
  syncReliefToStock(app);
  markModelChanged(app);
  markVectorsChanged(app);
  doc.modified = true;
}

void renumberSheetsAfterDelete(AppContext& app, int32_t index) {
  if (!app.document || index < 1) return;
  pairModelStepWithTop(app);
  const ActionsState& a = actionsOf(app);
  const int32_t deleted = index + 1;  // components count their sheets from 1
  for (const ReliefPtr& model : a.sideReliefs) {
    if (!model) continue;
    for (const ComponentPtr& c : allComponents(*model)) {
      if (c->sheet == deleted) c->sheet = 1;
      else if (c->sheet > deleted) --c->sheet;
    }
  }
  markModelChanged(app);
}

}  // namespace mirsel
