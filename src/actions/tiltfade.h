// The Tilt and Fade forms' live preview: the selected leaf components of the current side are
// faded (flattened towards the end point) or tilted (sunk by a ramp that deepens towards the end
// point) along the line between two points. Every change recomputes from the fields the components
// had when the preview began, held by reference, so nothing accumulates; leaving the form without
// Done puts those fields back. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "relief/relief.h"

namespace mirsel {

struct AppContext;

struct TiltFadeOriginal {
  HeightGridPtr field;
  double baseHeight = 0;
};

struct KeptTop {
  int32_t id = 0;
  double top = 0;
};

struct TiltFadeState {
  TiltFadeMode tiltFadeMode = TiltFadeMode::fade;
  double tiltFadeAmount = 50;  // percent; used clamped to 0..100
  bool smoothBlend = true;     // ease in and out (smoothstep) rather than a straight slope
  double startX = 0, startY = 0, endX = 0, endY = 0;  // job millimetres
  bool pointsSet = false;
  bool tiltFadeInitialised = false;
  // The components previewed (the selection as last seen), their fields and base heights before
  // the preview, and the fields the preview last put in (null where a component has gone), in step.
  std::vector<int32_t> tiltFadeIds;
  std::vector<TiltFadeOriginal> tiltFadeOriginals;
  std::vector<HeightGridPtr> tiltFadeFields;
  // Tops held where they were when the preview began: the components, then their groups inside out.
  std::vector<KeptTop> tiltFadeTops;
  // The inputs of the last preview; empty forces a recomputation.
  std::string tiltFadeKey;
};

// The context's Tilt/Fade record, made on first use.
TiltFadeState& tiltFadeOf(AppContext& app);

// "Fade Components..." (mode 0) and "Tilt Components...": the form opens on the Modeling tab with
// the 3D view shown and its points across the selection.
void openTiltFadeForm(AppContext& app, TiltFadeMode mode);
// Once per frame while the form is open: follows the selection, snapshots components that are new
// or that something else changed, and recomputes when any input changed.
void refreshComponentSelection(AppContext& app);
// Computes and installs the new fields of the listed components from their originals; the fields
// put in, null for components that are gone.
std::vector<HeightGridPtr> applyTiltFade(AppContext& app, const std::vector<int32_t>& ids);
// The listed components' tops, then those of the groups above them from the innermost outwards.
std::vector<KeptTop> componentTops(AppContext& app, const std::vector<int32_t>& ids);
// The component's Z scale times that of every group above it.
double effectiveZScale(AppContext& app, const Component& component);
// The highest original height among the previewed components, scaled; the depth that Amount gives.
double tiltFadeMaxHeight(AppContext& app);
double tiltFadeDepth(AppContext& app);
// The selected components and the leaves of selected groups that have fields, in tree order.
std::vector<int32_t> selectedLeafComponents(AppContext& app);
// A drag in a view moved the open form's start and end points (job millimetres): the form's fields
// follow, and the frame's step recomputes the preview once their key changed. Nothing while the
// form is not open.
void setTiltFadePoints(AppContext& app, Vec2 start, Vec2 end);
// The form's "Reset Points": from the middle of the selection to just below it.
void resetTiltFadePoints(AppContext& app);
// Puts back the original fields and base heights of the components that still hold the preview's,
// keeps the tops, and empties the preview.
void restoreTiltFade(AppContext& app);
// Recomposes the kept groups and sets each kept component's top gap so that its top stays.
void keepComponentTops(AppContext& app);
// The frame's step: the live refresh while the form is open, else the end of a preview still listed.
void tiltFadeFrameStep(AppContext& app);

}  // namespace mirsel
