// A context with a 3D model for the model tools: a 100 x 50 mm job whose model has cell 0.5 mm, the
// project commands holding it as the current model with its component selection and undo steps, and a
// recording GPU. Model undo steps are whole snapshots of the model, so a test can put one back and
// compare.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "gpu/gpu_recording.h"
#include "relief/relief.h"
#include "views/modelstate.h"
#include "views_fixture.h"

namespace mirsel::viewtest {

class ModelFixture : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    if (useRecordingGpu && !scope) scope.emplace(gpu);
    relief = newRelief(100, 50, 0, 0, 200);  // 200 x 100 cells of 0.5 mm
    actionsOf(app).activeRelief = relief;
  }
  // A component of w x h cells at (cellX, cellY) whose heights come from f(i, j).
  template <class F>
  ComponentPtr addField(int32_t cellX, int32_t cellY, int32_t w, int32_t h, F f, bool masked = false) {
    ComponentPtr c = newComponent(*relief, "c", "test");
    c->field = newHeightGrid(w, h, 0, 0, relief->cell, 0);
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) c->field->data[static_cast<size_t>(j) * w + i] = static_cast<float>(f(i, j));
    if (masked) {
      c->mask.assign(static_cast<size_t>(w) * h, 0);
      for (int32_t j = 1; j < h - 1; ++j)
        for (int32_t i = 1; i < w - 1; ++i) c->mask[static_cast<size_t>(j) * w + i] = 255;
    }
    c->cellX = cellX;
    c->cellY = cellY;
    addComponent(*relief, c, false);
    return c;
  }
  // The composite heights of a model recomposed whole from a copy of the current tree.
  std::vector<float> wholeComposite() {
    ReliefPtr copy = std::make_shared<Relief>(*relief);
    copy->components.clear();
    copy->composite = nullptr;
    for (const ComponentPtr& c : relief->components) copy->components.push_back(cloneComponent(*c));
    copy->dirty = true;
    updateRelief(*copy);
    return copy->composite->data;
  }
  bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) {
             return std::memcmp(&x, &y, sizeof x) == 0;
           });
  }
  std::vector<std::string> callsWith(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& c : gpu.calls)
      if (c.find(text) != std::string::npos) out.push_back(c);
    return out;
  }
  ModelViewState& mv() { return modelViewOf(app); }
  // The model undo steps the commands recorded, oldest first, and their names.
  std::vector<ModelStep>& modelUndo() { return actionsOf(app).modelUndo; }
  std::vector<std::string> modelSteps() {
    std::vector<std::string> out;
    for (const ModelStep& s : modelUndo()) out.push_back(s.name);
    return out;
  }

  RecordingGpu gpu;
  bool useRecordingGpu = true;  // cleared by tests that draw on the real driver
  std::optional<RecordingGpuScope> scope;
  ReliefPtr relief;
  // The ids of the selected components, as the project commands keep them.
  std::vector<int32_t>& selected = actionsOf(app).selectedComponentIds;
};

}  // namespace mirsel::viewtest
