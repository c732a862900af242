// The Project Notes window: which notes are edited (the project's or a sheet's), the formatting
// and table toolbars, the link row, the text area and a footer saying where the notes go; and the
// runner of the toolbars' and keys' command codes.
#pragma once

#include <cstdint>
#include <memory>

namespace mirsel {

struct AppContext;
struct DialogState;

// Draws and runs the window for one frame, open or not (closed, it only gives up the focus).
void drawNotesWindow(AppContext& app);
// Runs one command code of the toolbars (2 to 28); other codes do nothing.
void runNotesCommand(AppContext& app, uint8_t code);
// Opens the window at its default place with the focus in the text.
void openNotesWindow(AppContext& app);
// The window's dialog object, made on first use; its open flag lights the toolbar button.
std::shared_ptr<DialogState> notesWindowState(AppContext& app);

}  // namespace mirsel
