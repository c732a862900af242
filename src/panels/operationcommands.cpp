/*
 * Moves an operation between the form's record, the calculation worker and the document's
 * toolpaths. Calculating takes the source ids of the selection, gathers a PreparedOperation from
 * them and hands it on through startPreparedBatch; saving without calculation stamps the same
 * record onto toolpaths and marks them out of date. Loading a toolpath goes the other way and sets
 * editGroup, by which a later save finds the toolpaths to rewrite. The tab and lead commands edit
 * position lists inside that record, and starting one kind of editing ends the other.
 */
#include "panels/operationcommands.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/batches.h"
#include "actions/calcbatch.h"
#include "actions/calcrequest.h"
#include "actions/finishops.h"
#include "actions/lifecycle.h"
#include "actions/operation.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "actions/stockbefore.h"
#include "actions/storecalc.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "toolpaths/opparams.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// The tab settings the open form edits: the Laser Cut's while its form is open, else the Profile's.
struct TabFields {
  // These are references into the live operation record, so a write through them changes the form
  // at once. They must not be kept after the operation is replaced or another form is opened.
  bool& enabled;
  int32_t& count;
  bool& manual;
  std::vector<TabPosition>& positions;
};

TabFields formTabs(AppContext& app) {
  Operation& op = actionsOf(app).operation;
  if (app.formKind == FormKind::laserCut)
    return {op.laserCut.tabs, op.laserCut.tabCount, op.laserCut.manualTabs, op.laserCut.tabPositions};
  return {op.profile.tabs.enabled, op.profile.tabs.count, op.profile.tabs.manual, op.profile.tabs.positions};
}

// The selected vectors tabs and leads can sit on: those whose first path flattens to more than a
// single segment.
std::vector<DocObject> placeableSelection(AppContext& app) {
  std::vector<DocObject> out;
  if (!app.document) return out;
  for (const DocObject& obj : selectedInOrder(*app.document)) {
    if (!obj) continue;
    const std::vector<Path> paths = objectPaths(*obj);
    // A lone straight line flattens to its two end points and is passed over. Only the first path
    // counts: an object that begins with such a line is left out even when a later path would do.
    if (!paths.empty() && flattenPath(paths.front(), 0.05).size() > 2) out.push_back(obj);
  }
  return out;
}

// Editing of tabs or leads begins with none chosen, in the 2D view where they are placed.
void beginEditing(AppContext& app, bool& editing, int32_t& chosen, int32_t& dragged) {
  // The references are either the tab picks or the lead picks, as the caller passes them. Both
  // indices are set to -1 because 0 is already the first position of the list.
  editing = true;
  chosen = -1;
  dragged = -1;
  app.edit.mainView = MainView::design2D;
  app.redrawRequested = true;
}

// Changes the objects in place and goes down through nested groups; kinds other than path and
// group stay as they are. The caller therefore has to record its undo step first.
void reverseObjectPaths(DocObjectData& obj) {
  if (obj.kind == ObjKind::path) obj.path = reversePath(obj.path);
  if (obj.kind == ObjKind::group)
    for (const DocObject& child : obj.children)
      if (child) reverseObjectPaths(*child);
}

// The kind a stored form names; outside 0..64 the form belongs to no form of this program.
int32_t storedFormKind(const Json& form) {
  if (!form.is_object()) throw ValueError("the toolpath's stored form is not an object");
  const int32_t kind = jsonInt(form, "kind", 0);
  if (kind < 0 || kind > 64) throw ValueError("the toolpath's stored form has an unknown kind " + std::to_string(kind));
  return kind;
}

bool startOne(AppContext& app, PreparedOperation&& one, const std::string& label, bool fromForm) {
  std::vector<PreparedOperation> operations;
  operations.push_back(std::move(one));
  return startPreparedBatch(app, std::move(operations), label, fromForm);
}

// Missing params, or params that are not an object, are replaced by an empty object so that keys
// can be written. What a non-object value held is dropped.
Json& ownParams(ToolpathData& tp) {
  if (!tp.params || !tp.params->is_object()) tp.params = std::make_shared<Json>(Json::object());
  return *tp.params;
}

// The out-of-date mark is held twice, in the stored params and in the toolpath's own fields, and
// both have to agree. Both callers run this after stampOperationToolpaths, so the mark lands in
// the params that the stamping leaves behind.
void markOutOfDate(ToolpathData& tp, const std::vector<int32_t>& sourceIds) {
  tp.sourceIds = sourceIds;
  ownParams(tp)["needsCalc"] = true;
  tp.needsCalc = true;
  tp.stale = true;
}

// Each toolpath of the edited group takes the form's settings; the group stays one group.
std::vector<Toolpath> rewriteGroup(AppContext& app, OpKindCode kind, const Operation& op,
                                   const std::vector<int32_t>& sourceIds) {
  std::vector<Toolpath> group = toolpathsOfGroup(app, op.editGroup);
  for (size_t i = 0; i < group.size(); ++i) {
    ToolpathData& tp = *group[i];
    // The group keys are copied out before the stamping and written back after it, so whatever the
    // stamping does to the params, the toolpath keeps its place in the group.
    Json kept = Json::object();
    if (tp.params && tp.params->is_object())
      for (const char* key : {"calcGroup", "editGroup"})
        if (tp.params->contains(key)) kept[key] = tp.params->at(key);
    stampOperationToolpaths(app, {group[i]}, kind, op);
    Json& params = ownParams(tp);
    for (auto it = kept.begin(); it != kept.end(); ++it) params[it.key()] = it.value();
    // The index is the toolpath's place in the group, so three toolpaths get 0, 1 and 2. A
    // toolpath alone in its group is given none here.
    if (group.size() > 1) params["calcIndex"] = int32_t(i);
    markOutOfDate(tp, sourceIds);
  }
  if (!group.empty()) group.front()->name = op.name;
  return group;
}

// Needs an open document, which it uses unchecked.
Toolpath appendUncalculated(AppContext& app, OpKindCode kind, const Operation& op, const std::vector<int32_t>& sourceIds) {
  DocumentData& doc = *app.document;
  Toolpath tp = newToolpath(op.name, opKindName(kind), toolWithCutData(app, op.toolIdx, op.rates, op.ratesCustom));
  tp->id = newId(doc);
  // The count is taken before the new toolpath is added, so the first one gets palette entry 0,
  // and the colours start over once the palette is used up.
  tp->color = toolpathPalette[doc.toolpaths.size() % toolpathPalette.size()];
  tp->side = doc.activeSide;
  tp->sheet = doc.activeSheet;
  stampOperationToolpaths(app, {tp}, kind, op);
  markOutOfDate(*tp, sourceIds);
  doc.toolpaths.push_back(tp);
  return tp;
}

}  // namespace

PreparedOperation prepareOperationInput(AppContext& app, OpKindCode kind, const Operation& op,
                                        const std::vector<int32_t>& sourceIds, int32_t toolpathId) {
  PreparedOperation one;
  gatherCalcRequest(app, kind, op, sourceIds, toolpathId, one.stockSim, one.request);
  one.entry.kind = kind;
  one.entry.operation = op;
  one.entry.toolpathId = toolpathId;
  // The stamp is read only after gatherCalcRequest has filled the request; copied any earlier, it
  // would not be the stamp of this input.
  one.entry.stockStamp = one.request.stockStamp;
  return one;
}

// Splits the operations into three parallel lists in which the same index belongs to the same
// operation. One loop fills all three, which keeps them equally long and in batch order.
bool startPreparedBatch(AppContext& app, std::vector<PreparedOperation> operations, const std::string& label,
                        bool fromForm) {
  std::vector<CalcRequest> requests;
  std::vector<StockSimRequest> sims;
  std::vector<CalcBatchEntry> entries;
  for (PreparedOperation& one : operations) {
    requests.push_back(std::move(one.request));
    sims.push_back(std::move(one.stockSim));
    entries.push_back(std::move(one.entry));
  }
  return prepareCalcBatch(app, std::move(requests), std::move(sims), std::move(entries), label, fromForm);
}

int32_t operationFormFromJson(AppContext& app, const ToolpathData& toolpath) {
  if (!toolpath.params || !jsonHas(*toolpath.params, "form")) return 0;
  // Everything is read into a copy first: a damaged form leaves the form and its editing as they
  // were, so that a later Calculate never mixes two operations.
  storedFormKind(toolpath.params->at("form"));
  RestoredForm form = formFromToolpath(app, toolpath);
  if (!form.valid) return 0;
  ActionsState& a = actionsOf(app);
  // Editing ends before the operation is replaced, because the picked indices count positions in
  // the old operation's lists.
  endTabEditing(app);
  endLeadEditing(app);
  a.operation = std::move(form.operation);
  // This is the id of the one toolpath opened, even when it belongs to a larger group;
  // rewriteGroup passes it to toolpathsOfGroup to get all of them.
  a.operation.editGroup = toolpath.id;
  a.formToolpathId = toolpath.id;
  if (app.document) selectObjectsById(*app.document, form.sourceIds);
  return opKindNumber(form.kind);
}

bool calculateOperationForm(AppContext& app, OpKindCode kind) {
  const SourceIds sources = operationSourceIds(app, kind);
  if (!sources.ok) return false;
  rememberForm(app, toFormKind(opKindNumber(kind)));
  ActionsState& a = actionsOf(app);
  // A copy taken after rememberForm. The batch is given toolpath id 0 even while a toolpath is
  // edited; the edited group travels in the copy's editGroup.
  const Operation op = a.operation;
  if (!startOne(app, prepareOperationInput(app, kind, op, sources.ids, 0), op.name, true)) return false;
  // Set only once the batch has been accepted, so a refused start leaves the earlier values alone.
  // The kind and the group are those at the start, since the form may show something else before
  // the batch ends.
  a.formCalcPending = true;
  a.formKindAtCalc = app.formKind;
  a.editGroupAtCalc = op.editGroup;
  return true;
}

bool saveOperationUncalculated(AppContext& app, OpKindCode kind) {
  const SourceIds sources = operationSourceIds(app, kind);
  if (!sources.ok) return false;
  rememberForm(app, toFormKind(opKindNumber(kind)));
  ActionsState& a = actionsOf(app);
  const Operation op = a.operation;
  // An edited toolpath deleted meanwhile leaves nothing to rewrite: the form becomes a new one.
  std::vector<Toolpath> saved;
  if (op.editGroup != 0) saved = rewriteGroup(app, kind, op, sources.ids);
  if (saved.empty()) saved.push_back(appendUncalculated(app, kind, op, sources.ids));
  // For a group of three, all three are rewritten and the first becomes the current toolpath. The
  // list holds it, so its name can still be read for the status after the form has closed.
  const Toolpath& first = saved.front();
  a.currentToolpathId = first->id;
  app.document->modified = true;
  markVectorsChanged(app);
  closeForm(app);
  setStatus(app, "Saved " + first->name + " without calculating it: it is out of date until it is calculated");
  return true;
}

// Works from the toolpath's own settings and leaves the form's record untouched. Only a ValueError
// from reading the form becomes false; an error while the input is gathered goes on to the caller.
bool recalculateToolpath(AppContext& app, const ToolpathData& toolpath) {
  RestoredForm form;
  try {
    form = formFromToolpath(app, toolpath);
  } catch (const ValueError&) {
    return false;
  }
  if (!form.valid) return false;
  return startOne(app, prepareOperationInput(app, form.kind, form.operation, form.sourceIds, toolpath.id), toolpath.name,
                  false);
}

// The pick belongs to the actions' state and the active handle to the views' state, so the two are
// cleared together.
void endTabEditing(AppContext& app) {
  clearTabPick(app);
  viewsOf(app).activeManualTab = -1;
}

void endLeadEditing(AppContext& app) {
  clearRangePick(app);
  viewsOf(app).activeLead = -1;
}

// Leaves the enabled flag and the count as they are, so tabs that were on stay on.
void clearManualTabs(AppContext& app) {
  TabFields tabs = formTabs(app);
  tabs.manual = false;
  tabs.positions.clear();
  endTabEditing(app);
}

void editTabPositions(AppContext& app) {
  TabFields tabs = formTabs(app);
  tabs.enabled = true;
  endLeadEditing(app);
  // Tabs the user already placed by hand stay where they are.
  if (!tabs.manual || tabs.positions.empty()) {
    // Positions left over from an earlier manual setting are dropped before new ones are laid out.
    // If nothing selected can carry tabs the list stays empty, and the next call tries again.
    tabs.manual = true;
    tabs.positions.clear();
    // A count below 1 is taken as 1, which also keeps the division below valid. A count of 4 gives
    // 0.125, 0.375, 0.625 and 0.875 on each object; a count of 1 gives 0.5.
    const int32_t c = std::max(1, tabs.count);
    for (const DocObject& obj : placeableSelection(app))
      for (int32_t k = 0; k < c; ++k) tabs.positions.push_back({obj->id, (k + 0.5) / c});
  }
  ActionsState& a = actionsOf(app);
  beginEditing(app, a.tabPicked, a.tabPick, viewsOf(app).activeManualTab);
}

void clearLeadPositions(AppContext& app) {
  actionsOf(app).operation.profile.lead.positions.clear();
  endLeadEditing(app);
}

void editLeadPositions(AppContext& app) {
  std::vector<LeadPosition>& leads = actionsOf(app).operation.profile.lead.positions;
  for (const DocObject& obj : placeableSelection(app)) {
    // Unlike the tabs, existing entries are never laid out anew: an object that already has a lead
    // keeps it, and only objects without one are added.
    const bool listed =
        std::any_of(leads.begin(), leads.end(), [&](const LeadPosition& l) { return l.id == obj->id; });
    if (!listed) leads.push_back({obj->id, 0, 0});
  }
  endTabEditing(app);
  ActionsState& a = actionsOf(app);
  beginEditing(app, a.rangePicked, a.rangePick, viewsOf(app).activeLead);
}

void resetMouldingCorners(AppContext& app) {
  actionsOf(app).operation.moulding.corners.clear();
  app.redrawRequested = true;
}

void reverseRailOrProfile(AppContext& app, bool profile) {
  const RailsAndProfile picked = selectedPaths(app);
  // Reversing a rail needs the profile too, as selectedPaths tells the rails from the profile
  // within one selection.
  if (!picked.profile) {
    setStatus(app, "Select the drive rail(s), then the profile vector last (Shift-click)");
    return;
  }
  const std::vector<DocObject> objects = profile ? std::vector<DocObject>{picked.profile} : picked.rails;
  // The undo step comes before the reversal, which edits the paths in place; several rails share
  // one step.
  pushDocUndo(*app.document, profile ? "Reverse profile" : "Reverse rail");
  for (const DocObject& obj : objects)
    if (obj) reverseObjectPaths(*obj);
  markVectorsChanged(app);
}

bool needsClosedVectors(AppContext& app, OpKindCode kind) {
  const Operation& op = actionsOf(app).operation;
  switch (kind) {
    case OpKindCode::pocket: case OpKindCode::vCarve: case OpKindCode::prism: case OpKindCode::inlay: case OpKindCode::laserFill:
      return true;
    // These kinds depend on a setting: open vectors matter only when the selection serves as the
    // boundary or the area.
    case OpKindCode::rough3d:
      return op.rough3d.boundary == BoundaryKind::selection;
    case OpKindCode::finish3d:
      return op.finish3d.boundary == BoundaryKind::selection;
    case OpKindCode::texture:
      return op.texture.useSelection;
    default:
      return false;
  }
}

}  // namespace mirsel
