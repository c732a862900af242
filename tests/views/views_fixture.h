// A context without a window for the views' tools: a document with a 100 x 50 mm stock whose origin
// is its lower-left corner, default preferences, the hooks back at their defaults.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "relief/relief.h"
#include "actions/actionsstate.h"
#include "state/appcontext.h"
#include "views/formoverlaysources.h"
#include "views/viewsstate.h"

namespace mirsel::viewtest {

// Puts the open form's pick modes where the forms keep them: the tab and lead picks in the project
// commands' record, the corner and crossing picks in the views' own.
inline void setFormEditModes(AppContext& app, const FormEditModes& m) {
  actionsOf(app).tabPicked = m.tabs;
  actionsOf(app).rangePicked = m.leads;
  viewsOf(app).cornerPicking = m.corners;
  viewsOf(app).ropePickCrossings = m.crossings;
}

// Makes a current model of 1 mm cells whose one component covers the box (whole millimetres) and
// selects that component, so the selected components' box is the box.
inline ComponentPtr selectComponentOver(AppContext& app, const Bounds& box) {
  const int32_t w = int32_t(box.maxX - box.minX), h = int32_t(box.maxY - box.minY);
  ReliefPtr model = newRelief(w, h, box.minX, box.minY, std::max(w, h));
  ComponentPtr c = newComponent(*model, "c", "test");
  c->field = newHeightGrid(w, h, 0, 0, model->cell, 1);
  addComponent(*model, c, false);
  ActionsState& a = actionsOf(app);
  a.activeRelief = model;
  a.selectedComponentIds = {c->id};
  a.activeComponentId = c->id;
  return c;
}

class ViewsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    app.document = makeDocument();
    doc().job.width = 100;
    doc().job.height = 50;
    doc().job.origin = Origin::bottomLeft;
  }
  DocumentData& doc() { return *app.document; }
  ViewsState& views() { return viewsOf(app); }
  DocObject addPath(const Path& p, const std::string& name = "v") { return addPathObject(doc(), p, name); }
  std::vector<std::string> undoNames() {
    std::vector<std::string> out;
    for (const UndoStep& s : doc().undoStack) out.push_back(s.name);
    return out;
  }
  AppContext app;
};

}  // namespace mirsel::viewtest
