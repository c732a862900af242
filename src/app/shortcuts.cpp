#include "app/shortcuts.h"

#include <algorithm>

#include "actions/clipboard.h"
#include "actions/components.h"
#include "actions/duplicate.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/selectionmove.h"
#include "actions/sideswitch.h"
#include "actions/sourceids.h"
#include "actions/texttoolkeys.h"
#include "app/closeflow.h"
#include "app/menus.h"
#include "app/savequit.h"
#include "app/shell.h"
#include "dialogs/jobsetup.h"
#include "document/objects.h"
#include "geometry/vec.h"
#include "machineui/jogpad.h"
#include "panels/openfiles.h"
#include "platform/input.h"
#include "state/machines.h"
#include "state/texttool.h"
#include "ui/context.h"
#include "views/navigation3d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"
#include "help/contexthelp.h"
#include "help/helpwindow.h"

namespace mirsel {

namespace {

// True (and the key gone from the frame) when the key was pressed.
bool take(UiContext& ui, Key key) {
  if (!keyPressed(ui, key)) return false;
  consumeKey(ui, key);
  return true;
}

// Whether a widget has the keyboard: then the keys are its own, unless it is the canvas text the
// Text tool types, which leaves the keys it does not use to the shortcuts.
bool keyboardTaken(AppContext& app) {
  UiContext& ui = *app.ui;
  if (!ui.textInputOn && ui.focusId == 0) return false;
  const int64_t textTool = textToolTyping(app) ? kTextToolFocusId : int64_t(0);
  return !(textTool != 0 && ui.focusId == textTool);
}

void ctrlOnWelcome(AppContext& app) {
  UiContext& ui = *app.ui;
  if (take(ui, Key::n)) requestClose(app, "new", false);
  if (take(ui, Key::o)) chooseOpenProject(app);
  if (take(ui, Key::i)) chooseImport(app);
}

void nudge(AppContext& app) {
  UiContext& ui = *app.ui;
  const bool hiddenSelection =
      app.edit.mainView != MainView::design2D && !app.settings.showVectors3D && !app.settings.showImages3D;
  const bool selection = app.document && anySelected(*app.document) && !hiddenSelection;
  if (!selection && selectedComponents(app).empty()) return;
  const bool left = take(ui, Key::left), right = take(ui, Key::right);
  const bool up = take(ui, Key::up), down = take(ui, Key::down);
  const double dx = right ? 1 : left ? -1 : 0;
  const double dy = down ? -1 : up ? 1 : 0;
  if (dx == 0 && dy == 0) return;
  double step = std::max(app.settings.gridSpacing, 0.01);
  if (shiftDown(ui)) step *= 10;
  else if (altDown(ui)) step *= 0.1;
  if (!selection) {
    moveComponents(app, selectedComponents(app), dx * step, dy * step, "Nudge component");
  } else if (showComponentHandles(app, app.edit.mainView == MainView::model3D)) {
    nudgeSelection(app, dx * step, dy * step);
  } else {
    transformSelection(app, translation(dx * step, dy * step), "Nudge", true);
  }
}

void plainKeys(AppContext& app) {
  UiContext& ui = *app.ui;
  if (take(ui, Key::f)) zoomExtents(app);
  if (take(ui, Key::n)) app.edit.toolMode = app.edit.toolMode == ToolMode::nodeEdit ? ToolMode::select : ToolMode::nodeEdit;
  if (take(ui, Key::f2)) app.edit.mainView = MainView::design2D;
  if (take(ui, Key::f3)) app.edit.mainView = MainView::model3D;
  if (take(ui, Key::f4)) loadJobSetup(app, false);
  if (app.edit.toolMode == ToolMode::select) nudge(app);
}

void ctrlKeys(AppContext& app) {
  UiContext& ui = *app.ui;
  const bool shift = shiftDown(ui);
  if (take(ui, Key::n)) requestClose(app, "new", false);
  if (take(ui, Key::o)) chooseOpenProject(app);
  if (take(ui, Key::s)) saveCommand(app, shift);
  if (take(ui, Key::z)) {
    if (shift) redoCommand(app);
    else undoCommand(app);
    markVectorsChanged(app);
  }
  if (take(ui, Key::y)) redoCommand(app);
  if (take(ui, Key::a)) selectAll(app);
  if (take(ui, Key::c)) copySelection(app);
  if (take(ui, Key::x)) cutSelection(app);
  if (take(ui, Key::v)) pasteCommand(app);
  if (take(ui, Key::d)) {
    if (shift) viewsOf(app).debugInfo3D = !viewsOf(app).debugInfo3D;
    else duplicateSelection(app, 5, -5);
  }
  if (take(ui, Key::g)) groupSelection(app);
  if (take(ui, Key::u)) ungroupSelection(app);
  if (take(ui, Key::i)) chooseImport(app);
  if (take(ui, Key::t)) toggleViewToolpaths(app);
}

void helpKeys(AppContext& app) {
  handleHelpKey(app);
  ShellState& shell = shellOf(app);
  if (shell.helpTopicRequest >= 0) {
    openHelp(app, shell.helpTopicRequest);
    shell.helpTopicRequest = -1;
  }
}

void sideAndMachineKeys(AppContext& app) {
  UiContext& ui = *app.ui;
  if (app.document && app.document->job.doubleSided && take(ui, Key::f6)) switchToOtherSide(app);
  if (machineConnected(app) && take(ui, Key::f7)) app.edit.mainView = MainView::machine;
}

}  // namespace

void zoomExtents(AppContext& app) {
  if (app.edit.mainView != MainView::design2D) zoomToFit3D(app);
  else zoomToFit2D(app);
}

void switchToOtherSide(AppContext& app) {
  if (app.document) switchSide(app, 1 - app.document->activeSide);
}

void toggleViewToolpaths(AppContext& app) {
  const MainView view = app.edit.mainView;
  bool& shown = view == MainView::design2D  ? app.settings.showToolpaths2D
                : view == MainView::model3D ? app.settings.showToolpaths3D
                                            : app.settings.showToolpathsMachine;
  shown = !shown;
  setStatus(app, std::string(shown ? "Toolpaths shown" : "Toolpaths hidden") + " in the " +
                     (view == MainView::design2D ? "2D view" : view == MainView::model3D ? "3D view" : "Machine view"));
}

void handleShortcuts(AppContext& app) {
  // F1 is no key of a text field's: with a field holding the keyboard (or its Cut/Copy menu open) it
  // still opens the help for the control under the pointer.
  if (keyboardTaken(app)) {
    helpKeys(app);
    return;
  }
  UiContext& ui = *app.ui;
  // Each press is read in order with the modifiers it was made with, not with those held when the
  // frame runs: a quick Ctrl+Z has let go of Ctrl again by then, and two presses of one key
  // between two frames are two commands.
  const std::vector<KeyPress> presses = std::move(ui.keyEvents);
  const uint8_t frameModifiers = ui.modifiers;
  const bool welcome = shellOf(app).welcomeShown;
  std::vector<KeyPress> left;
  for (const KeyPress& press : presses) {
    ui.keyEvents = {press};
    ui.modifiers = press.modifiers;
    const bool ctrl = (press.modifiers & modControl) != 0;
    if (welcome) {
      if (ctrl) ctrlOnWelcome(app);
    } else {
      if (ctrl) {
        ctrlKeys(app);
      } else {
        plainKeys(app);
        // F6 and F7 alone: Ctrl with them is no command.
        sideAndMachineKeys(app);
      }
    }
    left.insert(left.end(), ui.keyEvents.begin(), ui.keyEvents.end());
  }
  ui.keyEvents = std::move(left);
  ui.modifiers = frameModifiers;
  helpKeys(app);
  if (!welcome) handleKeyboardJog(app);
}

}  // namespace mirsel
