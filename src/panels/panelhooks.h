// What the side panels ask of the parts of the program above them: the tool and material
// databases, the job setup, the G-code preview, the post processor editor, the setup sheets, the
// touch-plate pictures of the machine panel, the help and the clipart library. Each is a replaceable function named for its operation, starting with what the
// program does without that part (nothing opens); the application fills the table at start-up and
// tests put their own in. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct ProbeSetup;  // post/gcodewriter.h

// What the touch-plate picture is drawn for, millimetres: the plate's lip, its size and the drop
// of its lip, its thickness, the diameter of the first tool written, the stock's thickness, and
// whether Z zero is the material's top.
struct ProbePictureSizes {
  double plateLip = 0, plateSize = 55, lipDrop = 15, plateThickness = 0.5;
  double toolDiameter = 6, stockThickness = 0;
  bool zZeroTop = true;
};

struct PanelHooks {
  using Step = std::function<void(AppContext&)>;
  // The tool database window, opened for a purpose (0 browsing, 1 the form's tool, 2 its second
  // tool); the material database.
  std::function<void(AppContext&, int purpose)> openToolDatabase = [](AppContext&, int) {};
  Step openMaterialDatabase = [](AppContext&) {};
  // The job setup window.
  Step loadJobSetup = [](AppContext&) {};
  // The way to a new job ("new") or the end ("quit"), through the prompts about unsaved work.
  std::function<void(AppContext&, const std::string& reason)> requestClose = [](AppContext&, const std::string&) {};
  // The G-code text in the preview window, which opens.
  std::function<void(AppContext&, const std::string& text)> showGcodePreview = [](AppContext&, const std::string&) {};
  // The setup and tool sheets, rebuilt and shown.
  Step rebuildSheets = [](AppContext&) {};
  // The touch-plate routine pictured in a rectangle, and the picture's height for a width (0: the
  // form leaves no room for it); the notes on where the plate goes for a corner or a centre mark,
  // and on a plate laid on the bed (empty: no note).
  std::function<double(AppContext&, double width)> probeAnimationHeight = [](AppContext&, double) { return 0.0; };
  std::function<void(AppContext&, const Rect& rect, const ProbeSetup& setup, const ProbePictureSizes& sizes)>
      probeAnimation = [](AppContext&, const Rect&, const ProbeSetup&, const ProbePictureSizes&) {};
  std::function<std::string(AppContext&, const ProbeSetup& setup)> probeCornerNote =
      [](AppContext&, const ProbeSetup&) { return std::string(); };
  std::function<std::string(AppContext&, const ProbeSetup& setup)> bedZeroNote =
      [](AppContext&, const ProbeSetup&) { return std::string(); };
  // The 3D view saved as a picture: the Preview form's "Save Image...".
  Step saveImage = [](AppContext&) {};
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
  // The selected components written as a mesh file, through the save dialog.
  Step exportComponents = [](AppContext&) {};
  // The selected components (or vectors) saved into the clipart library.
  std::function<void(AppContext&, bool vectors)> startClipExport = [](AppContext&, bool) {};
};

// The table in force; it starts with the defaults.
PanelHooks& panelHooks();
// Puts every hook back to its default.
void resetPanelHooks();

}  // namespace mirsel
