/*
 * Draws the forms that move, scale, rotate, mirror, align and otherwise edit the selection, all
 * driven by one table from form kind to drawing function. The same table serves registration, the
 * test for a kind and the dispatch, which measures the selection once per frame and passes its box
 * to the form. Field values live in the panels state and so survive between frames. In the move
 * and rotate forms and when scaling by size or percent, the fields change only these values, and
 * the command runs on Apply if the box is not empty.
 */
#include "panels/selectionforms.h"

#include <array>
#include <string>
#include <vector>

#include "actions/opforms.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/types.h"
#include "panels/formframe.h"
#include "panels/panelsstate.h"
#include "panels/transformsubforms.h"
#include "panels/uiscopes.h"
#include "panels/vectoreditforms.h"
#include "panels/vectortransforms.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/widgets.h"
#include "views/sheetcommands.h"

namespace mirsel {

namespace {

constexpr double kSelFormReach = 100000;  // mm: the reach of the Move form's X and Y

double selFormLabelWidth(const UiContext& ui) { return 60 * ui.scale; }

void selFormMuted(UiContext& ui, const std::string& text) { label(ui, text, 0, 0, TextTone::muted); }

// "Selection: 40 mm x 25 mm", only while there is a box to measure.
void selFormSizeLine(AppContext& app, const Bounds& box) {
  // An empty box has no meaningful extent, so the subtraction below must not be reached with one.
  if (isEmpty(box)) return;
  const Job& job = app.document->job;
  selFormMuted(*app.ui, "Selection: " + formatJobLength(job, box.maxX - box.minX, 2) + " x " +
                            formatJobLength(job, box.maxY - box.minY, 2));
}

// Two radio buttons sharing a row of two equal cells; the value is the option chosen (0 or 1).
bool selFormTwoRadios(UiContext& ui, const std::string& first, const std::string& second, bool value) {
  // The choice is returned rather than stored, so the caller can act on a click within the same
  // frame.
  int32_t v = value ? 1 : 0;
  RowScope row(ui, rowHeight(ui), {-1, -1});
  radioButton(ui, first, v, 0);
  radioButton(ui, second, v, 1);
  return v == 1;
}

// The action row: Apply runs the command only while the selection has a box; the form stays open.
template <class Command>
void selFormApplyRow(AppContext& app, const Bounds& box, Command command) {
  // Apply is always enabled here, so the test for an empty box has to follow the click. The
  // command is called before this function returns, which keeps the callers' by-reference captures
  // valid.
  const FormFooter footer = formCloseButton(app, "Apply", true, false);
  if (footer.primaryClicked && !isEmpty(box)) command();
  if (footer.closeClicked) closeForm(app);
}

// X and Y serve both modes and are not converted on a switch: 10 typed as a position becomes a
// distance of 10 under Relative.
bool moveSelectionForm(AppContext& app, const Bounds& box) {
  UiContext& ui = *app.ui;
  SelectionFormValues& v = selectionFormValues(app);
  formHelpButton(app, "Move Selection", "");
  selFormSizeLine(app, box);
  v.moveRelative = selFormTwoRadios(ui, "Absolute", "Relative", v.moveRelative);
  lengthField(app, "X", v.moveX, -kSelFormReach, kSelFormReach, 3, selFormLabelWidth(ui), 0, 0);
  lengthField(app, "Y", v.moveY, -kSelFormReach, kSelFormReach, 3, selFormLabelWidth(ui), 0, 0);
  // The anchor only matters for an absolute position. While hidden it keeps its last choice and is
  // still passed to the command.
  if (!v.moveRelative) {
    selFormMuted(ui, "Anchor");
    anchorPicker(app, v.moveAnchor);
  }
  selFormApplyRow(app, box, [&] { moveSelectionTo(app, v.moveX, v.moveY, v.moveRelative, v.moveAnchor); });
  return true;
}

// The fields take 100 % in Percent mode and the box's size in Size mode whenever the selection, its
// box or the mode changes; typing survives until then.
void selFormRefillScale(AppContext& app, const Bounds& box, bool percent) {
  SelectionFormValues& v = selectionFormValues(app);
  // The key joins the selection, its box and the mode. With the same key as in the last frame the
  // function returns early, and that is what lets typed values stand.
  const std::string key = selectionKey(app, box) + (percent ? "|percent" : "|size");
  if (percent == v.scalePercent && key == v.scaleFieldsKey) return;
  v.scalePercent = percent;
  // For a box of 40 by 25, Percent puts 100 in both fields and Size puts 40 and 25. An empty box
  // in Size mode leaves the old numbers, but its key is stored all the same.
  if (percent) {
    v.scaleWidth = v.scaleHeight = 100;
  } else if (!isEmpty(box)) {
    v.scaleWidth = box.maxX - box.minX;
    v.scaleHeight = box.maxY - box.minY;
  }
  v.scaleFieldsKey = key;
}

// The order matters: the mode is chosen, the fields are refilled for it, then they are drawn and
// edited, then brought into proportion, and only then can Apply read them.
bool scaleSelectionForm(AppContext& app, const Bounds& box) {
  UiContext& ui = *app.ui;
  SelectionFormValues& v = selectionFormValues(app);
  TransformFormValues& t = transformFormValues(app);
  formHelpButton(app, "Scale Selection", "");
  scaleToRow(app);
  // Scaling to an object has its own form, so the fields and action row below are skipped.
  if (t.scaleTo == 1) {
    scaleToObjectForm(app, false);
    return true;
  }
  selFormSizeLine(app, box);
  // The refill also stores the chosen mode in v.scalePercent, which the bases and the field type
  // below read. It therefore has to come before them.
  selFormRefillScale(app, box, selFormTwoRadios(ui, "Size", "Percent", v.scalePercent));
  const double w = isEmpty(box) ? 0 : box.maxX - box.minX, h = isEmpty(box) ? 0 : box.maxY - box.minY;
  // Percent fields both start at 100: in proportion they stay equal, whatever the box's shape.
  std::vector<SizeField> fields = {{"Width", &v.scaleWidth, v.scalePercent ? 100 : w, false, 0.001, 1000000},
                                   {"Height", &v.scaleHeight, v.scalePercent ? 100 : h, false, 0.001, 1000000}};
  // Overrides the 100 of Percent mode too, so without a box both modes pass a base of 0.
  if (isEmpty(box)) fields[0].base = fields[1].base = 0;
  for (SizeField& f : fields) {
    // The result marks the field edited in this frame, which proportionalSizes needs to know which
    // side leads.
    f.changed = v.scalePercent
                    ? numberRow(ui, f.label, *f.value, f.min, f.max, 1, 3, "%", selFormLabelWidth(ui))
                    : lengthField(app, f.label, *f.value, f.min, f.max, 3, selFormLabelWidth(ui), 0, 0);
  }
  // The bases give the ratio: with a box of 40 by 25, typing a width of 80 doubles it, so the
  // height follows to 50.
  proportionalSizes(app, v.scaleLastField, fields, v.scaleKeepProportions, !v.scalePercent);
  // Ticking the box brings the sizes into proportion at once instead of at the next edit. The
  // checkbox must stay first in the condition, since it is drawn by being evaluated.
  if (checkbox(ui, "Keep proportions", v.scaleKeepProportions) && v.scaleKeepProportions &&
      !isEmpty(box))
    proportionalSizes(app, v.scaleLastField, fields, true, !v.scalePercent);
  selFormMuted(ui, "Anchor");
  anchorPicker(app, t.scaleAnchor);
  selFormApplyRow(app, box, [&] { scaleVectors(app, v.scaleWidth, v.scaleHeight, v.scalePercent, t.scaleAnchor); });
  return true;
}

// The two quick buttons only set the angle, and Apply does the turning. Pressing "-90°" twice
// leaves -90, not -180.
bool rotateSelectionForm(AppContext& app, const Bounds& box) {
  UiContext& ui = *app.ui;
  SelectionFormValues& v = selectionFormValues(app);
  formHelpButton(app, "Rotate Selection", "");
  numberRow(ui, "Angle", v.rotateAngle, -360, 360, 5, 2, "°", selFormLabelWidth(ui));
  selFormMuted(ui, "Pivot");
  anchorPicker(app, v.rotatePivot);
  {
    // The braces end this row before the action row is laid out.
    RowScope row(ui, rowHeight(ui), {-1, -1});
    if (button(ui, "-90°")) v.rotateAngle = -90;
    if (button(ui, "+90°")) v.rotateAngle = 90;
  }
  selFormApplyRow(app, box, [&] { rotateVectors(app, v.rotateAngle, v.rotatePivot, 0, 0); });
  return true;
}

// mirrorForm brings its own action button and reports the click, so selFormApplyRow is not used.
// The values are held by reference, so edits made in this frame reach the command.
bool mirrorSelectionForm(AppContext& app, const Bounds& box) {
  const TransformFormValues& t = transformFormValues(app);
  if (mirrorForm(app, "Mirror Selection", !isEmpty(box))) mirrorVectors(app, t.mirrorFlip, t.mirrorAbout, t.mirrorCopy);
  return true;
}

bool alignSelectionForm(AppContext& app, const Bounds&) {
  alignForm(app, false);
  return true;
}

// The forms of other files, which measure what they need themselves.
template <bool (*Form)(AppContext&)>
bool selFormOwnMeasure(AppContext& app, const Bounds&) {
  // Taking the form as a template argument yields a plain function with the signature the table
  // needs, one for each form.
  return Form(app);
}

struct SelFormEntry {
  FormKind kind;
  bool (*draw)(AppContext&, const Bounds&);
};

// Built on the first call and shared afterwards. The size must match the rows: a row too many does
// not compile, but one too few leaves an entry with a null draw function.
const std::array<SelFormEntry, 13>& selFormTable() {
  static const std::array<SelFormEntry, 13> table{{
      {FormKind::polyline, selFormOwnMeasure<drawPolylineForm>},
      {FormKind::move, moveSelectionForm},
      {FormKind::scale, scaleSelectionForm},
      {FormKind::rotate, rotateSelectionForm},
      {FormKind::mirror, mirrorSelectionForm},
      {FormKind::align, alignSelectionForm},
      {FormKind::array, selFormOwnMeasure<arrayCopyForm>},
      {FormKind::circularArray, selFormOwnMeasure<circularArrayForm>},
      {FormKind::offset, selFormOwnMeasure<offsetVectorsForm>},
      {FormKind::measure, selFormOwnMeasure<measureForm>},
      {FormKind::dimension, selFormOwnMeasure<dimensionForm>},
      {FormKind::nest, selFormOwnMeasure<nestingForm>},
      {FormKind::avoidArea, selFormOwnMeasure<avoidAreaForm>},
  }};
  return table;
}

}  // namespace

SelectionFormValues& selectionFormValues(AppContext& app) { return panelsOf(app).selectionForms; }

// Goes by the table alone, so a kind added there is recognised here, dispatched and registered
// without further changes.
bool isTransformFormKind(FormKind kind) {
  for (const SelFormEntry& e : selFormTable())
    if (e.kind == kind) return true;
  return false;
}

// Returns false if there is no UI, no document or no row for the open form; otherwise the result
// is that of the form drawn.
bool drawTransformForm(AppContext& app) {
  if (!app.ui || !app.document) return false;
  const Bounds box = selectionBounds(*app.document);
  for (const SelFormEntry& e : selFormTable())
    if (e.kind == app.formKind) return e.draw(app, box);
  return false;
}

// Every kind gets the same drawer, because the table's functions also need the selection box.
// drawTransformForm measures it and then picks the row by app.formKind.
void registerTransformForms(AppContext& app) {
  for (const SelFormEntry& e : selFormTable()) setFormDrawer(app, e.kind, drawTransformForm);
}

}  // namespace mirsel
