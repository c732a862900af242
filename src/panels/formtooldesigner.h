// The Form Tool Designer: the half-section of a form cutter drawn on a canvas, seen turning in 3D
// and stored in a tool of the library. The designer edits a working copy of the library tool and
// copies the design back on OK. Main thread, inside the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "gpu/gpu.h"
#include "tools/tool.h"
#include "views/batches.h"

namespace mirsel {

struct AppContext;
struct DialogState;
struct Renderer3D;
struct UiContext;
struct Window;

struct FormToolDesignerState {
  Tool target;   // the library tool being designed
  Tool working;  // a deep copy of it; every edit goes here
  std::shared_ptr<DialogState> dialog;
  int32_t presetIndex = 0;
  double presetDiameter = 20;
  double presetSecond = 6;
  double presetNeck = 8;
  double presetAngle = 14;
  double sizeDiameter = 20;  // kept equal to the working diameter
  bool snapHalfMillimetre = true;
  int32_t selectedPoint = -1;
  int32_t dragPoint = -1;
  // The Shift lock of the running drag and where the dragged point was when it began.
  bool angleLock = false;
  double lockAngle = 0;
  double anchorR = 0, anchorZ = 0;
  // The canvas mapping: pixels per mm and the pixel of r = 0, z = 0; a scale of 0 fits again.
  double viewScale = 0, viewOriginX = 0, viewOriginY = 0;
  // The preview's orbit, its drag and its spin.
  double yaw = 0.7, pitch = 0.35;
  bool previewDragging = false;
  double lastPointerX = 0, lastPointerY = 0;
  double spinAngle = 0, spinTime = 0;
  // The preview's GPU objects, which belong to previewWindow's graphics context; the renderer is
  // made once and kept.
  std::shared_ptr<Renderer3D> previewRenderer;
  MeshBatchRef mesh;
  GpuTarget sampledTarget, resolvedTarget;
  std::string meshKey;
  std::weak_ptr<Window> previewWindow;
};

// The context's designer, made on first use.
FormToolDesignerState& formToolDesignerOf(AppContext& app);

// ---- state and actions ----
void openFormToolDesigner(AppContext& app, const Tool& tool);
// A new form tool from the selected vector, added to the library and opened; false when no usable
// vector is selected.
bool startFormToolDesigner(AppContext& app);
// The first path of two vertices or more among the selected objects.
bool selectedVectorPath(const AppContext& app, Path& path);
// The section read from the selected vector; empty when there is none.
std::vector<Vec2> selectedVectorSection(const AppContext& app);
// The tidying after every edit: lowest point at z 0, no negative radius, sizes from the section.
void normaliseWorkingProfile(FormToolDesignerState& d);
void commitFormToolDesign(AppContext& app);
// Frees the preview's mesh and targets; call with their window's graphics context current.
void releaseFormToolPreview(FormToolDesignerState& d);
std::shared_ptr<DialogState> formToolDialog(AppContext& app);
std::string formToolWindowTitle(AppContext& app);

// ---- the section canvas ----
Vec2 canvasToScreen(const FormToolDesignerState& d, double r, double z);
Vec2 canvasToModel(const FormToolDesignerState& d, double x, double y);
struct SectionSegmentHit {
  double distance = 0;
  double t = 0;
};
SectionSegmentHit segmentDistance(Vec2 a, Vec2 b, Vec2 p);
Vec2 snapSectionPoint(double r, double z, bool half);
double angleModPi(double a);
void formSectionCanvas(AppContext& app, const Rect& rect);

// ---- the 3D preview ----
// The text the cutter mesh is built for: section, neck length, shank diameter and flute count.
std::string cutterMeshKey(const ToolData& tool);
void ensurePreviewTargets(FormToolDesignerState& d, int32_t width, int32_t height);
void cutterPreview3D(AppContext& app, const Rect& rect);
void cutterPreviewPanel(double side, AppContext& app);
std::string undercutVerdictText(const ToolData& tool);

// ---- the window ----
// The second size's label of a preset kind ("Blade thickness", ...).
std::string formPresetSecondLabel(int32_t kind);
void formToolDesigner(AppContext& app);

}  // namespace mirsel
