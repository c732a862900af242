// Frame job as the G-code it sends: the loop round the job's cuts, rising over pass-over areas,
// going round the ones it must never enter, the approach, the heights, the soft limits and the note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/sheets.h"
#include "geometry/avoid.h"
#include "support/machinejobs/machinecommand_support.h"
#include "machinejobs/framejob.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/program.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

class FrameJobBench : public machinejobstest::MachineCommandBench {
 protected:
  void SetUp() override {
    MachineCommandBench::SetUp();
    app.machines[0].safeZ = 10;
    installFrameJob(5);
  }
  // A job cutting x 10..90, y 20..50 with a 6 mm tool whose toolpath's safe height is given.
  void installFrameJob(double toolpathSafeZ) {
    auto job = std::make_shared<JobProgram>();
    Toolpath tp = newToolpath("Pocket", "Pocket", newTool("Flat", ToolKind::endMill, 6));
    tp->safeZ = toolpathSafeZ;
    job->toolpaths.push_back(tp);
    job->moveBounds.min = {0, 0, -3};
    job->moveBounds.max = {100, 60, 20};
    job->cuttingBounds.min = {10, 20, -3};
    job->cuttingBounds.max = {90, 50, 0};
    machineJobsOf(app).job = job;
    frameJobs = job;
  }
  void addShape(double x0, double y0, double x1, double y1, uint8_t kind) {
    AvoidShape shape;
    shape.polys = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    shape.kind = kind;
    frameJobs->avoidShapes.push_back(shape);
  }
  std::string sent() {
    std::string all;
    for (const std::string& p : log.posted) all += p + "|";
    return all;
  }

  std::shared_ptr<JobProgram> frameJobs;
};

TEST_F(FrameJobBench, CornersOfTheCuttingBoundsInOrder) {
  frameJob(app);
  EXPECT_EQ(sent(),
            "console:G90 G21\nG0 Z10\nG0 X10 Y20\nG0 X90 Y20\nG0 X90 Y50\nG0 X10 Y50\nG0 X10 Y20|");
  EXPECT_EQ(frameJobNote(app), "");
}

TEST_F(FrameJobBench, WithoutAWorkPositionTheApproachIsRaised) {
  installFrameJob(25);
  frameJob(app);
  EXPECT_EQ(sent(), "console:G90 G21\nG0 Z10\nG0 Z25\nG0 X10 Y20\nG0 X90 Y20\nG0 Z10\nG0 X90 Y50\nG0 X10 Y50\n"
                    "G0 X10 Y20|");
}

TEST_F(FrameJobBench, RisesOverAPassOverArea) {
  installFrameJob(25);
  addShape(40, 10, 60, 30, kAvoidPassOver);
  app.machineStatus.report.hasWPos = true;
  at(0, 0, 20);
  frameJob(app);
  // Up before the crossing; down after the next edge, never during one.
  EXPECT_EQ(sent(), "console:G90 G21\nG0 Z10\nG0 X10 Y20\nG0 Z25\nG0 X90 Y20\nG0 X90 Y50\nG0 Z10\nG0 X10 Y50\n"
                    "G0 X10 Y20|");
  EXPECT_EQ(frameJobNote(app), "Frame job rises to Z 25 mm over the avoid areas it may pass over.");
  EXPECT_EQ(app.status.message, "Frame job: going around avoid areas");
}

TEST_F(FrameJobBench, GoesAroundAnAreaItMustNotEnter) {
  addShape(40, 45, 60, 70, kAvoidNeverEnter);
  frameJob(app);
  const std::string text = sent();
  EXPECT_EQ(text.find("G0 X90 Y50\nG0 X10 Y50"), std::string::npos) << text;
  EXPECT_EQ(frameJobNote(app), "Frame job goes around an avoid area instead of following the job's bounds.");
  const FrameRoute& route = frameRouteOf(app);
  EXPECT_EQ(route.detours, 1);
  // Every corner keeps the tool's radius (3 mm) from the area.
  for (const Vec2& p : route.points) {
    const double dx = std::max({40 - p.x, 0.0, p.x - 60}), dy = std::max({45 - p.y, 0.0, p.y - 70});
    EXPECT_GE(std::hypot(dx, dy), 3 - 1e-3) << p.x << " " << p.y;
  }
}

TEST_F(FrameJobBench, CoveredByAnAvoidArea) {
  addShape(-50, -50, 200, 200, kAvoidNeverEnter);
  frameJob(app);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(app.status.message, "Frame job: an avoid area covers it");
  EXPECT_EQ(frameJobNote(app),
            "An avoid area covers the frame: Frame job cannot go round the job's bounds without crossing it.");
}

TEST_F(FrameJobBench, RouteComputedOncePerJob) {
  frameJob(app);
  ASSERT_TRUE(frameJobs->frameReady);
  // A second action takes the kept route as it stands.
  frameJobs->frameCache.points = {{1, 2}, {3, 4}, {5, 6}};
  frameJobs->frameCache.edgeOverPassOver = {false, false, false};
  restart();
  frameJob(app);
  EXPECT_EQ(sent(), "console:G90 G21\nG0 Z10\nG0 X1 Y2\nG0 X3 Y4\nG0 X5 Y6\nG0 X1 Y2|");
}

TEST_F(FrameJobBench, RefusedPastTheSoftLimits) {
  // Machine x runs to 0 at work x 400.
  frameJobs->cuttingBounds.max.x = 450;
  frameJob(app);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(app.status.message, "Soft limits: Frame job goes past X");
  // The height is checked too: a raised height above machine 0 at work Z 60.
  installFrameJob(70);
  restart();
  frameJob(app);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(app.status.message, "Soft limits: Frame job goes past Z");
}

TEST_F(FrameJobBench, NothingInTheWrongState) {
  app.machineStatus.jobState = JobState::running;
  frameJob(app);
  app.machineStatus.jobState = JobState::idle;
  app.machineStatus.report.state = ControllerState::run;
  frameJob(app);
  app.machineStatus.report.state = ControllerState::idle;
  frameJobs->cuttingBounds = Bounds3{};
  frameJob(app);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(app.status.message, "");
  EXPECT_EQ(frameJobNote(app), "");
}

TEST_F(FrameJobBench, BedZeroedStockFramedAboveItsTop) {
  // 18 mm stock zeroed on the bed: the machine's safe Z of 10 lies inside it.
  Job job = app.document->job;
  job.thickness = 18;
  job.zZero = ZZero::machineBed;
  setJob(*app.document, job);
  frameJob(app);
  EXPECT_EQ(sent(),
            "console:G90 G21\nG0 Z23\nG0 X10 Y20\nG0 X90 Y20\nG0 X90 Y50\nG0 X10 Y50\nG0 X10 Y20|");
  EXPECT_EQ(frameHeights(app), (std::array<double, 2>{23, 23}));
}

TEST(FrameMoveText, RisesBeforeAndDescendsAfter) {
  FrameProgram p;
  p.heights = {10, 25.5};
  p.z = 10;
  appendFrameMove(p, 1.23456, -2, 1);
  appendFrameMove(p, 3, 4, 1);
  appendFrameMove(p, 5, 6, 0);
  EXPECT_EQ(p.text, "\nG0 Z25.5\nG0 X1.235 Y-2\nG0 X3 Y4\nG0 X5 Y6\nG0 Z10");
  EXPECT_EQ(p.z, 10);
}

}  // namespace
}  // namespace mirsel
