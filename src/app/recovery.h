// The shell's side of keeping unsaved work: what the project commands need to know of the views
// when the graphics device is lost or a calculation ends, and the "recover" answer of the
// start-up question.
#pragma once

namespace mirsel {

struct AppContext;

// Fills the project commands' hooks for the simulation in use and the 3D view.
void installRecoveryHooks();
// The "recover" answer: opens this process's autosave file as the project it was made of. The file
// stays when the worker cannot take the request now.
void recoverUnsavedWork(AppContext& app);

}  // namespace mirsel
