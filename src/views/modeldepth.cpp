/*
 * Measures how the current model sits in the material and turns that into warning sentences, fit
 * measurements and the starting state of the fit wizard. The public functions fetch the current
 * relief and bring it up to date before reading heights, then combine the relief's own top and gap
 * with those of its top-level components that build up. Gaps count downwards from the material
 * top, so a negative one means standing above it.
 */
#include "views/modeldepth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/modelcommands.h"
#include "actions/opforms.h"
#include "base/text.h"
#include "document/document.h"
#include "relief/queries.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/componenttransforms.h"
#include "views/modelstate.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

constexpr double kDepthSlack = 0.02;  // mm a model may pass the material by before it is worth a word
constexpr double kFirstKeepDetails = 3.0;

Relief* modelWithComponents(AppContext& app) {
  Relief* relief = currentRelief(app);
  return relief && !relief->components.empty() ? relief : nullptr;
}

bool excluded(const Component& c) { return c.viewHidden; }

// The larger of the model's top height and how deep its visible building-up top-level components
// reach below the material top (with or without a field).
double modelDepth(AppContext& app, Relief& relief) {
  // Starting from the relief's own top means components can only make the depth larger.
  double depth = relief.top;
  for (const ComponentPtr& c : relief.components) {
    if (!c->visible || excluded(*c) || !modeBuildsUp(*c)) continue;
    // A component that reaches 12 below its own top and has a top gap of 3 counts as 15.
    depth = std::max(depth, componentReach(app, c) + c->topGap);
  }
  return depth;
}

}  // namespace

std::vector<ComponentPtr> shownComponents(AppContext& app) {
  std::vector<ComponentPtr> out;
  Relief* relief = currentRelief(app);
  if (!relief) return out;
  for (const ComponentPtr& c : relief->components)
    if (c->visible && !excluded(*c) && c->field) out.push_back(c);
  return out;
}

double modelTopGap(AppContext& app) {
  Relief* relief = currentRelief(app);
  if (!relief || relief->legacyZ) return 0;
  updateRelief(*relief);
  // Infinity marks that no shown component builds up; the result is then 0.
  double smallest = std::numeric_limits<double>::infinity();
  for (const ComponentPtr& c : shownComponents(app))
    if (modeBuildsUp(*c)) smallest = std::min(smallest, c->topGap);
  if (!std::isfinite(smallest)) return 0;
  const double g = modelTopGap(*relief);
  // The relief's own gap replaces the components' smallest only when it is clearly less: against
  // 2, a gap of 1.5 wins, while 1.99995 still gives 2.
  return g < smallest - 1e-4 ? g : smallest;
}

std::string formatLength(const AppContext& app, double mm) {
  const Job& job = app.document->job;
  return formatJobLength(job, mm, job.units == Units::mm ? 2 : 3);
}

std::string modelDepthWarnings(AppContext& app) {
  Relief* relief = modelWithComponents(app);
  if (!relief || !app.document) return "";
  updateRelief(*relief);
  const double thickness = app.document->job.thickness;
  const double depth = modelDepth(app, *relief);
  std::vector<std::string> sentences;
  // With 18 mm material, a depth of 20 reports 2 mm uncarved, while 18.01 stays within the slack
  // and adds no sentence.
  if (depth > thickness + kDepthSlack) {
    sentences.push_back("The model is " + formatLength(app, depth) + " deep but the material is only " +
                        formatLength(app, thickness) + " thick, so its bottom " + formatLength(app, depth - thickness) +
                        " will not be carved.");
  }
  const double gap = modelTopGap(app);
  if (gap < -kDepthSlack) {
    sentences.push_back("Part of the model stands " + formatLength(app, -gap) +
                        " above the top of the material; the toolpaths cut it flat there.");
  }
  return joinText(sentences, " ");
}

std::pair<double, double> fitMeasurements(AppContext& app) {
  Relief* relief = modelWithComponents(app);
  if (!relief || !app.document) return {0, 0};
  updateRelief(*relief);
  const double thickness = app.document->job.thickness;
  double overDepth = std::max(0.0, relief->top - thickness), belowZero = 0;
  for (const ComponentPtr& c : shownComponents(app)) {
    if (!modeBuildsUp(*c)) continue;
    const ZPlacement z = componentZPlacement(*relief, c);
    // With 18 mm material, a reach of 15 and a gap of 5 give 2 over depth; a gap of -2 gives 2 for
    // the second measure.
    overDepth = std::max(overDepth, componentReach(app, c) + z.gap - thickness);
    belowZero = std::max(belowZero, -z.gap);
  }
  if (!relief->legacyZ) belowZero = std::max(belowZero, -modelTopGap(app));
  return {overDepth, belowZero};
}

void beginFitModel(AppContext& app) {
  FitModelState& fit = viewsOf(app).fitModel;
  // Set on the first opening only, so a value the user enters later survives reopening the wizard.
  if (!fit.initialised) {
    fit.detail = kFirstKeepDetails;
    fit.initialised = true;
  }
  if (app.formKind == FormKind::reduceHeight) closeForm(app);
  // Has to come before the heights below are read, so they are not taken while an earlier preview
  // is still active.
  cancelFitModelPreview(app);
  fit.completeParts = false;
  for (const ComponentPtr& c : shownComponents(app)) {
    if (hasOtherSideTwin(app, {c->id})) {
      fit.completeParts = true;
      break;
    }
  }
  fit.share = 100;
  Relief* relief = currentRelief(app);
  if (relief) updateRelief(*relief);
  const double gap = modelTopGap(app);
  // Height from the highest point down to the relief's depth: a top of 20 with a gap of 3 gives
  // 17, with a gap of -2 it gives 22.
  fit.fullHeight = relief ? std::max(0.0, relief->top - gap) : 0.0;
  fit.plane = 0;
  if (relief && !relief->legacyZ && app.document) {
    const double plane = planeHeight(*relief, app.document->activeSheet);
    // A NaN plane height becomes 0, so the wizard starts from a usable number.
    fit.plane = std::isnan(plane) ? 0.0 : plane;
    // A model standing 2 above the material moves the starting plane 2 deeper.
    if (gap < 0) fit.plane += -gap;
  }
  fit.modelToolpaths.clear();
  fit.previewActive = true;
  app.edit.mainView = MainView::model3D;
  modelViewOf(app).overlayKey.clear();
}

}  // namespace mirsel
