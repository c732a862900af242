/*
 * Draws the rows and notices shared by the toolpath sections, one frame at a time: a call lays out
 * its widgets and stores a changed value straight into the field it was given. Enum fields go
 * through editByte, so the widgets work on an int32_t and the enum is written only when the row
 * reports a change. The stepover, relief and image notices end in formNotice, which also reports
 * their text and rectangle. Placement by hand is one routine driven by a record of texts and
 * callbacks, which tabPlacementRows fills for tabs.
 */
#include "panels/toolpathrows.h"

#include <cmath>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/sourceids.h"
#include "document/document.h"
#include "panels/operationcommands.h"
#include "panels/uiscopes.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The label cell of the section rows.
double rowLabelWidth(const UiContext& ui) { return 110 * ui.scale; }

}  // namespace

bool listChoiceRow(AppContext& app, const std::string& label, int32_t& value, const std::vector<std::string>& items) {
  UiContext& ui = *app.ui;
  // The fallback is for display only. With three items a stored 7 shows the first entry, yet value
  // stays 7 until the combo reports a change, so merely drawing the row does not alter the field.
  int32_t shown = value >= 0 && size_t(value) < items.size() ? value : 0;
  if (!comboRow(ui, label, shown, items, rowLabelWidth(ui))) return false;
  value = shown;
  return true;
}

void formParagraph(AppContext& app, const std::string& text) {
  UiContext& ui = *app.ui;
  paragraph(ui, text, TextTone::muted);
  // lastRect belongs to the widget drawn last, so the report must follow the paragraph with
  // nothing drawn in between.
  noteWidget(ui, text, ui.lastRect);
}

void formNotice(AppContext& app, const std::string& text, Icon icon) {
  UiContext& ui = *app.ui;
  noticeText(ui, text, icon, {});
  // The paragraph stands 28 px right of the icon's slot.
  const double inset = 28 * ui.scale;
  // The rectangle grows to the left while its right edge stays put: at scale 1, x 40 and width 200
  // are reported as x 12 and width 228.
  const Rect r = ui.lastRect;
  noteWidget(ui, text, {r.x - inset, r.y, r.w + inset, r.h});
}

std::vector<SideOption> standardSides() {
  return {{"Outside / Right", CutSide::outside}, {"Inside / Left", CutSide::inside}, {"On the line", CutSide::onLine}};
}

bool directionRow(AppContext& app, CutDirection& direction) {
  return editByte(direction, [&](int32_t& v) {
    return choicePairRow(app, v, {"Climb", CutDirection::climb}, {"Conventional", CutDirection::conventional});
  });
}

bool choicePairRow(AppContext& app, int32_t& value, const SideOption& left, const SideOption& right) {
  UiContext& ui = *app.ui;
  RowScope row(ui, rowHeight(ui), {-1, -1});
  const bool changed = radioButton(ui, left.label, value, left.value);
  // The call stands before the || so that the right button is drawn even when the left one has
  // just changed; the other way round it would be skipped for that frame.
  return radioButton(ui, right.label, value, right.value) || changed;
}

bool sideChoice(AppContext& app, int32_t& side, const std::vector<SideOption>& options) {
  bool changed = false;
  for (const SideOption& o : options) changed = radioButton(*app.ui, o.label, side, o.value) || changed;
  return changed;
}

bool rampRows(AppContext& app, RampSettings& ramp) {
  UiContext& ui = *app.ui;
  bool changed = editByte(ramp.kind, [&](int32_t& v) { return listChoiceRow(app, "Ramp plunge", v, {"None", "Linear", "Zigzag"}); });
  // The kind is read after editByte has stored it, so the distance row comes or goes in the same
  // frame as the choice.
  if (ramp.kind != RampKind::rkNone)
    changed = lengthField(app, "Ramp distance", ramp.distance, 0.1, 10000, 2, rowLabelWidth(ui), 0, 0) || changed;
  return changed;
}

bool leadRows(AppContext& app, int32_t& kind, double& length) {
  UiContext& ui = *app.ui;
  bool changed = listChoiceRow(app, "Lead in/out", kind, {"None", "Straight", "Arc"});
  // Nothing here touches the length while the kind is none, so it is still there when Straight or
  // Arc is picked again.
  if (static_cast<LeadKind>(kind) != LeadKind::none)
    changed = lengthField(app, "Lead length/radius", length, 0.1, 1000, 2, rowLabelWidth(ui), 0, 0) || changed;
  return changed;
}

bool rasterAngleRow(AppContext& app, double& degrees) {
  UiContext& ui = *app.ui;
  return numberRow(ui, "Raster angle", degrees, 0, 360, 15, 1, "\xC2\xB0", rowLabelWidth(ui));
}

bool restMachiningRow(AppContext& app) {
  return checkbox(*app.ui, "Rest machining", actionsOf(app).operation.rest);
}

bool stepoverTooWide(double stepover, const Tool& tool) {
  // The negated comparison turns away a zero, negative or NaN diameter alike. For a diameter of 6
  // the limit is 4.2: a stepover of 4.2 passes and 4.3 is too wide.
  if (!tool || !(tool->diameter > 0)) return false;
  // Exactly 70 % is not over it, though 0.7 times the diameter may round below the typed value.
  return stepover - 0.7 * tool->diameter > 1e-9;
}

void stepoverNotice(AppContext& app, const Tool& tool) {
  if (!stepoverTooWide(app.cutData.stepover, tool)) return;
  formNotice(app,
             "A stepover over 70% of the tool's diameter leaves cusps standing where the rings turn corners; 40 to "
             "50% is usual.",
             Icon::warning);
}

bool reliefMissing(AppContext& app) {
  const ReliefPtr& relief = actionsOf(app).activeRelief;
  return !relief || reliefIsEmpty(*relief);
}

void noReliefNotice(AppContext& app) {
  if (!reliefMissing(app)) return;
  formNotice(app, "No relief components yet. Create a shape or import a model on the Modeling tab.", Icon::warning);
}

std::string imageLineText(AppContext& app) {
  const DocObject image = selectedImage(app);
  // An image without pixel data gives the empty text too, and imageLine answers that with its
  // notice instead of a line.
  if (!image || !image->bitmap || !app.document) return {};
  const Job& job = app.document->job;
  return "  " + image->name + ": " + std::to_string(image->bitmap->width) + " x " +
         std::to_string(image->bitmap->height) + " px, " + formatJobLength(job, image->bitmapSize.x, 1) + " x " +
         formatJobLength(job, image->bitmapSize.y, 1);
}

void imageLine(AppContext& app) {
  const std::string text = imageLineText(app);
  if (text.empty()) formNotice(app, "Select an image in the 2D view (File > Import Image).", Icon::warning);
  else label(*app.ui, text, 0, 0, TextTone::muted);
}

bool wholeNumberRow(AppContext& app, const std::string& label, const std::string& id, int32_t& value, int32_t min,
                    int32_t max) {
  UiContext& ui = *app.ui;
  RowScope row(ui, rowHeight(ui), {rowLabelWidth(ui), -1});
  // The parameter label hides the widget function of the same name, so the call has to be
  // qualified.
  mirsel::label(ui, label, 0, 0, TextTone::normal, false, {});
  const bool changed = intField(ui, id, value, min, max);
  noteWidget(ui, id, ui.lastRect);
  return changed;
}

void handPlacementRows(AppContext& app, const HandPlacement& h) {
  UiContext& ui = *app.ui;
  IdScope scope(ui, h.scope);
  enum { none, start, end, automatic } act = none;
  if (h.editing) {
    formParagraph(app, h.explanation);
    RowScope row(ui, rowHeight(ui), {-1, -1});
    if (button(ui, "Done", ButtonKind::primary)) act = end;
    if (button(ui, h.automaticText)) act = automatic;
  } else {
    {
      // The inner block closes the row before the count's paragraph, which is therefore laid out
      // below the buttons and not in one of their cells.
      RowScope row(ui, rowHeight(ui), {-1, -1});
      if (button(ui, h.placed ? h.editText : h.startText, ButtonKind::normal, Icon::move)) act = start;
      if (h.placed && button(ui, h.automaticText)) act = automatic;
    }
    if (h.placed) formParagraph(app, std::to_string(h.count) + h.countEnding);
  }
  // The buttons only record the choice. The callback runs once the rows are closed and the texts
  // drawn, so it cannot change state halfway through this block.
  if (act == start) h.start(app);
  else if (act == end) h.end(app);
  else if (act == automatic) h.automatic(app);
}

void tabPlacementRows(AppContext& app, bool manual, size_t count) {
  // The record is filled by position, so these entries must follow the field order of
  // HandPlacement; two swapped texts would still compile. placed and count are separate: manual
  // with a count of 0 still shows "0 tab(s) placed by hand."
  HandPlacement h{"tabs",
                  "Drag the orange tab handles along the vectors; click a vector to add a tab, right-click a handle "
                  "to remove it.",
                  "Set tab positions",
                  "Edit tab positions",
                  "Automatic tabs",
                  " tab(s) placed by hand.",
                  actionsOf(app).tabPicked,
                  manual,
                  count,
                  editTabPositions,
                  endTabEditing,
                  clearManualTabs};
  handPlacementRows(app, h);
}

}  // namespace mirsel
