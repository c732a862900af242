// The forms beside the 2D view's Freehand, Smart Cut and Fillet tools: each holds the options its
// tool reads, reports what the tool has done since it was opened, and (Smart Cut and Fillet) closes
// itself once its tool is put away. The openers of the two tools, the Smart Cut end step that joins
// the pieces that meet, and the registration of these forms and the preview forms with the form
// dispatch. Main thread only.
#pragma once

#include <cstdint>

#include "state/editmode.h"
#include "state/formkind.h"
#include "vectors/fit.h"

namespace mirsel {

struct AppContext;
struct UiContext;

// "Fit with" and the row of "Curves", "Arcs" and "Lines".
void fitKindRows(UiContext& ui, FitKind& fit);
// "Keep sharp corners" and, while it is on, "Corner angle" (its value kept while hidden).
void sharpCornerRows(UiContext& ui, bool& keepCorners, double& cornerAngle);

// The forms; each returns true when it drew itself.
bool freehandForm(AppContext& app);
bool smartCutForm(AppContext& app);
bool filletForm(AppContext& app);

// The tool becomes the active one with its form open (kind 0: none) in the Drawing tab, no points
// clicked yet.
void selectDrawingTool(AppContext& app, ToolMode tool, FormKind formKind);
// Start the Smart Cut or the Fillet tool with its form; nothing while that tool and form are on.
void openSmartCut(AppContext& app);
void openFilletCorners(AppContext& app);
// The end of Smart Cut when its form closes or its tool is left: the gesture in progress ends, the
// tool is put away, the recorded pieces whose ends meet are joined (one undo step "Join cut
// vectors") when the user asked for that, and the counters start again. Nothing unless Smart Cut
// is the open form or the tool.
void endSmartCutTool(AppContext& app);

// Hands the form dispatch the drawing-tool forms of this file and of the preview forms.
void registerVectorToolForms(AppContext& app);
// Hands the context's project commands the Smart Cut end step.
void installVectorToolFormHooks(AppContext& app);

}  // namespace mirsel
