// The per-frame driver of the 3D preview's simulation: how much to cut this frame and where the tool
// is drawn. Play advances the tool by a path length per frame set by the speed (pausing for dwells);
// to the end cuts slices sized to about 8 ms of GPU time per frame; a seek brings the simulation to a
// move and fraction, forwards by cutting and backwards by rewinding. Main thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct StockSim;

// What the driver asks of the simulation it drives; previewSimOf wraps a StockSim, tests a fake.
class PreviewSim {
 public:
  virtual ~PreviewSim() = default;
  virtual int32_t moveCount() const = 0;
  virtual int32_t done() const = 0;
  virtual double moveLength(int32_t index) const = 0;
  virtual double moveDwell(int32_t index) const = 0;
  virtual Vec3 moveStart(int32_t index) const = 0;
  virtual Vec3 moveEnd(int32_t index) const = 0;
  virtual bool finished() const = 0;
  virtual void step(int32_t count) = 0;
  virtual void cutPartial(int32_t index, double fraction) = 0;
  virtual void rewind(int32_t target) = 0;
};
std::unique_ptr<PreviewSim> previewSimOf(StockSim& sim);

// The GPU timer of the slices (two queries used in turn, each result tagged with the slice's move
// count) and the wait for the GPU; simTimerOf uses the 3D view's, tests a fake.
class SimTimer {
 public:
  virtual ~SimTimer() = default;
  virtual bool exists() const = 0;
  virtual bool works() const = 0;    // the driver supports timer queries
  virtual bool pending() const = 0;  // the query to be reused next has not delivered yet
  virtual double lastMs() const = 0;
  virtual int32_t lastTag() const = 0;
  virtual void begin(int32_t tag) = 0;
  virtual void end() = 0;
  virtual void remake() = 0;  // drop the timer and make a new one in its place
  virtual void finish() = 0;  // wait for the GPU to finish what was queued
};
std::unique_ptr<SimTimer> simTimerOf();

// How far the simulation has come, 0 to 1: the share of the toolpaths' length cut so far (by move
// count when they have no length), the move being cut counted by its part. The 3D view, the Preview
// form's slider and the status bar all read it, so they all show the same percentage.
double simulationShare(AppContext& app, StockSim& sim);
// The same at a given move and its part, for a position sought but not reached yet.
double simulationShareAt(StockSim& sim, int32_t move, double part);

// The frame's step: the preview's simulation through the views' hooks, the 3D view's timer.
void advanceSimulation(AppContext& app);
// The same with the simulation and timer given.
void advanceSimulationWith(AppContext& app, PreviewSim& sim, SimTimer& timer);

void runSimSlice(AppContext& app, PreviewSim& sim, SimTimer& timer, int32_t count, bool measure);
void adaptSimBatch(AppContext& app, SimTimer& timer, double frames);
double simFramesElapsed(const AppContext& app, const SimTimer& timer);
Vec3 simToolPosition(const AppContext& app, const PreviewSim& sim);
double msSince(int64_t t0);
double smoothMs(double oldMs, double newMs);
// Whether the main loop should wait for the GPU each pass and time the wait: never.
bool gpuSyncWanted(const AppContext& app);

// Moves per slice for a run to the end at a simulation resolution: 2000 scaled down with the cell
// count above 1536, at least 1.
int32_t initialSimBatch(int64_t resolution);
// The start of a run to the end, once the caller has reloaded the simulation: play stops, the tool
// is hidden, and the batch is set when it is not yet.
void beginRunToEnd(AppContext& app, int64_t resolution);
// A change of the simulation's resolution from a to b rescales the batch by the cell count and asks
// for a fresh timing.
void rescaleSimBatch(AppContext& app, int64_t from, int64_t to);

}  // namespace mirsel
