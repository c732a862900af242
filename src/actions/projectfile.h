// The whole-project file: the document's JSON with the 3D model of each side, the saving program's
// version and the machine heights, packed with one preview per sheet side; and reading it back on
// the calculation worker into a record the main thread takes over. Also the autosave file's name.
#pragma once

#include <functional>
#include <string>

#include "base/json.h"
#include "document/document.h"
#include "relief/relief.h"

namespace mirsel {

struct AppContext;

inline constexpr const char* kProjectVersion = "1.1.2";

// A project file read; owns its document and models. error is empty on success, else the reason
// shown to the user, and then nothing else but path is set.
struct ProjectLoad {
  std::string path;
  Document document;
  ReliefPtr topModel;
  ReliefPtr bottomModel;
  double safeAboveTop = 0;
  double homeX = 0, homeY = 0;
  double homeAboveTop = 0;
  double reliefTopGap = 0;
  bool hasApp = false;
  std::string error;
};

// The project JSON: the active model goes into its side's slot first.
Json projectToJson(AppContext& app);
// Writes the project with its previews; true on success. A failure says "Save failed: " and the
// reason in the status line and leaves the document's path and modified mark as they were.
bool saveProject(AppContext& app, const std::string& path);
// The PNG preview of one sheet side; empty when none could be made.
std::string sheetPreviewPng(AppContext& app, int32_t sheet, int32_t side);
// Builds a text object's outlines (they are not stored in the file).
using TextOutlineBuilder = std::function<void(DocObjectData&)>;
// Reads a project file; never raises. The builder makes the outlines of the text objects; the
// worker hands one that reads fonts from a snapshot taken on the main thread.
ProjectLoad readProjectFile(const std::string& path, const TextOutlineBuilder& buildOutlines);
ProjectLoad readProjectFile(const std::string& path);
// Main thread: a builder for the worker over a copy of the fonts as they are now; the copy opens
// its own font files, so nothing of it is shared with the main thread's registry.
TextOutlineBuilder textOutlinesFromSnapshot();
// The reading rule of "safeAboveTop" and "homeAboveTop": older files kept absolute heights.
double heightAboveTop(const Json& app, const char* key, double value, const DocumentData& doc);

// "autosave-" + process id + ".mirsel" in the configuration folder.
std::string autosavePath(const AppContext& app);
// Deletes this process's autosave file when there is one; ordinary failures are ignored.
void removeAutosave(AppContext& app);

}  // namespace mirsel
