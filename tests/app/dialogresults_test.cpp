// Where the file chooser's paths and the confirm box's answers go: every purpose and every answer
// key on recording stand-ins for the parts they call, the real file writers where they are the
// shell's own, and the answers given in the window that shows the dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "actions/projectfile.h"
#include "app/dialogresults.h"
#include "app/frame.h"
#include "app/modalwindows.h"
#include "app/ownwindows.h"
#include "app/shell.h"
#include "base/errors.h"
#include "codecs/image.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/filechooser.h"
#include "dialogs/tooldb.h"
#include "recorder.h"
#include "scriptedframe.h"
#include "state/settingstransfer.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using apptest::joined;
using apptest::ScriptedFrames;
using testsupport::readFile;
using testsupport::writeFile;

// Records every call the chooser's purposes and the answer keys make, with its arguments; the
// answers of the recorded parts are set by the test.
struct ChosenCalls {
  std::vector<std::string> list;
  bool importWorks = true, loadWorks = true, saveStarts = true;
  int differ = 0;
  std::string controllerText = "$100=80.000\n";

  seams::PathStep path(const std::string& name) {
    return [this, name](AppContext&, const std::string& p) { list.push_back(name + " " + p); };
  }
  seams::PathCheck check(const std::string& name, const bool& answer) {
    return [this, name, &answer](AppContext&, const std::string& p) {
      list.push_back(name + " " + p);
      return answer;
    };
  }
  void install() {
    seams::dialogs().requestClose = [this](AppContext&, const std::string& r) { list.push_back("requestClose " + r); };
    seams::importExport().importFile = check("importFile", importWorks);
    seams::importExport().exportVectorsTo = path("exportVectorsTo");
    seams::panels().importMeshFormFile = path("importMeshFormFile");
    seams::actions().exportComponentMesh = path("exportComponentMesh");
    seams::clipart().addFileToClipart = path("addFileToClipart");
    seams::machine().loadGcodeProgram = check("loadGcodeProgram", loadWorks);
    seams::print().saveSheetsPdf = path("saveSheetsPdf");
    seams::machine().exportControllerSettings = [this](AppContext&) { return controllerText; };
    seams::machine().importControllerSettings = [this](AppContext&, const std::string& text) {
      list.push_back("importControllerSettings " + text);
      return differ;
    };
    seams::machine().saveJobAtPoint = check("saveJobAtPoint", saveStarts);
    seams::machine().loadSavedJob = check("loadSavedJob", loadWorks);
    seams::help().insertNoteImage = path("insertNoteImage");
    seams::help().saveManualPdf = path("saveManualPdf");
    seams::dialogs().exportPostFile = path("exportPostFile");
    seams::dialogs().importPostFile = path("importPostFile");
    seams::clipart().exportClipPack = path("exportClipPack");
    seams::services().saveCrashReportAs = path("saveCrashReportAs");
    seams::print().saveQuotePdf = [this](AppContext&, const std::string& p, bool invoice) {
      list.push_back((invoice ? "saveInvoicePdf " : "saveQuotePdf ") + p);
    };
    seams::actions().undoNest = [this](AppContext&) { list.push_back("undoNest"); };
    seams::actions().settleSpoilboardCut = [this](AppContext&, const std::vector<int32_t>& ids, int mode) {
      std::string text = "settleSpoilboardCut " + std::to_string(mode) + " [";
      for (size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + std::to_string(ids[i]);
      list.push_back(text + "]");
    };
    seams::dialogs().deleteToolFolder = [this](AppContext&, const std::string& name, bool confirmed) {
      list.push_back("deleteToolFolder " + name + (confirmed ? " confirmed" : ""));
    };
    seams::clipart().deleteClipartFolder = path("deleteClipartFolder");
    seams::services().recordCaughtError = [this](AppContext&, const std::string& m) {
      list.push_back("caught " + m);
      return true;
    };
  }
};

class DialogResults : public ::testing::Test {
 protected:
  ScriptedFrames frames;
  AppContext& app = *frames.app;
  ChosenCalls calls;
  void SetUp() override { calls.install(); }
  std::string scratch(const std::string& name) { return frames.dir.str(name); }
  void choose(int purpose, const std::string& path) {
    dialogsOf(app).chooser.purpose = static_cast<FilePurpose>(purpose);
    handleChosenFile(app, path);
  }
};

// The purposes whose action belongs to another part: what each calls, and whether it leaves the
// welcome page. The path goes through unchanged, so one with spaces and a colon serves them all.
TEST_F(DialogResults, EachPurposeCallsItsActionWithThePath) {
  const std::string p = "/home/u/My work/a: b.ext";
  struct Row {
    int purpose;
    std::string call;
    bool leavesWelcome;
  };
  const std::vector<Row> rows = {
      {0, "requestClose open:" + p, false},
      {2, "importFile " + p, true},
      {3, "exportVectorsTo " + p, false},
      {4, "importMeshFormFile " + p, false},
      {8, "exportComponentMesh " + p, false},
      {9, "addFileToClipart " + p, false},
      {10, "loadGcodeProgram " + p, true},
      {11, "saveSheetsPdf " + p, false},
      {15, "saveJobAtPoint " + p, false},
      {16, "loadSavedJob " + p, true},
      {17, "insertNoteImage " + p, false},
      {18, "saveManualPdf " + p, false},
      {19, "exportPostFile " + p, false},
      {20, "importPostFile " + p, false},
      {25, "exportClipPack " + p, false},
      {30, "saveCrashReportAs " + p, false},
      {33, "saveQuotePdf " + p, false},
      {34, "saveInvoicePdf " + p, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.purpose);
    calls.list.clear();
    shellOf(app).welcomeShown = true;
    app.revealSection.clear();
    choose(row.purpose, p);
    EXPECT_EQ(calls.list, std::vector<std::string>{row.call});
    EXPECT_EQ(shellOf(app).welcomeShown, !row.leavesWelcome);
    // The G-code program and a saved job show the Run tab's section they are run from.
    EXPECT_EQ(app.revealSection, row.purpose == 10 || row.purpose == 16 ? "runrun" : "");
  }
}

// Tool files go to the Tool Database window's own export and import, which report in its message line.
TEST_F(DialogResults, ToolFilesGoToTheToolDatabase) {
  choose(21, "/nonexistent-folder/t.mirseltools");
  EXPECT_EQ(toolDbOf(app).message.rfind("Could not export: ", 0), 0u) << toolDbOf(app).message;
  choose(22, "/nonexistent-folder/t.mirseltools");
  EXPECT_EQ(toolDbOf(app).message.rfind("Could not import t.mirseltools: ", 0), 0u) << toolDbOf(app).message;
}

// An opener that did not open leaves the welcome page where it was.
TEST_F(DialogResults, AFailedOpenKeepsTheWelcomePage) {
  calls.importWorks = false;
  calls.loadWorks = false;
  for (int purpose : {2, 10, 16}) {
    SCOPED_TRACE(purpose);
    shellOf(app).welcomeShown = true;
    app.revealSection.clear();
    choose(purpose, "/x/y.svg");
    EXPECT_TRUE(shellOf(app).welcomeShown);
    EXPECT_EQ(app.revealSection, "");
  }
}

TEST_F(DialogResults, PurposesWithoutAnActionDropThePath) {
  for (int purpose : {6, 23, 24, 26, 27, 28, 29, 35, 200}) {
    SCOPED_TRACE(purpose);
    app.status.message = "before";
    shellOf(app).welcomeShown = true;
    choose(purpose, "/x/y.svg");
    EXPECT_TRUE(calls.list.empty()) << joined(calls.list);
    EXPECT_EQ(app.status.message, "before");
    EXPECT_TRUE(shellOf(app).welcomeShown);
  }
}

// "Save Image" writes the captured picture: read back by PIL, pixel for pixel.
TEST_F(DialogResults, SaveImageWritesThePictureAndDropsIt) {
  Image image = newImage(3, 2, 4);
  for (size_t i = 0; i < image->data.size(); ++i) image->data[i] = static_cast<uint8_t>(i * 11);
  shellOf(app).imageToSave = image;
  const std::string path = scratch("view shot.png");
  choose(7, path);
  EXPECT_EQ(app.status.message, "Saved image view shot.png (3 x 2)");
  EXPECT_FALSE(shellOf(app).imageToSave);
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                  "print(im.mode, im.size[0], im.size[1], list(im.tobytes()))",
                                  path},
                                 &out),
            0);
  std::string expected = "RGBA 3 2 [";
  for (size_t i = 0; i < 24; ++i) expected += (i ? ", " : "") + std::to_string(i * 11);
  EXPECT_EQ(out, expected + "]\n");
  // Without a picture there is nothing to write.
  app.status.message.clear();
  choose(7, scratch("again.png"));
  EXPECT_FALSE(fs::exists(scratch("again.png")));
  EXPECT_EQ(app.status.message, "");
}

// A folder the user may not write into: the status says why, and the picture is dropped all the
// same. (Root writes anywhere, so the folder is a file's place instead.)
TEST_F(DialogResults, FailedWritesSayWhyInTheStatusLine) {
  writeFile(scratch("plain-file"), "x");
  const std::string unwritable = scratch("plain-file") + "/out";
  shellOf(app).imageToSave = newImage(1, 1, 4);
  choose(7, unwritable + ".png");
  EXPECT_TRUE(app.status.message.starts_with("Save failed: ")) << app.status.message;
  EXPECT_FALSE(shellOf(app).imageToSave);
  choose(13, unwritable + ".txt");
  EXPECT_TRUE(app.status.message.starts_with("Save failed: ")) << app.status.message;
  choose(14, scratch("missing.txt"));
  EXPECT_TRUE(app.status.message.starts_with("Import failed: ")) << app.status.message;
  EXPECT_TRUE(calls.list.empty()) << joined(calls.list);
}

TEST_F(DialogResults, ControllerSettingsGoToAFileAndComeBackAsDifferences) {
  const std::string path = scratch("grbl settings.txt");
  choose(13, path);
  EXPECT_EQ(readFile(path), calls.controllerText);
  EXPECT_EQ(app.status.message, "Saved controller settings to grbl settings.txt");
  calls.differ = 3;
  writeFile(path, "$110=5000\n");
  choose(14, path);
  EXPECT_EQ(calls.list, std::vector<std::string>{"importControllerSettings $110=5000\n"});
  EXPECT_EQ(app.status.message, "3 setting(s) differ from the controller: review and apply them");
}

// A held job's save moves the quit-while-running steps on only while they wait for the file.
TEST_F(DialogResults, SavingAHeldJobMovesTheQuitStepsOn) {
  struct Row {
    int before;
    bool starts;
    int after;
  };
  for (const Row& row : std::vector<Row>{{2, true, 3}, {2, false, 0}, {0, true, 0}, {5, false, 5}}) {
    SCOPED_TRACE(std::to_string(row.before) + (row.starts ? " starts" : " fails"));
    shellOf(app).jobSaveState = row.before;
    calls.saveStarts = row.starts;
    choose(15, "/jobs/held.mirseljob");
    EXPECT_EQ(shellOf(app).jobSaveState, row.after);
  }
}

TEST_F(DialogResults, TheLogoAndTheSettingsFilesAreTheShellsOwn) {
  const std::string logo = scratch("logo.png");
  choose(12, logo);
  EXPECT_EQ(app.settings.companyLogo, logo);
  EXPECT_NE(readFile(scratch("mirsel/settings.json")).find(logo), std::string::npos);

  // Settings export and import: a settings file is never taken for a project.
  const std::string exported = scratch("all.mirselsettings");
  choose(31, exported);
  EXPECT_TRUE(fs::exists(exported));
  choose(32, exported);
  EXPECT_EQ(settingsTransfer().importPath, exported);
  EXPECT_TRUE(calls.list.empty()) << joined(calls.list);
}

TEST_F(DialogResults, SaveAsCarriesOutTheCloseThatWaitedForIt) {
  const std::string path = scratch("Sign.mirsel");
  shellOf(app).pendingCloseReason = "close";
  choose(1, path);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(shellOf(app).welcomeShown) << "the close that waited was carried out";
  EXPECT_EQ(app.status.message, "Closed the job");
  EXPECT_EQ(shellOf(app).pendingCloseReason, "");
  shellOf(app).welcomeShown = false;
  // Without a waiting close, saving is all.
  calls.list.clear();
  choose(1, scratch("Sign2.mirsel"));
  EXPECT_TRUE(fs::exists(scratch("Sign2.mirsel")));
  EXPECT_TRUE(calls.list.empty()) << joined(calls.list);
  // A save that failed keeps the reason for the next try.
  shellOf(app).pendingCloseReason = "quit";
  writeFile(scratch("plain-file"), "x");
  choose(1, scratch("plain-file") + "/Sign.mirsel");
  EXPECT_EQ(shellOf(app).pendingCloseReason, "quit");
  EXPECT_FALSE(shellOf(app).quitRequested);
  EXPECT_TRUE(calls.list.empty()) << joined(calls.list);
}

// The user closes the Save As that the unsaved-changes prompt opened: the quit is off, and the
// program and its job stay.
TEST_F(DialogResults, ACancelledSaveAsDropsTheWaitingQuit) {
  // A reason that waits while no chooser is open yet is kept.
  shellOf(app).pendingCloseReason = "quit";
  frames.frame({}, [&] { collectDialogResults(app); });
  EXPECT_EQ(shellOf(app).pendingCloseReason, "quit");
  chooseFile(app, fpSaveProjectAs, {".mirsel"}, "untitled.mirsel", "");
  frames.frame({}, [&] { collectDialogResults(app); });
  EXPECT_EQ(shellOf(app).pendingCloseReason, "quit");  // still open: the user has not answered
  dialogsOf(app).chooser.dialog->open = false;
  frames.frame({}, [&] { collectDialogResults(app); });
  EXPECT_EQ(shellOf(app).pendingCloseReason, "");
  EXPECT_FALSE(shellOf(app).quitRequested);
  EXPECT_TRUE(calls.list.empty()) << joined(calls.list);
}

TEST_F(DialogResults, AnswerKeysRunTheirActions) {
  struct Row {
    std::string key;
    std::vector<std::string> calls;
  };
  const std::vector<Row> rows = {
      {"nest-undo", {"undoNest"}},
      {"nest-keep", {}},
      {"spoil-cut:3,,7", {"settleSpoilboardCut 1 [3,7]"}},
      {"spoil-cut:", {"settleSpoilboardCut 1 []"}},
      {"spoil-stop:12", {"settleSpoilboardCut 2 [12]"}},
      {"spoil-stop:-4,5,", {"settleSpoilboardCut 2 [-4,5]"}},
      {"tooldb-delete-folder:Metric: 1/8\"", {"deleteToolFolder Metric: 1/8\" confirmed"}},
      {"tooldb-delete-folder:", {"deleteToolFolder  confirmed"}},
      {"clipart-delete-folder:Signs:Outdoor", {"deleteClipartFolder Signs:Outdoor"}},
      // Unknown keys, and near misses of the exact ones, do nothing.
      {"Quit", {}},
      {"quit ", {}},
      {"nest-undo:1", {}},
      {"spoil:3", {}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    calls.list.clear();
    runConfirmation(app, row.key);
    EXPECT_EQ(calls.list, row.calls);
    EXPECT_FALSE(shellOf(app).quitRequested);
  }
}

TEST_F(DialogResults, QuitDeletesTheAutosaveAndEnds) {
  const std::string autosave = autosavePath(app);
  writeFile(autosave, "{}");
  runConfirmation(app, "quit");
  EXPECT_TRUE(shellOf(app).quitRequested);
  EXPECT_FALSE(fs::exists(autosave));
}

// A spoil answer with a piece that is no id changes nothing and reaches the frame's error routine.
TEST_F(DialogResults, ABadIdIsAValueErrorForTheFramesErrorRoutine) {
  for (const std::string key : {"spoil-stop:x", "spoil-cut:3,4x", "spoil-cut:3, 4", "spoil-cut:99999999999"}) {
    SCOPED_TRACE(key);
    calls.list.clear();
    std::exception_ptr error;
    try {
      runConfirmation(app, key);
    } catch (const ValueError&) {
      error = std::current_exception();
    }
    ASSERT_TRUE(error);
    EXPECT_TRUE(calls.list.empty()) << joined(calls.list);
    EXPECT_TRUE(reportFrameError(app, error));
    ASSERT_EQ(calls.list.size(), 1u);
    EXPECT_TRUE(calls.list[0].starts_with("caught ")) << calls.list[0];
  }
}

TEST(AnswerIds, PiecesAfterTheFirstColon) {
  struct Row {
    std::string key;
    std::vector<int32_t> ids;
  };
  for (const Row& row : std::vector<Row>{{"spoil-cut:3,,7", {3, 7}},
                                         {"spoil-cut:", {}},
                                         {"spoil-cut:,,", {}},
                                         {"spoil-stop:0,2147483647,-1", {0, 2147483647, -1}},
                                         {"no colon", {}}}) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(answerIds(row.key), row.ids);
  }
  for (const std::string bad : {"a:1.5", "a:+1", "a: 1", "a:1,b", "a:2147483648"}) EXPECT_THROW(answerIds(bad), ValueError) << bad;
}

}  // namespace
}  // namespace mirsel
