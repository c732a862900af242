// The Form Tool Designer's state and the actions around one design: opening on a library tool or
// on a new tool drawn as a vector, tidying the section, OK and releasing the preview.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "gpu/gpu.h"
#include "panels/formtooldesigner.h"
#include "panels/panelsstate.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "tools/cutter.h"
#include "tools/formtool.h"
#include "tools/tool.h"
#include "ui/dialogs.h"
#include "views/batches.h"

namespace mirsel {
namespace {

// A section of a plain cutter of the tool's radius (at least 0.3 mm), up to max(2r, flute length).
void giveDefaultSection(ToolData& t) {
  // Opens the designer on a copy of a library tool, keeps the edited section tidy and writes the
  // design back on OK. openFormToolDesigner fills the state and opens the dialog, edits then
  // change only the working copy, and commitFormToolDesign carries the design over to the target
  // and saves the tools. Cancelling therefore leaves the target as it was. startFormToolDesigner
  // puts its new tool in the library before the dialog opens, so that tool stays there after a
  // cancel.
  double r = toolRadius(t);
  // Negated so that a radius that is not a number also becomes 0.3.
  if (!(r >= 0.3)) r = 0.3;
  const double twoR = 2 * r;
  const double h = std::isnan(twoR) ? t.fluteLength : std::max(twoR, t.fluteLength);
  setFormProfile(t, {{0, 0}, {r, 0}, {r, h}});
}

// A cutter whose top is thinner than a millimetre gets a shank it could be held by.
void giveShankWhenThin(ToolData& t) {
  // A tool that already has a shank keeps it, and a top radius that is not a number leaves the
  // tool alone.
  if (t.shankDiameter > 0 || !(2 * cutterTopRadius(t) < 1.0)) return;
  // Diameter 20 gives 8 mm; diameter 5 would give 2 and is raised to 3; diameter 40 would give 16
  // and is held at 12.7. clamp passes NaN through, hence the next line.
  t.shankDiameter = std::clamp(0.4 * t.diameter, 3.0, 12.7);
  if (std::isnan(t.shankDiameter)) t.shankDiameter = 3;
  t.neckLength = 0;
}

}  // namespace

FormToolDesignerState& formToolDesignerOf(AppContext& app) {
  PanelsState& p = panelsOf(app);
  if (!p.formToolDesigner) p.formToolDesigner = std::make_shared<FormToolDesignerState>();
  if (!p.formToolDesigner->dialog) p.formToolDesigner->dialog = std::make_shared<DialogState>();
  return *p.formToolDesigner;
}

void openFormToolDesigner(AppContext& app, const Tool& tool) {
  if (!tool) return;
  FormToolDesignerState& d = formToolDesignerOf(app);
  d.target = tool;
  d.working = cloneTool(*tool);
  ToolData& w = *d.working;
  w.kind = ToolKind::formTool;
  // The section comes first because the shank rule asks for the cutter's top radius.
  if (w.profile.size() < 2) giveDefaultSection(w);
  giveShankWhenThin(w);
  d.dragPoint = d.selectedPoint = -1;
  d.viewScale = 0;
  d.presetDiameter = d.sizeDiameter = w.diameter;
  // The preset starts from the tool's own shank if it has one, else from 0.4 of the diameter: 20
  // gives 8.
  d.presetNeck = w.shankDiameter > 0 ? w.shankDiameter : std::max(0.4 * w.diameter, 1.0);
  const double second = std::max(0.5 * profileHeight(w), 1.0);
  d.presetSecond = std::isnan(second) ? 1 : second;
  d.dialog->open = true;
  d.dialog->placed = false;
  app.redrawRequested = true;
}

bool selectedVectorPath(const AppContext& app, Path& path) {
  if (!app.document) return false;
  for (const DocObject& obj : selectedObjects(*app.document)) {
    if (!obj) continue;
    for (Path& p : objectPaths(*obj)) {
      if (p.verts.size() < 2) continue;
      path = std::move(p);
      return true;
    }
  }
  return false;
}

std::vector<Vec2> selectedVectorSection(const AppContext& app) {
  Path path;
  if (!selectedVectorPath(app, path)) return {};
  // The same tolerance as in startFormToolDesigner, so both read one vector as the same section.
  return profileFromPolyline(flattenPath(path, 0.02));
}

bool startFormToolDesigner(AppContext& app) {
  Path path;
  if (!selectedVectorPath(app, path)) {
    setStatus(app, "Select the vector that draws the cutter's half-section (the axis on the left, the tip at the bottom)");
    return false;
  }
  const std::vector<Vec2> section = profileFromPolyline(flattenPath(path, 0.02));
  // Ends that coincide, as in a closed section, are refused here, before anything is added to the
  // library.
  if (section.size() < 2 || dist(section.front(), section.back()) < 1e-6) return false;
  const Tool t = newTool("Form tool " + std::to_string(app.tools.size() + 1), ToolKind::formTool, 10);
  t->id = nextToolId(app);
  setFormProfile(*t, section);
  // Pass depth and stepover are derived from the section's height and the diameter, so they follow
  // setFormProfile; a diameter of 10 gives a stepover of 4.
  t->passDepth = std::max(profileHeight(*t), 0.5);
  t->stepover = 0.4 * t->diameter;
  t->feedRate = 1200;
  t->plungeRate = 300;
  app.tools.push_back(t);
  openFormToolDesigner(app, t);
  return true;
}

void normaliseWorkingProfile(FormToolDesignerState& d) {
  if (!d.working || d.working->profile.empty()) return;
  std::vector<Vec2>& section = d.working->profile;
  double minZ = INFINITY;
  for (const Vec2& p : section)
    if (p.y < minZ) minZ = p.y;
  // Still infinite when no height compared as lower, for example when all are NaN; subtracting
  // infinity would spoil every point.
  if (std::isinf(minZ)) minZ = 0;
  for (Vec2& p : section) {
    p.x = std::max(p.x, 0.0);
    // Heights -2, 0 and 5 become 0, 2 and 7, which keeps the shape.
    p.y -= minZ;
  }
  syncFormToolSize(*d.working);
  d.sizeDiameter = d.working->diameter;
}

void commitFormToolDesign(AppContext& app) {
  FormToolDesignerState& d = formToolDesignerOf(app);
  if (!d.target || !d.working) return;
  // Copied field by field into the library's own tool, so its name, id and feeds stay.
  ToolData& t = *d.target;
  t.kind = ToolKind::formTool;
  t.profile = d.working->profile;
  t.neckLength = d.working->neckLength;
  t.shankDiameter = d.working->shankDiameter;
  t.numFlutes = d.working->numFlutes;
  // The target's size is worked out from the copied section instead of being copied from the
  // working tool.
  syncFormToolSize(t);
  saveTools(app);
  std::string status = "Form tool " + t.name + ": Ø " + formatJobLength(app.document->job, t.diameter, 2);
  if (formToolUndercuts(t)) status += ", undercut";
  setStatus(app, status);
  // formToolDesigner sees the closed dialog and releases the preview.
  d.dialog->open = false;
}

void releaseFormToolPreview(FormToolDesignerState& d) {
  // Each handle is tested and then reset, so a second call finds nothing to free. The renderer is
  // kept for the next opening.
  if (d.mesh) deleteGpuGeometry(*d.mesh);
  d.mesh.reset();
  if (d.sampledTarget) gpuDestroyTarget(d.sampledTarget);
  if (d.resolvedTarget) gpuDestroyTarget(d.resolvedTarget);
  d.sampledTarget.reset();
  d.resolvedTarget.reset();
  d.meshKey.clear();
  d.previewWindow.reset();
}

std::shared_ptr<DialogState> formToolDialog(AppContext& app) { return formToolDesignerOf(app).dialog; }

std::string formToolWindowTitle(AppContext& app) {
  const FormToolDesignerState& d = formToolDesignerOf(app);
  if (!d.working) return "Form Tool Designer";
  return "Form Tool Designer: " + d.working->name;
}

}  // namespace mirsel
