// The crash dialog: it shows the first pending report, takes the user's description and e-mail
// address, shows exactly what would be sent, and sends, saves or drops the report. It serves the
// crashes of earlier runs and the errors caught in this one.
#pragma once
#include <string>

#include "services/crashreport.h"

namespace mirsel {

struct AppContext;

// Asked every frame: a report waits, the dialog is closed, and no start-up screen or question is up.
bool shouldOpenCrashDialog(AppContext& app);
// Opens the dialog, placed afresh.
void openCrashDialog(AppContext& app);
// Draws the dialog for one frame.
void crashDialog(AppContext& app);
// "Don't send", "Next" and "Close": the shown report and its file go; the e-mail address stays.
void discardCurrentReport(AppContext& app);
// The shown report, with the user's texts, written where the user chose.
void saveReportFileTo(AppContext& app, const std::string& path);
// "mirsel-crash-" + the report's date + "-" + 6 characters of its id + ".mirselcrash".
std::string savedReportFileName(const CrashReport& report);
// The report's time as the dialog says it, in local time ("Mar 5 at 14:03"); "" when unreadable.
std::string crashTimeText(const std::string& time);

}  // namespace mirsel
