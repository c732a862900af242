// The Preferences window: nine pages of the user's preferences, each widget editing the context's
// Settings at once; Close writes "settings.json", the title bar's close leaves the file for the next
// save. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace mirsel {

struct AppContext;
struct DialogState;
struct UiContext;

inline constexpr int kPreferencesPages = 9;
inline constexpr int kCompanyPage = 6;

struct PreferencesState {
  std::shared_ptr<DialogState> dialog;
  int32_t page = 0;  // kept while the window is closed
};

// The context's record, made on first use.
PreferencesState& preferencesOf(AppContext& app);
// Opens the window: at the "Setup sheets" page with the company flag, else at the page 0 to 8 asked
// for, else at the page shown last; an extra window that shows it is raised.
void openPreferences(AppContext& app, bool companyPage, int page);
// Draws the window for one frame while it is open.
void preferencesWindow(AppContext& app);
// The text under "While a job runs" for the mode (0 to 2).
std::string keepAwakeStatusText(int jobAwake);
// A label cell labelWidth wide (times the scale) and a one-line text field filling the rest; true
// when the text changed this frame.
bool textSettingRow(UiContext& ui, const std::string& label, const std::string& id, std::string& text,
                    const std::string& hint, double labelWidth);
// Sets the graphics choice ("" for automatic), forgets earlier failed starts and saves.
void setGraphicsPreferenceOf(AppContext& app, const std::string& word);

}  // namespace mirsel
