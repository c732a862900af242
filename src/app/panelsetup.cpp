#include "app/panelsetup.h"

#include "app/seams.h"
#include "panels/calcbar.h"
#include "panels/formframe.h"
#include "panels/inlaywizard.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "state/appcontext.h"
#include "views/viewhooks.h"

namespace mirsel {

void installPanelHooks() {
  PanelHooks& h = panelHooks();
  h.openToolDatabase = [](AppContext& app, int purpose) { seams::dialogs().openToolDatabase(app, purpose); };
  h.openMaterialDatabase = [](AppContext& app) { seams::dialogs().openMaterialDatabase(app); };
  h.loadJobSetup = [](AppContext& app) { seams::actions().loadJobSetup(app); };
  h.openPostEditor = [](AppContext& app) { seams::dialogs().openPostEditor(app); };
  h.openHelp = [](AppContext& app, int topic) { seams::help().openHelp(app, topic); };
  h.rebuildSheets = [](AppContext& app) { seams::print().rebuildSheets(app); };
  // The dock's tab shows the open form through the side panels' dispatch.
  seams::panels().drawOpenForm = [](AppContext& app) { return drawOpenForm(app); };
  // The 2D view outlines what the Align forms line up with: the stock or the item selected last.
  viewHooks().alignTarget = [](const AppContext& app) { return app.panels ? app.panels->transformForms.alignTo : 0; };
  // The Inlay Wizard can live in an extra window of its own.
  seams::panels().inlayWizardState = [](AppContext& app) { return inlayWizardDialog(app); };
  seams::panels().inlayWizard = [](AppContext& app) { inlayWizard(app); };
  // The status bar's model import progress comes from the calculation worker.
  seams::Actions& a = seams::actions();
  a.modelImportPerMille = [](AppContext&) { return int32_t(meshImportProgress() * 1000 + 0.5); };
}

}  // namespace mirsel
