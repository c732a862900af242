/*
 * Brings files and clipboard contents into the document by what they turn out to be. openFiles
 * puts importable paths in a queue held in the panels' state, and processPendingOpens takes them
 * from it one at a time through importFileByKind, pausing while a worker is busy; whatever remains
 * waits for a later call. Pasting tries files, a picture, SVG and then plain text, and falls back
 * to the program's own clipboard. The status line doubles as the channel for errors: the reason is
 * set there first and then copied into the message box.
 */
#include "panels/openfiles.h"

#include <stdexcept>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/clipboard.h"
#include "actions/commandstate.h"
#include "actions/fileimport.h"
#include "actions/importmodel.h"
#include "actions/systempaste.h"
#include "base/fileio.h"
#include "base/text.h"
#include "importexport/lbrn2.h"
#include "panels/lbjobimport.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "panels/projectimport.h"
#include "platform/payload.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/placement.h"

namespace mirsel {

namespace {

// A picture or a model on the calculation worker, a project being read, or a calculation: the
// next file waits for it.
bool openWaitsForWorker(AppContext& app) {
  // An import started by the queue can set one of these flags itself, which is what pauses the
  // queue after it.
  const ActionsState& a = actionsOf(app);
  return a.projectLoading || a.modelImporting || a.imagePending || a.calculating;
}

bool importLightBurnFile(AppContext& app, const std::string& path, Vec2 point, bool atPoint) {
  std::string text;
  try {
    // Only the read is guarded: a std::runtime_error from it becomes a status message, while
    // anything thrown by the import below passes on to the caller.
    text = readFileBytes(path);
  } catch (const std::runtime_error& e) {
    setStatus(app, std::string("Import failed: ") + e.what());
    return false;
  }
  return importLightBurnIntoJob(app, text, lastPathPart(path), point, atPoint);
}

}  // namespace

// True means the files were queued, not that they have opened. One settings file anywhere in the
// list takes over the whole call: its path is stored and none of the other files is queued.
bool openFiles(AppContext& app, const std::vector<std::string>& paths, Vec2 point, bool atPoint) {
  for (const std::string& p : paths)
    if (fileKindOf(p) == FileKind::settings) {
      // The settings import shows the file's contents and asks before it applies anything.
      app.pendingSettingsFile = p;
      return false;
    }
  const std::vector<std::string> openable = supportedImportFiles(paths);
  if (!openable.empty()) {
    std::deque<OpenRequest>& queue = panelsOf(app).openQueue;
    // Each request carries its own point, because it may be opened long after this call. New files
    // go behind those already waiting.
    for (const std::string& p : openable) queue.push_back({p, point, atPoint});
    processPendingOpens(app);
    return true;
  }
  if (!paths.empty()) {
    std::string more;
    // Three refused paths read "Can't import a.xyz and 2 more: ...". An empty list says nothing.
    if (paths.size() > 1) more = " and " + std::to_string(paths.size() - 1) + " more";
    setStatus(app, "Can't import " + lastPathPart(paths.front()) + more + ": not a file type Mirsel imports");
    showMessage(app, "Can't Open File", app.status.message + ".");
  }
  return false;
}

void processPendingOpens(AppContext& app) {
  std::deque<OpenRequest>& queue = panelsOf(app).openQueue;
  // The worker test is repeated before each file, since the import just made may have started work
  // of its own.
  while (!queue.empty() && !openWaitsForWorker(app)) {
    // Moved out and popped before the import, so the request no longer depends on the queue, and a
    // file whose import throws is not tried again.
    const OpenRequest request = std::move(queue.front());
    queue.pop_front();
    // The status line's corner is easily missed: a file that did not open is named in a message
    // box too, with the reason its importer gave.
    if (importFileByKind(app, request.path, request.point, request.atPoint))
      panelsOf(app).openedFiles += 1;
    else
      showMessage(app, "Can't Open File",
                  "Mirsel could not open " + lastPathPart(request.path) + ". " + app.status.message);
  }
}

// On failure processPendingOpens shows the status message as the reason, so each refusal made here
// sets it before returning false.
bool importFileByKind(AppContext& app, const std::string& path, Vec2 point, bool atPoint) {
  const std::string name = lastPathPart(path);
  if (!isRegularFile(path)) {
    setStatus(app, "Import failed: " + name + " not found");
    return false;
  }
  switch (fileKindOf(path)) {
    case FileKind::lightBurn:
      return importLightBurnFile(app, path, point, atPoint);
    case FileKind::vectors:
    case FileKind::image:
      return importFile(app, path, point.x, point.y, atPoint);
    case FileKind::model:
      if (!importModelFile(app, path, point.x, point.y, atPoint)) return false;
      // The panel is switched only after the import was accepted, so a refused model leaves the
      // view alone.
      showPanel(app, 1);
      return true;
    case FileKind::project:
      return importProjectIntoJob(app, path, point, atPoint);
    case FileKind::clipPack:
      return panelHooks().addClipPackFile(app, path);
    case FileKind::clip:
      return panelHooks().addClipFile(app, path, point, atPoint);
    // Settings files land here too; openFiles turns them aside before they reach the queue.
    default:
      setStatus(app, "Can't import " + name + ": not a file type Mirsel reads");
      return false;
  }
}

// The first source that has something wins. Files on the clipboard end the search even when
// openFiles refuses them, because it deals with the outcome itself, and a true result keeps the
// callers from pasting their own clipboard on top.
bool pasteFromClipboard(AppContext& app, Vec2 point, bool atPoint) {
  if (!app.window) return false;
  Window& window = *app.window;
  const std::vector<std::string> files = readClipboardFiles(window);
  if (!files.empty()) {
    openFiles(app, files, point, atPoint);
    return true;
  }
  if (pasteSystemImage(app, point.x, point.y, atPoint)) return true;
  const std::string svg = readClipboardSvg(window);
  // Clipboard data that does not look like SVG is passed over, and the plain text gets its turn.
  if (!svg.empty() && isSvgText(svg)) return pasteVectorText(app, ".svg", svg, "pasted SVG", point.x, point.y, atPoint);
  return pasteText(app, clipboardText(window), point, atPoint);
}

// The text is tested for known formats before it is read as a list of files. False means that
// nothing in it was usable or that openFiles did not queue it, and the caller may try another
// source.
bool pasteText(AppContext& app, const std::string& text, Vec2 point, bool atPoint) {
  if (isSvgText(text)) return pasteVectorText(app, ".svg", text, "pasted SVG", point.x, point.y, atPoint);
  if (isDxfText(text)) return pasteVectorText(app, ".dxf", text, "pasted DXF", point.x, point.y, atPoint);
  if (isLightBurnText(text)) return importLightBurnIntoJob(app, text, "pasted LightBurn shapes", point, atPoint);
  // Text naming files opens only absolute paths of files that are there, and only when one of
  // them is of a kind the program imports.
  std::vector<std::string> existing;
  for (std::string& p : parseUriList(text))
    if (isRegularFile(p)) existing.push_back(std::move(p));
  if (supportedImportFiles(existing).empty()) return false;
  return openFiles(app, existing, point, atPoint);
}

void pasteCommand(AppContext& app) {
  const bool taken = pasteFromClipboard(app, {}, false);
  // Runs whether or not the system clipboard gave anything, so it must stay ahead of the return.
  refreshPasteable(app);
  if (taken) return;
  if (clipboardHasContent()) pasteInternalClipboard(app, 0, 0, false);
  else setStatus(app, "Nothing to paste");
}

// The system clipboard comes first here as well, but unlike pasteCommand this sets no status of
// its own when both clipboards are empty.
void pasteHereCommand(AppContext& app, Vec2 point) {
  const bool taken = pasteFromClipboard(app, point, true);
  refreshPasteable(app);
  if (!taken && clipboardHasContent()) pasteInternalClipboard(app, point.x, point.y, true);
}

}  // namespace mirsel
