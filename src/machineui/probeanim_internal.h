// What the probing picture kept from its last frame, for the checks that look inside it.
#pragma once

#include <cstdint>

#include "geometry/types.h"
#include "views/camera.h"

namespace mirsel {

struct ProbeAnimView {
  double time = 0;
  bool paused = false;
  double zoom = 1;
  double turn = 0, tilt = 0;  // the offsets the user added
  double loop = 0;
  int32_t targetWidth = 0, targetHeight = 0;  // 0 while no target exists
  OrbitCamera camera;                         // as the last picture was drawn
  Vec3 lightDir{0, 0, 1};
  Rect picture;  // where the picture went on the window
  int32_t segment = -1;
  int32_t sceneBuilds = 0;  // how often the shapes were refilled
};

ProbeAnimView probeAnimationView();

}  // namespace mirsel
