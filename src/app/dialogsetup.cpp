#include "app/dialogsetup.h"

#include <string>
#include <vector>

#include "app/seams.h"
#include "dialogs/filechooser.h"
#include "state/appcontext.h"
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
}

}  // namespace mirsel
