// Files opened by kind from drops, the command line and pasted text, through the queue that waits
// for the background work, and Paste's order of what it takes, on a window double whose clipboard
// the test fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/clipboard.h"
#include "actions/collect.h"
#include "base/fileio.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "importexport/xml.h"
#include "openfiles_support.h"
#include "state/dock.h"

namespace mirsel {
namespace {

// Files are handed to openFiles(), importFileByKind() or the paste commands, and the outcome is
// read from the status message, the names of the undo steps and the queue of files still to open.
// openFiles() starts on the queue at once, and processPendingOpens() goes on with it when
// something held it back. Pictures are decoded by the worker, so their undo step appears after
// collectBackgroundResults(), and files behind them wait until then.
TEST_F(OpenFilesTest, FilesOfOtherKindsAreNamedInOneMessage) {
  struct Case {
    std::vector<std::string> paths;
    std::string status;
  };
  const Case cases[] = {
      {{"/home/u/a.txt", "/home/u/b.doc"}, "Can't import a.txt and 1 more: not a file type Mirsel imports"},
      {{"/home/u/a.txt"}, "Can't import a.txt: not a file type Mirsel imports"},
      {{"/home/u/a.txt", "/x/b", "/x/c.pdf"}, "Can't import a.txt and 2 more: not a file type Mirsel imports"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(openFiles(app, c.paths, {}, false));
    EXPECT_EQ(app.status.message, c.status);
  }
  // An empty list is refused as well, and neither it nor the unknown kinds above leave anything in
  // the queue.
  EXPECT_FALSE(openFiles(app, {}, {}, false));
  EXPECT_TRUE(queue().empty());
}

TEST_F(OpenFilesTest, EachFileGoesToTheImporterOfItsKind) {
  std::vector<std::string> clips;
  // The hooks record their calls in clips instead of adding anything. The fixture's destructor
  // removes them, since they hold a reference to this local list.
  panelHooks().addClipPackFile = [&](AppContext&, const std::string& path) {
    clips.push_back("pack " + lastPathPart(path));
    return true;
  };
  panelHooks().addClipFile = [&](AppContext&, const std::string& path, Vec2 p, bool atPoint) {
    clips.push_back("clip " + lastPathPart(path) + (atPoint ? " at " + std::to_string(int(p.x)) : ""));
    return true;
  };
  struct Case {
    std::string name, bytes, status;
    bool ok;
  };
  // The kind comes from the ending, whatever its case: design.SVG is imported, while broken.lbrn2
  // goes to the LightBurn importer and is refused there although it holds SVG text.
  const Case cases[] = {
      {"design.SVG", kOpenSvg, "Imported 1 vectors from design.SVG", true},
      {"line.dxf", kOpenDxf, "Imported 1 vectors from line.dxf", true},
      {"laser.LBRN2", kOpenLightBurn, "Imported 1 vectors on 1 layers and 1 laser toolpaths from laser.LBRN2", true},
      {"broken.lbrn2", "<svg/>", "Import failed: not a LightBurn project", false},
      {"notes.xyz", "text", "Can't import notes.xyz: not a file type Mirsel reads", false},
      {"pack.mirselclips", "x", "", true},
      {"leaf.mirselclip", "x", "", true},
  };
  for (const Case& c : cases) {
    // The two clip files expect an empty message, so the one from the case before has to be
    // cleared.
    app.status.message.clear();
    EXPECT_EQ(importFileByKind(app, file(c.name, c.bytes), {12, 0}, true), c.ok) << c.name;
    EXPECT_EQ(app.status.message, c.status) << c.name;
  }
  EXPECT_EQ(clips, (std::vector<std::string>{"pack pack.mirselclips", "clip leaf.mirselclip at 12"}));
  // The file was never written. Its kind is known, so the message says it was not found and not
  // that the type is unknown.
  EXPECT_FALSE(importFileByKind(app, scratch.str("x.dxf"), {}, false));
  EXPECT_EQ(app.status.message, "Import failed: x.dxf not found");
}

TEST_F(OpenFilesTest, AnSvgNamedOnTheCommandLineIsReadOnce) {
  const std::string svg = file("once.svg", kOpenSvg);
  // The counter runs on through the process, so the difference across the call is what counts.
  const int64_t before = xmlTextsRead();
  ASSERT_TRUE(openFiles(app, {svg}, {}, false));
  EXPECT_EQ(app.status.message, "Imported 1 vectors from once.svg");
  // Finding out what the SVG is and importing it must share a single reading of the text.
  EXPECT_EQ(xmlTextsRead() - before, 1);
}

TEST_F(OpenFilesTest, AModelFileShowsTheModelingTabOnceItsImportStarted) {
  resetDockLayout(app);
  // A tab number that is not in use, so the 1 found afterwards must come from the import.
  app.lastShownTab = -1;
  ASSERT_TRUE(importFileByKind(app, file("part.stl", "solid part\nendsolid part\n"), {}, false));
  EXPECT_EQ(app.lastShownTab, 1);
  // The tab is checked before this wait, because it has to change when the import starts. The wait
  // itself keeps the worker from still being busy when the fixture is torn down.
  waitForFlag(calcWorkerState().modelDone);
}

// Tries the settings file both after and before the drawing, since its place in the list must not
// matter. Its path is only noted in pendingSettingsFile, and the drawing is neither imported nor
// queued.
TEST_F(OpenFilesTest, ASettingsFileHoldsTheOtherFilesBack) {
  const std::string svg = file("a.svg", kOpenSvg);
  for (const std::vector<std::string>& paths : {std::vector<std::string>{svg, "/s/All.MirselSettings"},
                                                std::vector<std::string>{"/s/All.MirselSettings", svg}}) {
    app.pendingSettingsFile.clear();
    EXPECT_FALSE(openFiles(app, paths, {}, false));
    EXPECT_EQ(app.pendingSettingsFile, "/s/All.MirselSettings");
    EXPECT_TRUE(app.document->objects.empty());
    EXPECT_TRUE(queue().empty());
  }
}

TEST_F(OpenFilesTest, FilesDroppedWhileAProjectLoadsAreImportedInOrderAfterIt) {
  const std::vector<std::string> paths = {file("a.svg", kOpenSvg), file("b.dxf", kOpenDxf), file("c.svg", kOpenSvg)};
  actionsOf(app).projectLoading = true;
  ASSERT_TRUE(openFiles(app, paths, {}, false));
  // While the flag is set this call must leave the three requests where they are.
  processPendingOpens(app);
  EXPECT_TRUE(app.document->objects.empty());
  EXPECT_EQ(queue().size(), 3u);
  actionsOf(app).projectLoading = false;
  // One call empties the queue, because none of the three files needs the worker.
  processPendingOpens(app);
  EXPECT_EQ(steps(), (std::vector<std::string>{"Import a.svg", "Import b.dxf", "Import c.svg"}));
  EXPECT_TRUE(queue().empty());
}

// The four files show each way the queue can go on: gone.dxf fails and is passed over, a.svg is
// imported at once, photo.png goes to the worker, and b.svg has to wait behind it.
TEST_F(OpenFilesTest, APictureMakesTheNextFileWaitForTheWorkerAndAMissingFileDoesNot) {
  const std::vector<std::string> paths = {scratch.str("gone.dxf"), file("a.svg", kOpenSvg),
                                          file("photo.png", openFilesPng()), file("b.svg", kOpenSvg)};
  ASSERT_TRUE(openFiles(app, paths, {}, false));
  // The picture has left the queue but has no undo step yet, as its result has not been collected.
  EXPECT_EQ(steps(), std::vector<std::string>{"Import a.svg"});
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue().front().path, paths[3]);
  waitForFlag(calcWorkerState().imageDone);
  // The order matters: the worker finishes, its result goes into the document, and then the queue
  // may move on to b.svg.
  collectBackgroundResults(app, 0);
  processPendingOpens(app);
  EXPECT_EQ(steps(), (std::vector<std::string>{"Import a.svg", "Import image", "Import b.svg"}));
  EXPECT_TRUE(queue().empty());
}

TEST_F(OpenFilesTest, PastedTextIsTakenByItsKind) {
  const std::string dxf = file("plan.dxf", kOpenDxf);
  // This file exists, so its path is refused below for its kind and not for being missing.
  file("notes.txt", "hello");
  struct Case {
    std::string text, status;
    bool taken;
  };
  const Case cases[] = {
      {kOpenSvg, "Imported 1 vectors from pasted SVG", true},
      {kOpenDxf, "Imported 1 vectors from pasted DXF", true},
      {kOpenLightBurn, "Imported 1 vectors on 1 layers and 1 laser toolpaths from pasted LightBurn shapes", true},
      {"file://" + dxf + "\n", "Imported 1 vectors from plan.dxf", true},
      {dxf, "Imported 1 vectors from plan.dxf", true},
      // Only files that are there, and only when one of them is of a kind the program imports.
      {scratch.str("gone.dxf"), "", false},
      {scratch.str("notes.txt"), "", false},
      {"plan.dxf", "", false},
      {"just some words", "", false},
  };
  for (const Case& c : cases) {
    // Refused text must leave the message empty, which shows only if the last one is cleared
    // first.
    app.status.message.clear();
    EXPECT_EQ(pasteText(app, c.text, {}, false), c.taken) << c.text;
    EXPECT_EQ(app.status.message, c.status) << c.text;
  }
}

// Before any Copy of this process: our own buffers are empty here.
TEST_F(OpenFilesTest, PasteHereCentresWhatItTakesOnThePointAndSaysNothingWhenEmpty) {
  // The sample rectangle lies around (20, 15) in its own drawing, so finding its centre at (70,
  // 40) proves that it was moved to the point.
  withWindow();
  platform->clipboard = kOpenSvg;
  pasteHereCommand(app, {70, 40});
  ASSERT_EQ(app.document->objects.size(), 1u);
  const Bounds b = objectBounds(*app.document->objects[0]);
  EXPECT_NEAR(0.5 * (b.minX + b.maxX), 70, 1e-9);
  EXPECT_NEAR(0.5 * (b.minY + b.maxY), 40, 1e-9);
  platform->clipboard.clear();
  app.status.message.clear();
  pasteHereCommand(app, {70, 40});
  EXPECT_EQ(app.status.message, "");
  EXPECT_EQ(app.document->objects.size(), 1u);
  // Without a window there is no clipboard to ask. Unlike pasteHereCommand() above, pasteCommand()
  // reports that it found nothing.
  app.window.reset();
  pasteCommand(app);
  EXPECT_EQ(app.status.message, "Nothing to paste") << "no main window: only our own buffers count";
}


// The clipboard is filled with four kinds at once and then emptied from the front, so each paste
// shows which kind comes next.
TEST_F(OpenFilesTest, PasteTakesTheClipboardInItsOrderThenTheCopiedObjects) {
  withWindow();
  const std::string dxf = file("plan.dxf", kOpenDxf);
  // Files before a picture before SVG data before text.
  platform->clipboardFiles = {dxf};
  platform->clipboardImage = openFilesPng();
  platform->clipboardSvg = kOpenSvg;
  platform->clipboard = kOpenDxf;
  pasteCommand(app);
  EXPECT_EQ(undoTopName(*app.document), "Import plan.dxf");
  platform->clipboardFiles.clear();
  pasteCommand(app);
  EXPECT_TRUE(actionsOf(app).imagePending);
  // The picture's undo step exists only once the worker is done and its result is collected, so
  // the step name cannot be checked earlier.
  waitForFlag(calcWorkerState().imageDone);
  collectBackgroundResults(app, 0);
  EXPECT_EQ(undoTopName(*app.document), "Import image");
  platform->clipboardImage.clear();
  pasteCommand(app);
  EXPECT_EQ(undoTopName(*app.document), "Import pasted SVG");
  // SVG data that is no drawing leaves the text its turn.
  platform->clipboardSvg = "<html/>";
  pasteCommand(app);
  EXPECT_EQ(undoTopName(*app.document), "Import pasted DXF");

  // Plain text: our own copied objects, else nothing.
  platform->clipboardSvg.clear();
  platform->clipboard = "hello";
  // Counted before the box is added, so the final count of two more is the box itself plus its
  // pasted copy.
  const size_t before = app.document->objects.size();
  pasteCommand(app);
  EXPECT_EQ(app.status.message, "Nothing to paste");
  EXPECT_EQ(app.document->objects.size(), before);
  const DocObject box = addPathObject(*app.document, rectPath(0, 0, 5, 5), "Box");
  // Leaves the box as the one selected object, so the copy holds nothing from the earlier imports.
  clearSelection(*app.document);
  box->selected = true;
  copySelection(app);
  // Set again after the copy, so the clipboard holds plain words whatever copySelection() did with
  // it.
  platform->clipboard = "hello";
  pasteCommand(app);
  EXPECT_EQ(undoTopName(*app.document), "Paste");
  EXPECT_EQ(app.document->objects.size(), before + 2);
}

}  // namespace
}  // namespace mirsel
