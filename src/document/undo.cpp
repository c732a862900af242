/*
 * Moves the design between the live document and two stacks of deep copies. A push stores the
 * state before an edit. Undo and redo take the top step, snapshot the live state for the opposite
 * stack, restore the step and then swap its recorded toolpaths. Toolpaths are shared by pointer
 * and matched by identity, so one replaced since then is left alone. Ids come from an atomic
 * counter kept apart from the highest id recorded, since an id can be taken for a step that is not
 * pushed.
 */
#include "document/undo.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "document/toolpathentry.h"

namespace mirsel {

namespace {

std::atomic<int32_t> undoIdCounter{0};
std::atomic<int32_t> highestRecordedId{0};
std::atomic<MovesRewriteGuard> movesRewriteGuard{nullptr};

// The design state without an id; the stacks give it the id they need.
UndoStep snapshot(const DocumentData& doc, const std::string& name) {
  UndoStep s;
  s.name = name;
  s.objects.reserve(doc.objects.size());
  for (const DocObject& o : doc.objects) s.objects.push_back(cloneObject(*o));
  s.layers.reserve(doc.layers.size());
  for (const Layer& l : doc.layers) s.layers.push_back(cloneLayer(*l));
  s.job = doc.job;
  s.activeLayer = doc.activeLayer;
  s.sheets = doc.sheets;
  s.sheetStock = doc.sheetStock;
  s.sheetNotes = doc.sheetNotes;
  s.defaultStock = doc.defaultStock;
  s.activeSheet = doc.activeSheet;
  s.guides = doc.guides;
  s.modelTabs = doc.modelTabs;
  return s;
}

// Where the list holds exactly that toolpath, the recorded place looked at first; -1 when nowhere.
ptrdiff_t placeOf(const std::vector<Toolpath>& list, const Toolpath& tp, size_t hint) {
  // A null pointer must not match an empty slot in the list, so it counts as nowhere.
  if (!tp) return -1;
  if (hint < list.size() && list[hint] == tp) return ptrdiff_t(hint);
  const auto it = std::find(list.begin(), list.end(), tp);
  return it == list.end() ? -1 : it - list.begin();
}

// Puts `before` back (undo) or `after` (redo) where the list still holds the other one; a toolpath
// a calculation or the user replaced or removed since stays as it is.
std::vector<Toolpath> swapToolpaths(DocumentData& doc, const std::vector<ToolpathRecord>& records, bool back) {
  std::vector<Toolpath> placed;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const Toolpath& from = back ? it->after : it->before;
    const Toolpath& to = back ? it->before : it->after;
    const ptrdiff_t at = placeOf(doc.toolpaths, from, it->place);
    // A record is skipped when its expected toolpath has left the list or when there is nothing to
    // put in its place; the other records are still applied.
    if (at < 0 || !to) continue;
    doc.toolpaths[size_t(at)] = to;
    placed.push_back(to);
  }
  return placed;
}

}  // namespace

// The compare-and-swap loop checks the limit before each attempt, so the counter cannot wrap and
// two threads cannot get the same id. A failed exchange reloads cur for the next check.
int32_t nextUndoId() {
  int32_t cur = undoIdCounter.load();
  do {
    if (cur == std::numeric_limits<int32_t>::max()) throw OverflowError("undo step ids exhausted");
  } while (!undoIdCounter.compare_exchange_weak(cur, cur + 1));
  return cur + 1;
}

void noteUndoId(int32_t id) {
  int32_t cur = highestRecordedId.load();
  // Raises the maximum and does not lower it: with 7 recorded, noting 5 changes nothing and noting
  // 9 stores 9. A failed exchange refreshes cur, so the loop also ends when another thread has
  // stored a higher id.
  while (id > cur && !highestRecordedId.compare_exchange_weak(cur, id)) {
  }
}

int32_t highestUndoId() {
  return highestRecordedId.load();
}

UndoStep makeUndoStep(const DocumentData& doc, const std::string& name) {
  // Taken before the copy, so an exhausted counter throws before any cloning is done.
  int32_t id = nextUndoId();
  UndoStep s = snapshot(doc, name);
  s.id = id;
  return s;
}

void pushDocUndo(DocumentData& doc, const std::string& name) {
  UndoStep s = makeUndoStep(doc, name);
  int32_t id = s.id;
  doc.undoStack.push_back(std::move(s));
  noteUndoId(id);
  // A negative limit counts as 0. With a limit of 0 the step just pushed is erased again at once,
  // yet its id stays noted and redo is still emptied.
  if (doc.undoStack.size() > static_cast<size_t>(std::max(doc.undoLimit, 0)))
    doc.undoStack.erase(doc.undoStack.begin());
  doc.redoStack.clear();
}

std::vector<Toolpath> undo(DocumentData& doc) {
  if (doc.undoStack.empty()) return {};
  // Take the id first: if the counter is exhausted nothing has changed yet.
  int32_t otherId = nextUndoId();
  UndoStep s = std::move(doc.undoStack.back());
  doc.undoStack.pop_back();
  // The live state must be captured before restoreUndoStep overwrites it. The redo step keeps the
  // undone step's id and name, and takes the fresh id as its otherId.
  UndoStep r = snapshot(doc, s.name);
  r.id = s.id;
  r.otherId = otherId;
  // Both directions need the same before and after pairs, so the records are copied here while s
  // still holds them for the swap below.
  r.toolpaths = s.toolpaths;
  doc.redoStack.push_back(std::move(r));
  restoreUndoStep(doc, s);
  return swapToolpaths(doc, s.toolpaths, true);
}

// Mirrors undo but draws no new id, so an exhausted counter cannot stop it. The step returns to
// the undo stack under the id it had before.
std::vector<Toolpath> redo(DocumentData& doc) {
  if (doc.redoStack.empty()) return {};
  UndoStep s = std::move(doc.redoStack.back());
  doc.redoStack.pop_back();
  UndoStep r = snapshot(doc, s.name);
  r.id = s.id;
  r.toolpaths = s.toolpaths;
  doc.undoStack.push_back(std::move(r));
  restoreUndoStep(doc, s);
  return swapToolpaths(doc, s.toolpaths, false);
}

void setMovesRewriteGuard(MovesRewriteGuard guard) {
  movesRewriteGuard.store(guard);
}

ToolpathData& changeToolpathUnder(DocumentData& doc, UndoStep* step, size_t place) {
  Toolpath& slot = doc.toolpaths.at(place);
  // If the slot already holds the copy this step made, a second copy would record a half-changed
  // toolpath as the original.
  const bool copied = step && std::any_of(step->toolpaths.begin(), step->toolpaths.end(),
                                          [&](const ToolpathRecord& r) { return r.after == slot; });
  if (!step || copied) {
    // Both cases here change the existing object in place, so a thread still reading its moves has
    // to finish first. The copying path below leaves the old object untouched and needs no guard.
    if (const MovesRewriteGuard guard = movesRewriteGuard.load()) guard(*slot);
    return *slot;
  }
  auto copy = std::make_shared<ToolpathData>();
  copyToolpath(*copy, *slot);
  // Recorded before the slot is reassigned, because the slot still points at the original that
  // undo must put back.
  step->toolpaths.push_back({place, slot, copy});
  slot = std::move(copy);
  return *slot;
}

void restoreUndoStep(DocumentData& doc, const UndoStep& s) {
  // Sheet notes are not undone, but they follow the sheets when sheets come back or go away.
  if (s.sheets.size() != doc.sheets.size()) doc.sheetNotes = s.sheetNotes;
  doc.job = s.job;
  doc.activeLayer = s.activeLayer;
  doc.sheets = s.sheets;
  doc.sheetStock = s.sheetStock;
  doc.defaultStock = s.defaultStock;
  // Keeps the index inside the restored list: 4 with three sheets becomes 2, and with no sheets it
  // becomes 0.
  doc.activeSheet = std::clamp(s.activeSheet, 0, std::max(0, static_cast<int32_t>(doc.sheets.size()) - 1));
  doc.guides = s.guides;
  doc.modelTabs = s.modelTabs;
  applyActiveSheet(doc);
  doc.objects.clear();
  // Cloned again instead of shared, so later edits to the document cannot alter the step.
  for (const DocObject& o : s.objects) doc.objects.push_back(cloneObject(*o));
  doc.layers.clear();
  for (const Layer& l : s.layers) doc.layers.push_back(cloneLayer(*l));
  doc.modified = true;
}

void dropUndo(DocumentData& doc) {
  if (!doc.undoStack.empty()) doc.undoStack.pop_back();
}

void clearUndo(DocumentData& doc) {
  doc.undoStack.clear();
  doc.redoStack.clear();
}

void clearRedo(DocumentData& doc) {
  doc.redoStack.clear();
}

bool canUndo(const DocumentData& doc) {
  return !doc.undoStack.empty();
}

bool canRedo(const DocumentData& doc) {
  return !doc.redoStack.empty();
}

// The first id issued is 1, so -1 sorts below every real step when two histories are compared.
int32_t undoTopId(const DocumentData& doc) {
  return doc.undoStack.empty() ? -1 : doc.undoStack.back().id;
}

std::string undoTopName(const DocumentData& doc) {
  return doc.undoStack.empty() ? "" : doc.undoStack.back().name;
}

int32_t redoTopId(const DocumentData& doc) {
  return doc.redoStack.empty() ? -1 : doc.redoStack.back().id;
}

int32_t redoTopOtherId(const DocumentData& doc) {
  return doc.redoStack.empty() ? -1 : doc.redoStack.back().otherId;
}

std::string redoTopName(const DocumentData& doc) {
  return doc.redoStack.empty() ? "" : doc.redoStack.back().name;
}

}  // namespace mirsel
