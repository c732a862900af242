// "Create Toolpaths" of the Inlay Wizard: one calculation batch of two Inlay operations, the female
// first, each on its own copy, named from the wizard's name, with the male's mirror flag from the
// copies; refused while another batch runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/batches.h"
#include "actions/calcworker.h"
#include "inlay_fixture.h"
#include "panels/inlaywizard.h"
#include "toolpaths/opparams.h"

namespace mirsel {
namespace {

// Checks what createInlayToolpaths hands over for calculation, without computing a real toolpath:
// the generate hook is replaced by one that returns an empty list. Each test prepares two copies,
// opens the wizard on them, calls createInlayToolpaths and then reads either the batch or the
// status line. The destructor stops the worker before it restores the default hooks, so the hooks
// are not swapped while the worker may be calling them.
class InlayToolpathsTest : public InlayWizardFixture {
 protected:
  InlayToolpathsTest() {
    calcWorkerState().hooks.generate = [](const CalcRequest&) { return std::vector<Toolpath>{}; };
    app.tools = {vbit("V-bit 60", 60), endMill(3)};
  }
  ~InlayToolpathsTest() override {
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
  }
  // The batch sits in preparedEntries while batchPending is set and in runningEntries otherwise,
  // so a test sees the same two entries whichever of the two states it meets.
  const std::vector<CalcBatchEntry>& entries() {
    return calcBatchOf(app).batchPending ? calcBatchOf(app).preparedEntries : calcBatchOf(app).runningEntries;
  }
};

TEST_F(InlayToolpathsTest, OneBatchOfTwoFemaleFirstWithTheMirrorOfTheCopies) {
  const std::vector<Vec2> l = {{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 25}, {0, 25}};
  std::vector<Vec2> mirrored, alike;
  // Reflects the outline about x = 50, so (30, 8) becomes (70, 8). Walking the ring backwards
  // keeps its winding direction, which a reflection alone would reverse.
  for (auto it = l.rbegin(); it != l.rend(); ++it) mirrored.push_back({100 - it->x, it->y});
  for (const Vec2& p : l) alike.push_back({p.x + 60, p.y});
  struct Row {
    const char* name;
    std::vector<Vec2> maleRing;
    bool mirror;  // both operations
  };
  for (const Row& row : {Row{"male drawn mirrored", mirrored, false}, Row{"male drawn alike", alike, true}}) {
    SCOPED_TRACE(row.name);
    // The row before leaves calculating set, and with it set createInlayToolpaths would refuse
    // this row.
    stopCalcWorker();
    actionsOf(app).calculating = false;
    app.document = makeDocument();
    DocObject f = addPathObject(*app.document, pathFromPoints(l, true), "F");
    DocObject m = addPathObject(*app.document, pathFromPoints(row.maleRing, true), "M");
    f->selected = m->selected = true;
    syncSelectionOrder(*app.document);
    openInlayWizard(app);
    wizard().inlayName = "Lid";
    ASSERT_TRUE(createInlayToolpaths(app));
    ActionsState& a = actionsOf(app);
    EXPECT_TRUE(a.calculating);
    EXPECT_EQ(a.calcLabel, "inlay");
    EXPECT_TRUE(calcBatchOf(app).batchFromForm) << "the 3D view is shown when the results arrive";
    ASSERT_EQ(entries().size(), 2u);
    const CalcBatchEntry& female = entries()[0];
    const CalcBatchEntry& male = entries()[1];
    EXPECT_EQ(female.kind, OpKindCode::inlay);
    EXPECT_EQ(male.kind, OpKindCode::inlay);
    EXPECT_EQ(female.operation.inlay.kind, InlayKind::female);
    EXPECT_EQ(male.operation.inlay.kind, InlayKind::male);
    EXPECT_EQ(female.operation.name, "Lid");
    EXPECT_EQ(male.operation.name, "Lid");
    EXPECT_EQ(female.sourceIds, std::vector<int32_t>{f->id});
    EXPECT_EQ(male.sourceIds, std::vector<int32_t>{m->id});
    EXPECT_EQ(female.toolpathId, 0);
    EXPECT_EQ(male.toolpathId, 0);
    // A male already drawn mirrored is cut as it is, so the flag is false; one drawn like the
    // female needs it true.
    EXPECT_EQ(female.operation.inlay.mirror, row.mirror);
    EXPECT_EQ(male.operation.inlay.mirror, row.mirror);
    EXPECT_EQ(female.operation.toolIdx, 0);
    EXPECT_EQ(female.operation.editGroup, 0);
  }
}

TEST_F(InlayToolpathsTest, RefusedWhileABatchRunsOrWithoutCopies) {
  twoCopies();
  openInlayWizard(app);
  actionsOf(app).calculating = true;
  actionsOf(app).calcLabel = "Profile 1";
  EXPECT_FALSE(createInlayToolpaths(app));
  EXPECT_EQ(app.status.message, "Still calculating Profile 1; please wait");
  actionsOf(app).calculating = false;
  wizard().copiesMessage = "Nothing is selected.";
  // Cleared so that the last check sees only what the second call writes, which is nothing.
  app.status.message.clear();
  EXPECT_FALSE(createInlayToolpaths(app));
  EXPECT_FALSE(actionsOf(app).calculating);
  EXPECT_TRUE(app.status.message.empty());
}

}  // namespace
}  // namespace mirsel
