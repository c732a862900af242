// The Quote window: the project's quotes listed, the selected one edited in a column of form
// sections under a running summary of its total, cost, profit and margin, its printed pages beside
// the form, and Print, Save PDF and Close in the footer. The window changes the quotes of the
// document in place and writes no file itself. Main thread only.
#pragma once

#include <memory>

namespace mirsel {

struct AppContext;
struct DialogState;

// One frame of the window; the shell calls it every frame and it draws only while open. An error
// raised by what it calls leaves the frame, with what changed before it kept.
void quoteWindow(AppContext& app);
// The window's dialog object, made on first use: the shell hosts the window in one of its own
// through it.
std::shared_ptr<DialogState> quoteDialogState(AppContext& app);

}  // namespace mirsel
