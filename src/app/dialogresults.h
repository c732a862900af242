// Where the answers of the shared dialogs go: the file chooser's path, by what the chooser was
// opened for, and the confirm box's answer key, by its text. The shared dialogs (file chooser,
// message box, confirm box, print dialog) are drawn in the window they were opened in; each window
// collects its own answers in its drawing pass.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

struct AppContext;
struct UiContext;

// The four dialogs every window can show, in the order a search for the waiting one takes them.
enum SharedDialog : uint8_t { sdFileChooser = 0, sdMessageBox = 1, sdConfirmBox = 2, sdPrintDialog = 3 };
inline constexpr SharedDialog kSharedDialogs[] = {sdFileChooser, sdMessageBox, sdConfirmBox, sdPrintDialog};

bool sharedDialogOpen(AppContext& app, SharedDialog dialog);
// The UI context of the window the dialog was opened in; null for the main window.
std::shared_ptr<UiContext> dialogOwnerUi(AppContext& app, SharedDialog dialog);
// Null gives the dialog back to the main window.
void setDialogOwnerUi(AppContext& app, SharedDialog dialog, const std::shared_ptr<UiContext>& ui);
// Whether the dialog belongs to the window whose UI context is being drawn (app.ui).
bool dialogOwnedByWindow(AppContext& app, SharedDialog dialog);

// Runs the action of the chooser's current purpose for a chosen path.
void handleChosenFile(AppContext& app, const std::string& path);
// The operation ids after the first colon of a spoilboard answer, in order; empty pieces are
// skipped, and a piece that is not a whole number raises ValueError.
std::vector<int32_t> answerIds(std::string_view key);
// Runs the action of a confirm box's answer key; an unknown key does nothing.
void runConfirmation(AppContext& app, const std::string& key);
// Once per drawn window: the dialogs that belong to it, and the actions of their answers.
void collectDialogResults(AppContext& app);
// The two halves of it, for the main window, whose many windows the file chooser must stand above
// (modal windows stack in the order they are drawn): the file chooser, and the other dialogs.
void fileChooserStep(AppContext& app);
void dialogBoxesStep(AppContext& app);

}  // namespace mirsel
