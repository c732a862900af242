#include "machineui/machinepanel.h"

#include <array>
#include <string>
#include <vector>

#include "base/floattext.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "machineui/controlsections.h"
#include "machineui/machineui_internal.h"
#include "machineui/machineuistate.h"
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
    case ControllerState::idle: return machineRgb(0x2FA84B);
    case ControllerState::run: return machineRgb(0x2D7FE0);
    case ControllerState::hold:
    case ControllerState::door: return machineRgb(0xE08A1E);
    case ControllerState::jog: return machineRgb(0x1FA3A3);
    case ControllerState::alarm: return machineRgb(0xD9453B);
    case ControllerState::check:
    case ControllerState::home: return machineRgb(0x7A5CD6);
    case ControllerState::sleep:
    case ControllerState::tool: return machineRgb(0x667085);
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

namespace {

struct MachinePanelSection {
  const char* id;
  void (*draw)(AppContext&);
};

const std::array<MachinePanelSection, 7> kMachinePanelSections{{
    {"mcconn", connectionSection},
    {"mcstatus", statusSection},
    {"mcjog", drawJogSection},
    {"mcspindle", drawSpindleSection},
    {"mcov", drawOverridesSection},
    {"mcprobe", drawProbeSection},
    {"mcmacros", drawMacrosSection},
}};

// A section wholly outside the clip (scrolled away, or below the pane) keeps the place it took when
// last drawn, header rect included for the drop targets and for bringing it into view, and the
// numbers of its rows, which the kept row widths of the sections after it are found by; its widgets
// are not run: a pane shows a fraction of the panel, and the rest would be laid out, shaped and
// recorded every frame only to be clipped away.
void machinePanelSection(AppContext& app, const MachinePanelSection& section, MachineSectionPlace& place) {
  UiContext& ui = *app.ui;
  const bool shown = app.sectionFilter.empty() || app.sectionFilter == section.id;
  const double top = layoutCursorY(ui);
  if (shown && place.height > 0) {
    const Rect clip = currentClip(*ui.canvas);
    if (top >= clip.y + clip.h || top + place.height <= clip.y) {
      if (place.hasHeader) {
        const Rect& h = place.header;
        app.sectionRects[section.id] = {h.x, top + h.y, h.w, h.h};
      }
      setLayoutCursorY(ui, top + place.height);
      extendLayout(ui, top + place.height);
      skipRowNumbers(ui, place.rows);
      return;
    }
  }
  const int32_t rowsBefore = rowsNumbered(ui);
  section.draw(app);
  if (!shown) return;
  place.rows = rowsNumbered(ui) - rowsBefore;
  place.height = layoutCursorY(ui) - top;
  const auto header = app.sectionRects.find(section.id);
  place.hasHeader = place.height > 0 && header != app.sectionRects.end() && header->second.y >= top;
  if (place.hasHeader) place.header = {header->second.x, header->second.y - top, header->second.w, header->second.h};
}

}  // namespace

void drawMachinePanel(AppContext& app) {
  app.ui->contextLabel = "machine";
  std::array<MachineSectionPlace, 7>& places = machineUiOf(app).panelSections;
  for (size_t i = 0; i < kMachinePanelSections.size(); ++i)
    machinePanelSection(app, kMachinePanelSections[i], places[i]);
}

}  // namespace mirsel
