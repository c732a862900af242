/*
 * Fills the endFormPreview hook, so that the end of a form's preview calls the restore function
 * belonging to that form kind; other kinds pass through untouched.
 */
#include "app/modelcommandhooks.h"

#include <cstdint>

#include "actions/actionhooks.h"
#include "actions/modelcommands.h"
#include "actions/nesting.h"
#include "actions/tiltfade.h"
#include "actions/toolpathlists.h"
#include "actions/vectorcommands.h"
#include "panels/drawtoolforms.h"
#include "panels/componentpreviews.h"
#include "panels/modelbuildforms.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/viewsstate.h"

namespace mirsel {

void installModelCommandHooks(AppContext& app) {
  // Captures nothing: the context used is the one passed at the call.
  actionHooks(app).endFormPreview = [](AppContext& app, FormKind kind) {
    if (kind == FormKind::smoothComponents) restoreSmoothPreview(app);
    if (kind == FormKind::reduceHeight) restoreReducePreview(app);
    if (kind == FormKind::tiltFade) restoreTiltFade(app);
  };
}

}  // namespace mirsel
