// Keeping the project in step after Undo and Redo: the selection pruned to the sheet, toolpaths
// following their sheet's stock top, and positions along a vector following its start point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/undosync.h"
#include "base/jsontree.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "support/actions/project_support.h"

namespace mirsel {
namespace {

// Checks that stored data still fits the design after something it depends on has moved. The
// position tests build JSON or form state, shift it by a distance along vector 5 and read the
// wrapped fractions back. The selection test fills one sheet and side too many and looks at what
// pruning leaves. The stock tests record the sheets' tops, change a thickness, then compare
// toolpath heights with the recorded ones. In those the old tops must be read before the change,
// because the difference between old and new is the distance moved.
class UndoSyncTest : public ActionsTest {
 protected:
  // A toolpath made from the listed vectors, its parameters given as JSON text.
  Toolpath toolpathFrom(std::vector<int32_t> sources, const std::string& params) {
    Toolpath tp = toolpathWithMoves(*app.document, "Profile", 0, 0, 3);
    tp->sourceIds = std::move(sources);
    // Each toolpath parses its own copy of the text, so two toolpaths given the same params share
    // nothing at the start.
    tp->params = std::make_shared<Json>(Json::parse(params));
    return tp;
  }
};

TEST_F(UndoSyncTest, PositionsMoveBackAlongTheVectorWhenItsStartMovesForward) {
  struct Case {
    const char* what;
    const char* element;  // one stored position of vector 5
    double x;
    double t, in, out;  // expected; NaN where the element has no such key
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  // A new position is the old one minus x, wrapped into 0..1: 0.25 - 0.5 = -0.25 becomes 0.75. A
  // range wraps its "in" and keeps its length, so "out" may pass 1: 0.1..0.3 shifted by 0.2 starts
  // at -0.1, which becomes 0.9, and ends at 0.9 + 0.2 = 1.1. Wrapping "out" by itself would give
  // 0.1 and put the end before the start.
  const Case cases[] = {
      {"forward past the start", R"({"id":5,"t":0.25})", 0.5, 0.75, none, none},
      {"backward", R"({"id":5,"t":0.75})", -0.5, 0.25, none, none},
      {"onto the start", R"({"id":5,"t":0.5})", 0.5, 0, none, none},
      {"a range over the end", R"({"id":5,"in":0.9,"out":1.0})", -0.2, none, 0.1, 0.2},
      {"a range across the start", R"({"id":5,"in":0.1,"out":0.3})", 0.2, none, 0.9, 1.1},
      {"a range without its end", R"({"id":5,"in":0.4})", 0.1, none, 0.3, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* key : {"positions", "tabPositions"}) {
      // The list sits two objects deep, so the shift has to search the tree to reach it.
      Json tree = Json::parse(std::string(R"({"form":{"p":{")") + key + R"(":[)" + c.element + "]}}}");
      shiftJsonPositions(tree, 5, c.x);
      const Json& got = tree["form"]["p"][key][0];
      if (!std::isnan(c.t)) {
        EXPECT_NEAR(got["t"].get<double>(), c.t, 1e-12);
        // The number must stay a float in the JSON, also where the result is exactly 0.
        EXPECT_TRUE(got["t"].is_number_float());
      }
      if (!std::isnan(c.in)) {
        EXPECT_NEAR(got["in"].get<double>(), c.in, 1e-12);
      }
      if (!std::isnan(c.out)) {
        EXPECT_NEAR(got["out"].get<double>(), c.out, 1e-12);
      } else {
        // An element without "out" must not gain one, neither a single position nor an open range.
        EXPECT_FALSE(got.contains("out"));
      }
    }
  }
}

TEST_F(UndoSyncTest, OnlyPositionsOfTheVectorInPositionListsMove) {
  // Vector 5 is meant only where the id is the number 5: another id, a bare number, a missing id
  // and the string "5" are all passed over without an error.
  Json tree = Json::parse(R"({
    "positions": [{"id":5,"t":0.25}, {"id":6,"t":0.25}, 3, {"t":0.25}, {"id":"5","t":0.25}],
    "deep": [{"tabPositions": [{"id":5,"t":0.5}]}],
    "other": {"positions": "not a list", "list": [{"id":5,"t":0.25}]},
    "wrapped": {"positions": [{"id":5,"t":0.25,"positions":[{"id":5,"t":0.25}]}]}
  })");
  shiftJsonPositions(tree, 5, 0.5);
  // Exact comparison works here because 0.25, 0.5 and 0.75 have exact binary forms.
  EXPECT_EQ(tree["positions"][0]["t"].get<double>(), 0.75);
  EXPECT_EQ(tree["positions"][1]["t"].get<double>(), 0.25);
  EXPECT_EQ(tree["positions"][2], 3);
  EXPECT_EQ(tree["positions"][3]["t"].get<double>(), 0.25);
  EXPECT_EQ(tree["positions"][4]["t"].get<double>(), 0.25);
  EXPECT_EQ(tree["deep"][0]["tabPositions"][0]["t"].get<double>(), 0);
  EXPECT_EQ(tree["other"]["positions"], "not a list");
  EXPECT_EQ(tree["other"]["list"][0]["t"].get<double>(), 0.25);
  // The elements of a position list are not searched further.
  EXPECT_EQ(tree["wrapped"]["positions"][0]["t"].get<double>(), 0.75);
  EXPECT_EQ(tree["wrapped"]["positions"][0]["positions"][0]["t"].get<double>(), 0.25);
}

TEST_F(UndoSyncTest, ShiftingReachesTheToolpathsMadeFromTheVectorAndTheOpenForm) {
  // The stored 1.5 lies outside 0..1 on purpose: a shift that runs turns it into 1.5 - 0.5 = 1,
  // wrapped to 0, while a skipped one leaves 1.5 as it is.
  const char* params = R"({"form":{"profile":{"tabs":{"positions":[{"id":5,"t":1.5}]}}}})";
  const Toolpath made = toolpathFrom({4, 5}, params);
  const Toolpath notMade = toolpathFrom({4}, params);
  // A second owner of the parameters, as another holder of the same pointer would be. The shift
  // has to give the toolpath a new tree instead of editing this one.
  const JsonPtr shared = made->params;
  Operation& op = actionsOf(app).operation;
  op.profile.tabs.positions = {{5, 0.25}, {6, 0.25}};
  op.laserCut.tabPositions = {{5, 0.75}};
  op.profile.lead.positions = {{5, 0.1, 0.3}, {7, 0.1, 0.3}};

  // Nothing at all below 1e-12, not even positions outside 0..1.
  shiftPathPositions(app, 5, 5e-13);
  EXPECT_EQ((*made->params)["form"]["profile"]["tabs"]["positions"][0]["t"].get<double>(), 1.5);
  EXPECT_EQ(op.profile.tabs.positions[0].t, 0.25);

  shiftPathPositions(app, 5, 0.5);
  EXPECT_DOUBLE_EQ((*made->params)["form"]["profile"]["tabs"]["positions"][0]["t"].get<double>(), 0);
  // The source list decides, not the parameters: this toolpath names vector 5 in its JSON but was
  // made from vector 4 alone.
  EXPECT_EQ((*notMade->params)["form"]["profile"]["tabs"]["positions"][0]["t"].get<double>(), 1.5);
  // Whoever shared the old parameters keeps them.
  EXPECT_EQ((*shared)["form"]["profile"]["tabs"]["positions"][0]["t"].get<double>(), 1.5);
  EXPECT_DOUBLE_EQ(op.profile.tabs.positions[0].t, 0.75);
  EXPECT_DOUBLE_EQ(op.profile.tabs.positions[1].t, 0.25);
  EXPECT_DOUBLE_EQ(op.laserCut.tabPositions[0].t, 0.25);
  // 0.1 - 0.5 = -0.4 wraps to 0.6, and the length of 0.2 puts the end at 0.8.
  EXPECT_NEAR(op.profile.lead.positions[0].in, 0.6, 1e-12);
  EXPECT_NEAR(op.profile.lead.positions[0].out, 0.8, 1e-12);
  EXPECT_EQ(op.profile.lead.positions[1].in, 0.1);
}

TEST_F(UndoSyncTest, TheSelectionIsPrunedToTheActiveSheetAndSide) {
  DocumentData& doc = *app.document;
  addSheet(doc, "Two");
  Job job = doc.job;
  job.doubleSided = true;
  setJob(doc, job);
  const DocObject here = addPathObject(doc, rectPath(0, 0, 10, 10), "here");
  const DocObject otherSheet = addPathObject(doc, rectPath(0, 0, 10, 10), "sheet 2");
  setObjectSheet(*otherSheet, 1);
  const DocObject otherSide = addPathObject(doc, rectPath(0, 0, 10, 10), "other side");
  setObjectSide(*otherSide, 1);
  for (const DocObject& o : doc.objects) o->selected = true;
  // The flags were set directly, so the selection order has to be brought into line before it is
  // read.
  syncSelectionOrder(doc);

  ActionsState& a = actionsOf(app);
  a.activeRelief = modelWithComponent(600, 400, 120, "Every sheet", 5, 1);
  const ComponentPtr everySheet = a.activeRelief->components[0];
  // Components count sheets from 1, with 0 for every sheet, while the document counts from 0.
  // Component sheet 1 is therefore document sheet 0.
  everySheet->sheet = 0;
  const ComponentPtr first = newComponent(*a.activeRelief, "First", "shape");
  first->sheet = 1;
  addComponent(*a.activeRelief, first, true);
  const ComponentPtr second = newComponent(*a.activeRelief, "Second", "shape");
  second->sheet = 2;
  addComponent(*a.activeRelief, second, true);
  // The order matters: when the active component is pruned, the last id left in this list takes
  // its place.
  a.selectedComponentIds = {second->id, everySheet->id, 999, first->id};
  a.activeComponentId = second->id;

  pruneSelectionToSheet(app);
  EXPECT_TRUE(here->selected);
  EXPECT_FALSE(otherSheet->selected);
  EXPECT_FALSE(otherSide->selected);
  EXPECT_EQ(selectedInOrder(doc), std::vector<DocObject>{here});
  // Ids of components that are not found stay.
  EXPECT_EQ(a.selectedComponentIds, (std::vector<int32_t>{everySheet->id, 999, first->id}));
  EXPECT_EQ(a.activeComponentId, first->id);

  setActiveSheet(doc, 1);
  pruneSelectionToSheet(app);
  EXPECT_EQ(a.selectedComponentIds, (std::vector<int32_t>{everySheet->id, 999}));
  // The last id left becomes active even though no component has it.
  EXPECT_EQ(a.activeComponentId, 999);

  a.activeRelief = nullptr;
  pruneSelectionToSheet(app);
  // Without a model no component id can hold, so even the unknown 999 goes.
  EXPECT_TRUE(a.selectedComponentIds.empty());
  EXPECT_EQ(a.activeComponentId, 0);
}

// Two sheets with Z zero on the machine bed: the second is 25 mm thick, the first keeps the job's.
class StockTopTest : public UndoSyncTest {
 protected:
  // With zero on the bed a sheet's top lies at its thickness, which gives tops of 18 and 25. A
  // thickness change then moves the top, and the toolpaths have to follow.
  StockTopTest() {
    DocumentData& doc = *app.document;
    Job job = doc.job;
    job.thickness = 18;
    job.zZero = ZZero::machineBed;
    setJob(doc, job);
    addSheet(doc, "Two");
    SheetStock s;
    s.thickness = 25;
    setSheetStock(doc, 1, s);
    first = toolpathWithMoves(doc, "First", 0, 0, 4);
    second = toolpathWithMoves(doc, "Second", 1, 0, 4);
    beyond = toolpathWithMoves(doc, "Beyond", 7, 0, 4);  // clamped to the last sheet
  }
  // Every height that must move with the stock: the safe and home heights first, then each move's
  // z.
  static std::vector<double> heights(const Toolpath& tp) {
    std::vector<double> z{tp->safeZ, tp->homeZ};
    for (const Move& m : tp->moves) z.push_back(m.z);
    return z;
  }
  static std::vector<double> plus(std::vector<double> z, double dz) {
    for (double& v : z) v += dz;
    return z;
  }
  Toolpath first, second, beyond;
};

TEST_F(StockTopTest, ToolpathsFollowOnlyTheirOwnSheetsTop) {
  EXPECT_EQ(sheetStockTops(app), (std::vector<double>{18, 25}));
  const auto z1 = heights(first), z2 = heights(second), z3 = heights(beyond);
  const int64_t revision = second->movesRevision;
  const std::vector<double> old = sheetStockTops(app);
  SheetStock s;
  s.thickness = 20;
  setSheetStock(*app.document, 1, s);
  actionsOf(app).vectorsChanged2D = false;
  followStockTops(app, old);
  EXPECT_EQ(heights(first), z1);
  // The top went from 25 to 20, so everything drops by 5, and so does the toolpath clamped to this
  // sheet.
  EXPECT_EQ(heights(second), plus(z2, -5));
  EXPECT_EQ(heights(beyond), plus(z3, -5));
  // The moves were edited in place, so the revision has to change for anyone comparing it to
  // notice.
  EXPECT_NE(second->movesRevision, revision);
  EXPECT_TRUE(actionsOf(app).vectorsChanged2D);
}

TEST_F(StockTopTest, NothingMovesWhenTheSheetsChangedInNumberOrATopIsNotANumber) {
  const auto z1 = heights(first), z2 = heights(second);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<double> oldTops;
  };
  // Tops are matched by index, so a different count makes the pairs meaningless: {10} against 18
  // would lift the first sheet's toolpaths by 8. A NaN difference would turn every height into
  // NaN.
  const Case cases[] = {
      {"a sheet more before", {18, 25, 30}},
      {"a sheet less before", {10}},
      {"a top that was not a number", {nan, nan}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    actionsOf(app).vectorsChanged2D = false;
    followStockTops(app, c.oldTops);
    EXPECT_EQ(heights(first), z1);
    EXPECT_EQ(heights(second), z2);
    // The 2D view is marked as changed even when no toolpath moves.
    EXPECT_TRUE(actionsOf(app).vectorsChanged2D);
  }
}

TEST_F(StockTopTest, UndoingAThicknessChangeMovesThatSheetsToolpathsBack) {
  DocumentData& doc = *app.document;
  const auto z1 = heights(first), z2 = heights(second);
  pushDocUndo(doc, "Sheet thickness");
  SheetStock s;
  s.thickness = 30;
  const std::vector<double> old = sheetStockTops(app);
  setSheetStock(doc, 1, s);
  followStockTops(app, old);
  // From 25 to 30 is +5; undo has to take exactly that off again and redo has to add it back.
  EXPECT_EQ(heights(second), plus(z2, 5));
  undoCommand(app);
  EXPECT_EQ(heights(first), z1);
  EXPECT_EQ(heights(second), z2);
  redoCommand(app);
  EXPECT_EQ(heights(second), plus(z2, 5));

  // An undo that also takes a sheet away moves nothing.
  pushDocUndo(doc, "Add sheet");
  addSheet(doc, "Three");
  s.thickness = 40;
  setSheetStock(doc, 1, s);
  const auto before = heights(second);
  undoCommand(app);
  // Sheet 1 goes from 40 back to 30 here, which alone would mean -10, but three tops before and
  // two after stop the move.
  EXPECT_EQ(heights(second), before);
}

}  // namespace
}  // namespace mirsel
