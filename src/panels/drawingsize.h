// The Drawing tab's typed size and position of the selection, kept between frames.
#pragma once

namespace mirsel {

struct DrawingSizeValues {
  double width = 0, height = 0;  // mm
  bool keepProportions = true;
  double x = 0, y = 0;  // mm, where the selection's lower-left corner goes
};

}  // namespace mirsel
