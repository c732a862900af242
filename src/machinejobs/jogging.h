// Jogging within the machine's travel and around the job's avoid areas: the jog steps offered,
// the soft-limit box learnt from the profile and the controller, where a jog starts when jogs
// follow each other faster than the controller reports, the avoid regions for machine moves (built
// once per tool radius and set of avoid objects), and the clipping of every jog before it is sent.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/avoid.h"
#include "machine/profiles.h"

namespace mirsel {

struct AppContext;

// The machine's travel in machine coordinates (mm); every field zero when not valid.
struct SoftLimitBox {
  bool valid = false;
  std::array<double, 3> min{};
  std::array<double, 3> max{};
  bool hasX = false, hasY = false, hasZ = false;
};

// The avoid regions of the job for machine moves, in work coordinates (machine = work + offset).
struct MachineAvoid {
  bool valid = false;
  JogAvoid regions;
  double safeHeight = 0;
  std::array<double, 3> workOffset{};
};

// Jog steps in mm: the profile's own list, else the default list in the user's units.
std::vector<double> jogStepsOf(const AppContext& app, const MachineProfile& profile);
std::vector<double> currentJogSteps(AppContext& app);
double currentJogStep(AppContext& app);
std::string jogStepsText(const AppContext& app, const MachineProfile& profile);
std::string formatStepLength(const AppContext& app, double mm);

// Bit 0 of the controller's setting 22; false when it is missing or not an integer.
bool homingEnabled(const AppContext& app);
// Learns per axis whether the machine's coordinates run up or down from 0; once a frame.
void updateAxisSigns(AppContext& app);
SoftLimitBox softLimitBox(AppContext& app);
bool softLimitsActive(AppContext& app);
std::array<double, 3> jogStartPosition(const AppContext& app);
std::array<double, 3> clampToSoftLimits(AppContext& app, const std::array<double, 3>& move);
// "X 812 (travel -800 .. 0)" per axis of the point (up to three, machine coordinates) outside the
// box by more than the tolerance, joined by ", "; empty when none or the box is not valid.
std::string travelProblems(AppContext& app, const std::vector<double>& point, double tolerance);
// The point lies past the travel while soft limits apply: says so on the status line.
bool targetBeyondTravel(AppContext& app, const std::string& what, const std::array<double, 3>& point);

// The key the avoid regions are cached under: every value they are built from, and its hash.
struct AvoidCacheKey {
  uint32_t hash = 0;
  std::vector<double> values;
  bool avoidObjects = false;  // the sheet holds an avoid-area object
};
AvoidCacheKey machineAvoidKey(const AppContext& app, double toolRadius);
// The largest radius of the job's tools, else of the visible toolpaths of the sheet.
double machineAvoidToolRadius(AppContext& app);
MachineAvoid machineAvoidRegions(AppContext& app);
bool toolInAvoidArea(AppContext& app);

// Shortens a relative jog (mm) to the travel and the avoid areas and sends it; true when sent.
bool clipJog(AppContext& app, const std::array<double, 3>& move, double feed);
void jogStep(AppContext& app, int dirX, int dirY, int dirZ);
void jogToward(AppContext& app, int dirX, int dirY, int dirZ);
void cancelJog(AppContext& app);

}  // namespace mirsel
