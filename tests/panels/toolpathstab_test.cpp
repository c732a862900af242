// The Toolpaths tab in scripted frames on the recording backend: the clearance notices, Home in the
// job's units beside Safe Z in the user's, the operation tiles, the missing-tools notice and its
// button, the selected toolpath's block (notices, Z range, Duplicate, Move up/down, Delete) and the
// recalculate area in a wide and a narrow panel, with and without a calculation running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "document/document.h"
#include "document/sheets.h"
#include "panels/panelhooks.h"
#include "panels/toolpathstab.h"
#include "panels/uiscopes.h"
#include "panels_fixture.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/viewhelpers.h"
#include "tools/tool.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

// Draws the whole Toolpaths tab frame by frame on a job 200 by 100 and 18 thick, with both
// clearance heights above the material to begin with. A test changes the app's state or clicks a
// label, runs a frame, and then looks up the drawn texts or reads the state back. What was drawn
// belongs to the last frame, so a change to the state shows only after another one. The pure text
// functions behind the notices are also called directly, without a frame.
class TpTabFrames : public PanelsTest {
 protected:
  TpTabFrames() {
    Job job = app.document->job;
    job.width = 200;
    job.height = 100;
    job.thickness = 18;
    setJob(*app.document, job);
    app.safeZ = 5;
    app.homeZ = 20;
    draw = [this] {
      // The width is read anew on each frame, so a test can change it between frames. Zero draws
      // in the full column.
      if (panelWidth > 0) {
        const Rect c = column();
        // The scope has to live until the tab is drawn: it narrows the layout to the given width
        // and ends with this branch.
        LayoutScope narrow(*ui, {c.x, c.y, panelWidth, c.h});
        drawToolpathsTab(app);
      } else {
        drawToolpathsTab(app);
      }
    };
  }

  // The list and the caller share one toolpath object, so what a test later sets through the
  // returned pointer is what the tab draws.
  Toolpath add(const std::string& name, const std::string& toolName = "End Mill 6") {
    Toolpath tp = newToolpath(name, "Profile", newTool(toolName, ToolKind::endMill, 6));
    tp->id = newId(*app.document);
    tp->params = std::make_shared<Json>(Json::object());
    // These three moves run from z 5 down to z -2. The Z range test counts on both heights and on
    // the number of moves.
    rapidMove(*tp, 5, 5, 5);
    feedMove(*tp, 5, 5, -2, 500);
    feedMove(*tp, 50, 5, -2, 500);
    app.document->toolpaths.push_back(tp);
    return tp;
  }
  std::vector<std::string> order() const {
    std::vector<std::string> out;
    for (const Toolpath& tp : app.document->toolpaths) out.push_back(tp->name);
    return out;
  }
  // Opens one section and closes the other two, so that a label found or clicked can't come from a
  // section the test is not about. An id that is none of the three closes them all.
  void onlySection(const std::string& id) {
    for (const char* s : {"material", "tpops", "tplist"}) app.sectionOpen[s] = id == s;
  }

  double panelWidth = 0;
};

TEST_F(TpTabFrames, ClearanceNoticeNamesWhatIsNotAboveTheMaterial) {
  onlySection("material");
  struct Case {
    double safeZ, homeZ;
    std::string subject;  // empty: no notice
  };
  // Zero itself is not above the material, while 0.01 is: the comparison is strict. With both
  // heights at fault one sentence names both and its verb turns plural.
  const Case cases[] = {
      {0, 20, "Safe Z is"}, {0, 0, "Safe Z and Home Z are"}, {5, -1, "Home Z is"}, {5, 20, ""}, {0.01, 0.01, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.safeZ) + " / " + std::to_string(c.homeZ));
    app.safeZ = c.safeZ;
    app.homeZ = c.homeZ;
    frame();
    const std::string want =
        c.subject.empty() ? "" : c.subject + " not above the material. Rapid moves would go through it.";
    EXPECT_EQ(clearanceNoticeText(c.safeZ, c.homeZ), want);
    if (!want.empty()) {
      EXPECT_TRUE(shown.count(want));
    }
    // This line is expected in every case, beside the notice as well as without it.
    EXPECT_EQ(shown.count("Safe Z and Home Z are above the material's top."), 1u);
  }
  // The thickness in the job's units, and Z zero.
  frame();
  // Either way of writing the 18 passes; the unit and the name of the Z zero must match.
  EXPECT_TRUE(shown.count("Thickness 18.00 mm   Z zero: Material Surface") ||
              shown.count("Thickness 18 mm   Z zero: Material Surface"))
      << "thickness label";
}

TEST_F(TpTabFrames, HomeFollowsTheJobsUnitsAndSafeZTheUsers) {
  onlySection("material");
  // The two unit settings are set against each other, so a row that followed the wrong one would
  // show another number: Safe Z would read 0.5 instead of 12.7.
  app.document->job.units = Units::inches;
  app.settings.inches = false;
  // Home is kept in millimetres: 25.4 * 1.23456 = 31.357824, which is 1.23456 inches and shows as
  // 1.2346. Typing goes the other way, so 2 is stored as 50.8.
  app.homeX = 25.4 * 1.23456;
  app.safeZ = 12.7;
  // Home in inches, Safe Z in millimetres.
  EXPECT_EQ(shownText("homex"), "1.2346");
  EXPECT_EQ(shownText("Safe Z"), "12.7");
  typeInto("homey", "2");
  EXPECT_NEAR(app.homeY, 50.8, 1e-9);
  typeInto("homez", "0.5");
  EXPECT_NEAR(app.homeZ, 12.7, 1e-9);
  // A job in millimetres shows Home with 2 decimals.
  app.document->job.units = Units::mm;
  EXPECT_EQ(shownText("homex"), "31.3578");
}

TEST_F(TpTabFrames, NumberRowsRefuseBadTextAndClampToTheirRanges) {
  onlySection("material");
  // The value is passed as a function so that it can be read again after an entry. Safe Z stops at
  // 0, while Home Z may go below the material's top, down to -1000.
  expectNumberRowRefusesAndClamps("Safe Z", [this] { return app.safeZ; }, 0, 1000);
  expectNumberRowRefusesAndClamps("homex", [this] { return app.homeX; }, -10000, 10000);
  expectNumberRowRefusesAndClamps("homey", [this] { return app.homeY; }, -10000, 10000);
  expectNumberRowRefusesAndClamps("homez", [this] { return app.homeZ; }, -1000, 1000);
}

TEST_F(TpTabFrames, EachTileOpensItsKindNamedAfterItsBaseName) {
  onlySection("tpops");
  // Two toolpaths in the list make the next operation number 3. Their names contain no tile's base
  // name, and opening a form adds no toolpath, so the number stays 3 for all the tiles.
  add("Existing");
  add("Another");
  ASSERT_EQ(operationTiles().size(), 19u);
  for (const OperationTile& t : operationTiles()) {
    SCOPED_TRACE(t.baseName);
    // Without this reset, the form left open by the tile before could pass for the result of this
    // click.
    app.formKind = FormKind::none;
    frame();
    const Rect r = rectOf(t.label);
    click(t.label);
    // The tile's place goes into the failure message, to tell a click that missed from a tile that
    // opens the wrong form.
    SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
    EXPECT_EQ(app.formKind, t.kind);
    EXPECT_EQ(actionsOf(app).operation.name, std::string(t.baseName) + " 3");
  }
  // The second row: Preview and Save Toolpaths open their forms; the other two reach their hooks.
  int sheets = 0, database = -1;
  panelHooks().rebuildSheets = [&](AppContext&) { ++sheets; };
  panelHooks().openToolDatabase = [&](AppContext&, int purpose) { database = purpose; };
  // A label on two lines is looked up with its line break.
  const std::pair<std::string, FormKind> forms[] = {{"Preview", FormKind::preview}, {"Save\nToolpaths", FormKind::saveToolpaths}};
  for (const auto& [tile, kind] : forms) {
    app.formKind = FormKind::none;
    frame();
    click(tile);
    EXPECT_EQ(app.formKind, kind) << tile;
  }
  app.formKind = FormKind::none;
  frame();
  click("Setup\nSheets");
  click("Tool\nDatabase");
  EXPECT_EQ(sheets, 1);
  EXPECT_EQ(database, 0);
}

TEST_F(TpTabFrames, MissingToolsAreCountedAndAddedToTheDatabase) {
  onlySection("tplist");
  EXPECT_EQ(missingToolsNoticeText({}), "");
  EXPECT_EQ(missingToolsNoticeText({"Ball 3"}),
            "This project uses a tool your Tool Database does not have: Ball 3. The toolpaths keep the project's "
            "copy; editing or recalculating one adds its tool to the database.");
  // The names are listed in the order of the toolpaths that use them, and the wording changes from
  // "a tool" to a count.
  add("A", "Ball 3");
  add("B", "V-bit 60");
  add("C", "Engraver 0.5");
  frame();
  const std::string three =
      "This project uses 3 tools your Tool Database does not have: Ball 3, V-bit 60, Engraver 0.5. The toolpaths "
      "keep the project's copy; editing or recalculating one adds its tool to the database.";
  // The text is settled here first, so that a failure of the next check means the notice was not
  // drawn, not that it was worded otherwise.
  ASSERT_EQ(missingToolsNoticeText({"Ball 3", "V-bit 60", "Engraver 0.5"}), three);
  EXPECT_TRUE(shown.count(three));
  click("Add to Tool Database");
  EXPECT_EQ(app.status.message, "Added 3 tool(s) from the project to the Tool Database");
  // The tab has to be drawn once more, now with the tools in the database, before the notice and
  // its button can be seen to be gone.
  frame();
  EXPECT_FALSE(shown.count(three));
  EXPECT_FALSE(shown.count("Add to Tool Database"));
}

TEST_F(TpTabFrames, EmptySheetSaysSoAndShowsNoTotal) {
  onlySection("tplist");
  frame();
  EXPECT_TRUE(shown.count("No toolpaths yet. Select vectors and choose an operation."));
  EXPECT_FALSE(shown.count("Recalculate all"));
  add("A");
  // The same two labels are checked again the other way round, which proves that the first half
  // did not pass through a misspelt label.
  frame();
  EXPECT_FALSE(shown.count("No toolpaths yet. Select vectors and choose an operation."));
  EXPECT_TRUE(shown.count("Recalculate all"));
}

TEST_F(TpTabFrames, DuplicateMoveAndDeleteTheSelectedToolpath) {
  onlySection("tplist");
  Toolpath a = add("A");
  add("B");
  add("C");
  actionsOf(app).currentToolpathId = a->id;
  frame();
  // The first toolpath has nowhere to go, so the order stays as it is and does not wrap round to
  // the end.
  click("Move up");
  EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "C"}));
  click("Duplicate");
  EXPECT_EQ(order(), (std::vector<std::string>{"A", "A copy", "B", "C"}));
  // The copy becomes the selected toolpath, so the moves that follow carry "A copy" and not "A".
  EXPECT_EQ(actionsOf(app).currentToolpathId, app.document->toolpaths[1]->id);
  EXPECT_NE(app.document->toolpaths[1]->id, a->id);
  click("Move down");
  EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "A copy", "C"}));
  // Two steps up take the copy from the third place to the first, past B and then past A.
  click("Move up");
  click("Move up");
  EXPECT_EQ(order(), (std::vector<std::string>{"A copy", "A", "B", "C"}));
  EXPECT_TRUE(app.document->modified);
  actionsOf(app).currentToolpathId = app.document->toolpaths[3]->id;
  frame();
  click("Move down");
  EXPECT_EQ(order(), (std::vector<std::string>{"A copy", "A", "B", "C"}));
  // Delete, after the block was drawn: the toolpath goes and the block with it.
  click("Delete");
  EXPECT_EQ(order(), (std::vector<std::string>{"A copy", "A", "B"}));
  frame();
  EXPECT_FALSE(shown.count("Delete"));
}

TEST_F(TpTabFrames, ZRangeFollowsARecalculationInPlaceWithAsManyMoves) {
  onlySection("tplist");
  Toolpath tp = add("Groove");
  actionsOf(app).currentToolpathId = tp->id;
  frame();
  // The two escaped bytes are the UTF-8 middle dot. The space after them also ends the hex escape,
  // which would otherwise swallow following hex digits.
  const std::string before = "Z range: -2 to 5 mm  \xC2\xB7  3 moves";
  EXPECT_TRUE(shown.count(before)) << zRangeText(app, tp);
  // The moves rewritten in place, as many as before, deeper.
  for (Move& m : tp->moves)
    if (m.z < 0) m.z = -6;
  // The bounds are cached, and the edit above leaves the same toolpath with the same number of
  // moves. This call is what tells the cache that the heights are new; any edit in place needs it.
  markMovesChanged(*tp);
  frame();
  EXPECT_TRUE(shown.count("Z range: -6 to 5 mm  \xC2\xB7  3 moves")) << zRangeText(app, tp);
  EXPECT_FALSE(shown.count(before));
  // In inches the lowest z takes 4 decimals.
  app.settings.inches = true;
  // -6 / 25.4 = -0.23622 and 5 / 25.4 = 0.19685, both rounded to 4 decimals.
  EXPECT_EQ(zRangeText(app, tp), "Z range: -0.2362 to 0.1969 in  \xC2\xB7  3 moves");
  // A toolpath without cutting moves has no range.
  Toolpath rapids = newToolpath("Rapids", "Profile", nullptr);
  rapidMove(*rapids, 1, 1, 5);
  EXPECT_EQ(zRangeText(app, rapids), "");
  // The cache does not keep a deleted toolpath alive.
  std::weak_ptr<ToolpathData> held = tp;
  // Fills the cache while the toolpath still lives. Once the document and the test let go of it,
  // the weak pointer expires only if the cache holds no owning pointer.
  cachedCutBounds(tp);
  app.document->toolpaths.clear();
  tp.reset();
  EXPECT_TRUE(held.expired());
}

TEST_F(TpTabFrames, SelectedToolpathsNoticesInTheirOrderAndWording) {
  Toolpath tp = add("A");
  struct Case {
    int32_t n;
    std::string tabs, leads;
  };
  const Case cases[] = {
      {1,
       "A vector is too short for the tabs asked for (the tab length times the tabs per vector), so it is cut without "
       "any and will come free. Use fewer or shorter tabs, or place them by hand.",
       "A vector has no room for the lead in and out, even at a quarter of its length, so the tool plunges on the cut "
       "there. Use a shorter lead, or place the leads by hand where there is room."},
      {2,
       "2 vectors are too short for the tabs asked for (the tab length times the tabs per vector), so they are cut "
       "without any and will come free. Use fewer or shorter tabs, or place them by hand.",
       "2 vectors have no room for the lead in and out, even at a quarter of its length, so the tool plunges on the "
       "cut there. Use a shorter lead, or place the leads by hand where there is room."},
  };
  for (const Case& c : cases) {
    // Both counts are set together, so each case also checks that the tabs' notice comes before
    // the leads'.
    tp->tabsDropped = c.n;
    tp->leadsDropped = c.n;
    const std::vector<ToolpathNotice> notices = toolpathNotices(app, *tp);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].text, c.tabs);
    EXPECT_EQ(notices[1].text, c.leads);
  }
  // The earlier two notices must go, or they would shift the places checked below.
  tp->tabsDropped = tp->leadsDropped = 0;
  tp->avoidBlocked = 1;
  tp->liftsInMaterial = 2;
  tp->restEmptied = true;
  tp->avoidLeftOut = 12.34;
  const std::vector<ToolpathNotice> notices = toolpathNotices(app, *tp);
  // The size is asserted before the indexing, since reading past the end of the vector is
  // undefined.
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices[0].text,
            "The tool starts or ends inside an avoid area, so 1 move can't go around it. Move the home position, or "
            "the area.");
  EXPECT_NE(notices[1].text.find("inside the stock 2 times:"), std::string::npos);
  EXPECT_EQ(notices[2].icon, Icon::info);
  EXPECT_EQ(notices[3].icon, Icon::avoid);
  // The length 12.34 is written with one decimal.
  EXPECT_EQ(notices[3].text, "12.3 mm of cuts left out: they go into an avoid area.");
  // Drawn in the block of the selected toolpath.
  onlySection("tplist");
  actionsOf(app).currentToolpathId = tp->id;
  frame();
  for (const ToolpathNotice& n : notices) EXPECT_TRUE(shown.count(n.text)) << n.text;
}

TEST_F(TpTabFrames, RecalculateRowWrapsInANarrowPanel) {
  onlySection("tplist");
  add("A");
  struct Case {
    double width;
    bool oneRow;
  };
  const Case cases[] = {{400, true}, {250, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    panelWidth = c.width;
    frame();
    const Rect all = rectOf("Recalculate all"), box2 = rectOf("Show in 2D"), box3 = rectOf("Show in 3D");
    // The function that decides on the wrap is given the width the panel was drawn with, and its
    // answer must agree with where the controls really stand.
    EXPECT_EQ(recalcRowFitsOneLine(app, c.width), c.oneRow);
    // The check boxes stand a pixel lower than the button within the same row.
    EXPECT_EQ(std::abs(all.y - box2.y) < 2, c.oneRow);
    EXPECT_EQ(box2.y, box3.y);
    EXPECT_GT(box3.x, box2.x);
    // Once wrapped, the check boxes start below the button's bottom edge, still side by side on a
    // line of their own.
    if (!c.oneRow) {
      EXPECT_GT(box2.y, all.y + all.h);
    }
  }
}

TEST_F(TpTabFrames, ARunningCalculationTakesThePlaceOfTheOutOfDateNotice) {
  onlySection("tplist");
  Toolpath tp = add("A");
  tp->stale = true;
  actionsOf(app).currentToolpathId = tp->id;
  frame();
  const std::string stale = "1 toolpath(s) out of date: the vectors or model changed since they were calculated.";
  EXPECT_TRUE(shown.count(stale));
  EXPECT_TRUE(shown.count("Recalculate out of date"));
  EXPECT_FALSE(shown.count("Cancel calculation"));
  // Only the flag is set; no batch is started, so the drawing alone is under test.
  actionsOf(app).calculating = true;
  frame();
  EXPECT_FALSE(shown.count(stale));
  EXPECT_FALSE(shown.count("Recalculate out of date"));
  EXPECT_TRUE(shown.count("Cancel calculation"));
  // "Recalculate all" and "Recalc" stay but take no click while the batch runs: the trail of user
  // actions records a button only when its click counted.
  const auto clicked = [this](const std::string& label) {
    // The trail is emptied first, so that an earlier click on the same label can't count for this
    // one.
    uiTrail.clear();
    click(label);
    return std::find(uiTrail.begin(), uiTrail.end(), "Button: " + label) != uiTrail.end();
  };
  EXPECT_FALSE(clicked("Recalculate all"));
  EXPECT_FALSE(clicked("Recalc"));
  // A button that is not blocked still records its click during the calculation, so the two
  // refusals above are not the helper failing to click.
  EXPECT_TRUE(clicked("Edit"));
  actionsOf(app).calculating = false;
  // Any form the click on "Edit" opened is closed again before "Recalc" is tried with the flag
  // cleared.
  app.formKind = FormKind::none;
  frame();
  EXPECT_TRUE(clicked("Recalc"));
}

}  // namespace
}  // namespace mirsel
