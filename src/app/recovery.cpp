/*
 * Hands recoverAutosave the shell's recoveryOf as it stands, without checking it.
 */
#include "app/recovery.h"

#include "actions/autosave.h"
#include "app/shell.h"
#include "state/appcontext.h"

namespace mirsel {

void recoverUnsavedWork(AppContext& app) {
  recoverAutosave(app, shellOf(app).recoveryOf);
}

}  // namespace mirsel
