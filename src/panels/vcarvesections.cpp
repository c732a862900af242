/*
 * Draws the setting rows of the V-carve, engrave and prism operations. Each section edits the
 * operation record in the actions' state directly, so nothing has to be copied back, and the rows
 * appear in the order of the calls. The V-carve and prism sections also take the current tool, but
 * only to warn when its kind does not suit the carving; the warning blocks nothing here.
 */
#include "panels/vcarvesections.h"

#include <cstdint>

#include "actions/actionsstate.h"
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

double vcarveLabelWidth(const UiContext& ui) { return 110 * ui.scale; }

// The floor's depth below the material surface, told only when the start depth moves it off the
// number typed.
void vcarveFlatDepthRows(AppContext& app, VCarveParams& p) {
  UiContext& ui = *app.ui;
  {
    // The check box and the length row share their label: their ids stay apart.
    IdScope scope(ui, "flatdepthrow");
    lengthField(app, "Flat depth", p.flatDepth, 0.01, 1000, 3, vcarveLabelWidth(ui), 0, 0);
  }
  // At a start depth of 0 the number typed is already the depth below the surface. A start of 2 mm
  // with a flat depth of 3 mm is told as 5 mm.
  if (p.startDepth > 0)
    formParagraph(app, "Measured from the start depth: the flat floor is " +
                           formatUserLength(app, p.startDepth + p.flatDepth, 2) + " below the material surface.");
}

void vcarveClearRows(AppContext& app, VCarveParams& p) {
  editByte(p.clearanceStrategy,
           [&](int32_t& v) { return listChoiceRow(app, "Clear strategy", v, {"Offset", "Raster", "Adaptive"}); });
  // The adaptive settings need both the Adaptive strategy and a clearance tool index of 1 or more;
  // otherwise they are hidden and keep their values.
  if (actionsOf(app).operation.clearanceToolIdx >= 1 && p.clearanceStrategy == stAdaptive)
    adaptiveRows(app, p.adaptive);
}

}  // namespace

// A null tool gives false, so the sections' warnings also show while no tool is set.
bool cutsWithVFlank(const Tool& tool) { return tool && (tool->kind == ToolKind::vBit || tool->kind == ToolKind::engraving); }

void vcarveSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  VCarveParams& p = actionsOf(app).operation.vcarve;
  lengthField(app, "Start depth", p.startDepth, 0, 1000, 3, vcarveLabelWidth(ui), 0, 0);
  projectionRows(app, true);
  checkbox(ui, "Flat depth", p.useFlatDepth);
  // Read after the check box, so the rows follow a tick at once. Unticking hides them without
  // clearing the flat depth or the strategy.
  if (p.useFlatDepth) vcarveFlatDepthRows(app, p);
  // The V-Bit row, and the "Clear" row while the floor is flat.
  toolRowsOfKind(app, FormKind::vCarve);
  if (p.useFlatDepth) vcarveClearRows(app, p);
  if (!cutsWithVFlank(tool))
    formNotice(app, "The selected tool is not a V-bit. Pick a V-bit or engraving tool for V-carving.", Icon::warning);
}

void engraveSection(AppContext& app) {
  UiContext& ui = *app.ui;
  // This depth is the operation's own field, while the other two sections keep theirs in the
  // vcarve and prism records.
  lengthField(app, "Depth", actionsOf(app).operation.depth, 0, 1000, 3, vcarveLabelWidth(ui), 0, 0);
  projectionRows(app, true);
  toolRowsOfKind(app, FormKind::engrave);
}

void prismSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  PrismParams& p = actionsOf(app).operation.prism;
  lengthField(app, "Start depth", p.startDepth, 0, 1000, 3, vcarveLabelWidth(ui), 0, 0);
  lengthField(app, "Prism depth", p.depth, 0.01, 1000, 3, vcarveLabelWidth(ui), 0, 0);
  projectionRows(app, true);
  passesRow(app);
  toolRowsOfKind(app, FormKind::prism);
  directionRow(app, p.direction);
  if (!cutsWithVFlank(tool)) formNotice(app, "Prism carving needs a V-bit.", Icon::warning);
}

}  // namespace mirsel
