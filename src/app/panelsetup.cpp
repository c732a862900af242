#include "app/panelsetup.h"

#include "app/seams.h"
#include "panels/panelhooks.h"

namespace mirsel {

void installPanelHooks() {
  PanelHooks& h = panelHooks();
  h.openToolDatabase = [](AppContext& app, int purpose) { seams::dialogs().openToolDatabase(app, purpose); };
  h.openMaterialDatabase = [](AppContext& app) { seams::dialogs().openMaterialDatabase(app); };
  h.loadJobSetup = [](AppContext& app) { seams::actions().loadJobSetup(app); };
  h.openPostEditor = [](AppContext& app) { seams::dialogs().openPostEditor(app); };
  h.openHelp = [](AppContext& app, int topic) { seams::help().openHelp(app, topic); };
}

}  // namespace mirsel
