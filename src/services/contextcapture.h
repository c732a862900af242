// What the user was doing, for the reports: the application's state as named values captured
// about once a second, reports built from the base report, and errors caught at the end of a
// frame written as reports while the program carries on. Main thread only.
#pragma once
#include <exception>
#include <functional>
#include <string>

#include "services/crashhandler.h"

namespace mirsel {

struct AppContext;

// What the context needs of the shell above this module; the shell fills it at set-up.
struct CrashContextHooks {
  std::function<bool(AppContext&)> welcomeShowing = [](AppContext&) { return false; };
  // The start-up screens that the crash dialog waits for: the splash while it fades, and the user
  // agreement page.
  std::function<bool(AppContext&)> splashFading = [](AppContext&) { return false; };
  std::function<bool(AppContext&)> agreementOpen = [](AppContext&) { return false; };
};
CrashContextHooks& crashContextHooks();

// The context pairs of the application now.
ContextPairs contextPairs(AppContext& app);
// Captures the context unless the last capture is under a second of UI time old and no action was
// recorded since; forced always captures.
void captureContext(AppContext& app, bool forced);
// Forgets the last capture, so the next one runs (a test starting afresh).
void resetContextCapture();

// A scrubbed report of the kind from the base report, the trail and the current context.
CrashReport buildReport(const std::string& kind, const std::string& errorType, const std::string& message,
                        const std::string& stack);

// Records an error that escaped a frame as a caught report and puts it in front of the pending
// ones; false when it is the third within 20 seconds and must be let escape.
bool recordCaughtError(AppContext& app, const std::exception& error);

}  // namespace mirsel
