// The per-id state table's one lookup rule, for the getters of each state kind.
#pragma once

#include <memory>

#include "ui/context.h"

namespace mirsel {

// The state of kind T kept under id; a fresh one (replacing a state of another kind) when there is none.
template <class T>
T& stateOf(UiContext& ui, WidgetId id) {
  std::shared_ptr<WidgetState>& slot = ui.states[id];
  if (auto found = std::dynamic_pointer_cast<T>(slot)) return *found;
  auto made = std::make_shared<T>();
  slot = made;
  return *made;
}

}  // namespace mirsel
