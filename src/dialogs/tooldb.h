// The Tool Database window: the tool library as a searchable tree of folders on the left, the page of
// what is selected on the right, and the operations on tools and folders behind its buttons, its
// tree's gestures and its context menus. It works on the library's own Tool objects in place.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/tooldbdiagram.h"
#include "geometry/types.h"
#include "tools/tool.h"
#include "tools/toolquery.h"
#include "ui/icons.h"

namespace mirsel {

struct AppContext;
struct DialogState;
struct UiContext;
struct TextLink;
enum class TextTone : uint8_t;

// A row of the tree drawn this frame, as a place a dragged tool can be dropped: the folder it
// stands for (a tool row stands for its tool's folder).
struct ToolDbDropTarget {
  Rect rect;
  std::string path;
};

struct ToolDbState {
  std::shared_ptr<DialogState> window;
  int32_t toolIndex = 0;
  Tool tool;        // the selected tool, the library's own object; none while a folder is selected
  int purpose = 0;  // 0 browse, 1 pick the form's main tool, 2 pick its second tool
  int32_t materialIndex = 0;
  std::string message;  // the footer's message line
  std::string search;   // the search box
  ToolFilter query;     // the advanced criteria; its words stay empty (the search box supplies them)
  std::array<std::array<std::string, 2>, kFilterFieldCount> rangeTexts;
  bool rangeInches = false;
  bool advancedOpen = false;
  bool pageOpen = false;
  bool openPage = false;
  std::string folder;  // the selected folder; empty while a tool is selected
  std::vector<Tool> importTools;
  bool importDone = false;
  std::string exportFolder;
  // The Import Tools and Import Finished pages.
  std::string importFile;    // the file's name, without its folder
  std::string importFolder;  // "Import into folder"
  bool keepFolders = true;
  std::vector<std::string> importSkipped;  // the reader's lines for tools it left out
  std::vector<std::string> importLines;    // the summary of the Import Finished page
  std::vector<Tool> importSame;            // library tools the import found already there
  std::vector<Tool> importShankGuessed;    // added tools whose shank size was guessed
  std::string importedInto;
  // The tree's rename in place.
  bool renaming = false;
  bool renameFocus = false;
  std::string renameName;
  Tool renameTool;
  // A tool dragged in the tree.
  Tool dragTool;
  double dragStartX = 0, dragStartY = 0;
  bool dragging = false;
  // What the context menu was opened on.
  std::string menuFolder;
  Tool menuTool;
  std::vector<std::string> searchClosed;  // folders closed while a search filters
  bool scrollToSelection = false;
  std::vector<ToolDbDropTarget> dropTargets;
  // Escape of this frame, taken from the window while a rename or a drag would end with it.
  bool escapeTaken = false;
};

// The context's record, made on first use.
ToolDbState& toolDbOf(AppContext& app);

// ---- the window ----
// One frame of the window while it is open: the index of a tool picked this frame, else -1.
int32_t toolDatabaseWindow(AppContext& app);
// Opens the window to browse (0), or to pick the form's main tool (1) or second tool (2).
// secondTool is the form's second tool as it keeps it: library index + 1, 0 for none.
void openToolDatabase(AppContext& app, int purpose, int32_t secondTool = 0);
// After the library was read anew: the selection stays in 0 .. count - 1 and holds the new objects.
void clampToolDbSelection(AppContext& app, int32_t count);
// Resets the advanced criteria and their range texts; the search box keeps its text.
void clearAdvancedSearch(AppContext& app);
// The window's query with the search box's words.
ToolFilter queryWithWords(const ToolDbState& db);

// ---- the tool editor page ----
// The selected tool's editor, drawn in the page column's layout.
void toolEditorPage(AppContext& app, bool narrow);
// The tool's side view drawn into rect, its lengths in inches or millimetres, and how it is built
// for that rect.
DiagramOptions toolPictureOptions(UiContext& ui, const Rect& rect, bool inches);
void drawToolPicture(AppContext& app, const ToolData& tool, const Rect& rect, bool inches);
// The units "Show sizes in" gives the tool's lengths and rates.
bool toolDbShowsInches(const AppContext& app, const ToolData& tool);
FeedUnits toolDbFeedUnits(const AppContext& app, const ToolData& tool);
// A caption and a one-line text field bound to text; the field reports itself by id.
void dialogTextRow(UiContext& ui, const std::string& caption, const std::string& id, std::string& text,
                   double labelWidth);

// A paragraph that reports its whole text as a widget.
void notedParagraph(UiContext& ui, const std::string& text, TextTone tone, double size,
                    const std::vector<TextLink>& links);

// ---- the tree ----
// Draws the tree in rect and handles its input: the index of a tool double-clicked to be picked,
// else -1.
int32_t toolTree(AppContext& app, const Rect& rect);
void toolListMenu(AppContext& app);
void showToolInTree(AppContext& app, const Tool& tool);
Icon toolKindIcon(ToolKind kind);

// ---- tools and folders ----
void selectTool(AppContext& app, int32_t index);
void selectToolFolder(AppContext& app, const std::string& path);
// Rewrites the folder everywhere (tools, both folder lists, the selected folder); saves nothing.
void renameToolFolder(AppContext& app, const std::string& oldPath, const std::string& newPath);
// Deletes the folder, with its tools and subfolders or moving them up into its parent; saves both
// files and selects the tool at the old index.
void deleteToolFolder(AppContext& app, const std::string& path, bool withTools);
// Opens the folder and its parents; true when the closed list changed. Saves nothing.
bool revealFolder(AppContext& app, const std::string& path);
void startRename(AppContext& app, const std::string& folderPath, const Tool& tool);
void addToolFolder(AppContext& app, const std::string& path);
std::string newFolder(AppContext& app, const std::string& parent);

enum class FolderRenameResult : uint8_t {
  renamed = 0,
  noName = 1,        // nothing but blanks and slashes
  taken = 2,         // the new path exists already, or is the folder's own
  insideItself = 3,  // the new path lies in the folder
};
FolderRenameResult renameFolder(AppContext& app, const std::string& path, const std::string& text);
// The message line's words for a refused rename (empty for FolderRenameResult::renamed).
std::string folderRenameMessage(FolderRenameResult result, const std::string& text);
void setToolFolder(AppContext& app, const Tool& tool, const std::string& folder);
Tool newDefaultTool(const AppContext& app);
// A new default tool with the next free id in the folder, appended to the library and selected;
// its index. Saves nothing.
int32_t appendNewTool(AppContext& app, const std::string& folder);
// A copy of the tool at index named "... (copy)" with the next free id, inserted after it and
// selected. Saves nothing.
void copyToolAt(AppContext& app, int32_t index);
// Removes the tool at index unless it is the last one left, then selects the tool now at that
// index (or the last). Saves nothing; false when nothing was removed.
bool deleteToolAt(AppContext& app, int32_t index);

}  // namespace mirsel
