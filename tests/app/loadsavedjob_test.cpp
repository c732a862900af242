// The file chosen with the Run panel's "Load saved job..." as the shell hands it on: a saved job
// (by its extension, in any case) is read as one; a G-code file saved earlier becomes the job and
// runs from its start.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "machinejobs/savedjob.h"
#include "app/machinejobshooks.h"
#include "app/seams.h"
#include "document/document.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/machinestate.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

class LoadSavedJobChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    seams::resetSeams();
    app.configDir = dir.str("cfg");
    app.document = makeDocument();
    installMachineJobsHooks(app);
  }
  void TearDown() override {
    untilWorkerRests();
    machineJobsHooks() = MachineJobsHooks{};
    seams::resetSeams();
  }
  void untilWorkerRests() {
    for (int i = 0; i < 4000 && fileWorkerBusy(app); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      takeFileResult(app);
    }
    EXPECT_FALSE(fileWorkerBusy(app));
  }

  testsupport::ScratchDir dir{"loadsavedjob"};
  AppContext app;
};

TEST_F(LoadSavedJobChoice, SavedJobsByExtensionAndGcodeFilesAsJobs) {
  struct Row {
    const char* name;
    FileRequestKind kind;
  };
  const Row rows[] = {{"a.mirseljob", FileRequestKind::fkLoadJob},
                      {"b.MirselJob", FileRequestKind::fkLoadJob},
                      {"c.nc", FileRequestKind::fkLoadGcode},
                      {"d.gcode", FileRequestKind::fkLoadGcode}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir.str(row.name);
    std::ofstream(path) << "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X10\nG0 Z5\n";
    ASSERT_TRUE(openJobFile(app, path));
    EXPECT_EQ(machineJobsOf(app).fileBusy, uint8_t(row.kind));
    untilWorkerRests();
  }
  // The last G-code file is the job, read from its start.
  const MachineJobsState& mj = machineJobsOf(app);
  ASSERT_TRUE(mj.job);
  EXPECT_EQ(mj.job->source, 1);
  EXPECT_EQ(mj.job->path, dir.str("d.gcode"));
  EXPECT_EQ(mj.job->codeLines.size(), 5u);
  EXPECT_FALSE(mj.savedJob);
}

}  // namespace
}  // namespace mirsel
