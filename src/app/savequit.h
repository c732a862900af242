// Small commands and per-pass duties that the menus, the toolbar, the shortcuts, the main loop and
// the frame share: saving, quitting, a second window, keeping the computer awake while a machine
// job runs, and bringing forward the panel of the open form.
#pragma once
#include <cstdint>
#include <string>

#include "state/appcontext.h"

namespace mirsel {

// The name of a file without its folder.
std::string fileNameOf(const std::string& path);
// Save writes a saved project where it is; Save As, or a project never saved, asks where.
void saveCommand(AppContext& app, bool saveAs);
// The close prompts first, then the program ends.
void quitApplication(AppContext& app);
// A second process of the program with a main window of its own; its outcome is the status line.
void newWindowProcess(AppContext& app);
// Collects the New Window processes that have ended (each by its own id), so none stays a zombie.
void reapWindowProcesses(AppContext& app);
// Once per pass of the main loop: hands the window the job's keep-awake request when it changed.
void keepAwakeForJob(AppContext& app);
// The reason text of the keep-awake request for the job state; empty while no job is active.
std::string jobAwakeReason(const ControllerStatus& status);
// Once per frame: a newly opened form brings the panel that hosts it to the front, once.
void followFormPanel(AppContext& app);
// The panel group (0 Drawing, 1 Modeling, 4 Toolpaths) that hosts a form kind.
int32_t formPanelGroup(FormKind formKind);
// Milliseconds from a stamp of the program's monotonic clock (secondsSinceStart) to now.
double millisecondsSince(double stampSeconds);

}  // namespace mirsel
