// The Inlay Wizard's copies and first settings: which selected objects become the female and the
// male copy (the two-object rule before grouping by overlap), the messages for selections that
// cannot serve, Swap, the mirror flag from the copies' shapes, the first inlay tool and the
// clearance end mill picked for the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "geometry/path.h"
#include "inlay_fixture.h"
#include "panels/inlaywizard.h"
#include "state/libraries.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

// Starts with a space because it is added to a first sentence, such as the count of pieces.
const std::string kInlayInstruction =
    " Select the two copies of the design, the one for the pocket first: each grouped, or each inside an outline "
    "vector, or two single vectors.";

class InlayCopiesTest : public InlayWizardFixture {
 protected:
  // The library's order matters: index 1 is a 30 degree V-bit and index 2 the 60 degree one, so a
  // rule that took the first V-bit of any angle would give 1 and fail.
  InlayCopiesTest() { app.tools = {endMill(6), vbit("V-bit 30", 30), vbit("V-bit 60", 60), endMill(3)}; }
};

TEST_F(InlayCopiesTest, SelectionsBecomeCopiesOrTheirMessage) {
  // Each row draws rectangles (x, w; all 20 high at y 0), selected in the order given; the expected
  // copies list the rectangles' positions in that order.
  struct Row {
    const char* name;
    std::vector<std::pair<double, double>> rects;
    bool openLineFirst;
    std::vector<int> female, male;
    std::string message;
  };
  // Two objects are one copy each, even when the second lies inside the first, as 5 to 15 does in
  // 0 to 40. With three, overlapping objects are joined into pieces and exactly two pieces must
  // remain; the piece with the first-selected object is the female.
  const std::vector<Row> rows = {
      {"two vectors, a design inside its outline: still two copies", {{0, 40}, {5, 10}}, false, {0}, {1}, ""},
      {"the first two overlap, the third apart", {{0, 40}, {5, 10}, {60, 40}}, false, {0, 1}, {2}, ""},
      {"the first-selected apart: it is the female", {{60, 40}, {0, 40}, {5, 10}}, false, {0}, {1, 2}, ""},
      {"one object", {{0, 40}}, false, {}, {}, "The selection is 1 separate pieces." + kInlayInstruction},
      {"three apart", {{0, 10}, {20, 10}, {40, 10}}, false, {}, {}, "The selection is 3 separate pieces." + kInlayInstruction},
      {"nothing", {}, false, {}, {}, "Nothing is selected." + kInlayInstruction},
      {"an open vector as one copy", {{0, 40}}, true, {}, {},
       "Each copy needs closed vectors (an inlay cuts the area inside them)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new document for each row, since the rectangles of the last one would still be selected
    // and count as pieces.
    app.document = makeDocument();
    std::vector<int32_t> ids;
    if (row.openLineFirst) ids.push_back(addOpenLine(100, 5, 30)->id);
    for (const auto& [x, w] : row.rects) ids.push_back(addRect(x, 0, w, 20)->id);
    openInlayWizard(app);
    InlayWizardState& w = wizard();
    EXPECT_EQ(w.copiesMessage, row.message);
    EXPECT_TRUE(w.dialog->open);
    if (row.message.empty()) {
      // The table holds positions in `rects`; the wizard holds object ids, which are known only
      // after drawing.
      std::vector<int32_t> female, male;
      for (int i : row.female) female.push_back(ids[size_t(i)]);
      for (int i : row.male) male.push_back(ids[size_t(i)]);
      EXPECT_EQ(w.femaleIds, female);
      EXPECT_EQ(w.maleIds, male);
      EXPECT_TRUE(w.searchRequested) << "a usable selection starts the settings search";
    } else {
      EXPECT_FALSE(w.searchRequested);
      EXPECT_FALSE(w.copiesCheck.same);
    }
    // The wizard's state outlives the row's document, so a request left standing could be taken
    // for the next row's.
    w.searchRequested = false;
  }
}

TEST_F(InlayCopiesTest, OpeningResetsTheFormAndKeepsWhatTheUserChose) {
  twoCopies();
  InlayWizardState& w = wizard();
  // 1.5 has to fall back to 0.5 and the empty name to "Inlay", while the second opening below
  // shows that 0.25 and "Lid" stay. trueScale is kept as well; the playing flag, fit result and
  // keys are leftovers that opening has to clear.
  w.cutFraction = 1.5;
  w.inlayName.clear();
  w.trueScale = true;
  w.playing = true;
  w.fitResult = fitOk(true);
  w.shownKey = w.wantedKey = "old";
  app.formKind = FormKind::profile;
  actionsOf(app).operation.editGroup = 7;
  actionsOf(app).operation.inlay.depth = 9;
  openInlayWizard(app);
  EXPECT_EQ(w.cutFraction, 0.5);
  EXPECT_EQ(w.inlayName, "Inlay");
  EXPECT_TRUE(w.trueScale);
  EXPECT_FALSE(w.playing);
  EXPECT_FALSE(w.fitResult.ok);
  EXPECT_TRUE(w.shownKey.empty() && w.wantedKey.empty());
  EXPECT_EQ(app.formKind, FormKind::none);
  EXPECT_EQ(actionsOf(app).operation.editGroup, 0);
  EXPECT_EQ(app.toolIndex, 2) << "the 60 degree V-bit";
  EXPECT_EQ(actionsOf(app).operation.toolIdx, 2);
  EXPECT_TRUE(w.copiesCheck.same);
  EXPECT_FALSE(w.dialog->placed) << "placed afresh";
  // The settings start from the defaults and are suggested for the design and tool.
  EXPECT_NE(actionsOf(app).operation.inlay.depth, 9);
  w.cutFraction = 0.25;
  w.inlayName = "Lid";
  openInlayWizard(app);
  EXPECT_EQ(w.cutFraction, 0.25);
  EXPECT_EQ(w.inlayName, "Lid");
}

TEST_F(InlayCopiesTest, SwapExchangesTheCopiesAndSearchesAgain) {
  twoCopies();
  openInlayWizard(app);
  InlayWizardState& w = wizard();
  // Opening has already asked for a search, so the flag is cleared to see the one that the swap
  // asks for.
  w.searchRequested = false;
  w.autoMessage = "Auto settings: these settings fit (checked).";
  swapInlayCopies(app);
  EXPECT_EQ(w.femaleIds, std::vector<int32_t>{male->id});
  EXPECT_EQ(w.maleIds, std::vector<int32_t>{female->id});
  EXPECT_TRUE(w.searchRequested);
  EXPECT_TRUE(w.autoMessage.empty());
}

// An L is not its own mirror image: a male L drawn mirrored is cut as drawn.
TEST_F(InlayCopiesTest, AMirroredMaleCopyTurnsMirrorOff) {
  const std::vector<Vec2> l = {{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 25}, {0, 25}};
  std::vector<Vec2> mirrored;
  // Mirroring turns the ring's direction round, so the points are taken from the back to keep it
  // the same. x becomes 100 - x, which puts the shape from 70 to 100, clear of the first L.
  for (auto it = l.rbegin(); it != l.rend(); ++it) mirrored.push_back({100 - it->x, it->y});
  std::vector<Vec2> alike;
  for (const Vec2& p : l) alike.push_back({p.x + 60, p.y});
  struct Row {
    const char* name;
    std::vector<Vec2> maleRing;
    bool mirror;
  };
  for (const Row& row : {Row{"drawn mirrored", mirrored, false}, Row{"drawn alike", alike, true}}) {
    SCOPED_TRACE(row.name);
    app.document = makeDocument();
    addPathObject(*app.document, pathFromPoints(l, true), "F")->selected = true;
    addPathObject(*app.document, pathFromPoints(row.maleRing, true), "M")->selected = true;
    syncSelectionOrder(*app.document);
    openInlayWizard(app);
    EXPECT_TRUE(wizard().copiesCheck.same);
    EXPECT_EQ(wizard().copiesCheck.mirrored, !row.mirror);
    EXPECT_EQ(actionsOf(app).operation.inlay.mirror, row.mirror);
  }
}

TEST_F(InlayCopiesTest, TheFirstInlayToolIsASixtyOrNinetyDegreeVBit) {
  struct Row {
    const char* name;
    std::vector<Tool> tools;
    int32_t current;
    int32_t want;
  };
  // Library order decides, not the angle: the 90 at index 2 wins over the 60 behind it. A current
  // tool stays if it is a V-bit, even the 30 with a 90 in the library; an end mill stays only when
  // there is no V-bit.
  const std::vector<Row> rows = {
      {"the first 60 or 90 degree V-bit", {endMill(6), vbit("30", 30), vbit("90", 90), vbit("60", 60)}, 0, 2},
      {"else the first V-bit of any angle", {endMill(6), vbit("30", 30), vbit("45", 45)}, 0, 1},
      {"the current V-bit stays", {vbit("90", 90), vbit("30", 30)}, 1, 1},
      {"no V-bit: the current tool", {endMill(6), endMill(3)}, 1, 1},
      {"no V-bit and no current tool: the first", {endMill(6), endMill(3)}, -1, 0},
      {"an engraving tool counts", {endMill(6), [] {
                                       Tool t = newTool("Engraver", ToolKind::engraving, 3);
                                       t->includedAngle = 60;
                                       return t;
                                     }()},
       0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app.tools = row.tools;
    app.toolIndex = row.current;
    EXPECT_EQ(defaultInlayTool(app), row.want);
  }
}

TEST_F(InlayCopiesTest, TheClearanceEndMillFitsTheStepAndNeverPassesAQuarterInch) {
  struct Row {
    const char* name;
    Tool inlayTool;
    std::vector<double> mills;  // end mills after the inlay tool, in library order
    double stepWidth, surfaceGap;
    int32_t want;  // library index + 1 (the inlay tool is index 0); 0 none
  };
  // A mill must fit the step less 2 x gap x tan of half the angle, be no larger than 6.35 mm and,
  // for an end mill inlay, be larger than the inlay tool. The largest that does is taken. With 90
  // degrees, step 6 and gap 1 the limit is 4, at index 2, so 3 is wanted. With step 1 and gap 5 it
  // would be -9 and is held at 1 mm.
  const std::vector<Row> rows = {
      {"a wide step takes 6.35 mm over 6 mm", vbit("60", 60), {6, 6.35, 6.5}, 40, 1, 3},
      {"6.5 mm never", vbit("60", 60), {6.5}, 40, 1, 0},
      {"the step less the gap's spread: 6 - 2 x tan 45", vbit("90", 90), {3, 4, 6}, 6, 1, 3},
      {"at least 1 mm", vbit("90", 90), {0.8, 1, 2}, 1, 5, 3},
      {"equal diameters: the first", vbit("60", 60), {3, 3}, 40, 1, 2},
      {"an end mill inlay: only larger end mills", endMill(4), {3, 4, 5}, 40, 1, 4},
      {"an end mill inlay and a narrow step: none", endMill(4), {3, 5}, 4.5, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app.tools = {row.inlayTool};
    for (double d : row.mills) app.tools.push_back(endMill(d));
    // A ball nose is not an end mill and must not be picked, though its 6 mm would fit: the row
    // with only a 6.5 mm mill wants none even with this in the library.
    app.tools.push_back(newTool("Ball 6", ToolKind::ballNose, 6));
    app.toolIndex = 0;
    InlayParams p;
    p.stepWidth = row.stepWidth;
    p.surfaceGap = row.surfaceGap;
    EXPECT_EQ(pickClearanceTool(app, p), row.want);
  }
}

TEST_F(InlayCopiesTest, AutoSettingsSuggestAndRequestASearchButLeaveAnEmptyDesignAlone) {
  twoCopies();
  app.tools.push_back(endMill(6.35));
  openInlayWizard(app);
  InlayWizardState& w = wizard();
  Operation& op = actionsOf(app).operation;
  // Stored as library index + 1, as in the table above, so a value over 0 means a mill was found.
  EXPECT_EQ(op.clearanceToolIdx, pickClearanceTool(app, op.inlay));
  EXPECT_GT(op.clearanceToolIdx, 0);
  EXPECT_EQ(w.changedAt, 0);
  // With no female region nothing changes and no search is asked for.
  w.searchRequested = false;
  // No object has this id, so the female copy has no area to work from.
  w.femaleIds = {999};
  op.inlay.depth = 7.5;
  autoInlaySettings(app);
  EXPECT_FALSE(w.searchRequested);
  EXPECT_EQ(op.inlay.depth, 7.5);
}

}  // namespace
}  // namespace mirsel
