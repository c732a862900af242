/*
 * Draws the two toolbars of the notes editor afresh each frame and turns a click into a command
 * code for the caller to run. The formatting bar places its items through one ToolbarFlow, whose
 * cursor and row move on as items are added, and reads the look of its buttons from the editors in
 * HelpState. It leaves the height it came to in notesToolbarHeight, which the caller needs to
 * place what follows. The table bar keeps to a single row with a plain cursor. Choosing a
 * paragraph style is the only edit made here, so code 1 reports something already done.
 */
#include "help/notestoolbar.h"

#include <algorithm>
#include <vector>

#include "help/helpstate.h"
#include "help/markdownview.h"
#include "help/notesstore.h"
#include "help/richtables.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Widths before scaling; they are multiplied by the interface scale where they are used.
constexpr double kToolbarButtonWidth = 30;
constexpr double kToolbarStyleWidth = 118;
constexpr double kToolbarSwitchWidth = 96;

// One button of the formatting toolbar. The code ties three places together: this table, the
// switch in formatButtonLook and the switch in runNotesCommand must agree on each number.
struct FormatButton {
  const char* id;
  Icon icon;
  // Drawn only when icon is Icon::none, in the given face.
  const char* label;
  FontFace face;
  const char* tip;
  uint8_t code;
  bool struck;
  bool separatorBefore;
};

// In toolbar order; the active and disabled states are read from the editors each frame.
constexpr FormatButton kFormatButtons[] = {
    {"ntb_b", Icon::none, "B", FontFace::bold, "Bold (Ctrl+B)", 2, false, false},
    {"ntb_i", Icon::none, "I", FontFace::italic, "Italic (Ctrl+I)", 3, false, false},
    {"ntb_s", Icon::none, "S", FontFace::regular, "Strikethrough (Ctrl+Shift+X)", 4, true, false},
    {"ntb_c", Icon::none, "<>", FontFace::mono, "Inline code (Ctrl+E)", 5, false, false},
    {"ntb_l", Icon::link, "", FontFace::regular, "Link (Ctrl+K)", 6, false, false},
    {"ntb_ul", Icon::listBullet, "", FontFace::regular, "Bulleted list", 7, false, true},
    {"ntb_ol", Icon::listNumber, "", FontFace::regular, "Numbered list", 8, false, false},
    {"ntb_tl", Icon::listTask, "", FontFace::regular, "Check list", 9, false, false},
    {"ntb_out", Icon::outdent, "", FontFace::regular, "Outdent (Shift+Tab)", 10, false, false},
    {"ntb_in", Icon::indent, "", FontFace::regular, "Indent (Tab)", 11, false, false},
    {"ntb_q", Icon::quote, "", FontFace::regular, "Quote", 12, false, false},
    {"ntb_cb", Icon::codeBlock, "", FontFace::regular, "Code block", 13, false, true},
    {"ntb_hr", Icon::rule, "", FontFace::regular, "Horizontal line", 14, false, false},
    {"ntb_tb", Icon::table, "", FontFace::regular, "Table", 15, false, false},
    {"ntb_im", Icon::image, "", FontFace::regular, "Image...", 16, false, false},
    {"ntb_un", Icon::undo, "", FontFace::regular, "Undo (Ctrl+Z)", 17, false, true},
    {"ntb_re", Icon::redo, "", FontFace::regular, "Redo (Ctrl+Y)", 18, false, false},
};

// The caret block of the formatted editor.
const RichBlock* toolbarCaretBlock(const RichEditor& editor) {
  // The caret can lie outside the block list, and then the result is null, so users of the pointer
  // test it first. The block stays owned by the document.
  const RichDoc& doc = *editor.doc;
  if (editor.caret.block < 0 || editor.caret.block >= int32_t(doc.blocks.size())) return nullptr;
  return doc.blocks[size_t(editor.caret.block)].get();
}

// Looks at the last entry of items alone: with a bullet entry followed by a task entry, the check
// list button lights and the bulleted one does not.
bool innermostListIs(const RichBlock* block, ListKind kind) {
  return block && !block->items.empty() && block->items.back().kind == kind;
}

struct ButtonLook {
  bool active = false;
  bool disabled = false;
};

// Styles, lists and quotes are read from the formatted editor in either view, while undo and redo
// look at the editor being shown. The caller must have made sure that notesEditor exists, since it
// is dereferenced at once.
ButtonLook formatButtonLook(AppContext& app, const FormatButton& b, bool formatted) {
  HelpState& help = helpOf(app);
  const RichEditor& ed = *help.notesEditor;
  const RichEditorRef cur = currentNotesEditor(app);
  const RichBlock* block = toolbarCaretBlock(ed);
  ButtonLook look;
  // The source view disables everything but undo and redo. Cases 10 and 11 only add to this value,
  // so they cannot enable a button again there.
  look.disabled = !formatted && b.code != 17 && b.code != 18;
  switch (b.code) {
    // Codes 2 to 5 stand for style numbers 0 to 3, so strikethrough with code 4 asks for style 2.
    // runNotesCommand subtracts the same 2.
    case 2: case 3: case 4: case 5: look.active = isStyleActive(ed, b.code - 2); break;
    case 6: look.active = help.notesLinkOpen; break;
    case 7: look.active = innermostListIs(block, ListKind::bullet); break;
    case 8: look.active = innermostListIs(block, ListKind::ordered); break;
    case 9: look.active = innermostListIs(block, ListKind::task); break;
    // Outdenting needs something to leave: a list level or a quote level.
    case 10: look.disabled = look.disabled || !block || (block->items.empty() && block->quoteDepth == 0); break;
    case 11: look.disabled = look.disabled || !canIndent(ed); break;
    case 12: look.active = block && block->quoteDepth > 0; break;
    // 7 is the position of "Code block" in the style list of drawFormatToolbar.
    case 13: look.active = blockStyleAt(ed) == 7; break;
    case 17: look.disabled = !cur || !editorCanUndo(*cur); break;
    case 18: look.disabled = !cur || !editorCanRedo(*cur); break;
    default: break;
  }
  return look;
}

// Draws one text button as wide as its label plus padding, moves the cursor past it and returns
// the code on a click, else 0. At scale 1 a label 60 wide gives a button of 74 and moves the
// cursor by 77. Nothing wraps here, unlike in nextToolbarRect.
uint8_t tableToolbarButton(AppContext& app, double& cursor, const Rect& bar, const std::string& id,
                           const std::string& label, uint8_t code, bool active) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const double size = smallFontSize(ui);
  const double w = textWidth(ui, label, size, 0) + 14 * s;
  const Rect r{cursor, bar.y + 2 * s, w, bar.h - 4 * s};
  cursor += w + 3 * s;
  const ButtonState b = buttonBehavior(ui, widgetId(ui, id), r, MouseButton::left);
  noteWidget(ui, label, r);
  Color text = ui.theme.text;
  if (active) {
    fillRoundRect(*ui.canvas, r, 4 * s, withAlpha(ui.theme.accent, 0.18));
    text = ui.theme.accent;
  } else if (b.hovered || b.held) {
    fillRoundRect(*ui.canvas, r, 4 * s, ui.theme.borderHover);
  }
  drawLabel(ui, label, r, text, 0.5, size, 0);
  return b.clicked ? code : 0;
}

}  // namespace

// The height of the rectangle is taken as the height of one row; further rows go below the
// rectangle.
ToolbarFlow newToolbarFlow(const Rect& rect) {
  ToolbarFlow flow;
  flow.x = rect.x;
  flow.y = rect.y;
  flow.width = rect.w;
  flow.height = rect.h;
  flow.cursor = rect.x;
  flow.rowHeight = rect.h;
  return flow;
}

Rect nextToolbarRect(ToolbarFlow& flow, double width, double scale) {
  // An item at the start of a row is never wrapped, so one wider than the whole bar still gets a
  // place. The 0.5 lets rounding pass. With a width of 100, scale 1 and buttons of 30, the cursor
  // goes 0, 32, 64, 96; the fourth would end at 126, so it starts the next row.
  if (flow.cursor > flow.x && flow.cursor + width > flow.x + flow.width + 0.5) {
    flow.cursor = flow.x;
    flow.y += flow.rowHeight + 2 * scale;
  }
  const Rect r{flow.cursor, flow.y, width, flow.rowHeight};
  flow.cursor += width + 2 * scale;
  return r;
}

void toolbarSeparator(AppContext& app, ToolbarFlow& flow) {
  // The cursor is still at the left edge when no item has been placed in this row, and a line
  // there would separate nothing.
  if (flow.cursor <= flow.x + 0.5) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  fillRect(*ui.canvas, {flow.cursor + 3 * s, flow.y + 6 * s, 1, flow.rowHeight - 12 * s}, ui.theme.divider);
  flow.cursor += 8 * s;
}

// A disabled button still takes part in hit testing and shows its tip; only its hover fill and its
// click result are held back.
bool toolbarButton(AppContext& app, ToolbarFlow& flow, const std::string& id, Icon icon, const std::string& label,
                   FontFace face, const std::string& tip, bool active, bool disabled, bool struck) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Rect r = nextToolbarRect(flow, kToolbarButtonWidth * s, s);
  const ButtonState b = buttonBehavior(ui, widgetId(ui, id), r, MouseButton::left);
  Color content;
  // An active button keeps its tinted background even when disabled; only the content turns faint.
  if (active) {
    fillRoundRect(*ui.canvas, r, 4 * s, withAlpha(ui.theme.accent, 0.18));
    content = disabled ? ui.theme.textFaint : ui.theme.accent;
  } else {
    if ((b.hovered || b.held) && !disabled) fillRoundRect(*ui.canvas, r, 4 * s, ui.theme.borderHover);
    content = disabled ? ui.theme.textFaint : ui.theme.text;
  }
  if (icon != Icon::none) {
    drawIcon(*ui.canvas, icon, {r.x + 7 * s, r.y + 7 * s, r.w - 14 * s, r.h - 14 * s}, content, 1);
  } else {
    const double size = 1.05 * fontSize(ui);
    const double w = uiMeasure(app, label, face, size);
    const double ascent = uiAscent(app, face, size);
    const double depth = uiDescent(app, face, size);
    const double x = r.x + (r.w - w) / 2;
    // Centres the span from ascent to descent, not the baseline. With a height of 34, ascent 10
    // and depth 3 the baseline lies at 20.5, so the text covers 10.5 to 23.5 and leaves 10.5 above
    // and below.
    const double baseline = r.y + (r.h + ascent - depth) / 2;
    if (const auto font = uiFont(app, fontFaceIndex(face))) drawText(*ui.canvas, *font, label, x, baseline, size, content);
    // The strike line sits a third of the ascent above the baseline, reaches a little past the
    // label on both sides and is at least one unit thick at small scales.
    if (struck) fillRect(*ui.canvas, {x - s, baseline - 0.33 * ascent, w + 2 * s, std::max(1.0, s)}, content);
  }
  // tooltip gets no rectangle of its own, so the button's must be in lastRect before the call.
  ui.lastRect = r;
  tooltip(ui, tip);
  return b.clicked && !disabled;
}

uint8_t drawFormatToolbar(AppContext& app, const Rect& rect) {
  // Must come before the null test below, because the editors may not have been made yet or may
  // belong to another document.
  ensureNotesEditor(app);
  HelpState& help = helpOf(app);
  if (!app.ui || !help.notesEditor) return 0;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const bool formatted = help.notesSourceEditor == nullptr;
  uint8_t result = 0;
  ToolbarFlow flow = newToolbarFlow(rect);
  // The paragraph style; in the source view its place stays empty so the buttons do not move.
  const double row = rowHeight(ui);
  const Rect list = nextToolbarRect(flow, kToolbarStyleWidth * s, s);
  // nextToolbarRect has already added a gap of 2, so this brings the gap after the style list to
  // 6.
  flow.cursor += 6 * s - 2 * s;
  if (formatted) {
    int32_t style = blockStyleAt(*help.notesEditor);
    static const std::vector<std::string> kStyles = {"Paragraph", "Heading 1", "Heading 2", "Heading 3", "Heading 4",
                                                      "Heading 5", "Heading 6", "Code block"};
    const Rect r{list.x, list.y + (list.h - row) / 2, list.w, row};
    noteWidget(ui, "Paragraph style", r);
    // The index is checked before it becomes a BlockStyle; 0 to 7 are the eight entries of
    // kStyles, which must stay in the order of that type.
    if (comboList(ui, widgetId(ui, "notesfmt"), style, kStyles, r, false) && style >= 0 && style <= 7) {
      setBlockStyle(*help.notesEditor, BlockStyle(style));
      result = 1;
    }
  }
  toolbarSeparator(app, flow);
  for (const FormatButton& b : kFormatButtons) {
    if (b.separatorBefore) toolbarSeparator(app, flow);
    const ButtonLook look = formatButtonLook(app, b, formatted);
    if (toolbarButton(app, flow, b.id, b.icon, b.label, b.face, b.tip, look.active, look.disabled, b.struck))
      result = b.code;
  }
  // The switch between the formatted view and the Markdown source, at the right end.
  const double switchW = kToolbarSwitchWidth * s;
  // The switch is set against the right end of the last row. If the buttons already reach into its
  // place, it gets a row of its own: with a width of 600 at scale 1 it starts at 504, so a cursor
  // at 510 breaks the row.
  const double switchX = flow.x + flow.width - switchW;
  if (flow.cursor > switchX && flow.cursor > flow.x + 0.5) {
    flow.cursor = flow.x;
    flow.y += flow.rowHeight + 2 * s;
  }
  // Taken after the last possible row break, so it covers the switch's row as well: two rows of 34
  // at scale 1 give 70.
  help.notesToolbarHeight = flow.y + flow.rowHeight - rect.y;
  if (flow.cursor < switchX) {
    const Rect r{switchX, flow.y + (flow.rowHeight - row) / 2, switchW, row};
    noteWidget(ui, formatted ? "Markdown" : "Formatted", r);
    if (buttonEx(ui, widgetId(ui, "ntb_src"), formatted ? "Markdown" : "Formatted", r, ButtonKind::normal, Icon::none, false,
                 !formatted))
      result = 19;
    tooltip(ui, formatted ? "Edit the Markdown source" : "Back to the formatted view");
  }
  return result;
}

// Does not make the editors itself; without one, or with the caret outside a table, it draws
// nothing and returns 0, the same as for no click.
uint8_t drawTableToolbar(AppContext& app, const Rect& rect) {
  HelpState& help = helpOf(app);
  if (!app.ui || !help.notesEditor) return 0;
  const RichBlock* table = tableAtCaret(*help.notesEditor);
  if (!table) return 0;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  drawLabel(ui, "Table:", {rect.x, rect.y, 46 * s, rect.h}, ui.theme.textMuted, 0, smallFontSize(ui), 0);
  double cursor = rect.x + 48 * s;
  uint8_t result = 0;
  // Result is written only on a click, so the buttons added after the clicked one do not clear it.
  const auto add = [&](const char* id, const char* label, uint8_t code, bool active) {
    if (const uint8_t r = tableToolbarButton(app, cursor, rect, id, label, code, active)) result = r;
  };
  add("ntt_ra", "+ Row above", 20, false);
  add("ntt_rb", "+ Row below", 21, false);
  add("ntt_cl", "+ Column left", 22, false);
  add("ntt_cr", "+ Column right", 23, false);
  add("ntt_dr", "Delete row", 24, false);
  add("ntt_dc", "Delete column", 25, false);
  cursor += 6 * s;
  const int32_t col = help.notesEditor->caret.col;
  // A column without a stored alignment counts as caNone, and then none of the three alignment
  // buttons is lit.
  const CellAlign align = col >= 0 && col < int32_t(table->aligns.size()) ? table->aligns[size_t(col)] : caNone;
  add("ntt_al", "Left", 26, align == caLeft);
  add("ntt_ac", "Center", 27, align == caCenter);
  add("ntt_ar", "Right", 28, align == caRight);
  return result;
}

}  // namespace mirsel
