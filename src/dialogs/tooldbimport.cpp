// Tool files in and out: the export of the library or of one folder, the import of the program's
// own tool files and of other programs' tool libraries, and the two pages an import shows. A file
// is read or written whole; the library changes only once a file was read and understood. Folder
// texts from a file are cleaned like typed ones, and tool names stay names.
#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "base/fileio.h"
#include "base/text.h"
#include "dialogs/tooldb.h"
#include "dialogs/tooldbpages.h"
#include "document/previews.h"
#include "document/toolfile.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settings.h"
#include "tools/toolimport.h"
#include "tools/toolquery.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The shank note uses this limit too.
constexpr size_t kTdbiListedSkipped = 8;
constexpr size_t kTdbiListedSame = 12;

bool tdbiHas(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string tdbiMoreLine(size_t more) { return "  …" + std::string(" and ") + std::to_string(more) + " more"; }

// Names, as muted paragraphs, at most limit of them and then a line for the rest.
void tdbiNameList(UiContext& ui, const std::vector<std::string>& names, size_t limit, bool asLabels) {
  for (size_t i = 0; i < names.size() && i < limit; ++i) {
    if (asLabels) label(ui, "  " + names[i], 0, 0, TextTone::muted);
    else pageParagraph(ui, "  " + names[i], true);
  }
  // With 15 names and a limit of 12, twelve are listed and the last line reads "… and 3 more";
  // exactly 12 names give no such line.
  if (names.size() > limit) label(ui, tdbiMoreLine(names.size() - limit), 0, 0, TextTone::muted);
}

// The tools a file gave, or the message that says why it gives none.
struct TdbiRead {
  std::vector<Tool> tools;
  std::vector<std::string> skipped;
  std::string failure;
};

// The program's own format is tried first, and only when that throws are the same bytes read as
// another program's library. Just the second failure is reported. An empty failure text means
// success with at least one tool; importTools relies on that.
TdbiRead tdbiReadToolFile(const std::string& path, const std::string& name) {
  TdbiRead read;
  std::string bytes;
  try {
    bytes = readFileBytes(path);
  } catch (const std::exception& e) {
    read.failure = "Could not import " + name + ": " + e.what();
    return read;
  }
  try {
    read.tools = toolsFromMirstool(bytes);
  } catch (const std::exception&) {
    try {
      ToolImport library = importToolLibrary(bytes, name);
      for (ImportedTool& imported : library.tools) {
        if (!imported.tool) continue;
        // A folder given by the library replaces the tool's own; an empty one leaves it alone.
        if (!imported.folder.empty()) imported.tool->folder = imported.folder;
        read.tools.push_back(std::move(imported.tool));
      }
      read.skipped = std::move(library.warnings);
    } catch (const std::exception&) {
      read.failure = "Could not import " + name + ": it is not a tool file or tool library Mirsel can read";
      return read;
    }
  }
  // Null tools must go before the loop below reads through each handle, and before the check for
  // an empty list.
  std::erase(read.tools, nullptr);
  // A folder from a file is outside text: it becomes a clean path like a typed one.
  for (const Tool& tool : read.tools) tool->folder = normaliseFolder(tool->folder);
  if (read.tools.empty()) read.failure = name + " has no tools Mirsel can use";
  return read;
}

// The outcome of adding tools, for the message line and the Import Finished page.
struct TdbiAdded {
  std::vector<Tool> added;
  std::vector<Tool> same;
  std::vector<std::string> used;
  int32_t renamed = 0;
};

// A library tool of the same name and values, else none; nameTaken tells whether the name is used.
Tool tdbiSameTool(const AppContext& app, const ToolData& tool, bool& nameTaken) {
  nameTaken = false;
  for (const Tool& have : app.tools) {
    // The search goes on after a name match with other values, since a later tool of that name may
    // be the equal one.
    if (!have || have->name != tool.name) continue;
    nameTaken = true;
    if (toolSettingsEqual(*have, tool)) return have;
  }
  return nullptr;
}

// Each tool is compared with the library as it grows, so a second identical tool in the same file
// counts as already there. The comparison comes before the tool gets its new name, folder and id.
// Nothing is saved here; addImportedTools does that.
TdbiAdded tdbiAddEach(AppContext& app, std::vector<Tool> tools, const std::string& target, bool keepFolders) {
  TdbiAdded out;
  for (Tool& tool : tools) {
    if (!tool) continue;
    bool nameTaken = false;
    if (const Tool same = tdbiSameTool(app, *tool, nameTaken)) {
      // A library tool is listed once, however many tools in the file equal it, so this is a count
      // of library tools, not of file tools.
      if (std::find(out.same.begin(), out.same.end(), same) == out.same.end()) out.same.push_back(same);
      continue;
    }
    if (nameTaken) {
      tool->name += " (imported)";
      ++out.renamed;
    }
    // Without kept folders, every tool goes straight into the target, and an empty target leaves
    // it in no folder.
    tool->folder = keepFolders ? importedToolFolder(tool->folder, target) : target;
    if (!tool->folder.empty() && !tdbiHas(out.used, tool->folder)) out.used.push_back(tool->folder);
    // The id is taken just before the tool joins the library, so nextToolId can see the tools
    // added before it.
    tool->id = nextToolId(app);
    app.tools.push_back(tool);
    // The library and this list share one object, so later edits to the tool show through both.
    out.added.push_back(std::move(tool));
  }
  return out;
}

// addImportedTools has by now shortened r.used to the target when all folders lie inside it. Tools
// put in "Shop/Bits" and "Shop/Mills" under the target "Shop" are then reported as "into Shop"
// instead of "into 2 folders".
std::string tdbiMessage(const TdbiAdded& r, const std::string& fileName) {
  std::string text = "Imported " + std::to_string(r.added.size()) + " tool(s) from " + fileName;
  if (r.used.size() == 1) text += " into " + r.used.front();
  else if (r.used.size() > 1) text += " into " + std::to_string(r.used.size()) + " folders";
  if (!r.same.empty()) text += " (" + std::to_string(r.same.size()) + " already in the database)";
  return text;
}

std::vector<std::string> tdbiSummary(const TdbiAdded& r) {
  if (r.added.empty()) return {"No tools were added."};
  std::string line = std::to_string(r.added.size()) + (r.added.size() == 1 ? " tool was" : " tools were") + " added";
  if (r.used.size() == 1) line += " to the folder " + r.used.front();
  else if (r.used.size() > 1) line += " to the folders " + joinText(r.used, ", ");
  else line += ", in no folder";
  std::vector<std::string> lines = {line + "."};
  if (r.renamed > 0)
    lines.push_back(std::to_string(r.renamed) +
                    " of them had the name of a different tool you have and came in as \"name (imported)\".");
  return lines;
}

std::vector<std::string> tdbiFileFolders(const std::vector<Tool>& tools) {
  std::vector<std::string> folders;
  for (const Tool& tool : tools)
    if (tool && !tool->folder.empty() && !tdbiHas(folders, tool->folder)) folders.push_back(tool->folder);
  return folders;
}

// Compares handles, not values. The import's lists keep their tools alive after the user deletes
// them from the library, and this keeps such tools from being counted or moved.
bool tdbiInLibrary(const AppContext& app, const Tool& tool) {
  return std::find(app.tools.begin(), app.tools.end(), tool) != app.tools.end();
}

void tdbiFileFoldersNote(UiContext& ui, ToolDbState& db) {
  const std::vector<std::string> folders = tdbiFileFolders(db.importTools);
  // The choice is offered only when the file names at least one folder; otherwise keepFolders
  // would make no difference.
  if (folders.empty()) return;
  // The checkbox writes to db.keepFolders directly, so the sentence below already follows a click
  // made in this pass.
  checkbox(ui, "Keep the folders saved in the file", db.keepFolders);
  const std::string which =
      folders.size() == 1 ? folders.front() : std::to_string(folders.size()) + " folders: " + joinText(folders, ", ");
  pageParagraph(ui,
            "The file files its tools in " + which +
                (db.keepFolders ? ". They go inside the folder below, as folders of their own." : "."), true);
}

void tdbiMoveSameRow(AppContext& app, ToolDbState& db) {
  // An empty importedInto means the import had no single folder to offer, so there is nowhere to
  // move the tools.
  if (db.importedInto.empty()) return;
  int32_t outside = 0;
  for (const Tool& tool : db.importSame)
    if (tdbiInLibrary(app, tool) && tool->folder != db.importedInto) ++outside;
  if (outside == 0) return;
  UiContext& ui = *app.ui;
  addSpace(ui, 4 * ui.scale);
  beginRow(ui, rowHeight(ui), {220 * ui.scale, -1});
  const bool move = button(ui, "Move Them into the Folder", ButtonKind::normal, Icon::folder);
  label(ui, "into " + db.importedInto, 0, 0, TextTone::muted);
  endRow(ui);
  // The click is acted on after the row is closed, so the layout is finished either way. Once the
  // tools are moved, the outside count is 0 and the row is gone at the next drawing.
  if (!move) return;
  for (const Tool& tool : db.importSame)
    if (tdbiInLibrary(app, tool)) tool->folder = db.importedInto;
  saveTools(app);
  db.message = "Moved " + std::to_string(outside) + " tool(s) into " + db.importedInto;
}

}  // namespace

// db.exportFolder picks what is written: empty for the whole library, else that folder and those
// inside it. It is cleared before writing, so a failed export doesn't limit the next one.
void exportToolDatabase(AppContext& app, const std::string& path) {
  ToolDbState& db = toolDbOf(app);
  const std::string folder = db.exportFolder;
  std::vector<Tool> list;
  for (const Tool& tool : app.tools) {
    if (!tool) continue;
    if (folder.empty()) {
      list.push_back(tool);
    } else if (folderContains(tool->folder, folder)) {
      // The folder becomes a top-level one in the file: Shop/Bits/Spiral is written as Bits/Spiral.
      Tool copy = cloneTool(*tool);
      copy->folder = moveFolderPrefix(tool->folder, folder, folderLeaf(folder));
      list.push_back(std::move(copy));
    }
  }
  db.exportFolder.clear();
  try {
    writeFileReplacing(path, toolsToFile(list, toolsPicturePng(list)));
    db.message = "Exported " + std::to_string(list.size()) + " tools to " + lastPathPart(path);
  } catch (const std::exception& e) {
    db.message = "Could not export: " + std::string(e.what());
  }
}

std::string proposedImportFolder(const std::string& fileName) {
  std::string stem = lastPathPart(fileName);
  const size_t dot = stem.rfind('.');
  // Only the last ending is cut, and a name whose sole dot comes first is kept whole.
  // "Big_Bits.json" proposes "Big Bits", while "Tools.json" proposes no folder.
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  std::replace(stem.begin(), stem.end(), '_', ' ');
  const std::string folder = normaliseFolder(stem);
  return equalsIgnoringCase(folder, "tools") ? std::string() : folder;
}

// The library isn't touched here. The tools wait in db.importTools until the Import button of
// importToolsDialog adds them, and a file that can't be read leaves the waiting ones as they were.
void importTools(AppContext& app, const std::string& path) {
  ToolDbState& db = toolDbOf(app);
  const std::string name = lastPathPart(path);
  TdbiRead read = tdbiReadToolFile(path, name);
  if (!read.failure.empty()) {
    db.message = read.failure;
    return;
  }
  db.importTools = std::move(read.tools);
  db.importSkipped = std::move(read.skipped);
  db.importFile = name;
  db.keepFolders = true;
  db.importFolder = proposedImportFolder(name);
}

std::string importedToolFolder(const std::string& fileFolder, const std::string& target) {
  const std::string f = normaliseFolder(fileFolder);
  if (target.empty()) return f;
  if (f.empty()) return target;
  // Without a slash, find gives npos and the whole text is the first part.
  const std::string first = f.substr(0, f.find('/'));
  // A file folder named as the target's own last folder goes into the target, not a copy of it.
  if (equalsIgnoringCase(first, folderLeaf(target))) return joinFolder(folderParent(target), f);
  return joinFolder(target, f);
}

void addImportedTools(AppContext& app, std::vector<Tool> tools, const std::string& folderText, bool keepFolders,
                      const std::string& fileName) {
  ToolDbState& db = toolDbOf(app);
  const std::string target = normaliseFolder(folderText);
  TdbiAdded r = tdbiAddEach(app, std::move(tools), target, keepFolders);
  // The folders are added and opened while r.used still lists each of them; the next step may
  // shorten it to the target alone.
  for (const std::string& folder : r.used) {
    addToolFolder(app, folder);
    revealFolder(app, folder);
  }
  if (!target.empty() && !r.used.empty() &&
      std::all_of(r.used.begin(), r.used.end(), [&](const std::string& f) { return folderContains(f, target); }))
    r.used = {target};
  // When every tool was already there, nothing is written and the selection stays. Otherwise the
  // last tool added becomes the selected one.
  if (!r.added.empty()) {
    saveTools(app);
    saveSettings(app);
    selectTool(app, int32_t(app.tools.size()) - 1);
  }
  db.message = tdbiMessage(r, fileName);
  db.importLines = tdbiSummary(r);
  // The list is started anew, so tools of an earlier import aren't named again.
  db.importShankGuessed.clear();
  for (const Tool& tool : r.added)
    if (tool->shankGuessed) db.importShankGuessed.push_back(tool);
  // r.same is moved away only after tdbiMessage has counted it.
  db.importSame = std::move(r.same);
  // One folder used gives that folder. None used gives the target, so that tools already in the
  // library can still be moved there. Several give an empty text, which hides the move button.
  db.importedInto = r.used.size() == 1 ? r.used.front() : r.used.empty() ? target : std::string();
  // This must come after selectTool, which sets importDone to false; set earlier, the Import
  // Finished page would not show.
  db.importDone = true;
}

void skippedToolsNote(AppContext& app) {
  ToolDbState& db = toolDbOf(app);
  const size_t n = db.importSkipped.size();
  if (n == 0 || !app.ui) return;
  UiContext& ui = *app.ui;
  addSpace(ui, 4 * ui.scale);
  pageParagraph(ui,
            std::to_string(n) + (n == 1 ? " tool in the file is" : " tools in the file are") +
                " left out, as Mirsel cannot cut with " + (n == 1 ? "it:" : "them:"), true);
  tdbiNameList(ui, db.importSkipped, kTdbiListedSkipped, false);
}

void shankGuessNote(AppContext& app) {
  ToolDbState& db = toolDbOf(app);
  if (!app.ui) return;
  std::vector<std::string> names;
  // The flag is read again at each drawing, so a tool leaves the note once its shankGuessed is off
  // or it is deleted from the library.
  for (const Tool& tool : db.importShankGuessed)
    if (tdbiInLibrary(app, tool) && tool->shankGuessed) names.push_back(tool->name);
  if (names.empty()) return;
  UiContext& ui = *app.ui;
  const bool one = names.size() == 1;
  addSpace(ui, 4 * ui.scale);
  pageWarning(ui,
             std::to_string(names.size()) + (one ? " tool has" : " tools have") +
                 " no shank size in the library, in its name, in its folder or in the file's name. Wider than "
                 "1/2\" cutters were given a 1/2\" shank (12 mm when metric), the rest one as wide as the cut. "
                 "Check " +
                 (one ? "it" : "each one") + ": the Tool Database marks " + (one ? "it" : "them") + " until you do.");
  tdbiNameList(ui, names, kTdbiListedSkipped, true);
}

void importToolsDialog(AppContext& app) {
  ToolDbState& db = toolDbOf(app);
  // Waiting tools are what keeps this page up; emptying db.importTools, by Import or Cancel, ends
  // it.
  if (!app.ui || db.importTools.empty()) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const size_t n = db.importTools.size();
  heading(ui, "Import Tools");
  pageParagraph(ui, std::to_string(n) + (n == 1 ? " tool" : " tools") + " from " + db.importFile + ".", true);
  tdbiFileFoldersNote(ui, db);
  beginRow(ui, rowHeight(ui), {120 * s, -1});
  label(ui, "Import into folder");
  const Rect field = nextRect(ui, rowHeight(ui), 0);
  textInput(ui, widgetId(ui, "toolimportfolder"), db.importFolder, field, "No folder", false, false, "",
            false);
  noteWidget(ui, "toolimportfolder", field);
  endRow(ui);
  pageParagraph(ui,
            "A folder keeps a set of tools together, such as one brand's. Leave it empty to add the tools without a "
            "folder.", true);
  skippedToolsNote(app);
  addSpace(ui, 6 * s);
  beginRow(ui, rowHeight(ui), {110 * s, 90 * s, -1});
  const bool import = button(ui, "Import", ButtonKind::primary, Icon::open);
  const bool cancel = button(ui, "Cancel");
  endRow(ui);
  if (import) {
    // The tools are taken out of the state first and handed over, so the library is the one that
    // keeps them and a second click finds nothing to add.
    std::vector<Tool> tools = std::move(db.importTools);
    db.importTools.clear();
    addImportedTools(app, std::move(tools), db.importFolder, db.keepFolders, db.importFile);
  } else if (cancel) {
    db.importTools.clear();
    db.message = "Import cancelled";
  }
}

void importFinishedPage(AppContext& app) {
  ToolDbState& db = toolDbOf(app);
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  heading(ui, "Import Finished");
  for (const std::string& line : db.importLines) pageParagraph(ui, line, false);
  const size_t same = db.importSame.size();
  if (same > 0) {
    addSpace(ui, 4 * s);
    pageParagraph(ui,
              std::to_string(same) + (same == 1 ? " tool was" : " tools were") +
                  " not added again: the Tool Database already has " + (same == 1 ? "it" : "them") +
                  ", with the same values.", true);
    std::vector<std::string> names;
    for (const Tool& tool : db.importSame)
      names.push_back(tool->name + "  (" + (tool->folder.empty() ? "in no folder" : "in " + tool->folder) + ")");
    tdbiNameList(ui, names, kTdbiListedSame, true);
  }
  tdbiMoveSameRow(app, db);
  skippedToolsNote(app);
  shankGuessNote(app);
  addSpace(ui, 6 * s);
  beginRow(ui, rowHeight(ui), {110 * s, -1});
  if (button(ui, "Done", ButtonKind::primary)) db.importDone = false;
  label(ui, "");
  endRow(ui);
}

}  // namespace mirsel
