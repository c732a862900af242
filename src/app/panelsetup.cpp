#include "app/panelsetup.h"

#include <string>
#include <utility>

#include "actions/actionhooks.h"
#include "actions/modelcommands.h"
#include "app/closeflow.h"
#include "app/componentexport.h"
#include "app/menus.h"
#include "app/shell.h"
#include "clipart/clipexport.h"
#include "dialogs/jobsetup.h"
#include "dialogs/materialdb.h"
#include "help/helpwindow.h"
#include "machineui/probeanim.h"
#include "machineui/probesection.h"
#include "panels/calcbar.h"
#include "panels/drawingtab.h"
#include "panels/formframe.h"
#include "panels/formtooldesigner.h"
#include "panels/importmodelform.h"
#include "panels/inlaywizard.h"
#include "panels/layerspanel.h"
#include "panels/machiningtime.h"
#include "panels/modelingtab.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "panels/toolpathstab.h"
#include "panels/viewmenuhost.h"
#include "posteditor/posteditor.h"
#include "print/sheetdoc.h"
#include "state/appcontext.h"
#include "state/settingsseams.h"
#include "ui/workspace.h"
#include "views/navigation3d.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

void installPanelHooks(AppContext& app) {
  PanelHooks& h = panelHooks();
  h.openToolDatabase = openToolDatabaseWindow;
  h.openMaterialDatabase = openMaterialDatabase;
  h.loadJobSetup = [](AppContext& app) { loadJobSetup(app, false); };
  h.requestClose = [](AppContext& app, const std::string& reason) { requestClose(app, reason, false); };
  h.openPostEditor = openPostEditor;
  h.openHelp = [](AppContext& app, int topic) { openHelp(app, topic); };
  h.rebuildSheets = rebuildSheets;
  h.startClipExport = startClipExport;
  h.exportComponent = exportSelectedComponent;
  h.orthographic3D = orthographic3D;
  h.toggleOrthographic3D = toggleOrthographic3D;
  // The Save Toolpaths form's probing picture and notes, as the Machine panel draws them.
  h.probeAnimationHeight = [](AppContext& app, double width) { return probeAnimationHeight(*app.ui, width); };
  h.probeAnimation = [](AppContext& app, const Rect& rect, const ProbeSetup& setup, const ProbePictureSizes& sizes) {
    ProbeIllustration picture;
    picture.plateLip = sizes.plateLip;
    picture.plateSize = sizes.plateSize;
    picture.plateThickness = sizes.plateThickness;
    picture.lipDrop = sizes.lipDrop;
    picture.toolDiameter = sizes.toolDiameter;
    picture.stockThickness = sizes.stockThickness;
    picture.zeroOnTop = sizes.zZeroTop;
    probeAnimation(app, rect, setup, picture);
  };
  h.probeCornerNote = [](AppContext&, const ProbeSetup& setup) { return probeCornerNote(setup); };
  h.bedZeroNote = [](AppContext&, const ProbeSetup& setup) { return probeBedNote(setup, false); };
  // The 2D view outlines what the Align forms line up with: the stock or the item selected last.
  viewHooks(app).alignTarget = [](const AppContext& app) {
    return app.panels ? app.panels->transformForms.alignTo : 0;
  };
  // While a size form scales to the object selected last, a click in the view picks that object.
  actionHooks(app).scalesToLastSelected = [](AppContext& app, FormKind) {
    return app.panels && app.panels->transformForms.scaleTo == 1;
  };
  // "Save Image..." saves the 3D view as the View menu does.
  // The view's simulation driver jumps where the Preview form asks.
  viewHooks(app).previewSeekTarget = [](AppContext& app) {
    const PanelsState& p = panelsOf(app);
    return std::pair<int32_t, double>(p.previewSeekMove, p.previewSeekFraction);
  };
  h.saveImage = [](AppContext& app) {
    app.edit.mainView = MainView::model3D;
    shellOf(app).saveImageRequested = true;
  };
  // The tool editor's "Design profile..." opens the designer on the tool being edited.
  settingsSeams().openFormToolDesigner = [](AppContext& app, const Tool& tool) {
    if (tool) openFormToolDesigner(app, tool);
  };
}

}  // namespace mirsel
