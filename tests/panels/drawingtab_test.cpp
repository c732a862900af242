// The Drawing tab in scripted frames, clicking the tiles its tables list: every tile shown under its
// label, the file tiles' chooser requests and saving, the tool, form and preference tiles and the
// first values they give, the edit commands, and the Vector Properties section's size, position
// and layer following the selection.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/projectsave.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "panels/drawingtab.h"
#include "panels/panelhooks.h"
#include "panels/selectionforms.h"
#include "panels/vectoreditforms.h"
#include "panels_fixture.h"
#include "sizerows_support.h"
#include "state/settingsseams.h"
#include "state/viewhelpers.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Drives the Drawing tab one click at a time and checks what each click leaves in the app: tool
// mode, open form, form values, settings, document objects and undo names. The fixture replaces
// the file chooser with a recorder that keeps each request in this struct, so the file tiles can
// be tested without a dialog. A test first draws one section through the section filter and then
// clicks by label, because labels and rectangles come from the frame drawn last. Form and section
// values are held by reference into the app, so a test sees the changes a later click or frame
// makes.
struct DrawingTabChoice {
  // The FilePurpose cast to int; every recorded request overwrites the -1.
  int purpose = -1;
  std::vector<std::string> filters;
  std::string name, title;
};

class DrawingTabTest : public PanelsTest {
 protected:
  // The seams are reached without an app, so they are shared between tests. They go back to their
  // defaults first, and only then is the recorder put in; the other order would wipe it out.
  DrawingTabTest() {
    resetSettingsSeams();
    // The recorder notes the request and returns without picking a file, so a click on a file tile
    // goes no further than the asking.
    settingsSeams().chooseFile = [this](AppContext&, FilePurpose purpose, const std::vector<std::string>& filters,
                                        const std::string& name, const std::string& title) {
      choices.push_back({int(purpose), filters, name, title});
    };
    // The job is copied, changed and handed back through setJob. Its 300 by 200 size is what the
    // Circular test later halves to find the expected centre.
    Job job = app.document->job;
    job.width = 300;
    job.height = 200;
    setJob(*app.document, job);
    draw = [this] { drawDrawingTab(app); };
  }
  // The recorder holds a pointer to this fixture, so it must not stay in the shared seams once the
  // fixture is gone.
  ~DrawingTabTest() override { resetSettingsSeams(); }

  // The section drawn alone, as the dock draws each of its panels.
  void section(const std::string& id) {
    // The filter stays set after the call. A test that wants the whole tab again has to clear it
    // and draw another frame.
    app.sectionFilter = id;
    frame();
  }
  // Drawing comes first because the click needs the tile's place in the current frame; a tile of
  // another section would not be there.
  void clickTile(const std::string& sectionId, const std::string& label) {
    section(sectionId);
    click(label);
  }
  // Covers selected objects only, so a check made with it after a command also relies on the
  // command leaving its result selected.
  Bounds box() const { return selectionBounds(*app.document); }
  ViewsState& views() { return viewsOf(app); }

  std::vector<DrawingTabChoice> choices;
};

// The ids must match the ones the tab compares its section filter with. The edit group leaves the
// switch and takes the final return, and so would any group added without a case of its own.
const char* drawingTabSectionId(DrawingTileGroup g) {
  switch (g) {
    case dtgFile: return "file";
    case dtgView: return "view";
    case dtgCreate: return "create";
    case dtgTransform: return "transform";
    case dtgEdit: break;
  }
  return "edit";
}

TEST_F(DrawingTabTest, EverySectionShowsTheTilesOfItsTableAndPropertiesOnlyWithASelectionBox) {
  frame();
  for (const char* title : {"File Operations", "2D View Control", "Create Vectors", "Transform Vectors", "Edit Objects"})
    EXPECT_TRUE(shown.count(title)) << title;
  // The document has no selected object yet, so there is no box for the section to describe.
  EXPECT_FALSE(shown.count("Vector Properties"));
  for (DrawingTileGroup g : {dtgFile, dtgView, dtgCreate, dtgTransform, dtgEdit}) {
    section(drawingTabSectionId(g));
    // The expected labels are read from the tab's own tables, so a tile added to a table is
    // covered here without a change to the test.
    for (const DrawingTile& t : drawingTiles(g)) EXPECT_TRUE(shown.count(t.label)) << t.label;
  }
  // Each tile row is one tile high; a further row starts below the first.
  section("file");
  EXPECT_DOUBLE_EQ(rectOf("New").h, 66);
  EXPECT_DOUBLE_EQ(rectOf("Open").y, rectOf("New").y);
  // Export belongs to a later row: it must start more than 60 below New, which is nearly the full
  // tile height of 66.
  EXPECT_GT(rectOf("Export").y, rectOf("New").y + 60);
  // The filter still names the file section, which would keep Vector Properties out of the next
  // frame whatever is selected.
  app.sectionFilter.clear();
  // addShape leaves the new shape selected unless its last argument is false, and that selection
  // brings the section up.
  addShape(rectPath(0, 0, 10, 10), "Box");
  frame();
  EXPECT_TRUE(shown.count("Vector Properties"));
}

TEST_F(DrawingTabTest, FileTilesAskTheChooserOrSaveAtOnce) {
  std::vector<std::string> closes;
  panelHooks().requestClose = [&closes](AppContext&, const std::string& reason) { closes.push_back(reason); };
  int jobSetups = 0;
  panelHooks().loadJobSetup = [&jobSetups](AppContext&) { ++jobSetups; };
  clickTile("file", "New");
  // New does not go through the chooser. It asks for the current project to be closed and gives
  // "new" as the reason.
  EXPECT_EQ(closes, std::vector<std::string>{"new"});
  clickTile("file", "Job\nSetup");
  EXPECT_EQ(jobSetups, 1);

  struct Case {
    const char* tile;
    FilePurpose purpose;
    std::vector<std::string> filters;
    const char* name;
    const char* title;
  };
  // The filters are compared as whole lists, so their order counts too. Save appears as Save
  // Project As because the document has no path yet, which is also why the suggested name is
  // "untitled.mirsel".
  const std::vector<Case> cases = {
      {"Open", FilePurpose::openProject, {".mirsel"}, "", "Open Project"},
      {"Save", FilePurpose::saveProjectAs, {".mirsel"}, "untitled.mirsel", "Save Project As"},
      {"Import",
       FilePurpose::import_,
       {".svg", ".dxf", ".lbrn2", ".png", ".jpg", ".jpeg", ".gif", ".tif", ".tiff", ".webp", ".bmp", ".stl", ".obj",
        ".mirselclip", ".mirselclips", ".mirsel"},
       "",
       "Import"},
      {"Export", FilePurpose::exportVectors, {".svg", ".dxf", ".lbrn2"}, "vectors.svg", "Export Vectors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tile);
    // Emptying the list for each case makes the count of 1 mean one request from this tile; the
    // ASSERT below also guards the reads of the first entry.
    choices.clear();
    clickTile("file", c.tile);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].purpose, int(c.purpose));
    EXPECT_EQ(choices[0].filters, c.filters);
    EXPECT_EQ(choices[0].name, c.name);
    EXPECT_EQ(choices[0].title, c.title);
  }

  // A project saved before is written again at once, without the chooser.
  const std::string path = scratch.str("drawn.mirsel");
  // Having a path is what turns the same Save tile from asking into writing.
  app.document->path = path;
  choices.clear();
  clickTile("file", "Save");
  EXPECT_TRUE(choices.empty());
  // Pending saves have to be finished before the file is looked for on disk.
  finishProjectSaves(app);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_GT(std::filesystem::file_size(path), 0u);
}

TEST_F(DrawingTabTest, ToolTilesStartTheirToolAndFormAndLookSelectedWhileOn) {
  struct Case {
    const char* tile;
    ToolMode tool;
    FormKind kind;
  };
  // Bezier shares the polyline form and Arc opens none, so the form alone cannot tell which tool
  // is on.
  const std::vector<Case> cases = {
      {"Rectangle", ToolMode::rectangle, FormKind::rect}, {"Circle", ToolMode::circle, FormKind::circle},      {"Ellipse", ToolMode::ellipse, FormKind::ellipse},
      {"Polygon", ToolMode::polygon, FormKind::polygon},  {"Star", ToolMode::star, FormKind::star},            {"Polyline", ToolMode::polyline, FormKind::polyline},
      {"Bezier", ToolMode::bezier, FormKind::polyline},   {"Freehand", ToolMode::freehand, FormKind::freehand}, {"Arc", ToolMode::arc, FormKind::none},
      {"Text", ToolMode::text, FormKind::text},           {"Measure", ToolMode::measure, FormKind::measure},   {"Dimension", ToolMode::dimension, FormKind::dimension},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tile);
    app.formKind = FormKind::none;
    app.edit.toolMode = ToolMode::select;
    // Two points left from an earlier drawing show that starting a tool clears them; with an empty
    // list the check below would pass without any clearing.
    views().drawPoints = {{1, 2}, {3, 4}};
    clickTile("create", c.tile);
    EXPECT_EQ(app.edit.toolMode, c.tool);
    EXPECT_EQ(app.formKind, c.kind);
    EXPECT_TRUE(views().drawPoints.empty());
    // The whole table is walked so that exactly the clicked tile reports itself selected. A tile
    // without a selected function counts as not selected.
    for (const DrawingTile& t : drawingTiles(dtgCreate))
      EXPECT_EQ(t.selected && t.selected(app), std::string(t.label) == c.tile) << t.label;
  }
  // "Select" closes the open form before it takes up the select tool.
  app.edit.toolMode = ToolMode::rectangle;
  app.formKind = FormKind::move;
  clickTile("create", "Select");
  EXPECT_EQ(app.formKind, FormKind::none);
  EXPECT_EQ(app.edit.toolMode, ToolMode::select);
}

TEST_F(DrawingTabTest, TilesGiveTheirFormsFirstValuesOnlyWhenUnset) {
  // Text: size 20 mm and spacings of 100 % when the size is unset; a size chosen before stays.
  app.textTool.size = 0;
  app.textTool.charSpacing = app.textTool.lineSpacing = 0;
  clickTile("create", "Text");
  EXPECT_DOUBLE_EQ(app.textTool.size, 20);
  EXPECT_DOUBLE_EQ(app.textTool.charSpacing, 100);
  EXPECT_DOUBLE_EQ(app.textTool.lineSpacing, 100);
  app.textTool.size = 12;
  app.textTool.charSpacing = 80;
  clickTile("create", "Text");
  EXPECT_DOUBLE_EQ(app.textTool.size, 12);
  EXPECT_DOUBLE_EQ(app.textTool.charSpacing, 80);

  // Dimension and Nest settings never used take their defaults; set ones stay.
  views().dimension = DimensionSettings{};
  views().dimension.textHeight = 0;
  // The arrow size is set to something other than zero on purpose: the unset text height must
  // bring back the default for this field as well, not only for the one that is 0.
  views().dimension.arrowSize = 9;
  clickTile("create", "Dimension");
  EXPECT_DOUBLE_EQ(views().dimension.textHeight, DimensionSettings{}.textHeight);
  EXPECT_DOUBLE_EQ(views().dimension.arrowSize, DimensionSettings{}.arrowSize);
  NestSettings& nest = nestFormValues(app).nestSettings;
  // Spacing and gap both at 0 stand for settings never used. Further down, a spacing of 2 beside a
  // gap of 0 already counts as set and must stay.
  nest.partSpacing = nest.borderGap = 0;
  clickTile("transform", "Nest");
  EXPECT_DOUBLE_EQ(nest.partSpacing, NestSettings{}.partSpacing);
  EXPECT_DOUBLE_EQ(nest.borderGap, NestSettings{}.borderGap);
  EXPECT_EQ(app.formKind, FormKind::nest);
  nest.partSpacing = 2;
  nest.borderGap = 0;
  clickTile("transform", "Nest");
  EXPECT_DOUBLE_EQ(nest.partSpacing, 2);

  // Circular: 6 items over 360 degrees round the stock's middle, copies turned, while the count is
  // 1 or less.
  VectorEditFormValues& f = vectorEditFormValues(app);
  for (int32_t count : {0, 1}) {
    // All values are reset for each count; otherwise the 6 items and 360 degrees given for count 0
    // would still be there to satisfy the checks for count 1.
    f = VectorEditFormValues{};
    f.circularCount = count;
    clickTile("transform", "Circular");
    EXPECT_EQ(f.circularCount, 6);
    EXPECT_DOUBLE_EQ(f.circularTotalAngle, 360);
    // Half the fixture's job: 300 / 2 = 150 across and 200 / 2 = 100 up.
    EXPECT_DOUBLE_EQ(f.circularCentre.x, 150);
    EXPECT_DOUBLE_EQ(f.circularCentre.y, 100);
    EXPECT_TRUE(f.circularRotateCopies);
    EXPECT_EQ(app.formKind, FormKind::circularArray);
  }
  f.circularCount = 4;
  f.circularTotalAngle = 90;
  f.circularRotateCopies = false;
  clickTile("transform", "Circular");
  EXPECT_EQ(f.circularCount, 4);
  EXPECT_DOUBLE_EQ(f.circularTotalAngle, 90);
  EXPECT_FALSE(f.circularRotateCopies);

  // Bezier: the curve being drawn starts over as an empty open path.
  views().bezierPath = pathFromPoints({{0, 0}, {5, 5}, {9, 0}}, true);
  // The curve before the click is closed and has three points, so the checks show that both the
  // vertices and the closed flag are reset.
  clickTile("create", "Bezier");
  EXPECT_TRUE(views().bezierPath.verts.empty());
  EXPECT_FALSE(views().bezierPath.closed);

  // Scale: the Size fields take the selection's size.
  addShape(rectPath(0, 0, 40, 25), "Box");
  clickTile("transform", "Scale");
  EXPECT_EQ(app.formKind, FormKind::scale);
  EXPECT_DOUBLE_EQ(selectionFormValues(app).scaleWidth, 40);
  EXPECT_DOUBLE_EQ(selectionFormValues(app).scaleHeight, 25);
}

TEST_F(DrawingTabTest, TransformAndEditTilesOpenTheirForms) {
  struct Case {
    const char* section;
    const char* tile;
    FormKind kind;
  };
  for (const Case& c : {Case{"transform", "Move", FormKind::move}, Case{"transform", "Rotate", FormKind::rotate},
                        Case{"transform", "Mirror", FormKind::mirror}, Case{"transform", "Align", FormKind::align},
                        Case{"transform", "Array", FormKind::array}, Case{"edit", "Offset", FormKind::offset},
                        Case{"edit", "Smooth\nVectors", FormKind::smoothVectors}, Case{"edit", "Avoid\nArea", FormKind::avoidArea}}) {
    SCOPED_TRACE(c.tile);
    // Closing the form before each click keeps the form of the previous case from passing for this
    // one.
    app.formKind = FormKind::none;
    clickTile(c.section, c.tile);
    EXPECT_EQ(app.formKind, c.kind);
  }
  // These tiles open forms and have no on state, so their table entries carry no selected
  // function. Code that walks the tables must test for null before calling it.
  for (const DrawingTile& t : drawingTiles(dtgTransform)) EXPECT_EQ(t.selected, nullptr) << t.label;
}

TEST_F(DrawingTabTest, NodeEditTwiceReturnsToSelect) {
  clickTile("edit", "Node\nEdit");
  EXPECT_EQ(app.edit.toolMode, ToolMode::nodeEdit);
  // Node Edit is looked up as the first entry of the edit table, so reordering that table means
  // changing the index here.
  EXPECT_TRUE(drawingTiles(dtgEdit)[0].selected(app));
  clickTile("edit", "Node\nEdit");
  EXPECT_EQ(app.edit.toolMode, ToolMode::select);
  EXPECT_FALSE(drawingTiles(dtgEdit)[0].selected(app));
}

TEST_F(DrawingTabTest, ViewTilesToggleTheirPreferencesAndLookSelectedWhileOn) {
  struct Case {
    const char* tile;
    // A pointer to member lets one loop read whichever setting belongs to the tile.
    bool Settings::*field;
  };
  for (const Case& c : {Case{"Grid", &Settings::showGrid}, Case{"Snap\nGrid", &Settings::snapGrid},
                        Case{"Snap\nObjects", &Settings::snapObjects}, Case{"Rulers", &Settings::showRulers}}) {
    SCOPED_TRACE(c.tile);
    // The starting value is read rather than assumed, so the test holds for either default. Two
    // clicks must bring the setting back to it.
    const bool before = app.settings.*(c.field);
    const DrawingTile* tile = nullptr;
    // The pointer is used after the loop has ended, so drawingTiles must hand out a table that
    // outlives the call.
    for (const DrawingTile& t : drawingTiles(dtgView))
      if (std::string(t.label) == c.tile) tile = &t;
    ASSERT_NE(tile, nullptr);
    clickTile("view", c.tile);
    EXPECT_EQ(app.settings.*(c.field), !before);
    EXPECT_EQ(tile->selected(app), !before);
    clickTile("view", c.tile);
    EXPECT_EQ(app.settings.*(c.field), before);
    EXPECT_EQ(tile->selected(app), before);
  }
  section("view");
  expectNumberRowRefusesAndClamps("Grid spacing", [this] { return app.settings.gridSpacing; }, 0.01, 1000);
}

TEST_F(DrawingTabTest, EditTilesRunTheirCommandsOnTheSelection) {
  // Join: two open lines that meet become one.
  addShape(pathFromPoints({{0, 0}, {10, 0}}, false), "a");
  // Both lines are selected and share the point (10, 0), which is where Join connects them. Close
  // then works on the joined path, so these two clicks depend on their order.
  addShape(pathFromPoints({{10, 0}, {10, 10}}, false), "b");
  clickTile("edit", "Join");
  EXPECT_EQ(app.document->objects.size(), 1u);
  // Close: the joined open path gets its closing segment.
  clickTile("edit", "Close");
  ASSERT_EQ(app.document->objects.size(), 1u);
  EXPECT_TRUE(app.document->objects[0]->path.closed);
  // Weld: two overlapping squares become one outline.
  app.document = makeDocument();
  // A fresh document keeps the objects and the selection of the previous command out of this one.
  addShape(rectPath(0, 0, 10, 10), "p");
  addShape(rectPath(5, 5, 10, 10), "q");
  clickTile("edit", "Weld");
  EXPECT_EQ(app.document->objects.size(), 1u);
  // The squares span 0 to 10 and 5 to 15, so a right edge at 15 shows that the outline reaches
  // over the second square too.
  EXPECT_NEAR(box().maxX, 15, 1e-9);
  // Group and Ungroup.
  app.document = makeDocument();
  addShape(rectPath(0, 0, 10, 10), "p");
  addShape(rectPath(20, 0, 10, 10), "q");
  clickTile("edit", "Group");
  EXPECT_EQ(app.document->objects.size(), 1u);
  // No selecting happens in between: Ungroup acts on the group that Group has left selected.
  clickTile("edit", "Ungroup");
  EXPECT_EQ(app.document->objects.size(), 2u);
  // Reverse: the vertices of a selected path run the other way.
  app.document = makeDocument();
  const DocObject line = addShape(pathFromPoints({{0, 0}, {10, 0}, {10, 10}}, false), "l");
  clickTile("edit", "Reverse");
  // The path ran from (0, 0) to (10, 10), so once reversed it starts at y = 10. The handle taken
  // before the click still sees this, as the object is changed in place.
  EXPECT_DOUBLE_EQ(line->path.verts.front().p.y, 10);
  // The earlier commands are absent because the undo names belong to the document, and this one is
  // new.
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Reverse direction"});
}

TEST_F(DrawingTabTest, VectorPropertiesLineCountsTheSelectionAndNamesASingleObject) {
  const DocObject a = addShape(rectPath(0, 0, 50, 30), "Plate");
  section("vecprops");
  EXPECT_TRUE(shown.count("1 selected: 50 mm x 30 mm (Plate)"));
  // The second rectangle spans 10 to 30 by 10 to 20, inside the first. The size therefore stays 50
  // x 30 while the count rises to 2 and the name is dropped.
  addShape(rectPath(10, 10, 20, 10), "Other");
  section("vecprops");
  EXPECT_TRUE(shown.count("2 selected: 50 mm x 30 mm"));
  for (const DocObject& o : app.document->objects) o->selected = false;
  // The flags were cleared directly on the objects, so the document's selection order has to be
  // brought into line before the next frame.
  syncSelectionOrder(*app.document);
  section("vecprops");
  EXPECT_FALSE(shown.count("Vector Properties"));
  EXPECT_FALSE(shown.count("Width"));
  (void)a;
}

TEST_F(DrawingTabTest, VectorPropertiesSizeKeepsProportionsAndAppliesOnlyAChange) {
  addShape(rectPath(10, 20, 50, 30), "Plate");
  section("vecprops");
  DrawingSizeValues& v = panelsOf(app).drawingSize;
  EXPECT_DOUBLE_EQ(v.width, 50);
  EXPECT_DOUBLE_EQ(v.x, 10);
  // The own size applied records nothing.
  click("Apply size");
  EXPECT_TRUE(undoNames().empty());
  // Keep proportions: twice the width gives twice the height.
  if (!v.keepProportions) click("Keep proportions");
  // The factor is 100 / 50 = 2, so the height must follow from 30 to 60 while typing, before
  // anything is applied to the object.
  typeInto("Width", "100");
  EXPECT_NEAR(v.height, 60, 1e-9);
  click("Apply size");
  // A single entry also confirms that the first, unchanged Apply size left nothing behind.
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Scale"});
  EXPECT_NEAR(box().maxX - box().minX, 100, 1e-9);
  EXPECT_NEAR(box().maxY - box().minY, 60, 1e-9);
  // About the centre: (35, 35) stays where it was.
  EXPECT_NEAR((box().minX + box().maxX) / 2, 35, 1e-9);
  // The middle is 20 + 30 / 2 = 35, so the scaled plate runs from y = 5 to y = 65 instead of
  // growing from its lower edge.
  EXPECT_NEAR((box().minY + box().maxY) / 2, 35, 1e-9);
}

// Kept proportions stop where the first row meets its range: no row is pushed past its own limit
// and then clamped out of proportion.
TEST_F(DrawingTabTest, VectorPropertiesKeptProportionsStayWithinEveryRowsRange) {
  DrawingSizeValues& v = panelsOf(app).drawingSize;
  double x = 0;
  for (const WidthHeightEdit& c : widthHeightEditsAtLimits(0.001, 100000)) {
    SCOPED_TRACE(c.what);
    // Deselecting the shapes of earlier cases leaves the new rectangle alone in the selection box,
    // so the rows start from exactly c.w and c.h.
    for (const DocObject& o : app.document->objects) o->selected = false;
    addShape(rectPath(x, 0, c.w, c.h), c.what);
    x += 60;
    section("vecprops");
    // The click toggles the box, so it is made only while the box is off; a second click would
    // turn proportions off again.
    if (!v.keepProportions) click("Keep proportions");
    typeInto(c.row, c.text);
    // The sizes before and after typing go in together, so that both rows can be held to one
    // common factor.
    expectOneFactorWithinRanges({v.width, v.height}, {c.w, c.h}, {0.001, 0.001}, 100000, c.limited, c.limit);
  }
}

TEST_F(DrawingTabTest, VectorPropertiesTypingSurvivesUntilTheSelectionChangesAndPositionMovesTheCorner) {
  const DocObject a = addShape(rectPath(10, 20, 50, 30), "Plate");
  // The last argument leaves this shape unselected, ready to become the new selection later in the
  // test.
  const DocObject b = addShape(rectPath(100, 100, 5, 5), "Small", false);
  DrawingSizeValues& v = panelsOf(app).drawingSize;
  section("vecprops");
  typeInto("X", "3");
  typeInto("Y", "4");
  // Another frame with the same selection must not refill the rows from the box, or the typed 3
  // would go back to 10 before it could be applied.
  section("vecprops");
  EXPECT_DOUBLE_EQ(v.x, 3);
  click("Apply position");
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Move"});
  EXPECT_NEAR(box().minX, 3, 1e-9);
  EXPECT_NEAR(box().minY, 4, 1e-9);
  // This value is typed but never applied. Once the selection changes it must give way to the new
  // object's own corner at x = 100.
  typeInto("X", "77");
  a->selected = false;
  b->selected = true;
  syncSelectionOrder(*app.document);
  section("vecprops");
  EXPECT_DOUBLE_EQ(v.x, 100);
  EXPECT_DOUBLE_EQ(v.width, 5);
}

TEST_F(DrawingTabTest, VectorPropertiesLayerComboMovesTheSelection) {
  const int32_t second = addLayer(*app.document, "Second")->id;
  const DocObject a = addShape(rectPath(0, 0, 10, 10), "a");
  const DocObject b = addShape(rectPath(20, 0, 10, 10), "b");
  section("vecprops");
  click("Layer");
  const Rect r = rectOf("Layer");
  // The first click opened the list under the row. One and a half item heights below its start is
  // the middle of the second entry: with items 20 high, 30 down falls between 20 and 40. The entry
  // is the added layer.
  clickAt(r.x + 20, r.y + r.h + 6 + 1.5 * itemHeight(*ui));
  EXPECT_EQ(a->layer, second);
  EXPECT_EQ(b->layer, second);
  // Both objects change layer in one step, so a single undo entry covers them.
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Move to layer"});
}

TEST_F(DrawingTabTest, VectorPropertiesRowsRefuseBadTextAndClamp) {
  addShape(rectPath(0, 0, 50, 30), "Plate");
  DrawingSizeValues& v = panelsOf(app).drawingSize;
  // With proportions kept, typing a width would also move the height and could stop short of the
  // row's own limit, so each row is tested unlinked.
  v.keepProportions = false;
  struct Case {
    const char* label;
    double* value;
    double low, high;
  };
  // Sizes stop at 0.001 and so never reach zero, while positions may be negative.
  for (const Case& c : {Case{"Width", &v.width, 0.001, 100000}, Case{"Height", &v.height, 0.001, 100000},
                        Case{"X", &v.x, -100000, 100000}, Case{"Y", &v.y, -100000, 100000}}) {
    SCOPED_TRACE(c.label);
    section("vecprops");
    double* value = c.value;
    // The value is read through the pointer each time the helper asks, so it sees what the row
    // holds after each typed text and not a number copied beforehand.
    expectNumberRowRefusesAndClamps(c.label, [value] { return *value; }, c.low, c.high);
  }
}

}  // namespace
}  // namespace mirsel
