// The Job Setup window: the job of the current project, or of a new one, edited on a copy that the
// shell applies when OK is pressed. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "document/document.h"

namespace mirsel {

struct AppContext;
struct DialogState;
struct Rect;

struct JobSetupState {
  std::shared_ptr<DialogState> dialog;
  Job form;
  bool newJob = false;
};

// The context's record, made on first use.
JobSetupState& jobSetupOf(AppContext& app);

// Opens the window on the new-job defaults of the preferences (newJob) or on the current job as the
// project file keeps it.
void loadJobSetup(AppContext& app, bool newJob);
// Draws the window for one frame while it is open; true in the frame OK was pressed.
bool jobSetupWindow(AppContext& app);
// The picture of how a two-sided board is turned over, in rect.
void turnOverDiagram(AppContext& app, const Rect& rect, const Job& form);

}  // namespace mirsel
