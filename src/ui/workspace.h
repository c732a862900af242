// The vocabulary of the main window's workspace: its eight tabs, the side panels with their titles
// and home tabs, the toolbar buttons with their labels and the default toolbar, and the list
// operations by which a toolbar layout is shown, tidied, migrated and edited. Ids compare as exact
// byte strings and the tables are searched from their first entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

struct PanelInfo {
  std::string_view id;
  std::string_view title;
  int32_t homeTab = 0;  // index into workspaceTabs
};

struct ToolbarButton {
  std::string_view id;
  std::string_view label;
};

// The entry of a toolbar layout that stands for a separator.
inline constexpr std::string_view kToolbarSeparator = "|";

extern const std::array<std::string_view, 8> workspaceTabs;
extern const std::array<PanelInfo, 31> workspacePanels;
extern const std::array<ToolbarButton, 31> toolbarButtons;
extern const std::array<std::string_view, 40> defaultToolbar;

// The home tab of a panel, -1 for an id that is not a panel.
int32_t panelHomeTab(std::string_view id);
// The panel's title, or the id itself for an id that is not a panel.
std::string panelTitle(std::string_view id);
// The number of panels and the id of panel index ("" outside 0..count-1), in table order.
int panelCount();
std::string panelId(int index);

// The button's label, or the id itself for an unknown id.
std::string toolbarLabel(std::string_view id);
bool isToolbarId(std::string_view id);

// The layout to show for a saved layout (the default one when empty) and the hidden ids: known,
// unhidden buttons once each with the saved separators, and every missing button put back before
// its nearest default follower that is shown (else at the end).
std::vector<std::string> toolbarItems(const std::vector<std::string>& saved,
                                      const std::vector<std::string>& hidden);
// No separator first, last, or twice in a row afterwards.
void cleanToolbarSeparators(std::vector<std::string>& items);
// Brings a layout saved before toolbar version 1 up to date: the zoom buttons move, between two
// separators, right after the last "view2d". A layout without "view2d" or without a zoom button is
// left exactly as it is.
void migrateToolbar(std::vector<std::string>& items);

// Removes the entry at index (out of range: nothing); a removed button id goes into hidden once.
void hideToolbarItem(std::vector<std::string>& items, std::vector<std::string>& hidden, int32_t index);
// Takes id out of hidden and, when it is a known button missing from items, appends it.
void showToolbarItem(std::vector<std::string>& items, std::vector<std::string>& hidden, std::string_view id);
// Moves the entry at from to stand before the entry that was at to (to = length: the end).
void moveToolbarItem(std::vector<std::string>& items, int32_t from, int32_t to);
void insertToolbarSeparator(std::vector<std::string>& items, int32_t at);

}  // namespace mirsel
