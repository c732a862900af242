// The machine commands: zeroing, going to the work zero (lifted, around avoid areas, within the
// travel), typed moves, the spindle, macros and the real-time bytes, each with what it posts and
// what it says.
#include "machinejobs/machinecommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/machinejobs/machinecommand_support.h"
#include "machinejobs/jogging.h"

namespace mirsel {
namespace {

using machinejobstest::MachineCommandBench;

// The expected posts are strings whose prefix names the channel: "console:" for text lines, "jog:"
// for jog commands, "realtime:" for single bytes.
class CommandsBench : public MachineCommandBench {
 protected:
  std::vector<std::string> console(const std::string& program) { return {"console:" + program}; }
};

TEST_F(CommandsBench, ZeroAxes) {
  struct Case {
    std::vector<int> axes;
    std::string line;
    // Zeroing Z alone leaves stockPlaced as it was; a list with X or Y in it sets the flag.
    bool placed;
  };
  for (const Case& c : std::vector<Case>{{{2}, "G10 L20 P0 Z0", false},
                                         {{0, 1}, "G10 L20 P0 X0 Y0", true},
                                         {{1}, "G10 L20 P0 Y0", true}}) {
    SCOPED_TRACE(c.line);
    restart();
    // Starting from false means that a true afterwards can only come from zeroAxes.
    machineJobsOf(app).stockPlaced = false;
    zeroAxes(app, c.axes);
    // G10 L20 P0 gives the current position the named value in the active work coordinate system.
    // The $# after it makes Grbl print its stored offsets, so the order matters: asked first, it
    // would answer with the old ones.
    EXPECT_EQ(log.posted, (std::vector<std::string>{"console:" + c.line, "console:$#"}));
    EXPECT_EQ(machineJobsOf(app).stockPlaced, c.placed);
  }
  restart();
  // Axis 0 is valid here, so the empty log comes from the link state alone.
  app.machineStatus.connState = ConnectionState::connecting;
  zeroAxes(app, {0});
  EXPECT_TRUE(log.posted.empty());
}

TEST_F(CommandsBench, GoToZeroLiftsTravelsAndComesDown) {
  struct Case {
    const char* name;
    bool bedZero;
    // This is the feed of the last move down. A profile with 0 here must give F1, as a G1 at feed
    // 0 would never arrive.
    double jogFeedZ;
    bool inches;
    std::string program;
    std::string status;
  };
  // The message names the height in the user's unit: 18 mm is 18 / 25.4 = 0.7087 in.
  const std::string bed = "Going to the work zero: Z stops on the stock's top (Z ";
  const std::vector<Case> cases = {
      {"material zero", false, 600, false, "G90 G21\nG0 Z10\nG0 X0 Y0\nG1 Z0 F600\n", ""},
      {"bed zero", true, 600, false, "G90 G21\nG0 Z23\nG0 X0 Y0\nG1 Z18 F600\n",
       bed + "18 mm), as the job's Z zero is the bed"},
      {"bed zero in inches", true, 600, true, "G90 G21\nG0 Z23\nG0 X0 Y0\nG1 Z18 F600\n",
       bed + "0.7087 in), as the job's Z zero is the bed"},
      {"no Z feed", false, 0, false, "G90 G21\nG0 Z10\nG0 X0 Y0\nG1 Z0 F1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    // The thickness is the same in all cases but counts only with the zero on the bed. There the
    // stock's top is at Z18, so the descent ends at 18 and the lift is at 23, 5 mm above the top;
    // with the zero on the material they are 0 and 10.
    app.document->job.thickness = 18;
    app.document->job.zZero = c.bedZero ? ZZero::machineBed : ZZero::materialSurface;
    app.machines[0].jogFeedZ = c.jogFeedZ;
    // The unit changes the message and not the program, which stays in G21.
    app.settings.inches = c.inches;
    goToZero(app);
    EXPECT_EQ(log.posted, console(c.program));
    EXPECT_EQ(app.status.message, c.status);
  }
}

TEST_F(CommandsBench, GoToZeroRefusals) {
  // The lift would leave the travel: the work zero lies 5 mm below the machine's top.
  app.machineStatus.workOffset[2] = -5;
  // Machine Z is work Z plus the offset, so a lift to work Z10 would be machine Z 5, above the top
  // at 0.
  at(100, 100, 0);
  goToZero(app);
  EXPECT_TRUE(log.posted.empty());
  EXPECT_EQ(app.status.message, "Soft limits: Go to zero goes past Z");

  // With this offset the lift to work Z10 is machine Z -50, inside the travel, so the refusals
  // below come from the avoid areas and not from the soft limits.
  app.machineStatus.workOffset[2] = -60;
  addAvoidRect(40, 40, 60, 60, false);
  DocObject aroundZero = addAvoidRect(-5, -5, 5, 5, true);
  struct Case {
    const char* name;
    std::array<double, 3> from;
    std::string status;
  };
  // Both areas exist in both cases. In the first one the tool and the zero are each inside an
  // area, and the message about the tool must win.
  for (const Case& c : std::vector<Case>{{"tool inside", {50, 50, 2}, "Go to zero: in an avoid area, jog out first"},
                                         {"zero inside", {100, 100, 2}, "Go to zero: zero is in an avoid area"}}) {
    SCOPED_TRACE(c.name);
    restart();
    at(c.from[0], c.from[1], c.from[2]);
    goToZero(app);
    EXPECT_TRUE(log.posted.empty());
    EXPECT_EQ(app.status.message, c.status);
  }
}

// A never-enter area between the tool and the zero: the way goes round it at the lift height, and
// no straight piece of it enters the area.
TEST_F(CommandsBench, GoToZeroRoutesAroundAvoidAreas) {
  // The straight way from X80 Y50 to zero crosses X40 at Y25 and X20 at Y12.5, both within the
  // rectangle's sides, so a detour is forced.
  addAvoidRect(20, -20, 40, 120, false, 2);
  at(80, 50, 0);
  goToZero(app);
  ASSERT_EQ(log.posted.size(), 1u);
  std::vector<Vec3> points = {{80, 50, 0}};
  // Drops the 8 characters of "console:" to leave the bare program.
  std::string text = log.posted[0].substr(8);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  // Two lines before the way and two after it leave at least two corner points. Stopping here also
  // keeps the indexing below within the list.
  ASSERT_GE(lines.size(), 6u) << text;
  EXPECT_EQ(lines.front(), "G90 G21");
  EXPECT_EQ(lines[1], "G0 Z10");
  EXPECT_EQ(lines[lines.size() - 2], "G0 X0 Y0");
  EXPECT_EQ(lines.back(), "G1 Z0 F600");
  points.push_back({80, 50, 10});
  // Walks the detour lines alone, skipping the mode line and the lift at the front and the last
  // two lines. Adding 2 to i, instead of subtracting from the unsigned size, cannot wrap round.
  for (size_t i = 2; i + 2 < lines.size(); ++i) {
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "G0 X%lf Y%lf Z%lf", &x, &y, &z), 3) << lines[i];
    EXPECT_EQ(z, 10);
    points.push_back({x, y, z});
  }
  points.push_back({0, 0, 10});
  points.push_back({0, 0, 0});
  // The G-code rounds the corners to a micron; the way keeps the drawn clearance to within that.
  const JogAvoid regions = buildJogAvoid({{{{{20, -20}, {40, -20}, {40, 120}, {20, 120}}}, 1.999, kAvoidNeverEnter}}, 0);
  // A fraction of 1 means the whole piece may be travelled. The pieces include the lift at the
  // start and the descent at zero.
  for (size_t i = 0; i + 1 < points.size(); ++i)
    EXPECT_EQ(allowedMoveFraction(regions, points[i], points[i + 1], 5), 1) << "piece " << i;
}

TEST_F(CommandsBench, MoveAxisTo) {
  // The area lies across the Y axis from 40 to 60, so a move from Y0 to Y80 meets it while the X
  // moves along Y0 pass clear.
  addAvoidRect(-10, 40, 10, 60, false);
  struct Case {
    const char* name;
    int axis;
    double value;
    std::string posted;
    std::string status;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {"within the travel", 0, 100, "jog:$J=G90 G21 X100 F2000", "Moving X to 100 mm"},
      {"Z at its own feed", 2, 12.5, "jog:$J=G90 G21 Z12.5 F600", "Moving Z to 12.5 mm"},
      {"past the travel", 0, 500, "", "Soft limits: move goes past X"},
      {"not a number", 1, std::nan(""), "", "Not moved: the Y position is not a number"},
      {"infinite", 0, -inf, "", "Not moved: the X position is not a number"},
      {"an avoid area in the way", 1, 80, "", "Not moved: an avoid area is in the way"},
      {"no such axis", 3, 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    at(0, 0, 2);
    // Set beforehand so that the check can tell the outcomes apart: a posted move clears the flag,
    // a refused one leaves it set.
    machineJobsOf(app).jogUnderway = true;
    moveAxisTo(app, c.axis, c.value);
    EXPECT_EQ(log.posted, c.posted.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.posted});
    EXPECT_EQ(app.status.message, c.status);
    EXPECT_EQ(machineJobsOf(app).jogUnderway, c.posted.empty()) << "a typed move starts from the report";
  }
  restart();
  // The value is passed in mm whatever the unit shown, so 25.4 is reported as 1 in.
  app.document->job.units = Units::inches;
  moveAxisTo(app, 0, 25.4);
  EXPECT_EQ(app.status.message, "Moving X to 1 in");
  restart();
  app.machineStatus.jobState = JobState::running;
  moveAxisTo(app, 0, 10);
  EXPECT_TRUE(log.posted.empty());
}

TEST_F(CommandsBench, SpindleMacrosAndRealtime) {
  machineJobsOf(app).spindleSpeed = 18000;
  spindleOn(app, true);
  // A negative speed must go out as S0, not as a negative S word.
  machineJobsOf(app).spindleSpeed = -5;
  spindleOn(app, false);
  spindleOff(app);
  homeMachine(app);
  unlockMachine(app);
  EXPECT_EQ(log.posted, (std::vector<std::string>{"console:M3 S18000", "console:M4 S0", "console:M5", "console:$H",
                                                  "console:$X"}));
  struct Case {
    const char* name;
    std::string macro;
    std::vector<std::string> posted;
  };
  // A macro goes out as one post, its lines joined by LF with no LF at the end. CR LF, a bare CR
  // and a bare LF all end a line; comments and the lines they leave empty are dropped, and if
  // nothing remains there is no post.
  const std::vector<Case> cases = {
      {"CR LF with a comment line", "G90 G0 Z0\r\n(park)\r\nG53 G0 X0 Y0", {"console:G90 G0 Z0\nG53 G0 X0 Y0"}},
      {"bare CR and LF", "G0 X1\rG0 X2\n\nG0 X3 ; last", {"console:G0 X1\nG0 X2\nG0 X3"}},
      {"only comments", "(one)\n; two\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    runMacro(app, c.macro);
    EXPECT_EQ(log.posted, c.posted);
  }
  // A link still connecting takes real-time bytes and the reset, and nothing else.
  restart();
  app.machineStatus.connState = ConnectionState::connecting;
  spindleOn(app, true);
  runMacro(app, "G0 X1");
  sendRealtime(app, '!');
  softResetMachine(app);
  // 33 is '!', Grbl's feed hold, and 24 is Ctrl-X, its soft reset.
  EXPECT_EQ(log.posted, (std::vector<std::string>{"realtime:33", "realtime:24"}));
  restart();
  app.machineStatus.connState = ConnectionState::disconnected;
  softResetMachine(app);
  EXPECT_TRUE(log.posted.empty());
}

// An error answer to a line a button sent is shown at that button's place, in words; an error to a
// line typed in the Console, or one already matched, shows nowhere; pressing the button again
// clears the error until its new answer comes.
TEST_F(CommandsBench, ErrorAnswersShowAtTheButtonThatSentTheLine) {
  const std::string homing = "Home: Homing is not enabled in the controller's settings ($22)";
  struct Case {
    const char* what;
    std::function<void(AppContext&)> press;
    int32_t code;
    // This must equal a line the press sent, as the answer is matched to its button by text. For a
    // macro, a single line of it is enough.
    std::string line;  // the line the error answered
    std::string place;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"home with homing off", homeMachine, 5, "$H", "status", homing},
      {"unlock", unlockMachine, 9, "$X", "status",
       "Unlock: The controller takes no G-code in alarm or while jogging: unlock ($X) or home ($H) first"},
      {"a typed move beyond the travel", [](AppContext& a) { moveAxisTo(a, 0, 10); }, 15, "$J=G90 G21 X10 F2000",
       "status", "Move: The move would go beyond the machine's travel, so the controller did not make it"},
      {"spindle", [](AppContext& a) { spindleOn(a, true); }, 20, "M3 S0", "spindle",
       "Spindle: The controller does not support a G-code command of the line"},
      {"second line of a macro", [](AppContext& a) { runMacro(a, "G0 X1\nG38.2 Z-5 F100"); }, 33, "G38.2 Z-5 F100",
       "macros", "Macro: The move's target is not valid (an arc that cannot be drawn, or a probe that is already there)"},
      {"a line typed in the Console", [](AppContext&) {}, 5, "$H", "status", ""},
  };
  // A running count of errors, raised for each new answer; a repeated count is ignored.
  int32_t errors = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // There is no restart between the cases, so the state carries over. The last case relies on
    // this: its $H finds no waiting press, since the first case's press was already matched.
    c.press(app);
    takeCommandError(app, ++errors, c.code, c.line);
    EXPECT_EQ(buttonErrorAt(app, c.place), c.shown);
    // A new error also replaces one shown elsewhere: after the move's error at "status", the
    // spindle's leaves "status" empty.
    for (const char* other : {"status", "spindle", "probe", "macros"}) {
      if (!c.shown.empty() && other != c.place) {
        EXPECT_EQ(buttonErrorAt(app, other), "") << other;
      }
    }
    // The same count again is no new answer.
    takeCommandError(app, errors, 8, "$H");
    EXPECT_EQ(buttonErrorAt(app, c.place), c.shown);
  }
  homeMachine(app);
  takeCommandError(app, ++errors, 5, "$H");
  EXPECT_EQ(buttonErrorAt(app, "status"), homing);
  homeMachine(app);
  EXPECT_EQ(buttonErrorAt(app, "status"), "") << "pressed again, the old answer is gone";
  // A new link counts its errors from 0.
  takeCommandError(app, 1, 5, "$H");
  // Count 1 is below the 7 reached before, yet the error shows, so a new answer is known by a
  // changed count and not by a higher one. The line matches the second press of Home above.
  EXPECT_EQ(buttonErrorAt(app, "status"), homing);
}

}  // namespace
}  // namespace mirsel
