// Taking over what the calculation worker finished, once per frame: a loaded picture, an imported
// model, an opened project, and the toolpaths of a calculation batch, which go into the document
// with the outcome in the status line. Also the cancellation of one batch entry, the watch over
// the inputs of the operations being calculated, and the per-frame clean-up of the form's picks.
// Main thread only; the worker's slots are read after their done flag, under its mutex.
#pragma once

#include <cstdint>

namespace mirsel {

struct AppContext;

// The "workers" step of the frame; now is the UI clock in seconds.
void collectBackgroundResults(AppContext& app, double now);
// Cancels an operation whose inputs changed since its calculation started (not during the
// calculation of a just-opened project's toolpaths).
void checkCalcInputs(AppContext& app);
// Cancels entry i of the current batch (the prepared one while it is prepared, else the running
// one); an index outside it, or an entry already cancelled, does nothing.
void cancelBatchEntry(AppContext& app, int32_t i);
// A tab pick lasts only while a Profile or Laser Cut form is open, a range pick only while a
// Profile form is.
void dropStalePicks(AppContext& app);

}  // namespace mirsel
