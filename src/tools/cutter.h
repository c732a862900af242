// The geometry of a cutter answered from its Tool record: the height of the cutting surface above
// the tip at a distance from the axis, the width at a height, the reach below the shank, the side
// view, and the half-sections that form tools and thread mills cut with (the generated thread,
// the preset form shapes, a profile drawn as a vector, scaling).
//
// r is the distance from the tool axis and z the height above the tip, in mm; a profile point has
// x = r and y = z and profiles run from the tip upwards. A height of +infinity means the cutter
// does not reach that radius.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "tools/tool.h"

namespace mirsel {

enum class FormShape : uint8_t {
  tSlot = 0,
  keyhole = 1,
  dovetail = 2,
  cove = 3,
  halfRound = 4,
  roundOver = 5,
};

// "T-slot cutter", ...; empty for a value outside the table.
std::string formShapeName(FormShape shape);
// The shape of a stored preset number; none for a number outside the table.
inline std::optional<FormShape> toFormShape(int32_t n) {
  if (n < int32_t(FormShape::tSlot) || n > int32_t(FormShape::roundOver)) return std::nullopt;
  return FormShape(n);
}

// A Thread Mill with a diameter, or a Form Tool with a stored section of two points or more.
bool hasCutterProfile(const ToolData& tool);
// A Form Tool with a stored section of two points or more.
bool hasFormProfile(const ToolData& tool);

double toolRadius(const ToolData& tool);
// Half the included angle, in radians.
double toolHalfAngle(const ToolData& tool);
// Most rows of teeth a thread mill is taken to have, whatever its record says.
inline constexpr int32_t kMaxThreadRows = 10000;

// Rows of teeth of a thread mill (1 for every other kind), at most kMaxThreadRows.
int32_t threadMillTeeth(const ToolData& tool);
// The greatest radius and height of the cutting profile, at least 0.
double profileMaxRadius(const ToolData& tool);
double profileHeight(const ToolData& tool);
// The radius where the neck begins: the last point of the cutting profile, else half the diameter.
double cutterTopRadius(const ToolData& tool);
double shankRadius(const ToolData& tool);
// Cutting length plus neck; +infinity for a laser and for an unknown cutting length.
double toolReach(const ToolData& tool);
// Whether nothing can go deeper than the reach because the shank is as wide as the cutter.
bool shankLimitsReach(const ToolData& tool);
// The length the tool drawings show, shank included.
double toolDrawLength(const ToolData& tool);

// Height of the cutting surface at distance r (its sign ignored); +infinity beyond the cutter.
double toolHeightAt(const ToolData& tool, double r);
// Cutting radius at height z.
double toolRadiusAtHeight(const ToolData& tool, double z);

// The generated half-section of a thread mill; it starts on the root radius, not on the axis.
std::vector<Vec2> threadMillProfile(const ToolData& tool);
// The generated section for a thread mill, a copy of the stored one for every other kind.
std::vector<Vec2> cuttingProfile(const ToolData& tool);
// The normalised half-section of a preset shape; angle (degrees) shapes only the dovetail.
std::vector<Vec2> formShapeProfile(FormShape shape, double diameter, double height, double neckDiameter,
                                   double angle);
// A drawn open polyline read as a half-section facing either way, from either end.
std::vector<Vec2> profileFromPolyline(const std::vector<Vec2>& points);
// Stores the normalised section and sizes the tool from it.
void setFormProfile(ToolData& tool, const std::vector<Vec2>& points);
// Diameter and cutting length from the section, when one is stored.
void syncFormToolSize(ToolData& tool);
// Scales section, neck and shank so that the section is `diameter` wide.
void scaleFormProfile(ToolData& tool, double diameter);
// Side view of the whole tool as a half-section from the axis at the tip round to the axis at the
// top; `samples` steps across the radius for tools without a section.
std::vector<Vec2> toolOutline(const ToolData& tool, int samples);

}  // namespace mirsel
