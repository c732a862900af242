// Carrying a set-up between devices: building a settings file from the running program (export),
// the backup written before an import, applying a file section by section in one of two modes
// (import), and undoing the last import from its backup. The dialog that drives all this draws
// from SettingsTransferState (state/settingsdialog.h).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/version.h"
#include "state/settingsformat.h"
#include "ui/icons.h"

struct tm;

namespace mirsel {

struct AppContext;

// One per process; the settings dialog draws from it and changes it.
struct SettingsTransferState {
  uint8_t page = 0;  // 0 Export, 1 Import
  std::array<bool, 8> exportInclude{true, true, true, true, true, true, true, false};
  std::array<std::string, 8> exportCounts;
  std::string importPath;
  SettingsFile importFile;
  bool importLoaded = false;
  std::string importError;
  std::array<bool, 8> importInclude{};
  bool replaceMode = false;
  std::string message;
  Icon messageIcon = Icon::check;
  std::string backupPath;  // empty: nothing to undo
  uint8_t undoMask = 0;
  bool wasOpen = false;
  int32_t revealFrames = 0;
};

SettingsTransferState& settingsTransfer();
void initSettingsTransfer();
void releaseSettingsTransfer();

// 16 hexadecimal digits that stay the same for this computer.
std::string settingsDeviceId();
// COMPUTERNAME, HOSTNAME, "/etc/hostname", else "this computer".
std::string deviceName();

std::vector<std::string> userPostFiles(const AppContext& app);
std::vector<std::string> userClipartFiles(const AppContext& app);
// Seconds since the Unix epoch; 0 when it cannot be read.
double fileModTime(const std::string& path);

// The local calendar time of seconds since the Unix epoch; false when it cannot be converted.
bool localParts(double seconds, tm& parts);

// Section masks: bit k stands for the section kind k.
SettingsFile gatherSettingsFile(AppContext& app, uint8_t mask);
// Empty text on success, else the failure's message.
std::string exportSettings(AppContext& app, const std::string& path, uint8_t mask);
// The "Export Settings" chooser's result.
void exportSettingsTo(AppContext& app, const std::string& path);
std::string defaultExportName();

// Applies the chosen sections of the file; one report line per applied section.
std::vector<std::string> applyImport(AppContext& app, const SettingsFile& file, uint8_t mask, bool replace);
void importChosen(AppContext& app);
std::string backupsDir(const AppContext& app);
// The backup's path; empty when none could be written.
std::string writeImportBackup(AppContext& app, uint8_t mask);
void undoImport(AppContext& app);

}  // namespace mirsel
