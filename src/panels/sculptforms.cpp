// The Component from Image and Sculpting forms, the first-use values of both, and the registration
// of every form of modelbuildforms.h.
#include <optional>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/modelcommands.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "document/document.h"
#include "document/objects.h"
#include "panels/formframe.h"
#include "panels/formtexts.h"
#include "panels/modelbuildforms.h"
#include "panels/profilecommands.h"
#include "panels/uiscopes.h"
#include "relief/componentedits.h"
#include "relief/relief.h"
#include "relief/sculpt.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "views/modelstate.h"
#include "views/sculpting.h"

namespace mirsel {

namespace {

// "Photo  (640 x 480 px over 120.0 x 90.0)": the picture's pixels and its size on the job.
std::string sculptFormsImageLine(AppContext& app, const DocObjectData& image) {
  const Bounds box = bitmapBox(image);
  const Job& job = app.document->job;
  // An image object without a bitmap is listed as 0 x 0 px, so the line can still be drawn.
  const int32_t w = image.bitmap ? image.bitmap->width : 0, h = image.bitmap ? image.bitmap->height : 0;
  return image.name + "  (" + std::to_string(w) + " x " + std::to_string(h) + " px over " +
         formatJobLength(job, box.maxX - box.minX, 1) + " x " + formatJobLength(job, box.maxY - box.minY, 1) + ")";
}

// Two radio buttons bound to the brush in a row of two equal cells; without a second brush the
// right cell stays empty.
void sculptFormsBrushRow(UiContext& ui, SculptBrush& brush, SculptBrush first,
                         std::optional<SculptBrush> second) {
  // The row scope lasts to the end of the function, so both radio buttons land in its two cells.
  RowScope row(ui, rowHeight(ui), {-1, -1});
  // The radio buttons work on an integer, so the brush goes through a copy and is written back
  // below. A row that doesn't offer the current brush must hand it back unchanged: with carve
  // chosen, the smooth and smudge row passes carve through.
  int32_t value = static_cast<int32_t>(brush);
  radioButton(ui, sculptBrushLabel(first), value, first);
  if (second) radioButton(ui, sculptBrushLabel(*second), value, *second);
  brush = static_cast<SculptBrush>(value);
}

// Every control edits the sculpt parameters of the model view in place, so there is no Apply step
// and the values outlast the frame.
void sculptFormsBrushRows(AppContext& app, const Component& target) {
  UiContext& ui = *app.ui;
  const double w = 100 * ui.scale;
  SculptParams& p = modelViewOf(app).sculpt;
  label(ui, "Sculpting: " + target.name, 0, 0, TextTone::normal, true);
  // The three rows share one brush value, which makes their five buttons a single choice. A new
  // brush needs a button in one of them.
  sculptFormsBrushRow(ui, p.brush, SculptBrush::smooth, SculptBrush::smudge);
  sculptFormsBrushRow(ui, p.brush, SculptBrush::deposit, SculptBrush::carve);
  sculptFormsBrushRow(ui, p.brush, SculptBrush::flatten, std::nullopt);
  // Tested after the rows, so a click on Smudge brings up its explanation in the same frame.
  if (p.brush == SculptBrush::smudge)
    reportedExplanation(ui, "Smudge drags the surface along with the stroke, like a thumb through clay: at full "
                            "strength what is under the brush centre follows the cursor.");
  // The lower limit of 0.1 also keeps the diameter above zero, which sculptDefaults relies on to
  // tell a used value from an unset one.
  lengthField(app, "Diameter", p.diameter, 0.1, 1000, 3, w, 0, 0);
  numberRow(ui, "Strength", p.strength, 1, 100, 10, 0, "%", w);
  label(ui, "Clip the stroke to the component", 0, 0, TextTone::normal, true);
  checkbox(ui, "Keep inside its footprint (X/Y)", p.keepFootprint);
  checkbox(ui, "Keep within its height range (Z)", p.keepHeightRange);
  reportedExplanation(ui, "Each stroke is one undo step. Unclipped, material can be pushed beyond the component's "
                          "footprint and above its top.");
}

// One closed path among the selected ones is enough. Open paths alone, or an empty selection, give
// false.
bool sculptFormsClosedVectorSelected(AppContext& app) {
  for (const Path& p : docSelectedPaths(*app.document))
    if (p.closed) return true;
  return false;
}

// Without a single component to sculpt: the ways to get one.
void sculptFormsNoTarget(AppContext& app) {
  // Two or more selected components get the offer to bake them and nothing else. Every other case,
  // including a single component that sculptTarget did not accept, goes on to the general notice
  // and its buttons.
  UiContext& ui = *app.ui;
  const size_t selected = selectedComponents(app).size();
  if (selected >= 2) {
    reportedNotice(ui,
                   std::to_string(selected) +
                       " components are selected. Sculpting works on a single component: bake them into one first.",
                   Icon::info);
    // The baked result needs no handling here, because sculptingForm looks for its target again in
    // the next frame.
    if (button(ui, "Bake into one component", ButtonKind::primary)) bakeComponents(app);
    return;
  }
  reportedNotice(ui,
                 "Select the component to sculpt (Component Tree or 2D view). To sculpt the whole model, make a "
                 "component from it; to sculpt freely, start from a flat plane.",
                 Icon::info);
  // The model may be null or empty. The chained test then stops before button(), so the button is
  // not drawn at all rather than shown disabled.
  const Relief* model = actionsOf(app).activeRelief.get();
  if (model && !reliefIsEmpty(*model) && button(ui, "Component from visible model"))
    makeVisibleModelComponent(app);
  // Stays visible but disabled until a closed vector is selected. The false passed to flatPlane
  // selects the vectors as the outline, while true below selects the material.
  if (button(ui, "Flat plane from selected vectors", ButtonKind::normal, Icon::none, 0, !sculptFormsClosedVectorSelected(app)))
    flatPlane(app, false);
  if (button(ui, "Flat plane from material")) flatPlane(app, true);
}

}  // namespace

// Draws the form for one frame and returns true, or returns false without drawing when there is no
// UI, no document or another form is open. The fields edit the stored image settings directly, so
// they keep their values after the form closes.
bool imageComponentForm(AppContext& app) {
  if (!app.ui || !app.document || app.formKind != FormKind::bitmapComponent) return false;
  UiContext& ui = *app.ui;
  const double w = 110 * ui.scale;
  ImageToolSettings& p = profileFormOf(app).imageSettings;
  formHelpButton(app, "Component from Image",
                 "Turns the selected image into a relief: light pixels high, dark pixels low (or inverted).");
  // Looked up each frame and possibly null. The fields stay editable without an image; only the
  // Apply button depends on it.
  const DocObject image = selectedImage(app);
  if (image) label(ui, sculptFormsImageLine(app, *image), 0, 0, TextTone::muted);
  else reportedNotice(ui, "Select an image in the 2D view first (File > Import Image).", Icon::info);
  // The minimum of 0.001 keeps an edited height positive, so imageComponentDefaults does not
  // replace it. The base height may be negative.
  lengthField(app, "Height", p.height, 0.001, 1000, 3, w, 0, 0);
  lengthField(app, "Base height", p.baseHeight, -1000, 1000, 3, w, 0, 0);
  lengthField(app, "Smoothing", p.blurRadius, 0, 1000, 2, w, 0, 0);
  checkbox(ui, "Invert (dark pixels high)", p.invert);
  checkbox(ui, "Transparent pixels leave no material", p.alphaCutout);
  const FormFooter footer = formCloseButton(app, "Apply", bool(image), false);
  // Apply leaves the form open, so the settings can be changed and applied again; only Close ends
  // it.
  if (footer.primaryClicked) componentFromImageCommand(app, p);
  if (footer.closeClicked) closeForm(app);
  return true;
}

// Shows either the brush settings or the ways to get a component, depending on the target found in
// this frame. The strokes themselves are not handled here.
bool sculptingForm(AppContext& app) {
  if (!app.ui || !app.document || app.formKind != FormKind::sculpt) return false;
  formHelpButton(app, "Sculpting",
                 "Sculpts the selected component in the 3D view: left drag sculpts, Alt + left drag orbits about the "
                 "point under the cursor, right drag pans.");
  // Found again every frame: a new selection becomes the target at once.
  const ComponentPtr target = sculptTarget(app);
  if (target) sculptFormsBrushRows(app, *target);
  else sculptFormsNoTarget(app);
  // The empty label and false leave out a primary action, so only the close click is evaluated.
  const FormFooter footer = formCloseButton(app, "", false, false);
  if (footer.closeClicked) closeForm(app);
  return true;
}

// Fills the settings only while the height is not positive, which marks them as never set: a
// height of 0 is initialised, a height of 5 keeps all the user's values. The negated comparison
// also catches NaN.
void imageComponentDefaults(AppContext& app) {
  ImageToolSettings& p = profileFormOf(app).imageSettings;
  if (!(p.height > 0)) initImageSettings(p);
}

// Works like imageComponentDefaults, with the diameter as the mark of first use.
void sculptDefaults(AppContext& app) {
  SculptParams& p = modelViewOf(app).sculpt;
  if (!(p.diameter > 0)) initSculptParams(p);
}

// Ties each form kind to the function that draws it. The image and sculpting drawers check
// app.formKind themselves, so the kind given here must match the one they test, or they return
// false and draw nothing.
void registerModelBuildForms(AppContext& app) {
  setFormDrawer(app, FormKind::sweep, twoRailSweepForm);
  setFormDrawer(app, FormKind::extrude, extrudeForm);
  setFormDrawer(app, FormKind::rope, ropeForm);
  setFormDrawer(app, FormKind::bitmapComponent, imageComponentForm);
  setFormDrawer(app, FormKind::sculpt, sculptingForm);
}

}  // namespace mirsel
