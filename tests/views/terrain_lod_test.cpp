// The terrain's CPU side on tables: MIRSEL_HF (also read from the environment of a child process),
// the error code, the screen scale and frustum test against numpy, and the level selection with
// block classes written directly.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "gpu/gpu_recording.h"
#include "simulation/heightsurface.h"
#include "support/testsupport.h"
#include "views/camera.h"
#include "views/renderer3d.h"
#include "views/terrain.h"

// Each test runs tables of inputs through the terrain's CPU code and compares the results with
// values written here or computed by a numpy script. Tunings are compared as text, which is also
// what a child process prints for its parent to read back. The scale test collects its questions
// into one string, asks the script once and matches the answers by name. The TerrainLevels tests
// write a surface's classes or levels and the camera, call choose(), and then read the levels,
// instance lists and counts left on the surface.
extern char** environ;

namespace mirsel {
namespace terrain_lod_test {
namespace {

// With %.17g a double keeps its full value, so equal texts mean equal tunings, and a failing row
// shows the fields side by side. Parent and child both use this format, so a field added to
// HfTuning has to be added here to be compared at all.
std::string tuningText(const HfTuning& t) {
  char line[256];
  std::snprintf(line, sizeof line, "frag=%d ease=%d tol=%.17g dist=%.17g off=%.17g eps=%.17g late=%d gap=%.17g blocks=%d wait=%d",
                t.frag, t.ease, t.tol, t.dist, t.off, t.eps, t.late, t.gap, t.blocks, t.wait);
  return line;
}

TEST(HfTuning, ParsesItemsAndKeepsDefaultsForWhatItRefuses) {
  struct Case {
    const char* text;
    HfTuning want;
  };
  // Builds the expected tuning from the defaults plus the named changes, so a row holds whatever
  // the default values are.
  auto with = [](auto change) {
    HfTuning t;
    change(t);
    return t;
  };
  // The rows fix these rules: names are case sensitive, spaces and tabs around a name or value are
  // dropped, and a number must use up its whole text, so 0.5x and an integer written 1e3 are
  // refused. Non-finite and out-of-range numbers are refused too. A refused item keeps its default
  // and does not stop the items after it, and the last of two valid settings wins, so gap=5,gap=7
  // gives 7.
  const Case cases[] = {
      {"", HfTuning{}},
      {"frag=0", with([](HfTuning& t) { t.frag = false; })},
      {"frag=00", HfTuning{}},
      {"frag=", HfTuning{}},
      {"frag=0,frag=1", HfTuning{}},
      {"TOL=1", HfTuning{}},
      {"tol", HfTuning{}},
      {"tol=abc", HfTuning{}},
      {"tol=0.5x", HfTuning{}},
      {"tol=nan", HfTuning{}},
      {"tol=inf,gap=-inf", HfTuning{}},
      {"blocks=1e3", HfTuning{}},
      {"blocks=99999999999", HfTuning{}},
      {"gap=5,gap=7", with([](HfTuning& t) { t.gap = 7; })},
      {"frag=0, tol = 0.5", with([](HfTuning& t) { t.frag = false, t.tol = 0.5; })},
      {"a=b=c,,=,ease=0,late=yes", with([](HfTuning& t) { t.ease = false, t.late = true; })},
      {" wait =\t12 ,blocks=-3,dist=2e-1,off=1,eps=0.01", with([](HfTuning& t) {
         t.wait = 12, t.blocks = -3, t.dist = 0.2, t.off = 1, t.eps = 0.01;
       })},
  };
  for (const Case& c : cases) {
    HfTuning got;
    got.tol = 99;  // parsing starts from the defaults
    parseHfTuning(c.text, got);
    EXPECT_EQ(tuningText(got), tuningText(c.want)) << c.text;
  }
}

// The child's side: prints the tuning a renderer would read from its environment.
TEST(HfTuningChild, PrintsTheTuningOfItsEnvironment) {
  // runTuningChild sets this variable, so the test fails at once when it is started in any other
  // way.
  if (!std::getenv("MIRSEL_HF_CHILD")) GTEST_FAIL() << "runs only as the child of HfTuning.ReadFromTheEnvironment";
  HfTuning t;
  // The odd value shows that reading resets the tuning to its defaults, also when MIRSEL_HF is
  // unset.
  t.tol = 99;
  readHfTuning(t);
  // The marker lets the parent find this line among what gtest prints around it.
  std::cout << "TUNING " << tuningText(t) << std::endl;
}

// Runs this same test program again with the filter set to the child test, and returns the tuning
// text it prints, or a message starting with "child failed". A null value leaves MIRSEL_HF unset,
// which differs from setting it to an empty string.
std::string runTuningChild(const char* value) {
  std::vector<std::string> env;
  // An inherited MIRSEL_HF is left out, or the unset case would see the caller's setting. The
  // equals sign in the prefix keeps names that merely begin alike, such as MIRSEL_HF_CHILD.
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("MIRSEL_HF=", 0) != 0) env.emplace_back(*e);
  env.push_back("MIRSEL_HF_CHILD=1");
  if (value) env.push_back(std::string("MIRSEL_HF=") + value);
  std::vector<char*> envp;
  // The pointers lead into the strings of env, so env must not change from here until the spawn.
  // The null entry marks the end of the list.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string filter = "--gtest_filter=HfTuningChild.PrintsTheTuningOfItsEnvironment";
  char* argv[] = {self.data(), filter.data(), nullptr};
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions run in the child in the order added: standard output becomes the pipe's write
  // end, then the unused read end is closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid;
  // posix_spawn returns the error number itself. On failure pid holds nothing usable, which is why
  // reading and waiting below both depend on rc being 0.
  int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write end before reading; while it stays open, read never
  // reports the end of the output and the loop below would hang.
  close(fds[1]);
  std::string out;
  char buf[4096];
  // Reads to the end before waiting for the child. In the other order a child that filled the pipe
  // would block on writing while the parent blocked on waiting.
  for (ssize_t n; rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  size_t at = out.find("TUNING ");
  if (rc != 0 || at == std::string::npos) return "child failed: " + out;
  // Skips the 7 characters of the marker and stops before the newline.
  return out.substr(at + 7, out.find('\n', at) - at - 7);
}

TEST(HfTuning, ReadFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    const char* text;   // the same text parsed here
  };
  // In the last row nan and 1e3 are refused and the second gap wins, so the child must report the
  // same tuning as gap=7 alone.
  const Case cases[] = {{nullptr, ""}, {"", ""}, {"frag=0, tol = 0.5", "frag=0, tol = 0.5"},
                        {"tol=nan,gap=5,gap=7,blocks=1e3", "gap=7"}};
  for (const Case& c : cases) {
    HfTuning want;
    parseHfTuning(c.text, want);
    EXPECT_EQ(runTuningChild(c.value), tuningText(want)) << (c.value ? c.value : "unset");
  }
}

TEST(ErrorCode, EighthsOfAPowerOfTwoAboveTheUnit) {
  const double inf = std::numeric_limits<double>::infinity();
  // The codes follow 1 + floor(8 log2(e / 1e-5)), capped at 254, with 0 for anything below 1e-5,
  // negative or NaN. For 1e-3 the ratio is 100, log2 is 6.64, times 8 is 53.2, so the code is 54.
  // Doubling the error adds 8: 1e-5 gives 1, 2e-5 gives 9, 4e-5 gives 17.
  const std::pair<double, int> cases[] = {
      {0, 0},        {0.99e-5, 0}, {1e-5, 1},     {1.09e-5, 1},  {2e-5, 9},   {4e-5, 17},
      {1e-3, 54},    {1.0, 133},   {1e300, 254},  {inf, 254},    {-1, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (auto [e, code] : cases) EXPECT_EQ(errorCode(e), code) << e;
}

TEST(TerrainScale, PixelsPerMmAndFrustumAgainstNumpy) {
  struct Cam {
    const char* name;
    OrbitCamera c;
  };
  std::vector<Cam> cams;
  OrbitCamera base;
  base.viewWidth = 800, base.viewHeight = 600, base.aspect = 800.0 / 600;
  base.target = {50, 20, 5};
  cams.push_back({"persp", base});
  OrbitCamera o = base;
  o.ortho = true;
  cams.push_back({"ortho", o});
  OrbitCamera low = base;
  low.pitch = 0.05, low.distance = 40, low.yaw = 1.1;
  cams.push_back({"low", low});
  const Vec3 points[] = {{50, 20, 5}, {0, 0, 0}, {120, -30, 10}, {50, -400, 5}, {50, 400, 0}, {-100, 80, 300}};
  std::string question;
  std::vector<std::pair<std::string, double>> got;
  // Names such as persp.p0 and low.box3 tie each answer to its question, so they must stay unique
  // across cameras and tables.
  for (const Cam& cam : cams) {
    for (size_t i = 0; i < std::size(points); ++i) {
      const OrbitCamera& c = cam.c;
      Vec3 p = points[i];
      std::string name = std::string(cam.name) + ".p" + std::to_string(i);
      char line[512];
      // The order of the fields is a contract with the script that reads them, so a change here
      // needs the same change there.
      std::snprintf(line, sizeof line, "ppm %s %d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n",
                    name.c_str(), c.ortho, c.target.x, c.target.y, c.target.z, c.distance, c.yaw, c.pitch,
                    c.fov, c.viewHeight, p.x, p.y, p.z);
      question += line;
      got.push_back({name, pixelsPerMm(c, p.x, p.y, p.z)});
    }
    // The script is given the finished matrix, so the box rows check the frustum test and not how
    // the camera's matrix is built.
    Mat4 vp = cameraViewProjection(cam.c);
    // Each box is its lower corner followed by its upper corner. Boxes 0 and 2 contain the target
    // (50, 20, 5) that the cameras look at; the others lie beside, above or close to it.
    const double boxes[][6] = {{40, 10, 0, 60, 30, 10},   {400, 0, 0, 500, 10, 1},   {-900, -900, -5, 900, 900, 5},
                               {50, 20, 900, 51, 21, 901}, {0, -2000, 0, 100, -1500, 10}, {45, 15, 4, 46, 16, 6}};
    for (size_t b = 0; b < std::size(boxes); ++b) {
      const double* x = boxes[b];
      std::string name = std::string(cam.name) + ".box" + std::to_string(b);
      question += "box " + name;
      for (float v : vp.m) {
        char num[32];
        std::snprintf(num, sizeof num, " %.9g", double(v));  // enough digits to give the float back
        question += num;
      }
      char tail[256];
      std::snprintf(tail, sizeof tail, " %.17g %.17g %.17g %.17g %.17g %.17g\n", x[0], x[1], x[2], x[3], x[4], x[5]);
      question += tail;
      got.push_back({name, boxInFrustum(vp, x[0], x[1], x[2], x[3], x[4], x[5]) ? 1.0 : 0.0});
    }
  }
  auto want = testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/views/terrain_oracle.py", "scale", question,
                                     "terrain-scale.txt");
  int inside = 0, outside = 0;
  for (auto& [name, value] : got) {
    // Checked before want[name] is read, because indexing a map with a missing name would add a
    // zero and compare against that.
    ASSERT_TRUE(want.count(name)) << name;
    // The tolerance is relative above 1 and absolute below: a wanted 200 allows 2e-7, a wanted
    // 0.01 allows 1e-9.
    EXPECT_NEAR(value, want[name], 1e-9 * std::max(1.0, std::abs(want[name]))) << name;
    if (name.find("box") != std::string::npos) (value == 1 ? inside : outside) += 1;
  }
  // Of the 18 box answers, more than 3 must fall on each side, so a test that gave one constant
  // answer could not pass.
  EXPECT_GT(inside, 3);
  EXPECT_GT(outside, 3);
  // The orthographic scale is the same everywhere, and equals the scale at the target.
  EXPECT_EQ(pixelsPerMm(o, 0, 0, 0), pixelsPerMm(o, 500, -70, 30));
  EXPECT_DOUBLE_EQ(pixelsPerMmAtTarget(o), pixelsPerMm(o, 1, 2, 3));
  // A point behind the eye counts as 1e-6 mm away.
  Vec3 eye = cameraEye(base);
  // Mirrors the target through the eye, giving a point as far behind as the target is in front.
  // The scale is the view height over the height seen at depth d, 2 d tan(fov / 2), with d held at
  // 1e-6 here.
  Vec3 behind = eye + (eye - base.target);
  EXPECT_DOUBLE_EQ(pixelsPerMm(base, behind.x, behind.y, behind.z), 600 / (2e-6 * std::tan(base.fov / 2)));
}

// Level selection on tables: a renderer with no programs and a surface on the recording GPU.
class TerrainLevels : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  // Members are destroyed in reverse order, so the surface and renderer declared below go while
  // the recording GPU is still in place.
  RecordingGpuScope scope{gpu};
  Renderer3D r;
  HeightSurfaceRef s;

  // A camera straight above the surface's centre, close enough that every tile is at level 0.
  void SetUp() override {
    // 257 samples make 256 cells of 1 mm a side. A block has 8 x 8 cells and a tile 16 x 16
    // blocks, so tile (0, 0) covers 0 to 128 mm.
    s = newHeightSurface(257, 257, 0, 0, 1);  // 2 x 2 tiles, 32 x 32 blocks
    r.camera.viewWidth = 800, r.camera.viewHeight = 800, r.camera.aspect = 1;
    r.camera.target = {128, 128, 0};
    setNamedView(r.camera, "top");
    r.camera.distance = 300;
    setViewSize(r, 800, 800);
    for (auto& c : s->blockClass) c = {254, 254, 254, kBlockWhole};  // detail everywhere
    s->pendingBlocks = 0;
    s->fragShaded = true;
  }
  // Blocks are stored row by row. The reference lets a test overwrite a class before choose()
  // reads it.
  std::array<uint8_t, 4>& block(int bx, int by) { return s->blockClass[size_t(by) * s->blocksX + bx]; }
  uint8_t level(int bx, int by) { return s->blockLevel[size_t(by) * s->blocksX + bx]; }
  // Looks through the grid lists, then the fan lists, and puts the name of the list holding the
  // block, such as grid2, in *list. It returns null and leaves *list alone when the block is in
  // none. The pointer leads into blockInstances, so it is good only until the instances are
  // rebuilt.
  const BlockInstance* instanceOf(int bx, int by, std::string* list) {
    auto find = [&](const InstanceRange& range, const std::string& name) -> const BlockInstance* {
      for (int i = range.first; i < range.first + range.count; ++i)
        if (s->blockInstances[i].x == bx && s->blockInstances[i].y == by) {
          *list = name;
          return &s->blockInstances[i];
        }
      return nullptr;
    };
    for (int l = 0; l < kGridLists; ++l)
      if (auto* b = find(s->gridLists[l], "grid" + std::to_string(l))) return b;
    for (int l = 0; l < kFanLists; ++l)
      if (auto* b = find(s->fanLists[l], "fan" + std::to_string(l))) return b;
    return nullptr;
  }
  // Takes the surface's height range and runs the selection as a frame would. Tests that want one
  // level everywhere pass false and the level.
  void choose(bool useDistance = true, int fixed = 0, bool easing = true) {
    ZRange z = surfaceZRange(*s, false, 0, 1, false, 0);
    chooseTerrainLevels(*s, r, z.zmin, z.zmax, useDistance, fixed, easing);
  }
};

TEST_F(TerrainLevels, ByDistanceEveryBlockIsAtFullDetailWhenCellsAreLarge) {
  choose();
  const TerrainFrameCounts& n = s->counts;
  EXPECT_EQ(n.tilesAll, 4);
  EXPECT_EQ(n.tilesVisible, 4);
  EXPECT_EQ(n.blocksDrawn, 32 * 32);
  EXPECT_EQ(s->gridLists[0].count, 32 * 32);
  // A block at step 1 has 9 x 9 = 81 vertices and 2 x 8 x 8 = 128 triangles. Side strips are not
  // part of these counts.
  EXPECT_EQ(n.vertices, 32 * 32 * 81);
  EXPECT_EQ(n.triangles, 32 * 32 * 128);
  EXPECT_EQ(n.finestStep, 1);
  EXPECT_EQ(n.coarsestStep, 1);
  EXPECT_EQ(n.finestLevel, 0);
  // Side strips: one per border block and edge, at the block's level.
  for (int e = 0; e < 4; ++e) EXPECT_EQ(s->sideLists[e * 4].count, 32) << e;
  EXPECT_EQ(s->sideLists[0 * 4].first, s->gridLists[0].count);  // laid after the grid and fan lists
}

TEST_F(TerrainLevels, AFixedLevelDrawsEveryBlockAtItAndFlagsNothing) {
  struct Case {
    int fixed, level, n;
  };
  // The level is clamped to 0..3, so 9 becomes 3 and -4 becomes 0. A block then has n = 8 /
  // 2^level + 1 vertices a side; level 2 gives 3 a side and 8 triangles.
  for (Case c : {Case{9, 3, 2}, Case{2, 2, 3}, Case{-4, 0, 9}}) {
    choose(false, c.fixed);
    for (uint8_t l : s->blockLevel) ASSERT_EQ(l, c.level) << c.fixed;
    EXPECT_EQ(s->gridLists[c.level].count, 32 * 32);
    EXPECT_EQ(s->counts.vertices, 32 * 32 * c.n * c.n);
    EXPECT_EQ(s->counts.triangles, 32 * 32 * 2 * (c.n - 1) * (c.n - 1));
    EXPECT_EQ(s->counts.blocksSimplified, 0);
    EXPECT_EQ(s->counts.finestStep, 1 << c.level);
  }
}

TEST_F(TerrainLevels, TilesOutsideTheViewDrawNothingButGetLevels) {
  r.camera.target = {5000, 5000, 0};
  setViewSize(r, 800, 800);
  choose();
  EXPECT_EQ(s->counts.tilesVisible, 0);
  EXPECT_TRUE(s->blockInstances.empty());
  EXPECT_EQ(s->counts.finestStep, 0);
  EXPECT_EQ(s->counts.finestLevel, 3);
  EXPECT_EQ(s->counts.vertices, 0);
  // Only the tiles near the view are drawn; the others still have levels.
  r.camera.target = {60, 60, 0};
  // From 40 mm the view spans 2 x 40 x tan 20 degrees, about 29 mm, around (60, 60), well within
  // tile (0, 0).
  r.camera.distance = 40;
  setViewSize(r, 800, 800);
  choose();
  EXPECT_EQ(s->counts.tilesVisible, 1);
  // Visibility is decided by tile: all 256 blocks of the tile are drawn, including those outside
  // the view.
  EXPECT_EQ(s->counts.blocksDrawn, 16 * 16);
}

TEST_F(TerrainLevels, DistanceLevelsFollowTheCellsOnScreen) {
  // Straight from above a cell covers c = 800 / (2 d tan 20 degrees) = 1099 / d pixels; a level k
  // is allowed while 2^k c stays within the threshold.
  struct Case {
    double distance;
    bool fragShaded;
    double dist;
    int level;
  };
  // At 3000 a cell covers 0.37 pixels: level 1 gives 0.73 and fits a threshold of 1, level 2 gives
  // 1.47 and does not. The last two rows show that hfTuning.dist counts only while fragShaded is
  // set; otherwise the threshold is 1.
  const Case cases[] = {{300, true, 1.0, 0},   {3000, true, 1.0, 1},  {6000, true, 1.0, 2},
                        {12000, true, 1.0, 3}, {3000, false, 8.0, 1}, {3000, true, 8.0, 3}};
  for (const Case& c : cases) {
    r.camera.distance = c.distance;
    r.hfTuning.dist = c.dist;
    s->fragShaded = c.fragShaded;
    setViewSize(r, 800, 800);
    choose(true, 0, false);
    double p = pixelsPerMm(r.camera, 0, 0, 1);  // a corner is nearest the eye
    SCOPED_TRACE("distance " + std::to_string(c.distance) + " px/mm " + std::to_string(p));
    for (int8_t l : s->tileLevel) EXPECT_EQ(l, c.level);
  }
}

TEST_F(TerrainLevels, APointBehindTheEyeKeepsItsTileAtFullDetail) {
  r.camera.distance = 12000;
  setViewSize(r, 800, 800);
  choose(true, 0, false);
  // Starting from level 3 shows that the zeros below come from the new view and are not left from
  // before.
  EXPECT_EQ(s->tileLevel[0], 3);
  // The eye just above the surface, looking along it: the tile behind it counts as very near.
  r.camera.target = {200, 200, 2};
  r.camera.pitch = 0.01;
  r.camera.yaw = 0;
  r.camera.distance = 60;  // the eye at about (200, 140, 2.6), over tile (1, 1)
  setViewSize(r, 800, 800);
  choose(true, 0, false);
  // Tiles 0 and 1 end at y = 128, behind the eye at y = 140, and tile 3 is the one under it.
  EXPECT_EQ(s->tileLevel[0], 0);
  EXPECT_EQ(s->tileLevel[1], 0);
  EXPECT_EQ(s->tileLevel[3], 0);
}

TEST_F(TerrainLevels, ClassesCoarsenWholeBlocksAndPendingOnesWait) {
  r.camera.distance = 600;
  setViewSize(r, 800, 800);
  double p = pixelsPerMm(r.camera, 128, 128, 0);
  // The pixel tolerance over pixels per mm is the allowed error in mm, here as a code. The first
  // three bytes of an entry are the codes for steps 2, 4 and 8; a step is allowed while its code
  // is at most tolCode.
  int tolCode = errorCode(r.hfTuning.tol / p);
  ASSERT_GT(tolCode, 2);
  struct Case {
    const char* name;
    std::array<uint8_t, 4> entry;
    uint8_t level;
  };
  const Case cases[] = {
      {"flat", {0, 0, 0, kBlockWhole}, 3 + kLevelCoarsened},
      {"8th vertex too coarse", {0, uint8_t(tolCode), uint8_t(tolCode + 1), kBlockWhole}, 2 + kLevelCoarsened},
      {"4th too coarse", {uint8_t(tolCode), uint8_t(tolCode + 1), 200, kBlockWhole}, 1 + kLevelCoarsened},
      {"every step too coarse", {uint8_t(tolCode + 1), 200, 200, kBlockWhole}, 0},
      {"mixed stays", {0, 0, 0, kBlockMixed}, 0},
      {"pending stays", {0, 0, 0, kBlockPending}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    block(10, 10) = c.entry;
    block(20, 10) = c.entry;  // beside level-0 blocks, with a neighbour of its own kind
    block(21, 10) = c.entry;
    choose();
    // Levels 2 and 3 survive beside full detail, but a coarsened level 1 there falls to level 0
    // and keeps its flag.
    EXPECT_EQ(level(21, 10), c.level == 1 + kLevelCoarsened ? kLevelCoarsened : c.level);
    EXPECT_EQ(s->counts.pendingVisible, c.entry[3] == kBlockPending ? 3 : 0);
    // Without easing the classes are not read.
    choose(true, 0, false);
    EXPECT_EQ(level(10, 10), 0);
  }
}

TEST_F(TerrainLevels, ACoarsenedLevelOneBlockBesideFullDetailIsDrawnAtFullDetailStillSmooth) {
  r.camera.distance = 600;
  setViewSize(r, 800, 800);
  int tolCode = errorCode(r.hfTuning.tol / pixelsPerMm(r.camera, 128, 128, 0));
  block(10, 10) = {uint8_t(tolCode), 200, 200, kBlockWhole};
  choose();
  EXPECT_EQ(level(10, 10), kLevelCoarsened);  // 129 became 128
  std::string list;
  const BlockInstance* b = instanceOf(10, 10, &list);
  ASSERT_TRUE(b);
  // Drawn with the full grid, the block needs no edge matched to a neighbour, yet it stays smooth
  // and counts as simplified.
  EXPECT_EQ(list, "grid0");
  EXPECT_EQ(b->smooth, 1);
  EXPECT_EQ(b->edges, 0);
  EXPECT_EQ(s->counts.blocksSimplified, 1);
  // Inside a field of its own kind it stays at level 1.
  for (int by = 9; by <= 11; ++by)
    for (int bx = 9; bx <= 11; ++bx) block(bx, by) = {uint8_t(tolCode), 200, 200, kBlockWhole};
  choose();
  // The centre stays at level 1 although the rim around it falls to 0, so the fall is judged on
  // the neighbours' levels before any of them fell.
  EXPECT_EQ(level(10, 10), 1 + kLevelCoarsened);
  EXPECT_EQ(level(9, 10), kLevelCoarsened);
}

TEST_F(TerrainLevels, AFlaggedCoarseBlockBesideFullDetailIsAFan) {
  r.camera.distance = 600;
  setViewSize(r, 800, 800);
  int tolCode = errorCode(r.hfTuning.tol / pixelsPerMm(r.camera, 128, 128, 0));
  // Two level-2 blocks side by side, full detail all around.
  block(5, 5) = block(6, 5) = {0, uint8_t(tolCode), uint8_t(tolCode + 1), kBlockWhole};
  choose();
  std::string list;
  const BlockInstance* b = instanceOf(5, 5, &list);
  ASSERT_TRUE(b);
  EXPECT_EQ(list, "fan0");
  // Edges: left, lower and upper take the neighbours' 0; the shared right edge keeps 2.
  EXPECT_EQ(b->edges, 2 << 2);
  EXPECT_EQ(b->smooth, 1);
  EXPECT_EQ(s->fanLists[0].count, 2);
  int64_t grid = int64_t(32 * 32 - 2) * 81;
  EXPECT_EQ(s->counts.vertices, grid + 2 * 34);  // the 34-vertex fan: 4 x 8 + 2
  // A fan has one triangle per edge segment: three edges at spacing 1 give 8 each, and the shared
  // edge at spacing 4 gives 2, so 26 per block. The vertex count stays 34 whatever the edges are.
  EXPECT_EQ(s->counts.triangles, int64_t(32 * 32 - 2) * 128 + 2 * (8 + 8 + 8 + 2));
}

TEST_F(TerrainLevels, EdgesAgreeBetweenUnflaggedBlocksOfDifferentSteps) {
  // Levels written directly: an unflagged level-2 block beside an unflagged level-0 one stays a grid
  // block, and the level-0 block draws the shared edge with spacing 4.
  choose(false, 0);
  // Only the instances are rebuilt after these writes, since choose() would select the levels
  // afresh and overwrite them.
  s->blockLevel[size_t(5) * s->blocksX + 6] = 2;
  s->blockLevel[size_t(5) * s->blocksX + 7] = 1 + kLevelCoarsened;
  buildTerrainInstances(*s);
  std::string list;
  const BlockInstance* coarse = instanceOf(6, 5, &list);
  ASSERT_TRUE(coarse);
  EXPECT_EQ(list, "grid2");
  // Each edge takes two bits holding the level of its spacing, left in the lowest pair and right
  // in the next. All four at level 2 make 170.
  EXPECT_EQ(coarse->edges, 2 | 2 << 2 | 2 << 4 | 2 << 6);
  const BlockInstance* left = instanceOf(5, 5, &list);
  EXPECT_EQ(list, "grid0");
  EXPECT_EQ(left->edges, 2 << 2);  // its right edge
  // Beside the flagged block the unflagged one keeps its own step; the flagged one follows it.
  const BlockInstance* flagged = instanceOf(7, 5, &list);
  EXPECT_EQ(list, "fan0");
  EXPECT_EQ(flagged->edges, 2 | 0 << 2);
  // The shift binds tighter than the &, so this masks out the right edge's two bits.
  EXPECT_EQ(coarse->edges & 3 << 2, 2 << 2);
  EXPECT_EQ(s->counts.finestStep, 1);
  EXPECT_EQ(s->counts.coarsestStep, 4);
}

TEST_F(TerrainLevels, TheFrameWaitsOnlyWhenManyBlocksArePending) {
  struct Case {
    int32_t wait, pending;
    bool outstanding, waits;
  };
  // A wait needs three things together: a positive limit, at least that many pending blocks, and a
  // readback still outstanding. With a limit of 4096, 4096 pending blocks wait and 4095 do not.
  const Case cases[] = {{4096, 4096, true, true}, {4096, 4095, true, false}, {4096, 5000, false, false},
                        {0, 5000, true, false},   {-1, 5000, true, false},   {1, 1, true, true}};
  for (const Case& c : cases) {
    HfTuning t;
    t.wait = c.wait;
    s->pendingBlocks = c.pending;
    s->readbacks.assign(c.outstanding ? 1 : 0, BlockReadback{});
    EXPECT_EQ(frameWaitsForClasses(*s, t), c.waits) << c.wait << " " << c.pending;
  }
  s->readbacks.clear();
}

TEST_F(TerrainLevels, InstancesGoToTheGpuInABufferThatGrowsByHalf) {
  choose();
  gpu.clear();
  uploadTerrainInstances(*s);
  int32_t count = int32_t(s->blockInstances.size());
  // 1024 blocks and 128 side strips make 1152 instances, so room is made for 1728, which is 13824
  // bytes at 8 each.
  EXPECT_EQ(s->instanceCapacity, count + count / 2);
  ASSERT_EQ(gpu.calls.size(), 2u);
  EXPECT_EQ(gpu.calls[0].rfind("gpuSetMeshInstances(", 0), 0u);
  EXPECT_NE(gpu.calls[0].find(std::to_string((count + count / 2) * 8)), std::string::npos);
  gpu.clear();
  choose(false, 3);
  uploadTerrainInstances(*s);
  ASSERT_EQ(gpu.calls.size(), 1u);  // fewer instances: only overwritten
  EXPECT_EQ(gpu.calls[0].rfind("gpuUpdateMeshInstances(", 0), 0u);
}

}  // namespace
}  // namespace terrain_lod_test
}  // namespace mirsel
