// The side panels' own part of the application context: what the side-panel forms keep between
// frames beyond the values they edit, which live in the context itself.
#pragma once

#include <cstdint>
#include <string>

#include "panels/drawingsize.h"
#include "state/appcontext.h"

namespace mirsel {

struct PanelsState {
  // The identity of the operation form's chosen tool, kept beside its library index so that the
  // form still cuts with that cutter after the tool library was reordered or shortened.
  std::string chosenToolId;
  std::string chosenToolName;
  // The Drawing tab's Width, Height, Keep proportions, X and Y.
  DrawingSizeValues drawingSize;
};

// The context's record, made on first use.
PanelsState& panelsOf(AppContext& app);

}  // namespace mirsel
