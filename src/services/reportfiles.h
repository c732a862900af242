// Report files in the crash-reports folder: writing and removing them, finding the reports that
// earlier runs left, and deciding at start whether they are offered at all.
#pragma once
#include <string>
#include <vector>

#include "services/crashreport.h"

namespace mirsel {

struct AppContext;

// Makes the folder with its parents and writes the report's text over path; false on failure.
bool writeReportFile(const std::string& path, const CrashReport& report);
// Removes the file; nothing for an empty path, and a failure is silent.
void removeReportFile(const std::string& path);
// The reports in folder, newest first; ownProcessId's own crash file (when >= 0) is skipped,
// files that are not reports are deleted, links and unreadable files are left alone.
std::vector<PendingReport> listPendingReports(const std::string& folder, long long ownProcessId);

// How this copy was installed, as the reports name it: "appimage", "deb", "rpm", "tar" or "".
std::string installKindText();

// Start-up step after the graphics backend started: fills in the install kind and the graphics
// device, and offers (or, when the user turned reports off, deletes) what earlier runs left.
void setupCrashReports(AppContext& app);

}  // namespace mirsel
