/*
 * Turns the window size and the stored dock widths into a left side, a centre and a right side
 * once per frame, then draws into them. The view comes first, then its overlays, the docks, the
 * drags and the splitters, and last the three bars. The stored widths hold what the user chose,
 * while WindowLayout holds the widths of this frame, which may be narrower. A dragged splitter is
 * what carries a frame's widths back into the stored ones. The view's rect has to be set before
 * the view is drawn, because the overlays and the clipart drag work from it too.
 */
#include "app/layout.h"

#include <algorithm>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "app/furniture.h"
#include "app/menus.h"
#include "app/savequit.h"
#include "app/shell.h"
#include "clipart/clipdrag.h"
#include "dialogs/filechooser.h"
#include "machineui/overlay.h"
#include "panels/texttoolframe.h"
#include "panels/viewmenuhost.h"
#include "platform/window.h"
#include "state/dock.h"
#include "state/machines.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/tabs.h"
#include "ui/widgets.h"
#include "views/debugoverlay.h"
#include "views/drawtools.h"
#include "views/frame2d.h"
#include "views/view2d.h"
#include "views/view3d.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// Sizes before UI scaling: each use multiplies them by s. A closed side that has panes still takes
// kStrip, and kNarrowest lets a side go below its usual minimum when the window is very narrow.
constexpr double kLeftMin = 240, kRightMin = 260, kSideMax = 520, kCentreMin = 160, kStrip = 22,
                 kNarrowest = 120, kStatusBar = 24;

// A width of zero or less means none was stored yet. The clamp runs at each layout, so a change of
// scale is followed as well: 240 stored at scale 1 becomes 480 at scale 2.
void settleStoredWidths(AppContext& app, double s) {
  if (app.leftWidth <= 0) app.leftWidth = kLeftMin * s;
  if (app.rightWidth <= 0) app.rightWidth = kRightMin * s;
  app.leftWidth = std::clamp(app.leftWidth, kLeftMin * s, kSideMax * s);
  app.rightWidth = std::clamp(app.rightWidth, kRightMin * s, kSideMax * s);
}

// Both sides open in a window too narrow for them: each gives up its share of the shortfall in
// proportion to its width above its minimum; when that is not enough, only the side used last
// stays open. The stored widths stay as they are.
void fitBothSides(AppContext& app, WindowLayout& l, double w, double s) {
  // At scale 1 in a window 700 wide, sides of 400 and 300 give a shortfall of 160. Their excesses
  // are 160 and 40, so the left gives up 128 and the right 32, which leaves 272, 268 and a centre
  // of 160.
  const double shortfall = l.leftWork + l.rightWork + kCentreMin * s - w;
  if (!l.leftOpen || !l.rightOpen || shortfall <= 0) return;
  const double leftExcess = std::max(l.leftWork - kLeftMin * s, 0.0);
  const double rightExcess = std::max(l.rightWork - kRightMin * s, 0.0);
  const double sum = leftExcess + rightExcess;
  if (sum >= shortfall) {
    // The sum is at least the shortfall here, so neither side gives up more than its excess or
    // falls below its minimum.
    l.leftWork -= leftExcess * shortfall / std::max(sum, 0.000001);
    l.rightWork -= rightExcess * shortfall / std::max(sum, 0.000001);
  } else if (app.activeSide == 1) {
    // Just this frame's flag is cleared, not the setting, so the side opens again once the window
    // is wide enough.
    l.leftOpen = false;
  } else {
    l.rightOpen = false;
  }
}

// A lone open side shrinks to the room left, but the kNarrowest floor wins over the centre's
// minimum. At scale 1 with a closed right strip, a 240 wide left side gets 218 in a window of 400,
// and 120 instead of 108 in one of 290.
double sideRoom(bool open, bool panes, bool onlyOpen, double width, double room, double s) {
  if (!panes) return 0;
  if (!open) return kStrip * s;
  return onlyOpen ? std::max(std::min(width, room), kNarrowest * s) : width;
}

// The 3D debug overlay, over the 3D or Machine view; until the 3D view's own frame has laid out its
// rect it fills the area under the view tabs.
void drawDebugOverlay3D(AppContext& app) {
  const ViewsState& views = viewsOf(app);
  if (app.edit.mainView == MainView::design2D) return;
  const Rect view = views.view3dRect.w > 0 && views.view3dRect.h > 0 ? views.view3dRect : views.viewRect;
  drawDebugOverlay(app, view);
}

// The view under the tabs, timed: milliseconds.
double drawCurrentView(AppContext& app) {
  ViewsState& views = viewsOf(app);
  const double start = secondsSinceStart();
  if (app.edit.mainView == MainView::design2D) {
    // The centre at the origin with a zoom of 2 is taken as a view not placed yet, so the drawing
    // is fitted before it is shown.
    if (views.viewCentreX == 0 && views.viewCentreY == 0 && views.viewZoom == 2.0) zoomToFit2D(app);
    drawView2D(app);
  } else {
    if (app.edit.mainView == MainView::machine) drawMachineViewOverlay(app, views.viewRect);
    // The model follows the job's stock before the 3D view builds its terrain from it or sculpts it.
    const ActionsState& actions = actionsOf(app);
    if (actions.activeRelief || actions.modelChanged) syncReliefToStock(app);
    drawView3D(app, views.viewRect);
    ShellState& shell = shellOf(app);
    if (shell.saveImageRequested) {
      // Cleared before the capture, so a failed one is reported once and not at each frame. A
      // request made in the 2D view waits until this branch runs.
      shell.saveImageRequested = false;
      shell.imageToSave = captureView3DImage();
      if (shell.imageToSave) chooseFile(app, FilePurpose::saveImage, {".png"}, "preview.png", "");
      else setStatus(app, "Nothing to save yet");
    }
  }
  // Where the view stands, for the widget report of automation and the program's own tests.
  if (app.ui && app.ui->widgetRectReport)
    app.ui->widgetRectReport("view", app.edit.mainView == MainView::design2D ? "2D view" : app.edit.mainView == MainView::model3D ? "3D view" : "Machine view",
                             views.viewRect);
  return millisecondsSince(start);
}

void viewTabs(AppContext& app, const Rect& centre, double s) {
  UiContext& ui = *app.ui;
  std::vector<std::string> items = {"2D View", "3D View"};
  std::vector<Icon> icons = {Icon::view2D, Icon::view3D};
  // The Machine tab stays while its view is shown, even after a disconnect, so the current index
  // has a tab.
  if (machineConnected(app) || app.edit.mainView == MainView::machine) {
    items.push_back("Machine");
    icons.push_back(Icon::machine);
  }
  // The tab index is the MainView value itself, so the order of the items must match the enum.
  int32_t index = int32_t(app.edit.mainView);
  int32_t pressed = -1;
  std::vector<Rect> rects;
  if (tabBarAt(ui, "views", index, items, icons, {centre.x, centre.y, centre.w, ui.theme.tabHeight * s}, pressed,
               rects))
    app.edit.mainView = static_cast<MainView>(index);
}

// Escape closes the drawing tool's form unless a popup or a field has the key first; the text
// form's own text field hands it on too.
void escapeForTools(AppContext& app) {
  UiContext& ui = *app.ui;
  if (ui.popupId != 0 || app.formKind == FormKind::none) return;
  if (ui.focusId == 0 || app.formKind == FormKind::text) drawingToolEscape(app);
}

void splitters(AppContext& app, const WindowLayout& l, double w, double s) {
  UiContext& ui = *app.ui;
  const double top = l.left.y, bottom = l.left.y + l.left.h;
  if (l.leftOpen) {
    // The widest the left side may get. At scale 1 in a window of 600 with 260 on the right this
    // is 180, and the lower limit drops from 240 to 180 too, so the range never turns inside out.
    const double a = std::max(kNarrowest * s, std::min(kSideMax * s, (w - l.rw) - kCentreMin * s));
    double x = l.lw;
    if (splitterV(ui, "left", x, top, bottom, std::min(kLeftMin * s, a), a)) {
      app.leftWidth = x;
      app.dockChanged = true;
      // The other side may have been squeezed this frame. Storing its working width keeps it in
      // place; otherwise the next layout would start from its wider stored width and both sides
      // would shift during the drag.
      if (l.rightOpen) app.rightWidth = l.rightWork;
    }
  }
  if (l.rightOpen) {
    const double a = std::max(kNarrowest * s, std::min(kSideMax * s, w - l.lw - kCentreMin * s));
    double x = w - l.rw;
    // This position is measured from the window's left edge, so the limits are mirrored: the
    // widest side gives the smallest x.
    if (splitterV(ui, "right", x, top, bottom, w - a, w - std::min(kRightMin * s, a))) {
      app.rightWidth = w - x;
      app.dockChanged = true;
      if (l.leftOpen) app.leftWidth = l.leftWork;
    }
  }
  if (l.lw > 0) fillRect(*ui.canvas, {l.lw - 1, top, 1, bottom - top}, ui.theme.divider);
  if (l.rw > 0) fillRect(*ui.canvas, {w - l.rw, top, 1, bottom - top}, ui.theme.divider);
}

}  // namespace

WindowLayout layoutWindow(AppContext& app, double w, double h, double s) {
  settleStoredWidths(app, s);
  WindowLayout l;
  l.leftPanes = !app.dockSides[0].empty();
  l.rightPanes = !app.dockSides[1].empty();
  l.leftOpen = l.leftPanes && app.settings.leftPanelOpen;
  l.rightOpen = l.rightPanes && app.settings.rightPanelOpen;
  l.leftWork = app.leftWidth;
  l.rightWork = app.rightWidth;
  // Needs the open flags and working widths set above, and must come before onlyOne, since it may
  // close one of the sides.
  fitBothSides(app, l, w, s);
  // With panes on both sides, a strip is kept free for the one that may be closed.
  const double room = w - kCentreMin * s - (l.leftPanes && l.rightPanes ? kStrip * s : 0);
  const bool onlyOne = l.leftOpen != l.rightOpen;
  l.lw = sideRoom(l.leftOpen, l.leftPanes, onlyOne, l.leftWork, room, s);
  l.rw = sideRoom(l.rightOpen, l.rightPanes, onlyOne, l.rightWork, room, s);
  const double top = app.ui->theme.menuBarHeight * s + app.ui->theme.toolbarHeight * s;
  const double bottom = h - kStatusBar * s;
  l.left = {0, top, l.lw, bottom - top};
  l.right = {w - l.rw, top, l.rw, bottom - top};
  l.centre = {l.lw, top, w - l.lw - l.rw, bottom - top};
  return l;
}

double drawViews(AppContext& app) {
  UiContext& ui = *app.ui;
  Profiler& profiler = app.profiler;
  const double s = ui.scale, w = ui.windowW, h = ui.windowH;
  const WindowLayout l = layoutWindow(app, w, h, s);
  fillRect(*ui.canvas, l.left, ui.theme.panelBg);
  fillRect(*ui.canvas, l.right, ui.theme.panelBg);

  viewTabs(app, l.centre, s);
  markPhase(profiler, "view tabs");
  const double tabH = ui.theme.tabHeight * s;
  viewsOf(app).viewRect = {l.centre.x, l.centre.y + tabH, l.centre.w, l.centre.h - tabH};
  const double viewMs = drawCurrentView(app);

  // The view's time is returned on its own, so it is kept out of the next phase.
  restartPhaseTimer(profiler);
  drawViewMenus(app);
  drawDebugOverlay3D(app);
  markPhase(profiler, "debug overlay");

  clearDockFrame(app);
  const double strip = ui.theme.tabHeight * s;
  drawDockSide(app, 0, l.left, l.leftOpen, l.leftPanes, strip, 20 * s);
  markPhase(profiler, "left panel");
  drawDockSide(app, 1, l.right, l.rightOpen, l.rightPanes, strip, 20 * s);
  markPhase(profiler, "right panel");

  textToolFrame(app);
  escapeForTools(app);
  drawWorkspaceMenus(app);
  runSectionDrag(app);
  runTabDrag(app, l.centre);
  clipDrag(app, viewsOf(app).viewRect);
  // The layout is stored once a drag has ended, not at every step of it.
  if (app.dockChanged && !ui.buttonDown[MouseButton::left]) {
    app.dockChanged = false;
    saveDockLayout(app);
  }
  // Runs after the check above, so a width changed here is stored in a later frame, once the
  // button is up.
  splitters(app, l, w, s);
  markPhase(profiler, "dock, splitters");

  const double bar = ui.theme.menuBarHeight * s;
  drawMenuBar(app, {0, 0, w, bar});
  markPhase(profiler, "menus");
  drawToolbar(app, {0, bar, w, ui.theme.toolbarHeight * s});
  markPhase(profiler, "toolbar");
  drawStatusBar(app, {0, h - kStatusBar * s, w, kStatusBar * s});
  markPhase(profiler, "status bar");
  return viewMs;
}

}  // namespace mirsel
