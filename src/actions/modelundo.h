// Undo and Redo across the two histories of a project: the document's steps of the design and the
// 3D models' steps kept here. Both draw their ids from one counter, so Undo takes the newer of the
// two newest steps and Redo the earlier of the two newest undone ones; a model step recorded right
// after its document step (paired) goes with it both ways. Main thread only.
#pragma once

#include <string>

#include "actions/undotypes.h"
#include "relief/shape.h"

namespace mirsel {

struct AppContext;

// Records the active side's model (and with bothSides the other side's) before a command changes
// it. With coalesce, a like step less than a second after the last one joins it.
void pushUndo(AppContext& app, const std::string& name, bool coalesce, bool paired, bool bothSides);
// Puts the step's models back and returns what they held instead.
ModelStep swapModelStep(AppContext& app, const ModelStep& step);
void undoCommand(AppContext& app);
void redoCommand(AppContext& app);
// Drops the redo steps of either history that a step recorded since they were undone made stale.
void trimStaleRedo(AppContext& app);
// Forgets the models' history and the recorded start-point moves (a new or opened project).
void clearModelUndo(AppContext& app);
// The Create Shape command: a shape component from the selected closed vectors; false (with the
// reason in the status line) when none is selected.
bool createShapeFromSelection(AppContext& app, const ShapeParams& settings);

}  // namespace mirsel
