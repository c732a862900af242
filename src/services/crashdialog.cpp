/*
 * Draws the dialog for the first report in pendingReports and carries out what its buttons ask.
 * Within crashDialog, crashBody shows the texts and edits the description and e-mail, and
 * crashFooter turns clicks into discardCurrentReport, sendCrashReport or a file chooser.
 * reportSendState steers both, through the button labels and the locking of the fields. Two flags
 * work together: dialog.open says that the dialog should show, and a cleared dialog.setUp makes
 * crashDialog open and place its window afresh once.
 */
#include "services/crashdialog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "actions/projectsave.h"
#include "services/contextcapture.h"
#include "services/crashsend.h"
#include "services/crashstate.h"
#include "services/reportfiles.h"
#include "services/web.h"
#include "state/appcontext.h"
#include "state/links.h"
#include "state/settingsseams.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

// English whatever the locale: the dialog's texts are English.
constexpr const char* kCrashMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The padding of 36 and the minimum of 90 are unscaled, so the measured width is divided by the
// scale first: 100 pixels at scale 2 give 50 + 36 = 86, raised to 90, and so 180 pixels.
double crashButtonWidth(UiContext& ui, const std::string& text) {
  return std::max(textWidth(ui, text, 0, 0) / ui.scale + 36, 90.0) * ui.scale;
}

std::string copyNameOf(const std::string& projectPath) {
  if (projectPath.empty()) return "untitled (copy).mirsel";
  std::string name = projectPath.substr(projectPath.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  // Just the last extension goes, and a leading dot is not taken for one: "/work/sign.v2.mirsel"
  // becomes "sign.v2 (copy).mirsel".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name + " (copy).mirsel";
}

// The report's lines, as the scroll area shows them: cut at CR LF, CR or LF, empty ones dropped.
std::vector<std::string> reportLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i <= text.size(); ++i) {
    // The extra step past the end acts as a line break, so a last line without one is still kept.
    const char c = i < text.size() ? text[i] : '\n';
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  return lines;
}

void crashFooter(AppContext& app, CrashReportsState& s, const CrashReport& report, bool copyOffered) {
  UiContext& ui = *app.ui;
  const bool finished = s.reportSendState == ReportSendState::rsSent || s.reportSendState == ReportSendState::rsSaved;
  const bool sending = s.reportSendState == ReportSendState::rsSending;
  std::vector<std::string> labels;
  if (copyOffered) labels.push_back("Save a copy...");
  if (finished) {
    labels.push_back(s.pendingReports.size() > 1 ? "Next" : "Close");
  } else {
    labels.push_back("Don't send");
    labels.push_back("Save report file...");
    labels.push_back(sending ? "Sending..." : s.reportSendState == ReportSendState::rsFailed ? "Try again"
                                                                                                : "Send report");
  }
  std::vector<double> widths;
  for (size_t i = 0; i < labels.size(); ++i) {
    // The cell of width -1 belongs to the empty label drawn between the copy button and the rest.
    // With a copy button and three report buttons the row has five cells: copy, -1, don't send,
    // save, send.
    if (i == (copyOffered ? 1u : 0u)) widths.push_back(-1);
    widths.push_back(crashButtonWidth(ui, labels[i]));
  }
  // Each shape of the row keeps its own measured widths, so that a row of four cells last frame
  // does not make this frame's row of two stack.
  pushId(ui, std::to_string(labels.size()) + (finished ? "crashdone" : "crashask"));
  beginRow(ui, rowHeight(ui), widths);
  size_t at = 0;
  // Stands outside the disabled scope below, so a copy of the project can be saved while a report
  // is being sent; the index moves on only when this button exists.
  if (copyOffered && button(ui, labels[at++]))
    settingsSeams().chooseFile(app, FilePurpose::saveProjectAs, {".mirsel"}, copyNameOf(projectSavePath(app)), "");
  label(ui, "");
  if (finished) {
    if (button(ui, labels[at], ButtonKind::primary)) discardCurrentReport(app);
  } else {
    DisabledScope whileSending(ui, sending);
    // The buttons take their labels in the order they were pushed above. The chain stops at a
    // clicked one, so at most one of these actions runs per frame.
    if (button(ui, labels[at++])) discardCurrentReport(app);
    else if (button(ui, labels[at++]))
      settingsSeams().chooseFile(app, FilePurpose::saveCrashReport, {".mirselcrash"}, savedReportFileName(report), "");
    else if (button(ui, labels[at], s.reportSendState == ReportSendState::rsFailed ? ButtonKind::normal : ButtonKind::primary))
      sendCrashReport(app);
  }
  endRow(ui);
  popId(ui);
}

void crashBody(AppContext& app, CrashReportsState& s, const CrashReport& report, bool caught, bool copyOffered) {
  UiContext& ui = *app.ui;
  const double sc = ui.scale;
  if (caught) {
    std::string text = "Mirsel kept running, but what you were doing may be half finished.";
    if (copyOffered) text += " Save a copy of the project under a new name, check it, and carry on from that copy.";
    noticeText(ui, text, Icon::warning, {});
  } else {
    const std::string when = crashTimeText(report.time);
    paragraph(ui, "Mirsel closed unexpectedly" + (when.empty() ? std::string() : " on " + when) +
                      ". Sending the report helps us find and fix what went wrong.");
  }
  if (s.pendingReports.size() > 1)
    paragraph(ui, "(" + std::to_string(s.pendingReports.size() - 1) + " more after this one.)");
  addSpace(ui, 4 * sc);
  label(ui, "Error", 0, 0, TextTone::normal, true);
  paragraph(ui, reportSummary(report));
  addSpace(ui, 4 * sc);
  // Idle and failed are left out, so the user can still change the texts before sending or trying
  // again.
  const bool locked = s.reportSendState == ReportSendState::rsSending ||
                      s.reportSendState == ReportSendState::rsSent || s.reportSendState == ReportSendState::rsSaved;
  label(ui, "What were you doing? (optional)");
  Rect r = nextRect(ui, rowHeight(ui), 0);
  textInput(ui, widgetId(ui, "crashdesc"), s.reportDescription, r,
            "For example: calculating a pocket on an imported SVG", locked, false, "", false);
  noteWidget(ui, "crashdesc", r);
  label(ui, "Your email, if we may write to you about it (optional)");
  r = nextRect(ui, rowHeight(ui), 0);
  textInput(ui, widgetId(ui, "crashemail"), s.reportEmail, r, "name@example.com", locked, false, "", false);
  noteWidget(ui, "crashemail", r);
  paragraph(ui,
            "The report holds the error, Mirsel's version, your system and graphics, the last things you clicked "
            "and how many sheets, vectors and toolpaths were open. It never holds your projects, and names of "
            "people, computers, files and folders are taken out.",
            TextTone::muted, smallFontSize(ui));
  checkbox(ui, "Show the report", s.showReportText);
  if (s.showReportText) {
    Rect area = nextRect(ui, 260 * sc, 0);
    area.x += 6 * sc;
    area.w -= 12 * sc;
    beginScroll(ui, "crashtext", area, ui.theme.controlBg, true);
    noteWidget(ui, "crashtext", area);
    // Rebuilt each frame, so the text follows what is typed in the fields above.
    for (const std::string& line : reportLines(reportText(reportWithUserText(app))))
      paragraph(ui, line, TextTone::normal, smallFontSize(ui));
    endScroll(ui, "crashtext");
  }
  if (!s.reportMessage.empty()) {
    addSpace(ui, 4 * sc);
    pathLinkText(app, s.reportMessage, s.reportSendState == ReportSendState::rsFailed ? Icon::warning : Icon::info, {});
    noteWidget(ui, s.reportMessage, ui.lastRect);
  }
}

}  // namespace

std::string crashTimeText(const std::string& time) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  char z = 0;
  int used = 0;
  // The count of 7 leaves %n out, and used == 20 proves that the match reached the end of the
  // string. A second of 60 is let through for a leap second.
  if (time.size() != 20 ||
      std::sscanf(time.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &sec, &z, &used) != 7 ||
      z != 'Z' || used != 20 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60)
    return {};
  std::tm utc{};
  utc.tm_year = y - 1900;
  utc.tm_mon = mo - 1;
  utc.tm_mday = d;
  utc.tm_hour = h;
  utc.tm_min = mi;
  utc.tm_sec = sec;
  // timegm reads the fields as UTC and localtime_r turns the result into local time, which can
  // change the day: 23:30 UTC is 00:30 on the next day one hour to the east.
  const std::time_t t = ::timegm(&utc);
  std::tm local{};
  if (!::localtime_r(&t, &local)) return {};
  char out[40];
  std::snprintf(out, sizeof out, "%s %d at %02d:%02d", kCrashMonthNames[local.tm_mon], local.tm_mday, local.tm_hour,
                local.tm_min);
  return out;
}

std::string savedReportFileName(const CrashReport& report) {
  std::string date;
  // The date is cut from the report as it stands, with no shift to local time; when the text is
  // too short, today's local date takes its place.
  if (report.time.size() >= 10) {
    date = report.time.substr(0, 10);
  } else {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[40];  // room for any int the format may meet
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    date = text;
  }
  return "mirsel-crash-" + date + "-" + report.id.substr(0, 6) + ".mirselcrash";
}

bool shouldOpenCrashDialog(AppContext& app) {
  CrashReportsState& s = crashReportsOf(app);
  CrashContextHooks& hooks = crashContextHooks();
  return !s.pendingReports.empty() && !s.dialog.open && !hooks.splashFading(app) && !hooks.agreementOpen(app) &&
         !app.questionDialog.open;
}

void openCrashDialog(AppContext& app) {
  CrashReportsState& s = crashReportsOf(app);
  s.dialog.open = true;
  s.dialog.setUp = false;
}

// Serves an unsent report as well as a finished one. The next report starts idle with an empty
// description and its text hidden, and clearing setUp has crashDialog place the window afresh for
// it; with none left, the window is closed too.
void discardCurrentReport(AppContext& app) {
  CrashReportsState& s = crashReportsOf(app);
  if (!s.pendingReports.empty()) {
    removeReportFile(s.pendingReports.front().path);
    s.pendingReports.erase(s.pendingReports.begin());
  }
  s.reportSendState = ReportSendState::rsIdle;
  s.reportMessage.clear();
  s.reportDescription.clear();
  s.showReportText = false;
  if (!s.pendingReports.empty()) {
    s.dialog.setUp = false;
  } else {
    s.dialog.open = false;
    if (s.window) s.window->open = false;
  }
}

void saveReportFileTo(AppContext& app, const std::string& path) {
  CrashReportsState& s = crashReportsOf(app);
  if (s.pendingReports.empty()) return;
  // On failure the report's own file and the send state stay as they were, so the user can choose
  // another place.
  if (!writeReportFile(path, reportWithUserText(app))) {
    s.reportMessage = "The report could not be written to " + path + ".";
    return;
  }
  s.reportSendState = ReportSendState::rsSaved;
  s.reportMessage = "Saved to " + path + ". Upload it at " + serviceBaseAddress() +
                    "/bug-report from any device; nothing in it names you or your files.";
  // The program's own file goes only after the user's copy is written. The report stays in front
  // until the user moves on, and its cleared path no longer names the removed file.
  removeReportFile(s.pendingReports.front().path);
  s.pendingReports.front().path.clear();
}

void crashDialog(AppContext& app) {
  CrashReportsState& s = crashReportsOf(app);
  if (s.pendingReports.empty()) {
    s.dialog.open = false;
    return;
  }
  if (!s.dialog.open || !app.ui) return;
  if (!s.window) s.window = std::make_shared<DialogState>();
  // Done once per opening; repeating it would throw away the window's position on each frame.
  if (!s.dialog.setUp) {
    s.window->open = true;
    s.window->placed = false;
    s.dialog.setUp = true;
  }
  UiContext& ui = *app.ui;
  const double sc = ui.scale;
  // A copy: the body's buttons may drop the report this frame.
  const CrashReport report = s.pendingReports.front().report;
  const bool caught = report.kind == "caught";
  const bool copyOffered = caught && !crashContextHooks().welcomeShowing(app);
  const std::string title = caught ? "Mirsel hit an error" : "Mirsel closed unexpectedly";
  // At scale 1 this gives 440 for an earlier crash and 470 for a caught error, or 720 and 750 with
  // the report text shown.
  const double height = (s.showReportText ? 720 : 440) * sc + (caught ? 30 * sc : 0);
  // Points to the same state as s.window, so when discardCurrentReport closes the window during
  // the footer, the check at the end sees it.
  const std::shared_ptr<DialogState> window = s.window;
  if (beginDialog(ui, "crash", title, window, 600 * sc, height, kStandardDialog)) {
    crashBody(app, s, report, caught, copyOffered);
    dialogFooter(ui, 0);
    crashFooter(app, s, report, copyOffered);
    endDialog(ui);
  }
  // The close button and Escape only hide it: while a report waits, the next frame brings it back.
  if (!window->open) s.dialog.open = false;
}

}  // namespace mirsel
