#include "app/clipartsetup.h"

#include "app/seams.h"
#include "clipart/clipartapp.h"
#include "clipart/clipscan.h"
#include "state/appcontext.h"
#include "state/settingsseams.h"

namespace mirsel {

void installClipart() {
  startClipartModule();
  settingsSeams().clipartFolder = [](const AppContext& app) { return userClipartDir(app); };
  settingsSeams().rescanClipartLibrary = [](AppContext& app) { rescanClipart(app); };
  seams::Clipart& c = seams::clipart();
  c.clipartFrameStep = [](AppContext& app) { pollClipartScan(app); };
  c.addFileToClipart = [](AppContext& app, const std::string& path) { addFileToLibrary(app, path); };
  c.deleteClipartFolder = [](AppContext& app, const std::string& path) { deleteLibraryFolder(app, path); };
}

void exitClipart() { exitClipartModule(); }

}  // namespace mirsel
