// Saving a paused job as an archive and loading it again: the archive checked by unzip and by
// python's zipfile and numpy, the save point in send lines with the pause markers counted, a save
// cut short by the file size limit, the job setup taken from the file, and broken files refused.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/gpu/gl_context.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "codecs/zip.h"
#include "document/docjson.h"
#include "document/sheets.h"
#include "fileworker_support.h"
#include "support/machinejobs/jobfixture_support.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/jobsim.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/savedjob.h"
#include "simulation/stocksim.h"

namespace mirsel {
namespace {

// Every test starts from a built two-tool job that is paused, with messages to the controller
// recorded instead of sent. From there the path is saveJobAtPause or loadSavedJob, a file request
// answered by the worker, and then, unless the request failed or the program is quitting, a second
// request that prepares the resume. takeUntilDone stops between the two, so a test can look at the
// status message of the first, and takeAll runs on until the worker is idle. Results must be taken
// before the archive or the job state is checked.
class SavedJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    machinejobstest::setUpTwoToolJob(app, dir);
    app.settings.simResolution = 200;
    // The hook captures this fixture and outlives it unless cleared, which is why TearDown puts
    // the default hooks back.
    machineJobsHooks().post = [this](ControllerMsg msg) { posted.push_back(msg.kind); };
    ASSERT_TRUE(buildJobNow(app));
    // saveJobAtPause refuses any other state, so the job is put at a pause by hand.
    app.machineStatus.jobState = JobState::paused;
  }
  void TearDown() override {
    machineJobsHooks() = MachineJobsHooks{};
    // The simulation's GPU objects are released here, while the fixture still holds the
    // simulation. Tests that never prepare one have nothing to release.
    if (StockSim* sim = mj().jobSim.get()) releaseSimGpu(*sim);
  }
  MachineJobsState& mj() { return machineJobsOf(app); }
  // Frames until the request of that kind is taken (the next one may then be in flight).
  void takeUntilDone(FileRequestKind kind) {
    ASSERT_TRUE(machinejobstest::takeFileResultsWhileBusy(app, kind)) << "the worker never answered";
  }
  void takeAll() { ASSERT_TRUE(machinejobstest::takeFileResultsWhileBusy(app)) << "the worker never answered"; }
  // A failed assert in the script ends python with a non-zero exit code, which fails the test and
  // shows the output. The output is also returned, so callers can look for the values the script
  // prints.
  std::string python(const std::string& script, const std::vector<std::string>& args) {
    const std::string path = dir.str("check.py");
    testsupport::writeFile(path, script);
    std::vector<std::string> cmd = {"/usr/bin/python3", path};
    cmd.insert(cmd.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(testsupport::runTool(cmd, out), 0) << out;
    return out;
  }
  // The index in codeLines of the first code line after the tool-change marker of that tool number.
  int32_t codeLineAfterMarker(const std::string& toolWord) {
    // Two index spaces meet here: marker is an index in lines, while the result is an index in
    // codeLines, whose entries are themselves indexes in lines. The result is -1 when no marker
    // names the tool or no code follows it.
    const JobProgram& p = *mj().job;
    int32_t marker = -1;
    for (size_t i = 0; i < p.lines.size() && marker < 0; ++i)
      if (isMarkerLine(p.lines[i].text) && p.lines[i].text.find(toolWord) != std::string::npos)
        marker = static_cast<int32_t>(i);
    // The test for marker >= 0 matters: with marker at -1 the first code line would pass the
    // comparison, and a missing marker would look like index 0.
    for (size_t k = 0; k < p.codeLines.size(); ++k)
      if (p.codeLines[k] > marker && marker >= 0) return static_cast<int32_t>(k);
    return -1;
  }

  // Declared before app so that it is destroyed after it, which keeps the folder in place for as
  // long as the application state lives.
  testsupport::ScratchDir dir{"machinejobs-savedjob"};
  AppContext app;
  std::vector<MsgKind> posted;
};

TEST_F(SavedJobTest, TheArchiveWithoutASimulation) {
  const int32_t k = codeLineAfterMarker("load T2");
  ASSERT_GT(k, 0);
  // linesAcked counts code lines without markers. With k of them acknowledged, codeLines[k] is the
  // first one still to be done, and so the save point.
  app.machineStatus.linesAcked = k;
  const std::string path = dir.str("Sign.mirseljob");
  ASSERT_TRUE(saveJobAtPause(app, path));
  // Saving ends the run on the controller with a single stop; no other message goes out.
  EXPECT_EQ(posted, std::vector<MsgKind>{MsgKind::mkStop});
  const JobProgram& p = *mj().job;
  // The index is into sendLines, where the tool-change markers count as lines, so it is not the
  // same number as k. The message shows it counted from 1.
  const int32_t index = jsonInt(*mj().savedJob, "resumeIndex");
  EXPECT_EQ(app.status.message, "Job stopped at line " + std::to_string(index + 1) + " of " +
                                    std::to_string(p.sendLines.size()) + "; saving Sign.mirseljob...");
  // Only the save is taken here, so the message seen next is the one set when the resume request
  // was posted.
  takeUntilDone(FileRequestKind::fkSaveJob);
  EXPECT_EQ(app.status.message, "Preparing the resume...");

  std::string listing;
  ASSERT_EQ(testsupport::runTool({"unzip", "-l", path}, listing), 0) << listing;
  EXPECT_LT(listing.find("job.json"), listing.find("program.gcode")) << listing;
  EXPECT_EQ(listing.find("stock."), std::string::npos) << "no simulation, no stock";
  // The pairs hook keeps the keys of job.json in file order, so their order can be checked as
  // well. The program ends in a line feed, so splitting it leaves one empty string that is dropped
  // before the count is compared with "total" and with "lineTools".
  const std::string out = python(R"(
import json, re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print("names", [i.filename for i in z.infolist()])
for i in z.infolist():
    data = z.read(i.filename)
    if i.compress_type == zipfile.ZIP_DEFLATED:
        assert i.compress_size < len(data), i.filename
job = json.loads(z.read("job.json"), object_pairs_hook=lambda pairs: pairs)
keys = [k for k, _ in job]
print("keys", keys)
d = dict(job)
assert re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d", d["savedAt"]), d["savedAt"]
lines = z.read("program.gcode").decode().split("\n")
assert lines[-1] == ""
lines = lines[:-1]
assert d["total"] == len(lines) == len(d["lineTools"]), (d["total"], len(lines), len(d["lineTools"]))
at = d["resumeIndex"]
print("at", lines[at])
print("markers", [l for l in lines[:at] if l.startswith("M0 (")])
print("tool", d["tool"], d["lineTools"][at])
assert "lines" not in d
)",
                                 {path});
  EXPECT_NE(out.find("names ['job.json', 'program.gcode']"), std::string::npos) << out;
  EXPECT_NE(out.find("keys ['name', 'savedAt', 'resumeIndex', 'total', 'tool', 'inches', 'source', 'path', "
                     "'toolJson', 'job', 'tools', 'toolpathNames', 'lineTools']"),
            std::string::npos)
      << out;
  // The point is the first code line the controller has not acknowledged, with the markers before it
  // counted as lines: the second tool's marker is among them, stored as a pause.
  EXPECT_NE(out.find("at " + p.lines[static_cast<size_t>(p.codeLines[static_cast<size_t>(k)])].text + "\n"),
            std::string::npos)
      << out;
  // The marker has become an M0 line with its text in brackets, so a saved program still pauses
  // for the tool change when it is sent.
  EXPECT_NE(out.find("markers ['M0 (Tool change: load T2 Mill 2 (Finish))']"),
            std::string::npos)
      << out;
  // The saved tool name and the lineTools entry at the point must agree: index 1, counted from 0,
  // is the second toolpath.
  EXPECT_NE(out.find("tool Mill 2 1"), std::string::npos) << out;

  // The resume follows: the resume program is the job, from the point on.
  takeAll();
  EXPECT_EQ(app.status.message, "Load Mill 2, then Start: the tool goes to the safe height, over the saved point, the "
                                "spindle starts, then it feeds down and carries on");
  const std::string resume = readFileBytes(app.configDir + "/resume.gcode");
  EXPECT_EQ(resume.rfind("(Mirsel: Sign (Grbl (mm) (*.gcode)) resumed at line " + std::to_string(index + 1), 0), 0u)
      << resume;
  // The open job is now the generated resume program, not the archive it came from.
  EXPECT_EQ(mj().jobFilePath, app.configDir + "/resume.gcode");
  EXPECT_EQ(mj().job->toolpaths.size(), 3u) << "the saved tools come back as the job's toolpaths";
}

TEST_F(SavedJobTest, TheStockOfTheSimulationAndLoadingItBack) {
  prepareJobSimulation(app);
  // Without a live simulation the save would hold no stock, and the checks below would have
  // nothing to compare.
  ASSERT_TRUE(mj().liveEnabled);
  StockSim& sim = *mj().jobSim;
  // Some cut stock: a patch lowered, so the heights are not all equal.
  std::vector<float> heights = readStockHeights(sim);
  // The first third of the cells goes down to -2.5, so a stock that came back flat, shifted or
  // empty would not compare equal.
  for (size_t i = 0; i < heights.size() / 3; ++i) heights[i] = -2.5f;
  loadStockHeights(sim, sim.cols, sim.rows, heights, readStockColours(sim));
  // Read back from the simulation, so that the comparison is with the values it really holds after
  // loading and not with those handed to it.
  heights = readStockHeights(sim);
  const std::vector<uint8_t> colours = readStockColours(sim);
  // The raw floats, 4 bytes each, give numpy something to compare with stock.f32 that does not
  // pass through the archive code.
  testsupport::writeFile(dir.str("heights.bin"),
                         std::string(reinterpret_cast<const char*>(heights.data()), heights.size() * 4));
  const std::string path = dir.str("Cut.mirseljob");
  ASSERT_TRUE(saveJobAtPause(app, path));
  takeUntilDone(FileRequestKind::fkSaveJob);
  takeAll();
  // The heights are compared for exact equality, as they are stored as raw floats and not rounded
  // to text. The grid in stock.json must account for them all, with 4 colour bytes for each cell.
  const std::string out = python(R"(
import json, sys, zipfile
import numpy as np
z = zipfile.ZipFile(sys.argv[1])
print("names", [i.filename for i in z.infolist()])
print("types", [i.compress_type for i in z.infolist()])
s = json.loads(z.read("stock.json"), object_pairs_hook=lambda pairs: pairs)
print("stock", [k for k, _ in s])
s = dict(s)
h = np.frombuffer(z.read("stock.f32"), dtype="<f4")
want = np.fromfile(sys.argv[2], dtype="<f4")
assert h.shape == want.shape and np.array_equal(h, want)
assert h.size == s["width"] * s["height"]
assert len(z.read("stock.rgba")) == 4 * h.size
print("ok")
)",
                                 {path, dir.str("heights.bin")});
  // The three stock entries are added behind the two of the plain save; an archive without a
  // simulation ends after program.gcode.
  EXPECT_NE(out.find("names ['job.json', 'program.gcode', 'stock.json', 'stock.f32', 'stock.rgba']"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("stock ['width', 'height', 'zTop', 'zBottom', 'cell']"), std::string::npos) << out;
  EXPECT_NE(out.find("ok"), std::string::npos) << out;

  // Loaded again into the same job: the stock comes back whole, no setup change.
  const size_t undoBefore = app.document->undoStack.size();
  // Dropped so that the job found later can only come from the file.
  mj().savedJob.reset();
  ASSERT_TRUE(loadSavedJob(app, path));
  takeUntilDone(FileRequestKind::fkLoadJob);
  EXPECT_EQ(app.status.message, "Preparing the resume...") << "no setup message when the setup is the saved one";
  // Loading adds an undo step only when it changes the job setup, and here the setup already
  // matches.
  EXPECT_EQ(app.document->undoStack.size(), undoBefore);
  takeAll();
  EXPECT_EQ(mj().savedStock.cols, sim.cols);
  EXPECT_EQ(mj().savedStock.heights, heights);
  EXPECT_EQ(mj().savedStock.colours, colours);
  EXPECT_EQ(mj().savedStock.cell, sim.cell);
  // The loaded stock is also what the resumed job starts from, so material cut before the pause
  // stays cut. Live simulation is off again at this point.
  EXPECT_EQ(mj().startStock.heights, heights);
  EXPECT_TRUE(mj().stockPlaced);
  EXPECT_FALSE(mj().liveEnabled);
}

// The first save makes a good file, and the second is made to fail partway while writing to the
// same path. The good file must survive byte for byte.
TEST_F(SavedJobTest, ASaveCutShortLeavesThePreviousFile) {
  app.machineStatus.linesAcked = 2;
  const std::string path = dir.str("Keep.mirseljob");
  ASSERT_TRUE(saveJobAtPause(app, path));
  takeAll();
  const std::string before = readFileBytes(path);
  // The archive has to be well above the 500 byte limit set below, or the second save would fit
  // and succeed.
  ASSERT_GT(before.size(), 600u);
  // The earlier save and its resume have run to the end, so the pause is set again for the second
  // save.
  app.machineStatus.jobState = JobState::paused;
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again without special rights.
  small.rlim_cur = 500;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, the worker's thread included. The result is kept in a
  // variable and asserted only after the limit is restored, because a failed assertion here would
  // leave the test early and cut short the file writes of later tests.
  const bool posted = saveJobAtPause(app, path);
  takeUntilDone(FileRequestKind::fkSaveJob);
  setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_TRUE(posted);
  EXPECT_EQ(app.status.message.rfind("Could not save the job: ", 0), 0u) << app.status.message;
  EXPECT_EQ(mj().fileBusy, 0) << "no resume after a failed save";
  EXPECT_EQ(readFileBytes(path), before);
}

TEST_F(SavedJobTest, SavingOnlyAtAPauseAndWithTheQuitPrompt) {
  int quitStep = 3;
  // These hooks stand in for the quit prompt with a local variable. It starts at 3; a finished
  // save moves it to 4 and a failed one puts it back to 0.
  machineJobsHooks().quitSaveStep = [&](AppContext&) { return quitStep; };
  machineJobsHooks().setQuitSaveStep = [&](AppContext&, int step) { quitStep = step; };
  app.machineStatus.jobState = JobState::running;
  EXPECT_FALSE(saveJobAtPause(app, dir.str("a.mirseljob")));
  // A refused save must not touch the running job, so no stop may have been posted.
  EXPECT_TRUE(posted.empty());
  app.machineStatus.jobState = JobState::paused;
  ASSERT_TRUE(saveJobAtPause(app, dir.str("a.mirseljob")));
  takeAll();
  EXPECT_EQ(quitStep, 4);
  // While quitting, no resume is prepared after the save, so the save's own message is the last
  // one and tells the user how to carry on later.
  EXPECT_EQ(app.status.message, "Job saved to a.mirseljob; Load saved job... carries on from the point");
  quitStep = 3;
  // The call still returns true, since the missing folder is only met when the worker writes. The
  // failure shows in the quit step.
  ASSERT_TRUE(saveJobAtPause(app, dir.str("no-such-folder/a.mirseljob")));
  takeAll();
  EXPECT_EQ(quitStep, 0);
}

// Archives made here, of the saved job's entries.
std::string savedJobArchive(const ZipEntries& entries) { return writeZip(entries, 6, {}, nullptr, {}); }

// Three loads run in a row, each starting from the setup the one before left behind, so their
// order matters: the second shows that nothing changes when the setup matches, and the third
// changes only part of it.
TEST_F(SavedJobTest, LoadingSetsTheJobSetup) {
  const std::string program = "G21\nG0 X1 Y1\nG1 Z-1 F300\nG1 X20\n\n\n";
  Json job = Json::object();
  job["name"] = "Old";
  job["resumeIndex"] = 2;
  // An older file: no "job", a stock of 600 x 400 cells of 1 mm, 18 mm thick, zeroed on its top.
  std::string heights(600 * 400 * 4, '\0');
  // A colour takes 4 bytes a cell, as a height does, so both strings hold 600 x 400 x 4 = 960000
  // bytes.
  std::string colours(600 * 400 * 4, '\x7f');
  ZipEntries older = {{"job.json", jsonText(job)},
                      {"program.gcode", program},
                      {"stock.json", R"({"width":600,"height":400,"zTop":0,"zBottom":-18,"cell":1})"},
                      {"stock.f32", heights},
                      {"stock.rgba", colours}};
  const std::string olderPath = dir.str("old.MIRSELJOB");
  testsupport::writeFile(olderPath, savedJobArchive(older));
  const size_t undoBefore = app.document->undoStack.size();
  ASSERT_TRUE(openJobFile(app, olderPath)) << "capital letters still make a saved job";
  // openJobFile goes by the file's extension and hands this one to the saved-job loader, so the
  // pending request is a load of that kind.
  EXPECT_EQ(mj().fileBusy, static_cast<uint8_t>(FileRequestKind::fkLoadJob));
  takeUntilDone(FileRequestKind::fkLoadJob);
  EXPECT_EQ(app.status.message, "Job setup set to the saved job's stock: 600 mm x 400 mm x 18 mm (a file from an "
                                "older version: its origin is taken as the open job's; save the job again at its "
                                "next pause)");
  // The setup change is one undo step, so the user can go back to the earlier stock.
  EXPECT_EQ(app.document->undoStack.size(), undoBefore + 1);
  EXPECT_EQ(app.document->undoStack.back().name, "Saved job's stock");
  // Without a "job" object the size comes from the grid: 600 cells of 1 mm give the width, and
  // zTop 0 less zBottom -18 gives the thickness. A top at 0 also means that Z zero is on the
  // material surface.
  EXPECT_EQ(app.document->job.width, 600);
  EXPECT_EQ(app.document->job.thickness, 18);
  EXPECT_EQ(app.document->job.zZero, ZZero::materialSurface);
  EXPECT_EQ(app.document->job.origin, Origin::bottomLeft);
  ASSERT_TRUE(mj().savedJob);
  EXPECT_EQ((*mj().savedJob)["lines"], Json(std::vector<std::string>{"G21", "G0 X1 Y1", "G1 Z-1 F300", "G1 X20"}))
      << "trailing line feeds leave no empty lines";
  EXPECT_EQ(mj().savedStock.cols, 600);
  takeAll();

  // The same file again: the setup already matches; only the older file's note.
  ASSERT_TRUE(loadSavedJob(app, olderPath));
  takeUntilDone(FileRequestKind::fkLoadJob);
  EXPECT_EQ(app.status.message, "Saved job from an older version: no stock setup or tool map in it; save the job "
                                "again at its next pause");
  // Still one step above the start: the second load added none.
  EXPECT_EQ(app.document->undoStack.size(), undoBefore + 1);
  takeAll();

  // A current file: its "job" object sets the setup; line ends of every kind.
  Job saved = app.document->job;
  saved.width = 300;
  saved.zZero = ZZero::machineBed;
  // Only the width and the Z zero differ from the open job, which is why the message below still
  // says 400 mm and 18 mm.
  job["job"] = jobToJson(saved);
  const std::string path = dir.str("new.mirseljob");
  // The lines end in CR LF, a lone CR and a lone LF. CR LF must count as one line end, or an empty
  // line would appear and shift every index after it.
  testsupport::writeFile(path, savedJobArchive({{"job.json", jsonText(job)}, {"program.gcode", "G0 X1\r\nG0 X2\rG0 X3\n"}}));
  ASSERT_TRUE(loadSavedJob(app, path));
  takeUntilDone(FileRequestKind::fkLoadJob);
  EXPECT_EQ(app.status.message, "Job setup set to the saved job's stock: 300 mm x 400 mm x 18 mm");
  EXPECT_EQ(app.document->job.zZero, ZZero::machineBed);
  EXPECT_EQ((*mj().savedJob)["lines"], Json(std::vector<std::string>{"G0 X1", "G0 X2", "G0 X3"}));
  EXPECT_EQ(mj().savedStock.cols, 0) << "a file without a stock starts from the uncut block";
  takeAll();
}

TEST_F(SavedJobTest, BrokenFilesAreRefused) {
  // The two sizes are in bytes and are set apart from the grid in stock.json, so a case can make
  // them disagree. A grid of 2 x 2 cells needs 16 bytes of each.
  const auto archive = [](const std::string& stockJson, size_t heightBytes, size_t colourBytes) {
    return savedJobArchive({{"job.json", "{}"},
                            {"program.gcode", "G0 X1\n"},
                            {"stock.json", stockJson},
                            {"stock.f32", std::string(heightBytes, '\0')},
                            {"stock.rgba", std::string(colourBytes, '\0')}});
  };
  struct Case {
    const char* name;
    std::string bytes;
    // Compared as the beginning of the message, because some messages go on with a reason that the
    // case does not spell out.
    std::string status;  // "" when the job loads
  };
  // The limits are met closely: 15 colour bytes are one short of 2 x 2 cells, and 70000 x 70000 is
  // 4900000000, which would wrap to 605032704 in 32 bits. In the last case 3 x 2 cells need 24
  // bytes of heights and get 16. Only the stock is dropped then, since the program can be resumed
  // without it.
  const std::vector<Case> cases = {
      {"not a zip archive", "hello", "Cannot open f.mirseljob: "},
      {"no program", savedJobArchive({{"job.json", "{}"}}), "Cannot open f.mirseljob: not a saved job"},
      {"an empty job", savedJobArchive({{"job.json", ""}, {"program.gcode", "G0\n"}}),
       "Cannot open f.mirseljob: not a saved job"},
      {"job.json not JSON", savedJobArchive({{"job.json", "{"}, {"program.gcode", "G0\n"}}),
       "Not a saved job: f.mirseljob ("},
      {"job.json not an object", savedJobArchive({{"job.json", "[1]"}, {"program.gcode", "G0\n"}}),
       "Not a saved job: f.mirseljob"},
      {"stock.json not JSON", archive("{", 16, 16), "Cannot open f.mirseljob: "},
      {"colours short of the grid", archive(R"({"width":2,"height":2})", 16, 15),
       "Cannot open f.mirseljob: its stock colours (\"stock.rgba\") are shorter than its grid of 2 x 2 cells"},
      {"a grid past 32 bits", archive(R"({"width":70000,"height":70000})", 16, 64),
       "Cannot open f.mirseljob: its stock grid of 70000 x 70000 cells is too large"},
      {"heights that do not match: the stock is dropped", archive(R"({"width":3,"height":2})", 16, 64), ""},
  };
  const std::string path = dir.str("f.mirseljob");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that a job left from an earlier one cannot hide a load that set
    // nothing.
    mj().savedJob.reset();
    testsupport::writeFile(path, c.bytes);
    // True even for a broken file: it means that the request was posted, and the contents are
    // judged by the worker.
    ASSERT_TRUE(loadSavedJob(app, path));
    takeUntilDone(FileRequestKind::fkLoadJob);
    if (c.status.empty()) {
      ASSERT_TRUE(mj().savedJob);
      EXPECT_EQ(mj().savedStock.cols, 0);
      EXPECT_TRUE(mj().savedStock.heights.empty());
    } else {
      EXPECT_EQ(app.status.message.rfind(c.status, 0), 0u) << app.status.message;
      EXPECT_FALSE(mj().savedJob) << "nothing changes";
    }
    // A case that loads also starts a resume request. It has to finish before the next case posts
    // its own load.
    takeAll();
  }
}

}  // namespace
}  // namespace mirsel
