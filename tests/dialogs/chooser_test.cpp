// The file chooser as a user meets it: what a folder lists and in which order, the names a Save and
// an Open hand back, where the chooser starts and what it remembers in settings.json, the question
// before a Save replaces a file, and the tables of titles and file-type names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "chooser_fixture.h"

namespace mirsel::dialogstest {
namespace {

using testsupport::writeFile;

// lastDir as Python's json module reads it from settings.json ("<none>" without the file or key).
std::string lastDirOnDisk() {
  std::string out;
  const int rc = testsupport::runTool(
      {"/usr/bin/python3", "-c",
       "import json,sys\n"
       "try:\n d=json.load(open(sys.argv[1]))\nexcept FileNotFoundError:\n d={}\n"
       "sys.stdout.write(d.get('lastDir','<none>'))",
       settingsPath()},
      &out);
  EXPECT_EQ(rc, 0) << out;
  return out;
}

class Chooser : public DialogsFixture {};

TEST_F(Chooser, ListsFoldersFirstThenNamesWithoutCaseAndHidesDotFiles) {
  const std::string dir = root.str("list");
  fs::create_directories(dir + "/zeta");
  fs::create_directories(dir + "/Alpha");
  fs::create_directories(dir + "/.hidden");
  for (const char* name : {"cherry.svg", "Banana.svg", "apple.svg", ".dot.svg", "Report.SVG", "notes.txt", "noext",
                           "apple.svg.bak", "applf.svg", "a.svg"})
    writeFile(dir + "/" + name, "x");
  ASSERT_EQ(::symlink((dir + "/gone").c_str(), (dir + "/dangling.svg").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "/zeta").c_str(), (dir + "/linked").c_str()), 0);

  struct Case {
    std::vector<std::string> filters;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{".svg"},
       {"dir Alpha", "dir linked", "dir zeta", "a.svg", "apple.svg", "applf.svg", "Banana.svg", "cherry.svg",
        "dangling.svg", "Report.SVG"}},
      {{},
       {"dir Alpha", "dir linked", "dir zeta", "a.svg", "apple.svg", "apple.svg.bak", "applf.svg", "Banana.svg",
        "cherry.svg", "dangling.svg", "noext", "notes.txt", "Report.SVG"}},
      {{".txt", ".bak"}, {"dir Alpha", "dir linked", "dir zeta", "apple.svg.bak", "notes.txt"}},
  };
  for (const Case& c : cases) {
    FileChooserState state;
    state.folder = dir;
    state.filters = c.filters;
    listChooserFolder(state);
    std::vector<std::string> names;
    for (const ChooserEntry& e : state.entries) names.push_back((e.isDir ? "dir " : "") + e.name);
    EXPECT_EQ(names, c.expected);
  }
  // A folder that cannot be read lists nothing.
  FileChooserState missing;
  missing.folder = dir + "/nowhere";
  listChooserFolder(missing);
  EXPECT_TRUE(missing.entries.empty());
}

TEST_F(Chooser, EntriesCompareByFoldedBytesAndKeepReadingOrderOfEqualNames) {
  struct Case {
    ChooserEntry a, b;
    bool less;
  };
  const std::vector<Case> cases = {
      {{"b", true}, {"a", false}, true},        // folders first
      {{"apple", false}, {"Banana", false}, true},
      {{"Banana", false}, {"cherry", false}, true},
      {{"ab", false}, {"abc", false}, true},    // a prefix first
      {{"ABC", false}, {"abc", false}, false},  // equal: neither before the other
      {{"abc", false}, {"ABC", false}, false},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(compareChooserEntries(cases[i].a, cases[i].b), cases[i].less) << i;
  // Folded bytes: "_" (0x5f) comes before "b" (0x62), though "B" (0x42) would come first unfolded.
  EXPECT_TRUE(compareChooserEntries({"a_", false}, {"aB", false}));
}

TEST_F(Chooser, SaveAppendsTheFirstFilterOnlyToANameWithoutExtension) {
  struct Case {
    std::string name;
    std::vector<std::string> filters;
    std::string saved;
  };
  const std::vector<Case> cases = {
      {"myjob", {".mirsel"}, "myjob.mirsel"},
      {"job.nc", {".mirsel"}, "job.nc"},
      {"v1.2/part", {".svg", ".dxf"}, "v1.2/part.svg"},
      {"myjob", {}, "myjob"},
      {"a.b/c.d", {".svg"}, "a.b/c.d"},
  };
  for (const Case& c : cases) EXPECT_EQ(savedName(c.name, c.filters), c.saved) << c.name;
}

TEST_F(Chooser, TypedNamesGiveTheFullPathsOfTheirPurpose) {
  const std::string dir = root.str("work");
  fs::create_directories(dir + "/v1.2");
  app.settings.lastDir = dir;
  struct Case {
    FilePurpose purpose;
    std::vector<std::string> filters;
    std::u32string typed;
    bool enter;  // Enter in the File field instead of the accept button
    std::string expected;
  };
  const std::vector<Case> cases = {
      {FilePurpose::saveProjectAs, {".mirsel"}, U"myjob", false, dir + "/myjob.mirsel"},
      {FilePurpose::saveProjectAs, {".mirsel"}, U"job.nc", false, dir + "/job.nc"},
      {FilePurpose::saveProjectAs, {".mirsel"}, U"myjob", true, dir + "/myjob"},
      {FilePurpose::exportVectors, {".svg", ".dxf"}, U"v1.2/part", false, dir + "/v1.2/part.svg"},
      {FilePurpose::saveImage, {}, U"shot", false, dir + "/shot"},
      {FilePurpose::openProject, {".mirsel"}, U"other", false, dir + "/other"},
  };
  for (const Case& c : cases) {
    chosen.clear();
    chooseFile(app, c.purpose, c.filters, "", "");
    settle();
    EXPECT_TRUE(has(filePurposeMode(c.purpose) == cmSave ? "Save" : "Open"));
    click("filename");
    draw(uitest::typed(c.typed));
    if (c.enter) draw({uitest::keyEvent(Key::enter)});
    else click(filePurposeMode(c.purpose) == cmSave ? "Save" : "Open");
    draw();
    EXPECT_EQ(chosen, std::vector<std::string>{c.expected});
    EXPECT_FALSE(chooser().dialog->open);
  }
}

TEST_F(Chooser, StartsInItsLastFolderThenLastDirThenHome) {
  const std::string a = root.str("a"), b = root.str("b");
  fs::create_directories(a);
  fs::create_directories(b);
  // Nothing remembered: the home folder.
  chooseFile(app, FilePurpose::openProject, {".mirsel"}, "", "");
  EXPECT_EQ(chooser().folder, home());
  chooser().dialog->open = false;
  // The chooser's own folder vanished: lastDir.
  chooser().folder = root.str("vanished");
  app.settings.lastDir = a;
  chooseFile(app, FilePurpose::openProject, {".mirsel"}, "", "");
  EXPECT_EQ(chooser().folder, a);
  // The folder of the last opening wins over lastDir while it exists.
  chooser().folder = b;
  chooseFile(app, FilePurpose::openProject, {".mirsel"}, "", "");
  EXPECT_EQ(chooser().folder, b);
  // Neither exists: home.
  chooser().folder = root.str("vanished");
  app.settings.lastDir = root.str("vanished2");
  chooseFile(app, FilePurpose::openProject, {".mirsel"}, "", "");
  EXPECT_EQ(chooser().folder, home());
  // HOME unset: the password database's home of this user.
  {
    testsupport::EnvVar noHome("HOME", std::nullopt);
    EXPECT_FALSE(homeFolder().empty());
    EXPECT_EQ(homeFolder().front(), '/');
  }
}

TEST_F(Chooser, LastDirChangesInSettingsJsonOnlyOnAChoice) {
  const std::string a = root.str("a");
  fs::create_directories(a + "/sub");
  writeFile(a + "/sub/part.mirsel", "x");
  app.settings.lastDir = a;
  chooseFile(app, FilePurpose::openProject, {".mirsel"}, "", "");
  settle();
  doubleClick("sub");
  EXPECT_EQ(chooser().folder, a + "/sub");
  EXPECT_EQ(chooser().selected, -1);
  EXPECT_EQ(listed(), std::vector<std::string>{"part.mirsel"});
  click("Cancel");
  EXPECT_FALSE(chooser().dialog->open);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(lastDirOnDisk(), "<none>");
  EXPECT_EQ(app.settings.lastDir, a);
  // The next opening starts where the user was; a double click on a file chooses it at once.
  chooseFile(app, FilePurpose::openProject, {".mirsel"}, "", "");
  settle();
  EXPECT_EQ(chooser().folder, a + "/sub");
  doubleClick("part.mirsel");
  EXPECT_EQ(chosen, std::vector<std::string>{a + "/sub/part.mirsel"});
  EXPECT_EQ(lastDirOnDisk(), a + "/sub");
}

TEST_F(Chooser, FolderFieldUpAndClicksMoveThroughFolders) {
  const std::string a = root.str("a");
  fs::create_directories(a + "/inner");
  writeFile(a + "/pick.svg", "x");
  app.settings.lastDir = a + "/inner";
  chooseFile(app, FilePurpose::import_, {".svg"}, "", "");
  settle();
  click("Up");
  EXPECT_EQ(chooser().folder, a);
  EXPECT_EQ(listed(), (std::vector<std::string>{"dir inner", "pick.svg"}));
  // A click selects; a file's name fills the File field.
  click("pick.svg");
  EXPECT_EQ(chooser().selected, 1);
  EXPECT_EQ(chooser().name, "pick.svg");
  // A typed folder that does not exist changes nothing; one that does is entered.
  typeInto("filedir", U"/no/such/folder");
  EXPECT_EQ(chooser().folder, a);
  EXPECT_EQ(chooser().folderText, a);
  typeInto("filedir", U"/");
  EXPECT_EQ(chooser().folder, "/");
  EXPECT_EQ(chooser().selected, -1);
  // Up at the root changes nothing.
  click("Up");
  EXPECT_EQ(chooser().folder, "/");
}

// A long folder draws only the rows in sight; rows scrolled into view are drawn and clicked as the
// first screenful was, and the scroll range still reaches the last file.
TEST_F(Chooser, ALongFolderDrawsTheRowsInSightAndScrollsToTheLast) {
  const std::string dir = root.str("many");
  fs::create_directories(dir);
  char name[32];
  for (int i = 0; i < 600; ++i) {
    std::snprintf(name, sizeof name, "f%03d.svg", i);
    writeFile(dir + "/" + name, "x");
  }
  app.settings.lastDir = dir;
  chooseFile(app, FilePurpose::import_, {".svg"}, "", "");
  settle();
  ASSERT_TRUE(has("f000.svg"));
  EXPECT_FALSE(has("f300.svg"));
  EXPECT_FALSE(has("f599.svg"));
  const Rect first = at("f000.svg");
  const double x = first.x + 20, y = first.y + first.h / 2;
  draw({uitest::moveTo(x, y)});
  for (int k = 0; k < 200; ++k) draw({uitest::wheel(-3)});
  draw();
  ASSERT_TRUE(has("f599.svg"));
  EXPECT_FALSE(has("f000.svg"));
  size_t inSight = 0;
  for (const auto& [label, rect] : shown) inSight += label.size() == 8 && label[0] == 'f' && label.substr(4) == ".svg";
  EXPECT_LT(inSight, 40u);
  click("f599.svg");
  EXPECT_EQ(chooser().selected, 599);
  EXPECT_EQ(chooser().name, "f599.svg");
}

TEST_F(Chooser, ASaveOverAnExistingFileAsksFirst) {
  const std::string dir = root.str("w");
  fs::create_directories(dir);
  writeFile(dir + "/sign.mirsel", "old");
  app.settings.lastDir = dir;
  chooseFile(app, FilePurpose::saveProjectAs, {".mirsel"}, "sign.mirsel", "");
  settle();
  click("Save");
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(chooser().dialog->open);
  EXPECT_TRUE(has("sign.mirsel already exists. Replace it?"));
  EXPECT_TRUE(has("Replace"));
  // "Cancel" answers the question only: the chooser stays, and nothing is chosen.
  click("Cancel");
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(chooser().dialog->open);
  EXPECT_FALSE(has("Replace"));
  EXPECT_EQ(lastDirOnDisk(), "<none>");
  click("Save");
  click("Replace");
  EXPECT_EQ(chosen, std::vector<std::string>{dir + "/sign.mirsel"});
  EXPECT_FALSE(chooser().dialog->open);
  EXPECT_EQ(testsupport::readFile(dir + "/sign.mirsel"), "old");  // the chooser itself writes nothing
  // A new name needs no question; an Open never asks.
  chosen.clear();
  chooseFile(app, FilePurpose::saveProjectAs, {".mirsel"}, "new", "");
  settle();
  click("Save");
  EXPECT_EQ(chosen, std::vector<std::string>{dir + "/new.mirsel"});
  chosen.clear();
  chooseFile(app, FilePurpose::openProject, {".mirsel"}, "sign.mirsel", "");
  settle();
  click("Open");
  EXPECT_EQ(chosen, std::vector<std::string>{dir + "/sign.mirsel"});
}

TEST_F(Chooser, CloseButtonAndCancelChooseNothing) {
  chooseFile(app, FilePurpose::openProject, {".mirsel"}, "x.mirsel", "");
  settle();
  const Rect r = chooser().dialog->rect;
  // The close button sits at the right end of the title bar.
  bool closed = false;
  for (double dx = 8; dx < 40 && !closed; dx += 4) {
    clickAt(r.x + r.w - dx, r.y + 16);
    closed = !chooser().dialog->open;
  }
  EXPECT_TRUE(closed);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(fileChooserWindow(app), "");
}

TEST_F(Chooser, TitlesAndModesComeFromOneTable) {
  struct Case {
    int purpose;
    std::string title;
    ChooserMode mode;
  };
  const std::vector<Case> cases = {
      {0, "Open Project", cmOpen},          {1, "Save Project As", cmSave},
      {2, "Import", cmOpen},                {5, "Save Toolpaths (G-code)", cmSave},
      {6, "Choose File", cmOpen},           {9, "Add to Clipart Library", cmOpen},
      {18, "Save the Manual as a PDF", cmSave}, {22, "Import Tools", cmOpen},
      {31, "Choose File", cmSave},          {32, "Choose File", cmOpen},
      {34, "Save Invoice as PDF", cmSave},  {35, "Choose File", cmOpen},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filePurposeTitle(FilePurpose(c.purpose)), c.title) << c.purpose;
    EXPECT_EQ(filePurposeMode(FilePurpose(c.purpose)), c.mode) << c.purpose;
  }
  for (int open : {0, 2, 4, 9, 10, 12, 14, 16, 17, 20, 22, 32}) EXPECT_EQ(filePurposeMode(FilePurpose(open)), cmOpen) << open;
  for (int save : {1, 3, 5, 7, 8, 11, 13, 15, 18, 19, 21, 25, 30, 31, 33, 34})
    EXPECT_EQ(filePurposeMode(FilePurpose(save)), cmSave) << save;
  EXPECT_EQ(filePurposeInfo(FilePurpose::import_)->filters.size(), 16u);
  EXPECT_EQ(filePurposeInfo(FilePurpose::addToClipart)->filters.size(), 15u);
  FileChooserState state;
  state.purpose = FilePurpose::exportSettings;
  EXPECT_EQ(chooserTitle(state), "Choose File");
  state.titleOverride = "Export Settings";
  EXPECT_EQ(chooserTitle(state), "Export Settings");
}

TEST_F(Chooser, FileTypeNamesAndTheFilterLine) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {".mirsel", "Mirsel project"}, {".mirselclip", "Mirsel clip"}, {".mirselclips", "Mirsel clip pack"},
      {".mirseltools", "Mirsel tools"}, {".mirseljob", "Mirsel job"}, {".lbrn2", "LightBurn"},
      {".jpg", "JPEG"}, {".jpeg", "JPEG"}, {".tif", "TIFF"}, {".tiff", "TIFF"}, {".webp", "WebP"},
      {".txt", "Text"}, {".pp", "Post processor (.pp)"}, {".csv", "Tool library (.csv)"},
      {".tools", "Fusion 360 tool library"}, {".vtdb", "Tool database (.vtdb)"},
      {".tdb", "Tool database (.tdb)"}, {".nc", "G-code (.nc)"}, {".gcode", "G-code (.gcode)"},
      {".ngc", "G-code (.ngc)"}, {".tap", "G-code (.tap)"}, {".cnc", "G-code (.cnc)"}, {".svg", "SVG"},
      {".mirselsettings", "MIRSELSETTINGS"}, {"", ""}};
  for (const auto& [ext, text] : names) EXPECT_EQ(describeFileType(ext), text) << ext;
  EXPECT_EQ(filterDescription(filePurposeInfo(FilePurpose::import_)->filters),
            "SVG, DXF, LightBurn, PNG, JPEG, GIF, TIFF, WebP, BMP, STL, OBJ, Mirsel clip, Mirsel clip pack, "
            "Mirsel project");
  EXPECT_EQ(filterDescription({".JPG", ".jpeg", ".Nc"}), "JPEG, G-code (.nc)");
  EXPECT_EQ(filterDescription({}), "");
}

}  // namespace
}  // namespace mirsel::dialogstest
