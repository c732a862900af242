// How the 3D model of the current side sits in the material: the gap between the material top and
// the model's highest point, the two warnings the 3D view and the side panel show when the model is
// deeper than the material or stands above it, the measurements of the Fit Model to Material wizard
// and the wizard's state when it opens.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "relief/relief.h"

namespace mirsel {

struct AppContext;

// The wizard's state, set up when it opens; the wizard reads and edits it. What its live preview
// changed is kept with the model commands (the preview's parts, snapshots and keys).
struct FitModelState {
  bool completeParts = false;  // Fit complete parts (a shown part has a twin on the other side)
  double share = 100;          // percent of its height, 1 to 100; 100 leaves the heights alone
  double fullHeight = 0;       // mm, the model's height when the wizard opened
  double detail = 0;           // mm, "Keep details up to"; 3 the first time, then the user's
  double plane = 0;            // mm, the zero-plane depth chosen in the wizard
  bool initialised = false;    // detail has its first value
  std::vector<int32_t> modelToolpaths;  // the toolpaths made from the model, taken at the last apply
  bool previewActive = false;  // the wizard is open and may preview
};

// The top-level components of the current side's model that are visible, not left out of the view,
// and have a field, in model order.
std::vector<ComponentPtr> shownComponents(AppContext& app);
// How far the model's highest point lies below the material top (negative: above it); 0 without a
// model or for one read from a project without model planes.
double modelTopGap(AppContext& app);
// x in the job's units: 2 decimals for millimetres, 3 for inches, trailing zeros dropped.
std::string formatLength(const AppContext& app, double mm);
// "" or the sentences about a model deeper than the material and one standing above it.
std::string modelDepthWarnings(AppContext& app);
// (how far the model reaches below the material, how far it stands below the zero plane), in mm.
std::pair<double, double> fitMeasurements(AppContext& app);
// Prepares the wizard's state and the view as the wizard opens.
void beginFitModel(AppContext& app);

}  // namespace mirsel
