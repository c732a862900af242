// What the application's frame draws of the views' context menus: the menus' dispatcher once a frame
// after the views, and the guide-line dialog with the other dialogs.
#pragma once
#include <vector>

namespace mirsel {

struct AppContext;
struct MenuRowShown;
using MenuRowLog = std::vector<MenuRowShown>;

// The dispatcher, once a frame after the views are drawn. With a log, every row drawn is added to it.
void drawViewMenus(AppContext& app, MenuRowLog* log = nullptr);
// The guide-line dialog, each frame while it is open; false when it drew nothing.
bool guideLineDialog(AppContext& app);

}  // namespace mirsel
