// What the 3D view's picks, handles and overlays read of work that lives elsewhere: the model's
// terrain and the ray that meets it, the live box of a component drag, the model tabs' heights, and
// the model-fit notice. Each entry is a
// replaceable function with the answer the program gives while nothing supplies one; the owners
// install theirs at start-up and tests install their own.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// A point of the model found under a view pixel.
struct ModelPoint {
  bool ok = false;
  Vec3 point;
};

// The model's terrain in the 3D view: whether it exists and how far up it stands (mm).
struct ModelTerrain {
  bool exists = false;
  double zOffset = 0;
};

// A box of components in x and y with its z range.
struct ComponentBox {
  Bounds box;
  double zLow = 0, zHigh = 0;
};

// The state of a base drag: the dragged components' box, its bottom z, how far the pointer moved
// the base (mm), the new base height, and the first listed component's base height.
struct BaseDrag {
  Bounds box;
  double bottomZ = 0;
  double baseOffset = 0;
  double baseHeight = 0;
  double firstBase = 0;
};

struct Scene3DSources {
  // The model's terrain. Default: none.
  std::function<ModelTerrain(AppContext&)> modelTerrain;
  // Where the pick ray through view pixel (x, y) first meets the model. Default: a march along the
  // ray over the current model at the terrain's height, refined by halving (none without terrain).
  std::function<ModelPoint(AppContext&, double x, double y)> modelRayHit;
  // The selected components' box and z range. Default: the selected components' bounds on the
  // stock top, of no height.
  std::function<ComponentBox(AppContext&)> selectedComponentsBox;
  // The live box of a component drag in progress. Default: the selected components' box.
  std::function<ComponentBox(AppContext&)> componentDragBox;
  // How far a height or base drag moves the bottom and the top (mm). Default: 0, 0.
  std::function<std::pair<double, double>(AppContext&)> componentDragLift;
  // The largest base among the selected components (mm). Default: 0.
  std::function<double(AppContext&)> maxComponentBase;
  // The base drag's record. Default: zeros.
  std::function<BaseDrag(AppContext&)> baseDrag;
  // Whether a selected component has a twin on the other side of a double-sided job. Default: no.
  std::function<bool(AppContext&)> selectedHaveTwins;
  // The z range (bottom, top) of the model tab with that index. Default: the stock's.
  std::function<std::pair<double, double>(AppContext&, int32_t tab)> modelTabZSpan;
  // The model-fit notice: its text (empty when the model fits), how far the model reaches below the
  // material's bottom and above its top (mm), whether the fitting wizard runs, and starting it.
  // Defaults: empty, 0 and 0, no, nothing.
  std::function<std::string(AppContext&)> modelFitWarning;
  std::function<std::pair<double, double>(AppContext&)> modelOverflow;
  std::function<bool(AppContext&)> fitModelRunning;
  std::function<void(AppContext&)> beginFitModel;
  // The side the 3D view shows. Default: the document's active side, or the other one while the
  // preview's simulation has a turn-over mark it has yet to pass.
  std::function<int32_t(AppContext&)> shownSide;
};

// The context's sources, made with the defaults on first use; reset puts every default back.
Scene3DSources& scene3DSources(AppContext& app);
void resetScene3DSources(AppContext& app);

}  // namespace mirsel
