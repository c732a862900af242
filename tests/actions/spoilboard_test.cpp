// How far a toolpath cuts into the spoilboard, and the one question about it.
#include <gtest/gtest.h>

#include "actions/spoilboard.h"
#include "calc_support.h"

namespace mirsel {
namespace {

// Toolpaths with hand-written moves are put into the document, then either measured with
// spoilboardDepth or queued by id in spoilboardAskIds for askSpoilboardQuestion. The question
// reads the queue, drops what needs no answer, fills the app's question fields for the rest and
// leaves the queue empty. Measured depths are kept between calls, so the tests also change the
// material and the moves under a depth already measured.
class SpoilboardTest : public CalcTest {
 protected:
  // The kept depths are not tied to one app, so a depth from an earlier test could otherwise
  // answer for a new toolpath.
  SpoilboardTest() { clearSpoilboardCache(); }
  // The job's material runs from 0 down to -18.
  Toolpath withMoves(std::vector<Move> moves, const std::string& name = "Profile 1") {
    Toolpath tp = newToolpath(name, "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
    // The question looks toolpaths up by id, so each needs its own.
    tp->id = newId(*app.document);
    tp->homeZ = 20;
    tp->moves = std::move(moves);
    app.document->toolpaths.push_back(tp);
    return tp;
  }
};

TEST_F(SpoilboardTest, DepthBelowTheMaterialBottom) {
  struct Case {
    const char* what;
    std::vector<Move> moves;
    double depth;
  };
  // Only cutting moves count, but over their whole length, start included. A rapid ending at -20
  // gives 0 by itself, while a feed from there up to -17 gives 2, because it starts 2 mm below the
  // bottom at -18.
  const Case cases[] = {
      {"no moves", {}, 0},
      {"within 1e-6 of the bottom", {rapidTo(0, 0, 5), newMove(MoveKind::plunge, 0, 0, -18.0000005, 300)}, 0},
      {"a plunge from 2 mm above to 1 mm below", {rapidTo(0, 0, -16), newMove(MoveKind::plunge, 0, 0, -19, 300)}, 1},
      {"a rapid's end alone", {rapidTo(0, 0, -20), rapidTo(0, 0, 5)}, 0},
      {"a cut from where a rapid ended", {rapidTo(0, 0, -20), newMove(MoveKind::feed, 10, 0, -17, 900)}, 2},
      {"staying in the material", {rapidTo(0, 0, 5), newMove(MoveKind::feed, 10, 0, -12, 900)}, 0},
  };
  for (const Case& c : cases) {
    Toolpath tp = withMoves(c.moves);
    EXPECT_NEAR(spoilboardDepth(app, *tp), c.depth, 1e-9) << c.what;
  }
  Toolpath laser = withMoves({rapidTo(0, 0, 5), newMove(MoveKind::feed, 10, 0, -25, 900)});
  // The same move with a mill would be 7 mm too deep. A laser gives exactly 0 whatever its moves
  // say.
  laser->tool = newTool("Laser", ToolKind::laser, 0.1);
  EXPECT_EQ(spoilboardDepth(app, *laser), 0);
}

TEST_F(SpoilboardTest, AThicknessChangeIsMeasuredAgain) {
  Toolpath tp = withMoves({rapidTo(0, 0, 5), newMove(MoveKind::plunge, 0, 0, -19, 300)});
  EXPECT_NEAR(spoilboardDepth(app, *tp), 1, 1e-9);
  // The bottom drops to -18.5, so the unchanged plunge to -19 is now 0.5 mm below it.
  setJobField([](Job& j) { j.thickness = 18.5; });
  EXPECT_NEAR(spoilboardDepth(app, *tp), 0.5, 1e-9);
  // Moves rewritten in place give a new revision, which the kept depth does not answer.
  tp->moves[1].z = -21;
  markMovesChanged(*tp);
  EXPECT_NEAR(spoilboardDepth(app, *tp), 2.5, 1e-9);
}

TEST_F(SpoilboardTest, OneQuestionNamesEveryToolpathAndTheDeepestCut) {
  Toolpath a = withMoves({rapidTo(0, 0, 5), newMove(MoveKind::plunge, 0, 0, -19.5, 300)}, "Profile 1");
  Toolpath b = withMoves({rapidTo(0, 0, 5), newMove(MoveKind::plunge, 0, 0, -18.75, 300)}, "Profile 2");
  // The answer ids carry the toolpath ids in the order of the queue, so the answer can be applied
  // after the queue is emptied.
  const std::string ids = std::to_string(a->id) + "," + std::to_string(b->id);
  actionsOf(app).spoilboardAskIds = {a->id, b->id};
  askSpoilboardQuestion(app);
  EXPECT_TRUE(actionsOf(app).spoilboardAskIds.empty());
  EXPECT_TRUE(app.questionDialog.open);
  EXPECT_EQ(app.questionTitle, "Cut into the spoilboard?");
  // The depth is the largest one, 19.5 - 18 = 1.5 mm, and not the second toolpath's 0.75 mm.
  EXPECT_EQ(app.questionText,
            "2 toolpaths (Profile 1, Profile 2) cut up to 1.5 mm below the bottom of the material, into the "
            "spoilboard. Cut into the spoilboard as programmed, or stop at the material bottom? The choice is kept "
            "on the toolpath (Past the material bottom on its form) and shown in the Toolpath List.");
  EXPECT_EQ(app.questionAnswerId, "spoil-cut:" + ids);
  EXPECT_EQ(app.questionFirst, "Cut into the spoilboard");
  EXPECT_EQ(app.questionSecond, "Stop at the material bottom");
  EXPECT_EQ(app.questionNoAnswerId, "spoil-stop:" + ids);
  // One toolpath, in inches.
  app.questionDialog.open = false;
  setJobField([](Job& j) { j.units = Units::inches; });
  actionsOf(app).spoilboardAskIds = {b->id};
  askSpoilboardQuestion(app);
  // For one toolpath the text drops the count and uses the singular. 0.75 mm / 25.4 is 0.0295,
  // shown as 0.03 in.
  EXPECT_EQ(app.questionText.substr(0, 29), "Profile 2 cuts 0.03 in below ");
}

TEST_F(SpoilboardTest, GoneAndAnsweredToolpathsAreDroppedSilently) {
  Toolpath cut = withMoves({rapidTo(0, 0, 5), newMove(MoveKind::plunge, 0, 0, -19, 300)});
  cut->spoilBoard = SpoilBoardMode::cut;
  Toolpath stop = withMoves({rapidTo(0, 0, 5), newMove(MoveKind::plunge, 0, 0, -19, 300)});
  stop->spoilBoard = SpoilBoardMode::stop;
  Toolpath shallow = withMoves({rapidTo(0, 0, 5), newMove(MoveKind::plunge, 0, 0, -2, 300)});
  // Two already have a choice, 9999 belongs to no toolpath, and the last stays within the
  // material. None is left to ask about, so no dialog opens, but the queue must still be emptied.
  actionsOf(app).spoilboardAskIds = {cut->id, 9999, stop->id, shallow->id};
  askSpoilboardQuestion(app);
  EXPECT_FALSE(app.questionDialog.open);
  EXPECT_TRUE(actionsOf(app).spoilboardAskIds.empty());
}

}  // namespace
}  // namespace mirsel
