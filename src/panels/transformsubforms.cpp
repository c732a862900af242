/*
 * Draws the shared pieces of the scale, mirror and align forms and turns their clicks into calls
 * to the component and vector commands. The choices live in one TransformFormValues record in the
 * panels' state, which the widgets write to directly, so they outlast the frame. The scale and
 * align forms follow one path: count the selection, find the reference box, show a notice or an
 * explanation, and act only if both are there. The mirror form just collects its choices and
 * reports Apply, leaving the flip to its caller.
 */
#include "panels/transformsubforms.h"

#include <array>
#include <string>
#include <vector>

#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "base/floattext.h"
#include "document/document.h"
#include "document/objects.h"
#include "panels/componenttransformcommands.h"
#include "panels/formframe.h"
#include "panels/formtexts.h"
#include "panels/panelsstate.h"
#include "panels/uiscopes.h"
#include "panels/vectortransforms.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "views/handles.h"

namespace mirsel {

namespace {

// The picker's rows from the top: each cell sits where its point lies on the box.
constexpr std::array<std::array<int32_t, 3>, 3> kAnchorPickerRows{{{6, 7, 8}, {4, 0, 5}, {1, 2, 3}}};

void transformCaption(UiContext& ui, const std::string& text) { label(ui, text, 0, 0, TextTone::muted); }

// The reference's box as the user reads it: "12.00 mm x 3.50 mm".
std::string referenceSizeText(AppContext& app, const Bounds& box) {
  // Without a document a default Job supplies the units, so the text can still be formed.
  const Job job = app.document ? app.document->job : Job{};
  return formatJobLength(job, box.maxX - box.minX, 2) + " x " + formatJobLength(job, box.maxY - box.minY, 2);
}

std::string referenceName(const ReferenceOutline& ref) {
  return ref.name.empty() ? std::string("the object selected last") : ref.name;
}

// How many items the form would work on: the selected components, else the selected objects.
size_t transformSelectionCount(AppContext& app, bool components) {
  if (components) return selectedComponents(app).size();
  return app.document ? selectedObjects(*app.document).size() : 0;
}

}  // namespace

TransformFormValues& transformFormValues(AppContext& app) { return panelsOf(app).transformForms; }

void anchorPicker(AppContext& app, int32_t& field) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Rect area = nextRect(ui, 60 * s, 66 * s);
  for (size_t row = 0; row < kAnchorPickerRows.size(); ++row)
    for (size_t col = 0; col < 3; ++col) {
      const int32_t code = kAnchorPickerRows[row][col];
      // A cell is 18 px wide and high in a pitch of 22 by 20, which fills the area of 66 by 60. At
      // scale 1, code 5 in row 1, column 2 starts 46 px right and 21 px down.
      const Rect cell{area.x + double(col) * 22 * s + 2 * s, area.y + double(row) * 20 * s + 1 * s, 18 * s, 18 * s};
      const ButtonState b = buttonBehavior(ui, widgetIdIndexed(ui, "anchor", code), cell, MouseButton::left);
      // Stored before the fill is chosen, so the clicked cell already has the accent colour in
      // this frame. A field holding none of the listed codes leaves the whole grid without a
      // marked cell.
      if (b.clicked) field = code;
      const Color fill = field == code ? ui.theme.accent : b.hovered ? ui.theme.hoverBg : ui.theme.controlBg;
      fillRoundRect(*ui.canvas, cell, 3 * s, fill);
      strokeRoundRect(*ui.canvas, cell, 3 * s, 1, ui.theme.border);
      noteWidget(ui, "anchor#" + std::to_string(code), cell);
    }
}

bool scaleToRow(AppContext& app) {
  if (!app.ui) return false;
  return comboRow(*app.ui, "Scale to", transformFormValues(app).scaleTo, {"Size or percent", "Last selected object"},
                  62 * app.ui->scale);
}

void scaleToObjectForm(AppContext& app, bool components) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  TransformFormValues& v = transformFormValues(app);
  const size_t count = transformSelectionCount(app, components);
  const ReferenceOutline ref = sizeReference(app, components);
  // Stays true unless something is selected and the reference has a box that is not empty; both
  // the Apply button and the command depend on it.
  bool disabled = true;
  if (count == 0) {
    reportedNotice(ui, components ? "Select the components to scale." : "Select the vectors to scale.", Icon::info);
  } else if (isEmpty(ref.bounds)) {
    reportedNotice(ui, "Select the vector or component to take the size of last (Shift-click to add it).", Icon::info);
  } else {
    disabled = false;
    reportedExplanation(ui, "The selection's box takes the size of the box of " + referenceName(ref) +
                                " (outlined in green): " + referenceSizeText(app, ref.bounds) + ".");
  }
  transformCaption(ui, "Anchor");
  // Components and vectors keep separate anchors, so a choice made for one leaves the other's
  // alone.
  int32_t& anchor = components ? v.componentScaleAnchor : v.scaleAnchor;
  anchorPicker(app, anchor);
  const FormFooter footer = formCloseButton(app, "Apply", true, disabled);
  if (footer.primaryClicked && !disabled) {
    // The reference's id goes along with its box, so the command knows which item the size came
    // from.
    if (components) sizeComponentsToReference(app, selectedComponents(app), ref.bounds, ref.componentId, anchor);
    else scaleVectorsToReference(app, ref.bounds, ref.objectId, anchor);
  }
  if (footer.closeClicked) closeForm(app);
}

std::string selectionKey(AppContext& app) {
  if (!app.document) return {};
  return selectionKey(app, selectionBounds(*app.document));
}

// Joins the ids, in the order selectedObjects gives them, with the box's minimum corner and its
// size: objects 4 and 7 with a box at 10, 5 that is 30 by 20 give 4, 7, 10, 5, 30, 20, the numbers
// in formatFloat's notation. An edit that keeps both the ids and the box gives the same key. Only
// a missing document gives an empty one.
std::string selectionKey(AppContext& app, const Bounds& b) {
  if (!app.document) return {};
  std::string key;
  for (const DocObject& o : selectedObjects(*app.document)) key += std::to_string(o->id) + ",";
  key += formatFloat(b.minX) + "," + formatFloat(b.minY) + "," + formatFloat(b.maxX - b.minX) + "," +
         formatFloat(b.maxY - b.minY);
  return key;
}

bool mirrorForm(AppContext& app, const std::string& title, bool anySelected) {
  if (!app.ui) return false;
  UiContext& ui = *app.ui;
  TransformFormValues& v = transformFormValues(app);
  formHelpButton(app, title, "Flips the selection to make a mirror image of it.");
  if (!anySelected) reportedNotice(ui, "Select what to mirror first.", Icon::info);
  transformCaption(ui, "Flip");
  radioButton(ui, "Left to right", v.mirrorFlip, 0);
  radioButton(ui, "Top to bottom", v.mirrorFlip, 1);
  radioButton(ui, "Both ways", v.mirrorFlip, 2);
  transformCaption(ui, "About");
  radioButton(ui, "Centre of the selection", v.mirrorAbout, 0);
  radioButton(ui, "Centre of the material", v.mirrorAbout, 1);
  checkbox(ui, "Create a copy", v.mirrorCopy);
  const FormFooter footer = formCloseButton(app, "Apply", true, false);
  if (footer.closeClicked) closeForm(app);
  // Apply is left enabled with nothing selected, so such a click is dropped here and the caller
  // sees false.
  return footer.primaryClicked && anySelected;
}

void alignForm(AppContext& app, bool components) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  TransformFormValues& v = transformFormValues(app);
  const std::string things = components ? "components" : "vectors";
  formHelpButton(app, components ? "Align Components" : "Align Vectors",
                 "Lines the selected " + things + " up with the material, or with the vector or component selected last.");
  comboRow(ui, "Align to", v.alignTo, {"Material", "Last selected object"}, 90 * s);

  // Fetched once for both the count and the command, so the components counted are the ones
  // aligned.
  const std::vector<int32_t> componentIds = components ? selectedComponents(app) : std::vector<int32_t>{};
  const size_t count = components ? componentIds.size() : transformSelectionCount(app, false);
  // Against the material the stock is the reference, and nothing is left out of the align.
  ReferenceOutline ref;
  if (v.alignTo == 0) {
    if (app.document) ref.bounds = stockRect(app.document->job);
  } else {
    ref = alignReference(app, components);
  }

  bool disabled = true;
  if (count == 0) {
    reportedNotice(ui, "Select the " + things + " to align.", Icon::info);
  } else if (isEmpty(ref.bounds)) {
    reportedNotice(ui, "Select the vector or component to line up with last (Shift-click to add it).", Icon::info);
  } else {
    disabled = false;
    if (v.alignTo == 1) reportedExplanation(ui, "The others line up with " + referenceName(ref) + " (outlined in green).");
    else reportedExplanation(ui, "The green outline is what the selection lines up with.");
  }

  const std::string pickerId = components ? "modeling-align" : "drawing-align";
  // A mode of 0 or more is a cell clicked in this frame; a negative one means no click, and
  // nothing is aligned below.
  int32_t mode = alignmentPicker(ui, pickerId, disabled);
  // The picker's grid, from its last cell (bottom right): 3 cells of 38 px, 4 px apart.
  noteWidget(ui, pickerId, {ui.lastRect.x - 84 * s, ui.lastRect.y - 84 * s, 122 * s, 122 * s});
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    // Ends with this block, so the check box and the close button below stay usable while there is
    // nothing to align.
    DisabledScope scope(ui, disabled);
    // The two buttons write over the picker's result, so a single mode reaches the command
    // whichever control was clicked.
    if (button(ui, "Centre horizontally")) mode = 9;
    if (button(ui, "Centre vertically")) mode = 10;
  }
  if (v.alignTo == 0)
    checkbox(ui, components ? "Each component on its own" : "Each object on its own", v.alignEachOwn);

  if (mode >= 0 && !disabled) {
    // Against the last selected object (alignTo 1) this is true even with alignEachOwn off, which
    // is why the check box is offered only for the material.
    const bool eachOwn = v.alignTo == 1 || v.alignEachOwn;
    if (components) alignComponents(app, componentIds, mode, ref.bounds, eachOwn, ref.componentId);
    else alignObjects(app, mode, ref.bounds, eachOwn, ref.objectId);
  }
  // There is no Apply button here: the click on a cell or a centre button has already run the
  // command above.
  if (formCloseButton(app, "", false, false).closeClicked) closeForm(app);
}

}  // namespace mirsel
