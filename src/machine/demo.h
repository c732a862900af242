// The built-in simulated Grbl 1.1 machine: a router or a laser that answers the line protocol on a
// byte stream, with a planner, real-time commands, homing, dwells, pauses and a probe that touches
// faces the program describes. It lives behind a demo transport, which hands it every byte written
// and takes its output when read; only the controller thread touches it, so it holds no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

// One face the simulated probe can touch, in machine coordinates. `axis` is the axis the face is
// perpendicular to (0 X, 1 Y, 2 Z); `direction` the sign of the travel along it that meets the face;
// `plane` the face's coordinate on that axis. The u and v bounds are the face's extent on the other
// two axes in axis order (X face: Y then Z; Y face: X then Z; Z face: X then Y).
struct ProbeSurface {
  int32_t axis = 2;
  int32_t direction = -1;
  double plane = 0;
  double uMin = 0;
  double vMin = 0;
  double uMax = 0;
  double vMax = 0;
  bool operator==(const ProbeSurface&) const = default;
};

// Where the simulated machine reads the time (monotonic nanoseconds) and how a read of its transport
// waits. Tests hand in a clock they move, so a five-second hold takes no time.
struct DemoClock {
  std::function<int64_t()> now;
  std::function<void(int ms)> sleep;
};

// The steady clock and a real sleep.
DemoClock systemDemoClock();

struct DemoController;  // demo_internal.h

// A fresh router (laser false) or laser, idle at its start position, its last step now.
std::shared_ptr<DemoController> newDemoController(bool laser, DemoClock clock = systemDemoClock());

// Everything written to the machine: real-time bytes act at once, the rest is kept as lines for the
// next step. Never raises.
void demoReceive(DemoController& d, std::string_view bytes);

// Advances the simulation to the clock's now: dwells, pending lines, the greeting, motion.
void demoStep(DemoController& d);

// Removes and returns the first n bytes of the output, or all of it when n is negative or not below
// its length.
std::string demoTakeOutput(DemoController& d, int n);

// The status report line without its line end.
std::string demoStatusReport(const DemoController& d);

// What the program tells the machine of the touch plate: the faces and the probing tool's radius.
void demoSetProbeState(DemoController& d, std::vector<ProbeSurface> surfaces, double radius);

// A read of the demo transport: a step and the output; when nothing came and the time-out is above
// 0, one sleep of at most 10 ms and another step.
std::string demoRead(DemoController& d, int timeoutMs, int maxBytes);

// The answer to a port-choice request: kind 0 nothing pending, 2 a port was chosen (`name`), 3 none.
struct PortChoice {
  int32_t kind = 0;
  std::string name;
  bool operator==(const PortChoice&) const = default;
};

// Asks the user to pick the machine's port in an outside list. This platform has none, so the next
// poll answers that no port was chosen. Main thread only.
void requestPortChoice();
PortChoice pollPortChoice();

}  // namespace mirsel
