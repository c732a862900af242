#include "tools/formpreset.h"

#include "tools/cutter.h"
#include "tools/tool.h"

namespace mirsel {

std::string formPresetName(int32_t kind) {
  if (kind < fsTSlot || kind > fsRoundOver) return "";
  return formShapeName(static_cast<FormShape>(kind));
}

std::vector<Vec2> formPresetProfile(int32_t kind, double diameter, double second, double neckDiameter,
                                    double angleDeg) {
  const FormShape shape = kind >= fsTSlot && kind <= fsRoundOver ? static_cast<FormShape>(kind) : fsTSlot;
  std::vector<Vec2> points = formShapeProfile(shape, diameter, second, neckDiameter, angleDeg);
  // The library's round-over starts at the foot of its curve; the designer's closes the tip on the
  // axis, so that the drawn section runs from the axis like every other preset.
  if (shape == fsRoundOver) {
    points.insert(points.begin(), Vec2{0, 0});
    points = normalizeFormProfile(points);
  }
  return points;
}

}  // namespace mirsel
