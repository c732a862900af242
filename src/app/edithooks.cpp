#include "app/edithooks.h"

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/modelundo.h"
#include "actions/texttoolkeys.h"
#include "actions/undosync.h"
#include "state/appcontext.h"
#include "state/texttool.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

void installEditHooks() {
  ViewHooks& v = viewHooks();
  v.editTextObject = editTextObject;
  v.finishTextEdit = finishTextEdit;
  v.textToolEditor = [](AppContext& app) -> TextEditor& { return textToolEditor(app); };
  v.selectComponentAdding = [](AppContext& app, int32_t id) { selectComponent(app, id, true); };
  v.clearComponentSelection = [](AppContext& app) { selectComponent(app, 0, false); };
  v.recordStartShift = [](AppContext& app, int32_t stepId, int32_t objectId, double fraction) {
    actionsOf(app).pathShifts.push_back({stepId, objectId, fraction});
    shiftPathPositions(app, objectId, fraction);
  };
}

}  // namespace mirsel
