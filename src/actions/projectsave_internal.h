// What a project save hands from the main thread to the save thread.
#pragma once

#include <string>
#include <vector>

#include "base/jsontree.h"
#include "document/document.h"

namespace mirsel {

struct AppContext;

struct ProjectSnapshot {
  // The design as it stood, objects and layers cloned; no undo history and no toolpaths.
  DocumentData doc;
  // One entry per toolpath, everything but its moves, and the toolpath whose moves go with it (the
  // document's own, read on the save thread; the saver's mutex guards the slots once queued).
  std::vector<Json> toolpathEntries;
  std::vector<Toolpath> moveSources;
  std::vector<double> moveSeconds;
  // The keys that follow the document's: the models, the saving version, the machine heights and,
  // for an autosave, the project it was made of.
  Json tail = Json::object();
  std::string firstPreview;
  std::vector<std::string> sheets, bottoms, names;
};

// Main thread: the snapshot of the window's project; an autosave carries no previews.
ProjectSnapshot takeProjectSnapshot(AppContext& app, bool autosave);

}  // namespace mirsel
