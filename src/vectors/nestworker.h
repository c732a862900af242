// The nesting worker: one thread that takes nest requests from the main thread, groups the parts,
// runs the first nest and then the search, and publishes what it finds under one mutex. The main
// thread polls once per frame. A newer request, Cancel or Stop ends older work.
#pragma once

#include <cstdint>
#include <string>

#include "vectors/nest.h"

namespace mirsel {

struct NestTaken {
  bool latest = false;
  bool best = false;
};

// Readies the worker's lock and signal; safe to call more than once.
void initNestWorker();
// Hands a request to the worker (the record is left empty) and returns its generation. Starts the
// worker on first use; a failure to start it is raised and the request dropped.
int32_t submitNest(NestRequest& request);
// The grouping of that generation, once.
bool takeNestGrouping(int32_t generation, NestGrouping& grouping);
// Copies out what is new on the latest and the best channel.
NestTaken takeNestResults(NestResult& latest, NestResult& best);
bool nestFinished(int32_t generation);
void cancelNest();
void stopNest();
// Why the processing of that generation failed; empty when it did not. Such a request publishes
// nothing more and is marked finished.
std::string nestError(int32_t generation);
// Ends the worker: the work under way is cancelled and the thread joined. The shell calls it on
// shutdown; the module calls it itself when the process exits. A later submitNest starts anew.
void stopNestWorker();

}  // namespace mirsel
