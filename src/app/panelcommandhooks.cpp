#include "app/panelcommandhooks.h"

#include "panels/drawtoolforms.h"
#include "panels/texttoolframe.h"
#include "panels/vectorclosing.h"
#include "state/appcontext.h"

namespace mirsel {

void installPanelCommandHooks() {
  installVectorToolFormHooks();
}

}  // namespace mirsel
