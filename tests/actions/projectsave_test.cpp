// Saving on the save thread: the file holds the project as it stood when the save was asked for,
// changes made while it runs keep the document modified, a failure is reported and gives the mark
// back, saves end in the order they were asked for, moves changed in place later are saved as they
// were, and the end of the program waits for a save on its way. The writer is replaced by one that
// waits at a gate, so each test acts while a save is known to run, with no clock involved.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "actions/projectfile.h"
#include "actions/projectsave.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "document/mirselfile.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "support/actions/project_support.h"

namespace mirsel {
namespace {

// The writer of the tests: each write waits until the gate lets it through, then fails when told
// to, else writes as the program does.
struct WriteGate {
  std::mutex mutex;
  std::condition_variable cond;
  int entered = 0;
  int allowed = 0;   // writes let through so far
  int written = 0;
  std::vector<bool> failures;  // by write, in order; missing entries succeed

  void install() {
    projectSaveHooks().write = [this](const std::string& path, const std::string& bytes) {
      std::unique_lock<std::mutex> lock(mutex);
      const int index = entered++;
      cond.notify_all();
      cond.wait(lock, [&] { return allowed > index; });
      if (size_t(index) < failures.size() && failures[size_t(index)])
        throw std::system_error(std::make_error_code(std::errc::no_space_on_device), "cannot write " + path);
      writeFileReplacing(path, bytes);
      ++written;
      cond.notify_all();
    };
  }
  // Ready for the next round of saves (the hook stays).
  void reset(std::vector<bool> fail = {}) {
    std::lock_guard<std::mutex> lock(mutex);
    entered = allowed = written = 0;
    failures = std::move(fail);
  }
  void waitEntered(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    cond.wait(lock, [&] { return entered >= n; });
  }
  void allow(int n) {
    std::lock_guard<std::mutex> lock(mutex);
    allowed = n;
    cond.notify_all();
  }
  int writtenNow() {
    std::lock_guard<std::mutex> lock(mutex);
    return written;
  }
};

class ProjectSaveTest : public ActionsTest {
 protected:
  ProjectSaveTest() { gate.install(); }
  ~ProjectSaveTest() override {
    gate.allow(1 << 20);
    finishProjectSaves(app);
    projectSaveHooks() = defaultProjectSaveHooks();
  }
  std::string path(const std::string& name) { return scratch.str(name); }
  // The names of the objects in the saved file, in order.
  std::vector<std::string> savedObjectNames(const std::string& file) {
    const ProjectLoad load = readProjectFile(file);
    EXPECT_EQ(load.error, "");
    std::vector<std::string> names;
    if (load.document)
      for (const DocObject& o : load.document->objects) names.push_back(o->name);
    return names;
  }
  WriteGate gate;
};

TEST_F(ProjectSaveTest, TheFileHoldsTheProjectJsonOfTheMomentTheSaveWasAskedFor) {
  buildTwoSidedProject(app);
  const std::string expected = jsonText(projectToJson(app));
  ASSERT_TRUE(startProjectSave(app, path("whole.mirsel")));
  gate.waitEntered(1);
  // Changes after the snapshot, of every kind the file holds, go to the next save only.
  addPathObject(*app.document, rectPath(0, 0, 5, 5), "Later");
  app.document->objects[0]->name = "Renamed";
  app.document->toolpaths[0]->name = "Renamed toolpath";
  translateToolpath(changeToolpathUnder(*app.document, nullptr, 0), 3, 4);
  actionsOf(app).reliefTopGap = 9;
  gate.allow(1);
  finishProjectSaves(app);
  EXPECT_EQ(jsonText(readMirselJson(path("whole.mirsel"), "project")), expected);
  EXPECT_EQ(app.status.message, "Saved whole.mirsel");
  EXPECT_EQ(app.document->path, path("whole.mirsel"));
}

TEST_F(ProjectSaveTest, OnlyChangesMadeWhileTheSaveRunsKeepTheDocumentModified) {
  for (const bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "edited while saving" : "left alone");
    gate.reset();
    addPathObject(*app.document, rectPath(0, 0, 10, 10), "Before");
    ASSERT_TRUE(app.document->modified);
    ASSERT_TRUE(startProjectSave(app, path("edit.mirsel")));
    gate.waitEntered(1);
    // Until it is written the project counts as unsaved, as the title shows it.
    EXPECT_TRUE(projectModified(app));
    if (edit) addPathObject(*app.document, rectPath(0, 0, 10, 10), "During");
    gate.allow(1);
    finishProjectSaves(app);
    EXPECT_EQ(projectModified(app), edit);
    EXPECT_EQ(app.document->modified, edit);
    const std::vector<std::string> names = savedObjectNames(path("edit.mirsel"));
    EXPECT_EQ(std::count(names.begin(), names.end(), "During"), 0);
  }
}

TEST_F(ProjectSaveTest, AFailedSaveIsReportedAndTheProjectStaysUnsaved) {
  struct Case {
    const char* name;
    std::vector<bool> failures;  // of two saves asked for back to back
    bool modified;               // afterwards
    std::string status;
  };
  const std::string target = path("fail.mirsel");
  const std::string failed = "Save failed: cannot write " + target + ": " +
                             std::make_error_code(std::errc::no_space_on_device).message();
  for (const Case& c : {Case{"first fails, second written", {true, false}, false, "Saved fail.mirsel"},
                        Case{"first written, second fails", {false, true}, false, failed},
                        Case{"both fail", {true, true}, true, failed}}) {
    SCOPED_TRACE(c.name);
    gate.reset(c.failures);
    app.document->path.clear();
    addPathObject(*app.document, rectPath(0, 0, 10, 10), c.name);
    ASSERT_TRUE(startProjectSave(app, target));
    ASSERT_TRUE(startProjectSave(app, target));
    EXPECT_TRUE(projectModified(app));
    gate.allow(2);
    finishProjectSaves(app);
    EXPECT_EQ(projectModified(app), c.modified);
    EXPECT_EQ(app.status.message, c.status);
    // The path is the project's once a file was written there.
    EXPECT_EQ(app.document->path, c.modified ? "" : target);
  }
  // The plain Save reports the same way and says false.
  gate.reset({true});
  gate.allow(1);
  app.document->path.clear();
  EXPECT_FALSE(saveProject(app, target));
  EXPECT_EQ(app.status.message, failed);
  EXPECT_TRUE(app.document->modified);
  EXPECT_EQ(app.document->path, "");
}

// A Save As still on its way is where a plain Save goes: the project takes the new path only once
// the file is written, and a Save asked for meanwhile must not go back to the old file.
TEST_F(ProjectSaveTest, ASaveAskedForWhileASaveAsRunsFollowsTheNewPath) {
  app.document->path = path("old.mirsel");
  EXPECT_EQ(projectSavePath(app), path("old.mirsel"));
  ASSERT_TRUE(startProjectSave(app, path("new.mirsel")));
  gate.waitEntered(1);
  EXPECT_EQ(app.document->path, path("old.mirsel"));
  EXPECT_EQ(projectSavePath(app), path("new.mirsel"));
  gate.allow(1 << 20);
  finishProjectSaves(app);
  EXPECT_EQ(projectSavePath(app), path("new.mirsel"));
  EXPECT_EQ(app.document->path, path("new.mirsel"));
}

TEST_F(ProjectSaveTest, SavesInARowLeaveTheLaterContent) {
  const std::string target = path("row.mirsel");
  addPathObject(*app.document, rectPath(0, 0, 10, 10), "First");
  ASSERT_TRUE(startProjectSave(app, target));
  gate.waitEntered(1);
  addPathObject(*app.document, rectPath(0, 0, 10, 10), "Second");
  ASSERT_TRUE(startProjectSave(app, target));
  addPathObject(*app.document, rectPath(0, 0, 10, 10), "Third");
  // A plain Save asked for now waits for both and is written last.
  std::thread release([&] { gate.allow(3); });
  EXPECT_TRUE(saveProject(app, target));
  release.join();
  EXPECT_EQ(savedObjectNames(target), (std::vector<std::string>{"First", "Second", "Third"}));
  EXPECT_FALSE(projectModified(app));
  // An autosave waits for a save on its way instead of writing beside it.
  addPathObject(*app.document, rectPath(0, 0, 10, 10), "Fourth");
  gate.reset();
  ASSERT_TRUE(startProjectSave(app, target));
  EXPECT_FALSE(startAutosave(app));
  gate.allow(1);
  finishProjectSaves(app);
  EXPECT_FALSE(std::filesystem::exists(autosavePath(app)));
}

TEST_F(ProjectSaveTest, MovesChangedInPlaceAfterTheSnapshotAreSavedAsTheyWere) {
  Toolpath tp = toolpathWithMoves(*app.document, "Profile 1", 0, 0, 30);
  const std::vector<Move> before = tp->moves;
  // The first save holds the thread at the writer; the second waits in the queue with the
  // document's own toolpath as the source of its moves.
  ASSERT_TRUE(startProjectSave(app, path("held.mirsel")));
  gate.waitEntered(1);
  ASSERT_TRUE(startProjectSave(app, path("queued.mirsel")));
  // Moving a sheet's toolpaths without an undo step changes the moves where they are.
  translateToolpath(changeToolpathUnder(*app.document, nullptr, 0), 100, 50);
  ASSERT_EQ(app.document->toolpaths[0], tp);
  gate.allow(2);
  finishProjectSaves(app);
  for (const char* file : {"held.mirsel", "queued.mirsel"}) {
    SCOPED_TRACE(file);
    const ProjectLoad load = readProjectFile(path(file));
    ASSERT_EQ(load.error, "");
    ASSERT_EQ(load.document->toolpaths.size(), 1u);
    const std::vector<Move>& saved = load.document->toolpaths[0]->moves;
    ASSERT_EQ(saved.size(), before.size());
    for (size_t i = 0; i < saved.size(); ++i) {
      EXPECT_EQ(saved[i].x, before[i].x) << i;
      EXPECT_EQ(saved[i].y, before[i].y) << i;
    }
  }
  EXPECT_EQ(tp->moves[1].x, before[1].x + 100);
}

TEST_F(ProjectSaveTest, TheEndOfTheProgramWaitsForASaveOnItsWay) {
  addPathObject(*app.document, rectPath(0, 0, 10, 10), "Kept");
  ASSERT_TRUE(startProjectSave(app, path("quit.mirsel")));
  gate.waitEntered(1);
  int writtenWhenStopped = -1;
  std::thread quit([&] {
    stopProjectSaver();
    writtenWhenStopped = gate.writtenNow();
  });
  // Give the stop a moment to start waiting; it may only return once the file is written.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  gate.allow(1);
  quit.join();
  EXPECT_EQ(writtenWhenStopped, 1);
  EXPECT_EQ(savedObjectNames(path("quit.mirsel")), std::vector<std::string>{"Kept"});
  finishProjectSaves(app);
  EXPECT_EQ(app.status.message, "Saved quit.mirsel");
}

}  // namespace
}  // namespace mirsel
