// The Machine view's data: finding the machine on the job's path and following it, and the
// batches drawn for the job's lines, the travel box, the bed, the touch plate, the tool and its spin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "../gpu/gl_context.h"
#include "document/sheets.h"
#include "geometry/vec.h"
#include "machine/link.h"
#include "machinecommand_support.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/machineview.h"
#include "machinejobs/touchprobe.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"
#include "ui/context.h"

namespace mirsel {
namespace {

// Three 10 mm moves along x from the origin, one program line each.
std::vector<LiveMove> mvtStraightMoves() {
  std::vector<LiveMove> moves;
  for (int i = 0; i < 3; ++i) {
    LiveMove m;
    m.from = {10.0 * i, 0, 0};
    m.to = {10.0 * (i + 1), 0, 0};
    m.segment = i;
    m.noCut = true;
    m.startDistance = 10.0 * i;
    moves.push_back(m);
  }
  return moves;
}

TEST(MachineViewFind, NearestJobMoveTable) {
  const std::vector<LiveMove> moves = mvtStraightMoves();
  struct Case {
    const char* what;
    int32_t start;
    double startFraction;
    int32_t reach;
    Vec3 point;
    bool found;
    int32_t move;
    double fraction;
  };
  const Case cases[] = {
      {"3 mm off the path: the nearest move", 0, 0, 2, {5, 3, 0}, true, 0, 0.5},
      {"6 mm off: not on the path", 0, 0, 2, {5, 6, 0}, false, 0, 0},
      {"close to a later move: the first close one wins", 0, 0, 2, {15, 0.3, 0}, true, 1, 0.5},
      {"never before the start fraction", 1, 0.7, 2, {15, 0, 0}, true, 1, 0.7},
      {"not past the reach", 0, 0, 0, {25, 0, 0}, false, 0, 0},
      {"a reach past the list", 2, 0, 9, {29, 0.1, 0}, true, 2, 0.9},
  };
  for (const Case& c : cases) {
    const JobMoveHit hit = nearestJobMove(moves, c.start, c.startFraction, c.reach, c.point);
    EXPECT_EQ(hit.found, c.found) << c.what;
    if (!c.found || !hit.found) continue;
    EXPECT_EQ(hit.move, c.move) << c.what;
    EXPECT_NEAR(hit.fraction, c.fraction, 1e-9) << c.what;
  }
  // A move of no length counts as its start point.
  std::vector<LiveMove> dot(1);
  dot[0].from = dot[0].to = {1, 1, 1};
  const JobMoveHit hit = nearestJobMove(dot, 0, 0, 0, {1.2, 1, 1});
  EXPECT_TRUE(hit.found);
  EXPECT_EQ(hit.fraction, 0);
}

// A running job on three moves, followed without cutting (every move removes nothing).
class MachineViewFollow : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    app.document = makeDocument();
    MachineJobsState& mj = machineJobsOf(app);
    auto job = std::make_shared<JobProgram>();
    job->lines = {{"G1 X10", 0}, {"G1 X20", 0}, {"G1 X30", 0}};
    job->codeLines = {0, 1, 2};
    job->toolpaths.push_back(newToolpath("A", "Profile", newTool("A", tkEndMill, 6)));
    mj.job = job;
    mj.jobSim = newStockSim(0, 0, 40, 10, -5, 0, 50);
    mj.liveMoves = mvtStraightMoves();
    mj.lineFirstMove = mj.lineLastMove = {0, 1, 2};
    mj.segmentToolpath = {0, 0, 0};
    mj.liveEnabled = true;
    mj.liveJobId = 4;
    ControllerStatus& s = app.machineStatus;
    s.connState = csConnected;
    s.jobId = 4;
    s.jobState = jsRunning;
    s.linesAcked = 3;
    s.report.state = gsRun;
    s.report.hasWPos = true;
  }
  void TearDown() override { releaseSimGpu(*machineJobsOf(app).jobSim); }
  // A new status report with the machine at the work position, long enough ago that the view has
  // caught up with it.
  void report(double x, double y) {
    ControllerStatus& s = app.machineStatus;
    ++s.statusCount;
    s.lastStatusTime = controllerClock() - 10;
    s.report.wpos = {x, y, 0, 0, 0, 0};
    advanceLiveStock(app);
  }
  MachineJobsState& mj() { return machineJobsOf(app); }

  AppContext app;
};

TEST_F(MachineViewFollow, FoundOnThePathThenDrawnAtTheReportWhenFarOff) {
  report(5, 3);
  EXPECT_TRUE(mj().tracking);
  EXPECT_EQ(mj().machineMove, 0);
  EXPECT_NEAR(mj().machineFraction, 0.5, 1e-9);
  EXPECT_NEAR(mj().simToolPos.x, 5, 1e-9);
  EXPECT_NEAR(mj().simToolPos.y, 0, 1e-9);  // on the path, not at the report
  report(12, 6);
  EXPECT_EQ(mj().machineMove, 0);
  EXPECT_NEAR(mj().simToolPos.x, 12, 1e-9);
  EXPECT_NEAR(mj().simToolPos.y, 6, 1e-9);
}

TEST_F(MachineViewFollow, NeverBackwardsNorPastTheMachine) {
  report(15, 0);
  EXPECT_EQ(mj().machineMove, 1);
  EXPECT_EQ(mj().shownMove, 1);
  EXPECT_NEAR(mj().shownFraction, 0.5, 1e-9);
  // A report from before: the machine is not moved back, nor is the view.
  report(3, 0);
  EXPECT_EQ(mj().machineMove, 1);
  EXPECT_GE(mj().shownFraction, 0.5 - 1e-9);
  report(22, 0);
  EXPECT_EQ(mj().shownMove, 2);
  EXPECT_NEAR(mj().shownFraction, 0.2, 1e-9);
  // The samples pace the view far ahead of where the machine was found: it stops at the machine.
  const double now = controllerClock();
  mj().history = {{now - 10, 100}, {now + 100, 22}};
  advanceLiveStock(app);
  EXPECT_EQ(mj().shownMove, 2);
  EXPECT_NEAR(mj().shownFraction, 0.2, 1e-9);
  // Samples still to come (the view lags 0.15 s behind the clock): the first one's distance, and
  // never back from what is shown.
  mj().history = {{now + 5, 12}, {now + 6, 28}};
  mj().shownMove = 1;
  mj().shownFraction = 0.1;
  advanceLiveStock(app);
  EXPECT_EQ(mj().shownMove, 1);
  EXPECT_NEAR(mj().shownFraction, 0.2, 1e-9);
  mj().shownFraction = 0.6;
  advanceLiveStock(app);
  EXPECT_EQ(mj().shownMove, 1);
  EXPECT_NEAR(mj().shownFraction, 0.6, 1e-9);
}

TEST_F(MachineViewFollow, HistoryRestartsAfterEightSamples) {
  for (int i = 1; i <= 8; ++i) report(i, 0);
  EXPECT_EQ(mj().history.size(), 8u);
  report(9, 0);
  ASSERT_EQ(mj().history.size(), 1u);
  EXPECT_NEAR(mj().history[0].distance, 9, 1e-9);
  // The same report again replaces its sample's distance.
  app.machineStatus.report.wpos[0] = 9.5;
  advanceLiveStock(app);
  ASSERT_EQ(mj().history.size(), 1u);
  EXPECT_NEAR(mj().history[0].distance, 9.5, 1e-9);
}

TEST_F(MachineViewFollow, DoneJumpsToTheEnd) {
  report(5, 0);
  app.machineStatus.jobState = jsDone;
  report(29, 1);
  EXPECT_EQ(mj().machineMove, 2);
  EXPECT_EQ(mj().machineFraction, 1);
  EXPECT_TRUE(mj().history.empty());
  EXPECT_EQ(mj().shownMove, 2);
  EXPECT_EQ(mj().shownFraction, 1);
  EXPECT_NEAR(mj().simToolPos.y, 1, 1e-9);  // at the report
}

TEST_F(MachineViewFollow, AnotherJobIsNotFollowed) {
  app.machineStatus.jobId = 5;
  report(15, 0);
  EXPECT_FALSE(mj().tracking);
  EXPECT_EQ(mj().machineMove, 0);
  app.machineStatus.jobId = 4;
  app.machineStatus.jobState = jsIdle;
  report(15, 0);
  EXPECT_FALSE(mj().tracking);
}

TEST_F(MachineViewFollow, SpindleToolReleasedAtItsMove) {
  const Tool loaded = newTool("Loaded", tkBallNose, 4);
  mj().spindleTool = loaded;
  mj().spindleToolUntil = 1;
  report(5, 0);
  EXPECT_EQ(machineTool(app), loaded);
  report(12, 0);
  EXPECT_FALSE(mj().spindleTool);
  EXPECT_EQ(machineTool(app), mj().job->toolpaths[0]->tool);
}

// ---- batches ----

class MachineViewBatches : public machinejobstest::MachineCommandBench {
 protected:
  void SetUp() override {
    MachineCommandBench::SetUp();
    ensureGlContext();
  }
  void TearDown() override {
    MachineViewCache& c = machineViewCacheOf(app);
    for (const LineBatchRef& l : {c.jobLines, c.travelBox})
      if (l && l->mesh) gpuDestroyMesh(l->mesh);
    for (const MeshBatchRef& m : {c.bed, c.plate, c.cutter})
      if (m) deleteGpuGeometry(*m);
    MachineCommandBench::TearDown();
  }
  // Every vertex of a mesh lies in the box, and some vertex reaches each of its faces.
  static void expectMeshBox(const MeshBatch& m, Vec3 lo, Vec3 hi, const std::string& what) {
    ASSERT_FALSE(m.vertices.empty()) << what;
    Vec3 a{1e9, 1e9, 1e9}, b{-1e9, -1e9, -1e9};
    for (const MeshVertex& v : m.vertices) {
      a = {std::min(a.x, double(v.x)), std::min(a.y, double(v.y)), std::min(a.z, double(v.z))};
      b = {std::max(b.x, double(v.x)), std::max(b.y, double(v.y)), std::max(b.z, double(v.z))};
    }
    EXPECT_NEAR(a.x, lo.x, 1e-4) << what;
    EXPECT_NEAR(a.y, lo.y, 1e-4) << what;
    EXPECT_NEAR(a.z, lo.z, 1e-4) << what;
    EXPECT_NEAR(b.x, hi.x, 1e-4) << what;
    EXPECT_NEAR(b.y, hi.y, 1e-4) << what;
    EXPECT_NEAR(b.z, hi.z, 1e-4) << what;
  }
  // The tool shown at a work position, as the smoothed positions have it.
  void toolAt(double x, double y, double z) {
    at(x, y, z);
    app.machineStatus.report.hasWPos = true;
    PositionSamples& ps = machineJobsOf(app).positionSamples;
    ps.count = 1;
    ps.samples[0].work = {x, y, z};
    ps.samples[0].machine = {x - 400, y - 300, z - 60};
  }
};

TEST_F(MachineViewBatches, JobLinesInRapidAndToolpathColours) {
  auto job = std::make_shared<JobProgram>();
  Toolpath tp = newToolpath("Slot", "Profile", newTool("A", tkEndMill, 6));
  tp->color = {0.5f, 0.25f, 1.0f};
  tp->homeX = 1;
  tp->homeY = 2;
  tp->homeZ = 20;
  rapidMove(*tp, 10, 10, 5);
  feedMove(*tp, 30, 10, -2, 1000);
  job->toolpaths.push_back(tp);
  job->path = "a.nc";
  machineJobsOf(app).job = job;
  LineBatchRef lines = jobLinesBatch(app);
  ASSERT_EQ(lines->vertices.size(), 4u);
  const LineVertex& a = lines->vertices[0];
  EXPECT_EQ((Vec3{a.x, a.y, a.z}), (Vec3{1, 2, 20}));
  EXPECT_EQ(a.color, (Rgba8{230, 60, 60, 120}));
  const LineVertex& c = lines->vertices[3];
  EXPECT_EQ((Vec3{c.x, c.y, c.z}), (Vec3{30, 10, -2}));
  EXPECT_EQ(c.color, (Rgba8{127, 63, 255, 255}));
  // An unchanged key hands back the same batch without building it again.
  lines->dirty = false;
  lines->vertices.pop_back();
  EXPECT_EQ(jobLinesBatch(app), lines);
  EXPECT_EQ(lines->vertices.size(), 3u);
  // Another job path: built again.
  auto other = std::make_shared<JobProgram>(*job);
  other->path = "b.nc";
  machineJobsOf(app).job = other;
  EXPECT_EQ(jobLinesBatch(app)->vertices.size(), 4u);
}

TEST_F(MachineViewBatches, TravelBoxEdgesInWorkCoordinates) {
  LineBatchRef box = travelBoxLines(app);
  ASSERT_TRUE(box);
  ASSERT_EQ(box->vertices.size(), 24u);
  // Travel 800 x 760 x 100 below machine 0, the work zero at machine (-400, -300, -60).
  const double xs[2] = {-400, 400}, ys[2] = {-460, 300}, zs[2] = {-40, 60};
  std::set<std::string> edges;
  int perAxis[3] = {0, 0, 0};
  for (size_t i = 0; i < 24; i += 2) {
    const LineVertex& p = box->vertices[i];
    const LineVertex& q = box->vertices[i + 1];
    for (const LineVertex* v : {&p, &q}) {
      EXPECT_TRUE(v->x == xs[0] || v->x == xs[1]);
      EXPECT_TRUE(v->y == ys[0] || v->y == ys[1]);
      EXPECT_TRUE(v->z == zs[0] || v->z == zs[1]);
      EXPECT_EQ(v->color, (Rgba8{90, 140, 220, 160}));
    }
    const int changed = (p.x != q.x) + (p.y != q.y) + (p.z != q.z);
    ASSERT_EQ(changed, 1);
    ++perAxis[p.x != q.x ? 0 : p.y != q.y ? 1 : 2];
    const Vec3 lo{std::min(p.x, q.x), std::min(p.y, q.y), std::min(p.z, q.z)};
    edges.insert(formatVec3(lo) + (p.x != q.x ? "x" : p.y != q.y ? "y" : "z"));
  }
  EXPECT_EQ(edges.size(), 12u);
  EXPECT_EQ(perAxis[0], 4);
  EXPECT_EQ(perAxis[1], 4);
  EXPECT_EQ(perAxis[2], 4);
  // No travel known: no box.
  app.settingsCopy.values.erase(130);
  app.settingsCopy.values.erase(131);
  app.settingsCopy.values.erase(132);
  EXPECT_FALSE(travelBoxLines(app));
  EXPECT_FALSE(bedSlabMesh(app));
}

TEST_F(MachineViewBatches, BedSlabUnderTheStock) {
  Job job = app.document->job;
  job.thickness = 18;
  job.zZero = zzMaterialSurface;
  setJob(*app.document, job);
  MeshBatchRef bed = bedSlabMesh(app);
  ASSERT_TRUE(bed);
  expectMeshBox(*bed, {-400, -460, -18.05 - 18}, {400, 300, -18.05}, "bed");
  for (const MeshVertex& v : bed->vertices) EXPECT_EQ(v.color, (Rgba8{190, 160, 112, 255}));
}

TEST_F(MachineViewBatches, TouchPlateInItsThreeModes) {
  Job job = app.document->job;
  job.width = 300;
  job.height = 200;
  job.thickness = 18;
  job.origin = orBottomLeft;
  setJob(*app.document, job);
  MachineProfile& p = app.machines[0];
  machinejobstest::setTouchPlate(p, 100);
  ProbeRun& pr = machineJobsOf(app).probe;
  pr.toolEstimate = {50, 60, 30};
  const double t = std::max(currentProbeSetup(app).probePlateZ, 0.5);
  // On the stock under the tool.
  expectMeshBox(*probePlateMesh(app), {50 - 27.5, 60 - 27.5, 0}, {50 + 27.5, 60 + 27.5, t}, "on the stock");
  // Laid beside on the bed, lips up along its low edges.
  pr.plateBeside = true;
  pr.zOnBed = true;
  expectMeshBox(*probePlateMesh(app), {50 - 27.5, 60 - 27.5, -18}, {50 + 27.5, 60 + 27.5, -18 + t + 15}, "beside");
  // Hooked over the front-left corner: from the lips outside to w inside, lips hanging 15 mm.
  pr.plateBeside = false;
  pr.zOnBed = false;
  pr.xyRoutine = true;
  const ProbeCornerFrame c = probeCornerPoint(app);
  const double w = 55 - 10;
  const double ax = c.x - 10 * c.dirX, bx = c.x + w * c.dirX, ay = c.y - 10 * c.dirY, by = c.y + w * c.dirY;
  expectMeshBox(*probePlateMesh(app), {std::min(ax, bx), std::min(ay, by), -15}, {std::max(ax, bx), std::max(ay, by), t},
                "hooked over the corner");
  for (const MeshVertex& v : probePlateMesh(app)->vertices) EXPECT_EQ(v.color, (Rgba8{172, 175, 181, 255}));
}

TEST_F(MachineViewBatches, CutterTintedPastTheTravel) {
  // Machine x runs from -800 to 0: work x 400 is its edge.
  const Tool tool = newTool("Flat", tkEndMill, 6);
  tool->numFlutes = 2;
  tool->fluteLength = 12;
  toolAt(400.04, 0, 20);
  EXPECT_FALSE(machineToolOutsideTravel(app));
  MeshBatchRef plain = cutterMesh(app, tool, false);
  ASSERT_FALSE(plain->vertices.empty());
  const std::vector<MeshVertex> own = plain->vertices;
  bool striped = false;
  for (const MeshVertex& v : own) striped |= v.color != own.front().color;
  EXPECT_TRUE(striped);  // the flutes show as shades
  toolAt(400.06, 0, 20);
  EXPECT_TRUE(machineToolOutsideTravel(app));
  MeshBatchRef tinted = cutterMesh(app, tool, true);
  ASSERT_EQ(tinted->vertices.size(), own.size());
  for (size_t i = 0; i < own.size(); ++i) {
    const Rgba8 c = own[i].color;
    const int sum = c[0] + c[1] + c[2];
    EXPECT_EQ(tinted->vertices[i].color, (Rgba8{uint8_t(150 + sum / 3 * 2 / 5), uint8_t(sum / 18), uint8_t(sum / 18), 255}));
  }
  EXPECT_TRUE(tinted->dirty);
  EXPECT_EQ(cutterMesh(app, nullptr, false)->vertices.size(), 0u);
}

TEST_F(MachineViewBatches, SpinAtMostThirtyPercentOfAFlutePitch) {
  app.ui = std::make_shared<UiContext>();
  app.settings.spinTools = true;
  const Tool tool = newTool("Flat", tkEndMill, 6);
  tool->numFlutes = 4;
  const double turn = 2 * std::numbers::pi;
  app.ui->time = 1;
  double angle = spinAngle(app, tool, true, 1);
  app.ui->time = 1.08;  // 1.5 turns a second would pass the limit
  double next = spinAngle(app, tool, true, 1);
  EXPECT_NEAR(next - angle, 0.3 * turn / 4, 1e-12);
  app.ui->time = 1.09;  // a short frame turns by the rate
  angle = next;
  next = spinAngle(app, tool, true, -1);
  EXPECT_NEAR(next - angle, -0.01 * 1.5 * turn, 1e-12);
  // A laser and a stopped spindle do not turn.
  app.ui->time = 2;
  EXPECT_EQ(spinAngle(app, tool, false, 1), next);
  const Tool laser = newTool("Beam", tkLaser, 0.2);
  app.ui->time = 2.05;
  EXPECT_EQ(spinAngle(app, laser, true, 1), next);
}

TEST_F(MachineViewBatches, LaserHeadAboveItsFocus) {
  const Tool laser = newTool("Beam", tkLaser, 0.2);
  EXPECT_EQ(laserHeadLift(*laser), 25);
  MeshBatch m;
  buildCutterSolid(*laser, m);
  expectMeshBox(m, {-12, -12, 25}, {12, 12, 85}, "laser head");
  std::set<std::array<uint8_t, 4>> colours;
  for (const MeshVertex& v : m.vertices) colours.insert(v.color);
  EXPECT_EQ(colours, (std::set<std::array<uint8_t, 4>>{{150, 154, 162, 255}, {45, 47, 52, 255}}));
  laser->focalLength = 30;
  EXPECT_EQ(laserHeadLift(*laser), 0);
}

}  // namespace
}  // namespace mirsel
