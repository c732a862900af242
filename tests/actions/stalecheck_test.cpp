// When a stored toolpath counts as out of date: its input fingerprint against the stored one, the
// marks spreading along the toolpaths that build on each other, and the notes for empty results.
#include <gtest/gtest.h>

#include <functional>

#include "actions/calcrequest.h"
#include "actions/hashing.h"
#include "actions/stalecheck.h"
#include "calc_support.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "relief/relief.h"
#include "relief/transform.h"

namespace mirsel {
namespace {

// Pins down when markStaleToolpaths flags a stored toolpath as out of date. The usual path is to
// build a small project, run the check once so that unknown fingerprints (0) are adopted, change
// something and run it again, comparing the stale flags in list order. Other tests call
// computeSourceHash and reliefHash directly, to see which inputs reach a fingerprint and when a
// cached value answers. The fixture's helpers write straight into app.document, so the order of
// add() calls is the order in which rested and projected toolpaths build on each other. The last
// tests cover splitting a batch by dependency and the notes for operations that cut nothing.
class StaleTest : public CalcTest {
 protected:
  // The hash cache is emptied before the relief is updated, so a model hash kept from an earlier
  // test cannot answer in this one.
  StaleTest() {
    clearReliefHashCache();
    updateRelief(*actionsOf(app).activeRelief);
  }
  // Leaves sourceHash unset, so the first check adopts a fingerprint for the new toolpath. The
  // returned handle is the same object as the list entry, which is why tests can set rested or
  // read stale through it.
  Toolpath add(const std::string& opKind, std::vector<int32_t> sources, int32_t sheet = 0, int32_t side = 0) {
    Toolpath tp = newToolpath(opKind + " 1", opKind, newTool("End Mill 6", ToolKind::endMill, 6));
    tp->id = newId(*app.document);
    tp->sourceIds = std::move(sources);
    tp->sheet = sheet;
    tp->side = side;
    rapidMove(*tp, 0, 0, 5);
    feedMove(*tp, 10, 0, -1, 1000);
    app.document->toolpaths.push_back(tp);
    return tp;
  }
  DocObject rect(double x, double y) { return addPathObject(*app.document, rectPath(x, y, 20, 20), "R"); }
  // The area lies at y 100, the same y that moveFirst writes, so moving it changes nothing but its
  // x.
  DocObject avoidArea(double x) {
    DocObject o = rect(x, 100);
    o->avoid = true;
    o->clearance = 2;
    return o;
  }
  // An empty project as the fixture starts with.
  void freshProject() {
    app.document = makeDocument();
    setJobField([](Job& j) {
      j.width = 300;
      j.height = 200;
      j.thickness = 18;
    });
    // The old reliefs are dropped before the sync so that the new project gets its own.
    // updateRelief dereferences activeRelief and therefore has to come after syncReliefToStock.
    actionsOf(app).activeRelief = nullptr;
    actionsOf(app).sideReliefs = {};
    syncReliefToStock(app);
    updateRelief(*actionsOf(app).activeRelief);
    clearReliefHashCache();
  }
  // One flag per toolpath in list order. Comparing whole vectors also fails when the number of
  // toolpaths is not the expected one.
  std::vector<bool> staleMarks() {
    std::vector<bool> out;
    for (const Toolpath& tp : app.document->toolpaths) out.push_back(tp->stale);
    return out;
  }
};

// Each case builds a little project, runs the check (everything current), changes one thing and
// runs it again.
struct StaleCase {
  const char* what;
  std::function<void()> build;
  // Runs after the first check, so the fingerprints it works against are already stored.
  std::function<void()> change;
  std::vector<bool> stale;
};

TEST_F(StaleTest, MarksFollowTheInputsTheCalculationReads) {
  const auto param = [this](size_t i, const char* key, Json value) {
    (*app.document->toolpaths[i]->params)[key] = std::move(value);
  };
  // Width and thickness belong to the document and not to the single tab, so the case with a tab
  // on another sheet changes them too and still expects no mark.
  const auto addTab = [this](double x, int32_t sheet) {
    ModelTab tab;
    tab.x = x;
    tab.y = 50;
    tab.dx = 1;
    tab.sheet = sheet;
    app.document->modelTabs.width = 8;
    app.document->modelTabs.thickness = 3;
    app.document->modelTabs.items.push_back(tab);
  };
  // Moves objects[0], so a case that uses it has to add its avoid area before any other object.
  const auto moveFirst = [this](double x) { app.document->objects[0]->path = rectPath(x, 100, 20, 20); };
  // The lambdas look up app.document when they are called, so they act on the project that
  // freshProject made for their case and not on the one present when the table is built.
  const std::vector<StaleCase> cases = {
      {"needsCalc true asks for a recalculation", [&] { add("Profile", {rect(0, 0)->id}); },
       [&] { param(0, "needsCalc", true); }, {true}},
      {"needsCalc false leaves it current", [&] { add("Profile", {rect(0, 0)->id}); },
       [&] { param(0, "needsCalc", false); }, {false}},
      {"needsCalc that is no flag counts as missing",
       [&] { add("Profile", {rect(0, 0)->id}); },
       [&] { param(0, "needsCalc", "yes"); }, {false}},
      {"a deleted source", [&] { add("Profile", {rect(0, 0)->id}); },
       [&] { deleteObject((*app.document), (*app.document).toolpaths[0]->sourceIds[0]); }, {true}},
      {"an avoid area moved from x 10 to 20 on the sheet",
       [&] {
         // The avoid area is added with sheet 0 active. Both toolpaths of that sheet go stale,
         // even the V-Carve without sources, while the Profile on sheet 1 stays current.
         addSheet((*app.document), "Second");
         setActiveSheet((*app.document), 0);
         avoidArea(10);
         add("Profile", {rect(0, 0)->id});
         add("V-Carve", {});
         add("Profile", {}, 1);
       },
       [&] { moveFirst(20); }, {true, true, false}},
      {"an avoid area inside a group",
       [&] {
         // The avoid flag sits on the child and not on the group, so the check has to look inside
         // groups to notice the move from x 10 to 20.
         DocObject a = avoidArea(10);
         groupObjects((*app.document), {a, rect(200, 0)});
         add("Pocket", {});
       },
       [&] { (*app.document).objects[0]->children[0]->path = rectPath(20, 100, 20, 20); }, {true}},
      {"an avoid area of the other side of a two-sided job",
       [&] {
         // With two sides in play, an avoid area of side 0 reaches the toolpath of side 0 and
         // leaves the one of side 1 current.
         setJobField([](Job& j) { j.doubleSided = true; });
         avoidArea(10)->side = 0;
         add("Profile", {}, 0, 0);
         add("Profile", {}, 0, 1);
       },
       [&] { moveFirst(20); }, {true, false}},
      {"an avoid area's clearance", [&] { avoidArea(10);
         // The shape stays where it is and only the clearance goes from 2 to 3, which shows that
         // the clearance is part of the fingerprint.
         add("Drill", {}); },
       [&] { (*app.document).objects[0]->clearance = 3; }, {true}},
      {"moving an object that is no source",
       [&] {
         // This rectangle is added first and so is objects[0], the one that moves. The Profile's
         // source is the second object and stays put.
         rect(50, 50);
         add("Profile", {rect(0, 0)->id});
       },
       [&] { (*app.document).objects[0]->path = rectPath(60, 50, 20, 20); }, {false}},
      {"moving a source", [&] { add("Profile", {rect(0, 0)->id}); },
       [&] { (*app.document).objects[0]->path = rectPath(5, 0, 20, 20); }, {true}},
      {"a model tab reaches the kinds that keep tabs, unless the form leaves them out",
       [&] {
         for (const char* k : {"Profile", "Pocket", "3D Roughing", "3D Finishing", "V-Carve", "Profile"})
           add(k, {});
         // Index 5 is the second Profile. It differs from the one at index 0 by this form entry
         // alone, so the tab marks the first and not the last.
         param(5, "form", Json::object({{"keepTabs", false}}));
       },
       [&] { addTab(100, 0); }, {true, true, true, true, false, false}},
      {"a model tab on another sheet",
       [&] {
         addSheet((*app.document), "Second");
         setActiveSheet((*app.document), 0);
         add("Profile", {});
       },
       [&] { addTab(100, 1); }, {false}},
      {"the job's size and thickness do not reach 2D kinds",
       [&] { add("Profile", {rect(0, 0)->id}); },
       [&] {
         // Thickness goes from 18 to 12 and width from 300 to 400, and the Profile still counts as
         // current.
         setJobField([](Job& j) {
           j.thickness = 12;
           j.width = 400;
         });
       },
       {false}},
      {"a rested chain A, B, C spreads; a toolpath that is neither stays",
       [&] {
         // Only the Profile has a source, so the marks on the two Pockets can come from nothing
         // but the toolpath before them: the rested one takes it from the Profile, the projected
         // one from the rested one. The Drill is neither and ends the chain.
         add("Profile", {rect(0, 0)->id});
         add("Pocket", {})->rested = true;
         add("Pocket", {})->projected = true;
         add("Drill", {});
       },
       [&] { (*app.document).objects[0]->path = rectPath(5, 0, 20, 20); }, {true, true, true, false}},
      {"the chain does not run backwards",
       [&] {
         // Here the changed source belongs to the second toolpath. The first comes earlier in the
         // list and does not depend on it.
         add("Profile", {});
         add("Pocket", {rect(0, 0)->id})->rested = true;
       },
       [&] { (*app.document).objects[0]->path = rectPath(5, 0, 20, 20); }, {false, true}},
  };
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    freshProject();
    c.build();
    // Adopts the fingerprints of the unchanged project. Without this run the one after the change
    // would adopt the changed inputs and mark nothing.
    markStaleToolpaths(app);
    for (const Toolpath& tp : app.document->toolpaths) {
      EXPECT_FALSE(tp->stale);
      // 0 stands for an unknown fingerprint, so any other value shows that one was adopted.
      EXPECT_NE(tp->sourceHash, 0);
    }
    c.change();
    markStaleToolpaths(app);
    EXPECT_EQ(staleMarks(), c.stale);
  }
}

TEST_F(StaleTest, AnUnknownFingerprintIsAdoptedAndAKnownOneKept) {
  DocObject r = rect(0, 0);
  Toolpath tp = add("Profile", {r->id});
  markStaleToolpaths(app);
  const int32_t adopted = tp->sourceHash;
  // The last argument is the stock stamp, 0 here because the toolpath is not rested.
  EXPECT_EQ(adopted, computeSourceHash(app, *tp, 0));
  EXPECT_FALSE(tp->stale);
  // A different stored fingerprint says the inputs changed since the calculation.
  tp->sourceHash = adopted + 1;
  markStaleToolpaths(app);
  EXPECT_TRUE(tp->stale);
  // The check leaves a known fingerprint alone. If it wrote the current one instead, the next run
  // would find a match and the mark would be lost.
  EXPECT_EQ(tp->sourceHash, adopted + 1);
}

TEST_F(StaleTest, SavedFingerprintsKeepTheirMarksOnlyWithTheirMake) {
  DocObject r = rect(0, 0);
  Toolpath a = add("Profile", {r->id}), b = add("Pocket", {r->id});
  markStaleToolpaths(app);
  // b was calculated for other inputs than the current ones.
  b->sourceHash += 1;
  // The second run is needed because the first one adopted matching fingerprints. Only now does b
  // carry a mark worth saving.
  markStaleToolpaths(app);
  ASSERT_TRUE(b->stale);
  const Json saved = documentToJson(*app.document);
  EXPECT_EQ(saved["toolpaths"][0]["sourceHashVersion"], 2);
  struct Case {
    const char* what;
    std::function<void(Json&)> edit;
    std::vector<int32_t> hashes;
    std::vector<bool> stale;
  };
  // The expected hashes are read from a and b here, before the loop replaces app.document with
  // loaded copies.
  const Case cases[] = {
      {"with the marker", [](Json&) {}, {a->sourceHash, b->sourceHash}, {false, true}},
      {"without the marker, as older projects were written",
       [](Json& j) {
         // Dropping the version makes both fingerprints load as 0. The next check then adopts the
         // current inputs, so b loses its mark although it was stale when saved.
         for (Json& t : j["toolpaths"]) t.erase("sourceHashVersion");
       },
       {0, 0}, {false, false}},
      {"with a marker of another make", [](Json& j) { j["toolpaths"][1]["sourceHashVersion"] = 1; },
       {a->sourceHash, 0}, {false, false}},
      {"without any fingerprint",
       [](Json& j) {
         for (Json& t : j["toolpaths"]) t.erase("sourceHash");
       },
       {0, 0}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits its own copy, so one case's erased keys do not carry over into the next.
    Json j = saved;
    c.edit(j);
    app.document = documentFromJson(j);
    // Collected before the check runs, since the check replaces a 0 with an adopted fingerprint.
    std::vector<int32_t> hashes;
    for (const Toolpath& tp : app.document->toolpaths) hashes.push_back(tp->sourceHash);
    EXPECT_EQ(hashes, c.hashes);
    markStaleToolpaths(app);
    EXPECT_EQ(staleMarks(), c.stale);
    // An unknown fingerprint was adopted.
    for (size_t i = 0; i < c.hashes.size(); ++i) {
      const ToolpathData& tp = *app.document->toolpaths[i];
      // A fingerprint that was loaded must come through the check unchanged; one loaded as 0 must
      // now equal the value computed from the current inputs.
      EXPECT_EQ(tp.sourceHash, c.hashes[i] ? c.hashes[i] : computeSourceHash(app, tp, 0));
    }
  }
}

TEST_F(StaleTest, ADeletedSourceRestoredWithItsIdAndShapeIsCurrentAgain) {
  DocObject r = rect(0, 0);
  Toolpath tp = add("Profile", {r->id});
  markStaleToolpaths(app);
  // Cloned before the deletion. The copy has to carry the same id, because the toolpath's
  // sourceIds still name the old one.
  DocObject kept = cloneObject(*r);
  deleteObject(*app.document, r->id);
  markStaleToolpaths(app);
  EXPECT_TRUE(tp->stale);
  app.document->objects.push_back(kept);
  // The stale run kept the stored fingerprint, so once the same id and shape are back the computed
  // value matches it again and the mark clears.
  markStaleToolpaths(app);
  EXPECT_FALSE(tp->stale);
}

TEST_F(StaleTest, NegativeZeroHashesAsZero) {
  DocObject r = addPathObject(*app.document, rectPath(0, 0, 10, 10), "R");
  Toolpath tp = add("Profile", {r->id});
  const int32_t plain = computeSourceHash(app, *tp, 0);
  for (PathVertex& v : r->path.verts) {
    // Both zeros compare equal, so this test finds the plain 0 and swaps in the other one. They
    // differ in the sign bit, so hashing the raw bits would give two fingerprints for the same
    // shape.
    if (v.p.x == 0) v.p.x = -0.0;
    if (v.p.y == 0) v.p.y = -0.0;
  }
  EXPECT_EQ(computeSourceHash(app, *tp, 0), plain);
}

// The inverses of the mixing steps, to build inputs whose fingerprint would finish as 0.
uint32_t inverseOdd(uint32_t a) {
  // Newton's iteration for the inverse modulo 2 to the 32nd, which exists for odd numbers only. An
  // odd a is its own inverse in the lowest 3 bits, and each round doubles the correct bits: 3, 6,
  // 12, 24, 48.
  uint32_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}
uint32_t undoXorShift(uint32_t y, int s) {
  uint32_t x = y;
  // The top s bits of y already equal those of x, and each round makes s more correct. For s = 11
  // that is 11, 22, 33, so the 3 rounds run here cover all 32 bits.
  for (int i = 0; i < 32 / s + 1; ++i) x = y ^ (x >> s);
  return x;
}

TEST_F(StaleTest, AFingerprintThatFinishesAsZeroIsOne) {
  // finishHash: h *= 9; h ^= h >> 11; h *= 32769. Undo it from 0.
  uint32_t beforeFinish = undoXorShift(0u * inverseOdd(32769), 11) * inverseOdd(9);
  ASSERT_EQ(finishHash(beforeFinish), 0u);
  // The last value mixed in is a missing source's id: mixHash is h += v; h *= 1025; h ^= h >> 6.
  const uint32_t prefix = mixHash(hashText("Profile"), hashText("missing"));
  // Undoes the last mixing step and subtracts what was mixed in before it. As beforeFinish works
  // out to 0, id is simply the negated prefix: adding it wraps the sum to 0, and multiplying and
  // shifting keep it there.
  const uint32_t id = undoXorShift(beforeFinish, 6) * inverseOdd(1025) - prefix;
  ASSERT_EQ(mixHash(prefix, id), beforeFinish);
  Toolpath tp = add("Profile", {static_cast<int32_t>(id)});
  // The mixing ends at 0, but 0 already means an unknown fingerprint and would be adopted anew at
  // a check, so 1 is returned instead.
  EXPECT_EQ(computeSourceHash(app, *tp, 0), 1);
}

TEST_F(StaleTest, ADirtyModelFreezesEveryMark) {
  Toolpath flat = add("Profile", {rect(0, 0)->id});
  Toolpath carve = add("3D Finishing", {});
  markStaleToolpaths(app);
  EXPECT_FALSE(flat->stale);
  EXPECT_FALSE(carve->stale);
  (*flat->params)["needsCalc"] = true;
  // Set by hand, without an updateRelief to follow. The needsCalc flag set just before would
  // normally mark the Profile, which shows that the dirty model holds back even toolpaths that do
  // not read it.
  actionsOf(app).activeRelief->dirty = true;
  markStaleToolpaths(app);
  EXPECT_FALSE(flat->stale);
  // Without a 3D toolpath the check goes on.
  app.document->toolpaths.pop_back();
  // The 3D Finishing toolpath was last in the list and is gone. The model is still dirty and
  // needsCalc still set, so the mark appears now.
  markStaleToolpaths(app);
  EXPECT_TRUE(flat->stale);
}

TEST_F(StaleTest, TheModelReachesOnly3dToolpathsOfTheActiveSheet) {
  addSheet(*app.document, "Second");
  setActiveSheet(*app.document, 0);
  // One 3D toolpath on the active sheet, one on the other sheet, and a 2D one on the active sheet,
  // so each can be told apart after the model changes.
  Toolpath here = add("3D Roughing", {}), there = add("3D Roughing", {}, 1), flat = add("Profile", {});
  markStaleToolpaths(app);
  EXPECT_EQ(there->sourceHash, 0) << "the other sheet's model is not at hand";
  ReliefPtr relief = actionsOf(app).activeRelief;
  ComponentPtr c = newComponent(*relief, "Bump", "shape");
  c->field = newHeightGrid(4, 4, 0, 0, relief->cell, 2.0f);
  addComponent(*relief, c, false);
  // Brings the added component into the composite, which is what the model hash is computed from.
  updateRelief(*relief);
  markStaleToolpaths(app);
  EXPECT_TRUE(here->stale);
  // Its fingerprint is still unknown, so there is nothing the changed model could contradict.
  EXPECT_FALSE(there->stale);
  EXPECT_FALSE(flat->stale);
}

// A new origin moves the models of both sides before the new job is set, and the fingerprints
// stored then must hold once it is. Reading the model tabs' base depth used to fit the models back
// to the old job's stock, so every up-to-date 3D toolpath of a double-sided job with model tabs
// came out of date.
TEST_F(StaleTest, TheFingerprintReadsTheModelsWhereTheyLie) {
  setJobField([](Job& j) { j.doubleSided = true; });
  syncReliefToStock(app);
  const ReliefPtr top = actionsOf(app).activeRelief, bottom = reliefOfSide(app, 1);
  ComponentPtr bump = newComponent(*top, "Bump", "shape");
  bump->field = newHeightGrid(6, 6, 0, 0, top->cell, 3.0f);
  bump->cellX = bump->cellY = 10;
  addComponent(*top, bump, false);
  updateRelief(*top);
  ModelTab tab;
  tab.x = 40;
  tab.y = 20;
  tab.dx = 1;
  // A tab has to be present, because it is the tab's base depth that makes the fingerprint look at
  // the models.
  app.document->modelTabs.items = {tab};
  const std::vector<Toolpath> list = {add("3D Finishing", {}), add("3D Roughing", {}, 0, 1)};

  Job centred = app.document->job;
  centred.origin = Origin::center;
  const Bounds from = stockRect(app.document->job), to = stockRect(centred);
  const double dx = to.minX - from.minX, dy = to.minY - from.minY;
  // If the stock did not move, the fingerprints would agree whatever the code did, and the test
  // would show nothing.
  ASSERT_NE(dx, 0);
  // The document still holds the old job here, so for the moment the models and the job's stock
  // disagree on purpose.
  for (const ReliefPtr& r : {top, bottom}) translateRelief(*r, dx, dy);
  std::vector<int32_t> stored;
  for (const Toolpath& tp : list) stored.push_back(computeSourceHash(app, *tp, 0));
  // Computing the fingerprints must not have pulled the models back to the old stock, so both
  // still lie at the shifted corner.
  EXPECT_EQ(top->ox, from.minX + dx);
  EXPECT_EQ(bottom->oy, from.minY + dy);

  setJob(*app.document, centred);
  syncReliefToStock(app);
  // The job now agrees with where the models already lie, so the sync must leave nothing changed
  // that a fingerprint reads.
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(computeSourceHash(app, *list[i], 0), stored[i]) << list[i]->opKind;
}

TEST_F(StaleTest, TheModelHashIsKeptPerReliefAndVersion) {
  ReliefPtr a = actionsOf(app).activeRelief;
  updateRelief(*a);
  const int32_t h = reliefHash(a);
  // The cached value answers while the version stands, even for changed heights...
  a->composite->data[0] += 1;
  // The composite was changed without a new revision, so the old hash is expected. Code that edits
  // heights in place has to raise the revision for the change to be seen.
  EXPECT_EQ(reliefHash(a), h);
  // ...and a new version is hashed again.
  ++a->revision;
  EXPECT_NE(reliefHash(a), h);
  std::string bytes(reinterpret_cast<const char*>(a->composite->data.data()), a->composite->data.size() * 4);
  // The hash is that of the raw height bytes, 4 per value, with neither the revision nor the
  // position mixed in.
  EXPECT_EQ(reliefHash(a), static_cast<int32_t>(hashBytes(bytes)));
  EXPECT_EQ(reliefHash(std::make_shared<Relief>()), 0);
}

TEST_F(StaleTest, SplitByDependencyHoldsBackWhatBuildsOnAnotherMember) {
  Toolpath first = add("Pocket", {});
  Toolpath rested = add("Pocket", {});
  rested->rested = true;
  Toolpath plain = add("Profile", {});
  // The rested Pocket builds on the first one, which is in the same batch and not yet
  // recalculated, so it waits. The Profile comes later in the list but builds on nothing and is
  // ready.
  DependencySplit both = splitByDependency(app, {first, rested, plain});
  EXPECT_EQ(idsOf(both.ready), (std::vector<int32_t>{first->id, plain->id}));
  EXPECT_EQ(both.waiting, (std::vector<int32_t>{rested->id}));
  // The first Pocket is still in the document but not in this batch, so there is no pending result
  // to wait for.
  DependencySplit alone = splitByDependency(app, {rested});
  EXPECT_EQ(idsOf(alone.ready), (std::vector<int32_t>{rested->id}));
  EXPECT_TRUE(alone.waiting.empty());
}

TEST_F(StaleTest, NothingToCutNotes) {
  Operation a = initOperation(), b = initOperation();
  a.name = "Profile 1";
  b.name = "Pocket 2";
  // Both operations share a tool, so the notes should name End Mill 6 once, even in the case where
  // the V-Carve stands between them.
  a.toolIdx = b.toolIdx = 0;
  Operation v = initOperation();
  v.name = "V-Carve 3";
  v.toolIdx = 1;
  struct Case {
    std::vector<Operation> ops;
    // True when earlier toolpaths stay in place. It switches the status and the text, while the
    // title stays the same.
    bool kept;
    std::string status, text;
  };
  const std::string sentence = "may be too big to fit the shapes or the model, or the depths may leave nothing to cut. ";
  const Case cases[] = {
      {{a}, false, "No toolpath made: Profile 1 has nothing to cut",
       "There is nothing to cut, so no toolpath was made. The tool (End Mill 6) " + sentence +
           "Pick a smaller tool or change the settings, then calculate again."},
      {{a, b}, true, "Not recalculated: Profile 1, Pocket 2 has nothing to cut",
       "There is nothing to cut in Profile 1, Pocket 2, so they were not recalculated and keep their earlier "
       "cuts. The tool (End Mill 6) " +
           sentence + "Edit the toolpath to pick a smaller tool or change the settings, then calculate again."},
      {{a, v, b}, true, "Not recalculated: Profile 1, V-Carve 3, Pocket 2 has nothing to cut",
       "There is nothing to cut in Profile 1, V-Carve 3, Pocket 2, so they were not recalculated and keep "
       "their earlier cuts. The tool (End Mill 6, V-Bit 90) " +
           sentence + "Edit the toolpath to pick a smaller tool or change the settings, then calculate again."},
      {{v}, true, "Not recalculated: V-Carve 3 has nothing to cut",
       "There is nothing to cut in V-Carve 3, so it was not recalculated and keeps its earlier cuts. The tool "
       "(V-Bit 90) " +
           sentence + "Edit the toolpath to pick a smaller tool or change the settings, then calculate again."},
  };
  for (const Case& c : cases) {
    reportNothingToCut(app, c.ops, c.kept);
    EXPECT_EQ(app.status.message, c.status);
    EXPECT_EQ(app.messageTitle, "No toolpath made");
    EXPECT_EQ(app.messageText, c.text);
  }
  // A marker text, to show that an empty list leaves the status line untouched.
  app.status.message = "before";
  reportNothingToCut(app, {}, true);
  EXPECT_EQ(app.status.message, "before");
}

TEST_F(StaleTest, MadeCutsLooksForAnyMoveThatIsNoRapid) {
  Toolpath tp = newToolpath("P", "Profile", nullptr);
  EXPECT_FALSE(madeCuts(*tp));
  rapidMove(*tp, 0, 0, 5);
  EXPECT_FALSE(madeCuts(*tp));
  EXPECT_FALSE(anyMadeCuts({tp}));
  tp->restEmptied = true;
  // The toolpath still holds nothing but a rapid. An operation that came out empty because of the
  // rest stock counts as having made cuts.
  EXPECT_TRUE(madeCuts(*tp));
  Toolpath cut = add("Profile", {});
  // Reset so that the result below can come only from the second toolpath, whose feed move counts
  // as a cut.
  tp->restEmptied = false;
  EXPECT_TRUE(anyMadeCuts({tp, cut}));
}

}  // namespace
}  // namespace mirsel
