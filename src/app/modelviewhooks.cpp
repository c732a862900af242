/*
 * Fills the views' hooks with forwards to the project commands, so that the views reach undo, the
 * change mark and component links through function objects. Each forward works on the context
 * passed at the call.
 */
#include "app/modelviewhooks.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/importpreview.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/selectionmove.h"
#include "state/appcontext.h"
#include "views/viewhooks.h"

namespace mirsel {

void installModelViewHooks() {
  ViewHooks& h = viewHooks();
  // This pair reads and writes the bare flag, while markModelChanged below goes through the
  // command.
  h.modelChangedMark = [](AppContext& app) { return actionsOf(app).modelChanged; };
  h.setModelChangedMark = [](AppContext& app, bool on) { actionsOf(app).modelChanged = on; };
  h.markModelChanged = [](AppContext& app) { markModelChanged(app); };
  // The three flags keep the order pushUndo takes them in; swapping two would still compile.
  h.pushModelUndo = [](AppContext& app, const std::string& label, bool coalesce, bool paired, bool bothSides) {
    pushUndo(app, label, coalesce, paired, bothSides);
  };
  h.componentsLinked = [](AppContext& app, const std::vector<int32_t>& ids) { return componentsLinked(app, ids); };
  h.hasOtherSideTwin = [](AppContext& app, const std::vector<int32_t>& ids) { return hasOtherSideTwin(app, ids); };
  h.syncImportWidth = [](AppContext& app, int32_t handle, double sx) { syncImportWidth(app, handle, sx); };
  h.syncReliefToStock = [](AppContext& app) { syncReliefToStock(app); };
}

}  // namespace mirsel
