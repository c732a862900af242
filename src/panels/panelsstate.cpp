/*
 * Gives out the panels' record, making it when the context has none.
 */
#include "panels/panelsstate.h"

#include <memory>

namespace mirsel {

PanelsState& panelsOf(AppContext& app) {
  if (!app.panels) app.panels = std::make_shared<PanelsState>();
  return *app.panels;
}

}  // namespace mirsel
