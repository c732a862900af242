/*
 * Immediate-mode rows for toolpath forms. The two depths are edited in the caller's own variables,
 * while projection and rest machining are written straight into the operation held in the actions
 * state.
 */
#include "panels/depthrows.h"

#include "actions/actionsstate.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

void depthRows(AppContext& app, double& startDepth, double& cutDepth) {
  const double w = 100 * app.ui->scale;
  lengthField(app, "Start depth", startDepth, 0, 10000, 3, w, 0, 0);
  lengthField(app, "Cut depth", cutDepth, 0, 10000, 3, w, 0, 0);
  projectionRows(app, true);
}

void projectionRows(AppContext& app, bool withRest) {
  UiContext& ui = *app.ui;
  Operation& op = actionsOf(app).operation;
  checkbox(ui, "Project onto the machined surface", op.project);
  // The checkbox has already updated op.project, so the explanation follows a tick in the same
  // frame.
  if (op.project)
    paragraph(ui,
              "Depths are measured from the stock as the toolpaths above this one (on this side, after the top "
              "side's on the bottom side of a double-sided job) leave it, so the cut follows a carved model or an "
              "earlier pocket. Where nothing is machined yet it starts at the material top. It is recalculated when "
              "those toolpaths change.",
              TextTone::muted);
  // With withRest false the row is left out and op.rest keeps its value.
  if (withRest) checkbox(ui, "Rest machining", op.rest);
}

}  // namespace mirsel
