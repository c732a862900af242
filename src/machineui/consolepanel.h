// The Console panel: the conversation with the controller, filtered of its chatter unless asked,
// a command line with a history that Up and Down walk, and buttons for the usual inspection and
// recovery commands. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/color.h"

namespace mirsel {

struct AppContext;
struct ConsoleEntry;
struct Theme;

// The panel, once a frame while the side panel shows it.
void consoleSection(AppContext& app);
// Sends the command line: a lone "!", "?" or "~" as its real-time byte, anything else as a line
// (refused while a job runs); then keeps it in the history and empties the field.
void sendMdiLine(AppContext& app);
// The absolute indices (position + dropped count) of the console lines the filters leave.
std::vector<int32_t> consoleShownLines(const std::vector<ConsoleEntry>& lines, int32_t dropped, bool showStatus,
                                       bool showOk);
// An entry's line as the log shows it: its kind's prefix, then its text.
std::string consoleLineText(const ConsoleEntry& entry);
Color consoleLineColor(const ConsoleEntry& entry, const Theme& theme);

}  // namespace mirsel
