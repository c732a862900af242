/*
 * Keeps the single hook table, built with its defaults when first asked for.
 */
#include "panels/panelhooks.h"

namespace mirsel {

PanelHooks& panelHooks() {
  static PanelHooks hooks;
  return hooks;
}

void resetPanelHooks() {
  panelHooks() = PanelHooks{};
}

}  // namespace mirsel
