/*
 * Hands out the Text tool's one editor, creating it only when none exists.
 */
#include "state/texttool.h"

#include "state/appcontext.h"
#include "ui/texteditor.h"

namespace mirsel {

TextEditor& rawTextToolEditor(AppContext& app) {
  if (!app.textTool.editor) app.textTool.editor = newTextEditor("");
  return *app.textTool.editor;
}

}  // namespace mirsel
