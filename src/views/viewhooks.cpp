#include "views/viewhooks.h"

#include "actions/lifecycle.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/vec.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/texttool.h"
#include "views/interaction3d.h"
#include "views/viewsstate.h"
#include "views/modelhooks_internal.h"
#include "views/modelstate.h"

namespace mirsel {
namespace {

ViewHooks defaultViewHooks() {
  ViewHooks h;
  h.selectedComponents = [](const AppContext&) { return std::vector<int32_t>{}; };
  h.selectedComponentsBounds = [](const AppContext&) { return Bounds{}; };
  h.showComponentHandles = [](const AppContext&, bool) { return false; };
  h.currentRelief = [](AppContext&) -> Relief* { return nullptr; };
  h.selectComponentAdding = [](AppContext&, int32_t) {};
  h.clearComponentSelection = [](AppContext&) {};
  h.alignTarget = [](const AppContext&) { return int32_t(1); };
  h.formEditModes = [](const AppContext&) { return FormEditModes{}; };
  h.rebuildToolpathLines = [](AppContext& app) {
    ViewsState& v = viewsOf(app);
    clearToolpathLines(v);
    if (app.document)
      for (const Toolpath& tp : app.document->toolpaths) keepToolpathLineOwner(v, tp, newLineBatch());
    v.toolpathLinesStale = false;
  };
  h.nearestToolpathMove = [](AppContext&, int32_t, Vec2, const Mat4&, double) { return ToolpathMoveHit{}; };
  h.showToolpathHover = [](AppContext&, int32_t, int32_t, Vec3, const Mat4&, bool, bool, double) {};
  h.reliefOfSide = [](AppContext&, int32_t) { return std::shared_ptr<Relief>(); };
  h.ropeForm = [](AppContext&) -> RopeParams* { return nullptr; };
  h.modelTabZSpan = [](AppContext& app, const ModelTab& tab, int32_t side) {
    const Job& job = app.document->job;
    const double t = tab.thickness > 0 ? tab.thickness : app.document->modelTabs.thickness;
    const double depth = tab.top ? *tab.top : job.thickness - t;
    const double top = side == 1 && job.doubleSided ? jobStockBottomZ(job) + depth + t : jobStockTopZ(job) - depth;
    return std::pair<double, double>(top - t, top);
  };
  h.partOutline = [](AppContext&, int32_t) { return Polygons{}; };
  h.cancelFitPreview = [](AppContext&) {};
  installModelViewDefaults(h);
  h.previewSim = [](AppContext&) -> StockSim* { return nullptr; };
  h.previewSeekTarget = [](AppContext&) { return std::pair<int32_t, double>(0, 0.0); };
  h.laserBeamTop = [](const std::shared_ptr<ToolData>&) { return 0.0; };
  h.machineEnvelopeLines = [](AppContext&) { return std::shared_ptr<LineBatch>(); };
  h.machineBedMesh = [](AppContext&) { return std::shared_ptr<MeshBatch>(); };
  h.probeMarkerMesh = [](AppContext&) { return std::shared_ptr<MeshBatch>(); };
  h.toolpathSweptMesh = [](AppContext&, const Toolpath&) { return ToolpathSweepRef{}; };
  h.sweptMeshProgress = [](AppContext&, const ToolpathSweepRef& sweep, int32_t moves, bool partial, Vec3 at) {
    return sweep.mesh ? sweptMeshProgress(*sweep.mesh, moves, partial, at) : SweptProgress{};
  };
  return h;
}

}  // namespace

ViewHooks& viewHooks() {
  static ViewHooks hooks = defaultViewHooks();
  return hooks;
}

void resetViewHooks() { viewHooks() = defaultViewHooks(); }

}  // namespace mirsel
