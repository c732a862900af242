// The menu bar of the main window: eight menus (five on the welcome page), each a table of entries
// that the bar draws and whose actions run in the frame in which they are picked.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "state/appcontext.h"
#include "ui/icons.h"

namespace mirsel {

struct MenuEntry {
  std::string label;  // empty for a separator
  std::string shortcut;
  Icon icon = Icon::none;
  bool shown = true;
  bool enabled = true;
  bool checked = false;
  std::function<void(AppContext&)> action;
  bool separator() const { return label.empty(); }
};

struct MenuTable {
  std::string title;
  bool checkColumn = false;  // some entry can show a check mark
  std::function<std::vector<MenuEntry>(AppContext&)> entries;
};

// The menus of the bar for the context's state, in order; each table's entries are made when asked
// for (the Machine menu reads the connection once, as it opens).
std::vector<MenuTable> menuTables(AppContext& app);
// The shown entries of the menu with that title; none for a title the bar does not hold.
std::vector<MenuEntry> shownEntries(AppContext& app, const std::string& title);

// Draws the bar in the rectangle and runs the command of a picked entry.
void drawMenuBar(AppContext& app, const Rect& bar);

// The extensions Import opens, in order; Add File to Clipart Library takes them less ".mirsel", the last.
const std::vector<std::string>& importFilters();
// The File menu's and the shortcuts' choosers: open a project, import a file.
void chooseOpenProject(AppContext& app);
void chooseImport(AppContext& app);
// The file chooser for a G-code program to run (an empty title is the chooser's own).
void chooseGcodeFile(AppContext& app, const std::string& title);
// The Tool Database window for a purpose (0 browsing, 1 the open form's tool, 2 its second tool);
// a pick of the second tool starts at the form's second tool.
void openToolDatabaseWindow(AppContext& app, int purpose);

}  // namespace mirsel
