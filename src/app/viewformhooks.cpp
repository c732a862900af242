/*
 * Fills two tables that the views call through: the view hooks, which give the rope parameters and
 * the picking modes now on, and the form overlay sources, which give the open operation form's
 * tabs, leads, moulding, chamfer and rope values. The lambdas capture nothing and read the context
 * handed to them at each call, so they follow the form as it changes. While the context has no
 * actions record yet, the operation's values come back empty or at their defaults.
 */
#include "app/viewformhooks.h"

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/clipboard.h"
#include "actions/modelcommands.h"
#include "actions/operation.h"
#include "actions/selectionmove.h"
#include "panels/profilecommands.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/formoverlaysources.h"
#include "views/leadpreview.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

void installViewFormHooks() {
  ViewHooks& h = viewHooks();
  // Gives out the address of the stored parameters, so what a view writes through it changes the
  // form itself.
  h.ropeForm = [](AppContext& app) -> RopeParams* { return &modelFormsOf(app).ropeParams; };
  // The Profile and Laser Cut forms' "Set tab positions" and the Profile's "Set lead positions"
  // hand the 2D view's clicks to its tab and lead handles until "Done".
  h.formEditModes = [](const AppContext& app) {
    FormEditModes modes;
    // Either record may still be missing; its modes then keep the defaults of FormEditModes.
    if (app.actions) {
      modes.tabs = app.actions->tabPicked;
      modes.leads = app.actions->rangePicked;
    }
    if (app.views) modes.corners = app.views->cornerPicking;
    if (app.views) modes.crossings = app.views->ropePickCrossings;
    return modes;
  };

  FormOverlaySources& src = formOverlaySources();
  src.formTabs = [](const AppContext& app) {
    if (!app.actions) return std::vector<TabPosition>{};
    const Operation& op = app.actions->operation;
    // Laser Cut and Profile keep separate tab lists; every form kind but Laser Cut gets the
    // Profile's list.
    return app.formKind == fkLaserCut ? op.laserCut.tabPositions : op.profile.tabs.positions;
  };
  src.leadsEnabled = [](const AppContext& app) {
    return app.actions && app.actions->operation.profile.lead.kind != lkNone;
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
}

}  // namespace mirsel
