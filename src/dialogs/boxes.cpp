#include "dialogs/boxes.h"

#include <algorithm>
#include <string>

#include "dialogs/dialogsstate.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

DialogsState& dialogsOf(AppContext& app) {
  if (!app.dialogs) app.dialogs = std::make_shared<DialogsState>();
  return *app.dialogs;
}

namespace {

// The box's window object follows the application's open flag: a box opened (or re-opened with new
// texts) since the last frame is placed afresh.
DialogState& boxWindow(std::shared_ptr<DialogState>& window, AppDialogState& box) {
  if (!window) window = std::make_shared<DialogState>();
  if (!box.setUp) {
    window->open = true;
    window->placed = false;
    box.setUp = true;
  }
  return *window;
}

}  // namespace

void messageBox(AppContext& app) {
  if (!app.messageDialog.open || !app.ui) return;
  DialogsState& dialogs = dialogsOf(app);
  DialogState& window = boxWindow(dialogs.messageWindow, app.messageDialog);
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  if (beginDialog(ui, "msg", app.messageTitle, dialogs.messageWindow, 420 * s, 170 * s, kStandardDialog)) {
    paragraph(ui, app.messageText);
    // The text is named for the widget report too, so that automation reads what the user reads.
    std::string oneLine = app.messageText;
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    noteWidget(ui, oneLine, ui.lastRect);
    dialogFooter(ui, 0);
    beginRow(ui, rowHeight(ui), {-1, 90 * s});
    label(ui, "");
    if (button(ui, "OK", ButtonKind::primary)) window.open = false;
    endRow(ui);
    endDialog(ui);
  }
  // The close button and Escape clear the window's own flag; the box follows it.
  if (!window.open) app.messageDialog.open = false;
}

double confirmButtonWidth(UiContext& ui, const std::string& label) {
  // Measured at the body size of scale 1, then scaled, so the rule holds at every scale.
  return std::max(textWidth(ui, label, 0, 0) / ui.scale + 24, 90.0) * ui.scale;
}

std::string confirmBox(AppContext& app) {
  if (!app.questionDialog.open || !app.ui) return {};
  DialogsState& dialogs = dialogsOf(app);
  DialogState& window = boxWindow(dialogs.confirmWindow, app.questionDialog);
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const std::string yes = app.questionFirst.empty() ? "Yes" : app.questionFirst;
  const std::string no = app.questionSecond.empty() ? "No" : app.questionSecond;
  const double yesW = confirmButtonWidth(ui, yes), noW = confirmButtonWidth(ui, no);
  const double width = std::max(440 * s, yesW + noW + 60 * s);
  std::string answer;
  bool pressed = false;
  if (beginDialog(ui, "confirm", app.questionTitle, dialogs.confirmWindow, width, 170 * s, kStandardDialog)) {
    paragraph(ui, app.questionText);
    dialogFooter(ui, 0);
    beginRow(ui, rowHeight(ui), {-1, yesW, noW});
    label(ui, "");
    if (button(ui, yes, ButtonKind::primary)) {
      answer = app.questionAnswerId;
      pressed = true;
    }
    if (button(ui, no)) {
      answer = app.questionNoAnswerId;
      pressed = true;
    }
    endRow(ui);
    endDialog(ui);
  }
  if (pressed) window.open = false;
  // The close button and Escape close the box without an answer.
  if (!window.open) app.questionDialog.open = false;
  return answer;
}

}  // namespace mirsel
