// The text of an SVG file from design paths (millimetres, y up): each path one thin black outline
// without fill, the millimetre as user unit, y flipped so that viewers show what the design shows.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// Four decimals at most, no exponent; magnitudes below 5e-5 are "0".
std::string formatSvgNumber(double x);
// x, a space, and height - y.
std::string formatSvgPoint(double x, double y, double height);
// The absolute path data of a path of at least two vertices.
std::string svgPathData(const Path& path, double height);
// The whole file. Raises ValueError "SVG: a point of the drawing is not a number" when a
// coordinate, the width or the height is not finite, and then returns no text.
std::string svgDocument(const std::vector<Path>& paths, double width, double height);

}  // namespace mirsel
