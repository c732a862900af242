// The Inlay Wizard's worker thread: fit checks and settings searches run off the main thread, one
// at a time, through one request slot and two result slots under one mutex. The newest request
// replaces one still waiting; the main thread takes results once per frame and never waits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "operations/inlayparts.h"
#include "toolpaths/opparams.h"
#include "tools/tool.h"

namespace mirsel {

// One job for the worker. Its tools are clones made on the main thread for this request alone, so
// the worker reads them while the library and the form change; no Tool object is shared.
struct InlayFitRequest {
  std::string key;  // a settings search uses "search"
  std::vector<Path> design;
  Tool tool;
  Tool clearanceTool;  // none: no clearance tool
  InlayParams params;  // its clearance tool left empty
  OpSetup setup;       // without a model test
  std::vector<Tool> candidates;  // a settings search's tools; empty for a fit check
};

// The key a settings search carries.
inline constexpr const char* kInlaySearchKey = "search";
// The most fit checks one settings search runs.
inline constexpr int32_t kInlaySearchTries = 24;

// What the worker computes; tests put slow or counting stand-ins in before posting.
struct InlayWorkerJobs {
  std::function<InlayFitResult(const std::vector<Path>&, const Tool&, const Tool&, const InlayParams&,
                               const OpSetup&, double)>
      fitCheck;
  std::function<InlaySearchResult(const std::vector<Path>&, const std::vector<Tool>&, const Tool&,
                                   const InlayParams&, const OpSetup&, int32_t)>
      search;
};
// Taken by the worker with each request; an empty member computes nothing (an empty result).
void setInlayWorkerJobs(InlayWorkerJobs jobs);
void resetInlayWorkerJobs();

// Readies the slots; safe to call more than once.
void initInlayWorker();
// Moves the request into the slot (the caller's record is left empty), replacing a waiting one,
// and wakes the worker, which starts on first use. A failure to start it drops the request and
// raises.
void postInlayFitRequest(InlayFitRequest& request);
// A finished fit check and the key of its request, once.
bool takeInlayFitResult(InlayFitResult& result, std::string& key);
// A finished settings search, once.
bool takeInlaySearchResult(InlaySearchResult& result);
// A request waits or runs.
bool inlayWorkerBusy();
// Ends the worker at shutdown: a running check finishes first, a waiting request is dropped, and
// the thread is joined. The module also calls it when the process exits; a later post starts anew.
void stopInlayWorker();

}  // namespace mirsel
