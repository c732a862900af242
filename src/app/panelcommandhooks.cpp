#include "app/panelcommandhooks.h"

#include "app/seams.h"
#include "panels/drawtoolforms.h"
#include "panels/texttoolframe.h"
#include "panels/vectorclosing.h"
#include "state/appcontext.h"

namespace mirsel {

void installPanelCommandHooks() {
  seams::views().textFormUpdate = [](AppContext& app) { textToolFrame(app); };
  seams::panels().selectionSizeText = [](AppContext& app) { return selectionSizeText(app); };
  installVectorToolFormHooks();
}

}  // namespace mirsel
