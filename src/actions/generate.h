// Where a calculation request becomes toolpaths: the tools, the model test and the material model
// are rebuilt from the request's plain values, and the generator of the operation's kind gets
// exactly the inputs it takes. Runs on whichever thread calculates and touches only the request.
#pragma once

#include <memory>
#include <vector>

#include "actions/calcrequest.h"
#include "toolpaths/machmodel.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// What the rest-machining model test reads: the stock rectangle, the cap (the material top) and
// the remaining-stock heights.
struct RemainingStock {
  Bounds bounds;
  double cap = 0;
  HeightGridPtr grid;
  InsideModelFn test;  // the test itself, made once
};
RemainingStock remainingStockOf(const Bounds& bounds, double cap, HeightGridPtr grid);
// Whether the point lies inside the material the earlier toolpaths left: within the bounds (edges
// included) and below the lower of the surface and the cap (the cap alone where the surface is NaN).
bool insideRemainingStock(double x, double y, double z, const RemainingStock& stock);
// The request's 3D material model as a new grid.
MachiningModel materialModelOf(const CalcRequest& request);
// The toolpaths of the request's operation, in generator order; empty for a kind without generator.
// Each carries the request's source ids and no params.
std::vector<Toolpath> generateOperation(const CalcRequest& request);

}  // namespace mirsel
