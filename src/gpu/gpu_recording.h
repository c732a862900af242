// A backend that draws nothing and records every operation as a line of text, for tests of code
// that draws (the UI) on machines with no display. It has a slot of its own: while a
// RecordingGpuScope lives, every gpu* operation lands here whatever gpuBackend says.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gpu/gpu_backend.h"

namespace mirsel {

class RecordingGpu final : public GpuBackendOps {
 public:
  // One line per operation: its front-end name and arguments, handles as "#<id>",
  // e.g. "gpuDraw(#3, 1, 0, 6)".
  std::vector<std::string> calls;
  // Switches as the operations left them, so that the queries answer as a driver would.
  GpuRect viewport;
  GpuState state;
  bool cullFace = false;
  int32_t targetDepth = 0;  // entries on the target stack
  // Texture targets made while set report themselves incomplete, as on a GPU that cannot draw into
  // their format.
  bool incompleteTextureTargets = false;
  // What gpuMaxTextureSize answers (not recorded: it asks, it draws nothing).
  int32_t maxTextureSide = 16384;
  // Runs at every gpuNewShader before anything is made, with the two sources; a test throws from it
  // to stand for a program that does not compile.
  std::function<void(const std::string& vertex, const std::string& fragment)> onNewShader;
  // Runs at every gpuNewTexture before anything is made; a test throws from it to stand for a GPU
  // with no room left.
  std::function<void(int32_t width, int32_t height)> onNewTexture;
  // Runs at every gpuNewTarget before anything is made; a test throws from it to stand for a GPU
  // that cannot make such a target (multisampled ones, say).
  std::function<void(int32_t width, int32_t height, int32_t samples)> onNewTarget;

  void clear() { calls.clear(); }

  MIRSEL_GPU_BACKEND_OVERRIDES

 private:
  int32_t nextId_ = 1;
  template <class... A>
  void record(const char* op, const A&... args);
};

// The "#<id>" a recorded line shows for a mesh this backend made, so that a test can tell one
// mesh's operations from another's.
std::string recordedMeshTag(const GpuMesh& mesh);

// Installs a RecordingGpu in the recording slot for its lifetime, then puts back what was there.
class RecordingGpuScope {
 public:
  explicit RecordingGpuScope(RecordingGpu& gpu);
  ~RecordingGpuScope();
  RecordingGpuScope(const RecordingGpuScope&) = delete;
  RecordingGpuScope& operator=(const RecordingGpuScope&) = delete;

 private:
  GpuBackendOps* previous_;
};

}  // namespace mirsel
