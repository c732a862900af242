// Photo V-Carve: a picture carved as a field of lines whose depth follows its darkness, so that with a
// V-bit dark areas show as wide grooves. The parameter record with its JSON; the picture turned into
// depth fractions and depths; the lines (rows, hatch, waves, circles, a spiral or the vectors), clipped
// to the picture's rectangle or the closed vectors within it, sampled and written as moves.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"
#include "operations/laserpicture.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

enum class PhotoLines : uint8_t { raster = 0, hatch = 1, wave = 2, circles = 3, spiral = 4, vectors = 5 };

struct PhotoVCarveParams {
  PhotoLines lines = PhotoLines::raster;
  double spacing = 100.0;  // percent of the groove width at the deeper depth; below 10 acts as 10
  double angle = 0;
  double startDepth = 0;
  double maxDepth = 1.0;
  double minDepth = 0;
  double brightness = 0;  // -100 .. 100
  double contrast = 0;    // -99 .. 99
  double gamma = 1.0;
  bool invert = false;
  bool autoLevels = false;
  double smoothing = 1.0;  // blur radius in pixels
  double retract = 1.0;    // lift above the carving's top between cuts; 0 or less: the safe height
  bool liftLight = true;
  bool bidirectional = true;
  double waveAmplitude = 2.0;
  double waveLength = 20.0;
  bool useBoundary = true;
};

// One depth fraction per pixel (0 lightest, 1 darkest), row by row from the top row; no values for a
// picture that does not hold all its pixels.
struct PhotoGrid {
  int32_t width = 0, height = 0;
  std::vector<float> values;
  double x = 0, y = 0, w = 0, h = 0;
};

using PhotoDepthTable = std::array<double, 257>;

// Horizontal bands over a boundary's edges for fast inside tests.
struct BoundaryIndex {
  Polygons rings;
  double minY = 0;
  double bandHeight = 1e-6;
  std::vector<std::vector<std::array<double, 4>>> bands;  // edges (x1, y1, x2, y2)
};

PhotoVCarveParams initPhotoVCarveParams();
Json photoVCarveToJson(const PhotoVCarveParams& p);
PhotoVCarveParams photoVCarveFromJson(const Json& node);

PhotoGrid photoDepthGrid(const PictureInput& picture, const PhotoVCarveParams& params);
// In place: the mean over r values before and after each value, first along rows then along
// columns, the window shrinking at the edges.
void boxBlur(std::vector<float>& values, int32_t width, int32_t height, int64_t r);
// The bilinear fraction at a job point; 0 outside the picture or on a grid without values.
double samplePhotoGrid(const PhotoGrid& grid, double x, double y);
double cutHalfWidthAt(const Tool& tool, double depth);
// (shallow, deep), either way round, never negative.
std::pair<double, double> photoDepthRange(const PhotoVCarveParams& params);
// Depths for the fractions i / 256 so that the groove widens evenly with the fraction.
PhotoDepthTable photoDepthTable(const Tool& tool, const PhotoVCarveParams& params);
double depthFromTable(const PhotoDepthTable& table, double fraction);
double photoLineSpacing(const Tool& tool, const PhotoVCarveParams& params);
bool photoToolVariesWidth(const Tool& tool, const PhotoVCarveParams& params);

BoundaryIndex newBoundaryIndex(const Polygons& rings);
bool insideBoundary(const BoundaryIndex& index, double x, double y);

void parallelLines(const Bounds& bounds, double angle, double spacing, double step, double amplitude,
                   double wavelength, int64_t firstCount, bool bidirectional, std::vector<Polyline>& lines);
void concentricCircles(const Bounds& bounds, double spacing, double step, std::vector<Polyline>& lines);
void vectorLines(const std::vector<Path>& paths, double step, double tolerance, std::vector<Polyline>& lines);

Toolpath photoVCarveOp(const PictureInput& picture, const std::vector<Path>& paths, const Tool& tool,
                       const PhotoVCarveParams& params, const OpSetup& setup, const std::string& name);

}  // namespace mirsel
