/*
 * Drives the background nest worker end to end, checking what it publishes, when it finishes, and
 * how stopping, cancelling, replacement and failure behave. submitNest consumes a request and
 * returns a generation number, which the tests pass to nestFinished, nestError and
 * takeNestGrouping. takeNestResults has no generation argument, so the tests tell requests apart
 * by the length of sheetOf. Results and the grouping are handed out once, so a test that needs a
 * result later must keep its own copy. The tests share one worker, and a new submission displaces
 * a search still running.
 */
#include "vectors/nestworker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "geometry/path.h"

namespace mirsel {
namespace {

using Clock = std::chrono::steady_clock;

NestShape rectShapeNestworker(double x, double y, double w, double h) {
  NestShape s;
  s.paths.push_back(pathFromPoints({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, true));
  return s;
}

// count parts of assorted sizes for a sheet of 1220 x 2440.
NestRequest request(int count, double timeLimit) {
  NestRequest r;
  // The 300 step exceeds the widest part (189), so the inputs never overlap, and x from 5000 keeps
  // them clear of the 1220-wide sheet. For k = 5: x = 6500, width 40 + 185 % 150 = 75, height 30 +
  // 265 % 120 = 55.
  for (int k = 0; k < count; ++k) r.parts.push_back(rectShapeNestworker(5000 + 300 * k, 0, 40 + (k * 37) % 150, 30 + (k * 53) % 120));
  r.container = {{{0, 0}, {1220, 0}, {1220, 2440}, {0, 2440}}};
  r.settings.rotations = 4;
  r.maxSheets = 1;
  r.timeLimit = timeLimit;
  return r;
}

// Tests done() before the clock, so it runs at least once and a condition met during the last
// sleep still counts. After it returns true it is not called again, which lets callers pass
// predicates that consume results.
bool waitFor(const std::function<bool()>& done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(NestWorker, FinishesAndPublishesTheGroupingOnce) {
  initNestWorker();
  NestRequest r = request(6, -1);
  // Lies inside part 0, which spans 5000 to 5040 by 0 to 30, hence rider 0 is expected under group
  // 0 below.
  r.riders.push_back(rectShapeNestworker(5000, 0, 10, 10));
  const int32_t gen = submitNest(r);
  EXPECT_TRUE(r.parts.empty());  // the request was consumed
  ASSERT_TRUE(waitFor([&] { return nestFinished(gen); }, 30));
  NestGrouping g;
  EXPECT_TRUE(takeNestGrouping(gen, g));
  EXPECT_EQ(g.groups.size(), 6u);
  EXPECT_EQ(g.ridersOf[0], (std::vector<int32_t>{0}));
  EXPECT_FALSE(takeNestGrouping(gen, g));
  NestResult latest, best;
  const NestTaken t = takeNestResults(latest, best);
  EXPECT_TRUE(t.latest && t.best);
  EXPECT_EQ(best.placedCount, 6);
  EXPECT_TRUE(best.complete);
  const NestTaken again = takeNestResults(latest, best);
  EXPECT_FALSE(again.latest || again.best);
  EXPECT_TRUE(nestError(gen).empty());
}

TEST(NestWorker, ANewerRequestReplacesTheOlder) {
  NestRequest first = request(40, 0), second = request(7, -1);
  const int32_t g1 = submitNest(first);
  const int32_t g2 = submitNest(second);
  EXPECT_EQ(g2, g1 + 1);
  ASSERT_TRUE(waitFor([&] { return nestFinished(g2); }, 30));
  NestResult latest, best;
  const NestTaken t = takeNestResults(latest, best);
  ASSERT_TRUE(t.best);
  // sheetOf holds one entry per part, so 7 rather than 40 shows the result belongs to the second
  // request.
  EXPECT_EQ(best.sheetOf.size(), 7u);
  EXPECT_EQ(latest.sheetOf.size(), 7u);
  NestGrouping g;
  EXPECT_FALSE(takeNestGrouping(g1, g));
  EXPECT_TRUE(takeNestGrouping(g2, g));
}

TEST(NestWorker, QuickSubmissionsNeverPublishTheFirstAfterTheSecond) {
  for (int round = 0; round < 5; ++round) {
    NestRequest a = request(30, 0), b = request(5, 0.3);
    submitNest(a);
    // Delays of 0, 20, 40, 60 and 80 ms let the second request arrive at different stages of the
    // first one's work.
    std::this_thread::sleep_for(std::chrono::milliseconds(round * 20));
    const int32_t gb = submitNest(b);
    NestResult latest, best;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!nestFinished(gb) && Clock::now() < end) {
      const NestTaken t = takeNestResults(latest, best);
      if (t.latest) {
        // From the moment the second submitNest returns, a 30-entry result must not come out, even
        // one published earlier and not yet taken.
        EXPECT_EQ(latest.sheetOf.size(), 5u);
      }
      if (t.best) {
        EXPECT_EQ(best.sheetOf.size(), 5u);
      }
    }
    // The loop also ends at its 20 second deadline, so this tells a finish from a timeout.
    EXPECT_TRUE(nestFinished(gb));
  }
}

TEST(NestWorker, CancelDuringTheFirstNestPublishesNothing) {
  NestRequest r = request(120, 0);
  const int32_t gen = submitNest(r);
  cancelNest();
  ASSERT_TRUE(waitFor([&] { return nestFinished(gen); }, 60));
  NestResult latest, best;
  const NestTaken t = takeNestResults(latest, best);
  EXPECT_FALSE(t.best);
  EXPECT_FALSE(t.latest);
}

TEST(NestWorker, StopKeepsTheLastBest) {
  NestRequest r = request(25, 0);
  const int32_t gen = submitNest(r);
  NestResult latest, best, lastBest;
  bool haveBest = false;
  ASSERT_TRUE(waitFor([&] {
    const NestTaken t = takeNestResults(latest, best);
    // Taking a result uses it up, so the copy is made here; the final take may bring nothing
    // newer.
    if (t.best) lastBest = best, haveBest = true;
    return haveBest;
  }, 60));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the search under way
  EXPECT_FALSE(nestFinished(gen));
  stopNest();
  ASSERT_TRUE(waitFor([&] { return nestFinished(gen); }, 30));
  const NestTaken t = takeNestResults(latest, best);
  if (t.best) lastBest = best;
  EXPECT_TRUE(lastBest.complete);
  EXPECT_EQ(lastBest.placedCount, 25);
  EXPECT_GE(lastBest.nestsTried, 1);
  EXPECT_TRUE(nestError(gen).empty());
}

TEST(NestWorker, TimeLimitEndsTheSearch) {
  NestRequest r = request(20, 2);
  const int32_t gen = submitNest(r);
  NestResult latest, best;
  ASSERT_TRUE(waitFor([&] { return takeNestResults(latest, best).best; }, 60));
  // The clock starts when polling notices the first nest, slightly after it was published, so the
  // check below accepts 1.7 seconds instead of the full 2.
  const auto firstNest = Clock::now();
  ASSERT_TRUE(waitFor([&] { return nestFinished(gen); }, 120));
  const double seconds = std::chrono::duration<double>(Clock::now() - firstNest).count();
  // The search of twenty parts never runs out of work (only the limit, Stop, Cancel or a newer
  // request end it), so finishing at all is the limit ending it; and not before its two seconds.
  EXPECT_GT(seconds, 1.7);
}

TEST(NestWorker, AFailingRequestFinishesWithItsMessage) {
  NestRequest r = request(3, 0);
  r.parts.push_back(rectShapeNestworker(1e300, 0, 10, 10));  // beyond the boolean grid: the kernel raises
  const int32_t gen = submitNest(r);
  ASSERT_TRUE(waitFor([&] { return nestFinished(gen); }, 30));
  EXPECT_FALSE(nestError(gen).empty());
  NestResult latest, best;
  EXPECT_FALSE(takeNestResults(latest, best).best);
  // The worker goes on serving.
  NestRequest ok = request(2, -1);
  const int32_t next = submitNest(ok);
  ASSERT_TRUE(waitFor([&] { return nestFinished(next); }, 30));
  EXPECT_TRUE(nestError(next).empty());
  EXPECT_TRUE(takeNestResults(latest, best).best);
}

TEST(NestWorker, StopsAndStartsAgain) {
  NestRequest r = request(10, 0);
  const int32_t gen = submitNest(r);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stopNestWorker();
  // Checked without waiting: once stopNestWorker returns, the interrupted generation must already
  // count as finished.
  EXPECT_TRUE(nestFinished(gen));
  NestRequest again = request(3, -1);
  // No initNestWorker call comes between, so submitting alone has to bring the worker back.
  const int32_t next = submitNest(again);
  ASSERT_TRUE(waitFor([&] { return nestFinished(next); }, 30));
}

// Leaves a search running: the process must still exit cleanly.
TEST(NestWorker, ExitWithASearchRunning) {
  // Keep this test last: gtest runs a suite in definition order by default, and a later submission
  // would replace the search meant to be alive at exit. It asserts nothing itself; a crash or hang
  // at shutdown is the failure.
  NestRequest r = request(30, 0);
  submitNest(r);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace mirsel
