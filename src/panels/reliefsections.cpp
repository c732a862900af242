/*
 * Draws the form sections for 3D Roughing, 3D Finishing, Fluting and Texture, editing the open
 * operation's parameters in place. Roughing and Finishing share their boundary rows and their
 * closing rows, while Fluting and Texture work with start and cut depths of their own. In each
 * section an early choice, such as the strategy or the ramp, is read back at once to decide which
 * later rows appear. Texture first fills in a record that was not set up, since its rows need
 * usable depths to edit.
 */
#include "panels/reliefsections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "panels/depthrows.h"
#include "panels/optionrows.h"
#include "panels/passes.h"
#include "panels/toolpatheditor.h"
#include "panels/toolpathrows.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// One label width for the length and number rows here, so that their fields line up at any
// interface scale.
double reliefLabelWidth(const UiContext& ui) { return 110 * ui.scale; }

// The list is built once and handed out by reference. An item's place stands for the stored
// boundary value, so reordering the names would change what existing operations mean.
const std::vector<std::string>& boundaryItems() {
  static const std::vector<std::string> items{"Material boundary", "Model boundary", "Selected vectors"};
  return items;
}

// The boundary of a 3D cut, its offset and how far past the model's base it reaches.
void reliefBoundaryRows(AppContext& app, BoundaryKind& boundary, double& offset, double& pastBase) {
  // The boundary offset may go either way, from -1000 to 1000, while the reach past the base
  // cannot be set below 0.
  const double w = reliefLabelWidth(*app.ui);
  editByte(boundary, [&](int32_t& v) { return listChoiceRow(app, "Boundary", v, boundaryItems()); });
  lengthField(app, "Boundary offset", offset, -1000, 1000, 2, w, 0, 0);
  lengthField(app, "Cut past the base", pastBase, 0, 1000, 2, w, 0, 0);
}

void reliefRestRows(AppContext& app) {
  restMachiningRow(app);
  noReliefNotice(app);
}

}  // namespace

// The strategy row comes before everything that depends on it: Adaptive brings its own rows,
// Raster brings an angle and a profile pass, and Z Level adds neither.
void rough3dSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  Rough3dParams& p = actionsOf(app).operation.rough3d;
  toolRowsOfKind(app, FormKind::rough3D);
  separator(ui);
  reliefBoundaryRows(app, p.boundary, p.boundaryOffset, p.pastBase);
  lengthField(app, "Machining allowance", p.allowance, 0, 100, 3, reliefLabelWidth(ui), 0, 0);
  editByte(p.strategy, [&](int32_t& v) { return listChoiceRow(app, "Strategy", v, {"Z Level", "Raster", "Adaptive"}); });
  if (p.strategy == stAdaptive) adaptiveRows(app, p.adaptive);
  if (p.strategy == stRaster) {
    rasterAngleRow(app, p.rasterAngle);
    editByte(p.profilePass, [&](int32_t& v) { return listChoiceRow(app, "Profile pass", v, {"Last", "First", "None"}); });
  }
  // Raster lines run both ways; only a profile pass has a direction.
  if (!(p.strategy == stRaster && p.profilePass == ProfilePassOrder::none))
    directionRow(app, p.direction);
  passesRow(app);
  // Adaptive goes without the stepover notice and the ramp rows; the ramp settings stay in the
  // record for the other strategies.
  if (p.strategy != stAdaptive) {
    stepoverNotice(app, tool);
    rampRows(app, p.ramp);
  }
  reliefRestRows(app);
}

void finish3dSection(AppContext& app) {
  UiContext& ui = *app.ui;
  Finish3dParams& p = actionsOf(app).operation.finish3d;
  toolRowsOfKind(app, FormKind::finish3D);
  separator(ui);
  reliefBoundaryRows(app, p.boundary, p.boundaryOffset, p.pastBase);
  editByte(p.strategy, [&](int32_t& v) { return listChoiceRow(app, "Strategy", v, {"Raster", "Offset"}); });
  // Offset asks for a cutting direction and Raster for a line angle, and the value of the hidden
  // row is kept.
  if (p.strategy == FinishStrategy::offset) directionRow(app, p.direction);
  else rasterAngleRow(app, p.rasterAngle);
  lengthField(app, "Allowance", p.allowance, 0, 100, 3, reliefLabelWidth(ui), 0, 0);
  reliefRestRows(app);
}

void flutingSection(AppContext& app) {
  UiContext& ui = *app.ui;
  FlutingParams& p = actionsOf(app).operation.fluting;
  depthRows(app, p.startDepth, p.cutDepth);
  passesRow(app);
  toolRowsOfKind(app, FormKind::fluting);
  separator(ui);
  // The names must stay in the order of the FlutingRamp values, because the row edits the choice
  // as a number and the test below compares it with those values.
  editByte(p.ramp, [&](int32_t& v) {
    return listChoiceRow(app, "Ramp", v, {"No ramp", "Ramp at start", "Ramp at end", "Ramp at both ends", "Full length"});
  });
  // A full-length ramp takes the whole vector; the others need a length.
  if (p.ramp == FlutingRamp::start || p.ramp == FlutingRamp::end || p.ramp == FlutingRamp::both)
    lengthField(app, "Ramp length", p.rampLength, 0.1, 10000, 2, reliefLabelWidth(ui), 0, 0);
  checkbox(ui, "Smooth ramp", p.smooth);
  // The direction is stored as 0 for Forward and 1 for Reverse. Reverse is called before the join
  // with changed, so a click on Forward cannot stop it from being drawn.
  editByte(p.direction, [&](int32_t& v) {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    bool changed = radioButton(ui, "Forward", v, 0);
    return radioButton(ui, "Reverse", v, 1) || changed;
  });
}

void settleTextureParams(TextureParams& p) {
  // Written as a negated comparison so that a NaN depth counts as not set up too. The whole record
  // is replaced, not just the depth. The form's own field starts at 0.01, so a depth entered there
  // does not trigger a reset.
  if (!(p.maxDepth > 0)) p = initTextureParams();
}

void textureSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  const double w = reliefLabelWidth(ui);
  TextureParams& p = actionsOf(app).operation.texture;
  // Must run before the first row, or the fields would show and edit the values of an empty
  // record.
  settleTextureParams(p);
  lengthField(app, "Start depth", p.startDepth, 0, 1000, 3, w, 0, 0);
  lengthField(app, "Min cut depth", p.minDepth, 0, 1000, 3, w, 0, 0);
  lengthField(app, "Max cut depth", p.maxDepth, 0.01, 1000, 3, w, 0, 0);
  projectionRows(app, true);
  toolRowsOfKind(app, FormKind::texture);
  // The null test comes first, so a form without a tool shows the hint and its kind is not read.
  if (!tool || tool->kind != ToolKind::ballNose) formNotice(app, "A ball nose gives the softest scoops.", Icon::info);
  separator(ui);
  lengthField(app, "Min cut length", p.minLength, 0.5, 10000, 2, w, 0, 0);
  lengthField(app, "Max cut length", p.maxLength, 0.5, 10000, 2, w, 0, 0);
  numberRow(ui, "Max overlap", p.maxOverlap, 0, 95, 5, 0, "%", w);
  numberRow(ui, "Variation", p.variation, 0, 100, 10, 0, "%", w);
  numberRow(ui, "Angle", p.angle, 0, 360, 15, 1, "\xC2\xB0", w);
  separator(ui);
  checkbox(ui, "Use selected closed vectors as boundary", p.useSelection);
  lengthField(app, "Boundary offset", p.boundaryOffset, 0, 1000, 2, w, 0, 0);
  // The row edits a double while the seed is an int32_t, so a copy is edited and written back on a
  // change. Clamping to 1 to 1e9 before the cast keeps the value within int32_t, and the fraction
  // is cut off: 41.7 becomes 41.
  double seed = p.seed;
  if (numberRow(ui, "Random seed", seed, 1, 1000000000, 1, 0, "", w))
    p.seed = int32_t(std::trunc(std::clamp(seed, 1.0, 1e9)));
}

}  // namespace mirsel
