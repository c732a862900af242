// The undercut profile of cutters and the swept-volume mesh: the built-in thread mill's teeth, the
// section's simplification and normals, the pieces of a toolpath, the rings at corners, a closed and
// consistently oriented capsule (admesh, and an edge count over merged positions), and the progress.
#include "toolpaths/sweptmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <sstream>
#include <tuple>

#include "support/testsupport.h"
#include "tools/builtin.h"
#include "tools/cutter.h"
#include "tools/formtool.h"

namespace mirsel {
namespace {

using testsupport::runTool;

Tool m6ThreadMill() {
  for (const Tool& t : threadMillLibrary()) {
    if (t->name == "Thread Mill M6 x 1.0") return t;
  }
  return nullptr;
}

Toolpath withMoves(const Tool& tool, std::vector<Move> moves) {
  Toolpath tp = newToolpath("t", "x", tool);
  tp->homeX = tp->homeY = 0;
  tp->homeZ = 20;
  tp->moves = std::move(moves);
  return tp;
}

Move mvSweptmesh(MoveKind k, double x, double y, double z, double cx = 0, double cy = 0) {
  Move m = newMove(k, x, y, z);
  m.cx = cx;
  m.cy = cy;
  return m;
}

TEST(UndercutProfile, BuiltInThreadMill) {
  const Tool tool = m6ThreadMill();
  ASSERT_TRUE(tool);
  const UndercutProfile p = undercutProfile(tool);
  ASSERT_EQ(p.outer.size(), 512u);
  ASSERT_EQ(p.inner.size(), 512u);
  EXPECT_NEAR(p.height, profileHeight(*tool), 1e-12);
  // At the crest of a tooth the outline reaches the cutter's radius; what stands solid from there to
  // the top is the core at the teeth's root.
  const double root = threadMillProfile(*tool).front().x;
  const double crest = toolRadius(*tool);
  ASSERT_LT(root, crest - 0.3);
  int crests = 0;
  for (int i = 0; i < 512; ++i) {
    if (p.outer[i] < crest - 0.02 || p.outer[i] - p.inner[i] < 0.1) continue;
    ++crests;
    EXPECT_NEAR(p.inner[i], root, 0.03) << i;
  }
  EXPECT_GT(crests, 5);
  EXPECT_NEAR(p.maxUndercut, crest - root, 0.03);

  for (ToolKind k : {ToolKind::endMill, ToolKind::ballNose, ToolKind::vBit}) {
    Tool t = newTool("plain", k, 6);
    t->includedAngle = 90;
    const UndercutProfile none = undercutProfile(t);
    EXPECT_TRUE(none.outer.empty()) << int(k);
    EXPECT_EQ(none.maxUndercut, 0) << int(k);
    EXPECT_TRUE(undercutSection(none).vertices.empty());
  }
  EXPECT_TRUE(undercutProfile(nullptr).outer.empty());
}

// A profile with z = i (height 511) and the outline r(i) over the samples from..to, nothing elsewhere.
UndercutProfile craft(int from, int to, double (*r)(int)) {
  UndercutProfile p;
  p.height = 511;
  p.outer.assign(512, 0);
  p.inner.assign(512, 0);
  for (int i = from; i <= to; ++i) {
    p.outer[i] = r(i);
    p.maxUndercut = std::max(p.maxUndercut, p.outer[i]);
  }
  return p;
}

TEST(UndercutSection, OneSampleIsWidened) {
  const UndercutSection up = undercutSection(craft(100, 100, [](int) { return 2.0; }));
  EXPECT_EQ(up.zLow, 100);
  EXPECT_EQ(up.zHigh, 101);
  const UndercutSection down = undercutSection(craft(511, 511, [](int) { return 2.0; }));
  EXPECT_EQ(down.zLow, 510);
  EXPECT_EQ(down.zHigh, 511);
}

TEST(UndercutSection, StraightEdgeAndNormals) {
  const UndercutSection s = undercutSection(craft(100, 200, [](int i) { return 2 + (i - 100) * 0.01; }));
  // Axis to the edge, the edge as one segment, back to the axis.
  ASSERT_EQ(s.lines.size(), 3u);
  ASSERT_EQ(s.vertices.size(), 6u);
  EXPECT_EQ(s.maxRadius, 3);
  EXPECT_EQ(s.vertices[0].nz, -1);  // the bottom faces down
  EXPECT_EQ(s.vertices[5].nz, 1);   // the top faces up
  const double l = std::hypot(1.0, 0.01);
  EXPECT_NEAR(s.vertices[2].nr, 1 / l, 1e-12);
  EXPECT_NEAR(s.vertices[2].nz, -0.01 / l, 1e-12);
  // Corners where the edge meets the bottom and the top keep separate normals.
  EXPECT_NE(s.vertices[1].nr, s.vertices[2].nr);
  EXPECT_NE(s.vertices[3].nz, s.vertices[4].nz);
}

template <int Degrees>
double bent(int i) {
  return i <= 200 ? 2.0 : 2.0 + std::tan(Degrees * std::numbers::pi / 180) * (i - 200);
}

TEST(UndercutSection, NormalsSmoothedBelowThirtyDegrees) {
  const UndercutSection s20 = undercutSection(craft(100, 300, bent<20>));
  ASSERT_EQ(s20.lines.size(), 4u);
  // The joint of the two edge segments: end of segment 1 (vertex 3), start of segment 2 (vertex 4).
  EXPECT_EQ(s20.vertices[3].nr, s20.vertices[4].nr);
  EXPECT_EQ(s20.vertices[3].nz, s20.vertices[4].nz);
  const double half = 10 * std::numbers::pi / 180;
  EXPECT_NEAR(s20.vertices[3].nr, std::cos(half), 1e-9);
  EXPECT_NEAR(s20.vertices[3].nz, -std::sin(half), 1e-9);
  const UndercutSection s40 = undercutSection(craft(100, 300, bent<40>));
  ASSERT_EQ(s40.lines.size(), 4u);
  EXPECT_EQ(s40.vertices[3].nr, 1);
  EXPECT_EQ(s40.vertices[3].nz, 0);
  EXPECT_NEAR(s40.vertices[4].nr, std::cos(40 * std::numbers::pi / 180), 1e-9);
}

TEST(UndercutSection, SimplifyProfile) {
  EXPECT_EQ(simplifyProfile({{0, 0}, {1, 1}}, 0.1).size(), 2u);
  const auto s = simplifyProfile({{0, 0}, {1, 0.05}, {2, 0}, {3, 1}, {4, 2}}, 0.1);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].x, 2);
}

TEST(SweptMesh, PiecesOfMoves) {
  const Tool tool = m6ThreadMill();
  // Two rapids, then a quarter turn about the origin.
  const Toolpath tp = withMoves(tool, {mvSweptmesh(MoveKind::rapid, 10, 0, 5), mvSweptmesh(MoveKind::rapid, 10, 0, -3), mvSweptmesh(MoveKind::arcCcw, 0, 10, -3, 0, 0),
                                       mvSweptmesh(MoveKind::plunge, 0, 10, -5),
                                       mvSweptmesh(MoveKind::arcCcw, 10 * std::cos(std::numbers::pi / 2 + 1e-3),
                                          10 * std::sin(std::numbers::pi / 2 + 1e-3), -5, 0, 0)});
  const auto segs = feedSegments(*tp);
  ASSERT_EQ(segs.size(), 18u);  // 16 for the quarter turn, none for the plunge, 2 for the short arc
  for (int k = 0; k < 16; ++k) EXPECT_EQ(segs[k].moveIndex, 2);
  EXPECT_EQ(segs[16].moveIndex, 4);
  EXPECT_NEAR(segs[15].p1.y, 10, 1e-12);
  const SweptMesh mesh = buildSweptMesh(undercutProfile(tool), segs, 5);
  ASSERT_EQ(mesh.moveToSegment.size(), 5u);
  EXPECT_EQ(mesh.moveToSegment[0], 0);
  EXPECT_EQ(mesh.moveToSegment[1], 0);
  EXPECT_EQ(mesh.moveToSegment[2], 16);
  EXPECT_EQ(mesh.moveToSegment[3], 16);
  EXPECT_EQ(mesh.moveToSegment[4], 18);

  // No undercut, no pieces; pieces above the stock are left out, an infinite stock top keeps all.
  EXPECT_TRUE(feedSegments(*withMoves(newTool("e", ToolKind::endMill, 6), tp->moves)).empty());
  EXPECT_EQ(undercutSegments(*tp, std::numeric_limits<double>::infinity()).size(), 18u);
  const double start = undercutHeight(*tool);
  EXPECT_EQ(undercutSegments(*tp, -3 + start + 0.0005).size(), 2u);  // only the short arc at -5
  EXPECT_TRUE(undercutSegments(*tp, -20).empty());
}

SweptMesh meshOf(std::vector<Vec3> pts, std::vector<std::pair<Vec3, Vec3>> extra = {}) {
  std::vector<SweepSegment> segs;
  for (size_t i = 0; i + 1 < pts.size(); ++i) segs.push_back({pts[i], pts[i + 1], static_cast<int32_t>(i)});
  for (auto [a, b] : extra) segs.push_back({a, b, static_cast<int32_t>(segs.size())});
  return buildSweptMesh(undercutProfile(m6ThreadMill()), segs, static_cast<int32_t>(segs.size()));
}

Vec3 turned(double deg, double len) {
  const double a = deg * std::numbers::pi / 180;
  return {100 + len * std::cos(a), len * std::sin(a), 0};
}

TEST(SweptMesh, RingsAtCorners) {
  const SweptMesh one = meshOf({{0, 0, 0}, {100, 0, 0}});
  const size_t ring = one.section.vertices.size();
  ASSERT_GT(ring, 6u);
  const size_t tool = 13 * ring;
  auto rings = [&](const SweptMesh& m) { return static_cast<double>(m.vertices.size() - tool) / ring; };
  EXPECT_EQ(rings(one), 26);
  EXPECT_EQ(rings(meshOf({{0, 0, 0}, {50, 0, 0}, {100, 0, 0}})), 28);
  const SweptMesh ten = meshOf({{0, 0, 0}, {100, 0, 0}, turned(10, 100)});
  EXPECT_EQ(rings(ten), 28);
  // The mitre rings are stretched by 1 / cos(5 degrees).
  const SectionVertex& outer = one.section.vertices[2];
  const SweptVertex& v = ten.vertices[13 * ring + 2];
  EXPECT_NEAR(std::hypot(v.x - 100, v.y), outer.r / std::cos(5 * std::numbers::pi / 180), 1e-4);
  EXPECT_EQ(v.tag, 0);
  EXPECT_EQ(rings(meshOf({{0, 0, 0}, {100, 0, 0}, turned(45, 100)})), 31);  // fan of three steps, inner mitre
  const double shortLen = 2 * std::tan(22.5 * std::numbers::pi / 180) * one.maxRadius * 0.9;
  const SweptMesh tight = meshOf({{100 - shortLen, 0, 0}, {100, 0, 0}, turned(45, shortLen)});
  EXPECT_EQ(rings(tight), 32 + 4);  // two inner rings and two caps of two rings' worth each
  // A gap splits the run: both pieces get their own half-turns.
  const SweptMesh split = meshOf({{0, 0, 0}, {50, 0, 0}}, {{{50.00001, 0, 0}, {100, 0, 0}}});
  EXPECT_EQ(rings(split), 52);
  EXPECT_TRUE(split.runEnds[0]);
  EXPECT_TRUE(split.runEnds[1]);
  EXPECT_EQ(meshOf({{0, 0, 0}, {50, 0, 0}, {100, 0, 0}}).runEnds[0], false);
}

struct Key {
  float x, y, z;
  bool operator<(const Key& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
};

std::string stlOf(const SweptMesh& m, int32_t count) {
  std::string out(80, '\0');
  const uint32_t n = static_cast<uint32_t>(count / 3);
  out.append(reinterpret_cast<const char*>(&n), 4);
  for (int32_t t = 0; t + 2 < count; t += 3) {
    const float normal[3] = {0, 0, 0};
    out.append(reinterpret_cast<const char*>(normal), 12);
    for (int k = 0; k < 3; ++k) out.append(reinterpret_cast<const char*>(&m.vertices[m.indices[t + k]].x), 12);
    out.append(2, '\0');
  }
  return out;
}

// Every undirected edge (over merged positions) used twice, every directed edge once.
std::pair<bool, bool> edgeCheck(const SweptMesh& m, int32_t count) {
  std::map<Key, int> ids;
  auto id = [&](int32_t v) {
    const SweptVertex& s = m.vertices[v];
    return ids.emplace(Key{s.x, s.y, s.z}, static_cast<int>(ids.size())).first->second;
  };
  std::map<std::pair<int, int>, int> directed;
  for (int32_t t = 0; t + 2 < count; t += 3) {
    const int a = id(m.indices[t]), b = id(m.indices[t + 1]), c = id(m.indices[t + 2]);
    ++directed[{a, b}];
    ++directed[{b, c}];
    ++directed[{c, a}];
  }
  bool closed = true, oriented = true;
  for (const auto& [e, n] : directed) {
    const auto back = directed.find({e.second, e.first});
    const int other = back == directed.end() ? 0 : back->second;
    closed = closed && n + other == 2;
    oriented = oriented && n == 1 && other == 1;
  }
  return {closed, oriented};
}

std::map<std::string, double> admeshReport(const std::string& stl) {
  const char* dir = std::getenv("MIRSEL_TEST_TMP");
  static int serial = 0;
  const std::string path =
      std::string(dir ? dir : "/tmp") + "/swept-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".stl";
  testsupport::writeFile(path, stl);
  std::string out;
  const int rc = testsupport::runTool({"/usr/bin/admesh", path}, out);
  std::remove(path.c_str());
  EXPECT_EQ(rc, 0) << out;
  std::map<std::string, double> report;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    report[name] = std::atof(line.c_str() + colon + 1);
    const size_t volume = line.find("Volume");
    if (volume != std::string::npos) report["Volume"] = std::atof(line.c_str() + line.find(':', volume) + 1);
  }
  return report;
}

TEST(SweptMesh, StraightPieceIsAClosedOrientedCapsule) {
  const SweptMesh m = meshOf({{0, 0, -4}, {30, 12, -4}});
  ASSERT_GT(m.toolFirstIndex, 0);
  ASSERT_EQ(m.toolFirstIndex % 3, 0);
  EXPECT_GT(m.toolIndexCount, 0);
  EXPECT_EQ(m.toolFirstIndex + m.toolIndexCount, static_cast<int32_t>(m.indices.size()));
  const auto [closed, oriented] = edgeCheck(m, m.toolFirstIndex);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(oriented);
  auto report = admeshReport(stlOf(m, m.toolFirstIndex));
  EXPECT_EQ(report["Number of parts"], 1);
  EXPECT_EQ(report["Total disconnected facets"], 0);
  EXPECT_EQ(report["Edges fixed"], 0);
  EXPECT_EQ(report["Backwards edges"], 0);
  EXPECT_EQ(report["Facets reversed"], 0);
  EXPECT_EQ(report["Degenerate facets"], 0);
  EXPECT_GT(report["Volume"], 0);

  // The referee notices a hole and a flipped triangle.
  SweptMesh holed = m;
  holed.indices.erase(holed.indices.begin(), holed.indices.begin() + 3);
  EXPECT_FALSE(edgeCheck(holed, holed.toolFirstIndex - 3).first);
  report = admeshReport(stlOf(holed, holed.toolFirstIndex - 3));
  EXPECT_GT(report["Total disconnected facets"], 0);
  SweptMesh flipped = m;
  std::swap(flipped.indices[1], flipped.indices[2]);
  EXPECT_FALSE(edgeCheck(flipped, flipped.toolFirstIndex).second);
  report = admeshReport(stlOf(flipped, flipped.toolFirstIndex));
  EXPECT_GT(report["Backwards edges"] + report["Facets reversed"], 0);
}

TEST(SweptMesh, ClosedAtMitresAndFans) {
  for (double deg : {10.0, -10.0, 45.0, -45.0}) {
    const SweptMesh m = meshOf({{0, 0, 0}, {100, 0, 0}, turned(deg, 100)});
    const auto [closed, oriented] = edgeCheck(m, m.toolFirstIndex);
    EXPECT_TRUE(closed) << deg;
    EXPECT_TRUE(oriented) << deg;
  }
}

TEST(SweptMesh, Progress) {
  const SweptMesh m = meshOf({{0, 0, 0}, {50, 0, 0}, {100, 0, 0}});
  EXPECT_EQ(sweptMeshProgress(m, 0, false, {}).indexCount, 0);
  EXPECT_EQ(sweptMeshProgress(m, 0, false, {}).activeSegment, 1e12);
  // After the last move of the run, without partial: the run's end half-turn is in.
  SweptProgress done = sweptMeshProgress(m, 2, false, {});
  EXPECT_EQ(done.indexCount, m.endIndexCounts[1]);
  EXPECT_EQ(done.activeSegment, 1e12);
  EXPECT_FALSE(done.partial);
  // Finished in the middle of the run.
  SweptProgress mid = sweptMeshProgress(m, 1, false, {});
  EXPECT_EQ(mid.indexCount, m.sideIndexCounts[0]);
  EXPECT_EQ(mid.activeSegment, 0);
  EXPECT_NEAR(mid.point.x, 50, 1e-12);
  EXPECT_TRUE(mid.partial);
  // Inside the second move.
  SweptProgress in = sweptMeshProgress(m, 2, true, {70, 0.5, 0});
  EXPECT_EQ(in.indexCount, m.sideIndexCounts[1]);
  EXPECT_EQ(in.activeSegment, 1);
  EXPECT_NEAR(in.point.x, 70, 1e-12);
  EXPECT_NEAR(in.point.y, 0, 1e-12);
  EXPECT_EQ(in.leftNormal.y, 1);
  EXPECT_EQ(in.dir.x, 1);
  // More moves done than there are: as many as there are.
  EXPECT_EQ(sweptMeshProgress(m, 99, false, {}).indexCount, m.endIndexCounts[1]);

  // A mesh without undercut keeps nothing but zeros for its moves.
  const SweptMesh none = buildSweptMesh(UndercutProfile{}, {{{0, 0, 0}, {1, 0, 0}, 0}}, 3);
  EXPECT_TRUE(none.vertices.empty());
  EXPECT_EQ(none.moveToSegment, std::vector<int32_t>(3, 0));
  EXPECT_EQ(sweptMeshProgress(none, 2, false, {}).indexCount, 0);
}

}  // namespace
}  // namespace mirsel
