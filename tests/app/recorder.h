// A recording double of the seams the menus, the shortcuts and the layout call: each call appends
// its operation's name (with its arguments) to a list the test reads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/seams.h"
#include "state/appcontext.h"
#include "views/camera.h"
#include "views/navigation3d.h"
#include "views/renderer3d.h"

namespace mirsel::apptest {

inline std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : " ") + s;
  return out;
}

inline std::string numberText(double v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The main 3D camera put well off its fit (a renderer without GPU objects is made when there is
// none), so that a test sees whether a command fitted it to the job again.
inline void unfitCamera3D(AppContext& app) {
  if (!app.renderer3d) app.renderer3d = std::make_shared<Renderer3D>();
  app.renderer3d->camera.target = {-1234, 567, 89};
  app.renderer3d->camera.distance = 4321;
}

// Whether the main 3D camera stands as a fit to the job's stock puts it.
inline bool camera3DFitted(AppContext& app) {
  const OrbitCamera& now = app.renderer3d->camera;
  OrbitCamera fitted = now;
  fitCameraToJob(app, fitted);
  return now.distance == fitted.distance && now.target.x == fitted.target.x && now.target.y == fitted.target.y &&
         now.target.z == fitted.target.z;
}

struct Recorder {
  std::vector<std::string> calls;

  seams::Step step(const std::string& name) {
    return [this, name](AppContext&) { calls.push_back(name); };
  }

  // Puts a recorder in every seam the furniture calls; the questions keep their defaults.
  void install() {
    seams::Actions& a = seams::actions();
    a.undo = step("undo");
    a.redo = step("redo");
    a.cutSelection = step("cutSelection");
    a.copySelection = step("copySelection");
    a.deleteSelection = step("deleteSelection");
    a.duplicateSelection = [this](AppContext&, double dx, double dy) {
      calls.push_back("duplicateSelection " + numberText(dx) + " " + numberText(dy));
    };
    a.selectAll = step("selectAll");
    a.deselectAll = step("deselectAll");
    a.toggleAddToSelection = step("toggleAddToSelection");
    a.transformSelection = [this](AppContext&, double dx, double dy, const std::string& label) {
      calls.push_back("transformSelection " + numberText(dx) + " " + numberText(dy) + " " + label);
    };
    a.moveComponentsBy = [this](AppContext&, double dx, double dy, const std::string& label) {
      calls.push_back("moveComponentsBy " + numberText(dx) + " " + numberText(dy) + " " + label);
    };
    a.nudgeComponentsByCells = [this](AppContext&, double dx, double dy) {
      calls.push_back("nudgeComponentsByCells " + numberText(dx) + " " + numberText(dy));
    };
    a.loadJobSetup = step("loadJobSetup");
    a.switchSide = [this](AppContext&, int side) { calls.push_back("switchSide " + std::to_string(side)); };
    a.copySelectionToOtherSide = step("copySelectionToOtherSide");
    a.joinOpenVectors = [this](AppContext&, double t) { calls.push_back("joinOpenVectors " + numberText(t)); };
    a.groupSelection = step("groupSelection");
    a.ungroupSelection = step("ungroupSelection");
    a.combineSelection = [this](AppContext&, int m) { calls.push_back("combineSelection " + std::to_string(m)); };
    a.convertTextToVectors = step("convertTextToVectors");
    a.openTraceImageForm = step("openTraceImageForm");
    a.openAvoidAreaForm = step("openAvoidAreaForm");
    a.openRopeForm = step("openRopeForm");
    a.bakeComponents = step("bakeComponents");
    a.componentFromVisibleModelCommand = step("componentFromVisibleModelCommand");
    a.addFlatPlane = [this](AppContext&, bool m) { calls.push_back(m ? "addFlatPlane material" : "addFlatPlane vectors"); };
    a.deleteComponents = step("deleteComponents");
    a.exportComponentCommand = step("exportComponentCommand");
    a.openOperationForm = [this](AppContext&, int kind, const std::string& name) {
      calls.push_back("openOperationForm " + std::to_string(kind) + " " + name);
    };
    a.recalculateToolpaths = step("recalculateToolpaths");

    seams::Views& v = seams::views();
    v.zoomToFit2D = step("zoomToFit2D");
    v.zoomToStock2D = step("zoomToStock2D");
    v.zoomToDrawing2D = step("zoomToDrawing2D");
    v.setView3D = [this](AppContext&, const std::string& n) { calls.push_back("setView3D " + n); };
    v.toggleOrthographic3D = step("toggleOrthographic3D");
    v.finishTextEdit = step("finishTextEdit");
    v.clearDimensionPoints = step("clearDimensionPoints");

    seams::Panels& p = seams::panels();
    p.startSmartCut = step("startSmartCut");
    p.startFilletTool = step("startFilletTool");
    p.openSmoothForm = step("openSmoothForm");
    p.openReduceHeightForm = step("openReduceHeightForm");
    p.openTiltFadeForm = [this](AppContext&, bool fade) { calls.push_back(fade ? "openTiltFadeForm fade" : "openTiltFadeForm tilt"); };
    p.sculptDefaults = step("sculptDefaults");
    p.imageComponentDefaults = step("imageComponentDefaults");
    p.dimensionDefaults = step("dimensionDefaults");

    seams::importExport().pasteFromClipboard = step("pasteFromClipboard");

    seams::Machine& m = seams::machine();
    m.connectMachine = step("connectMachine");
    m.disconnectMachine = step("disconnectMachine");
    m.openGamepadSetup = step("openGamepadSetup");
    m.homeMachine = step("homeMachine");
    m.unlockMachine = step("unlockMachine");
    m.softResetMachine = step("softResetMachine");
    m.sendRealtime = [this](AppContext&, uint8_t b) { calls.push_back("sendRealtime " + std::to_string(b)); };
    m.buildJobFromToolpaths = step("buildJobFromToolpaths");
    m.keyboardJog = step("keyboardJog");

    seams::Dialogs& d = seams::dialogs();
    d.requestClose = [this](AppContext&, const std::string& r) { calls.push_back("requestClose " + r); };
    d.chooseFile = [this](AppContext&, int purpose, const std::vector<std::string>& filters, const std::string& name,
                          const std::string& title) {
      calls.push_back("chooseFile " + std::to_string(purpose) + " [" + joined(filters) + "] '" + name + "' '" +
                      title + "'");
    };
    d.openPreferences = step("openPreferences");
    d.openToolDatabase = [this](AppContext&, int purpose) { calls.push_back("openToolDatabase " + std::to_string(purpose)); };
    d.openMaterialDatabase = step("openMaterialDatabase");
    d.openPostEditor = step("openPostEditor");
    d.openAbout = step("openAbout");

    seams::Help& h = seams::help();
    h.openHelp = [this](AppContext&, int topic) { calls.push_back("openHelp " + std::to_string(topic)); };
    h.openHelpTopic = [this](AppContext&, const std::string& t) { calls.push_back("openHelpTopic " + t); };
    h.openPrintManual = step("openPrintManual");
    h.openProjectNotes = step("openProjectNotes");
    h.contextHelpKey = step("contextHelpKey");

    seams::print().openQuote = step("openQuote");
    seams::print().rebuildSheets = step("rebuildSheets");
    seams::clipart().startClipExport = [this](AppContext&, bool vectors) {
      calls.push_back(vectors ? "startClipExport vectors" : "startClipExport component");
    };
    seams::services().checkForUpdates = step("checkForUpdates");
    seams::shell().openExamplesPage = step("openExamplesPage");
  }
};

}  // namespace mirsel::apptest
