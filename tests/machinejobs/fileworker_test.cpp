// The file worker from the main thread's side: one request at a time, the refusal while one is in
// flight, G-code files read into the job with the reader's complaints counted, the tool picks kept
// for the same file, and failures of every kind reported with the busy mark cleared.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fileworker_support.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/machinestate.h"
#include "support/machinejobs/machinejobs_support.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// Loads small G-code programs through the file worker and checks what the main thread sees of
// them. Each test writes its files to a scratch folder, posts a request, polls until none is in
// flight, and then reads the status message, the job and the tool picks. The library set up here
// matters to the pick tests: the end mill is at index 0, and the vee bit at index 1 carries tool
// number 5. The worker's seams are shared by all tests, so TearDown puts the defaults back.
class FileWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machinejobstest::setUpRouterApp(app, dir);
    Tool t = newTool("Vee 60", ToolKind::vBit, 12);
    t->toolNumber = 5;
    app.tools = {newTool("End Mill 3mm", ToolKind::endMill, 3), t};
  }
  void TearDown() override { fileWorkerSeams() = FileWorkerSeams{}; }
  // A failing ASSERT leaves only this helper and the test goes on, so tests guard the job pointer
  // themselves before using it.
  void waitForFileWork() { ASSERT_TRUE(machinejobstest::takeFileResultsWhileBusy(app)) << "the worker never answered"; }
  std::string gcodeFile(const std::string& name, const std::string& text) {
    const std::string path = dir.str(name);
    testsupport::writeFile(path, text);
    return path;
  }
  MachineJobsState& mj() { return machineJobsOf(app); }

  testsupport::ScratchDir dir{"machinejobs-fileworker"};
  AppContext app;
};

TEST_F(FileWorkerTest, ASecondRequestWaitsForTheFirst) {
  machinejobstest::HeldFileWorker held;
  const std::string path = gcodeFile("Big Sign.NC", "G21\nG0 X1 Y1\nG1 Z-1 F300\nG1 X20\n");
  ASSERT_TRUE(loadGcodeFile(app, path, false));
  EXPECT_EQ(app.status.message, "Loading Big Sign.NC...");
  // The worker is still held here, so jobSource is set with the request and not with its result.
  EXPECT_EQ(mj().jobSource, 1);
  FileRequest other;
  other.kind = FileRequestKind::fkLoadJob;
  other.path = dir.str("x.mirseljob");
  EXPECT_FALSE(postFileRequest(app, other, "Loading x.mirseljob"));
  // The refusal names the request in flight, its text in lower case down to the file name, and not
  // the one refused.
  EXPECT_EQ(app.status.message, "Still loading big sign.nc; please wait");
  takeFileResult(app);
  EXPECT_TRUE(fileWorkerBusy(app)) << "nothing is taken before the worker is done";
  held.release();
  waitForFileWork();
  EXPECT_EQ(app.status.message, "Loaded Big Sign.NC: 4 lines");
  ASSERT_TRUE(mj().job);
  EXPECT_EQ(mj().job->sendLines.size(), 4u);
  EXPECT_EQ(mj().jobFilePath, path);
}

TEST_F(FileWorkerTest, ReadingFilesAndTheirFailures) {
  // The arcs G2 and G3 give neither centre nor radius: they are the 2 lines not understood, yet
  // all 5 lines are counted.
  const std::string good = gcodeFile("a.nc", "G21\nG2 X10 Y0\nG0 X1\nG3 X1 Y1\nG1 Z-1 F100\n");
  ASSERT_TRUE(loadGcodeFile(app, good, false));
  waitForFileWork();
  EXPECT_EQ(app.status.message, "Loaded a.nc: 5 lines, 2 line(s) not understood");
  const auto before = mj().job;
  ASSERT_TRUE(before);

  const std::string missing = dir.str("gone.nc");
  ASSERT_TRUE(loadGcodeFile(app, missing, true));
  waitForFileWork();
  // rfind from position 0 can match only at the start, so whatever follows the path in the message
  // is left open.
  EXPECT_EQ(app.status.message.rfind("Could not load the job: cannot open " + missing, 0), 0u) << app.status.message;
  EXPECT_EQ(mj().job, before) << "the previous job stays";
  EXPECT_FALSE(mj().fitStockAfterLoading);
}

// The numbers and names of the picks a request carries, "5 End Mill 3mm" for each.
std::vector<std::string> picksOf(const FileRequest& r) {
  std::vector<std::string> out;
  for (const auto& [number, tool] : r.picks) out.push_back(std::to_string(number) + " " + (tool ? tool->name : "-"));
  return out;
}

TEST_F(FileWorkerTest, ToolPicksBelongToTheirFile) {
  const std::string first = gcodeFile("first.nc", "T5 M6\nG0 X1\n");
  const std::string second = gcodeFile("second.nc", "T5 M6\nG0 X2\n");
  std::vector<std::string> picksSent;
  // Runs on the worker's thread; picksSent is read only after waitForFileWork, when that work is
  // over.
  fileWorkerSeams().beforeWork = [&](const FileRequest& r) { picksSent = picksOf(r); };
  ASSERT_TRUE(loadGcodeFile(app, first, false));
  waitForFileWork();
  // A pick maps a tool number to a library index: T5 goes to index 0, the end mill, although the
  // vee bit carries number 5. Index 9 lies past the two tools.
  mj().toolPicks = {{5, 0}, {7, 9}};
  ASSERT_TRUE(loadGcodeFile(app, first, false));
  waitForFileWork();
  EXPECT_EQ(mj().toolPicks.size(), 2u) << "the same file keeps them";
  EXPECT_EQ(picksSent, std::vector<std::string>{"5 End Mill 3mm"}) << "a pick outside the library is left out";
  ASSERT_TRUE(mj().job);
  EXPECT_EQ(mj().job->toolpaths.front()->tool->name, "End Mill 3mm") << "the picked tool serves T5";
  // This file calls T5 as well, so the old pick would still fit; it goes because the path differs.
  ASSERT_TRUE(loadGcodeFile(app, second, false));
  waitForFileWork();
  EXPECT_TRUE(mj().toolPicks.empty()) << "another file forgets them";
  EXPECT_TRUE(picksSent.empty());
}

// The library edited, emptied and refilled between the request and the work: the job is made with
// the tools as they were when it was asked for, and the edits stay the library's own.
TEST_F(FileWorkerTest, TheWorkerUsesTheLibraryAsItWasWhenAsked) {
  const std::string path = gcodeFile("two.nc", "T5 M6\nG0 X1\nT7 M6\nG0 X2\n");
  ASSERT_TRUE(loadGcodeFile(app, path, false));
  waitForFileWork();
  // Set after the first load, since a change of file would clear it. T7 is picked as index 0,
  // while T5 has no pick and finds the vee bit by its number.
  mj().toolPicks = {{7, 0}};
  machinejobstest::HeldFileWorker held;
  ASSERT_TRUE(loadGcodeFile(app, path, false));
  // These handles share the library's own tools, so the edits below would show in the job if the
  // request held the same objects.
  const Tool vee = app.tools[1];
  const Tool mill = app.tools[0];
  vee->name = "Vee 90";
  vee->diameter = 20;
  mill->name = "Edited mill";
  app.tools = {newTool("Newcomer", ToolKind::endMill, 1)};
  // With number 5 the newcomer would serve T5 if the library were searched only when the work
  // starts.
  app.tools.front()->toolNumber = 5;
  held.release();
  waitForFileWork();
  ASSERT_TRUE(mj().job) << app.status.message;
  std::vector<std::string> made;
  for (const Toolpath& tp : mj().job->toolpaths) {
    ASSERT_TRUE(tp && tp->tool);
    made.push_back(tp->name + ": " + tp->tool->name + " " + std::to_string(int(tp->tool->diameter)));
    EXPECT_NE(tp->tool, vee);
    EXPECT_NE(tp->tool, mill);
  }
  EXPECT_EQ(made, (std::vector<std::string>{"two.nc T5: Vee 60 12", "two.nc T7: End Mill 3mm 3"}));
  EXPECT_EQ(vee->name, "Vee 90");
  EXPECT_EQ(mill->name, "Edited mill");
}

TEST_F(FileWorkerTest, AnythingTheWorkRaisesClearsTheBusyMark) {
  const std::string path = gcodeFile("b.nc", "G0 X1\n");
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string status;
  };
  // The thrown int carries no text and the logic error an empty one, so both end as "unknown
  // error".
  const std::vector<Case> cases = {
      {"an ordinary error", [] { throw std::runtime_error("disk gone"); }, "Could not load the job: disk gone"},
      {"something that is no error at all", [] { throw 42; }, "Could not load the job: unknown error"},
      {"a logic error", [] { throw std::logic_error(""); }, "Could not load the job: unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Thrown on the worker's thread, where an exception that left the thread function would end
    // the whole program.
    fileWorkerSeams().beforeWork = [&c](const FileRequest&) { c.raise(); };
    ASSERT_TRUE(loadGcodeFile(app, path, false));
    waitForFileWork();
    EXPECT_EQ(app.status.message, c.status);
  }
  fileWorkerSeams() = FileWorkerSeams{};
  ASSERT_TRUE(loadGcodeFile(app, path, false)) << "the next request is taken";
  waitForFileWork();
  EXPECT_EQ(app.status.message, "Loaded b.nc: 1 lines");
}

}  // namespace
}  // namespace mirsel
