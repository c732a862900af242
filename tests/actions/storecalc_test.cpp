// A calculation's toolpaths stored in the document in place of the old ones.
#include <gtest/gtest.h>

#include "actions/stalecheck.h"
#include "actions/storecalc.h"
#include "actions/spoilboard.h"
#include "calc_support.h"
#include "toolpaths/opparams.h"

namespace mirsel {
namespace {

// Checks how the toolpaths made by a calculation take the place of the ones they were calculated
// for. Each test puts stored toolpaths in the document, makes fresh ones outside it and hands them
// over with a batch entry, through storeCalcResult or, for picking a group member,
// placeCalcToolpaths. The entry decides the path: a toolpath id means a recalculation, an edit
// group alone means an edited form, and neither means a new operation. What is then compared is
// the list order, the ids and looks carried over, the group numbers in the params, and the removed
// and spoilboard lists kept with the actions state.
class StoreTest : public CalcTest {
 protected:
  StoreTest() {
    clearSpoilboardCache();
    updateRelief(*actionsOf(app).activeRelief);
  }
  // A freshly calculated toolpath, not yet in the document; cutZ below -18 cuts the spoilboard.
  static Toolpath made(const std::string& name, double cutZ = -3) {
    // Gets no id here; storing it gives it either the id of the toolpath it replaces or a new one.
    Toolpath tp = newToolpath(name, "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
    rapidMove(*tp, 0, 0, 5);
    feedMove(*tp, 10, 0, cutZ, 1000);
    return tp;
  }
  // A stored toolpath with a look of its own.
  Toolpath stored(const std::string& name, int32_t sheet = 0, int32_t side = 0) {
    Toolpath tp = made(name);
    tp->id = newId(*app.document);
    // Own colour, hidden and disabled, so that a value carried over from the old toolpath can be
    // told from a fresh toolpath's own.
    tp->color = {0.1f, 0.2f, 0.3f};
    tp->colorSet = true;
    tp->visible = false;
    tp->enabled = false;
    tp->sheet = sheet;
    tp->side = side;
    app.document->toolpaths.push_back(tp);
    return tp;
  }
  CalcBatchEntry entry(int32_t toolpathId, int32_t editGroup = 0) {
    CalcBatchEntry e;
    e.kind = OpKindCode::profile;
    e.operation.name = "Profile 1";
    e.operation.rest = false;
    e.operation.editGroup = editGroup;
    e.toolpathId = toolpathId;
    return e;
  }
  std::vector<int32_t> listIds() { return idsOf(app.document->toolpaths); }
  // A missing key reads as 0, the same as a stored 0, so tests that need the key to be absent ask
  // contains() instead.
  static int32_t paramInt(const Toolpath& tp, const char* key) {
    return tp->params && tp->params->contains(key) ? (*tp->params)[key].get<int32_t>() : 0;
  }
};

TEST_F(StoreTest, ASingleRecalculationKeepsItsPlaceAndLook) {
  addSheet(*app.document, "Second");
  Toolpath before = stored("A"), old = stored("B", 1, 0), after = stored("C");
  Toolpath fresh = made("B");
  ASSERT_TRUE(storeCalcResult(app, entry(old->id), {fresh}));
  EXPECT_EQ(listIds(), (std::vector<int32_t>{before->id, old->id, after->id}));
  // The fresh object itself goes into the old slot. Handles to the old toolpath no longer point
  // into the document.
  EXPECT_EQ(app.document->toolpaths[1], fresh);
  EXPECT_EQ(fresh->id, old->id);
  EXPECT_EQ(fresh->color, old->color);
  EXPECT_TRUE(fresh->colorSet);
  EXPECT_FALSE(fresh->visible);
  EXPECT_FALSE(fresh->enabled);
  // The sheet comes from the replaced toolpath, which was stored on sheet 1.
  EXPECT_EQ(fresh->sheet, 1);
  EXPECT_FALSE(fresh->stale);
  // Storing also sets the fingerprint for the current inputs, so the new toolpath starts out
  // current.
  EXPECT_EQ(fresh->sourceHash, computeSourceHash(app, *fresh, 0));
  EXPECT_FALSE(fresh->params->contains("calcGroup"));
  EXPECT_TRUE(app.document->modified);
  EXPECT_TRUE(actionsOf(app).vectorsChanged2D);
}

TEST_F(StoreTest, AGroupMemberIsPickedByItsIndexElseByName) {
  struct Case {
    const char* what;
    bool withIndex;
    int32_t index;
    std::vector<std::string> madeNames;
    size_t picked;
  };
  const Case cases[] = {
      {"by calcIndex", true, 1, {"Male", "Female"}, 1},
      {"by the last of the same name", false, 0, {"Female", "Female"}, 1},
      {"an index out of range falls back to the name", true, 5, {"Female", "Male"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one document, so the list is emptied to keep the pair at positions 0 and 1.
    app.document->toolpaths.clear();
    Toolpath male = stored("Male"), female = stored("Female");
    for (const Toolpath& tp : {male, female}) (*tp->params)["calcGroup"] = male->id;
    (*female->params)["editGroup"] = 77;
    if (c.withIndex) (*female->params)["calcIndex"] = c.index;
    std::vector<Toolpath> fresh;
    for (const std::string& n : c.madeNames) fresh.push_back(made(n));
    // The group has two members and two toolpaths were made, so only the member named by the entry
    // is replaced. Index 1 of {Male, Female} picks 1; without an index the last Female of two
    // picks 1; index 5 is past the end, so the name decides and picks 0.
    ASSERT_TRUE(placeCalcToolpaths(app, entry(female->id), fresh));
    EXPECT_EQ(app.document->toolpaths[1], fresh[c.picked]);
    EXPECT_EQ(fresh[c.picked]->id, female->id);
    // The group numbers are taken from the replaced member, which keeps it tied to the one that
    // was not replaced.
    EXPECT_EQ(paramInt(fresh[c.picked], "calcGroup"), male->id);
    EXPECT_EQ(paramInt(fresh[c.picked], "editGroup"), 77);
    EXPECT_EQ(app.document->toolpaths[0], male) << "the other member is recalculated by its own entry";
  }
}

TEST_F(StoreTest, AGroupThatGrowsKeepsItsIdsByNameAndItsPlace) {
  Toolpath first = stored("First");
  Toolpath male = stored("Male"), female = stored("Female");
  for (const Toolpath& tp : {male, female}) (*tp->params)["calcGroup"] = male->id;
  Toolpath last = stored("Last");
  const size_t countBefore = app.document->toolpaths.size();
  std::vector<Toolpath> fresh = {made("Female"), made("Extra"), made("Male")};
  // Three results for a group of two cannot be matched one to one, so the whole group is replaced
  // at its place: 4 toolpaths less 2 plus 3 gives 5.
  ASSERT_TRUE(storeCalcResult(app, entry(female->id), fresh));
  EXPECT_EQ(app.document->toolpaths.size(), 5u);
  EXPECT_EQ(app.document->toolpaths[0], first);
  EXPECT_EQ(app.document->toolpaths[4], last);
  EXPECT_EQ(fresh[0]->id, female->id);
  EXPECT_EQ(fresh[2]->id, male->id);
  EXPECT_NE(fresh[1]->id, male->id);
  EXPECT_NE(fresh[1]->id, female->id);
  // Extra has no predecessor by name and gets a palette colour by the list length before storing,
  // here 4 % 8 = 4.
  EXPECT_EQ(fresh[1]->color, toolpathPalette[countBefore % 8]);
  // Kept members keep their visibility on a recalculation.
  EXPECT_FALSE(fresh[0]->visible);
  for (const Toolpath& tp : fresh) {
    // The group used to go by the id of Male. It now goes by that of Female, which the first of
    // the new results took over.
    EXPECT_EQ(paramInt(tp, "calcGroup"), female->id);
    EXPECT_EQ(paramInt(tp, "editGroup"), female->id);
  }
  // Both old ids live on in the new results, so nothing is reported as removed.
  EXPECT_TRUE(actionsOf(app).removedToolpathIds.empty());
}

TEST_F(StoreTest, AGroupThatShrinksRemovesAMemberAndDropsItsLaterResult) {
  Toolpath male = stored("Male"), female = stored("Female");
  for (const Toolpath& tp : {male, female}) (*tp->params)["calcGroup"] = male->id;
  actionsOf(app).currentToolpathId = female->id;
  Toolpath fresh = made("Male");
  // One result for a group of two: Male keeps its id by name, while Female has no counterpart and
  // goes.
  ASSERT_TRUE(storeCalcResult(app, entry(male->id), {fresh}));
  EXPECT_EQ(listIds(), (std::vector<int32_t>{male->id}));
  EXPECT_EQ(actionsOf(app).removedToolpathIds, (std::vector<int32_t>{female->id}));
  EXPECT_EQ(actionsOf(app).currentToolpathId, male->id) << "the current toolpath went, the first new one is current";
  EXPECT_FALSE(fresh->params->contains("calcGroup"));
  // The same batch's result for the removed member comes too late.
  EXPECT_FALSE(storeCalcResult(app, entry(female->id), {made("Female")}));
  EXPECT_EQ(listIds(), (std::vector<int32_t>{male->id}));
}

TEST_F(StoreTest, ANewOperationIsAppendedWithThePaletteColour) {
  // Nine toolpaths take the palette past its end, so the next colour is entry 9 % 8 = 1.
  for (int i = 0; i < 9; ++i) stored("Old");
  Toolpath fresh = made("New");
  ASSERT_TRUE(storeCalcResult(app, entry(0), {fresh}));
  EXPECT_EQ(app.document->toolpaths.back(), fresh);
  EXPECT_EQ(fresh->color, toolpathPalette[1]);
  EXPECT_FALSE(fresh->params->contains("calcGroup"));
  EXPECT_EQ(fresh->sheet, app.document->activeSheet);
  // Two toolpaths from one new operation form a group under the first one's id.
  std::vector<Toolpath> pair = {made("Male"), made("Female")};
  ASSERT_TRUE(storeCalcResult(app, entry(0), pair));
  EXPECT_EQ(paramInt(pair[0], "calcGroup"), pair[0]->id);
  EXPECT_EQ(paramInt(pair[1], "calcGroup"), pair[0]->id);
  EXPECT_EQ(paramInt(pair[1], "calcIndex"), 1);
  // Nothing made: nothing changes.
  EXPECT_FALSE(storeCalcResult(app, entry(0), {}));
  // Nine old ones, one single and one pair make 12; the empty result added none.
  EXPECT_EQ(app.document->toolpaths.size(), 12u);
}

TEST_F(StoreTest, AnEditedFormReplacesItsToolpathsWithoutTheirVisibility) {
  Toolpath a = stored("A"), owned = stored("Profile 1"), b = stored("B");
  Toolpath fresh = made("Profile 1"), extra = made("Profile 1 b");
  // The toolpath id is 0 and only the edit group names the old toolpath. The first result takes
  // over its id and place, and the extra one follows directly behind it with a new id.
  ASSERT_TRUE(storeCalcResult(app, entry(0, owned->id), {fresh, extra}));
  EXPECT_EQ(listIds(), (std::vector<int32_t>{a->id, owned->id, extra->id, b->id}));
  // The old toolpath was hidden and disabled. Unlike a recalculation, an edited form brings its
  // result back visible and enabled, though the colour is kept.
  EXPECT_TRUE(fresh->visible);
  EXPECT_TRUE(fresh->enabled);
  EXPECT_EQ(fresh->color, owned->color);
  // A form whose toolpaths are gone starts again at the end under its old id.
  app.document->toolpaths = {a, b};
  Toolpath again = made("Profile 1");
  // No toolpath carries the edit group's id any more, so there is no place to take over, but the
  // id itself is used again.
  ASSERT_TRUE(storeCalcResult(app, entry(0, owned->id), {again}));
  EXPECT_EQ(listIds(), (std::vector<int32_t>{a->id, b->id, owned->id}));
  EXPECT_EQ(paramInt(again, "editGroup"), owned->id);
}

TEST_F(StoreTest, ToolpathsIntoTheSpoilboardAreAskedAboutOnce) {
  Toolpath old = stored("Deep");
  Toolpath first = made("Deep", -20);
  ASSERT_TRUE(storeCalcResult(app, entry(old->id), {first}));
  Toolpath second = made("Deep", -21);
  // The second result goes in under the same id as the first, and that id must not be listed
  // twice.
  ASSERT_TRUE(storeCalcResult(app, entry(old->id), {second}));
  EXPECT_EQ(actionsOf(app).spoilboardAskIds, (std::vector<int32_t>{old->id}));
  // Shallow toolpaths, a chosen mode and a project's first calculation are not asked about.
  actionsOf(app).spoilboardAskIds.clear();
  CalcBatchEntry cut = entry(0);
  cut.operation.spoilBoard = SpoilBoardMode::cut;
  ASSERT_TRUE(storeCalcResult(app, cut, {made("Deep", -20)}));
  ASSERT_TRUE(storeCalcResult(app, entry(0), {made("Shallow", -2)}));
  // With this purpose set, even a cut at -20 with no mode chosen is stored without asking.
  actionsOf(app).calcPurpose = "load";
  ASSERT_TRUE(storeCalcResult(app, entry(0), {made("Deep", -20)}));
  EXPECT_TRUE(actionsOf(app).spoilboardAskIds.empty());
}

TEST_F(StoreTest, AProjectedResultKeepsTheStampItWasCalculatedWith) {
  stored("Before")->enabled = true;
  CalcBatchEntry e = entry(0);
  e.operation.rest = true;
  // An arbitrary number, so the checks below can tell the entry's own stamp from one worked out
  // anew while storing.
  e.stockStamp = 4242;
  Toolpath rested = made("Rest");
  ASSERT_TRUE(storeCalcResult(app, e, {rested}));
  ASSERT_TRUE(rested->rested);
  EXPECT_EQ(rested->stockStamp, 4242);
  // The stamp is part of a rested toolpath's fingerprint too, so both have to come from the same
  // calculation.
  EXPECT_EQ(rested->sourceHash, computeSourceHash(app, *rested, 4242));
  e.operation.rest = false;
  Toolpath plain = made("Plain");
  ASSERT_TRUE(storeCalcResult(app, e, {plain}));
  // The entry still carries 4242, but a result that does not build on the stock stores no stamp.
  EXPECT_EQ(plain->stockStamp, 0);
}

TEST_F(StoreTest, TheGroupOfAToolpath) {
  Toolpath a = stored("A"), b = stored("B"), c = stored("C"), d = stored("D");
  (*b->params)["calcGroup"] = a->id;
  (*d->params)["editGroup"] = a->id;
  // The group goes by the id of a, which has no group number itself. b belongs through calcGroup
  // and d through editGroup, and the result follows the list order.
  EXPECT_EQ(idsOf(toolpathsOfGroup(app, b->id)), (std::vector<int32_t>{a->id, b->id, d->id}));
  EXPECT_EQ(idsOf(toolpathsOfGroup(app, c->id)), (std::vector<int32_t>{c->id}));
  EXPECT_TRUE(toolpathsOfGroup(app, 9999).empty());
}

}  // namespace
}  // namespace mirsel
