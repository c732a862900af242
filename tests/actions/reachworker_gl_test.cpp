// The reach check against the stock the earlier toolpaths leave, simulated on the GPU (llvmpipe):
// a deep pass in a slot a larger cutter widened before has nothing beside its shank.
#include <gtest/gtest.h>

#include "support/gpu/gl_context.h"
#include "actions/reachworker.h"
#include "reach_support.h"

namespace mirsel {
namespace {

class ReachGl : public ReachTest {
 protected:
  void SetUp() override { ensureGlContext(); }
};

struct WidenedCase {
  const char* what;
  bool widened;  // a 20 mm cutter cleared the slot first
  bool hits;
};

TEST_F(ReachGl, ADeepPassInAWidenedSlotHitsNothing) {
  const WidenedCase cases[] = {
      {"slot widened before", true, false},
      {"no earlier toolpath", false, true},
  };
  for (const WidenedCase& c : cases) {
    app.document->toolpaths.clear();
    if (c.widened) addCut("Clear", reachTool(20, 20, 40), 20, 120, 100, -15);
    Toolpath deep = addCut("Deep", reachTool(6, 6, 10), 30, 110, 100, -15);
    // A toolpath of another sheet does not count as earlier.
    addCut("Elsewhere", reachTool(20, 20, 40), 20, 120, 100, -15, 1);
    ActionsState& a = actionsOf(app);
    scheduleReachChecks(app);
    ASSERT_TRUE(a.pendingReach) << c.what;
    EXPECT_EQ(a.pendingReach->toolpath, deep) << c.what;
    EXPECT_EQ(bool(a.pendingReach->stockSim), c.widened) << c.what;
    answerPending();
    const size_t at = c.widened ? 1 : 0;
    EXPECT_EQ(deep->shankCheck.stamp, keyOf(at)) << c.what;
    EXPECT_EQ(deep->shankCheck.hit > 0, c.hits) << c.what;
    if (c.hits) {
      EXPECT_NEAR(deep->shankCheck.excess, 5, 0.01) << c.what;
    }
  }
}

}  // namespace
}  // namespace mirsel
