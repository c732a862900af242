// A context with a 3D model for the model tools: a 100 x 50 mm job whose model has cell 0.5 mm, the
// hooks reaching the model, the component selection and the model undo steps, and a recording GPU.
// Model undo steps are whole snapshots of the model, so a test can put one back and compare.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/gpu_recording.h"
#include "relief/relief.h"
#include "views/modelstate.h"
#include "views/viewhooks.h"
#include "views_fixture.h"

namespace mirsel::viewtest {

class ModelFixture : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    relief = newRelief(100, 50, 0, 0, 200);  // 200 x 100 cells of 0.5 mm
    ViewHooks& h = viewHooks();
    h.currentRelief = [this](AppContext&) { return relief.get(); };
    h.selectedComponents = [this](const AppContext&) { return selected; };
    h.pushModelUndo = [this](AppContext&, const std::string& label, bool, bool paired, bool) {
      modelSteps.push_back(label);
      pairedSteps.push_back(paired);
      modelUndo.push_back(snapshotRelief(*relief, label, 0));
    };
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

  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  ReliefPtr relief;
  std::vector<int32_t> selected;
  std::vector<std::string> modelSteps;
  std::vector<bool> pairedSteps;
  std::vector<ModelSnapshot> modelUndo;
};

}  // namespace mirsel::viewtest
