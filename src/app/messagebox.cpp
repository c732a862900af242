#include "app/messagebox.h"

#include "app/shell.h"
#include "state/appcontext.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

void showNotice(AppContext& app, const std::string& title, const std::string& text, std::function<void()> shown) {
  showMessage(app, title, text);
  ShellState& shell = shellOf(app);
  shell.noticeText = text;
  shell.noticeShown = std::move(shown);
}

void messageBox(AppContext& app) {
  if (!app.messageDialog.open || !app.ui) return;
  ShellState& shell = shellOf(app);
  if (!shell.messageWindow) shell.messageWindow = std::make_shared<DialogState>();
  DialogState& window = *shell.messageWindow;
  if (!app.messageDialog.setUp) {
    window.open = true;
    app.messageDialog.setUp = true;
  }
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const bool drawn = beginDialog(ui, "msg", app.messageTitle, shell.messageWindow, 420 * s, 170 * s, kStandardDialog);
  if (drawn) {
    if (shell.noticeShown && shell.noticeText == app.messageText) {
      std::function<void()> shown = std::move(shell.noticeShown);
      shell.noticeShown = nullptr;
      shown();
    }
    paragraph(ui, app.messageText, ttNormal, 0, {});
    dialogFooter(ui, 0);
    beginRow(ui, rowHeight(ui), {-1, 90 * s});
    label(ui, "", 0, 0, ttNormal, false, {});
    if (button(ui, "OK", bkPrimary, icNone, 0, false)) window.open = false;
    endRow(ui);
    endDialog(ui);
  }
  // The close button and Escape clear the dialog's own flag; the box follows it.
  if (!window.open) app.messageDialog.open = false;
}

}  // namespace mirsel
