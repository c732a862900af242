// The dialogs that can live in extra windows of their own (as the preference "ownWindows" asks),
// quitting while a machine job runs by holding and saving the job first, the tool the tool
// database picked, and the main window's title.
#pragma once
#include <cstdint>
#include <string>

namespace mirsel {

struct AppContext;

// One dialog that can have an extra window: its window's title and size in pixels.
struct DialogWindowRow {
  const char* name;
  int32_t width, height;
};

// Once per frame: an extra window for every open dialog while "ownWindows" is on; with it off the
// extra windows close and the dialogs go back into the main window.
void drawOwnWindows(AppContext& app);
// The tool picked in the tool database (a negative index does nothing).
void applyToolPick(AppContext& app, int32_t index);
// "save" in the running-job prompt: the job is held first.
void startQuitHold(AppContext& app);
// Once per frame: the next step of holding, saving and closing while a job runs.
void runQuitHold(AppContext& app);
// "Mirsel - Welcome" on the welcome page; else the project's file name (the job's name for a
// project never saved), with "*" while it has unsaved changes.
std::string mainWindowTitle(AppContext& app);

}  // namespace mirsel
