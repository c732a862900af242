// The folder page: the selected folder's name, how many tools it holds, and the buttons that make
// tools and folders in it, export it and remove it. The tree's context menu shares the export and
// the delete question.
#include <string>

#include "base/text.h"
#include "dialogs/filechooser.h"
#include "dialogs/tooldb.h"
#include "dialogs/tooldbpages.h"
#include "state/appcontext.h"
#include "tools/toolquery.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Draws the page of the folder selected in the Tool Database and carries out its buttons.
// toolFolderPage copies the folder's path first, then draws the rows from top to bottom and acts
// on each press before the next row. Renaming, adding and removing take effect at once, while
// export and deletion with the tools only open a file chooser or a question. Both pass the folder
// on for the later step: the export in the window's state, the deletion in the question's id.
std::string tdbfSpacedPath(const std::string& path) {
  std::string out;
  for (const char c : path) out += c == '/' ? std::string(" / ") : std::string(1, c);
  return out;
}

std::string tdbfCountText(int32_t n) {
  if (n == 0) return "No tools in this folder yet. Drag tools onto it, or pick it as a tool's Folder.";
  return std::to_string(n) + (n == 1 ? " tool in this folder." : " tools in this folder.");
}

void tdbfNameRow(AppContext& app, ToolDbState& db, const std::string& folder) {
  UiContext& ui = *app.ui;
  const double rh = rowHeight(ui);
  beginRow(ui, rh, {120 * ui.scale, -1});
  label(ui, "Folder name");
  const Rect rect = nextRect(ui, rh, 0);
  // The field edits only the last part of the path, in a local copy; the folder itself changes
  // through renameFolder alone.
  std::string name = folderLeaf(folder);
  const TextInputResult r =
      textInput(ui, widgetId(ui, "tooldbfoldername"), name, rect, "", false, false, "", false);
  noteWidget(ui, "tooldbfoldername", rect);
  endRow(ui);
  // Typing alone does nothing: the name must be committed or submitted. A name that comes out the
  // same once normalised is dropped here, so it causes neither a rename nor a message.
  if ((r != TextInputResult::committed && r != TextInputResult::submitted) || normaliseFolder(name) == folderLeaf(folder)) return;
  const FolderRenameResult result = renameFolder(app, folder, name);
  if (result != FolderRenameResult::renamed) db.message = folderRenameMessage(result, name);
}

// pressed is overwritten on each call, so the caller must act on it before drawing the next
// button. The text beside is drawn even when empty, as the row has two columns.
void tdbfButtonRow(UiContext& ui, const std::string& text, Icon icon, ButtonKind kind, bool disabled,
                   const std::string& beside, bool& pressed) {
  beginRow(ui, rowHeight(ui), {190 * ui.scale, -1});
  pressed = button(ui, text, kind, icon, 0, disabled);
  label(ui, beside, 0, 0, TextTone::muted);
  endRow(ui);
}

}  // namespace

void pageParagraph(UiContext& ui, const std::string& text, bool muted) {
  paragraph(ui, text, muted ? TextTone::muted : TextTone::normal);
  noteWidget(ui, text, ui.lastRect);
}

void pageWarning(UiContext& ui, const std::string& text) {
  noticeText(ui, text, Icon::warning, {});
  noteWidget(ui, text, ui.lastRect);
}

void chooseFolderExport(AppContext& app, const std::string& folder) {
  // The chooser is given only a suggested file name, so the folder to export is noted in the
  // window's state before it opens.
  toolDbOf(app).exportFolder = folder;
  chooseFile(app, FilePurpose::exportToolDatabase, {".mirseltools"}, folderLeaf(folder) + ".mirseltools", "");
}

bool folderDeletable(const AppContext& app, const std::string& folder) {
  const int32_t held = countToolsInFolder(app.tools, folder);
  // Needs at least one tool in the folder and at least one outside it. Of 5 tools, a folder
  // holding 4 qualifies, one holding 0 or all 5 does not, so the deletion cannot empty the
  // database.
  return held >= 1 && held < int32_t(app.tools.size());
}

// Deletes nothing itself. The full folder path follows the colon in the question's id, which ties
// the answer to this folder.
void askDeleteToolFolder(AppContext& app, const std::string& folder) {
  const int32_t held = countToolsInFolder(app.tools, folder);
  const std::string count = std::to_string(held) + (held == 1 ? " tool" : " tools");
  askQuestion(app, "Delete Folder",
              "Delete the folder " + folder + " and its " + count +
                  " from the Tool Database? Toolpaths already calculated keep their own copy of their tool.",
              "tooldb-delete-folder:" + folder, "Delete", "Cancel");
}

void toolFolderPage(AppContext& app) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  ToolDbState& db = toolDbOf(app);
  // The buttons act on the folder as the page opened with it, even once a rename moved it.
  const std::string folder = db.folder;
  if (folder.empty()) return;
  const std::string parent = folderParent(folder);
  // Counted before any button acts, so the text and the export button describe the folder as the
  // page opened.
  const int32_t n = countToolsInFolder(app.tools, folder);
  heading(ui, "Folder");
  if (!parent.empty()) pageParagraph(ui, "Inside " + tdbfSpacedPath(parent), true);
  tdbfNameRow(app, db, folder);
  pageParagraph(ui, tdbfCountText(n), true);
  addSpace(ui, 6 * ui.scale);
  bool pressed = false;
  tdbfButtonRow(ui, "New Tool Here", Icon::plus, ButtonKind::normal, false, "", pressed);
  if (pressed) {
    appendNewTool(app, folder);
    revealFolder(app, folder);
  }
  tdbfButtonRow(ui, "New Folder Inside", Icon::folder, ButtonKind::normal, false, "", pressed);
  // The path of the new folder goes straight into a rename, so the user can name it at once.
  if (pressed) startRename(app, newFolder(app, folder), nullptr);
  tdbfButtonRow(ui, "Export Folder...", Icon::exportFile, ButtonKind::normal, n == 0, "", pressed);
  if (pressed) chooseFolderExport(app, folder);
  separator(ui);
  const std::string stays = parent.empty() ? "What is in it stays, out of the folder."
                                           : "What is in it moves up into " + folderLeaf(parent) + ".";
  tdbfButtonRow(ui, "Remove Folder", Icon::none, ButtonKind::normal, false, stays, pressed);
  // Acts without a question, unlike the button below; the text beside it says where the content
  // goes.
  if (pressed) deleteToolFolder(app, folder, false);
  // folderDeletable counts afresh instead of using n, so a tool added by the first button in this
  // pass is included.
  tdbfButtonRow(ui, "Delete Folder and Tools", Icon::none, ButtonKind::danger, !folderDeletable(app, folder), "", pressed);
  if (pressed) askDeleteToolFolder(app, folder);
}

}  // namespace mirsel
