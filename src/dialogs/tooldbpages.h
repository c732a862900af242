// The pages of the Tool Database window besides the tool editor: the advanced search, the folder
// page, and the import and export of tool files with the two pages an import shows.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/tool.h"

namespace mirsel {

struct AppContext;
struct UiContext;

// A paragraph of a page, muted or in the normal tone, reported by its text like a label; and a
// notice with the warning icon, reported the same way.
void pageParagraph(UiContext& ui, const std::string& text, bool muted);
void pageWarning(UiContext& ui, const std::string& text);

// ---- advanced search ----
void advancedToolSearch(AppContext& app);
// One From or To text in millimetres (lengths), degrees or a count; NaN when it holds none. A bare
// length is read in inches when inches is set.
double parseRangeValue(std::string_view text, bool inches, bool length);
// The seven ranges of the window's query from its range texts.
void updateQueryRanges(AppContext& app);
// The ranges whose text holds something that sets no bound, in lower case, joined by ", ".
std::string unreadableRanges(AppContext& app);

// ---- the folder page ----
void toolFolderPage(AppContext& app);
// Opens the file chooser to export the folder, with the folder's own name proposed.
void chooseFolderExport(AppContext& app, const std::string& folder);
// Whether "Delete Folder and Tools" may run: the folder holds tools, but not every tool.
bool folderDeletable(const AppContext& app, const std::string& folder);
// Asks whether to delete the folder and its tools; the confirm box's answer deletes them.
void askDeleteToolFolder(AppContext& app, const std::string& folder);

// ---- import and export ----
void exportToolDatabase(AppContext& app, const std::string& path);
void importTools(AppContext& app, const std::string& path);
void importToolsDialog(AppContext& app);
void importFinishedPage(AppContext& app);
void addImportedTools(AppContext& app, std::vector<Tool> tools, const std::string& folderText, bool keepFolders,
                      const std::string& fileName);
// Where a tool filed in fileFolder lands when its folders are kept and the target is target.
std::string importedToolFolder(const std::string& fileFolder, const std::string& target);
// The folder an import proposes for a file: its name with "_" as blanks, none for "tools".
std::string proposedImportFolder(const std::string& fileName);
void skippedToolsNote(AppContext& app);
void shankGuessNote(AppContext& app);

}  // namespace mirsel
