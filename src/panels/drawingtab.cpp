/*
 * Draws the Drawing tab from static tables of tiles, each pairing a click function with an
 * optional test for looking selected. The tile functions change the tool mode, the open form or a
 * setting in AppContext, or run a command on the selection, and the next frame draws the result.
 * Functions that open a form with numbers seed unset values first and otherwise keep what was
 * typed. The tab draws an open tool form in place of its sections when no section filter is set.
 * Vector Properties comes last and keeps its typed values in the panels state between frames.
 */
#include "panels/drawingtab.h"

#include <string>
#include <vector>

#include "actions/duplicate.h"
#include "actions/imagetrace.h"
#include "actions/opforms.h"
#include "actions/projectfile.h"
#include "actions/projectsave.h"
#include "actions/texttoolkeys.h"
#include "actions/vectorcommands.h"
#include "document/objects.h"
#include "panels/commandframe.h"
#include "panels/drawtoolforms.h"
#include "panels/formframe.h"
#include "panels/formtexts.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "panels/selectionforms.h"
#include "panels/transformsubforms.h"
#include "panels/uiscopes.h"
#include "panels/vectorclosing.h"
#include "panels/vectoreditforms.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/placement.h"
#include "state/settings.h"
#include "state/settingsseams.h"
#include "state/texttool.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/widgets.h"
#include "vectors/nest.h"
#include "views/dimension.h"
#include "views/nodeedit.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// Pieces of open vectors whose ends lie this close are joined.
constexpr double kDrawingTabJoinTolerance = 0.05;
// Sizes run up to this value; positions run from its negative to it.
constexpr double kDrawingTabReach = 100000;  // mm: the size and position fields' reach

// The file chooser is reached through a settings hook. While none is installed the request is
// dropped and the click does nothing.
void dtabChoose(AppContext& app, FilePurpose purpose, const std::vector<std::string>& filters, const std::string& name,
                const std::string& title) {
  if (settingsSeams().chooseFile) settingsSeams().chooseFile(app, purpose, filters, name, title);
}

// A project that already has a path is saved there without asking. An empty path means there is
// nowhere to save yet, so the user is asked for a name.
void dtabSave(AppContext& app) {
  const std::string path = projectSavePath(app);
  if (!path.empty()) startProjectSave(app, path);
  else dtabChoose(app, FilePurpose::saveProjectAs, {".mirsel"}, "untitled.mirsel", "Save Project As");
}

// A tool tile that starts a drawing tool with its form (or none).
template <ToolMode Tool, FormKind Kind>
void dtabTool(AppContext& app) {
  // Tool and form are template arguments so that each pairing is a plain function, which is what
  // the click pointer of a DrawingTile can hold. A capturing lambda would not convert to it.
  selectDrawingTool(app, Tool, Kind);
}
template <ToolMode Tool>
bool dtabToolOn(AppContext& app) {
  return app.edit.toolMode == Tool;
}
template <FormKind Kind>
void dtabForm(AppContext& app) {
  // The form changes and the tool mode stays as it was, so the tile's selected test has to look at
  // formKind rather than at toolMode.
  app.formKind = Kind;
}
template <FormKind Kind>
bool dtabFormOn(AppContext& app) {
  return app.formKind == Kind;
}
// The setting is named by a member pointer in the template argument. A toggle tile must give
// dtabFlip and dtabFlag the same member, or it would light up for one setting and change another.
template <bool Settings::*Field>
void dtabFlip(AppContext& app) {
  app.settings.*Field = !(app.settings.*Field);
}
template <bool Settings::*Field>
bool dtabFlag(AppContext& app) {
  return app.settings.*Field;
}
template <BoolOp Operation>
void dtabCombine(AppContext& app) {
  combineSelection(app, Operation);
}

// Any text edit in progress is finished before the tool is selected again, so that its state is
// not carried into the new one. A size that is not above zero marks settings never filled in: they
// start at size 20 with both spacings at 100. Once the size is positive, reopening keeps the
// user's values.
void dtabText(AppContext& app) {
  finishTextEdit(app);
  TextToolState& t = app.textTool;
  if (!(t.size > 0)) {
    t.size = 20;
    t.charSpacing = t.lineSpacing = 100;
  }
  selectDrawingTool(app, ToolMode::text, FormKind::text);
}

// The pen tool shares the polyline form but keeps its own half-drawn path, which selectDrawingTool
// does not clear. Emptying it here and dropping the placing flag makes the next click start a new
// curve rather than continue an abandoned one.
void dtabBezier(AppContext& app) {
  selectDrawingTool(app, ToolMode::bezier, FormKind::polyline);
  ViewsState& v = viewsOf(app);
  v.bezierPath = Path{};
  v.bezierPlacing = false;
}

// A text height that is not positive marks unset settings, and then the whole structure goes back
// to its defaults, not the height alone.
void dtabDimension(AppContext& app) {
  DimensionSettings& d = viewsOf(app).dimension;
  if (!(d.textHeight > 0)) d = DimensionSettings{};
  selectDrawingTool(app, ToolMode::dimension, FormKind::dimension);
}

void dtabSelect(AppContext& app) {
  closeForm(app);
  app.edit.toolMode = ToolMode::select;
}

// Width and height start from the selection's present box, so a box from x 10 to x 60 shows a
// width of 50. In percent mode, or with an empty box, the fields keep their earlier values, since
// lengths written into them would be wrong as percentages.
void dtabScale(AppContext& app) {
  SelectionFormValues& v = selectionFormValues(app);
  const Bounds box = app.document ? selectionBounds(*app.document) : Bounds{};
  if (!isEmpty(box) && !v.scalePercent) {
    v.scaleWidth = box.maxX - box.minX;
    v.scaleHeight = box.maxY - box.minY;
  }
  app.formKind = FormKind::scale;
}

// The defaults go in when both gaps are zero or less. One positive value is enough to count as
// set: a spacing of 0 with a border gap of 5 is kept as typed.
void dtabNest(AppContext& app) {
  NestSettings& s = nestFormValues(app).nestSettings;
  if (s.partSpacing <= 0 && s.borderGap <= 0) initNestSettings(s);
  app.formKind = FormKind::nest;
}

// A count of 1 or less makes no array, so it serves as the sign of unset values. The form then
// starts with 6 copies over 360 degrees about the middle of the stock. That centre is taken once:
// with a count of 2 or more, reopening keeps the stored centre even if the job's size has changed.
void dtabCircular(AppContext& app) {
  VectorEditFormValues& f = vectorEditFormValues(app);
  if (f.circularCount <= 1) {
    f.circularCount = 6;
    f.circularTotalAngle = 360;
    f.circularCentre = app.document ? boxCentre(stockRect(app.document->job)) : Vec2{};
    f.circularRotateCopies = true;
  }
  app.formKind = FormKind::circularArray;
}

// A second click while editing nodes goes back to selecting. From another tool the first click
// switches to node editing, and the open form is left alone.
void dtabNodeEdit(AppContext& app) {
  app.edit.toolMode = app.edit.toolMode == ToolMode::nodeEdit ? ToolMode::select : ToolMode::nodeEdit;
}

// The tables hold literals and plain functions, so they need no AppContext until a tile is drawn
// or clicked. The true at the end of an entry sets startsRow: here Export begins the second row,
// after New, Open, Save and Import.
const std::vector<DrawingTile> kDrawingFileTiles = {
    {"New", Icon::newFile, "New job (Ctrl+N)", nullptr, [](AppContext& a) { panelHooks().requestClose(a, "new"); }},
    {"Open", Icon::open, "Open project (Ctrl+O)", nullptr,
     [](AppContext& a) { dtabChoose(a, FilePurpose::openProject, extensionsOf({FileKind::project}), "", "Open Project"); }},
    {"Save", Icon::save, "Save project (Ctrl+S)", nullptr, dtabSave},
    {"Import", Icon::importFile, "Import vectors, an image or a 3D model (Ctrl+I)", nullptr,
     [](AppContext& a) {
       // The name passed is empty because a file is being opened; the saving tiles suggest one
       // instead.
       dtabChoose(a, FilePurpose::import_, importExtensions(), "", "Import");
     }},
    {"Export", Icon::exportFile, "Export vectors (SVG, DXF, LightBurn)", nullptr,
     [](AppContext& a) {
       dtabChoose(a, FilePurpose::exportVectors, extensionsOf({FileKind::vectors, FileKind::lightBurn}), "vectors.svg",
                  "Export Vectors");
     },
     true},
    {"Job\nSetup", Icon::job, "Material size, origin, Z zero", nullptr, [](AppContext& a) { panelHooks().loadJobSetup(a); }},
};

// The zoom tiles act once and have no selected test. The tiles from Grid on are switches, lit
// while their setting is true.
const std::vector<DrawingTile> kDrawingViewTiles = {
    {"Zoom\nExtents", Icon::zoomFit, "Zoom to fit (F)", nullptr, zoomToFit2D},
    {"Zoom\nMaterial", Icon::material, "Zoom to material", nullptr, zoomToStock2D},
    {"Zoom\nSelect", Icon::zoomIn, "Zoom to selection", nullptr, zoomToSelection2D},
    {"Grid", Icon::grid, "Toggle grid", dtabFlag<&Settings::showGrid>, dtabFlip<&Settings::showGrid>, true},
    {"Snap\nGrid", Icon::snap, "Snap to grid", dtabFlag<&Settings::snapGrid>, dtabFlip<&Settings::snapGrid>},
    {"Snap\nObjects", Icon::origin, "Snap to object points", dtabFlag<&Settings::snapObjects>,
     dtabFlip<&Settings::snapObjects>},
    {"Rulers", Icon::ruler, "Toggle rulers", dtabFlag<&Settings::showRulers>, dtabFlip<&Settings::showRulers>},
};

// The drawing tools light up by tool mode, not by form, so a tile stays lit even if its form is
// gone. Arc passes FormKind::none, which also takes away the form of the tool used before. Text,
// Bezier and Dimension have their own functions because they must prepare state besides selecting
// the tool.
const std::vector<DrawingTile> kDrawingCreateTiles = {
    {"Rectangle", Icon::rect, "Draw rectangle", dtabToolOn<ToolMode::rectangle>, dtabTool<ToolMode::rectangle, FormKind::rect>},
    {"Circle", Icon::circle, "Draw circle", dtabToolOn<ToolMode::circle>, dtabTool<ToolMode::circle, FormKind::circle>},
    {"Ellipse", Icon::ellipse, "Draw ellipse", dtabToolOn<ToolMode::ellipse>, dtabTool<ToolMode::ellipse, FormKind::ellipse>},
    {"Polygon", Icon::polygon, "Draw polygon", dtabToolOn<ToolMode::polygon>, dtabTool<ToolMode::polygon, FormKind::polygon>},
    {"Star", Icon::star, "Draw star", dtabToolOn<ToolMode::star>, dtabTool<ToolMode::star, FormKind::star>},
    {"Polyline", Icon::polyline, "Draw polyline", dtabToolOn<ToolMode::polyline>, dtabTool<ToolMode::polyline, FormKind::polyline>},
    {"Bezier", Icon::bezier, "Draw a curve: click for corners, drag to pull out handles (pen tool)", dtabToolOn<ToolMode::bezier>,
     dtabBezier},
    {"Freehand", Icon::freehand, "Draw freehand: the line follows the mouse and becomes curves, arcs and lines",
     dtabToolOn<ToolMode::freehand>, dtabTool<ToolMode::freehand, FormKind::freehand>},
    {"Arc", Icon::arc, "Draw arc through 3 points", dtabToolOn<ToolMode::arc>, dtabTool<ToolMode::arc, FormKind::none>},
    {"Text", Icon::text, "Create text", dtabToolOn<ToolMode::text>, dtabText},
    {"Trace\nImage", Icon::clipart, "Fit vectors to the selected image", nullptr, openTraceImageForm},
    {"Measure", Icon::ruler, "Measure distance", dtabToolOn<ToolMode::measure>, dtabTool<ToolMode::measure, FormKind::measure>},
    {"Dimension", Icon::dimension, "Dimension annotations", dtabToolOn<ToolMode::dimension>, dtabDimension},
    {"Select", Icon::select, "Select (Esc)", dtabToolOn<ToolMode::select>, dtabSelect},
};

// These tiles open a form and leave the selection unchanged until the form is applied. Scale, Nest
// and Circular go through functions that fill in starting values; the others just switch the form.
const std::vector<DrawingTile> kDrawingTransformTiles = {
    {"Move", Icon::move, "Move selection", nullptr, dtabForm<FormKind::move>},
    {"Scale", Icon::scale, "Scale selection", nullptr, dtabScale},
    {"Rotate", Icon::rotate, "Rotate selection", nullptr, dtabForm<FormKind::rotate>},
    {"Mirror", Icon::mirrorH, "Flip the selection to make a mirror image", nullptr, dtabForm<FormKind::mirror>},
    {"Align", Icon::align, "Align selection", nullptr, dtabForm<FormKind::align>},
    {"Nest", Icon::distribute, "Nest selected vectors on the material", nullptr, dtabNest},
    {"Array", Icon::array, "Array copy", nullptr, dtabForm<FormKind::array>},
    {"Circular", Icon::circularArray, "Circular array copy", nullptr, dtabCircular},
};

// Three kinds of tile are mixed here: commands that act on the selection at once, such as Weld,
// Group and Reverse; forms, such as Offset; and tools, such as Node Edit. A tile is lit by tool
// mode or form kind where it has a lasting state to show, and has a null test otherwise.
const std::vector<DrawingTile> kDrawingEditTiles = {
    {"Node\nEdit", Icon::nodeEdit, "Edit nodes (N)", dtabToolOn<ToolMode::nodeEdit>, dtabNodeEdit},
    {"Offset", Icon::offset, "Offset vectors", nullptr, dtabForm<FormKind::offset>},
    {"Join", Icon::join, "Join open vectors", nullptr,
     [](AppContext& a) { joinOpenVectors(a, kDrawingTabJoinTolerance); }},
    {"Fillet", Icon::fillet, "Round off corners: click each corner, or do every corner of the selection",
     dtabToolOn<ToolMode::fillet>, openFilletCorners},
    {"Smooth\nVectors", Icon::smooth, "Fewer nodes and smoother curves for smoother cuts", dtabFormOn<FormKind::smoothVectors>,
     openSmoothVectorsForm},
    {"Weld", Icon::weld, "Union of closed vectors", nullptr, dtabCombine<BoolOp::unite>},
    {"Subtract", Icon::subtract, "Cut the other selected vectors out of the one selected last", nullptr,
     dtabCombine<BoolOp::difference>},
    {"Intersect", Icon::intersect, "Keep the overlap", nullptr, dtabCombine<BoolOp::intersection>},
    {"Close", Icon::trim, "Close open vectors", nullptr, closeCommand},
    {"Smart\nCut", Icon::smartCut, "Cut vectors where they cross other vectors: click a part to take it out",
     dtabToolOn<ToolMode::smartCut>, openSmartCut},
    {"Group", Icon::group, "Group (Ctrl+G)", nullptr, groupSelection},
    {"Ungroup", Icon::ungroup, "Ungroup (Ctrl+U)", nullptr, ungroupSelection},
    {"Text to\nVectors", Icon::text, "Convert text to curves", nullptr, convertTextToVectors},
    {"Reverse", Icon::redo, "Reverse direction", nullptr, reverseSelectedPaths},
    {"Avoid\nArea", Icon::avoid, "Make closed vectors an area the toolpaths keep out of (clamps)",
     dtabFormOn<FormKind::avoidArea>, openAvoidAreaForm},
};

// The group's tiles in rows 66 px high; a click runs after every tile of the group was drawn, so
// the frame draws the state it began with.
void dtabTileRows(AppContext& app, DrawingTileGroup group) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const DrawingTile* clicked = nullptr;
  const std::vector<DrawingTile>& tiles = drawingTiles(group);
  for (size_t i = 0; i < tiles.size(); ++i) {
    const DrawingTile& t = tiles[i];
    // A row opens at the first tile and at each startsRow tile, and closes at the last tile or
    // just before the next startsRow tile, so every beginRow meets one endRow. In the file group
    // tile 0 opens a row, tile 3 closes it because tile 4 starts another, and tile 5 closes that.
    if (i == 0 || t.startsRow) beginRow(ui, tileHeight(ui), {});
    // The null check comes first because command tiles have no test to call.
    const bool selected = t.selected && t.selected(app);
    // The pointer refers to an entry of a table that is never changed, so it is still valid after
    // the loop.
    if (toolTile(ui, t.icon, t.label, t.tooltip, selected, 0)) clicked = &t;
    if (i + 1 == tiles.size() || tiles[i + 1].startsRow) endRow(ui);
  }
  addSpace(ui, 4 * s);
  if (clicked) clicked->click(app);
}

// The label takes what the field and the gap leave, which puts the field against the right edge.
// At scale 1 with 300 px remaining and a gap of 8, the label gets 300 - 100 - 8 = 192 px.
void dtabGridSpacing(AppContext& app) {
  UiContext& ui = *app.ui;
  const double field = 100 * ui.scale;
  const double labelWidth = layoutRemainingWidth(ui) - field - spacing(ui);
  // The lower limit of 0.01 keeps the spacing above zero.
  lengthField(app, "Grid spacing", app.settings.gridSpacing, 0.01, 1000, 2, labelWidth, 0, 0);
}

// Vector Properties: the typed size and position follow the selection, and survive typing until the
// selection or its box changes.
void dtabVectorProperties(AppContext& app, const Bounds& box) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  DocumentData& doc = *app.document;
  const std::vector<DocObject> selected = selectedObjects(doc);
  reportedExplanation(ui, vectorPropertiesLine(doc, selected, box));

  // The combo shows the layer of the first selected object, even when the selection spans several
  // layers. The index stays -1 when nothing is selected or that layer is not in the list.
  std::vector<std::string> names;
  int32_t layerIndex = -1;
  for (size_t i = 0; i < doc.layers.size(); ++i) {
    names.push_back(doc.layers[i]->name);
    if (!selected.empty() && doc.layers[i]->id == selected[0]->layer && layerIndex < 0) layerIndex = int32_t(i);
  }
  // The combo writes the choice into layerIndex, so the value shown before is kept for comparison.
  // Choosing the same layer again then moves nothing.
  const int32_t shownLayer = layerIndex;
  if (comboRow(ui, "Layer", layerIndex, names, 90 * s) && layerIndex != shownLayer && layerIndex >= 0 &&
      size_t(layerIndex) < doc.layers.size())
    moveToLayer(app, doc.layers[size_t(layerIndex)]->id);

  PanelsState& panels = panelsOf(app);
  DrawingSizeValues& v = panels.drawingSize;
  // The key stands for the selection together with its box. While it is unchanged the typed values
  // are left alone; when it differs, from a new selection or from an applied size or move, all
  // four fields are refilled from the real box.
  const std::string key = selectionKey(app, box);
  const double w = box.maxX - box.minX, h = box.maxY - box.minY;
  if (key != panels.drawingSizeKey) {
    panels.drawingSizeKey = key;
    v.width = w;
    v.height = h;
    v.x = box.minX;
    v.y = box.minY;
  }
  label(ui, "Size");
  // The entries point into the stored values, so editing a field or keeping proportions writes
  // directly to what the next frame shows. The measured w and h go along as the sizes the
  // proportion is taken from.
  std::vector<SizeField> fields = {{"Width", &v.width, w, false, 0.001, kDrawingTabReach},
                                   {"Height", &v.height, h, false, 0.001, kDrawingTabReach}};
  // The changed flags must be set before proportionalSizes runs, since they tell it which side was
  // typed in this frame.
  for (SizeField& f : fields) f.changed = lengthField(app, f.label, *f.value, f.min, f.max, 3, 90 * s, 0, 0);
  proportionalSizes(app, panels.drawingSizeLastEdited, fields, v.keepProportions, true);
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    // Ticking the box brings the two sizes into proportion at once, without waiting for the next
    // edit. The call above ran before the tick, with the old value.
    if (checkbox(ui, "Keep proportions", v.keepProportions) && v.keepProportions)
      proportionalSizes(app, panels.drawingSizeLastEdited, fields, true, true);
    if (button(ui, "Apply size", ButtonKind::primary)) scaleSelectionTo(app);
  }
  label(ui, "Position");
  // Positions may be negative, unlike sizes, whose minimum of 0.001 keeps the selection from being
  // scaled to nothing.
  lengthField(app, "X", v.x, -kDrawingTabReach, kDrawingTabReach, 3, 90 * s, 0, 0);
  lengthField(app, "Y", v.y, -kDrawingTabReach, kDrawingTabReach, 3, 90 * s, 0, 0);
  if (button(ui, "Apply position")) moveSelectionTo(app);
  reportedExplanation(ui, "Position is the lower-left corner of the selection; size scales about its centre.");
}

}  // namespace

// Returns references to tables that live as long as the program. The edit group leaves the switch
// and shares the final return, so a value outside the enum also gets a table.
const std::vector<DrawingTile>& drawingTiles(DrawingTileGroup group) {
  switch (group) {
    case dtgFile: return kDrawingFileTiles;
    case dtgView: return kDrawingViewTiles;
    case dtgCreate: return kDrawingCreateTiles;
    case dtgTransform: return kDrawingTransformTiles;
    case dtgEdit: break;
  }
  return kDrawingEditTiles;
}

// Lengths are formatted in the job's units with 2 decimals. The name is read when exactly one
// object is selected, so an empty list is never indexed; it gives a line starting "0 selected".
std::string vectorPropertiesLine(const DocumentData& doc, const std::vector<DocObject>& selected, const Bounds& box) {
  std::string line = std::to_string(selected.size()) + " selected: " +
                     formatJobLength(doc.job, box.maxX - box.minX, 2) + " x " +
                     formatJobLength(doc.job, box.maxY - box.minY, 2);
  if (selected.size() == 1) line += " (" + selected[0]->name + ")";
  return line;
}

void createVectorsSection(AppContext& app) { dtabTileRows(app, dtgCreate); }

void transformVectorsSection(AppContext& app) { dtabTileRows(app, dtgTransform); }

void drawDrawingTab(AppContext& app) {
  // Both the interface and a document are needed, because everything below dereferences them.
  if (!app.ui || !app.document) return;
  UiContext& ui = *app.ui;
  HelpSectionScope help(ui, "drawing");
  // A tool form replaces the sections when the whole tab is drawn. With a section filter set the
  // form is skipped and the wanted section is drawn.
  if (app.sectionFilter.empty() && drawDrawingToolForm(app)) return;
  if (sectionHeader(app, "File Operations", "file", Icon::folder, true)) dtabTileRows(app, dtgFile);
  if (sectionHeader(app, "2D View Control", "view", Icon::zoomFit, true)) {
    dtabTileRows(app, dtgView);
    dtabGridSpacing(app);
  }
  if (sectionHeader(app, "Create Vectors", "create", Icon::rect, true)) createVectorsSection(app);
  if (sectionHeader(app, "Transform Vectors", "transform", Icon::move, true)) transformVectorsSection(app);
  if (sectionHeader(app, "Edit Objects", "edit", Icon::nodeEdit, true)) dtabTileRows(app, dtgEdit);
  // Only the section's own panel measures the selection when another is being drawn alone.
  if (!app.sectionFilter.empty() && app.sectionFilter != "vecprops") return;
  // The box is measured after the tile rows, whose clicks have already run, so it fits the
  // selection as they left it. An empty box hides the section.
  const Bounds box = selectionBounds(*app.document);
  if (!isEmpty(box) && sectionHeader(app, "Vector Properties", "vecprops", Icon::select, true))
    dtabVectorProperties(app, box);
}

}  // namespace mirsel
