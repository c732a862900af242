// Closed solids from components: one component's height field stood on z = 0, and component clips
// (a front component and, for two-sided clips, a back one turned over below it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/json.h"
#include "relief/mesh.h"
#include "relief/relief.h"

namespace mirsel {

bool solidCellInside(const Component& c, int64_t col, int64_t row);
// The raw height times zScale, raised to 0 where below.
double solidCellHeight(const Component& c, int64_t col, int64_t row);
// A closed, outward-facing solid from z = 0 up to the surface, in the field's world position; empty
// for a missing or empty field.
Mesh componentSolidMesh(const Component* c);

// The solid of a clip's JSON; ValueError with the message for the user when it holds no usable 3D
// component; a bad component record raises FileFormatError.
Mesh clipSolid(const Json& json);
// Reads a clip container through the caller's reader (the project file module sits above this one)
// and makes its solid. Touches no shared state, so it runs on the calculation worker.
using ClipJsonReader = std::function<Json(const std::string& path)>;
Mesh readClipSolid(const std::string& path, const ClipJsonReader& readClipJson);

// A component rendered again from its shared source at the source's own resolution, so that a clip
// keeps the detail the relief lattice would lose. The copy has no source link, no children and
// cellX = cellY = 0; its field's origin is `offset`, in world mm, or relative to the mapped source
// centre when asked for.
struct SourceCopy {
  ComponentPtr component;
  Vec2 offset;
};
// A component without a link, or whose field no longer matches its link (edited since), is copied as
// it stands, its mapped centre being its field's centre.
SourceCopy componentAtSourceResolution(const Component& c, bool relative);

}  // namespace mirsel
