// Laser Picture: the picture engraved row by row at its size and place in the job, the power of each
// sample following its darkness; neighbouring samples of equal power burn as one move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "operations/laserparams.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// A picture and where it lies in the job.
struct PictureInput {
  int32_t width = 0, height = 0;  // pixels
  std::string rgba;               // 4 bytes per pixel, row by row from the top row
  double x = 0, y = 0;            // the job position of the lower-left corner
  double w = 0, h = 0;            // size in the job (mm)
};

// Most columns or rows a picture is engraved in.
inline constexpr double kMaxPictureSamples = 1000000;

// Whether rgba holds every pixel of a picture of positive size.
bool pictureHasPixels(const PictureInput& picture);
// The brightness 0 .. 1 of pixel i (row by row from the top), its transparency showing white; the
// pixels must be there.
inline double pixelBrightness(const PictureInput& picture, size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(picture.rgba.data()) + 4 * i;
  const double alpha = p[3] / 255.0;
  const double lum = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
  return alpha * lum + (1 - alpha);
}
// The darkness (or, inverted, the brightness) 0 .. 1 of the pixel under the job point; 0 outside the
// picture and for a picture without its pixels. Transparent pixels count as white.
double sampleDarkness(const PictureInput& picture, double px, double py, bool invert);

// Raises ValueError when the picture would need more than kMaxPictureSamples columns or rows.
Toolpath laserPictureOp(const PictureInput& picture, const Tool& tool, const LaserPictureParams& params,
                        const OpSetup& setup, const std::string& name);

}  // namespace mirsel
