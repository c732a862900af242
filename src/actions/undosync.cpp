/*
 * Carries a changed design into the state around it: the selection, the toolpath heights and the
 * positions stored along closed vectors. For heights the order matters: the caller takes
 * sheetStockTops before the change and hands the result to followStockTops after it.
 * recordStartShift notes a start-point move and applies it through shiftPathPositions, which
 * rewrites both the JSON parameters of the toolpaths and the typed lists of the open form. Those
 * positions are fractions of the vector's length, wrapped by fracPart.
 */
#include "actions/undosync.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "base/jsontree.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// A component of the active model pinned to a sheet other than the active one.
bool onOtherSheet(const Relief& model, const DocumentData& doc, int32_t id) {
  // Component sheets count from 1 and activeSheet from 0: with activeSheet 1, a component on sheet
  // 2 is on the active sheet. A sheet of 0 or less pins it nowhere, and an id without a component
  // gives false.
  const ComponentPtr c = findComponent(model, id);
  return c && c->sheet > 0 && c->sheet != doc.activeSheet + 1;
}

// The "id" of a stored position; 0 when it is missing or not an integer of the id range.
int64_t positionId(const Json& element) {
  const auto it = element.find("id");
  if (it == element.end()) return 0;
  if (it->is_number_unsigned()) {
    // An unsigned value above the signed maximum would turn negative in the conversion, so it
    // becomes 0.
    const uint64_t v = it->get<uint64_t>();
    return v <= uint64_t(std::numeric_limits<int64_t>::max()) ? int64_t(v) : 0;
  }
  return it->is_number_integer() ? it->get<int64_t>() : 0;
}

// A point "t" wraps round the loop: 0.1 moved by 0.3 becomes 0.8. An element that has "t" is not
// read as a range.
void shiftPosition(Json& element, double x) {
  const auto t = element.find("t");
  if (t != element.end()) {
    if (t->is_number()) *t = fracPart(t->get<double>() - x);
    return;
  }
  const auto in = element.find("in");
  if (in == element.end() || !in->is_number()) return;
  const double from = in->get<double>();
  // Both ends move by the same d, which keeps the range's length; only the start wraps. With in
  // 0.2, out 0.5 and x 0.3, d is 0.7, giving 0.9 and 1.2, so out may exceed 1.
  const double d = fracPart(from - x) - from;
  *in = from + d;
  const auto out = element.find("out");
  if (out != element.end() && out->is_number()) *out = out->get<double>() + d;
}

void shiftPositionList(Json& list, int32_t vectorId, double x) {
  for (Json& element : list)
    if (element.is_object() && positionId(element) == vectorId) shiftPosition(element, x);
}

template <class Positions>
void shiftTabs(Positions& positions, int32_t vectorId, double x) {
  for (auto& p : positions)
    if (p.id == vectorId) p.t = fracPart(p.t - x);
}

}  // namespace

// Because floor rounds down, negative input wraps upwards: -0.2 gives 0.8.
double fracPart(double x) {
  return x - std::floor(x);
}

void pruneSelectionToSheet(AppContext& app) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  bool deselected = false;
  for (const DocObject& o : doc.objects) {
    if (!o || !o->selected) continue;
    if (o->sheet != doc.activeSheet || (doc.job.doubleSided && o->side != doc.activeSide)) {
      o->selected = false;
      deselected = true;
    }
  }
  if (deselected) syncSelectionOrder(doc);
  ActionsState& a = actionsOf(app);
  if (!a.activeRelief) {
    a.selectedComponentIds.clear();
    a.activeComponentId = 0;
    return;
  }
  const Relief& model = *a.activeRelief;
  std::vector<int32_t>& ids = a.selectedComponentIds;
  ids.erase(std::remove_if(ids.begin(), ids.end(), [&](int32_t id) { return onOtherSheet(model, doc, id); }),
            ids.end());
  // Tested after the erase, so the fallback is a component that survived it.
  if (a.activeComponentId != 0 && onOtherSheet(model, doc, a.activeComponentId))
    a.activeComponentId = ids.empty() ? 0 : ids.back();
}

std::vector<double> sheetStockTops(AppContext& app) {
  std::vector<double> tops;
  if (!app.document) return tops;
  const DocumentData& doc = *app.document;
  const int32_t n = std::max<int32_t>(1, int32_t(doc.sheets.size()));
  for (int32_t s = 0; s < n; ++s) tops.push_back(jobStockTopZ(sheetJob(doc, s)));
  return tops;
}

void followStockTops(AppContext& app, const std::vector<double>& oldTops, const std::vector<Toolpath>& leave,
                     UndoStep* step) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  const std::vector<double> newTops = sheetStockTops(app);
  // Old and new tops are paired by sheet index, which means nothing once the count differs.
  if (newTops.size() == oldTops.size() && !newTops.empty()) {
    const int32_t last = int32_t(newTops.size()) - 1;
    for (size_t i = 0; i < doc.toolpaths.size(); ++i) {
      const Toolpath& at = doc.toolpaths[i];
      if (!at || std::find(leave.begin(), leave.end(), at) != leave.end()) continue;
      const size_t s = size_t(std::clamp(at->sheet, 0, last));
      const double dz = newTops[s] - oldTops[s];
      // A top that is not a number would spoil every height of the toolpath for good: only a real
      // change moves it.
      if (!std::isfinite(dz) || dz == 0) continue;
      ToolpathData& tp = changeToolpathUnder(doc, step, i);
      // Moves, safe height and home height get the same dz, so the clearances between them stay as
      // they were.
      for (Move& m : tp.moves) m.z += dz;
      tp.safeZ += dz;
      tp.homeZ += dz;
      markMovesChanged(tp);
    }
  }
  markVectorsChanged(app);
}

void recordStartShift(AppContext& app, int32_t stepId, int32_t vectorId, double fraction) {
  actionsOf(app).pathShifts.push_back({stepId, vectorId, fraction});
  shiftPathPositions(app, vectorId, fraction);
}

void shiftPathPositions(AppContext& app, int32_t vectorId, double x) {
  // Written as a negated comparison so that a NaN shift is turned away along with a negligible
  // one.
  if (!(std::fabs(x) >= 1e-12) || !app.document) return;
  for (const Toolpath& tp : app.document->toolpaths) {
    if (!tp || !tp->params) continue;
    if (std::find(tp->sourceIds.begin(), tp->sourceIds.end(), vectorId) == tp->sourceIds.end()) continue;
    // The parameters may be shared with whoever copied the toolpath: this one gets its own.
    auto params = std::make_shared<Json>(*tp->params);
    shiftJsonPositions(*params, vectorId, x);
    tp->params = std::move(params);
  }
  Operation& op = actionsOf(app).operation;
  shiftTabs(op.profile.tabs.positions, vectorId, x);
  shiftTabs(op.laserCut.tabPositions, vectorId, x);
  for (LeadPosition& p : op.profile.lead.positions) {
    if (p.id != vectorId) continue;
    const double d = fracPart(p.in - x) - p.in;
    p.in += d;
    p.out += d;
  }
}

void shiftJsonPositions(Json& node, int32_t vectorId, double x) {
  if (node.is_array()) {
    for (Json& element : node) shiftJsonPositions(element, vectorId, x);
    return;
  }
  if (!node.is_object()) return;
  for (auto it = node.begin(); it != node.end(); ++it) {
    // These lists are handled as a whole and not searched further; other values are descended
    // into, and scalars end the recursion.
    if ((it.key() == "positions" || it.key() == "tabPositions") && it->is_array()) shiftPositionList(*it, vectorId, x);
    else shiftJsonPositions(*it, vectorId, x);
  }
}

}  // namespace mirsel
