// Where the file chooser's paths and the confirm box's answers go: every purpose and every answer
// key, through the real modules where they are built (their effect read back) and recording
// stand-ins for the parts not in this build, and the answers given in the window that shows the
// dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "actions/projectfile.h"
#include "actions/projectsave.h"
#include "app/dialogresults.h"

#include "app/clipartsetup.h"
#include "clipart/clipscan.h"
#include "app/frame.h"
#include "app/modalwindows.h"
#include "app/ownwindows.h"
#include "app/shell.h"
#include "base/errors.h"
#include "codecs/image.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/filechooser.h"
#include "help/helpstate.h"
#include "dialogs/tooldb.h"
#include "document/document.h"
#include "machineui/controllersettings.h"
#include "print/printstate.h"
#include "tools/tool.h"
#include "recorder.h"
#include "support/app/scriptedframe.h"
#include "services/crashstate.h"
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

// What a chosen path or an answer key handed to a part's stand-in, with its arguments; the purposes
// and keys all reach the real parts now, so a test sees this list stay empty.
struct ChosenCalls {
  std::vector<std::string> list;
};

class DialogResults : public ::testing::Test {
 protected:
  ScriptedFrames frames;
  AppContext& app = *frames.app;
  ChosenCalls calls;
  std::string scratch(const std::string& name) { return frames.dir.str(name); }
  void choose(int purpose, const std::string& path) {
    dialogsOf(app).chooser.purpose = static_cast<FilePurpose>(purpose);
    handleChosenFile(app, path);
    // A project saves on its own thread: what follows its end is looked at once it ended.
    finishProjectSaves(app);
  }
  void choose(FilePurpose purpose, const std::string& path) { choose(int(purpose), path); }
};

// Save PDF of the Quote window, for a quote and for an invoice, writes the pages of the selected
// quote as the window shows them at the chosen path.
TEST_F(DialogResults, TheQuotePurposesSaveTheSelectedQuotesPages) {
  app.document->quotes.push_back(newQuote(app.settings.quoting.rates, "Q-0005", "2026-03-05"));
  app.document->quotes.back().hasInvoice = true;
  app.document->quotes.back().invoice.number = "INV-0009";
  app.document->quotes.back().invoice.date = "2026-03-06";
  printOf(app).quoteWindow.showInvoice = true;
  const std::string path = scratch("Job invoice INV-0009.pdf");
  choose(FilePurpose::saveInvoicePdf, path);
  ASSERT_TRUE(fs::exists(path)) << app.status.message;
  EXPECT_EQ(readFile(path).rfind("%PDF-", 0), 0u);
  EXPECT_EQ(app.status.message.rfind("Saved Job invoice INV-0009.pdf (", 0), 0u) << app.status.message;
  ASSERT_TRUE(printOf(app).quoteWindow.quoteDoc);
  EXPECT_EQ(printOf(app).quoteWindow.quoteDoc->title, "Invoice INV-0009");
  printOf(app).quoteWindow.showInvoice = false;
  printOf(app).quoteWindow.quoteDoc = nullptr;
  choose(FilePurpose::saveQuotePdf, scratch("Job quote Q-0005.pdf"));
  ASSERT_TRUE(printOf(app).quoteWindow.quoteDoc);
  EXPECT_EQ(printOf(app).quoteWindow.quoteDoc->title, "Quote Q-0005");
  EXPECT_TRUE(fs::exists(scratch("Job quote Q-0005.pdf")));
}

// The notes' Insert Image answer stores the picture in the project and puts it at the caret; a file
// that cannot be read says so and leaves the notes alone.
TEST_F(DialogResults, InsertImageAnswerPutsThePictureInTheNotes) {
  const std::string picture = scratch("oak board.png");
  writeFile(picture, "\x89PNG\r\n\x1a\n not decoded here");
  app.document->notes = "Board\n";
  choose(FilePurpose::insertImage, picture);
  ASSERT_EQ(app.document->noteFiles.size(), 1u);
  EXPECT_EQ(app.document->noteFiles[0].name, "oak-board.png");
  EXPECT_NE(app.document->notes.find("](embedded:oak-board.png)"), std::string::npos) << app.document->notes;
  const std::string before = app.document->notes;
  choose(FilePurpose::insertImage, scratch("missing.png"));
  EXPECT_EQ(app.status.message, "Could not read " + scratch("missing.png"));
  EXPECT_EQ(app.document->notes, before);
}

// The built purposes do their work with the chosen file: a drawing is imported and leaves the
// welcome page, the vectors are written, a G-code program is opened for the Run tab.
TEST_F(DialogResults, TheBuiltPurposesDoTheirWorkWithTheFile) {
  const std::string drawing = scratch("logo one.svg");
  writeFile(drawing, "<svg xmlns='http://www.w3.org/2000/svg'><rect x='1' y='2' width='30' height='20'/></svg>");
  shellOf(app).welcomeShown = true;
  choose(FilePurpose::import_, drawing);
  EXPECT_FALSE(shellOf(app).welcomeShown);
  ASSERT_FALSE(app.document->undoStack.empty());
  EXPECT_EQ(app.document->undoStack.back().name, "Import logo one.svg");
  ASSERT_EQ(app.document->objects.size(), 1u);

  const std::string exported = scratch("out vectors.svg");
  choose(FilePurpose::exportVectors, exported);
  ASSERT_TRUE(fs::exists(exported)) << app.status.message;
  EXPECT_NE(readFile(exported).find("<svg"), std::string::npos);

  const std::string program = scratch("square.nc");
  writeFile(program, "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X10\nG1 Y10\nG0 Z5\n");
  shellOf(app).welcomeShown = true;
  app.revealSection.clear();
  choose(FilePurpose::openGcode, program);
  EXPECT_FALSE(shellOf(app).welcomeShown);
  EXPECT_EQ(app.revealSection, "runrun");
}

// Tool files go to the Tool Database window's own export and import, which report in its message line.
// A crash report saved where the user chose: the copy holds the user's text, the report's own file
// goes; a folder that is a file keeps the report pending with a message naming the path.
// The manual saved as a PDF goes to the manual builder with the chosen path, and the save is
// awaited.
TEST_F(DialogResults, TheManualIsSavedWhereChosen) {
  std::vector<ManualRequest> posted;
  manualBuilderHooks().submit = [&posted](const ManualRequest& r) { posted.push_back(r); };
  const std::string p = scratch("Mirsel User Manual.pdf");
  choose(18, p);
  manualBuilderHooks() = ManualBuilderHooks{};
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].kind, ManualKind::mkManual);
  EXPECT_EQ(posted[0].outputPath, p);
  EXPECT_EQ(posted[0].number, 0);
  EXPECT_TRUE(helpOf(app).pdfSavePending);
  EXPECT_EQ(app.status.message, "Saving the manual as a PDF...");
  helpOf(app).pdfSavePending = false;
}

TEST_F(DialogResults, CrashReportSavedToTheChosenFile) {
  CrashReportsState& s = crashReportsOf(app);
  const std::string own = scratch("crash-reports/crash-9.json");
  std::filesystem::create_directories(scratch("crash-reports"));
  ASSERT_TRUE(testsupport::writeFile(own, "{}"));
  ASSERT_TRUE(testsupport::writeFile(scratch("plain"), "x"));
  CrashReport report;
  report.id = "4f2a9c00";
  report.kind = "signal";
  s.pendingReports = {{own, report}};
  s.reportDescription = " drawing ";
  choose(FilePurpose::saveCrashReport, scratch("plain/r.mirselcrash"));
  EXPECT_EQ(s.reportMessage, "The report could not be written to " + scratch("plain/r.mirselcrash") + ".");
  EXPECT_EQ(s.reportSendState, ReportSendState::rsIdle);
  EXPECT_TRUE(std::filesystem::exists(own));
  choose(FilePurpose::saveCrashReport, scratch("r.mirselcrash"));
  EXPECT_EQ(s.reportSendState, ReportSendState::rsSaved);
  EXPECT_EQ(s.reportMessage.rfind("Saved to " + scratch("r.mirselcrash") + ". Upload it at ", 0), 0u) << s.reportMessage;
  EXPECT_FALSE(std::filesystem::exists(own));
  EXPECT_EQ(s.pendingReports.at(0).path, "");
  const std::optional<CrashReport> saved = crashReportFromJson(testsupport::readFile(scratch("r.mirselcrash")));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->description, "drawing");
  EXPECT_EQ(saved->id, "4f2a9c00");
}

TEST_F(DialogResults, ToolFilesGoToTheToolDatabase) {
  choose(21, "/nonexistent-folder/t.mirseltools");
  EXPECT_EQ(toolDbOf(app).message.rfind("Could not export: ", 0), 0u) << toolDbOf(app).message;
  choose(22, "/nonexistent-folder/t.mirseltools");
  EXPECT_EQ(toolDbOf(app).message.rfind("Could not import t.mirseltools: ", 0), 0u) << toolDbOf(app).message;
}

// An opener that did not open (the file is not there) leaves the welcome page where it was.
TEST_F(DialogResults, AFailedOpenKeepsTheWelcomePage) {
  // (A G-code program or a saved job goes to the file worker, which says later what it found.)
  for (int purpose : {2}) {
    SCOPED_TRACE(purpose);
    shellOf(app).welcomeShown = true;
    app.revealSection.clear();
    choose(purpose, scratch(purpose == 2 ? "gone.svg" : "gone.nc"));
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
  EXPECT_EQ(readFile(path), exportControllerSettings(app));
  EXPECT_EQ(app.status.message, "Saved controller settings to grbl settings.txt");
  writeFile(path, "$110=5000\n$111=4000\n");
  choose(14, path);
  EXPECT_EQ(app.status.message, "2 setting(s) differ from the controller: review and apply them");
}

// A held job's save moves the quit-while-running steps on only while they wait for the file.
TEST_F(DialogResults, SavingAHeldJobMovesTheQuitStepsOn) {
  struct Row {
    int before;
    bool starts;
    int after;
  };
  // With no held job the save cannot start.
  for (const Row& row : std::vector<Row>{{2, false, 0}, {5, false, 5}}) {
    SCOPED_TRACE(std::to_string(row.before) + (row.starts ? " starts" : " fails"));
    shellOf(app).jobSaveState = row.before;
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
  chooseFile(app, FilePurpose::saveProjectAs, {".mirsel"}, "untitled.mirsel", "");
  frames.frame({}, [&] { collectDialogResults(app); });
  EXPECT_EQ(shellOf(app).pendingCloseReason, "quit");  // still open: the user has not answered
  dialogsOf(app).chooser.dialog->open = false;
  frames.frame({}, [&] { collectDialogResults(app); });
  EXPECT_EQ(shellOf(app).pendingCloseReason, "");
  EXPECT_FALSE(shellOf(app).quitRequested);
  EXPECT_TRUE(calls.list.empty()) << joined(calls.list);
}

TEST_F(DialogResults, AnswerKeysRunTheirActions) {
  // A tool folder to delete, and the clipart library's answer recorded.
  for (const char* folder : {"Metric: 1/8\"", "Other"}) {
    Tool t = newTool(std::string("in ") + folder, ToolKind::endMill, 3);
    t->folder = folder;
    app.tools.push_back(t);
  }
  struct Row {
    std::string key;
    std::string status;             // what the status line says after
    std::vector<std::string> calls;  // into the parts not built
    size_t toolsLeft = 2;
  };
  const std::vector<Row> rows = {
      {"nest-keep", "", {}},
      {"spoil-cut:3,,7", "Cutting into the spoilboard as programmed", {}},
      {"spoil-stop:12", "Stopped at the material bottom", {}},
      {"spoil-stop:-4,5,", "Stopped at the material bottom", {}},
      {"clipart-delete-folder:Signs:Outdoor", "", {}},
      // Unknown keys, and near misses of the exact ones, do nothing.
      {"Quit", "", {}},
      {"quit ", "", {}},
      {"nest-undo:1", "", {}},
      {"spoil:3", "", {}},
      {"", "", {}},
      {"tooldb-delete-folder:Metric: 1/8\"", "", {}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    calls.list.clear();
    app.status.message.clear();
    runConfirmation(app, row.key);
    EXPECT_EQ(app.status.message.starts_with(row.status), true) << app.status.message;
    if (row.status.empty() && row.key.rfind("tooldb", 0) != 0) {
      EXPECT_EQ(app.status.message, "");
    }
    EXPECT_EQ(calls.list, row.calls);
    EXPECT_EQ(app.tools.size(), row.toolsLeft);
    EXPECT_FALSE(shellOf(app).quitRequested);
  }
  EXPECT_EQ(app.tools.front()->folder, "Other");
}

// A chosen file joins the user's clipart folder; a confirmed folder deletion takes the folder away.
TEST_F(DialogResults, TheClipartAnswersWorkOnTheLibrary) {
  const std::string library = app.configDir + "/clipart";
  const std::string photo = scratch("photo.PNG");
  writeFile(photo, "not really a picture");
  choose(FilePurpose::addToClipart, photo);
  EXPECT_EQ(app.status.message, "Added photo.png to the clipart library");
  EXPECT_EQ(readFile(library + "/photo.png"), "not really a picture");

  fs::create_directories(library + "/Signs");
  writeFile(library + "/Signs/arrow.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  rescanClipart({"", library, app.configDir + "/cache/clipart"});
  runConfirmation(app, "clipart-delete-folder:" + library + "/Signs");
  EXPECT_EQ(app.status.message, "Deleted the folder Signs and the 1 clip in it");
  EXPECT_FALSE(fs::exists(library + "/Signs"));
  EXPECT_TRUE(fs::exists(library + "/photo.png"));
  exitClipart();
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
    crashReportsOf(app) = CrashReportsState{};
    std::exception_ptr error;
    try {
      runConfirmation(app, key);
    } catch (const ValueError&) {
      error = std::current_exception();
    }
    ASSERT_TRUE(error);
    EXPECT_TRUE(calls.list.empty()) << joined(calls.list);
    EXPECT_TRUE(reportFrameError(app, error));
    EXPECT_TRUE(calls.list.empty()) << joined(calls.list);
    ASSERT_EQ(crashReportsOf(app).pendingReports.size(), 1u);
    EXPECT_EQ(crashReportsOf(app).pendingReports[0].report.errorType, "ValueError");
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
