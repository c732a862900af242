#include "tools/formpreset.h"

#include "tools/cutter.h"
#include "tools/tool.h"

namespace mirsel {

std::string formPresetName(int32_t kind) {
  const std::optional<FormShape> shape = toFormShape(kind);
  return shape ? formShapeName(*shape) : "";
}

std::vector<Vec2> formPresetProfile(int32_t kind, double diameter, double second, double neckDiameter,
                                    double angleDeg) {
  const FormShape shape = toFormShape(kind).value_or(FormShape::tSlot);
  std::vector<Vec2> points = formShapeProfile(shape, diameter, second, neckDiameter, angleDeg);
  // The library's round-over starts at the foot of its curve; the designer's closes the tip on the
  // axis, so that the drawn section runs from the axis like every other preset.
  if (shape == FormShape::roundOver) {
    points.insert(points.begin(), Vec2{0, 0});
    points = normalizeFormProfile(points);
  }
  return points;
}

}  // namespace mirsel
