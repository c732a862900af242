// A backend for tests that hands every operation to a RecordingGpu, so that a test can override
// one operation (a GPU that refuses a kind of target, say) and keep the recording of the rest.
// Installed in the recording slot for the scope's life.
#pragma once
#include "gpu/gpu_backend.h"
#include "gpu/gpu_recording.h"

namespace mirsel {

class ForwardingGpu : public GpuBackendOps {
 public:
  RecordingGpu inner;
#define MIRSEL_TEST_FORWARD(ret, front, name, params, args, handles) \
  ret name params override { return inner.name args; }
  MIRSEL_GPU_OPERATIONS(MIRSEL_TEST_FORWARD)
#undef MIRSEL_TEST_FORWARD
  void destroyWindowSurface(const std::shared_ptr<WindowSurface>& surface) override {
    inner.destroyWindowSurface(surface);
  }
};

class ForwardingGpuScope {
 public:
  explicit ForwardingGpuScope(ForwardingGpu& gpu) : previous_(setGpuBackendSlot(GpuBackendKind::recording, &gpu)) {}
  ~ForwardingGpuScope() { setGpuBackendSlot(GpuBackendKind::recording, previous_); }
  ForwardingGpuScope(const ForwardingGpuScope&) = delete;
  ForwardingGpuScope& operator=(const ForwardingGpuScope&) = delete;

 private:
  GpuBackendOps* previous_;
};

}  // namespace mirsel
