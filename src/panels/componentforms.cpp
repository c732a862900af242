/*
 * Draws the side-panel forms that resize, move, rotate, mirror, cut and reshape components, and
 * the form that builds a shape from vectors. registerComponentForms ties the form kinds to two
 * drawers, and drawComponentForm passes the selected ids to the form on show. What the user types
 * lives between frames in the form value records, and widgets change it as they are drawn, so code
 * further down a form sees this frame's edits. Size, move, rotate and cut act when a button is
 * pressed; smoothing, lowering and tilting show a live preview, which is kept through
 * compFormApplyRow or dropped by closing.
 */
#include "panels/componentforms.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/modelcommands.h"
#include "actions/modelundo.h"
#include "actions/opforms.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "actions/tiltfade.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/types.h"
#include "panels/componentpreviews.h"
#include "panels/cutbyvectors.h"
#include "panels/fitmodel.h"
#include "panels/formframe.h"
#include "panels/formtexts.h"
#include "panels/panelsstate.h"
#include "panels/transformsubforms.h"
#include "panels/uiscopes.h"
#include "relief/filters.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/numbers.h"
#include "ui/widgets.h"
#include "views/componenttransforms.h"
#include "views/modeldepth.h"

namespace mirsel {

namespace {

// These words also stand inside the warning sentence that reduceHeightForm builds, so that the
// link and the text it belongs to stay the same.
constexpr const char* kCompFormFitLink = "Fit the model to the material";
constexpr const char* kCompFormFitTarget = "#Lower the model until it fits, keeping its details";

// Null when no document is open or no model is active, so callers have one pointer to test. The
// pointer is borrowed: actionsOf(app).activeRelief keeps the ownership.
Relief* compFormRelief(AppContext& app) { return app.document ? actionsOf(app).activeRelief.get() : nullptr; }

// Without a document a default Job is returned, so lengths can still be formatted.
Job compFormJob(AppContext& app) { return app.document ? app.document->job : Job{}; }

std::string compFormLength(AppContext& app, double mm, int32_t decimals) {
  return formatJobLength(compFormJob(app), mm, decimals);
}

void compFormMuted(UiContext& ui, const std::string& text) { label(ui, text, 0, 0, TextTone::muted); }

// The count line of the height forms, or the advice to select something when there is nothing.
void compFormCountLine(UiContext& ui, size_t n, const std::string& several, const std::string& advice) {
  // The text in several is joined straight onto the number and therefore begins with a space: 3
  // gives "3 components selected, ...".
  if (n == 0) reportedNotice(ui, advice, Icon::info);
  else if (n == 1) compFormMuted(ui, "1 component selected");
  else compFormMuted(ui, std::to_string(n) + several);
}

// A label cell and a slider with its value beside it; the whole row is reported under the slider's
// identity.
bool compFormSliderRow(UiContext& ui, const std::string& text, const std::string& identity, double& value,
                       double min, double max, int32_t decimals, bool percent) {
  // The position is taken before the row is laid out, because the layout cursor moves on with it;
  // noteWidget below needs the place where the row began.
  const Rect box = layoutRect(ui);
  const double top = layoutCursorY(ui);
  bool changed = false;
  {
    // The inner block ends the row before it is reported.
    RowScope row(ui, rowHeight(ui), {130 * ui.scale, -1});
    label(ui, text);
    changed = slider(ui, identity, value, min, max, 0, true, decimals, percent);
  }
  noteWidget(ui, identity, {box.x, top, box.w, rowHeight(ui)});
  return changed;
}

// Two radio buttons in a row of two equal cells.
void compFormTwoRadios(UiContext& ui, const std::string& first, const std::string& second, int32_t& value) {
  // The first button stands for 0 and the second for 1, so callers that keep a bool turn it into a
  // number before and back after.
  RowScope row(ui, rowHeight(ui), {-1, -1});
  radioButton(ui, first, value, 0);
  radioButton(ui, second, value, 1);
}

// The action row of the preview forms: the action only with something to work on; the form closes
// once the action reports that it took.
void compFormApplyRow(AppContext& app, const std::string& action, size_t n, bool (*apply)(AppContext&)) {
  // With n at 0 the action is offered as unavailable, while closing still works.
  const FormFooter footer = formCloseButton(app, action, n > 0, false);
  if (footer.primaryClicked) {
    // When the action returns false the form stays open with its values, so the user can change
    // something and try again.
    if (apply(app)) closeForm(app);
  } else if (footer.closeClicked) {
    closeForm(app);
  }
}

// The selected ids and the model's revision: a resize, an undo or any edit of the model changes it,
// typing in the fields does not.
std::string compFormSizeKey(AppContext& app, const std::vector<int32_t>& ids) {
  // Ids 3 and 7 at revision 12 give "3,7,:12".
  std::string key;
  for (int32_t id : ids) key += std::to_string(id) + ",";
  Relief* relief = compFormRelief(app);
  // The relief is brought up to date before its revision is read, so the key belongs to the model
  // as it now stands.
  if (relief) updateRelief(*relief);
  return key + ":" + std::to_string(relief ? relief->revision : 0);
}

void compFormFillSize(AppContext& app, ComponentFormValues& v, const std::vector<int32_t>& ids) {
  // Two keys guard two steps. The size is measured again when the selection or the model changed,
  // and the fields are refilled when that or the mode changed. In other frames the function
  // returns early, because refilling would overwrite what the user is typing.
  const std::string key = compFormSizeKey(app, ids);
  if (key != v.sizeKey) {
    v.sizeKey = key;
    v.sizeNow = selectedComponentsSize(app);
  }
  // The prefix makes the mode part of the key: a switch from Size to Percent refills the fields
  // although the model is the same.
  const std::string fieldsKey = std::string(v.sizePercent ? "percent|" : "size|") + v.sizeKey;
  if (fieldsKey == v.sizeFieldsKey) return;
  v.sizeFieldsKey = fieldsKey;
  if (v.sizePercent) {
    // 100 % stands for the size as measured, so an untouched field changes nothing.
    v.sizeWidth = v.sizeDepth = v.sizeHeight = 100;
  } else {
    v.sizeWidth = v.sizeNow.width;
    v.sizeDepth = v.sizeNow.depth;
    v.sizeHeight = v.sizeNow.height;
  }
}

// The three size fields kept in proportion; in Percent mode each field's base is the 100 it starts at.
void compFormSizeFields(AppContext& app, ComponentFormValues& v) {
  UiContext& ui = *app.ui;
  const double w = 90 * ui.scale;
  // A base is the value a field is compared with: in Percent mode a width typed as 50 against 100
  // is a ratio of 0.5, and in Size mode 40 against a measured 80 is the same.
  const ComponentSize bases = v.sizePercent ? ComponentSize{100, 100, 100} : v.sizeNow;
  std::vector<SizeField> fields = componentSizeFields(v.sizeWidth, v.sizeDepth, v.sizeHeight, bases);
  // With Z excluded the height gets no base, so there is no ratio to tie it to the other two.
  // Index 2 relies on the order in which componentSizeFields lists the fields.
  if (v.excludeZ) fields[2].base = 0;
  // Taken by reference, since the changed flags and limits set here are read by the two calls
  // after the loop.
  for (SizeField& f : fields) {
    if (v.sizePercent) {
      // The limits from componentSizeFields are lengths and would be wrong for percentages, so
      // they are replaced.
      f.min = 0.001;
      f.max = 1000000;
      f.changed = numberRow(ui, f.label, *f.value, f.min, f.max, 1, 3, "%", w);
    } else {
      f.changed = lengthField(app, f.label, *f.value, f.min, f.max, 3, w, 0, 0);
    }
  }
  // Runs once the three fields have been drawn, when it is known which of them the user changed.
  proportionalSizes(app, v.sizeLastField, fields, v.keepProportions, !v.sizePercent);
  proportionsControls(app, v.sizeLastField, fields, v.keepProportions, v.excludeZ, !v.sizePercent);
}

void componentSizeForm(AppContext& app, const std::vector<int32_t>& ids) {
  UiContext& ui = *app.ui;
  ComponentFormValues& v = componentFormValues(app);
  TransformFormValues& t = transformFormValues(app);
  formHelpButton(app, "Component Size",
                 "Sets the width, depth and height of the selected components, or gives them the size of the object "
                 "selected last. The anchor is the point of their box that stays put. The handles of the selection "
                 "box do the same by hand.");
  scaleToRow(app);
  // The other mode draws its own form, so the fields and the footer below are skipped.
  if (t.scaleTo == 1) {
    scaleToObjectForm(app, true);
    return;
  }
  if (!ids.empty()) {
    // Filled before the size line so that the line shows the present selection, and filled again
    // after the mode buttons. Without the second call, a width of 250 mm would appear for one
    // frame as 250 %.
    compFormFillSize(app, v, ids);
    compFormMuted(ui, "Selection: " + compFormLength(app, v.sizeNow.width, 2) + " x " +
                          compFormLength(app, v.sizeNow.depth, 2) + " x " + compFormLength(app, v.sizeNow.height, 2));
    int32_t mode = v.sizePercent ? 1 : 0;
    compFormTwoRadios(ui, "Size", "Percent", mode);
    v.sizePercent = mode == 1;
    compFormFillSize(app, v, ids);
    compFormSizeFields(app, v);
    compFormMuted(ui, "Anchor");
    anchorPicker(app, t.componentScaleAnchor);
  } else {
    reportedNotice(ui, "Select a component first.", Icon::info);
  }
  const FormFooter footer = formCloseButton(app, "Apply", true, false);
  // Apply stays available with nothing selected; the test on ids makes the press do nothing then.
  if (footer.primaryClicked && !ids.empty()) {
    // A factor of 0 marks the fields as plain lengths. In Percent mode a width of 80 with 150
    // typed gives 80 x 150 x 0.01 = 120.
    const double f = v.sizePercent ? 0.01 : 0;
    const double width = f > 0 ? v.sizeNow.width * v.sizeWidth * f : v.sizeWidth;
    const double depth = f > 0 ? v.sizeNow.depth * v.sizeDepth * f : v.sizeDepth;
    const double height = f > 0 ? v.sizeNow.height * v.sizeHeight * f : v.sizeHeight;
    // The form stays open. The resize changes the model's revision, so the next frame measures the
    // components again and refills the fields.
    resizeComponents(app, ids, width, depth, height, v.keepProportions, t.componentScaleAnchor, !v.excludeZ);
  }
  if (footer.closeClicked) closeForm(app);
}

void moveComponentsForm(AppContext& app, const std::vector<int32_t>& ids) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  ComponentFormValues& v = componentFormValues(app);
  formHelpButton(app, "Move Components",
                 "Moves the selected components to an exact position, or by an exact distance (drag them in either "
                 "view for a free move; shift locks an axis, arrow keys nudge).");
  if (ids.empty()) {
    reportedNotice(ui, "Select a component first.", Icon::info);
  } else {
    const ComponentSelectionBox box = selectedComponentsBounds(app);
    // The size line is left out when no box was found, as its edges would mean nothing.
    if (box.found)
      compFormMuted(ui, "Selection: " + compFormLength(app, box.bounds.maxX - box.bounds.minX, 2) + " x " +
                            compFormLength(app, box.bounds.maxY - box.bounds.minY, 2));
  }
  int32_t mode = v.moveRelative ? 1 : 0;
  compFormTwoRadios(ui, "Absolute", "Relative", mode);
  v.moveRelative = mode == 1;
  lengthField(app, "X", v.moveX, -100000, 100000, 3, 60 * s, 0, 0);
  lengthField(app, "Y", v.moveY, -100000, 100000, 3, 60 * s, 0, 0);
  // The anchor says which point of the box lands on X and Y. A relative move has no such point, so
  // the picker is hidden.
  if (!v.moveRelative) {
    compFormMuted(ui, "Anchor");
    anchorPicker(app, v.moveAnchor);
  }
  const FormFooter footer = formCloseButton(app, "Apply", true, false);
  // X and Y are a target or a distance depending on moveRelative, so the flag travels with them.
  if (footer.primaryClicked && !ids.empty()) moveComponentsTo(app, ids, v.moveX, v.moveY, v.moveRelative, v.moveAnchor);
  if (footer.closeClicked) closeForm(app);
}

void rotateComponentsForm(AppContext& app, const std::vector<int32_t>& ids) {
  UiContext& ui = *app.ui;
  ComponentFormValues& v = componentFormValues(app);
  formHelpButton(app, "Rotate Components",
                 "Turns the selected components about their centre by the angle (groups turn as one). Quarter turns "
                 "are exact; other angles resample the component.");
  if (ids.empty()) reportedNotice(ui, "Select a component first.", Icon::info);
  // 0 stands for "nothing chosen yet", and a quarter turn is offered in its place.
  if (v.rotateAngle == 0) v.rotateAngle = 90;
  // A typed 0 means "no step chosen": the field clamps it to its least value, but it is kept as 0 so
  // that the next frame gives the quarter turn again.
  const NumberResult typed = editingNumberValue(ui, widgetId(ui, "Angle"), v.rotateAngle, false);
  // The text being edited has to be read before this row runs, because afterwards the typed 0 has
  // already been clamped to 0.01.
  if (numberRow(ui, "Angle", v.rotateAngle, 0.01, 360, 1, 2, "deg", 100 * ui.scale) && typed.ok &&
      typed.value == 0)
    v.rotateAngle = 0;
  // Stays 0 unless a button is pressed in this frame. Clockwise is the negative direction, so 90
  // gives -90 for "Rotate CW".
  double turn = 0;
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    DisabledScope noneChosen(ui, ids.empty());
    if (button(ui, "Rotate CW")) turn = -v.rotateAngle;
    if (button(ui, "Rotate CCW")) turn = v.rotateAngle;
  }
  if (turn != 0 && !ids.empty()) transformComponents(app, ids, "rotate", turn, true);
  // There is no main action here: the two buttons above turn the components at once, and the
  // footer is there for closing.
  if (formCloseButton(app, "", false, false).closeClicked) closeForm(app);
}

void mirrorComponentsForm(AppContext& app, const std::vector<int32_t>& ids) {
  // Held by reference and read after mirrorForm returns, so the command gets the settings as they
  // stand at that moment.
  const TransformFormValues& t = transformFormValues(app);
  if (mirrorForm(app, "Mirror Components", !ids.empty()))
    mirrorComponents(app, ids, t.mirrorFlip, t.mirrorAbout, t.mirrorCopy);
}

// The selected top-level objects with at least one closed path of three or more vertices.
size_t compFormClosedVectorCount(const DocumentData& doc) {
  size_t n = 0;
  for (const DocObject& o : selectedObjects(doc)) {
    // The break makes this a count of objects, not of paths: an object with two closed outlines
    // and an open one counts once.
    for (const Path& p : objectPaths(*o))
      if (p.closed && p.verts.size() >= 3) {
        ++n;
        break;
      }
  }
  return n;
}

void cutByVectorsForm(AppContext& app) {
  UiContext& ui = *app.ui;
  ComponentFormValues& v = componentFormValues(app);
  formHelpButton(app, "Cut Component by Vectors",
                 "The part of the selected component inside the selected closed vectors becomes a new component.");
  Relief* relief = compFormRelief(app);
  // Null when there is no model or when no component has the active id; both lead to the same
  // advice below.
  const ComponentPtr target = relief ? findComponent(*relief, actionsOf(app).activeComponentId) : nullptr;
  const size_t closed = compFormClosedVectorCount(*app.document);
  // The conditions are tested from the component to the vectors, so the notice names the first
  // thing that is lacking.
  if (!target) reportedNotice(ui, "Select one component (the one to cut).", Icon::info);
  else if (!anySelected(*app.document)) reportedNotice(ui, "Also select the closed vectors to cut with.", Icon::info);
  else if (closed == 0) reportedNotice(ui, "The selected vectors are open. Select closed vectors to cut with.", Icon::info);
  else compFormMuted(ui, "Cutting " + target->name + " with " + std::to_string(closed) + " vector(s).");
  compFormMuted(ui, "The part inside the vectors");
  radioButton(ui, "Moves to a new component", v.cutMode, cvMoveToNew);
  radioButton(ui, "Is copied to a new component", v.cutMode, cvCopyToNew);
  radioButton(ui, "Is deleted", v.cutMode, cvDelete);
  // Chosen after the radio buttons have been drawn, so the explanation matches a choice made in
  // this same frame.
  const char* what = v.cutMode == cvCopyToNew
                         ? "The original stays as it is; the new component is a copy of the part inside the vectors."
                     : v.cutMode == cvDelete
                         ? "The part inside the vectors is removed from the component; nothing new is created."
                         : "The part inside the vectors moves to the new component; the original keeps the rest.";
  reportedExplanation(ui, std::string(what) + " A group is baked into one component first.");
  const FormFooter footer = formCloseButton(app, "Cut", true, false);
  // The command is given the mode alone and takes the component and the vectors from the
  // application state, not from the values checked above.
  if (footer.primaryClicked) cutComponentByVectors(app, v.cutMode);
  if (footer.closeClicked) closeForm(app);
}

void smoothComponentsForm(AppContext& app) {
  UiContext& ui = *app.ui;
  ModelFormsState& forms = modelFormsOf(app);
  formHelpButton(app, "Smooth Components",
                 "Smooths the selected components, shown live in the 3D view. Apply keeps it; Close (or Esc) puts "
                 "them back as they were.");
  // The preview is updated before its ids are counted. The count comes from the preview and not
  // from the selection, because a selected group stands for the components in it.
  updateSmoothPreview(app);
  const size_t n = componentPreviewsOf(app).smooth.ids.size();
  compFormCountLine(ui, n, " components selected, each smoothed on its own",
                    "Select the components to smooth (Component Tree, 2D or 3D view). A group smooths every "
                    "component in it.");
  compFormSliderRow(ui, "Smoothing strength", "smoothcomp_strength", forms.smoothStrength, 0, 100, 0, false);
  // The smoothing width is in cells, so multiplying by the cell size gives a length: 6 cells of
  // 0.5 mm are 3 mm.
  if (const Relief* relief = compFormRelief(app))
    compFormMuted(ui, "  Over about " + compFormLength(app, smoothingWidth(forms.smoothStrength) * relief->cell, 2));
  checkbox(ui, "Keep the outline", forms.keepOutline);
  reportedExplanation(ui, forms.keepOutline
                              ? "Only the inside of each component changes; its edges soften within its outline."
                              : "The edges blend out into the background: the outline grows and blurs.");
  // Written as "not greater than 0" so that NaN disables the button as well as 0. Baking leaves
  // the form open, unlike Apply, which closes it on success.
  if (button(ui, "Bake Current Smoothing", ButtonKind::normal, Icon::none, 0, n == 0 || !(forms.smoothStrength > 0)))
    applySmooth(app, true);
  // The lambda supplies the second argument, since compFormApplyRow takes a plain function of the
  // application alone. It captures nothing, which is what lets it convert to that pointer.
  compFormApplyRow(app, "Apply", n, [](AppContext& a) { return applySmooth(a, false); });
}

void reduceHeightForm(AppContext& app) {
  UiContext& ui = *app.ui;
  ModelFormsState& forms = modelFormsOf(app);
  formHelpButton(app, "Reduce Height",
                 "Makes the selected components lower, their bottoms staying put, while their surface details keep "
                 "their size, shown live in the 3D view. Apply keeps it; Close (or Esc) puts them back as they were.");
  // As with smoothing, the preview has to be current before its ids are counted.
  updateReducePreview(app);
  const size_t n = componentPreviewsOf(app).reduce.ids.size();
  compFormCountLine(ui, n, " components selected, each lowered on its own",
                    "Select the components to lower (Component Tree, 2D or 3D view). A group lowers every component "
                    "in it.");
  compFormSliderRow(ui, "New height", "reduceh_percent", forms.newHeightPercent, 5, 100, 0, false);
  if (n > 0) {
    // This is the height the lowering starts from, so the line can show both ends: 20 mm at 40 %
    // becomes 8 mm.
    const double h = reduceStartHeight(app);
    const double p = forms.newHeightPercent;
    compFormMuted(ui, "  " + compFormLength(app, h, 2) + " becomes " + compFormLength(app, h * p / 100, 2) + " (" +
                          std::to_string(std::lround(p)) + " %)");
  }
  compFormSliderRow(ui, "Keep details up to", "reduceh_detail", forms.keepDetailsUpTo, 0.5, 25, 1, false);
  reportedExplanation(ui, "Bumps and carving smaller than about " + compFormLength(app, forms.keepDetailsUpTo, 1) +
                              " keep their full height; only the larger shape is squashed. Larger values keep more "
                              "of the shape's relief.");
  reportedExplanation(ui, "The bottom of each component stays where it is and its top comes down.");
  // Offered when the model is too deep for the material, since lowering single components may not
  // be what the user needs then.
  if (!modelDepthWarnings(app).empty()) {
    const std::string text = "The model does not fit the material. " + std::string(kCompFormFitLink) + " instead.";
    // The notice's height depends on how its text wraps and is known once it has been drawn. The
    // start is kept here and the height taken from how far the cursor moved.
    const Rect box = layoutRect(ui);
    const double top = layoutCursorY(ui);
    const std::string clicked = noticeText(ui, text, Icon::warning, {{kCompFormFitLink, kCompFormFitTarget}});
    noteWidget(ui, text, {box.x, top, box.w, layoutCursorY(ui) - top});
    // A non-empty result means that the link was clicked.
    if (!clicked.empty()) {
      // Closing puts the components back as they were before the wizard measures the model.
      closeForm(app);
      openFitModelWindow(app);
      // The form is closed by now, so its action row must not be drawn or handled in this frame.
      return;
    }
  }
  compFormApplyRow(app, "Apply", n, applyReduceHeight);
}

void tiltFadePointRows(AppContext& app, TiltFadeState& st, size_t n) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  addSpace(ui, 4 * s);
  compFormMuted(ui, "Start and end points");
  reportedExplanation(ui,
                      "Drag them in the 2D or 3D view (drag the line between them to move both). Nothing changes "
                      "before the start point; everything past the end point gets the full amount. Close together: a "
                      "sharp change; far apart: a gentle one.");
  lengthField(app, "Start X", st.startX, -100000, 100000, 2, 70 * s, 0, 0);
  lengthField(app, "Start Y", st.startY, -100000, 100000, 2, 70 * s, 0, 0);
  lengthField(app, "End X", st.endX, -100000, 100000, 2, 70 * s, 0, 0);
  lengthField(app, "End Y", st.endY, -100000, 100000, 2, 70 * s, 0, 0);
  // From (0, 0) to (30, 40) the blend length is 50.
  const double distance = std::hypot(st.endX - st.startX, st.endY - st.startY);
  // Two points in one place give the blend no direction. The negated comparison also brings up the
  // warning when the distance is NaN.
  if (!(distance >= 0.000001))
    reportedNotice(ui, "The start and end points are in the same place: move one of them.", Icon::warning);
  else compFormMuted(ui, "  Blend length " + compFormLength(app, distance, 2));
  RowScope row(ui, rowHeight(ui), {-1, -1});
  if (button(ui, "Swap Points")) {
    // Both coordinates change places together, which turns the blend round without moving the
    // line.
    std::swap(st.startX, st.endX);
    std::swap(st.startY, st.endY);
  }
  if (button(ui, "Reset Points", ButtonKind::normal, Icon::none, 0, n == 0)) resetTiltFadePoints(app);
}

void tiltFadeForm(AppContext& app) {
  UiContext& ui = *app.ui;
  TiltFadeState& st = tiltFadeOf(app);
  // Used for the heading alone. The buttons below can change the mode in this frame, so the later
  // texts read st.tiltFadeMode again.
  const bool tilt = st.tiltFadeMode == TiltFadeMode::tilt;
  formHelpButton(app, tilt ? "Tilt Components" : "Fade Components",
                 std::string(tilt ? "Sinks the selected components from the start point to the end point, to blend "
                                    "them into the background, shown live in the 3D view."
                                  : "Flattens the selected components from the start point to the end point, to "
                                    "blend them into the background, shown live in the 3D view.") +
                     " Done bakes it in; Close (or Esc) puts them back as they were.");
  // Has to run before tiltFadeIds is read below, so that the count and the advice follow the
  // present selection.
  refreshComponentSelection(app);
  int32_t mode = static_cast<int32_t>(st.tiltFadeMode);
  compFormTwoRadios(ui, "Fade", "Tilt", mode);
  // Fade is 0 and Tilt is 1 here, in the order of the two buttons; other values fall back to fade.
  st.tiltFadeMode = mode == 1 ? TiltFadeMode::tilt : TiltFadeMode::fade;
  reportedExplanation(ui, st.tiltFadeMode == TiltFadeMode::tilt
                              ? "Tilt: the components sink as if tipped over, keeping their details; what goes below "
                                "the bottom is gone."
                              : "Fade: heights shrink towards the bottom, the shape keeps its form but gets flatter.");
  const size_t n = st.tiltFadeIds.size();
  const std::string verb = st.tiltFadeMode == TiltFadeMode::tilt ? "tilt" : "fade";
  compFormCountLine(ui, n, " components selected, changed together",
                    "Select the components to " + verb +
                        " (Component Tree, 2D or 3D view). A group changes every component in it.");
  compFormSliderRow(ui, "Amount", "tiltfade_amount", st.tiltFadeAmount, 0, 100, 0, true);
  if (n > 0) {
    // A tilt lowers by a length, while a fade leaves a share of the height: an amount of 30 leaves
    // 70 %.
    const std::string past = st.tiltFadeMode == TiltFadeMode::tilt
                                 ? compFormLength(app, tiltFadeDepth(app), 2) + " lower"
                                 : std::to_string(100 - std::lround(st.tiltFadeAmount)) + " % of the height";
    compFormMuted(ui, "  Past the end point: " + past);
  }
  checkbox(ui, "Smooth blend", st.smoothBlend);
  reportedExplanation(ui, st.smoothBlend
                              ? "Eases in after the start point and out before the end point, with no crease at either."
                              : "A straight slope from the start point to the end point.");
  tiltFadePointRows(app, st, n);
  // applyFadeTilt serves both modes and is given no mode, so it works from the same state that the
  // rows above have edited.
  compFormApplyRow(app, "Done", n, applyFadeTilt);
}

}  // namespace

std::vector<SizeField> componentSizeFields(double& width, double& depth, double& height, const ComponentSize& now) {
  // The entries point at the caller's variables, so the list must not outlive them. The order
  // width, depth, height is relied on by compFormSizeFields.
  return {{"Width (X)", &width, now.width, false, 0.01, 100000},
          {"Depth (Y)", &depth, now.depth, false, 0.01, 100000},
          {"Height (Z)", &height, now.height, false, 0.001, 100000}};
}

ComponentFormValues& componentFormValues(AppContext& app) {
  PanelsState& p = panelsOf(app);
  // Made at first use and kept in the panels' state, so typed values outlast the frame and the
  // closing of a form.
  if (!p.componentForms) p.componentForms = std::make_shared<ComponentFormValues>();
  return *p.componentForms;
}

bool drawComponentForm(AppContext& app) {
  if (!app.ui || !app.document) return false;
  // Read once before the form is drawn, so the form's texts and its action work on the same ids
  // even if a widget changes the selection meanwhile.
  const std::vector<int32_t> ids = selectedComponents(app);
  switch (app.formKind) {
    case FormKind::compSize: componentSizeForm(app, ids); return true;
    case FormKind::compMove: moveComponentsForm(app, ids); return true;
    case FormKind::compAlign: alignForm(app, true); return true;
    case FormKind::compRotate: rotateComponentsForm(app, ids); return true;
    case FormKind::compMirror: mirrorComponentsForm(app, ids); return true;
    case FormKind::compCut: cutByVectorsForm(app); return true;
    case FormKind::smoothComponents: smoothComponentsForm(app); return true;
    case FormKind::reduceHeight: reduceHeightForm(app); return true;
    case FormKind::tiltFade: tiltFadeForm(app); return true;
    // False tells the caller that nothing was drawn.
    default: return false;
  }
}

bool drawCreateShapeForm(AppContext& app) {
  if (!app.ui || !app.document || app.formKind != FormKind::createShape) return false;
  UiContext& ui = *app.ui;
  const double w = 100 * ui.scale;
  ShapeParams& p = componentFormValues(app).shapeParams;
  formHelpButton(app, "Create Shape", "Builds a 3D component from the selected closed vectors.");
  // The combo works on an index that is cast straight back to the enum, so the labels have to be
  // listed in the order of the enum's values.
  int32_t profile = int32_t(p.profile);
  if (comboRow(ui, "Profile", profile, {shapeProfileLabel(ShapeProfile::flat), shapeProfileLabel(ShapeProfile::round), shapeProfileLabel(ShapeProfile::angled)},
               w))
    p.profile = ShapeProfile(profile);
  // Read after the combo, so the rows below suit a profile picked in this frame. A flat shape has
  // no angle and no height limit, and its height may be negative; the other profiles take heights
  // from 0.001 up.
  const bool flat = p.profile == ShapeProfile::flat;
  if (!flat) numberRow(ui, "Angle", p.angle, 1, 89, 5, 2, "\xC2\xB0", w);
  lengthField(app, "Base height", p.baseHeight, -1000, 1000, 3, w, 0, 0);
  if (!flat) {
    // The index is cast back to HeightLimit below, so these labels too must keep the enum's order.
    int32_t limit = heightLimitIndex(p.heightLimit);
    if (comboRow(ui, "Height", limit, {heightLimitLabel(HeightLimit::none), heightLimitLabel(HeightLimit::limit), heightLimitLabel(HeightLimit::scale)},
                 w))
      p.heightLimit = HeightLimit(limit);
    // Without a limit there is no value to type, so the row is hidden.
    if (p.heightLimit != HeightLimit::none) {
      // The value row shares its label with the mode row above it.
      IdScope id(ui, "shape-height-value");
      lengthField(app, "Height", p.height, 0.001, 1000, 3, w, 0, 0);
    }
  } else {
    lengthField(app, "Height", p.height, -1000, 1000, 3, w, 0, 0);
  }
  const FormFooter footer = formCloseButton(app, "Apply", true, false);
  // The form stays open after Apply and keeps its values, so several shapes can be made with the
  // same settings.
  if (footer.primaryClicked) createShapeFromSelection(app, p);
  if (footer.closeClicked) closeForm(app);
  return true;
}

void registerComponentForms(AppContext& app) {
  // This list and the switch in drawComponentForm have to agree: a kind named here but not there
  // would get a drawer that draws nothing.
  for (FormKind kind : {FormKind::compSize, FormKind::compMove, FormKind::compAlign, FormKind::compRotate, FormKind::compMirror, FormKind::compCut, FormKind::smoothComponents,
                   FormKind::reduceHeight, FormKind::tiltFade})
    setFormDrawer(app, kind, drawComponentForm);
  setFormDrawer(app, FormKind::createShape, drawCreateShapeForm);
}

}  // namespace mirsel
