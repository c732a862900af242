// Edit scripts: a small text form for tests of the rich-text editing commands.
//
//   === name of the case
//   Markdown of the start, the caret marked {|} and the anchor {^} (no {^}: no selection)
//   $ command arguments
//   $ command arguments
//   Markdown expected at the end, marked the same way
//   undo N redo M
//
// The commands are the editor's commands by short names (see editScriptCommands); a command may
// also check a query and report a mismatch. A caret on a block that holds no text (a horizontal
// line) is shown after the Markdown as a line "{|} on block N" ("{^} on block N" for the anchor).
// After the commands, undoing every recorded step must give back exactly the state before the first
// of them and redoing them all the end state, compared field by field.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "help/richeditor.h"

namespace mirsel::edtest {

struct EditScript {
  std::string name;
  std::string start;                  // marked Markdown
  std::vector<std::string> commands;  // "name arguments"
  std::string expected;               // marked Markdown
  int undo = 0;
  int redo = 0;
};

// Splits a text of scripts; a malformed script is reported by a test failure.
std::vector<EditScript> readEditScripts(std::string_view text);

// An editor on the marked Markdown, with its caret and anchor at the marks.
RichEditorRef markedEditor(std::string_view marked);
// The editor's document as Markdown with its caret and anchor marked.
std::string markedMarkdown(const RichEditor& editor);

// The document field by field (blocks, levels, characters with styles and links resolved).
std::string docFields(const RichDoc& doc);

// Undo and redo as the editor's keys do them: the current state is pushed on the other stack and
// the last entry restored, without repairs.
void scriptUndo(RichEditor& editor);
void scriptRedo(RichEditor& editor);
// Placing the caret with the mouse: clamped, the selection collapsed, the typing style forgotten.
void scriptPlaceCaret(RichEditor& editor, const RichPos& p, bool extend);

// A command gets the editor and its arguments (the rest of the line after the name); it returns an
// empty string, or a description of a failed check.
using ScriptCommand = std::function<std::string(RichEditor&, const std::string&)>;
std::map<std::string, ScriptCommand> editScriptCommands();

// Runs one command line; an unknown command is a failure.
std::string runScriptCommand(RichEditor& editor, const std::map<std::string, ScriptCommand>& commands, const std::string& line);

// Runs the script and reports every difference through test failures.
void runEditScript(const EditScript& script, const std::map<std::string, ScriptCommand>& commands);
void runEditScripts(std::string_view text);

}  // namespace mirsel::edtest
