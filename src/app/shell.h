// The shell's own part of the application context: what the start, the main loop and the frame keep
// between passes and the few switches that tests turn (the sleep of an idle pass).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "base/version.h"
#include "codecs/image.h"
#include "geometry/types.h"
#include "gpu/gpu.h"
#include "state/appcontext.h"
#include "vectors/nest.h"

namespace mirsel {

struct DialogState;
struct UiContext;
struct StartPagesState;
struct FurnitureState;

struct ShellState {
  // Forms and layout.
  FormKind lastFormKind = FormKind::none;
  int32_t lastSheet = 0, lastSide = 0;
  double lastWindowScale = 0;
  // Background work and selection bookkeeping.
  double autosaveClock = 0;
  std::string recoveryOf;
  int32_t seenSelectedId = 0;
  int32_t lastActiveComponent = 0;
  int32_t modelTabCount = 4, modelTabHover = -1, selectedTab = -1;
  int32_t nestingEffort = 1;
  // Dialogs and prompts.
  bool needsAgreement = false;
  bool welcomeShown = false;
  // Files opened from the welcome page: the job is fitted to them once they are all in.
  bool fitJobToOpenedFiles = false;
  int32_t jobSaveState = 0;
  bool saveThenClose = false;
  std::string pendingCloseReason;
  // A close asked for while project saves were still running: it is asked again once they end,
  // so that it sees whether they succeeded.
  std::string closeAfterSaves;
  bool closeAfterSavesForce = false;
  // Start-up and splash.
  double splashStart = 0;
  double splashProgressBase = 0;
  double splashSetupElapsed = 0;
  bool noSplash = false;
  // The widget report's file (empty: none), the frame's lines and the last lines written.
  std::string widgetReportPath;
  std::shared_ptr<std::string> widgetLines;
  std::string lastWidgetReport;
  bool secondaryInstance = false;
  GpuTexture splashLogo, appLogo;
  // Graphics and quitting.
  std::string graphicsLostNotice;
  bool quitRequested = false;
  // Frame pacing (the frame statistics and the loop profiler are the views' record).
  double lastEventTime = 0;
  bool lastFocus = false;
  bool fitViewsPending = false;
  double lastStaleCheck = 0;
  // The notice the message box shows, with the hook that runs once the box was drawn with that
  // notice (see showNotice).
  std::string noticeText;
  std::function<void()> noticeShown;
  // The keep-awake request last handed to the window: active, its reason, the "jobAwake" mode.
  bool awakeActive = false;
  std::string awakeReason;
  int32_t awakeMode = 0;
  // The help topic an extra window asked for with F1 (-1 none); the next shortcuts pass opens it.
  int32_t helpTopicRequest = -1;
  // "Save Image..." asked for the 3D view's picture; the views layout takes it.
  bool saveImageRequested = false;
  // The nesting options of the Nest form; unset (both distances 0) until the menu first opens it.
  NestSettings nestSettings{0, 0};
  // The processes New Window started, reaped once they end so that none lingers as a zombie.
  std::vector<pid_t> windowProcesses;
  // How New Window starts the program (path, argument list); null starts it for real. Answers 0 or
  // the error number. Tests put a failure in here.
  std::function<int(pid_t& pid, const std::string& path)> spawnProgram;
  // The menu titles of the bar as last drawn, with their rectangles (tests drive the bar by them).
  std::vector<std::pair<std::string, Rect>> menuTitleRects;
  // How an idle pass waits; null sleeps (or waits for the window's input) for real. Tests advance
  // their own clock here instead.
  std::function<void(int milliseconds)> sleep;
  // The picture "Save Image" writes to the chosen file; dropped once written or failed.
  Image imageToSave;
  // The UI context of the window the print dialog was opened in; expired for the main window.
  std::weak_ptr<UiContext> printDialogOwner;
  // The file chooser was open at the main window's last dialogs pass (a chooser that is gone
  // without a path since then was cancelled).
  bool chooserSeenOpen = false;
  // The start pages' own record (app/startpages.h).
  std::shared_ptr<StartPagesState> startPages;
  // The dock, toolbar and status bar's own record (app/furniture.h).
  std::shared_ptr<FurnitureState> furniture;
};

// The shell's record of the context, made on first use.
ShellState& shellOf(AppContext& app);

// Waits as the shell's sleep says.
void shellSleep(AppContext& app, int milliseconds);

// Waits for input of the main window (or as the shell's sleep says) for at most the milliseconds.
void shellWaitForInput(AppContext& app, int milliseconds);

}  // namespace mirsel
