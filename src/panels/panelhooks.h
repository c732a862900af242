// What the side panels ask of the parts of the program above them: the tool and material
// databases, the job setup, the G-code preview, the post processor editor, the help and the
// clipart library. Each is a replaceable function named for its operation, starting with what the
// program does without that part (nothing opens); the application fills the table at start-up and
// tests put their own in. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

struct PanelHooks {
  using Step = std::function<void(AppContext&)>;
  // The tool database window, opened for a purpose (0 browsing, 1 the form's tool, 2 its second
  // tool); the material database.
  std::function<void(AppContext&, int purpose)> openToolDatabase = [](AppContext&, int) {};
  Step openMaterialDatabase = [](AppContext&) {};
  // The job setup window.
  Step loadJobSetup = [](AppContext&) {};
  // The G-code of the toolpaths in the preview window.
  Step showGcodePreview = [](AppContext&) {};
  // The post processor editor.
  Step openPostEditor = [](AppContext&) {};
  // The help manual at a topic index (-1 its start page).
  std::function<void(AppContext&, int topic)> openHelp = [](AppContext&, int) {};
  // The clipart library: a clip pack file added to the library, and a clip file read, checked and
  // added to the job (at the point with atPoint); true when it was taken.
  std::function<bool(AppContext&, const std::string& path)> addClipPackFile = [](AppContext&, const std::string&) {
    return false;
  };
  std::function<bool(AppContext&, const std::string& path, Vec2 point, bool atPoint)> addClipFile =
      [](AppContext&, const std::string&, Vec2, bool) { return false; };
};

// The table in force; it starts with the defaults.
PanelHooks& panelHooks();
// Puts every hook back to its default.
void resetPanelHooks();

}  // namespace mirsel
