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
  // The components the form acts on, and the part of the line being dragged (0 its first point,
  // 1 its second, 2 the line, -1 none).
  std::vector<int32_t> components;
  int32_t draggedHandle = -1;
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

// The selected vectors a Moulding is made from; profile null when the selection does not make one.
struct MouldingSelection {
  std::vector<DocObject> rails;
  DocObject profile;
};

// A toolpath's swept-cutter mesh: on the CPU, to tell how far the cut has come along it, and on the
// GPU for drawing.
struct ToolpathSweepRef {
  std::shared_ptr<const SweptMesh> mesh;
  std::shared_ptr<SweepGeometry> geometry;
};

// What the Trace Image tool found: its paths in job millimetres and a key that changes with them.
struct TracedPaths {
  std::string key;
  std::vector<Path> paths;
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
  // The component selected most recently (0 none). Default: none.
  std::function<int32_t(const AppContext&)> activeComponentId;
  // The Align form's target: 0 the stock, otherwise the item selected last. Default: 1.
  std::function<int32_t(const AppContext&)> alignTarget;
  // The open Tilt/Fade form's direction line. Default: not shown.
  std::function<TiltFadeLine(const AppContext&)> tiltFadeLine;
  // Records that the undo step stepId moved the start of the closed vector objectId forward by
  // fraction of its length, and shifts the start positions of the toolpaths machining it by that
  // much; Undo and Redo replay the record. Default: nothing.
  std::function<void(AppContext&, int32_t stepId, int32_t objectId, double fraction)> recordStartShift;
  // The Text tool's edit, which the project commands own: opening a text object for editing (the
  // tool takes its text and settings), finishing the edit in progress (a text left empty goes, with
  // its creation step while that is the newest), and the tool's editor after bringing it in step
  // with the panel's text. Defaults: nothing, nothing, and the tool's editor as it stands (made
  // empty on first use).
  std::function<void(AppContext&, const DocObject& object)> editTextObject;
  std::function<void(AppContext&)> finishTextEdit;
  std::function<TextEditor&(AppContext&)> textToolEditor;
  // What the open form is editing on the view: a press there belongs to the form, not the view.
  // Default: nothing.
  std::function<FormEditModes(const AppContext&)> formEditModes;
  // The Delete key in the 2D view: the selected components go when no design object is selected,
  // else the selected objects. Defaults: nothing, and the selected objects as one undo step "Delete".
  std::function<void(AppContext&)> deleteComponents;
  std::function<void(AppContext&)> deleteSelection;
  // The toolpaths' line batches: builds one per document toolpath into the views' record and
  // clears its stale flag. Default: an empty batch for each toolpath (nothing to draw).
  std::function<void(AppContext&)> rebuildToolpathLines;
  // The move of toolpath index nearest the design point within maxMm, seen through viewProj.
  // Default: none.
  std::function<ToolpathMoveHit(AppContext&, int32_t toolpath, Vec2 point, const Mat4& viewProj, double maxMm)>
      nearestToolpathMove;
  // Draws the hovered move of the toolpath with its direction arrows into the target being drawn.
  // Default: nothing.
  std::function<void(AppContext&, int32_t toolpath, int32_t move, Vec3 hit, const Mat4& viewProj, bool flag,
                     bool clipBelow, double clipZ)>
      showToolpathHover;
  // The model of a job side (0 top, 1 bottom): the current one for the active side, the stored one
  // for the other. Default: none.
  std::function<std::shared_ptr<Relief>(AppContext&, int32_t side)> reliefOfSide;
  // The Moulding's vectors as the operation reads the selection: the rails and, picked last, the
  // profile; none with fewer than two vectors. Default: none.
  std::function<MouldingSelection(AppContext&)> mouldingSelection;
  // The open forms' parameters that presses on the view edit in place: the Profile's (leads and
  // tabs), the Laser Cut's (tabs), the Moulding's (corner choices) and the Rope's (crossing picks);
  // null while no such form has a record. Default: null.
  std::function<ProfileParams*(AppContext&)> profileForm;
  std::function<LaserCutParams*(AppContext&)> laserCutForm;
  std::function<MouldingParams*(AppContext&)> mouldingForm;
  std::function<RopeParams*(AppContext&)> ropeForm;
  // A move drag of the selection, which the project commands own so that a drag is one undo step
  // like a move made from a form: at the press the selected vectors are copied and the cells of
  // the selected components noted; when the drag really starts moving its undo step is recorded;
  // every frame places the vectors from their copies by the total move since the press (or by
  // whole model cells, beside moving components); the release forgets the copies and the cells.
  // Defaults: copies of the views' own, a document step "Move" for vectors (with the model's step
  // beside a component move) or a model step "Move component" for components alone.
  std::function<void(AppContext&)> beginMoveVectors;
  std::function<void(AppContext&)> beginMoveComponents;
  std::function<void(AppContext&)> pushMoveUndo;
  std::function<void(AppContext&, const Affine2& total)> moveVectorsTo;
  std::function<void(AppContext&, int32_t cellsX, int32_t cellsY)> moveVectorsByCells;
  std::function<void(AppContext&)> endMove;
  // Whether either clipboard of the program holds objects or components, or the system clipboard
  // held something pastable when the window last gained the focus. Default: false.
  std::function<bool(const AppContext&)> clipboardHasContent;
  // Offered the swept mesh of a toolpath whose display entry goes: true when the views' preview of
  // that toolpath keeps it (and so must not be freed). Default: false.
  std::function<bool(AppContext&, const Toolpath&, const std::shared_ptr<SweepGeometry>&)> keepToolpathPreview;
  // How far a model tab reaches outward from its anchor (its own length, or the free run to the
  // model's outline, never past the stock edge). Default: its own length.
  std::function<double(AppContext&, const ModelTab&)> modelTabLength;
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
  // Whether the open Scale or component size form scales to the object selected last, so that a
  // pick names that object. Default: false.
  std::function<bool(AppContext&, uint8_t formKind)> scalesToLastSelected;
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
  // The Trace Image form's option to dim the image so that the traced lines show. Default: off.
  std::function<bool(const AppContext&)> traceDimsImage;
  // The model's height surface and the finer one over part of it with its rectangle (null: none
  // shown). Defaults: none.
  std::function<HeightSurface*(AppContext&)> modelSurface;
  std::function<HeightSurface*(AppContext&, Bounds& rect)> detailSurface;
  // The finer patch simulation over part of the preview's, with its rectangle (null: none shown).
  // Default: none.
  std::function<StockSim*(AppContext&, Bounds& rect)> detailSim;
  // The toolpaths loaded into the preview's simulation, in the order of its tool runs. Default: none.
  std::function<std::vector<Toolpath>(AppContext&)> previewToolpaths;
  // The swept-cutter mesh of a toolpath (none when it has none), and how far the first `moves` of
  // its moves reach along it (the cutter at toolPosition inside the move under way when partial).
  // Defaults: none, and the mesh's own progress.
  std::function<ToolpathSweepRef(AppContext&, const Toolpath&)> toolpathSweptMesh;
  std::function<SweptProgress(AppContext&, const ToolpathSweepRef&, int32_t moves, bool partial, Vec3 toolPosition)>
      sweptMeshProgress;
  // The Trace Image form's traced paths and the key of that result. Default: none.
  std::function<TracedPaths(const AppContext&)> tracedPaths;
  // Hands the Tilt/Fade form the start and end points (job millimetres) that a drag in a view moved,
  // so that the form's fields and its preview follow. Default: nothing.
  std::function<void(AppContext&, Vec2 start, Vec2 end)> setTiltFadePoints;
};

// The hooks in force; each starts with its default.
ViewHooks& viewHooks();
// Puts every hook back to its default.
void resetViewHooks();

}  // namespace mirsel
