#include "actions/actionhooks.h"

#include "actions/modelcommands.h"
#include "actions/opennotice.h"
#include "state/viewhelpers.h"

namespace mirsel {

void ActionHooks::defaultShowProjectNotice(AppContext& app) {
  mirsel::showProjectNotice(app);
}

ActionHooks& actionHooks() {
  static ActionHooks hooks;
  return hooks;
}

void resetActionHooks() {
  actionHooks() = ActionHooks{};
}

void endComponentPreviews(AppContext& app) {
  for (FormKind kind : {FormKind::smoothComponents, FormKind::reduceHeight, FormKind::tiltFade})
    actionHooks().endFormPreview(app, kind);
  // The Fit Model to Material preview too: its window captures and previews again at its next frame.
  cancelFitModelPreview(app);
}

}  // namespace mirsel
