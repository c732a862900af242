/*
 * Draws the Modeling side panel for one frame, either as the open form or as a fixed sequence of
 * sections. The form check comes before the sections, so a tile that sets app.formKind takes
 * effect the next time the tab is drawn. The sections share the active relief and the component
 * selection kept in the actions state. Commands that change those lists run after the rows that
 * walk them, and the relief is matched to the stock before anything reads it.
 */
#include "panels/modelingtab.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/clipboard.h"
#include "actions/lifecycle.h"
#include "actions/modelcommands.h"
#include "actions/modelundo.h"
#include "actions/tiltfade.h"
#include "document/document.h"
#include "panels/componentforms.h"
#include "panels/componentplacement.h"
#include "panels/componentproperties.h"
#include "panels/componenttree.h"
#include "panels/formframe.h"
#include "panels/modelbuildforms.h"
#include "panels/modelfitnotice.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "panels/uiscopes.h"
#include "relief/gridrange.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/headings.h"
#include "ui/widgets.h"
#include "views/componentgroups.h"
#include "views/modeldepth.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// The form kinds this tab opens itself; while one is open the whole tab is that form.
bool modelingTabOwnsForm(FormKind kind) {
  // A kind that is missing here can still be drawn: drawModelingTab offers it to drawComponentForm
  // and then to drawDrawingToolForm. The modelTabs and transform kinds set by tiles below take
  // that way.
  switch (kind) {
    case FormKind::createShape: case FormKind::importMesh: case FormKind::sweep: case FormKind::extrude: case FormKind::bitmapComponent: case FormKind::sculpt:
    case FormKind::rope:
      return true;
    default:
      return false;
  }
}

void modelingTabSpace(UiContext& ui) { addSpace(ui, 4 * ui.scale); }

void createComponentsSection(AppContext& app) {
  // A false from sectionHeader ends the section before its tiles and its trailing space, so a
  // section that is not shown leaves no gap.
  if (!sectionHeader(app, "Create Components", "modeltools", Icon::shape, true)) return;
  UiContext& ui = *app.ui;
  {
    RowScope row(ui, 66 * ui.scale, {});
    if (toolTile(ui, Icon::shape, "Create\nShape", "Shape from vectors", false, 0)) app.formKind = FormKind::createShape;
    if (toolTile(ui, Icon::importFile, "Import\nModel", "Import STL / OBJ", false, 0)) app.formKind = FormKind::importMesh;
    if (toolTile(ui, Icon::sweep, "Two Rail\nSweep", "Sweep a cross section between two rails", false, 0))
      app.formKind = FormKind::sweep;
    if (toolTile(ui, Icon::extrude, "Extrude", "Extrude a cross section along a curve", false, 0)) app.formKind = FormKind::extrude;
    if (toolTile(ui, Icon::texture, "From\nImage", "Component from the selected image", false, 0)) {
      // The defaults are filled in before the kind is set, so the form's first frame already
      // starts from them.
      imageComponentDefaults(app);
      app.formKind = FormKind::bitmapComponent;
    }
    // The comparison with formKind matters when a section filter is set, because the sections are
    // then drawn even while a form is open.
    if (toolTile(ui, Icon::sculpt, "Sculpt", "Sculpt the selected component in the 3D view", app.formKind == FormKind::sculpt,
                 0)) {
      sculptDefaults(app);
      app.formKind = FormKind::sculpt;
      // Sculpting is done in the 3D view, so that view is brought up together with the form.
      app.edit.mainView = MainView::model3D;
    }
    if (toolTile(ui, Icon::rope, "Rope", "Lay a rope along curves, with over and under crossings", false, 0))
      openRopeForm(app);
    if (toolTile(ui, Icon::tabs, "Tabs", "Tabs that hold the 3D part to the board while it is cut free", false, 0))
      app.formKind = FormKind::modelTabs;
  }
  modelingTabSpace(ui);
}

void componentTreeSection(AppContext& app) {
  if (!sectionHeader(app, "Component Tree", "components", Icon::component, true)) return;
  UiContext& ui = *app.ui;
  ActionsState& a = actionsOf(app);
  const ReliefPtr relief = a.activeRelief;
  // This is a copy of the list. It keeps its entries when deleteComponent changes the relief
  // further down, so the later test of top still tells what was there when the rows were drawn.
  const std::vector<ComponentPtr> top = relief ? relief->components : std::vector<ComponentPtr>{};
  // A component's sheet counts from 1 while activeSheet counts from 0, and a component with sheet
  // 0 belongs to either side. With activeSheet 1 this gives 2, so components with sheet 0 or 2
  // count as being here and those with sheet 1 do not.
  const int32_t sheet = app.document->activeSheet + 1;
  bool anyHere = false;
  for (const ComponentPtr& c : top)
    if (c && (c->sheet == 0 || c->sheet == sheet)) anyHere = true;
  if (!anyHere)
    label(ui, "No components yet. Create a shape from vectors, import a model or make one from an image.", 0, 0,
          TextTone::muted);
  // The pass carries results out of the row drawing: the rows that the drag handling needs, and
  // the id of a component to delete, where 0 means none. The drag must therefore come after the
  // rows.
  TreePass pass{app, ui, 0, {}};
  componentTreeRows(top, 0, 0, pass);
  componentTreeDrag(app, pass.rows);
  // Deleted only now: the rows walked the lists the delete changes.
  if (pass.deleteId != 0) deleteComponent(app, pass.deleteId);
  if (!top.empty()) {
    addSpace(ui, 2 * ui.scale);
    label(ui, "Shift-click, or turn on Add to selection on the toolbar, to select several.", 0, 0, TextTone::muted);
  }
  // The fit warning is drawn in this section just while no component is active, which an
  // activeComponentId of 0 stands for.
  if (a.activeComponentId == 0) modelFitWarning(app);
  modelingTabSpace(ui);
}

void transformComponentsSection(AppContext& app) {
  if (!sectionHeader(app, "Transform Components", "comptransform", Icon::move, false)) return;
  UiContext& ui = *app.ui;
  // Tilt and Fade share one form kind, so the kind alone cannot tell which of the two tiles
  // belongs to the open form; the mode decides.
  const TiltFadeMode tiltMode = tiltFadeOf(app).tiltFadeMode;
  {
    RowScope row(ui, 66 * ui.scale, {});
    if (toolTile(ui, Icon::scale, "Size", "Width, depth and height of the selection", false, 0))
      app.formKind = FormKind::compSize;
    if (toolTile(ui, Icon::move, "Move", "Move the selection by an offset", false, 0)) app.formKind = FormKind::compMove;
    if (toolTile(ui, Icon::align, "Align", "Align to the material or to the object selected last", false, 0))
      app.formKind = FormKind::compAlign;
    if (toolTile(ui, Icon::rotate, "Rotate", "Rotate by any angle", false, 0)) app.formKind = FormKind::compRotate;
    if (toolTile(ui, Icon::mirrorH, "Mirror", "Flip the selection to make a mirror image", false, 0))
      app.formKind = FormKind::compMirror;
    if (toolTile(ui, Icon::smooth, "Smooth", "Smooth the selected components, with a live preview",
                 app.formKind == FormKind::smoothComponents, 0))
      openSmoothForm(app);
    if (toolTile(ui, Icon::reduceHeight, "Reduce\nHeight",
                 "Lower the selected components but keep their details, with a live preview",
                 app.formKind == FormKind::reduceHeight, 0))
      openReduceHeightForm(app);
    if (toolTile(ui, Icon::tilt, "Tilt",
                 "Sink the selected components from a start point to an end point, with a live preview",
                 app.formKind == FormKind::tiltFade && tiltMode == TiltFadeMode::tilt, 0))
      openTiltFadeForm(app, TiltFadeMode::tilt);
    if (toolTile(ui, Icon::fade, "Fade",
                 "Flatten the selected components from a start point to an end point, with a live preview",
                 app.formKind == FormKind::tiltFade && tiltMode == TiltFadeMode::fade, 0))
      openTiltFadeForm(app, TiltFadeMode::fade);
  }
  modelingTabSpace(ui);
}

void organiseComponentsSection(AppContext& app) {
  if (!sectionHeader(app, "Organise Components", "comporganise", Icon::group, false)) return;
  UiContext& ui = *app.ui;
  {
    RowScope row(ui, 66 * ui.scale, {});
    // The && runs the command just in the frame of the click, and a false result becomes the
    // status hint. With the operands swapped the selection would be grouped on every drawn frame.
    // Ungroup, Bake and Boundary Vectors are built the same way.
    if (toolTile(ui, Icon::group, "Group", "Group the selected components (sub-components)", false, 0) &&
        !groupSelectedComponents(app))
      setStatus(app, "Select two or more components to group");
    if (toolTile(ui, Icon::ungroup, "Ungroup", "Dissolve the selected group", false, 0) &&
        !ungroupSelectedComponents(app))
      setStatus(app, "Select a group to ungroup");
    if (toolTile(ui, Icon::component, "Bake", "Bake the selection into one component (needed to sculpt a group)", false,
                 0) &&
        !bakeComponents(app))
      setStatus(app, "Select the components to bake");
    if (toolTile(ui, Icon::deleteItem, "Delete", "Delete the selected components", false, 0)) {
      // The empty selection is tested beforehand here, as the result of deleteComponents is not
      // looked at.
      if (actionsOf(app).selectedComponentIds.empty()) setStatus(app, "Nothing selected");
      else deleteComponents(app, false);
    }
    if (toolTile(ui, Icon::offset, "Boundary\nVectors", "Closed vectors around the selected components", false, 0) &&
        !componentBoundaryVectors(app))
      setStatus(app, "Select the components to trace");
    if (toolTile(ui, Icon::cut, "Cut by\nVectors", "Split the selected component with the selected closed vectors", false,
                 0))
      app.formKind = FormKind::compCut;
    if (toolTile(ui, Icon::exportFile, "Export", "Export the selected components as an STL or OBJ mesh", false, 0))
      panelHooks().exportComponent(app);
    if (toolTile(ui, Icon::clipart, "Export\nClipart", "Save the selected components into the clipart library", false, 0))
      panelHooks().startClipExport(app, false);
  }
  modelingTabSpace(ui);
}

// The active component's properties; after the active component changes the section shows the
// previous one for one more frame, so that a click in the tree never swaps the panel under the
// pointer within the frame of the click.
void componentPropertiesSection(AppContext& app) {
  ActionsState& a = actionsOf(app);
  const ReliefPtr relief = a.activeRelief;
  const ComponentPtr active = relief ? findComponent(*relief, a.activeComponentId) : nullptr;
  // A reference into the panels state, so the id written below is the one read back in the next
  // frame.
  int32_t& remembered = panelsOf(app).propertiesComponentId;
  // When the active component goes from 3 to 5, remembered is still 3, so component 3 is shown
  // once more while 5 is stored; the next frame finds 5 and shows it. If component 3 has been
  // deleted, the lookup fails and 5 is shown at once.
  ComponentPtr shown = relief && remembered != 0 ? findComponent(*relief, remembered) : nullptr;
  if (!shown || shown == active) shown = active;
  // With a filter that names another section nothing is shown here, so the remembered id must not
  // move on. This stands before the header test, so a folded section still follows the active
  // component.
  if (app.sectionFilter.empty() || app.sectionFilter == "compprops") {
    // The frame after this one shows the new component; without the request the previous one could
    // stay on screen until something else caused a redraw.
    if (active != shown) app.redrawRequested = true;
    remembered = active ? active->id : 0;
  }
  if (!shown || !sectionHeader(app, "Component Properties", "compprops", Icon::component, true)) return;
  componentPropertiesPanel(app, shown);
  modelingTabSpace(*app.ui);
}

// Where the model stands in the material: its zero plane, typed or put at the top, the middle or
// the bottom.
void modelPlacementSection(AppContext& app) {
  const ReliefPtr relief = actionsOf(app).activeRelief;
  if (!relief || !sectionHeader(app, "Model", "modelpos", Icon::material, true)) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Job job = app.document->job;
  // The composite must be up to date before its height range is read on the next line.
  updateRelief(*relief);
  const std::pair<double, double> heights = gridHeightRange(relief->composite.get());
  const double plane = planeHeight(*relief, app.document->activeSheet);
  const std::string grid = std::to_string(relief->width) + " x " + std::to_string(relief->height);
  // NaN stands for a zero plane that has not been set yet. The field and the buttons are left out
  // then, since there is no height for them to show or move.
  if (std::isnan(plane)) {
    label(ui, "The first component sets the zero plane that every component stands on; grid " + grid + ".", 0, 0,
          TextTone::muted);
  } else {
    double typed = plane;
    if (lengthField(app, "Zero plane", typed, -1000, 1000, 3, 110 * s, 0, 0)) {
      // The undo step is recorded before the plane moves, so that it holds the old height.
      pushUndo(app, "Zero plane", true, false, job.doubleSided);
      setSheetModelZ(app, typed, true);
    }
    {
      RowScope row(ui, rowHeight(ui), {-1, -1, -1});
      if (button(ui, "At top")) placeModelInMaterial(app, ModelPlaceMode::atTop, 0);
      if (button(ui, "Centre Z")) placeModelInMaterial(app, ModelPlaceMode::centre, 0);
      if (button(ui, "At bottom")) placeModelInMaterial(app, ModelPlaceMode::atBottom, 0);
    }
    // Read again because the field or one of the buttons above may have moved the plane in this
    // very frame; the text would otherwise lag behind.
    const double shownPlane = planeHeight(*relief, app.document->activeSheet);
    std::string text = "Every component stands on the zero plane, " + formatJobLength(job, shownPlane, 2);
    // The other side's plane is given as the rest of the thickness: in a 20 mm job with the plane
    // at 8, the text says 12.
    if (job.doubleSided) text += " (" + formatJobLength(job, job.thickness - shownPlane, 2) + " above the other side's)";
    // The gap and the depth are both taken from the surface downwards, so the room under the model
    // is the thickness minus the depth: 20 mm of material and a depth of 15 leave 5.
    text += ". The model's top is " + formatJobLength(job, modelTopGap(app), 2) + " below the surface, its bottom " +
            formatJobLength(job, job.thickness - modelDepth(app), 2) +
            " above the bottom of the material; composite height " +
            formatJobLength(job, heights.second - heights.first, 2) + ", grid " + grid + ".";
    label(ui, text, 0, 0, TextTone::muted);
  }
  modelingTabSpace(ui);
}

}  // namespace

void drawModelingTab(AppContext& app) {
  if (!app.ui || !app.document) return;
  HelpSectionScope help(*app.ui, "modeling");
  // Done ahead of the form check as well, so that forms and sections alike work on a relief that
  // matches the current stock.
  syncReliefToStock(app);
  // A section filter skips the forms, and the section headers then decide what is drawn.
  if (app.sectionFilter.empty()) {
    if (modelingTabOwnsForm(app.formKind)) {
      // If the form draws nothing, control falls through and the sections appear instead of an
      // empty tab.
      if (drawOpenForm(app)) return;
    } else if (drawComponentForm(app) || drawDrawingToolForm(app)) {
      return;
    }
  }
  createComponentsSection(app);
  componentTreeSection(app);
  transformComponentsSection(app);
  organiseComponentsSection(app);
  componentPropertiesSection(app);
  modelPlacementSection(app);
}

}  // namespace mirsel
