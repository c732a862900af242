// The Modeling tab's forms for the selected 3D components: Component Size, Move, Align, Rotate and
// Mirror Components, Cut Component by Vectors, the Smooth, Reduce Height and Fade/Tilt forms with
// their live previews, and Create Shape. The forms hand their values to the component commands and
// previews and show what those keep; they compute nothing of their own. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panels/componenttransformcommands.h"
#include "relief/shape.h"
#include "state/units.h"

namespace mirsel {

struct AppContext;

// What these forms keep between frames (for the run only, never saved).
struct ComponentFormValues {
  // Component Size: the three fields (mm in Size mode, percent in Percent mode), the field typed
  // last, the present size of the selection and the keys that say when to take it and the fields
  // again.
  double sizeWidth = 0, sizeDepth = 0, sizeHeight = 0;
  bool sizePercent = false;
  int32_t sizeLastField = 0;
  std::string sizeKey;  // the selected ids, ":" and the model's revision
  ComponentSize sizeNow;
  std::string sizeFieldsKey;  // the mode and sizeKey for which the fields were filled
  bool keepProportions = true;
  bool excludeZ = false;  // "Include Z" off
  // Move Components: the target point or the distance.
  double moveX = 0, moveY = 0;
  bool moveRelative = false;
  int32_t moveAnchor = 0;
  // Rotate Components: degrees per click; 90 whenever it is found at 0.
  double rotateAngle = 90;
  // Cut Component by Vectors: 0 moves the inside to a new component, 1 copies it, 2 deletes it.
  int32_t cutMode = 0;
  ShapeParams shapeParams;
};

// The context's record, made on first use.
ComponentFormValues& componentFormValues(AppContext& app);

// Width, depth and height in mm as the size rows of these forms and of the placement panel take
// them, each with its row's range, against the sizes now (a base of 0 leaves that field out).
std::vector<SizeField> componentSizeFields(double& width, double& depth, double& height, const ComponentSize& now);

// The open form when it is one of kinds 42 to 47, 58, 60 and 64: true when it drew one.
bool drawComponentForm(AppContext& app);
// The Create Shape form (kind 18).
bool drawCreateShapeForm(AppContext& app);

// Hands the form dispatch the forms of this file.
void registerComponentForms(AppContext& app);

}  // namespace mirsel
