// The tool reach check in the background: twice a second the frame works out which toolpath's
// shank summary is out of date and makes a job for it (at most one waits); the frames that follow
// simulate the stock the earlier toolpaths of its sheet and side leave, hand a copy of everything
// the check needs to a thread of its own, and store the summary it sends back in the toolpath.
// The thread never touches the document, never stops on a calculation's Cancel and never moves the
// calculation bar: it has its own stop flag, raised only when the program ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "actions/stockbefore.h"
#include "geometry/types.h"
#include "operations/reachcheck.h"
#include "relief/relief.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// The one check waiting for its stock, or for the worker's answer.
struct ReachJob {
  Toolpath toolpath;
  int32_t stamp = 0;  // the key of the toolpath's inputs the summary will be valid for
  double stockTopZ = 0;
  Bounds stockRect;
  StockSimJobPtr stockSim;  // the earlier toolpaths' stock still being simulated; none for none
  bool posted = false;
  uint64_t serial = 0;  // tells its answer from one meant for a job dropped earlier
};

// What crosses to the worker: copies only.
struct ReachRequest {
  uint64_t serial = 0;
  std::vector<Move> moves;
  Tool tool;  // a clone of the toolpath's tool, the worker's alone
  double homeX = 0, homeY = 0, homeZ = 0;
  HeightGrid grid;  // w 0: no simulated stock, the check starts from a flat block
  double stockTopZ = 0;
  Bounds stockRect;
};

struct ReachAnswer {
  uint64_t serial = 0;
  ReachSummary summary;
  bool failed = false;
  std::string error;  // the failure's message
};

// The check the worker runs; tests put their own in while the worker is stopped.
using ReachCheckFn = std::function<ReachSummary(const ToolpathData&, const HeightGrid*, double, const Bounds&)>;

struct ReachWorkerState {
  // A worker still running when the process ends is stopped and joined here.
  ~ReachWorkerState();
  std::mutex reachMutex;
  std::condition_variable reachCond;
  std::thread thread;
  bool reachWorkerStarted = false;  // main thread only
  uint64_t lastSerial = 0;          // main thread only
  // The request and answer slots (under reachMutex).
  bool reachRequested = false;
  ReachRequest request;
  ReachAnswer answer;
  // Raised with the answer in its slot; cleared by the main thread before it posts.
  std::atomic<bool> reachDone{false};
  // The worker's own stop flag: raised only to end it.
  std::atomic<bool> quit{false};
  ReachCheckFn check = reachCheck;
};
ReachWorkerState& reachWorkerState();

// Creates the thread on first use; a failed creation raises std::system_error. Main thread.
void startPassSummaryWorker();
// Raises the worker's flag (a running check ends at its next stop test), wakes it and joins it;
// the slots are emptied and the check put back to the real one. Nothing when it is not running.
void stopPassSummaryWorker();

// Once per frame: steps the pending job's stock simulation, posts the job when its stock is ready
// and stores the worker's answer in the toolpath. A failed check keeps its key (no retry until the
// inputs change), leaves the summary clear and says "Reach check failed: NAME: MESSAGE".
void pollPassSummary(AppContext& app);

// The reach key of every enabled toolpath with a tool and moves (0 for the others), in document
// order: its id, moves, burn depth and tool chained with those of the earlier toolpaths of its
// sheet and side, and the stock and the simulation resolution; never 0.
std::vector<int32_t> reachKeys(AppContext& app);
// Clears the summary of toolpaths that cannot rub (storing their key), and makes a job for the
// first out-of-date one that can, unless a job is pending, a calculation runs or a project opens.
void scheduleReachChecks(AppContext& app);

}  // namespace mirsel
