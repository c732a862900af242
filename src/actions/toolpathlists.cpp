#include "actions/toolpathlists.h"

#include <memory>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "document/objects.h"
#include "document/undo.h"
#include "state/appcontext.h"
#include "vectors/nestworker.h"

namespace mirsel {

namespace {

bool onActiveSheet(const DocumentData& doc, const ToolpathData& tp) { return tp.sheet == doc.activeSheet; }

// Puts the part's content back from a fresh copy of its snapshot, into the object the document
// holds under its id now (an undo or redo since the run began replaces the objects by copies); an
// object the user deleted meanwhile, or one without a snapshot, is left alone.
void restoreFromSnapshot(DocumentData& doc, const std::map<int32_t, DocObject>& snapshots, const DocObject& part) {
  if (!part) return;
  auto it = snapshots.find(part->id);
  if (it == snapshots.end() || !it->second) return;
  DocObject live = findObject(doc, part->id);
  if (!live) return;
  DocObject fresh = cloneObject(*it->second);
  assignObjContent(*live, *fresh);
}

}  // namespace

std::vector<Toolpath> sheetOperations(AppContext& app) {
  std::vector<Toolpath> out;
  if (!app.document) return out;
  const DocumentData& doc = *app.document;
  for (const Toolpath& tp : doc.toolpaths)
    if (tp && onActiveSheet(doc, *tp) && (!doc.job.doubleSided || tp->side == doc.activeSide)) out.push_back(tp);
  return out;
}

std::vector<Toolpath> operationsToSave(AppContext& app) {
  const ActionsState& a = actionsOf(app);
  std::vector<Toolpath> out;
  for (const Toolpath& tp : sheetOperations(app)) {
    bool keep = a.saveChoice == 2 ? true : a.saveChoice == 1 ? tp->id == a.currentToolpathId : tp->visible;
    if (keep) out.push_back(tp);
  }
  return out;
}

std::vector<SideToolpaths> toolpathsBySide(AppContext& app) {
  std::vector<SideToolpaths> out;
  if (!app.document) return out;
  const DocumentData& doc = *app.document;
  auto group = [&](int32_t side, bool anySide) {
    SideToolpaths g;
    g.side = side;
    for (const Toolpath& tp : doc.toolpaths)
      if (tp && onActiveSheet(doc, *tp) && (anySide || tp->side == side)) g.toolpaths.push_back(tp);
    out.push_back(std::move(g));
  };
  if (!doc.job.doubleSided) {
    group(doc.activeSide, true);
  } else {
    group(1 - doc.activeSide, false);
    group(doc.activeSide, false);
  }
  return out;
}

NestState& nestStateOf(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.nest) a.nest = std::make_shared<NestState>();
  return *a.nest;
}

void cancelNest(AppContext& app) {
  NestState& nest = nestStateOf(app);
  nest.nestActive = false;
  if (app.document) {
    DocumentData& doc = *app.document;
    if (undoTopName(doc) == "Nest") {
      undo(doc);
      clearRedo(doc);
    } else {
      // The user recorded a step while the run went on: undoing would take that step instead, so
      // the parts go back from their snapshots and both histories stay as they are.
      for (const NestGroup& g : nest.nestGroups) {
        for (const DocObject& obj : g.objects) restoreFromSnapshot(doc, nest.nestSnapshots, obj);
        for (const DocObject& obj : g.otherSideObjects) restoreFromSnapshot(doc, nest.nestSnapshots, obj);
      }
    }
  }
  markVectorsChanged(app);
  setStatus(app, "Nest cancelled");
}

void requestNestCancel(AppContext& app) {
  NestState& nest = nestStateOf(app);
  if (!nest.nestActive) {
    cancelNest(app);
    return;
  }
  mirsel::cancelNest();
  nest.nestCancelRequested = true;
}

}  // namespace mirsel
