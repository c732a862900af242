#include "panels/texttoolframe.h"

#include <string>

#include "actions/texttoolkeys.h"
#include "document/objects.h"
#include "state/appcontext.h"
#include "state/texttool.h"
#include "state/viewhelpers.h"
#include "views/texttool.h"

namespace mirsel {

namespace {

// The 2D tool mode of the Text tool.
// What editTextObject leaves as the remembered text: the edit has taken nothing yet.
const std::string kNothingTaken(1, '\x01');

DocObject editedText(AppContext& app, int32_t id) {
  const DocObject obj = findObject(*app.document, id);
  return obj && obj->kind == ObjKind::text ? obj : nullptr;
}

// The object being edited takes the settings when they produce something new.
void applyToEditedText(AppContext& app, const DocObject& obj) {
  TextToolState& t = app.textTool;
  const std::string produced = textSettingsSignature(t);
  // An object just opened for editing already shows these settings.
  if (t.textBaseline == kNothingTaken) {
    t.textBaseline = produced;
    return;
  }
  if (produced == t.textBaseline) return;
  t.textBaseline = produced;
  const TextToolSettings settings = t;
  commitText(app, settings, obj->text.anchor.x, obj->text.anchor.y, !t.undoTaken, true);
  t.undoTaken = true;
}

}  // namespace

void textToolFrame(AppContext& app) {
  if (!app.document) return;
  textToolEditor(app);
  TextToolState& t = app.textTool;
  const bool open = app.formKind == FormKind::text && app.edit.toolMode == ToolMode::text;
  if (!open) {
    if (t.editingId != 0 || t.pendingBox) {
      finishTextEdit(app);
      t.pendingBox = false;
    }
    return;
  }
  if (t.editingId != 0) {
    if (const DocObject obj = editedText(app, t.editingId)) {
      applyToEditedText(app, obj);
    } else {
      t.editingId = 0;
      finishTextEdit(app);
    }
    return;
  }
  if (t.pendingBox && !t.text.empty()) {
    commitNewTextAt(app, t.pendingPoint.x, t.pendingPoint.y);
    t.textBaseline = textSettingsSignature(t);
  }
}

}  // namespace mirsel
