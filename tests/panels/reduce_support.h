// What the height-lowering tests share: a raised patch with details to lower, and the numpy version
// of the lowering (data/reduce_all.py) asked about one field.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "base/floattext.h"
#include "relief/relief.h"
#include "support/testsupport.h"

namespace mirsel {

// A broad swell, a finer ripple and a step pattern, on a partial mask (some cells out, some half
// in) when asked.
inline ComponentPtr detailedPatch(Relief& model, const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                                  double baseHeight, bool partialMask) {
  ComponentPtr c = newComponent(model, name, "shape");
  c->field = newHeightGrid(w, h, 0, 0, model.cell, 0.0f);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i)
      c->field->data[size_t(j) * size_t(w) + size_t(i)] =
          float(2 + 1.5 * std::sin(i * 0.21) * std::cos(j * 0.17) + ((i * 7 + j * 3) % 5) * 0.12);
  if (partialMask) {
    c->mask.assign(size_t(w) * size_t(h), 1);
    for (size_t k = 0; k < c->mask.size(); ++k) c->mask[k] = k % 11 == 0 ? 0 : k % 7 == 3 ? 128 : 1;
  }
  c->cellX = x;
  c->cellY = y;
  c->baseHeight = baseHeight;
  addComponent(model, c, true);
  updateRelief(model);
  return c;
}

// numpy's answers for the field lowered to percent with the program's base: "<name>.keep",
// "<name>.baseHeight", "<name>.f<k>" per cell, and "<name>.b<k>", numpy's own base of the radius in
// cells.
inline std::map<std::string, double> reduceOracle(const std::string& name, const HeightGrid& field, const Mask& mask,
                                                  const HeightGrid& base, double percent, double baseHeight,
                                                  double radiusCells) {
  std::string q = "comp " + name + " " + std::to_string(field.w) + " " + std::to_string(field.h) + " " +
                  formatFloat(percent) + " " + formatFloat(baseHeight) + " " + formatFloat(radiusCells) + "\nmask";
  for (uint8_t m : mask) q += " " + std::to_string(m);
  q += "\nfield";
  for (float v : field.data) q += " " + formatFloat(v);
  q += "\nbase";
  for (float v : base.data) q += " " + formatFloat(v);
  q += "\n";
  return testsupport::askOracle(testsupport::dataPath("reduce_all.py"), "reduce", q, "reduce_" + name);
}

}  // namespace mirsel
