#include "app/clipboardhooks.h"

#include "actions/clipboard.h"
#include "actions/duplicate.h"
#include "app/seams.h"
#include "state/appcontext.h"

namespace mirsel {

void installClipboardHooks() {
  seams::Actions& act = seams::actions();
  act.cutSelection = cutSelection;
  act.copySelection = copySelection;
  act.deleteSelection = deleteSelection;
  act.deleteComponents = [](AppContext& app) { deleteComponents(app, false); };
  act.duplicateSelection = [](AppContext& app, double dx, double dy) { duplicateSelection(app, dx, dy); };
  act.groupSelection = groupSelection;
  act.ungroupSelection = ungroupSelection;
  // Until Paste also takes files, pictures and text from the system clipboard, it pastes what Copy
  // kept here.
  seams::importExport().pasteFromClipboard = [](AppContext& app) {
    if (!clipboardHasContent()) {
      setStatus(app, "Nothing to paste");
      return;
    }
    pasteInternalClipboard(app, 0, 0, false);
  };
}

}  // namespace mirsel
