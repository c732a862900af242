// The modelling forms' commands that change the size, place or orientation of 3D components as
// whole pieces: the size of the object selected last, a typed width, depth and height, a move to a
// position or by a distance, mirroring (in place or as copies) and alignment to a reference box.
// Components move by whole cells of their side's model lattice; components linked to the design
// (through model tabs) record a document step first and a model step paired with it, so one Undo
// takes back both. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

struct ComponentSize {
  double width = 0, depth = 0, height = 0;
};
// The selected components' width, depth and height in millimetres; all 0 when none is selected.
ComponentSize selectedComponentsSize(AppContext& app);

// The top-level components, leaving out the reference and any group that holds it, take the
// reference's width and depth ("Set component size"); heights follow the smaller factor.
void sizeComponentsToReference(AppContext& app, const std::vector<int32_t>& ids, const Bounds& reference,
                               int32_t referenceId, int32_t anchor);
// The Component Size form: width, depth and height in mm (0 or less leaves that size alone),
// optionally one factor for all ("Set component size").
void resizeComponents(AppContext& app, const std::vector<int32_t>& ids, double width, double depth, double height,
                      bool keepProportions, int32_t anchor, bool heightJoins);
// The Move Components form: by (x, y), or the selection's anchor point onto (x, y) ("Move component").
void moveComponentsTo(AppContext& app, const std::vector<int32_t>& ids, double x, double y, bool relative,
                      int32_t anchor);
// Axis 0 left-right, 1 front-back, 2 both; about the material's centre (centreChoice 1) or the
// components' box ("Mirror component"); with copy, mirrored copies named " (mirrored)" placed right
// after their sources become the selection ("Mirror copy").
void mirrorComponents(AppContext& app, const std::vector<int32_t>& ids, int32_t axis, int32_t centreChoice,
                      bool copy);
// The components in the given order, the reference left out, brought onto the target box by the
// alignment code ("Align component"), each on its own or together.
void alignComponents(AppContext& app, const std::vector<int32_t>& ids, int32_t code, const Bounds& target,
                     bool eachOnItsOwn, int32_t referenceId);
// The Import 3D Model form changed a size: the next frame asks for the import again.
void refreshModelImport(AppContext& app);

}  // namespace mirsel
