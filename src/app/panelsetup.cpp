#include "app/panelsetup.h"

#include <string>
#include <utility>

#include "actions/actionhooks.h"
#include "actions/modelcommands.h"
#include "app/seams.h"
#include "app/shell.h"
#include "machineui/probeanim.h"
#include "machineui/probesection.h"
#include "panels/calcbar.h"
#include "panels/drawingtab.h"
#include "panels/fitmodel.h"
#include "panels/formframe.h"
#include "panels/formtooldesigner.h"
#include "state/settingsseams.h"
#include "panels/importmodelform.h"
#include "panels/inlaywizard.h"
#include "panels/layerspanel.h"
#include "panels/machiningtime.h"
#include "panels/modelingtab.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "panels/toolpathstab.h"
#include "panels/viewmenuhost.h"
#include "state/appcontext.h"
#include "ui/workspace.h"
#include "views/scene3dsources.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

void installPanelHooks() {
  PanelHooks& h = panelHooks();
  h.openToolDatabase = [](AppContext& app, int purpose) { seams::dialogs().openToolDatabase(app, purpose); };
  h.openMaterialDatabase = [](AppContext& app) { seams::dialogs().openMaterialDatabase(app); };
  h.loadJobSetup = [](AppContext& app) { seams::actions().loadJobSetup(app); };
  h.requestClose = [](AppContext& app, const std::string& reason) { seams::dialogs().requestClose(app, reason); };
  h.openPostEditor = [](AppContext& app) { seams::dialogs().openPostEditor(app); };
  h.openHelp = [](AppContext& app, int topic) { seams::help().openHelp(app, topic); };
  h.rebuildSheets = [](AppContext& app) { seams::print().rebuildSheets(app); };
  h.startClipExport = [](AppContext& app, bool vectors) { seams::clipart().startClipExport(app, vectors); };
  h.exportComponent = [](AppContext& app) { seams::actions().exportComponentCommand(app); };
  h.orthographic3D = [](AppContext& app) { return seams::views().orthographic3D(app); };
  h.toggleOrthographic3D = [](AppContext& app) { seams::views().toggleOrthographic3D(app); };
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
  // The views' context menus, drawn after the views.
  seams::views().drawViewMenus = [](AppContext& app) { drawViewMenus(app); };
  // The dock's tab shows the open form through the side panels' dispatch.
  seams::panels().drawOpenForm = [](AppContext& app) { return drawOpenForm(app); };
  // The 2D view outlines what the Align forms line up with: the stock or the item selected last.
  viewHooks().alignTarget = [](const AppContext& app) { return app.panels ? app.panels->transformForms.alignTo : 0; };
  // While a size form scales to the object selected last, a click in the view picks that object.
  actionHooks().scalesToLastSelected = [](AppContext& app, uint8_t) {
    return app.panels && app.panels->transformForms.scaleTo == 1;
  };
  // The Layers tab's sections are the Sheets and Layers panels, the Drawing tab's are its own; the
  // other tabs keep what they had.
  seams::panels().drawHomeTab = [other = seams::panels().drawHomeTab](AppContext& app, int32_t tab) {
    if (tab == panelHomeTab("layers")) drawLayersPanel(app);
    else if (tab == panelHomeTab("file")) drawDrawingTab(app);
    else other(app, tab);
  };
  // The Toolpaths tab's sections; the machining time window is drawn with the main window's
  // dialogs; "Save Image..." saves the 3D view as the View menu does.
  seams::panels().drawHomeTab = [other = seams::panels().drawHomeTab](AppContext& app, int32_t tab) {
    if (tab == panelHomeTab("tplist")) drawToolpathsTab(app);
    else other(app, tab);
  };
  // The Modeling tab's sections; its Export tiles go the way of the Model menu's.
  seams::panels().drawHomeTab = [other = seams::panels().drawHomeTab](AppContext& app, int32_t tab) {
    if (tab == panelHomeTab("components")) drawModelingTab(app);
    else other(app, tab);
  };
  seams::panels().machiningTimeWindow = [](AppContext& app) { machiningTimeWindow(app); };
  // The view's simulation driver jumps where the Preview form asks.
  viewHooks().previewSeekTarget = [](AppContext& app) {
    const PanelsState& p = panelsOf(app);
    return std::pair<int32_t, double>(p.previewSeekMove, p.previewSeekFraction);
  };
  h.saveImage = [](AppContext& app) {
    viewsOf(app).mainView = 1;
    shellOf(app).saveImageRequested = true;
  };
  // The Inlay Wizard can live in an extra window of its own.
  seams::panels().inlayWizardState = [](AppContext& app) { return inlayWizardDialog(app); };
  seams::panels().inlayWizard = [](AppContext& app) { inlayWizard(app); };
  // So can the Form Tool Designer, whose preview's GPU objects go with the window it draws in.
  seams::panels().formToolDesignerState = [](AppContext& app) { return formToolDialog(app); };
  seams::panels().formToolDesigner = [](AppContext& app) { formToolDesigner(app); };
  // The tool editor's "Design profile..." opens the designer on the tool being edited.
  settingsSeams().openFormToolDesigner = [](AppContext& app, const Tool& tool) {
    if (tool) openFormToolDesigner(app, tool);
  };
  seams::panels().formToolDesignerTitle = [](AppContext& app) { return formToolWindowTitle(app); };
  seams::panels().releaseFormToolDesignerGpu = [](AppContext& app) {
    releaseFormToolPreview(formToolDesignerOf(app));
  };
  // A model file chosen for the Import 3D Model form.
  seams::panels().importMeshFormFile = [](AppContext& app, const std::string& path) { chooseImportModelFile(app, path); };
  // The Fit Model to Material window: opened from the 3D view, drawn with the dialogs; opening it
  // puts back a preview left from before.
  seams::panels().fitModelWindow = [](AppContext& app) { fitModelWizard(app); };
  scene3DSources().beginFitModel = [](AppContext& app) { openFitModelWindow(app); };
  scene3DSources().fitModelRunning = [](AppContext& app) { return modelFormsOf(app).fitWindowOpen; };
  viewHooks().cancelFitPreview = [](AppContext& app) { cancelFitModelPreview(app); };
  // The status bar's model import progress comes from the calculation worker.
  seams::Actions& a = seams::actions();
  a.modelImportPerMille = [](AppContext&) { return int32_t(meshImportProgress() * 1000 + 0.5); };
}

}  // namespace mirsel
