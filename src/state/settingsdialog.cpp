/*
 * Draws the import and export window anew on each call, from a transfer state that outlives the
 * frame. A path handed over, at opening or as a pending file, goes through chooseImportFile, which
 * reads the file and sets the ticks; the pages then only show and edit that state, and the footer
 * starts the import or asks for a place to export to. Opening the window recounts the items, since
 * the export page shows stored count texts. Page 1 is Import and page 0 is Export.
 */
#include "state/settingsdialog.h"

#include <time.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/fileio.h"
#include "state/appcontext.h"
#include "state/settingsseams.h"
#include "state/settingstransfer.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/tabs.h"
#include "ui/widgets.h"

namespace mirsel {

namespace fs = std::filesystem;

namespace {

// Created on first need, so callers get a window whether or not the dialog was ever shown. The
// context holds it in a shared pointer, which beginDialog is given as well.
DialogState& dialogWindow(AppContext& app) {
  if (!app.settingsTransferWindow) app.settingsTransferWindow = std::make_shared<DialogState>();
  return *app.settingsTransferWindow;
}

// Shows the window and has the toolkit place it anew.
void showWindow(AppContext& app) {
  DialogState& w = dialogWindow(app);
  w.open = true;
  w.placed = false;
  recountExportItems(app);
  // Marks the opening as handled, so settingsTransferDialog does not count the items a second
  // time.
  settingsTransfer().wasOpen = true;
}

// Despite the name, this asks whether the file comes from the same kind of platform as this one: a
// file marked "mobile" passes on a phone and fails on a computer.
bool desktopFile(const SettingsFile& file) {
  return platformKind(osName()) == file.screen;
}

// The count after an Import box, from the file's own list of contents.
std::string importCountText(SettingsSectionKind kind, const SectionInfo& info) {
  // Gives for example " (1 machine)" or " (3 files, 2 KB)", with the leading space included so it
  // can be joined to the title. Kinds without a count give an empty text.
  switch (kind) {
    case ssMachines: return " (" + countText(info.items, "machine", "machines") + ")";
    case ssPosts: return " (" + countText(info.items, "post processor", "post processors") + ")";
    case ssTools: return " (" + countText(info.items, "tool", "tools") + ")";
    case ssMaterials: return " (" + countText(info.items, "material", "materials") + ")";
    case ssClipart:
      return " (" + countText(info.items, "file", "files") + (info.bytes > 0 ? ", " + sizeText(info.bytes) : "") +
             ")";
    default: return {};
  }
}

// The row shows importPath, which chooseImportFile sets; the button only opens the file chooser
// and returns no path here.
void importChooserRow(AppContext& app, UiContext& ui, SettingsTransferState& st) {
  beginRow(ui, rowHeight(ui), {140 * ui.scale, -1});
  if (button(ui, "Choose file...", ButtonKind::normal, Icon::open))
    settingsSeams().chooseFile(app, FilePurpose::importSettings, {kSettingsExtension}, "", "Import Settings");
  if (st.importPath.empty())
    label(ui, "No file chosen", 0, 0, TextTone::muted);
  else
    label(ui, lastPathPart(st.importPath));
  endRow(ui);
}

void importBoxes(UiContext& ui, SettingsTransferState& st) {
  const SettingsFile& file = st.importFile;
  for (const SectionInfo& info : file.sectionList) {
    SettingsSectionKind kind;
    // The name check has to come first, as it is what fills in the kind. A section that is listed
    // but has no content in the file gets no box.
    if (!sectionFromName(info.id, kind) || !file.sections.count(kind)) continue;
    checkbox(ui, sectionTitle(kind) + importCountText(kind, info), st.importInclude[kind]);
    if (kind == ssLayout && !desktopFile(file)) {
      indent(ui, 23 * ui.scale);
      paragraph(ui,
                std::string("Made on a ") + (file.screen == "mobile" ? "phone or tablet" : "computer") +
                    ": its layout may not suit this screen.",
                TextTone::muted);
      unindent(ui, 23 * ui.scale);
    }
  }
  if (!file.skipped.empty()) paragraph(ui, leftOutText(file.skipped), TextTone::muted);
}

void importModes(UiContext& ui, SettingsTransferState& st) {
  addSpace(ui, 4 * ui.scale);
  heading(ui, "Items on both devices");
  // The radio buttons share one number while the state keeps a bool, so it is converted before and
  // after them.
  int32_t mode = st.replaceMode ? 1 : 0;
  radioButton(ui, "Add and update: keep the newer of each", mode, 0);
  radioButton(ui, "Replace: make this device match the file", mode, 1);
  st.replaceMode = mode == 1;
  paragraph(ui,
            st.replaceMode ? "Machines, tools, materials and post processors that are not in the file are removed "
                             "here. Clipart is only ever added."
                           : "New items are added, and an item on both devices keeps whichever copy changed last. "
                             "Nothing here is removed.",
            TextTone::muted);
}

// Shows one of three states below the chooser: an error, a loaded file, or a hint. The error is
// tested first, so a failed read never shows the boxes of a file read earlier.
void importPage(AppContext& app, UiContext& ui, SettingsTransferState& st) {
  importChooserRow(app, ui, st);
  if (!st.importError.empty()) {
    noticeText(ui, st.importError, Icon::warning, {});
  } else if (st.importLoaded) {
    paragraph(ui, madeWithText(st.importFile), TextTone::muted);
    addSpace(ui, 4 * ui.scale);
    heading(ui, "Include");
    importBoxes(ui, st);
    importModes(ui, st);
  } else {
    paragraph(ui, "Choose a settings file exported from Mirsel on another device (.mirselsettings).",
              TextTone::muted);
  }
}

void exportPage(UiContext& ui, SettingsTransferState& st) {
  paragraph(ui,
            "Save your settings in one file, then open it with Import on your other computers, phones and tablets "
            "to set them up the same way.");
  addSpace(ui, 4 * ui.scale);
  heading(ui, "Include");
  for (int k = 0; k < 8; ++k)
    checkbox(ui, sectionTitle(k) + st.exportCounts[size_t(k)], st.exportInclude[size_t(k)]);
  addSpace(ui, 4 * ui.scale);
  paragraph(ui, "Recent files, autosaves and logs are never included.", TextTone::muted);
}

void resultMessage(AppContext& app, UiContext& ui, SettingsTransferState& st) {
  if (st.message.empty()) return;
  addSpace(ui, 6 * ui.scale);
  // The height is taken before the notice, so the range revealed below covers both the message and
  // the undo button.
  double top = layoutCursorY(ui);
  noticeText(ui, st.message, st.messageIcon, {});
  // Undo is offered only on the Import page and only when a backup path is recorded.
  if (st.page == 1 && !st.backupPath.empty()) {
    beginRow(ui, rowHeight(ui), {140 * ui.scale, -1});
    if (button(ui, "Undo import", ButtonKind::normal, Icon::undo)) undoImport(app);
    label(ui, "");
    endRow(ui);
  }
  // Scrolls for a few frames and then stops, so that the user can scroll away again.
  if (st.revealFrames > 0) {
    revealInDialog(ui, top, layoutCursorY(ui));
    --st.revealFrames;
  }
}

// A tick alone is not enough, since the file may lack that section: at least one kind must be both
// ticked and present.
bool importReady(const SettingsTransferState& st) {
  if (!st.importLoaded) return false;
  for (int k = 0; k < 8; ++k)
    if (st.importInclude[size_t(k)] && st.importFile.sections.count(SettingsSectionKind(k))) return true;
  return false;
}

void footer(AppContext& app, UiContext& ui, SettingsTransferState& st) {
  dialogFooter(ui, 0);
  // The width is measured for the longer label, "Export...", and used on both pages, so the button
  // does not change size with the page.
  double cell = std::max(110 * ui.scale, textWidth(ui, "Export...", 0, 0) + 40 * ui.scale);
  beginRow(ui, rowHeight(ui), {-1, cell, 90 * ui.scale});
  label(ui, "");
  if (st.page == 1) {
    // The last argument disables the button, hence the negation; importChosen is reached only with
    // something to import.
    if (button(ui, "Import", ButtonKind::primary, Icon::importFile, 0, !importReady(st))) importChosen(app);
  } else {
    bool any = false;
    for (bool b : st.exportInclude) any = any || b;
    if (button(ui, "Export...", ButtonKind::primary, Icon::exportFile, 0, !any))
      settingsSeams().chooseFile(app, FilePurpose::exportSettings, {kSettingsExtension}, defaultExportName(), "Export Settings");
  }
  // Only lowers the flag. The rest of this frame is still drawn, and the next call sees the closed
  // window and resets wasOpen.
  if (button(ui, "Close")) dialogWindow(app).open = false;
  endRow(ui);
}

}  // namespace

// Without a path the window opens on the page last used, and only the old message is cleared; with
// one, chooseImportFile switches to Import and clears the message itself.
void openSettingsTransfer(AppContext& app, const std::string& path) {
  showWindow(app);
  if (!path.empty())
    chooseImportFile(path);
  else
    settingsTransfer().message.clear();
}

// Everything about the previous file is reset before reading, so a failed read leaves importLoaded
// false and the Import button disabled, even though importFile may still hold the earlier content.
void chooseImportFile(const std::string& path) {
  SettingsTransferState& st = settingsTransfer();
  st.page = 1;
  st.importPath = path;
  st.importLoaded = false;
  st.importError.clear();
  st.message.clear();
  try {
    st.importFile = readSettingsFile(path);
  } catch (const std::bad_alloc&) {
    st.importError = "There is not enough memory to read this settings file.";
    return;
  } catch (const std::exception& e) {
    st.importError = e.what();
    return;
  }
  st.importLoaded = true;
  // Ticks exactly the sections the file contains, dropping choices made for an earlier file.
  for (int k = 0; k < 8; ++k) st.importInclude[size_t(k)] = st.importFile.sections.count(SettingsSectionKind(k)) > 0;
  // A layout from another kind of device starts unticked, but its box stays available.
  if (!desktopFile(st.importFile)) st.importInclude[ssLayout] = false;
}

// Resets all texts first, so kinds that have no count stay empty.
void recountExportItems(AppContext& app) {
  SettingsTransferState& st = settingsTransfer();
  st.exportCounts = {};
  st.exportCounts[ssMachines] = " (" + countText(int64_t(app.machines.size()), "machine", "machines") + ")";
  // Singular and plural are the same on purpose, as the words fit any number: " (2 of your own)".
  st.exportCounts[ssPosts] = " (" + countText(int64_t(userPostFiles(app).size()), "of your own", "of your own") + ")";
  st.exportCounts[ssTools] = " (" + countText(int64_t(app.tools.size()), "tool", "tools") + ")";
  st.exportCounts[ssMaterials] = " (" + countText(int64_t(app.materials.size()), "material", "materials") + ")";
  std::vector<std::string> clips = userClipartFiles(app);
  fs::path folder = settingsSeams().clipartFolder(app);
  int64_t total = 0;
  for (const std::string& rel : clips) {
    std::error_code ec;
    uintmax_t size = fs::file_size(folder / rel, ec);
    // On an error file_size returns the largest unsigned value, which would count as -1 here, so
    // such a file adds nothing to the size though it is still in the count.
    if (!ec) total += int64_t(size);
  }
  st.exportCounts[ssClipart] = " (" + countText(int64_t(clips.size()), "file", "files") +
                               (total > 0 ? ", " + sizeText(total) : std::string()) + ")";
}

// Called each frame. State changes come first and drawing last, so a pending file is read even
// when there is no UI to draw with.
void settingsTransferDialog(AppContext& app) {
  SettingsTransferState& st = settingsTransfer();
  if (!app.pendingSettingsFile.empty()) {
    std::string path = std::move(app.pendingSettingsFile);
    // A moved-from string has no guaranteed content, so it is cleared to make sure the file is
    // opened only once.
    app.pendingSettingsFile.clear();
    showWindow(app);
    chooseImportFile(path);
  }
  DialogState& window = dialogWindow(app);
  if (!window.open) {
    st.wasOpen = false;
    return;
  }
  // Catches a window that was opened by setting its flag and not through showWindow; its counts
  // would otherwise be old.
  if (!st.wasOpen) {
    recountExportItems(app);
    st.wasOpen = true;
  }
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // Leaves before the help context is changed, so there is nothing to restore on this path.
  if (!beginDialog(ui, "settingsxfer", "Import and Export Settings", app.settingsTransferWindow, 600 * s, 620 * s,
                   kStandardDialog))
    return;
  std::string outerContext = std::move(ui.contextLabel);
  ui.contextLabel = "settings-file";  // the help topic while the dialog is drawn
  // The tab bar works on a 32-bit number and the state keeps a byte, so the page goes through a
  // local and back.
  int32_t page = st.page;
  // Switching pages drops the message, as it belongs to the page that was left.
  if (tabBar(ui, "settingsxferpages", page, {"Export", "Import"}, 0, {Icon::exportFile, Icon::importFile})) st.message.clear();
  st.page = uint8_t(page == 1 ? 1 : 0);
  addSpace(ui, 4 * s);
  if (st.page == 1)
    importPage(app, ui, st);
  else
    exportPage(ui, st);
  resultMessage(app, ui, st);
  footer(app, ui, st);
  endDialog(ui);
  // Every path after beginDialog succeeds reaches this line; without it, later drawing would keep
  // this dialog's help topic.
  ui.contextLabel = std::move(outerContext);
}

// An unnamed device leaves just the system label in brackets after "on".
std::string madeWithText(const SettingsFileHeader& file) {
  return "Made with Mirsel " + file.appVersion + " on " + (file.deviceName.empty() ? "" : file.deviceName + " ") +
         "(" + systemLabel(file.system) + "), " + dateText(file.createdAt) + ".";
}

std::string leftOutText(const std::vector<SectionInfo>& skipped) {
  if (skipped.empty()) return {};
  std::string names;
  for (const SectionInfo& info : skipped) {
    if (!names.empty()) names += ", ";
    // A section without a title is named by its id, so that it is not left out of the sentence.
    names += info.title.empty() ? info.id : info.title;
  }
  return "Left out, this version of Mirsel cannot read them: " + names + ". Update Mirsel to import them.";
}

// Only exactly 1 takes the singular: "0 tools", "1 tool", "2 tools".
std::string countText(int64_t count, const std::string& singular, const std::string& plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// Kilobytes are cut and not rounded, while megabytes keep one decimal: 1535 bytes give "1 KB",
// 1048575 give "1023 KB" and 1572864 give "1.5 MB".
std::string sizeText(int64_t bytes) {
  if (bytes >= 1048576) {
    char buf[64];
    // to_chars writes a point whatever the locale, but no closing zero, so the string is built
    // from the range up to r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, double(bytes) / 1048576.0, std::chars_format::fixed, 1);
    return std::string(buf, r.ptr) + " MB";
  }
  if (bytes >= 1024) return std::to_string(bytes / 1024) + " KB";
  return std::to_string(bytes) + " bytes";
}

std::string dateText(double seconds) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  tm parts{};
  // A time that cannot be split into local parts gets a fixed phrase, which still reads well at
  // the end of madeWithText.
  if (!localParts(seconds, parts)) return "an unknown date";
  char buf[64];
  // tm counts months from 0, which fits the name table directly, and years from 1900, which must
  // be added back.
  std::snprintf(buf, sizeof buf, "%d %s %04d, %02d:%02d", parts.tm_mday, months[parts.tm_mon], parts.tm_year + 1900,
                parts.tm_hour, parts.tm_min);
  return buf;
}

}  // namespace mirsel
