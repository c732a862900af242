// The rows of the views' context menus as they are drawn, each also noted in the caller's log.
#pragma once
#include <string>

#include "panels/viewmenus.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

struct ViewMenuRows {
  UiContext& ui;
  MenuRowLog* log = nullptr;

  // True in the frame the row is clicked.
  bool item(const std::string& text, const std::string& shortcut, bool enabled, bool checked, Icon icon) {
    if (log) log->push_back({text, shortcut, icon, enabled, checked, false});
    return menuItem(ui, text, shortcut, enabled, checked, icon);
  }
  bool item(const std::string& text, Icon icon = Icon::none) { return item(text, "", true, false, icon); }
  void separator() {
    if (log) log->push_back({"-", "", Icon::none, false, false, false});
    menuSeparator(ui);
  }
  void heading(const std::string& text) {
    if (log) log->push_back({text, "", Icon::none, false, false, true});
    label(ui, text, 0, 0, TextTone::muted);
  }
};

}  // namespace mirsel
