// The pieces of Paste that take content from the system clipboard: a picture, handed to the
// calculation worker, and SVG or DXF text, read and added at once. The order in which Paste tries
// them belongs to the caller. Main thread.
#pragma once

#include <string>
#include <string_view>

namespace mirsel {

struct AppContext;

// True when a picture load was started: false without a main window, without a picture on the
// clipboard, or while another import is pending ("Busy; please wait").
bool pasteSystemImage(AppContext& app, double x, double y, bool atPoint);
// extension ".svg" or ".dxf"; label names the undo step and the report ("pasted SVG"). A text the
// reader refuses gives "Import failed: " with its message and adds nothing.
bool pasteVectorText(AppContext& app, std::string_view extension, std::string_view text, const std::string& label,
                     double x, double y, bool atPoint);

}  // namespace mirsel
