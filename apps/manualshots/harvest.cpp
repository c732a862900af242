// The scenes that exist only for the help labels: every tab of the side panels chosen in turn, and
// each menu of the bar drawn open, then every entry of it run as picking it does, one after the other in the menu's own process, each window or form
// it opens drawn until it settles and closed again as the user closes it (Escape), before the next.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "actions/opforms.h"
#include "app/mainloop.h"
#include "app/menus.h"
#include "app/shell.h"
#include "platform/input.h"
#include "shot.h"
#include "ui/context.h"

namespace mirsel::shots {

namespace {

constexpr char kMenuScene[] = "menu";
constexpr char kTabsScene[] = "tabs";
// An entry's window is drawn at most this many frames: a scene that keeps moving (a preview that
// plays) has drawn its labels long before.
constexpr int kEntryMostFrames = 90;

// Entries whose command ends the program or starts another process of it: nothing of theirs is
// drawn in this one.
bool entryEndsProgram(const std::string& title, const std::string& entry) {
  return title == "File" && (entry == "Quit" || entry == "Exit" || entry == "New Window");
}

void openBarMenu(Scene& s, const std::string& title) {
  for (const auto& [name, rect] : shellOf(s.app).menuTitleRects) {
    if (name != title) continue;
    s.clickAt(rect.x + rect.w / 2, rect.y + rect.h / 2);
    return;
  }
  throw std::runtime_error("the menu bar has no menu \"" + title + "\"");
}

// Drawn until nothing asks for another frame, or for the most frames an entry gets.
void settleEntry(Scene& s) {
  int quiet = 0;
  for (int n = 0; n < kEntryMostFrames; ++n) {
    s.frame();
    const bool due = frameDue(s.app, s.loop) || (s.app.ui && s.app.ui->redraw);
    quiet = due ? 0 : quiet + 1;
    if (n >= 5 && quiet >= 3) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(due ? 5 : 40));
  }
}

// What the entry opened closed again: Escape for a menu, a dialog or a drawing tool, then the
// side panel's form.
void closeWhatOpened(Scene& s) {
  for (int i = 0; i < 3; ++i) s.key(Key::escape);
  closeForm(s.app);
  settleEntry(s);
}

// The menu, then each of its entries that is shown and enabled when its turn comes. A failing
// entry is told on standard error and the scene goes on; it fails at the end.
void menuAndEntries(Scene& s, const std::string& title) {
  openBarMenu(s, title);
  settleEntry(s);
  closeWhatOpened(s);
  std::vector<std::string> labels;
  for (const MenuEntry& e : shownEntries(s.app, title))
    if (!e.separator() && !entryEndsProgram(title, e.label)) labels.push_back(e.label);
  int failed = 0;
  for (const std::string& label : labels) {
    try {
      for (const MenuEntry& e : shownEntries(s.app, title)) {
        if (e.label != label) continue;
        if (e.enabled && e.action) e.action(s.app);
        break;
      }
      settleEntry(s);
      closeWhatOpened(s);
    } catch (const std::exception& err) {
      ++failed;
      std::fprintf(stderr, "manualshots: %s > %s: %s\n", title.c_str(), label.c_str(), err.what());
    }
  }
  if (failed) throw std::runtime_error(std::to_string(failed) + " entr" + (failed == 1 ? "y" : "ies") + " of " + title + " failed");
}

// Every tab of the side panels shown in turn: the panels of a tab are drawn only while it is chosen.
void everyPanelTab(Scene& s) {
  const std::string tail = " tab";
  std::vector<std::string> tabs;
  for (const ShotWidget& w : s.widgets())
    if (w.label.size() > tail.size() && w.label.compare(w.label.size() - tail.size(), tail.size(), tail) == 0 &&
        std::find(tabs.begin(), tabs.end(), w.label) == tabs.end())
      tabs.push_back(w.label);
  if (tabs.empty()) throw std::runtime_error("no tab of the side panels was drawn");
  for (const std::string& tab : tabs) {
    if (!s.widget(tab)) continue;
    s.click(tab);
    settleEntry(s);
  }
}

}  // namespace

std::vector<std::string> labelSceneNames(AppContext& app) {
  std::vector<std::string> names = {kTabsScene};
  for (const MenuTable& menu : menuTables(app)) names.push_back(std::string(kMenuScene) + ":" + menu.title);
  return names;
}

std::optional<ShotRow> labelSceneRow(const std::string& name) {
  // The row's name outlives the row: the process runs one scene and ends.
  static std::string held;
  held = name;
  ShotRow row{held.c_str(), 780, 640, {}, "", "", nullptr};
  if (name == kTabsScene) {
    row.open = everyPanelTab;
    return row;
  }
  const std::string lead = std::string(kMenuScene) + ":";
  if (name.rfind(lead, 0) != 0) return std::nullopt;
  row.open = [title = name.substr(lead.size())](Scene& s) { menuAndEntries(s, title); };
  return row;
}

}  // namespace mirsel::shots
