/*
 * Fills the shell's import seams from the open-files code, with separate entries for a list of
 * paths, the pending queue and a single file.
 */
#include "app/openfilehooks.h"

#include <string>
#include <vector>

#include "app/seams.h"
#include "panels/openfiles.h"
#include "state/appcontext.h"

namespace mirsel {

void installOpenFileHooks() {
  seams::ImportExport& io = seams::importExport();
  io.importFiles = [](AppContext& app, const std::vector<std::string>& paths) {
    return openFiles(app, paths, {}, false);
  };
  io.pendingFileImports = processPendingOpens;
  io.importFile = [](AppContext& app, const std::string& path) { return importFileByKind(app, path, {}, false); };
}

}  // namespace mirsel
