// The Post Processor Editor window: the list of posts, the coloured text with its toolbar, the
// preview beside it, the checker's issues below, and a footer that shows the status or the one open
// question. Every change of data goes through the editor's commands.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/input.h"
#include "posteditor/posteditor.h"
#include "state/appcontext.h"
#include "state/links.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The prompt open in the previous frame: the name field takes the focus once, when a name prompt opens.
PromptKind pewLastPrompt = PromptKind::none;

// The order decides: built-in comes first, then broken, then replacing. The empty entry that
// stands for no selection falls through to an empty text.
std::string pewEntryInfo(const PostEntry& e) {
  if (e.builtIn) return "Built into Mirsel: Save makes your own copy, which replaces it.";
  if (e.broken) return "Yours, does not load: " + e.path;
  if (e.replacesBuiltIn) return "Yours, replaces the built-in post: " + e.path;
  if (!e.path.empty()) return "Yours: " + e.path;
  return "";
}

std::string pewEntryTip(const PostEntry& e) {
  if (e.builtIn) return "Built into Mirsel (read only)";
  return pewEntryInfo(e);
}

// The identity is 0 until pewTextEditor has run once, so before that there is nothing to focus.
void pewFocusEditor(UiContext& ui, PostEditor& ed) {
  if (ed.editorWidget) setFocus(ui, ed.editorWidget);
}

// Both flags go down together, because drawPostEditor reads wasOpen set with open unset as a close
// from the title bar.
void pewClose(PostEditor& ed) {
  ed.window->open = false;
  ed.wasOpen = false;
}

// ---- the header of the detail ----

void pewTitleRow(AppContext& app, PostEditor& ed, double width) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const PostEntry entry = selectedEntry(app);
  const std::string title = entry.name + (editorChanged(app) ? "  (changed)" : "");
  // The title gets its own width plus a margin, but at most 60% of the row. With width 500, scale
  // 1 and a title 400 wide, that is min(300, 416) = 300, so the title is shortened and the info
  // keeps 200.
  const double first = std::min(0.6 * width, 16 * s + textWidth(ui, title, 0, 1));
  beginRow(ui, rowHeight(ui), {first, -1});
  label(ui, ellipsize(ui, title, first, 0), first, 0, TextTone::normal, true);
  const double rest = std::max(width - first, 0.0);
  label(ui, ellipsize(ui, pewEntryInfo(entry), rest, 0), rest, 0, TextTone::muted);
  endRow(ui);
  (void)ed;
}

// Returns 1 for next, -1 for previous and 0 for no request; Enter in the field counts as next.
// Takes three columns of the row the caller has begun.
int pewFindButtons(AppContext& app, PostEditor& ed) {
  UiContext& ui = *app.ui;
  int direction = 0;
  if (passwordField(ui, "ppfind", ed.findText, "Find", 0, false, false) == TextInputResult::submitted) direction = 1;
  if (iconButtonAt(ui, widgetId(ui, "Find previous"), Icon::chevronUp, nextRect(ui, rowHeight(ui), 0), "Find previous",
                   false, false))
    direction = -1;
  if (iconButtonAt(ui, widgetId(ui, "Find next"), Icon::chevronDown, nextRect(ui, rowHeight(ui), 0), "Find next", false,
                   false))
    direction = 1;
  return direction;
}

// Fills two lists in step: items[i] is shown and inserts[i] is what goes into the text. Index 0 is
// the heading with nothing to insert, so each push to one list needs a push to the other.
std::vector<std::string> pewTokenItems(const PostEditor& ed, std::vector<std::string>& inserts) {
  std::vector<std::string> items{"Insert token..."};
  inserts.assign(1, "");
  // The post's own variables are known only while the text builds; with an error in it just the
  // general tokens are offered.
  if (ed.builtPost)
    for (const VarSpec& v : ed.builtPost->vars) {
      items.push_back("[" + v.id + "]  " + v.name);
      inserts.push_back("[" + v.id + "]");
    }
  for (const std::string& t : knownTextTokens()) {
    if (t == "N") continue;  // line numbers are the writer's own
    items.push_back("[" + t + "]");
    inserts.push_back("[" + t + "]");
  }
  return items;
}

void pewTokenList(AppContext& app, PostEditor& ed) {
  UiContext& ui = *app.ui;
  std::vector<std::string> inserts;
  const std::vector<std::string> items = pewTokenItems(ed, inserts);
  // Reset each frame, so the box shows its heading again and works as a menu, not as a lasting
  // choice.
  ed.tokenChoice = 0;
  const Rect r = nextRect(ui, rowHeight(ui), 0);
  const bool chosen = comboList(ui, widgetId(ui, "pptoken"), ed.tokenChoice, items, r, false);
  noteWidget(ui, "pptoken", r);
  if (chosen && ed.tokenChoice > 0 &&
      size_t(ed.tokenChoice) < inserts.size() && ed.editor) {
    insertEdit(*ed.editor, inserts[size_t(ed.tokenChoice)], ui.time);
    ed.tokenChoice = 0;
    // Gives the keyboard back to the text, so typing goes on after the inserted token.
    pewFocusEditor(ui, ed);
  }
}

// Draws one row when wide and three when narrow. drawPostEditor counts on these numbers when it
// places the body, so a row added here must be added there too. Returns the direction of a find
// request, 0 for none.
int pewToolbar(AppContext& app, PostEditor& ed, bool narrow) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const bool changed = editorChanged(app);
  const bool empty = ed.entries.empty();
  int direction = 0;
  // Shared by both layouts. Each button takes the next column of the current row, so beginRow has
  // to come first.
  auto saveRevertExport = [&] {
    if (button(ui, "Save", ButtonKind::primary, Icon::save, 0, empty || !changed)) savePost(app);
    if (button(ui, "Revert", ButtonKind::normal, Icon::none, 0, !changed)) revertPost(app);
    if (button(ui, "Export...", ButtonKind::normal, Icon::none, 0, empty)) choosePostExport(app);
  };
  if (!narrow) {
    // Ten columns, of which the two 16-unit ones are gaps; the empty nextRect calls below use them
    // up so that the later widgets land in their own columns.
    beginRow(ui, rowHeight(ui), {80 * s, 80 * s, 90 * s, 16 * s, 170 * s, 30 * s, 30 * s, 16 * s, -1, 90 * s});
    saveRevertExport();
    nextRect(ui, rowHeight(ui), 0);
    direction = pewFindButtons(app, ed);
    nextRect(ui, rowHeight(ui), 0);
    pewTokenList(app, ed);
    checkbox(ui, "Preview", ed.showPreview);
    endRow(ui);
    return direction;
  }
  beginRow(ui, rowHeight(ui), {-1, -1, -1});
  saveRevertExport();
  endRow(ui);
  beginRow(ui, rowHeight(ui), {-1, 30 * s, 30 * s});
  direction = pewFindButtons(app, ed);
  endRow(ui);
  beginRow(ui, rowHeight(ui), {-1, 90 * s});
  pewTokenList(app, ed);
  checkbox(ui, "Preview", ed.showPreview);
  endRow(ui);
  return direction;
}

// The keys of find and save are read before any field is drawn: a focused field or the text
// editor takes every key of the frame. Returns the direction F3 asks for (0 none).
int pewEditorKeys(AppContext& app, PostEditor& ed) {
  UiContext& ui = *app.ui;
  if (keyPressed(ui, Key::f, modControl, false)) {
    consumeKey(ui, Key::f);
    if (ed.editor && hasSelection(*ed.editor)) {
      const auto [a, b] = selectionRange(*ed.editor);
      // Only a selection within one line becomes the search text, as the field holds a single
      // line. A longer selection leaves the last search text in place.
      if (a.line == b.line) ed.findText = selectedText(*ed.editor);
    }
    // The field is drawn later, in pewToolbar. The identity matches because neither place lies
    // inside a pushId scope.
    setFocus(ui, widgetId(ui, "ppfind"));
  }
  if (keyPressed(ui, Key::s, modControl, false)) {
    consumeKey(ui, Key::s);
    // The key is consumed even when there is nothing to save, so it does not reach the text or a
    // field.
    if (editorChanged(app)) savePost(app);
  }
  if (!keyPressed(ui, Key::f3)) return 0;
  const int direction = shiftDown(ui) ? -1 : 1;
  consumeKey(ui, Key::f3);
  return direction;
}

// A hit moves the focus to the text; a miss is reported in the status. Direction -1 searches
// backwards.
void pewFind(AppContext& app, PostEditor& ed, int direction) {
  if (direction == 0 || ed.findText.empty() || !ed.editor) return;
  if (findText(*ed.editor, ed.findText, direction < 0)) {
    pewFocusEditor(*app.ui, ed);
  } else {
    ed.status = "\"" + ed.findText + "\" is not in the text.";
    ed.statusIsError = true;
  }
}

// ---- the body ----

void pewTextEditor(AppContext& app, PostEditor& ed, const Rect& r) {
  UiContext& ui = *app.ui;
  PostColorEnv env;
  // While the text has an error there is no built post, and the highlighter gets an empty set of
  // known tokens.
  if (ed.builtPost) env.known = knownTokens(ed.builtPost);
  env.theme = ui.theme;
  const std::shared_ptr<GlyphAtlas> mono = uiFont(app, 4);
  if (mono && ed.editor)
    textEditor(ui, "ppedit", *ed.editor, r, *mono, [&env](const std::string& line) { return highlightPostLine(line, env); },
               0, true, false, false);
  ed.editorWidget = widgetId(ui, "ppedit");
  noteWidget(ui, "ppedit", r);
  // The version shows edits from any source, the keyboard as well as a token inserted by the
  // toolbar earlier in the frame. selectPost sets seenCounter itself, so loading a post does not
  // end up here.
  if (ed.editor && ed.editor->version != ed.seenCounter) {
    ed.seenCounter = ed.editor->version;
    ed.lastEditTime = ui.time;
    recheckPost(app);
  }
}

// Divides what is left below the toolbar: the issues at the bottom, the text above them, and the
// preview beside the text or, when narrow, under it. The layout cursor must already stand below
// the toolbar.
void pewBody(AppContext& app, PostEditor& ed, const Rect& detail, bool narrow) {
  UiContext& ui = *app.ui;
  const double s = ui.scale, sp = spacing(ui);
  const double top = layoutCursorY(ui);
  const double bottom = detail.y + detail.h;
  const size_t shown = std::min<size_t>(ed.issues.size(), 4);
  // At most four issues are given room and the rest scroll: six issues at scale 1 take 8 + 22 * 4
  // = 96. The 22 is the row height drawPostIssues uses. Without issues one row remains for its
  // message.
  const double issuesH = ed.issues.empty() ? rowHeight(ui) : 8 * s + 22 * s * double(shown);
  const Rect issues{detail.x, bottom - issuesH, detail.w, issuesH};
  // Held at zero so that a very low window does not give a negative height.
  const double textH = std::max(issues.y - sp - top - 2 * sp, 0.0);
  const Rect area{detail.x, top + sp, detail.w, textH};
  Rect editorRect = area, previewRect;
  if (ed.showPreview) {
    if (!narrow) {
      // At an area width of 700 and spacing 8, the text gets 406 and the preview 700 - 406 - 16 =
      // 278.
      editorRect.w = std::round(0.58 * area.w);
      previewRect = {area.x + editorRect.w + 2 * sp, area.y, std::max(area.w - editorRect.w - 2 * sp, 0.0), area.h};
    } else {
      editorRect.h = std::round(0.55 * area.h);
      previewRect = {area.x, area.y + editorRect.h + sp, area.w, std::max(area.h - editorRect.h - sp, 0.0)};
    }
  }
  // Comes before updatePreview, so that the preview works with the post as checked in this same
  // frame.
  pewTextEditor(app, ed, editorRect);
  if (ed.showPreview) {
    // A hidden preview is not updated.
    updatePreview(app);
    drawPostPreview(app, previewRect);
  }
  drawPostIssues(app, issues);
}

// ---- the footer's rows ----

void pewSaveQuestion(AppContext& app, PostEditor& ed, const Rect& rect) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  beginRow(ui, rowHeight(ui), {-1, 90 * s, 100 * s, 90 * s});
  const std::string q = "Save the changes to " + selectedEntry(app).name + "?";
  // The three buttons take 280 units; the other 20 are for the gaps between the columns.
  label(ui, ellipsize(ui, q, std::max(rect.w - 300 * s, 0.0), 0), 0, 0, TextTone::normal, true);
  // Remembered because the prompt is cleared before the code decides between closing and
  // continuing.
  const PromptKind asked = ed.prompt;
  const bool save = button(ui, "Save", ButtonKind::primary);
  const bool discard = button(ui, "Don't save", ButtonKind::danger);
  const bool cancel = button(ui, "Cancel");
  endRow(ui);
  // When the save fails the question stays open and nothing is closed or switched, so the edits
  // are kept.
  if (save && !savePost(app)) return;
  // Declares the present text the saved one. editorChanged is then false, and the close or the
  // pending action goes ahead without asking again.
  if (discard && ed.editor) ed.savedText = editorText(*ed.editor);
  if (save || discard || cancel) ed.prompt = PromptKind::none;
  // Cancel ends here: the prompt is gone, while the text and the selection stay as they were.
  if (!save && !discard) return;
  if (asked == PromptKind::saveBeforeClose) pewClose(ed);
  else continuePending(app);
}

// Serves both New and Copy, which differ only in the label and in the text the post starts from.
void pewNameQuestion(AppContext& app, PostEditor& ed) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  beginRow(ui, rowHeight(ui), {150 * s, -1, 90 * s, 90 * s});
  label(ui, ed.prompt == PromptKind::newName ? "New post's name" : "Name of the copy", 0, 0, TextTone::normal, true);
  // drawEditorFooter updates pewLastPrompt after drawing, so the two differ only in the prompt's
  // first frame. Setting the focus every frame would keep the user from leaving the field.
  if (pewLastPrompt != ed.prompt) setFocus(ui, widgetId(ui, "ppname"));
  const bool enter = passwordField(ui, "ppname", ed.nameText, "e.g. My router (mm)", 0, false, false) == TextInputResult::submitted;
  const bool create = button(ui, "Create", ButtonKind::primary);
  const bool cancel = button(ui, "Cancel");
  endRow(ui);
  if (enter || create) {
    const PromptKind asked = ed.prompt;
    ed.prompt = PromptKind::none;
    // A copy starts from the editor's present text, unsaved edits included, not from the file on
    // disk.
    const std::string text = asked == PromptKind::newName ? newPostTemplate() : (ed.editor ? editorText(*ed.editor) : "");
    // A refused name, such as an empty or a used one, brings the question back with the typed name
    // still in it.
    if (!createPost(app, ed.nameText, text)) ed.prompt = asked;
  } else if (cancel) {
    ed.prompt = PromptKind::none;
  }
}

void pewDeleteQuestion(AppContext& app, PostEditor& ed, const Rect& rect) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  beginRow(ui, rowHeight(ui), {-1, 100 * s, 90 * s});
  const PostEntry e = selectedEntry(app);
  const std::string q = e.replacesBuiltIn ? "Delete your copy of " + e.name + "? The built-in post comes back."
                                          : "Delete " + e.name + "? This cannot be undone.";
  label(ui, ellipsize(ui, q, std::max(rect.w - 210 * s, 0.0), 0), 0, 0, TextTone::normal, true);
  const bool remove = button(ui, "Delete", ButtonKind::danger);
  const bool cancel = button(ui, "Cancel");
  endRow(ui);
  // Cleared before the deletion, so that the footer returns to the status row, where deletePost
  // reports success or failure.
  if (remove || cancel) ed.prompt = PromptKind::none;
  if (remove) deletePost(app);
}

void pewStatusRow(AppContext& app, PostEditor& ed, const Rect& rect) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  beginRow(ui, rowHeight(ui), {-1, 90 * s});
  if (ed.status.empty()) {
    // An empty status must still use up the first column, or the Close button would land in the
    // wide one.
    nextRect(ui, rowHeight(ui), 0);
  } else if (!ed.statusIsError && !linkifyPaths(app, ed.status, {}).empty()) {
    pathLinkLabel(app, ed.status, TextTone::muted);
  } else {
    const double room = std::max(rect.w - 110 * s, 0.0);
    const std::string shown = ellipsize(ui, ed.status, room, 0);
    const Rect r = nextRect(ui, rowHeight(ui), 0);
    drawLabel(ui, shown, r, ed.statusIsError ? ui.theme.danger : ui.theme.textMuted, 0, 0, 0);
    // The tip with the full text is needed only when the label was cut.
    if (shown != ed.status) hoverTip(ui, ed.status, r);
  }
  if (button(ui, "Close", ButtonKind::primary)) {
    // With unsaved changes the button only opens the question; pewSaveQuestion closes the window
    // after the answer.
    if (editorChanged(app)) ed.prompt = PromptKind::saveBeforeClose;
    else pewClose(ed);
  }
  endRow(ui);
}

}  // namespace

void drawPostList(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  PostEditor& ed = postEditorOf(app);
  const double s = ui.scale, sp = spacing(ui);
  pushLayoutRect(ui, rect);
  label(ui, "Posts", 0, 0, TextTone::normal, true);
  const double top = layoutCursorY(ui);
  // Leaves room for the two rows of buttons and their spacing. With a height of 500 from y 0, rows
  // of 28, spacing 8 and top at 36, the list gets 500 - 56 - 16 - 36 = 392.
  const Rect listRect{rect.x, top, rect.w, std::max(rect.y + rect.h - 2 * rowHeight(ui) - 2 * sp - top, 0.0)};
  const Rect inner = beginScroll(ui, "pplist", listRect, ui.theme.panelBg, false);
  noteWidget(ui, "pplist", listRect);
  pushLayoutRect(ui, {inner.x + 4 * s, inner.y, std::max(inner.w - 8 * s, 0.0), inner.h});
  for (size_t i = 0; i < ed.entries.size(); ++i) {
    const PostEntry e = ed.entries[i];
    const Icon icon = e.broken ? Icon::warning : e.builtIn ? Icon::lock : Icon::notes;
    const Color iconColor = e.broken ? ui.theme.danger : e.replacesBuiltIn ? ui.theme.accent : Color{};
    // Every row uses the label "pp", so the index is what keeps their identities apart.
    pushIdIndex(ui, int64_t(i));
    const ListItemResult r = listItem(ui, "pp", e.name, int32_t(i) == ed.selected, icon, 0, iconColor, itemHeight(ui));
    popId(ui);
    noteWidget(ui, "pp" + std::to_string(i), ui.lastRect);
    hoverTip(ui, pewEntryTip(e), ui.lastRect);
    if (!r.clicked) continue;
    // Clicks do not switch posts while a question is open, since the answer would then apply to
    // another post. If askBeforeSwitch returns false the selection stays, and continuePending
    // makes the switch later.
    if (int32_t(i) != ed.selected && ed.prompt == PromptKind::none && askBeforeSwitch(app, PendingAction::select, e.path))
      selectPost(app, int32_t(i));
    // Also reached by clicking the post already selected, which in the narrow layout is the way
    // from the list back to its text. While a question is open the list stays in view.
    if (ed.prompt == PromptKind::none) ed.showDetail = true;
  }
  popLayout(ui);
  endScroll(ui, "pplist");
  setLayoutCursorY(ui, listRect.y + listRect.h + sp);
  const bool empty = ed.entries.empty();
  const PostEntry sel = selectedEntry(app);
  beginRow(ui, rowHeight(ui), {-1, -1});
  // askBeforeSwitch runs only on a click. If it returns false, continuePending opens the same name
  // prompt once the changes are dealt with.
  if (button(ui, "New...", ButtonKind::normal, Icon::newFile) && askBeforeSwitch(app, PendingAction::newPost, "")) {
    ed.prompt = PromptKind::newName;
    ed.nameText.clear();
  }
  // Does not ask about unsaved edits, because the copy takes the edited text along.
  if (button(ui, "Copy...", ButtonKind::normal, Icon::copy, 0, empty)) {
    ed.prompt = PromptKind::copyName;
    ed.nameText = sel.name + " copy";
  }
  endRow(ui);
  beginRow(ui, rowHeight(ui), {-1, -1});
  if (button(ui, "Import...", ButtonKind::normal, Icon::importFile) && askBeforeSwitch(app, PendingAction::import_, "")) choosePostImport(app);
  // Disabled for built-in posts, which deletePost refuses as well. For a copy that hides a
  // built-in, deleting is restoring, so the label says that.
  if (button(ui, sel.replacesBuiltIn ? "Restore built-in" : "Delete", ButtonKind::normal, Icon::deleteItem, 0, empty || sel.builtIn))
    ed.prompt = PromptKind::confirmDelete;
  endRow(ui);
  dropLayout(ui);
}

void drawEditorFooter(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  PostEditor& ed = postEditorOf(app);
  pushLayoutRect(ui, rect);
  // The question's "Save" and "Delete" are other buttons than the toolbar's and the list's.
  pushId(ui, "ppfooter");
  const double top = layoutCursorY(ui);
  // One footer for all prompts: while a question is open it takes the place of the status row and
  // its Close button.
  switch (ed.prompt) {
    case PromptKind::saveBeforeClose:
    case PromptKind::saveBeforeSwitch:
      pewSaveQuestion(app, ed, rect);
      break;
    case PromptKind::newName:
    case PromptKind::copyName:
      pewNameQuestion(app, ed);
      break;
    case PromptKind::confirmDelete:
      pewDeleteQuestion(app, ed, rect);
      break;
    default:
      pewStatusRow(app, ed, rect);
      break;
  }
  // Measured for the next frame, where drawPostEditor uses it to size the footer of the narrow
  // layout.
  ed.footerHeight = layoutCursorY(ui) - top;
  popId(ui);
  dropLayout(ui);
  // Must stay after the switch: pewNameQuestion compares against the previous frame's value to
  // notice a newly opened prompt.
  pewLastPrompt = ed.prompt;
}

void drawPostPreview(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  PostEditor& ed = postEditorOf(app);
  const double s = ui.scale;
  pushLayoutRect(ui, rect);
  beginRow(ui, rowHeight(ui), {-1, 90 * s});
  // The combo box works on a 32-bit value, so the 8-bit field is copied out and written back
  // clamped.
  int32_t source = ed.previewSource;
  const Rect sourceRect = nextRect(ui, rowHeight(ui), 0);
  const bool sourceChanged = comboList(ui, widgetId(ui, "ppsource"), source,
                                       {"Sample moves", "Toolpaths ticked in Save Toolpaths"}, sourceRect, false);
  noteWidget(ui, "ppsource", sourceRect);
  if (sourceChanged) {
    ed.previewSource = uint8_t(std::clamp(source, 0, 1));
    // Marks the preview as out of date although the text has not changed, because the same text
    // gives other lines for another source.
    ed.previewCounter = -1;
  }
  label(ui, std::to_string(ed.previewLines.size()) + " lines", 0, 1, TextTone::muted);
  endRow(ui);
  const double top = layoutCursorY(ui) + spacing(ui);
  const Rect area{rect.x, top, rect.w, std::max(rect.y + rect.h - top, 0.0)};
  const Rect clip = beginScroll(ui, "pppreview", area, ui.theme.panelBg, false);
  noteWidget(ui, "pppreview", area);
  pushLayoutRect(ui, {clip.x + 6 * s, clip.y, std::max(clip.w - 12 * s, 0.0), clip.h});
  const double lineH = 16 * s;
  // Reserves the height of all lines so that the scroll range is right, though only the visible
  // ones are drawn: 100 lines take 1608 units at scale 1.
  const Rect content = nextRect(ui, (double(ed.previewLines.size()) * 16 + 8) * s, 0);
  const std::shared_ptr<GlyphAtlas> mono = uiFont(app, 4);
  if (mono && !ed.previewLines.empty()) {
    const int32_t n = int32_t(ed.previewLines.size());
    // Finds the visible lines from the scroll offset. With the clip at y 200 and 320 high, the
    // content at y 40 and lines of 16, the first is 160 / 16 = 10 and the last 480 / 16 = 30.
    // Rounding outwards keeps lines that are only partly visible.
    const int32_t first = std::clamp(int32_t(std::floor((clip.y - content.y) / lineH)), 0, n);
    const int32_t last = std::clamp(int32_t(std::ceil((clip.y + clip.h - content.y) / lineH)), 0, n - 1);
    const double size = smallFontSize(ui) + 1;
    for (int32_t i = first; i <= last && i < n; ++i) {
      const std::string& line = ed.previewLines[size_t(i)];
      const Vec2 at{content.x, content.y + i * lineH + 12 * s};
      // Without the hook the line is drawn in the plain text colour.
      if (postEditorHooks().drawGcodeText) postEditorHooks().drawGcodeText(app, *mono, line, at, size);
      else drawText(*ui.canvas, *mono, line, at.x, at.y, size, ui.theme.text);
    }
  }
  popLayout(ui);
  endScroll(ui, "pppreview");
  dropLayout(ui);
}

// Shows one row per issue; clicking one that has a line number moves the text to that line and
// focuses it.
void drawPostIssues(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  PostEditor& ed = postEditorOf(app);
  const double s = ui.scale;
  pushLayoutRect(ui, rect);
  if (ed.issues.empty()) {
    label(ui, "No problems found.", 0, 0, TextTone::muted);
    dropLayout(ui);
    return;
  }
  const Rect inner = beginScroll(ui, "ppissues", rect, ui.theme.panelBg, false);
  noteWidget(ui, "ppissues", rect);
  pushLayoutRect(ui, {inner.x + 4 * s, inner.y, std::max(inner.w - 8 * s, 0.0), inner.h});
  for (size_t i = 0; i < ed.issues.size(); ++i) {
    const LintIssue& issue = ed.issues[i];
    const std::string text =
        issue.line > 0 ? "Line " + std::to_string(issue.line) + ": " + issue.message : issue.message;
    // The same colours recheckPost gives the marks in the text, so a row and its mark look alike.
    const Color color = issue.isError ? ui.theme.danger : hexColor(0xD08A00, 1.0);
    pushIdIndex(ui, int64_t(i));
    const ListItemResult r = listItem(ui, "iss", text, false, issue.isError ? Icon::warning : Icon::info, 0, color, 22 * s);
    popId(ui);
    noteWidget(ui, "iss" + std::to_string(i), ui.lastRect);
    if (r.clicked && issue.line > 0 && ed.editor) {
      gotoLine(*ed.editor, issue.line);
      pewFocusEditor(ui, ed);
    }
  }
  popLayout(ui);
  endScroll(ui, "ppissues");
  dropLayout(ui);
}

void drawPostEditor(AppContext& app) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  PostEditor& ed = postEditorOf(app);
  // The title bar's close button with unsaved changes turns into the question.
  if (ed.wasOpen && !ed.window->open && editorChanged(app)) {
    ed.window->open = true;
    ed.prompt = PromptKind::saveBeforeClose;
  }
  // Recorded after the check above, so a window that was reopened for the question counts as open
  // in the next frame.
  ed.wasOpen = ed.window->open;
  if (!ed.window->open) return;
  const double s = ui.scale;
  if (!beginDialog(ui, "posteditor", "Post Processor Editor", ed.window, 1180 * s, 740 * s,
                   DialogFlags::dfClosable | DialogFlags::dfResizable))
    return;
  ui.contextLabel = "posteditor";
  // Covers a window opened by other means than openPostEditor. selectPost creates the text editor
  // even when the list is empty.
  if (!ed.editor) selectPost(app, 0);
  const Rect content = dialogContentRect(ui);
  // The same 640-unit limit is passed to masterDetail below, so the toolbar and the panes change
  // layout on the same scale.
  const bool narrow = 640 * s > content.w;
  // Uses the height measured in the previous frame, so a footer that changes its height fits one
  // frame later. The wide layout reckons with a single row.
  const double footerH = narrow ? std::max(rowHeight(ui), ed.footerHeight) : rowHeight(ui);
  const Rect footer{content.x, content.y + content.h - footerH, content.w, footerH};
  const Rect upper{content.x, content.y, content.w, std::max(content.h - footerH - spacing(ui), 0.0)};
  const MasterDetailLayout md = masterDetail(ui, upper, 240 * s, 2 * spacing(ui), 640 * s, ed.showDetail, "Posts");
  if (md.showList) drawPostList(app, md.list);
  // In the narrow layout with only the list in view, the find and save keys are not read and no
  // text is drawn, but the footer is, so questions can still be answered.
  if (!md.showDetail) {
    drawEditorFooter(app, footer);
    setLayoutCursorY(ui, content.y + content.h);
    endDialog(ui);
    return;
  }
  const int keyDirection = pewEditorKeys(app, ed);
  pushLayoutRect(ui, md.detail);
  pewTitleRow(app, ed, md.detail.w);
  const int clicked = pewToolbar(app, ed, narrow);
  // A click in the toolbar takes precedence over F3 in the same frame.
  pewFind(app, ed, clicked != 0 ? clicked : keyDirection);
  // The title and the toolbar take two rows when wide and four when narrow. With rows of 28 and
  // spacing 8, the body starts 72 or 144 below the top of the pane; pewBody reads this position
  // from the cursor.
  setLayoutCursorY(ui, md.detail.y + (rowHeight(ui) + spacing(ui)) * (narrow ? 4 : 2));
  pewBody(app, ed, md.detail, narrow);
  dropLayout(ui);
  drawEditorFooter(app, footer);
  // The panes are placed in the body by hand and fill it exactly: their own boxes are dropped, not
  // measured, so the body never thinks it needs to scroll.
  setLayoutCursorY(ui, content.y + content.h);
  endDialog(ui);
}

}  // namespace mirsel
