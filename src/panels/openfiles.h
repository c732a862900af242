// The one door through which outside files and clipboard contents enter the open job. Files from
// the command line, a second launch, a drop or pasted text are sorted out and queued; the queue is
// served one file at a time while no load, import or calculation runs, each file going to the
// importer of its kind. Paste takes what the system clipboard holds (files, a picture, SVG data,
// SVG, DXF or LightBurn text, or text naming files), else the program's own copied items. Main
// thread.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// One queued file; with atPoint what it brings is placed at point.
struct OpenRequest {
  std::string path;
  Vec2 point;
  bool atPoint = false;
};

// True when files were queued. A settings export file among the paths is kept for the settings
// import, and then none of the paths is opened.
bool openFiles(AppContext& app, const std::vector<std::string>& paths, Vec2 point, bool atPoint);
// Serves the queue as far as the running background work allows; again every frame.
void processPendingOpens(AppContext& app);
// True when the file's importer reported success (or started its work).
bool importFileByKind(AppContext& app, const std::string& path, Vec2 point, bool atPoint);
// True when something of the system clipboard was taken.
bool pasteFromClipboard(AppContext& app, Vec2 point, bool atPoint);
bool pasteText(AppContext& app, const std::string& text, Vec2 point, bool atPoint);
// Edit > Paste and Ctrl+V; the 2D view's Paste Here.
void pasteCommand(AppContext& app);
void pasteHereCommand(AppContext& app, Vec2 point);

}  // namespace mirsel
