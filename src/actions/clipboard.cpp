/*
 * Copies, cuts, deletes and pastes vectors and relief components through one process-wide
 * in-memory clipboard. Copying stores clones together with the source lattice, job and side, so
 * that a paste can work out where everything lands in a relief with another origin or cell size. A
 * paste runs in two stages: components, twins and tabs are first cloned, renumbered and placed on
 * the side, then committed after the undo steps are pushed. A failure in the first stage therefore
 * leaves the models and the document's contents as they were. Deleting and pasting both types
 * pushes the document step first, and the component step is marked as paired with it.
 */
#include "actions/clipboard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/sourceids.h"
#include "base/errors.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/vec.h"
#include "platform/window.h"
#include "relief/resample.h"
#include "relief/transform.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

// One instance for the process, made on the first call. Only this file gets the mutable reference;
// clipboardContent hands it out as const.
ClipboardContent& clipboard() {
  static ClipboardContent content;
  return content;
}

// Half away from zero, as cell positions are rounded everywhere.
int32_t roundCell(double v) { return int32_t(std::round(v)); }

// Parents come before their children, so preparePaste numbers the parts in that order.
void collectTree(const ComponentPtr& c, std::vector<ComponentPtr>& out) {
  out.push_back(c);
  for (const ComponentPtr& ch : c->children) collectTree(ch, out);
}

bool layerExists(const DocumentData& doc, int32_t id) {
  return std::any_of(doc.layers.begin(), doc.layers.end(), [&](const Layer& l) { return l && l->id == id; });
}

// Where the clipboard's lattice lands in the current one, and by how much its cells grow.
struct PasteState {
  // dx and dy are the paste offset; the src values describe the lattice copied from, and ox, oy
  // and cell the one pasted into.
  double dx = 0, dy = 0;
  double srcOx = 0, srcOy = 0, srcCell = 1;
  double ox = 0, oy = 0, cell = 1;
  // Source cell size divided by target cell size: a grid copied at 0.2 and pasted into cells of
  // 0.1 has scale 2.
  double scale = 1;
  bool rescale = false;
  // Borrowed; the document must outlive the placing.
  const DocumentData* doc = nullptr;
};

}  // namespace

const ClipboardContent& clipboardContent() { return clipboard(); }

// Twins and tabs are not asked about, since copySelection stores them only along with a component.
bool clipboardHasContent() { return !clipboard().vectors.empty() || !clipboard().components.empty(); }

// Clears the whole subtree, so that a pasted clone does not carry the ids of the objects it was
// copied from. Null children are skipped.
void clearObjectIds(DocObjectData& obj) {
  obj.id = 0;
  for (const DocObject& ch : obj.children)
    if (ch) clearObjectIds(*ch);
}

bool pasteAvailable(const AppContext& app) {
  // The actions' record is made on first use; a context that has none has nothing pasteable.
  return clipboardHasContent() || (app.actions && app.actions->systemClipboardPasteable);
}

// ---- Copy ----

namespace {

// The twins and model tabs of a copied component and of everything below it.
void collectTwinsAndTabs(AppContext& app, const Relief& model, const ComponentPtr& top, ClipboardContent& out) {
  const std::vector<ModelTab>& tabs = app.document->modelTabs.items;
  // Descendants are included because a child inside a copied group can have a twin and tabs of its
  // own.
  for (int32_t id : expandIds(model, {top->id})) {
    const ComponentPtr c = findComponent(model, id);
    if (!c) continue;
    const TwinPair pair = otherSideTwin(app, c);
    if (pair.twin) out.twins.push_back(cloneComponent(*pair.twin));
    // Part 0 means the component has no part number, so no tab can refer to it.
    if (c->part == 0) continue;
    for (const ModelTab& t : tabs)
      if (t.part == c->part) out.tabs.push_back(t);
  }
}

}  // namespace

void copySelection(AppContext& app) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  const std::vector<ComponentPtr> tops = topSelectedComponents(app, selectedComponents(app));
  // With nothing selected the previous clipboard content stays as it is.
  if (tops.empty() && !anySelected(doc)) return;
  ClipboardContent& cb = clipboard();
  cb.vectors.clear();
  for (const DocObject& o : selectedObjects(doc)) cb.vectors.push_back(cloneObject(*o));
  cb.components.clear();
  cb.twins.clear();
  cb.tabs.clear();
  // Job and side are kept because tab positions and twins depend on how the job was flipped when
  // they were copied.
  cb.job = doc.job;
  cb.side = doc.activeSide;
  const ReliefPtr model = actionsOf(app).activeRelief;
  if (!tops.empty() && model) {
    cb.originX = model->ox;
    cb.originY = model->oy;
    cb.cellSize = model->cell;
    for (const ComponentPtr& c : tops) {
      // The copy carries its group's grid as the children make it now.
      if (hasChildren(*c)) composeGroup(*model, *c);
      cb.components.push_back(cloneComponent(*c));
      collectTwinsAndTabs(app, *model, c, cb);
    }
  }
  // From here on pasteAvailable answers from this copy alone, not from what the system clipboard
  // held before.
  if (app.window) clearClipboard(*app.window);
  actionsOf(app).systemClipboardPasteable = false;
}

// ---- Delete and Cut ----

void deleteComponents(AppContext& app, bool docStepPushed) {
  if (!app.document) return;
  ActionsState& a = actionsOf(app);
  const std::vector<int32_t> ids = selectedComponents(app);
  if (ids.empty() || !a.activeRelief) return;
  // True when a document step goes with the component step; a caller that has already pushed one
  // passes docStepPushed, so no second one is made here.
  bool paired = docStepPushed;
  // The tabs belong to the document's snapshot, so removing them needs a document step too.
  if (!docStepPushed && componentsLinked(app, ids)) {
    pushDocUndo(*app.document, "Delete component");
    paired = true;
  }
  pushUndo(app, "Delete component", false, paired, hasOtherSideTwin(app, ids));
  // Twins and linked vectors are handled by id, so this runs while the components are still in the
  // model, and after the undo step.
  transformOtherSideTwins(app, ids, "delete", 0, 1, 1);
  transformLinkedVectors(app, ids, "delete", 0, 1, 1, 0, 0, 0, 0);
  Relief& model = *a.activeRelief;
  for (int32_t id : ids) {
    const ComponentPtr c = findComponent(model, id);
    // An id may no longer be found, for instance when its parent came earlier in the list and was
    // removed with its children.
    if (c) removeComponent(model, c);
  }
  a.selectedComponentIds.clear();
  a.activeComponentId = 0;
  markModelChanged(app);
  app.document->modified = true;
}

void deleteSelection(AppContext& app) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  // The Cut by Vectors form picks vectors to cut the selected components with: Delete there means
  // the vectors.
  const bool components = !selectedComponents(app).empty() && app.formKind != FormKind::compCut;
  const bool vectors = anySelected(doc);
  if (!components && !vectors) return;
  if (vectors) {
    pushDocUndo(doc, "Delete");
    deleteSelected(doc);
    markVectorsChanged(app);
  }
  // Passing vectors tells deleteComponents whether the document step above exists, so the two
  // steps are paired.
  if (components) deleteComponents(app, vectors);
}

void cutSelection(AppContext& app) {
  copySelection(app);
  deleteSelection(app);
}

// ---- Paste ----

Bounds clipboardBounds() {
  const ClipboardContent& cb = clipboard();
  Bounds b = objectsBounds(cb.vectors);
  for (const ComponentPtr& c : cb.components) {
    // A component without a grid has no extent and adds nothing. With origin 0, cell size 0.5,
    // cellX 10 and a grid 20 cells wide, the span in x is 5 to 15.
    if (!c->field) continue;
    const Vec2 lo{cb.originX + cb.cellSize * c->cellX, cb.originY + cb.cellSize * c->cellY};
    extend(b, lo);
    extend(b, {lo.x + cb.cellSize * c->field->w, lo.y + cb.cellSize * c->field->h});
  }
  return b;
}

void assignIdsFrom(int32_t& next, Component& component) {
  // Checked before each increment, so the counter cannot overflow and the largest value is never
  // given out. From next = 7, a group with two children gets 7, 8 and 9 and leaves next at 10.
  if (next == std::numeric_limits<int32_t>::max()) throw OverflowError("the model has run out of component ids");
  component.id = next++;
  for (const ComponentPtr& ch : component.children) assignIdsFrom(next, *ch);
}

// Draws directly from the relief's counter, so ids used before a failure stay used; preparePaste
// avoids this by passing its own counter.
void assignFreshIds(Relief& relief, Component& component) { assignIdsFrom(relief.nextId, component); }

void selectComponentList(AppContext& app, const std::vector<ComponentPtr>& list) {
  ActionsState& a = actionsOf(app);
  a.selectedComponentIds.clear();
  for (const ComponentPtr& c : list) a.selectedComponentIds.push_back(c->id);
  // The last component of the list becomes the active one; an empty list leaves none active,
  // written as 0.
  a.activeComponentId = list.empty() ? 0 : list.back()->id;
}

namespace {

// The same place relative to the job as where the component was copied, shifted by the offset.
void placePasted(Component& c, const PasteState& s) {
  // The lower corner in job units, from the source lattice plus the offset. With source origin 0,
  // cell 0.2, cellX 10 and dx 3 the corner is 5, which is cell 50 in a target lattice with origin
  // 0 and cell 0.1.
  const double cornerX = s.dx + s.srcOx + s.srcCell * c.cellX;
  const double cornerY = s.dy + s.srcOy + s.srcCell * c.cellY;
  if (c.field && !hasChildren(c)) {
    moveToLattice(c, cornerX, cornerY, s.ox, s.oy, s.cell);
  } else {
    if (c.field) {
      // A group's composed grid is resampled only when the cell sizes really differ; otherwise its
      // values are kept and just the placement changes.
      if (s.rescale) {
        MaskedGrid r = resizeGrid(*c.field, c.mask, s.scale, s.scale, 1);
        c.field = std::make_shared<HeightGrid>(std::move(r.grid));
        c.mask = std::move(r.mask);
      }
      c.field->cell = s.cell;
      c.field->ox = cornerX;
      c.field->oy = cornerY;
    }
    c.cellX = roundCell((cornerX - s.ox) / s.cell);
    c.cellY = roundCell((cornerY - s.oy) / s.cell);
  }
  // Reads the final cell position, so it has to follow both branches above.
  c.composedX = c.cellX;
  c.composedY = c.cellY;
  // The copied layer may have been deleted since, or belong to another document; the active layer
  // then takes the component.
  if (!layerExists(*s.doc, c.layerId)) c.layerId = s.doc->activeLayer;
  // Components store the sheet as activeSheet + 1, whereas the tabs in preparePaste take
  // activeSheet itself.
  c.sheet = s.doc->activeSheet + 1;
  // Each child works out its corner from its own cell, not from its parent's, so the offset is
  // applied once per component.
  for (const ComponentPtr& ch : c.children) placePasted(*ch, s);
}

// Everything a paste of components adds, made before any of it is added.
struct PreparedPaste {
  std::vector<ComponentPtr> tops;
  std::vector<ComponentPtr> twins;  // each after its partner in tops' trees
  // Parallel to twins: partners[i] is the pasted component that twins[i] belongs to.
  std::vector<ComponentPtr> partners;
  std::vector<ModelTab> tabs;
  // Counters after all numbering, written back to the reliefs and the document by
  // commitComponents.
  int32_t nextId = 1, otherNextId = 1, nextPart = 0;
};

PreparedPaste preparePaste(AppContext& app, const ClipboardContent& cb, double dx, double dy, const Relief& model,
                           const ReliefPtr& other, bool twoSided) {
  DocumentData& doc = *app.document;
  PasteState s;
  s.dx = dx;
  s.dy = dy;
  s.srcOx = cb.originX;
  s.srcOy = cb.originY;
  s.srcCell = cb.cellSize;
  s.ox = model.ox;
  s.oy = model.oy;
  s.cell = model.cell;
  s.scale = cb.cellSize / model.cell;
  // The tolerance keeps rounding noise in the division from causing a needless resample.
  s.rescale = std::fabs(s.scale - 1) > 1e-6;
  s.doc = &doc;
  PreparedPaste p;
  p.nextId = model.nextId;
  p.otherNextId = other ? other->nextId : 1;
  p.nextPart = doc.nextPart;
  // From part numbers at copy time to the new ones; the tabs are re-pointed through it below.
  std::map<int32_t, int32_t> renumber;
  for (const ComponentPtr& source : cb.components) {
    ComponentPtr copy = cloneComponent(*source);
    // Ids drawn from counters of our own, so that a failure half-way leaves the models' untouched.
    assignIdsFrom(p.nextId, *copy);
    placePasted(*copy, s);
    std::vector<ComponentPtr> tree;
    collectTree(copy, tree);
    for (const ComponentPtr& c : tree) {
      const int32_t old = c->part;
      c->part = 0;
      if (old == 0) continue;
      // Every paste gets new part numbers, so tabs and twins of the copy stay apart from those of
      // the source. With nextPart 5, copied parts 2 and 3 become 5 and 6.
      c->part = p.nextPart++;
      renumber[old] = c->part;
      if (!twoSided) continue;
      // The twin is looked up by the old part number, the only link between the two clones on the
      // clipboard.
      const auto twin = std::find_if(cb.twins.begin(), cb.twins.end(), [&](const ComponentPtr& t) { return t->part == old; });
      if (twin == cb.twins.end()) continue;
      ComponentPtr t = cloneComponent(**twin);
      assignIdsFrom(p.otherNextId, *t);
      placePasted(*t, s);
      // Flipping about one axis instead of the other differs by a half turn, which is a mirror in
      // X and in Y together.
      if (cb.job.flipHorizontal != doc.job.flipHorizontal) {
        mirrorComponentX(*t);
        mirrorComponentY(*t);
      }
      t->part = c->part;
      p.twins.push_back(t);
      p.partners.push_back(c);
    }
    p.tops.push_back(copy);
  }
  // A throwaway document carrying just the copied job, so that flipTransform yields the flip valid
  // at copy time.
  DocumentData clipDoc;
  clipDoc.job = cb.job;
  const Affine2 clipFlip = flipTransform(clipDoc);
  const Affine2 docFlip = flipTransform(doc);
  for (const ModelTab& source : cb.tabs) {
    const auto to = renumber.find(source.part);
    if (to == renumber.end()) continue;
    ModelTab t = source;
    t.part = to->second;
    t.sheet = doc.activeSheet;
    Vec2 pos{t.x, t.y}, dir{t.dx, t.dy};
    // Tabs are stored in top-side coordinates: seen as they were when copied, moved, and stored back.
    if (cb.side == 1) {
      pos = applyAffine(clipFlip, pos);
      // A direction takes only the linear part, without the translation. With a = -1, d = 1 and b
      // = c = 0, (1, 0) becomes (-1, 0).
      dir = {clipFlip.a * dir.x + clipFlip.c * dir.y, clipFlip.b * dir.x + clipFlip.d * dir.y};
    }
    pos = {pos.x + dx, pos.y + dy};
    // The offset was added as seen on the active side, so the flip comes after it. The same
    // transform serves to view and to store, which relies on it being its own inverse.
    if (doc.activeSide == 1) {
      pos = applyAffine(docFlip, pos);
      dir = {docFlip.a * dir.x + docFlip.c * dir.y, docFlip.b * dir.x + docFlip.d * dir.y};
    }
    t.x = pos.x;
    t.y = pos.y;
    t.dx = dir.x;
    t.dy = dir.y;
    p.tabs.push_back(t);
  }
  return p;
}

}  // namespace

namespace {

// A paste of components made ready: nothing of it is in the models or the document yet.
struct PendingPaste {
  // A null model means there is nothing to commit; other is set only for a two-sided paste.
  ReliefPtr model, other;
  bool twoSided = false;
  bool hasTabs = false;
  PreparedPaste prepared;
};

// Copies, renumbers and places every clipboard component and twin; may raise (a resample past the
// grid limits), in which case nothing has changed.
PendingPaste prepareComponents(AppContext& app, const ClipboardContent& cb, double dx, double dy) {
  PendingPaste pending;
  if (cb.components.empty() || !app.document) return pending;
  // Comes before activeRelief is read, so that the paste is placed on the lattice as it stands
  // after the sync.
  syncReliefToStock(app);
  pending.model = actionsOf(app).activeRelief;
  if (!pending.model) return pending;
  const DocumentData& doc = *app.document;
  pending.twoSided = doc.job.doubleSided && !cb.twins.empty();
  if (pending.twoSided) pending.other = reliefOfSide(app, 1 - doc.activeSide);
  // Without a relief on the other side the paste goes on one-sided and the twins are left out.
  pending.twoSided = pending.twoSided && pending.other;
  pending.hasTabs = !cb.tabs.empty();
  pending.prepared = preparePaste(app, cb, dx, dy, *pending.model, pending.other, pending.twoSided);
  return pending;
}

std::vector<ComponentPtr> commitComponents(AppContext& app, PendingPaste& pending, bool docStepPushed) {
  if (!pending.model) return {};
  DocumentData& doc = *app.document;
  PreparedPaste& p = pending.prepared;
  bool paired = docStepPushed;
  // The tabs belong to the document's snapshot: pasting them needs a document step too.
  if (!docStepPushed && pending.hasTabs) {
    pushDocUndo(doc, "Paste");
    paired = true;
  }
  // Both undo steps are pushed before the first change, so that they record the state without the
  // paste.
  pushUndo(app, "Paste", false, paired, pending.twoSided);
  Relief& model = *pending.model;
  // The counters were read in prepareComponents; no ids or parts may be drawn from these reliefs
  // or the document in between, or numbers would be repeated.
  model.nextId = p.nextId;
  doc.nextPart = p.nextPart;
  for (const ComponentPtr& c : p.tops) model.components.push_back(c);
  model.dirty = true;
  if (pending.other) {
    pending.other->nextId = p.otherNextId;
    for (size_t i = 0; i < p.twins.size(); ++i) {
      pending.other->components.push_back(p.twins[i]);
      pending.other->dirty = true;
      // Called once the twin is in the other relief and its partner is already in this one.
      syncTwin(app, p.partners[i]);
    }
  }
  // The tabs are moved out, so a PendingPaste can be committed only once.
  for (ModelTab& t : p.tabs) doc.modelTabs.items.push_back(std::move(t));
  selectComponentList(app, p.tops);
  markModelChanged(app);
  doc.modified = true;
  return p.tops;
}

}  // namespace

std::vector<ComponentPtr> pasteComponents(AppContext& app, double dx, double dy, bool docStepPushed) {
  PendingPaste pending = prepareComponents(app, clipboard(), dx, dy);
  return commitComponents(app, pending, docStepPushed);
}

void pasteWithOffset(AppContext& app, double dx, double dy) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  const ClipboardContent cb = clipboard();
  // The components are made ready first: a failure there must leave the vectors out too.
  PendingPaste pending = prepareComponents(app, cb, dx, dy);
  std::vector<DocObject> copies;
  for (const DocObject& o : cb.vectors) {
    DocObject copy = cloneObject(*o);
    // Ids are cleared before addObject sees the clone, and the clipboard's own object stays
    // untouched for the next paste.
    clearObjectIds(*copy);
    if (dx != 0 || dy != 0) transformObject(*copy, translation(dx, dy));
    copies.push_back(std::move(copy));
  }
  if (!copies.empty()) {
    pushDocUndo(doc, "Paste");
    clearSelection(doc);
    for (DocObject& c : copies) {
      addObject(doc, c);
      c->selected = true;
    }
  }
  if (!cb.components.empty()) {
    // Skipped when vectors were pasted: the old selection is already cleared, and clearing again
    // would deselect the new copies.
    if (copies.empty()) clearSelection(doc);
    commitComponents(app, pending, !copies.empty());
  } else if (!copies.empty()) {
    // A paste of vectors alone also drops the component selection, so only the new copies remain
    // selected.
    ActionsState& a = actionsOf(app);
    a.selectedComponentIds.clear();
    a.activeComponentId = 0;
  }
  markVectorsChanged(app);
}

void pasteInternalClipboard(AppContext& app, double x, double y, bool atPoint) {
  double dx = 0, dy = 0;
  if (atPoint) {
    const Bounds b = clipboardBounds();
    // Shifts the centre of the content to the point: bounds from 10 to 30 in x and a target of 50
    // give dx = 30. Empty bounds have no centre, so the offset stays 0.
    if (!isEmpty(b)) {
      dx = x - 0.5 * (b.minX + b.maxX);
      dy = y - 0.5 * (b.minY + b.maxY);
    }
  }
  pasteWithOffset(app, dx, dy);
}

}  // namespace mirsel
