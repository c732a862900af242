// The geometry of one SVG element as Paths: path data and the basic shapes. Results are in the
// element's own user units, y down as in SVG, without the element's transform. Lines stay lines,
// circular arcs become bulge arcs and every other curve becomes cubic Béziers, so the design keeps
// true curves.
#pragma once

#include <limits>
#include <string_view>
#include <vector>

#include "geometry/types.h"
#include "importexport/xml.h"

namespace mirsel {

// One Path per subpath; a subpath ended by "Z" is closed. What was read before a fault stays.
// Elliptical arcs keep within tol (user units) of the exact curve; an infinite tol gives one cubic
// per quarter turn.
std::vector<Path> parsePathData(std::string_view data, double tol = std::numeric_limits<double>::infinity());

// The paths of a path, rect, circle, ellipse, line, polyline or polygon element (tag is the local
// name in lower case); nothing for other elements and for degenerate shapes. Ellipses keep within
// tol as above.
std::vector<Path> shapePaths(const XmlNode& element, std::string_view tag,
                             double tol = std::numeric_limits<double>::infinity());

// Appends one SVG elliptical arc from `from` (the path's last point) to `to`: bulge arcs for a
// circle, cubic Béziers of at most 90 degrees each for an ellipse, cut finer where one per quarter
// would stray further than tol from it.
void svgArcTo(Path& path, Vec2 from, double rx, double ry, double rotationDeg, bool largeArc, bool sweep, Vec2 to,
              double tol = std::numeric_limits<double>::infinity());

}  // namespace mirsel
