/*
 * Draws the example-download dialog and the project notice from one record, which the shell owns
 * and which is made on first use. Each draw procedure runs in the frame and returns at once while
 * its dialog is closed, so showing one means filling its fields and setting its open flag. In the
 * download dialog the state number picks both body and footer, and the buttons write back to the
 * record or start the download again. The notice is filled through a hook that has to be installed
 * before a project is opened, and its footer can start a recalculation of the toolpaths.
 */
#include "app/startpages.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

#include "actions/actionhooks.h"
#include "actions/opennotice.h"
#include "actions/projectfile.h"
#include "actions/recalc.h"
#include "app/examples.h"
#include "services/web.h"
#include "app/shell.h"
#include "app/welcome.h"
#include "base/version.h"
#include "state/appcontext.h"
#include "state/links.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/widgets.h"

namespace mirsel {

// Cuts at the last slash and drops it: "jobs/a/b.x" gives "jobs/a".
std::string folderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

namespace {

// A file that cannot be examined counts as 0 bytes, so the bar simply stands at its start until
// the partial file exists.
int64_t partFileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// Progress is measured from the outside: the size of the growing ".part" file against the
// announced total, with nothing asked of the download itself.
void downloadProgress(AppContext& app, StartPagesState& pages) {
  UiContext& ui = *app.ui;
  heading(ui, "Downloading " + pages.exampleTitle);
  const int64_t total = exampleTotal();
  const std::string host = serviceHost();
  if (total <= 0) {
    // With no total yet the bar sweeps from 0 to 1 about every 1.43 s: at time 2, t is 1.4 and the
    // bar stands at 0.4.
    const double t = 0.7 * ui.time;
    progressBar(ui, t - std::floor(t), "Asking " + host + "...");
  } else {
    const int64_t done = partFileSize(pages.exampleDest + ".part");
    // The clamp keeps the bar within its ends should the file on disk be larger than the total.
    progressBar(ui, std::clamp(double(done) / double(total), 0.0, 1.0),
                formatByteSize(done) + " of " + formatByteSize(total));
  }
  paragraph(ui, "From " + host + " into " + folderOfPath(pages.exampleDest) + ". It opens when it is here.", TextTone::muted,
            smallFontSize(ui));
  // The file grows without any input event, so each frame asks for the next one to keep the
  // figures moving.
  ui.redraw = true;
}

// State 2 gets Close and Try Again; any other state gets Cancel alone.
void exampleDialogFooter(AppContext& app, StartPagesState& pages) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  dialogFooter(ui, 0);
  if (pages.exampleState == 2) {
    beginRow(ui, rowHeight(ui), {-1, 100 * s, 110 * s});
    label(ui, "");
    // Escape is read first and the button stands on the left of the ||, so the button is still
    // laid out in the frame in which the key is pressed.
    const bool escape = keyPressed(ui, Key::escape, 0, true);
    if (button(ui, "Close") || escape) {
      if (escape) consumeKey(ui, Key::escape);
      pages.exampleDialog->open = false;
      pages.exampleState = 0;
    } else if (button(ui, "Try Again", ButtonKind::primary)) {
      startExampleDownload(app, pages.exampleFile);
    }
  } else {
    beginRow(ui, rowHeight(ui), {-1, 100 * s});
    label(ui, "");
    const bool escape = keyPressed(ui, Key::escape, 0, true);
    if (button(ui, "Cancel") || escape) {
      if (escape) consumeKey(ui, Key::escape);
      // Cancelling only raises a flag and hides the dialog; exampleState is left as it was.
      pages.exampleCancel = true;
      pages.exampleDialog->open = false;
    }
  }
  endRow(ui);
}

void noticeFooter(AppContext& app, StartPagesState& pages) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  dialogFooter(ui, 0);
  // The title doubles as the kind of notice, so this text must match the one openProjectNotice
  // sets. Recalculating is offered only for a version remark on a project that has toolpaths.
  const bool plain = pages.noticeTitle == "Example project" || !app.document || app.document->toolpaths.empty();
  bool close = false;
  if (plain) {
    beginRow(ui, rowHeight(ui), {-1, 90 * s});
    label(ui, "");
  } else {
    const double recalcW = std::max(120 * s, textWidth(ui, "Recalculate all", 0, 0) + 36 * s);
    beginRow(ui, rowHeight(ui), {-1, recalcW, 90 * s});
    label(ui, "");
    if (button(ui, "Recalculate all")) {
      close = true;
      // The status line speaks of a recalculation only if one was started; the dialog closes in
      // either case.
      if (recalculateToolpaths(app, false, false, {}))
        setStatus(app, std::string("Recalculating every toolpath with Mirsel ") + kProgramVersion);
    }
  }
  const bool key = keyPressed(ui, Key::escape, 0, true) || keyPressed(ui, Key::enter, 0, true);
  if (button(ui, "OK", ButtonKind::primary) || key) {
    if (key) {
      // Both keys are consumed whichever was pressed, because the test above stops at the first
      // that matches.
      consumeKey(ui, Key::escape);
      consumeKey(ui, Key::enter);
    }
    close = true;
  }
  endRow(ui);
  if (close) pages.noticeDialog->open = false;
}

}  // namespace

// The three dialogs are made together with the record, so callers can use their pointers without a
// null check.
StartPagesState& startPagesOf(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (!shell.startPages) {
    shell.startPages = std::make_shared<StartPagesState>();
    shell.startPages->agreementDialog = std::make_shared<DialogState>();
    shell.startPages->exampleDialog = std::make_shared<DialogState>();
    shell.startPages->noticeDialog = std::make_shared<DialogState>();
  }
  return *shell.startPages;
}

void drawExampleDialog(AppContext& app) {
  StartPagesState& pages = startPagesOf(app);
  if (!pages.exampleDialog->open || !app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  ui.contextLabel = "example-download";
  const double height = fitDialogHeight(ui, *pages.exampleDialog, 320 * s);
  if (!beginDialog(ui, "exampledl", "Example project", pages.exampleDialog, 460 * s, height, kStandardDialog)) return;
  if (pages.exampleState == 2) {
    heading(ui, pages.exampleTitle + " was not downloaded");
    pathLinkText(app, pages.exampleError, Icon::warning, {folderOfPath(pages.exampleDest)});
  } else if (pages.exampleState == 1) {
    downloadProgress(app, pages);
  }
  exampleDialogFooter(app, pages);
  endDialog(ui);
}

void openProjectNotice(AppContext& app) {
  if (!app.document) return;
  const auto [version, example] = versionNotice(app.document->mirselVersion, kProjectVersion, app.document->demo);
  StartPagesState& pages = startPagesOf(app);
  // Emptied first, so remarks about an earlier project do not carry over.
  pages.noticeParagraphs.clear();
  for (const std::string& paragraph : {version, example})
    if (!paragraph.empty()) pages.noticeParagraphs.push_back(paragraph);
  if (pages.noticeParagraphs.empty()) return;
  // A version remark decides the title even when the example remark is shown beneath it.
  pages.noticeTitle = version.empty() ? "Example project" : "Made with another version of Mirsel";
  pages.noticeDialog->open = true;
  pages.noticeDialog->placed = false;
}

void drawProjectNotice(AppContext& app) {
  StartPagesState& pages = startPagesOf(app);
  if (!pages.noticeDialog->open || !app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  ui.contextLabel = "project-notice";
  const double height = fitDialogHeight(ui, *pages.noticeDialog, 420 * s);
  if (!beginDialog(ui, "projectnotice", pages.noticeTitle, pages.noticeDialog, 520 * s, height, kStandardDialog))
    return;
  for (size_t i = 0; i < pages.noticeParagraphs.size(); ++i) {
    if (i > 0) addSpace(ui, 6 * s);
    noticeText(ui, pages.noticeParagraphs[i], Icon::warning, {});
  }
  noticeFooter(app, pages);
  endDialog(ui);
}

void installStartPages(AppContext& app) {
  actionHooks(app).showProjectNotice = openProjectNotice;
}

}  // namespace mirsel
