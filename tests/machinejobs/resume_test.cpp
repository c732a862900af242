// The resume program's lead-in: the modes the lines before the point leave, the safe way back to
// the point and down into the cut, and the resume line chosen from a toolpath.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/jsontree.h"
#include "base/fileio.h"
#include "document/sheets.h"
#include "fileworker_support.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/resume.h"
#include "support/machinejobs/machinejobs_support.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

Json resumeJobOf(const std::vector<std::string>& lines, int resumeIndex, bool inches = false) {
  Json job = Json::object();
  job["name"] = "Sign";
  job["savedAt"] = "2026-12-15 09:10";
  job["resumeIndex"] = resumeIndex;
  job["inches"] = inches;
  job["lines"] = lines;
  return job;
}

// leadInCount is the border between the generated lines and the job's own remaining lines, so it
// must not exceed the number of lines.
std::vector<std::string> leadInOf(const ResumeProgram& p) {
  return {p.lines.begin(), p.lines.begin() + p.leadInCount};
}

// Each case is checked in two halves: the lead-in must match line by line, and what follows it
// must be the job's lines from the resume index on.
TEST(ResumeProgramBuild, LeadInsOfTheCases) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int resumeIndex;
    bool inches;
    // Given in millimetres even for an inch program: 10 becomes 10 / 25.4 = 0.394 in the G20
    // cases.
    double safeZ;
    std::vector<std::string> leadIn;
  };
  // The way down uses the program's feed capped at 300 mm per minute, or 300 itself when no feed
  // was set. F2000 therefore plunges at F300 and is put back by a closing F2000, while F120 is
  // kept. In inches the cap is 300 / 25.4 = 11.8, so F40 is capped and F10 is not. G91 comes last
  // because the lead-in's own moves are absolute.
  const std::vector<Case> cases = {
      {"at the first line: no scan and no motion",
       {"G21", "G0 X1"},
       0,
       false,
       10,
       {"(Mirsel: Sign resumed at line 1 of 2, saved 2026-12-15 09:10)", "G21", "G90", "G17", "G0 Z10 (safe height)",
        "G0 X0 Y0 (over the point)", "G1 Z0 F300 (down to the point)"}},
      {"the modes, the tool, the spindle with its dwell and a fast feed",
       {"G21 G90 G18 (set up)", "G55", "T2 M6", "M03 S12000", "", "G4 P5", "G1 X10 Y20 Z-3 F2000", "G1 X30"},
       7,
       false,
       10,
       {"(Mirsel: Sign resumed at line 8 of 8, saved 2026-12-15 09:10)", "G21", "G90", "G18", "G55",
        "T2 (the tool at the point, already in the spindle)", "G0 Z10 (safe height)", "G0 X10 Y20 (over the point)",
        "M3 S12000", "G4 P5 (spindle up to speed)", "G1 Z-3 F300 (down to the point)", "F2000"}},
      {"the spindle switched off before the point, a slow feed, incremental distances",
       {"M3 S9000", "G1 X5 Y5 Z-1 F120", "M5", "G91"},
       4,
       false,
       10,
       {"(Mirsel: Sign resumed at line 5 of 4, saved 2026-12-15 09:10)", "G21", "G90", "G17", "G0 Z10 (safe height)",
        "G0 X5 Y5 (over the point)", "G1 Z-1 F120 (down to the point)", "F120", "G91"}},
      {"a dwell that does not follow the spindle start is not repeated",
       {"M3 S9000", "G0 X1", "G4 P2", "G1 Z-1 F100"},
       4,
       false,
       10,
       {"(Mirsel: Sign resumed at line 5 of 4, saved 2026-12-15 09:10)", "G21", "G90", "G17", "G0 Z10 (safe height)",
        "G0 X1 Y0 (over the point)", "M3 S9000", "G1 Z-1 F100 (down to the point)", "F100"}},
      {"a point above the safe Z, the spindle without speed",
       {"M4", "G0 X2 Y3 Z25"},
       2,
       false,
       10,
       {"(Mirsel: Sign resumed at line 3 of 2, saved 2026-12-15 09:10)", "G21", "G90", "G17", "G0 Z25 (safe height)",
        "G0 X2 Y3 (over the point)", "M4", "G1 Z25 F300 (down to the point)"}},
      {"an inch program: inch coordinates and a capped plunge",
       {"G20", "G1 X1 Y2 Z-0.1 F40"},
       2,
       false,
       10,
       {"(Mirsel: Sign resumed at line 3 of 2, saved 2026-12-15 09:10)", "G20", "G90", "G17",
        "G0 Z0.394 (safe height)", "G0 X1 Y2 (over the point)", "G1 Z-0.1 F11.8 (down to the point)", "F40"}},
      {"an inch job that never says G20 is read in inches",
       {"G1 X1 Y2 Z-0.1 F10"},
       1,
       true,
       10,
       {"(Mirsel: Sign resumed at line 2 of 1, saved 2026-12-15 09:10)", "G20", "G90", "G17",
        "G0 Z0.394 (safe height)", "G0 X1 Y2 (over the point)", "G1 Z-0.1 F10 (down to the point)", "F10"}},
      {"a number that does not read skips that word only; words run together",
       {"G1X4Y5Z-2F100M3", "F1.2.3 S1-2"},
       2,
       false,
       10,
       {"(Mirsel: Sign resumed at line 3 of 2, saved 2026-12-15 09:10)", "G21", "G90", "G17", "G0 Z10 (safe height)",
        "G0 X4 Y5 (over the point)", "M3", "G1 Z-2 F100 (down to the point)", "F100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResumeProgram p = buildResumeProgram(resumeJobOf(c.lines, c.resumeIndex, c.inches), c.safeZ);
    EXPECT_EQ(leadInOf(p), c.leadIn);
    // In most cases the resume index equals the line count, which leaves nothing after the
    // lead-in. The minimum keeps the iterator below within the vector.
    const size_t from = std::min<size_t>(static_cast<size_t>(c.resumeIndex), c.lines.size());
    EXPECT_EQ(std::vector<std::string>(p.lines.begin() + p.leadInCount, p.lines.end()),
              std::vector<std::string>(c.lines.begin() + static_cast<long>(from), c.lines.end()))
        << "the remaining lines follow unchanged";
  }
}

TEST(ResumeProgramBuild, MissingLinesAndOddValues) {
  // A job without "lines" has nothing to resume, so it throws instead of giving a program of
  // lead-in only.
  EXPECT_THROW(buildResumeProgram(Json::object(), 10), ValueError);
  Json job = resumeJobOf({"G0 X1", "G0 X2"}, -5);
  // The number still takes up a line, so the count in the header is 3 and the indexes of the other
  // lines do not shift.
  job["lines"].push_back(42);
  // A name that is not text reads as empty, which leaves the two spaces in the expected header.
  job["name"] = 7;
  const ResumeProgram p = buildResumeProgram(job, 10);
  EXPECT_EQ(p.lines.front(), "(Mirsel:  resumed at line 1 of 3, saved 2026-12-15 09:10)");
  EXPECT_EQ(p.lines.back(), "") << "a line that is not text becomes an empty one";
  job["resumeIndex"] = int64_t{1} << 40;
  const ResumeProgram past = buildResumeProgram(job, 10);
  EXPECT_EQ(past.leadInCount, static_cast<int32_t>(past.lines.size())) << "clamped to the line count";
  EXPECT_EQ(past.lines.front(), "(Mirsel:  resumed at line 4 of 3, saved 2026-12-15 09:10)");
}

TEST(ResumeProgramBuild, ResumingFromAToolpath) {
  Json job = resumeJobOf({"G21", "G0 X0", "M0 (Tool change: load T2)", "G1 X1", "G1 X2", "G1 X3"}, 1);
  // One entry for each line, holding the toolpath's index from 0, whereas jobResumedAtToolpath
  // takes a number from 1. Toolpath 2 is therefore the entries with value 1: they begin at index
  // 2, which is the pause, so the resume index becomes 3.
  job["lineTools"] = {0, 0, 1, 1, 1, 2};
  EXPECT_EQ(jsonInt(jobResumedAtToolpath(job, 2), "resumeIndex"), 3) << "after the tool-change pause";
  EXPECT_EQ(jsonInt(jobResumedAtToolpath(job, 3), "resumeIndex"), 5) << "no pause: the toolpath's first line";
  EXPECT_EQ(jsonInt(jobResumedAtToolpath(job, 9), "resumeIndex"), 1) << "no such toolpath: unchanged";
  EXPECT_EQ(jsonInt(jobResumedAtToolpath(job, 0), "resumeIndex"), 1);
  // A pause more than 16 lines into the toolpath is not looked at.
  std::vector<std::string> lines(20, "G1 X1");
  lines[17] = "M0 (Tool change: load T4)";
  Json far = resumeJobOf(lines, 0);
  // All 20 lines belong to the first toolpath, so its start is index 0 and the pause lies 17 lines
  // further on. The result stays at the start.
  far["lineTools"] = std::vector<int>(20, 0);
  EXPECT_EQ(jsonInt(jobResumedAtToolpath(far, 1), "resumeIndex"), 0);
  EXPECT_EQ(jsonInt(job, "resumeIndex"), 1) << "the saved job itself is not changed";
}

// A job zeroed on the bed: the lead-in crosses to the point at the stock top plus the job's safe
// height, above the machine's own safe Z.
TEST(ResumeProgramBuild, ABedZeroedStockIsCrossedAboveItsTop) {
  testsupport::ScratchDir dir{"machinejobs-resume"};
  AppContext app;
  machinejobstest::setUpRouterApp(app, dir);
  // With Z zero on the bed, the top of the 18 mm stock is at Z18. The job's 5 mm on top of that
  // gives Z23, which wins over the machine's Z10.
  setStockSetup(*app.document, 300, 200, 18, Origin::bottomLeft, ZZero::machineBed);
  app.safeZ = 5;
  app.machines[0].safeZ = 10;
  MachineJobsState& mj = machineJobsOf(app);
  EXPECT_FALSE(prepareResume(app)) << "no saved job";
  mj.savedJob = std::make_shared<Json>(resumeJobOf({"G21", "G0 X10 Y10 Z20", "G1 Z15 F500", "G1 X40"}, 3));
  ASSERT_TRUE(prepareResume(app));
  EXPECT_EQ(app.status.message, "Preparing the resume...");
  // The program is written and loaded by the file worker, so resume.gcode and mj.job may only be
  // looked at once its results have been taken.
  ASSERT_TRUE(machinejobstest::takeFileResultsWhileBusy(app));
  EXPECT_EQ(app.status.message.rfind("Start: the tool goes to the safe height", 0), 0u) << app.status.message;
  const std::string text = readFileBytes(app.configDir + "/resume.gcode");
  EXPECT_NE(text.find("\nG0 Z23 (safe height)\nG0 X10 Y10 (over the point)\n"), std::string::npos) << text;
  // The last 7 characters are the one remaining line with its line feed, so nothing is added after
  // the job's own end.
  EXPECT_EQ(text.substr(text.size() - 7), "G1 X40\n");
  ASSERT_TRUE(mj.job);
  EXPECT_EQ(mj.job->name, "Resume: Sign");
}

// The saved job's tools reach the resumed program as its toolpaths' tools; the job closed while the
// worker waits changes nothing it works on; a tool the job cannot give is said at once.
TEST(ResumeProgramBuild, TheSavedJobsToolsGoWithTheRequest) {
  testsupport::ScratchDir dir{"machinejobs-resume-tools"};
  AppContext app;
  machinejobstest::setUpRouterApp(app, dir);
  MachineJobsState& mj = machineJobsOf(app);
  Tool vee = newTool("Vee 90", ToolKind::vBit, 20);
  vee->toolNumber = 4;
  // Index 4 is the line after the pause, so the point lies in the second toolpath, "Clear".
  Json job = resumeJobOf({"G21", "T4 M6", "G1 X1 F500", "M0 (Tool change: load T2)", "G1 X2", "G1 X3"}, 4);
  // The null second entry stands for a toolpath whose tool was not saved. That makes "Clear" fall
  // back to toolJson.
  job["tools"] = Json::array({toolToJson(*vee), Json()});
  job["toolpathNames"] = Json::array({"Carve", "Clear"});
  job["lineTools"] = {0, 0, 0, 1, 1, 1};
  job["toolJson"] = toolToJson(*newTool("Flat 2", ToolKind::endMill, 2));
  mj.savedJob = std::make_shared<Json>(job);

  // Holding the worker keeps the request waiting while the saved job is changed and dropped below.
  // Without it the worker could finish first and the test would prove nothing.
  machinejobstest::HeldFileWorker held;
  ASSERT_TRUE(prepareResume(app));
  (*mj.savedJob)["tools"] = Json::array();
  // The tree is emptied in place and then released, so the request must carry its own copy of the
  // tools: sharing the tree would lose "Vee 90".
  mj.savedJob.reset();
  held.release();
  ASSERT_TRUE(machinejobstest::takeFileResultsWhileBusy(app));
  fileWorkerSeams() = FileWorkerSeams{};
  ASSERT_TRUE(mj.job) << app.status.message;
  std::vector<std::string> made;
  for (const Toolpath& tp : mj.job->toolpaths)
    made.push_back(tp->name + ": " + (tp->tool ? tp->tool->name : std::string("-")));
  EXPECT_EQ(made, (std::vector<std::string>{"Carve: Vee 90", "Clear: Flat 2"}))
      << "a toolpath without a saved tool takes the tool saved at the point";

  Json wide = job;
  // A tool number outside 32 bits is found while the request is being put together. prepareResume
  // returns false and the worker is never started.
  wide["tools"][0]["toolNumber"] = int64_t{1} << 40;
  mj.savedJob = std::make_shared<Json>(wide);
  EXPECT_FALSE(prepareResume(app));
  EXPECT_EQ(app.status.message.rfind("Could not load the job: ", 0), 0u) << app.status.message;
  EXPECT_FALSE(fileWorkerBusy(app));
}

}  // namespace
}  // namespace mirsel
