/*
 * Runs the tool and material libraries against real files in a configuration folder made fresh for
 * the running test. Tests write a library file, load it into app->tools or app->materials, change
 * items in memory, save them and load them again through a second AppContext. The later tests fill
 * app->tools themselves, to check index lookup, adding project tools and the thread mill form.
 * Setting toolLibraryVersion to 5 before a load keeps the upgrade steps from adding tools to the
 * list under test.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settingsfile.h"
#include "state/viewhelpers.h"
#include "testutil.h"
#include "tools/builtin.h"

namespace fs = std::filesystem;

namespace mirsel {
namespace {

class Libraries : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::freshDir(std::string("lib-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // toolsPath() and materialsPath() take no context, so the environment is what leads them here;
    // it has to be set before the first load or write.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // An ofstream makes no folders, so writeTools would write nothing without this one.
    fs::create_directories(dir + "/mirsel");
    // The record of known items belongs to no AppContext and would otherwise carry over from an
    // earlier test in the same process.
    forgetItems();
    app = std::make_shared<AppContext>();
  }
  // A tools.json of the given tools, as elements of the library file.
  void writeTools(const std::vector<Json>& elements) {
    Json a = Json::array();
    for (const Json& e : elements) a.push_back(e);
    std::ofstream(toolsPath()) << jsonPrettyText(a);
  }
  // Goes through newTool and toolToJson, so the element has the fields of a saved one and a test
  // sets just what it is about.
  static Json element(const std::string& name, ToolKind kind, double d, int32_t id) {
    Tool t = newTool(name, kind, d);
    t->id = id;
    return toolToJson(*t);
  }
  std::vector<int32_t> ids() const {
    std::vector<int32_t> out;
    for (const Tool& t : app->tools) out.push_back(t->id);
    return out;
  }
  std::string dir;
  AppContextRef app;
};

TEST_F(Libraries, NoFileGivesBuiltInAtLevelFive) {
  loadTools(*app);
  EXPECT_EQ(app->tools.size(), defaultToolLibrary().size());
  EXPECT_EQ(app->settings.toolLibraryVersion, 5);
  // No save was called, so loadTools itself has written both files. A separate JSON reader checks
  // the raw text: id comes first and is a whole number without a decimal point, uid and modified
  // come last, and the uid has 32 characters.
  std::string out = test::run(
      {"/usr/bin/python3", "-c",
       "import json,sys; a=json.load(open(sys.argv[1])); "
       "print(len(a), all(list(e)[0]==\"id\" and type(e[\"id\"]) is int and list(e)[-2:]==[\"uid\",\"modified\"] "
       "and len(e[\"uid\"])==32 for e in a), json.load(open(sys.argv[2]))[\"toolLibraryVersion\"])",
       toolsPath(), dir + "/mirsel/settings.json"});
  EXPECT_EQ(out, std::to_string(app->tools.size()) + " True 5\n");
}

TEST_F(Libraries, LevelOneGetsLasersAfterTheLargestId) {
  writeTools({element("End Mill 3mm", ToolKind::endMill, 3, 3), element("Old", ToolKind::endMill, 6, 10)});
  app->settings.toolLibraryVersion = 1;
  loadTools(*app);
  int lasers = 0;
  for (const Tool& t : defaultToolLibrary()) lasers += t->kind == ToolKind::laser;
  ASSERT_GT(lasers, 0);
  // A lower bound, since the other steps up to level 5 may append more tools.
  ASSERT_GE(app->tools.size(), size_t(2 + lasers));
  EXPECT_EQ(app->tools[2]->kind, ToolKind::laser);
  // The largest id in the file is 10, so the lasers take 11, 12 and on; with n lasers the last
  // sits at index 1 + n and has id 10 + n.
  EXPECT_EQ(app->tools[2]->id, 11);
  EXPECT_EQ(app->tools[1 + lasers]->id, 10 + lasers);
  EXPECT_EQ(app->settings.toolLibraryVersion, 5);
  EXPECT_EQ(parseJson(readFileBytes(toolsPath())).size(), app->tools.size());
}

TEST_F(Libraries, IdsRenumbered) {
  writeTools({element("A", ToolKind::endMill, 1, 7), element("B", ToolKind::endMill, 2, 7), element("C", ToolKind::endMill, 3, -2)});
  app->settings.toolLibraryVersion = 5;
  loadTools(*app);
  // A keeps 7. B repeats it and gets 8, one above the largest id; C's -2 is not accepted as an id
  // and becomes 9.
  EXPECT_EQ(ids(), (std::vector<int32_t>{7, 8, 9}));
  // The largest 32-bit id leaves no room above it: the first free id below serves.
  writeTools({element("A", ToolKind::endMill, 1, 2147483647), element("B", ToolKind::endMill, 2, 1), element("C", ToolKind::endMill, 3, 1)});
  loadTools(*app);
  EXPECT_EQ(ids(), (std::vector<int32_t>{2147483647, 1, 2}));
  // 1, 2 and 2147483647 are taken, so the search from below ends at 3.
  EXPECT_EQ(nextToolId(*app), 3);
}

TEST_F(Libraries, KeyDerivedUidIsTheSameInTwoProcesses) {
  writeTools({element("End Mill 6mm", ToolKind::endMill, 6, 1), element("End Mill 6mm", ToolKind::endMill, 6, 2)});
  app->settings.toolLibraryVersion = 5;
  std::string uids[2];
  for (std::string& uid : uids) {
    std::string file = dir + "/uid";
    pid_t child = fork();
    // Each child starts from the parent's memory, in which this test has loaded nothing, so a uid
    // both children agree on must come from the item's key and not from an earlier load.
    if (child == 0) {
      auto other = std::make_shared<AppContext>();
      other->settings.toolLibraryVersion = 5;
      loadTools(*other);
      // The temporary stream is flushed and closed at the end of this statement. _exit runs no
      // destructors, and it keeps the child from going on with the rest of the test program.
      std::ofstream(file) << other->tools[0]->uid << " " << other->tools[1]->uid;
      _exit(0);
    }
    // The file is complete once the child has ended, and the next child writes to the same path.
    waitpid(child, nullptr, 0);
    uid = readFileBytes(file);
  }
  std::string derived = itemUid("tool", "End Mill 6mm|End Mill|6");
  // Characters 0 to 31 are the first tool's uid, 32 is the space, and the second tool's uid starts
  // at 33.
  EXPECT_EQ(uids[0].substr(0, 32), derived);
  EXPECT_EQ(uids[1].substr(0, 32), derived);
  // Both tools have the same name, kind and diameter and so the same key; two items must not share
  // a uid, so the first alone gets the derived one.
  EXPECT_NE(uids[0].substr(33), derived);
  EXPECT_NE(uids[0].substr(33), uids[1].substr(33));  // the second is drawn fresh in each process
}

TEST_F(Libraries, ModifiedStampsOnlyChanges) {
  app->settings.toolLibraryVersion = 5;
  loadTools(*app);
  saveTools(*app, 100);
  EXPECT_EQ(app->tools[0]->modified, 0);  // unchanged since loading
  app->tools[0]->feedRate += 1;
  saveTools(*app, 150);
  EXPECT_EQ(app->tools[0]->modified, 150);
  // With the record emptied, the 150 expected below has to come from the file.
  forgetItems();
  auto next = std::make_shared<AppContext>();
  next->settings.toolLibraryVersion = 5;
  loadTools(*next);
  next->tools[0]->id = 999;  // renumbering is no change
  saveTools(*next, 200);
  EXPECT_EQ(next->tools[0]->modified, 150);
  next->tools[1]->feedRate += 10;
  saveTools(*next, 300);
  EXPECT_EQ(next->tools[1]->modified, 300);
  EXPECT_EQ(next->tools[0]->modified, 150);
  Json stored = parseJson(readFileBytes(toolsPath()));
  EXPECT_EQ(stored[1]["modified"].get<double>(), 300);
}

TEST_F(Libraries, DamagedFilesAreKeptAside) {
  std::ofstream(toolsPath()) << R"({"not": "an array"})";
  app->settings.toolLibraryVersion = 5;
  loadTools(*app);
  EXPECT_EQ(app->tools.size(), defaultToolLibrary().size());
  EXPECT_EQ(readFileBytes(toolsPath() + ".broken"), R"({"not": "an array"})");
  EXPECT_NE(app->status.message.find("tools.json.broken"), std::string::npos);

  Json bad = element("Bad", ToolKind::endMill, 2, 2);
  // 4294967296 is 2^32: cut down to 32 bits it would turn into 0 instead of failing.
  bad["id"] = 4294967296LL;  // an integer past 32 bits fails this element only
  writeTools({element("A", ToolKind::endMill, 1, 1), bad, element("C", ToolKind::ballNose, 3, 3)});
  std::string original = readFileBytes(toolsPath());
  loadTools(*app);
  ASSERT_EQ(app->tools.size(), 2u);
  EXPECT_EQ(app->tools[0]->name, "A");
  EXPECT_EQ(app->tools[1]->name, "C");
  // The copy from the first damaged load has been replaced by this one.
  EXPECT_EQ(readFileBytes(toolsPath() + ".broken"), original);
  saveTools(*app);
  // The save writes the two surviving tools to tools.json, but the copy must still hold all three
  // elements.
  EXPECT_EQ(readFileBytes(toolsPath() + ".broken"), original);

  std::ofstream(materialsPath()) << "[{\"name\": ";
  loadMaterials(*app);
  EXPECT_EQ(app->materials.size(), defaultMaterials().size());
  EXPECT_TRUE(fs::exists(materialsPath() + ".broken"));
}

TEST_F(Libraries, MaterialsRoundTrip) {
  loadMaterials(*app);
  app->materials[0]->notes = "dry";
  saveMaterials(*app, 50);
  auto again = std::make_shared<AppContext>();
  loadMaterials(*again);
  ASSERT_EQ(again->materials.size(), app->materials.size());
  EXPECT_EQ(again->materials[0]->notes, "dry");
  EXPECT_EQ(again->materials[0]->uid, itemUid("material", materialItemKey(*app->materials[0])));
  // The time given to the save comes back from the file; loading does not stamp the item again.
  EXPECT_EQ(again->materials[0]->modified, 50);
}

TEST_F(Libraries, CurrentToolAndJobDefaults) {
  Tool fresh = toolAt(*app, 3);
  EXPECT_EQ(fresh->name, "End Mill 6mm");
  EXPECT_EQ(fresh->diameter, 6);
  // The fresh tool is handed out without being added to the library.
  EXPECT_TRUE(app->tools.empty());
  app->tools = defaultToolLibrary();
  // The library's own tool is returned, not a copy, so a change made through it changes the
  // library. An index past the end answers the first tool.
  EXPECT_EQ(toolAt(*app, 1), app->tools[1]);
  EXPECT_EQ(toolAt(*app, 99999), app->tools[0]);
  app->tools[0]->price = 30;
  app->tools[0]->lifeHours = 4;
  app->tools[0]->rates.push_back(ToolRates{"Oak"});
  ToolRates given = ratesForMaterial(*app->tools[0], "");
  given.feedRate = 1234;
  // The result is a tool of its own with the given cut data; the per-material rates, price and
  // life are left out of it, while the library's tool keeps its rates.
  Tool calc = toolWithCutData(*app, 0, given, true);
  EXPECT_NE(calc, app->tools[0]);
  EXPECT_TRUE(calc->rates.empty());
  EXPECT_EQ(calc->price, 0);
  EXPECT_EQ(calc->lifeHours, 0);
  EXPECT_EQ(calc->feedRate, 1234);
  EXPECT_EQ(app->tools[0]->rates.size(), 1u);

  Settings s = defaultSettings();
  s.inches = true;
  Job job = newJobStock(s);
  EXPECT_EQ(job.units, Units::inches);
  // Lengths stay in millimetres whatever the units: 12 in is 304.8, 8 in is 203.2 and 0.75 in is
  // 19.05.
  EXPECT_EQ(job.width, 304.8);
  EXPECT_EQ(job.height, 203.2);
  EXPECT_EQ(job.thickness, 19.05);
  EXPECT_EQ(newJobStock(defaultSettings()).width, 300);
  // A value outside the four named settings gets the count for low.
  const std::pair<Resolution, int32_t> cells[] = {
      {Resolution::low, 768}, {Resolution::standard, 1536}, {Resolution::high, 2048}, {Resolution::veryHigh, 4096}, {Resolution(9), 768}};
  for (auto [res, n] : cells) {
    job.resolution = res;
    EXPECT_EQ(jobSimCells(job), n);
  }
}

TEST_F(Libraries, ResolveToolIndex) {
  app->tools = {newTool("End Mill 6mm", ToolKind::endMill, 6), newTool("V 90", ToolKind::vBit, 12)};
  app->tools[0]->id = 4;
  app->tools[1]->id = 9;
  Tool project = newTool("End Mill 6mm", ToolKind::endMill, 6);
  EXPECT_EQ(resolveToolIndex(*app, -1, 77, "End Mill 6mm", project), 0);  // found by name
  EXPECT_EQ(resolveToolIndex(*app, -1, 9, "", nullptr), 1);
  // Nothing matches and there is no project tool to add, so the given index comes back unchanged,
  // even though 5 is past the end of this library.
  EXPECT_EQ(resolveToolIndex(*app, 5, 0, "nothing", nullptr), 5);
  Tool other = newTool("X", ToolKind::ballNose, 6);
  EXPECT_EQ(resolveToolIndex(*app, -1, 4, "X", other), 2);  // id 4 is another kind: added
  // The largest id in the library is 9, so the added tool gets 10.
  EXPECT_EQ(app->tools[2]->id, 10);
  // The library holds a copy, so editing it later does not change the project's tool.
  EXPECT_NE(app->tools[2], other);
  EXPECT_EQ(app->status.message, "Added X from the project to the Tool Database");
  EXPECT_TRUE(fs::exists(toolsPath()));

  app->document = std::make_shared<DocumentData>();
  // X is in the library by now, the two Y tools are alike and count once, and the toolpath with an
  // empty Tool is passed over: one tool is missing.
  for (Tool t : {other, newTool("Y", ToolKind::endMill, 2), newTool("Y", ToolKind::endMill, 2), Tool()}) {
    auto tp = std::make_shared<ToolpathData>();
    tp->tool = t;
    app->document->toolpaths.push_back(tp);
  }
  EXPECT_EQ(projectToolsMissing(*app).size(), 1u);
  EXPECT_EQ(addProjectTools(*app), 1);
  EXPECT_EQ(app->tools.back()->name, "Y");
  EXPECT_EQ(app->tools.back()->id, 11);
  EXPECT_TRUE(projectToolsMissing(*app).empty());
}

TEST_F(Libraries, ThreadMillFormFollowsThePitch) {
  // The flag as threads per inch: 25.4 / p whole and p not a whole multiple of 0.05 mm.
  const struct {
    double pitch;
    // 25.4 / 1.27 is 20 and 25.4 / 1.5875 is 16, both whole. 1.0 gives 25.4 and 1.25 gives 20.32,
    // so they are metric. 6.35 gives a whole 4, but it is also 127 times 0.05 mm and stays metric.
    bool tpi;
  } cases[] = {{1.27, true}, {1.5875, true}, {1.0, false}, {1.25, false}, {6.35, false}};
  app->tools = {newTool("Mill", ToolKind::threadMill, 6)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    app->threadMillForm.pitch = 9;
    // Both fields start out wrong, so the checks fail if the sync leaves either one alone.
    app->threadMillForm.tpi = !c.tpi;
    app->tools[0]->threadPitch = c.pitch;
    syncThreadMillForm(*app);
    EXPECT_EQ(app->threadMillForm.pitch, c.pitch);
    EXPECT_EQ(app->threadMillForm.tpi, c.tpi);
  }
  // No pitch, or a current tool that is not a Thread Mill: the form is left alone.
  app->threadMillForm.pitch = 1.27;
  app->threadMillForm.tpi = true;
  app->tools[0]->threadPitch = 0;
  syncThreadMillForm(*app);
  EXPECT_EQ(app->threadMillForm.pitch, 1.27);
  EXPECT_TRUE(app->threadMillForm.tpi);
  app->tools[0]->kind = ToolKind::endMill;
  // A pitch of 1.0 would clear the flag and change the pitch if the kind were not looked at.
  app->tools[0]->threadPitch = 1.0;
  syncThreadMillForm(*app);
  EXPECT_EQ(app->threadMillForm.pitch, 1.27);
  EXPECT_TRUE(app->threadMillForm.tpi);
}

TEST_F(Libraries, PickThreadMillTool) {
  Tool mill1 = newTool("Mill 1", ToolKind::threadMill, 6), mill2 = newTool("Mill 2", ToolKind::threadMill, 8);
  mill1->threadPitch = 1.5875;
  mill2->threadPitch = 1.0;
  app->tools = {newTool("End Mill 6mm", ToolKind::endMill, 6), mill1, newTool("V 90", ToolKind::vBit, 12), mill2};
  app->toolIndex = 2;
  pickThreadMillTool(*app);
  // Index 2 is a V-bit with Thread Mills on both sides; the search starts at the front of the
  // library, so 1 is picked and not 3.
  EXPECT_EQ(app->toolIndex, 1);
  EXPECT_EQ(app->threadMillForm.pitch, 1.5875);
  EXPECT_TRUE(app->threadMillForm.tpi);
  // A current Thread Mill stays current.
  app->toolIndex = 3;
  pickThreadMillTool(*app);
  EXPECT_EQ(app->toolIndex, 3);
  // The form is filled from the current tool even when the index does not move.
  EXPECT_EQ(app->threadMillForm.pitch, 1.0);
  EXPECT_FALSE(app->threadMillForm.tpi);
  // No Thread Mill in the library: the index and the form stay.
  app->tools = {newTool("End Mill 6mm", ToolKind::endMill, 6), newTool("V 90", ToolKind::vBit, 12)};
  app->toolIndex = 1;
  // 7 matches no tool here, so any write to the form would show.
  app->threadMillForm.pitch = 7;
  pickThreadMillTool(*app);
  EXPECT_EQ(app->toolIndex, 1);
  EXPECT_EQ(app->threadMillForm.pitch, 7);
  // An empty library answers a fresh End Mill: nothing to pick.
  app->tools.clear();
  pickThreadMillTool(*app);
  EXPECT_EQ(app->toolIndex, 1);
  EXPECT_EQ(app->threadMillForm.pitch, 7);
  // The built-in library's first Thread Mill.
  app->tools = defaultToolLibrary();
  app->toolIndex = 0;
  pickThreadMillTool(*app);
  // Stops the test here if nothing was picked, as the loop below would then prove nothing.
  ASSERT_EQ(app->tools[size_t(app->toolIndex)]->kind, ToolKind::threadMill);
  for (int32_t i = 0; i < app->toolIndex; ++i) EXPECT_NE(app->tools[size_t(i)]->kind, ToolKind::threadMill);
  EXPECT_EQ(app->threadMillForm.pitch, app->tools[size_t(app->toolIndex)]->threadPitch);
}

}  // namespace
}  // namespace mirsel
