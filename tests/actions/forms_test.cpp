// Operation forms and their sources: what a selection gives a new operation (and the message when
// it gives nothing), opening forms with names and fitting tools, remembering them for this run and
// in the preferences, and reading a toolpath's stored form back with its tools found.
#include <gtest/gtest.h>

#include <filesystem>

#include "actions/operation.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "support/actions/project_support.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// Gives the tests a selection, a few kinds of object and the app's open operation, which the form
// functions read and change directly.
class FormsTest : public ActionsTest {
 protected:
  // Selects the objects in the order given, as clicks would.
  void pick(std::initializer_list<DocObject> objects) {
    // The selection is held twice, as a flag on the object and as a list of ids in the order of
    // picking. Both are cleared and filled together, since some operations go by the order of the
    // list.
    clearSelection(*app.document);
    app.document->selectionOrder.clear();
    for (const DocObject& o : objects) {
      o->selected = true;
      app.document->selectionOrder.push_back(o->id);
    }
  }
  DocObject openLine(double y) {
    return addPathObject(*app.document, pathFromPoints({{0, y}, {100, y + 5}}, false), "Line");
  }
  // A picture of one opaque black pixel is enough here, as choosing sources looks at the kind of
  // the object and not at its contents.
  DocObject image() {
    auto obj = std::make_shared<DocObjectData>();
    obj->kind = ObjKind::bitmap;
    obj->bitmap = bitmapFromPixels(1, 1, {0, 0, 0, 255}, "");
    obj->bitmapSize = {10, 10};
    addObject(*app.document, obj);
    return obj;
  }
  // A reference to the app's own operation, so changes made through it are what the next opened or
  // remembered form sees.
  Operation& op() { return actionsOf(app).operation; }
};

TEST_F(FormsTest, EachOperationTakesItsSourcesOrSaysWhatIsMissing) {
  DocumentData& doc = *app.document;
  // The order of creation is the order in the document: a, then b. Several cases pick b first to
  // tell document order from picking order.
  const DocObject a = openLine(0), b = openLine(20);
  const DocObject rect = addPathObject(doc, rectPath(0, 0, 50, 50), "Rect");
  const DocObject avoid = addPathObject(doc, rectPath(60, 0, 10, 10), "Keep out");
  avoid->avoid = true;
  const DocObject picture = image();
  const std::string noImage = "Select an image first (File > Import Image)";
  struct Case {
    const char* what;
    OpKindCode kind;
    std::vector<DocObject> picked;
    std::function<void(Operation&)> setUp;
    bool ok;
    std::vector<int32_t> ids;
    std::string status;  // empty: the status line stays as it was
  };
  const auto none = [](Operation&) {};
  // Most kinds return their ids in document order, so b and a picked in that order come back as a,
  // b. Moulding keeps the picking order, because the last pick is the profile; a closed vector may
  // serve as a rail but not as that profile. Avoid areas are dropped quietly while other vectors
  // remain and cause a message when nothing else is left. 3D operations accept an empty list.
  const std::vector<Case> cases = {
      {"laser picture with vectors", OpKindCode::laserPicture, {a, picture}, none, true, {picture->id}, ""},
      {"laser picture without image", OpKindCode::laserPicture, {a}, none, false, {}, noImage},
      {"photo v-carve: the image, then the vectors in document order", OpKindCode::photoVCarve, {b, picture, a}, none, true,
       {picture->id, a->id, b->id}, ""},
      {"photo v-carve without image", OpKindCode::photoVCarve, {a}, none, false, {}, noImage},
      {"photo v-carve following vectors, none picked", OpKindCode::photoVCarve, {picture},
       [](Operation& o) { o.photoVCarve.lines = PhotoLines::vectors; }, false, {},
       "Select the vectors to follow with the image (Shift-click), or pick other lines"},
      {"moulding with one vector", OpKindCode::moulding, {a}, none, false, {},
       "Select the drive rail(s), then the profile vector last (Shift-click)"},
      {"moulding with a closed profile", OpKindCode::moulding, {a, b, rect}, none, false, {},
       "The profile (the last selected vector) must be an open vector"},
      {"moulding: rails in picking order, then the profile", OpKindCode::moulding, {rect, b, a}, none, true,
       {rect->id, b->id, a->id}, ""},
      {"profile of avoid areas", OpKindCode::profile, {avoid}, none, false, {},
       "Avoid areas can't be used for toolpaths: select other vectors"},
      {"profile of nothing", OpKindCode::profile, {}, none, false, {}, "Select vectors first"},
      {"profile of vectors and an avoid area", OpKindCode::profile, {avoid, b, a}, none, true, {a->id, b->id}, ""},
      {"3D roughing inside the model boundary", OpKindCode::rough3d, {a},
       [](Operation& o) { o.rough3d.boundary = BoundaryKind::model; }, true, {}, ""},
      {"3D roughing inside nothing selected", OpKindCode::rough3d, {},
       [](Operation& o) { o.rough3d.boundary = BoundaryKind::selection; }, true, {}, ""},
      {"3D finishing inside the selected vectors", OpKindCode::finish3d, {a},
       [](Operation& o) { o.finish3d.boundary = BoundaryKind::selection; }, true, {a->id}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    op() = initOperation();
    // The settings go in before the sources are asked for, since the photo line type and the 3D
    // boundary decide what is needed.
    c.setUp(op());
    pick({});
    // Does by hand what pick does, because pick takes an initializer list and cannot be given a
    // vector.
    for (const DocObject& o : c.picked) {
      o->selected = true;
      doc.selectionOrder.push_back(o->id);
    }
    // A text of our own in the status line shows whether the call wrote there, so a successful
    // case proves that it stayed silent.
    setStatus(app, "before");
    const SourceIds got = operationSourceIds(app, c.kind);
    EXPECT_EQ(got.ok, c.ok);
    EXPECT_EQ(got.ids, c.ids);
    EXPECT_EQ(app.status.message, c.status.empty() ? "before" : c.status);
  }
}

// Adds a library of three tools and four toolpaths. Ids are one more than the index, so a test can
// tell a lookup by id from one by position.
class FormToolsTest : public FormsTest {
 protected:
  FormToolsTest() {
    app.tools = {newTool("V 60", ToolKind::vBit, 12), newTool("End Mill 6", ToolKind::endMill, 6), newTool("Ball 3", ToolKind::ballNose, 3)};
    for (size_t i = 0; i < app.tools.size(); ++i) app.tools[i]->id = int32_t(i + 1);
    // The number in a new form's name is one more than the toolpaths present, so four of them make
    // the next form "Pocket 5".
    for (int i = 0; i < 4; ++i) toolpathWithMoves(*app.document, "Cut", 0, 0, 1);
  }
};

TEST_F(FormsTest, SelectedComponentsAreTheLivingOnesOnceWithTheActiveLast) {
  ActionsState& a = actionsOf(app);
  a.activeRelief.reset();
  a.selectedComponentIds = {1};
  EXPECT_TRUE(selectedComponents(app).empty()) << "no model, no components";

  a.activeRelief = newRelief(100, 50, 0, 0, 64);
  Relief& model = *a.activeRelief;
  const ComponentPtr first = newComponent(model, "A", "shape");
  const ComponentPtr second = newComponent(model, "B", "shape");
  const ComponentPtr child = newComponent(model, "C", "shape");
  addComponent(model, first, false);
  addComponent(model, second, false);
  // Hung directly under the second component, one level down, so a search through the top level
  // alone would miss it.
  second->children.push_back(child);  // found anywhere in the tree
  // An id that none of the three components has, standing for one that was deleted while still
  // selected.
  const int32_t gone = child->id + 100;
  struct Case {
    std::vector<int32_t> picked;
    int32_t active;
    std::vector<int32_t> expected;
  };
  // The picking order is kept, an id without a component is dropped, and a repeated one counts
  // once. The active component is added at the end unless it was picked already, in which case the
  // list does not change. A deleted active component adds nothing.
  const Case cases[] = {
      {{second->id, first->id}, 0, {second->id, first->id}},
      {{first->id, gone, first->id}, 0, {first->id}},
      {{first->id}, first->id, {first->id}},
      {{first->id}, child->id, {first->id, child->id}},
      {{}, gone, {}},
  };
  for (const Case& c : cases) {
    a.selectedComponentIds = c.picked;
    a.activeComponentId = c.active;
    EXPECT_EQ(selectedComponents(app), c.expected) << "active " << c.active;
  }
}

TEST_F(FormToolsTest, AFormOpensNamedForTheToolpathsWithAToolItAccepts) {
  // Pocketing does not accept a V-bit, so opening the form has to move on from index 0. The
  // settings below are given values unlike the ones a fresh form starts with, so that the reset
  // can be seen.
  op().toolIdx = 0;  // the V-bit
  op().clearanceToolIdx = 2;
  op().project = true;
  op().rest = false;
  openOperationForm(app, FormKind::pocket, "Pocket");
  EXPECT_EQ(app.formKind, FormKind::pocket);
  EXPECT_EQ(op().name, "Pocket 5");
  EXPECT_EQ(op().toolIdx, 1);  // the first End Mill
  EXPECT_EQ(op().clearanceToolIdx, 0);
  EXPECT_TRUE(op().rest);
  EXPECT_TRUE(op().keepTabs);
  EXPECT_FALSE(op().project);
  EXPECT_FALSE(op().ratesCustom);

  // A library without a V-bit: the V-Carve form keeps the tool it has.
  app.tools.erase(app.tools.begin());
  // Forgets the forms of this run, so that the tool found afterwards comes from the open operation
  // and not from a remembered form.
  actionsOf(app).lastFormByKind = {};
  op().toolIdx = 1;
  openOperationForm(app, FormKind::vCarve, "V-Carve");
  // No tool in the library suits V-carving, so the choice stays as it was; there is no fallback to
  // the first tool.
  EXPECT_EQ(op().toolIdx, 1);
}

TEST_F(FormToolsTest, FormsAreRememberedForTheRunAndInThePreferences) {
  const std::string settingsFile = app.configDir + "/settings.json";
  openOperationForm(app, FormKind::profile, "Profile");
  op().toolIdx = 2;
  op().profile.cutDepth = 7.5;
  // Opening another operation form remembers the one left.
  openOperationForm(app, FormKind::pocket, "Pocket");
  // The same form is remembered in two places: by kind for this run, where the tool is just an
  // index, and in the preferences, where id and name are kept as well so that the tool can be
  // found again after the library has changed.
  const LastForm& profile = actionsOf(app).lastFormByKind[formKindIndex(FormKind::profile)];
  EXPECT_TRUE(profile.set);
  EXPECT_EQ(profile.toolIdx, 2);
  ASSERT_TRUE(app.settings.lastForms);
  const Json* entry = jsonObject(*app.settings.lastForms, "profile");
  ASSERT_TRUE(entry);
  EXPECT_EQ(jsonString(*entry, "toolName"), "Ball 3");
  EXPECT_EQ(jsonInt(*entry, "toolId"), 3);
  EXPECT_EQ(jsonNumber(*jsonObject(*entry, "p"), "cutDepth"), 7.5);
  // The members are joined in the order they are stored, so this checks their order too. The
  // parameters in "p" come last.
  std::string keys;
  for (const auto& [k, v] : entry->items()) keys += k + ",";
  EXPECT_EQ(keys, "toolIdx,toolId,toolName,clearanceToolIdx,clearanceToolId,clearanceToolName,project,rest,"
                  "keepTabs,rates,ratesCustom,p,");

  // Leaving a form again unchanged does not save the preferences again.
  closeForm(app);
  EXPECT_TRUE(std::filesystem::exists(settingsFile));
  // Removing the file turns it into a probe: if the unchanged form were saved again, the file
  // would be back.
  std::filesystem::remove(settingsFile);
  openOperationForm(app, FormKind::pocket, "Pocket");
  closeForm(app);
  EXPECT_FALSE(std::filesystem::exists(settingsFile));
  EXPECT_EQ(app.formKind, FormKind::none);

  // The next opening of Profile in this run takes the remembered values.
  openOperationForm(app, FormKind::profile, "Profile");
  EXPECT_EQ(op().toolIdx, 2);
  EXPECT_EQ(op().profile.cutDepth, 7.5);
}

TEST_F(FormToolsTest, StoredFormsAreReadOncePerKindAndTheirToolsLookedUp) {
  struct Case {
    const char* what;
    const char* entry;
    int32_t toolIdx;
    double cutDepth;
  };
  for (const Case& c : {
           // Id 3 with its name is at index 2 of the library, and that wins over the stored index
           // 0. When nothing matches, the stored index stays, even 7 in a library of three.
           // Parameters that cannot be read are dropped as a whole: "positions" is a number there,
           // so the cut depth is the default 6 and not the 4 beside it, while the tool index is
           // still taken.
           Case{"found by id and name", R"({"toolIdx": 0, "toolId": 3, "toolName": "Ball 3", "p": {"cutDepth": 4}})", 2, 4},
           Case{"matching nothing keeps the index", R"({"toolIdx": 7, "toolId": 99, "toolName": "Gone"})", 7, 6},
           Case{"a stored form this version cannot read", R"({"toolIdx": 1, "p": {"cutDepth": 4, "tabs": {"positions": 5}}})", 1, 6},
       }) {
    SCOPED_TRACE(c.what);
    // Forms are read from the preferences once per kind, so the state is reset for each case;
    // otherwise the second case would still see the values of the first.
    actionsOf(app) = ActionsState{};
    const size_t tools = app.tools.size();
    app.settings.lastForms = std::make_shared<Json>(Json::object());
    (*app.settings.lastForms)["profile"] = parseJson(c.entry);
    EXPECT_TRUE(restoreLastForm(app, FormKind::profile));
    EXPECT_EQ(op().toolIdx, c.toolIdx);
    EXPECT_EQ(op().profile.cutDepth, c.cutDepth);
    EXPECT_EQ(app.tools.size(), tools);  // the preferences never add tools
  }
  // There is no stored entry for drilling, and the return value says so.
  EXPECT_FALSE(restoreLastForm(app, FormKind::drill));

  // A "lastForms" that is no object is replaced by one holding the form left.
  app.settings.lastForms = std::make_shared<Json>(Json::array({1, 2}));
  rememberForm(app, FormKind::drill);
  ASSERT_TRUE(app.settings.lastForms->is_object());
  EXPECT_EQ(app.settings.lastForms->size(), 1u);
  EXPECT_TRUE(jsonHas(*app.settings.lastForms, "drill"));
  EXPECT_EQ(lastFormKey(FormKind::photoVCarve), "photovcarve");
  EXPECT_EQ(lastFormKey(FormKind::rough3D), "rough3d");
}

// A toolpath with stored parameters.
Toolpath storedToolpath(AppContext& app, const char* params, Tool tool) {
  // The toolpath is added to the document under the name "Stored", which a form without a name of
  // its own falls back to.
  Toolpath tp = toolpathWithMoves(*app.document, "Stored", 0, 0, 1);
  tp->tool = std::move(tool);
  tp->params = std::make_shared<Json>(parseJson(params));
  return tp;
}

TEST_F(FormToolsTest, AToolpathsStoredFormComesBackWithItsTools) {
  const size_t libraryTools = app.tools.size();
  struct Case {
    const char* what;
    const char* params;
    Tool tool;
    bool valid;
    int32_t toolIdx, clearanceIdx;
    size_t toolsAfter;
  };
  // A tool is matched by id and name, or by name when the id is 0, and "Ball 3" of 3.5 mm does not
  // match the library's 3 mm one. It is therefore appended at index 3. With no match and no tool
  // on the toolpath, the stored index 40 stays. A clearance index of 0 means none, whatever id and
  // name stand beside it; index 3 is the third tool, as these count from 1.
  const std::vector<Case> cases = {
      {"no form", R"({"op": "Profile"})", nullptr, false, 0, 0, libraryTools},
      {"a form without kind", R"({"form": {"toolIdx": 1}})", nullptr, false, 0, 0, libraryTools},
      {"nothing matches and the project has no such tool", R"({"form": {"kind": 21, "toolIdx": 40, "toolId": 77,
       "toolName": "Lost"}, "p": {}})", nullptr, true, 40, 0, libraryTools},
      {"id 0 matches the project's tool by name", R"({"form": {"kind": 21, "toolIdx": 0, "toolId": 0,
       "toolName": "End Mill 6"}, "p": {}})", newTool("End Mill 6", ToolKind::endMill, 6), true, 1, 0, libraryTools},
      {"same name, another diameter: a new library tool", R"({"form": {"kind": 21, "toolIdx": 0, "toolId": 0,
       "toolName": "Ball 3"}, "p": {}})", newTool("Ball 3", ToolKind::ballNose, 3.5), true, 3, 0, libraryTools + 1},
      {"no clearance index: no clearance tool", R"({"form": {"kind": 22, "toolIdx": 1, "clearanceToolIdx": 0,
       "clearanceToolId": 1, "clearanceToolName": "V 60"}, "p": {}})", nullptr, true, 1, 0, libraryTools},
      {"a clearance tool", R"({"form": {"kind": 22, "toolIdx": 1, "clearanceToolIdx": 3,
       "clearanceToolId": 3, "clearanceToolName": "Ball 3"}, "p": {}})", nullptr, true, 1, 3, libraryTools},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes out the tool that an earlier case may have added, so the expected indexes count from
    // the same library in each case.
    app.tools.resize(libraryTools);
    setStatus(app, "");
    Toolpath tp = storedToolpath(app, c.params, c.tool);
    const RestoredForm got = formFromToolpath(app, *tp);
    EXPECT_EQ(got.valid, c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(got.operation.toolIdx, c.toolIdx);
    EXPECT_EQ(got.operation.clearanceToolIdx, c.clearanceIdx);
    EXPECT_EQ(app.tools.size(), c.toolsAfter);
    if (c.toolsAfter > libraryTools) {
      EXPECT_EQ(app.status.message, "Added Ball 3 from the project to the Tool Database");
      EXPECT_EQ(app.tools.back()->diameter, 3.5);
      // The added tool must not keep an id already used by another library tool, or later lookups
      // by id could find the wrong one.
      EXPECT_NE(app.tools.back()->id, 3);
    }
  }
}

TEST_F(FormToolsTest, StoredParametersAndSourcesComeBackAsTheyStillAre) {
  const DocObject kept = openLine(0), gone = openLine(10);
  Toolpath engrave = storedToolpath(app, R"({"form": {"kind": 25, "toolIdx": 1}, "name": "Lettering"})", nullptr);
  engrave->sourceIds = {gone->id, kept->id};
  // Deleted after its id was stored, so the toolpath still lists it. The restored form leaves it
  // out and keeps the other source.
  deleteObject(*app.document, gone->id);
  const RestoredForm e = formFromToolpath(app, *engrave);
  ASSERT_TRUE(e.valid);
  EXPECT_EQ(e.kind, OpKindCode::engrave);
  // No depth is stored here, so the default of 0.5 is used.
  EXPECT_EQ(e.operation.depth, 0.5);
  EXPECT_EQ(e.operation.name, "Lettering");
  EXPECT_EQ(e.sourceIds, std::vector<int32_t>{kept->id});

  Toolpath profile = storedToolpath(app, R"({"form": {"kind": 21, "toolIdx": 1, "rest": false,
      "ratesCustom": true, "rates": {"feedRate": 777}}, "p": {"cutDepth": 9.5}})", nullptr);
  const RestoredForm p = formFromToolpath(app, *profile);
  ASSERT_TRUE(p.valid);
  EXPECT_EQ(p.operation.profile.cutDepth, 9.5);
  EXPECT_FALSE(p.operation.rest);
  // The stored form says nothing about tabs, and a missing member takes the default true; "rest"
  // is present and its false is respected.
  EXPECT_TRUE(p.operation.keepTabs);
  EXPECT_EQ(p.operation.rates.feedRate, 777);
  EXPECT_EQ(p.operation.name, "Stored");

  Toolpath broken = storedToolpath(app, R"({"form": [1, 2]})", nullptr);
  // A form of the wrong type is an error that the caller has to catch, unlike a missing form or
  // one without a kind, which merely come back as not valid.
  EXPECT_THROW(formFromToolpath(app, *broken), ValueError);

  // Writing and reading every operation kind gives the same parameters back.
  Operation op = initOperation();
  op.depth = 1.25;
  // The range covers codes that are operations and codes that are not. The latter must write an
  // empty object and refuse to be read; the read is tried on a copy, which leaves op as it is for
  // the codes that follow.
  for (int kind = 0; kind < 65; ++kind) {
    SCOPED_TRACE(kind);
    const Json j = paramsToJson(op, kind);
    if (!isOperationKind(kind)) {
      EXPECT_EQ(j, Json::object());
      Operation other = op;
      EXPECT_FALSE(paramsFromJson(other, kind, j, 0.5));
      continue;
    }
    Operation back = initOperation();
    ASSERT_TRUE(paramsFromJson(back, kind, j, 1.25));
    // Compared through the JSON and not field by field, starting from a fresh operation, so what
    // matches has come back through the reader or is a default on both sides.
    EXPECT_EQ(paramsToJson(back, kind), j);
  }
}

}  // namespace
}  // namespace mirsel
