// The Controller Settings window: the controller's numbered "$" settings, filtered and edited as
// pending changes that "Apply changes" writes in one go; and the settings file, one "$n=value"
// line per setting, written from and read against the values last read from the controller.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace mirsel {

struct AppContext;
struct SettingInfo;

// The window, each frame while it is open.
void controllerSettingsDialog(AppContext& app);
// The settings file's text: the controller's values by ascending number, each line ended by LF.
std::string exportControllerSettings(AppContext& app);
// Compares a file's "$n=value" lines with the controller and makes the differing ones pending;
// answers how many lines did so.
int importControllerSettings(AppContext& app, const std::string& text);
// The name the file chooser proposes for the current machine's settings file.
std::string controllerSettingsFileName(AppContext& app);
// Whether the setting shows under the filter typed over the list.
bool settingMatchesFilter(int32_t number, const SettingInfo& info, const std::string& filter);
// The options of a switch-like setting as "1 = a, 2 = b" (masks) or "0 = a, 1 = b" (choices);
// empty for the other kinds.
std::string settingOptionsText(const SettingInfo& info);
// Writes the pending changes the controller knows of and asks for its settings again.
void applyControllerSettings(AppContext& app);

}  // namespace mirsel
