// The main loop: one pass at a time, each either drawing one frame or finding that none is due and
// waiting for input, so that an idle program costs next to nothing while anything that moves is
// drawn at the full rate. The first resumption applies the start options and opens the command-line files; the
// last runs the quit sequence.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"
#include "state/appcontext.h"

namespace mirsel {

struct MainLoopState {
  int32_t state = 0;  // 0 not started, 1 between passes, 2 in a pass, 3 quitting, -1 finished
  bool firstPass = false;
  std::vector<InputEvent> events;
  double lastHandoverCheck = 0;  // monotonic seconds, as all times of this record
  int32_t recentEventFrames = 0;
  bool demo = false;
  double lastFrameTime = 0;
  int32_t framesSinceFps = 0;
  double fpsStart = 0;
  int32_t frameNumber = 0;
  std::string screenshotFolder;
  int32_t screenshotTrigger = -1;
  std::string recordFolder;
  double simulatedTime = 0;
  int32_t recordFrames = 420;
  int32_t recordIndex = 0;
  int32_t recordTail = -1;
  // MIRSEL_FRAME_DELAY_MS: each drawn frame takes at least this much longer, as on a slow machine,
  // so that input arriving between slow frames can be checked.
  int32_t frameDelayMs = 0;
  bool waitedIdle = false;  // an idle pass waited since the last frame
  bool demoOwnWindows = true;  // the extra-windows preference while the demonstration shows a window
  // The last presented frame began with the splash on screen: the next one shows what lies under
  // it and starts what waited for the fade to end (the agreement page).
  bool splashInLastFrame = false;
  // MIRSEL_FRAME_LOG: a file that gets one line for each presented frame, empty for none.
  std::string frameLog;
};

// Resumes the loop until it has finished; an error escaping a pass is left to the caller.
void runMainLoop(const AppContextRef& app);
// One resumption: start-up when not started, then one pass, or the quit sequence.
void resumeMainLoop(AppContext& app, MainLoopState& loop);
// The start options and the command-line files (state 0 to 1).
void startMainLoop(AppContext& app, MainLoopState& loop);
// One pass (state 2 to 1).
void runPass(AppContext& app, MainLoopState& loop);
void runQuitSequence(AppContext& app, MainLoopState& loop);
// Whether something asks for a frame now, apart from the idle pace of one frame in five seconds.
bool frameDue(AppContext& app, const MainLoopState& loop);
// Opens the files by their kind; the views replace the welcome page when anything was opened.
void openFiles(AppContext& app, const std::vector<std::string>& files);
// Takes the requests of second launches, raises the window for each and opens its files.
void takeHandedFiles(AppContext& app);
// MIRSEL_RECORD_FRAMES: 420 when unset, at least 60; raises ValueError for a value that is not a
// whole number (an empty one included).
int32_t recordFramesSetting(const char* value);
// The kinds of input dropped while the splash covers the window.
bool coveredBySplash(InputEventKind kind);

}  // namespace mirsel
