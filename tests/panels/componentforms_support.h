// The model the component forms' tests work on: a one-sided 200 x 100 mm job, 18 mm thick, with
// its model fitted to the stock, the views' hooks reaching the project commands, and the
// previews put back through the hook the program uses when a form closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/tiltfade.h"
#include "document/document.h"
#include "panels/componentpreviews.h"
#include "panels_support.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "sizerows_support.h"

namespace mirsel {

inline ReliefPtr componentFormsModel(AppContext& app) {
  Job job = app.document->job;
  job.width = 200;
  job.height = 100;
  job.thickness = 18;
  job.resolution = Resolution::low;
  job.doubleSided = false;
  setJob(*app.document, job);
  syncReliefToStock(app);
  actionHooks(app).endFormPreview = [](AppContext& a, FormKind kind) {
    if (kind == FormKind::smoothComponents) restoreSmoothPreview(a);
    if (kind == FormKind::reduceHeight) restoreReducePreview(a);
    if (kind == FormKind::tiltFade) restoreTiltFade(a);
  };
  return actionsOf(app).activeRelief;
}

// Selects the components, the last one active, as clicks in the component tree would.
inline void selectComponentsOf(AppContext& app, const std::vector<ComponentPtr>& comps) {
  ActionsState& a = actionsOf(app);
  a.selectedComponentIds.clear();
  for (const ComponentPtr& c : comps) a.selectedComponentIds.push_back(c->id);
  a.activeComponentId = comps.empty() ? 0 : comps.back()->id;
}

// The names of the model's undo steps, oldest first.
inline std::vector<std::string> modelStepNames(AppContext& app) {
  std::vector<std::string> out;
  for (const ModelStep& s : actionsOf(app).modelUndo) out.push_back(s.name);
  return out;
}

// A block of w x h cells with its lower-left cell at (x, y); heights rise with i and j from the
// height given, so that no turn or flip of it looks like another.
inline ComponentPtr componentFormsBlock(Relief& model, const std::string& name, int32_t x, int32_t y, int32_t w,
                                        int32_t h, float height) {
  ComponentPtr c = newComponent(model, name, "shape");
  c->field = newHeightGrid(w, h, 0, 0, model.cell, height);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i)
      c->field->data[size_t(j) * size_t(w) + size_t(i)] = height - float(i % 7) * 0.25f - float(j % 5) * 0.125f;
  c->field->data[0] = height;  // the highest cell: the model's height is the one given
  c->cellX = x;
  c->cellY = y;
  addComponent(model, c, true);
  updateRelief(model);
  return c;
}

// A group of the components, taken out of the top level and put back at its end.
inline ComponentPtr componentFormsGroup(Relief& model, const std::string& name, const std::vector<ComponentPtr>& members,
                                        bool expanded = true) {
  for (const ComponentPtr& m : members) removeComponent(model, m);
  ComponentPtr g = newComponent(model, name, "group");
  g->children = members;
  g->expanded = expanded;
  addComponent(model, g, true);
  return g;
}

// Width, depth and height (mm) against the sizes they started from: one factor for all three, each
// within its row's range (0.01 to 100000 mm, the height from 0.001 mm), and the one named at the
// limit it reached.
inline void expectSizesKeptWithinRanges(const std::vector<double>& sizes, const std::vector<double>& bases,
                                        size_t limitedField, double limit) {
  expectOneFactorWithinRanges(sizes, bases, {0.01, 0.01, 0.001}, 100000, limitedField, limit);
}

}  // namespace mirsel
