/*
 * Draws the chapter that holds the current help page and turns wheel, key, scroll bar and link
 * input over it into scrolling or navigation. drawHelpPage does a frame in a fixed order: it lays
 * the chapter out, serves a pending scroll to a heading, takes wheel and keys, clamps the scroll,
 * and then fixes the page's origin that link hits, term marks and drawing go by. Layout, scroll
 * and origin live in HelpState, so they last from frame to frame. A link released on the page goes
 * through followHelpLink, to goToHelpPage or to the address opener.
 */
#include "help/helpview.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

#include "base/unicode.h"
#include "base/utf8.h"
#include "help/helpstate.h"
#include "help/markdownview.h"
#include "help/richeditor.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {

namespace {

// These lengths are for a UI scale of 1; the code multiplies them by the scale where it uses them.
constexpr double kPageMargin = 28;        // above, below and beside the text
constexpr double kPageMaxWidth = 780;     // a readable line
constexpr double kPageMinWidth = 200;
constexpr double kHeadingBelowTop = 12;   // where a page's heading sits under the view's top
constexpr double kPageWheelStep = 48;
constexpr double kPageLineStep = 40;
constexpr double kThumbMinHeight = 24;
const Color kTermMark{1.0f, 0.82f, 0.2f, 0.45f};

// The text a caret line stands in, when it stands in text.
const RichText* caretText(const RichDoc& doc, const RichPos& pos) {
  // textAt wants a mutable document, hence the cast; callers get the text back as const, or null
  // where the position holds no text.
  if (!hasTextAt(doc, pos)) return nullptr;
  return &textAt(const_cast<RichDoc&>(doc), pos);
}

// The chapter laid out again when its chapter or width changed.
const LaidOut& pageLayoutFor(AppContext& app, HelpState& help, int32_t chapter, const HelpChapter& ch, double w) {
  // The cache is keyed by chapter number and width alone. Whatever else changes the layout has to
  // empty the bands to force a new one.
  if (help.pageLayout.bands.empty() || help.pageChapter != chapter || help.pageWidth != w) {
    static const RichDoc kEmptyDoc;
    help.pageLayout = layoutRichText(ch.doc ? *ch.doc : kEmptyDoc, helpLayoutContext(app), w, ch.boxes);
    help.pageChapter = chapter;
    help.pageWidth = w;
  }
  return help.pageLayout;
}

// Needs help.pageLayout to be this chapter's already. The request is cleared first, so it acts
// once and leaves later scrolling to the user. At scale 1 a heading band at y 500 gives a scroll
// of 500 + 28 - 12 = 516, which puts it 12 pixels below the view's top. The chapter's first page,
// or a number outside the book, goes to the very top.
void scrollToAskedHeading(HelpState& help, const HelpBook& book, const HelpChapter& ch, double m, double s) {
  if (help.helpScrollTo < 0) return;
  const int32_t page = help.helpScrollTo;
  help.helpScrollTo = -1;
  if (page == ch.firstPage || page < 0 || size_t(page) >= book.pages.size()) {
    help.helpScroll = 0;
    return;
  }
  help.helpScroll = bandYOfBlock(help.pageLayout, book.pages[size_t(page)].block) + m - kHeadingBelowTop * s;
}

// Leaves helpScroll unclamped, and maxScroll may be negative when the chapter is shorter than the
// view; drawHelpPage clamps right after. Paging moves by 0.9 of the view, so in a view 600 pixels
// high 60 pixels of the old text stay visible.
void pageKeys(UiContext& ui, HelpState& help, const Rect& rect, double maxScroll) {
  const double s = ui.scale;
  struct PageKey {
    Key key;
    int kind;  // 0 add, 1 set
    double amount;
  };
  const PageKey keys[] = {{Key::pageDown, 0, 0.9 * rect.h}, {Key::pageUp, 0, -0.9 * rect.h}, {Key::down, 0, kPageLineStep * s},
                          {Key::up, 0, -kPageLineStep * s},   {Key::home, 1, 0},             {Key::end, 1, maxScroll}};
  for (const PageKey& k : keys) {
    if (!keyPressed(ui, k.key)) continue;
    consumeKey(ui, k.key);
    if (k.kind == 0) help.helpScroll += k.amount;
    else help.helpScroll = k.amount;
  }
}

// Needs maxScroll above 0, since it divides by it. The page has been drawn by the time this runs,
// so a scroll changed here moves the text from the next frame on.
void drawPageScrollBar(UiContext& ui, HelpState& help, const Rect& rect, double sb, double contentHeight,
                       double maxScroll) {
  const double s = ui.scale;
  const Rect track{rect.x + rect.w - sb, rect.y + 1, sb - 1, rect.h - 2};
  // The thumb takes the share of the track that the view takes of the content. At scale 1 a view
  // of 402 over content of 1608 gives a track of 400, a thumb of 100 and a travel of 300, so one
  // pixel of drag scrolls 1206 / 300 = 4.02 pixels.
  const double th = std::max(kThumbMinHeight * s, track.h * rect.h / contentHeight);
  // The floor of 1 keeps the divisions below defined when the thumb is as long as the track.
  const double travel = std::max(track.h - th, 1.0);
  const WidgetId id = widgetId(ui, "helpscroll");
  const ButtonState state = buttonBehavior(ui, id, track, MouseButton::left);
  Rect thumb{track.x + 2 * s, track.y + (track.h - th) * help.helpScroll / maxScroll, track.w - 4 * s, th};
  if (state.pressed) {
    // A press beside the thumb centres the thumb on the pointer; a press on it leaves the scroll
    // as it is. Either way a drag starts from the resulting scroll.
    if (!inRect(thumb, ui.pointerX, ui.pointerY))
      help.helpScroll = std::clamp((ui.pointerY - track.y - 0.5 * th) / travel * maxScroll, 0.0, maxScroll);
    help.scrollDragging = true;
    help.scrollDragY = ui.pointerY;
    help.scrollDragOffset = help.helpScroll;
  } else if (state.held && help.scrollDragging) {
    // Worked out from the press and not from the last frame, so a pointer that runs past an end
    // and comes back finds the thumb where it left it.
    help.helpScroll =
        std::clamp(help.scrollDragOffset + (ui.pointerY - help.scrollDragY) * maxScroll / travel, 0.0, maxScroll);
  }
  if (!state.held && !state.pressed) help.scrollDragging = false;
  // The scroll may have changed since the thumb was first placed, so its position is worked out
  // again before drawing.
  thumb.y = track.y + (track.h - th) * help.helpScroll / maxScroll;
  const bool lit = state.hovered || state.held;
  fillRoundRect(*ui.canvas, thumb, 3 * s, lit ? ui.theme.scrollThumbHover : ui.theme.scrollThumb);
}

// The link under the pointer; a press on it makes the page the widget the pointer holds, and a
// release while held follows the link then under the pointer.
std::string pageLinks(AppContext& app, const HelpChapter& ch, const Rect& rect, double sb, bool hovered) {
  // Relies on this frame's page origin and layout, so it has to run after drawHelpPage has set
  // both. The strip under the scroll bar is left out, so that a press there does not reach a link.
  UiContext& ui = *app.ui;
  HelpState& help = helpOf(app);
  const WidgetId id = widgetId(ui, "helppage");
  std::string target;
  if (hovered && ui.pointerX < rect.x + rect.w - sb && ch.doc) {
    const int32_t k = linkAtPoint(*ch.doc, help.pageLayout, ui.pointerX - help.pageOriginX,
                                  ui.pointerY - help.pageOriginY);
    // Link numbers are 1-based, hence k - 1. Links marked as images give no target.
    if (k > 0 && !ch.doc->links[size_t(k - 1)].isImage) target = ch.doc->links[size_t(k - 1)].url;
  }
  if (!target.empty()) {
    ui.cursor = CursorKind::hand;
    if (ui.buttonPressed[MouseButton::left] && ui.activeId == 0) setActiveId(ui, id);
  }
  // The hold is given up even when no link lies under the pointer, so a press dragged off a link
  // ends without going anywhere.
  if (ui.activeId == id && !ui.buttonDown[MouseButton::left]) {
    setActiveId(ui, 0);
    if (!target.empty()) followHelpLink(app, target);
  }
  return target;
}

// A picture seen whole on the page goes into the widget report under its file name
// ("images/x.png"), so that automation finds where it was drawn and can read it back.
void reportWholePicture(UiContext& ui, const DrawItem& item, const Rect& drawn, const Rect& clip) {
  if (!ui.widgetRectReport) return;
  const bool whole = drawn.x >= clip.x && drawn.y >= clip.y && drawn.x + drawn.w <= clip.x + clip.w &&
                     drawn.y + drawn.h <= clip.y + clip.h;
  if (!whole) return;
  const std::string_view src = item.src;
  // The prefix is five characters long: "help:images/a.png" is reported as "images/a.png".
  ui.widgetRectReport("help picture", std::string(src.starts_with("help:") ? src.substr(5) : src), drawn);
}

// The page shown goes into the widget report as "chapter file#page id" over the page's view, so that
// automation reads which page context help or a link opened, and where.
void reportShownPage(UiContext& ui, const HelpBook& book, const HelpChapter& ch, int32_t page, const Rect& rect) {
  // The page number must lie within the book. A page without ids is reported under its title.
  if (!ui.widgetRectReport) return;
  const HelpPage& shown = book.pages[size_t(page)];
  ui.widgetRectReport("help page", ch.file + "#" + (shown.ids.empty() ? shown.title : shown.ids.front()), rect);
}

}  // namespace

// The one shared opener is handed out by reference, so assigning to the result replaces it for
// later links.
std::function<void(const std::string&)>& helpAddressOpener() {
  static std::function<void(const std::string&)> opener = [](const std::string& address) { openInBrowser(address); };
  return opener;
}

LayoutContext helpLayoutContext(AppContext& app) {
  // Rounded to a whole size: a UI size of 13 gives 14.3 and so 14.
  return makeViewLayoutContext(app, std::round(1.1 * fontSize(*app.ui)));
}

double bandYOfBlock(const LaidOut& layout, int32_t block) {
  for (const LaidBand& band : layout.bands)
    if (band.block == block) return band.y;
  return 0;
}

// A line's stops are the x positions between its characters, one more than there are characters,
// so character i spans stops[i] to stops[i + 1]. With stops 0, 10, 25, a line offset of 7 and x =
// 12, the column is 1 and the character looked up is 8.
int32_t linkAtPoint(const RichDoc& doc, const LaidOut& layout, double x, double y) {
  for (const LaidBand& band : layout.bands) {
    if (y < band.y || y > band.y + band.height) continue;
    for (const CaretLine& line : band.carets) {
      if (line.stops.empty()) continue;
      if (y < band.y + line.top || y > band.y + line.bottom) continue;
      if (x < line.stops.front() || x > line.stops.back()) continue;
      size_t col = line.stops.size() >= 2 ? line.stops.size() - 2 : 0;
      for (size_t i = 0; i + 1 < line.stops.size(); ++i)
        if (x <= line.stops[i + 1]) {
          col = i;
          break;
        }
      const RichText* text = caretText(doc, line.pos);
      if (!text) continue;
      const int64_t index = int64_t(line.pos.offset) + int64_t(col);
      // Guards the lookup where a line has a stop but no character behind it, as in an empty
      // paragraph.
      if (index < 0 || index >= int64_t(text->size())) continue;
      const int32_t link = (*text)[size_t(index)].link;
      // The number is checked against the document's links, so callers may index links with the
      // result minus 1.
      if (link > 0 && size_t(link) <= doc.links.size()) return link;
    }
  }
  return 0;
}

void followHelpLink(AppContext& app, const std::string& target) {
  if (target.empty() || target.rfind("help:", 0) == 0) return;
  if (target[0] == '#') {
    // Blocks until the manual is there, because an id can be resolved only against a loaded book.
    const HelpBookRef book = waitForHelpBook(app);
    const int32_t page = book ? findAnchor(*book, target.substr(1)) : -1;
    if (page < 0) {
      setStatus(app, "No help topic " + target);
      return;
    }
    // The marks belong to the search that led to the page left, so a link drops them.
    helpOf(app).highlightTerms.clear();
    goToHelpPage(app, page, true);
    return;
  }
  try {
    helpAddressOpener()(target);
  } catch (const std::system_error&) {
    setStatus(app, "Could not open " + target);
  }
}

std::vector<int32_t> findTerm(const std::vector<int32_t>& text, const std::vector<int32_t>& term) {
  std::vector<int32_t> found;
  // Leaves early for an empty term, which would match everywhere without moving i forward.
  if (term.empty() || term.size() > text.size()) return found;
  size_t i = 0;
  while (i + term.size() <= text.size()) {
    if (std::equal(term.begin(), term.end(), text.begin() + std::ptrdiff_t(i))) {
      found.push_back(int32_t(i));
      // Jumps past the match, so matches do not overlap: "aa" is found in "aaaa" at 0 and 2.
      i += term.size();
    } else {
      ++i;
    }
  }
  return found;
}

std::vector<int32_t> lowerLineRunes(const RichText& chars, int32_t first, int32_t last) {
  std::vector<int32_t> runes;
  const int32_t end = std::min(last, int32_t(chars.size()));
  // One code point goes in for each character, so an index into the result is also an index into
  // the line's caret stops.
  for (int32_t i = std::max(first, 0); i < end; ++i) runes.push_back(unicodeSimpleLower(chars[size_t(i)].rune));
  return runes;
}

// The terms must be in lower case already, since only the line's text is lowered here. With stops
// 0, 8, 16, 24 and a two-character term found at 1, the mark runs from x 7 and is 18 wide, one
// pixel beyond the characters on both sides.
void drawTermHighlights(AppContext& app, const RichDoc& doc, const LaidBand& band, double originX, double originY,
                        const std::vector<std::vector<int32_t>>& terms) {
  if (terms.empty()) return;
  Canvas& canvas = *app.ui->canvas;
  for (const CaretLine& line : band.carets) {
    if (line.stops.empty()) continue;
    const RichText* text = caretText(doc, line.pos);
    if (!text) continue;
    const int32_t first = line.pos.offset;
    const std::vector<int32_t> runes =
        lowerLineRunes(*text, first, first + int32_t(line.stops.size()) - 1);
    const int32_t lastStop = int32_t(line.stops.size()) - 1;
    for (const std::vector<int32_t>& term : terms)
      for (int32_t b : findTerm(runes, term)) {
        const int32_t e = std::min(b + int32_t(term.size()), lastStop);
        const Rect mark{originX + line.stops[size_t(b)] - 1, originY + band.y + line.top,
                        line.stops[size_t(e)] - line.stops[size_t(b)] + 2, line.bottom - line.top};
        fillRoundRect(canvas, mark, 2, kTermMark);
      }
  }
}

void drawHelpPage(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  HelpState& help = helpOf(app);
  const HelpBookRef book = help.helpBook;
  if (!book) return;
  const ChapterOfPage at = chapterOfPage(*book, help.helpPage);
  if (!at.found || size_t(at.chapter) >= book->chapters.size()) return;
  const HelpChapter& ch = book->chapters[size_t(at.chapter)];
  const double s = ui.scale;
  const double sb = ui.theme.scrollbarWidth * s;
  const double m = kPageMargin * s;

  // At scale 1 with a 12 pixel scroll bar, a view 700 wide gives text 700 - 12 - 56 = 632 wide.
  // Below the minimum the text stays 200 wide and the clip cuts it off.
  const double w = std::max(std::min(kPageMaxWidth * s, rect.w - sb - 2 * m), kPageMinWidth * s);
  const LaidOut& layout = pageLayoutFor(app, help, at.chapter, ch, w);
  const double contentHeight = 2 * m + layout.height;
  const double maxScroll = contentHeight - rect.h;
  scrollToAskedHeading(help, *book, ch, m, s);

  const bool hovered = uiHitTestAt(ui, rect, ui.pointerX, ui.pointerY);
  if (maxScroll > 0) help.helpScroll -= scrollBehavior(ui, widgetId(ui, "helppage"), rect, kPageWheelStep * s, sb);
  // Keys are left alone while a widget has the focus, so that typing in the search field does not
  // scroll the page.
  if (hovered && ui.focusId == 0) pageKeys(ui, help, rect, maxScroll);
  // Settles what the heading request, the wheel and the keys left behind. The inner max keeps the
  // upper bound from falling below the lower one, which std::clamp requires.
  help.helpScroll = std::clamp(help.helpScroll, 0.0, std::max(maxScroll, 0.0));

  // Centres the column beside the scroll bar, but keeps at least the margin on the left.
  help.pageOriginX = rect.x + std::max((rect.w - sb - w) / 2, m);
  help.pageOriginY = rect.y + m - help.helpScroll;
  help.pageView = rect;
  Canvas& canvas = *ui.canvas;
  fillRect(canvas, rect, ui.theme.controlBg);
  strokeRect(canvas, rect, 1, ui.theme.divider);

  const std::string target = pageLinks(app, ch, rect, sb, hovered);

  std::vector<std::vector<int32_t>> terms;
  for (const std::string& term : help.highlightTerms) {
    std::vector<int32_t> runes;
    for (size_t i = 0; i < term.size();) {
      const Utf8Char c = decodeUtf8At(term, i);
      runes.push_back(unicodeSimpleLower(c.codePoint));
      // Moves on by at least one byte, so a decoded length of 0 cannot stall the loop.
      i += size_t(std::max<int32_t>(c.length, 1));
    }
    terms.push_back(std::move(runes));
  }

  reportShownPage(ui, *book, ch, help.helpPage, rect);

  const Rect clip{rect.x + 1, rect.y + 1, rect.w - sb - 2, rect.h - 2};
  pushClip(canvas, clip);
  for (const LaidBand& band : layout.bands) {
    const double top = help.pageOriginY + band.y;
    if (top + band.height < rect.y || top > rect.y + rect.h) continue;
    // Marks go down before the band's items, so that the text is drawn over them.
    if (ch.doc) drawTermHighlights(app, *ch.doc, band, help.pageOriginX, help.pageOriginY, terms);
    for (const DrawItem& item : band.drawItems) {
      drawItemView(app, item, help.pageOriginX, top);
      if (item.kind == DrawKind::image)
        reportWholePicture(ui, item, {help.pageOriginX + item.x, top + item.y, item.w, item.h}, clip);
    }
  }
  popClip(canvas);

  // Addresses that lead out of the manual are shown before they are followed; links to a topic get
  // no tip.
  if (!target.empty() && target[0] != '#') hoverTip(ui, target, rect);
  if (maxScroll > 0) drawPageScrollBar(ui, help, rect, sb, contentHeight, maxScroll);
}

}  // namespace mirsel
