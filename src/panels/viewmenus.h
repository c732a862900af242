// The context menus of the 2D and 3D views: which menu a right click gets (lead handle, ruler,
// guide lines, node editing, selected vectors, selected components or empty space), the menus
// themselves, the guide-line dialog and the node-editing menu. The menus read the right-click
// records the views left and keep no state; every row runs its command in the frame it is clicked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "panels/viewmenuhost.h"
#include "state/formkind.h"
#include "ui/icons.h"

namespace mirsel {

struct AppContext;

// One row as it was drawn: its label, shortcut, icon, whether it could be clicked and whether it
// showed a check mark. A separator has the label "-"; a heading is muted text with no row behind.
struct MenuRowShown {
  std::string label, shortcut;
  Icon icon = Icon::none;
  bool enabled = true;
  bool checked = false;
  bool heading = false;
  bool operator==(const MenuRowShown&) const = default;
};
// The menus, drawn inside an open context menu.
void viewMenu(AppContext& app, bool view3D, MenuRowLog* log = nullptr);
void vectorsMenu(AppContext& app, bool view3D, MenuRowLog* log = nullptr);
void componentsMenu(AppContext& app, MenuRowLog* log = nullptr);
void nodeEditMenu(AppContext& app, MenuRowLog* log = nullptr);
void rulerMenu(AppContext& app, MenuRowLog* log = nullptr);
void leadMenu(AppContext& app, MenuRowLog* log = nullptr);
// Opens a new operation form of the kind and makes the right-hand side panel the active one.
void startOperationFromMenu(AppContext& app, FormKind kind, const std::string& name);

// The heading of the vectors menu: "3 vectors and 1 component selected".
std::string selectionHeading(int64_t vectors, int64_t components);


}  // namespace mirsel
