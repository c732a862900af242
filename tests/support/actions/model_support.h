// A two-sided job whose top and bottom models the component commands' tests build on: raised
// blocks, groups of two and model tabs.
#pragma once

#include <cstdint>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/lifecycle.h"
#include "support/actions/project_support.h"
#include "relief/relief.h"

namespace mirsel {

class ModelActionsTest : public ActionsTest {
 protected:
  ModelActionsTest() { setStock(600, 400); }

  // The job's stock, 18 mm thick, and the models of both sides fitted to it.
  void setStock(double width, double height, bool doubleSided = true, Resolution res = Resolution::low) {
    Job job = app.document->job;
    job.width = width;
    job.height = height;
    job.thickness = 18;
    job.resolution = res;
    job.doubleSided = doubleSided;
    setJob(*app.document, job);
    syncReliefToStock(app);
    top = actionsOf(app).activeRelief;
    bottom = reliefOfSide(app, 1);
  }

  // A raised block of w x h cells with its lower-left cell at (x, y).
  static ComponentPtr addBlock(Relief& model, int32_t x, int32_t y, int32_t w, int32_t h, float height,
                               int32_t part) {
    ComponentPtr c = newComponent(model, "Block", "shape");
    c->field = newHeightGrid(w, h, 0, 0, model.cell, height);
    c->cellX = x;
    c->cellY = y;
    c->part = part;
    addComponent(model, c, true);
    updateRelief(model);
    return c;
  }
  // A group of the two components, taken from the top level.
  static ComponentPtr groupOf(Relief& model, const ComponentPtr& a, const ComponentPtr& b) {
    removeComponent(model, a);
    removeComponent(model, b);
    const ComponentPtr group = newComponent(model, "Group", "group");
    group->children = {a, b};
    addComponent(model, group, true);
    updateRelief(model);
    return group;
  }
  static ModelTab tab(int32_t part, double x, double y, double dx = 1, double dy = 0, double width = 8) {
    ModelTab t;
    t.part = part;
    t.x = x;
    t.y = y;
    t.dx = dx;
    t.dy = dy;
    t.width = width;
    return t;
  }

  ReliefPtr top, bottom;
};

}  // namespace mirsel
