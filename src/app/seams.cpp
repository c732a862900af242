#include "app/seams.h"

#include <unistd.h>

#include "app/closeflow.h"
#include "app/shell.h"
#include "document/sheets.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "ui/workspace.h"

namespace mirsel::seams {

namespace {

// One line on standard error and the status line for a file this build cannot open.
void sayNotOpenedYet(AppContext& app, const std::string& path) {
  const std::string line = "Mirsel: " + path + " was not opened: this version cannot open files yet.\n";
  (void)!::write(2, line.data(), line.size());
  const size_t slash = path.rfind('/');
  setStatus(app, (slash == std::string::npos ? path : path.substr(slash + 1)) +
                     " was not opened: this version cannot open files yet.");
}

}  // namespace

bool defaultImportFiles(AppContext& app, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) sayNotOpenedYet(app, path);
  return false;
}

bool defaultDesktopThemeReadable(AppContext&) { return canFollowSystemTheme(); }

void defaultDrawHomeTab(AppContext& app, int32_t tab) {
  for (const PanelInfo& row : workspacePanels)
    if (row.homeTab == tab) sectionHeader(app, std::string(row.title), std::string(row.id), icNone, true);
}

void defaultSwitchSheet(AppContext& app, int32_t sheet) {
  if (app.document) setActiveSheet(*app.document, sheet);
}


void defaultRequestClose(AppContext& app, const std::string& reason) { requestClose(app, reason, false); }

bool defaultRecordCaughtError(AppContext&, const std::string& message) {
  std::string line = "Mirsel: " + message + "\n";
  return ::write(2, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

Shell& shell() {
  static Shell record;
  return record;
}
Views& views() {
  static Views record;
  return record;
}
Actions& actions() {
  static Actions record;
  return record;
}
Panels& panels() {
  static Panels record;
  return record;
}
ImportExport& importExport() {
  static ImportExport record;
  return record;
}
Machine& machine() {
  static Machine record;
  return record;
}
Dialogs& dialogs() {
  static Dialogs record;
  return record;
}
Help& help() {
  static Help record;
  return record;
}
Print& print() {
  static Print record;
  return record;
}
Clipart& clipart() {
  static Clipart record;
  return record;
}
Services& services() {
  static Services record;
  return record;
}

void resetSeams() {
  shell() = Shell{};
  views() = Views{};
  actions() = Actions{};
  panels() = Panels{};
  importExport() = ImportExport{};
  machine() = Machine{};
  dialogs() = Dialogs{};
  help() = Help{};
  print() = Print{};
  clipart() = Clipart{};
  services() = Services{};
}

}  // namespace mirsel::seams
