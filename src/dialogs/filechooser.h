// The program's one file chooser: a modal dialog inside the program's own window that lists a
// folder, previews the program's container files sheet by sheet, and hands back the chosen path.
// A caller opens it with chooseFile; the modal dispatcher draws it each frame and passes the path
// on with the purpose.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/dialogsstate.h"
#include "gpu/gpu.h"

namespace mirsel {

enum ChooserMode : uint8_t { cmOpen = 0, cmSave = 1 };

// One row of the purposes' table: its title, its mode and the extensions its callers offer (the
// first is the one a Save appends; purposes whose extensions depend on the caller list the usual
// ones).
struct FilePurposeInfo {
  FilePurpose purpose;
  const char* title;
  ChooserMode mode;
  std::vector<std::string> filters;
};

// The row of a purpose, or null for a number the table does not list.
const FilePurposeInfo* filePurposeInfo(FilePurpose purpose);
// "Choose File" for a number without a title of its own.
std::string filePurposeTitle(FilePurpose purpose);
// Open for a number outside the table.
ChooserMode filePurposeMode(FilePurpose purpose);
std::string chooserTitle(const FileChooserState& chooser);

std::string describeFileType(std::string_view extension);
std::string filterDescription(const std::vector<std::string>& filters);

// The part of a name from its last "." (empty when none), for a name without folders.
std::string nameExtension(std::string_view name);
// The name a Save takes: the first filter appended when the file-name part has no extension.
std::string savedName(const std::string& name, const std::vector<std::string>& filters);
// The user's home folder: HOME, else the password database, else "/".
std::string homeFolder();

bool compareChooserEntries(const ChooserEntry& a, const ChooserEntry& b);
// Lists chooser.folder into chooser.entries unless it is the folder listed last.
void listChooserFolder(FileChooserState& chooser);

// Opens (or re-aims) the chooser.
void chooseFile(AppContext& app, FilePurpose purpose, const std::vector<std::string>& filters,
                const std::string& suggestedName, const std::string& titleOverride);
// Draws the chooser for one frame while it is open; the full path chosen in this frame, else "".
std::string fileChooserWindow(AppContext& app);

// One preview picture of a container file: one side of one sheet.
struct SheetPreviewRecord {
  int32_t sheet = 0;  // from 0
  int32_t side = 0;   // 0 top, 1 bottom
  std::string name;
  std::string png;
};
// The previews of a container file, sheet by sheet, top before bottom; an unreadable file gives none.
std::vector<SheetPreviewRecord> sheetPreviewRecords(const std::string& path);
std::vector<std::string> previewSheetLabels(const std::vector<SheetPreviewRecord>& records);

// The preview textures of the selected file, made afresh only when the previewed path changes.
const std::vector<GpuTexture>& loadChooserPreviews(const FileChooserState& chooser);
std::string currentSheetLabel();
// Releases the held preview textures (at exit, and in tests).
void releaseChooserPreviews();

}  // namespace mirsel
