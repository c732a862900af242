// Every command a user can give from the menus, the toolbar, the keyboard and the side panels' own
// buttons (clicked where the frame drew them), given to the program
// as its own set-up made it (setupApp, no recorder): each one changes what the program holds or
// shows (the document, the selection, a form, a view, a window, the preferences, the machine), or
// is disabled, or stands on the list of work this walk cannot see. A command connected to nothing
// fails here with its name. The project has something for each command to work on: a two-sided job
// with a selected rectangle, a circle, a text, a toolpath and a model of two selected components,
// and a controller that answers as connected and idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/clipboard.h"
#include "actions/components.h"
#include "actions/duplicate.h"
#include "actions/modelundo.h"
#include "app/furniture.h"
#include "app/frame.h"
#include "app/menus.h"
#include "app/shell.h"
#include "app/shortcuts.h"
#include "app/startpages.h"
#include "base/jsontree.h"
#include "help/helpstate.h"
#include "dialogs/closeprompts.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/gcodepreview.h"
#include "dialogs/jobsetup.h"
#include "dialogs/materialdb.h"
#include "dialogs/preferences.h"
#include "dialogs/tooldb.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "document/textobjects.h"
#include "support/app/fakewindow.h"
#include "geometry/path.h"
#include "machinejobs/machinestate.h"
#include "machineui/gamepadcontrol.h"
#include "machineui/machineuistate.h"
#include "panels/componentproperties.h"
#include "panels/formtooldesigner.h"
#include "panels/inlaywizard.h"
#include "panels/panelsstate.h"
#include "platform/input.h"
#include "platform/window.h"
#include "posteditor/posteditor.h"
#include "relief/relief.h"
#include "support/app/scriptedframe.h"
#include "state/dock.h"
#include "setupprogram.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "toolpaths/toolpath.h"
#include "ui/context.h"
#include "ui/widgets.h"
#include "ui/workspace.h"
#include "views/handles.h"
#include "views/renderer3d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

using State = std::map<std::string, std::string>;

std::string flag(bool on) { return on ? "1" : "0"; }
std::string openOf(const std::shared_ptr<DialogState>& d) { return flag(d && d->open); }

// What the program holds and shows, facet by facet, so that a command's effect reads as the facets
// it changed.
State stateOf(AppContext& app) {
  State s;
  const ViewsState& v = viewsOf(app);
  s["form"] = std::to_string(formKindIndex(app.formKind));
  s["tool"] = std::to_string(toolModeIndex(app.edit.toolMode));
  s["view"] = std::to_string(int(app.edit.mainView));
  s["tab"] = std::to_string(app.lastShownTab);
  s["status"] = app.status.message;
  s["addToSelection"] = flag(app.addToSelection);
  s["toolIndex"] = std::to_string(app.toolIndex);
  if (app.document) {
    s["document"] = documentToJson(*app.document).dump();
    std::string selected;
    for (const DocObject& o : app.document->objects) selected += o->selected ? '1' : '0';
    s["selection"] = selected + " " + std::to_string(actionsOf(app).selectedComponentIds.size());
    s["undo"] = std::to_string(app.document->undoStack.size()) + "/" + std::to_string(app.document->redoStack.size());
    s["side"] = std::to_string(app.document->activeSide);
  }
  s["settings"] = settingsText(app.settings);
  s["view2d"] = std::to_string(v.viewZoom) + " " + std::to_string(v.viewCentreX) + " " + std::to_string(v.viewCentreY);
  if (app.renderer3d) {
    const OrbitCamera& c = app.renderer3d->camera;
    s["camera"] = std::to_string(c.distance) + " " + std::to_string(c.target.x) + " " + std::to_string(c.target.y) +
                  " " + std::to_string(c.yaw) + " " + std::to_string(c.pitch) + " " + flag(c.ortho);
  }
  s["viewFlags"] = flag(v.debugInfo3D) + flag(v.showMaterialBlock3D) + std::to_string(v.drawPoints.size());
  const ActionsState& a = actionsOf(app);
  s["calc"] = flag(a.calculating);
  s["clipboard"] = std::to_string(clipboardContent().vectors.size()) + " " +
                   std::to_string(clipboardContent().components.size());
  if (a.activeRelief) {
    std::string model;
    for (const ComponentPtr& c : a.activeRelief->components)
      model += c->name + (c->visible ? "+" : "-") + std::to_string(c->cellX) + ",";
    s["model"] = model + " undo " + std::to_string(a.modelUndo.size());
  }
  const ShellState& shell = shellOf(app);
  s["shell"] = flag(shell.quitRequested) + flag(shell.saveImageRequested) + flag(app.hiddenMenuRequested) +
               flag(app.dockChanged);
  // The windows a command can open.
  s["chooser"] = openOf(dialogsOf(app).chooser.dialog) + std::to_string(int(dialogsOf(app).chooser.purpose));
  s["about"] = openOf(dialogsOf(app).about);
  s["message"] = flag(app.messageDialog.open) + flag(app.questionDialog.open);
  s["jobSetup"] = openOf(jobSetupOf(app).dialog);
  s["toolDb"] = openOf(toolDbOf(app).window);
  s["materialDb"] = openOf(materialDbOf(app).window);
  s["preferences"] = openOf(preferencesOf(app).dialog);
  s["postEditor"] = openOf(postEditorOf(app).window);
  s["gcodePreview"] = openOf(gcodePreviewOf(app).dialog);
  s["machineWindows"] = flag(machineUiOf(app).machineSetup.open) + flag(machineUiOf(app).controllerSettings.open) +
                        flag(gamepadControlOf(app).setup.open);
  s["settingsTransfer"] = openOf(app.settingsTransferWindow);
  s["inlay"] = openOf(inlayWizardOf(app).dialog);
  s["examples"] = openOf(startPagesOf(app).exampleDialog);
  s["notes"] = openOf(helpOf(app).notesWindow);
  s["console"] = std::to_string(machineJobsOf(app).consoleLines.size());
  s["closePrompts"] = openOf(closePromptsOf(app).running) + openOf(closePromptsOf(app).unsaved);
  return s;
}

std::string changed(const State& before, const State& after) {
  std::string out;
  for (const auto& [key, value] : after)
    if (before.count(key) == 0 || before.at(key) != value) out += (out.empty() ? "" : " ") + key;
  return out;
}

// A key of a shortcut text ("Ctrl+Shift+D", "F4", "Del", "Esc"); 0 for one this walk does not give.
KeyPress keyOfShortcut(const std::string& text) {
  KeyPress k;
  std::string rest = text;
  for (const auto& [prefix, mod] : std::vector<std::pair<std::string, uint8_t>>{
           {"Ctrl+", modControl}, {"Shift+", modShift}, {"Alt+", modAlt}}) {
    while (rest.starts_with(prefix)) {
      k.modifiers |= mod;
      rest = rest.substr(prefix.size());
    }
  }
  if (rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z') k.key = keyAfter(Key::a, rest[0] - 'A');
  else if (rest.size() >= 2 && rest[0] == 'F' && std::all_of(rest.begin() + 1, rest.end(), ::isdigit))
    k.key = keyAfter(Key::f1, std::stoi(rest.substr(1)) - 1);
  else if (rest == "Del") k.key = Key::del;
  else if (rest == "Esc") k.key = Key::escape;
  return k;
}

class CommandWalk : public apptest::SetUpProgramTest {
 protected:
  CommandWalk() : SetUpProgramTest("commandwalk") {}

  AppContextRef app;
  Json baseline;
  std::vector<int> posted;

  void SetUp() override {
    app = startProgramOnTestClock(false);
    machineJobsHooks().post = [this](ControllerMsg m) { posted.push_back(int(m.kind)); };
    machineJobsHooks().postJog = [this](const std::string&) { posted.push_back(-1); };
    machineJobsHooks().status = [] {
      ControllerStatus s;
      s.connState = ConnectionState::connected;
      s.report.state = ControllerState::idle;
      s.statusCount = 1;
      return s;
    };
    buildProject();
    baseline = documentToJson(*app->document);
    drawFrame(*app, 0.016);
  }
  void TearDown() override {
    machineJobsHooks() = MachineJobsHooks{};
    app.reset();
    setMonotonicClock(nullptr);
    SetUpProgramTest::TearDown();
  }

  void buildProject() {
    DocumentData& doc = *app->document;
    Job job = doc.job;
    job.width = 300;
    job.height = 200;
    job.thickness = 18;
    job.doubleSided = true;
    setJob(doc, job);
    DocObject rect = addPathObject(doc, rectPath(20, 20, 100, 60), "Panel");
    rect->selected = true;
    // A circle over the rectangle's corner (for the boolean commands), two open lines that meet
    // (for the join), a group and a text.
    addPathObject(doc, circlePath(115, 75, 20), "Round");
    Path a = newPath(false), b = newPath(false);
    moveTo(a, 200, 20);
    lineTo(a, 250, 20);
    moveTo(b, 250, 20);
    lineTo(b, 250, 70);
    addPathObject(doc, a, "Open A");
    addPathObject(doc, b, "Open B");
    groupObjects(doc, {addPathObject(doc, rectPath(200, 120, 10, 10), "G1"),
                       addPathObject(doc, rectPath(220, 120, 10, 10), "G2")});
    addObject(doc, newTextObject("CNC", 20, 40, 150, "", false, false, TextAlign::left));
    Toolpath tp = newToolpath("Profile 1", "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
    tp->id = newId(doc);
    rapidMove(*tp, 0, 0, 5);
    feedMove(*tp, 20, 20, -3, 1000);
    feedMove(*tp, 120, 20, -3, 1000);
    doc.toolpaths.push_back(tp);
    buildModel();
  }

  // Two raised components, both selected.
  void buildModel() {
    ActionsState& a = actionsOf(*app);
    ReliefPtr r = newRelief(300, 200, 0, 0, 120);
    for (int i = 0; i < 2; ++i) {
      ComponentPtr c = newComponent(*r, i == 0 ? "Dome" : "Leaf", "shape");
      c->field = newHeightGrid(12, 8, 0, 0, r->cell, 1.5f + i);
      c->cellX = 5 + 20 * i;
      c->cellY = 3;
      addComponent(*r, c, true);
    }
    updateRelief(*r);
    a.sideReliefs = {r, newRelief(300, 200, 0, 0, 120)};
    a.activeRelief = r;
    // Below the top, so that placing the model at the top moves it.
    setModelTopGap(*app, 2);
    for (const ComponentPtr& c : r->components) selectComponent(*app, c->id, true);
  }

  // Each command starts from the same project, windows closed, in one of two places: the select
  // tool in the 2D view, or the Rectangle tool in the 3D view (a command that puts the program in a
  // place it is already in changes nothing there, so each command is given both).
  void reset(int place) {
    shellOf(*app).welcomeShown = false;
    app->document = documentFromJson(baseline);
    buildModel();
    // The first place selects the rectangle and the circle; the second everything (the group, the
    // text and the open lines too), with the Rectangle form open and a step to redo.
    for (const DocObject& o : app->document->objects) o->selected = place == 1 || o->name == "Panel" || o->name == "Round";
    app->formKind = place == 0 ? FormKind::none : FormKind::rect;
    app->edit.toolMode = place == 0 ? ToolMode::select : ToolMode::rectangle;
    app->edit.mainView = place == 0 ? MainView::design2D : MainView::model3D;
    // Both views off their fit, so that a fit shows.
    ViewsState& views = viewsOf(*app);
    views.viewZoom = 7.5;
    views.viewCentreX = 321;
    views.viewCentreY = -54;
    if (app->renderer3d) {
      app->renderer3d->camera.distance = 4321;
      app->renderer3d->camera.target = {-1234, 567, 89};
    }
    if (place == 1) {
      duplicateSelection(*app, 5, -5);
      undoCommand(*app);
    }
    for (auto* d : {&dialogsOf(*app).chooser.dialog, &dialogsOf(*app).about, &jobSetupOf(*app).dialog,
                    &toolDbOf(*app).window, &materialDbOf(*app).window, &preferencesOf(*app).dialog,
                    &postEditorOf(*app).window, &gcodePreviewOf(*app).dialog, &app->settingsTransferWindow,
                    &inlayWizardOf(*app).dialog, &startPagesOf(*app).exampleDialog, &closePromptsOf(*app).running,
                    &closePromptsOf(*app).unsaved, &helpOf(*app).notesWindow})
      if (*d) (*d)->open = false;
    app->messageDialog.open = app->questionDialog.open = false;
    machineUiOf(*app).machineSetup.open = machineUiOf(*app).controllerSettings.open = false;
    gamepadControlOf(*app).setup.open = false;
    shellOf(*app).quitRequested = false;
    posted.clear();
    // A line in the console, for its Clear.
    if (machineJobsOf(*app).consoleLines.empty()) machineJobsOf(*app).consoleLines.push_back({});
    // A frame settles what the views and the model make of it before the command is given.
    drawFrame(*app, 0.016);
    app->status.message.clear();
  }

  // What the command changed, from either starting place: at once, or after the frame that follows.
  std::string effectOf(const std::function<void()>& command) {
    std::string what;
    for (int place = 0; place < 2 && what.empty(); ++place) {
      reset(place);
      what = effectFrom(command);
    }
    return what;
  }
  std::string effectFrom(const std::function<void()>& command) {
    const State before = stateOf(*app);
    const size_t postedBefore = posted.size();
    command();
    std::string what = changed(before, stateOf(*app));
    if (what.empty()) {
      drawFrame(*app, 0.016);
      what = changed(before, stateOf(*app));
    }
    if (posted.size() != postedBefore) what += (what.empty() ? "" : " ") + std::string("machine");
    return what;
  }
};

// A labelled widget of the side panels, as the frame drew it.
struct PaneWidget {
  std::string context, label;
  Rect rect;
  std::string key() const { return context + " / " + label; }
};

// The labelled widgets drawn inside the panes of the side panels in the next frame (not the tab
// strips, the menus or the views).
std::vector<PaneWidget> paneWidgetsOf(AppContext& app) {
  std::vector<PaneWidget> seen;
  app.ui->widgetRectReport = [&](const std::string& context, const std::string& label, const Rect& r) {
    seen.push_back({context, label, r});
  };
  drawFrame(app, 0.016);
  app.ui->widgetRectReport = nullptr;
  std::vector<PaneWidget> inPanes;
  for (const PaneWidget& w : seen) {
    // A tooltip is noted at its widget's place before the widget: the widget's own label wins.
    if (!inPanes.empty() && inPanes.back().rect.x == w.rect.x && inPanes.back().rect.y == w.rect.y &&
        inPanes.back().rect.w == w.rect.w && inPanes.back().rect.h == w.rect.h)
      inPanes.pop_back();
    const double x = w.rect.x + w.rect.w / 2, y = w.rect.y + w.rect.h / 2;
    for (const PaneRect& p : furnitureOf(app).paneRects)
      if (x > p.body.x && x < p.body.x + p.body.w && y > p.body.y && y < p.body.y + p.body.h) {
        inPanes.push_back(w);
        break;
      }
  }
  return inPanes;
}

// Commands whose work this walk cannot see or give in-process, by the reason; every other command
// must do something.
const std::map<std::string, std::string> kExceptions = {
    {"File > New Window", "starts a second program (the menu bar's program test opens it)"},
    {"File > Quote...", "opens the Quote window, which this walk does not watch (its own tests follow it)"},
    {"File > Setup and Tool Sheets...", "builds the sheets behind their window, which this walk does not watch (its own tests follow it)"},
    {"File > Export Selection as Clipart...", "with nothing selected it only says so (the clipart tests export a selection)"},
    {"Toolpaths > Quote...", "opens the Quote window, which this walk does not watch (its own tests follow it)"},
    {"Toolpaths > Setup and Tool Sheets...", "builds the sheets behind their window, which this walk does not watch (its own tests follow it)"},
    {"Help > Mirsel Help", "opens the help, whose own tests follow it"},
    {"Help > Keyboard Shortcuts", "opens the help, whose own tests follow it"},
    {"Help > Print Manual...", "lays the manual out on the builder's thread (the Print Manual tests follow it)"},
    {"Help > Check for Updates...", "asks the update service (the updater's program test follows it)"},
    {"toolbar quote", "opens the Quote window, which this walk does not watch (its own tests follow it)"},
    {"toolbar sheets", "builds the sheets behind their window, which this walk does not watch (its own tests follow it)"},
    {"key F1", "opens the help, whose own tests follow it"},
    // A side panel's button that gives what was typed beside it changes nothing until something is
    // typed; the panel's own tests type it.
    {"panel drawing / Apply size", "applies the width and height typed beside it"},
    {"panel drawing / Apply position", "applies the position typed beside it"},
    {"panel console / Send", "sends the command typed beside it"},
    {"panel modeling / Export\nClipart", "with nothing selected it only says so (the clipart tests export a selection)"},
    {"panel toolpaths / Setup\nSheets", "builds the sheets behind their window, which this walk does not watch (its own tests follow it)"},
};

TEST_F(CommandWalk, EveryMenuEntryDoesItsWorkOrSaysWhyNot) {
  std::vector<std::string> dead, disabled;
  int walked = 0;
  for (const MenuTable& menu : menuTables(*app)) {
    for (const MenuEntry& shown : shownEntries(*app, menu.title)) {
      if (shown.separator()) continue;
      const std::string name = menu.title + " > " + shown.label;
      if (!shown.enabled) {
        disabled.push_back(name);
        continue;
      }
      if (kExceptions.count(name)) continue;
      ++walked;
      // The entry is made anew from the state it is given in, as the bar makes it each frame.
      const std::string what = effectOf([&] {
        for (MenuEntry& now : shownEntries(*app, menu.title))
          if (now.label == shown.label && now.enabled && now.action) return now.action(*app);
        ADD_FAILURE() << name << " is not in its menu after the reset";
      });
      if (what.empty()) dead.push_back(name);
      else std::printf("%s: %s\n", name.c_str(), what.c_str());
    }
  }
  EXPECT_GT(walked, 100);
  EXPECT_EQ(dead, std::vector<std::string>{}) << "entries that did nothing";
  // Only these wait for something: a step to undo or redo, and a hidden section to show.
  EXPECT_EQ(disabled, (std::vector<std::string>{"Edit > Undo ", "Edit > Redo ", "View > Hidden sections..."}));
}

TEST_F(CommandWalk, EveryToolbarButtonDoesItsWorkOrSaysWhyNot) {
  std::vector<std::string> dead, disabled;
  int walked = 0;
  for (std::string_view idView : defaultToolbar) {
    const std::string id(idView);
    if (id == "|") continue;
    const std::string name = "toolbar " + id;
    const ToolbarAction a = toolbarAction(*app, id);
    ASSERT_TRUE(a.run) << name;
    if (a.disabled) {
      disabled.push_back(name);
      continue;
    }
    if (kExceptions.count(name)) continue;
    ++walked;
    const std::string what = effectOf([&] { toolbarAction(*app, id).run(*app); });
    if (what.empty()) dead.push_back(name);
    else std::printf("%s: %s\n", name.c_str(), what.c_str());
  }
  EXPECT_GT(walked, 25);
  EXPECT_EQ(dead, std::vector<std::string>{}) << "buttons that did nothing";
  EXPECT_EQ(disabled, (std::vector<std::string>{"toolbar undo", "toolbar redo"})) << "nothing to undo yet";
}

// Every shortcut the menus show, pressed as a key in a frame of its own.
TEST_F(CommandWalk, EveryShortcutTheMenusShowDoesItsWork) {
  std::set<std::string> shortcuts;
  for (const MenuTable& menu : menuTables(*app))
    for (const MenuEntry& e : shownEntries(*app, menu.title))
      if (!e.separator() && !e.shortcut.empty()) shortcuts.insert(e.shortcut);
  std::vector<std::string> dead;
  int walked = 0;
  for (const std::string& text : shortcuts) {
    const std::string name = "key " + text;
    const KeyPress k = keyOfShortcut(text);
    // Alt+F4 closes the window through the window manager, not through the program's keys.
    if (k.key == Key::unknown || kExceptions.count(name) || text == "Alt+F4") continue;
    ++walked;
    // The key goes through a whole frame, as the views and the panels take some keys themselves.
    const std::string what = effectOf([&] {
      handleUiEvent(*app->ui, apptest::keyEvent(k.key, k.modifiers));
      drawFrame(*app, 0.016);
    });
    if (what.empty()) dead.push_back(name);
    else std::printf("%s: %s\n", name.c_str(), what.c_str());
  }
  EXPECT_GT(walked, 15);
  EXPECT_EQ(dead, std::vector<std::string>{}) << "shortcuts that did nothing";
}

// Every button and tool tile of every side panel tab, clicked where the frame drew it: each one
// does its work, from one of the two starting places with the tab shown and no form open.
TEST_F(CommandWalk, EverySidePanelButtonDoesItsWorkOrSaysWhyNot) {
  std::vector<int32_t> tabs;
  for (const auto& [tab, sections] : app->tabSections)
    if (!sections.empty()) tabs.push_back(tab);
  ASSERT_FALSE(tabs.empty());
  // One section open at a time, so that each one's buttons show in its pane without scrolling; the
  // other pane shows its own tab as the user left it.
  const Settings settings = app->settings;
  const auto showOnly = [&](int32_t tab, const std::string& section, int place) {
    reset(place);
    app->settings = settings;
    app->formKind = FormKind::none;
    for (auto& [id, open] : app->sectionOpen) open = false;
    app->sectionOpen[section] = true;
    showTab(*app, tab);
    drawFrame(*app, 0.016);
  };
  std::vector<std::string> dead;
  std::set<std::string> seen, buttons;
  for (int32_t tab : tabs) {
    for (const std::string& section : app->tabSections[tab]) {
      showOnly(tab, section, 0);
      std::vector<std::string> keys;
      for (const PaneWidget& w : paneWidgetsOf(*app))
        if (seen.insert(w.key()).second) keys.push_back(w.key());
      for (const std::string& key : keys) {
        std::string what;
        // Given from the first place; from the second too when it did nothing in the first (a
        // button can need the whole selection or a step to redo).
        for (int place = 0; place < 2 && what.empty(); ++place) {
          showOnly(tab, section, place);
          std::optional<PaneWidget> target;
          for (const PaneWidget& w : paneWidgetsOf(*app))
            if (w.key() == key) target = w;
          if (!target) continue;
          uiTrail.clear();
          what = effectFrom([&] {
            apptest::clickThrough([&](const std::vector<InputEvent>& events) {
              for (const InputEvent& e : events) handleUiEvent(*app->ui, e);
              drawFrame(*app, 0.016);
            }, target->rect.x + target->rect.w / 2, target->rect.y + target->rect.h / 2);
          });
          std::string flat = target->label;
          std::replace(flat.begin(), flat.end(), '\n', ' ');
          const bool clicked = std::find_if(uiTrail.begin(), uiTrail.end(), [&](const std::string& t) {
                                 return t == "Button: " + target->label || t == "Tool: " + flat;
                               }) != uiTrail.end();
          if (!clicked) {
            what.clear();
            if (place == 0) break;  // not a button, or one that is disabled here
            continue;
          }
          buttons.insert(key);
        }
        if (!buttons.count(key) || kExceptions.count("panel " + key)) continue;
        if (what.empty()) dead.push_back(key);
        else std::printf("panel %s: %s\n", key.c_str(), what.c_str());
      }
    }
  }
  EXPECT_GT(buttons.size(), 30u);
  EXPECT_EQ(dead, std::vector<std::string>{}) << "side panel buttons that did nothing";
}

// The Align and size forms measure against what the user picked last, a vector or a component: the
// frame follows both selections and the views read which came last.
TEST_F(CommandWalk, TheFormsMeasureAgainstWhatWasPickedLast) {
  reset(0);
  DocumentData& doc = *app->document;
  const ReliefPtr model = actionsOf(*app).activeRelief;
  ASSERT_TRUE(model);
  ASSERT_EQ(model->components.size(), 2u);
  auto named = [&](const std::string& name) {
    for (const DocObject& o : doc.objects)
      if (o->name == name) return o->id;
    return 0;
  };
  const auto picked = [&] {
    const LastSelectedItem item = lastSelectedItem(*app, false);
    return item.component ? item.component->name : item.object ? item.object->name : std::string();
  };
  selectObjectsById(doc, {named("Panel"), named("Round")});
  drawFrame(*app, 0.016);
  selectComponent(*app, model->components[0]->id, true);
  drawFrame(*app, 0.016);
  EXPECT_EQ(picked(), model->components[0]->name) << "a component picked after the vectors";
  selectObjectsById(doc, {named("Round"), named("Panel")});
  drawFrame(*app, 0.016);
  EXPECT_EQ(picked(), "Panel") << "a vector picked after the component";
}

}  // namespace
}  // namespace mirsel
