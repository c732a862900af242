// Saving a project without holding up the window. The main thread takes a snapshot of what the file
// needs (the design cloned, each toolpath's entry but its moves, the 3D models' JSON, the previews);
// the save thread turns the moves into JSON, compresses the text and writes the file with the safe
// replace (temporary file, flush, rename). Saves run one after another in the order they were asked
// for, so the file ends with the content of the last one. Once per frame the finished saves take
// effect: a Save clears the modified mark only when nothing changed since its snapshot, and a
// failed one says why in the status line as before.
#pragma once

#include <functional>
#include <string>

namespace mirsel {

struct AppContext;

// The replaceable writer, for tests: the file's bytes put at the path. Set it only while no save
// runs. The default is writeFileReplacing.
struct ProjectSaveHooks {
  std::function<void(const std::string& path, const std::string& bytes)> write;
};
ProjectSaveHooks& projectSaveHooks();
ProjectSaveHooks defaultProjectSaveHooks();

// Main thread, after a save finished and was collected: true when the file was written.
using ProjectSaveDone = std::function<void(AppContext& app, bool saved)>;

// Takes the snapshot and hands it to the save thread; false when the snapshot could not be taken or
// the thread not started, and then "Save failed: " and the reason are in the status line and done
// is not called. From here until the save is collected the document counts as modified only for
// the changes made since (and for its own, should it fail).
bool startProjectSave(AppContext& app, const std::string& path, ProjectSaveDone done = {});
// The autosave file, when the document has changes and no save of this window is on its way; true
// when one was started. Its failure is kept quiet, as an autosave's always was.
bool startAutosave(AppContext& app, ProjectSaveDone done = {});
// Once per frame: each finished save takes effect (status line, path, modified mark, recent files,
// the autosave file removed) and its done call runs.
void collectProjectSaves(AppContext& app);
// Waits until every save of this window is written, then collects them. Main thread.
void finishProjectSaves(AppContext& app);
// A save of this window is queued, being written, or finished and not yet collected.
bool projectSavesPending(const AppContext& app);
// Where a plain Save of the window's project goes: the path of the newest Save As still on its way,
// so that a Save asked for meanwhile follows it, else the project's own path.
std::string projectSavePath(const AppContext& app);
// The document holds changes that no finished save has put in a file.
bool projectModified(const AppContext& app);
// At the end of the program: every save still queued is written, then the thread ends.
void stopProjectSaver();

}  // namespace mirsel
