/*
 * Duplicates in two phases. Planning clones the top components, numbers them from counters held in
 * the plan and gathers the twins' copies and the tabs; committing records the undo steps, then
 * writes the counters back and inserts what was gathered. A failure while planning therefore
 * leaves the component lists and the counters as they were. The design objects of a selection are
 * cloned between the two phases, so that both halves can share one document step. Grouping and
 * ungrouping are plain document steps that are skipped when there is nothing to do.
 */
#include "actions/duplicate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/clipboard.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/sourceids.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/vec.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// Everything a duplicate of components adds, made before any of it is added.
struct DuplicatePlan {
  // A null model means there is nothing to duplicate; the callers test it before committing. The
  // other model is set only in a double-sided job.
  ReliefPtr model, other;
  int32_t cellsX = 0, cellsY = 0;
  double tabDx = 0, tabDy = 0;  // the whole-cell offset in stored (top-side) millimetres
  // Running copies of the models' and the document's counters, written back on commit.
  int32_t nextId = 1, otherNextId = 1, nextPart = 0;
  std::vector<std::pair<ComponentPtr, ComponentPtr>> inserts;      // source, copy
  std::vector<std::pair<ComponentPtr, ComponentPtr>> twinCopies;   // copy, the twin's copy
  std::vector<ModelTab> tabs;
};

// Relies on the copy's part number being settled already: a copy left with part 0 gets no tabs.
// The new tabs wait in the plan, because adding them to the list being walked here could
// invalidate the loop.
void duplicateTabs(AppContext& app, const Component& source, const Component& copy, DuplicatePlan& plan) {
  if (source.part == 0 || copy.part == 0 || source.part == copy.part) return;
  for (const ModelTab& t : app.document->modelTabs.items) {
    if (t.part != source.part) continue;
    ModelTab d = t;
    d.part = copy.part;
    d.x += plan.tabDx;
    d.y += plan.tabDy;
    plan.tabs.push_back(d);
  }
}

// Clones the twin with ids from the other model's counter and gives both copies the same next part
// number, which is what makes them twins. Without a twin or another side the copy's part is
// cleared, so that it does not pass for the source's part.
void duplicateTwin(AppContext& app, const ComponentPtr& source, Component& copy, DuplicatePlan& plan) {
  const TwinPair pair = otherSideTwin(app, source);
  if (!pair.twin || !plan.other) {
    copy.part = 0;
    return;
  }
  ComponentPtr twinCopy = cloneComponent(*pair.twin);
  assignIdsFrom(plan.otherNextId, *twinCopy);
  copy.part = plan.nextPart++;
  twinCopy->part = copy.part;
  // The copy is known here only by reference, so its place in the pair stays null until
  // duplicateLinks fills it in.
  plan.twinCopies.emplace_back(nullptr, twinCopy);
}

// Parts, twins and tabs of a duplicated tree, source and copy side by side.
void duplicateLinks(AppContext& app, const ComponentPtr& source, const ComponentPtr& copy, DuplicatePlan& plan) {
  // A group carries no part of its own in the copy; the links are remade at the leaves. Source and
  // copy children are matched by position, which holds because the copy is a clone.
  if (hasChildren(*source)) {
    copy->part = 0;
    const size_t n = std::min(source->children.size(), copy->children.size());
    for (size_t i = 0; i < n; ++i) duplicateLinks(app, source->children[i], copy->children[i], plan);
    return;
  }
  if (source->part == 0) {
    copy->part = 0;
    return;
  }
  if (otherSideTwin(app, source).twin) {
    duplicateTwin(app, source, *copy, plan);
    if (!plan.twinCopies.empty() && !plan.twinCopies.back().first) plan.twinCopies.back().first = copy;
  } else {
    // A part without a twin still needs a fresh number, or the copied tabs could not be told from
    // the source's.
    copy->part = plan.nextPart++;
  }
  duplicateTabs(app, *source, *copy, plan);
}

// Requires an active model, which planFor checks. The tops must not contain one another, or a
// nested component would be copied twice.
DuplicatePlan planDuplicate(AppContext& app, const std::vector<ComponentPtr>& tops, double dx, double dy) {
  DocumentData& doc = *app.document;
  DuplicatePlan plan;
  plan.model = actionsOf(app).activeRelief;
  if (doc.job.doubleSided) plan.other = reliefOfSide(app, 1 - doc.activeSide);
  Relief& model = *plan.model;
  // Components move by whole cells, so the tabs take the rounded offset to stay with them: 5 mm at
  // a cell of 0.3 mm is 16.67, rounded to 17 cells, and the tabs move 5.1 mm.
  plan.cellsX = int32_t(std::round(dx / model.cell));
  plan.cellsY = int32_t(std::round(dy / model.cell));
  Vec2 tabOffset{plan.cellsX * model.cell, plan.cellsY * model.cell};
  // Tabs are stored in top-side coordinates: a move seen on the bottom side is mirrored there.
  if (doc.job.doubleSided && doc.activeSide == 1) {
    // Only the linear part of the transform is used, since an offset has a direction but no
    // position. With a = -1, d = 1 and b = c = 0, (5.1, 5.1) becomes (-5.1, 5.1).
    const Affine2 f = flipTransform(doc);
    tabOffset = {f.a * tabOffset.x + f.c * tabOffset.y, f.b * tabOffset.x + f.d * tabOffset.y};
  }
  plan.tabDx = tabOffset.x;
  plan.tabDy = tabOffset.y;
  plan.nextId = model.nextId;
  plan.otherNextId = plan.other ? plan.other->nextId : 1;
  plan.nextPart = doc.nextPart;
  for (const ComponentPtr& source : tops) {
    ComponentPtr copy = cloneComponent(*source);
    // The copy's grid is made from its children as they are now; the source keeps its own.
    if (hasChildren(*copy)) composeGroup(model, *copy);
    assignIdsFrom(plan.nextId, *copy);
    shiftComponent(*copy, plan.cellsX, plan.cellsY);
    duplicateLinks(app, source, copy, plan);
    plan.inserts.emplace_back(source, copy);
  }
  return plan;
}

// Right after the source in the list that holds it, or at the end of that list.
void insertAfter(Relief& model, const ComponentPtr& source, const ComponentPtr& copy) {
  // No parent means a top-level component. Duplicating B in A, B, C gives A, B, copy, C, so the
  // copy stays in its source's group.
  const ComponentPtr parent = findParent(model, source->id);
  std::vector<ComponentPtr>& list = parent ? parent->children : model.components;
  const auto at = std::find(list.begin(), list.end(), source);
  list.insert(at == list.end() ? list.end() : at + 1, copy);
  model.dirty = true;
}

}  // namespace

namespace {

// Uses the plan up: its tabs are moved out. The undo steps come before the first change, so that
// they hold the state without the copies.
std::vector<ComponentPtr> commitDuplicate(AppContext& app, DuplicatePlan& plan, bool docStepPushed) {
  std::vector<int32_t> topIds;
  for (const auto& insert : plan.inserts) topIds.push_back(insert.first->id);
  DocumentData& doc = *app.document;
  bool paired = docStepPushed;
  // The tabs belong to the document's snapshot: copying them needs a document step too.
  if (!docStepPushed && componentsLinked(app, topIds)) {
    pushDocUndo(doc, "Duplicate");
    paired = true;
  }
  // The flags tell the model step whether a document step goes with it and whether the sources
  // have twins, in which case the other side changes too.
  pushUndo(app, "Duplicate", false, paired, hasOtherSideTwin(app, topIds));
  Relief& model = *plan.model;
  model.nextId = plan.nextId;
  doc.nextPart = plan.nextPart;
  std::vector<ComponentPtr> out;
  for (const auto& [source, copy] : plan.inserts) {
    insertAfter(model, source, copy);
    out.push_back(copy);
  }
  if (plan.other) {
    plan.other->nextId = plan.otherNextId;
    for (const auto& [copy, twinCopy] : plan.twinCopies) {
      // The twin's copy must be in the other model before syncTwin, which is given only the
      // component and has to find its twin there by part number.
      plan.other->components.push_back(twinCopy);
      plan.other->dirty = true;
      syncTwin(app, copy);
    }
  }
  if (!plan.tabs.empty()) {
    for (ModelTab& t : plan.tabs) doc.modelTabs.items.push_back(std::move(t));
    markVectorsChanged(app);
  }
  selectComponentList(app, out);
  markModelChanged(app);
  doc.modified = true;
  return out;
}

// The plan for the top components of the ids; none (no model) when there are none.
DuplicatePlan planFor(AppContext& app, const std::vector<int32_t>& ids, double dx, double dy) {
  if (ids.empty() || !app.document || !actionsOf(app).activeRelief) return {};
  const std::vector<ComponentPtr> tops = topSelectedComponents(app, ids);
  if (tops.empty()) return {};
  return planDuplicate(app, tops, dx, dy);
}

}  // namespace

std::vector<ComponentPtr> duplicateComponents(AppContext& app, const std::vector<int32_t>& ids, double dx, double dy,
                                              bool docStepPushed) {
  DuplicatePlan plan = planFor(app, ids, dx, dy);
  if (!plan.model) return {};
  return commitDuplicate(app, plan, docStepPushed);
}

std::vector<DocObject> duplicateSelection(AppContext& app, double dx, double dy) {
  if (!app.document) return {};
  DocumentData& doc = *app.document;
  // The components are made ready before the vectors go in, so that a failure adds neither.
  DuplicatePlan plan = planFor(app, selectedComponents(app), dx, dy);
  std::vector<DocObject> copies;
  // Cloned before clearSelection below, which would leave nothing to read. The ids are cleared so
  // that a copy does not carry its original's.
  for (const DocObject& o : selectedObjects(doc)) {
    DocObject copy = cloneObject(*o);
    clearObjectIds(*copy);
    transformObject(*copy, translation(dx, dy));
    copies.push_back(std::move(copy));
  }
  if (!copies.empty()) {
    pushDocUndo(doc, "Duplicate");
    clearSelection(doc);
    for (DocObject& c : copies) {
      addObject(doc, c);
      c->selected = true;
    }
    markVectorsChanged(app);
  }
  // When vectors were copied, their document step also covers the tabs, so commitDuplicate is told
  // not to push a second one.
  if (plan.model) commitDuplicate(app, plan, !copies.empty());
  return copies;
}

void groupSelection(AppContext& app) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  const std::vector<DocObject> members = selectedObjects(doc);
  // A single object makes no group, and returning here leaves no empty undo step.
  if (members.size() < 2) return;
  pushDocUndo(doc, "Group");
  groupObjects(doc, members);
  markVectorsChanged(app);
}

void ungroupSelection(AppContext& app) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  // The groups are gathered first, so that a selection without any records no step and the loop
  // below does not depend on the selection while ungrouping changes it.
  std::vector<DocObject> groups;
  for (const DocObject& o : selectedObjects(doc))
    if (o->kind == ObjKind::group) groups.push_back(o);
  if (groups.empty()) return;
  pushDocUndo(doc, "Ungroup");
  for (const DocObject& g : groups) ungroupObject(doc, g);
  markVectorsChanged(app);
}

}  // namespace mirsel
