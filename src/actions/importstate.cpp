/*
 * Hands out the import record held by ActionsState, the relief of a job side and the test for
 * preview components.
 */
#include "actions/importstate.h"

#include <memory>

#include "actions/actions_internal.h"
#include "actions/actionsstate.h"
#include "state/appcontext.h"

namespace mirsel {

ModelImportState& modelImportOf(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.modelImport) a.modelImport = std::make_shared<ModelImportState>();
  return *a.modelImport;
}

ReliefPtr sideModel(AppContext& app, int32_t side) {
  ActionsState& a = actionsOf(app);
  if (side != 0 && side != 1) return nullptr;
  // The active relief counts for the current side, even before syncReliefToStock puts it in the
  // slot.
  if (app.document && side == actions_detail::clampSide(app.document->activeSide)) return a.activeRelief;
  return a.sideReliefs[size_t(side)];
}

bool isPreviewComponent(AppContext& app, const Component* c) {
  // Tested first so that a mere question does not create the record.
  if (!c || !actionsOf(app).modelImport) return false;
  for (const ComponentPtr& p : modelImportOf(app).preview.components)
    if (p.get() == c) return true;
  return false;
}

}  // namespace mirsel
