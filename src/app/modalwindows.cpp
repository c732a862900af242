/*
 * Finds the window holding the dialog that must be answered, links it to the others as their modal
 * child, and draws and closes the extra windows. modalTarget picks the window, routeModalDialogs
 * stores it in the windows, and drawWaitingOverlay reads it back from the window being drawn, so
 * an overlay follows the last routing. drawOwnWindowFrame records which extra window opened a
 * shared dialog, and modalTarget later uses that owner to find the window again.
 */
#include "app/modalwindows.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/dialogresults.h"
#include "app/ownwindows.h"
#include "app/shell.h"
#include "dialogs/closeprompts.h"
#include "dialogs/tooldb.h"
#include "panels/formtooldesigner.h"
#include "platform/input.h"
#include "platform/window.h"
#include "posteditor/posteditor.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "help/contexthelp.h"
#include "help/helpwindow.h"
#include "state/dock.h"

namespace mirsel {

namespace {

// The overlay sits above everything the window draws in a frame.
constexpr int32_t kOverlayLayer = 40;

// The extra window whose UI context is `ui` and that is not closing (the last such one).
OwnWindowRef windowOfUi(AppContext& app, const std::shared_ptr<UiContext>& ui) {
  OwnWindowRef found;
  for (const OwnWindowRef& own : app.ownWindowList)
    if (!own->closing && own->ui == ui) found = own;
  return found;
}

// The shared dialog that is open, in the search order; its window, or none when no shared
// dialog is open. An owner whose window has gone gives the dialog back to the main window.
bool sharedDialogTarget(AppContext& app, WindowRef& target) {
  for (SharedDialog dialog : kSharedDialogs) {
    if (!sharedDialogOpen(app, dialog)) continue;
    if (const std::shared_ptr<UiContext> owner = dialogOwnerUi(app, dialog)) {
      if (const OwnWindowRef own = windowOfUi(app, owner)) {
        target = own->window;
        return true;
      }
      // A window marked as closing counts as gone too, since windowOfUi skips it. With the owner
      // cleared, later calls go straight to the main window.
      setDialogOwnerUi(app, dialog, nullptr);
    }
    target = app.window;
    return true;
  }
  return false;
}

WindowRef windowShowing(AppContext& app, const std::shared_ptr<DialogState>& state) {
  const OwnWindowRef own = findOwnWindowByOwner(app, state.get());
  return own ? own->window : nullptr;
}

// The state is open and shown in an extra window of its own.
bool openInOwnWindow(const std::shared_ptr<DialogState>& state) { return state && state->open && state->poppedOut; }

void setChildOf(Window& window, const WindowRef& self, const WindowRef& target, bool& changed) {
  // A window never waits for itself: for the target the child is null, which also clears a link
  // left from an earlier dialog.
  const WindowRef child = target == self ? nullptr : target;
  if (modalChild(window) == child) return;
  setModalChild(window, child);
  changed = true;
}

}  // namespace

// The first match wins: shared dialogs, then the two prompts of the main window, then the form
// tool designer, then the Tool Database. The last counts only when it was opened for a pick
// (purpose above 0); browsing with purpose 0 blocks nothing.
WindowRef modalTarget(AppContext& app) {
  WindowRef target;
  if (sharedDialogTarget(app, target)) return target;
  if (unsavedChangesPromptOpen(app) || jobRunningPromptOpen(app))
    return app.window;
  if (const auto designer = formToolDialog(app); openInOwnWindow(designer))
    return windowShowing(app, designer);
  if (const auto database = toolDbOf(app).window; openInOwnWindow(database) && toolDbOf(app).purpose > 0)
    return windowShowing(app, database);
  return nullptr;
}

// A null target clears the links, which ends the waiting. Only a window whose link changed is
// asked to redraw, so its overlay appears or goes without a redraw in every frame.
void routeModalDialogs(AppContext& app) {
  if (!app.window) return;
  const WindowRef target = modalTarget(app);
  bool changed = false;
  setChildOf(*app.window, app.window, target, changed);
  if (changed) app.redrawRequested = true;
  for (const OwnWindowRef& own : app.ownWindowList) {
    if (!own->window) continue;
    bool ownChanged = false;
    setChildOf(*own->window, own->window, target, ownChanged);
    if (ownChanged) own->redrawRequested = true;
  }
}

std::string waitingText(AppContext& app, const Window& child) {
  if (&child == app.window.get()) return "Waiting for you to answer in Mirsel's main window";
  return "Waiting for you to answer in the " + windowTitle(child) + " window";
}

void drawWaitingOverlay(AppContext& app) {
  if (!app.ui || !app.ui->window || !app.ui->canvas) return;
  const WindowRef child = modalChild(*app.ui->window);
  if (!child) return;
  UiContext& ui = *app.ui;
  Canvas& canvas = *ui.canvas;
  const Theme theme = ui.theme;
  const double s = ui.scale;
  const int32_t layer = canvasLayer(canvas);
  setCanvasLayer(canvas, kOverlayLayer);
  fillRect(canvas, {0, 0, ui.windowW, ui.windowH}, {0, 0, 0, 0.35f});
  const std::string text = waitingText(app, *child);
  const double h = 44 * s;
  // At scale 1 a text 500 wide asks for a card of 540; in a window 400 wide the card is held to
  // 368, and the text is then shortened to 348.
  const double w = std::min(textWidth(ui, text, 0, 0) + 40 * s, ui.windowW - 32 * s);
  const Rect card{std::round((ui.windowW - w) / 2), std::round((ui.windowH - h) / 2), w, h};
  drawShadow(canvas, card, 6 * s, 16 * s, theme.shadow);
  fillRoundRect(canvas, card, 6 * s, theme.panelBg);
  strokeRoundRect(canvas, card, 6 * s, 1, theme.divider);
  const std::string shown = ellipsize(ui, text, w - 20 * s, 0);
  drawLabel(ui, shown, card, theme.text, 0.5, 0, 0);
  // The canvas keeps its layer between calls, so later drawing would land on the overlay's layer
  // without this.
  setCanvasLayer(canvas, layer);
}

void drawOwnWindowFrame(AppContext& app, OwnWindow& own, const Rect& content) {
  // The dialog's value is the index, so each entry of kSharedDialogs must be below 4.
  std::array<bool, 4> openBefore{};
  for (SharedDialog dialog : kSharedDialogs) openBefore[dialog] = sharedDialogOpen(app, dialog);
  if (own.ownerObject.lock()) {
    if (own.content) own.content(app);
  } else if (own.key == kHelpTab) {
    const double inset = std::round(app.ui->theme.padding * app.ui->scale);
    drawHelpView(app, {content.x + inset, content.y + inset, content.w - 2 * inset,
                                     content.h - 2 * inset});
  }
  // A dialog that was closed before the content ran and is open now was opened from this window,
  // so it takes this window's UI as its owner. One that was already open keeps the owner it had.
  for (SharedDialog dialog : kSharedDialogs)
    if (!openBefore[dialog] && sharedDialogOpen(app, dialog)) setDialogOwnerUi(app, dialog, own.ui);
  collectDialogResults(app);
  drawHelpCard(app);
  if (keyPressed(*app.ui, Key::f1)) {
    const int topic = helpTopicUnderPointer(*app.ui);
    if (topic >= 0) {
      // F1 is consumed only when a topic lies under the pointer; otherwise the key is left as it
      // was.
      consumeKey(*app.ui, Key::f1);
      shellOf(app).helpTopicRequest = topic;
      app.redrawRequested = true;
    }
  }
  drawWaitingOverlay(app);
}

void ownWindowCloseRequested(AppContext& app, OwnWindow& own) {
  const std::shared_ptr<DialogState> state = own.ownerObject.lock();
  if (!state) {
    closeOwnWindow(app, own);
    return;
  }
  // When requestCloseEditor returns true, the window and its dialog stay as they are.
  if (state == postEditorOf(app).window && requestCloseEditor(app)) return;
  if (state == formToolDialog(app)) {
    // The preview is released with this window's context current and while the window still
    // exists; the main window's context is then made current again.
    if (own.window) makeCurrent(*own.window);
    releaseFormToolPreview(formToolDesignerOf(app));
    if (app.window) makeCurrent(*app.window);
  }
  // closeOwnWindow resets poppedOut but not this flag, so without this line the dialog would still
  // count as open after losing its window.
  state->open = false;
  closeOwnWindow(app, own);
}

}  // namespace mirsel
