// The cutter solid: its steel shades, and its mesh checked closed by a numpy oracle over a table of
// cutters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gpu/gpu_recording.h"
#include "views/cuttermesh.h"
#include "support/testsupport.h"
#include "tools/cutter.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

std::string cutterMeshText(const MeshBatch& m) {
  std::string out;
  for (const MeshVertex& v : m.vertices)
    out += "v " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + "\n";
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
    out += "t " + std::to_string(m.indices[i]) + " " + std::to_string(m.indices[i + 1]) + " " +
           std::to_string(m.indices[i + 2]) + "\n";
  return out;
}

// The ring bound: 24 rings per cutting height of section length, plus one per point and the five of
// the neck and shank.
double cutterRingBound(const ToolData& t) {
  std::vector<Vec2> s = t.profile;
  double h = 0, length = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    h = std::max(h, s[i].y);
    if (i > 0) length += dist(s[i - 1], s[i]);
  }
  if (!s.empty()) length += std::hypot(s[0].x, s[0].y);  // the cap to the axis, when one is added
  return 24 * length / std::max(h, 1.0) + double(s.size()) + 1 + 5;
}

struct CutterCase {
  std::string name;
  std::vector<Vec2> profile;
  double diameter, fluteLength;
  int32_t flutes;
  double neck, shank;
};

TEST(CutterMesh, EveryCutterIsAClosedSolid) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  const std::vector<CutterCase> cases = {
      {"plain", {}, 6, 20, 2, 5, 6},
      {"offAxis", {{3, 0}, {5, 2}, {5, 8}, {2, 9}}, 10, 9, 3, 4, 6},
      {"flat", {{0, 0}, {5, 0}}, 10, 0, 2, 3, 4},
      {"noFlutes", {{0, 0}, {4, 0}, {4, 6}, {2, 6}}, 8, 6, 0, 10, 6},
      {"nineFlutes", {{0, 0}, {4, 0}, {4, 6}, {2, 6}}, 8, 6, 9, 10, 6},
      {"noNeck", {{0, 0}, {4, 0}, {4, 6}, {2, 6}}, 8, 6, 2, 0, 3},
      {"noShank", {{0, 0}, {4, 0}, {4, 6}, {2, 6}}, 8, 6, 2, 5, 0},
      {"tallCove", {{0, 0}, {8, 0}, {5, 5}, {8, 10}, {3, 10}}, 16, 10, 4, 12, 8},
      {"tinyPoint", {{0, 0}}, 0.1, 0, 1, 0, 0},
  };
  std::string question;
  std::vector<std::pair<std::string, std::string>> meshes;
  for (const CutterCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Tool t = newTool(c.name, ToolKind::formTool, c.diameter);
    t->profile = c.profile;
    t->fluteLength = c.fluteLength;
    t->numFlutes = c.flutes;
    t->neckLength = c.neck;
    t->shankDiameter = c.shank;
    const MeshBatchRef mesh = buildCutterMesh(*t, nullptr);
    ASSERT_FALSE(mesh->indices.empty());
    const std::map<std::string, double> got = testsupport::askOracle(testsupport::dataPath("cutter_solid.py"),
                                                                     "closed", cutterMeshText(*mesh), "cutter_solid");
    EXPECT_EQ(got.at("oddEdges"), 0);
    EXPECT_EQ(got.at("euler"), 2);
    if (c.profile.size() >= 2) {
      EXPECT_LE(double(cutterRings(*t).size()), cutterRingBound(*t));
    }
  }
}

TEST(CutterMesh, RingsOfTheSectionNeckAndShank) {
  const Tool t = newTool("plain", ToolKind::endMill, 6);
  t->fluteLength = 20;
  t->neckLength = -2;
  // No section: a plain cutter of radius 3 up to max(4r, flute length) = 20.
  std::vector<CutterRing> rings = cutterRings(*t);
  ASSERT_GE(rings.size(), 7u);
  EXPECT_EQ(rings[0].radius, 0);
  EXPECT_TRUE(rings[0].fluted);
  const size_t n = rings.size();
  // The neck below 0 adds a band of no height; the shank continues at the top radius, 0.6 x 20 long
  // (more than 3 x 3).
  const std::vector<CutterRing> top = {{3, 20, false}, {3, 20, false}, {3, 20, false}, {3, 32, false}, {0, 32, false}};
  for (size_t i = 0; i < top.size(); ++i) {
    EXPECT_NEAR(rings[n - 5 + i].radius, top[i].radius, 1e-12) << i;
    EXPECT_NEAR(rings[n - 5 + i].height, top[i].height, 1e-12) << i;
    EXPECT_FALSE(rings[n - 5 + i].fluted) << i;
  }
  // A section on the axis gets no cap added; one off it does.
  t->profile = {{0, 0}, {2, 0}, {2, 4}};
  EXPECT_EQ(cutterRings(*t)[0].radius, 0);
  EXPECT_NEAR(cutterRings(*t)[1].radius, 2.0 / 12, 1e-12);
  t->profile = {{3, 0}, {3, 4}};
  EXPECT_EQ(cutterRings(*t)[0].radius, 0);
  // A section of height 0 shades on a basis of 0.1 mm and subdivides on one of a millimetre.
  t->profile = {{0, 0}, {5, 0}};
  EXPECT_NEAR(cutterFluteShading(*t).zScale, 5, 1e-12);
  EXPECT_EQ(cutterRings(*t).size(), 1 + 120 + 5u);
}

TEST(CutterMesh, SteelShadesAndFlutes) {
  struct Shade {
    double t;
    Rgba8 want;
  };
  for (const Shade& s : std::vector<Shade>{{0, {205, 208, 214, 255}},
                                           {0.25, {220, 223, 230, 255}},
                                           {0.5, {82, 83, 85, 255}},
                                           {0.75, {189, 192, 197, 255}}}) {
    EXPECT_EQ(steelShade(s.t), s.want) << s.t;
    EXPECT_EQ(steelShade(s.t + 1), s.want) << s.t;
    EXPECT_EQ(steelShade(s.t - 3), s.want) << s.t;
  }
  const Tool t = newTool("f", ToolKind::formTool, 8);
  t->profile = {{0, 0}, {4, 0}, {4, 10}};
  for (const auto& [flutes, shaded] : std::vector<std::pair<int32_t, double>>{{0, 1}, {1, 1}, {4, 4}, {9, 6}}) {
    t->numFlutes = flutes;
    EXPECT_EQ(cutterFluteShading(*t).flutes, shaded) << flutes;
  }
  // One flute: a quarter turn round the axis is a quarter of the phase.
  EXPECT_EQ(fluteShade(0, 12, {0.05, 1}), steelShade(0.25));
  EXPECT_EQ(fluteShade(5, 0, {0.05, 1}), steelShade(0.25));
}

TEST(CutterMesh, RefillsTheGivenBatch) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  const Tool t = newTool("f", ToolKind::formTool, 8);
  t->profile = {{0, 0}, {4, 0}, {4, 10}};
  const MeshBatchRef first = buildCutterMesh(*t, nullptr);
  const size_t count = first->indices.size();
  const MeshBatchRef again = buildCutterMesh(*t, first);
  EXPECT_EQ(again.get(), first.get());
  EXPECT_EQ(again->indices.size(), count);
  EXPECT_TRUE(again->dirty);
  // Bands on the axis make no triangles: 48 quadrilaterals (96 triangles) for each other band.
  EXPECT_EQ(count % (48 * 6), 0u);
}

}  // namespace
}  // namespace mirsel
