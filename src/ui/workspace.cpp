/*
 * Holds the fixed tables of tabs, panels and toolbar buttons, and the functions that look them up
 * and edit a toolbar layout. A layout is a plain list of button ids with separator entries between
 * groups, and a second list holds the ids the user has hidden. toolbarItems builds the shown list
 * from the saved and hidden ones; the editing functions then change the caller's lists in place.
 * Nothing here keeps state between calls. Hiding, moving or inserting can leave separators doubled
 * or at an end until cleanToolbarSeparators is run.
 */
#include "ui/workspace.h"

#include <algorithm>
#include <cstddef>

namespace mirsel {

// A panel's homeTab is an index into this list, so reordering the tabs means renumbering
// workspacePanels.
const std::array<std::string_view, 8> workspaceTabs = {"Drawing",   "Modeling", "Layers", "Clipart",
                                                       "Toolpaths", "Machine",  "Run",    "Console"};

// The order here is the numbering that panelId gives out. Keep the array size in step with the
// rows: with too few rows the rest would silently be blank entries.
const std::array<PanelInfo, 31> workspacePanels = {{
    {"file", "File Operations", 0},
    {"view", "2D View Control", 0},
    {"create", "Create Vectors", 0},
    {"transform", "Transform Vectors", 0},
    {"edit", "Edit Objects", 0},
    {"vecprops", "Vector Properties", 0},
    {"components", "Component Tree", 1},
    {"modeltools", "Create Components", 1},
    {"comptransform", "Transform Components", 1},
    {"comporganise", "Organise Components", 1},
    {"compprops", "Component Properties", 1},
    {"modelpos", "Model", 1},
    {"sheets", "Sheets", 2},
    {"layers", "Layers", 2},
    {"layerprops", "Layer Properties", 2},
    {"clipsearch", "Search Clipart", 3},
    {"clipfolders", "Folders", 3},
    {"clipitems", "Clipart", 3},
    {"material", "Material Setup", 4},
    {"tpops", "Toolpath Operations", 4},
    {"tplist", "Toolpath List", 4},
    {"mcconn", "Connection", 5},
    {"mcstatus", "Status", 5},
    {"mcjog", "Jog", 5},
    {"mcspindle", "Spindle", 5},
    {"mcov", "Overrides", 5},
    {"mcprobe", "Probe", 5},
    {"mcmacros", "Macros", 5},
    {"runjob", "Job", 6},
    {"runrun", "Run", 6},
    {"console", "Console", 7},
}};

// toolbarItems goes through the buttons in this order when it puts missing ones back.
const std::array<ToolbarButton, 31> toolbarButtons = {{
    {"new", "New job"},
    {"open", "Open"},
    {"save", "Save"},
    {"undo", "Undo"},
    {"redo", "Redo"},
    {"cut", "Cut"},
    {"copy", "Copy"},
    {"paste", "Paste"},
    {"delete", "Delete"},
    {"select", "Select"},
    {"multiselect", "Add to selection"},
    {"nodeedit", "Node edit"},
    {"zoomin", "Zoom in"},
    {"zoomout", "Zoom out"},
    {"zoomfit", "Zoom extents"},
    {"grid", "Grid"},
    {"snap", "Snap to grid"},
    {"rulers", "Rulers"},
    {"view2d", "2D view"},
    {"view3d", "3D view"},
    {"top", "Top view"},
    {"iso", "Isometric"},
    {"front", "Front view"},
    {"side", "Side view"},
    {"preview", "Preview toolpaths"},
    {"savetp", "Save toolpaths"},
    {"notes", "Project notes"},
    {"quote", "Job quote"},
    {"sheets", "Setup and tool sheets"},
    {"tooldb", "Tool Database"},
    {"machine", "Machine view"},
}};

// clang-format off: one group of buttons a line
const std::array<std::string_view, 40> defaultToolbar = {
    "new", "open", "save", "|",
    "undo", "redo", "|",
    "cut", "copy", "paste", "delete", "|",
    "select", "multiselect", "nodeedit", "|",
    "grid", "snap", "rulers", "|",
    "view2d", "view3d", "|",
    "zoomin", "zoomout", "zoomfit", "|",
    "top", "iso", "front", "side", "|",
    "preview", "savetp", "notes", "quote", "sheets", "tooldb", "|",
    "machine",
};
// clang-format on

namespace {

// Returns a pointer into the constant table, or null for an unknown id, which the callers turn
// into a fallback value.
const PanelInfo* findPanel(std::string_view id) {
  for (const PanelInfo& p : workspacePanels)
    if (p.id == id) return &p;
  return nullptr;
}

const ToolbarButton* findButton(std::string_view id) {
  for (const ToolbarButton& b : toolbarButtons)
    if (b.id == id) return &b;
  return nullptr;
}

template <typename List>
bool contains(const List& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

bool isSeparator(std::string_view entry) {
  return entry == kToolbarSeparator;
}

// Where a button missing from the shown layout goes back: before the nearest entry that follows it
// in the default layout and is shown; the end when there is none.
size_t reinsertionPoint(const std::vector<std::string>& shown, std::string_view id) {
  const auto home = std::find(defaultToolbar.begin(), defaultToolbar.end(), id);
  if (home == defaultToolbar.end()) return shown.size();
  for (auto follower = home + 1; follower != defaultToolbar.end(); ++follower) {
    // Separators occur many times, so they cannot mark a place.
    if (isSeparator(*follower)) continue;
    const auto at = std::find(shown.begin(), shown.end(), *follower);
    // With "cut" and "paste" shown and "copy" missing, the nearest follower is "paste" at 1, so
    // "copy" goes in at 1, between them.
    if (at != shown.end()) return size_t(at - shown.begin());
  }
  return shown.size();
}

bool isZoomButton(std::string_view id) {
  return id == "zoomin" || id == "zoomout" || id == "zoomfit";
}

}  // namespace

int32_t panelHomeTab(std::string_view id) {
  const PanelInfo* p = findPanel(id);
  // An unknown panel gives -1, which is no valid tab index.
  return p ? p->homeTab : -1;
}

std::string panelTitle(std::string_view id) {
  const PanelInfo* p = findPanel(id);
  // An unknown id serves as its own title.
  return std::string(p ? p->title : id);
}

int panelCount() {
  return int(workspacePanels.size());
}

std::string panelId(int index) {
  // An index out of range gives an empty string.
  return index >= 0 && index < panelCount() ? std::string(workspacePanels[size_t(index)].id) : std::string();
}

std::string toolbarLabel(std::string_view id) {
  const ToolbarButton* b = findButton(id);
  return std::string(b ? b->label : id);
}

bool isToolbarId(std::string_view id) {
  return findButton(id) != nullptr;
}

// Filters the saved layout, then puts back each known button that is neither shown nor hidden. A
// button absent from both lists therefore appears instead of being lost.
std::vector<std::string> toolbarItems(const std::vector<std::string>& saved,
                                      const std::vector<std::string>& hidden) {
  std::vector<std::string> start = saved;
  // An empty saved layout means the default one, so a toolbar saved with nothing on it comes back
  // filled.
  if (start.empty()) start.assign(defaultToolbar.begin(), defaultToolbar.end());
  std::vector<std::string> shown;
  for (std::string& entry : start) {
    // Separators are kept even when repeated; unknown, hidden and duplicate ids are dropped, the
    // first of two duplicates staying.
    const bool take =
        isSeparator(entry) || (isToolbarId(entry) && !contains(hidden, entry) && !contains(shown, entry));
    if (take) shown.push_back(std::move(entry));
  }
  for (const ToolbarButton& b : toolbarButtons) {
    if (contains(shown, b.id) || contains(hidden, b.id)) continue;
    // The place is worked out on the list as it now stands, so a button just put back can serve as
    // the anchor for the next.
    shown.insert(shown.begin() + std::ptrdiff_t(reinsertionPoint(shown, b.id)), std::string(b.id));
  }
  return shown;
}

// Turns "|", "cut", "|", "|", "copy", "|" into "cut", "|", "copy".
void cleanToolbarSeparators(std::vector<std::string>& items) {
  std::vector<std::string> kept;
  for (std::string& entry : items) {
    if (isSeparator(entry) && (kept.empty() || isSeparator(kept.back()))) continue;
    kept.push_back(std::move(entry));
  }
  // One removal is enough, as the loop never keeps two separators in a row.
  if (!kept.empty() && isSeparator(kept.back())) kept.pop_back();
  items = std::move(kept);
}

// Gathers the zoom buttons, in their order, into a group of their own right after the last
// "view2d". For example "zoomin", "view2d", "view3d" becomes "view2d", "|", "zoomin", "|",
// "view3d". Without a "view2d" or a zoom button the list stays untouched.
void migrateToolbar(std::vector<std::string>& items) {
  const auto lastView = std::find(items.rbegin(), items.rend(), "view2d");
  if (lastView == items.rend()) return;
  // Turns the reverse position into a plain index: in a list of three, a match in the middle is 2
  // from rend, which gives 1.
  const size_t viewAt = size_t(items.rend() - lastView) - 1;
  std::vector<std::string> zooms, rebuilt;
  size_t rebuiltViewAt = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (isZoomButton(items[i])) {
      zooms.push_back(items[i]);
      continue;
    }
    // Zoom buttons taken out ahead of "view2d" shift it to the left, so its place in the new list
    // is noted here.
    if (i == viewAt) rebuiltViewAt = rebuilt.size();
    rebuilt.push_back(items[i]);
  }
  if (zooms.empty()) return;
  std::vector<std::string> group{std::string(kToolbarSeparator)};
  group.insert(group.end(), zooms.begin(), zooms.end());
  group.emplace_back(kToolbarSeparator);
  rebuilt.insert(rebuilt.begin() + std::ptrdiff_t(rebuiltViewAt) + 1, group.begin(), group.end());
  // The group brings a separator on both sides, which may meet one already there or end the list.
  cleanToolbarSeparators(rebuilt);
  items = std::move(rebuilt);
}

void hideToolbarItem(std::vector<std::string>& items, std::vector<std::string>& hidden, int32_t index) {
  if (index < 0 || size_t(index) >= items.size()) return;
  std::string entry = std::move(items[size_t(index)]);
  items.erase(items.begin() + index);
  // A separator is simply removed, as it has no id to bring it back by.
  if (!isSeparator(entry) && !contains(hidden, entry)) hidden.push_back(std::move(entry));
}

void showToolbarItem(std::vector<std::string>& items, std::vector<std::string>& hidden, std::string_view id) {
  const auto at = std::find(hidden.begin(), hidden.end(), id);
  if (at != hidden.end()) hidden.erase(at);
  // The button returns at the end of the toolbar, not at its default place. An unknown id is still
  // taken off the hidden list but not shown.
  if (isToolbarId(id) && !contains(items, id)) items.emplace_back(id);
}

// The target is a gap between entries, counted before the removal, from 0 to the length. Moving 0
// to 3 in a, b, c, d gives b, c, a, d.
void moveToolbarItem(std::vector<std::string>& items, int32_t from, int32_t to) {
  const int32_t length = int32_t(items.size());
  to = std::clamp(to, 0, length);
  // The gaps on either side of the entry are where it already is, so they change nothing.
  if (from < 0 || from >= length || to == from || to == from + 1) return;
  std::string entry = std::move(items[size_t(from)]);
  items.erase(items.begin() + from);
  // Taking the entry out moves the later gaps down by one.
  if (to > from) --to;
  items.insert(items.begin() + to, std::move(entry));
}

void insertToolbarSeparator(std::vector<std::string>& items, int32_t at) {
  // The size itself is allowed, and puts the separator at the end.
  at = std::clamp(at, 0, int32_t(items.size()));
  items.insert(items.begin() + at, std::string(kToolbarSeparator));
}

}  // namespace mirsel
