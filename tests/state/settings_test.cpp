/*
 * Pins down how the program's settings are read, written and kept on disk. The first tests feed
 * JSON straight to the reader and look at single fields, so they touch no files. The fixture tests
 * then run load, change and save against a configuration folder of their own, with a second
 * AppContext standing in for the next run of the program. A load has to come before a save,
 * because the save compares with remembered text to decide which section times to stamp. That
 * remembered text belongs to the process and not to an AppContext, which is why forgetItems()
 * appears between runs.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "state/settingsfile.h"
#include "testutil.h"

namespace mirsel {
namespace {

// Goes from text to Settings without a file or an AppContext, so a failure here points at the
// reading rules and not at loading.
Settings readText(const std::string& text) {
  return settingsFromJson(parseJson(text));
}

// Bad input costs at most the value it belongs to: numbers are clamped or snapped to a step, wrong
// types fall back, and reading goes on. Even a root that is an array reads like an empty object.
TEST(Settings, ReadRules) {
  struct Case {
    const char* json;
    // A predicate and not an expected value, since the rows look at different fields and some look
    // at several together.
    std::function<bool(const Settings&)> check;
  };
  // Resolutions snap to the nearest of 768, 1536, 2048 and 4096: 1000 is 232 from 768 and 536 from
  // 1536, so it reads 768, while 3072 lies 1024 from both neighbours and takes the lower. Older
  // keys serve only as fallbacks: defaultInches counts when inches is missing, darkTheme when
  // themeMode is. Missing speedUnits follow inches, but units that are given win over it. A recent
  // file that is not a string becomes an empty entry and keeps its place in the list.
  const Case cases[] = {
      {R"({})", [](const Settings& s) { return s.themeMode == 0 && s.speedUnits == FeedUnits::mmPerMin && !s.inches; }},
      {R"({"simResolution": 1000})", [](const Settings& s) { return s.simResolution == 768; }},
      {R"({"simResolution": 1792})", [](const Settings& s) { return s.simResolution == 1536; }},
      {R"({"simResolution": 3072})", [](const Settings& s) { return s.simResolution == 2048; }},
      {R"({"simResolution": 99999})", [](const Settings& s) { return s.simResolution == 4096; }},
      {R"({"uiScale": 2.0})", [](const Settings& s) { return s.uiScale == 1.5; }},
      {R"({"uiScale": 0.1})", [](const Settings& s) { return s.uiScale == 0.7; }},
      {R"({"uiScale": "nan"})", [](const Settings& s) { return s.uiScale == 1.0; }},
      {R"({"helpPlace": 0})", [](const Settings& s) { return s.helpPlace == 2; }},
      {R"({"helpPlace": 3})", [](const Settings& s) { return s.helpPlace == 2; }},
      {R"({"helpPlace": 1})", [](const Settings& s) { return s.helpPlace == 1; }},
      {R"({"quoting": {"nextNumber": 0, "nextInvoice": 7}})",
       [](const Settings& s) { return s.quoting.nextNumber == 1 && s.quoting.nextInvoice == 7; }},
      {R"({"quoting": {"nextNumber": -5, "detail": "Material, machining and labour"}})",
       [](const Settings& s) { return s.quoting.nextNumber == 1 && s.quoting.detail == PriceShownAs::breakdown; }},
      {R"({"quoting": {"detail": "other"}})", [](const Settings& s) { return s.quoting.detail == PriceShownAs::onePrice; }},
      {R"({"pathOpt": {"gap": 80}})", [](const Settings& s) { return s.pathOpt.gap == 50; }},
      {R"({"pathOpt": {"gap": -1, "fitArcs": false}})",
       [](const Settings& s) { return s.pathOpt.gap == 0 && !s.pathOpt.fitArcs && s.pathOpt.stayDown; }},
      {R"({"speedUnits": "furlongs"})", [](const Settings& s) { return s.speedUnits == FeedUnits::mmPerMin; }},
      {R"({"speedUnits": "mm/sec", "inches": true})", [](const Settings& s) { return s.speedUnits == FeedUnits::mmPerSec; }},
      {R"({"inches": true})", [](const Settings& s) { return s.inches && s.speedUnits == FeedUnits::inchPerMin; }},
      {R"({"defaultInches": true})", [](const Settings& s) { return s.inches && s.speedUnits == FeedUnits::inchPerMin; }},
      {R"({"inches": false, "defaultInches": true})", [](const Settings& s) { return !s.inches; }},
      {R"({"darkTheme": true})", [](const Settings& s) { return s.themeMode == 1; }},
      {R"({"darkTheme": true, "themeMode": 9})", [](const Settings& s) { return s.themeMode == 2; }},
      {R"({"themeMode": -3})", [](const Settings& s) { return s.themeMode == 0; }},
      {R"({"jobAwake": 5, "toolDbUnits": -1})", [](const Settings& s) { return s.jobAwake == 2 && s.toolDbUnits == 0; }},
      {R"({"sectionTimes": 5})",
       [](const Settings& s) { return s.sectionTimes && s.sectionTimes->is_object() && s.sectionTimes->empty(); }},
      {R"({"lastForms": [1]})", [](const Settings& s) { return !s.lastForms; }},
      {R"({"recentFiles": ["/a.mirsel", 3]})",
       [](const Settings& s) { return s.recentFiles == std::vector<std::string>{"/a.mirsel", ""}; }},
      {R"({"recentFiles": "x"})", [](const Settings& s) { return s.recentFiles.empty(); }},
      // An integer past 32 bits costs only its own key.
      {R"({"probeCorner": 4294967296, "gridSpacing": 5, "recentFontCount": -9999999999})",
       [](const Settings& s) { return s.probeCorner == 0 && s.gridSpacing == 5 && s.recentFontCount == 5; }},
      {R"({"sheetPaper": 1.0, "showGrid": 1, "rapidRate": 1200})",
       [](const Settings& s) { return s.sheetPaper == 0 && s.showGrid && s.rapidRate == 1200; }},
      {R"([1, 2])", [](const Settings& s) { return s.themeMode == 0 && s.simResolution == 1536; }},
  };
  // The JSON text is streamed because a failed predicate reports nothing but false.
  for (const Case& c : cases) EXPECT_TRUE(c.check(readText(c.json))) << c.json;
}

// The tree is built by hand so that a real NaN reaches the reader, where the table above could
// only offer the string "nan".
TEST(Settings, NotANumberScaleSnapsToOne) {
  Json j = Json::object();
  // NaN compares false with everything, so a search for the nearest step by distance finds no
  // winner by itself; the result must still be 1.0.
  j["uiScale"] = std::nan("");
  EXPECT_EQ(settingsFromJson(j).uiScale, 1.0);
  // Defaults for a first run differ from an empty file: defaultSettings() gives themeMode 2, while
  // reading {} gives 0.
  EXPECT_EQ(defaultSettings().themeMode, 2);
}

// A toolbar stored without a version gets its zoom buttons gathered into one group right after
// view2d, with a "|" on both sides. Here zoomin, zoomout and zoomfit leave their scattered places
// and keep their relative order, and the other buttons stay in sequence.
TEST(Settings, ToolbarMigratesOnce) {
  Settings s = readText(R"({"toolbar": ["open", "zoomin", "view2d", "zoomout", "view3d", "save", "zoomfit"]})");
  EXPECT_EQ(s.toolbar, (std::vector<std::string>{"open", "view2d", "|", "zoomin", "zoomout", "zoomfit", "|", "view3d",
                                                 "save"}));
  // The stored version is what stops the regrouping from running again on the next load.
  EXPECT_EQ(s.toolbarVersion, 1);
  // A round trip through JSON must give the same list; a second migration could add separators or
  // move buttons the user has since placed.
  Settings again = settingsFromJson(settingsToJson(s));
  EXPECT_EQ(again.toolbar, s.toolbar);
  // Version 1 is already present, so the user's own order stands even with zoomin before view2d.
  Settings kept = readText(R"({"toolbarVersion": 1, "toolbar": ["zoomin", "view2d"]})");
  EXPECT_EQ(kept.toolbar, (std::vector<std::string>{"zoomin", "view2d"}));
  // Without view2d there is no place to anchor the group, and the list stays as it was.
  Settings none = readText(R"({"toolbar": ["zoomin", "open"]})");
  EXPECT_EQ(none.toolbar, (std::vector<std::string>{"zoomin", "open"}));
}

TEST(Settings, StepTables) {
  // The result is an index into the steps, not a resolution. 1792 is 256 away from both 1536 and
  // 2048, and the tie goes to the earlier step, index 1.
  EXPECT_EQ(nearestSimResolution(1792), 1);
  EXPECT_EQ(nearestUiScale(1.175), 4);  // a tie keeps the earlier step
  EXPECT_EQ(simResolutionLabels()[3], "Very high (4096)");
}

// Each test works in its own configuration folder.
class SettingsFiles : public ::testing::Test {
 protected:
  // The variable must be set before anything asks for the configuration folder, and forgetItems()
  // drops what an earlier test in this process left remembered. Naming the folder after the
  // running test keeps tests apart.
  void SetUp() override {
    dir = test::freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    forgetItems();
    app = std::make_shared<AppContext>();
  }
  // Spelled out by hand, so the tests also fix where the settings land below XDG_CONFIG_HOME.
  std::string file() const { return dir + "/mirsel/settings.json"; }
  std::string dir;
  AppContextRef app;
};

// Python's json module serves as an independent reader, so a mistake shared by the program's own
// writer and parser would still show.
TEST_F(SettingsFiles, SavedFileReadByPython) {
  loadSettings(*app);
  EXPECT_EQ(app->settings.themeMode, 2);
  // Loading with nothing on disk yields the defaults and must not create the folder; only a save
  // does that.
  EXPECT_FALSE(std::filesystem::exists(dir + "/mirsel"));
  // JSON proper has no notation for these two values. Python's parser accepts NaN and -Infinity as
  // extensions and prints them as nan and -inf, which the expected output relies on.
  app->settings.gridSpacing = std::nan("");
  app->settings.rapidRate = -INFINITY;
  saveSettings(*app, 1000.5);
  // The hook sees the key pairs of each object before they become a dict; a repeated key divides
  // by zero, which ends the script without its output line. The key list is compared in order, and
  // "type is int" turns down both 1.0 and true. A new setting has to be added to this list and to
  // the count of 99 below.
  const char* script = R"PY(
import json, sys
expected = ["darkTheme","themeMode","showGrid","snapGrid","snapObjects","gridSpacing","lastPost","recentFiles","eulaAccepted","simResolution","simResolutionChosen","rapidRate","lastDir","showRulers","autosaveMinutes","consoleLogMB","simColorCuts","simSolidSides","antialias3D","viewCube","uiScale","simBothSides","showToolpaths2D","showToolpaths3D","showToolpathArrows","showVectors3D","showImages3D","showToolpathsMachine","showToolInPreview","spinTools","hoverHelp","nodeHints","toolChangeMode","toolChangePark","toolChangeX","toolChangeY","toolChangeZ","probeChangesZOnly","toolChangeExtra","probeAtStart","probeAtChanges","probeX","probeY","probeZ","probeCentreMark","probeCorner","probePlateX","probePlateY","probePlateZ","probeFeed","probeDistance","switchTabOnPick","previewAfterCalc","recentFonts","recentFontCount","toolFolders","toolFoldersClosed","toolDbUnits","dockLayout","toolbar","toolbarHidden","toolbarVersion","lastForms","sectionTimes","showComponents2D","showOtherSide","inches","speedUnits","toolLibraryVersion","leftPanelOpen","rightPanelOpen","helpPlace","ownWindows","filePreviews","jobAwake","checkUpdates","skippedVersion","graphics","softwareWarned","majorUpdates","crashReports","lastUpdateCheck","companyName","companyAddress","companyPhone","companyEmail","companyWeb","companyLogo","sheetFooter","sheetPaper","sheetLandscape","quoting","lastMachine","consoleShowStatus","consoleShowOk","demoMachinesAdded","localNetworkAsked","gamepad","pathOpt"]
ints = ["themeMode","simResolution","toolChangeMode","probeCorner","recentFontCount","toolDbUnits","toolbarVersion","toolLibraryVersion","helpPlace","jobAwake","sheetPaper"]
d = json.load(open(sys.argv[1]), object_pairs_hook=lambda p: dict(p) if len(set(k for k, _ in p)) == len(p) else 1/0)
keys = list(d)
print(len(keys), keys == expected, len(d["quoting"]), len(d["pathOpt"]),
      all(type(d[k]) is int for k in ints), d["gridSpacing"], d["rapidRate"], d["speedUnits"],
      list(d["quoting"])[:3], list(d["pathOpt"])[-1], type(d["uiScale"]).__name__, sorted(d["sectionTimes"]))
)PY";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(dir + "/check.py") << script;
  std::string out = test::run({"/usr/bin/python3", dir + "/check.py", file()});
  EXPECT_EQ(out,
            "99 True 13 8 True nan -inf mm/min ['rates', 'prefix', 'nextNumber'] gap float "
            "['layout', 'machines', 'posts', 'preferences', 'sheets', 'tools']\n");
}

// Values that could easily change form on the way are chosen: a path with a space, non-ASCII text,
// 0.1, a nested form and gamepad arrays with one entry altered.
TEST_F(SettingsFiles, SaveLoadSaveIsByteIdentical) {
  loadSettings(*app);
  app->settings.recentFiles = {"/home/u/a b.mirsel", "ünï"};
  app->settings.gridSpacing = 0.1;
  app->settings.lastForms = std::make_shared<Json>(parseJson(R"({"pocket": {"tool": 3, "depth": 1.5}})"));
  app->settings.gamepad.enabled = false;
  app->settings.gamepad.buttons[gamepadActionIndex(GamepadAction::home)] = 20;
  app->settings.gamepad.calibrated[4] = true;
  saveSettings(*app, 10);
  std::string first = readFileBytes(file());
  auto again = std::make_shared<AppContext>();
  loadSettings(*again);
  // The time differs from the first save on purpose. If loading and saving altered any section's
  // text, a stamp of 20 would appear and the bytes would differ.
  saveSettings(*again, 20);
  EXPECT_EQ(readFileBytes(file()), first);
  EXPECT_EQ(again->settings.gamepad, app->settings.gamepad);
}

// The gamepad settings are written whole, so a change of one value changes only its line (and the
// section's time).
TEST_F(SettingsFiles, GamepadChangeTouchesOnlyItsLine) {
  // The first save writes unchanged defaults, so the section times are still 0. The second, also
  // at time 10, stamps only the section that holds the gamepad.
  loadSettings(*app);
  saveSettings(*app, 10);
  const std::string before = readFileBytes(file());
  app->settings.gamepad.deadzone = 0.3;
  saveSettings(*app, 10);
  const std::string after = readFileBytes(file());
  // The pieces are views into before and after, so both strings have to stay alive and unmodified
  // while a and b are used.
  const std::vector<std::string_view> a = splitText(before, '\n'), b = splitText(after, '\n');
  // An assertion that stops the test, because the loop below indexes b by the size of a.
  ASSERT_EQ(a.size(), b.size());
  std::vector<std::string_view> changed;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) changed.push_back(b[i]);
  ASSERT_EQ(changed.size(), 2u);
  // The gamepad counts as part of the machines section, and the times come earlier in the file
  // than the gamepad, hence this order of the two lines.
  EXPECT_EQ(changed[0], "    \"machines\": 10.0,");
  EXPECT_EQ(changed[1], "    \"deadzone\": 0.3,");
  // A file of an earlier build, which kept other keys there, reads by the fallbacks.
  testsupport::writeFile(file(), R"({"gamepad": {"buttons": [1, 2], "deadZone": 0.2, "deadzone": 0.45}})");
  auto old = std::make_shared<AppContext>();
  loadSettings(*old);
  // Only "deadzone" in its exact spelling is taken. The two-entry buttons list and the unknown
  // "deadZone" leave the defaults in place.
  GamepadSettings expected = defaultGamepadSettings();
  expected.deadzone = 0.45;
  EXPECT_EQ(old->settings.gamepad, expected);
}

// A section's time tells when its content last changed, not when the file was last written.
TEST_F(SettingsFiles, SectionTimesStampOnlyWhatChanged) {
  loadSettings(*app);
  saveSettings(*app, 100);
  // A copy of the tree, since sectionTimes is reached through a pointer and later saves may put
  // other times there.
  Json times = *app->settings.sectionTimes;
  for (auto& [k, v] : times.items()) EXPECT_EQ(v.get<double>(), 0) << k;
  EXPECT_EQ(times.size(), 6u);
  // The default is 10, so this is a real change and touches the preferences section alone.
  app->settings.gridSpacing = 5;
  saveSettings(*app, 200);
  // Nothing changed since the save at 200, so 300 must not appear in the file.
  saveSettings(*app, 300);
  Json stored = parseJson(readFileBytes(file()))["sectionTimes"];
  EXPECT_EQ(stored["preferences"].get<double>(), 200);
  EXPECT_EQ(stored["layout"].get<double>(), 0);
  EXPECT_EQ(stored["tools"].get<double>(), 0);
  // A new run remembers the loaded text: an unchanged save keeps every time.
  forgetItems();
  auto next = std::make_shared<AppContext>();
  loadSettings(*next);
  saveSettings(*next, 400);
  EXPECT_EQ(parseJson(readFileBytes(file()))["sectionTimes"]["preferences"].get<double>(), 200);
  // The company name lies in the sheets section: that one moves to 500 while preferences keeps its
  // 200.
  next->settings.companyName = "Oak & Co";
  saveSettings(*next, 500);
  Json last = parseJson(readFileBytes(file()))["sectionTimes"];
  EXPECT_EQ(last["sheets"].get<double>(), 500);
  EXPECT_EQ(last["preferences"].get<double>(), 200);
}

TEST_F(SettingsFiles, BrokenFileIsKeptAside) {
  std::filesystem::create_directories(dir + "/mirsel");
  // The text starts like valid JSON and then breaks, to show that nothing is salvaged from the
  // readable beginning: gridSpacing must be the default 10, not 4.
  const std::string broken = "{\"gridSpacing\": 4, \x01 oops";
  std::ofstream(file(), std::ios::binary) << broken;
  // The load moves the unreadable file to the .broken name, with its bytes intact, and tells the
  // user through the status message.
  loadSettings(*app);
  EXPECT_EQ(app->settings.gridSpacing, 10);
  EXPECT_EQ(readFileBytes(file() + ".broken"), broken);
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_NE(app->status.message.find("settings.json.broken"), std::string::npos);
  // Saving creates a new settings.json and must leave the set-aside copy alone, as it may be the
  // user's only record of the old settings.
  saveSettings(*app, 1);
  EXPECT_EQ(readFileBytes(file() + ".broken"), broken);
  // A file that reads well says nothing.
  auto quiet = std::make_shared<AppContext>();
  loadSettings(*quiet);
  EXPECT_EQ(quiet->status.message, "");
}

TEST_F(SettingsFiles, SaveCutShortLeavesOldFile) {
  loadSettings(*app);
  saveSettings(*app, 1);
  std::string before = readFileBytes(file());
  // The file size limit applies to a whole process, so the interrupted save runs in a child and
  // the test process keeps its own limits.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writing past 4096 bytes raises SIGXFSZ, which ends a process by default; the exit check
    // below requires the child to outlive it. The 200 paths of 100 characters alone need 20000
    // bytes, so the save cannot fit.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    app->settings.recentFiles.assign(200, std::string(100, 'x'));
    saveSettings(*app, 2);
    // Leaves without running exit handlers or flushing the stdio buffers copied from the parent,
    // which could print test output twice.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The old file must survive to the byte, so new content may take its place only once it has been
  // written in full.
  EXPECT_EQ(readFileBytes(file()), before);
}

TEST_F(SettingsFiles, UnwritableFolderIsSilent) {
  // No folder can be created under /proc, not even by root, so both the load and the save meet a
  // real failure.
  setenv("XDG_CONFIG_HOME", "/proc/none", 1);
  loadSettings(*app);
  app->settings.gridSpacing = 3;
  saveSettings(*app, 5);
  // A save that fails must neither throw nor undo the value in memory.
  EXPECT_EQ(app->settings.gridSpacing, 3);
  EXPECT_EQ(configDir(), "/proc/none/mirsel");
}

// safeZ and homeZ are distances above the top of the stock. With no document open there is no
// stock, and the distance itself is the height.
TEST(SettingsHeights, RelativeToStockTop) {
  AppContext app;
  app.safeZ = 5;
  app.homeZ = 20;
  EXPECT_EQ(safeZHeight(app), 5);
  app.document = std::make_shared<DocumentData>();
  app.document->job.thickness = 18;
  // The top is asked from jobStockTopZ() and not written as a number, so the test holds wherever
  // the job puts its zero.
  EXPECT_EQ(safeZHeight(app), jobStockTopZ(app.document->job) + 5);
  EXPECT_EQ(homeZHeight(app), jobStockTopZ(app.document->job) + 20);
}

}  // namespace
}  // namespace mirsel
