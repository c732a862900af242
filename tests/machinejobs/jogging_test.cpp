// Jogging: the soft-limit box from the profile and the controller, the clamping of jogs at the
// travel's ends and around avoid areas, jogs that follow each other before the controller reports,
// the jog steps, and the avoid regions cached under their full key.
#include "machinejobs/jogging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "machine/controller.h"
#include "support/machinejobs/machinecommand_support.h"
#include "state/settings.h"

namespace mirsel {
namespace {

using machinejobstest::MachineCommandBench;

// Adds nothing to the bench it derives from; it only gives these tests a suite of their own. They
// set the machine's state directly in app, then read the outcome from return values,
// app.status.message or the G-code lines collected in log.posted.
class JoggingBench : public MachineCommandBench {};

// An axis with a positive sign runs from 0 up to its travel, one with a negative or unknown sign
// from minus its travel up to 0. In the row that learns from positions, X at 5 gives 0 .. 800 and
// Y at -5 gives -760 .. 0, while Z at 0.2 still runs down: so small a positive reading does not
// turn the axis round.
TEST_F(JoggingBench, SoftLimitBoxFromProfileSettingsAndSigns) {
  struct Case {
    const char* name;
    std::array<double, 3> travel;
    std::map<int32_t, std::string> settings;
    FirmwareKind firmware;
    std::array<double, 3> mpos;  // what the first report shows; signs start unknown
    bool valid;
    std::array<double, 3> min, max;
    // Has to be looked at before the Z range is used: the row without Z travel still expects -100
    // .. 0 there, with this flag false.
    bool hasZ;
  };
  const std::vector<Case> cases = {
      {"unknown signs run down", {800, 760, 100}, {{22, "1"}}, FirmwareKind::grbl, {0, 0, 0}, true, {-800, -760, -100}, {0, 0, 0}, true},
      {"grblHAL forces the origin", {800, 760, 100}, {{22, "9"}}, FirmwareKind::grblHal, {0, 0, 0}, true, {0, 0, 0}, {800, 760, 100}, true},
      {"Grbl learns from positions", {800, 760, 100}, {{22, "9"}}, FirmwareKind::grbl, {5, -5, 0.2}, true, {0, -760, -100}, {800, 0, 0}, true},
      {"setting stands in for X", {0, 760, 100}, {{22, "1"}, {130, "500.000"}}, FirmwareKind::grbl, {0, 0, 0}, true, {-500, -760, -100}, {0, 0, 0}, true},
      {"unreadable setting", {0, 760, 100}, {{22, "1"}, {130, "abc"}}, FirmwareKind::grbl, {0, 0, 0}, false, {0, 0, 0}, {0, 0, 0}, false},
      {"no Z travel", {800, 760, 0}, {{22, "1"}}, FirmwareKind::grbl, {0, 0, 0}, true, {-800, -760, -100}, {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.machines[0].travel = c.travel;
    app.settingsCopy.values = c.settings;
    app.machineStatus.firmware = c.firmware;
    for (size_t a = 0; a < 3; ++a) app.machineStatus.report.mpos[a] = c.mpos[a];
    // A learnt sign outlives later reports, so without this reset the positive signs of the
    // grblHAL row would carry into the rows after it. The update has to come before the box is
    // asked for, since the box is built from the signs.
    machineJobsOf(app).axisSigns = {0, 0, 0};
    updateAxisSigns(app);
    const SoftLimitBox box = softLimitBox(app);
    EXPECT_EQ(box.valid, c.valid);
    EXPECT_EQ(box.hasZ, c.hasZ);
    EXPECT_EQ(box.min, c.min);
    EXPECT_EQ(box.max, c.max);
    EXPECT_EQ(softLimitsActive(app), c.valid);
  }
}

// The sign is taken from the first clear position and then held: moving from -10 to 10 changes
// nothing until a homing cycle or a lost connection clears it.
TEST_F(JoggingBench, SignsForgottenOnDisconnectAndAfterHoming) {
  app.machineStatus.report.mpos = {-10, -10, -10};
  machineJobsOf(app).axisSigns = {0, 0, 0};
  updateAxisSigns(app);
  EXPECT_EQ(machineJobsOf(app).axisSigns, (std::array<int32_t, 3>{-1, -1, -1}));
  app.machineStatus.report.mpos = {10, 10, 10};
  updateAxisSigns(app);
  EXPECT_EQ(machineJobsOf(app).axisSigns, (std::array<int32_t, 3>{-1, -1, -1})) << "a learnt sign stays";
  // The position stays at 10 throughout, so the change from -1 to 1 can come only from having
  // passed through the home state.
  app.machineStatus.report.state = ControllerState::home;
  updateAxisSigns(app);
  app.machineStatus.report.state = ControllerState::idle;
  updateAxisSigns(app);
  EXPECT_EQ(machineJobsOf(app).axisSigns, (std::array<int32_t, 3>{1, 1, 1})) << "a homing cycle starts afresh";
  // The report still shows 10 on each axis, yet no sign may be learnt from it while disconnected.
  app.machineStatus.connState = ConnectionState::disconnected;
  updateAxisSigns(app);
  EXPECT_EQ(machineJobsOf(app).axisSigns, (std::array<int32_t, 3>{0, 0, 0}));
}

// X may run from -800 to 0. From -795 a jog of -10 would end at -805, so 5 mm of it are sent. From
// -803, already outside, a jog further out is refused, but one back in goes out at its full
// length, so the machine can always be brought back.
TEST_F(JoggingBench, JogsClampedAtTheTravel) {
  struct Case {
    const char* name;
    double machineX;
    double move;
    std::string setting22;
    bool softLimits;
    std::vector<std::string> posted;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"shortened", -795, -10, "1", true, {"jog:$J=G91 G21 X-5 F2000"}, ""},
      {"beyond the end, further out", -803, -10, "1", true, {}, "Soft limits: X at the end of travel"},
      {"beyond the end, back in", -803, 10, "1", true, {"jog:$J=G91 G21 X10 F2000"}, ""},
      {"trailing space reads", -795, -10, "1 ", true, {"jog:$J=G91 G21 X-5 F2000"}, ""},
      {"homing off", -795, -10, "0", true, {"jog:$J=G91 G21 X-10 F2000"}, ""},
      {"profile's limits off", -795, -10, "1", false, {"jog:$J=G91 G21 X-10 F2000"}, ""},
      {"nothing asked", -795, 0, "1", true, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    app.settingsCopy.values[22] = c.setting22;
    app.machines[0].softLimits = c.softLimits;
    app.machineStatus.report.mpos[0] = c.machineX;
    // With a jog still marked as underway, the clamping could start from where the previous row's
    // jog ends and not from the position this row reports.
    machineJobsOf(app).jogUnderway = false;
    // The return value tells whether a jog was sent. A shortened jog counts as sent and leaves the
    // status empty; a jog of zero length returns false without a message.
    EXPECT_EQ(clipJog(app, {c.move, 0, 0}, 2000), !c.posted.empty());
    EXPECT_EQ(log.posted, c.posted);
    EXPECT_EQ(app.status.message, c.status);
  }
}

// The report stays at X -15 through all three steps, so the end of each jog must be remembered.
// The first goes to -5, the second has only 5 mm left to 0, and the third is refused. Clamped from
// the report alone, each would have been sent as if the others had not happened.
TEST_F(JoggingBench, QuickStepsStartWhereThePreviousEnds) {
  app.machineStatus.report.mpos = {-15, -300, -40};
  machineJobsOf(app).jogStepIndex = 2;  // 10 mm
  jogStep(app, 1, 0, 0);
  jogStep(app, 1, 0, 0);
  jogStep(app, 1, 0, 0);
  EXPECT_EQ(log.posted, (std::vector<std::string>{"jog:$J=G91 G21 X10 F2000", "jog:$J=G91 G21 X5 F2000"}));
  EXPECT_EQ(app.status.message, "Soft limits: X at the end of travel");
  // Once the controller's report is older than the jog by 0.6 s, the report counts again.
  restart();
  machineJobsOf(app).lastJogTime = controllerClock() - 0.7;
  jogStep(app, 0, 0, 1);
  EXPECT_EQ(log.posted, (std::vector<std::string>{"jog:$J=G91 G21 Z10 F600"}));
}

TEST_F(JoggingBench, ContinuousJogStopsAtTheLimit) {
  app.machines[0].travel = {800, 760, 100};
  app.machineStatus.report.mpos = {-400, -300, -40};
  // The longest move is the shortest travel; it ends at the limit at the latest.
  jogToward(app, 0, 1, 0);
  jogToward(app, 0, 0, -1);
  // The shortest travel is Z's 100 mm, so Y is sent 100 mm, from -300 to -200. Z starts at -40 and
  // has just 60 mm left above -100. Being cut short here is the normal end of a continuous jog and
  // gives no message.
  EXPECT_EQ(log.posted, (std::vector<std::string>{"jog:$J=G91 G21 Y100 F2000", "jog:$J=G91 G21 Z-60 F600"}));
  EXPECT_EQ(app.status.message, "");
  cancelJog(app);
  EXPECT_FALSE(machineJobsOf(app).jogUnderway);
  restart();
  // While a job runs, neither kind of jog may send anything to the controller.
  app.machineStatus.jobState = JobState::running;
  jogToward(app, 1, 0, 0);
  jogStep(app, 1, 0, 0);
  EXPECT_TRUE(log.posted.empty());
}

// The first area may be crossed above its safe height, the second at no height. Down from Z 20
// over the first, the jog ends at the safe height of 5, hence Z-15. Going across from X 40, it
// ends at 49.98, 0.02 mm short of the edge at 50. From inside an area, moves up or out pass
// unshortened.
TEST_F(JoggingBench, AvoidAreasStopJogs) {
  addAvoidRect(10, 10, 30, 30, true);
  addAvoidRect(50, 10, 70, 30, false);
  struct Case {
    const char* name;
    std::array<double, 3> from;  // work position
    std::array<double, 3> move;
    std::string posted;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"down over a pass-over area stops at the safe height", {20, 20, 20}, {0, 0, -30}, "jog:$J=G91 G21 Z-15 F600",
       "Stopped at an avoid area"},
      {"down over a never-enter area", {60, 20, 20}, {0, 0, -30}, "", "In an avoid area: jog up or out only"},
      {"down inside a pass-over area", {20, 20, 2}, {0, 0, -1}, "", "In an avoid area: jog up or out only"},
      {"straight up", {60, 20, 2}, {0, 0, 10}, "jog:$J=G91 G21 Z10 F600", ""},
      {"across, stopped at the edge", {40, 20, 2}, {20, 0, 0}, "jog:$J=G91 G21 X9.98 F600", "Stopped at an avoid area"},
      {"out of a never-enter area", {60, 20, 2}, {20, 0, 0}, "jog:$J=G91 G21 X20 F600", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    at(c.from[0], c.from[1], c.from[2]);
    clipJog(app, c.move, 600);
    // An empty string in the table stands for no jog at all, not for an empty line sent.
    EXPECT_EQ(log.posted, c.posted.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.posted});
    EXPECT_EQ(app.status.message, c.status);
  }
  at(60, 20, 2);
  EXPECT_TRUE(toolInAvoidArea(app));
  // Until the stock's place is known the areas mean nothing on the machine.
  machineJobsOf(app).stockPlaced = false;
  EXPECT_FALSE(toolInAvoidArea(app));
  restart();
  clipJog(app, {0, 0, -1}, 600);
  EXPECT_EQ(log.posted, (std::vector<std::string>{"jog:$J=G91 G21 Z-1 F600"}));
}

// The default list follows the display unit, but steps are held in millimetres: 0.001 inch is
// 0.0254 mm. Only the text is converted back to inches.
TEST_F(JoggingBench, JogSteps) {
  MachineProfile p = app.machines[0];
  EXPECT_EQ(jogStepsOf(app, p), (std::vector<double>{0.1, 1, 10, 100}));
  EXPECT_EQ(jogStepsText(app, p), "0.1, 1, 10, 100");
  app.settings.inches = true;
  EXPECT_EQ(jogStepsOf(app, p), (std::vector<double>{0.0254, 0.254, 2.54, 25.4}));
  EXPECT_EQ(jogStepsText(app, p), "0.001, 0.01, 0.1, 1");
  p.jogSteps = {0.5, 5};
  EXPECT_EQ(jogStepsOf(app, p), (std::vector<double>{0.5, 5})) << "a list of the user's own stays";
  app.settings.inches = false;
  // An index outside the list is brought to its nearest end: 7 gives the last step, -3 the first.
  // The list read here is the one of the machine in app, as p is a copy and its own steps do not
  // reach it.
  machineJobsOf(app).jogStepIndex = 7;
  EXPECT_EQ(currentJogStep(app), 100);
  machineJobsOf(app).jogStepIndex = -3;
  EXPECT_EQ(currentJogStep(app), 0.1);
}

TEST_F(JoggingBench, TravelProblemTexts) {
  // Y at -10 lies inside its travel and is left out. Positions are shown with one decimal, so
  // -812.26 reads -812.3.
  EXPECT_EQ(travelProblems(app, {-812.26, -10, 3}, 0.01), "X -812.3 (travel -800 .. 0), Z 3 (travel -100 .. 0)");
  // 0.005 mm past the end is within the tolerance of 0.01, so it is no problem.
  EXPECT_EQ(travelProblems(app, {-800.005, 0}, 0.01), "");
  EXPECT_TRUE(targetBeyondTravel(app, "Go to zero", {-812, -10, 3}));
  EXPECT_EQ(app.status.message, "Soft limits: Go to zero goes past X, Z");
  // If the setting cannot be read, the limits do not apply, and the target refused above is let
  // through.
  app.settingsCopy.values[22] = "abc";
  EXPECT_FALSE(targetBeyondTravel(app, "move", {-812, -10, 3}));
}

// Avoid areas whose cache keys hash alike, found by searching the clearance of one area.
TEST_F(JoggingBench, CollidingAvoidKeysGetTheirOwnRegions) {
  DocObject area = addAvoidRect(10, 10, 30, 30, false);
  std::unordered_map<uint32_t, double> seen;
  double a = -1, b = -1;
  // Tries clearances from 1 mm up in steps of 0.0001 mm until two give the same 32-bit hash. Both
  // variables start at -1, below any clearance tried, so a negative value afterwards means that no
  // pair was found.
  for (int i = 0; i < 2000000 && a < 0; ++i) {
    const double clearance = 1 + i * 0.0001;
    area->clearance = clearance;
    const uint32_t h = machineAvoidKey(app, 0).hash;
    if (auto it = seen.find(h); it != seen.end()) {
      a = it->second;
      // At most 120000 hashes are kept, which bounds the memory; later clearances are still looked
      // up among them. If the hashes spread evenly, some 1.88 million further tries against 120000
      // entries give about 50 expected hits, so the search should end early.
      b = clearance;
    } else if (seen.size() < 120000) {
      seen.emplace(h, clearance);
    }
  }
  ASSERT_GE(a, 0) << "no collision found";
  area->clearance = a;
  // Fills the cache for clearance a. No other regions may be asked for before the second call, or
  // that call would no longer meet an entry with the same hash but a different key.
  const MachineAvoid first = machineAvoidRegions(app);
  area->clearance = b;
  const AvoidCacheKey keyAtB = machineAvoidKey(app, 0);
  area->clearance = a;
  ASSERT_EQ(machineAvoidKey(app, 0).hash, keyAtB.hash);
  area->clearance = b;
  const MachineAvoid second = machineAvoidRegions(app);
  ASSERT_TRUE(first.valid && second.valid);
  // The blocked region starts at the area's left edge less the clearance and a margin of 0.02 mm:
  // a clearance of 3 would give 6.98. A cache that compared hashes alone would return the first
  // edge for the second clearance too.
  EXPECT_NEAR(first.regions.blocked.bounds.minX, 10 - a - 0.02, 1e-3);
  EXPECT_NEAR(second.regions.blocked.bounds.minX, 10 - b - 0.02, 1e-3) << "the regions of other areas were kept";
}

}  // namespace
}  // namespace mirsel
