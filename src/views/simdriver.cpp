/*
 * Each frame, advanceSimulation wraps the loaded StockSim and the 3D view's GPU timer in two small
 * interfaces, and advanceSimulationWith picks one mode: seek first, then run to the end, then
 * play. Seek and run to the end cut slices of v.simBatch moves, a size that adaptSimBatch corrects
 * from the last timing before the next slice is queued; play instead spends a budget of path
 * length. The modes share partialMove and partialFraction in ViewsState, which tell how much of
 * the next uncut move is already cut. That pair counts while partialMove equals done() and is
 * stale otherwise, so readers compare the two first.
 */
#include "views/simdriver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "actions/simstart.h"
#include "gpu/gpu.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "views/view3dresources.h"
#include "views/viewclock.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// Holds a plain reference, so it must not outlive the StockSim; advanceSimulation makes a new one
// each frame, which also lets the simulation be replaced between frames.
class StockSimPreview final : public PreviewSim {
 public:
  explicit StockSimPreview(StockSim& sim) : sim_(sim) {}
  int32_t moveCount() const override { return simMoveCount(sim_); }
  int32_t done() const override { return sim_.done; }
  double moveLength(int32_t index) const override { return simMoveLength(sim_, index); }
  double moveDwell(int32_t index) const override { return simMoveDwell(sim_, index); }
  Vec3 moveStart(int32_t index) const override { return simMoveStart(sim_, index); }
  Vec3 moveEnd(int32_t index) const override { return simMoveEnd(sim_, index); }
  bool finished() const override { return simFinished(sim_); }
  void step(int32_t count) override { stepSim(sim_, count); }
  void cutPartial(int32_t index, double fraction) override { cutPartialMove(sim_, index, fraction); }
  void rewind(int32_t target) override { rewindSim(sim_, target, true); }

 private:
  StockSim& sim_;
};

// Looks the timer up again on every call, so a timer that was remade or has gone is noticed at
// once. Without one, the queries answer false or 0 and begin and end do nothing.
class ViewSimTimer final : public SimTimer {
 public:
  bool exists() const override { return timer() != nullptr; }
  bool works() const override { return timer() != nullptr && timer()->enabled; }
  bool pending() const override { return timer() != nullptr && gpuTimerBusy(timer()); }
  double lastMs() const override { return timer() ? timer()->lastMs : 0; }
  int32_t lastTag() const override { return timer() ? timer()->lastTag : 0; }
  void begin(int32_t tag) override {
    if (timer()) gpuBeginTimer(timer(), tag);
  }
  void end() override {
    if (timer()) gpuEndTimer(timer());
  }
  void remake() override {
    View3DResources* res = view3DResources();
    if (res == nullptr || !res->simTimer) return;
    gpuDestroyTimer(res->simTimer);
    res->simTimer = gpuNewTimer();
  }
  void finish() override { gpuFinish(); }

 private:
  static const GpuTimer& timer() {
    // Callers get a reference, so an empty handle with static lifetime stands in when the view has
    // no resources.
    static const GpuTimer none;
    View3DResources* res = view3DResources();
    return res != nullptr ? res->simTimer : none;
  }
};

// Float to int with the clamp done in double, where a value out of range or not a number is
// defined; NaN takes the low end.
int32_t clampToInt(double v, double lo, double hi) {
  // Written as a negation because a comparison with NaN is false: NaN enters here and never
  // reaches the cast.
  if (!(v >= lo)) return static_cast<int32_t>(lo);
  if (v > hi) return static_cast<int32_t>(hi);
  return static_cast<int32_t>(std::trunc(v));
}

// The time wanted per slice for each frame elapsed, and the largest batch that adaptSimBatch may
// grow to.
constexpr double kSliceTargetMs = 8.0;
constexpr double kMaxBatch = 400000.0;

// The mode of the frame: seek, then to the end, then play.
void seekStep(AppContext& app, ViewsState& v, PreviewSim& sim, SimTimer& timer) {
  const int32_t n = sim.moveCount();
  const auto [seekMove, seekFraction] = viewHooks(app).previewSeekTarget(app);
  const int32_t target = std::clamp(seekMove, 0, n);
  // A target of n lies after the last move, so there is no move left to cut in part and the
  // fraction is dropped.
  const double g = target < n ? std::clamp(std::isnan(seekFraction) ? 0.0 : seekFraction, 0.0, 1.0) : 0.0;
  const double h = v.partialMove == sim.done() ? v.partialFraction : 0.0;
  // Cutting cannot put material back, so going back needs a rewind even inside one move. With move
  // 12 cut to 0.6 and 0.4 sought, the pair is cleared here and the move is cut again to 0.4 below.
  // The 1e-9 keeps rounding from starting a rewind.
  if (target < sim.done() || (target == sim.done() && h > g + 1e-9)) {
    sim.rewind(target);
    v.partialMove = -1;
    v.partialFraction = 0;
  }
  // A long seek takes several frames: one slice per frame, none while the timer is pending, and
  // the redraw requested at the end brings the next. The minimum stops a slice from passing the
  // target: with 450 of 500 moves done and a batch of 2000, it cuts 50.
  if (sim.done() < target && !timer.pending()) {
    adaptSimBatch(app, timer, simFramesElapsed(app, timer));
    runSimSlice(app, sim, timer, std::min(v.simBatch, target - sim.done()), true);
  }
  if (sim.done() == target) {
    // Skips the cut when the move is already that deep, so a seek repeated to the same place costs
    // nothing.
    if (g > 0 && (v.partialMove != target || v.partialFraction < g)) {
      sim.cutPartial(target, g);
      v.partialMove = target;
      v.partialFraction = g;
    }
    app.edit.simMovingTo = false;
  }
  v.toolPosition = simToolPosition(app, sim);
  v.toolPositionValid = n > 0;
  app.redrawRequested = true;
}

// Runs one slice per frame until the simulation is finished. It checks for that before the slice,
// in case nothing is left, and after it, so the flag falls in the frame that cuts the last move.
void toEndStep(AppContext& app, ViewsState& v, PreviewSim& sim, SimTimer& timer) {
  if (sim.finished()) {
    app.edit.simRunningToEnd = false;
    return;
  }
  if (timer.pending()) {  // the GPU is behind: queue nothing more
    app.redrawRequested = true;
    return;
  }
  adaptSimBatch(app, timer, simFramesElapsed(app, timer));
  runSimSlice(app, sim, timer, v.simBatch, true);
  if (sim.finished()) app.edit.simRunningToEnd = false;
  app.redrawRequested = true;
}

// What play may still spend this frame, shared by move lengths and dwells, and the number of whole
// moves it has decided to complete.
struct PlayBudget {
  double budget = 0;
  int32_t count = 0;
};

// The dwell of a completed move takes what budget it can; true when some of it is left to play.
bool startDwell(ViewsState& v, const PreviewSim& sim, int32_t move, PlayBudget& b) {
  // With a budget of 0.3 and a dwell of 1.0, the budget drops to 0 and 0.7 is stored for later
  // frames. A dwell of zero, below zero or NaN costs nothing.
  const double w = sim.moveDwell(move);
  if (!(w > 0)) return false;
  const double take = std::min(b.budget, w);
  b.budget -= take;
  if (w - take > 1e-9) {
    v.dwellMove = move;
    v.dwellLeft = w - take;
    return true;
  }
  return false;
}

// Spends the budget in toolpath order: the rest of a dwell, the rest of the move under way,
// further whole moves with their dwells, then part of the next move. The whole moves are counted
// first and cut together in one slice.
void playStep(AppContext& app, ViewsState& v, PreviewSim& sim, SimTimer& timer) {
  if (!app.edit.simPlaying) return;
  const double dt = app.ui ? app.ui->dt : 0.0;
  // Time in sixtieths of a second, so play keeps its pace at low frame rates; the limit of 8 stops
  // a long stall from causing a huge jump.
  const double frames = std::clamp(std::isnan(dt) ? 1.0 : dt * 60, 1.0, 8.0);
  // A speed that is not a number plays as a speed of 1 or less.
  const int32_t maxMoves = std::max(clampToInt(v.simSpeed * frames, 1, std::numeric_limits<int32_t>::max()), 1);
  PlayBudget b;
  // At speed 4 with dt 0.05, frames is 3, the budget is 3 * 0.25 * 4 = 3 and at most 12 moves
  // complete. Speeds below 1 get the budget of speed 1.
  b.budget = v.simSpeed > 1 ? frames * 0.25 * v.simSpeed : frames * 0.25;
  const int32_t n = sim.moveCount();
  if (v.partialMove != sim.done()) {
    v.partialMove = -1;
    v.partialFraction = 0;
  }
  bool dwelling = false;
  // A stored dwell belongs to the last completed move, so it resumes only while that move is still
  // the last and the next is uncut.
  if (v.dwellLeft > 0 && v.dwellMove == sim.done() - 1 && v.partialMove < 0) {
    const double take = std::min(b.budget, v.dwellLeft);
    v.dwellLeft -= take;
    b.budget -= take;
    dwelling = v.dwellLeft > 1e-9;
  } else if (v.dwellLeft > 0) {
    v.dwellLeft = 0;  // the dwell of another move, or a partial cut under way
  }
  if (!dwelling && sim.done() < n) {
    const int32_t done = sim.done();
    const double rest = (1 - v.partialFraction) * sim.moveLength(done);
    // A move of length 2 cut to 0.25 has 1.5 left to pay. Moves without length fit even an empty
    // budget, which is why maxMoves must also bound the loop below.
    if (!(rest > b.budget)) {
      b.budget -= rest;
      b.count = 1;
      dwelling = startDwell(v, sim, done, b);
      // Nothing is cut inside this loop, so done() stands still and done + b.count is the next
      // candidate.
      while (!dwelling && b.count < maxMoves && done + b.count < n) {
        const double len = sim.moveLength(done + b.count);
        if (len > b.budget) break;
        b.budget -= len;
        ++b.count;
        dwelling = startDwell(v, sim, done + b.count - 1, b);
      }
    }
  }
  if (b.count > 0) {
    // Not measured, so play does not wait for the GPU when there are no timer queries.
    runSimSlice(app, sim, timer, b.count, false);
    v.partialMove = -1;
    v.partialFraction = 0;
  }
  if (!dwelling && b.count < maxMoves && !sim.finished()) {
    const int32_t i = sim.done();
    const double len = sim.moveLength(i);
    if (len > 0 && b.budget > 0) {
      // The fraction counts from the start of the move: length 4, budget 1 and an earlier 0.25
      // give 0.5.
      double fraction = std::min(b.budget / len + v.partialFraction, 1.0);
      if (std::isnan(fraction)) fraction = 1;
      v.partialMove = i;
      v.partialFraction = fraction;
      sim.cutPartial(i, fraction);
    }
  }
  v.toolPosition = simToolPosition(app, sim);
  v.toolPositionValid = true;
  if (sim.finished()) app.edit.simPlaying = false;
}

}  // namespace

double simulationShareAt(StockSim& sim, int32_t move, double part) {
  const int32_t n = simMoveCount(sim);
  if (n <= 0) return 0;
  const double total = simTotalDistance(sim);
  // Falls back to the move count when the total length is zero or NaN; the part of the move is
  // then ignored, so 3 of 12 moves give 0.25.
  if (total > 0) return std::clamp(simDistanceAt(sim, move, part) / total, 0.0, 1.0);
  return std::clamp(double(std::clamp(move, 0, n)) / n, 0.0, 1.0);
}

double simulationShare(AppContext& app, StockSim& sim) {
  const ViewsState& v = viewsOf(app);
  const double part = v.partialMove >= 0 && v.partialMove == sim.done ? v.partialFraction : 0;
  return simulationShareAt(sim, sim.done, part);
}

std::unique_ptr<PreviewSim> previewSimOf(StockSim& sim) { return std::make_unique<StockSimPreview>(sim); }
std::unique_ptr<SimTimer> simTimerOf() { return std::make_unique<ViewSimTimer>(); }

void advanceSimulation(AppContext& app) {
  StockSim* sim = simStartOf(app).stockSim.get();
  if (sim == nullptr) return;
  const std::unique_ptr<PreviewSim> preview = previewSimOf(*sim);
  const std::unique_ptr<SimTimer> timer = simTimerOf();
  advanceSimulationWith(app, *preview, *timer);
}

void advanceSimulationWith(AppContext& app, PreviewSim& sim, SimTimer& timer) {
  ViewsState& v = viewsOf(app);
  // Both of these modes leave the place where play was pausing, so the rest of that dwell must not
  // be played later.
  if (app.edit.simMovingTo || app.edit.simRunningToEnd) v.dwellLeft = 0;
  if (app.edit.simMovingTo) {
    seekStep(app, v, sim, timer);
  } else if (app.edit.simRunningToEnd) {
    toEndStep(app, v, sim, timer);
  } else if (app.edit.simPlaying) {
    playStep(app, v, sim, timer);
  }
}

void runSimSlice(AppContext& app, PreviewSim& sim, SimTimer& timer, int32_t count, bool measure) {
  ViewsState& v = viewsOf(app);
  const bool timerOn = timer.works();
  // Without timer queries the clock measures the slice alone, between two waits for the GPU.
  const bool syncCpu = measure && !timerOn;
  if (syncCpu) timer.finish();
  const int64_t t0 = viewClockNs();
  // Limited to the moves left, and used as the timer's tag so that the time is later divided by
  // the moves really cut.
  const int32_t n = std::clamp(count, 1, std::max(sim.moveCount() - sim.done(), 1));
  timer.begin(n);
  sim.step(n);
  timer.end();
  if (syncCpu) timer.finish();
  const double ms = msSince(t0);
  // Without a timer or a wait, the clock sees little more than the queueing, which must not reach
  // adaptSimBatch through sliceMs.
  if (timerOn || measure) v.sliceMs = ms;
  v.sliceMsAverage = smoothMs(v.sliceMsAverage, ms);
}

// Scales the batch by wanted time over measured time: 1000 moves in 16 ms over one frame give 500.
// Growth is limited to doubling per call, while shrinking is immediate. With no usable timing the
// batch stays as it is.
void adaptSimBatch(AppContext& app, SimTimer& timer, double frames) {
  ViewsState& v = viewsOf(app);
  if (v.simTimerReset) {
    v.simTimerReset = false;
    // Timings from before the reset no longer describe the cost of a move; zero makes the path
    // without a timer keep the batch until a new slice is measured.
    v.sliceMs = 0;
    if (timer.exists()) timer.remake();
  }
  const double ceiling = std::min(2.0 * std::max(v.simBatch, 1), kMaxBatch);
  double t = 0, moves = 0;
  if (timer.works()) {
    t = timer.lastMs();
    moves = timer.lastTag();
    if (!(t > 0) || moves < 1) return;
  } else {
    t = v.sliceMs;
    moves = v.simBatch;
    if (!(t > 0)) return;
  }
  // Clamped in double before the conversion: a huge or undefined quotient stays in range.
  v.simBatch = clampToInt(frames * kSliceTargetMs * moves / std::max(t, 0.05), 1, ceiling);
}

double simFramesElapsed(const AppContext& app, const SimTimer& timer) {
  const double dt = app.ui ? app.ui->dt : 0.0;
  const double t = timer.works() ? timer.lastMs() : (app.views ? app.views->sliceMs : 0.0);
  // Takes the slice's own time off the frame, or a slow slice would lengthen dt and so ask for a
  // larger one. A dt of 0.05 s with a 10 ms slice gives 2.4 frames.
  const double frames = (dt - t / 1000) * 60;
  return std::isnan(frames) ? 1.0 : std::clamp(frames, 1.0, 8.0);
}

// Interpolates along the move under way, else rests at the end of the last completed move, or at
// the start of the first when none is done.
Vec3 simToolPosition(const AppContext& app, const PreviewSim& sim) {
  const int32_t done = sim.done();
  const int32_t partial = app.views ? app.views->partialMove : -1;
  const double fraction = app.views ? app.views->partialFraction : 0.0;
  if (partial >= 0 && partial == done && partial < sim.moveCount() && fraction > 0) {
    const Vec3 s = sim.moveStart(partial), e = sim.moveEnd(partial);
    return s + fraction * (e - s);
  }
  if (sim.moveCount() <= 0) return {0, 0, 0};
  return done <= 0 ? sim.moveStart(0) : sim.moveEnd(done - 1);
}

double msSince(int64_t t0) { return double(viewClockNs() - t0) / 1e6; }

// The first measurement is taken whole, as there is no average yet; after that, 10 followed by 20
// gives 11.
double smoothMs(double oldMs, double newMs) { return oldMs <= 0 ? newMs : 0.9 * oldMs + 0.1 * newMs; }

bool gpuSyncWanted(const AppContext&) { return false; }

int32_t initialSimBatch(int64_t resolution) {
  if (resolution < 1536) return 2000;
  // The cell count grows with the square of the resolution: 3072 gives a ratio of 0.5 and a batch
  // of 500.
  const double ratio = 1536.0 / double(resolution);
  return clampToInt(2000.0 * ratio * ratio, 1, kMaxBatch);
}

void beginRunToEnd(AppContext& app, int64_t resolution) {
  ViewsState& v = viewsOf(app);
  app.edit.simPlaying = false;
  v.toolPositionValid = false;
  app.edit.simRunningToEnd = true;
  // A batch that is already set is kept, since it carries what earlier slices measured.
  if (v.simBatch <= 0) v.simBatch = initialSimBatch(resolution);
  app.redrawRequested = true;
}

void rescaleSimBatch(AppContext& app, int64_t from, int64_t to) {
  ViewsState& v = viewsOf(app);
  if (from <= 0 || to <= 0) return;
  const double ratio = double(from) / double(to);
  // Going from 1024 to 2048 quarters the batch, so 2000 becomes 500. The flag below makes the next
  // adaptSimBatch discard the old timings, which would otherwise undo this.
  v.simBatch = clampToInt(double(v.simBatch) * ratio * ratio, 1, std::numeric_limits<int32_t>::max());
  v.simTimerReset = true;
}

}  // namespace mirsel
