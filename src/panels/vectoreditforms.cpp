/*
 * Draws the vector editing forms anew each frame. The rows edit long-lived state in place: the
 * array and offset values in the panels' state, the dimension settings and clicked points in the
 * views' state, and the avoid settings in the vector tools' state. A form first checks vefReady,
 * then draws its rows, and lastly acts on the footer's clicks, so a command sees the values as
 * edited in that same frame. The small vef helpers keep caption widths, limits and footers alike
 * between forms.
 */
#include "panels/vectoreditforms.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "actions/opforms.h"
#include "actions/vectorcommands.h"
#include "base/errors.h"
#include "document/document.h"
#include "document/objects.h"
#include "panels/arraycopy.h"
#include "panels/formframe.h"
#include "panels/nestcommands.h"
#include "panels/panelsstate.h"
#include "panels/selectionforms.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/numbers.h"
#include "ui/widgets.h"
#include "views/dimension.h"
#include "views/drawtools.h"
#include "views/sheetcommands.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

constexpr double kVefFar = 100000;  // mm: the reach of the position and gap rows

// The caption width in pixels, following the interface scale: 100 at scale 1, 150 at 1.5. Rows of
// different kinds use it so that their fields line up.
double vefLabelWidth(const UiContext& ui) { return 100 * ui.scale; }

// A whole-number row: the caption in its cell, the field reported under its identity.
void vefCountRow(UiContext& ui, const std::string& caption, const std::string& id, int32_t& value, int32_t min,
                 int32_t max) {
  RowScope row(ui, rowHeight(ui), {vefLabelWidth(ui), -1});
  label(ui, caption);
  intField(ui, id, value, min, max);
  // lastRect must be read straight after the field, while it still describes that field.
  noteWidget(ui, id, ui.lastRect);
}

// Edits mm in place; the forms here ignore the result because they read the value afresh each
// frame.
bool vefLengthRow(AppContext& app, const std::string& caption, double& mm, double min, double max, int32_t decimals) {
  return lengthField(app, caption, mm, min, max, decimals, vefLabelWidth(*app.ui), 0, 0);
}

// A muted explanation in the small font, one size up.
void vefMutedParagraph(UiContext& ui, const std::string& text) {
  paragraph(ui, text, TextTone::muted, smallFontSize(ui) + 1);
}

// Judges by the selection's bounds, not by a number of objects. It dereferences the document, so
// vefReady must have passed first.
bool vefSelectionEmpty(const AppContext& app) { return isEmpty(selectionBounds(*app.document)); }

// The footer with only "Close".
void vefCloseOnly(AppContext& app) {
  if (formCloseButton(app, "", false, false).closeClicked) closeForm(app);
}

// The footer with "Apply", which runs the command only while something is selected.
template <class Command>
void vefApplyFooter(AppContext& app, Command command) {
  // Apply leaves the form open, so the command can be run again with other values. The command is
  // called before this function returns, which is why callers can pass lambdas that capture their
  // locals by reference.
  const FormFooter footer = formCloseButton(app, "Apply", true, false);
  if (footer.primaryClicked && !vefSelectionEmpty(app)) command();
  if (footer.closeClicked) closeForm(app);
}

// The position in this list is converted to and from DimensionKind by dimensionForm, so the order
// must match the enum's values and a new kind needs its name in the same place.
const std::vector<std::string>& dimensionKindNames() {
  static const std::vector<std::string> names = {"Length (aligned)", "Height (vertical)", "Width (horizontal)",
                                                 "Angle", "Note"};
  return names;
}

// The other helpers and the form bodies dereference the UI and the document without checking
// again; this test has to come first.
bool vefReady(const AppContext& app) { return app.ui && app.document; }

}  // namespace

// Returns the stored values themselves, so what a widget writes is still there in the next frame.
VectorEditFormValues& vectorEditFormValues(AppContext& app) { return panelsOf(app).vectorEditForms; }

bool arrayCopyForm(AppContext& app) {
  if (!vefReady(app)) return false;
  UiContext& ui = *app.ui;
  VectorEditFormValues& f = vectorEditFormValues(app);
  formHelpButton(app, "Array Copy", "");
  // The counts include the selection itself, so 1 is the smallest that makes sense for either
  // direction.
  vefCountRow(ui, "Columns (X)", "cols", f.arrayColumns, 1, 1000);
  vefCountRow(ui, "Rows (Y)", "rows", f.arrayRows, 1, 1000);
  // Gaps may be negative as well as positive, within the shared reach on both sides.
  vefLengthRow(app, "Gap X", f.arrayGapX, -kVefFar, kVefFar, 3);
  vefLengthRow(app, "Gap Y", f.arrayGapY, -kVefFar, kVefFar, 3);
  vefApplyFooter(app, [&] { arrayCopyCommand(app, {f.arrayColumns, f.arrayRows, f.arrayGapX, f.arrayGapY}); });
  return true;
}

bool circularArrayForm(AppContext& app) {
  if (!vefReady(app)) return false;
  UiContext& ui = *app.ui;
  VectorEditFormValues& f = vectorEditFormValues(app);
  formHelpButton(app, "Circular Array Copy", "");
  // The selection is one of the items round the centre, so at least 2 are needed for any copy to
  // appear.
  vefCountRow(ui, "Copies", "ccount", f.circularCount, 2, 1000);
  numberRow(ui, "Total angle", f.circularTotalAngle, -360, 360, 15, 2, "°", vefLabelWidth(ui));
  vefLengthRow(app, "Centre X", f.circularCentre.x, -kVefFar, kVefFar, 3);
  vefLengthRow(app, "Centre Y", f.circularCentre.y, -kVefFar, kVefFar, 3);
  // Takes the middle of the material's rectangle: from 0 to 600 in X the centre is 300. The two
  // centre rows above are already drawn for this frame, so they show the new values from the next
  // one.
  if (button(ui, "Use material centre")) {
    const Bounds stock = stockRect(app.document->job);
    f.circularCentre = {(stock.minX + stock.maxX) / 2, (stock.minY + stock.maxY) / 2};
  }
  checkbox(ui, "Rotate copies", f.circularRotateCopies);
  // The button above has been handled by now, so Apply uses the centre as it stands after it.
  vefApplyFooter(app, [&] {
    circularArrayCommand(app, {f.circularCount, f.circularTotalAngle, f.circularCentre.x, f.circularCentre.y,
                               f.circularRotateCopies});
  });
  return true;
}

// Style 0 and any number outside the list get the rounded text, so drawing never fails on a bad
// value; offsetVectorsForm checks the range before it uses the style.
std::string offsetCornersText(int32_t corners) {
  switch (corners) {
    case 1: return "Outside corners stay sharp (mitred; very acute ones are bevelled).";
    case 2: return "Outside corners are cut straight across.";
    default: return "Outside corners are rounded, as a round tool would leave them.";
  }
}

bool offsetVectorsForm(AppContext& app) {
  if (!vefReady(app)) return false;
  UiContext& ui = *app.ui;
  VectorEditFormValues& f = vectorEditFormValues(app);
  formHelpButton(app, "Offset Vectors",
                 "Closed vectors offset outwards (+) or inwards (-). Open vectors offset to the right (+) or left (-) "
                 "of their direction.");
  vefLengthRow(app, "Distance", f.offsetDistance, -kVefFar, kVefFar, 3);
  label(ui, "Corners", 0, 0, TextTone::muted);
  {
    // The block ends the three-cell row, so the explanation below gets a line of its own.
    RowScope row(ui, rowHeight(ui), {-1, -1, -1});
    radioButton(ui, "Round", f.offsetCorners, 0);
    radioButton(ui, "Sharp", f.offsetCorners, 1);
    radioButton(ui, "Bevel", f.offsetCorners, 2);
  }
  vefMutedParagraph(ui, offsetCornersText(f.offsetCorners));
  checkbox(ui, "Keep original", f.offsetKeepOriginal);
  const FormFooter footer = formCloseButton(app, "Offset", true, false);
  if (footer.primaryClicked && !vefSelectionEmpty(app)) {
    // Checked only on the click that uses it, and before offsetCommand is called, so a bad style
    // stops the command with nothing changed.
    if (f.offsetCorners < 0 || f.offsetCorners > 2)
      throw IndexError("corner style " + std::to_string(f.offsetCorners) + " out of range");
    offsetCommand(app, f.offsetDistance, f.offsetKeepOriginal, f.offsetCorners);
  }
  if (footer.closeClicked) closeForm(app);
  return true;
}

bool measureForm(AppContext& app) {
  if (!vefReady(app)) return false;
  UiContext& ui = *app.ui;
  formHelpButton(app, "Measure",
                 "Click two points in the 2D view. Hold Shift for the second to keep the line horizontal, vertical or "
                 "at 45 degrees. Results appear in the status bar.");
  const std::vector<Vec2>& points = viewsOf(app).drawPoints;
  // Results appear only with exactly two points; with fewer the form shows just its help and
  // footer. From (0, 0) to (30, 40) the distance is 50, dX 30, dY 40 and the angle 53.13°.
  if (points.size() == 2) {
    const Job& job = app.document->job;
    const double dx = points[1].x - points[0].x, dy = points[1].y - points[0].y;
    label(ui, "Distance: " + formatJobLength(job, std::hypot(dx, dy), 3));
    label(ui, "dX: " + formatJobLength(job, dx, 3) + "   dY: " + formatJobLength(job, dy, 3));
    // Adding 0 turns a negative zero (from -0 differences) into the plain one.
    const double degrees = std::atan2(dy, dx) * 180 / std::numbers::pi + 0.0;
    label(ui, "Angle: " + formatNumber(degrees, 2) + "°");
  }
  vefCloseOnly(app);
  return true;
}

// For an angle the order of clicks matters: the vertex comes first, then the legs. The default
// branch serves notes, which need one place only.
std::string dimensionHint(DimensionKind kind) {
  switch (kind) {
    case DimensionKind::aligned: return "Click the two points to measure, then a third point to place the dimension line.";
    case DimensionKind::vertical:
    case DimensionKind::horizontal: return "Click the two points to measure, then a point to place the dimension line.";
    case DimensionKind::angle: return "Click the vertex, then a point on each leg (the second sets the arc radius).";
    default: return "Click where the note should be placed.";
  }
}

bool dimensionForm(AppContext& app) {
  if (!vefReady(app)) return false;
  UiContext& ui = *app.ui;
  ViewsState& v = viewsOf(app);
  DimensionSettings& d = v.dimension;
  // Before first use the settings are all zero: they take their defaults.
  if (!(d.textHeight > 0)) d = DimensionSettings{};
  // The stored kind is unsigned, so only its upper end needs a test. It runs before the kind
  // serves as an index into the names.
  if (d.kind > DimensionKind::note) throw IndexError("dimension kind " + std::to_string(int(d.kind)) + " out of range");
  formHelpButton(app, "Dimension",
                 "Creates measurement annotations as vectors (lines, arrows and text) grouped together.");
  const double labelWidth = vefLabelWidth(ui);
  // The combo edits a plain integer copy; the setting takes the new kind only after the range
  // check, so it never holds a value outside the enum.
  int32_t kind = int32_t(d.kind);
  if (comboRow(ui, "Type", kind, dimensionKindNames(), labelWidth)) {
    if (kind < 0 || kind > int32_t(DimensionKind::note)) throw IndexError("dimension kind " + std::to_string(kind) + " out of range");
    d.kind = DimensionKind(kind);
    // The points clicked so far belong to the other kind: the tool starts over.
    v.drawPoints.clear();
  }
  vefLengthRow(app, "Text height", d.textHeight, 0.1, 1000, 2);
  vefLengthRow(app, "Arrow size", d.arrowSize, 0.1, 1000, 2);
  // The row works on a double, so the whole number goes through a local copy and is rounded on the
  // way back: 2.6 becomes 3.
  double decimals = d.decimals;
  if (numberRow(ui, "Decimals", decimals, 0, 6, 1, 0, "", labelWidth))
    d.decimals = int32_t(std::lround(decimals));
  if (d.kind == DimensionKind::note) {
    label(ui, "Note text");
    passwordField(ui, "dimnote", d.noteText, "", 0, false, false);
    noteWidget(ui, "dimnote", ui.lastRect);
  }
  vefMutedParagraph(ui, dimensionHint(d.kind));
  // Counted after the type row, which may have emptied the list, so a change of type shows 0
  // points, with the new kind's total, in the same frame.
  label(ui,
        "Points: " + std::to_string(v.drawPoints.size()) + " of " + std::to_string(dimensionPointCount(d.kind)), 0,
        0, TextTone::muted);
  vefCloseOnly(app);
  return true;
}

bool drawPolylineForm(AppContext& app) {
  if (!vefReady(app)) return false;
  UiContext& ui = *app.ui;
  // Both tools share the rows and finishing buttons below; only the title and help text depend on
  // the mode.
  if (app.edit.toolMode == ToolMode::bezier)
    formHelpButton(app, "Draw Bezier Curve",
                   "Click to add a corner, click and drag to add a smooth node and pull out its handles. Hold Shift "
                   "to keep to horizontal, vertical or 45 degrees. Click the first node to close; click the last "
                   "node again, double-click, press Enter or Finish to leave it open. Backspace removes the last "
                   "node, Esc cancels.");
  else
    formHelpButton(app, "Draw Polyline",
                   "Click to add points. Hold Shift to keep each segment horizontal, vertical or at 45 degrees. "
                   "Click the first point to close; click the last point again, double-click, press Enter or Finish "
                   "to leave it open. Backspace removes the last point, Esc cancels.");
  // Taken once, ahead of the buttons, so after a point is removed their enabled state follows in
  // the next frame. Removing needs one point, finishing closed three and finishing open two.
  const int32_t n = drawingPointCount(app);
  addSpace(ui, 6 * ui.scale);
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    if (button(ui, "Remove last point", ButtonKind::normal, Icon::none, 0, n == 0)) removeLastPoint(app);
    if (button(ui, "Finish closed", ButtonKind::normal, Icon::none, 0, n < 3)) finishPolyline(app, true);
  }
  const FormFooter footer = formCloseButton(app, "Finish", true, n < 2);
  // The footer's Finish passes false and leaves the path open; closing it is the row button's job.
  if (footer.primaryClicked) finishPolyline(app, false);
  if (footer.closeClicked) closeForm(app);
  return true;
}

// The ending carries the closing bracket: 3 selected with 1 avoid area gives "3 vector(s) selected
// (1 avoid area)", with 2 it ends in "(2 avoid areas)". Without avoid areas there is no bracket at
// all.
std::string avoidSelectionLine(int32_t total, int32_t avoidAreas) {
  std::string s = "  " + std::to_string(total) + " vector(s) selected";
  if (avoidAreas > 0) s += " (" + std::to_string(avoidAreas) + " avoid area" + (avoidAreas == 1 ? ")" : "s)");
  return s;
}

bool avoidAreaForm(AppContext& app) {
  if (!vefReady(app)) return false;
  UiContext& ui = *app.ui;
  VectorToolState& st = vectorToolsOf(app);
  int32_t total = 0, avoidAreas = 0;
  // Recounted each frame, so the line and the button captions follow the selection while the form
  // is open.
  for (const DocObject& o : selectedObjects(*app.document)) {
    ++total;
    if (o->avoid) ++avoidAreas;
  }
  formHelpButton(app, "Avoid Area",
                 "Closed vectors around clamps, screws or anything else the tool must not touch. Every toolpath keeps "
                 "out of them. They are drawn red and dashed, and can't be used for anything else.");
  label(ui, avoidSelectionLine(total, avoidAreas), 0, 0, total == 0 ? TextTone::muted : TextTone::normal);
  if (vefSelectionEmpty(app)) vefMutedParagraph(ui, "Select the closed vectors drawn around the clamps.");
  vefLengthRow(app, "Tool clearance", st.avoidClearance, 0, 1000, 3);
  label(ui, "Rapids", 0, 0, TextTone::muted);
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    // The radio buttons work on an integer, so the flag is turned into 0 or 1 for them and read
    // back after both are drawn. The text below then matches a click made in this frame.
    int32_t rapids = st.avoidPassOver ? 1 : 0;
    radioButton(ui, "Go around", rapids, 0);
    radioButton(ui, "Pass over", rapids, 1);
    st.avoidPassOver = rapids == 1;
  }
  vefMutedParagraph(ui, st.avoidPassOver
                            ? "Rapids may cross the area at the safe height. Use it for low clamps the safe height "
                              "clears."
                            : "Rapids go around the area, so clamps taller than the safe height are safe too.");
  // With 3 of 3 selected vectors already avoid areas the button reads "Apply"; with 2 of 3 it
  // reads "Make Avoid Area". The caption is the only difference: both run the same command with
  // the current clearance and rapids choice.
  const bool onlyAvoidAreas = avoidAreas > 0 && avoidAreas == total;
  const FormFooter footer = formCloseButton(app, onlyAvoidAreas ? "Apply" : "Make Avoid Area", true, false);
  if (footer.primaryClicked) makeAvoidAreaCommand(app, st.avoidClearance, st.avoidPassOver);
  // The count is tested first, so the button is not even drawn unless an avoid area is selected.
  if (avoidAreas > 0 && button(ui, "Turn Back into Vectors")) avoidAreasToVectors(app);
  if (footer.closeClicked) closeForm(app);
  return true;
}

void registerVectorEditForms(AppContext& app) { registerTransformForms(app); }

}  // namespace mirsel
