#include "machineui/machinepanel.h"

#include <vector>

#include <string>

#include "base/floattext.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "machineui/controlsections.h"
#include "machineui/machineui_internal.h"
#include "machineui/probesection.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

Color machineRgb(uint32_t rgb, float alpha) {
  return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, alpha};
}

bool machineCombo(UiContext& ui, const std::string& identity, int32_t& index, const std::vector<std::string>& items,
                  bool disabled) {
  const Rect r = nextRect(ui, rowHeight(ui), 0);
  noteWidget(ui, identity, r);
  if (index >= 0 && size_t(index) < items.size()) noteWidget(ui, items[size_t(index)], r);
  return comboList(ui, widgetId(ui, identity), index, items, r, disabled);
}

Color stateColour(ControllerState state) {
  switch (state) {
    case gsIdle: return machineRgb(0x2FA84B);
    case gsRun: return machineRgb(0x2D7FE0);
    case gsHold:
    case gsDoor: return machineRgb(0xE08A1E);
    case gsJog: return machineRgb(0x1FA3A3);
    case gsAlarm: return machineRgb(0xD9453B);
    case gsCheck:
    case gsHome: return machineRgb(0x7A5CD6);
    case gsSleep:
    case gsTool: return machineRgb(0x667085);
    default: return machineRgb(0x8A919C);
  }
}

std::string positionText(const AppContext& app, double mm) {
  if (app.settings.inches) return formatFixedTrimmed(mm / 25.4, 4);
  return formatFixedTrimmed(mm, 3);
}

void drawStateBadge(AppContext& app, ControllerState state, const std::string& note) {
  UiContext& ui = *app.ui;
  const Rect r = nextRect(ui, 26 * ui.scale, 0);
  fillRoundRect(*ui.canvas, r, cornerRadius(ui), stateColour(state));
  std::string text = controllerStateName(state);
  if (!note.empty()) text += "  " + note;
  drawLabel(ui, text, r, {1, 1, 1, 1}, 0.5, fontSize(ui), 1);
  noteWidget(ui, text, r);
}

void drawMachinePanel(AppContext& app) {
  app.ui->contextLabel = "machine";
  connectionSection(app);
  statusSection(app);
  drawJogSection(app);
  drawSpindleSection(app);
  drawOverridesSection(app);
  drawProbeSection(app);
  drawMacrosSection(app);
}

}  // namespace mirsel
