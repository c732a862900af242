// The Job panel drawn for real on llvmpipe under the test Xvfb and read back: while the job builder
// posts the toolpaths, its bar is filled in the accent colour a tenth of the way in and bare at
// three fifths; once the job is in, the frame is written as job-panel.png under the build tree for
// a person to look at.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/machinejobs/jobfixture_support.h"
#include "support/panels/glwindow_fixture.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/program.h"
#include "tools/tool.h"
#include "machineui/jobpanel.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

class JobPanelPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(420, 700, 1.0);
    machinejobstest::setUpTwoToolJob(app, scratch);
    app.document->toolpaths.pop_back();
    machineJobsHooks().post = [](ControllerMsg) {};
  }
  void TearDown() override {
    jobBuilderSeams() = JobBuilderSeams{};
    machineJobsHooks() = MachineJobsHooks{};
    releaseCanvasGpu(*canvas);
  }
  Pixels render(const std::string& name) {
    return renderPanel([this] { jobSection(app); }, name);
  }
  std::string labelWith(const std::string& part) const {
    for (const auto& [label, r] : shown)
      if (label.find(part) != std::string::npos) return label;
    return {};
  }

  testsupport::ScratchDir scratch{"jobpanel-pixels"};
};

TEST_F(JobPanelPixels, BuildBarThenTheLoadedJob) {
  std::atomic<bool> release{false};
  jobBuilderSeams().generate = [&release](const PostDef& post, const std::vector<Toolpath>& toolpaths,
                                          const GcodeJob& job, const std::string& name, const GcodeOptions& options) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return generateMapped(post, toolpaths, job, name, options);
  };
  ASSERT_TRUE(requestJobBuild(app)) << app.status.message;
  for (int i = 0; i < 2000 && jobBuildProgress().second != "posting the toolpaths"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  Pixels p = render("job-panel-building.png");
  const std::string text = labelWith("Building: posting the toolpaths");
  ASSERT_NE(text, "");
  const Rect bar = shown.at(text);
  const Color accent = ui->theme.accent;
  EXPECT_EQ(pixelsNear(p, {bar.x + bar.w * 0.1 - 1, bar.y + 1, 3, 3}, accent, 2 * 3), 9);
  EXPECT_EQ(pixelsNear(p, {bar.x + bar.w * 0.6 - 1, bar.y + 1, 3, 3}, accent, 12 * 3), 0);

  release = true;
  for (int i = 0; i < 4000 && machineJobsOf(app).jobBuilding; ++i) {
    takeJobBuild(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(machineJobsOf(app).job) << app.status.message;
  render("job-panel.png");
  EXPECT_NE(labelWith("1 tool change(s)"), "");

  // A G-code file with two tools, neither in the library, as the file worker would leave it.
  MachineJobsState& mj = machineJobsOf(app);
  PrepareOptions o;
  o.name = o.path = "two.nc";
  o.defaultTool = newTool("End Mill 6mm", ToolKind::endMill, 6);
  mj.job = std::make_shared<const JobProgram>(
      prepareProgram("G21\nT3 M6\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X10\nT5 M6\nG1 X40 Y10 Z-2\nBAD$\n", o));
  mj.jobFilePath = "two.nc";
  mj.jobSource = 1;
  render("job-panel-file.png");
  EXPECT_TRUE(shown.count("Change 1 (T5)"));
  EXPECT_NE(labelWith(": cannot parse 'BAD$'"), "");
}

}  // namespace
}  // namespace mirsel
