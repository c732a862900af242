// Helpers of the Canvas pixel tests on llvmpipe: a fixture with the GL context and a Canvas pipeline,
// a canvas drawn into a target cleared to black and read back, and the picture a cairo script of
// the test data draws for comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../gpu/gl_context.h"
#include "support/testsupport.h"
#include "ui/canvas.h"

namespace mirsel::uitest {

// The canvas drawn into a target cleared to black (pixels bottom row first, as read back).
inline Pixels renderCanvas(Canvas& c) {
  GpuTarget target = gpuNewTarget(c.width, c.height, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(target, clearColor(0, 0, 0, 1, false));
  flushCanvas(c);
  gpuEndTarget(nullptr);
  Pixels p = readTarget(target);
  gpuDestroyTarget(target);
  return p;
}

// Red of the pixel at (x, y) counted from the top row.
inline uint8_t red(const Pixels& p, int32_t x, int32_t y) { return p.at(x, p.height - 1 - y)[0]; }

// The coverage bytes (rows top down) that a cairo script of the test data writes to a scratch
// file; false when the script failed.
inline bool cairoPicture(const std::string& script, const std::string& scratchName, std::vector<uint8_t>& out) {
  const std::string path = testsupport::scratchPath("ui-" + scratchName);
  if (testsupport::runTool({"/usr/bin/python3", testsupport::dataPath(script), path}) != 0) return false;
  const std::string bytes = testsupport::readFile(path);
  std::remove(path.c_str());
  out.assign(bytes.begin(), bytes.end());
  return true;
}

class CanvasGlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    canvas = newCanvasPipeline();
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }
  CanvasPtr canvas;
};

}  // namespace mirsel::uitest
