#include "app/modelcommandhooks.h"

#include <cstdint>

#include "actions/actionhooks.h"
#include "actions/modelcommands.h"
#include "actions/nesting.h"
#include "actions/tiltfade.h"
#include "actions/toolpathlists.h"
#include "actions/vectorcommands.h"
#include "app/seams.h"
#include "panels/drawtoolforms.h"
#include "panels/componentpreviews.h"
#include "panels/modelbuildforms.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

void installModelCommandHooks() {
  seams::Actions& act = seams::actions();
  // Every frame's workers phase.
  act.componentPreviewSteps = [](AppContext& app) {
    componentPreviewFrameStep(app);
    tiltFadeFrameStep(app);
  };
  act.endFitPreview = fitModelFrameStep;
  act.collectNestingResults = pollNest;
  // Edit and Vectors menus.
  act.canUndo = canUndoAny;
  act.canRedo = canRedoAny;
  act.undoLabel = undoLabel;
  act.redoLabel = redoLabel;
  act.deselectAll = deselectAll;
  act.toggleAddToSelection = toggleAddToSelection;
  act.copySelectionToOtherSide = [](AppContext& app) { copySelectionToOtherSide(app); };
  act.joinOpenVectors = joinOpenVectors;
  act.combineSelection = [](AppContext& app, int mode) { combineSelection(app, mode); };
  act.convertTextToVectors = convertTextToVectors;
  act.openAvoidAreaForm = openAvoidAreaForm;
  act.undoNest = requestNestCancel;
  // Model menu and Modeling tab.
  act.openRopeForm = openRopeForm;
  act.bakeComponents = [](AppContext& app) { bakeComponents(app); };
  act.componentFromVisibleModelCommand = [](AppContext& app) { makeVisibleModelComponent(app); };
  act.addFlatPlane = flatPlane;

  seams::Panels& panels = seams::panels();
  panels.openSmoothForm = openSmoothForm;
  panels.openReduceHeightForm = openReduceHeightForm;
  panels.openTiltFadeForm = [](AppContext& app, bool fade) { openTiltFadeForm(app, fade ? tfFade : tfTilt); };
  // The tools keep their settings in the views; the first use gives them the job's defaults.
  panels.startSmartCut = openSmartCut;
  panels.startFilletTool = openFilletCorners;
  panels.sculptDefaults = sculptDefaults;
  panels.imageComponentDefaults = imageComponentDefaults;

  actionHooks().endFormPreview = [](AppContext& app, uint8_t kind) {
    if (kind == fkSmoothComponents) restoreSmoothPreview(app);
    if (kind == fkReduceHeight) restoreReducePreview(app);
    if (kind == fkTiltFade) restoreTiltFade(app);
  };
  viewHooks().tiltFadeLine = [](const AppContext& ctx) {
    TiltFadeLine line;
    AppContext& app = const_cast<AppContext&>(ctx);  // made on first use; nothing the user sees changes
    if (app.formKind != fkTiltFade) return line;
    const TiltFadeState& st = tiltFadeOf(app);
    line.shown = st.pointsSet;
    line.p1 = {st.startX, st.startY};
    line.p2 = {st.endX, st.endY};
    line.components = st.tiltFadeIds;
    return line;
  };
}

}  // namespace mirsel
