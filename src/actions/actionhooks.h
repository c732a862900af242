// What the project commands ask of the parts of the program that sit above them or beside them: the
// shell, the views and their mouse tools, the simulation, the side-panel forms and wizards, and the
// machine jobs. Each is a replaceable function with the behaviour the program has without that part;
// the application fills the table at start-up, and tests put their own records in. Main thread
// only. The comment on each says whose it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mirsel {

struct AppContext;
struct BitmapData;
struct ModelImportResult;

struct ActionHooks {
  using Step = std::function<void(AppContext&)>;
  // Shell: the dock panels forget their remembered tab choices; the views fit the job at the next
  // frame; the welcome page is shown or not; the frame forgets the form kind it saw last, so that
  // leaving the Preview form runs no leaving step.
  Step forgetDockTabChoices = [](AppContext&) {};
  Step fitViewsNextFrame = [](AppContext&) {};
  std::function<void(AppContext&, bool shown)> showWelcomePage = [](AppContext&, bool) {};
  Step forgetSeenFormKind = [](AppContext&) {};
  // Views: the 2D view becomes the shown view and the mouse tool plain selection.
  Step showDesignView = [](AppContext&) {};
  // Views: a drawing mouse tool returns to selection (selection, node editing and panning stay) and
  // the drawing tools' clicked points, path and stroke are emptied; the Fillet tool forgets its
  // corner and returns to selection.
  Step endDrawingTools = [](AppContext&) {};
  // Views: the Smart Cut tool ends its drag and joins the pieces its cuts left.
  Step endSmartCut = [](AppContext&) {};
  // Views: the keyboard focus leaves the Text tool's editor and the Text form's field.
  Step releaseTextFocus = [](AppContext&) {};
  // Simulation: stops the stock simulation and frees it with its GPU objects.
  Step dropStockSimulation = [](AppContext&) {};
  // Forms and wizards: the live previews of the component forms are put back (Smooth Components,
  // Reduce Height, Tilt/Fade; the form kind says which).
  std::function<void(AppContext&, uint8_t kind)> endFormPreview = [](AppContext&, uint8_t) {};
  // Machine jobs: unless a job runs, is paused or is stopping, the loaded G-code program and the
  // records made from it are forgotten.
  Step forgetMachineProgram = [](AppContext&) {};
  // Project commands built in other units: the 3D model's undo history, the text being edited, the
  // open message and the project's notice.
  Step clearModelUndo = [](AppContext&) {};
  Step finishTextEdit = [](AppContext&) {};
  std::function<std::string(AppContext&, const std::string& path)> openedMessage = defaultOpenedMessage;
  Step showProjectNotice = defaultShowProjectNotice;
  // Views: the 3D view becomes the shown view; the simulation's animation stops (playing and
  // running to the end); the geometry the views cached for toolpaths, GPU meshes included, is freed.
  Step showView3D = [](AppContext&) {};
  Step stopSimulationPlayback = [](AppContext&) {};
  Step clearToolpathViewCache = [](AppContext&) {};

  // Views: the view shown (0 the 2D view, 1 the 3D view, 2 the Machine view) and the 2D mouse tool
  // (0 Select ... 8 Text ...), read and set.
  std::function<int(AppContext&)> mainView = [](AppContext&) { return 0; };
  std::function<int(AppContext&)> toolMode = [](AppContext&) { return 0; };
  std::function<void(AppContext&, int mode)> setToolMode = [](AppContext&, int) {};

  // Simulation and views: a stock simulation is in use (one exists, the Preview form has started
  // one, or the Machine view shows a job's).
  std::function<bool(AppContext&)> simulationInUse = [](AppContext&) { return false; };
  // Project commands built in other units, which the collection of background results hands on
  // to. Imports: the picture placed in the design (name, position, at the point or in the middle);
  // a finished model committed as components; a preview shown in the Import 3D Model form, and the
  // key of that form's current inputs.
  std::function<void(AppContext&, std::shared_ptr<BitmapData> bitmap, const std::string& name, double x, double y,
                     bool atPoint)>
      placeImportedImage = [](AppContext&, std::shared_ptr<BitmapData>, const std::string&, double, double, bool) {};
  std::function<void(AppContext&, ModelImportResult&)> commitImportedModel = defaultCommitImportedModel;
  std::function<void(AppContext&, ModelImportResult&)> showImportPreview = defaultShowImportPreview;
  std::function<std::string(AppContext&)> modelImportKey = defaultModelImportKey;

  // Views: a mouse drag is under way in the 2D or the 3D view.
  std::function<bool(AppContext&)> viewDragActive = [](AppContext&) { return false; };

  // Forms: the open Scale form (or component Size form, by kind) scales to the last selected
  // object, so a click on the view picks that object rather than a handle.
  std::function<bool(AppContext&, uint8_t kind)> scalesToLastSelected = [](AppContext&, uint8_t) { return false; };

  static std::string defaultOpenedMessage(AppContext& app, const std::string& path);
  static void defaultShowProjectNotice(AppContext& app);
  static void defaultCommitImportedModel(AppContext& app, ModelImportResult& result);
  static void defaultShowImportPreview(AppContext& app, ModelImportResult& result);
  static std::string defaultModelImportKey(AppContext& app);
};

// The table in force; it starts with the defaults.
ActionHooks& actionHooks();
// Puts every hook back to its default.
void resetActionHooks();
// Puts back the live previews of all three component forms and of the Fit Model to Material window
// (each previews again at its next frame): before the side changes, and before a save, which must not keep an edit never applied.
void endComponentPreviews(AppContext& app);

}  // namespace mirsel
