/*
 * Passes the context straight on to installVectorToolFormHooks, the one installer that runs from
 * here.
 */
#include "app/panelcommandhooks.h"

#include "panels/drawtoolforms.h"
#include "panels/texttoolframe.h"
#include "panels/vectorclosing.h"
#include "state/appcontext.h"

namespace mirsel {

void installPanelCommandHooks(AppContext& app) {
  installVectorToolFormHooks(app);
}

}  // namespace mirsel
