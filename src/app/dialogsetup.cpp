#include "app/dialogsetup.h"

#include "app/messagebox.h"
#include "app/seams.h"
#include "dialogs/filechooser.h"
#include "state/appcontext.h"
#include "state/settingsdialog.h"
#include "state/settingsseams.h"
#include "state/settingstransfer.h"

namespace mirsel {

void collectChooserAndMessages(AppContext& app) {
  const std::string path = fileChooserWindow(app);
  if (!path.empty()) {
    // Until the program's file-result dispatcher takes every purpose, the settings files are the
    // ones whose handlers stand here.
    switch (dialogsOf(app).chooser.purpose) {
      case fpExportSettings: exportSettingsTo(app, path); break;
      case fpImportSettings: chooseImportFile(path); break;
      default: break;
    }
  }
  drawMessageBox(app);
}

void installDialogs() {
  settingsSeams().chooseFile = chooseFile;
  seams::shell().collectDialogResults = collectChooserAndMessages;
}

}  // namespace mirsel
