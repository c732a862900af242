// The built-in simulated machine on a clock the test moves: exact bytes for the greeting, the status
// report and the replies, the planner's timing and junctions, holds, jogs, overrides, arcs, dwells,
// work offsets, settings, homing and probing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "machine/demo.h"
#include "machine/demo_internal.h"
#include "machine/protocol.h"
#include "machine/transport.h"

namespace mirsel {
namespace {

// The tests feed raw bytes to a simulated controller and compare the text it writes, along with
// the fields of its state, at instants they pick to the microsecond. Most go through a bench that
// owns both the controller and the time it reads: a test sends bytes, moves the clock, steps, and
// collects the output. Real-time bytes such as a hold or a status request act as soon as they are
// sent, while complete lines wait for the next step. Taking the output empties it, so each
// comparison sees just what was written since the last one.
constexpr int64_t kDemoMs = 1000000;  // nanoseconds

// A demo on a virtual clock: time passes only when the test says, and a read's sleep moves it.
struct SimBench {
  // Shared by the bench and the controller's clock. It moves only through at(), the sleep lambda,
  // or a test that adds to it directly.
  int64_t now = 5000 * kDemoMs;
  // The length in milliseconds of each sleep asked for, in order, so that a test can check how
  // long a read napped.
  std::vector<int> sleeps;
  std::shared_ptr<DemoController> d;

  // Greeted already, so that the greeting stays out of the answers a test compares; the tests of the
  // greeting clear the mark.
  explicit SimBench(bool laser = false) {
    d = newDemoController(laser, clock());
    d->greeted = true;
  }
  // The clock's lambdas hold this bench's address, so a copy would share a controller that still
  // reads the first bench's time, and would dangle once that bench is gone.
  SimBench(const SimBench&) = delete;
  SimBench& operator=(const SimBench&) = delete;

  // Both functions refer back to this bench, so it must outlive whatever is given the clock. The
  // transport test declares its bench before the transport for that reason.
  DemoClock clock() {
    DemoClock c;
    c.now = [this] { return now; };
    c.sleep = [this](int ms) {
      sleeps.push_back(ms);
      // A sleep returns at once and only advances the time: 10 ms adds 10,000,000 ns.
      now += ms * kDemoMs;
    };
    return c;
  }
  void send(const std::string& bytes) { demoReceive(*d, bytes); }
  // One step at the current time, and whatever it wrote.
  std::string step() {
    // The step comes before the output is taken, so replies to lines executed now are included; -1
    // asks for everything that is waiting.
    demoStep(*d);
    return demoTakeOutput(*d, -1);
  }
  // Moves the clock by ms and steps.
  std::string at(double ms) {
    // Rounded rather than truncated, since a fractional millisecond such as 599.999 may not
    // multiply to a whole number in floating point, and the tests check ends to the microsecond.
    now += static_cast<int64_t>(std::llround(ms * 1e6));
    return step();
  }
  // Steps every `every` ms for `total` ms; everything written on the way.
  std::string run(double total, double every = 10) {
    std::string out;
    // The last step is shortened to land on the total: run(25) steps by 10, 10 and 5. The small
    // margin keeps accumulated rounding error from adding a sliver of a step at the end.
    for (double t = 0; t < total - 1e-9; t += every) out += at(std::min(every, total - t));
    return out;
  }
  // No step is made, so the report shows the state as it stands after the last step or real-time
  // byte. Output not yet collected comes in front of it.
  std::string status() {
    send("?");
    return demoTakeOutput(*d, -1);
  }
  // Runs in steps of 10 ms until nothing moves, waits or is queued; everything written.
  std::string finish() {
    std::string out;
    // The count bounds the loop at 1000 seconds of virtual time, because a machine left in a hold
    // keeps its move and would never become idle.
    for (int i = 0; i < 100000 && (d->moving || !d->queue.empty() || d->dwelling || !d->pendingLines.empty()); ++i)
      out += at(10);
    return out;
  }
  // Sends a line and runs until the machine is idle again; everything written.
  std::string settle(const std::string& line) {
    send(line + "\n");
    // This step executes the line before finish() looks for work, so the reply of a line that
    // starts no motion is collected too.
    const std::string out = step();
    return out + finish();
  }
};

// Returns the text between the field's colon and the next bar or closing bracket, or an empty
// string when the field is absent. With "FS" and "|FS:0,0|WCO:" it skips four characters and gives
// "0,0". The leading bar keeps a name from matching inside a longer one; the state word has no
// such form, so tests check it with starts_with.
std::string reportField(const std::string& report, const std::string& name) {
  const size_t at = report.find("|" + name + ":");
  if (at == std::string::npos) return "";
  const size_t from = at + name.size() + 2;
  return report.substr(from, report.find_first_of("|>", from) - from);
}

// The machine position is the work offset plus the work position, which starts at (0, 0, 25): on
// the router Z is -40 + 25 = -15, on the laser -30 + 25 = -5.
TEST(DemoMachine, AFreshMachineAnswersAStatusRequestAtOnce) {
  SimBench router;
  EXPECT_EQ(router.status(),
            "<Idle|MPos:-600.000,-500.000,-15.000|FS:0,0|WCO:-600.000,-500.000,-40.000|Ov:100,100,100|Bf:15,128>\r\n");
  EXPECT_EQ(router.step(), "");  // a real-time byte starts no greeting
  SimBench laser(true);
  EXPECT_EQ(laser.status(),
            "<Idle|MPos:-300.000,-250.000,-5.000|FS:0,0|WCO:-300.000,-250.000,-30.000|Ov:100,100,100|Bf:15,128>\r\n");
}

TEST(DemoMachine, GreetsEightyMsAfterTheFirstByteAndSixtyAfterASoftReset) {
  const std::string greeting = "\r\nGrbl 1.1h ['$' for help]\r\n";
  ASSERT_EQ(greeting.size(), 28u);
  SimBench b;
  b.d->greeted = false;
  // This byte starts the 80 ms count. The clock stands still until the line feed arrives, so the
  // steps at 79 and 80 ms are measured from here.
  b.send("\r");
  EXPECT_EQ(b.step(), "");  // no line feed yet: nothing to execute
  b.send("\n");
  EXPECT_EQ(b.at(79), "ok\r\n");
  EXPECT_EQ(b.at(1), greeting);
  EXPECT_EQ(b.at(500), "");  // once
  b.send("\x18");
  EXPECT_EQ(b.at(59), "");
  EXPECT_EQ(b.at(1), greeting);
  // A reset before anything was sent greets too, and the first byte then adds no second greeting.
  SimBench fresh;
  fresh.d->greeted = false;
  // The line behind the reset byte survives the reset and is answered in the next step, ahead of
  // the greeting that is due 60 ms later.
  fresh.send(std::string("\x18") + "$I\n");
  EXPECT_EQ(fresh.step(), "[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\nok\r\n");
  EXPECT_EQ(fresh.at(60), greeting);
  EXPECT_EQ(fresh.at(100), "");
}

// F6000 is 100 mm/s, and at 500 mm/s² that speed takes 0.2 s and 10 mm to reach, and the same
// again to lose. The 80 mm left take 0.8 s, which makes 1.2 s in all.
TEST(DemoMachine, OneHundredMillimetresAtF6000TakeExactly1200Ms) {
  SimBench b;
  b.send("G1 X100 F6000\n");
  EXPECT_EQ(b.step(), "ok\r\n");
  EXPECT_DOUBLE_EQ(b.d->accelTime, 0.2);
  EXPECT_DOUBLE_EQ(b.d->cruiseTime, 0.8);
  EXPECT_DOUBLE_EQ(b.d->decelTime, 0.2);
  EXPECT_EQ(moveMicros(*b.d), 1200000);
  b.at(600);
  const std::string half = b.status();
  EXPECT_EQ(reportField(half, "FS"), "6000,0");
  // After 600 ms the tool has covered 10 mm speeding up and 40 mm at full speed, so machine X is
  // -600 + 50.
  EXPECT_EQ(reportField(half, "MPos"), "-550.000,-500.000,-15.000");
  EXPECT_TRUE(half.starts_with("<Run|"));
  // One microsecond short of the end, to show that the move neither stops early nor runs over.
  b.at(599.999);
  EXPECT_TRUE(b.d->moving);
  b.at(0.001);
  EXPECT_FALSE(b.d->moving);
  EXPECT_EQ(b.status(),
            "<Idle|MPos:-500.000,-500.000,-15.000|FS:0,0|WCO:-600.000,-500.000,-40.000|Ov:100,100,100|Bf:15,128>\r\n");
}

// A block has to start at the planned end of the one before, not at the step that notices that
// end. Otherwise each late step would add idle time, and the total would depend on how often the
// machine is stepped.
TEST(DemoMachine, AChainOfMovesKeepsItsTotalHoweverSeldomTheStepRuns) {
  SimBench often, once;
  std::string program;
  for (int i = 1; i <= 12; ++i) program += "G1 X" + std::to_string(i * 7) + " Y" + std::to_string((i % 3) * 4) + " F3000\n";
  often.send(program);
  once.send(program);
  often.step();
  once.step();
  // Run the first with fine steps to learn the total; the second gets one step just before it and one at it.
  int64_t total = 0;
  while (often.d->moving || !often.d->queue.empty()) {
    often.at(1);
    total += kDemoMs;
  }
  // The planner adds up microseconds while the clock counts nanoseconds.
  const int64_t planned = often.d->plannedMicros * 1000;
  ASSERT_GT(planned, 0);
  EXPECT_LE(planned, total);
  // The fine-stepped run sees the end at the first whole millisecond at or after it, so its total
  // exceeds the plan by less than one step.
  EXPECT_GT(planned, total - kDemoMs);
  // A single step has to carry the machine through the whole chain, to one microsecond before the
  // last block ends.
  once.now += planned - 1000;
  once.step();
  EXPECT_TRUE(once.d->moving);
  once.now += 1000;
  once.step();
  EXPECT_FALSE(once.d->moving);
  EXPECT_TRUE(once.d->queue.empty());
  // The twelfth target is X 12 * 7 = 84 and Y (12 % 3) * 4 = 0; Z was never programmed and stays
  // at 25.
  EXPECT_EQ(once.d->workPos, (DemoVec{84, 0, 25}));
  EXPECT_EQ(once.d->plannedMicros, often.d->plannedMicros);
}

TEST(DemoMachine, JunctionSpeedsFollowTheAngleBetweenBlocks) {
  const double a = 500, nominal = 100;
  struct Case {
    const char* second;
    double exit;
  };
  // The sine of half the angle between the two blocks at a right-angled corner. With it the limit
  // is sqrt(500 * 0.01 * 0.7071 / 0.2929), about 3.47 mm/s, where 0.01 is the junction deviation
  // in setting $11.
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {"G1 X100 F6000", nominal},                               // straight on: unlimited
      {"G1 X50 Y50 F6000", std::sqrt(a * 0.01 * s / (1 - s))},  // 90 degrees
      {"G1 X0 F6000", 0},                                       // reversal
      {"G1 X100 F1200", 20},                                    // the next block's own nominal speed
  };
  for (const Case& c : cases) {
    SimBench b;
    b.send(std::string("G1 X50 F6000\n") + c.second + "\n");
    b.step();
    // The exit speed of the running block is settled when the step plans it, with the second line
    // already queued behind it. A block with no successor would have to end at rest.
    EXPECT_NEAR(b.d->endSpeed, c.exit, 1e-9) << c.second;
  }
  // A short first block cannot reach the junction speed: its exit is what its length allows.
  SimBench shortBlock;
  shortBlock.send("G1 X1 F6000\nG1 X100\n");
  shortBlock.step();
  // From rest, 1 mm at 500 mm/s² reaches sqrt(1000), about 31.6 mm/s, which is well under the
  // nominal 100 that a straight junction would allow.
  EXPECT_NEAR(shortBlock.d->endSpeed, std::sqrt(2 * a * 1), 1e-9);
}

// The hold comes 300 ms into a 1200 ms move and stops it on the spot, without a ramp. However long
// it lasts, exactly 900 ms remain after the resume, checked here as 899 + 1.
TEST(DemoMachine, AHoldFreezesTheMoveAndDelaysItsEndByTheHoldsLength) {
  SimBench b;
  b.send("G1 X100 F6000\n");
  b.step();
  b.at(300);
  b.send("!");
  EXPECT_EQ(b.d->stateWord, "Hold:1");
  const DemoVec heldAt = b.d->workPos;
  b.run(5000, 250);
  EXPECT_EQ(b.d->workPos, heldAt);
  EXPECT_EQ(reportField(b.status(), "FS"), "0,0");
  b.send("~");
  EXPECT_EQ(b.d->stateWord, "Run");
  b.at(899);
  EXPECT_TRUE(b.d->moving);
  b.at(1);
  EXPECT_FALSE(b.d->moving);
  EXPECT_EQ(b.d->stateWord, "Idle");
}

TEST(DemoMachine, JogCancelStopsTheJogAndKeepsAQueuedOrdinaryMove) {
  SimBench b;
  // The step starts the first jog and leaves three blocks queued: a jog, an ordinary move and
  // another jog. The cancel thus has to remove jogs from both sides of the move that stays.
  b.send("$J=G91 X10 F1000\n$J=G91 X10 F1000\nG1 Y5 F1000\n$J=G91 Y3 F1000\n");
  EXPECT_EQ(b.step(), "ok\r\nok\r\nok\r\nok\r\n");
  EXPECT_EQ(b.d->stateWord, "Jog");
  // A jog keeps its speed when the feed override changes.
  const int64_t jogMicros = moveMicros(*b.d);
  b.send("\x91");
  EXPECT_EQ(moveMicros(*b.d), jogMicros);
  b.at(100);
  const DemoVec stoppedAt = b.d->workPos;
  b.send("\x85");
  EXPECT_FALSE(b.d->moving);
  EXPECT_EQ(b.d->stateWord, "Idle");
  ASSERT_EQ(b.d->queue.size(), 1u);
  EXPECT_EQ(b.d->queue.front().text, "G1 Y5 F1000");
  // The planner's end position must fall back to the last block that is left. Otherwise the next
  // incremental line would be measured from the end of a jog that never ran.
  EXPECT_EQ(b.d->programPos, b.d->queue.front().target);
  EXPECT_EQ(b.d->workPos, stoppedAt);
  // The tool now stands still, so the next block must be planned from rest and not from the speed
  // at which the cancelled jog would have handed over.
  EXPECT_DOUBLE_EQ(b.d->prevExitSpeed, 0);
  b.step();
  EXPECT_EQ(b.d->stateWord, "Run");
  EXPECT_TRUE(b.d->moving);
}

TEST(DemoMachine, TheFeedOverrideReplansAnOrdinaryMove) {
  SimBench b;
  b.send("G1 X100 F3000\n");
  b.step();
  b.at(500);
  // The planned end on the bench's clock, in nanoseconds. Ends are compared, not durations, so the
  // check holds even if replanning moves the start as well.
  const int64_t before = (b.d->moveStartTime + moveMicros(*b.d) * 1000);
  for (int i = 0; i < 5; ++i) b.send("\x91");
  const int64_t after = (b.d->moveStartTime + moveMicros(*b.d) * 1000);
  EXPECT_LT(after, before);
  // Five steps of ten percent take the factor from 1.0 to 1.5.
  EXPECT_DOUBLE_EQ(b.d->moveFactor, 1.5);
  while (b.d->moving) b.at(5);
  EXPECT_EQ(b.d->workPos, (DemoVec{100, 0, 25}));
}

TEST(DemoMachine, OverridesStayWithinTheirLimitsAndUnknownBytesDoNothing) {
  struct Case {
    std::string bytes;
    std::string ov;
  };
  // Each string is a burst of real-time bytes, and the report lists feed, rapid and spindle
  // percentages in that order. Twenty steps of +10 from 100 would give 300 and stop at 200; twenty
  // of -10 stop at 10. The steps of one percent need 150 repeats to pass the same limits.
  const Case cases[] = {
      {std::string(20, '\x91'), "200,100,100"},
      {std::string(20, '\x92'), "10,100,100"},
      {std::string(150, '\x93'), "200,100,100"},
      {std::string(150, '\x94'), "10,100,100"},
      {"\x91\x91\x90", "100,100,100"},
      {"\x96", "100,50,100"},
      {"\x97\x95", "100,100,100"},
      {std::string(20, '\x9A'), "100,100,200"},
      {std::string(20, '\x9B'), "100,100,10"},
      {"\x9C\x9C\x9D", "100,100,101"},
      {"\x9B\x99", "100,100,100"},
      {"\x98\x9E\xA0\xA1\xFF\x80", "100,100,100"},
  };
  for (const Case& c : cases) {
    SimBench b;
    b.send(c.bytes);
    EXPECT_EQ(reportField(b.status(), "Ov"), c.ov);
    // Real-time bytes must be picked out before lines are assembled, or they would end up inside
    // the next command.
    EXPECT_TRUE(b.d->inputBuffer.empty());
    EXPECT_FALSE(b.d->greetingPending);
  }
}

TEST(DemoMachine, TheSpindleShowsInTheReportWithItsOverride) {
  SimBench b;
  b.send("M3 S1000\n");
  b.step();
  b.send("\x9A");
  const std::string r = b.status();
  // The second number is the programmed speed times the spindle override: 1000 * 1.1 = 1100. It
  // reads 0 once the spindle is off, although the S value itself is kept.
  EXPECT_EQ(reportField(r, "FS"), "0,1100");
  EXPECT_TRUE(r.ends_with("|A:S>\r\n"));
  b.send("M4\n");
  b.step();
  EXPECT_TRUE(b.status().ends_with("|A:C>\r\n"));
  b.send("M5\n");
  b.step();
  EXPECT_EQ(reportField(b.status(), "FS"), "0,0");
}

// The router withholds the spindle line's ok until the queued motion has ended, while the laser
// answers both lines in the same step, so power can change without stopping the motion.
TEST(DemoMachine, ASpindleLineWaitsForTheMotionOnTheRouterOnly) {
  for (const bool laser : {false, true}) {
    SimBench b(laser);
    b.send("G1 X10 F600\nM3 S500\n");
    EXPECT_EQ(b.step(), laser ? "ok\r\nok\r\n" : "ok\r\n") << laser;
    // 10 mm at 10 mm/s with the router's 500 mm/s² takes 1 + 10/500 = 1.02 s, so 1100 ms is enough
    // for the late ok.
    EXPECT_EQ(b.run(1100), laser ? "" : "ok\r\n") << laser;
  }
}

TEST(DemoMachine, AFullPlannerHoldsBackTheNextMotionLine) {
  SimBench b;
  // The hold comes first so that no block starts and frees a slot while the planner fills up.
  b.send("!");
  std::string program;
  for (int i = 1; i <= 16; ++i) program += "G1 X" + std::to_string(i) + " F600\n";
  b.send(program);
  std::string oks;
  for (int i = 0; i < 15; ++i) oks += "ok\r\n";
  EXPECT_EQ(b.step(), oks);
  // Fifteen blocks leave no free slot, and the sixteenth line stays in the receive buffer: its 12
  // bytes, line feed included, leave 116 of 128.
  EXPECT_EQ(reportField(b.status(), "Bf"), "0," + std::to_string(128 - std::string("G1 X16 F600\n").size()));
  EXPECT_EQ(b.at(1000), "");
  b.send("~");
  EXPECT_EQ(b.step(), "");  // the line waits for the step after a block started
  EXPECT_EQ(b.step(), "ok\r\n");
}

TEST(DemoMachine, ArcsAreCutIntoChordsByTheArcTolerance) {
  SimBench b;
  // The last argument selects clockwise travel. With the 0.002 mm tolerance of setting $12 and a
  // radius of 5, a chord may span about 0.0566 rad, so half a turn gives 55.5, cut down to 55. The
  // full circle below gives 111 in the same way.
  const std::vector<DemoVec> half = arcPoints(*b.d, "G2 X10 Y0 I5 J0", {0, 0, 0}, {10, 0, 0}, true);
  ASSERT_EQ(half.size(), 55u);
  EXPECT_EQ(half.back(), (DemoVec{10, 0, 0}));
  for (const DemoVec& p : half) {
    EXPECT_NEAR(std::hypot(p[0] - 5, p[1]), 5, 1e-9);
    EXPECT_GE(p[1], -1e-12);  // clockwise from the left end runs over the top
  }
  const std::vector<DemoVec> full = arcPoints(*b.d, "G2 X0 Y0 I5 J0", {0, 0, 0}, {0, 0, 0}, true);
  EXPECT_EQ(full.size(), 111u);
  EXPECT_EQ(full.back(), (DemoVec{0, 0, 0}));
  EXPECT_NEAR(full[55][0], 10, 0.2);
  // R words: the short way for a positive radius, the long way for a negative one.
  const std::vector<DemoVec> shortWay = arcPoints(*b.d, "G3 X10 Y0 R5", {0, 0, 0}, {10, 0, 0}, false);
  // Counterclockwise from the left end runs under the centre, so the middle of the path lies near
  // Y -5.
  EXPECT_LT(shortWay[shortWay.size() / 2][1], -4.9);
  const std::vector<DemoVec> helix = arcPoints(*b.d, "G3 X0 Y10 R-10", {10, 0, 0}, {0, 10, -3}, false);
  // The negative radius takes the 270 degree way round, about 117 chords at radius 10; the 90
  // degree way would give only about 39. Z falls evenly along the arc, hence -1.5 halfway.
  EXPECT_GT(helix.size(), 100u);
  EXPECT_NEAR(helix[helix.size() / 2][2], -1.5, 0.05);
  // An absurd radius is cut into a bounded number of chords rather than taking all memory.
  EXPECT_EQ(arcPoints(*b.d, "G2 X0 Y0 I1000000000000", {0, 0, 0}, {0, 0, 0}, true).size(), 20000u);
  // A radius too small to cut goes straight to the end.
  EXPECT_EQ(arcPoints(*b.d, "G2 X1 I0 J0", {0, 0, 0}, {1, 0, 0}, true).size(), 1u);

  // Run through the machine, the arc ends exactly on its end point.
  SimBench run;
  run.settle("G0 X0 Y0 Z0");
  run.send("G2 X10 Y0 I5 J0 F600\n");
  EXPECT_EQ(run.step(), "ok\r\n");
  // One arc line queues its 55 chords at once, past the 15 slots that the report counts; the first
  // is already moving, which leaves 54.
  EXPECT_EQ(run.d->queue.size(), 54u);
  run.finish();
  EXPECT_EQ(reportField(run.status(), "MPos"), "-590.000,-500.000,-40.000");
}

TEST(DemoMachine, ADwellAnswersWhenItEndsAndAHoldLengthensIt) {
  SimBench b;
  b.send("G4 P2\nG0 X1\n");
  EXPECT_EQ(b.step(), "");
  EXPECT_EQ(b.at(1999), "");
  EXPECT_EQ(b.at(1), "ok\r\nok\r\n");  // the next line runs in the same step
  // The dwell counts towards the planned total just as motion does: what remains after taking off
  // the move is the dwell's two seconds.
  EXPECT_EQ(b.d->plannedMicros - moveMicros(*b.d), 2000000);

  SimBench held;
  held.send("G4 P2\n");
  held.step();
  held.at(500);
  held.send("!");
  EXPECT_EQ(held.run(1000, 100), "");
  held.send("~");
  // 500 ms had passed before the hold, so 1500 ms are left after the resume, whatever the hold's
  // length.
  EXPECT_EQ(held.at(1499), "");
  EXPECT_EQ(held.at(1), "ok\r\n");
}

// L20 chooses the offset that makes the current position read as the given value: at work X 12 the
// machine is at -588, so X0 makes -588 the offset. L2 writes the offset itself. In both cases the
// machine stays where it is and only the work coordinates change.
TEST(DemoMachine, WorkOffsetsFromG10) {
  SimBench b;
  b.settle("G0 X12 Y34");
  EXPECT_EQ(b.settle("G10 L20 P1 X0 Y0"), "ok\r\n");
  EXPECT_EQ(reportField(b.status(), "WCO"), "-588.000,-466.000,-40.000");
  EXPECT_EQ(b.d->workPos, (DemoVec{0, 0, 25}));
  // The planner's position has to be restated in the new coordinates as well, or the next move
  // would start from the old numbers.
  EXPECT_EQ(b.d->programPos, b.d->workPos);

  struct Case {
    const char* line;
    const char* reply;
    const char* wco;  // of G54, the active system
    const char* g55;
  };
  // P0 means the active system, here G54, and P1.4 counts as 1. P numbers outside the range give
  // error 29 and change nothing, while an unknown L is accepted without effect.
  const Case cases[] = {
      {"G10 L2 P7 X0", "error:29", "-600.000,-500.000,-40.000", "-600.000,-500.000,-40.000"},
      {"G10 L2 P-1 X0", "error:29", "-600.000,-500.000,-40.000", "-600.000,-500.000,-40.000"},
      {"G10 L3 P1 X0", "ok", "-600.000,-500.000,-40.000", "-600.000,-500.000,-40.000"},
      {"G10 L2 P2 X-10 Z-5", "ok", "-600.000,-500.000,-40.000", "-10.000,-500.000,-5.000"},
      {"G10 L2 P0 Y-20", "ok", "-600.000,-20.000,-40.000", "-600.000,-500.000,-40.000"},
      {"G10 L2 P1.4 X1", "ok", "1.000,-500.000,-40.000", "-600.000,-500.000,-40.000"},
      {"G10 L20 P2 Z0", "ok", "-600.000,-500.000,-40.000", "-600.000,-500.000,-15.000"},
  };
  for (const Case& c : cases) {
    SimBench t;
    EXPECT_EQ(t.settle(c.line), std::string(c.reply) + "\r\n") << c.line;
    EXPECT_EQ(reportField(t.status(), "WCO"), c.wco) << c.line;
    const std::string offsets = t.settle("$#");
    EXPECT_NE(offsets.find(std::string("[G55:") + c.g55 + "]"), std::string::npos) << c.line << "\n" << offsets;
    // The axis words belong to G10, so they must not also be taken as a move in the current motion
    // mode.
    EXPECT_EQ(t.d->queue.size(), 0u) << c.line;
  }
  // Selecting G55 keeps the machine position.
  SimBench sel;
  sel.settle("G10 L2 P2 X-100 Y-100 Z-10");
  EXPECT_EQ(sel.settle("G55"), "ok\r\n");
  EXPECT_EQ(reportField(sel.status(), "MPos"), "-600.000,-500.000,-15.000");
  // Work position is machine position minus offset: -600 + 100, -500 + 100 and -15 + 10.
  EXPECT_EQ(sel.d->workPos, (DemoVec{-500, -400, -5}));
  EXPECT_EQ(sel.settle("$G"), "[GC:G0 G55 G17 G21 G90 G94 M5 M9 T0 F1000 S0]\r\nok\r\n");
  // A soft reset returns to G54 and keeps the machine position.
  sel.send("\x18");
  EXPECT_EQ(sel.d->activeWcs, 0);
  EXPECT_EQ(reportField(sel.status(), "MPos"), "-600.000,-500.000,-15.000");
}

TEST(DemoMachine, LineCommandsAnswerAsAGrblMachine) {
  struct Case {
    const char* line;
    const char* reply;
  };
  // The tool change is refused in lower case, with a leading zero, and with a comment or other
  // words on the line, and a refused line must not move either. A T word alone is accepted, and an
  // axis letter without a number starts no motion.
  const Case cases[] = {
      {"", "ok\r\n"},
      {"  \t", "ok\r\n"},
      {"$C", "ok\r\n"},
      {"$N", "ok\r\n"},
      {"$SLP", "ok\r\n"},
      {"$X", "[MSG:Caution: Unlocked]\r\nok\r\n"},
      {"$G", "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F1000 S0]\r\nok\r\n"},
      {"M6 T2", "error:20\r\n"},
      {"G0 X1 (M06)", "error:20\r\n"},
      {"m6", "error:20\r\n"},
      {"T2", "ok\r\n"},
      {"G4 P0", "ok\r\n"},
      {"X", "ok\r\n"},
  };
  for (const Case& c : cases) {
    SimBench b;
    EXPECT_EQ(b.settle(c.line), c.reply) << c.line;
    EXPECT_TRUE(b.d->queue.empty()) << c.line;
  }
  SimBench b;
  EXPECT_EQ(b.settle("$#"),
            "[G54:-600.000,-500.000,-40.000]\r\n[G55:-600.000,-500.000,-40.000]\r\n[G56:-600.000,-500.000,-40.000]\r\n"
            "[G57:-600.000,-500.000,-40.000]\r\n[G58:-600.000,-500.000,-40.000]\r\n[G59:-600.000,-500.000,-40.000]\r\n"
            "[G28:0.000,0.000,0.000]\r\n[G92:0.000,0.000,0.000]\r\n[TLO:0.000]\r\n[PRB:0.000,0.000,0.000:0]\r\nok\r\n");
  // Modal words apply in order; M2 returns to G54 and absolute distances and stops the spindle.
  b.settle("G91 G2 F250 M4 S300 G55");
  EXPECT_EQ(b.settle("$G"), "[GC:G2 G55 G17 G21 G91 G94 M4 M9 T0 F250 S300]\r\nok\r\n");
  b.settle("M2");
  EXPECT_EQ(b.settle("$G"), "[GC:G2 G54 G17 G21 G90 G94 M5 M9 T0 F250 S300]\r\nok\r\n");
}

TEST(DemoMachine, MotionLinesFollowTheModalState) {
  SimBench b;
  b.settle("G91 G0 X10");
  // A bare axis word uses the G0 and G91 left by the line before: 10 + 5 = 15.
  b.settle("X5");
  EXPECT_EQ(b.d->workPos, (DemoVec{15, 0, 25}));
  b.settle("G90");
  EXPECT_FALSE(b.d->incremental);
  EXPECT_EQ(b.d->workPos, (DemoVec{15, 0, 25}));
  // G0 with F moves at that rate and sets the modal feed.
  b.send("G0 X20 F100\n");
  b.step();
  EXPECT_DOUBLE_EQ(b.d->moveRate, 100);
  EXPECT_TRUE(b.d->moveRapid);
  EXPECT_DOUBLE_EQ(b.d->modalFeed, 100);
  b.finish();
  // A jog changes neither distance mode, motion mode nor modal feed.
  b.settle("G1 F700");
  // The G91 in a jog applies to that jog alone: it goes from 20 to 30 while the machine stays in
  // absolute mode.
  b.send("$J=G91 X10 F500\n");
  b.step();
  EXPECT_FALSE(b.d->incremental);
  EXPECT_EQ(b.d->motionMode, 1);
  EXPECT_DOUBLE_EQ(b.d->modalFeed, 700);
  EXPECT_DOUBLE_EQ(b.d->moveRate, 500);
  EXPECT_TRUE(b.d->moveIsJog);
  b.finish();
  EXPECT_EQ(b.d->workPos, (DemoVec{30, 0, 25}));
  // A feed move without a usable modal feed still crawls.
  b.settle("G1 F0");
  b.send("G1 X30.001\n");
  b.step();
  // The rate has a floor of 1 mm/min, because a rate of zero would leave the move without an end.
  EXPECT_DOUBLE_EQ(b.d->moveRate, 1);
}

TEST(DemoMachine, SettingLinesReplaceOrAppendTheirEntry) {
  SimBench b;
  // A value is kept as it was typed, so the listing shows $130=500 without decimals and in its old
  // place, while the new key $99 goes to the end.
  EXPECT_EQ(b.settle("$130=500"), "ok\r\n");
  EXPECT_EQ(b.settle("$99=1"), "ok\r\n");
  const std::string listing = b.settle("$$");
  EXPECT_EQ(listing,
            "$0=10\r\n$1=25\r\n$10=1\r\n$11=0.010\r\n$12=0.002\r\n$13=0\r\n$22=1\r\n$23=3\r\n$27=1.000\r\n$32=0\r\n"
            "$110=5000.000\r\n$111=5000.000\r\n$112=1000.000\r\n$120=500.000\r\n$121=500.000\r\n$122=200.000\r\n"
            "$130=500\r\n$131=760.000\r\n$132=100.000\r\n$99=1\r\nok\r\n");
  EXPECT_DOUBLE_EQ(settingFloat(*b.d, "$130", 0), 500);
  // The key must match as a whole: $13 gives its own 0, neither the value of $130 nor the
  // fallback. The fallback is for keys that are absent and for values that are not numbers, such
  // as "fast".
  EXPECT_DOUBLE_EQ(settingFloat(*b.d, "$13", 7), 0);
  EXPECT_DOUBLE_EQ(settingFloat(*b.d, "$7", 7), 7);
  b.settle("$120=fast");
  EXPECT_DOUBLE_EQ(settingFloat(*b.d, "$120", 42), 42);
  SimBench laser(true);
  EXPECT_NE(laser.settle("$$").find("$32=1\r\n$110=5000.000\r\n$111=5000.000\r\n$112=1000.000\r\n$120=1500.000\r\n"),
            std::string::npos);
}

TEST(DemoMachine, HomingEndsAtTheHomePositionAndAnswersOnlyThen) {
  struct Case {
    bool laser;
    const char* setting;
    const char* mpos;
  };
  // The tool ends the pull-off distance $27 away from the home end of each axis. A set bit in $23
  // puts that end at the negative limit: with 760 mm of Y travel and a pull-off of 1, Y ends at
  // -759. With the mask at 0 it ends at -1.
  const Case cases[] = {
      {false, "", "-799.000,-759.000,-1.000"},
      {true, "", "-399.000,-399.000,-1.000"},
      {false, "$23=0", "-1.000,-1.000,-1.000"},
      {false, "$27=2", "-798.000,-758.000,-2.000"},
  };
  for (const Case& c : cases) {
    SimBench b(c.laser);
    if (*c.setting) b.settle(c.setting);
    b.send("$H\n");
    EXPECT_EQ(b.step(), "");
    EXPECT_EQ(b.d->stateWord, "Home");
    std::string out;
    while (out.empty() && b.d->moving) out = b.at(10);
    EXPECT_EQ(out, "ok\r\n");
    EXPECT_FALSE(b.d->moving);
    const std::string r = b.status();
    EXPECT_EQ(reportField(r, "MPos"), c.mpos) << c.setting;
    EXPECT_TRUE(r.starts_with("<Idle|"));
  }
  // Homing also clears an alarm.
  SimBench alarmed;
  // Two millimetres down from the starting height of 25 is too short to touch, so this probe fails
  // and leaves the alarm that homing has to clear.
  alarmed.settle("G38.2 Z23 F100");
  ASSERT_EQ(alarmed.d->stateWord, "Alarm");
  EXPECT_EQ(alarmed.settle("$H"), "ok\r\n");
  EXPECT_EQ(alarmed.d->stateWord, "Idle");
}

// With no surfaces set, contact comes after 3 mm of travel: from Z 5 it is at Z 2, machine -38.
// The ok comes when the line is queued and the probe report only when the move ends.
TEST(DemoMachine, ProbingWithoutSurfacesTouchesAfterItsReach) {
  SimBench b;
  b.settle("G0 Z5");
  b.send("G38.2 Z-10 F100\n");
  EXPECT_EQ(b.step(), "ok\r\n");
  EXPECT_EQ(b.finish(), "[PRB:-600.000,-500.000,-38.000:1]\r\n");
  EXPECT_EQ(b.d->stateWord, "Idle");
  // The probe stopped short of its target at Z -10, so the planner must go on from the contact
  // point.
  EXPECT_EQ(b.d->programPos, (DemoVec{0, 0, 2}));
  EXPECT_NE(b.settle("$#").find("[TLO:0.000]\r\n[PRB:-600.000,-500.000,-38.000:1]\r\nok"), std::string::npos);

  // Two millimetres touch nothing: the alarm empties the queue behind the probe.
  SimBench shortProbe;
  shortProbe.settle("G0 Z5");
  shortProbe.send("G38.2 Z3 F100\nG0 X5\n");
  // The move behind the probe was already accepted with an ok, so dropping it later is visible
  // only through the alarm.
  EXPECT_EQ(shortProbe.step(), "ok\r\nok\r\n");
  EXPECT_EQ(shortProbe.finish(), "[PRB:-600.000,-500.000,-37.000:0]\r\nALARM:4\r\n");
  EXPECT_EQ(shortProbe.d->stateWord, "Alarm");
  EXPECT_TRUE(shortProbe.d->queue.empty());
  EXPECT_EQ(shortProbe.d->programPos, shortProbe.d->workPos);
  EXPECT_EQ(shortProbe.settle("$X"), "[MSG:Caution: Unlocked]\r\nok\r\n");
  EXPECT_EQ(shortProbe.d->stateWord, "Idle");
  EXPECT_EQ(shortProbe.d->workPos, (DemoVec{0, 0, 3}));
}

TEST(DemoMachine, ProbingStopsAtTheFirstFaceItMeets) {
  // Machine coordinates: the router's work origin is at (-600, -500, -40).
  const ProbeSurface top{2, -1, -20, -700, -600, -500, -400};
  struct Case {
    const char* name;
    std::vector<ProbeSurface> faces;
    double radius;
    const char* move;
    const char* report;
  };
  // The report gives the tool's centre, so a side face is met one radius early: -550 - 3 = -553
  // going up in X, and -520 + 2 = -518 going down in Y. The radius also widens a face's extent in
  // X and Y: an edge at -598 is missed at radius 0 and met at radius 3.
  const Case cases[] = {
      {"Z face", {top}, 0, "G38.2 Z10 F200", "[PRB:-600.000,-500.000,-20.000:1]"},
      {"Z face below a nearer one", {top, {2, -1, -15, -700, -600, -500, -400}}, 0, "G38.2 Z10 F200",
       "[PRB:-600.000,-500.000,-15.000:1]"},
      {"Z face beside the tool", {{2, -1, -20, -598, -600, -500, -400}}, 0, "G38.2 Z10 F200",
       "[PRB:-600.000,-500.000,-30.000:0]"},
      {"the tool radius widens it", {{2, -1, -20, -598, -600, -500, -400}}, 3, "G38.2 Z10 F200",
       "[PRB:-600.000,-500.000,-20.000:1]"},
      {"a face the move runs away from", {{2, 1, -20, -700, -600, -500, -400}}, 0, "G38.2 Z10 F200",
       "[PRB:-600.000,-500.000,-30.000:0]"},
      {"X face met by the tool's side", {{0, 1, -550, -600, -100, -400, 0}}, 3, "G38.2 X100 F200",
       "[PRB:-553.000,-500.000,-10.000:1]"},
      {"Y face, negative travel", {{1, -1, -520, -700, -100, -500, 0}}, 2, "G38.3 Y-40 F200",
       "[PRB:-600.000,-518.000,-10.000:1]"},
      {"the Z extent of a side face does not widen", {{0, 1, -550, -600, -9.5, -400, 0}}, 3, "G38.2 X100 F200",
       "[PRB:-500.000,-500.000,-10.000:0]"},
  };
  for (const Case& c : cases) {
    SimBench b;
    b.settle("G0 Z30");  // machine Z -10
    // Once faces are set, the fixed reach no longer applies: a move that misses them runs its full
    // length and reports 0.
    demoSetProbeState(*b.d, c.faces, c.radius);
    const std::string out = b.settle(c.move);
    EXPECT_TRUE(out.starts_with(std::string("ok\r\n") + c.report + "\r\n")) << c.name << "\n" << out;
    const bool touched = std::string(c.report).ends_with(":1]");
    // The alarm must be present exactly when the report ends in 0. The cases that miss all use
    // G38.2, which treats a missing contact as an error.
    EXPECT_EQ(out.find("ALARM:4") == std::string::npos, touched) << c.name;
  }
}

TEST(DemoMachine, EveryLineItWritesIsClassifiedAsWhatItMeans) {
  SimBench b;
  b.d->greeted = false;
  b.send("$I\n");
  std::string out = b.step();
  out += b.at(100);
  out += b.settle("$X");
  out += b.settle("$G");
  out += b.settle("$#");
  out += b.settle("$$");
  out += b.settle("M6");
  out += b.settle("G10 L2 P9");
  out += b.status();
  out += b.settle("G38.2 Z24 F100");
  std::vector<ReplyKind> kinds;
  size_t start = 0;
  for (size_t nl = out.find('\n'); nl != std::string::npos; nl = out.find('\n', start)) {
    std::string line = out.substr(start, nl - start);
    start = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Empty lines are skipped because the greeting begins with a line break of its own; the
    // carriage return is removed since the classifier is given bare lines.
    if (!line.empty()) kinds.push_back(classifyReply(line).kind);
  }
  std::vector<ReplyKind> want = {ReplyKind::version, ReplyKind::info, ReplyKind::ok, ReplyKind::banner, ReplyKind::msg, ReplyKind::ok, ReplyKind::parserState, ReplyKind::ok};
  // Six work systems, G28, G92 and the tool length offset make nine offset lines before the probe
  // line.
  for (int i = 0; i < 9; ++i) want.push_back(ReplyKind::offsets);
  want.push_back(ReplyKind::probe);
  want.push_back(ReplyKind::ok);
  for (int i = 0; i < 19; ++i) want.push_back(ReplyKind::setting);
  want.insert(want.end(), {ReplyKind::ok, ReplyKind::error, ReplyKind::error, ReplyKind::status, ReplyKind::ok, ReplyKind::probe, ReplyKind::alarm});
  EXPECT_EQ(kinds, want);
  const Reply alarm = classifyReply("ALARM:4");
  EXPECT_EQ(alarm.code, 4);
  const Reply banner = classifyReply("Grbl 1.1h ['$' for help]");
  EXPECT_EQ(banner.firmware, FirmwareKind::grbl);
}

TEST(DemoMachine, HostileBytesLeaveItAnsweringStatusRequests) {
  SimBench b;
  // A fixed seed makes the noise the same on every run, so a failure can be repeated.
  std::mt19937 rng(1234);
  std::string noise(100 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(rng() & 0xFF);
  // The chunk length has no relation to line ends, so lines are split across sends and steps fall
  // in the middle of them.
  for (size_t i = 0; i < noise.size(); i += 977) {
    b.send(noise.substr(i, 977));
    b.at(7);
  }
  std::string longLine = "G1 X1 ";
  while (longLine.size() < 10000) longLine += static_cast<char>('A' + rng() % 26) + std::to_string(rng() % 1000) + ".5";
  b.send(longLine + "\n");
  b.run(200);
  // Moves and dwells beyond any clock's range are cut short at the reset, not overflowed.
  b.send("G0 X1" + std::string(300, '0') + "\nG4 P9" + std::string(200, '9') + "\n");
  b.run(50);
  b.send("\x18");
  // Long enough for the greeting, 60 ms after the reset, to be written and then thrown away before
  // the status is compared.
  b.at(100);
  (void)demoTakeOutput(*b.d, -1);
  const std::string r = b.status();
  EXPECT_TRUE(r.starts_with("<Idle|MPos:")) << r;
  EXPECT_TRUE(r.ends_with(">\r\n"));
  EXPECT_EQ(classifyReply(r.substr(0, r.size() - 2)).kind, ReplyKind::status);
  EXPECT_EQ(b.settle("G4 P0"), "ok\r\n");
}

TEST(DemoMachine, TakingOutputGivesTheFirstBytesOrAll) {
  SimBench b;
  b.send("?");
  // Read straight from the field, which removes nothing, so that the pieces taken below can be
  // compared with the whole.
  const std::string all = b.d->output;
  EXPECT_EQ(demoTakeOutput(*b.d, 5), all.substr(0, 5));
  EXPECT_EQ(demoTakeOutput(*b.d, 0), "");
  EXPECT_EQ(demoTakeOutput(*b.d, 1000), all.substr(5));
  EXPECT_EQ(demoTakeOutput(*b.d, -1), "");
}

TEST(DemoMachine, DoorAndHoldStates) {
  struct Case {
    const char* setup;
    const char* bytes;
    const char* state;
  };
  // The digit after the colon is 1 when the byte interrupts a move and 0 when the machine was at
  // rest. The 50 mm move takes about 5 s, so it is still running after the 200 ms below. The 0.1
  // mm probe has failed by then, and its alarm must not be replaced by the door state.
  const Case cases[] = {
      {"", "!", "Hold:0"},
      {"G1 X50 F600", "!", "Hold:1"},
      {"", "\x84", "Door:0"},
      {"G1 X50 F600", "\x84", "Door:1"},
      {"G38.2 Z24.9 F5000", "\x84", "Alarm"},
      {"G1 X50 F600", "!~", "Run"},
      {"", "!~", "Idle"},
      {"M0", "", "Hold:0"},
      {"M1", "~", "Idle"},
  };
  for (const Case& c : cases) {
    SimBench b;
    b.send(std::string(c.setup) + "\n");
    b.step();
    b.at(200);
    b.send(c.bytes);
    EXPECT_EQ(b.d->stateWord, c.state) << c.setup << " / " << c.bytes;
  }
}

TEST(DemoMachine, PortChoiceIsAnsweredNoneAtTheNextPoll) {
  // The pending choice lives outside any bench, so this first check relies on no earlier request
  // being left open. One request is answered by one poll, after which the kind is 0 again.
  EXPECT_EQ(pollPortChoice().kind, 0);
  requestPortChoice();
  EXPECT_EQ(pollPortChoice(), (PortChoice{3, ""}));
  EXPECT_EQ(pollPortChoice().kind, 0);
}

TEST(DemoTransport, ReadsStepTheMachineAndSleepAtMostTenMs) {
  SimBench clockOwner;
  // The transport has a controller of its own and borrows only the clock from the bench, whose
  // controller plays no part here.
  const TransportPtr t = openVirtualTransport(false, clockOwner.clock());
  EXPECT_EQ(transportLabel(t), "Demo CNC (built-in simulator)");
  EXPECT_EQ(transportLabel(openVirtualTransport(true)), "Demo laser (built-in simulator)");
  EXPECT_EQ(read(t, 50, 100), "");
  // The read may wait 50 ms but naps for just 10 and then returns empty, so a caller has to keep
  // reading. A wait of 0 does not sleep at all, which is why only 10 and 3 are recorded below.
  EXPECT_EQ(clockOwner.sleeps, std::vector<int>{10});
  EXPECT_EQ(read(t, 0, 100), "");
  EXPECT_EQ(read(t, 3, 100), "");
  EXPECT_EQ(clockOwner.sleeps, (std::vector<int>{10, 3}));
  write(t, "\r\n\r\n");
  EXPECT_EQ(read(t, 50, 100), "ok\r\nok\r\n");
  // The greeting comes 80 ms after the first byte: within the reads' ten-millisecond naps.
  std::string got;
  // Eight naps of 10 ms add up to the 80 ms after which the greeting is due.
  for (int i = 0; i < 8 && got.empty(); ++i) got = read(t, 50, 100);
  EXPECT_EQ(got, "\r\nGrbl 1.1h ['$' for help]\r\n");
  write(t, "?");
  EXPECT_EQ(read(t, 50, 3), "<Id");
  // The short read left the rest of the status report waiting, and the flush has to drop it, or
  // the next read would return it.
  flushInput(t);
  EXPECT_EQ(read(t, 0, 100), "");
  closeTransport(t);
  // Closing lets go of the simulated machine, and a later read throws instead of returning an
  // empty string, which would look like a quiet machine.
  EXPECT_FALSE(t->demo);
  EXPECT_THROW(read(t, 0, 10), std::exception);
}

}  // namespace
}  // namespace mirsel
