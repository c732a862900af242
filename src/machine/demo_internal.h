// The simulated machine's state and the procedures of its three halves: the byte interface and the
// step (demo.cpp), the line interpreter (demolines.cpp) and the planner with probing
// (demomotion.cpp). Only the demo transport and the tests reach these.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "machine/demo.h"

namespace mirsel {

using DemoVec = std::array<double, 3>;

// One accepted motion, in work coordinates.
struct DemoBlock {
  std::string text;
  DemoVec target{};
  double rate = 0;  // mm/min
  bool probe = false;
  bool jog = false;
  bool rapid = false;
};

// Monotonic times are nanoseconds of the demo's clock.
struct DemoController {
  DemoClock clock;
  std::string inputBuffer;
  std::string output;
  std::deque<std::string> pendingLines;
  DemoVec workPos{0, 0, 25};
  DemoVec activeOffset{};
  std::array<DemoVec, 6> offsetTable{};
  int32_t activeWcs = 0;
  std::string stateWord = "Idle";
  std::deque<DemoBlock> queue;
  int32_t rxUsed = 0;
  bool greeted = false;
  int64_t greetingDue = 0;
  bool greetingPending = false;
  std::vector<std::string> settingLines;
  double modalFeed = 1000;
  double rapidFeedRate = 5000;
  double spindleValue = 0;
  char spindleDir = 0;  // 'S' after M3, 'C' after M4, 0 after M5
  int32_t rxCapacity = 128;
  bool laser = false;
  bool incremental = false;
  int32_t motionMode = 0;
  double probeReach = 3.0;
  std::vector<ProbeSurface> probeSurfaces;
  double probeRadius = 0;
  DemoVec programPos{0, 0, 25};
  bool probeContact = false;
  int32_t feedOverride = 100;
  int32_t rapidOverride = 100;
  int32_t spindleOverride = 100;
  DemoVec probeMachinePos{};
  bool moving = false;
  bool moveIsProbe = false;
  bool moveIsJog = false;
  bool moveIsHoming = false;
  bool dwelling = false;
  int64_t dwellUntil = 0;
  DemoVec moveOrigin{};
  DemoVec moveTarget{};
  int64_t moveStartTime = 0;
  double moveDuration = 0;  // ms
  double moveRate = 0;      // mm/min
  double moveFactor = 0;
  bool moveRapid = false;
  int64_t lastStep = 0;
  double startSpeed = 0, cruiseSpeed = 0, endSpeed = 0;  // mm/s
  double accel = 0;                                       // mm/s²
  double accelTime = 0, cruiseTime = 0, decelTime = 0;    // s
  double moveLength = 0;                                  // mm
  double prevExitSpeed = 0;
  double speed = 0;
  // What the machine has planned so far: every started move's duration and every dwell's, in whole
  // microseconds as the step counts them. Job timing is checked against it.
  int64_t plannedMicros = 0;
};

// The clock's now.
int64_t demoNow(const DemoController& d);
// Appends text and CR LF to the output.
void demoReply(DemoController& d, std::string_view text);
void sendGreeting(DemoController& d);
// Three coordinates with exactly three decimals each, joined by commas.
std::string demoCoords(const DemoVec& v);
// "[PRB:x,y,z:1]" of the last probe move, flag 0 without contact.
std::string probeReportText(const DemoController& d);
// A move's duration in whole microseconds, as the step counts it.
int64_t moveMicros(const DemoController& d);

// The line interpreter.
void executeLine(DemoController& d, const std::string& line);
DemoBlock parseMotion(DemoController& d, std::string_view line);
void queueMotion(DemoController& d, std::string_view line);
std::vector<DemoVec> arcPoints(const DemoController& d, std::string_view line, const DemoVec& start,
                               const DemoVec& end, bool clockwise);
double settingFloat(const DemoController& d, std::string_view key, double fallback);
void setWorkSystem(DemoController& d, int k);
bool hasXyzWord(std::string_view line);
bool needsIdle(std::string_view line);
bool isSpindleLine(std::string_view line);
bool isProbeLine(std::string_view line);

// Distance (mm) and speed (mm/s) at t seconds into the current move.
struct ProfilePoint {
  double distance = 0;
  double speed = 0;
};

// The planner and probing.
void startBlock(DemoController& d, const DemoBlock& block, int64_t startTime);
ProfilePoint profileAt(const DemoController& d, double t);
double profileFraction(DemoController& d, double ms);
void finishMove(DemoController& d);
void replanMove(DemoController& d);
void planProfile(DemoController& d, double length, double nominal, double entry, double exit, double acceleration);
double accelAlong(const DemoController& d, const DemoVec& direction);
double junctionSpeed(const DemoController& d, const DemoVec& d1, const DemoVec& d2, double acceleration);

}  // namespace mirsel
