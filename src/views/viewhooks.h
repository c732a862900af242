// What the views' mouse tools ask of the project commands, which sit above this module: the change
// flags, the component selection and the current side's model, closing the open form and
// deselecting everything. Each is a replaceable function with the behaviour the program has
// without those commands; the commands install their own at start-up, and tests install theirs.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "toolpaths/sweptmesh.h"
#include "toolpaths/toolpath.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct Relief;
struct Component;
struct StockSim;
struct HeightSurface;
struct SweepGeometry;
struct TextEditor;
struct ProfileParams;
struct LaserCutParams;
struct MouldingParams;
struct RopeParams;
struct ToolData;
struct LineBatch;
struct MeshBatch;

// The Tilt/Fade form's direction line: its two points in job millimetres, and whether it is shown.
struct TiltFadeLine {
  bool shown = false;
  Vec2 p1, p2;
  // The components the form acts on.
  std::vector<int32_t> components;
};

// Which of its items the open form lets the user edit on the view.
struct FormEditModes {
  bool tabs = false;       // Profile and Laser Cut
  bool leads = false;      // Profile
  bool corners = false;    // Moulding
  bool crossings = false;  // Rope
};

// The toolpath move nearest a point: found, which move, the point on it and its distance (mm).
struct ToolpathMoveHit {
  bool found = false;
  int32_t move = -1;
  Vec3 point;
  double distance = 0;
};

// A toolpath's swept-cutter mesh: on the CPU, to tell how far the cut has come along it, and on the
// GPU for drawing.
struct ToolpathSweepRef {
  std::shared_ptr<const SweptMesh> mesh;
  std::shared_ptr<SweepGeometry> geometry;
};

struct ViewHooks {
  // The ids of the selected components, in selection order. Default: none.
  std::function<std::vector<int32_t>(const AppContext&)> selectedComponents;
  // The union of the selected components' rectangles; empty when none. Default: empty.
  std::function<Bounds(const AppContext&)> selectedComponentsBounds;
  // Whether the handles take in the selected components (for the 3D view or the 2D view).
  // Default: false.
  std::function<bool(const AppContext&, bool for3D)> showComponentHandles;
  // The model of the current side; null when there is none. Default: null.
  std::function<Relief*(AppContext&)> currentRelief;
  // Adds a component to the selection (making it the active one), or takes it out when it already
  // was the selected active one. Default: nothing.
  std::function<void(AppContext&, int32_t id)> selectComponentAdding;
  // Empties the component selection and sets the active component to none. Default: nothing.
  std::function<void(AppContext&)> clearComponentSelection;
  // The Align form's target: 0 the stock, otherwise the item selected last. Default: 1.
  std::function<int32_t(const AppContext&)> alignTarget;
  // What the open form is editing on the view: a press there belongs to the form, not the view.
  // Default: nothing.
  std::function<FormEditModes(const AppContext&)> formEditModes;
  // The toolpaths' line batches: builds one per document toolpath into the views' record and
  // clears its stale flag. Default: an empty batch for each toolpath (nothing to draw).
  std::function<void(AppContext&)> rebuildToolpathLines;
  // The model of a job side (0 top, 1 bottom): the current one for the active side, the stored one
  // for the other. Default: none.
  std::function<std::shared_ptr<Relief>(AppContext&, int32_t side)> reliefOfSide;
  // The Rope form's parameters, whose crossing picks presses on the view edit in place; null while
  // the form has no record. Default: null.
  std::function<RopeParams*(AppContext&)> ropeForm;
  // The move of toolpath index nearest the design point within maxMm, seen through viewProj, and
  // drawing the hovered move with its direction arrows into the target being drawn; the views' own
  // toolpath display serves both in the program. Defaults: none, and nothing.
  std::function<ToolpathMoveHit(AppContext&, int32_t toolpath, Vec2 point, const Mat4& viewProj, double maxMm)>
      nearestToolpathMove;
  std::function<void(AppContext&, int32_t toolpath, int32_t move, Vec3 hit, const Mat4& viewProj, bool flag,
                     bool clipBelow, double clipZ)>
      showToolpathHover;
  // The (bottom, top) machine Z a model tab occupies seen from a side. Default: its thickness (or
  // the document's) with its top at its stored depth, else standing on the stock bottom.
  std::function<std::pair<double, double>(AppContext&, const ModelTab&, int32_t side)> modelTabZSpan;
  // The outline of a part's raised cells in top-side job coordinates. Default: none.
  std::function<Polygons(AppContext&, int32_t part)> partOutline;
  // Puts back whatever the Fit Model to Material preview changed. Default: nothing.
  std::function<void(AppContext&)> cancelFitPreview;

  // The 3D model's edits as the project commands keep them. The model-changed mark the 3D view
  // rebuilds its terrain on, read and written (default: a mark of the views' own), and
  // markModelChanged (default: the current model made dirty and the mark set).
  std::function<bool(AppContext&)> modelChangedMark;
  std::function<void(AppContext&, bool)> setModelChangedMark;
  std::function<void(AppContext&)> markModelChanged;
  // Records the model before an edit. Default: nothing.
  std::function<void(AppContext&, const std::string& label, bool coalesce, bool paired, bool bothSides)>
      pushModelUndo;
  // Whether model tabs hold parts of the components, and whether they have twins on the other side
  // of a double-sided job. Defaults: false.
  std::function<bool(AppContext&, const std::vector<int32_t>& ids)> componentsLinked;
  std::function<bool(AppContext&, const std::vector<int32_t>& ids)> hasOtherSideTwin;
  // After a handle drag scaled components by sx across (handles 0 to 7): the Import 3D Model form's
  // width follows the model it previews. Default: nothing.
  std::function<void(AppContext&, int32_t handle, double sx)> syncImportWidth;
  // Makes the current model fit the job's stock. Default: nothing.
  std::function<void(AppContext&)> syncReliefToStock;
  // The 3D preview's simulation, which the project commands make and load; null when there is none.
  // Default: none.
  std::function<StockSim*(AppContext&)> previewSim;
  // Where a pending jump of the preview goes: the move and how far into it (0 at its start). The
  // Preview form keeps it. Default: the first move's start.
  std::function<std::pair<int32_t, double>(AppContext&)> previewSeekTarget;
  // The machine jobs' pieces of the 3D view: how far above the laser's tip its beam rises (mm), the
  // machine's travel, its bed and the probe marker. Defaults: no beam, nothing to draw.
  std::function<double(const std::shared_ptr<ToolData>& tool)> laserBeamTop;
  std::function<std::shared_ptr<LineBatch>(AppContext&)> machineEnvelopeLines;
  std::function<std::shared_ptr<MeshBatch>(AppContext&)> machineBedMesh;
  std::function<std::shared_ptr<MeshBatch>(AppContext&)> probeMarkerMesh;
  // The swept-cutter mesh of a toolpath (none when it has none), and how far the first `moves` of
  // its moves reach along it (the cutter at toolPosition inside the move under way when partial).
  // Defaults: none, and the mesh's own progress.
  std::function<ToolpathSweepRef(AppContext&, const Toolpath&)> toolpathSweptMesh;
  std::function<SweptProgress(AppContext&, const ToolpathSweepRef&, int32_t moves, bool partial, Vec3 toolPosition)>
      sweptMeshProgress;
};

// The hooks in force; each starts with its default.
ViewHooks& viewHooks();
// Puts every hook back to its default.
void resetViewHooks();

}  // namespace mirsel
