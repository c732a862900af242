// Switching the edited side of a double-sided job: the side's own model, the twins of the selected
// components selected on the new side, and what the switch forgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/sideswitch.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "support/actions/model_support.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// Top: blocks of parts 1, 2 and 3 and a group of parts 4 and 5. Bottom: twins of parts 2, 1, 4 and
// 5 (in that depth-first order), and a block of part 9 that has no twin on the top.
class SideSwitchTest : public ModelActionsTest {
 protected:
  SideSwitchTest() {
    top1 = addBlock(*top, 10, 10, 8, 8, 1.0f, 1);
    top2 = addBlock(*top, 30, 10, 8, 8, 1.0f, 2);
    top3 = addBlock(*top, 50, 10, 8, 8, 1.0f, 3);
    top4 = addBlock(*top, 70, 10, 8, 8, 1.0f, 4);
    top5 = addBlock(*top, 90, 10, 8, 8, 1.0f, 5);
    topGroup = groupOf(*top, top4, top5);
    bottom2 = addBlock(*bottom, 30, 40, 8, 8, 1.0f, 2);
    bottom1 = addBlock(*bottom, 10, 40, 8, 8, 1.0f, 1);
    bottom4 = addBlock(*bottom, 70, 40, 8, 8, 1.0f, 4);
    bottom5 = addBlock(*bottom, 90, 40, 8, 8, 1.0f, 5);
    bottom9 = addBlock(*bottom, 110, 40, 8, 8, 1.0f, 9);
    vector = addPathObject(*app.document, rectPath(5, 5, 10, 10), "Square");
  }

  void select(std::vector<int32_t> ids) {
    ActionsState& a = actionsOf(app);
    a.selectedComponentIds = ids;
    a.activeComponentId = ids.empty() ? 0 : ids.back();
  }

  ComponentPtr top1, top2, top3, top4, top5, topGroup, bottom1, bottom2, bottom4, bottom5, bottom9;
  DocObject vector;
};

TEST_F(SideSwitchTest, TheSelectionFollowsThePartsAcross) {
  struct Case {
    const char* what;
    std::vector<int32_t> topSelection;
    std::vector<int32_t> bottomSelection;  // in depth-first order; the last one active
  };
  const Case cases[] = {
      {"two components with twins", {top1->id, top2->id}, {bottom2->id, bottom1->id}},
      {"picking order does not matter", {top2->id, top1->id}, {bottom2->id, bottom1->id}},
      {"a component without a twin leaves nothing", {top3->id}, {}},
      {"a group brings its children's twins", {topGroup->id}, {bottom4->id, bottom5->id}},
      {"nothing selected", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.document->activeSide = 0;
    actionsOf(app).activeRelief = top;
    select(c.topSelection);
    vector->selected = true;
    actionsOf(app).currentToolpathId = 42;
    switchSide(app, 1);
    const ActionsState& a = actionsOf(app);
    EXPECT_EQ(app.document->activeSide, 1);
    EXPECT_EQ(a.activeRelief, bottom);
    EXPECT_EQ(a.selectedComponentIds, c.bottomSelection);
    EXPECT_EQ(a.activeComponentId, c.bottomSelection.empty() ? 0 : c.bottomSelection.back());
    EXPECT_FALSE(anySelected(*app.document));
    EXPECT_EQ(a.currentToolpathId, 0);
    EXPECT_EQ(app.status.message, "Editing the bottom side");
  }
}

TEST_F(SideSwitchTest, SideValuesAreClampedAndTheActiveSideDoesNothing) {
  struct Case {
    int32_t from;
    int32_t asked;
    int32_t after;
    const char* status;  // empty: nothing said
  };
  const Case cases[] = {
      {0, 0, 0, ""}, {1, 1, 1, ""}, {0, 5, 1, "Editing the bottom side"}, {1, -2, 0, "Editing the top side"},
      {0, -2, 0, ""}, {1, 5, 1, ""}, {1, 0, 0, "Editing the top side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " asked " + std::to_string(c.asked));
    app.document->activeSide = c.from;
    actionsOf(app).activeRelief = c.from == 0 ? top : bottom;
    app.status.message.clear();
    select({c.from == 0 ? top1->id : bottom1->id});
    vector->selected = true;
    std::vector<FormKind> endedPreviews;
    actionHooks(app).endFormPreview = [&](AppContext&, FormKind kind) { endedPreviews.push_back(kind); };
    switchSide(app, c.asked);
    EXPECT_EQ(app.document->activeSide, c.after);
    EXPECT_EQ(actionsOf(app).activeRelief, c.after == 0 ? top : bottom);
    EXPECT_EQ(app.status.message, c.status);
    const bool switched = c.from != c.after;
    // Staying put keeps the selection and the previews as they were.
    EXPECT_EQ(vector->selected, !switched);
    EXPECT_EQ(actionsOf(app).selectedComponentIds.size(), 1u);
    const std::vector<FormKind> previews = {FormKind::smoothComponents, FormKind::reduceHeight, FormKind::tiltFade};
    EXPECT_EQ(endedPreviews, switched ? previews : std::vector<FormKind>());
  }
}

TEST_F(SideSwitchTest, ThereAndBackKeepsEachSidesModel) {
  select({top1->id, top2->id});
  switchSide(app, 1);
  EXPECT_EQ(actionsOf(app).activeRelief, bottom);
  EXPECT_EQ(actionsOf(app).selectedComponentIds, (std::vector<int32_t>{bottom2->id, bottom1->id}));
  // On the bottom, a component whose twin is in a group on the top.
  select({bottom4->id, bottom9->id});
  switchSide(app, 0);
  const ActionsState& a = actionsOf(app);
  EXPECT_EQ(a.activeRelief, top);
  EXPECT_EQ(a.sideReliefs[0], top);
  EXPECT_EQ(a.sideReliefs[1], bottom);
  EXPECT_EQ(a.selectedComponentIds, std::vector<int32_t>{top4->id});
  EXPECT_EQ(a.activeComponentId, top4->id);
  // Both models still hold every component they had.
  EXPECT_EQ(allComponents(*top).size(), 6u);
  EXPECT_EQ(allComponents(*bottom).size(), 5u);
  EXPECT_TRUE(top->dirty);
  EXPECT_TRUE(a.modelChanged);
  EXPECT_TRUE(a.vectorsChanged2D);
}

}  // namespace
}  // namespace mirsel
