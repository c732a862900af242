// What the tests of the forms that build and sculpt components share: an arch-shaped cross section,
// and a side-panel context on the component forms' job with the views' hooks reaching the project
// commands (the selection, the model's sync and its changed mark) and these forms registered.
#pragma once

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/sourceids.h"
#include "componentforms_support.h"
#include "geometry/path.h"
#include "panels/formframe.h"
#include "panels/modelbuildforms.h"
#include "panels_fixture.h"

namespace mirsel {

// An open arch from (x, y) to (x + w, y) rising h in the middle.
inline Path archPath(double x, double y, double w, double h) {
  return pathFromPoints({{x, y}, {x + w / 4, y + h * 0.75}, {x + w / 2, y + h}, {x + 3 * w / 4, y + h * 0.75}, {x + w, y}},
                        false);
}

class ModelBuildFormsBase : public PanelsTest {
 protected:
  ModelBuildFormsBase() {
    model = componentFormsModel(app);
    registerModelBuildForms(app);
    draw = [this] { drawOpenForm(app); };
  }

  void select(const std::vector<ComponentPtr>& comps) { selectComponentsOf(app, comps); }
  bool has(const std::string& label) const { return shown.count(label) > 0; }
  std::vector<std::string> modelSteps() { return modelStepNames(app); }

  ReliefPtr model;
};

}  // namespace mirsel
