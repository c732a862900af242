// "Smooth vectors": the selected vectors refitted with as few nodes as the tolerance allows, with
// a live preview while the Smooth Vectors form is open. Small selections are fitted at once within
// the frame; large ones go to the smoothing worker, one thread started on first use that works only
// on the newest request and stops between two paths when a newer one overtakes it. The worker sees
// only copies: requests and results carry their own paths, and the one value both threads read is
// the atomic number of the newest request.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "vectors/fit.h"

namespace mirsel {

struct AppContext;

// Most vertices fitted within a frame; a larger selection goes to the worker.
inline constexpr int32_t kSmoothInlineVertices = 4000;

// The path objects to smooth (groups give theirs at any depth, depth first) and the texts among
// them, which are left alone.
struct SmoothTargets {
  std::vector<DocObject> objects;
  int32_t texts = 0;
};
void collectSmoothTargets(const DocObject& object, SmoothTargets& into);
SmoothTargets smoothTargets(AppContext& app);

// The key of a preview: the settings and, for each target, its id, vertex count, end points and
// the hash of its whole path, so that any change of a target's shape asks for a new preview.
std::string smoothRequestKey(const FitSettings& settings, const SmoothTargets& targets);

struct SmoothResult {
  bool ok = false;  // false: overtaken by a newer request, nothing in it
  int32_t generation = 0;
  std::vector<Path> paths;
  int32_t nodesBefore = 0, nodesAfter = 0;
  double maxDeviation = 0;
};
// Each path fitted in turn. A request of generation above 0 stops between two paths once a newer
// request has been made; generation 0 always runs to the end.
SmoothResult smoothPaths(const std::vector<Path>& paths, const FitSettings& settings, int32_t generation);

// Brings the form's preview up to date; once a frame while the form is open.
void startSmoothing(AppContext& app);
// The form's Apply: smooths the targets as one undo step; false when there is nothing to smooth.
bool smoothVectorsCommand(AppContext& app);

// The newest request number as the worker sees it.
int32_t smoothGenerationNow();
// Waits until the worker has nothing left to do, its last result already waiting to be taken;
// nothing when it never started.
void waitForSmoothingWorker();
// Stops the worker and waits for it; nothing when it never started. The program calls it on quit.
void stopSmoothingWorker();

}  // namespace mirsel
