#include "actions/actionhooks.h"

#include "actions/importmodel.h"
#include "actions/importpreview.h"
#include "actions/importstate.h"
#include "actions/modelcommands.h"
#include "actions/opennotice.h"
#include "state/viewhelpers.h"

namespace mirsel {

std::string ActionHooks::defaultOpenedMessage(AppContext& app, const std::string& path) {
  return mirsel::openedMessage(app, path);
}

void ActionHooks::defaultShowProjectNotice(AppContext& app) {
  mirsel::showProjectNotice(app);
}

void ActionHooks::defaultCommitImportedModel(AppContext& app, ModelImportResult& result) {
  commitImportResult(app, result);
}

void ActionHooks::defaultShowImportPreview(AppContext& app, ModelImportResult& result) {
  mirsel::showImportPreview(app, result);
}

std::string ActionHooks::defaultModelImportKey(AppContext& app) {
  return mirsel::modelImportKey(app, modelImportOf(app).importPath);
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
