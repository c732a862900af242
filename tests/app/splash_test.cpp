// The start-up splash: its scale, opacity and status after set-up as numbers, the board's grain
// against an independent xoroshiro128+ in Python, and the operations of the start and the main loop
// on the test's clock with the recording GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell.h"
#include "app/splash.h"
#include "support/app/fakewindow.h"
#include "gpu/gpu_recording.h"
#include "platform/recordingwindow.h"
#include "state/settings.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using apptest::fakeClock;
using apptest::fakeNow;

TEST(SplashNumbers, TheCardScalesWithTheWindowWithinItsLimits) {
  const struct {
    double w, h, k, s;
  } rows[] = {
      {1500, 900, 1, 0.95 * 900.0 / 470},  // f = 1.915: the card nearly fills the window at a small UI scale
      {760, 470, 1, 1},
      {760, 470, 2, 1},                    // the window is the limit
      {1520, 940, 2, 2},
      {6000, 4000, 4, 3.2},                // never above 3.2
      {380, 235, 1, 0.5},
  };
  for (const auto& row : rows) {
    const SplashPlaces at = splashPlaces(row.w, row.h, row.k);
    EXPECT_NEAR(at.s, row.s, 1e-12) << row.w << "x" << row.h << " at " << row.k;
    EXPECT_EQ(at.bandHeight, std::round(70 * at.s));
    EXPECT_EQ(at.bandTop, row.h - at.bandHeight);
    EXPECT_EQ(at.x0, std::round((row.w - 560 * at.s) / 2));
    EXPECT_EQ(at.y0, std::round((at.bandTop - 230 * at.s) / 2));
  }
  EXPECT_NEAR(splashPlaces(1500, 900, 1).s, 1.819, 5e-4);
}

TEST(SplashNumbers, OpacityHoldsForFiveSecondsThenFades) {
  const struct {
    double elapsed;
    bool started;
    double alpha;
  } rows[] = {{0, true, 1},        {4.99, true, 1},   {5, true, 1},    {5.15, true, 0.5},
              {5.27, true, 0.1},   {5.3, true, 0},    {9, true, 0},    {1e9, true, 0},
              {1, false, 0}};
  for (const auto& row : rows) EXPECT_NEAR(splashAlpha(row.elapsed, row.started), row.alpha, 1e-9) << row.elapsed;
  EXPECT_EQ(splashElapsed(12, 0), 1e9);
  EXPECT_EQ(splashElapsed(12, 10), 2);
}

TEST(SplashNumbers, TheBarRunsOnAfterSetUpAndReadsReadyAtTheEnd) {
  const struct {
    double elapsed, setup, base;
    const char* message;
    double progress;
  } rows[] = {
      {2, 2, 0.9, "Opening the workspace…", 0.9},
      {3.5, 2, 0.9, "Opening the workspace…", 0.95},
      {5, 2, 0.9, "Ready", 1},
      {5.2, 2, 0.9, "Ready", 1},
      // A set-up of 5.1 s: the rest is below the 0.01 s floor, so "Ready" and a full bar at once.
      {5.1, 5.1, 0.9, "Opening the workspace…", 0.9},
      {5.11, 5.1, 0.9, "Ready", 1},
      {6, 5.5, 0.9, "Ready", 1},
  };
  for (const auto& row : rows) {
    const SplashProgress p = splashAfterSetup(row.elapsed, row.setup, row.base);
    EXPECT_EQ(p.message, row.message) << row.elapsed << " after " << row.setup;
    EXPECT_NEAR(p.progress, row.progress, 1e-9) << row.elapsed << " after " << row.setup;
  }
}

// The published xoroshiro128+ with its jump, written again in Python: started as the grain starts
// it, the values drawn for each line in order (y0, frequency, amplitude, phase, alpha).
TEST(SplashGrain, TheGrainIsTheGeneratorsFromSeedThree) {
  const char* script = R"(
M = (1 << 64) - 1
def rotl(x, k): return ((x << k) | (x >> (64 - k))) & M
class R:
    def __init__(self, seed):
        self.s0, self.s1 = seed >> 16, seed & 0xffff
        j0 = j1 = 0
        for word in (0xbeac0467eba5facb, 0xd86b048b86aa9922):
            for b in range(64):
                if word >> b & 1:
                    j0 ^= self.s0; j1 ^= self.s1
                self.next()
        self.s0, self.s1 = j0, j1
        self.next()
    def next(self):
        s0, s1 = self.s0, self.s1
        r = (s0 + s1) & M
        s1 ^= s0
        self.s0 = rotl(s0, 55) ^ s1 ^ ((s1 << 14) & M)
        self.s1 = rotl(s1, 36)
        return r
    def between(self, a, b):
        return a + (b - a) * ((self.next() >> 12) / float(1 << 52))
r = R(3)
for _ in range(14):
    print(repr(r.between(4, 66)), repr(r.between(0.012, 0.05)), repr(r.between(1, 4)), repr(r.between(0, 6.3)),
          repr(r.between(0.45, 1)))
)";
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", script}, &out), 0);
  std::istringstream in(out);
  GrainRandom random(3);
  const double ranges[5][2] = {{4, 66}, {0.012, 0.05}, {1, 4}, {0, 6.3}, {0.45, 1}};
  int values = 0;
  for (std::string word; in >> word; ++values) {
    const auto& range = ranges[values % 5];
    EXPECT_EQ(random.between(range[0], range[1]), std::strtod(word.c_str(), nullptr)) << "value " << values;
  }
  EXPECT_EQ(values, 70);

  // The lines of the board follow the same draws; every frame draws the same grain.
  const std::vector<GrainLine> lines = boardGrain(1500, 830, 1);
  ASSERT_EQ(lines.size(), 14u);
  GrainRandom again(3);
  for (const GrainLine& line : lines) {
    const double y0 = again.between(4, 66), f = again.between(0.012, 0.05), a = again.between(1, 4),
                 phase = again.between(0, 6.3);
    EXPECT_EQ(line.alpha, again.between(0.45, 1));
    ASSERT_EQ(line.points.size(), size_t(1508 / 8 + 1));
    EXPECT_EQ(line.points[0].y, 830 + y0 + a * std::sin(phase));
    EXPECT_EQ(line.points.back().x, 1504);
    EXPECT_EQ(line.points[3].y, 830 + y0 + a * std::sin(24 * f + phase));
  }
  EXPECT_EQ(boardGrain(1500, 830, 1)[5].points, lines[5].points);
}

// The operations on the test's clock: the splash starts with the first step, covers for five
// seconds, fades for 0.3 s, and frees its own image once it is gone.
class SplashOperations : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  std::shared_ptr<RecordingPlatformWindow> platform = std::make_shared<RecordingPlatformWindow>(1500, 900, 1.0);
  AppContext app;

  void SetUp() override {
    fakeNow = 1'000'000'000;
    setMonotonicClock(fakeClock);
    apptest::attachMainWindow(app, platform, 1500, 900);
    app.uiFonts[0] = app.uiFonts[1] = loadGlyphAtlas(apptest::kDejaVu);
    app.settings = defaultSettings();
  }
  void TearDown() override { setMonotonicClock(nullptr); }
  // Seconds after the clock's start, one second in so that the first step is not at 0.
  void at(double seconds) { fakeNow = 1'000'000'000 + int64_t((seconds + 1) * 1e9); }
  int destroyed() {
    int n = 0;
    for (const std::string& call : gpu.calls) n += call.starts_with("gpuDestroyTexture") ? 1 : 0;
    return n;
  }
  // The draws since the last look (0: only the clear colour).
  size_t drawn() {
    size_t n = 0;
    for (const std::string& call : gpu.calls) n += call.starts_with("gpuDraw") ? 1 : 0;
    gpu.clear();
    return n;
  }
};

TEST_F(SplashOperations, StepsCoverFadeAndFreeTheImageOnce) {
  ShellState& shell = shellOf(app);
  EXPECT_FALSE(splashVisible(app));
  EXPECT_FALSE(splashAnimating(app));
  shell.splashLogo = gpuNewTexture(4, 4, TextureFormat::rgba8, nullptr, true, false);
  at(0);
  splashStep(app, "Reading preferences…", 0.05);
  EXPECT_EQ(platform->count("swap"), 1);
  EXPECT_GT(drawn(), 0u);
  at(1);
  splashStep(app, "Loading machines…", 0.8);
  EXPECT_EQ(shell.splashProgressBase, 0.8);
  EXPECT_NEAR(shell.splashSetupElapsed, 1, 1e-6);
  at(1.5);
  splashSetupDone(app);
  EXPECT_EQ(shell.splashProgressBase, 0.9);
  EXPECT_NEAR(shell.splashSetupElapsed, 1.5, 1e-6);
  const struct {
    double t;
    bool visible, animating;
  } rows[] = {{3, true, true}, {5, true, true}, {5.1, false, true}, {5.29, false, true}, {5.31, false, false}};
  for (const auto& row : rows) {
    at(row.t);
    EXPECT_EQ(splashVisible(app), row.visible) << row.t;
    EXPECT_EQ(splashAnimating(app), row.animating) << row.t;
  }
  at(5.2);
  updateSplash(app);
  EXPECT_EQ(destroyed(), 0);
  EXPECT_TRUE(shell.splashLogo);
  at(5.4);
  updateSplash(app);
  updateSplash(app);
  EXPECT_EQ(destroyed(), 1);
  EXPECT_FALSE(shell.splashLogo);
}

TEST_F(SplashOperations, TheApplicationLogoIsNeverFreedByTheSplash) {
  // Only what the splash frees counts: the UI context of the set-up put its font on a page of its
  // own and freed the font's first one.
  gpu.clear();
  ShellState& shell = shellOf(app);
  shell.appLogo = gpuNewTexture(4, 4, TextureFormat::rgba8, nullptr, true, false);
  shell.splashLogo = shell.appLogo;
  at(0);
  splashStep(app, "Reading preferences…", 0.05);
  splashSetupDone(app);
  at(6);
  updateSplash(app);
  EXPECT_EQ(destroyed(), 0);
  EXPECT_FALSE(shell.splashLogo);
  EXPECT_TRUE(shell.appLogo);
}

TEST_F(SplashOperations, ASetUpLongerThanTheSplashShowsOnlyTheClearColour) {
  ShellState& shell = shellOf(app);
  at(0);
  splashStep(app, "Reading preferences…", 0.05);
  EXPECT_GT(drawn(), 0u);
  at(5.4);
  splashStep(app, "Loading machines…", 0.8);
  EXPECT_EQ(platform->count("swap"), 2);
  EXPECT_EQ(drawn(), 0u);
  splashSetupDone(app);
  EXPECT_FALSE(splashAnimating(app));
  updateSplash(app);
  EXPECT_EQ(drawn(), 0u);
  EXPECT_FALSE(shell.splashLogo);
}

TEST_F(SplashOperations, ASecondInstanceNeverShowsTheSplash) {
  ShellState& shell = shellOf(app);
  shell.noSplash = true;
  at(0);
  splashStep(app, "Reading preferences…", 0.05);
  splashSetupDone(app);
  EXPECT_EQ(shell.splashStart, 0);
  EXPECT_EQ(platform->count("swap"), 0);
  for (double t : {0.0, 1.0, 5.2}) {
    at(t);
    EXPECT_FALSE(splashVisible(app));
    EXPECT_FALSE(splashAnimating(app));
  }
}

}  // namespace
}  // namespace mirsel
