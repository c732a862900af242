/*
 * Draws the option rows of the three laser operations. A section takes the open operation's
 * parameters by reference out of the actions state and hands the fields straight to the row
 * widgets, so an edit lands in the operation itself, with no copy to write back. Switches are
 * drawn before the rows that depend on them, so the order of the calls decides what is on show in
 * the same frame. The sections share the tool row at the top and the focus and preview rows at the
 * end; the cut section's tab and order rows have helpers of their own.
 */
#include "panels/lasersections.h"

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "operations/laserparams.h"
#include "panels/optionrows.h"
#include "panels/toolpatheditor.h"
#include "panels/toolpathrows.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// One label width for the rows here keeps their fields in line; at a scale of 1.5 it is 165.
double laserLabelWidth(const UiContext& ui) { return 110 * ui.scale; }

// The empty handle is tested first, so a form without a tool counts as having no laser and shows
// the warning.
bool isLaserTool(const Tool& tool) { return tool && tool->kind == ToolKind::laser; }

// The main tool's row, and the warning when it is no laser.
void laserToolRows(AppContext& app, FormKind kind, const Tool& tool, const char* warning) {
  toolRowsOfKind(app, kind);
  if (!isLaserTool(tool)) formNotice(app, warning, Icon::warning);
}

// "Focus offset" and "Preview depth", with the explanation under the depth where asked, then the
// focus rows of the laser.
void laserFocusAndPreviewRows(AppContext& app, const Tool& tool, double& zOffset, double& simDepth,
                              bool explainPreview) {
  // The two values come in as references because each operation keeps them in a parameter struct
  // of its own. The focus offset may be negative, the preview depth may not, as 0 has a meaning of
  // its own there.
  const double w = laserLabelWidth(*app.ui);
  lengthField(app, "Focus offset", zOffset, -100, 100, 2, w, 0, 0);
  lengthField(app, "Preview depth", simDepth, 0, 1000, 2, w, 0, 0);
  if (explainPreview) label(*app.ui, "  (0 = through the material, preview only)", 0, 0, TextTone::muted);
  laserFocusRows(app, tool);
}

void laserCutTabRows(AppContext& app, LaserCutParams& p) {
  UiContext& ui = *app.ui;
  const double w = laserLabelWidth(ui);
  lengthField(app, "Tab size", p.tabSize, 0.01, 100, 2, w, 0, 0);
  // Tabs placed by hand have their own positions, so the rows for spreading them are left out; the
  // values behind those rows stay as they were and come back with them.
  if (!p.manualTabs) {
    checkbox(ui, "Space the tabs by distance", p.tabsBySpacing);
    if (p.tabsBySpacing) {
      lengthField(app, "Tab spacing", p.tabSpacing, 1, 10000, 1, w, 0, 0);
      // This is the same field as "Tabs per shape" below: 4 tabs per shape become a minimum of 4
      // when spacing by distance is switched on. The widget keys differ, so the two rows do not
      // share their editing state.
      wholeNumberRow(app, "Fewest tabs", "lasertabmin", p.tabCount, 1, 100);
      wholeNumberRow(app, "Most tabs", "lasertabmax", p.tabCountMax, 1, 100);
    } else {
      wholeNumberRow(app, "Tabs per shape", "lasertabcount", p.tabCount, 1, 100);
    }
  }
  tabPlacementRows(app, p.manualTabs, p.tabPositions.size());
  numberRow(ui, "Tab power", p.tabPower, 0, 100, 5, 0, "% (0 = beam off)", w);
  checkbox(ui, "No tabs on shapes inside others", p.skipInnerTabs);
}

void laserCutOrderRows(AppContext& app, LaserCutParams& p) {
  UiContext& ui = *app.ui;
  separator(ui);
  heading(ui, "Cut order");
  checkbox(ui, "Inner shapes first", p.innerFirst);
  checkbox(ui, "Shortest travel between shapes", p.shortestTravel);
  checkbox(ui, "Cut open vectors from either end", p.allowReverse);
  checkbox(ui, "Start shapes nearest the beam", p.bestStart);
  checkbox(ui, "Start shapes at a corner", p.startAtCorner);
  checkbox(ui, "Remove overlapping lines", p.removeOverlaps);
  // Hiding the row does not reset the distance, so switching the removal off and on again keeps
  // what was typed.
  if (p.removeOverlaps) lengthField(app, "Overlap distance", p.overlapDist, 0.001, 10, 3, laserLabelWidth(ui), 0, 0);
}

}  // namespace

void laserCutSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  const double w = laserLabelWidth(ui);
  LaserCutParams& p = actionsOf(app).operation.laserCut;
  laserToolRows(app, FormKind::laserCut, tool,
                "Pick a laser tool (its diameter is the beam width, its power the default power).");
  separator(ui);
  heading(ui, "Cut");
  // The line comes first: a laser's kerf is thin enough that most cuts follow the vector itself.
  editByte(p.side, [&](int32_t& v) {
    // The choice row edits an int32_t while the side is stored as an enum; editByte lends the
    // lambda the wider value, and the lambda hands back the row's result.
    return sideChoice(app, v, {{"On the line", CutSide::onLine}, {"Outside / Right", CutSide::outside}, {"Inside / Left", CutSide::inside}});
  });
  directionRow(app, p.direction);
  wholeNumberRow(app, "Passes", "laserpasses", p.passes, 1, 100);
  // Wobble, perforation and tabs follow one pattern: the checkbox changes the flag first and the
  // test after it reads the new state, so the dependent rows come and go in the frame of the
  // click.
  checkbox(ui, "Wobble", p.wobble);
  if (p.wobble) {
    lengthField(app, "Wobble step", p.wobbleStep, 0.001, 100, 3, w, 0, 0);
    lengthField(app, "Wobble size", p.wobbleSize, 0.001, 100, 3, w, 0, 0);
  }
  checkbox(ui, "Perforate", p.perforate);
  if (p.perforate) {
    lengthField(app, "Cut length", p.perfCut, 0.01, 1000, 2, w, 0, 0);
    lengthField(app, "Skip length", p.perfSkip, 0.01, 1000, 2, w, 0, 0);
  }
  checkbox(ui, "Tabs", p.tabs);
  if (p.tabs) laserCutTabRows(app, p);
  laserCutOrderRows(app, p);
  separator(ui);
  laserFocusAndPreviewRows(app, tool, p.zOffset, p.simDepth, true);
}

void laserFillSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  const double w = laserLabelWidth(ui);
  LaserFillParams& p = actionsOf(app).operation.laserFill;
  laserToolRows(app, FormKind::laserFill, tool, "Pick a laser tool.");
  separator(ui);
  editByte(p.pattern,
           [&](int32_t& v) { return listChoiceRow(app, "Fill pattern", v, {"Lines", "Offset (rings inwards)"}); });
  // Read after the pattern row, so that a pattern chosen in this frame already decides which rows
  // follow. It is needed twice: for the scan options here and for the angle step further down.
  const bool lines = p.pattern == LaserFillPattern::lines;
  if (lines) {
    numberRow(ui, "Angle", p.angle, 0, 360, 15, 1, "\xC2\xB0", w);
    checkbox(ui, "Bidirectional (alternate the scan direction)", p.bidirectional);
    // The degree sign is written as its two UTF-8 bytes. A hex escape takes in every hex digit
    // that follows it, so a digit or a letter from a to f directly after it would change the
    // character.
    checkbox(ui, "Crosshatch (a second set at 90\xC2\xB0)", p.crosshatch);
    checkbox(ui, "Flood fill (in sections)", p.floodFill);
  }
  checkbox(ui, "Fill each shape on its own", p.eachShape);
  checkbox(ui, "Outline the vectors as well", p.outline);
  wholeNumberRow(app, "Fill passes", "laserfillpasses", p.passes, 1, 100);
  // Turning the lines from pass to pass needs a second pass, and rings have no scan angle to turn.
  if (p.passes > 1 && lines)
    numberRow(ui, "Angle step", p.angleStep, -180, 180, 15, 1, "\xC2\xB0 each pass", w);
  lengthField(app, "Ramp length", p.rampLength, 0, 100, 2, w, 0, 0);
  label(ui, "  (0 = no ramp)", 0, 0, TextTone::muted);
  // A length of 0 means no ramp, so there is no edge power to set and no outer edge to choose.
  if (p.rampLength > 0) {
    numberRow(ui, "Edge power", p.minPower, 0, 100, 5, 0, "%", w);
    checkbox(ui, "Ramp the outer edge too", p.rampOuter);
  }
  separator(ui);
  laserFocusAndPreviewRows(app, tool, p.zOffset, p.simDepth, false);
}

void laserPictureSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  const double w = laserLabelWidth(ui);
  LaserPictureParams& p = actionsOf(app).operation.laserPicture;
  laserToolRows(app, FormKind::laserPicture, tool, "Pick a laser tool.");
  // The picture's line comes before the power rows, outside any condition; no row that this
  // section draws itself depends on the value of another one.
  imageLine(app);
  separator(ui);
  numberRow(ui, "Power at white", p.minPower, 0, 100, 5, 0, "%", w);
  numberRow(ui, "Power at black", p.maxPower, 0, 100, 5, 0, "%", w);
  numberRow(ui, "Gamma", p.gamma, 0.1, 5, 0.1, 2, "", w);
  checkbox(ui, "Invert (burn the light areas)", p.invert);
  checkbox(ui, "Skip white runs (rapid across them)", p.skipWhite);
  checkbox(ui, "Bidirectional", p.bidirectional);
  laserFocusAndPreviewRows(app, tool, p.zOffset, p.simDepth, false);
}

}  // namespace mirsel
