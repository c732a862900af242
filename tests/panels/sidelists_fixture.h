// The Layers tab drawn in scripted frames over a two-sided job with models on both sides: sheets,
// layers, vectors, toolpaths and components placed by the tests, combo items picked as a person
// picks them, and the state an Undo must give back: the project as JSON (toolpaths included) and,
// for every component of both models, its field's hash, its sheet number and its layer id.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "actions/calcrequest.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "support/actions/project_support.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "panels/layerspanel.h"
#include "panels/panelsstate.h"
#include "panels/sheetspanel.h"
#include "panels_fixture.h"
#include "relief/relief.h"

namespace mirsel {

class SideListsPanelTest : public PanelsTest {
 protected:
  SideListsPanelTest() {
    Job job = app.document->job;
    job.width = 600;
    job.height = 400;
    job.thickness = 18;
    job.resolution = Resolution::low;
    job.doubleSided = true;
    setJob(*app.document, job);
    syncReliefToStock(app);
    top = actionsOf(app).activeRelief;
    bottom = reliefOfSide(app, 1);
    draw = [this] { drawLayersPanel(app); };
  }

  DocObject vectorOn(int32_t sheet, int32_t layer, double x = 100, bool selected = false) {
    DocObject o = addPathObject(*app.document, rectPath(x, 50, 40, 30), "v");
    setObjectSheet(*o, sheet);
    o->layer = layer;
    o->selected = selected;
    syncSelectionOrder(*app.document);
    return o;
  }
  Toolpath toolpathOn(int32_t sheet) {
    return toolpathWithMoves(*app.document, "tp" + std::to_string(sheet), sheet, 0, 6);
  }
  // A raised block on the model, on the sheet (from 0) and the layer.
  static ComponentPtr blockOn(Relief& model, int32_t sheet, int32_t layer, int32_t x = 10) {
    ComponentPtr c = newComponent(model, "Block", "shape");
    c->field = newHeightGrid(6, 5, 0, 0, model.cell, float(2 + x % 7));
    c->cellX = x;
    c->cellY = 10;
    c->sheet = sheet + 1;
    c->layerId = layer;
    addComponent(model, c, true);
    updateRelief(model);
    return c;
  }
  // The two components in a group, the group on the layer too.
  static ComponentPtr groupOn(Relief& model, const ComponentPtr& a, const ComponentPtr& b, int32_t layer) {
    removeComponent(model, a);
    removeComponent(model, b);
    ComponentPtr group = newComponent(model, "Group", "group");
    group->children = {a, b};
    group->layerId = layer;
    group->sheet = a->sheet;
    addComponent(model, group, true);
    updateRelief(model);
    return group;
  }

  // Clicks the combo of the Sheets section's row, then its item: the list scrolls to show the
  // current item.
  void pickCombo(const std::string& rowLabel, int32_t item) {
    frame();
    click(rowLabel);
    const Rect list = ui->popupRect;
    const double h = itemHeight(*ui);
    pushId(*ui, "sheets");
    const double offset = scrollState(*ui, widgetId(*ui, "cmb" + rowLabel)).offset;
    popId(*ui);
    clickAt(list.x + list.w / 3, list.y + 4 + (item + 0.5) * h - offset);
  }

  struct ModelPart {
    int32_t id = 0;
    uint64_t hash = 0;
    int32_t sheet = 0, layer = 0;
    bool operator==(const ModelPart&) const = default;
  };
  struct Saved {
    std::string document;
    std::vector<ModelPart> top, bottom;
    bool operator==(const Saved&) const = default;
  };
  static std::vector<ModelPart> partsOf(const ReliefPtr& model) {
    std::vector<ModelPart> out;
    if (!model) return out;
    updateRelief(*model);
    for (const ComponentPtr& c : allComponents(*model))
      out.push_back({c->id, c->field ? fieldHash(*c->field, c->mask) : 0, c->sheet, c->layerId});
    return out;
  }
  Saved saved() {
    Json j = documentToJson(*app.document);
    j.erase("nextId");  // Undo never hands an id out twice
    return {jsonText(j), partsOf(top), partsOf(bottom)};
  }
  static void expectSaved(const Saved& got, const Saved& want) {
    EXPECT_EQ(got.document, want.document);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.bottom, want.bottom);
  }
  // The undo round trip: the state after the edit differs from before, Undo gives before back and
  // Redo the state after.
  void expectRoundTrip(const Saved& before, bool redo) {
    const Saved after = saved();
    EXPECT_NE(after, before);
    undoCommand(app);
    expectSaved(saved(), before);
    if (!redo) return;
    redoCommand(app);
    expectSaved(saved(), after);
    undoCommand(app);
    expectSaved(saved(), before);
  }

  PanelsState& panel() { return panelsOf(app); }
  std::vector<double> zsOf(const Toolpath& tp) const {
    std::vector<double> out;
    for (const Move& m : tp->moves) out.push_back(m.z);
    return out;
  }

  ReliefPtr top, bottom;
};

}  // namespace mirsel
