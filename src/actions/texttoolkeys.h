// The Text tool's edit as the project sees it: the tool's editor kept in step with the panel's
// text, opening a text object for editing, ending an edit (a text left empty goes, and with it the
// step that created it while that is still the newest), and the keyboard while the user types:
// Escape, Ctrl+Z and Ctrl+Y falling back to the project's Undo and Redo once the editor has
// nothing of its own, and only Ctrl+I, N, O and S left for the application's shortcuts.
#pragma once

#include "document/document.h"

namespace mirsel {

struct AppContext;
struct TextEditor;

// The tool's editor after bringing it in step with the panel's text (in either direction).
TextEditor& textToolEditor(AppContext& app);
// The Text tool and its form are open and a text is being edited or typed.
bool textToolTyping(AppContext& app);
// Makes the text object the one being edited, with the tool taking its text and settings.
void editTextObject(AppContext& app, const DocObject& obj);
// Ends the edit in progress.
void finishTextEdit(AppContext& app);
// Once per frame, before the shortcuts.
void textToolKeys(AppContext& app);

}  // namespace mirsel
