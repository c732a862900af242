/*
 * Draws the update window one frame at a time from the shared UpdateState and turns the clicked
 * button into an action. updateDialog lays out a body chosen by the phase, a part for a new major
 * version when there is one, and a row of buttons. updateBody returns the button texts,
 * updateFooter draws them and hands back the clicked one, and updateDialog compares that text to
 * decide what happens. Downloads are only started from here; their progress and outcome come back
 * through the state that the updater changes.
 */
#include "services/updatedialog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "base/version.h"
#include "platform/window.h"
#include "services/updater.h"
#include "services/web.h"
#include "state/appcontext.h"
#include "state/links.h"
#include "state/settings.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

std::string downloadFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A paragraph of the window, named in the widget report so that the program's texts can be read back.
void updateParagraph(UiContext& ui, const std::string& text, TextTone tone) {
  paragraph(ui, text, tone);
  noteWidget(ui, text, ui.lastRect);
}

void updateMessage(AppContext& app, const std::string& message, const std::string& downloadPath) {
  pathLinkParagraph(app, message, TextTone::normal, 0, {downloadFolderOf(downloadPath)});
  noteWidget(*app.ui, message, app.ui->lastRect);
}

// The text is measured in scaled pixels, brought back to unscaled ones for the margin and the
// minimum, then scaled again: 90 pixels at scale 1.5 give 60 + 28 = 88, so 132; a shorter 30 give
// 48, raised to 80, so 120.
double updateButtonWidth(UiContext& ui, const std::string& text) {
  return std::max(textWidth(ui, text, 0, 0) / ui.scale + 28, 80.0) * ui.scale;
}

std::string withoutHttps(std::string text) {
  for (size_t at = text.find("https://"); at != std::string::npos; at = text.find("https://")) text.erase(at, 8);
  return text;
}

int64_t currentFileSize(const std::string& path) {
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
  return int64_t(st.st_size);
}

std::string installText(const UpdateState& st) {
  if (!st.hasFile) return "Download it from the Mirsel web site and install it over this version.";
  const std::string size = formatBytes(st.file.size);
  switch (installKind()) {
    case ikDeb:
    case ikRpm: return "Install Update downloads the package (" + size + ") and opens it in your software installer.";
    case ikMsi:
      return "Install Update downloads the installer (" + size +
             "), checks it and starts it; Mirsel closes so it can replace this version.";
    default:
      return "Install Update downloads it (" + size + "), checks it and puts it in place of this copy; then restart "
             "Mirsel.";
  }
}

void downloadProgress(UiContext& ui, const UpdateState& st) {
  const int64_t received = currentFileSize(st.downloadPath);
  // At least 1, so that the division below cannot be by zero when the manifest gave no size. With
  // 3145728 of 12582912 bytes the fraction is 0.25 and the text reads 3.0 MB of 12.0 MB.
  const int64_t total = st.file.size < 2 ? 1 : st.file.size;
  const double fraction = std::clamp(double(received) / double(total), 0.0, 1.0);
  const std::string text = formatBytes(received) + " of " + formatBytes(total);
  progressBar(ui, fraction, text);
  noteWidget(ui, text, ui.lastRect);
}

void majorSection(AppContext& app, UpdateState& st) {
  UiContext& ui = *app.ui;
  addSpace(ui, 4 * ui.scale);
  separator(ui);
  heading(ui, "Mirsel " + displayVersion(st.major.version) + " is out");
  const std::string installLabel =
      st.majorHasFile ? "Install " + displayVersion(st.major.version) : "Download Page";
  beginRow(ui, rowHeight(ui), {updateButtonWidth(ui, installLabel), -1});
  const bool clicked = button(ui, installLabel);
  label(ui, "");
  endRow(ui);
  if (clicked) {
    if (st.majorHasFile) installMajor(app);
    else openDownloadPage(app);
  }
  if (checkbox(ui, "Tell me about new major versions", app.settings.majorUpdates)) saveSettings(app);
}

// The body of the phase; returns the footer's buttons.
std::vector<std::string> updateBody(AppContext& app, UpdateState& st) {
  UiContext& ui = *app.ui;
  const bool offerNewer = isNewerVersion(st.offer.version);
  switch (st.phase) {
    case UpdatePhase::idle:
    case UpdatePhase::checking:
      heading(ui, "Checking for updates");
      updateParagraph(ui, "Asking " + withoutHttps(serviceBaseAddress()) + " for the newest Mirsel...", TextTone::normal);
      progressBar(ui, std::fmod(0.7 * ui.time, 1.0), "");
      app.redrawRequested = true;
      return {"Close"};
    case UpdatePhase::upToDate:
      heading(ui, "Mirsel is up to date");
      updateParagraph(ui, std::string("Mirsel ") + kProgramVersion + " is the newest version.", TextTone::normal);
      return {"Close"};
    case UpdatePhase::available: {
      // The phase is also available when only a new major version was found; then the offer itself
      // is no news, and majorSection shows the rest below this heading.
      if (!offerNewer) {
        heading(ui, std::string("Mirsel ") + kProgramVersion + " is up to date");
        return {"Close"};
      }
      heading(ui, "Mirsel " + displayVersion(st.offer.version) + " is available");
      updateParagraph(ui, std::string("You have Mirsel ") + kProgramVersion + ".", TextTone::normal);
      updateParagraph(ui, installText(st), TextTone::muted);
      // updateDialog tells the buttons apart by these exact texts, so a text changed here must be
      // changed there as well.
      std::vector<std::string> buttons = {st.hasFile ? "Install Update" : "Download Page", "Skip This Version",
                                          "Later"};
      if (!st.offer.notesUrl.empty()) buttons.push_back("What's New");
      return buttons;
    }
    case UpdatePhase::downloading:
      heading(ui, "Downloading Mirsel " + displayVersion(st.offer.version));
      downloadProgress(ui, st);
      app.redrawRequested = true;
      return {"Close"};
    case UpdatePhase::installed:
      heading(ui, "Mirsel " + displayVersion(st.offer.version));
      updateMessage(app, st.message, st.downloadPath);
      if (!st.restartPath.empty()) return {"Restart Now", "Later"};
      return {"Close"};
    case UpdatePhase::failed:
      heading(ui, "The update did not work");
      updateMessage(app, st.message, st.downloadPath);
      return {"Download Page", "Close"};
  }
  return {"Close"};
}

// Draws the footer row and answers the clicked button ("" when none).
std::string updateFooter(UiContext& ui, const std::vector<std::string>& buttons) {
  std::vector<double> widths = {-1};
  for (const std::string& b : buttons) widths.push_back(updateButtonWidth(ui, b));
  std::string joined;
  for (const std::string& b : buttons) joined += b + "|";
  // The id depends on the whole set of buttons, so Close standing alone is another widget than
  // Close beside Download Page once the phase has changed.
  pushId(ui, joined);
  beginRow(ui, rowHeight(ui), widths);
  label(ui, "");
  std::string clicked;
  for (const std::string& b : buttons) {
    const bool primary = b == "Install Update" || b == "Restart Now";
    // button stands first in the condition so that it is drawn even after an earlier one was
    // clicked; the first click wins.
    if (button(ui, b, primary ? ButtonKind::primary : ButtonKind::normal) && clicked.empty()) clicked = b;
  }
  endRow(ui);
  popId(ui);
  return clicked;
}

}  // namespace

// Kilobytes are rounded to the nearest: 1535 gives 1 KB, 1536 gives (1536 + 512) / 1024 = 2 KB.
// Zero and negative sizes also give 1 KB.
std::string formatBytes(int64_t n) {
  if (n >= 1048576) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f MB", double(n) / 1048576.0);
    return text;
  }
  if (n < 1536) return "1 KB";
  return std::to_string((n + 512) / 1024) + " KB";
}

void openDownloadPage(AppContext& app) {
  try {
    openInBrowser(serviceBaseAddress() + "/download");
  } catch (const std::exception& e) {
    setStatus(app, std::string("Could not open the browser: ") + e.what());
  }
}

void installMajor(AppContext& app) {
  UpdateState& st = updateStateOf(app);
  // The file moves with its offer, because the download address is made from the offer's base and
  // the file's name. startDownload works from offer and file, and only while the phase is still
  // available.
  st.offer = std::move(st.major);
  st.file = std::move(st.majorFile);
  st.hasFile = st.majorHasFile;
  st.major = {};
  st.majorFile = {};
  st.majorHasFile = false;
  if (st.hasFile) startDownload(app);
}

std::string updateDialog(AppContext& app) {
  UpdatesState& u = updatesOf(app);
  UpdateState& st = u.state;
  if (app.ui && u.window->open) {
    UiContext& ui = *app.ui;
    const double sc = ui.scale;
    // Taken before anything is drawn: a click in majorSection can clear st.major and change the
    // phase in the middle of the frame, and the height and layout should not depend on that.
    const bool withMajor = st.phase == UpdatePhase::available && !st.major.version.empty();
    ui.contextLabel = "update";
    const std::shared_ptr<DialogState> window = u.window;
    if (beginDialog(ui, "update", "Check for Updates", window, 560 * sc, (withMajor ? 350 : 250) * sc,
                    kStandardDialog)) {
      const std::vector<std::string> buttons = updateBody(app, st);
      if (withMajor) majorSection(app, st);
      dialogFooter(ui, 0);
      const std::string clicked = updateFooter(ui, buttons);
      if (clicked == "Close" || clicked == "Later") {
        // Only the window closes: a running download goes on, and handleDownloadResult opens the
        // window again after it has tried to install the file.
        window->open = false;
      } else if (clicked == "Install Update") {
        startDownload(app);
      } else if (clicked == "Skip This Version") {
        // Silent checks compare their offer with this and stay quiet when it is the same; a check
        // the user starts still shows the version.
        app.settings.skippedVersion = st.offer.version;
        saveSettings(app);
        window->open = false;
      } else if (clicked == "What's New") {
        // The notes address is not under the signature: only a web page is opened.
        if (st.offer.notesUrl.starts_with("https://")) {
          try {
            openInBrowser(st.offer.notesUrl);
          } catch (const std::exception&) {
          }
        }
      } else if (clicked == "Download Page") {
        openDownloadPage(app);
      } else if (clicked == "Restart Now") {
        window->open = false;
        st.restartRequested = true;
        endDialog(ui);
        return "restart";
      }
      endDialog(ui);
    }
  }
  // Outside the window's block, so that a quit request is answered even when the window is closed.
  // It is cleared first, so that it is answered once.
  if (st.quitRequested) {
    st.quitRequested = false;
    return "quit";
  }
  return {};
}

}  // namespace mirsel
