// What the project commands ask of the parts of the program that sit above them or beside them: the
// shell, the views and their mouse tools, the simulation, the side-panel forms and wizards, and the
// machine jobs. Each is a replaceable function with the behaviour the program has without that part.
// The table lives in the context it serves: the application fills its context's at start-up, and
// a test fills its own context's, so no test's hooks reach another. Main thread only. The comment
// on each says whose it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "state/formkind.h"

namespace mirsel {

struct AppContext;
struct ActionHooks {
  using Step = std::function<void(AppContext&)>;
  // Shell: the views fit the job at the next frame; the welcome page is shown or not; the frame
  // forgets the form kind it saw last, so that leaving the Preview form runs no leaving step.
  Step fitViewsNextFrame = [](AppContext&) {};
  std::function<void(AppContext&, bool shown)> showWelcomePage = [](AppContext&, bool) {};
  Step forgetSeenFormKind = [](AppContext&) {};
  // Views: the Smart Cut tool ends its drag and joins the pieces its cuts left.
  Step endSmartCut = [](AppContext&) {};
  // Views: the 3D view's close-up simulations, which copy the stock simulation's moves, are freed
  // with their GPU objects before it goes.
  Step dropDetailSimulations = [](AppContext&) {};
  // Forms and wizards: the live previews of the component forms are put back (Smooth Components,
  // Reduce Height, Tilt/Fade; the form kind says which).
  std::function<void(AppContext&, FormKind kind)> endFormPreview = [](AppContext&, FormKind) {};
  // Machine jobs: unless a job runs, is paused or is stopping, the loaded G-code program and the
  // records made from it are forgotten.
  Step forgetMachineProgram = [](AppContext&) {};
  // Shell: the notice of a project made with another version, or of an example, in its own window.
  // Default: the message box.
  Step showProjectNotice = defaultShowProjectNotice;
  // Views: the geometry the views cached for toolpaths, GPU meshes included, is freed.
  Step clearToolpathViewCache = [](AppContext&) {};

  // Forms: the open Scale form (or component Size form, by kind) scales to the last selected
  // object, so a click on the view picks that object rather than a handle.
  std::function<bool(AppContext&, FormKind kind)> scalesToLastSelected = [](AppContext&, FormKind) { return false; };

  static void defaultShowProjectNotice(AppContext& app);
};

// The context's table, made with the defaults on first use.
ActionHooks& actionHooks(AppContext& app);
// Puts every hook of the context back to its default.
void resetActionHooks(AppContext& app);
// Puts back the live previews of all three component forms and of the Fit Model to Material window
// (each previews again at its next frame): before the side changes, and before a save, which must not keep an edit never applied.
void endComponentPreviews(AppContext& app);

}  // namespace mirsel
