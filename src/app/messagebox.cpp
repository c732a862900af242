/*
 * Ties a one-shot hook to a notice: showNotice stores it in the shell state beside the notice's
 * text, and drawMessageBox runs it once that text has been drawn.
 */
#include "app/messagebox.h"

#include "app/shell.h"
#include "dialogs/boxes.h"
#include "state/appcontext.h"

namespace mirsel {

void showNotice(AppContext& app, const std::string& title, const std::string& text, std::function<void()> shown) {
  showMessage(app, title, text);
  ShellState& shell = shellOf(app);
  shell.noticeText = text;
  shell.noticeShown = std::move(shown);
}

void drawMessageBox(AppContext& app) {
  const bool shown = app.messageDialog.open && app.ui;
  messageBox(app);
  if (!shown) return;
  ShellState& shell = shellOf(app);
  if (shell.noticeShown && shell.noticeText == app.messageText) {
    // Moved out and cleared before the call, so that a hook which itself calls showNotice keeps
    // the new hook it sets.
    std::function<void()> hook = std::move(shell.noticeShown);
    shell.noticeShown = nullptr;
    hook();
  }
}

}  // namespace mirsel
