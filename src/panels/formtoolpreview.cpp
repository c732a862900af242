// The Form Tool Designer's 3D preview: the working cutter's solid rendered off-screen by a renderer
// of its own, turning like a running spindle and orbited by dragging, and the undercut verdict.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "base/floattext.h"
#include "geometry/vec.h"
#include "gpu/gpu.h"
#include "views/cuttermesh.h"
#include "panels/formtooldesigner.h"
#include "platform/input.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "tools/cutter.h"
#include "tools/formtool.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "views/batches.h"
#include "views/camera.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

// Renders the working cutter into an off-screen target and shows the result as an image in the
// dialog. Each frame cutterPreview3D drops GPU objects left from another window, makes the targets
// fit, rebuilds the mesh if its key text has changed, advances the spin, reads the drag, aims the
// camera and then renders. The angles, mesh and targets live in the shared FormToolDesignerState
// and so last from frame to frame. ensurePreviewTargets also makes the renderer, so it has to run
// before the camera is aimed.
constexpr double kPreviewSpinTurnsPerSecond = 1.5;

// GPU objects belong to one window's graphics context: in another window they are made anew.
void followPreviewWindow(FormToolDesignerState& d, const WindowRef& window) {
  // lock() gives null once the old window is gone, so a closed window counts as a change too.
  if (d.previewWindow.lock() != window) {
    d.mesh.reset();
    d.sampledTarget.reset();
    d.resolvedTarget.reset();
    d.meshKey.clear();
  }
  d.previewWindow = window;
}

void refreshCutterMesh(FormToolDesignerState& d) {
  const std::string key = cutterMeshKey(*d.working);
  // The key stands for everything the mesh is taken to depend on. A new tool field that shapes the
  // solid must be added to cutterMeshKey, or editing it will leave the old mesh on show.
  if (d.mesh && key == d.meshKey) return;
  d.mesh = buildCutterMesh(*d.working, d.mesh);
  d.meshKey = key;
}

void advanceSpin(AppContext& app, FormToolDesignerState& d) {
  UiContext& ui = *app.ui;
  const double now = ui.time;
  if (app.settings.spinTools) {
    // The step is capped at 0.1 s so that a pause in drawing doesn't make the cutter jump: after 2
    // s without a frame it turns 0.1 * 1.5 = 0.15 of a turn, or 54 degrees.
    const double dt = std::clamp(now - d.spinTime, 0.0, 0.1);
    const double turn = 2 * std::numbers::pi;
    // fmod keeps the sign of its first argument: from 0.1, a full 0.1 s step gives 0.1 - 0.942 =
    // -0.842, and the next line adds a turn to make 5.441.
    d.spinAngle = std::fmod(d.spinAngle - dt * kPreviewSpinTurnsPerSecond * turn, turn);
    if (d.spinAngle < 0) d.spinAngle += turn;
    ui.redraw = true;
  }
  // Noted even with the spin off, so that switching it on counts from the last frame.
  d.spinTime = now;
}

void orbitInput(AppContext& app, FormToolDesignerState& d, const Rect& rect) {
  UiContext& ui = *app.ui;
  addHitRegion(ui, rect);
  const ButtonState b = buttonBehavior(ui, widgetId(ui, "formtool3d"), rect, MouseButton::left);
  if (b.held) {
    // The first held frame only records the pointer; otherwise the view would leap by the distance
    // from where the previous drag ended.
    if (d.previewDragging) {
      d.yaw += (ui.pointerX - d.lastPointerX) * 0.01;
      d.pitch = std::clamp(d.pitch + (ui.pointerY - d.lastPointerY) * 0.01, -1.4, 1.4);
    }
    d.previewDragging = true;
    d.lastPointerX = ui.pointerX;
    d.lastPointerY = ui.pointerY;
    app.redrawRequested = true;
  } else {
    d.previewDragging = false;
  }
  if (b.hovered) tooltip(ui, "Drag to turn the cutter");
}

void aimPreviewCamera(FormToolDesignerState& d) {
  const ToolData& t = *d.working;
  const double f = std::max(profileHeight(t), 1.0);
  // The height in view is section, neck and a stretch of shank. With a section 20 high, a neck of
  // 5 and a shank radius of 4 it is 20 + 5 + max(12, 8, 12) = 37; at diameter 20 the width term is
  // 32, so the height sets the distance.
  const double total = f + std::max(t.neckLength, 0.0) + std::max(std::max(3 * shankRadius(t), 8.0), 0.6 * f);
  const double wide = 1.6 * t.diameter;
  OrbitCamera& c = d.previewRenderer->camera;
  c.target = {0, 0, 0.42 * total};
  c.distance = (std::isnan(wide) ? total : std::max(total, wide)) * 2.1;
  c.yaw = d.yaw;
  c.pitch = d.pitch;
}

void renderPreview(AppContext& app, FormToolDesignerState& d, int32_t w, int32_t h) {
  const Color& back = app.ui->theme.controlBg;
  // The state is set in full here, so the picture doesn't depend on what the dialog's drawing left
  // behind.
  gpuClearScissor();
  gpuSetBlendMode(BlendMode::none);
  gpuSetDepthTest(true);
  gpuSetDepthWrite(true);
  gpuBeginTarget(d.sampledTarget, clearColor(back.r, back.g, back.b, 1, true));
  setViewSize(*d.previewRenderer, w, h);
  drawMeshBatch(*d.previewRenderer, *d.mesh, rotationZ(d.spinAngle), 1, false, false, false, false);
  gpuEndTarget(d.resolvedTarget);
}

}  // namespace

std::string cutterMeshKey(const ToolData& tool) {
  std::string key;
  // The separators keep neighbouring numbers apart: 1 and 12 can't read the same as 11 and 2.
  for (const Vec2& p : tool.profile) key += formatFloat(p.x) + "," + formatFloat(p.y) + ";";
  key += "|" + formatFloat(tool.neckLength) + "|" + formatFloat(tool.shankDiameter) + "|" +
         std::to_string(tool.numFlutes);
  return key;
}

void ensurePreviewTargets(FormToolDesignerState& d, int32_t width, int32_t height) {
  if (!d.previewRenderer) d.previewRenderer = newRenderer3D();
  if (d.sampledTarget && d.resolvedTarget && d.sampledTarget->width == width && d.sampledTarget->height == height)
    return;
  if (d.sampledTarget) gpuDestroyTarget(d.sampledTarget);
  if (d.resolvedTarget) gpuDestroyTarget(d.resolvedTarget);
  d.sampledTarget.reset();
  d.resolvedTarget.reset();
  d.sampledTarget = gpuNewTarget(width, height, true, 4, TextureFormat::rgba8, false);
  // One sample: a plain colour texture the dialog can show.
  d.resolvedTarget = gpuNewTarget(width, height, false, 1, TextureFormat::rgba8, false);
}

void cutterPreview3D(AppContext& app, const Rect& rect) {
  FormToolDesignerState& d = formToolDesignerOf(app);
  if (!d.working) return;
  UiContext& ui = *app.ui;
  // A collapsed rect still gets a texture of at least 8 by 8 pixels.
  const int32_t w = std::max(int32_t(rect.w), 8);
  const int32_t h = std::max(int32_t(rect.h), 8);
  followPreviewWindow(d, ui.window);
  ensurePreviewTargets(d, w, h);
  refreshCutterMesh(d);
  advanceSpin(app, d);
  orbitInput(app, d, rect);
  aimPreviewCamera(d);
  renderPreview(app, d, w, h);
  drawImage(*ui.canvas, gpuTargetColor(d.resolvedTarget), rect, {1, 1, 1, 1}, 0, 1, 1, 0);
  strokeRoundRect(*ui.canvas, rect, cornerRadius(ui), 1, ui.theme.border);
  noteWidget(ui, "formtool3d", rect);
}

std::string undercutVerdictText(const ToolData& tool) {
  if (formToolUndercuts(tool))
    return "This cutter undercuts: it must enter at its running height from outside the material (the Edge Form "
           "toolpath leads it in).";
  return "This cutter does not undercut: it can plunge and be used in any toolpath.";
}

void cutterPreviewPanel(double side, AppContext& app) {
  UiContext& ui = *app.ui;
  FormToolDesignerState& d = formToolDesignerOf(app);
  const Rect square = nextRect(ui, side, side);
  cutterPreview3D(app, square);
  beginRow(ui, rowHeight(ui), {0});
  if (button(ui, "Reset view")) {
    // The preview above is already drawn, so these angles, the same as the state's initial ones,
    // show from the next frame.
    d.yaw = 0.7;
    d.pitch = 0.35;
  }
  endRow(ui);
  if (d.working) {
    paragraph(ui, undercutVerdictText(*d.working), TextTone::muted);
    noteWidget(ui, undercutVerdictText(*d.working), ui.lastRect);
  }
}

}  // namespace mirsel
