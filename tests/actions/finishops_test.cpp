// What a toolpath keeps of its operation, and one operation calculated on the calling thread.
#include <gtest/gtest.h>

#include "actions/actionhooks.h"
#include "actions/finishops.h"
#include "actions/stockbefore.h"
#include "base/jsontree.h"
#include "calc_support.h"
#include "geometry/path.h"

namespace mirsel {
namespace {

// Stamps toolpaths that the tests build by hand, then reads back the JSON and the marks written on
// them. The toolpaths are not part of the document.
class FinishOpsTest : public CalcTest {
 protected:
  // The two moves are a rapid to height 5 and a cut down to -1. Without them the toolpath is
  // empty, which is what decides the projected mark further down.
  Toolpath made(bool moves = true) {
    Toolpath tp = newToolpath("T", "Profile", newTool("Mill", ToolKind::endMill, 3));
    if (moves) {
      rapidMove(*tp, 0, 0, 5);
      feedMove(*tp, 10, 0, -1, 500);
    }
    return tp;
  }
  // Lists the names in the order the object holds them, so the tests fix the order of the members
  // as well as their presence.
  static std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
  }
};

TEST_F(FinishOpsTest, ParamsHoldKindParametersFormAndName) {
  Operation op = initOperation();
  op.name = "Outline";
  // toolIdx counts from 0, so 1 is the second tool of the library, the one with id 2.
  // clearanceToolIdx keeps 0 for "none" and counts its tools from 1.
  op.toolIdx = 1;
  op.spoilBoard = SpoilBoardMode::cut;
  std::vector<Toolpath> one{made()};
  stampOperationToolpaths(app, one, OpKindCode::profile, op);
  const Json& p = *one[0]->params;
  EXPECT_EQ(keysOf(p), (std::vector<std::string>{"op", "p", "form", "name"}));
  EXPECT_EQ(p["op"], "profile");
  EXPECT_EQ(p["name"], "Outline");
  EXPECT_EQ(jsonText(p["p"]), jsonText(profileParamsToJson(op.profile)));
  EXPECT_EQ(keysOf(p["form"]),
            (std::vector<std::string>{"toolIdx", "clearanceToolIdx", "kind", "toolId", "toolName", "clearanceToolId",
                                      "clearanceToolName", "project", "rest", "keepTabs", "rates", "ratesCustom"}));
  EXPECT_EQ(p["form"]["kind"], 21);
  EXPECT_EQ(p["form"]["toolId"], 2);
  EXPECT_EQ(p["form"]["toolName"], "V-Bit 90");
  // Without clearance tool.
  EXPECT_EQ(p["form"]["clearanceToolIdx"], 0);
  EXPECT_EQ(p["form"]["clearanceToolId"], 0);
  EXPECT_EQ(p["form"]["clearanceToolName"], "");
  EXPECT_EQ(one[0]->spoilBoard, SpoilBoardMode::cut);
  // A tool index past the library names its first tool.
  op.toolIdx = 9;
  stampOperationToolpaths(app, one, OpKindCode::profile, op);
  // Read through the toolpath again and not through p, which refers to the JSON of the first
  // stamp. Index 9 lies past the end of the library and falls back to tool 0, so no invalid entry
  // is looked up.
  EXPECT_EQ((*one[0]->params)["form"]["toolName"], "End Mill 6");
}

TEST_F(FinishOpsTest, KindsAndTheirParameterMembers) {
  struct Case {
    OpKindCode kind;
    const char* op;
    std::vector<std::string> keys;
  };
  const std::vector<std::string> withP{"op", "p", "form", "name"};
  // Engraving has a single parameter, so it writes a bare "depth" in place of the "p" object. Code
  // 53 is not an operation with parameters and leaves out both "op" and "p", while its form and
  // name are still written.
  const Case cases[] = {
      {OpKindCode::engrave, "engrave", {"op", "depth", "form", "name"}},
      {OpKindCode::laserCut, "lasercut", withP},
      {OpKindCode::rough3d, "rough3d", withP},
      {OpKindCode::photoVCarve, "photovcarve", withP},
      {OpKindCode::threadMill, "threadmill", withP},
      {OpKindCode::edgeForm, "edgeform", withP},
      {toOpKindCode(53), "", {"form", "name"}},
  };
  Operation op = initOperation();
  op.depth = 1.25;
  for (const Case& c : cases) {
    std::vector<Toolpath> one{made()};
    stampOperationToolpaths(app, one, c.kind, op);
    const Json& p = *one[0]->params;
    EXPECT_EQ(keysOf(p), c.keys) << int(c.kind);
    // An empty name marks the kind that writes no "op" member, so none is looked up for it.
    if (*c.op) {
      EXPECT_EQ(p["op"], c.op) << int(c.kind);
    }
    EXPECT_EQ(p["form"]["kind"], c.kind);
  }
  std::vector<Toolpath> engrave{made()};
  stampOperationToolpaths(app, engrave, OpKindCode::engrave, op);
  EXPECT_EQ((*engrave[0]->params)["depth"], 1.25);
}

TEST_F(FinishOpsTest, SeveralToolpathsCarryTheirIndexAndOwnCopies) {
  std::vector<Toolpath> three{made(), made(), made()};
  stampOperationToolpaths(app, three, OpKindCode::pocket, initOperation());
  // calcIndex appears when an operation gives several toolpaths; the member lists checked for a
  // single one do not have it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ((*three[size_t(i)]->params)["calcIndex"], i);
  // Both the pointers and the contents are compared. With one shared JSON, renaming one toolpath
  // would rename its siblings.
  EXPECT_NE(three[0]->params, three[1]->params);
  (*three[0]->params)["name"] = "changed";
  EXPECT_EQ((*three[1]->params)["name"], "");
}

TEST_F(FinishOpsTest, ClearanceToolsAreWrittenFromTheLibrary) {
  Operation op = initOperation();
  op.clearanceToolIdx = 1;
  // This tool must not survive the stamp: clearance index 1 is the library's first tool, and that
  // one is written in its place for the three kinds that clear with a second tool.
  op.pocket.clearanceTool = newTool("Stale", ToolKind::endMill, 1);
  for (OpKindCode kind : {OpKindCode::pocket, OpKindCode::vCarve, OpKindCode::inlay}) {
    std::vector<Toolpath> one{made()};
    stampOperationToolpaths(app, one, kind, op);
    const Json& p = *one[0]->params;
    EXPECT_EQ(p["p"]["clearanceTool"]["name"], "End Mill 6") << int(kind);
    EXPECT_EQ(p["form"]["clearanceToolId"], 1);
    EXPECT_EQ(p["form"]["clearanceToolName"], "End Mill 6");
  }
  // Without a clearance index the record's own tool is written.
  op.clearanceToolIdx = 0;
  std::vector<Toolpath> one{made()};
  stampOperationToolpaths(app, one, OpKindCode::pocket, op);
  EXPECT_EQ((*one[0]->params)["p"]["clearanceTool"]["name"], "Stale");
}

TEST_F(FinishOpsTest, ProjectedAndRestedMarks) {
  struct Case {
    const char* what;
    OpKindCode kind;
    bool project, rest, moves, laser, emptied, wasProjected;
    bool projected, rested;
  };
  // Both marks are worked out afresh at each stamp, so an earlier projected mark is cleared when
  // the operation does not ask for it. Projecting needs moves and a kind other than thread
  // milling. Rest machining counts even when it left the toolpath empty, but not with a laser
  // tool.
  const Case cases[] = {
      {"project with moves, no surface", OpKindCode::profile, true, false, true, false, false, false, true, false},
      {"project without moves", OpKindCode::profile, true, false, false, false, false, false, false, false},
      {"marked projected, operation not", OpKindCode::profile, false, false, true, false, false, true, false, false},
      {"thread mill", OpKindCode::threadMill, true, true, true, false, false, true, false, false},
      {"rest", OpKindCode::pocket, false, true, true, false, false, false, false, true},
      {"rest emptied", OpKindCode::pocket, false, true, false, false, true, false, false, true},
      {"rest laser", OpKindCode::laserCut, false, true, true, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    Operation op = initOperation();
    op.project = c.project;
    op.rest = c.rest;
    Toolpath tp = made(c.moves);
    if (c.laser) tp->tool = newTool("Laser", ToolKind::laser, 0.2);
    tp->restEmptied = c.emptied;
    tp->projected = c.wasProjected;
    // The vector in braces copies the pointer, not the toolpath, so the marks set by the call can
    // be read through tp.
    stampOperationToolpaths(app, {tp}, c.kind, op);
    EXPECT_EQ(tp->projected, c.projected) << c.what;
    EXPECT_EQ(tp->rested, c.rested) << c.what;
  }
}

// The panel is cut 9 deep in stock 18 thick. Measured from the top the lowest point is -9, and
// from the bed it is 18 - 9 = 9.
TEST_F(FinishOpsTest, AProfileWithZZeroOnTheBedIsLiftedByTheThickness) {
  DocObject r = addPathObject(*app.document, rectPath(20, 20, 100, 50), "Panel");
  Operation op = initOperation();
  op.name = "Panel outline";
  op.profile.cutDepth = 9;
  std::vector<Toolpath> onTop = calculateOperationNow(app, OpKindCode::profile, op, {r->id});
  // The zero is the one thing that changes between the two calculations, so a difference in the
  // moves can come from nothing else.
  setJobField([](Job& j) { j.zZero = ZZero::machineBed; });
  std::vector<Toolpath> onBed = calculateOperationNow(app, OpKindCode::profile, op, {r->id});
  ASSERT_EQ(onTop.size(), 1u);
  ASSERT_EQ(onBed.size(), 1u);
  const ToolpathData &a = *onTop[0], &b = *onBed[0];
  ASSERT_EQ(a.moves.size(), b.moves.size());
  ASSERT_FALSE(a.moves.empty());
  // The moves must pair up one to one: the lift is applied to the finished toolpath and may not
  // add, drop or reorder any. In x they are exactly equal, in z 18 apart.
  for (size_t i = 0; i < a.moves.size(); ++i) {
    EXPECT_EQ(b.moves[i].x, a.moves[i].x) << i;
    EXPECT_NEAR(b.moves[i].z, a.moves[i].z + 18, 1e-12) << i;
  }
  // The safe and home heights have to rise with the cuts. Left at their old values they could lie
  // inside the stock once zero is on the bed.
  EXPECT_NEAR(b.safeZ, a.safeZ + 18, 1e-12);
  EXPECT_NEAR(b.homeZ, a.homeZ + 18, 1e-12);
  EXPECT_NEAR(cutBounds(a).min.z, -9, 1e-9);
  EXPECT_NEAR(cutBounds(b).min.z, 9, 1e-9);
  EXPECT_EQ((*b.params)["name"], "Panel outline");
  EXPECT_EQ(b.sourceIds, (std::vector<int32_t>{r->id}));
  EXPECT_EQ(b.dependHash, 0);
}

}  // namespace
}  // namespace mirsel
