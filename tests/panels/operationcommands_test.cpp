// The operation form's commands on a two-sided job: a toolpath's stored form read back into the
// form (all or nothing), the form calculated or stored without calculating, and the form's tab,
// lead, corner and direction actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/batches.h"
#include "actions/calcworker.h"
#include "actions/finishops.h"
#include "actions/operation.h"
#include "actions/storecalc.h"
#include "base/errors.h"
#include "panels/operationcommands.h"
#include "panels_support.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Both the round-trip test and formText walk this list. A kind missing from it gets no round-trip
// check, and a change to its parameters would slip past the comparisons made with formText, so a
// new kind has to be added here too.
const OpKindCode kOperationKinds[] = {OpKindCode::profile, OpKindCode::pocket,   OpKindCode::drill,        OpKindCode::vCarve,   OpKindCode::engrave,  OpKindCode::rough3d, OpKindCode::finish3d,
                                   OpKindCode::fluting, OpKindCode::prism,    OpKindCode::inlay,        OpKindCode::texture,  OpKindCode::laserCut, OpKindCode::laserFill,
                                   OpKindCode::laserPicture, OpKindCode::edgeForm, OpKindCode::moulding, OpKindCode::threadMill, OpKindCode::chamfer, OpKindCode::photoVCarve};

// Tests here act on the fixture's app and call the commands directly, without drawing a form. What
// a command did is read from three places: the operation record behind op(), the editing flags in
// ActionsState, and the document with its status line and undo steps.
class OpCommandsTest : public PanelCommandsTest {
 protected:
  // Index and id differ on purpose: the mill is index 0 with id 11, the V-bit index 1 with id 12.
  // The feed rates differ as well (1500 and 900), so values taken from the wrong tool show up in a
  // comparison.
  OpCommandsTest() {
    Tool mill = newTool("End Mill 6", ToolKind::endMill, 6);
    mill->id = 11;
    mill->passDepth = 3;
    mill->stepover = 2.4;
    mill->feedRate = 1500;
    mill->plungeRate = 500;
    Tool vbit = newTool("V-Bit 90", ToolKind::vBit, 12);
    vbit->id = 12;
    vbit->includedAngle = 90;
    vbit->feedRate = 900;
    app.tools = {mill, vbit};
  }
  // The worker is stopped before its hooks are put back, so no running calculation sees them
  // change. The hooks sit in state shared by the tests, and without the reset the empty generator
  // set in CalculateHandsOneEntryOverAndRemembersTheForm would still be there for the next test.
  ~OpCommandsTest() override {
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
  }
  Operation& op() { return actionsOf(app).operation; }
  // A toolpath made from the operation of the kind, as a calculation stamps it.
  Toolpath stamped(OpKindCode kind, const Operation& operation, const std::vector<int32_t>& sources = {}) {
    // The id is given before the stamp and the toolpath joins the document after it. The caller
    // gets a handle to the same object the document lists, so a test can change its params
    // beforehand and see afterwards what a command wrote to it. Without sources the sourceIds stay
    // empty.
    Toolpath tp = newToolpath("Made", opKindName(kind), toolAt(app, operation.toolIdx));
    tp->id = newId(*app.document);
    tp->sourceIds = sources;
    stampOperationToolpaths(app, {tp}, kind, operation);
    app.document->toolpaths.push_back(tp);
    return tp;
  }
  // The form as the commands see it: every kind's parameters, the shared keys, the name, the edited
  // toolpath and the tab and lead editing.
  std::string formText() {
    // Starts from the JSON a toolpath would store, then adds each kind's parameters under its kind
    // number and the fields the commands also touch. One string comparison before and after a call
    // then proves that nothing moved, including values of kinds other than the one being read.
    ActionsState& a = actionsOf(app);
    Json j = storedFormJson(app, a.operation);
    for (OpKindCode kind : kOperationKinds) j[std::to_string(opKindNumber(kind))] = paramsToJson(a.operation, kind);
    j["name"] = a.operation.name;
    j["editGroup"] = a.operation.editGroup;
    j["spoil"] = a.operation.spoilBoard;
    j["formToolpath"] = a.formToolpathId;
    j["edit"] = Json::array({a.tabPicked, a.tabPick, a.rangePicked, a.rangePick});
    return jsonText(j);
  }
  // An open path of two segments, for y = 10 running (10,10), (60,10), (60,40). Its ends differ in
  // both x and y, so a reversal can be seen from the first vertex alone.
  DocObject line(double y, const std::string& name, bool selected = true) {
    return addPath(pathFromPoints({{10, y}, {60, y}, {60, y + 30}}, false), name, selected);
  }
  // A closed 40 by 40 square whose left edge is at x. The tests place them at 10, 100 and 200, far
  // enough apart not to touch.
  DocObject square(double x, const std::string& name, bool selected = true) {
    return addPath(pathFromPoints({{x, 10}, {x + 40, 10}, {x + 40, 50}, {x, 50}}, true), name, selected);
  }
};

TEST_F(OpCommandsTest, EveryKindReadsBackWhatWasWritten) {
  for (OpKindCode kind : kOperationKinds) {
    // The switches below are set against their defaults: project is normally off, rest and
    // keepTabs on, ratesCustom off. A key that was not written or not read back would return to
    // its default and differ from the written operation.
    Operation written = initOperation();
    written.name = "Op " + std::to_string(opKindNumber(kind));
    written.toolIdx = 1;
    written.project = true;
    written.rest = false;
    written.keepTabs = false;
    written.ratesCustom = true;
    written.rates = ratesForMaterial(*app.tools[1], "");
    // 777 differs from the V-bit's own 900, so the comparison fails if the reader works the rates
    // out from the tool again instead of taking the stored ones.
    written.rates.feedRate = 777;
    written.spoilBoard = SpoilBoardMode::stop;
    written.depth = 1.25;
    Toolpath tp = stamped(kind, written);
    // The form is emptied before the read; otherwise values left from the previous kind in the
    // loop could pass for values read from the toolpath.
    op() = initOperation();
    ASSERT_EQ(operationFormFromJson(app, *tp), opKindNumber(kind));
    EXPECT_EQ(jsonText(paramsToJson(op(), kind)), jsonText(paramsToJson(written, kind))) << int(kind);
    EXPECT_EQ(jsonText(storedFormJson(app, op())), jsonText(storedFormJson(app, written))) << int(kind);
    EXPECT_EQ(op().name, written.name);
    EXPECT_EQ(op().spoilBoard, SpoilBoardMode::stop);
    EXPECT_EQ(op().editGroup, tp->id);
    EXPECT_EQ(actionsOf(app).formToolpathId, tp->id);
  }
}

TEST_F(OpCommandsTest, MissingKeysTakeTheirDefaultsAndTheSourcesBecomeTheSelection) {
  // The starting selection is the opposite of the stored sources: B is selected, A and C are not.
  // Reading the form therefore has to replace the selection, since merely adding to it would leave
  // B selected.
  DocObject a = square(10, "A", false), b = square(100, "B", true), c = square(200, "C", false);
  Toolpath tp = newToolpath("Stored", "Profile", nullptr);
  tp->id = newId(*app.document);
  tp->sourceIds = {a->id, c->id};
  // The form holds just a kind, which reads back as Profile, and a tool index, while "p" is empty.
  // The rest has to come from defaults.
  tp->params = std::make_shared<Json>(Json::parse(R"({"form": {"kind": 21, "toolIdx": 0}, "p": {}})"));
  app.document->toolpaths.push_back(tp);
  // These values are moved off their defaults first. A reader that skips missing keys would leave
  // false or the feed rate 5 behind, and the checks below would catch it.
  op().rest = false;
  op().keepTabs = false;
  op().rates.feedRate = 5;
  actionsOf(app).tabPicked = true;
  actionsOf(app).rangePicked = true;
  ASSERT_EQ(operationFormFromJson(app, *tp), opKindNumber(OpKindCode::profile));
  EXPECT_TRUE(op().rest);
  EXPECT_TRUE(op().keepTabs);
  EXPECT_FALSE(op().ratesCustom);
  // With no stored rates, they are worked out again for tool 0 and the job's material, the same
  // way the expected value is built here.
  EXPECT_EQ(jsonText(toolRatesToJson(op().rates)),
            jsonText(toolRatesToJson(ratesForMaterial(*app.tools[0], jobMaterial(app)))));
  EXPECT_EQ(op().name, "Stored");
  EXPECT_FALSE(actionsOf(app).tabPicked);
  EXPECT_FALSE(actionsOf(app).rangePicked);
  EXPECT_TRUE(a->selected);
  EXPECT_FALSE(b->selected);
  EXPECT_TRUE(c->selected);
  EXPECT_EQ(app.document->selectionOrder, (std::vector<int32_t>{a->id, c->id}));

  // Without a stored form nothing changes.
  Toolpath bare = newToolpath("Bare", "Profile", nullptr);
  // Two ways of having no form are tried: a toolpath just as newToolpath makes it, and one whose
  // params hold a name but no "form". Both return 0, which callers can tell from a kind number,
  // and neither throws.
  const std::string before = formText();
  EXPECT_EQ(operationFormFromJson(app, *bare), 0);
  bare->params = std::make_shared<Json>(Json::parse(R"({"name": "x"})"));
  EXPECT_EQ(operationFormFromJson(app, *bare), 0);
  EXPECT_EQ(formText(), before);
}

TEST_F(OpCommandsTest, ADamagedFormChangesNothing) {
  Operation first = initOperation();
  first.name = "Kept";
  first.profile.cutDepth = 4.5;
  // The form starts with recognisable values, the name "Kept", cut depth 4.5 and tab 2 picked, so
  // a partial copy or an early end to the tab editing would alter the text taken below.
  op() = first;
  actionsOf(app).tabPicked = true;
  actionsOf(app).tabPick = 2;
  const std::string before = formText();
  // Each text pairs a readable name and cut depth 9 with a form that cannot be used: a number, an
  // array, or a kind outside the known ones (65 and -1). A reader that copied values as it went
  // would leave "Other" or 9 in the form by the time it throws.
  const char* damaged[] = {
      R"({"name": "Other", "form": 5, "p": {"cutDepth": 9}})",
      R"({"name": "Other", "form": [], "p": {"cutDepth": 9}})",
      R"({"name": "Other", "form": {"kind": 65, "project": true, "rest": false}, "p": {"cutDepth": 9}})",
      R"({"name": "Other", "form": {"kind": -1, "project": true}, "p": {"cutDepth": 9}})",
  };
  for (const char* text : damaged) {
    Toolpath tp = newToolpath("Damaged", "Profile", nullptr);
    tp->id = newId(*app.document);
    tp->params = std::make_shared<Json>(Json::parse(text));
    EXPECT_THROW(operationFormFromJson(app, *tp), ValueError) << text;
    EXPECT_EQ(formText(), before) << text;
  }
}

TEST_F(OpCommandsTest, SaveForLaterRewritesTheWholeGroupAndNamesTheFirst) {
  DocObject v = square(10, "V");
  Operation made = initOperation();
  made.name = "Group";
  std::vector<Toolpath> group;
  for (const char* name : {"Group a", "Group b", "Group c"}) {
    Toolpath tp = stamped(OpKindCode::profile, made);
    tp->name = name;
    group.push_back(tp);
  }
  Toolpath other = stamped(OpKindCode::profile, made);
  other->name = "Other";
  // The three toolpaths are tied together by storing the first one's id as calcGroup and editGroup
  // in all of them. The calcIndex of 7 is wrong for each, so finding 0, 1 and 2 later proves that
  // saving numbers the group anew.
  for (size_t i = 0; i < group.size(); ++i) {
    (*group[i]->params)["calcGroup"] = group[0]->id;
    (*group[i]->params)["editGroup"] = group[0]->id;
    (*group[i]->params)["calcIndex"] = 7;
  }
  // The form is opened from the middle member, yet the save below has to reach all three, rename
  // the first and make the first current. Opening from the first would not tell these apart.
  ASSERT_EQ(operationFormFromJson(app, *group[1]), opKindNumber(OpKindCode::profile));
  op().name = "Renamed";
  op().profile.cutDepth = 2.5;
  selectObjectsById(*app.document, {v->id});
  // An open form and an unmodified document are set up here because saving is expected to close
  // the form and mark the document modified.
  app.formKind = FormKind::profile;
  app.document->modified = false;
  ASSERT_TRUE(saveOperationUncalculated(app, OpKindCode::profile));
  for (size_t i = 0; i < group.size(); ++i) {
    const Json& p = *group[i]->params;
    EXPECT_EQ(jsonInt(p, "calcIndex", -1), int32_t(i));
    EXPECT_EQ(jsonInt(p, "calcGroup", 0), group[0]->id);
    EXPECT_EQ(jsonInt(p, "editGroup", 0), group[0]->id);
    EXPECT_TRUE(jsonBool(p, "needsCalc", false));
    EXPECT_EQ(jsonString(p, "name"), "Renamed");
    EXPECT_NEAR(jsonNumber(*jsonObject(p, "p"), "cutDepth", 0), 2.5, 1e-12);
    EXPECT_TRUE(group[i]->needsCalc);
    EXPECT_EQ(group[i]->sourceIds, std::vector<int32_t>{v->id});
  }
  EXPECT_EQ(group[0]->name, "Renamed");
  EXPECT_EQ(group[1]->name, "Group b");
  EXPECT_EQ(group[2]->name, "Group c");
  // "Other" was stamped from the same operation but left out of the group, so it shows that the
  // group id picks what is rewritten, not matching parameters.
  EXPECT_FALSE(other->needsCalc);
  EXPECT_EQ(app.document->toolpaths.size(), 4u);
  EXPECT_EQ(actionsOf(app).currentToolpathId, group[0]->id);
  EXPECT_EQ(app.formKind, FormKind::none);
  EXPECT_TRUE(app.document->modified);
  EXPECT_EQ(app.status.message, "Saved Renamed without calculating it: it is out of date until it is calculated");
  // Saving marks the document modified but adds no undo step, so Undo has no entry for it.
  EXPECT_EQ(docSteps(), 0u);
  EXPECT_EQ(modelSteps(), 0u);
}

TEST_F(OpCommandsTest, SaveForLaterOfANewOperationAppendsOne) {
  DocumentData& doc = *app.document;
  // Three toolpaths already in the list make the new one the fourth, which is why it is expected
  // to take palette entry 3, counting from 0.
  for (int i = 0; i < 3; ++i) stamped(OpKindCode::profile, initOperation());
  DocObject v = square(10, "V");
  doc.activeSide = 1;
  doc.activeSheet = 0;
  op() = initOperation();
  op().name = "Pocket 4";
  // The toolpath the form was opened from was deleted meanwhile: the form is saved as a new one.
  op().editGroup = 9999;
  op().toolIdx = 0;
  // The 640 is a custom rate of this form. It has to arrive on the toolpath's tool, and that tool
  // must be a different object from the library's entry, or saving one operation would change the
  // rates of the tool for others.
  op().ratesCustom = true;
  op().rates.feedRate = 640;
  selectObjectsById(doc, {v->id});
  ASSERT_TRUE(saveOperationUncalculated(app, OpKindCode::pocket));
  ASSERT_EQ(doc.toolpaths.size(), 4u);
  // This reference points into the toolpaths vector and holds only until the vector grows. The
  // checks that use it come before the next save.
  const Toolpath& tp = doc.toolpaths.back();
  EXPECT_EQ(tp->name, "Pocket 4");
  EXPECT_EQ(tp->opKind, opKindName(OpKindCode::pocket));
  EXPECT_EQ(tp->color, toolpathPalette[3]);
  EXPECT_EQ(tp->side, 1);
  EXPECT_EQ(tp->sheet, 0);
  EXPECT_TRUE(tp->moves.empty());
  EXPECT_TRUE(tp->needsCalc);
  EXPECT_EQ(tp->tool->feedRate, 640);
  EXPECT_NE(tp->tool, app.tools[0]);
  // A toolpath saved on its own carries no calcIndex, unlike the members of the group in the
  // previous test.
  EXPECT_FALSE(jsonHas(*tp->params, "calcIndex"));
  EXPECT_EQ(actionsOf(app).currentToolpathId, tp->id);
  EXPECT_EQ(app.status.message, "Saved Pocket 4 without calculating it: it is out of date until it is calculated");
  EXPECT_EQ(docSteps(), 0u);

  // Nothing selected: nothing saved, and the reason in the status line.
  clearSelection(doc);
  EXPECT_FALSE(saveOperationUncalculated(app, OpKindCode::pocket));
  EXPECT_EQ(doc.toolpaths.size(), 4u);
  EXPECT_EQ(app.status.message, "Select vectors first");
}

TEST_F(OpCommandsTest, CalculateHandsOneEntryOverAndRemembersTheForm) {
  // The generator is replaced before Calculate starts the worker, so no real toolpath is computed.
  // The test looks at what was handed over, not at a result.
  calcWorkerState().hooks.generate = [](const CalcRequest&) { return std::vector<Toolpath>{}; };
  DocObject v = square(10, "V");
  selectObjectsById(*app.document, {v->id});
  app.formKind = FormKind::profile;
  op() = initOperation();
  op().name = "Profile 1";
  op().editGroup = 0;
  ASSERT_TRUE(calculateOperationForm(app, OpKindCode::profile));
  ActionsState& a = actionsOf(app);
  // Nothing here takes the finished result back, so the state still says calculating when the
  // second Calculate is tried below.
  EXPECT_TRUE(a.calculating);
  EXPECT_EQ(a.calcLabel, "Profile 1");
  EXPECT_TRUE(a.formCalcPending);
  EXPECT_EQ(a.formKindAtCalc, FormKind::profile);
  // An edit group of 0 means the form is a new operation, and its batch entry accordingly carries
  // toolpath id 0.
  EXPECT_EQ(a.editGroupAtCalc, 0);
  EXPECT_TRUE(calcBatchOf(app).batchFromForm);
  EXPECT_TRUE(a.lastFormByKind[formKindIndex(FormKind::profile)].set);
  // The batch may still be pending or already be running when the test looks, so the entries are
  // taken from whichever list holds them at that moment.
  const std::vector<CalcBatchEntry>& entries =
      calcBatchOf(app).batchPending ? calcBatchOf(app).preparedEntries : calcBatchOf(app).runningEntries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].toolpathId, 0);
  EXPECT_EQ(entries[0].operation.name, "Profile 1");
  EXPECT_EQ(entries[0].sourceIds, std::vector<int32_t>{v->id});

  // A second Calculate is refused while the first runs, and keeps the form open.
  op().name = "Profile 2";
  // The form is called "Profile 2" by now, but the message names the running calculation, "Profile
  // 1".
  EXPECT_FALSE(calculateOperationForm(app, OpKindCode::profile));
  EXPECT_EQ(app.status.message, "Still calculating Profile 1; please wait");
  EXPECT_EQ(app.formKind, FormKind::profile);
  // So is a recalculation of a listed toolpath.
  Toolpath listed = stamped(OpKindCode::profile, op(), {v->id});
  EXPECT_FALSE(recalculateToolpath(app, *listed));
}

TEST_F(OpCommandsTest, RecalculateNeedsAStoredForm) {
  Toolpath bare = newToolpath("Bare", "Profile", nullptr);
  EXPECT_FALSE(recalculateToolpath(app, *bare));
  // A form that is a number instead of an object is turned down with false here, while
  // operationFormFromJson throws ValueError on such a form. The caller of recalculateToolpath
  // needs no catch for this case.
  bare->params = std::make_shared<Json>(Json::parse(R"({"form": 3})"));
  EXPECT_FALSE(recalculateToolpath(app, *bare));
  EXPECT_FALSE(actionsOf(app).calculating);
}

TEST_F(OpCommandsTest, TabsAreSpreadOnceAndLeadsListedOnce) {
  DocObject a = square(10, "A"), b = line(100, "B");
  // Also selected, but a single straight line of length 1, and it gets neither tabs nor leads.
  // Were it counted, there would be 9 tabs and 3 leads instead of 6 and 2.
  DocObject dot = addPath(pathFromPoints({{5, 5}, {6, 5}}, false), "Dot", true);
  op().profile.tabs.count = 3;
  // Tabs start switched off, the 3D view is shown and lead editing is on, because one press has to
  // turn all three around.
  op().profile.tabs.enabled = false;
  app.edit.mainView = MainView::model3D;
  actionsOf(app).rangePicked = true;
  editTabPositions(app);
  const std::vector<TabPosition>& tabs = op().profile.tabs.positions;
  ASSERT_EQ(tabs.size(), 6u);
  // Each tab sits in the middle of its equal share of the vector: for three tabs (0 + 0.5)/3 =
  // 1/6, then 1.5/3 = 0.5, then 2.5/3 = 5/6. The first three belong to A and the next three to B.
  const double want[] = {1.0 / 6, 0.5, 5.0 / 6};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(tabs[i].id, i < 3 ? a->id : b->id);
    EXPECT_NEAR(tabs[i].t, want[i % 3], 1e-12);
  }
  EXPECT_TRUE(op().profile.tabs.enabled);
  EXPECT_TRUE(op().profile.tabs.manual);
  EXPECT_TRUE(actionsOf(app).tabPicked);
  EXPECT_FALSE(actionsOf(app).rangePicked);
  EXPECT_EQ(app.edit.mainView, MainView::design2D);
  // A second press keeps what the user moved by hand.
  op().profile.tabs.positions[0].t = 0.4;
  editTabPositions(app);
  EXPECT_EQ(op().profile.tabs.positions.size(), 6u);
  EXPECT_EQ(op().profile.tabs.positions[0].t, 0.4);
  clearManualTabs(app);
  EXPECT_FALSE(op().profile.tabs.manual);
  EXPECT_TRUE(op().profile.tabs.positions.empty());
  EXPECT_FALSE(actionsOf(app).tabPicked);

  // The Laser Cut form edits its own tabs.
  app.formKind = FormKind::laserCut;
  // A count of 0 still gives one tab on each of the two vectors, in the middle at t = 0.5. The
  // Profile's own list stays empty, so the open form decides which list is edited.
  op().laserCut.tabCount = 0;
  editTabPositions(app);
  EXPECT_EQ(op().laserCut.tabPositions.size(), 2u);
  EXPECT_NEAR(op().laserCut.tabPositions[0].t, 0.5, 1e-12);
  EXPECT_TRUE(op().profile.tabs.positions.empty());

  // The second call must not list the same vectors again, hence 2 leads and not 4. Lead editing
  // also ends tab editing, just as editTabPositions ended lead editing above: the two modes
  // exclude each other.
  editLeadPositions(app);
  editLeadPositions(app);
  const std::vector<LeadPosition>& leads = op().profile.lead.positions;
  ASSERT_EQ(leads.size(), 2u);
  EXPECT_EQ(leads[0].id, a->id);
  EXPECT_EQ(leads[1].id, b->id);
  EXPECT_EQ(leads[1].in, 0);
  EXPECT_TRUE(actionsOf(app).rangePicked);
  EXPECT_FALSE(actionsOf(app).tabPicked);
  clearLeadPositions(app);
  EXPECT_TRUE(op().profile.lead.positions.empty());
  EXPECT_FALSE(actionsOf(app).rangePicked);
  (void)dot;
}

TEST_F(OpCommandsTest, MouldingCornersAndDirections) {
  op().moulding.corners.resize(2);
  app.redrawRequested = false;
  resetMouldingCorners(app);
  EXPECT_TRUE(op().moulding.corners.empty());
  EXPECT_TRUE(app.redrawRequested);

  // With one vector selected there is no telling rail from profile, so the call just explains
  // itself in the status line and leaves no undo step.
  DocObject rail = line(10, "Rail");
  reverseRailOrProfile(app, false);
  EXPECT_EQ(app.status.message, "Select the drive rail(s), then the profile vector last (Shift-click)");
  EXPECT_EQ(docSteps(), 0u);

  // Added second and so selected last, which makes this vector the profile and the earlier one the
  // rail.
  DocObject profile = line(100, "Profile");
  // Copies, not references: the reversal changes the objects' paths in place, and the old end
  // points are needed to compare against.
  const Path railBefore = rail->path, profileBefore = profile->path;
  app.document->modified = false;
  reverseRailOrProfile(app, true);
  ASSERT_EQ(docSteps(), 1u);
  EXPECT_EQ(app.document->undoStack.back().name, "Reverse profile");
  EXPECT_EQ(profile->path.verts.front().p.x, profileBefore.verts.back().p.x);
  EXPECT_EQ(profile->path.verts.front().p.y, profileBefore.verts.back().p.y);
  EXPECT_EQ(rail->path.verts.front().p.y, railBefore.verts.front().p.y);
  // A reversal adds an undo step but leaves the modified flag as it was, the other way round from
  // saveOperationUncalculated.
  EXPECT_FALSE(app.document->modified);
  reverseRailOrProfile(app, false);
  EXPECT_EQ(app.document->undoStack.back().name, "Reverse rail");
  EXPECT_EQ(rail->path.verts.front().p.y, railBefore.verts.back().p.y);
  EXPECT_EQ(modelSteps(), 0u);
}

TEST_F(OpCommandsTest, ClosedVectorRule) {
  struct Case {
    OpKindCode kind;
    bool want;
  };
  for (const Case& c : {Case{OpKindCode::pocket, true}, Case{OpKindCode::vCarve, true}, Case{OpKindCode::prism, true}, Case{OpKindCode::inlay, true},
                        Case{OpKindCode::laserFill, true}, Case{OpKindCode::profile, false}, Case{OpKindCode::drill, false},
                        Case{OpKindCode::laserCut, false}, Case{OpKindCode::rough3d, false}, Case{OpKindCode::finish3d, false}})
    EXPECT_EQ(needsClosedVectors(app, c.kind), c.want) << int(c.kind);
  // The two 3D kinds were false above with their starting boundary. Once the selection is their
  // boundary it has to be closed, so the answer depends on the form's values as well as on the
  // kind.
  op().rough3d.boundary = BoundaryKind::selection;
  op().finish3d.boundary = BoundaryKind::selection;
  op().texture.useSelection = false;
  EXPECT_TRUE(needsClosedVectors(app, OpKindCode::rough3d));
  EXPECT_TRUE(needsClosedVectors(app, OpKindCode::finish3d));
  EXPECT_FALSE(needsClosedVectors(app, OpKindCode::texture));
  op().texture.useSelection = true;
  EXPECT_TRUE(needsClosedVectors(app, OpKindCode::texture));
}

}  // namespace
}  // namespace mirsel
