// The Machine Setup window: the list of machines with New, Copy and Delete beside the editor of the
// chosen one (connection, controller, travel, jogging, spindle, probing, streaming, start-up lines
// and macros). Edits go to a working copy that a change of selection, New, Copy and OK write back
// into the application's list; OK also saves the machines file. Main thread only.
#pragma once

#include <memory>

#include "ui/dialogs.h"

namespace mirsel {

struct AppContext;

// Once a frame in the frame's dialogs phase; draws while the window is open.
void machineSetupDialog(AppContext& app);
// Writes the working copy (with the typed jog steps) over its entry of the list, when the entry is
// still there.
void commitSetupEdit(AppContext& app);
// The window object, for showing the window in a window of its own; null before it first opened.
std::shared_ptr<DialogState> machineSetupWindow(AppContext& app);

}  // namespace mirsel
