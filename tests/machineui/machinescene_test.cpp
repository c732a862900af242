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

#include "support/gpu/gl_context.h"
#include "document/sheets.h"
#include "geometry/vec.h"
#include "machine/link.h"
#include "support/machinejobs/machinecommand_support.h"
#include "machinejobs/machinestate.h"
#include "machineui/machinescene.h"
#include "machinejobs/touchprobe.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"
#include "ui/context.h"

namespace mirsel {
namespace {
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
  Toolpath tp = newToolpath("Slot", "Profile", newTool("A", ToolKind::endMill, 6));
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
  job.zZero = ZZero::materialSurface;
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
  job.origin = Origin::bottomLeft;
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
  const Tool tool = newTool("Flat", ToolKind::endMill, 6);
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
  const Tool tool = newTool("Flat", ToolKind::endMill, 6);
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
  const Tool laser = newTool("Beam", ToolKind::laser, 0.2);
  app.ui->time = 2.05;
  EXPECT_EQ(spinAngle(app, laser, true, 1), next);
}

TEST_F(MachineViewBatches, LaserHeadAboveItsFocus) {
  const Tool laser = newTool("Beam", ToolKind::laser, 0.2);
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
