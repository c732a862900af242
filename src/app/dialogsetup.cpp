#include "app/dialogsetup.h"

#include <algorithm>

#include "app/agreement.h"
#include "app/ownwindows.h"
#include "app/shell.h"
#include "dialogs/dialogshooks.h"
#include "dialogs/filechooser.h"
#include "dialogs/materialdb.h"
#include "dialogs/tooldb.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settingsseams.h"

namespace mirsel {

void installDialogs() {
  // Every part below the dialogs that asks for a file asks the built-in chooser; the frame's dialog
  // results take the chosen path by what it was asked for.
  settingsSeams().chooseFile = chooseFile;
  settingsSeams().clampToolDbSelection = clampToolDbSelection;
  dialogsHooks().appLogo = [](AppContext& app) { return shellOf(app).appLogo; };
  dialogsHooks().openAgreement = [](AppContext& app) { openAgreementPage(app, false); };
  dialogsHooks().raiseOwnWindowOf = [](AppContext& app, const DialogState* dialog) {
    if (const OwnWindowRef own = findOwnWindowByOwner(app, dialog)) {
      raiseWindow(*own->window);
      own->redrawRequested = true;
      own->redrawFrames = std::max(own->redrawFrames, 3);
    }
  };
}

void materialDatabaseStep(AppContext& app) {
  materialDatabaseWindow(app);
  if (materialDatabaseClosed(app)) {
    saveMaterials(app);
    saveTools(app);
  }
}

}  // namespace mirsel
