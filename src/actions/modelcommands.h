// The Model menu's and the Modeling tab's commands on the current side's 3D model: Bake Selected
// Components, Component from Visible Model, the two Flat Plane commands and the openings of the
// Rope, Smooth Components and Reduce Height forms with their first-use values; beside them the
// plane each sheet's model stands on, and the end of the Fit Model to Material preview. A command
// that changes the model records a model step first and leaves what it made selected. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "relief/relief.h"
#include "relief/rope.h"

namespace mirsel {

struct AppContext;

// What a component held before the Fit Model preview changed it.
struct FitOriginal {
  HeightGridPtr field;
  Mask mask;
  double baseHeight = 0;
};

// The model forms' values, kept while the program runs, and the Fit Model preview (filled by the
// Fit commands): the components it changed with what they held before, the fields it put in, and
// the sheet's plane before it.
struct ModelFormsState {
  RopeParams ropeParams = [] {
    RopeParams p;
    p.width = 0;  // unset until the form first opens
    return p;
  }();
  double smoothStrength = 0;  // percent
  bool keepOutline = false;   // only the inside softens; else the edges blend out and the outline grows
  bool smoothInitialised = false;
  double newHeightPercent = 0;  // percent of the present height
  double keepDetailsUpTo = 0;   // mm: smaller bumps and carving keep their full height
  bool reduceHeightInitialised = false;

  std::vector<int32_t> fitIds;
  std::vector<FitOriginal> fitOriginals;
  std::vector<HeightGridPtr> fitGrids;
  std::vector<HeightGridPtr> fitFields;
  bool fitPlaneSaved = false;
  double fitPlane = 0;
  std::string fitKey, fitPlaneKey;
  bool fitApplied = false;
  bool fitWindowOpen = false;
  // The key with which the views' whole-model refresh decides whether to run in full.
  std::string modelRefreshKey;
};
ModelFormsState& modelFormsOf(AppContext& app);

// False when fewer than two components are selected or nothing could be baked.
bool bakeComponents(AppContext& app);
// A component of everything visible, the originals hidden; false without a model or components.
bool makeVisibleModelComponent(AppContext& app);
// A flat component over the stock rectangle, or over the selected closed vectors.
void flatPlane(AppContext& app, bool fromMaterial);
void openRopeForm(AppContext& app);
void openSmoothForm(AppContext& app);
void openReduceHeightForm(AppContext& app);
// Moves the active sheet's model plane to z (and in a double-sided job the other side's to the
// thickness minus z where a model builds up there). Nothing without a plane or with z not finite.
void setSheetModelZ(AppContext& app, double z, bool markModified);
// Puts back what the Fit preview changed, and the sheet's plane.
void cancelFitModelPreview(AppContext& app);
void closeFitModel(AppContext& app);
// The frame's step: a preview left behind by a closed Fit Model window is ended.
void fitModelFrameStep(AppContext& app);

}  // namespace mirsel
