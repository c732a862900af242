// The manual's chapter of keyboard shortcuts against the keys the main window reads: every key of
// its "| Keys | What they do |" tables, pressed in scripted frames, runs the command its row names,
// and every key the shortcuts take (each key with each set of modifiers, pressed on the welcome page,
// in the work window and in the Machine view while it may jog) stands in the chapter. The chapter
// is read from assets/help when the test runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/clipboard.h"
#include "actions/modelundo.h"
#include "app/shell.h"
#include "app/shortcuts.h"
#include "document/objects.h"
#include "help/contexthelp.h"
#include "help/helpstate.h"
#include "help/helpwindow.h"
#include "machinejobs/machinestate.h"
#include "actions/duplicate.h"
#include "platform/input.h"
#include "recorder.h"
#include "support/app/scriptedframe.h"
#include "state/machines.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace chapterkeys {
namespace {

const std::string kShortcutsChapter = MIRSEL_SOURCE_DIR "/assets/help/19-keyboard-shortcuts.md";

// Where a key is pressed: the places read different keys.
enum class Place { welcome, work, jog };

std::string placeName(Place p) { return p == Place::welcome ? "welcome" : p == Place::work ? "work" : "jog"; }

// One key of a table row: "Ctrl+Shift+S" as modifiers and key.
struct Combo {
  uint8_t mods = 0;
  Key key = Key::unknown;
  bool operator<(const Combo& o) const { return mods != o.mods ? mods < o.mods : key < o.key; }
  bool operator==(const Combo& o) const { return mods == o.mods && key == o.key; }
};

struct ChapterRow {
  Place place;
  std::string section;  // the first id of the page the table stands on
  std::string keys;     // the cell as written
  std::string what;     // what the row says the keys do
  std::vector<Combo> combos;
};

const std::map<std::string, Key>& keyNames() {
  static const std::map<std::string, Key> names = [] {
    std::map<std::string, Key> n;
    for (int i = 0; i < 26; ++i) n[std::string(1, char('A' + i))] = keyAfter(Key::a, i);
    for (int i = 0; i < 10; ++i) n[std::string(1, char('0' + i))] = keyAfter(Key::digit0, i);
    for (int i = 0; i < 12; ++i) n["F" + std::to_string(i + 1)] = keyAfter(Key::f1, i);
    n["Left"] = Key::left;
    n["Right"] = Key::right;
    n["Up"] = Key::up;
    n["Down"] = Key::down;
    n["Page Up"] = Key::pageUp;
    n["Page Down"] = Key::pageDown;
    n["Esc"] = Key::escape;
    n["Enter"] = Key::enter;
    n["Backspace"] = Key::backspace;
    n["Delete"] = Key::del;
    n["Tab"] = Key::tab;
    n["Home"] = Key::home;
    n["End"] = Key::end;
    n["Space"] = Key::space;
    return n;
  }();
  return names;
}

std::string comboText(const Combo& c) {
  std::string out;
  if (c.mods & modControl) out += "Ctrl+";
  if (c.mods & modShift) out += "Shift+";
  if (c.mods & modAlt) out += "Alt+";
  for (const auto& [name, key] : keyNames())
    if (key == c.key) return out + name;
  return out + "key " + std::to_string(keyIndex(c.key));
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// "Ctrl+Shift+Z or Ctrl+Y", "Left, Right, Up, Down", "Shift+arrow": the combos the cell names;
// empty when a part is not a key (a key held "while dragging" is the drawing tool's, not a shortcut).
std::vector<Combo> cellCombos(const std::string& cell) {
  std::vector<std::string> parts;
  std::string text = cell;
  for (size_t at; (at = text.find(" or ")) != std::string::npos;) text.replace(at, 4, ",");
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(trimmed(part));
  std::vector<Combo> out;
  for (const std::string& part : parts) {
    uint8_t mods = 0;
    std::string rest = part;
    for (const auto& [name, bit] : {std::pair<std::string, uint8_t>{"Ctrl+", modControl}, {"Shift+", modShift},
                                    {"Alt+", modAlt}}) {
      if (rest.rfind(name, 0) == 0) {
        mods |= bit;
        rest = rest.substr(name.size());
      }
    }
    if (rest == "arrow") {
      for (Key k : {Key::left, Key::right, Key::up, Key::down}) out.push_back({mods, k});
      continue;
    }
    const auto key = keyNames().find(rest);
    if (key == keyNames().end()) return {};
    out.push_back({mods, key->second});
  }
  return out;
}

// The rows of every "| Keys | What they do |" table, with the page each stands on.
std::vector<ChapterRow> chapterRows(const std::string& text) {
  std::vector<ChapterRow> rows;
  std::istringstream in(text);
  std::string section;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#", 0) == 0) {
      const size_t id = line.find("{#");
      section = id == std::string::npos ? "" : line.substr(id + 2, line.find_first_of(" }", id) - id - 2);
      inTable = false;
      continue;
    }
    if (line.rfind("| Keys | What they do |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (line.rfind("|", 0) != 0) {
      inTable = false;
      continue;
    }
    if (!inTable || line.rfind("|---", 0) == 0) continue;
    const size_t mid = line.find('|', 1), end = line.rfind('|');
    if (mid == std::string::npos || end <= mid) continue;
    ChapterRow row;
    row.section = section;
    row.place = section == "shortcuts-welcome" ? Place::welcome : section == "shortcuts-jog" ? Place::jog : Place::work;
    row.keys = trimmed(line.substr(1, mid - 1));
    row.what = trimmed(line.substr(mid + 1, end - mid - 1));
    row.combos = cellCombos(row.keys);
    rows.push_back(row);
  }
  return rows;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class ShortcutsChapter : public ::testing::Test {
 protected:
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  std::vector<Key> left;
  std::vector<std::string> jogsSent;

  void SetUp() override {
    std::ifstream in(kShortcutsChapter, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    rows = chapterRows(text.str());
    // The help opens in the side panel, where a test without windows of its own can see it.
    app.settings.helpPlace = kHelpPlacePanel;
    machineJobsHooks().postJog = [this](const std::string& line) { jogsSent.push_back(line); };
    machineJobsHooks().post = [](ControllerMsg) {};
  }
  void TearDown() override { machineJobsHooks() = MachineJobsHooks{}; }

  std::vector<ChapterRow> rows;

  // A work window where every shortcut can act: a two-sided job with a selected rectangle "R" at the
  // origin, the select tool, a connected idle machine, the 2D view in front.
  void readyFor(Place place) {
    apptest::openedAndSaid(app);
    closeHelp(app);
    shellOf(app).welcomeShown = place == Place::welcome;
    app.document->objects.clear();
    app.document->job.doubleSided = true;
    app.document->activeSide = 0;
    app.edit.toolMode = ToolMode::select;
    app.settings.gridSpacing = 2;
    // In the Machine view the arrows are the jog's once nothing is selected to nudge.
    apptest::addRectangle(app, 0, 0, 20, 10, place != Place::jog);
    // Saved: a new job asks nothing first.
    app.document->modified = false;
    ControllerStatus& s = app.machineStatus;
    s.connState = ConnectionState::connected;
    s.firmware = FirmwareKind::grbl;
    s.report.state = ControllerState::idle;
    s.report.hasMPos = s.report.hasWPos = true;
    currentMachine(app);
    app.machines[size_t(app.selectedMachine)].keyboardJog = place == Place::jog;
    app.edit.mainView = place == Place::jog ? MainView::machine : MainView::design2D;
    jogsSent.clear();
  }
  // One frame with the key pressed; the windows it opened and what it said.
  std::string press(const Combo& c) {
    left.clear();
    frames.frame({apptest::keyEvent(c.key, c.mods)}, [&] {
      handleShortcuts(app);
      for (const KeyPress& k : frames.ui().keyEvents) left.push_back(k.key);
      openHelpForKey(app);  // as the frame ends: F1's page is chosen once the controls have drawn
    });
    return apptest::openedAndSaid(app);
  }
  Bounds rectBounds() { return objectBounds(*app.document->objects.at(0)); }
};

// What a row's keys do, told by a word of the row's text and checked on the program after the press.
struct Command {
  std::string word;  // in the row's "What they do", lower case
  std::function<void(AppContext&)> prepare;
  // Given what the press opened and said; true when the command ran.
  std::function<bool(AppContext&, const std::string& opened)> ran;
};

TEST_F(ShortcutsChapter, EveryListedKeyRunsTheCommandItsRowNames) {
  const auto opened = [](const std::string& what) {
    return [what](AppContext&, const std::string& o) { return o.rfind(what, 0) == 0; };
  };
  const auto objects = [](const std::string& names) {
    return [names](AppContext& a, const std::string&) { return apptest::objectNames(a) == names; };
  };
  const auto moved = [](double dx, double dy) {
    return [dx, dy](AppContext& a, const std::string&) {
      const Bounds b = objectBounds(*a.document->objects.at(0));
      return std::abs(b.minX - dx) < 1e-9 && std::abs(b.minY - dy) < 1e-9;
    };
  };
  const auto view = [](MainView v) { return [v](AppContext& a, const std::string&) { return a.edit.mainView == v; }; };
  const auto deleted = [](AppContext& a) { deleteSelection(a); };
  const auto nothing = [](AppContext&) {};
  const auto jogged = [this](const std::string& axis) {
    return [this, axis](AppContext&, const std::string&) {
      return jogsSent.size() == 1 && jogsSent[0].find(" " + axis) != std::string::npos;
    };
  };
  // Grid step 2: one step, ten steps, a tenth.
  std::map<std::pair<Place, std::string>, Command> commands = {
      {{Place::work, "Ctrl+S"}, {"save the project", nothing, opened("chooser 1 ")}},
      {{Place::work, "Ctrl+Shift+S"}, {"another name", nothing, opened("chooser 1 ")}},
      {{Place::work, "Ctrl+Z"}, {"undo", deleted, objects("R*")}},
      {{Place::work, "Ctrl+Shift+Z"},
       {"redo", [](AppContext& a) { deleteSelection(a), undoCommand(a); }, objects("")}},
      {{Place::work, "Ctrl+Y"}, {"redo", [](AppContext& a) { deleteSelection(a), undoCommand(a); }, objects("")}},
      {{Place::work, "Ctrl+A"},
       {"select all", [](AppContext& a) { a.document->objects[0]->selected = false; }, objects("R*")}},
      {{Place::work, "Ctrl+C"},
       {"copy", nothing,
        [](AppContext& a, const std::string&) {
          return clipboardContent().vectors.size() == 1 && apptest::objectNames(a) == "R*";
        }}},
      {{Place::work, "Ctrl+X"},
       {"cut", nothing,
        [](AppContext& a, const std::string&) { return clipboardContent().vectors.size() == 1 && a.document->objects.empty(); }}},
      {{Place::work, "Ctrl+V"},
       {"paste", [](AppContext& a) { copySelection(a); }, [](AppContext& a, const std::string&) {
          return a.document->objects.size() == 2;
        }}},
      {{Place::work, "Ctrl+D"},
       {"duplicate", nothing,
        [](AppContext& a, const std::string&) {
          if (a.document->objects.size() != 2) return false;
          const Bounds b = objectBounds(*a.document->objects[1]);
          return b.minX > 0 && b.minY < 0;  // to the right and below
        }}},
      {{Place::work, "Ctrl+G"},
       {"group", [](AppContext& a) { apptest::addRectangle(a, 50, 0, 5, 5, true, "S"); }, objects("Group*")}},
      {{Place::work, "Ctrl+U"},
       {"ungroup",
        [](AppContext& a) {
          apptest::addRectangle(a, 50, 0, 5, 5, true, "S");
          groupSelection(a);
        },
        objects("R* S*")}},
      {{Place::work, "N"},
       {"node editing", nothing, [](AppContext& a, const std::string&) { return a.edit.toolMode == ToolMode::nodeEdit; }}},
      {{Place::work, "Left"}, {"grid step", nothing, moved(-2, 0)}},
      {{Place::work, "Right"}, {"grid step", nothing, moved(2, 0)}},
      {{Place::work, "Up"}, {"grid step", nothing, moved(0, 2)}},
      {{Place::work, "Down"}, {"grid step", nothing, moved(0, -2)}},
      {{Place::work, "Shift+Left"}, {"ten grid steps", nothing, moved(-20, 0)}},
      {{Place::work, "Shift+Right"}, {"ten grid steps", nothing, moved(20, 0)}},
      {{Place::work, "Shift+Up"}, {"ten grid steps", nothing, moved(0, 20)}},
      {{Place::work, "Shift+Down"}, {"ten grid steps", nothing, moved(0, -20)}},
      {{Place::work, "Alt+Left"}, {"tenth of a grid step", nothing, moved(-0.2, 0)}},
      {{Place::work, "Alt+Right"}, {"tenth of a grid step", nothing, moved(0.2, 0)}},
      {{Place::work, "Alt+Up"}, {"tenth of a grid step", nothing, moved(0, 0.2)}},
      {{Place::work, "Alt+Down"}, {"tenth of a grid step", nothing, moved(0, -0.2)}},
      {{Place::work, "F2"}, {"2d view", [](AppContext& a) { a.edit.mainView = MainView::model3D; }, view(MainView::design2D)}},
      {{Place::work, "F3"}, {"3d view", nothing, view(MainView::model3D)}},
      {{Place::work, "F7"}, {"machine view", nothing, view(MainView::machine)}},
      {{Place::work, "F"},
       {"fits the view",
        [](AppContext& a) {
          a.edit.mainView = MainView::model3D;
          apptest::unfitCamera3D(a);
        },
        [](AppContext& a, const std::string&) { return apptest::camera3DFitted(a); }}},
      {{Place::work, "Ctrl+T"}, {"toolpaths", nothing, opened("status 'Toolpaths hidden in the 2D view'")}},
      {{Place::work, "Ctrl+Shift+D"},
       {"debug", nothing, [](AppContext& a, const std::string&) { return viewsOf(a).debugInfo3D; }}},
      {{Place::work, "F4"}, {"job setup", nothing, opened("jobSetup current")}},
      {{Place::work, "F6"},
       {"other side", nothing, [](AppContext& a, const std::string&) { return a.document->activeSide == 1; }}},
      {{Place::jog, "Left"}, {"jog x", nothing, jogged("X-")}},
      {{Place::jog, "Right"}, {"jog x", nothing, jogged("X")}},
      {{Place::jog, "Up"}, {"jog y", nothing, jogged("Y")}},
      {{Place::jog, "Down"}, {"jog y", nothing, jogged("Y-")}},
      {{Place::jog, "Page Up"}, {"jog z", nothing, jogged("Z")}},
      {{Place::jog, "Page Down"}, {"jog z", nothing, jogged("Z-")}},
  };
  // The keys the welcome page takes run the same commands as in the work window.
  const std::vector<std::pair<std::string, Command>> everywhere = {
      {"Ctrl+N", {"new job", nothing, opened("jobSetup new")}},
      {"Ctrl+O", {"open a project", nothing, opened("chooser 0 ")}},
      {"Ctrl+I", {"import", nothing, opened("chooser 2 ")}},
      {"F1", {"manual", nothing, [](AppContext& a, const std::string&) { return isHelpShown(a); }}},
  };
  for (const auto& [key, command] : everywhere)
    for (const Place place : {Place::welcome, Place::work}) commands[{place, key}] = command;
  int checked = 0;
  for (const ChapterRow& row : rows) {
    // The keys held while drawing belong to the drawing tools and the forms, which their own tests
    // drive; the rows name them with "while" or stand on the drawing page.
    if (row.section == "shortcuts-drawing" || row.section == "shortcuts-mouse") continue;
    SCOPED_TRACE(row.section + ": " + row.keys);
    EXPECT_FALSE(row.combos.empty()) << "the keys \"" << row.keys << "\" are not keys the window reads";
    for (const Combo& combo : row.combos) {
      const auto command = commands.find({row.place, comboText(combo)});
      if (command == commands.end()) {
        ADD_FAILURE() << "the chapter lists " << comboText(combo) << " (" << placeName(row.place)
                      << ") for \"" << row.what << "\", which the window does not read there";
        continue;
      }
      EXPECT_NE(lower(row.what).find(command->second.word), std::string::npos)
          << comboText(combo) << " runs the command of \"" << command->second.word << "\", which the row \""
          << row.what << "\" does not name";
      readyFor(row.place);
      command->second.prepare(app);
      const std::string said = press(combo);
      EXPECT_TRUE(command->second.ran(app, said))
          << comboText(combo) << " did not do what the row says (\"" << row.what << "\"); it opened or said: '"
          << said << "', objects '" << apptest::objectNames(app) << "'";
      EXPECT_EQ(std::count(left.begin(), left.end(), combo.key), 0) << comboText(combo) << " was left in the frame";
      ++checked;
    }
  }
  EXPECT_GT(checked, 0) << "no table of keys was found in " << kShortcutsChapter;
}

TEST_F(ShortcutsChapter, EveryKeyTheWindowTakesStandsInTheChapter) {
  std::map<Place, std::set<Combo>> listed;
  for (const ChapterRow& row : rows)
    for (const Combo& c : row.combos) listed[row.place].insert(c);
  ASSERT_FALSE(listed.empty());
  // Shift or Alt held with a key that ignores them does what the key alone does; Ctrl never drops.
  const auto documented = [&](Place place, Combo c) {
    const std::set<Combo>& keys = listed[place];
    // F1 is the help's key whatever modifiers are held with it.
    if (c.key == Key::f1 && keys.count({0, Key::f1})) return true;
    for (uint8_t drop : {uint8_t(0), uint8_t(modShift), uint8_t(modAlt), uint8_t(modShift | modAlt)}) {
      if ((c.mods & drop) != drop) continue;
      if (keys.count({uint8_t(c.mods & ~drop), c.key})) return true;
    }
    return false;
  };
  const std::vector<uint8_t> modifierSets = {0, modShift, modControl, modAlt, modControl | modShift};
  for (Place place : {Place::welcome, Place::work, Place::jog}) {
    for (size_t i = keyIndex(Key::a); i <= keyIndex(Key::padEnter); ++i) {
      const Key key = static_cast<Key>(i);
      if (key == Key::shift || key == Key::control || key == Key::alt || key == Key::super) continue;
      for (uint8_t mods : modifierSets) {
        const Combo c{mods, key};
        // In the Machine view only what the jog adds is asked of its page.
        if (place == Place::jog && (mods != 0 || documented(Place::work, c))) continue;
        readyFor(place);
        press(c);
        const bool taken = std::count(left.begin(), left.end(), c.key) == 0;
        if (taken) {
          EXPECT_TRUE(documented(place, c)) << comboText(c) << " is taken (" << placeName(place)
                                            << ") but the chapter does not list it";
        }
      }
    }
  }
}

}  // namespace
}  // namespace chapterkeys
}  // namespace mirsel
