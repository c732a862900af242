// What the views ask of the parts of the program that sit above them: the Align form's target, the
// Preview form's jump and the machine jobs' pieces of the 3D view.
// Each is a replaceable function with the behaviour the program has without that part. The hooks
// live in the context they serve: the application installs its own in its context at start-up, and
// a test installs its own in its test context.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace mirsel {

struct AppContext;
struct ToolData;
struct LineBatch;
struct MeshBatch;

struct ViewHooks {
  // The Align form's target: 0 the stock, otherwise the item selected last. Default: 1.
  std::function<int32_t(const AppContext&)> alignTarget;
  // Where a pending jump of the preview goes: the move and how far into it (0 at its start). The
  // Preview form keeps it. Default: the first move's start.
  std::function<std::pair<int32_t, double>(AppContext&)> previewSeekTarget;
  // The machine jobs' pieces of the 3D view: how far above the laser's tip its beam rises (mm), the
  // machine's travel, its bed and the probe marker. Defaults: no beam, nothing to draw.
  std::function<double(const std::shared_ptr<ToolData>& tool)> laserBeamTop;
  std::function<std::shared_ptr<LineBatch>(AppContext&)> machineEnvelopeLines;
  std::function<std::shared_ptr<MeshBatch>(AppContext&)> machineBedMesh;
  std::function<std::shared_ptr<MeshBatch>(AppContext&)> probeMarkerMesh;
};

// The context's hooks, made with the defaults on first use.
ViewHooks& viewHooks(AppContext& app);
// Puts every hook of the context back to its default.
void resetViewHooks(AppContext& app);

}  // namespace mirsel
