/*
 * Turns a picture into horizontal burn moves. The operation lays a grid of samples about one line
 * interval apart over the picture's job rectangle, converts the darkness at each sample centre
 * into a whole-percent power, and merges equal neighbours along a row into one feed. Rows advance
 * upwards in the job while pixels are stored from the top, so the shared lookup flips the
 * vertical. sampleDarkness checks the pixel buffer on each call; the operation checks it once,
 * before its loops.
 */
#include "operations/laserpicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "operations/laser_internal.h"
#include "toolpaths/buildutil.h"

namespace mirsel {

namespace {

// sampleDarkness once the pixels are known to be there.
double darknessAt(const PictureInput& p, double px, double py, bool invert) {
  if (!(p.w > 0) || !(p.h > 0)) return 0;
  const double u = (px - p.x) / p.w, v = (py - p.y) / p.h;
  if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) return 0;
  // The clamp matters at the lower edge: v = 0 gives row = height, one past the last. With height
  // 4, v = 0.75 gives row 1, the second from the top.
  const int64_t col = std::clamp<int64_t>(static_cast<int64_t>(u * p.width), 0, p.width - 1);
  const int64_t row = std::clamp<int64_t>(static_cast<int64_t>((1 - v) * p.height), 0, p.height - 1);
  const double brightness = pixelBrightness(p, static_cast<size_t>(row * p.width + col));
  return invert ? brightness : 1 - brightness;
}

// The count of columns or rows a length is sampled in.
int64_t sampleCount(double length, double spacing) {
  const double n = std::max(1.0, std::round(length / spacing));
  // Tested before the cast, since an infinite or huge count cannot be converted to an integer. A
  // length of 50 at spacing 0.1 gives 500 samples.
  if (!(n <= kMaxPictureSamples))
    throw ValueError("The picture is too large for the laser's line interval: it would need more than "
                     "1,000,000 lines or samples per line.");
  return static_cast<int64_t>(n);
}

}  // namespace

bool pictureHasPixels(const PictureInput& picture) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  // Unsigned 64-bit arithmetic holds even two sides of 2^31 - 1, whose byte count is just under
  // 2^64.
  const uint64_t need = 4ull * static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height);
  return picture.rgba.size() >= need;
}

double sampleDarkness(const PictureInput& picture, double px, double py, bool invert) {
  return pictureHasPixels(picture) ? darknessAt(picture, px, py, invert) : 0;
}

Toolpath laserPictureOp(const PictureInput& picture, const Tool& tool, const LaserPictureParams& params,
                        const OpSetup& setup, const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Laser Picture", tool, setup);
  const double z = laserBurnHeight(tool, setup, params.zOffset);
  const double spacing = laserLineInterval(tool);
  auto power = [](double v) { return v >= 0 ? std::min(v, 100.0) : 0.0; };  // NaN as 0
  const double lo = power(std::min(params.minPower, params.maxPower));
  const double hi = power(std::max(params.minPower, params.maxPower));
  // Rounded like the sample levels, so a sample of darkness 0 equals this value exactly and
  // skipWhite can compare integers.
  const int64_t white = static_cast<int64_t>(std::round(lo));

  if (pictureHasPixels(picture) && picture.w > 0 && picture.h > 0) {
    const double gamma = params.gamma > 0 ? params.gamma : 1;
    const int64_t cols = sampleCount(picture.w, spacing);
    const int64_t rows = sampleCount(picture.h, spacing);
    const double sw = picture.w / cols;
    std::vector<int32_t> level(static_cast<size_t>(cols));
    bool forward = true;
    for (int64_t r = 0; r < rows; ++r) {
      const double y = picture.y + (r + 0.5) * picture.h / rows;
      bool any = false;
      for (int64_t i = 0; i < cols; ++i) {
        const double x = picture.x + (i + 0.5) * picture.w / cols;
        const double d = std::clamp(darknessAt(picture, x, y, params.invert), 0.0, 1.0);
        // With lo 10, hi 90 and darkness 0.5, gamma 1 gives 50 and gamma 2 gives 30.
        level[i] = static_cast<int32_t>(std::round(std::pow(d, gamma) * (hi - lo) + lo));
        if (level[i] > white || (!params.skipWhite && level[i] > 0)) any = true;
      }
      // Skipping a blank row also skips the flip of direction, so burned rows keep alternating.
      if (!any) continue;
      for (int64_t k = 0; k < cols;) {
        // k counts in travel order, X is the column. Going backwards over 10 columns, a first run
        // of 3 covers columns 9 to 7 and burns from edge 10 to edge 7.
        const int64_t X = forward ? k : cols - 1 - k;
        int64_t run = 1;
        while (k + run < cols && level[forward ? k + run : cols - 1 - k - run] == level[X]) ++run;
        const int64_t j = forward ? X + run - 1 : X - run + 1;
        const int32_t L = level[X];
        if (L > 0 && !(params.skipWhite && L <= white)) {
          const double start = picture.x + (forward ? X : X + 1) * sw;
          const double end = picture.x + (forward ? j + 1 : j) * sw;
          laserMoveTo(*tp, start, y, z);
          feedMove(*tp, end, y, z, 0);
          tp->moves.back().power = L;
        }
        k += run;
      }
      if (params.bidirectional) forward = !forward;
    }
  }
  tp->burnDepth = params.simDepth;
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
