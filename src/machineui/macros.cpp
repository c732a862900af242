#include <string>

#include "machine/profiles.h"
#include "machineui/machineui_internal.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "machineui/machinepanel.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/placement.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/headings.h"
#include "ui/widgets.h"

namespace mirsel {

void drawMacrosSection(AppContext& app) {
  const MachineProfile profile = currentMachine(app);
  if (profile.macros.empty()) return;
  if (!sectionHeader(app, "Macros", "mcmacros", Icon::gcode, false)) return;
  UiContext& ui = *app.ui;
  // A macro is more G-code in the controller's queue: never in the middle of a job.
  const bool disabled = !machineConnected(app) || jobActive(app);
  for (size_t i = 0; i < profile.macros.size(); ++i) {
    const MachineMacro& macro = profile.macros[i];
    // The identity is the position, so two macros of one name keep their own buttons.
    pushIdIndex(ui, int64_t(i));
    beginRow(ui, rowHeight(ui), {-1, 60 * ui.scale});
    label(ui, macro.name);
    if (button(ui, "Run", ButtonKind::normal, Icon::none, 0, disabled)) runMacro(app, macro.gcode);
    endRow(ui);
    popId(ui);
  }
  buttonErrorNotice(app, "macros");
  smallSpace(ui);
}

}  // namespace mirsel
