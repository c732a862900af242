#include "views/formoverlaysources.h"

#include "actions/actionsstate.h"
#include "state/appcontext.h"
#include "views/projection.h"
#include "views/textgeometry.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

FormOverlaySources defaultFormOverlaySources() {
  FormOverlaySources s;
  s.keepModelTabs = [](const AppContext&) { return false; };
  s.selectedModelTab = [](const AppContext&) { return int32_t(-1); };
  s.modelTabDragged = [](const AppContext&) { return int32_t(-1); };
  s.modelTabOutlines = [](AppContext&) { return std::vector<ModelTabOutline>{}; };
  s.modelTabHandles = [](AppContext&, int32_t, double) { return std::vector<ModelTabHandle>{}; };
  s.formTabs = [](const AppContext&) { return std::vector<TabPosition>{}; };
  s.leadsEnabled = [](const AppContext&) { return false; };
  s.leadPositions = [](const AppContext&) { return std::vector<LeadPosition>{}; };
  s.leadGeometry = [](AppContext&, const LeadPosition&) { return LeadShape{}; };
  // The Text tool's grip is the handle that slides a text along the curve it follows.
  s.textRotateGrip = [](AppContext& app, const ViewProjector& proj) {
    const TextCurveHandle h = textCurveHandle(app, proj);
    return h.ok ? TextRotateGrip{true, h.a, h.b, h.dir} : TextRotateGrip{};
  };
  s.mouldingForm = [](const AppContext&) { return initMouldingParams(); };
  s.chamferForm = [](const AppContext&) { return ChamferFormState{}; };
  s.ropeForm = [](const AppContext&) { return RopeFormState{}; };
  return s;
}

}  // namespace

FormOverlaySources& formOverlaySources(AppContext& app) {
  if (!app.formOverlaySources)
    app.formOverlaySources = std::make_shared<FormOverlaySources>(defaultFormOverlaySources());
  return *app.formOverlaySources;
}

const FormOverlaySources& formOverlaySources(const AppContext& app) {
  // Reading through a read-only context makes nothing: a context without its own record reads the
  // defaults.
  static const FormOverlaySources defaults = defaultFormOverlaySources();
  return app.formOverlaySources ? *app.formOverlaySources : defaults;
}

void resetFormOverlaySources(AppContext& app) { app.formOverlaySources.reset(); }

// The Profile and Laser Cut forms' "Set tab positions" and the Profile's "Set lead positions" hand
// the 2D view's clicks to its tab and lead handles until "Done"; the Moulding and Rope forms pick
// corners and crossings on the view.
FormEditModes formEditModes(const AppContext& app) {
  FormEditModes modes;
  if (app.actions) {
    modes.tabs = app.actions->tabPicked;
    modes.leads = app.actions->rangePicked;
  }
  if (app.views) {
    modes.corners = app.views->cornerPicking;
    modes.crossings = app.views->ropePickCrossings;
  }
  return modes;
}

}  // namespace mirsel
