/*
 * Builds one coloured box per model tab from the outlines and Z ranges that the overlay sources
 * supply, and draws them all as a single mesh. The mesh is refilled on each draw, so a moved or
 * newly chosen tab needs no separate notice.
 */
#include "views/modeltabs3d.h"

#include <vector>

#include "geometry/vec.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/batches.h"
#include "views/formoverlaysources.h"
#include "views/renderer3d.h"
#include "views/view3dresources.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

constexpr Rgba8 kTabTop{255, 137, 0, 255};
constexpr Rgba8 kTabSide{0xD8, 0x74, 0x00, 255};
constexpr Rgba8 kTabTopLit{0xFF, 0xB7, 0x4D, 255};
constexpr Rgba8 kTabSideLit{0xF0, 0xA0, 0x30, 255};
// Compared with the application's drag mode, so it must equal the value set there for a tab move.
constexpr uint8_t kModelTabMoveDrag = 19;

}  // namespace

void buildModelTabMesh(AppContext& app, MeshBatch& mesh) {
  clearMeshBatch(mesh);
  FormOverlaySources& sources = formOverlaySources(app);
  const std::vector<ModelTabOutline> items = sources.modelTabOutlines(app);
  const int32_t dragged = sources.modelTabDragged(app);
  const int32_t chosen = sources.selectedModelTab(app);
  const uint8_t dragMode = app.edit.dragMode;
  for (const ModelTabOutline& item : items) {
    if (item.outline.size() != 4) continue;  // only quadrilaterals make a box
    // The chosen tab lights up only while the tabs form is open; a dragged one does so in any
    // form.
    const bool lit = (dragMode == kModelTabMoveDrag && dragged == item.index) ||
                     (app.formKind == FormKind::modelTabs && chosen == item.index);
    const Rgba8 top = lit ? kTabTopLit : kTabTop, side = lit ? kTabSideLit : kTabSide;
    // The index wraps, so the fourth side joins corner 3 back to corner 0.
    auto at = [&](size_t i, double z) { return Vec3{item.outline[i % 4].x, item.outline[i % 4].y, z}; };
    const double zb = item.zBottom, zt = item.zTop;
    addQuad(mesh, at(0, zt), at(1, zt), at(2, zt), at(3, zt), top);
    // The corners run backwards here, so the underside faces the opposite way to the top.
    addQuad(mesh, at(3, zb), at(2, zb), at(1, zb), at(0, zb), side);
    for (size_t i = 0; i < 4; ++i) addQuad(mesh, at(i, zb), at(i + 1, zb), at(i + 1, zt), at(i, zt), side);
  }
}

void drawModelTabs3D(AppContext& app) {
  View3DResources* res = view3DResources();
  if (res == nullptr || !app.renderer3d) return;
  // The mesh is made once and kept with the view's resources.
  if (!res->modelTabMesh) res->modelTabMesh = newMeshBatch();
  buildModelTabMesh(app, *res->modelTabMesh);
  drawMeshBatch(*app.renderer3d, *res->modelTabMesh, mat4Identity(), 1, false, false, false, false);
}

}  // namespace mirsel
