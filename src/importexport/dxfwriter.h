// Writing paths as an ASCII DXF drawing of AutoCAD 2000 in millimetres, every entity on one layer:
// whole circles as CIRCLE, single straight segments as LINE, the rest as LWPOLYLINE with arcs as
// bulges and Béziers flattened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// The DXF text of the paths (millimetres, y up), on the named layer. Raises ValueError
// "DXF: a point of the drawing is not a number" when a coordinate is not finite, since no reader
// takes the text such a number would give.
std::string writeDxf(const std::vector<Path>& paths, std::string_view layer);

}  // namespace mirsel
