/*
 * Shows the help in its own window or in the side panel, and runs its bar, contents, search
 * results and history around the page view. openHelp first brings up the place named by
 * settings.helpPlace, then goes to the page, or leaves it pending until the manual is loaded. On
 * each frame drawHelpView draws the bar, which yields the query, then feeds the search thread and
 * fills the body with contents or results and the page. These parts talk through HelpState: clicks
 * call goToHelpPage, and the page view picks up the new page and scroll request when it draws.
 */
#include "help/helpwindow.h"

#include <algorithm>
#include <cmath>

#include "gpu/glyphatlas.h"
#include "help/helpsearch.h"
#include "help/helpstate.h"
#include "help/helpview.h"
#include "help/markdownview.h"
#include "help/printmanual.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "state/dock.h"
#include "state/placement.h"
#include "state/settings.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/menubar.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

constexpr const char* kHelpWindowTitle = "Mirsel Help";
constexpr int32_t kHelpWindowWidth = 960;
constexpr int32_t kHelpWindowHeight = 760;
// Multiplied by the UI scale before use: at scale 1.5 the narrow layout holds below 930 pixels.
constexpr double kHelpNarrowBelow = 620;
constexpr int32_t kEnterSearchLimit = 60;
constexpr const char* kPlaceTooltip = "Where Help is shown: in its own window or in the side panel";
constexpr const char* kPlaceTooltipOther = "Print the manual, or close Help";

bool inSidePanel(const AppContext& app) { return app.settings.helpPlace == kHelpPlacePanel; }

// A window that is closing, or that belongs to a living owner object, does not count, so help on
// its way out already reads as closed.
bool helpWindowOpen(const AppContext& app) {
  for (const std::shared_ptr<OwnWindow>& own : app.ownWindowList)
    if (own && own->key == kHelpTab && !own->ownerObject.lock() && !own->closing) return true;
  return false;
}

void showInSidePanel(AppContext& app) {
  const PanelPlace place = locatePanel(app, kHelpTab);
  // A docked panel is just brought to the front, and dockChanged stays untouched because the
  // arrangement is the same.
  if (place.docked()) {
    app.dockSides[size_t(place.side)][size_t(place.pane)].active = place.position;
    setActiveSide(app, place.side);
    return;
  }
  std::vector<DockPane>& right = app.dockSides[1];
  // A side without panes gets one first, since the panel is added to pane 0.
  if (right.empty()) right.push_back(DockPane{{}, 0, 1.0});
  right[0].panels.push_back(kHelpTab);
  right[0].active = int32_t(right[0].panels.size()) - 1;
  app.dockChanged = true;
  setActiveSide(app, 1);
}

void showHelpInPlace(AppContext& app) {
  if (!inSidePanel(app)) {
    // When the hook is not set or reports failure, the setting itself turns to the panel.
    // isHelpShown and closeHelp go by that setting, so they would otherwise look for the help in
    // the wrong place.
    const HelpWindowHooks& hooks = helpWindowHooks();
    if (hooks.openWindow &&
        hooks.openWindow(app, kHelpTab, kHelpWindowTitle, kHelpWindowWidth, kHelpWindowHeight))
      return;
    // Only in memory: the preference reaches the file with the next save of the preferences.
    app.settings.helpPlace = kHelpPlacePanel;
    setStatus(app, "Help could not open a window of its own: it opens in the side panel");
  }
  showInSidePanel(app);
}

void openPrintManualFromHelp(AppContext& app) {
  openPrintManual(app);
  // The Print Manual window belongs to the main window, which may lie under the help's window.
  if (!inSidePanel(app) && helpWindowHooks().raiseMainWindow) helpWindowHooks().raiseMainWindow(app);
  app.redrawRequested = true;
}

// While the field has the focus, the text being typed is in its edit state and not yet in
// helpQuery. Reading it from there lets the results follow the typing without waiting for Enter.
std::string liveQuery(UiContext& ui, const HelpState& help) {
  const WidgetId id = widgetId(ui, "helpsearch");
  return isFocused(ui, id) ? fieldState(ui, id).editText : help.helpQuery;
}

void drawLoadingView(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // Called on every frame of the wait, which works because a load already asked for is not posted
  // again.
  requestHelpLoad(app);
  pushLayoutRect(ui, {rect.x + 12 * s, rect.y + 12 * s, std::max(rect.w - 24 * s, 60 * s), rect.h});
  label(ui, "Loading the help...", 0, 0, TextTone::muted);
  // The bar shows the fraction of a steadily growing number, so it fills and starts over: 1.4
  // shows as 0.4.
  const double sweep = 0.7 * ui.time;
  progressBar(ui, sweep - std::floor(sweep), "");
  popLayout(ui);
  // Keeps frames coming without input, so that the bar moves and the loaded manual replaces this
  // view.
  ui.redraw = true;
}

// A row of the contents; true when clicked.
bool drawTocRow(UiContext& ui, WidgetId id, const Rect& row, const std::string& text, bool selected, int fontIndex,
                const Color& color) {
  const double s = ui.scale;
  const ButtonState state = buttonBehavior(ui, id, row, MouseButton::left);
  if (selected) fillRoundRect(*ui.canvas, row, 3 * s, ui.theme.selectionBg);
  else if (state.hovered) fillRoundRect(*ui.canvas, row, 3 * s, ui.theme.hoverBg);
  const double room = row.w - 10 * s;
  // The full text goes into a tooltip when the row had to shorten it.
  std::string shown = text;
  if (textWidth(ui, text, 0, fontIndex) > room) shown = ellipsize(ui, text, room, 0);
  drawLabel(ui, shown, {row.x + 6 * s, row.y, room, row.h}, color, 0, 0, fontIndex);
  if (shown != text) hoverTip(ui, text, row);
  return state.clicked;
}

// Needs a loaded book. Lists the chapters and opens only the current one, down to its level 2
// pages; section is the page whose text is at the top of the view, which may differ from helpPage
// after scrolling.
void drawHelpToc(AppContext& app, const Rect& rect, int32_t section) {
  UiContext& ui = *app.ui;
  HelpState& help = helpOf(app);
  const HelpBook& book = *help.helpBook;
  const double s = ui.scale;
  // Taken once before the rows, so a click that changes the page does not change which chapter is
  // open halfway through the list.
  const ChapterOfPage current = chapterOfPage(book, help.helpPage);
  beginScroll(ui, "helptoc", rect, ui.theme.panelBg, false);
  for (size_t ci = 0; ci < book.chapters.size(); ++ci) {
    const HelpChapter& ch = book.chapters[ci];
    const bool isCurrent = current.found && size_t(current.chapter) == ci;
    const Rect row = nextRect(ui, itemHeight(ui) + 2 * s, 0);
    if (drawTocRow(ui, widgetIdIndexed(ui, "htc", int64_t(ci)), row, ch.title, isCurrent && section == ch.firstPage,
                   1, ui.theme.text)) {
      help.highlightTerms.clear();
      goToHelpPage(app, ch.firstPage, true);
    }
    if (!isCurrent) continue;
    for (int32_t i = ch.firstPage + 1; i <= ch.lastPage && size_t(i) < book.pages.size(); ++i) {
      if (book.pages[size_t(i)].level != 2) continue;
      // Deeper pages have no row of their own, so the walk goes back to the level 2 page above
      // them. If page 4 is level 2, 5 and 6 are level 3 and the section is 6, j goes 6, 5, 4 and
      // row 4 is selected.
      int32_t j = section;
      while (j > i && j >= 0 && size_t(j) < book.pages.size() && book.pages[size_t(j)].level >= 3) --j;
      const bool selected = i == j;
      Rect sub = nextRect(ui, itemHeight(ui), 0);
      sub.x += 14 * s;
      sub.w -= 14 * s;
      if (drawTocRow(ui, widgetIdIndexed(ui, "hts", i), sub, book.pages[size_t(i)].title, selected, 0,
                     selected ? ui.theme.text : ui.theme.textMuted)) {
        help.highlightTerms.clear();
        goToHelpPage(app, i, true);
      }
    }
  }
  endScroll(ui, "helptoc");
}

// Wraps again only when the query, the width or the number of results differs from last time. New
// results for the same query are caught because updateHelpSearch empties resultLines.
void wrapResultLines(AppContext& app, HelpState& help, double wrapWidth) {
  UiContext& ui = *app.ui;
  if (help.resultLinesQuery == help.resultsQuery && help.resultLinesWidth == wrapWidth &&
      help.resultLines.size() == help.searchResults.size())
    return;
  help.resultLines.clear();
  for (const SearchResult& result : help.searchResults) {
    // A result without a snippet still gets an empty entry, so that both lists share their
    // indexes.
    if (result.snippet.empty()) help.resultLines.emplace_back();
    else help.resultLines.push_back(wrapText(ui, result.snippet, wrapWidth, smallFontSize(ui)));
  }
  help.resultLinesQuery = help.resultsQuery;
  help.resultLinesWidth = wrapWidth;
}

// Reads resultLines at the same index, so wrapResultLines must have run for the current results.
void drawResultRow(AppContext& app, HelpState& help, size_t index, double L) {
  UiContext& ui = *app.ui;
  const HelpBook& book = *help.helpBook;
  const double s = ui.scale;
  const double small = smallFontSize(ui);
  const double itemH = itemHeight(ui);
  const SearchResult& result = help.searchResults[index];
  const std::vector<std::string>& lines = help.resultLines[index];
  const size_t n = std::min<size_t>(lines.size(), 2);
  // Holds the title, the chapter's line and up to two snippet lines. With L 16, an item height of
  // 24, two snippet lines and scale 1 that is 32 + 24 + 16 + 4 = 76.
  const Rect row = nextRect(ui, double(n) * L + itemH + L + 4 * s, 0);
  const ButtonState state = buttonBehavior(ui, widgetIdIndexed(ui, "hres", int64_t(index)), row, MouseButton::left);
  if (result.page == help.helpPage) fillRoundRect(*ui.canvas, row, 3 * s, ui.theme.selectionBg);
  else if (state.hovered) fillRoundRect(*ui.canvas, row, 3 * s, ui.theme.hoverBg);
  const double room = row.w - 12 * s;
  const double x = row.x + 6 * s;
  std::string title, chapter;
  // A page number outside the book leaves title and chapter blank instead of reading past the
  // list.
  if (result.page >= 0 && size_t(result.page) < book.pages.size()) {
    const HelpPage& page = book.pages[size_t(result.page)];
    title = page.title;
    if (size_t(page.chapter) < book.chapters.size()) chapter = book.chapters[size_t(page.chapter)].title;
  }
  drawLabel(ui, ellipsize(ui, title, room, 0), {x, row.y, room, itemH}, ui.theme.text, 0, 0, 1);
  double baseline = row.y + itemH + uiAscent(app, FontFace::regular, small) - 2 * s;
  drawTextAt(ui, ellipsize(ui, chapter, room, small), x, baseline, ui.theme.accent, small, 0);
  for (size_t i = 0; i < n; ++i) {
    baseline += L;
    std::string line = lines[i];
    // The last line shown gets the dots when more were wrapped: of five lines, the second ends in
    // them.
    if (i + 1 == n && lines.size() > n) line = ellipsize(ui, line + " ...", room, small);
    drawTextAt(ui, line, x, baseline, ui.theme.textMuted, small, 0);
  }
  if (state.clicked) {
    // The terms come from the query these results answer, which may lag behind the text in the
    // field.
    help.highlightTerms = queryTerms(help.resultsQuery);
    goToHelpPage(app, result.page, true);
  }
}

void drawHelpResults(AppContext& app, const Rect& rect, const std::string& live) {
  UiContext& ui = *app.ui;
  HelpState& help = helpOf(app);
  const double s = ui.scale;
  beginScroll(ui, "helpresults", rect, ui.theme.panelBg, false);
  // Results of the previous query stay listed until the new ones arrive, so the list does not
  // blink while typing. This flag matters when the list is empty: it tells a finished search
  // without hits from one still running.
  const bool upToDate = help.resultsQuery == live;
  const size_t count = help.searchResults.size();
  if (count > 0) {
    label(ui, std::to_string(count) + (count == 1 ? " topic" : " topics"), 0, 0, TextTone::muted);
  } else {
    addSpace(ui, 6 * s);
    const std::string text = upToDate ? "Nothing found for \"" + std::string(trimUnicodeSpace(live)) + "\"."
                                      : std::string("Searching...");
    label(ui, text, 0, 0, TextTone::muted);
  }
  const double small = smallFontSize(ui);
  // Has to come before the rows, which index the wrapped lines.
  wrapResultLines(app, help, layoutRemainingWidth(ui) - 14 * s);
  const double L = ui.font ? lineHeight(*ui.font, small) : small * 1.2;
  for (size_t i = 0; i < count; ++i) drawResultRow(app, help, i, L);
  endScroll(ui, "helpresults");
}

// What the bar hands to the panel: the query as it stands this frame, and whether Enter was
// pressed in the field.
struct HelpBar {
  std::string live;
  bool submitted = false;
};

// Back and Forward: the page on top of `from` is shown and the current one goes onto `to`.
void stepHistory(HelpState& help, std::vector<int32_t>& from, std::vector<int32_t>& to) {
  // `from` must not be empty. helpPage is set directly, because goToHelpPage with history would
  // forget the forward stack. With 2 and 5 on the back stack and page 7 shown, Back shows 5,
  // leaves 2 behind and puts 7 on the forward stack.
  to.push_back(help.helpPage);
  help.helpPage = from.back();
  from.pop_back();
  help.helpScrollTo = help.helpPage;
  help.tocOpen = false;
}

HelpBar drawHelpBar(AppContext& app, const Rect& rect, bool narrow) {
  UiContext& ui = *app.ui;
  HelpState& help = helpOf(app);
  const double s = ui.scale;
  const double h = rowHeight(ui);
  const double right = rect.x + rect.w;
  HelpBar bar;

  // The stack is tested again beside the button's disabled flag, since stepHistory takes its last
  // element unconditionally.
  if (iconButtonAt(ui, widgetId(ui, "helpback"), Icon::chevronLeft, {rect.x, rect.y, h, h}, "Back", false,
                   help.backStack.empty()) &&
      !help.backStack.empty())
    stepHistory(help, help.backStack, help.forwardStack);
  const double fx = rect.x + h + 2 * s;
  if (iconButtonAt(ui, widgetId(ui, "helpfwd"), Icon::chevronRight, {fx, rect.y, h, h}, "Forward", false,
                   help.forwardStack.empty()) &&
      !help.forwardStack.empty())
    stepHistory(help, help.forwardStack, help.backStack);

  const double sx = fx + h + 8 * s;
  const double C = narrow ? h : 84 * s;
  const double P = narrow ? 0 : 130 * s + 6 * s;
  // The field takes what the buttons leave. With a bar 960 wide from x 0, a row height of 28 and
  // scale 1, sx is 66 and the field is 932 - 6 - 136 - 84 - 6 - 66 = 634 wide; it does not shrink
  // below 80.
  const double fieldW = std::max(80 * s, (right - h) - 6 * s - P - C - 6 * s - sx);
  const WidgetId searchId = widgetId(ui, "helpsearch");
  // Focus is set before the field is drawn, and the request is cleared so that the user can leave
  // the field again.
  if (help.focusSearch) {
    setFocus(ui, searchId);
    help.focusSearch = false;
  }
  const Rect field{sx, rect.y, fieldW, h};
  const TextInputResult result = textInput(ui, searchId, help.helpQuery, field,
                                           narrow ? "Search the help" : "Search the help (Ctrl+F)", false, false, "",
                                           false);
  drawIcon(*ui.canvas, Icon::search, {field.x + field.w - h + 5 * s, field.y + 5 * s, h - 10 * s, h - 10 * s},
           ui.theme.textMuted, 1);
  if (result == TextInputResult::cancelled) help.helpQuery.clear();
  bar.submitted = result == TextInputResult::submitted;
  // Read after the field has run, so this frame's typing and a cancel are already in it.
  bar.live = liveQuery(ui, help);

  const double cx = field.x + field.w + 6 * s;
  if (narrow) {
    if (iconButtonAt(ui, widgetId(ui, "helphome"), Icon::listBullet, {cx, rect.y, h, h}, "Contents", help.tocOpen,
                     false)) {
      help.helpQuery.clear();
      help.highlightTerms.clear();
      // The narrow layout has no column for the contents, so the button switches the body between
      // contents and page; the wide one goes to the first page instead. Both clear the query, so
      // that results make way.
      help.tocOpen = !help.tocOpen;
    }
  } else {
    if (buttonEx(ui, widgetId(ui, "helphome"), "Contents", {cx, rect.y, C, h}, ButtonKind::normal, Icon::none, false, false)) {
      help.helpQuery.clear();
      help.highlightTerms.clear();
      goToHelpPage(app, 0, true);
    }
    if (buttonEx(ui, widgetId(ui, "helpprint"), "Print Manual...", {cx + C + 6 * s, rect.y, 130 * s, h}, ButtonKind::normal,
                 Icon::print, false, false))
      openPrintManualFromHelp(app);
    tooltip(ui, "The whole manual as pages: save it as a PDF to print it");
  }

  const Rect place{right - h, rect.y, h, h};
  // The button stands at the window's right edge, where its tooltip would be pushed over the first
  // rows of the menu it opened: no tooltip while that menu is open.
  const bool placeMenuOpen = isPopupOpen(ui, widgetId(ui, "ctxhelpplace"));
  const std::string placeTip = placeMenuOpen ? "" : desktopPlatform() ? kPlaceTooltip : kPlaceTooltipOther;
  if (iconButtonAt(ui, widgetId(ui, "helpplace"), inSidePanel(app) ? Icon::panelDock : Icon::panelPopOut, place, placeTip,
                   false, false))
    openContextMenuAt(ui, "helpplace", place.x, place.y + h + 2 * s);
  if (contextMenu(ui, "helpplace", 250 * s, false)) {
    // The narrow bar has no room for the print button, so the menu offers printing there.
    helpPlaceMenu(app, narrow);
    endContextMenu(ui);
  }
  return bar;
}

// Opens the best-placed hit. If the thread has not answered for this very text yet, the book is
// searched here at once, so Enter does not depend on the thread's timing. Without hits the page
// stays.
void searchOnEnter(AppContext& app, const std::string& live) {
  HelpState& help = helpOf(app);
  const std::vector<SearchResult> hits = help.resultsQuery == live
                                             ? help.searchResults
                                             : searchBook(help.helpBook.get(), live, kEnterSearchLimit);
  if (hits.empty()) return;
  help.highlightTerms = queryTerms(live);
  goToHelpPage(app, hits[0].page, true);
}

// The scroll tells the section only while the layout belongs to the current page's chapter. After
// a move to another chapter the old layout remains until drawHelpPage runs, so the page itself is
// returned.
int32_t currentSection(AppContext& app) {
  HelpState& help = helpOf(app);
  const ChapterOfPage at = chapterOfPage(*help.helpBook, help.helpPage);
  if (at.found && at.chapter == help.pageChapter && !help.pageLayout.bands.empty())
    return sectionAtScroll(app, help.pageLayout, help.helpScroll);
  return help.helpPage;
}

// Results, contents and page share one body here, and a query goes before the contents. A choice
// is noticed by comparing pageChangeCount before and after drawing the list.
void drawNarrowBody(AppContext& app, const Rect& body, bool searching, const std::string& live) {
  UiContext& ui = *app.ui;
  HelpState& help = helpOf(app);
  if (searching) {
    const int32_t before = help.pageChangeCount;
    drawHelpResults(app, body, live);
    if (help.pageChangeCount != before) {
      // A result chosen in place of the page: the page takes the body again.
      help.tocOpen = false;
      help.helpQuery.clear();
      const WidgetId searchId = widgetId(ui, "helpsearch");
      // helpQuery alone is not enough: while the field is focused liveQuery reads its edit text,
      // which would bring the results back on the next frame.
      fieldState(ui, searchId).editText.clear();
      if (isFocused(ui, searchId)) ui.focusId = 0;
    }
  } else if (help.tocOpen) {
    const int32_t before = help.pageChangeCount;
    drawHelpToc(app, body, currentSection(app));
    if (help.pageChangeCount != before) help.tocOpen = false;
  } else {
    drawHelpPage(app, body);
  }
}

void drawHelpPanel(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  HelpState& help = helpOf(app);
  if (!help.helpBook) {
    drawLoadingView(app, rect);
    return;
  }
  const int32_t pages = int32_t(help.helpBook->pages.size());
  if (pages == 0) return;
  // Everything below indexes the pages with helpPage, so a number that does not fit this book
  // falls back to the first page.
  if (help.helpPage < 0 || help.helpPage >= pages) help.helpPage = 0;
  const double s = ui.scale;
  const bool narrow = rect.w < kHelpNarrowBelow * s;
  const double h = rowHeight(ui);

  // Handled before the bar is drawn, so the field gets the focus in the same frame.
  if (keyPressed(ui, Key::f, modControl, false)) {
    help.focusSearch = true;
    consumeKey(ui, Key::f);
  }
  const HelpBar bar = drawHelpBar(app, rect, narrow);
  // Goes by the layout and scroll left by the previous frame, as the page is drawn further down.
  const int32_t section = currentSection(app);
  // A query of nothing but spaces counts as no search and leaves the contents in place.
  const bool searching = !trimUnicodeSpace(bar.live).empty();
  // Comes before the Enter check, so that results arriving this frame can be used by it.
  if (searching) updateHelpSearch(app, bar.live);
  if (bar.submitted && searching) searchOnEnter(app, bar.live);

  const double top = rect.y + h + 8 * s;
  const Rect body{rect.x, top, rect.w, std::max(rect.y + rect.h - top, 60 * s)};
  if (narrow) {
    drawNarrowBody(app, body, searching, bar.live);
  } else {
    // The side column takes 27 percent of the width within limits: at scale 1, 960 gives 259.2 and
    // 1200 gives 300.
    const double colW = std::clamp(0.27 * rect.w, 200 * s, 300 * s);
    const Rect column{body.x, body.y, colW, body.h};
    if (searching) drawHelpResults(app, column, bar.live);
    else drawHelpToc(app, column, section);
    drawHelpPage(app, {body.x + colW + 8 * s, body.y, body.w - colW - 8 * s, body.h});
  }
  extendLayout(ui, body.y + body.h);
}

}  // namespace

// One shared table, handed out by reference to be filled. A hook may be empty, so the code here
// tests it before calling.
HelpWindowHooks& helpWindowHooks() {
  static HelpWindowHooks hooks;
  return hooks;
}

bool isHelpShown(AppContext& app) {
  if (inSidePanel(app)) return locatePanel(app, kHelpTab).docked();
  return helpWindowOpen(app);
}

void openHelp(AppContext& app, int32_t page) {
  // Must be read before showHelpInPlace, which would make it true. The page left goes into the
  // history only if the help was already on screen.
  const bool wasShown = isHelpShown(app);
  showHelpInPlace(app);
  HelpState& help = helpOf(app);
  if (help.helpBook) {
    if (page >= 0) {
      help.highlightTerms.clear();
      help.tocOpen = false;
      // A negative page means "show the help as it was", and then the page changes only if it does
      // not fit the book.
      goToHelpPage(app, page, wasShown);
    } else if (help.helpPage < 0 || help.helpPage >= int32_t(help.helpBook->pages.size())) {
      help.helpPage = 0;
      help.helpScrollTo = 0;
    }
    return;
  }
  requestHelpLoad(app);
  // Without a book the number cannot be checked yet, so it waits for installHelpBook.
  if (page >= 0) help.pendingTopic = page;
}

void openHelpAt(AppContext& app, const std::string& id) {
  HelpState& help = helpOf(app);
  if (help.helpBook) {
    // An unknown id gives -1, which the max turns into the first page.
    openHelp(app, std::max(findAnchor(*help.helpBook, id), 0));
    return;
  }
  // Brings up the place and asks for the load without naming a page; the id is kept until the book
  // can resolve it.
  openHelp(app, -1);
  help.pendingAnchor = id;
}

void closeHelp(AppContext& app) {
  if (inSidePanel(app)) {
    const PanelPlace place = locatePanel(app, kHelpTab);
    if (!place.docked()) return;
    std::vector<int32_t>& panels = app.dockSides[size_t(place.side)][size_t(place.pane)].panels;
    panels.erase(panels.begin() + place.position);
    // Taking the panel out can leave its pane empty or its active index past the end, so the dock
    // is normalized at once.
    normalizeDock(app);
    app.dockChanged = true;
    return;
  }
  if (helpWindowHooks().closeWindow) helpWindowHooks().closeWindow(app, kHelpTab);
}

void setHelpPlace(AppContext& app, int32_t place) {
  // A value other than the panel's is taken as the window.
  const int32_t p = place == kHelpPlacePanel ? kHelpPlacePanel : kHelpPlaceWindow;
  if (p == app.settings.helpPlace && isHelpShown(app)) return;
  // Must run before the setting changes, because closeHelp uses it to decide which place to close.
  closeHelp(app);
  app.settings.helpPlace = p;
  HelpState& help = helpOf(app);
  // The new place may have another width and so another layout, where the old scroll would land
  // elsewhere; the view returns to the page's heading.
  help.helpScrollTo = help.helpPage;
  openHelp(app, -1);
  // Saved after openHelp, which may have fallen back to the panel, so the file gets the place
  // really in use.
  saveSettings(app);
  app.redrawRequested = true;
}

// Adds its items to a menu the caller has open. The choice of place appears on desktop platforms
// only.
void helpPlaceMenu(AppContext& app, bool withPrint) {
  UiContext& ui = *app.ui;
  if (desktopPlatform()) {
    if (menuItem(ui, "Show in the Side Panel", "", true, inSidePanel(app), Icon::panelDock, true))
      setHelpPlace(app, kHelpPlacePanel);
    if (menuItem(ui, "Show in Its Own Window", "", true, !inSidePanel(app), Icon::panelPopOut, true))
      setHelpPlace(app, kHelpPlaceWindow);
    menuSeparator(ui);
  }
  if (withPrint && menuItem(ui, "Print Manual...", "", true, false, Icon::print, true)) openPrintManualFromHelp(app);
  if (menuItem(ui, "Close Help", "", true, false, Icon::close, true)) closeHelp(app);
}

// False tells the caller that the panel is not the help and that no items were added.
bool helpPanelMenu(AppContext& app, int32_t panelId) {
  if (panelId != kHelpTab) return false;
  helpPlaceMenu(app, true);
  return true;
}

void drawHelpView(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  HelpState& help = helpOf(app);
  pushLayoutRect(ui, rect);
  // A book that is loaded but has no pages gets a message; one not loaded yet goes on to
  // drawHelpPanel, which shows the loading view.
  if (help.helpBook && help.helpBook->pages.empty()) label(ui, "The help is empty.", 0, 0, TextTone::muted);
  else drawHelpPanel(app, rect);
  popLayout(ui);
}

void updateHelpSearch(AppContext& app, const std::string& query) {
  HelpState& help = helpOf(app);
  // Results name pages by number, so those of another book are dropped. Clearing sentQuery makes
  // the test below send the query again for the new corpus.
  if (help.searchCorpusBook != help.helpBook) {
    setSearchCorpus(help.helpBook ? help.helpBook->searchDocs : std::vector<SearchDoc>{});
    help.searchCorpusBook = help.helpBook;
    help.sentQuery.clear();
    help.resultsQuery.clear();
    help.searchResults.clear();
  }
  // Sent once per change of the text, not once per frame.
  if (query != help.sentQuery) {
    requestSearch(query);
    help.sentQuery = query;
  }
  SearchPoll poll = pollSearch();
  // The answer may belong to an earlier query, so it is stored with its own; the redraw below then
  // keeps polling until the answer to the current text is in.
  if (poll.found) {
    help.searchResults = std::move(poll.results);
    help.resultsQuery = std::move(poll.query);
    help.resultLines.clear();
  }
  if (help.resultsQuery != query && app.ui) app.ui->redraw = true;
}

// Finds the last page of the chapter whose heading lies at or above scroll + 24 at scale 1. With
// headings at 0, 500 and 900, the scroll of 516 that a jump to the second one sets gives 500 <=
// 540, so the second is the section; scrolling by hand, it takes over from 476.
int32_t sectionAtScroll(AppContext& app, const LaidOut& layout, double scroll) {
  HelpState& help = helpOf(app);
  if (!help.helpBook) return help.helpPage;
  const HelpBook& book = *help.helpBook;
  const ChapterOfPage at = chapterOfPage(book, help.helpPage);
  if (!at.found || size_t(at.chapter) >= book.chapters.size()) return help.helpPage;
  const HelpChapter& ch = book.chapters[size_t(at.chapter)];
  // Falls back to a scale of 1 when there is no UI.
  const double s = app.ui ? app.ui->scale : 1.0;
  int32_t section = ch.firstPage;
  for (int32_t i = ch.firstPage; i <= ch.lastPage && size_t(i) < book.pages.size(); ++i)
    if (bandYOfBlock(layout, book.pages[size_t(i)].block) <= scroll + 24 * s) section = i;
  return section;
}

}  // namespace mirsel
