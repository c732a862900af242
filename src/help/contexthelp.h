// Context help: every labelled control can lead to the page of the manual that explains it. The
// toolkit reports each label with the help prefix of the place drawing it; the topic hook asks the
// manual for the label's page, the card shows that page's picture and first paragraph while the
// pointer rests on the control, and F1 opens the page. With MIRSEL_HELP_LABELS naming a file, every
// distinct (prefix, label) pair is written to it for the manual's authors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

namespace mirsel {

struct AppContext;

// What the two hooks share: the program, the lines already written and the labels file.
struct HelpLabelsEnv {
  AppContext* app = nullptr;
  std::unordered_set<std::string> written;
  std::string path;  // empty: no labels are written
};

// Once the UI exists: asks for the manual and installs the hooks in the main window's UI.
void setupHelp(AppContext& app);
// The page for a label, -1 while the manual is not loaded or when none explains it.
int32_t helpTopicHook(const std::string& prefix, const std::string& label, const HelpLabelsEnv& env);
// Appends "prefix TAB label" (line breaks as \n) to the labels file, once per distinct line.
void recordHelpLabel(const std::string& prefix, const std::string& label, HelpLabelsEnv& env);
// F1 in the main window, taken before the frame's controls draw: the press is kept for
// `openHelpForKey`.
void handleHelpKey(AppContext& app);
// After the frame's controls have drawn, a kept F1 opens the page under the pointer, else shows or
// hides the help.
void openHelpForKey(AppContext& app);
// The card of the page under the pointer, after the pointer rested on its control for 0.6 s.
void drawHelpCard(AppContext& app);

}  // namespace mirsel
