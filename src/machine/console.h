// The machine console and its log file: every line the link sends and hears, and its own notes,
// kept in a pending list the application takes once a frame, and written with wall-clock times to
// "console.log" in the log folder by a writer thread of its own.
#pragma once

#include <string>

namespace mirsel {

// Points the log at `folder` with a limit of sizeMiB mebibytes (0 or less turns the log off).
void setConsoleLog(const std::string& folder, double sizeMiB);

// folder/"console.log".
std::string consoleLogPath(const std::string& folder);

}  // namespace mirsel
