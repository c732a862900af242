/*
 * Asks the 3D scene's sources whether the model overruns the material and, if it does, draws a
 * notice whose link starts the fit. An empty text means there is nothing to warn about, so drawing
 * stops before any room is taken.
 */
#include "panels/modelfitnotice.h"

#include "state/appcontext.h"
#include "ui/context.h"
#include "ui/widgets.h"
#include "views/scene3dsources.h"

namespace mirsel {

std::string modelFitNoticeText(AppContext& app) {
  const std::string overrun = scene3DSources(app).modelFitWarning(app);
  if (overrun.empty()) return {};
  return overrun + " Fit the model to the material.";
}

void modelFitWarning(AppContext& app) {
  if (!app.ui) return;
  const std::string text = modelFitNoticeText(app);
  if (text.empty()) return;
  UiContext& ui = *app.ui;
  // The link's target carries its hover text after the "#".
  const std::string hit =
      noticeText(ui, text, Icon::warning, {{"Fit the model", "#Lower the model until it fits, keeping its details"}});
  noteWidget(ui, text, ui.lastRect);
  if (!hit.empty()) scene3DSources(app).beginFitModel(app);
}

}  // namespace mirsel
