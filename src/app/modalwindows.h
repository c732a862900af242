// A dialog that waits for an answer blocks every other window of the program: those windows are
// dimmed and say where the answer is expected, and their input is held back by the window layer.
// Here too are the procedures with which the main loop draws and closes the extra windows.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace mirsel {

struct AppContext;
struct OwnWindow;
struct Rect;
struct Window;

// The window holding the dialog that waits now (null: none waits).
std::shared_ptr<Window> modalTarget(AppContext& app);
// Once per frame: the waiting dialog's window becomes the modal child of every other window.
void routeModalDialogs(AppContext& app);
// "Waiting for you to answer in ..." for a window whose modal child is set.
std::string waitingText(AppContext& app, const Window& modalChild);
// Dims the window being drawn and says where the answer is expected, when it has a modal child.
void drawWaitingOverlay(AppContext& app);
// One frame of an extra window: its content, the dialogs opened from it, their answers, the help
// card, F1, and the waiting overlay.
void drawOwnWindowFrame(AppContext& app, OwnWindow& own, const Rect& content);
// The close button of an extra window.
void ownWindowCloseRequested(AppContext& app, OwnWindow& own);

}  // namespace mirsel
