// The operations on the tool library's folders and tools that the window's buttons, the tree's
// gestures and menus, and the confirm box's answer share. A folder is only a path: the folders of
// the tools and the "toolFolders" preference, with "toolFoldersClosed" for the tree.
#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/tooldb.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settings.h"
#include "ui/dialogs.h"

namespace mirsel {

// The state is made on first use and kept in dialogsOf(app), so callers may hold the reference for
// the length of a call without a null check. Nothing below replaces the object once it exists.
ToolDbState& toolDbOf(AppContext& app) {
  DialogsState& dialogs = dialogsOf(app);
  if (!dialogs.toolDb) dialogs.toolDb = std::make_shared<ToolDbState>();
  return *dialogs.toolDb;
}

namespace {

// Entries are rewritten where they stand, and nothing here merges two that end up equal.
void tooldbRewriteList(std::vector<std::string>& list, const std::string& oldPath, const std::string& newPath) {
  for (std::string& entry : list) entry = moveFolderPrefix(entry, oldPath, newPath);
}

void tooldbDropEmpty(std::vector<std::string>& list) {
  std::erase_if(list, [](const std::string& entry) { return entry.empty(); });
}

}  // namespace

// An index outside the library is ignored and leaves the selection as it was. A tool and a folder
// are not selected together, so the folder is cleared here, as selectToolFolder clears the tool.
// db.tool shares the library's object instead of copying it. importDone is cleared too, which ends
// the Import Finished page.
void selectTool(AppContext& app, int32_t index) {
  if (index < 0 || index >= int32_t(app.tools.size())) return;
  ToolDbState& db = toolDbOf(app);
  db.toolIndex = index;
  db.tool = app.tools[size_t(index)];
  db.folder.clear();
  db.advancedOpen = false;
  db.importDone = false;
}

void selectToolFolder(AppContext& app, const std::string& path) {
  ToolDbState& db = toolDbOf(app);
  db.folder = path;
  db.importDone = false;
  db.advancedOpen = false;
  if (db.tool) {
    // Leaving a tool for a folder is a point where the library is written, and this happens once,
    // while a tool is still selected. Going from folder to folder writes nothing.
    saveTools(app);
    db.tool = nullptr;
  }
}

// The path text is held in four places: the tools, the two preference lists and the window's
// selected folder. All must change together or the tree would show the old folder again. Nothing
// is saved here; renameFolder and deleteToolFolder save after it.
void renameToolFolder(AppContext& app, const std::string& oldPath, const std::string& newPath) {
  for (const Tool& tool : app.tools)
    if (tool) tool->folder = moveFolderPrefix(tool->folder, oldPath, newPath);
  tooldbRewriteList(app.settings.toolFolders, oldPath, newPath);
  tooldbRewriteList(app.settings.toolFoldersClosed, oldPath, newPath);
  ToolDbState& db = toolDbOf(app);
  db.folder = moveFolderPrefix(db.folder, oldPath, newPath);
}

void deleteToolFolder(AppContext& app, const std::string& path, bool withTools) {
  const int32_t held = countToolsInFolder(app.tools, path);
  Settings& settings = app.settings;
  const auto inside = [&](const std::string& entry) { return folderContains(entry, path); };
  // The library never becomes empty this way: a folder holding every tool gives up only itself.
  if (withTools && held < int32_t(app.tools.size())) {
    std::erase_if(app.tools, [&](const Tool& tool) { return tool && folderContains(tool->folder, path); });
    std::erase_if(settings.toolFolders, inside);
    std::erase_if(settings.toolFoldersClosed, inside);
  } else {
    // The folder's own entry goes first, so that it isn't rewritten into a second entry for the
    // parent. What lay inside then moves up a level: deleting "Shop/Bits" turns "Shop/Bits/Spiral"
    // into "Shop/Spiral". For a top-level folder the new prefix is empty, and entries left with no
    // text are dropped.
    std::erase(settings.toolFolders, path);
    std::erase(settings.toolFoldersClosed, path);
    renameToolFolder(app, path, folderParent(path));
    tooldbDropEmpty(settings.toolFolders);
    tooldbDropEmpty(settings.toolFoldersClosed);
  }
  saveTools(app);
  saveSettings(app);
  ToolDbState& db = toolDbOf(app);
  // std::clamp needs a low bound no greater than the high one, which an empty library would break.
  if (app.tools.empty()) return;
  // The place in the list is kept, not the tool: the tool now at the old index is selected, or the
  // last one when the list became shorter.
  selectTool(app, std::clamp(db.toolIndex, 0, int32_t(app.tools.size()) - 1));
}

// Opens the folder and the folders above it by dropping each closed entry that contains path.
// Returns whether an entry was dropped, so that a caller can skip saving when nothing changed.
bool revealFolder(AppContext& app, const std::string& path) {
  std::vector<std::string>& closed = app.settings.toolFoldersClosed;
  const size_t before = closed.size();
  std::erase_if(closed, [&](const std::string& entry) { return !entry.empty() && folderContains(path, entry); });
  return closed.size() != before;
}

// A null tool means the folder itself is being renamed, and only then are its closed parents
// opened.
void startRename(AppContext& app, const std::string& folderPath, const Tool& tool) {
  ToolDbState& db = toolDbOf(app);
  db.renaming = true;
  db.renameFocus = true;
  db.renameName = folderPath;
  db.renameTool = tool;
  if (!tool) revealFolder(app, folderPath);
}

void addToolFolder(AppContext& app, const std::string& path) {
  std::vector<std::string>& folders = app.settings.toolFolders;
  if (path.empty() || std::find(folders.begin(), folders.end(), path) != folders.end()) return;
  folders.push_back(path);
  saveSettings(app);
}

std::string newFolder(AppContext& app, const std::string& parent) {
  const std::vector<std::string> existing = toolFolderList(app);
  const auto taken = [&](const std::string& p) { return std::find(existing.begin(), existing.end(), p) != existing.end(); };
  std::string candidate = joinFolder(parent, "New Folder");
  // Numbers start at 2: with "New Folder" and "New Folder 2" taken under the parent, the result is
  // "New Folder 3".
  for (int n = 2; taken(candidate); ++n) candidate = joinFolder(parent, "New Folder " + std::to_string(n));
  addToolFolder(app, candidate);
  revealFolder(app, parent);
  selectToolFolder(app, candidate);
  return candidate;
}

FolderRenameResult renameFolder(AppContext& app, const std::string& path, const std::string& text) {
  const std::string clean = normaliseFolder(text);
  // The checks run before any change, so a refused name leaves tools and settings untouched. The
  // present path counts as taken as well.
  if (clean.empty()) return FolderRenameResult::noName;
  // A plain name renames in place; a text with a slash is a path from the top level, which moves it.
  const std::string target = text.find('/') == std::string::npos ? joinFolder(folderParent(path), clean) : clean;
  const std::vector<std::string> existing = toolFolderList(app);
  if (target == path || std::find(existing.begin(), existing.end(), target) != existing.end()) return FolderRenameResult::taken;
  // Moving "Shop/Bits" to "Shop/Bits/Old" would put the folder beneath itself.
  if (folderContains(target, path)) return FolderRenameResult::insideItself;
  renameToolFolder(app, path, target);
  saveTools(app);
  saveSettings(app);
  return FolderRenameResult::renamed;
}

std::string folderRenameMessage(FolderRenameResult result, const std::string& text) {
  switch (result) {
    case FolderRenameResult::noName: return "A folder needs a name";
    case FolderRenameResult::taken: return "There is already a folder called " + normaliseFolder(text);
    case FolderRenameResult::insideItself: return "A folder can't go inside itself";
    default: return {};
  }
}

// An empty folder takes the tool out of its folder: addToolFolder ignores an empty path, while the
// tool's own text is still changed and saved.
void setToolFolder(AppContext& app, const Tool& tool, const std::string& folder) {
  const std::string clean = normaliseFolder(folder);
  if (!tool || tool->folder == clean) return;
  tool->folder = clean;
  addToolFolder(app, clean);
  revealFolder(app, clean);
  saveTools(app);
  saveSettings(app);
}

Tool newDefaultTool(const AppContext& app) {
  if (!app.settings.inches) return newTool("New Tool", ToolKind::endMill, 6);
  // Sizes are given in mm in both cases; 6.35 mm is exactly 1/4 inch, a round size for a tool
  // shown in inches.
  Tool tool = newTool("New Tool", ToolKind::endMill, 6.35);
  setToolInchUnits(*tool, true);
  return tool;
}

// The folder is stored as given, without normaliseFolder, so the caller passes a clean path. The
// library isn't saved here.
int32_t appendNewTool(AppContext& app, const std::string& folder) {
  Tool tool = newDefaultTool(app);
  tool->id = nextToolId(app);
  tool->folder = folder;
  app.tools.push_back(tool);
  selectTool(app, int32_t(app.tools.size()) - 1);
  return int32_t(app.tools.size()) - 1;
}

void copyToolAt(AppContext& app, int32_t index) {
  if (index < 0 || index >= int32_t(app.tools.size()) || !app.tools[size_t(index)]) return;
  Tool copy = cloneTool(*app.tools[size_t(index)]);
  copy->name += " (copy)";
  copy->id = nextToolId(app);
  // The copy goes right after its original, so later tools move up one index. It is a clone with
  // its own id, so edits to it don't reach the original.
  app.tools.insert(app.tools.begin() + index + 1, copy);
  selectTool(app, index + 1);
}

// The last remaining tool can't be deleted. Afterwards the tool that moved into the gap is
// selected, or the new last one: deleting index 2 of three tools selects index 1.
bool deleteToolAt(AppContext& app, int32_t index) {
  if (app.tools.size() < 2 || index < 0 || index >= int32_t(app.tools.size())) return false;
  app.tools.erase(app.tools.begin() + index);
  selectTool(app, std::min(index, int32_t(app.tools.size()) - 1));
  return true;
}

void clearAdvancedSearch(AppContext& app) {
  ToolDbState& db = toolDbOf(app);
  db.query = ToolFilter{};
  // The typed texts must go with the query, because updateQueryRanges would otherwise rebuild the
  // old ranges from them.
  for (auto& pair : db.rangeTexts) pair = {};
}

// The search words are joined in a copy, so db.query holds just the criteria of the Advanced
// Search page.
ToolFilter queryWithWords(const ToolDbState& db) {
  ToolFilter query = db.query;
  query.text = db.search;
  return query;
}

void showToolInTree(AppContext& app, const Tool& tool) {
  if (!tool) return;
  ToolDbState& db = toolDbOf(app);
  const ToolFilter query = queryWithWords(db);
  // A filter that hides the tool is dropped whole, both words and criteria; one that lets it
  // through stays.
  if (filterActive(query) && !toolMatchesFilter(*tool, query)) {
    db.search.clear();
    clearAdvancedSearch(app);
  }
  if (!tool->folder.empty()) {
    if (revealFolder(app, tool->folder)) saveSettings(app);
    std::erase_if(db.searchClosed,
                  [&](const std::string& entry) { return !entry.empty() && folderContains(tool->folder, entry); });
  }
  db.scrollToSelection = true;
}

void openToolDatabase(AppContext& app, int purpose, int32_t secondTool) {
  ToolDbState& db = toolDbOf(app);
  db.purpose = purpose;
  if (!db.window) db.window = std::make_shared<DialogState>();
  db.window->open = true;
  db.window->placed = false;
  db.pageOpen = false;
  const int32_t size = int32_t(app.tools.size());
  // Purpose 1 starts at the app's current tool. Purpose 2 takes secondTool counted from 1, so 0
  // becomes -1 and means none. Otherwise the window's last index is kept, or 0 when that no longer
  // fits.
  const int32_t wanted = purpose == 1 ? app.toolIndex : purpose == 2 ? secondTool - 1 : -1;
  if (wanted >= 0 && wanted < size) db.toolIndex = wanted;
  if (db.toolIndex >= size || db.toolIndex < 0) db.toolIndex = 0;
  db.folder.clear();
  db.tool = size > 0 ? app.tools[size_t(db.toolIndex)] : nullptr;
  if (purpose > 0 && db.tool) showToolInTree(app, db.tool);
  db.scrollToSelection = true;
}

// Selection is cut to the smaller of count and the library's size, with index 0 for an empty list.
// A null db.tool stays null, so a folder selection isn't turned into a tool selection.
void clampToolDbSelection(AppContext& app, int32_t count) {
  ToolDbState& db = toolDbOf(app);
  count = std::min(count, int32_t(app.tools.size()));
  db.toolIndex = count <= 0 ? 0 : std::clamp(db.toolIndex, 0, count - 1);
  // The library was read anew: a tool still selected is the new object at its place.
  if (db.tool) db.tool = count > 0 ? app.tools[size_t(db.toolIndex)] : nullptr;
}

}  // namespace mirsel
