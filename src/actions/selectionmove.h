// The selection as the views' handles, drags and the nudge keys see it: the box of the selected
// components in X, Y and machine Z, whether the handles belong to the components, and moving or
// transforming what is selected. Components only ever move by whole cells of their side's model
// lattice, and vectors moving with them move by the same cells, so that both stay aligned. A drag
// starts from a snapshot and every frame applies the total transform since the start to a fresh
// copy of it, so no error accumulates. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "relief/relief.h"

namespace mirsel {

struct AppContext;

struct ComponentSelectionBox {
  bool found = false;
  Bounds bounds;
  double zMin = 0, zMax = 0;  // machine Z of the lowest bottom and the highest top
};

// The rectangle of the component's whole grid on the current model's lattice; empty without a grid.
Bounds componentGridBounds(AppContext& app, const Component& component);
// Machine Z of the component's top and bottom; 0 without a current model or a grid.
double componentTopZ(AppContext& app, const ComponentPtr& component);
double componentBottomZ(AppContext& app, const ComponentPtr& component);
// The box of the selected components that have grids; never flatter than 0.01 mm when found.
ComponentSelectionBox selectedComponentsBounds(AppContext& app);

// The open form picks a reference object by clicking (either Align form, or a Scale or component
// Size form scaling to the last selected object); formPicksObjects also while Cut by Vectors is open.
bool formPicksReference(AppContext& app);
bool formPicksObjects(AppContext& app);
// The handle box goes around the selected components rather than the selected vectors.
bool showComponentHandles(AppContext& app, bool in3DView);

// A drag or nudge begins: the snapshot of the selected top-level objects, the components' start
// cells, and the undo steps once it really moves.
void beginMoveVectors(AppContext& app);
void beginMoveComponents(AppContext& app);
void pushMoveUndo(AppContext& app);
// Puts every selected top-level object at its snapshot transformed by the total transform.
void moveVectorsTo(AppContext& app, const Affine2& total);
void moveVectorsByCells(AppContext& app, int32_t cellsX, int32_t cellsY);
// The end of a move drag: the vector snapshot and the component start list are emptied.
void endMove(AppContext& app);
// The arrow keys: the selection moves by the offset rounded to whole cells, or not at all.
void nudgeSelection(AppContext& app, double dx, double dy);
// Moves the components (and their twins and model tabs) by the offset rounded to whole cells.
void moveComponents(AppContext& app, const std::vector<int32_t>& ids, double dx, double dy,
                    const std::string& undoName);
// Transforms the selected top-level objects, with a document undo step when recordUndo is set.
void transformSelection(AppContext& app, const Affine2& m, const std::string& undoName, bool recordUndo);

}  // namespace mirsel
