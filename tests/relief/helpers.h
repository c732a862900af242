// Small builders for relief tests: fields from height lists, components placed on a lattice.
#pragma once

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "relief/relief.h"

namespace mirsel::relieftest {

inline HeightGridPtr gridOf(int32_t w, int32_t h, std::vector<float> data, double cell = 1, double ox = 0,
                            double oy = 0) {
  auto g = std::make_shared<HeightGrid>();
  g->w = w;
  g->h = h;
  g->ox = ox;
  g->oy = oy;
  g->cell = cell;
  g->data = std::move(data);
  return g;
}

// A component with the given field at lattice (cellX, cellY) of a relief with origin (0, 0).
inline ComponentPtr fieldComponent(int32_t id, int32_t w, int32_t h, std::vector<float> data, int32_t cellX = 0,
                                   int32_t cellY = 0, CombineMode mode = CombineMode::add, Mask mask = {}, double cell = 1) {
  auto c = std::make_shared<Component>();
  c->id = id;
  c->mode = mode;
  c->field = gridOf(w, h, std::move(data), cell, cellX * cell, cellY * cell);
  c->mask = std::move(mask);
  c->cellX = cellX;
  c->cellY = cellY;
  return c;
}

inline ComponentPtr groupOf(int32_t id, std::vector<ComponentPtr> children) {
  auto g = std::make_shared<Component>();
  g->id = id;
  g->kind = "group";
  g->children = std::move(children);
  return g;
}

inline ReliefPtr latticeRelief(int32_t w, int32_t h, double cell = 1) {
  auto r = std::make_shared<Relief>();
  r->width = w;
  r->height = h;
  r->cell = cell;
  r->composite = newHeightGrid(w, h, 0, 0, cell, 0.0f);
  return r;
}

inline const float kNaNf = std::nanf("");

}  // namespace mirsel::relieftest
