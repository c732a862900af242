// Puts the built-in file chooser where the program asks for a file, and draws it with the message
// box among the frame's dialog results.
#pragma once

namespace mirsel {

struct AppContext;

// The settings dialog's chooser becomes the built-in one, and the frame's dialog results draw it
// (handing the settings files on) before the message box.
void installDialogs();
// One frame of the dialogs the shell draws itself: the chooser, then the message box.
void collectChooserAndMessages(AppContext& app);

}  // namespace mirsel
