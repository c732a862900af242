/*
 * Draws the console and sends what is typed or clicked there. Each frame consoleSection lays out
 * the filters, the log, the command line and the command buttons, then measures the rows below the
 * log so that the next frame's log can leave them room. The log works on a copy of the console
 * lines held in MachineJobsState and knows each line by its absolute number, dropped lines
 * included. Typed text goes through sendMdiLine, which picks between a real-time byte and an
 * ordinary line and keeps the history that Up and Down walk.
 */
#include "machineui/consolepanel.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "machine/console.h"
#include "machine/controllertables.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "machineui/machineuistate.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/placement.h"
#include "state/settings.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/logview.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

constexpr size_t kConsoleHistoryLimit = 100;

// What the log view's callbacks read: this frame's lines, where their numbering starts, and the
// colours of the theme in force.
struct ConsoleClosure {
  std::vector<ConsoleEntry> lines;
  int32_t dropped = 0;
  Theme theme;
  // Turns an absolute number back into a position: with 50 lines dropped and 10 held, 53 finds
  // lines[3], while 49 and 60 answer null. The subtraction is done in 64 bits so that it cannot
  // overflow.
  const ConsoleEntry* at(int32_t id) const {
    const int64_t i = int64_t(id) - dropped;
    return i >= 0 && i < int64_t(lines.size()) ? &lines[size_t(i)] : nullptr;
  }
};

bool consoleIsRealtimeText(const std::string& text) {
  if (text.size() != 1) return false;
  const auto b = static_cast<unsigned char>(text[0]);
  return b == rtFeedHold || b == rtStatusQuery || b == rtCycleStart;
}

void consoleFilterRow(AppContext& app) {
  UiContext& ui = *app.ui;
  beginRow(ui, rowHeight(ui), {-1, -1, 60 * ui.scale});
  if (checkbox(ui, "Status reports", app.settings.consoleShowStatus)) saveSettings(app);
  if (checkbox(ui, "ok replies", app.settings.consoleShowOk)) saveSettings(app);
  if (button(ui, "Clear")) clearConsole(app);
  endRow(ui);
}

// Answers the log's bottom edge.
double consoleLog(AppContext& app, MachineUiState& m) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  MachineJobsState& mj = machineJobsOf(app);
  // Both callbacks hold this shared copy, so it lives as long as the view keeps either of them,
  // and later changes to the console's own lines do not reach it.
  auto closure = std::make_shared<ConsoleClosure>();
  closure->lines = mj.consoleLines;
  closure->dropped = mj.consoleDropped;
  closure->theme = ui.theme;
  const std::vector<int32_t> shown = consoleShownLines(closure->lines, closure->dropped,
                                                       app.settings.consoleShowStatus, app.settings.consoleShowOk);
  // The log takes what the side panel leaves once the rows below it have their room.
  const Rect box = layoutRect(ui);
  const Rect clip = currentClip(*ui.canvas);
  const double top = layoutCursorY(ui);
  const double bottom = std::min(box.y + box.h, clip.y + clip.h);
  // At scale 1, with bottom at 700, top at 300 and 90 for the rows below, the log gets 700 - 300 -
  // 90 - 14 = 296. The height below is the one measured in the previous frame. When little room is
  // left the log still keeps 120, and the panel grows past its box.
  const double height = std::max(bottom - top - m.consoleBelowHeight - 14 * s, 120 * s);
  const Rect rect = nextRect(ui, height, 0);
  const bool connected = machineConnected(app);
  // A count is compared instead of a flag being reset, so a clear is noticed here whichever button
  // asked for it. One made by the log's own action below is seen in the next frame.
  if (m.consoleClearsSeen != mj.consoleClears) {
    m.consoleClearsSeen = mj.consoleClears;
    followNewest(*m.consoleView);
  }
  const LogViewAction action = logView(
      ui, "consolelog", *m.consoleView, rect, shown,
      [closure](int32_t id) {
        const ConsoleEntry* e = closure->at(id);
        return e ? consoleLineText(*e) : std::string();
      },
      [closure](int32_t id) {
        const ConsoleEntry* e = closure->at(id);
        return e ? consoleLineColor(*e, closure->theme) : closure->theme.text;
      },
      connected ? "Nothing yet" : "Not connected", "console", app.settings.consoleLogMB > 0 ? "Open Log File" : "");
  if (shown.empty()) noteWidget(ui, connected ? "Nothing yet" : "Not connected", rect);
  if (action == LogViewAction::extra) openConsoleLog(app);
  if (action == LogViewAction::clear) clearConsole(app);
  extendLayout(ui, rect.y + rect.h);
  addSpace(ui, 4 * s - spacing(ui));
  return rect.y + rect.h;
}

// Up and Down walk the history while the field has the focus; the field would otherwise take them.
void consoleHistoryKeys(AppContext& app, MachineUiState& m, WidgetId field) {
  UiContext& ui = *app.ui;
  if (!isFocused(ui, field) || m.mdiHistory.empty()) return;
  const int32_t count = int32_t(m.mdiHistory.size());
  // The cursor runs from 0 to count, where count stands for the empty line after the newest entry.
  // With three entries, Up from 3 shows entry 2 and Down from 2 goes back to 3, which empties the
  // field.
  m.mdiHistoryCursor = std::clamp(m.mdiHistoryCursor, 0, count);
  bool moved = false;
  if (keyPressed(ui, Key::up)) {
    consumeKey(ui, Key::up);
    m.mdiHistoryCursor = std::max(m.mdiHistoryCursor - 1, 0);
    moved = true;
  } else if (keyPressed(ui, Key::down)) {
    consumeKey(ui, Key::down);
    m.mdiHistoryCursor = std::min(m.mdiHistoryCursor + 1, count);
    moved = true;
  }
  if (!moved) return;
  m.mdiText = m.mdiHistoryCursor < count ? m.mdiHistory[size_t(m.mdiHistoryCursor)] : std::string();
  // A focused field has an editing state of its own, so the recalled text is put there as well as
  // in mdiText. Caret and anchor both go to the end, which leaves nothing selected.
  FieldState& st = fieldState(ui, field);
  st.editText = m.mdiText;
  st.caret = st.anchor = int32_t(m.mdiText.size());
  st.scrollX = 0;
}

void consoleCommandRow(AppContext& app, MachineUiState& m, bool connected) {
  UiContext& ui = *app.ui;
  beginRow(ui, rowHeight(ui), {-1, 60 * ui.scale});
  const WidgetId field = widgetId(ui, "mdi");
  // Must run before textInput draws the field, so that Up and Down are already consumed when the
  // field looks at the keys.
  consoleHistoryKeys(app, m, field);
  const Rect r = nextRect(ui, rowHeight(ui), 0);
  const TextInputResult result =
      textInput(ui, field, m.mdiText, r, "G-code or $ command (Enter sends)", !connected, false, "", false);
  noteWidget(ui, "mdi", r);
  if (result == TextInputResult::submitted) {
    sendMdiLine(app);
    // Focus returns to the field after Enter, so that the next command can be typed without a
    // click.
    setFocus(ui, field);
  }
  if (button(ui, "Send", ButtonKind::primary, Icon::none, 0, !connected)) sendMdiLine(app);
  endRow(ui);
}

void consoleCommandButtons(AppContext& app, bool connected) {
  UiContext& ui = *app.ui;
  // A line typed or clicked during a job would be queued into the middle of the program.
  const bool lines = connected && !jobActive(app);
  beginRow(ui, rowHeight(ui), {-1, -1, -1, -1, -1, -1});
  for (const char* command : {"$$", "$#", "$G", "$I"}) {
    if (button(ui, command, ButtonKind::normal, Icon::none, 0, !lines)) {
      sendMachineText(app, command);
      followNewest(*machineUiOf(app).consoleView);
    }
  }
  if (button(ui, "$X", ButtonKind::normal, Icon::none, 0, !lines)) unlockMachine(app);
  // Reset asks only for a connection, unlike the buttons before it, so it can be used in the
  // middle of a job.
  if (button(ui, "Reset", ButtonKind::danger, Icon::none, 0, !connected)) softResetMachine(app);
  endRow(ui);
  tooltip(ui, "Settings, offsets, parser state, build info, unlock, soft reset");
}

}  // namespace

std::vector<int32_t> consoleShownLines(const std::vector<ConsoleEntry>& lines, int32_t dropped, bool showStatus,
                                       bool showOk) {
  std::vector<int32_t> shown;
  for (size_t i = 0; i < lines.size(); ++i) {
    const ConsoleEntry& e = lines[i];
    // The filtered mark is tested before the kind, so an entry that carries it is hidden with the
    // status reports whatever its kind.
    if (e.filtered && !showStatus) continue;
    if (e.kind == ConsoleKind::received && e.text == "ok" && !showOk) continue;
    // With 50 lines dropped, a hidden "ok" at position 0 and a sent line at position 1 give just
    // 51.
    shown.push_back(dropped + int32_t(i));
  }
  return shown;
}

std::string consoleLineText(const ConsoleEntry& entry) {
  switch (entry.kind) {
    case ConsoleKind::received: return "< " + entry.text;
    case ConsoleKind::sent: return "> " + entry.text;
    default: return "  " + entry.text;
  }
}

// The prefix of consoleLineText is the same for notes and for the kinds that fall to its default,
// so the colour tells them apart: muted for a note, danger for the others.
Color consoleLineColor(const ConsoleEntry& entry, const Theme& theme) {
  switch (entry.kind) {
    case ConsoleKind::received: return theme.text;
    case ConsoleKind::sent: return theme.accent;
    case ConsoleKind::note: return theme.textMuted;
    default: return theme.danger;
  }
}

void sendMdiLine(AppContext& app) {
  MachineUiState& m = machineUiOf(app);
  const std::string text(trimSpace(m.mdiText));
  if (text.empty()) return;
  // Tested before the job check, because hold, resume and status query have to get through while a
  // job runs.
  if (consoleIsRealtimeText(text)) {
    sendRealtime(app, uint8_t(text[0]));
  } else if (jobActive(app)) {
    setStatus(app, "Not sent: a job is running (only !, ? and ~ go through)");
    // Leaving here keeps the refused line in the field and out of the history, so it can be sent
    // after the job.
    return;
  } else {
    sendMachineText(app, text);
  }
  // Only a repeat of the newest entry is skipped: A, A, B, A is kept as A, B, A. Past the limit
  // the oldest entries go first.
  if (m.mdiHistory.empty() || m.mdiHistory.back() != text) m.mdiHistory.push_back(text);
  while (m.mdiHistory.size() > kConsoleHistoryLimit) m.mdiHistory.erase(m.mdiHistory.begin());
  // Placed one past the newest entry, so that the first Up brings back the line just sent.
  m.mdiHistoryCursor = int32_t(m.mdiHistory.size());
  m.mdiText.clear();
  followNewest(*machineUiOf(app).consoleView);
}

void consoleSection(AppContext& app) {
  if (!sectionHeader(app, "Console", "console", Icon::console, true)) return;
  UiContext& ui = *app.ui;
  ui.contextLabel = "console";
  MachineUiState& m = machineUiOf(app);
  const bool connected = machineConnected(app);
  consoleFilterRow(app);
  const double logBottom = consoleLog(app, m);
  consoleCommandRow(app, m, connected);
  consoleCommandButtons(app, connected);
  if (button(ui, "Grbl settings ($$)...", ButtonKind::normal, Icon::settings, 0, !connected)) openControllerSettings(app);
  // Taken after the last row is drawn, so it covers the command line, the buttons and the settings
  // button. A new row below the log belongs before this line, or the log will not leave room for
  // it.
  m.consoleBelowHeight = layoutCursorY(ui) - logBottom;
  smallSpace(ui);
}

}  // namespace mirsel
