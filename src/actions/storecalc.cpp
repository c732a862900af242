// Storing calculated toolpaths in place of the old ones.
#include "actions/storecalc.h"

#include <algorithm>

#include "actions/actions_internal.h"
#include "actions/actionsstate.h"
#include "actions/finishops.h"
#include "actions/lifecycle.h"
#include "actions/spoilboard.h"
#include "actions/stalecheck.h"
#include "actions/stockbefore.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "state/appcontext.h"

namespace mirsel {

const std::array<std::array<float, 3>, 8> toolpathPalette = {{
    {0.2f, 0.55f, 0.95f},
    {0.95f, 0.45f, 0.15f},
    {0.25f, 0.7f, 0.35f},
    {0.8f, 0.25f, 0.7f},
    {0.9f, 0.75f, 0.1f},
    {0.15f, 0.7f, 0.75f},
    {0.85f, 0.3f, 0.3f},
    {0.45f, 0.4f, 0.85f},
}};

namespace {

// Wraps around the palette: a count of 8 gives the first colour again.
std::array<float, 3> paletteColor(size_t count) {
  return toolpathPalette[count % toolpathPalette.size()];
}

// Missing or non-object params become an empty object, so callers can assign keys at once.
// Existing params are changed in place, which any other holder of the same object sees too.
Json& paramsOf(ToolpathData& tp) {
  if (!tp.params || !tp.params->is_object()) tp.params = std::make_shared<Json>(Json::object());
  return *tp.params;
}

bool hasKey(const ToolpathData& tp, const char* key) {
  return tp.params && tp.params->is_object() && tp.params->contains(key);
}

void markChanged(AppContext& app) {
  app.document->modified = true;
  markVectorsChanged(app);
}

// A single toolpath needs no calcGroup, since toolpathGroup falls back to its editGroup or its own
// id.
void setCalcGroup(const std::vector<Toolpath>& toolpaths, int32_t id) {
  if (toolpaths.size() < 2) return;
  for (const Toolpath& tp : toolpaths) paramsOf(*tp)["calcGroup"] = id;
}

// The new toolpath takes the old one's identity in the list and on the screen.
void takeIdentity(ToolpathData& to, const ToolpathData& from) {
  // Only place and appearance are taken over; name, moves and params stay those of the new
  // calculation.
  to.id = from.id;
  to.color = from.color;
  to.colorSet = from.colorSet;
  to.visible = from.visible;
  to.enabled = from.enabled;
  to.side = from.side;
  to.sheet = from.sheet;
}

ptrdiff_t indexOfId(const std::vector<Toolpath>& list, int32_t id) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->id == id) return static_cast<ptrdiff_t>(i);
  return -1;
}

// A member of a group that still makes as many toolpaths: only that member is replaced, by the
// new toolpath at its calculation index, else the last one of its name.
bool replaceGroupMember(AppContext& app, const std::vector<Toolpath>& toolpaths, ptrdiff_t at) {
  std::vector<Toolpath>& list = app.document->toolpaths;
  const ToolpathData& old = *list[static_cast<size_t>(at)];
  Toolpath pick;
  if (old.params && old.params->is_object()) {
    auto it = old.params->find("calcIndex");
    if (it != old.params->end() && it->is_number_integer()) {
      // The stored index is checked against the new results: with three of them 0 to 2 picks one,
      // while 3 or -1 falls through to the search by name.
      const int64_t k = it->get<int64_t>();
      if (k >= 0 && k < static_cast<int64_t>(toolpaths.size())) pick = toolpaths[static_cast<size_t>(k)];
    }
  }
  if (!pick)
    for (const Toolpath& tp : toolpaths)
      if (tp->name == old.name) pick = tp;
  // Nothing has been changed up to here, so the caller can still fall back to replaceSingle.
  if (!pick) return false;
  takeIdentity(*pick, old);
  // The other members stay in the document with their old group ids, so the replacement must carry
  // the same ones, even over values of its own.
  if (old.params && old.params->is_object())
    for (const char* key : {"calcGroup", "editGroup"})
      if (old.params->contains(key)) paramsOf(*pick)[key] = (*old.params)[key];
  // The list may have held the last reference to the old toolpath, so old must not be read after
  // this.
  list[static_cast<size_t>(at)] = pick;
  markChanged(app);
  return true;
}

// The first new toolpath takes the old one's place; the others follow it with new ids.
void replaceSingle(AppContext& app, const std::vector<Toolpath>& toolpaths, ptrdiff_t at) {
  DocumentData& doc = *app.document;
  // Holds its own reference, because the slot is overwritten and the list grows while old is still
  // being read.
  const Toolpath old = doc.toolpaths[static_cast<size_t>(at)];
  ToolpathData& first = *toolpaths[0];
  takeIdentity(first, *old);
  // Here the group keys the new toolpath already has win, unlike in replaceGroupMember.
  if (old->params && old->params->is_object() && first.params)
    for (const char* key : {"calcGroup", "editGroup"})
      if (old->params->contains(key) && !hasKey(first, key)) paramsOf(first)[key] = (*old->params)[key];
  doc.toolpaths[static_cast<size_t>(at)] = toolpaths[0];
  for (size_t i = 1; i < toolpaths.size(); ++i) {
    ToolpathData& tp = *toolpaths[i];
    tp.sheet = old->sheet;
    tp.side = old->side;
    tp.id = newId(doc);
    tp.color = paletteColor(doc.toolpaths.size());
    // Keeps the calculation's order: with at 4, the second and third results land at 5 and 6.
    doc.toolpaths.insert(doc.toolpaths.begin() + at + static_cast<ptrdiff_t>(i), toolpaths[i]);
  }
  markChanged(app);
  // With two or more results this overwrites the first one's calcGroup, so the whole set shares
  // its id.
  setCalcGroup(toolpaths, first.id);
}

void appendNew(AppContext& app, const std::vector<Toolpath>& toolpaths, int32_t editGroup) {
  DocumentData& doc = *app.document;
  for (size_t i = 0; i < toolpaths.size(); ++i) {
    ToolpathData& tp = *toolpaths[i];
    // An edited toolpath that is gone from the list passes its id to the first result.
    // placeCalcToolpaths gets here only when no toolpath has that id, so it cannot occur twice.
    tp.id = (editGroup != 0 && i == 0) ? editGroup : newId(doc);
    tp.side = doc.activeSide;
    tp.sheet = doc.activeSheet;
    if (editGroup != 0) paramsOf(tp)["editGroup"] = editGroup;
    tp.color = paletteColor(doc.toolpaths.size());
    doc.toolpaths.push_back(toolpaths[i]);
  }
}

}  // namespace

std::vector<Toolpath> toolpathsOfGroup(const AppContext& app, int32_t id) {
  const std::vector<Toolpath>& list = app.document->toolpaths;
  const ptrdiff_t at = indexOfId(list, id);
  if (at < 0) return {};
  const Toolpath& self = list[static_cast<size_t>(at)];
  // The id may be that of any member, so its group number is looked up first and the members are
  // collected by that.
  const int32_t group = toolpathGroup(*self);
  std::vector<Toolpath> out;
  for (const Toolpath& tp : list)
    if (tp == self || toolpathGroup(*tp) == group) out.push_back(tp);
  return out;
}

// Pairs new toolpaths with old ones, builds the new list beside the document's and swaps it in at
// the end. With old A, B and new B, C, the new B keeps B's id by name and C takes A's by order.
void replaceToolpathGroup(AppContext& app, const std::vector<Toolpath>& oldOnes, const std::vector<Toolpath>& newOnes,
                          int32_t sheet, int32_t side, bool keepVisibility) {
  DocumentData& doc = *app.document;
  ActionsState& st = actionsOf(app);
  // Match by name first, then the rest by order.
  std::vector<ptrdiff_t> match(newOnes.size(), -1);
  // Each old toolpath is given away once, so two results of the same name cannot end up with one
  // id.
  std::vector<bool> taken(oldOnes.size(), false);
  for (size_t i = 0; i < newOnes.size(); ++i)
    for (size_t k = 0; k < oldOnes.size(); ++k)
      if (!taken[k] && oldOnes[k]->name == newOnes[i]->name) {
        match[i] = static_cast<ptrdiff_t>(k);
        taken[k] = true;
        break;
      }
  // Waits until every name has been tried, so a renamed result cannot take the id of an old
  // toolpath that another result matches by name.
  for (size_t i = 0; i < newOnes.size(); ++i) {
    if (match[i] >= 0) continue;
    for (size_t k = 0; k < oldOnes.size(); ++k)
      if (!taken[k]) {
        match[i] = static_cast<ptrdiff_t>(k);
        taken[k] = true;
        break;
      }
  }
  // The kept toolpaths, and where the group stood among them.
  const auto isOld = [&](const Toolpath& tp) { return std::find(oldOnes.begin(), oldOnes.end(), tp) != oldOnes.end(); };
  std::vector<Toolpath> kept;
  ptrdiff_t insertAt = -1;
  for (const Toolpath& tp : doc.toolpaths) {
    if (!isOld(tp)) {
      kept.push_back(tp);
      continue;
    }
    // An index into kept, not into the document's list: for X, A, Y, B with the group A, B it is
    // 1, giving X, the new toolpaths, then Y.
    if (insertAt < 0) insertAt = static_cast<ptrdiff_t>(kept.size());
  }
  // None of the old toolpaths was in the list, so the new ones go to the end.
  if (insertAt < 0) insertAt = static_cast<ptrdiff_t>(kept.size());
  // Taken once, so all unmatched results share one colour.
  const std::array<float, 3> freshColor = paletteColor(doc.toolpaths.size());
  for (size_t i = 0; i < newOnes.size(); ++i) {
    ToolpathData& tp = *newOnes[i];
    tp.side = side;
    tp.sheet = sheet;
    if (match[i] >= 0) {
      const ToolpathData& old = *oldOnes[static_cast<size_t>(match[i])];
      tp.id = old.id;
      tp.color = old.color;
      tp.colorSet = old.colorSet;
      if (keepVisibility) {
        tp.visible = old.visible;
        tp.enabled = old.enabled;
      }
    } else {
      tp.id = newId(doc);
      tp.color = freshColor;
    }
    kept.insert(kept.begin() + insertAt + static_cast<ptrdiff_t>(i), newOnes[i]);
  }
  const int32_t firstId = newOnes.empty() ? 0 : newOnes[0]->id;
  // Ids left over are recorded so that a later result of the batch aimed at one of them is dropped
  // by placeCalcToolpaths. If the current toolpath is among them, the first new one takes over.
  for (size_t k = 0; k < oldOnes.size(); ++k) {
    if (taken[k]) continue;
    st.removedToolpathIds.push_back(oldOnes[k]->id);
    if (st.currentToolpathId == oldOnes[k]->id) st.currentToolpathId = firstId;
  }
  // The first result may have paired with a member other than the one that named the group, so
  // every result gets the group id anew.
  for (const Toolpath& tp : newOnes) paramsOf(*tp)["editGroup"] = firstId;
  setCalcGroup(newOnes, firstId);
  doc.toolpaths = std::move(kept);
  markChanged(app);
}

// Tries the toolpath being recalculated, then the edited group, then the end of the list. On false
// the document is unchanged.
bool placeCalcToolpaths(AppContext& app, const CalcBatchEntry& entry, const std::vector<Toolpath>& toolpaths) {
  DocumentData& doc = *app.document;
  ActionsState& st = actionsOf(app);
  const size_t n = toolpaths.size();
  if (n == 0) return false;
  const int32_t g = entry.toolpathId;
  if (g != 0) {
    const std::vector<Toolpath> old = toolpathsOfGroup(app, g);
    // Replaced by an earlier result of the same batch: this one is dropped.
    if (old.empty() && std::find(st.removedToolpathIds.begin(), st.removedToolpathIds.end(), g) !=
                           st.removedToolpathIds.end())
      return false;
    // With a different count the members no longer correspond one to one, so the whole group is
    // replaced, on its own sheet and side.
    if (!old.empty() && old.size() != n) {
      replaceToolpathGroup(app, old, toolpaths, old[0]->sheet, old[0]->side, true);
      return true;
    }
    const ptrdiff_t at = indexOfId(doc.toolpaths, g);
    // With the count unchanged, only the requested member is replaced and its siblings keep their
    // earlier results.
    if (n >= 2 && at >= 0 && replaceGroupMember(app, toolpaths, at)) return true;
    if (at >= 0) {
      replaceSingle(app, toolpaths, at);
      return true;
    }
  }
  // A target that is missing but was not recorded as removed also comes here, so its result is
  // still stored.
  const int32_t e = entry.operation.editGroup;
  if (e != 0) {
    const std::vector<Toolpath> old = toolpathsOfGroup(app, e);
    if (!old.empty()) {
      replaceToolpathGroup(app, old, toolpaths, doc.activeSheet, doc.activeSide, false);
      return true;
    }
  }
  appendNew(app, toolpaths, e);
  markChanged(app);
  // Needs the ids appendNew has just given out.
  setCalcGroup(toolpaths, toolpaths[0]->id);
  return true;
}

bool storeCalcResult(AppContext& app, const CalcBatchEntry& entry, const std::vector<Toolpath>& toolpaths) {
  if (toolpaths.empty()) return false;
  stampOperationToolpaths(app, toolpaths, entry.kind, entry.operation);
  for (const Toolpath& tp : toolpaths) {
    // Set before the fingerprint below, which takes it as input.
    tp->stockStamp = projectedOrRested(*tp) ? entry.stockStamp : 0;
    tp->stale = false;
  }
  // A dropped result ends here, before toolpaths outside the document could enter the spoilboard
  // list.
  if (!placeCalcToolpaths(app, entry, toolpaths)) return false;
  ActionsState& st = actionsOf(app);
  // The fingerprint is taken once the toolpaths are in the document: the stamp of the earlier
  // toolpaths depends on their place.
  for (const Toolpath& tp : toolpaths) {
    // A 3D toolpath on another sheet than the active one gets 0, which computeSourceHash never
    // returns, so it cannot pass for a real fingerprint.
    const bool otherSheetModel = actions_detail::is3dOpKind(tp->opKind) && tp->sheet != app.document->activeSheet;
    tp->sourceHash = otherSheetModel ? 0 : computeSourceHash(app, *tp, tp->stockStamp);
    // No question is noted when the mode is already cut or stop, or during a load; otherwise each
    // id is listed once.
    if (tp->spoilBoard == SpoilBoardMode::cut || tp->spoilBoard == SpoilBoardMode::stop || st.calcPurpose == "load") continue;
    if (spoilboardDepth(app, *tp) > 0 &&
        std::find(st.spoilboardAskIds.begin(), st.spoilboardAskIds.end(), tp->id) == st.spoilboardAskIds.end())
      st.spoilboardAskIds.push_back(tp->id);
  }
  return true;
}

}  // namespace mirsel
