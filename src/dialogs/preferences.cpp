/*
 * Draws the Preferences window anew each frame, with widgets that read a value from app.settings
 * and write it back when the user changes it, so there is no draft copy and no apply step.
 * preferencesWindow chooses a page list or a page combo by the width, then prefsPageArea scrolls
 * the page that prefsPage picks by number. Settings with effects elsewhere, such as units, theme
 * and graphics, go through a function instead of a plain assignment. Between frames the window
 * itself keeps just its page number and dialog state.
 */
#include "dialogs/preferences.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dialogs/dialogshooks.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/preferences_internal.h"
#include "gpu/gpu.h"
#include "machine/keepawake.h"
#include "machine/profiles.h"
#include "platform/graphics.h"
#include "state/appcontext.h"
#include "state/desktopfiles.h"
#include "state/machines.h"
#include "state/settings.h"
#include "state/settingsdialog.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Indexed by page number, in the same order as preferencesPageTitle and the cases of prefsPage. A
// page added or moved has to change in all three, or the list shows the wrong icon or opens the
// wrong page.
constexpr Icon kPrefsPageIcons[kPreferencesPages] = {Icon::settings, Icon::eye,     Icon::view3D, Icon::gcode, Icon::simulate,
                                                     Icon::machine,  Icon::print,   Icon::clock,  Icon::price};

// Labels of the settings rows, at scale 1.
constexpr double kPrefsLabel = 140;

// The position in this list is the page number, which lets the narrow window's combo write
// straight into PreferencesState::page.
std::vector<std::string> prefsPageNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kPreferencesPages; ++i) names.push_back(preferencesPageTitle(i));
  return names;
}

// A combo over an int setting shown clamped into its items.
bool prefsComboInt(UiContext& ui, const std::string& label, int32_t& value, const std::vector<std::string>& items) {
  // Only the shown index is clamped; the setting itself changes when the user picks an item. A
  // stored 7 with three items shows the last one and stays 7 until then. The list must not be
  // empty, since the upper bound would fall below 0.
  int32_t shown = std::clamp(value, 0, int32_t(items.size()) - 1);
  if (!comboRow(ui, label, shown, items, kPrefsLabel * ui.scale)) return false;
  value = shown;
  return true;
}

// Expects exactly two items, the one for false first and the one for true second.
bool prefsComboBool(UiContext& ui, const std::string& label, bool& value, const std::vector<std::string>& items) {
  int32_t shown = value ? 1 : 0;
  if (!comboRow(ui, label, shown, items, kPrefsLabel * ui.scale)) return false;
  value = shown == 1;
  return true;
}

// A whole-number setting edited in a number row; a typed fraction is rounded.
bool prefsWholeRow(UiContext& ui, const std::string& label, int32_t& value, double min, double max,
                   const std::string& unit, double labelWidth) {
  // The number row edits a double, so the integer goes through a temporary and is written back
  // only on a change. Rounding comes before the clamp and the cast: a typed 2.6 becomes 3, where
  // the cast alone would give 2. labelWidth is given at scale 1.
  double v = value;
  if (!numberRow(ui, label, v, min, max, 1, 0, unit, labelWidth * ui.scale)) return false;
  value = int32_t(std::clamp(std::round(v), min, max));
  return true;
}

void prefsGap(UiContext& ui) { addSpace(ui, 6 * ui.scale); }

void prefsGeneralPage(AppContext& app) {
  UiContext& ui = *app.ui;
  Settings& st = app.settings;
  heading(ui, "Units");
  int32_t units = st.inches ? 1 : 0;
  // The choice is handed to setUnits and not written to st.inches here, because the open job
  // follows the same setting.
  if (comboRow(ui, "Distance", units, {"mm", "inches"}, kPrefsLabel * ui.scale)) setUnits(app, units);
  // The items are in the order of the FeedUnits values, since the index is cast directly to the
  // enum. The clamp keeps a stored value outside 0 to 3 from indexing past the list.
  int32_t speed = std::clamp(int32_t(st.speedUnits), 0, 3);
  if (comboRow(ui, "Speed", speed, {"mm/min", "mm/sec", "inch/min", "inch/sec"}, kPrefsLabel * ui.scale))
    st.speedUnits = static_cast<FeedUnits>(speed);
  paragraph(ui,
            "Every length and speed in Mirsel is shown and typed in these units, and new jobs start in them. Units "
            "in Job Setup is the same setting as Distance.",
            TextTone::muted);
  prefsGap(ui);
  heading(ui, "Files");
  numberRow(ui, "Autosave every", st.autosaveMinutes, 0, 120, 1, 0, "min (0 = off)", kPrefsLabel * ui.scale);
  // Takes effect outside the window, so it is applied and saved on the click instead of waiting
  // for Close.
  if (checkbox(ui, "Show file previews in the file manager", st.filePreviews)) {
    applyFilePreviews(app, true);
    saveSettings(app);
  }
  prefsGap(ui);
  heading(ui, "Updates");
  checkbox(ui, "Check for updates when Mirsel starts", st.checkUpdates);
  // Disabled while the update check above is off, but its value is kept and comes back with it.
  // Being drawn second, it reacts in the same frame as the click on the first box.
  checkbox(ui, "Tell me about new major versions", st.majorUpdates, !st.checkUpdates);
  prefsGap(ui);
  heading(ui, "Crash reports");
  checkbox(ui, "Offer to send a report after Mirsel closes unexpectedly", st.crashReports);
  prefsGap(ui);
  heading(ui, "Other devices");
  paragraph(ui,
            "Set up another computer, phone or tablet the same way: your settings, machines, post processors and "
            "tools in one file.",
            TextTone::muted);
  if (button(ui, "Import and Export Settings...", ButtonKind::normal, Icon::exportFile)) {
    // Closes this window and writes the settings before the transfer window opens, so edits made
    // here are already in the file by then. preferencesOf guarantees that dialog is not null.
    preferencesOf(app).dialog->open = false;
    saveSettings(app);
    openSettingsTransfer(app, "");
  }
}

// The seven steps of the App scale combo as percentages, the step 1.0 marked as the default.
std::vector<std::string> prefsScaleItems() {
  std::vector<std::string> items;
  for (int i = 0; i < 7; ++i) {
    const double step = uiScaleStep(i);
    // Rounded because a step times 100 may land just under the whole number: 1.15 * 100 gives
    // 114.99..., which a plain cast would turn into 114%.
    std::string text = std::to_string(int(std::lround(step * 100))) + "%";
    if (step == 1.0) text += " (default)";
    items.push_back(text);
  }
  return items;
}

void prefsScaleRow(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  Settings& st = app.settings;
  const std::string reset = "Default";
  // The last column is measured from the button's own text plus a margin, so it fits at any scale;
  // the combo takes what remains.
  beginRow(ui, rowHeight(ui), {kPrefsLabel * s, -1, textWidth(ui, reset, 0, 0) + 24 * s});
  label(ui, "App scale");
  // A stored scale between two steps shows the nearest one and is not altered until the user
  // picks. Both ways of changing it ask for a redraw, because this frame was laid out with the old
  // scale.
  int32_t index = nearestUiScale(st.uiScale);
  if (combo(ui, "App scale", index, prefsScaleItems())) {
    st.uiScale = uiScaleStep(index);
    app.redrawRequested = true;
  }
  // Disabled once the scale is exactly 1.0, when there is nothing to reset.
  if (button(ui, reset, ButtonKind::normal, Icon::none, 0, st.uiScale == 1.0)) {
    st.uiScale = 1.0;
    app.redrawRequested = true;
  }
  endRow(ui);
}

void prefsGraphicsRows(AppContext& app) {
  UiContext& ui = *app.ui;
  const std::vector<GpuBackendKind> backends = supportedBackends();
  // With a single backend there is no choice to offer. The return also protects backends[0] below
  // from an empty list.
  if (backends.size() < 2) return;
  prefsGap(ui);
  heading(ui, "Graphics");
  // Item 0 is the automatic choice and names the first supported backend, so the backend at
  // position k in the list is item k + 1.
  std::vector<std::string> items = {"Automatic (" + std::string(gpuBackendName(backends[0])) + ")"};
  for (GpuBackendKind b : backends) items.emplace_back(gpuBackendName(b));
  // Stays at 0 when the stored word is empty, unknown or names a backend this computer does not
  // support, and the setting is not rewritten for that. The second backend shows as item 2, and
  // picking item 2 stores the name of backends[1].
  int32_t shown = 0;
  if (const auto named = parseBackendName(app.settings.graphics))
    if (auto it = std::find(backends.begin(), backends.end(), *named); it != backends.end())
      shown = 1 + int32_t(it - backends.begin());
  if (comboRow(ui, "Draw with", shown, items, kPrefsLabel * ui.scale))
    setGraphicsPreferenceOf(app, shown == 0 ? "" : std::string(backendSettingName(backends[size_t(shown - 1)])));
  // Reports the backend in use now, which can differ from the combo above until the next start.
  // The device name is added only when the driver gives one.
  std::string now = "Now drawing with " + std::string(gpuBackendName(gpuBackend));
  if (const std::string device = gpuInfo().renderer; !device.empty()) now += " on " + device;
  paragraph(ui, now + ". A change is used when Mirsel starts again. If what is chosen cannot start, Mirsel uses another.",
            TextTone::muted);
}

void prefsAppearancePage(AppContext& app) {
  UiContext& ui = *app.ui;
  Settings& st = app.settings;
  heading(ui, "Windows");
  // A copy, so that the new mode reaches the settings through setThemeMode and not by a direct
  // write that would skip its other work.
  int32_t mode = st.themeMode;
  if (prefsComboInt(ui, "Theme", mode, {"Light", "Dark", "Follow the system"})) setThemeMode(app, mode);
  prefsScaleRow(app);
  checkbox(ui, "Open big windows as windows of their own", st.ownWindows);
  prefsGap(ui);
  heading(ui, "Hints");
  checkbox(ui, "Show help when the pointer rests on an option", st.hoverHelp);
  checkbox(ui, "Show node editing hints in the view", st.nodeHints);
  prefsGraphicsRows(app);
}

void prefsDrawingPage(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  Settings& st = app.settings;
  heading(ui, "Drawing");
  lengthField(app, "Grid spacing", st.gridSpacing, 0.01, 1000, 2, kPrefsLabel * s, 0, 0);
  prefsWholeRow(ui, "Recent fonts shown", st.recentFontCount, 0, 20, "on top of the font list", kPrefsLabel);
  checkbox(ui, "Switch tab to the picked object", st.switchTabOnPick);
  // Sets the explanation in under the checkbox's text. The unindent after it must use the same
  // amount, or the rest of the page would stay shifted.
  indent(ui, 23 * s);
  paragraph(ui,
            "Clicking a component shows the Modeling tab, clicking a vector the Drawing tab (not while a Modeling "
            "form that takes vectors is open).",
            TextTone::muted);
  unindent(ui, 23 * s);
  prefsGap(ui);
  heading(ui, "3D view");
  if (prefsComboBool(ui, "3D orbit", st.viewCube, {"Drag with the mouse", "View cube, turns freely"}))
    app.redrawRequested = true;
  checkbox(ui, "Smooth the edges in the 3D view (anti-aliasing)", st.antialias3D);
  prefsGap(ui);
  heading(ui, "Toolpath lines");
  paragraph(ui, "Which views draw the toolpath lines. The View menu has the same switches.", TextTone::muted);
  checkbox(ui, "In the 2D view", st.showToolpaths2D);
  checkbox(ui, "In the 3D view and the preview", st.showToolpaths3D);
  checkbox(ui, "In the Machine view", st.showToolpathsMachine);
  checkbox(ui, "Show the direction of travel under the pointer", st.showToolpathArrows);
}

void prefsToolpathsPage(AppContext& app) {
  UiContext& ui = *app.ui;
  Settings& st = app.settings;
  // A reference into the settings, so the checkboxes below edit the stored options directly.
  PathOpt& po = st.pathOpt;
  heading(ui, "Calculating");
  checkbox(ui, "Open the Preview after calculating a toolpath", st.previewAfterCalc);
  prefsGap(ui);
  heading(ui, "Toolpath moves");
  paragraph(ui,
            "Ways to cut down the moves between cuts and the lines of G-code, without changing what is cut. "
            "Changing them calculates the project's toolpaths again.",
            TextTone::muted);
  checkbox(ui, "Stay down between cuts that meet", po.stayDown);
  checkbox(ui, "Lift only as high as needed", po.lowLifts);
  checkbox(ui, "Cut each pocket area to full depth before the next", po.areaFirst);
  checkbox(ui, "Finish each part before moving to the next", po.partsFirst);
  checkbox(ui, "Rapid down to just above the material", po.rapidDown);
  // The clearance only matters to the moves that use it.
  const LengthFieldLook look = lengthFieldLook(0, 50, 2, 0, st.inches);
  double gap = po.gap * look.factor;
  // Greyed out when neither low lifts nor rapid down is on. The gap is written back only on a
  // change, so merely showing the page never adds rounding from the conversion.
  if (numberRow(ui, "Clearance above the material", gap, look.min, look.max, look.step, look.decimals, look.unit,
                200 * ui.scale, st.inches, !po.lowLifts && !po.rapidDown))
    po.gap = gap / look.factor;
  checkbox(ui, "Merge straight runs into one move", po.mergeLines);
  checkbox(ui, "Write curves as arcs (G2/G3)", po.fitArcs);
}

void prefsPreviewPage(AppContext& app) {
  UiContext& ui = *app.ui;
  Settings& st = app.settings;
  heading(ui, "Simulation");
  speedField(app, "Rapid rate", st.rapidRate, 100, 100000, kPrefsLabel * ui.scale, 0);
  // The combo shows the nearest step to the stored resolution. Picking one stores the exact step
  // and also records that the user chose it, which showing the page does not do.
  int32_t res = nearestSimResolution(st.simResolution);
  if (comboRow(ui, "Stock resolution", res, simResolutionLabels(), kPrefsLabel * ui.scale)) {
    st.simResolution = simResolutionStep(res);
    st.simResolutionChosen = true;
  }
  paragraph(ui,
            "The rapid rate is used for the machining time estimates. Higher stock resolution gives a sharper "
            "preview but uses more GPU memory.",
            TextTone::muted);
  checkbox(ui, "Show the tool at the cut in the preview, as in the Machine view", st.showToolInPreview);
  checkbox(ui, "Show the cutters turning while they cut", st.spinTools);
}

void prefsMachinePage(AppContext& app) {
  UiContext& ui = *app.ui;
  Settings& st = app.settings;
  heading(ui, "Running jobs");
  prefsComboInt(ui, "While a job runs", st.jobAwake,
                {"Sleep as usual", "Keep the computer awake", "Keep the computer and its screen awake"});
  // Drawn after the combo, so the text matches a mode picked in this frame. The clamp is repeated
  // because the combo leaves an out-of-range stored value as it is.
  paragraph(ui, keepAwakeStatusText(std::clamp(st.jobAwake, 0, 2)), TextTone::muted);
  // The new size is applied to the log as soon as it changes, including 0, which turns it off.
  if (numberRow(ui, "Console log file", st.consoleLogMB, 0, 1000, 5, 0, "MB (0 = off)",
                kPrefsLabel * ui.scale))
    applyConsoleLog(app);
  prefsGap(ui);
  heading(ui, "Demo machines");
  paragraph(ui,
            "Demo CNC and Demo Laser are controllers in software to try the machine control without hardware. "
            "Delete them in Machine Setup when you no longer want them, or put them back here.",
            TextTone::muted);
  // The button is disabled while the demo machines are present. The && means machines are added
  // only on a press, and the list is saved only if at least one was really added.
  if (button(ui, "Add the demo machines", ButtonKind::normal, Icon::none, 0, hasDemoMachines(app.machines)) &&
      addDemoMachines(app.machines) > 0) {
    recordMachineItems(app.machines);
    // The machine list has a file of its own, which the saveSettings call on Close does not cover,
    // so it is written here.
    saveMachines(machinesFile(app), app.machines);
    setStatus(app, "Demo CNC and Demo Laser are in the machine list");
  }
}

// Maps the page number to its function. The quotes page is the default case; preferencesWindow
// clamps the number first, so in practice that means page 8.
void prefsPage(AppContext& app, int page) {
  switch (page) {
    case 0: prefsGeneralPage(app); break;
    case 1: prefsAppearancePage(app); break;
    case 2: prefsDrawingPage(app); break;
    case 3: prefsToolpathsPage(app); break;
    case 4: prefsPreviewPage(app); break;
    case 5: prefsMachinePage(app); break;
    case 6: prefsSheetsPage(app); break;
    case 7: prefsRatesPage(app); break;
    default: prefsQuotesPage(app); break;
  }
}

// The page list at the left of a wide window.
void prefsPageList(UiContext& ui, PreferencesState& st, const Rect& area) {
  const double s = ui.scale;
  beginScroll(ui, "prefspages", area, {0, 0, 0, 0}, false);
  indent(ui, 4 * s);
  addSpace(ui, 4 * s);
  for (int i = 0; i < kPreferencesPages; ++i) {
    // The rows share one widget id, and the index keeps them apart.
    pushIdIndex(ui, i);
    // The list is drawn before the page area, so a click shows the chosen page in the same frame.
    if (listItem(ui, "prefspage", preferencesPageTitle(i), st.page == i, kPrefsPageIcons[i], 0, ui.theme.text, 0).clicked)
      st.page = i;
    popId(ui);
  }
  unindent(ui, 4 * s);
  endScroll(ui, "prefspages");
}

void prefsPageArea(AppContext& app, PreferencesState& st, const Rect& area) {
  UiContext& ui = *app.ui;
  // Gives each page its own scroll area, for example "prefs3", so one page's scroll state is not
  // shared with another. The same string has to go to beginScroll and endScroll.
  const std::string id = "prefs" + std::to_string(st.page);
  beginScroll(ui, id, area, {0, 0, 0, 0}, false);
  const Rect inner = layoutRect(ui);
  pushLayoutRect(ui, {inner.x, inner.y, std::max(0.0, inner.w - 12 * ui.scale), inner.h});
  prefsPage(app, st.page);
  // The page is laid out in a narrower box of its own. Its bottom is passed on to the scroll
  // area's layout, which would otherwise not know how tall the content is.
  const LayoutBox page = popLayout(ui);
  extendLayout(ui, page.contentBottom);
  endScroll(ui, id);
}

}  // namespace

// Fills in both the record and its dialog, so callers can use st.dialog without a null check, even
// before the window has been opened.
PreferencesState& preferencesOf(AppContext& app) {
  DialogsState& dialogs = dialogsOf(app);
  if (!dialogs.preferences) dialogs.preferences = std::make_shared<PreferencesState>();
  if (!dialogs.preferences->dialog) dialogs.preferences->dialog = std::make_shared<DialogState>();
  return *dialogs.preferences;
}

void openPreferences(AppContext& app, bool companyPage, int page) {
  PreferencesState& st = preferencesOf(app);
  st.dialog->open = true;
  st.dialog->placed = false;
  // The company flag wins over the page number. A number outside 0 to 8, such as -1, leaves the
  // page as it was, which reopens the one shown last.
  if (companyPage)
    st.page = kCompanyPage;
  else if (page >= 0 && page < kPreferencesPages)
    st.page = page;
  dialogsHooks().raiseOwnWindowOf(app, st.dialog.get());
}

std::string keepAwakeStatusText(int jobAwake) {
  const std::string start = "From Start until the job ends or is stopped, held too: ";
  // Modes of 0 and below return here, before the keep-awake method is asked for. Further down, 1
  // covers the computer only, and anything higher counts as the computer and its screen.
  if (jobAwake <= 0)
    return start +
           "the computer sleeps and its screen turns off as your power settings say. A computer that sleeps during "
           "a job stops the stream, and the machine stops mid-cut with the spindle on.";
  const std::string method = keepAwakeMethodText();
  // When the computer cannot be kept awake, the method text itself serves as the explanation. Mode
  // 2 puts "the screen is kept on, but " in front of it, and mode 1 shows it alone.
  if (!keepAwakeAvailable()) return start + (jobAwake >= 2 ? "the screen is kept on, but " : "") + method + ".";
  if (jobAwake == 1) return start + "the computer does not go to sleep: " + method + ". The screen may still turn off.";
  return start + "neither the computer nor its screen goes to sleep: " + method + ".";
}

bool textSettingRow(UiContext& ui, const std::string& label, const std::string& id, std::string& text,
                    const std::string& hint, double labelWidth) {
  beginRow(ui, rowHeight(ui), {labelWidth * ui.scale, -1});
  // Qualified because the parameter named label hides the function of that name inside this body.
  mirsel::label(ui, label, 0, 0, TextTone::normal, false, {});
  const Rect r = nextRect(ui, rowHeight(ui), 0);
  // The change is found by comparing the text before and after the field ran, so typing a
  // character and its replacement within one frame counts only if the result differs.
  const std::string before = text;
  textInput(ui, widgetId(ui, id), text, r, hint, false, false, "", false);
  noteWidget(ui, label, r);
  endRow(ui);
  return text != before;
}

void setGraphicsPreferenceOf(AppContext& app, const std::string& word) {
  // Adapts the settings to the get, set and save functions that setGraphicsPreference works with.
  // Only the key "graphics" is connected: other keys read as empty and writes to them are ignored.
  SettingsAccess access;
  access.get = [&app](const std::string& key) { return key == "graphics" ? app.settings.graphics : std::string(); };
  access.set = [&app](const std::string& key, const std::string& value) {
    if (key == "graphics") app.settings.graphics = value;
  };
  access.save = [&app] { saveSettings(app); };
  setGraphicsPreference(access, word);
}

void preferencesWindow(AppContext& app) {
  PreferencesState& st = preferencesOf(app);
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  if (!beginDialog(ui, "prefs", "Preferences", st.dialog, 780 * s, 620 * s, kStandardDialog)) return;
  const Rect content = dialogContentRect(ui);
  // Done before anything is drawn, since the page number indexes the icon table and selects the
  // page function.
  st.page = std::clamp(st.page, 0, kPreferencesPages - 1);
  // At scale 1, content 740 wide gets a list of 180, a gap of 12 and a page area of 548. Below 560
  // the list would squeeze the page too much, so a combo above it takes its place.
  if (content.w >= 560 * s) {
    const double listW = 180 * s;
    prefsPageList(ui, st, {content.x, content.y, listW, content.h});
    const double x = content.x + listW + 12 * s;
    prefsPageArea(app, st, {x, content.y, std::max(0.0, content.x + content.w - x), content.h});
  } else {
    pushLayoutRect(ui, {content.x, content.y, content.w, rowHeight(ui)});
    // Writes the page number directly, and the page area below reads it afterwards, so the switch
    // happens in this frame.
    comboRow(ui, "Page", st.page, prefsPageNames(), 80 * s);
    dropLayout(ui);
    const double top = content.y + 10 * s + rowHeight(ui);
    prefsPageArea(app, st, {content.x, top, content.w, std::max(0.0, content.y + content.h - top)});
  }
  // Claims the full content height even for a short page, so the footer does not move up when the
  // page changes.
  extendLayout(ui, content.y + content.h);
  dialogFooter(ui, 0);
  beginRow(ui, rowHeight(ui), {-1, 90 * s});
  label(ui, "");
  if (button(ui, "Close", ButtonKind::primary)) {
    st.dialog->open = false;
    saveSettings(app);
  }
  endRow(ui);
  endDialog(ui);
}

}  // namespace mirsel
