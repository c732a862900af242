// What the machine screens' pixel tests share: the window drawn by OpenGL under the test Xvfb with
// a stand-in link that drops what is posted, widgets found by the label they report, and small
// patches of the read-back compared with a colour.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/panels/glwindow_fixture.h"
#include "machinejobs/machinestate.h"
#include "ui/canvas.h"

namespace mirsel::machineuitest {

// A colour given as 0xRRGGBB, opaque.
inline Color pixelsRgb(uint32_t rgb) {
  return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
          1.0f};
}

class MachineUiPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  // The window of that size at scale 1, posting to nowhere.
  void openPixelsWindow(int32_t width, int32_t height) {
    openGlWindow(width, height, 1.0);
    machineJobsHooks().post = [](ControllerMsg) {};
  }
  void TearDown() override {
    machineJobsHooks() = MachineJobsHooks{};
    if (canvas) releaseCanvasGpu(*canvas);
  }
  Rect rectOf(const std::string& label) {
    EXPECT_TRUE(shown.count(label)) << "no widget reported as " << label;
    return shown.count(label) ? shown.at(label) : Rect{};
  }
  // A 3 x 3 patch at (x, y) all within the tolerance of the colour (summed over the channels).
  static bool patchIs(const Pixels& p, double x, double y, const Color& c, int tolerance) {
    return pixelsNear(p, {x - 1, y - 1, 3, 3}, c, tolerance) == 9;
  }
};

}  // namespace mirsel::machineuitest
