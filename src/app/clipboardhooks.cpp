/*
 * Fills the shell's action table with the commands on the selection and its import table with
 * paste. Most commands go in as they are; lambdas pass false as deleteComponents' second argument
 * and hand the offsets to duplicateSelection.
 */
#include "app/clipboardhooks.h"

#include "actions/clipboard.h"
#include "actions/duplicate.h"
#include "app/seams.h"
#include "panels/openfiles.h"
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
  // Paste takes the system clipboard first, then what Copy kept here.
  seams::importExport().pasteFromClipboard = pasteCommand;
}

}  // namespace mirsel
