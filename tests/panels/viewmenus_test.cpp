// The views' context menus: which menu a right click gets, the rows each menu shows for a state of
// the selection and the job, and the commands behind the rows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "codecs/bitmap.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "panels/panelhooks.h"
#include "panels/viewmenus.h"
#include "state/viewhelpers.h"
#include "toolpaths/opparams.h"
#include "viewmenus_fixture.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// A part whose count is zero is left out together with its "and", so (1, 0) gives just "1 vector
// selected". Each noun takes its plural from its own count: 3 and 1 give "3 vectors" beside "1
// component".
TEST(ViewMenuHeadingText, CountsVectorsAndComponents) {
  EXPECT_EQ(selectionHeading(3, 1), "3 vectors and 1 component selected");
  EXPECT_EQ(selectionHeading(1, 0), "1 vector selected");
  EXPECT_EQ(selectionHeading(2, 4), "2 vectors and 4 components selected");
}

// Which menu a right click gets: a state set up, the popup that was opened, and the first row.
TEST_F(ViewMenusTest, DispatcherChoosesTheMenuByState) {
  // One lead position is enough: leadMenuIndex 0 picks the first entry, and the heading counts
  // from one, so the menu starts with "Lead 1".
  ProfileParams profile;
  profile.lead.positions = {{7, 0.25, 0.5}};
  struct Case {
    const char* name;
    std::function<void()> setUp;
    const char* menu;
    std::string first;
  };
  // The set-ups capture by reference and run later, inside the loop, so each one writes into the
  // document and the state that were renewed for its own case.
  const std::vector<Case> cases = {
      {"lead handle",
       [&] {
         actionsOf(app).operation.profile = profile;
         views().leadMenuIndex = 0;
       },
       "lead2d", "Lead 1"},
      {"ruler",
       [&] {
         views().rulerClick = {true, 12.5, {}};
         views().contextGuide = -1;
       },
       "ruler2d", "Add vertical line at X 12.5 mm"},
      {"three guides",
       [&] {
         // The row counts the entries of contextGuides as they stand: the same vertical line at 1
         // is there twice and still counts, which makes three.
         views().contextGuides = {{true, 1}, {true, 1}, {false, 1}};
         views().contextGuide = -1;
       },
       "view2d", "Delete 3 lines"},
      {"one guide under the pointer",
       [&] {
         // With contextGuide at 0 instead of -1 the menu starts with the edit row; the delete row
         // comes first only where no single guide is under the pointer, as in the case above.
         app.document->guides = {{true, 1}};
         views().contextGuides = {{true, 1}};
         views().contextGuide = 0;
       },
       "view2d", "Edit line..."},
      {"node editing, nothing selected", [&] { app.edit.toolMode = ToolMode::nodeEdit; }, "view2d",
       "Node editing: click a vector"},
      {"vectors", [&] { path(rectPath(0, 0, 10, 10)); }, "view2d", "1 vector selected"},
      {"vectors and components",
       [&] {
         // The two helpers fill different places: path() adds a selected object to the document,
         // components() fills the active relief and the list of selected ids. The heading has to
         // count both.
         path(rectPath(0, 0, 10, 10));
         components({"Rose"}, 1);
       },
       "view3d", "1 vector and 1 component selected"},
      {"components", [&] { components({"Rose", "Leaf"}, 2); }, "view3d", "2 components selected"},
      {"empty space", [] {}, "view3d", "Paste here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The document and the actions' state are replaced before setUp, which writes into them. A
    // kept selection would change the heading of the next case, and components() adds to a relief
    // that is already there, so "Rose" would pile up from case to case.
    app.document = makeDocument();
    actionsOf(app) = ActionsState{};
    app.edit.toolMode = ToolMode::select;
    views().contextGuides.clear();
    resetViewHooks(app);
    c.setUp();
    // openMenu draws the frame that fills rows, so the state has to be complete by now.
    openMenu(c.menu);
    // front() on an empty vector is undefined, so a menu that drew nothing ends the test here.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().label, c.first);
    // The menu is closed and one more frame drawn, so that the next case starts with no popup
    // open.
    closePopup(*ui);
    frame();
  }
}

TEST_F(ViewMenusTest, GuideRowsCountTheLinesAndDeleteExactlyThose) {
  // Two of the guides share the position 5 and differ only in direction. Deleting the vertical one
  // must leave the horizontal one, so a match by position alone would fail here.
  app.document->guides = {{true, 5}, {false, 5}, {true, 9}};
  views().contextGuides = {{true, 5}};
  views().contextGuide = -1;
  openMenu("view2d");
  EXPECT_EQ(rows.front().label, "Delete 1 line");
  EXPECT_EQ(rows.front().icon, Icon::deleteItem);
  clickRow("Delete 1 line");
  // Checked before the indexing below. What remains is {false, 5} and {true, 9}, in their old
  // order.
  ASSERT_EQ(app.document->guides.size(), 2u);
  EXPECT_FALSE(app.document->guides[0].vertical);
  EXPECT_EQ(app.document->guides[1].pos, 9);
  EXPECT_EQ(app.document->undoStack.back().name, "Delete guide line");
}

// Node editing with nothing selected: the node menu, a separator, then the view menu.
TEST_F(ViewMenusTest, NodeEditingWithNothingSelectedAddsTheViewMenu) {
  app.edit.toolMode = ToolMode::nodeEdit;
  openMenu("view2d");
  // Kept in a local because labels() builds a new vector at each call, and the iterators below
  // must all belong to the same one.
  const std::vector<std::string> l = labels();
  const auto done = std::find(l.begin(), l.end(), "Done Editing Nodes");
  ASSERT_NE(done, l.end());
  ASSERT_NE(done + 1, l.end());
  // A separator is logged as a row with the label "-", so its place among the rows can be tested
  // like that of any other.
  EXPECT_EQ(*(done + 1), "-");
  EXPECT_EQ(*(done + 2), "Paste here");
  // With a selection only the node menu.
  closePopup(*ui);
  // path() adds its object selected, which is what keeps the view menu from being appended: the
  // node menu's closing row is now the last one.
  path(rectPath(0, 0, 10, 10));
  openMenu("view2d");
  EXPECT_EQ(labels().back(), "Done Editing Nodes");
}

// The view menu's rows per view and job: shown, enabled, checked.
TEST_F(ViewMenusTest, ViewMenuRowsFollowTheJob) {
  // The flags go into the job, the settings and the views' state; valid is that of the last
  // context click. The lists hold whole labels, since has() compares for equality and not for a
  // part of the text.
  struct Case {
    const char* name;
    bool view3D, doubleSided;
    int32_t sheets;
    bool rulers, pasteable, valid;
    std::vector<std::string> shown, hidden;
  };
  const std::vector<Case> cases = {
      {"2D single-sided", false, false, 1, true, true, true,
       {"Zoom to Material", "Show Grid", "Rulers", "Create vertical line...", "Job Setup..."},
       {"Switch Side", "Next Sheet", "Top", "Orthographic", "Delete all guide lines"}},
      {"2D rulers hidden", false, false, 1, false, false, false, {"Rulers", "Toolpaths in 2D view"},
       {"Create vertical line...", "Create horizontal line..."}},
      {"3D double-sided with sheets", true, true, 3, true, true, false,
       {"Top", "Isometric", "Front", "Side", "Orthographic", "Material block", "Switch Side", "Next Sheet"},
       {"Show Grid", "Rulers", "Zoom to Material"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.document = makeDocument();
    app.document->job.doubleSided = c.doubleSided;
    // All the sheets get the same name, as only their number matters here: "Next Sheet" is
    // expected with three and must be missing with one.
    app.document->sheets.assign(size_t(c.sheets), "Sheet");
    app.settings.showRulers = c.rulers;
    // The two grid flags are set to opposite values, so that a row showing the other one's flag
    // would be caught.
    app.settings.snapGrid = true;
    app.settings.showGrid = false;
    views().contextClick.valid = c.valid;
    actionsOf(app).systemClipboardPasteable = c.pasteable;
    openMenu(c.view3D ? "view3d" : "view2d");
    for (const std::string& s : c.shown) EXPECT_TRUE(has(s)) << s;
    for (const std::string& s : c.hidden) EXPECT_FALSE(has(s)) << s;
    // "Paste here" needs both a pasteable clipboard and a valid click, "Paste" only the clipboard.
    // The third case tells them apart: with a pasteable clipboard and no valid click, "Paste" is
    // enabled and "Paste here" is not.
    EXPECT_EQ(row("Paste here").enabled, c.pasteable && c.valid);
    EXPECT_EQ(row("Paste").enabled, c.pasteable);
    if (!c.view3D) {
      EXPECT_TRUE(row("Snap to Grid").checked);
      EXPECT_FALSE(row("Show Grid").checked);
      // row() reports a failure for a missing label, so the guide row is looked up only where the
      // rulers are shown.
      if (c.rulers) {
        EXPECT_EQ(row("Create vertical line...").enabled, c.valid);
      }
    }
    closePopup(*ui);
  }
}

// Rows after "Rulers" follow the flag in the frame it is clicked; the guide rows then open the
// dialog at the click snapped to the ruler's ticks.
TEST_F(ViewMenusTest, RulersRowTogglesAndGuideRowsOpenTheDialog) {
  app.settings.showRulers = false;
  views().contextClick = {true, {12.5, 40}, 0, 0, 1};
  openMenu("view2d");
  EXPECT_FALSE(has("Create vertical line..."));
  clickRow("Rulers");
  EXPECT_TRUE(app.settings.showRulers);
  // The menu is opened again so that a new frame logs the rows: the check mark and the guide rows
  // now follow the flag that the click has set.
  openMenu("view2d");
  EXPECT_TRUE(row("Rulers").checked);
  clickRow("Create horizontal line...");
  EXPECT_TRUE(views().guideDialog.open);
  // The create row leaves the index at -1, so the dialog names no existing guide.
  EXPECT_EQ(views().guideDialogIndex, -1);
  EXPECT_FALSE(views().guideDialogVertical);
  // A horizontal line takes the Y of the click, so 40 and not 12.5, and the snapping leaves 40
  // where it is.
  EXPECT_NEAR(views().guideDialogPos, 40, 1e-9);
}

TEST_F(ViewMenusTest, SwitchSideAndNextSheetGoToTheOtherOnes) {
  app.document->job.doubleSided = true;
  app.document->sheets = {"A", "B", "C"};
  // The last of three sheets is active, so "Next Sheet" has to wrap round to index 0 instead of
  // going on to 3.
  app.document->activeSheet = 2;
  openMenu("view2d");
  clickRow("Next Sheet");
  EXPECT_EQ(app.document->activeSheet, 0);
  bool jobSetup = false;
  // The hook is replaced by one that only sets a flag, so the test sees that the row calls it
  // without needing the form itself.
  panelHooks().loadJobSetup = [&](AppContext&) { jobSetup = true; };
  openMenu("view2d");
  clickRow("Job Setup...");
  EXPECT_TRUE(jobSetup);
}

// The vectors menu's rows for the kinds of selection.
TEST_F(ViewMenusTest, VectorsMenuRowsFollowTheSelection) {
  // The enabled and disabled lists are read through row(), which fails on a missing label, so a
  // name in either of them also has to be shown.
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::vector<std::string> shown, hidden;
    std::vector<std::string> enabled, disabled;
  };
  const std::vector<Case> cases = {
      {"one path",
       [&] { path(rectPath(0, 0, 10, 10)); },
       {"Make Avoid Area...", "Profile Toolpath...", "V-Carve Toolpath...", "Create Shape from Vectors..."},
       {"Weld", "Subtract", "Edit Text...", "Trace Image...", "Turn Back into Vectors", "Copy to Other Side"},
       {"Node Edit"},
       {"Group", "Ungroup"}},
      {"avoid areas only",
       [&] {
         // There are two areas because "Weld" and "Group" depend on the number selected: with the
         // single path above, "Weld" is hidden and "Group" disabled. The flag may be set after
         // path() has selected the object, as the menu reads it only when openMenu draws.
         path(rectPath(0, 0, 10, 10))->avoid = true;
         path(rectPath(20, 0, 10, 10))->avoid = true;
       },
       {"Avoid Area...", "Turn Back into Vectors", "Weld"},
       {"Make Avoid Area...", "Profile Toolpath...", "Pocket Toolpath...", "Laser Cut Toolpath..."},
       {"Group"},
       {}},
      {"a text",
       [&] {
         // Only the kind is changed and the rectangle's path stays, so it is the kind that decides
         // about "Edit Text...".
         DocObject t = path(rectPath(0, 0, 10, 10));
         t->kind = ObjKind::text;
       },
       {"Edit Text..."},
       {"Trace Image..."},
       {},
       {}},
      {"an image",
       [&] {
         DocObject b = path(rectPath(0, 0, 10, 10));
         b->kind = ObjKind::bitmap;
         b->bitmap = std::make_shared<BitmapData>();
       },
       {"Trace Image..."},
       {"Edit Text..."},
       {},
       {}},
      {"a group",
       [&] {
         DocObject g = path(rectPath(0, 0, 10, 10));
         g->kind = ObjKind::group;
       },
       {},
       {},
       {"Ungroup"},
       {"Group"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new document for each case, since objects left selected from the case before would be
    // counted in this one.
    app.document = makeDocument();
    c.setUp();
    openMenu("view2d");
    for (const std::string& s : c.shown) EXPECT_TRUE(has(s)) << s;
    for (const std::string& s : c.hidden) EXPECT_FALSE(has(s)) << s;
    for (const std::string& s : c.enabled) EXPECT_TRUE(row(s).enabled) << s;
    for (const std::string& s : c.disabled) EXPECT_FALSE(row(s).enabled) << s;
    closePopup(*ui);
  }
}

TEST_F(ViewMenusTest, VectorsMenuMovesToEachOtherSheet) {
  app.document->sheets = {"Front", "Back", "Lid"};
  // The middle sheet is active, so the rows must skip index 1 and offer both the one before it and
  // the one after it.
  app.document->activeSheet = 1;
  app.document->job.doubleSided = true;
  DocObject o = path(rectPath(0, 0, 10, 10));
  openMenu("view2d");
  EXPECT_TRUE(has("Move to Front"));
  EXPECT_TRUE(has("Move to Lid"));
  EXPECT_FALSE(has("Move to Back"));
  EXPECT_TRUE(has("Copy to Other Side"));
  clickRow("Move to Lid");
  // The row carries a name while the object keeps an index: "Lid" is the third sheet, so 2.
  EXPECT_EQ(o->sheet, 2);
}

TEST_F(ViewMenusTest, DuplicateOffsetsTheCopyByFiveAndMinusFive) {
  path(rectPath(0, 0, 10, 10));
  openMenu("view2d");
  clickRow("Duplicate");
  // The copy is expected at the end of the list. Its box starts at 0 + 5 and 0 - 5, as the
  // original's corner is at the origin.
  ASSERT_EQ(app.document->objects.size(), 2u);
  const Bounds b = pathBounds(app.document->objects.back()->path);
  EXPECT_NEAR(b.minX, 5, 1e-9);
  EXPECT_NEAR(b.minY, -5, 1e-9);
}

TEST_F(ViewMenusTest, ToolpathRowsOpenTheirFormOnTheRightSide) {
  path(rectPath(0, 0, 10, 10));
  // Started on side 0 so that the change to side 1 by the toolpath row can be seen.
  app.activeSide = 0;
  openMenu("view2d");
  clickRow("V-Carve Toolpath...");
  EXPECT_EQ(app.formKind, FormKind::vCarve);
  EXPECT_EQ(app.activeSide, 1);
  openMenu("view2d");
  clickRow("Rotate...");
  EXPECT_EQ(app.formKind, FormKind::rotate);
}

TEST_F(ViewMenusTest, ComponentsMenuEnablesByCountAndChildren) {
  struct Case {
    const char* name;
    size_t selected;
    bool children;
    bool group, ungroup, bake;
    std::string heading;
  };
  // "Group" needs two components and "Ungroup" one that has children, while "Bake" is enabled by
  // either. A single component gives its own name as the heading, several give their count.
  const std::vector<Case> cases = {
      {"one plain", 1, false, false, false, false, "Rose"},
      {"one with children", 1, true, false, true, true, "Rose"},
      {"two", 2, false, true, false, true, "2 components selected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the relief of the case before, which components() would otherwise go on filling.
    actionsOf(app) = ActionsState{};
    std::vector<ComponentPtr> list = components({"Rose", "Leaf"}, c.selected);
    // The list shares its components with the active relief, so a child added here is seen by the
    // menu.
    if (c.children) list[0]->children.push_back(std::make_shared<Component>());
    openMenu("view3d");
    EXPECT_EQ(rows.front().label, c.heading);
    EXPECT_TRUE(rows.front().heading);
    EXPECT_EQ(row("Group").enabled, c.group);
    EXPECT_EQ(row("Ungroup").enabled, c.ungroup);
    EXPECT_EQ(row("Bake").enabled, c.bake);
    EXPECT_TRUE(row("Smooth...").enabled);
    closePopup(*ui);
  }
  // The last case's two selected components are still in place, and the rows clicked below act on
  // them.
  openMenu("view3d");
  clickRow("Cut by Vectors...");
  EXPECT_EQ(app.formKind, FormKind::compCut);
  bool exported = false;
  // The flag is set only when the hook is called with vectors false, so an export started for the
  // vectors would fail the test as well.
  panelHooks().startClipExport = [&](AppContext&, bool vectors) { exported = !vectors; };
  openMenu("view3d");
  clickRow("Export as Clipart...");
  EXPECT_TRUE(exported);
}

}  // namespace
}  // namespace mirsel
