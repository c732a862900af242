#include "app/dialogsetup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "app/seams.h"
#include "app/ownwindows.h"
#include "app/shell.h"
#include "dialogs/about.h"
#include "dialogs/dialogshooks.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/gcodepreview.h"
#include "dialogs/preferences.h"
#include "platform/window.h"
#include "dialogs/filechooser.h"
#include "dialogs/materialdb.h"
#include "dialogs/tooldb.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settingsseams.h"

namespace mirsel {

void installDialogs() {
  settingsSeams().chooseFile = chooseFile;
  // Every part that asks for a file asks the built-in chooser; the frame's dialog results take
  // the chosen path by what it was asked for.
  seams::dialogs().chooseFile = [](AppContext& app, int purpose, const std::vector<std::string>& filters,
                                   const std::string& name, const std::string& title) {
    chooseFile(app, static_cast<FilePurpose>(purpose), filters, name, title);
  };
  // The Tool Database window: opened from the menus and the forms (a pick of the second tool starts
  // at the form's second tool), drawn each frame, and the folder deletion the confirm box answers.
  settingsSeams().clampToolDbSelection = clampToolDbSelection;
  seams::dialogs().openToolDatabase = [](AppContext& app, int purpose) {
    openToolDatabase(app, purpose, actionsOf(app).operation.clearanceToolIdx);
  };
  seams::dialogs().toolDatabaseWindow = [](AppContext& app) { return int(toolDatabaseWindow(app)); };
  seams::dialogs().toolDatabaseState = [](AppContext& app) { return toolDbOf(app).window; };
  seams::dialogs().toolDatabasePurpose = [](AppContext& app) { return toolDbOf(app).purpose; };
  // The Material Database window; on the frame after it closes both libraries are written, as a
  // rename or a delete there changes the tools' own cutting values too.
  seams::dialogs().openMaterialDatabase = openMaterialDatabase;
  seams::dialogs().toolAndMaterialWindows = [](AppContext& app) {
    materialDatabaseWindow(app);
    if (materialDatabaseClosed(app)) {
      saveMaterials(app);
      saveTools(app);
    }
  };
  // About, Preferences and the G-code Preview; the last two can stand in extra windows, which
  // opening Preferences again brings forward.
  seams::dialogs().openAbout = openAbout;
  seams::dialogs().aboutWindow = aboutWindow;
  seams::dialogs().openPreferences = [](AppContext& app) { openPreferences(app, false, -1); };
  seams::dialogs().preferencesWindow = preferencesWindow;
  seams::dialogs().preferencesState = [](AppContext& app) { return preferencesOf(app).dialog; };
  seams::dialogs().gcodePreviewWindow = gcodePreviewWindow;
  seams::dialogs().gcodePreviewState = [](AppContext& app) { return gcodePreviewOf(app).dialog; };
  dialogsHooks().appLogo = [](AppContext& app) { return shellOf(app).appLogo; };
  dialogsHooks().raiseOwnWindowOf = [](AppContext& app, const DialogState* dialog) {
    if (const OwnWindowRef own = findOwnWindowByOwner(app, dialog)) {
      raiseWindow(*own->window);
      own->redrawRequested = true;
      own->redrawFrames = std::max(own->redrawFrames, 3);
    }
  };
  seams::dialogs().deleteToolFolder = [](AppContext& app, const std::string& path, bool withTools) {
    deleteToolFolder(app, path, withTools);
  };
}

}  // namespace mirsel
