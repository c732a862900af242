/*
 * Runs the Project Notes dialog frame by frame: drawNotesWindow stacks its rows with a running y,
 * handles their input on the way and passes toolbar codes to runNotesCommand, which edits through
 * the editors held in HelpState. Flags in HelpState carry requests between the parts and into
 * later frames, such as giving the focus to the text or to the link field. The order within a
 * frame matters: the editors are ensured first, Escape is held back while the dialog begins,
 * commands run before the text is drawn, and the notes are written to the document last.
 */
#include "help/noteswindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/sheets.h"
#include "help/helpstate.h"
#include "help/noteseditor.h"
#include "help/notesstore.h"
#include "help/notestoolbar.h"
#include "help/richblocks.h"
#include "help/richcaret.h"
#include "help/richinline.h"
#include "help/richtables.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/settingsseams.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// An empty address is how the Remove button takes a link away. Either way the row closes and the
// focus goes back to the text.
void notesApplyLink(HelpState& help, const std::string& url) {
  if (help.notesEditor) applyLink(*help.notesEditor, url, "");
  help.notesLinkOpen = false;
  help.notesFocusRequest = true;
}

// "Notes for": the project's notes, then every sheet's.
void notesTargetRow(AppContext& app, HelpState& help, const Rect& body, double& y) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const DocumentData& doc = *app.document;
  // The first entry shifts the sheets by one: target 0 is the project's notes, and the sheet at
  // index 2 is target 3.
  std::vector<std::string> items{"All sheets"};
  for (int32_t i = 0; i < int32_t(doc.sheets.size()); ++i) items.push_back(sheetName(doc, i));
  pushLayoutRect(ui, {body.x, y, body.w, rowHeight(ui)});
  beginRow(ui, rowHeight(ui), {80 * s, std::min(280 * s, body.w - 80 * s)});
  label(ui, "Notes for");
  // The combo works on a copy. notesTarget itself has to change inside setNotesTarget, which saves
  // the old notes before it switches.
  int32_t target = help.notesTarget;
  if (combo(ui, "Notes for", target, items)) setNotesTarget(app, target);
  noteWidget(ui, "Notes for", ui.lastRect);
  endRow(ui);
  popLayout(ui);
  y += rowHeight(ui) + 6 * s;
}

void notesLinkRow(AppContext& app, HelpState& help, const Rect& body, double& y) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const double row = rowHeight(ui);
  // The address field takes what the label, two buttons and three gaps leave, but at least 40.
  // With a body of 800, spacing 8 and scale 1 that is 800 - 240 - 24 = 536.
  const double rest = std::max(body.w - 90 * s - 70 * s - 80 * s - 3 * spacing(ui), 40 * s);
  pushLayoutRect(ui, {body.x, y, body.w, row});
  beginRow(ui, row, {90 * s, rest, 70 * s, 80 * s});
  label(ui, "Link address", 0, 0, TextTone::muted);
  const Rect field = nextRect(ui, row, 0);
  const WidgetId id = widgetId(ui, "noteslinkurl");
  // Kept so that notesTakeEscape can tell in a later frame whether this field has the focus.
  help.notesLinkFieldId = id;
  // Served once and cleared; left set, it would pull the focus back into the field on every frame.
  if (help.notesLinkFocusRequest) {
    setFocus(ui, id);
    help.notesLinkFocusRequest = false;
  }
  const TextInputResult r = textInput(ui, id, help.notesLinkUrl, field, "https://... or a file next to the project", false,
                                      false, "", false);
  noteWidget(ui, "Link address", field);
  const bool apply = button(ui, "Apply", ButtonKind::primary);
  const bool remove = button(ui, "Remove");
  endRow(ui);
  popLayout(ui);
  y += row + 6 * s;
  // Enter and Apply both set the trimmed address. Cancelling the field closes the row and leaves
  // the link as it was.
  if (r == TextInputResult::submitted || apply) {
    notesApplyLink(help, std::string(trimUnicodeSpace(help.notesLinkUrl)));
  } else if (remove) {
    notesApplyLink(help, "");
  } else if (r == TextInputResult::cancelled) {
    help.notesLinkOpen = false;
    help.notesFocusRequest = true;
  }
}

void notesFooter(AppContext& app, HelpState& help) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  dialogFooter(ui, help.notesWindow->footerHeight);
  beginRow(ui, rowHeight(ui), {-1, 90 * s});
  label(ui, "Saved with the project as Markdown. Printed with the setup and tool sheets.", 0, 0, TextTone::muted);
  // Only clears the flag: the rest of this frame is still drawn, and the next call of
  // drawNotesWindow gives up the focus.
  if (button(ui, "Close")) help.notesWindow->open = false;
  endRow(ui);
}

// The window keeps Escape from the dialog while its text or link field has the focus: there it
// closes the link row or drops the focus, not the whole window.
std::vector<KeyPress> notesTakeEscape(UiContext& ui, const HelpState& help) {
  std::vector<KeyPress> taken;
  // Focus id 0 means that nothing has the focus; testing it first keeps it from matching an id
  // that is still 0.
  const bool ours = ui.focusId != 0 && (ui.focusId == help.notesEditorId || ui.focusId == help.notesLinkFieldId);
  if (!ours) return taken;
  std::vector<KeyPress> left;
  // Splits the events in two and keeps the order within each part; only Escape is taken out of the
  // queue.
  for (const KeyPress& k : ui.keyEvents) (k.key == Key::escape ? taken : left).push_back(k);
  ui.keyEvents = std::move(left);
  return taken;
}

}  // namespace

std::shared_ptr<DialogState> notesWindowState(AppContext& app) {
  HelpState& help = helpOf(app);
  if (!help.notesWindow) help.notesWindow = std::make_shared<DialogState>();
  return help.notesWindow;
}

void openNotesWindow(AppContext& app) {
  ensureNotesEditor(app);
  DialogState& dialog = *notesWindowState(app);
  dialog.open = true;
  // Makes the dialog take its default place again instead of where it was last left.
  dialog.placed = false;
  helpOf(app).notesFocusRequest = true;
}

// Formatting and table commands act on the formatted editor, while undo and redo act on the one
// being shown. Nothing runs before the formatted editor exists.
void runNotesCommand(AppContext& app, uint8_t code) {
  HelpState& help = helpOf(app);
  if (!help.notesEditor) return;
  RichEditor& ed = *help.notesEditor;
  const RichEditorRef cur = currentNotesEditor(app);
  switch (code) {
    case 2: case 3: case 4: case 5: toggleStyle(ed, code - 2); break;
    case 6:
      // The same command opens and closes the link row. Opening fills the field from the link at
      // the caret and asks for the focus.
      help.notesLinkOpen = !help.notesLinkOpen;
      if (help.notesLinkOpen) {
        help.notesLinkUrl = linkAtCaret(ed).url;
        help.notesLinkFocusRequest = true;
      }
      break;
    case 7: setListKind(ed, ListKind::bullet); break;
    case 8: setListKind(ed, ListKind::ordered); break;
    case 9: setListKind(ed, ListKind::task); break;
    case 10: outdentBlocks(ed); break;
    case 11: indentBlocks(ed); break;
    case 12: toggleQuote(ed); break;
    // A toggle between style 7, the code block, and style 0, the plain paragraph.
    case 13: setBlockStyle(ed, blockStyleAt(ed) == 7 ? 0 : 7); break;
    case 14: insertHorizontalLine(ed); break;
    case 15: insertTable(ed, 3, 3); break;
    case 16:
      // The file chooser is an optional hook; where none is set the command does nothing. It is
      // told the purpose insertImage, and no picture is inserted at this point.
      if (settingsSeams().chooseFile)
        settingsSeams().chooseFile(app, FilePurpose::insertImage, extensionsOf({FileKind::image}), "", "Insert Image");
      break;
    case 17:
      if (cur) undoEdit(*cur);
      break;
    case 18:
      if (cur) redoEdit(*cur);
      break;
    case 19: setSourceMode(app, help.notesSourceEditor == nullptr); break;
    case 20: insertTableRow(ed, false); break;
    case 21: insertTableRow(ed, true); break;
    case 22: insertTableColumn(ed, false); break;
    case 23: insertTableColumn(ed, true); break;
    case 24: deleteTableRow(ed); break;
    case 25: deleteTableColumn(ed); break;
    case 26: setColumnAlign(ed, caLeft); break;
    case 27: setColumnAlign(ed, caCenter); break;
    case 28: setColumnAlign(ed, caRight); break;
    default: break;
  }
}

void drawNotesWindow(AppContext& app) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  HelpState& help = helpOf(app);
  if (!help.notesWindow || !help.notesWindow->open) {
    // A closed window must not keep the keyboard. Only the text's own focus is dropped, so another
    // widget that has it is left alone.
    if (help.notesEditorId != 0 && ui.focusId == help.notesEditorId) setFocus(ui, 0);
    help.notesFocusRequest = false;
    return;
  }
  if (!app.document) return;
  ensureNotesEditor(app);
  const double s = ui.scale;
  DialogState& dialog = *help.notesWindow;
  // Needed before beginDialog and used again by notesFooter; computed only while no height is set.
  if (dialog.footerHeight <= 0) dialog.footerHeight = rowHeight(ui) + 2 * ui.theme.spacing * s;
  // Escape is out of the queue while beginDialog runs, so it does not close the window, and is put
  // back right after for the link field and the text drawn below. It goes back even when the
  // dialog is not shown.
  std::vector<KeyPress> escape = notesTakeEscape(ui, help);
  const bool shown = beginDialog(ui, "notes", "Project Notes", help.notesWindow, 820 * s, 640 * s, kStandardDialog);
  ui.keyEvents.insert(ui.keyEvents.end(), escape.begin(), escape.end());
  if (!shown) return;
  const Rect body = dialogContentRect(ui);
  double y = body.y;
  if (app.document->sheets.size() > 1) notesTargetRow(app, help, body, y);
  const uint8_t t = drawFormatToolbar(app, {body.x, y, body.w, 34 * s});
  // The toolbar has just measured itself, so the rows below move down in the same frame in which
  // it wraps. Two rows at scale 1 give 70, and y moves by 74.
  y += std::max(help.notesToolbarHeight, 34 * s) + 4 * s;
  const bool formatted = help.notesSourceEditor == nullptr;
  uint8_t w = 0;
  if (formatted && help.notesEditor && tableAtCaret(*help.notesEditor)) {
    w = drawTableToolbar(app, {body.x, y, body.w, 26 * s});
    y += 30 * s;
  }
  if (help.notesLinkOpen && formatted) notesLinkRow(app, help, body, y);
  // Code 1 is left out because the toolbar has already applied the style. A formatting code goes
  // before a table code. Afterwards the text gets the focus back, unless the link row is open and
  // its field wants it.
  if (t > 1 || w > 0) {
    runNotesCommand(app, t > 0 ? t : w);
    if (!help.notesLinkOpen) help.notesFocusRequest = true;
  }
  if (t == 1) help.notesFocusRequest = true;
  const double bottom = body.y + body.h;
  // The text area keeps a height of at least 60 even when the rows above leave less.
  const Rect area{body.x, y, body.w, std::max(60 * s, bottom - y)};
  drawNotesEditor(app, area);
  // Comes after the commands and the editor's own input, so the edits of this frame reach the
  // document in this frame.
  syncNotes(app);
  // The rows and the text were placed by rectangles, so the layout is told by hand where the
  // content ends.
  setLayoutCursorY(ui, area.y + area.h);
  extendLayout(ui, area.y + area.h);
  notesFooter(app, help);
  endDialog(ui);
}

}  // namespace mirsel
