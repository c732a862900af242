/*
 * Draws the finishing-pass rows and derives from the tool's radius both the largest allowance the
 * field takes and the lower mark above which a warning appears.
 */
#include "panels/finishpass.h"

#include <cmath>

#include "panels/passes.h"
#include "state/appcontext.h"
#include "tools/cutter.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// No tool counts as radius 0, so any real allowance is then reported as too large.
double finishToolRadius(const Tool& tool) { return tool ? toolRadius(*tool) : 0; }

}  // namespace

bool finishAllowanceTooLarge(double allowance, const Tool& tool) {
  const double r = finishToolRadius(tool);
  // Two thirds of the radius: a 6 mm tool warns above 2 mm, not at 2 mm itself. A radius that is
  // not finite gives no warning.
  return std::isfinite(r) && allowance > 2.0 / 3.0 * r + 1e-9;
}

double finishAllowanceLimit(const Tool& tool) {
  const double r = finishToolRadius(tool);
  // Never below the field's own minimum of 0.01, so its range cannot turn inside out.
  return std::isfinite(r) && r > 0.01 ? r : 0.01;
}

void finishPassRows(AppContext& app, FinishPass& finish, const Tool& tool, bool onTheLine) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  checkbox(ui, "Separate finishing pass", finish.enabled, onTheLine);
  if (!finish.enabled) return;
  if (onTheLine) {
    paragraph(ui, "Cutting on the line leaves no wall to finish: there is no finishing pass.", TextTone::muted);
    return;
  }
  plainLengthField(app, "Finishing allowance", finish.allowance, 0.01, finishAllowanceLimit(tool), 3,
                   130 * ui.scale, false);
  checkbox(ui, "Reverse finishing pass", finish.reverse);
  if (finishAllowanceTooLarge(finish.allowance, tool))
    noticeText(ui,
               "The finishing allowance is more than a third of the tool's diameter: the finishing pass takes a heavy "
               "cut. Keep it small.",
               Icon::warning, {});
}

}  // namespace mirsel
