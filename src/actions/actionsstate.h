// The actions' own part of the application context: what the project commands keep between
// frames, first of all the busy flags of the work they hand to other threads.
#pragma once

#include "state/appcontext.h"

namespace mirsel {

struct ActionsState {
  bool calculating = false;    // a toolpath calculation is on its worker
  bool projectLoading = false;  // a project is being read
  bool clipImporting = false, modelImporting = false;
  bool tracePending = false;   // an image trace waits for its result
};

// The actions' record of the context, made on first use.
ActionsState& actionsOf(AppContext& app);

}  // namespace mirsel
