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
  h.activeComponentId = [](const AppContext&) { return int32_t(0); };
  h.alignTarget = [](const AppContext&) { return int32_t(1); };
  h.tiltFadeLine = [](const AppContext&) { return TiltFadeLine{}; };
  h.recordStartShift = [](AppContext&, int32_t, int32_t, double) {};
  h.editTextObject = [](AppContext&, const DocObject&) {};
  h.finishTextEdit = [](AppContext&) {};
  h.textToolEditor = [](AppContext& app) -> TextEditor& { return rawTextToolEditor(app); };
  h.formEditModes = [](const AppContext&) { return FormEditModes{}; };
  h.deleteComponents = [](AppContext&) {};
  h.deleteSelection = [](AppContext& app) {
    if (!app.document || !anySelected(*app.document)) return;
    pushDocUndo(*app.document, "Delete");
    deleteSelected(*app.document);
    app.document->modified = true;
    markVectorsChanged(app);
  };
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
  h.mouldingSelection = [](AppContext&) { return MouldingSelection{}; };
  h.profileForm = [](AppContext&) -> ProfileParams* { return nullptr; };
  h.laserCutForm = [](AppContext&) -> LaserCutParams* { return nullptr; };
  h.mouldingForm = [](AppContext&) -> MouldingParams* { return nullptr; };
  h.ropeForm = [](AppContext&) -> RopeParams* { return nullptr; };
  h.beginMoveVectors = [](AppContext& app) {
    std::vector<DocObject>& copies = viewsOf(app).selectionSnapshot;
    copies.clear();
    if (app.document)
      for (const DocObject& o : selectedObjects(*app.document)) copies.push_back(cloneObject(*o));
  };
  h.beginMoveComponents = [](AppContext&) {};
  h.pushMoveUndo = [](AppContext& app) {
    if (!app.document) return;
    const bool vectors = !viewsOf(app).selectionSnapshot.empty();
    if (!vectors) {
      viewHooks().pushModelUndo(app, "Move component", false, false, false);
      return;
    }
    pushDocUndo(*app.document, "Move");
    if (app.edit.dragMode == dg3MoveComponents) viewHooks().pushModelUndo(app, "Move", false, true, false);
  };
  h.moveVectorsTo = [](AppContext& app, const Affine2& total) {
    if (!app.document) return;
    const std::vector<DocObject>& copies = viewsOf(app).selectionSnapshot;
    const std::vector<DocObject> live = selectedObjects(*app.document);
    for (size_t i = 0; i < live.size() && i < copies.size(); ++i) {
      if (!copies[i]) continue;
      const DocObject moved = cloneObject(*copies[i]);
      transformObject(*moved, total);
      assignObjContent(*live[i], *moved);
    }
    markVectorsChanged(app);
  };
  h.moveVectorsByCells = [](AppContext& app, int32_t cellsX, int32_t cellsY) {
    const Relief* model = viewHooks().currentRelief(app);
    if (!model || viewsOf(app).selectionSnapshot.empty()) return;
    viewHooks().moveVectorsTo(app, translation(cellsX * model->cell, cellsY * model->cell));
  };
  h.endMove = [](AppContext& app) { viewsOf(app).selectionSnapshot.clear(); };
  h.clipboardHasContent = [](const AppContext&) { return false; };
  h.keepToolpathPreview = [](AppContext&, const Toolpath&, const std::shared_ptr<SweepGeometry>&) { return false; };
  h.modelTabLength = [](AppContext&, const ModelTab& tab) { return tab.length; };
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
  h.traceDimsImage = [](const AppContext&) { return false; };
  h.modelSurface = [](AppContext& app) -> HeightSurface* { return modelViewOf(app).terrain.get(); };
  h.detailSurface = [](AppContext&, Bounds&) -> HeightSurface* { return nullptr; };
  h.detailSim = [](AppContext&, Bounds&) -> StockSim* { return nullptr; };
  h.previewToolpaths = [](AppContext&) { return std::vector<Toolpath>{}; };
  h.toolpathSweptMesh = [](AppContext&, const Toolpath&) { return ToolpathSweepRef{}; };
  h.sweptMeshProgress = [](AppContext&, const ToolpathSweepRef& sweep, int32_t moves, bool partial, Vec3 at) {
    return sweep.mesh ? sweptMeshProgress(*sweep.mesh, moves, partial, at) : SweptProgress{};
  };
  h.tracedPaths = [](const AppContext&) { return TracedPaths{}; };
  h.setTiltFadePoints = [](AppContext&, Vec2, Vec2) {};
  return h;
}

}  // namespace

ViewHooks& viewHooks() {
  static ViewHooks hooks = defaultViewHooks();
  return hooks;
}

void resetViewHooks() { viewHooks() = defaultViewHooks(); }

}  // namespace mirsel
