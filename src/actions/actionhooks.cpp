#include "actions/actionhooks.h"

#include "actions/modelcommands.h"
#include "actions/opennotice.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"

namespace mirsel {

void ActionHooks::defaultShowProjectNotice(AppContext& app) {
  mirsel::showProjectNotice(app);
}

ActionHooks& actionHooks(AppContext& app) {
  if (!app.actionHooks) app.actionHooks = std::make_shared<ActionHooks>();
  return *app.actionHooks;
}

void resetActionHooks(AppContext& app) { app.actionHooks.reset(); }

void endComponentPreviews(AppContext& app) {
  for (FormKind kind : {FormKind::smoothComponents, FormKind::reduceHeight, FormKind::tiltFade})
    actionHooks(app).endFormPreview(app, kind);
  // The Fit Model to Material preview too: its window captures and previews again at its next frame.
  cancelFitModelPreview(app);
}

}  // namespace mirsel
