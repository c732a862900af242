// The program's message box, opened by showMessage from anywhere and drawn by the dialogs module
// once per frame while it is open; here the notices that must know the user saw them.
#pragma once
#include <functional>
#include <string>

namespace mirsel {

struct AppContext;

// Draws the message box for one frame when it is open. The first frame that shows a notice given
// to showNotice runs that notice's `shown` hook.
void drawMessageBox(AppContext& app);
// Opens the message box with a notice whose `shown` runs once the box has really been drawn, so
// that a notice the user never saw is never remembered as given. A later message replaces the
// notice and drops its hook.
void showNotice(AppContext& app, const std::string& title, const std::string& text, std::function<void()> shown);

}  // namespace mirsel
