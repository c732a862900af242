// The calculation summary in the status line, and one operation calculated at once from the open
// form to the stored toolpaths.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "actions/calcsummary.h"
#include "actions/stockbefore.h"
#include "calc_support.h"
#include "geometry/path.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

class CalcSummaryTest : public CalcTest {
 protected:
  CalcSummaryTest() { resetCalcSeams(); }
  ~CalcSummaryTest() override { resetCalcSeams(); }

  // A toolpath that stays at home and dwells: its machining time is the dwell alone.
  Toolpath dwelling(double seconds) {
    Toolpath tp = newToolpath("Dwell", "Drill", nullptr);
    tp->id = newId(*app.document);
    Move m;
    m.kind = MoveKind::feed;
    m.x = tp->homeX;
    m.y = tp->homeY;
    m.z = tp->homeZ;
    m.dwell = seconds;
    tp->moves.push_back(m);
    return tp;
  }
  // A clock that reads the given times in turn, then stays at the last.
  void clockReads(std::vector<int64_t> times) {
    auto at = std::make_shared<size_t>(0);
    calcSeams().monotonicNanos = [times, at] {
      const size_t i = std::min(*at, times.size() - 1);
      ++*at;
      return times[i];
    };
  }
  DocObject selectedRect(double x, double y, double w, double h) {
    DocObject r = addPathObject(*app.document, rectPath(x, y, w, h), "Panel");
    r->selected = true;
    return r;
  }
};

TEST_F(CalcSummaryTest, SummaryTexts) {
  struct Case {
    std::vector<double> dwells;
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {{20, 25, 20}, 0.25, "Calculated 3 toolpath(s) in 0.25 s, machining time 1m 5s"},
      {{7}, 2, "Calculated 1 toolpath(s) in 2.00 s, machining time 7s"},
      {{3600, 1}, 0.004, "Calculated 2 toolpath(s) in 0.00 s, machining time 1h 0m 1s"},
      {{}, 12.345, "Calculated 0 toolpath(s) in 12.35 s, machining time 0s"},
  };
  for (const Case& c : cases) {
    std::vector<Toolpath> list;
    for (double d : c.dwells) list.push_back(dwelling(d));
    reportCalcSummary(app, list, c.seconds);
    EXPECT_EQ(app.status.message, c.text);
  }
}

TEST_F(CalcSummaryTest, CalculateAtOnceStoresReportsAndTimes) {
  DocObject r = selectedRect(20, 20, 100, 50);
  clockReads({1'000'000'000, 1'250'000'000});
  actionsOf(app).operation.profile.cutDepth = 6;
  ASSERT_TRUE(calculateAtOnce(app, OpKindCode::profile));
  ASSERT_EQ(app.document->toolpaths.size(), 1u);
  const Toolpath& tp = app.document->toolpaths[0];
  EXPECT_FALSE(tp->moves.empty());
  EXPECT_EQ(tp->sourceIds, (std::vector<int32_t>{r->id}));
  EXPECT_EQ(app.status.message.rfind("Calculated 1 toolpath(s) in 0.25 s, machining time ", 0), 0u) << app.status.message;
  // The form's values are remembered for its kind.
  EXPECT_TRUE(actionsOf(app).lastFormByKind[formKindIndex(FormKind::profile)].set);
}

TEST_F(CalcSummaryTest, CalculateAtOnceWithNothingToCutStoresNothing) {
  selectedRect(20, 20, 2, 2);  // narrower than the 6 mm tool
  ASSERT_FALSE(calculateAtOnce(app, OpKindCode::pocket));
  EXPECT_TRUE(app.document->toolpaths.empty());
  EXPECT_EQ(app.messageTitle, "No toolpath made");
  EXPECT_EQ(app.status.message.rfind("No toolpath made: ", 0), 0u) << app.status.message;
}

TEST_F(CalcSummaryTest, CalculateAtOnceShowsAFailure) {
  DocObject r = selectedRect(20, 20, 100, 50);
  Operation& op = actionsOf(app).operation;
  op.ratesCustom = true;
  op.rates = ToolRates{};
  op.rates.passDepth = 3;
  op.rates.feedRate = 1000;
  op.rates.plungeRate = 300;
  op.rates.stepover = 0;  // a pocket cannot clear with no stepover
  ASSERT_FALSE(calculateAtOnce(app, OpKindCode::pocket));
  EXPECT_TRUE(app.document->toolpaths.empty());
  EXPECT_EQ(app.status.message, "Toolpath failed: The tool's stepover must be a number above 0: set it in the tool's settings.");
  // The selection and the form stay as they were.
  EXPECT_TRUE(r->selected);
  EXPECT_EQ(actionsOf(app).operation.rates.stepover, 0);
}

TEST_F(CalcSummaryTest, ASelectionThatDoesNotSuitCalculatesNothing) {
  ASSERT_FALSE(calculateAtOnce(app, OpKindCode::laserPicture));
  EXPECT_TRUE(app.document->toolpaths.empty());
  EXPECT_FALSE(actionsOf(app).lastFormByKind[formKindIndex(FormKind::laserPicture)].set);
}

}  // namespace
}  // namespace mirsel
