/*
 * Switches editing between the two sides of the job and carries the component selection across.
 * Components on the two sides are matched by their part number, which is collected from the old
 * side's relief and looked up in the new one. Both helpers read activeRelief, so one must run
 * before it is swapped and the other after.
 */
#include "actions/sideswitch.h"

#include <algorithm>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/actions_internal.h"
#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/sourceids.h"
#include "document/objects.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

// The parts of the selected components and of everything inside them, on the side being left.
std::vector<int32_t> selectedParts(AppContext& app) {
  std::vector<int32_t> parts;
  const ReliefPtr& model = actionsOf(app).activeRelief;
  if (!model) return parts;
  // Part 0 marks a component without a counterpart; it is skipped here and again in selectTwins.
  for (int32_t id : expandIds(*model, selectedComponents(app)))
    if (const ComponentPtr c = findComponent(*model, id); c && c->part != 0) parts.push_back(c->part);
  return parts;
}

// The old ids are cleared even when the new side has no relief. With several matches the last
// becomes the active component.
void selectTwins(ActionsState& a, const std::vector<int32_t>& parts) {
  a.currentToolpathId = 0;
  a.activeComponentId = 0;
  a.selectedComponentIds.clear();
  if (!a.activeRelief) return;
  for (const ComponentPtr& c : allComponents(*a.activeRelief)) {
    if (c->part == 0 || std::find(parts.begin(), parts.end(), c->part) == parts.end()) continue;
    a.selectedComponentIds.push_back(c->id);
    a.activeComponentId = c->id;
  }
}

}  // namespace

void switchSide(AppContext& app, int32_t side) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  side = actions_detail::clampSide(side);
  if (side == doc.activeSide) return;
  // A live preview belongs to the components of the side being left.
  endComponentPreviews(app);
  ActionsState& a = actionsOf(app);
  const std::vector<int32_t> parts = selectedParts(app);
  // Stored under the old side's index, so this must come before activeSide changes.
  if (a.activeRelief) a.sideReliefs[size_t(actions_detail::clampSide(doc.activeSide))] = a.activeRelief;
  clearSelection(doc);
  doc.activeSide = side;
  a.activeRelief = a.sideReliefs[size_t(side)];
  syncReliefToStock(app);
  selectTwins(a, parts);
  markVectorsChanged(app);
  markModelChanged(app);
  setStatus(app, side == 0 ? "Editing the top side" : "Editing the bottom side");
}

}  // namespace mirsel
