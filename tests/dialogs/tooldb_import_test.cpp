// Tool files out and in: the exported file read back by the program and by an independent Python
// reader, a folder exported on its own, failed writes; the import of the program's own files and of
// a Vectric database, the two import pages, and the placing and naming of imported tools.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include "base/fileio.h"
#include "dialogs/tooldbpages.h"
#include "document/toolfile.h"
#include "tooldb_fixture.h"

namespace mirsel::tooldbtest {
namespace {

using Strings = std::vector<std::string>;

// Writes tool files and reads them back, then takes files in through the two steps of an import.
// Exporting covers the whole library unless a folder has been set for it in the window's state.
// Importing first puts the file's tools in a waiting list with a proposed folder and leaves the
// library alone; only confirming adds them, and a summary then says what was added and what was
// already there. Most checks read that state and its message, and some also read the page drawn
// from it.
class ToolDbImportExport : public ToolDbFixture {
 protected:
  void shopLibrary() {
    // Two of the four tools lie in the Shop/Bits branch, one of them a level deeper, and d is in
    // no folder. An export of the branch must therefore write two.
    library({{"a", "Shop/Bits", 1}, {"b", "Shop/Bits/Spiral", 2}, {"c", "Other", 3}, {"d", "", 4}});
  }
  // Returns the path whether or not the file was written; the caller learns the outcome from the
  // message.
  std::string exported(const std::string& name) {
    const std::string path = root.str(name);
    exportToolDatabase(app, path);
    return path;
  }
  // Joins name and folder so that one comparison checks both, and their order too. A tool in no
  // folder ends with the bar, as in "d|".
  static Strings namesAndFolders(const std::vector<Tool>& tools) {
    Strings out;
    for (const Tool& t : tools) out.push_back(t->name + "|" + t->folder);
    return out;
  }
  Tool tool(const std::string& name, double diameter, const std::string& folder = "") {
    Tool t = newTool(name, ToolKind::endMill, diameter);
    t->folder = folder;
    return t;
  }
};

TEST_F(ToolDbImportExport, TheLibraryFileReadsBackHereAndInPython) {
  shopLibrary();
  const std::string path = exported("lib.mirseltools");
  EXPECT_EQ(db().message, "Exported 4 tools to lib.mirseltools");
  const Strings expected = {"a|Shop/Bits", "b|Shop/Bits/Spiral", "c|Other", "d|"};
  EXPECT_EQ(namesAndFolders(toolsFromMirstool(readFileBytes(path))), expected);
  const std::string picture = root.str("lib-picture.png");
  std::string out;
  // A reader that shares no code with the program catches a mistake that its own writer and reader
  // might both make. It also extracts the file's picture to the second path for the check below.
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/read_toolfile.py", path,
                                  picture},
                                 out),
            0)
      << out;
  std::string want = "kind tools\nformat mirsel-tools\nversion 1\n";
  for (const std::string& line : expected) want += "tool " + line + "\n";
  EXPECT_EQ(out, want + "picture 256 256\n");
  ASSERT_EQ(testsupport::runTool({"/usr/bin/pngcheck", picture}, out), 0) << out;
  // With position 0 as the limit, rfind matches only at the start, so this tests that the output
  // begins with OK.
  EXPECT_EQ(out.rfind("OK:", 0), 0u) << out;
}

TEST_F(ToolDbImportExport, AFolderIsWrittenFromItsOwnName) {
  shopLibrary();
  db().exportFolder = "Shop/Bits";
  const std::string path = exported("Bits.mirseltools");
  EXPECT_EQ(db().message, "Exported 2 tools to Bits.mirseltools");
  // The choice of folder serves one export only; left set, it would limit the next export of the
  // whole library.
  EXPECT_EQ(db().exportFolder, "");
  // The parent Shop is dropped and everything from Bits down is kept, so Shop/Bits/Spiral is
  // written as Bits/Spiral.
  EXPECT_EQ(namesAndFolders(toolsFromMirstool(readFileBytes(path))), (Strings{"a|Bits", "b|Bits/Spiral"}));
  // The library keeps its folders: the file holds copies.
  EXPECT_EQ(folders(), (Strings{"Shop/Bits", "Shop/Bits/Spiral", "Other", ""}));
}

TEST_F(ToolDbImportExport, FailedWritesLeaveTheOldFile) {
  shopLibrary();
  db().exportFolder = "Other";
  exported("no-such-folder/x.mirseltools");
  EXPECT_EQ(db().message.rfind("Could not export: ", 0), 0u) << db().message;
  // A failed export must clear the folder too, or the next one would silently write only Other.
  EXPECT_EQ(db().exportFolder, "");
  // A write cut short by the file size limit fails, and the file there stays as it was.
  const std::string path = root.str("limited.mirseltools");
  ASSERT_TRUE(testsupport::writeFile(path, "old tools"));
  // Enough tools to take the file past the limit of 4096 bytes set below, so the write is sure to
  // be cut short.
  for (int i = 0; i < 200; ++i) app.tools.push_back(tool("Filler " + std::to_string(i), 1 + i * 0.1, "F"));
  // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error that the export can report.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered; the hard one stays, so the old value can be put back without
  // special rights.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  exportToolDatabase(app, path);
  // Put back before anything is checked, because the limit holds for every file this process
  // writes, the test's own output included.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(db().message.rfind("Could not export: ", 0), 0u) << db().message;
  EXPECT_EQ(readFileBytes(path), "old tools");
}

TEST_F(ToolDbImportExport, ImportingTheSameFileAgainAddsNothing) {
  shopLibrary();
  const std::string path = exported("Shop_tools.mirseltools");
  open();
  importTools(app, path);
  settle();
  ASSERT_EQ(db().importTools.size(), 4u);
  // The proposal is the file's name without its extension, with the underscore turned into a
  // space.
  EXPECT_EQ(db().importFolder, "Shop tools");
  EXPECT_TRUE(has("Import Tools"));
  EXPECT_TRUE(has("4 tools from Shop_tools.mirseltools."));
  EXPECT_TRUE(has("The file files its tools in 3 folders: Shop/Bits, Shop/Bits/Spiral, Other. They go inside the "
                  "folder below, as folders of their own."));
  click("Import");
  EXPECT_TRUE(db().importTools.empty());
  EXPECT_TRUE(db().importDone);
  // All four match tools already there, so the library does not grow. They still count as handled:
  // the waiting list is empty and the summary page is shown.
  EXPECT_EQ(app.tools.size(), 4u);
  EXPECT_EQ(db().importLines, Strings{"No tools were added."});
  EXPECT_EQ(db().message, "Imported 0 tool(s) from Shop_tools.mirseltools (4 already in the database)");
  EXPECT_TRUE(has("Import Finished"));
  EXPECT_TRUE(has("4 tools were not added again: the Tool Database already has them, with the same values."));
  EXPECT_TRUE(has("  a  (in Shop/Bits)"));
  EXPECT_TRUE(has("  d  (in no folder)"));
  // They sit outside the folder chosen for the import: the page offers to move them there.
  EXPECT_TRUE(has("into Shop tools"));
  click("Move Them into the Folder");
  // The move puts each tool directly into the chosen folder; Shop/Bits/Spiral is not rebuilt below
  // it.
  EXPECT_EQ(folders(), (Strings{"Shop tools", "Shop tools", "Shop tools", "Shop tools"}));
  EXPECT_EQ(db().message, "Moved 4 tool(s) into Shop tools");
  // With the tools now in the chosen folder there is nothing left to move, so the offer goes.
  EXPECT_FALSE(has("Move Them into the Folder"));
  click("Done");
  EXPECT_FALSE(db().importDone);
}

TEST_F(ToolDbImportExport, AddingPlacesAndNamesTheTools) {
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, double>> library;  // names and diameters, top level
    std::vector<std::tuple<std::string, double, std::string>> file;
    std::string target;
    bool keep;
    Strings added;  // name|folder of the tools appended
    std::string message;
    Strings lines;
    std::string into;
  };
  // The first row starts from an empty library, so the second X clashes with one that came in just
  // before it; their diameters differ, so it is renamed and not skipped. In the second row Old
  // equals a tool already there and is skipped, even though the file has it in folder Z. Its
  // target is cleaned to Brands, and the kept folder A becomes Brands/A. With no target, the
  // message counts the folders A and B and leaves out R, which has none.
  const std::vector<Case> cases = {
      {"a second tool of one name comes in renamed",
       {},
       {{"X", 6, ""}, {"X", 8, ""}},
       "",
       false,
       {"X|", "X (imported)|"},
       "Imported 2 tool(s) from f.csv",
       {"2 tools were added, in no folder.",
        "1 of them had the name of a different tool you have and came in as \"name (imported)\"."},
       ""},
      {"kept folders inside the target; the summary names the target",
       {{"Old", 3}},
       {{"P", 6, "A"}, {"Q", 6, "A/B"}, {"Old", 3, "Z"}},
       " Brands / ",
       true,
       {"P|Brands/A", "Q|Brands/A/B"},
       "Imported 2 tool(s) from f.csv into Brands (1 already in the database)",
       {"2 tools were added to the folder Brands."},
       "Brands"},
      {"without the file's folders every tool goes to the target",
       {},
       {{"P", 6, "A"}, {"Q", 6, "B"}},
       "T",
       false,
       {"P|T", "Q|T"},
       "Imported 2 tool(s) from f.csv into T",
       {"2 tools were added to the folder T."},
       "T"},
      {"kept folders with no target",
       {},
       {{"P", 6, "A"}, {"Q", 6, "B"}, {"R", 6, ""}},
       "",
       true,
       {"P|A", "Q|B", "R|"},
       "Imported 3 tool(s) from f.csv into 2 folders",
       {"3 tools were added to the folders A, B."},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one app, so tools and folders left from the row before would turn up as
    // duplicates or extra folders.
    app.tools.clear();
    app.settings.toolFolders.clear();
    for (const auto& [name, d] : c.library) app.tools.push_back(tool(name, d));
    std::vector<Tool> file;
    for (const auto& [name, d, folder] : c.file) file.push_back(tool(name, d, folder));
    // Imported tools are appended, so whatever lies from this index on came from this call.
    const size_t before = app.tools.size();
    addImportedTools(app, file, c.target, c.keep, "f.csv");
    Strings added;
    for (size_t i = before; i < app.tools.size(); ++i)
      added.push_back(app.tools[i]->name + "|" + app.tools[i]->folder);
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(db().message, c.message);
    EXPECT_EQ(db().importLines, c.lines);
    EXPECT_EQ(db().importedInto, c.into);
    EXPECT_TRUE(db().importDone);
    // Every added tool has an id of its own.
    for (size_t i = 0; i < app.tools.size(); ++i)
      for (size_t j = i + 1; j < app.tools.size(); ++j) EXPECT_NE(app.tools[i]->id, app.tools[j]->id);
    // The last tool added becomes the selected one. A row that adds nothing would have no such
    // tool to compare.
    if (!c.added.empty()) {
      EXPECT_EQ(db().tool, app.tools.back());
    }
  }
}

TEST(ToolDbImportFolders, WhereImportedToolsLand) {
  struct Case {
    std::string fileFolder, target, landed;
  };
  // When the file's first folder has the same name as the last part of the target, the two are
  // merged and not nested: Amana/Spiral into Brands/Amana gives one Amana. Letter case is ignored
  // for the match, but the file's spelling is the one kept. The whole name has to match, so Amanas
  // stays a folder of its own inside Amana.
  const std::vector<Case> cases = {
      {"Amana/Spiral", "Brands/Amana", "Brands/Amana/Spiral"},
      {"amana/Spiral", "Brands/Amana", "Brands/amana/Spiral"},
      {"Spiral", "Imported", "Imported/Spiral"},
      {"Amana", "Amana", "Amana"},
      {" A // B ", "", "A/B"},
      {"", "Brands", "Brands"},
      {"", "", ""},
      {"Amanas/x", "Amana", "Amana/Amanas/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(importedToolFolder(c.fileFolder, c.target), c.landed) << c.fileFolder;
  // Directories and extension are dropped, underscores become spaces and the ends are trimmed. A
  // file called just tools, in small or capital letters, says nothing useful and gets no proposal,
  // nor does a name with nothing left after cleaning.
  const std::vector<std::pair<std::string, std::string>> proposals = {
      {"/x/y/my_router_bits.vtdb", "my router bits"}, {"tools.csv", ""}, {"TOOLS.json", ""},
      {" Shop_Bits_.tools", "Shop Bits"},             {"plain", "plain"}, {"__.json", ""},
  };
  for (const auto& [name, folder] : proposals) EXPECT_EQ(proposedImportFolder(name), folder) << name;
}

TEST_F(ToolDbImportExport, OtherProgramsLibrariesAndFailures) {
  // A Vectric database made by the sqlite3 program.
  const std::string made = root.str("vectric");
  std::string out;
  ASSERT_EQ(testsupport::runTool(
                {"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/../../tools/data/gen_vectric.py", made}, out),
            0)
      << out;
  const std::string vtdb = root.str("my_router_bits.vtdb");
  // The database is copied under another name because the importer takes both the shown file name
  // and the proposed folder from the path.
  ASSERT_TRUE(testsupport::writeFile(vtdb, readFileBytes(made + "/vectric.db")));
  library({{"Mine", "", 1}});
  importTools(app, vtdb);
  EXPECT_FALSE(db().importTools.empty()) << db().message;
  EXPECT_EQ(db().importFile, "my_router_bits.vtdb");
  EXPECT_EQ(db().importFolder, "my router bits");
  EXPECT_TRUE(db().keepFolders);
  EXPECT_FALSE(db().importSkipped.empty());
  // A folder that cleaning leaves unchanged was already clean when it was read.
  for (const Tool& t : db().importTools) EXPECT_EQ(t->folder, normaliseFolder(t->folder)) << t->name;
  // Reading a file only fills the waiting list; the library still holds its one tool.
  EXPECT_EQ(names(), Strings{"Mine"});

  // Failures leave the library and the waiting tools as they were.
  const std::string text = root.str("notes.txt");
  ASSERT_TRUE(testsupport::writeFile(text, "just some words\n"));
  const std::string empty = root.str("empty.mirseltools");
  // A readable tool file with no tools in it, as opposed to the text file above. The two failures
  // must give different messages.
  ASSERT_TRUE(testsupport::writeFile(empty, toolsToFile({}, "")));
  // Known to be more than zero from the check above, so a failure that emptied the list would be
  // noticed.
  const size_t waiting = db().importTools.size();
  const std::vector<std::pair<std::string, std::string>> failures = {
      {text, "Could not import notes.txt: it is not a tool file or tool library Mirsel can read"},
      {empty, "empty.mirseltools has no tools Mirsel can use"},
      {root.str("missing.mirseltools"), "Could not import missing.mirseltools: "},
  };
  for (const auto& [path, message] : failures) {
    SCOPED_TRACE(path);
    // Cleared so that a message from the row before can't pass for this one.
    db().message.clear();
    importTools(app, path);
    // Only the start is compared: for the missing file, a reason follows the colon and its wording
    // is left open.
    EXPECT_EQ(db().message.substr(0, message.size()), message);
    EXPECT_EQ(db().importTools.size(), waiting);
    EXPECT_EQ(names(), Strings{"Mine"});
  }
  // A folder in a tool file is cleaned like a typed one.
  Tool odd = tool("Odd", 3, "  Up // Down /");
  const std::string oddFile = root.str("odd.mirseltools");
  ASSERT_TRUE(testsupport::writeFile(oddFile, toolsToFile({odd}, "")));
  importTools(app, oddFile);
  // A successful import replaces the tools that were waiting, so only the one from this file is
  // left. The assertion also guards the index below.
  ASSERT_EQ(db().importTools.size(), 1u);
  EXPECT_EQ(db().importTools[0]->folder, "Up/Down");
}

TEST_F(ToolDbImportExport, LongListsAreCut) {
  struct Case {
    size_t count;
    std::string heading;
    bool more;
  };
  // At most 8 names are listed. Ten give 8 lines and "and 2 more", exactly 8 give no such line,
  // and 1 checks the singular wording.
  const std::vector<Case> cases = {
      {10, "10 tools in the file are left out, as Mirsel cannot cut with them:", true},
      {8, "8 tools in the file are left out, as Mirsel cannot cut with them:", false},
      {1, "1 tool in the file is left out, as Mirsel cannot cut with it:", false},
  };
  library({{"Mine", "", 1}});
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // The state is filled by hand in place of reading a file; the waiting tool is what makes an
    // import pending.
    db().importTools = {tool("Waiting", 6)};
    db().importFile = "f.csv";
    db().importSkipped.clear();
    for (size_t i = 1; i <= c.count; ++i) db().importSkipped.push_back("Skip " + std::to_string(i));
    settle();
    EXPECT_TRUE(has(c.heading));
    // One comparison covers both sides of the limit: names up to 8 must be shown, and 9 and 10
    // must not.
    for (size_t i = 1; i <= c.count; ++i) EXPECT_EQ(has("  Skip " + std::to_string(i)), i <= 8) << i;
    EXPECT_EQ(has("  … and 2 more"), c.more);
  }
  click("Cancel");
  // Cancelling drops the waiting tools, and the library below is still the one it started with.
  EXPECT_TRUE(db().importTools.empty());
  EXPECT_EQ(db().message, "Import cancelled");
  EXPECT_EQ(names(), Strings{"Mine"});
}

}  // namespace
}  // namespace mirsel::tooldbtest
