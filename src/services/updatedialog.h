// The Check for Updates window: it shows the updater's state and carries the user's choices
// (install, skip, later, restart, release notes, download page, new major versions). It does no
// network work itself.
#pragma once

#include <cstdint>
#include <string>

namespace mirsel {

struct AppContext;

// Draws the window for one frame; answers "restart" or "quit" when the program is to close, else "".
std::string updateDialog(AppContext& app);
// "1.0 MB" from a mebibyte on, else whole kilobytes, at least "1 KB".
std::string formatBytes(int64_t n);
void openDownloadPage(AppContext& app);
// The new major version becomes the offer, and its download starts when it has a file.
void installMajor(AppContext& app);

}  // namespace mirsel
