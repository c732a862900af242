#include "views/formoverlaysources.h"

#include "state/appcontext.h"
#include "views/projection.h"
#include "views/textgeometry.h"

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

FormOverlaySources& formOverlaySources() {
  static FormOverlaySources sources = defaultFormOverlaySources();
  return sources;
}

void resetFormOverlaySources() { formOverlaySources() = defaultFormOverlaySources(); }

}  // namespace mirsel
