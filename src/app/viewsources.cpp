/*
 * Connects the 3D view and the form overlays of one context to the program's answers. The scene
 * sources give the selection's box, its twins, the height of a model tab and the Fit Model window;
 * the overlay sources give the open operation's values and the model tabs tool's shapes and state.
 * The lambdas capture nothing and look everything up in the context at each call, so a missing
 * actions, views or document record is met with an empty, default or -1 answer.
 */
#include "app/viewsources.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/modelcommands.h"
#include "actions/modeltabgeom.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "document/document.h"
#include "panels/fitmodel.h"
#include "panels/profilecommands.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/formoverlaysources.h"
#include "views/leadpreview.h"
#include "views/modeltabs.h"
#include "views/scene3dsources.h"
#include "views/viewsstate.h"

namespace mirsel {

void installViewSources(AppContext& app) {
  Scene3DSources& s = scene3DSources(app);
  s.selectedComponentsBox = [](AppContext& app) {
    const ComponentSelectionBox b = selectedComponentsBounds(app);
    ComponentBox out;
    // With no bounds found, the untouched ComponentBox goes back and the numbers in b are not
    // read.
    if (!b.found) return out;
    out.box = b.bounds;
    out.zLow = b.zMin, out.zHigh = b.zMax;
    return out;
  };
  s.selectedHaveTwins = [](AppContext& app) { return hasOtherSideTwin(app, selectedComponents(app)); };
  s.modelTabZSpan = [](AppContext& app, int32_t tab) {
    // The index is checked before use, so -1, the answer for no selected tab, gives a span of {0,
    // 0}, as does an index past the end of the list.
    if (!app.document || tab < 0 || size_t(tab) >= app.document->modelTabs.items.size())
      return std::pair<double, double>{0, 0};
    // A copy: measuring the span may rebuild the models, never the tab list.
    const ModelTab t = app.document->modelTabs.items[size_t(tab)];
    return componentZSpan(app, t, app.document->activeSide, false);
  };
  // The Fit Model to Material window: opened from the 3D view, drawn with the dialogs.
  s.beginFitModel = [](AppContext& a) { openFitModelWindow(a); };
  s.fitModelRunning = [](AppContext& a) { return modelFormsOf(a).fitWindowOpen; };

  FormOverlaySources& src = formOverlaySources(app);
  src.formTabs = [](const AppContext& app) {
    if (!app.actions) return std::vector<TabPosition>{};
    const Operation& op = app.actions->operation;
    // Each of the two forms has its own tab list; a form that is not Laser Cut falls through to
    // the Profile's.
    return app.formKind == FormKind::laserCut ? op.laserCut.tabPositions : op.profile.tabs.positions;
  };
  src.leadsEnabled = [](const AppContext& app) {
    return app.actions && app.actions->operation.profile.lead.kind != LeadKind::none;
  };
  src.leadPositions = [](const AppContext& app) {
    return app.actions ? app.actions->operation.profile.lead.positions : std::vector<LeadPosition>{};
  };
  src.leadGeometry = [](AppContext& app, const LeadPosition& lead) { return leadShapeOf(app, lead); };
  src.keepModelTabs = [](const AppContext& app) { return app.actions && app.actions->operation.keepTabs; };
  src.mouldingForm = [](const AppContext& app) {
    return app.actions ? app.actions->operation.moulding : initMouldingParams();
  };
  src.chamferForm = [](const AppContext& app) {
    if (!app.actions) return ChamferFormState{};
    return ChamferFormState{app.actions->operation.chamfer, app.actions->operation.toolIdx};
  };
  src.ropeForm = [](const AppContext& ctx) {
    // The records are made on first use; making them changes nothing the user sees.
    AppContext& app = const_cast<AppContext&>(ctx);
    return RopeFormState{profileFormOf(app).driveCurves, modelFormsOf(app).ropeParams};
  };
  src.modelTabOutlines = modelTabOutlines;
  src.modelTabHandles = modelTabHandles;
  src.selectedModelTab = [](const AppContext& app) { return app.views ? app.views->modelTabTool.selectedTab : -1; };
  src.modelTabDragged = [](const AppContext& app) {
    // The cast gives this return the same type as the one below, which a lambda without a declared
    // return type needs.
    if (!app.views) return int32_t(-1);
    const ModelTabToolState& s = app.views->modelTabTool;
    // A tab being moved comes first, then the selected tab if one of its handles is held. With
    // movingTab -1, activeHandle 2 and selectedTab 3 the answer is 3; with no handle held it is
    // -1.
    return s.movingTab >= 0 ? s.movingTab : s.activeHandle >= 0 ? s.selectedTab : -1;
  };
}

}  // namespace mirsel
