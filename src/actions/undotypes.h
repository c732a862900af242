// The records the project's Undo and Redo keep beside the document's own steps: a step of one job
// side's 3D model, and the move of a closed vector's start point that a document step made.
#pragma once

#include <cstdint>
#include <vector>

#include "relief/relief.h"

namespace mirsel {

// One undo step of a side's 3D model: the snapshot (name, id, side, the other side's snapshot when
// the command changed both sides, and the model itself) with what Undo and Redo need on top.
struct ModelStep : ModelSnapshot {
  // 0 while the step waits in the undo list; the id drawn when it was moved to the redo list.
  int32_t otherId = 0;
  // Recorded right after the document step whose id is one less, and undone and redone with it.
  bool paired = false;
  // The component selection of the step's side when it was taken, which comes back with it.
  bool hasSelection = false;
  std::vector<int32_t> selectedComponents;
  int32_t activeComponent = 0;
};

// The document step stepId moved the start of the closed vector vectorId forward by shift, a
// fraction of the vector's length.
struct PathShift {
  int32_t stepId = 0;
  int32_t vectorId = 0;
  double shift = 0;
};

}  // namespace mirsel
