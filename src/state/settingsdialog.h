// The Import and Export Settings dialog: its Export page (the sections to save, then the file
// chooser), its Import page (the chosen file's description, the sections to take, the mode, the
// import and its undo), the reading of a chosen file, and the small texts the dialog shows. It
// draws from SettingsTransferState (state/settingstransfer.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "state/settingsformat.h"

namespace mirsel {

struct AppContext;

// Opens the dialog; with a path, that file is chosen for import.
void openSettingsTransfer(AppContext& app, const std::string& path);
// Draws the dialog for one frame (nothing while it is closed).
void settingsTransferDialog(AppContext& app);
// Reads the file into the transfer state for import; also the "Import Settings" chooser's result.
void chooseImportFile(const std::string& path);
// The counts shown after the Export page's boxes.
void recountExportItems(AppContext& app);

// The Import page's description of a chosen file: who made it, where and when.
std::string madeWithText(const SettingsFileHeader& file);
// The Import page's note on the sections this version cannot read; empty when there are none.
std::string leftOutText(const std::vector<SectionInfo>& skipped);

// "1 machine", "3 machines".
std::string countText(int64_t count, const std::string& singular, const std::string& plural);
// "1023 bytes", "1 KB", "2.5 MB".
std::string sizeText(int64_t bytes);
// "5 Mar 2025, 14:03" in local time; "an unknown date" when it cannot be converted.
std::string dateText(double seconds);

}  // namespace mirsel
