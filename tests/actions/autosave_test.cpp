// Keeping unsaved work: the autosave file, adopting the files of processes that are gone (against
// real processes), autosaves killed at random moments, recovery end to end, and the lost-device
// handler with its note for the next start.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "actions/autosave.h"
#include "actions/collect.h"
#include "actions/lifecycle.h"
#include "actions/projectfile.h"
#include "document/mirselfile.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "support/actions/worker_support.h"

extern char** environ;

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

class AutosaveTest : public WorkerTest {};

std::string autosaveName(long pid) {
  return "autosave-" + std::to_string(pid) + ".mirsel";
}

// A program of the system started with posix_spawn; its pid.
pid_t spawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                   int* stdoutPipe = nullptr) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = args;
  for (std::string& a : argCopy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (stdoutPipe) {
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
  }
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (stdoutPipe) {
    ::close(fds[1]);
    *stdoutPipe = fds[0];
  }
  EXPECT_EQ(rc, 0) << args[0];
  return pid;
}

// Reads the child's standard output until the line appears (the child prints it when ready).
bool waitForLine(int fd, const std::string& line) {
  std::string seen;
  char c;
  while (::read(fd, &c, 1) == 1) {
    if (c != '\n') {
      seen += c;
      continue;
    }
    if (seen == line) return true;
    seen.clear();
  }
  return false;
}

void killAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// A pid that belonged to a process that has ended and been reaped.
long goneProcessId() {
  const pid_t pid = spawnProgram({"true"});
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

void setModifiedTime(const std::string& path, long secondsAgo) {
  const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo);
  fs::last_write_time(path, when);
}

Json autosaveJson(const std::string& path) {
  return readMirselJson(path, "project");
}

TEST_F(AutosaveTest, OnlyAModifiedProjectIsWrittenWithItsPathAndNoPreview) {
  buildTwoSidedProject(app);
  app.document->modified = false;
  EXPECT_FALSE(autosave(app));
  EXPECT_FALSE(autosaveExists(app));

  app.document->path = "/home/me/Sign.mirsel";
  app.document->modified = true;
  fs::remove_all(app.configDir);  // made again with its parents
  ASSERT_TRUE(autosave(app));
  EXPECT_TRUE(autosaveExists(app));
  EXPECT_EQ(fs::path(autosavePath(app)).filename().string(), autosaveName(::getpid()));
  // The document is not touched: it is still modified, still the project's.
  EXPECT_TRUE(app.document->modified);
  EXPECT_EQ(app.document->path, "/home/me/Sign.mirsel");

  // Python's own zlib and JSON read the container: no preview, no sections, and the path.
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_SOURCE_DIR) + "/tests/document/data/dump_project.py",
                                  "container", autosavePath(app)},
                                 &out, &out),
            0)
      << out;
  EXPECT_NE(out.find("header project 0\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("section "), std::string::npos) << out;
  const size_t key = out.find("\"autosaveOf\"");
  ASSERT_NE(key, std::string::npos) << out.substr(0, 300);
  EXPECT_EQ(out.find("\"/home/me/Sign.mirsel\"", key), out.find_first_of('"', key + 13)) << out.substr(key, 60);
  EXPECT_EQ(autosaveJson(autosavePath(app)).at("autosaveOf"), "/home/me/Sign.mirsel");

  // A folder in the way of the configuration folder: silent, false, nothing written.
  app.configDir = scratch.str("blocked/mirsel");
  writeFile(scratch.str("blocked"), "a file, not a folder");
  EXPECT_FALSE(autosave(app));
  EXPECT_EQ(app.status.message, "");
}

TEST_F(AutosaveTest, AdoptsTheNewestFileOfAProcessThatIsGone) {
  const std::string dir = app.configDir;
  const pid_t sleeper = spawnProgram({"sleep", "1000"});
  const long goneOld = goneProcessId(), goneNew = goneProcessId(), goneLink = goneProcessId(),
             goneFolder = goneProcessId();
  struct File {
    long pid;
    long age;
    std::string text;
  };
  for (const File& f : {File{sleeper, 0, "alive"}, File{1, 0, "init"}, File{goneOld, 200, "old"},
                        File{goneNew, 100, "new"}}) {
    writeFile(dir + "/" + autosaveName(f.pid), f.text);
    setModifiedTime(dir + "/" + autosaveName(f.pid), f.age);
  }
  writeFile(dir + "/autosave-abc.mirsel", "letters");
  writeFile(dir + "/autosave-007.mirsel", "leading zero");
  writeFile(scratch.str("target"), "behind a link");
  fs::create_symlink(scratch.str("target"), dir + "/" + autosaveName(goneLink));
  fs::create_directory(dir + "/" + autosaveName(goneFolder));
  // A temporary left by a killed writer of an orphan, and one of a running writer.
  writeFile(dir + "/" + autosaveName(goneOld) + ".saving-" + std::to_string(goneOld) + "-3", "torn");
  writeFile(dir + "/" + autosaveName(sleeper) + ".saving-" + std::to_string(sleeper) + "-1", "busy");

  adoptOrphanAutosave(app);
  EXPECT_EQ(readFile(autosavePath(app)), "new");
  EXPECT_FALSE(fs::exists(dir + "/" + autosaveName(goneNew)));
  EXPECT_EQ(readFile(dir + "/" + autosaveName(goneOld)), "old") << "the older orphan waits";
  EXPECT_EQ(readFile(dir + "/" + autosaveName(sleeper)), "alive");
  EXPECT_EQ(readFile(dir + "/" + autosaveName(1)), "init");
  EXPECT_EQ(readFile(dir + "/autosave-abc.mirsel"), "letters");
  EXPECT_EQ(readFile(dir + "/autosave-007.mirsel"), "leading zero");
  EXPECT_TRUE(fs::is_symlink(dir + "/" + autosaveName(goneLink)));
  EXPECT_EQ(readFile(scratch.str("target")), "behind a link");
  EXPECT_TRUE(fs::is_directory(dir + "/" + autosaveName(goneFolder)));
  EXPECT_FALSE(fs::exists(dir + "/" + autosaveName(goneOld) + ".saving-" + std::to_string(goneOld) + "-3"));
  EXPECT_TRUE(fs::exists(dir + "/" + autosaveName(sleeper) + ".saving-" + std::to_string(sleeper) + "-1"));

  // Our own file stands: it is the one offered; the other orphan is not renamed over it.
  adoptOrphanAutosave(app);
  EXPECT_EQ(readFile(autosavePath(app)), "new");
  EXPECT_EQ(readFile(dir + "/" + autosaveName(goneOld)), "old");

  // The name without a process id is always an orphan.
  fs::remove(autosavePath(app));
  fs::remove(dir + "/" + autosaveName(goneOld));
  writeFile(dir + "/autosave.mirsel", "no id");
  adoptOrphanAutosave(app);
  EXPECT_EQ(readFile(autosavePath(app)), "no id");
  EXPECT_FALSE(fs::exists(dir + "/autosave.mirsel"));

  // A kept-aside file of a failed recovery is never adopted.
  fs::remove(autosavePath(app));
  writeFile(dir + "/" + autosaveName(goneOld) + ".broken", "unreadable");
  adoptOrphanAutosave(app);
  EXPECT_FALSE(fs::exists(autosavePath(app)));
  killAndReap(sleeper);
}

// The child's side of the kill test: autosaves a large project over and over, saying when the
// first one is whole.
TEST(AutosaveKillChild, AutosavesUntilKilled) {
  AppContext app;
  app.configDir = std::getenv("MIRSEL_AUTOSAVE_DIR");
  app.document = makeDocument();
  // Cells across each side's model (MIRSEL_AUTOSAVE_CELLS, from the parent), at 2 mm a cell.
  const char* cellsText = std::getenv("MIRSEL_AUTOSAVE_CELLS");
  const int32_t cells = cellsText ? std::atoi(cellsText) : 600;
  ASSERT_GT(cells, 0);
  Job job = app.document->job;
  job.width = 2.0 * cells;
  job.height = 2.0 * cells;
  setJob(*app.document, job);
  ActionsState& a = actionsOf(app);
  for (int side = 0; side < 2; ++side) {
    ReliefPtr r = newRelief(2.0 * cells, 2.0 * cells, 0, 0, cells);
    ComponentPtr c = newComponent(*r, "Noise", "shape");
    c->field = newHeightGrid(cells, cells, 0, 0, r->cell, 0);
    std::mt19937 random(uint32_t(side + 1));
    for (float& h : c->field->data) h = float(random() % 1000) / 100.0f;
    addComponent(*r, c, true);
    a.sideReliefs[size_t(side)] = r;
  }
  a.activeRelief = a.sideReliefs[0];
  for (int i = 0; i < 20; ++i) toolpathWithMoves(*app.document, "Profile " + std::to_string(i), 0, 0, 2000);
  app.document->path = "/home/me/Large.mirsel";
  app.document->modified = true;
  for (int n = 0;; ++n) {
    ASSERT_TRUE(autosave(app));
    if (n == 0) {
      std::string line = "first autosave whole\n";
      ASSERT_EQ(::write(1, line.data(), line.size()), ssize_t(line.size()));
    }
  }
}

TEST_F(AutosaveTest, KilledAtRandomMomentsTheAutosaveIsNeverTornOrMissing) {
  std::mt19937 random(77);
  // A project whose autosave takes a good part of the kill window, so that the kills land before,
  // in and after its writes; the sweep saves one four times the size.
  const std::string cells = std::to_string(testsupport::sweepRounds(300, 600));
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    int out = -1;
    const pid_t child =
        spawnProgram({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=AutosaveKillChild.*"},
                     {"MIRSEL_AUTOSAVE_DIR=" + app.configDir, "MIRSEL_AUTOSAVE_CELLS=" + cells}, &out);
    ASSERT_TRUE(waitForLine(out, "first autosave whole"));
    // A random moment: somewhere within the next autosaves.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1000));
    killAndReap(child);
    ::close(out);
    const std::string path = app.configDir + "/" + autosaveName(child);
    ASSERT_TRUE(fs::exists(path));
    const ProjectLoad load = readProjectFile(path);
    EXPECT_EQ(load.error, "");
    EXPECT_EQ(autosaveJson(path).at("autosaveOf"), "/home/me/Large.mirsel");
    EXPECT_EQ(load.document->toolpaths.size(), 20u);
    fs::remove(path);
  }
}

// The child's side of recovery: edits a project, autosaves, and waits to be killed.
TEST(AutosaveRecoveryChild, EditsAutosavesAndWaits) {
  AppContext app;
  app.configDir = std::getenv("MIRSEL_AUTOSAVE_DIR");
  app.document = makeDocument();
  addPathObject(*app.document, rectPath(10, 10, 80, 40), "Edited");
  app.document->path = std::getenv("MIRSEL_PROJECT");
  app.document->modified = true;
  ASSERT_TRUE(autosave(app));
  std::string line = "autosaved\n";
  ASSERT_EQ(::write(1, line.data(), line.size()), ssize_t(line.size()));
  for (;;) ::pause();
}

TEST_F(AutosaveTest, RecoveryEndToEnd) {
  const std::string project = scratch.str("Sign.mirsel");
  int out = -1;
  const pid_t child =
      spawnProgram({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=AutosaveRecoveryChild.*"},
                   {"MIRSEL_AUTOSAVE_DIR=" + app.configDir, "MIRSEL_PROJECT=" + project}, &out);
  ASSERT_TRUE(waitForLine(out, "autosaved"));
  killAndReap(child);
  ::close(out);

  // A new start: the dead process's file becomes ours and is recovered.
  adoptOrphanAutosave(app);
  ASSERT_TRUE(autosaveExists(app));
  EXPECT_FALSE(fs::exists(app.configDir + "/" + autosaveName(child)));
  ASSERT_TRUE(recoverAutosave(app, project));
  waitForFlag(calcWorkerState().openDone);
  collectBackgroundResults(app, 0);
  EXPECT_EQ(app.document->path, project);
  EXPECT_TRUE(app.document->modified);
  ASSERT_EQ(app.document->objects.size(), 1u);
  EXPECT_EQ(app.document->objects[0]->name, "Edited");
  EXPECT_EQ(app.status.message, "Recovered unsaved work of Sign.mirsel");
  EXPECT_EQ(app.settings.recentFiles, std::vector<std::string>{project});
  EXPECT_TRUE(autosaveExists(app)) << "the only copy of the recovered work until a save";
  EXPECT_FALSE(actionsOf(app).projectLoading);

  // An autosave this version cannot read: "Recovery failed", and the file is kept aside.
  writeFile(autosavePath(app), "not a project");
  ASSERT_TRUE(recoverAutosave(app, project));
  waitForFlag(calcWorkerState().openDone);
  collectBackgroundResults(app, 0);
  EXPECT_TRUE(app.messageDialog.open);
  EXPECT_EQ(app.messageTitle, "Recovery failed");
  EXPECT_EQ(app.status.message.rfind("Recovery failed: ", 0), 0u) << app.status.message;
  EXPECT_FALSE(autosaveExists(app));
  EXPECT_EQ(readFile(autosavePath(app) + ".broken"), "not a project");
  // A second failure never replaces the first kept file.
  writeFile(autosavePath(app), "also unreadable");
  ASSERT_TRUE(recoverAutosave(app, ""));
  waitForFlag(calcWorkerState().openDone);
  collectBackgroundResults(app, 0);
  EXPECT_EQ(readFile(autosavePath(app) + ".broken"), "not a project");
  EXPECT_EQ(readFile(autosavePath(app) + ".broken-2"), "also unreadable");

  // A refused request (the worker is busy) keeps the file for another try.
  writeFile(autosavePath(app), "kept");
  actionsOf(app).calculating = true;
  EXPECT_FALSE(recoverAutosave(app, project));
  EXPECT_EQ(app.status.message, "Busy; please wait");
  EXPECT_EQ(readFile(autosavePath(app)), "kept");
  actionsOf(app).calculating = false;
}

TEST_F(AutosaveTest, LostDeviceLowersTheResolutionAndLeavesANote) {
  struct Case {
    const char* what;
    int32_t resolution;
    bool inUse;
    bool modified;
    int32_t after;
    std::string sentence;
    std::string note;
  };
  const std::string recovery = "the project is kept for recovery";
  const Case cases[] = {
      {"Preview at the top step", 4096, true, true, 2048,
       "The stock was at Very high (4096), it goes down to High (2048) for the next start; " + recovery,
       "The graphics stopped working with the stock at Very high (4096), so Mirsel closed and the resolution "
       "went down to High (2048). Pick Very high (4096) again to try it."},
      {"1792 counts as Standard", 1792, true, false, 768,
       "The stock was at Standard (1536), it goes down to Low (768) for the next start",
       "The graphics stopped working with the stock at Standard (1536), so Mirsel closed and the resolution "
       "went down to Low (768). Pick Standard (1536) again to try it."},
      {"lowest step", 768, true, true, 768, "The project is kept for recovery", ""},
      {"lowest step, nothing to keep", 768, true, false, 768, "", ""},
      {"no simulation in use", 2048, false, true, 2048, "The project is kept for recovery", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(app.configDir + "/graphics-lost.txt");
    removeAutosave(app);
    app.settings = defaultSettings();
    app.settings.simResolution = c.resolution;
    app.document->modified = c.modified;
    // The Machine view shows the job's stock simulation; the 3D view alone runs none.
    app.edit.mainView = c.inUse ? MainView::machine : MainView::model3D;
    EXPECT_EQ(onGraphicsLost(app), c.sentence);
    EXPECT_EQ(app.settings.simResolution, c.after);
    EXPECT_EQ(app.settings.simResolutionChosen, c.after != c.resolution);
    EXPECT_EQ(autosaveExists(app), c.modified);
    // The preferences were saved either way.
    EXPECT_EQ(settingsFromJson(Json::parse(readFile(settingsPath()))).simResolution, c.after);
    const std::string notePath = app.configDir + "/graphics-lost.txt";
    EXPECT_EQ(fs::exists(notePath), !c.note.empty());
    if (!c.note.empty()) {
      EXPECT_EQ(readFile(notePath), c.note);
      takeGraphicsLostNote(app);
      EXPECT_EQ(actionsOf(app).graphicsNote, c.note);
      EXPECT_FALSE(fs::exists(notePath));
    }
  }
  removeAutosave(app);
}

TEST_F(AutosaveTest, TheNoteIsTrimmedAndAFolderOrLinkIsNoNote) {
  const std::string note = app.configDir + "/graphics-lost.txt";
  writeFile(note, " \t\n\v\f\rThe graphics stopped.\r\n\v\f \t");
  takeGraphicsLostNote(app);
  EXPECT_EQ(actionsOf(app).graphicsNote, "The graphics stopped.");
  EXPECT_FALSE(fs::exists(note));
  actionsOf(app).graphicsNote.clear();
  fs::create_directory(note);
  takeGraphicsLostNote(app);
  EXPECT_EQ(actionsOf(app).graphicsNote, "");
  EXPECT_TRUE(fs::is_directory(note));
  fs::remove(note);
  takeGraphicsLostNote(app);  // no note: nothing
  EXPECT_EQ(actionsOf(app).graphicsNote, "");
}

}  // namespace
}  // namespace mirsel
