// Context menus and the menu bar of the main window, both on the context's one open popup. Titles
// that do not fit the bar are gathered behind a "More menus" button at its right end.
#pragma once

#include <string>

#include "ui/context.h"

namespace mirsel {

void openContextMenuAt(UiContext& ui, const std::string& label, double x, double y);
// True while the menu is open this frame: draw menuItems, then endContextMenu. With openOnRightPress
// a right press over the widget drawn last opens it at the pointer.
bool contextMenu(UiContext& ui, const std::string& label, double width, bool openOnRightPress);

void menuBar(UiContext& ui, const Rect& rect);
// True when the title's drop-down is open this frame: draw the items, then endPopup. width <= 0
// means 220 times the scale.
bool beginMenu(UiContext& ui, const std::string& title, double width);
bool beginMenuPopup(UiContext& ui, WidgetId id, const Rect& anchor, double width, const std::string& title);
// A square button drawn as three dots; true when clicked.
bool moreButton(UiContext& ui, WidgetId id, const Rect& rect, bool active, const std::string& tooltipText);
void endMenuBar(UiContext& ui);

}  // namespace mirsel
