/*
 * Draws the properties panel for the selected component, or a shorter assembly panel when several
 * are selected. componentPropertiesPanel is the per-frame entry and runs the rows from top to
 * bottom; each row draws its widget and, in the same call, carries out the command the user gave.
 * Size and position are the exception: typed values wait in the panel state until an Apply button
 * hands them to the transform commands. Rows that write the component here push an undo step
 * first, then mark the model changed and the document modified. Depths run downwards from the face
 * being worked: topGap reaches the part's top, and the component's reach added to it gives the
 * part's bottom.
 */
#include "panels/componentplacement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/duplicate.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/sideswitch.h"
#include "actions/sourceids.h"
#include "document/document.h"
#include "panels/componentforms.h"
#include "panels/componentproperties.h"
#include "panels/componenttransformcommands.h"
#include "panels/fitmodel.h"
#include "panels/formtexts.h"
#include "panels/panelsstate.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "views/componentgroups.h"
#include "views/componenttransforms.h"
#include "views/handles.h"

namespace mirsel {

namespace {

// Alignment code that centres a box on the target in X and Y.
constexpr int32_t kPlacementCentreXY = 4;
// How far a part may stand past the face or the back face before it counts as outside (mm); the
// small extra keeps a part typed exactly 0.02 mm out from warning through rounding of the depths.
constexpr double kPlacementOverhang = 0.02 + 1e-9;

std::string placementLength(AppContext& app, double mm) { return formatJobLength(app.document->job, mm, 2); }

void placementMuted(UiContext& ui, const std::string& text) { reportedExplanation(ui, text); }

// A length row that can be shown greyed out (lengthField has no disabled state).
bool placementLengthRow(AppContext& app, const std::string& text, double& mm, double min, double max,
                        double labelWidth, bool disabled) {
  const bool inches = app.settings.inches;
  // Limits, step and decimals come back in the displayed unit, so the value is multiplied by the
  // same factor before the row and divided by it afterwards. mm is written only when the row
  // reports an edit, so an idle field cannot drift through repeated conversion.
  const LengthFieldLook look = lengthFieldLook(min, max, 3, 0, inches);
  double shown = mm * look.factor;
  if (!numberRow(*app.ui, text, shown, look.min, look.max, look.step, look.decimals, look.unit, labelWidth, inches,
                 disabled))
    return false;
  mm = shown / look.factor;
  return true;
}

// Widest label at the body size plus a gap, at least 0.4 of the width left, at most 138 x scale.
double placementLabelWidth(UiContext& ui) {
  double widest = 0;
  for (const char* t : {"Name", "Width (X)", "Depth (Y)", "Height (Z)", "Base height", "Combine", "Layer"})
    widest = std::max(widest, textWidth(ui, t, 0, 0));
  // With scale 1, a widest label of 70 and 300 left, this gives max(82, 120) = 120. With 400 left
  // it gives 160, which the cap below cuts to 138; the cap wins even over a longer label.
  const double w = std::max(widest + 12 * ui.scale, 0.4 * layoutRemainingWidth(ui));
  return std::min(w, 138 * ui.scale);
}

// The component's place in the top-level list; -1 inside a group or when missing.
int32_t placementTopIndex(const Relief& model, const ComponentPtr& comp) {
  for (size_t i = 0; i < model.components.size(); ++i)
    if (model.components[i] == comp) return int32_t(i);
  return -1;
}

// Text that changes whenever the size and position fields must be refilled: another component, a
// new model revision, or a different box or reach. Nine significant digits are enough to notice
// any real edit, and the longest possible text still fits the buffer.
std::string placementSizeKey(AppContext& app, const Relief& model, const ComponentPtr& comp, const Bounds& box) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%d|%d|%.9g,%.9g|%.9g,%.9g|%.9g", comp->id, model.revision, box.minX, box.minY,
                box.maxX, box.maxY, componentReach(app, comp));
  return buf;
}

// The edit text is copied afresh from the component each frame, so a name changed elsewhere shows
// at once. Submitting calls the rename even when the text is unchanged.
void placementNameRow(AppContext& app, const ComponentPtr& comp, double labelWidth) {
  UiContext& ui = *app.ui;
  RowScope row(ui, rowHeight(ui), {labelWidth, -1});
  label(ui, "Name");
  std::string text = comp->name;
  const TextInputResult r = textInput(ui, widgetId(ui, "compname"), text, nextRect(ui, rowHeight(ui), 0), "", false,
                                      false, "", false);
  if (text != comp->name || r == TextInputResult::submitted) renameComponent(app, comp, text);
}

// Explains how the part is placed; the first matching case wins, so a part with a twin gets the
// two-sided text even if it also sits in a group. The footprint line is left out when the
// component has no rectangle.
void placementNote(AppContext& app, const ComponentPtr& comp, const Relief& model, bool twin) {
  UiContext& ui = *app.ui;
  const DocumentData& doc = *app.document;
  if (twin)
    placementMuted(ui, std::string("Two-sided part / ") + (doc.activeSide == 0 ? "Top side" : "Bottom side") +
                           ". Both halves move and resize together.");
  else if (findParent(model, comp->id))
    placementMuted(ui, "Inside a group. Select the group to place the complete assembly in stock.");
  else if (doc.job.doubleSided)
    placementMuted(ui, "This side only");
  const Bounds rect = componentRect(model, *comp);
  if (!isEmpty(rect))
    placementMuted(ui, "Footprint: " + placementLength(app, rect.maxX - rect.minX) + " x " +
                           placementLength(app, rect.maxY - rect.minY));
}

// The two stock warnings; both can show.
void placementWarnings(AppContext& app, const ComponentPtr& comp, const Relief& model) {
  UiContext& ui = *app.ui;
  const Job& job = app.document->job;
  const double reach = componentReach(app, comp);
  // The second test is the material left under the part. With thickness 20, topGap 15 and reach 6
  // it is -1, so the part sticks out at the back by 1 mm and the warning shows.
  if (comp->topGap < -kPlacementOverhang || job.thickness - comp->topGap - reach < -kPlacementOverhang) {
    reportedNotice(ui, "Part extends outside the stock. Red regions cannot be machined from this blank.", Icon::warning);
    if (button(ui, "Fit Model to Material")) openFitModelWindow(app);
  }
  const Bounds rect = componentRect(model, *comp);
  if (isEmpty(rect)) return;
  const Bounds stock = stockRect(job);
  // Sideways the tolerance is one grid cell of the model, since the rectangle is only as fine as
  // that grid.
  const double cell = model.cell;
  if (rect.minX < stock.minX - cell || rect.maxX > stock.maxX + cell || rect.minY < stock.minY - cell ||
      rect.maxY > stock.maxY + cell)
    reportedNotice(ui, "The footprint extends beyond the stock. Move or resize this part.", Icon::warning);
}

// The undo step is pushed before the base changes, so it holds the old height. The twin on the
// other side is updated last, after this half has its new base.
void placementBaseHeight(AppContext& app, const ComponentPtr& comp, double labelWidth, bool twin) {
  double base = comp->baseHeight;
  if (!lengthField(app, "Base height", base, 0, 100000, 3, labelWidth, 0, 0)) return;
  pushUndo(app, "Component base " + std::to_string(comp->id), true, false, twin);
  setComponentBase(app, comp, base);
  transformOtherSideTwins(app, {comp->id}, "", 0, 1, 1);
}

// The list position is cast straight to CombineMode and back, so the labels must stay in the order
// of the enum's values. A new mode needs both a label here and a higher bound in the range test.
void placementCombine(AppContext& app, const ComponentPtr& comp, double labelWidth) {
  int32_t index = static_cast<int32_t>(comp->mode);
  if (!comboRow(*app.ui, "Combine", index, {"Add", "Subtract", "Merge High", "Merge Low", "Multiply"},
                labelWidth) ||
      index < 0 || index >= 5 || index == static_cast<int32_t>(comp->mode))
    return;
  pushUndo(app, "Combine mode", false, false, false);
  comp->mode = static_cast<CombineMode>(index);
  markModelChanged(app);
  app.document->modified = true;
}

void placementLayer(AppContext& app, const ComponentPtr& comp, double labelWidth, const TwinPair& twin) {
  DocumentData& doc = *app.document;
  std::vector<std::string> names;
  int32_t shown = -1;
  for (size_t i = 0; i < doc.layers.size(); ++i) {
    // A null layer still adds an empty name, which keeps list positions equal to positions in
    // doc.layers. Choosing such an entry is refused below.
    names.push_back(doc.layers[i] ? doc.layers[i]->name : std::string());
    if (shown < 0 && doc.layers[i] && doc.layers[i]->id == comp->layerId) shown = int32_t(i);
  }
  // A component whose layer is not found shows the first entry. This is display only: its layerId
  // stays as it was until a different entry is picked.
  if (shown < 0) shown = 0;
  int32_t index = shown;
  if (!comboRow(*app.ui, "Layer", index, names, labelWidth) || index < 0 || index >= int32_t(names.size()) ||
      index == shown || !doc.layers[size_t(index)])
    return;
  pushUndo(app, "Component layer", false, false, twin.twin != nullptr);
  comp->layerId = doc.layers[size_t(index)]->id;
  // Both halves of a two-sided part stay on one layer, and both must be set before visibility is
  // brought in line with the layers.
  if (twin.twin) twin.twin->layerId = comp->layerId;
  syncComponentVisibility(app);
  markModelChanged(app);
  doc.modified = true;
}

// Swaps the component with its neighbour in the top-level list. For a component inside a group the
// index is -1, which disables both buttons. Of three components, the last has index 2, so only
// "Move up" works and other becomes 1.
void placementMoveButtons(AppContext& app, Relief& model, const ComponentPtr& comp) {
  UiContext& ui = *app.ui;
  const int32_t i = placementTopIndex(model, comp);
  const int32_t last = int32_t(model.components.size()) - 1;
  int32_t other = -1;
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    if (button(ui, "Move up", ButtonKind::normal, Icon::none, 0, i < 1)) other = i - 1;
    if (button(ui, "Move down", ButtonKind::normal, Icon::none, 0, i < 0 || i >= last)) other = i + 1;
  }
  if (other < 0 || i < 0 || other > last) return;
  pushUndo(app, "Reorder components", false, false, false);
  std::swap(model.components[size_t(i)], model.components[size_t(other)]);
  markModelChanged(app);
  app.document->modified = true;
}

// One band of the diagram between two depths, at least a pixel high.
void placementBand(Canvas& canvas, double x, double w, double y0, double y1, const Color& colour) {
  // The two ends may come in either order; a rectangle of negative height is never passed on.
  if (y1 < y0) std::swap(y0, y1);
  fillRect(canvas, {x, y0, w, std::max(y1 - y0, 1.0)}, colour);
}

}  // namespace

// Draws the size and position fields and applies them on request. Nothing is drawn for a component
// without a field of its own or with an empty box, because there would be no present size to scale
// from.
void sizePositionRows(AppContext& app, const ComponentPtr& comp, double labelWidth) {
  ActionsState& a = actionsOf(app);
  if (!app.ui || !comp || !a.activeRelief) return;
  UiContext& ui = *app.ui;
  Relief& model = *a.activeRelief;
  if (!comp->field) return;
  const Bounds box = fieldRect(model, *comp);
  if (isEmpty(box)) return;
  PanelsState& p = panelsOf(app);
  // The proportions and "Include Z" choices are kept with the component forms, so a change here
  // also holds in the Component Size form, and the other way round.
  ComponentFormValues& shared = componentFormValues(app);
  const double reach = componentReach(app, comp);
  const std::string key = placementSizeKey(app, model, comp, box);
  // Typed but unapplied values survive from frame to frame while the key is the same. Any model
  // change or another selection gives a new key and overwrites them with the real measurements,
  // which is also how the fields catch up after an Apply.
  if (key != p.sizeEditKey) {
    p.sizeEditKey = key;
    p.sizeEditWidth = box.maxX - box.minX;
    p.sizeEditDepth = box.maxY - box.minY;
    p.sizeEditHeight = reach;
    p.sizeEditX = box.minX;
    p.sizeEditY = box.minY;
  }
  label(ui, "Size", 0, 0, TextTone::normal, true);
  // The returned entries point into the panel state, so the rows edit the stored values directly.
  // A height base of 0 keeps Z out of the proportions.
  std::vector<SizeField> fields = componentSizeFields(
      p.sizeEditWidth, p.sizeEditDepth, p.sizeEditHeight,
      {box.maxX - box.minX, box.maxY - box.minY, shared.excludeZ ? 0 : reach});
  // The comparison with fields[2] relies on the order width, depth, height. A flat component gets
  // its height row greyed out, as there is no height to scale.
  for (SizeField& f : fields)
    f.changed = placementLengthRow(app, f.label, *f.value, f.min, f.max, labelWidth, &f == &fields[2] && reach <= 1e-9);
  // Must follow the loop, which sets the changed flag of all three rows; only then can the edited
  // one drive the others.
  proportionalSizes(app, p.sizeEditLastField, fields, shared.keepProportions, true);
  proportionsControls(app, p.sizeEditLastField, fields, shared.keepProportions, shared.excludeZ, true);
  if (button(ui, "Apply size"))
    setComponentSize(app, comp, p.sizeEditWidth, p.sizeEditDepth, p.sizeEditHeight, shared.keepProportions,
                     !shared.excludeZ);
  label(ui, "Position", 0, 0, TextTone::normal, true);
  // The results of these two rows are ignored on purpose: the values stay in the panel state until
  // "Apply position" is pressed.
  placementLengthRow(app, "X", p.sizeEditX, -100000, 100000, labelWidth, false);
  placementLengthRow(app, "Y", p.sizeEditY, -100000, 100000, labelWidth, false);
  if (button(ui, "Apply position")) moveComponentTo(app, comp, p.sizeEditX, p.sizeEditY);
  placementMuted(ui, "Position is the lower-left corner of the part's box; size scales about its centre, and a taller "
                     "part grows up from the zero plane.");
  separator(ui);
}

// Draws a side view of the stock with the part in it, face at the top and depth running down.
// Material inside the stock and parts standing out of it get different colours.
void faceDiagram(AppContext& app, const ComponentPtr& comp, const Rect& r) {
  ActionsState& a = actionsOf(app);
  if (!app.ui || !comp || !a.activeRelief) return;
  UiContext& ui = *app.ui;
  Canvas& canvas = *ui.canvas;
  const double s = ui.scale;
  const Theme& theme = ui.theme;
  const double thickness = app.document->job.thickness;
  const double reach = componentReach(app, comp);
  const double top = comp->topGap, bottom = top + reach;
  const bool twin = otherSideTwin(app, comp).twin != nullptr;
  // Depth of the model's zero plane below the face. For a two-sided part this is where the two
  // halves meet.
  const double plane = componentZPlacement(*a.activeRelief, comp).height + top;
  const double zmin = std::min(top, 0.0), zmax = std::max(bottom, thickness);
  // The view covers the stock and whatever stands past it; the lower limit keeps the division
  // below from meeting zero.
  const double range = std::max(zmax - zmin, 0.001);
  // Leaves 14 scaled units free at top and bottom. With scale 1, r.y 0, r.h 106 and depths 0 to
  // 20, a depth of 5 lands at 14 + 0.25 * 78 = 33.5.
  const auto yAt = [&](double z) { return r.y + 14 * s + (z - zmin) / range * (r.h - 28 * s); };
  fillRoundRect(canvas, r, 5 * s, theme.controlBg);
  const double bandX = r.x + 82 * s, bandW = std::max(r.w - 96 * s, 30 * s);
  const double faceY = yAt(0), backY = yAt(thickness);
  placementBand(canvas, bandX, bandW, faceY, backY, makeColor(0.66f, 0.55f, 0.39f, 0.18f));
  strokeRect(canvas, {bandX, faceY, bandW, std::max(backY - faceY, 1.0)}, 1, theme.border);
  const double barX = bandX + 0.18 * bandW, barW = 0.64 * bandW;
  // Clipped to the stock, so a part wholly outside leaves inside1 at or below inside0 and draws no
  // band. With a twin this half ends at the plane: thickness 20, top 2, plane 8 and bottom 15 give
  // 2 to 8 in the accent colour and 8 to 15 in the other half's colour.
  const double inside0 = std::max(top, 0.0), inside1 = std::min(twin ? plane : bottom, thickness);
  if (inside1 > inside0) placementBand(canvas, barX, barW, yAt(inside0), yAt(inside1), theme.accent);
  if (twin) {
    const double t0 = std::max(plane, 0.0), t1 = std::min(bottom, thickness);
    if (t1 > t0) placementBand(canvas, barX, barW, yAt(t0), yAt(t1), makeColor(0.64f, 0.52f, 0.36f, 1.0f));
  }
  // Taking the smaller of bottom and 0 ends the red band at the part's own bottom when the whole
  // part floats above the face.
  const double above = std::min(bottom, 0.0);
  if (top < above) placementBand(canvas, barX, barW, yAt(top), yAt(above), theme.danger);
  // Likewise at the back: thickness 20, top 22 and bottom 25 give red from 22 to 25, not from the
  // back face.
  const double below = std::max(thickness, top);
  if (bottom > below) placementBand(canvas, barX, barW, yAt(below), yAt(bottom), theme.danger);
  const double small = smallFontSize(ui);
  drawTextAt(ui, "This face", r.x + 8 * s, faceY + 0.35 * small, theme.textMuted, small, 0);
  drawTextAt(ui, "Back face", r.x + 8 * s, backY + 0.35 * small, theme.textMuted, small, 0);
  if (twin) drawSegment(canvas, barX, yAt(plane), barX + barW, yAt(plane), 1, theme.text);
}

// Panel for two or more selected components. The Size and Move buttons only set the open form; the
// form itself is drawn by the form dispatch.
void assemblyPanel(AppContext& app, const std::vector<int32_t>& ids) {
  if (!app.ui || ids.size() < 2) return;
  UiContext& ui = *app.ui;
  label(ui, std::to_string(ids.size()) + " components selected", 0, 0, TextTone::normal, true);
  placementMuted(ui, "Move and resize this selection as one assembly. Its spacing is preserved.");
  const ComponentSize size = selectedComponentsSize(app);
  placementMuted(ui, placementLength(app, size.width) + " x " + placementLength(app, size.depth) + " x " +
                         placementLength(app, size.height));
  {
    RowScope row(ui, rowHeight(ui), {-1, -1, -1});
    if (button(ui, "Size")) app.formKind = FormKind::compSize;
    if (button(ui, "Move")) app.formKind = FormKind::compMove;
    if (button(ui, "Centre XY"))
      alignComponents(app, ids, kPlacementCentreXY, stockRect(app.document->job), false, 0);
  }
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    if (button(ui, "Group")) groupSelectedComponents(app);
    if (button(ui, "Duplicate")) duplicateComponents(app, ids, 5, -5, false);
  }
  // The twin test comes first, so the button is not drawn at all for a selection without another
  // side. The side number is 0 or 1, and subtracting it from 1 flips it.
  if (hasOtherSideTwin(app, ids) && button(ui, "Other side"))
    switchSide(app, 1 - app.document->activeSide);
}

// Chooses between the assembly and the single-part panel. The assembly is shown only when the
// component passed in is the active one; otherwise that component gets its own properties despite
// a multiple selection.
void componentPropertiesPanel(AppContext& app, const ComponentPtr& comp) {
  ActionsState& a = actionsOf(app);
  if (!app.ui || !app.document || !comp || !a.activeRelief) return;
  const std::vector<int32_t> ids = selectedComponents(app);
  if (ids.size() > 1 && comp->id == a.activeComponentId) {
    assemblyPanel(app, ids);
    return;
  }
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // Held for the whole frame: a command below may replace the side's model.
  const ReliefPtr model = a.activeRelief;
  // Makes widget ids differ per component, so the edit state of one name field is not taken over
  // by the next selected part.
  IdScope scope(ui, comp->id);
  const double labelWidth = placementLabelWidth(ui);
  const TwinPair twin = otherSideTwin(app, comp);
  const bool hasTwin = twin.twin != nullptr;
  placementNameRow(app, comp, labelWidth);
  placementNote(app, comp, *model, hasTwin);
  sizePositionRows(app, comp, labelWidth);
  // Stock placement applies to top-level parts that build up; a group member is placed through its
  // group, as the note above tells the user.
  if (modeBuildsUp(*comp) && !findParent(*model, comp->id)) {
    addSpace(ui, 3 * s);
    faceDiagram(app, comp, nextRect(ui, 106 * s, 0));
    const double height = componentZPlacement(*model, comp).height;
    placementMuted(ui, "It stands on the model's zero plane, " + placementLength(app, height + comp->topGap) +
                           " below this face (Modeling > Model).");
    // Remembers the switch so that the row scope can close before the function returns.
    bool switched = false;
    {
      RowScope row(ui, rowHeight(ui), {-1, -1});
      if (button(ui, "Centre XY"))
        alignComponents(app, {comp->id}, kPlacementCentreXY, stockRect(app.document->job), false, 0);
      if (hasTwin) {
        if (button(ui, "Other side")) {
          switchSide(app, 1 - app.document->activeSide);
          switched = true;
        }
      } else if (button(ui, "Size / position")) {
        app.formKind = FormKind::compSize;
      }
    }
    // After a switch, comp and model belong to the side just left, so the remaining rows must not
    // edit them in this frame.
    if (switched) return;
    placementWarnings(app, comp, *model);
  }
  separator(ui);
  placementBaseHeight(app, comp, labelWidth, hasTwin);
  placementCombine(app, comp, labelWidth);
  placementLayer(app, comp, labelWidth, twin);
  // Comes last because it reorders the component list, and it works on the model held since the
  // start of the frame.
  placementMoveButtons(app, *model, comp);
}

}  // namespace mirsel
