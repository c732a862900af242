/*
 * Carries a nesting run from the worker to the design. pollNest first takes the grouping, which
 * buildGroups turns into lists of objects, then takes results, shows the better ones through
 * applyNestPlacement and hands the end of the run to finishNest or cancelNest. The groups,
 * snapshots and latest results are kept in NestState, and no part is placed before the groups are
 * built. switchSheet changes the edited sheet and drops the selection and the current toolpath
 * with it.
 */
#include "actions/nesting.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/toolpathlists.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/vec.h"
#include "state/appcontext.h"
#include "vectors/nestworker.h"

namespace mirsel {

namespace {

// The worker's grouping, as lists of the objects themselves; indices outside the lists are passed
// over.
void buildGroups(NestState& nest, const NestGrouping& grouping) {
  nest.nestGroups.clear();
  for (size_t k = 0; k < grouping.groups.size(); ++k) {
    NestGroup g;
    for (int32_t i : grouping.groups[k])
      if (i >= 0 && size_t(i) < nest.nestParts.size()) g.objects.push_back(nest.nestParts[size_t(i)]);
    if (k < grouping.ridersOf.size())
      for (int32_t i : grouping.ridersOf[k])
        if (i >= 0 && size_t(i) < nest.nestOtherSide.size()) g.otherSideObjects.push_back(nest.nestOtherSide[size_t(i)]);
    // A group with no objects left is kept too, since results refer to parts by their position in
    // this list.
    nest.nestGroups.push_back(std::move(g));
  }
  nest.nestGroupsBuilt = true;
}

// The object as it was when the run began, then moved and put on its sheet as told.
void placeObject(const NestState& nest, const DocObject& obj, const Affine2* move, int32_t sheet) {
  if (!obj) return;
  const auto it = nest.nestSnapshots.find(obj->id);
  if (it != nest.nestSnapshots.end() && it->second) {
    // A clone, so the snapshot stays untouched for the next placement; the object itself is kept
    // and only its content is replaced.
    const DocObject fresh = cloneObject(*it->second);
    assignObjContent(*obj, *fresh);
  }
  if (move) transformObject(*obj, *move);
  if (sheet >= 0) setObjectSheet(*obj, sheet);
}

// Percent as a whole number, halves away from zero.
std::string wholePercent(double fraction) {
  const double v = std::round(fraction * 100);
  if (!std::isfinite(v)) return "0";
  return std::to_string(int64_t(v));
}

void selectShownParts(AppContext& app) {
  DocumentData& doc = *app.document;
  for (const NestGroup& g : nestStateOf(app).nestGroups)
    for (const DocObject& obj : g.objects) {
      if (!obj) continue;
      // Parts on another sheet or, in a double-sided job, on the other side are deselected, not
      // just passed over.
      obj->selected = obj->sheet == doc.activeSheet && (!doc.job.doubleSided || obj->side == doc.activeSide);
    }
}

}  // namespace

void applyNestPlacement(AppContext& app, const NestResult& result, bool preview, int32_t newSheetCount,
                        const std::vector<int32_t>& sheets) {
  NestState& nest = nestStateOf(app);
  if (!app.document || !nest.nestGroupsBuilt || result.sheetOf.size() != nest.nestGroups.size()) return;
  DocumentData& doc = *app.document;
  const Affine2 flip = flipTransform(doc);
  for (size_t k = 0; k < nest.nestGroups.size(); ++k) {
    const int32_t s = result.sheetOf[k];
    // Sheet 0 of a result is the current one and 1 upwards are added ones: with sheets {4, 5}, a
    // sheetOf of 2 gives sheet 5. In a preview those parts stay at their snapshots.
    const bool toAddedSheet = s >= 1 && !preview && s <= newSheetCount && size_t(s) <= sheets.size();
    const bool move = (s == 0 || toAddedSheet) && k < result.placements.size();
    const int32_t sheet = toAddedSheet ? sheets[size_t(s - 1)] : -1;
    const Affine2 t = move ? result.placements[k].transform : Affine2{};
    // The other side's objects follow their part mirrored through the material.
    const Affine2 mirrored = mulAffine(mulAffine(flip, t), flip);
    // Parts that do not move go through here as well, which takes them back to their snapshots
    // after an earlier preview had moved them.
    for (const DocObject& obj : nest.nestGroups[k].objects) placeObject(nest, obj, move ? &t : nullptr, sheet);
    for (const DocObject& obj : nest.nestGroups[k].otherSideObjects)
      placeObject(nest, obj, move ? &mirrored : nullptr, sheet);
  }
  doc.modified = true;
  markVectorsChanged(app);
}

std::string nestSummary(const NestResult& result, int32_t partCount, const std::string& note, bool insideVector) {
  const std::string n = std::to_string(partCount), placed = std::to_string(result.placedCount);
  // Over several sheets the note and the share used are left out; 9 of 10 parts on 2 sheets reads:
  // Nested 9 parts over 2 sheets; 1 too big for a sheet.
  if (result.sheetCount >= 2) {
    std::string s = "Nested " + placed + " parts over " + std::to_string(result.sheetCount) + " sheets";
    if (result.placedCount < partCount)
      s += "; " + std::to_string(int64_t(partCount) - result.placedCount) + " too big for a sheet";
    return s;
  }
  const std::string used =
      wholePercent(result.utilisation) + "% of " + (insideVector ? "the vector" : "the sheet") + " used";
  if (result.placedCount == partCount) return "Nested " + n + " parts" + note + "; " + used;
  return placed + " of " + n + " parts fit" + note + "; " + used;
}

void finishNest(AppContext& app) {
  NestState& nest = nestStateOf(app);
  const NestResult final = nest.nestFinal;
  const int32_t n = int32_t(nest.nestGroups.size());
  std::vector<int32_t> added;
  if (app.document && final.sheetCount >= 2) {
    DocumentData& doc = *app.document;
    // The current sheet takes the first load, so a result over 3 sheets adds 2.
    for (int32_t i = 1; i < final.sheetCount; ++i)
      added.push_back(addSheet(doc, "Sheet " + std::to_string(doc.sheets.size() + 1)));
  }
  applyNestPlacement(app, final, false, int32_t(added.size()), added);
  if (app.document) {
    clearSelection(*app.document);
    // The switch comes before selecting, because it clears the selection and decides which sheet's
    // parts count as shown.
    if (!added.empty()) switchSheet(app, added.back());
    selectShownParts(app);
  }
  nest.nestActive = false;
  // Set after switchSheet, which writes a status line of its own.
  setStatus(app, nestSummary(final, n, nest.nestNote, nest.nestInsideVector));
  if (final.placedCount < n && final.sheetCount <= 1 && nest.askWhenSomeDoNotFit) {
    const std::string placed = std::to_string(final.placedCount);
    askQuestion(app, "Not every part fits",
                placed + " of " + std::to_string(n) + " parts fit" + nest.nestNote + ". Keep those " + placed +
                    " where they are now, or put everything back?",
                "nest-keep", "Fit " + placed, "Cancel", {}, "nest-undo");
  }
}

void pollNest(AppContext& app) {
  NestState& nest = nestStateOf(app);
  if (!nest.nestActive) return;
  actionsOf(app).workPending = true;
  if (!nest.nestGroupsBuilt) {
    NestGrouping grouping;
    if (takeNestGrouping(nest.nestGen, grouping)) buildGroups(nest, grouping);
  }
  // The worker's best channel carries every better placement; the last one when the run ends is
  // its final placement.
  NestResult latest, best;
  const NestTaken taken = takeNestResults(latest, best);
  if (taken.latest) nest.nestTries = std::max(nest.nestTries, latest.nestsTried);
  if (taken.best) nest.nestTries = std::max(nest.nestTries, best.nestsTried);
  if (taken.best) {
    nest.nestBest = best;
    nest.nestFinal = best;
  }
  // Checked after the results are taken, so finishNest works with a placement that arrived in this
  // same frame.
  if (nestFinished(nest.nestGen)) {
    // A cancelled run, or one without any placement, goes to cancelNest; one merely asked to stop
    // is finished with its best placement so far.
    if (nest.nestCancelRequested || !nest.nestGroupsBuilt || nest.nestFinal.sheetOf.empty())
      cancelNest(app);
    else
      finishNest(app);
    return;
  }
  if (taken.best && !nest.nestStopRequested && !nest.nestCancelRequested)
    applyNestPlacement(app, nest.nestBest, true, 0, {});
}

void switchSheet(AppContext& app, int32_t index) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  const int32_t count = int32_t(doc.sheets.size());
  // An index of 7 with 3 sheets becomes 2. No sheets at all gives 0 without calling clamp, whose
  // upper bound would be -1.
  index = count <= 1 ? 0 : std::clamp(index, 0, count - 1);
  if (index == doc.activeSheet) return;
  clearSelection(doc);
  // Read before the switch, which can change the job's thickness; the models are marked changed
  // here only if it did.
  const double thickness = doc.job.thickness;
  setActiveSheet(doc, index);
  if (!(thickness == doc.job.thickness)) markModelChanged(app);
  if (actionsOf(app).activeRelief) syncReliefToStock(app);
  syncComponentVisibility(app);
  actionsOf(app).currentToolpathId = 0;
  markVectorsChanged(app);
  setStatus(app, "Editing " + sheetName(doc, doc.activeSheet));
}

}  // namespace mirsel
