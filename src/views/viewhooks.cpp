/*
 * Creates a context's hook table on first request, with every hook filled in, so callers can call
 * a hook without testing it for empty.
 */
#include "views/viewhooks.h"

#include "state/appcontext.h"

namespace mirsel {
namespace {

ViewHooks defaultViewHooks() {
  ViewHooks h;
  h.alignTarget = [](const AppContext&) { return int32_t(1); };
  h.previewSeekTarget = [](AppContext&) { return std::pair<int32_t, double>(0, 0.0); };
  h.laserBeamTop = [](const std::shared_ptr<ToolData>&) { return 0.0; };
  h.machineEnvelopeLines = [](AppContext&) { return std::shared_ptr<LineBatch>(); };
  h.machineBedMesh = [](AppContext&) { return std::shared_ptr<MeshBatch>(); };
  h.probeMarkerMesh = [](AppContext&) { return std::shared_ptr<MeshBatch>(); };
  return h;
}

}  // namespace

ViewHooks& viewHooks(AppContext& app) {
  if (!app.viewHooks) app.viewHooks = std::make_shared<ViewHooks>(defaultViewHooks());
  return *app.viewHooks;
}

// The next viewHooks call builds a new table; do not use a reference from before the reset.
void resetViewHooks(AppContext& app) { app.viewHooks.reset(); }

}  // namespace mirsel
