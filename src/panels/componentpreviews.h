// The live previews of the Smooth Components and Reduce Height forms and the apply commands of
// those two and of Fade/Tilt. While a form is open the previewed components hold the preview's
// fields in the real model and their originals wait here; every change recomputes from the
// originals, and only when a setting, the targets or a component changed by something else asks
// for it (the keys). Apply puts the originals back, records the step, computes once more from the
// originals and keeps that; closing the form puts the originals back. The settings themselves are
// the model forms' values (strength, outline, new height, detail size). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "relief/relief.h"

namespace mirsel {

struct AppContext;

// A top-level building-up component's top gap and the height it reached when last composed,
// taken before a change, so that its bottom can stay where it was.
struct BottomStamp {
  int32_t id = 0;
  double topGap = 0;
  double height = 0;
};

struct SmoothOriginal {
  HeightGridPtr field;  // null: no original kept at this index
  Mask mask;
  int32_t cellX = 0, cellY = 0;
};

// Lists run parallel: entry i belongs to ids[i].
struct SmoothPreviewState {
  std::vector<int32_t> ids;
  std::vector<SmoothOriginal> originals;
  std::vector<HeightGridPtr> previewGrids;
  std::string key;  // strength ":" keepOutline of the preview in place; empty forces a recomputation
  int64_t computations = 0;  // how many times the preview recomputed its fields
};

struct ReduceOriginal {
  HeightGridPtr field;
  Mask mask;
  double baseHeight = 0;
};

struct ReducePreviewState {
  std::vector<int32_t> ids;
  std::vector<ReduceOriginal> originals;
  std::vector<HeightGridPtr> baseGrids;  // the smooth base of each original for the detail size
  std::vector<HeightGridPtr> previewGrids;
  std::vector<BottomStamp> stamps;
  std::string detailKey;  // the detail size the base grids were made for
  std::string key;        // percent ":" detailKey
  int64_t computations = 0;      // reductions run by the preview
  int64_t baseComputations = 0;  // blurs run by the preview
};

struct ComponentPreviews {
  SmoothPreviewState smooth;
  ReducePreviewState reduce;
};
// The context's record, made on first use.
ComponentPreviews& componentPreviewsOf(AppContext& app);

// The components the forms work on: the selection with everything inside its groups, each once, in
// order, those that exist and have a field; a group itself is rebuilt from its children, not
// changed.
std::vector<int32_t> smoothComponentTargets(AppContext& app);
std::vector<int32_t> reduceComponentTargets(AppContext& app);

// Every frame while the Smooth Components form is open, and from its Apply.
void updateSmoothPreview(AppContext& app);
// Puts the originals back into the components that still hold the preview's field; empties the
// preview (the settings stay).
void restoreSmoothPreview(AppContext& app);
// "Apply" (resetStrength off) and "Bake Current Smoothing" (on: the strength goes back to 0 so the
// form starts again from the smoothed shape). Step "Smooth components"; false when there was nothing
// to smooth.
bool applySmooth(AppContext& app, bool resetStrength);

void updateReducePreview(AppContext& app);
// Also puts the stamped top gaps back.
void restoreReducePreview(AppContext& app);
// Step "Reduce height"; false when there was nothing to lower.
bool applyReduceHeight(AppContext& app);
// The highest original height among the previewed components, scaled; 0 when none is previewed.
double reduceStartHeight(AppContext& app);

// "Done" of the Fade/Tilt form: step "Fade components" or "Tilt components"; false when there was
// nothing to change.
bool applyFadeTilt(AppContext& app);

// The frame's step: a Smooth or Reduce Height preview still listed while its form is no longer
// open is put back.
void componentPreviewFrameStep(AppContext& app);

}  // namespace mirsel
