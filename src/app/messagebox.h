// The program's message box: a title, a text and "OK", opened by showMessage from anywhere and
// drawn here once per frame while it is open.
#pragma once
#include <functional>
#include <string>

namespace mirsel {

struct AppContext;

// Draws the message box for one frame when it is open. The first frame that shows a notice given
// to showNotice runs that notice's `shown` hook.
void messageBox(AppContext& app);
// Opens the message box with a notice whose `shown` runs once the box has really been drawn, so
// that a notice the user never saw is never remembered as given. A later message replaces the
// notice and drops its hook.
void showNotice(AppContext& app, const std::string& title, const std::string& text, std::function<void()> shown);

}  // namespace mirsel
