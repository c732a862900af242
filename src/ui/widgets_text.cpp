// Read-only text: labels, paragraphs and their links, the line breaker, and the UI action trail.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "base/text.h"
#include "base/utf8.h"
#include "ui/widgets.h"

namespace mirsel {

// The latest actions, oldest first, at most kTrailEntries of them.
std::vector<std::string> uiTrail;
// Counts the entries ever added, so it goes on rising after the trail has begun to drop its
// oldest.
int32_t uiActionCount = 0;
std::function<void()> uiActionListener;

namespace {
constexpr size_t kTrailEntries = 30;
constexpr size_t kTrailBytes = 120;
// Stands in for a space inside a link. breakLines splits at real spaces only, so the link stays in
// one piece; the mark is turned back into a space before measuring and before drawing.
constexpr char kKeepTogether = '\x01';

GlyphAtlas& regular(UiContext& ui) { return *ui.font; }
// A size of zero or less means the body size.
double bodyOr(const UiContext& ui, double size) { return size <= 0 ? fontSize(ui) : size; }

bool columnOrStacked(UiContext& ui) {
  const LayoutBox& b = currentLayout(ui);
  return b.mode == LayoutMode::column || b.stacked;
}

// The no-break spaces 0xA0 and 0x202F count as space here, so they are trimmed as well.
bool isUnicodeSpace(int32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}
}  // namespace

std::string_view trimUnicodeSpace(std::string_view text) {
  // The start values are crossed, so a text that is empty or all space leaves begin at or past end
  // and gives an empty view. For " a b " they become 1 and 4, which keeps "a b". The result views
  // the caller's bytes and must not outlive them.
  size_t begin = text.size(), end = 0;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8At(text, i);
    if (!isUnicodeSpace(c.codePoint)) {
      begin = std::min(begin, i);
      end = i + size_t(c.length);
    }
    i += size_t(c.length);
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

void logUiAction(const std::string& text) {
  if (text.empty()) return;
  // A text equal to the newest entry is dropped before it is stored, counted or announced.
  if (!uiTrail.empty() && uiTrail.back() == text) return;
  // Removing the oldest entry before adding keeps the trail within its limit.
  if (uiTrail.size() >= kTrailEntries) uiTrail.erase(uiTrail.begin());
  uiTrail.push_back(text.substr(0, kTrailBytes));
  uiActionCount += 1;
  // Called last, so the listener sees the trail and the count already updated.
  if (uiActionListener) uiActionListener();
}

Color toneColor(const UiContext& ui, TextTone tone) {
  switch (tone) {
    case TextTone::muted:
      return ui.theme.textMuted;
    case TextTone::faint:
      return ui.theme.textFaint;
    default:
      return ui.theme.text;
  }
}

namespace {

// The lines of the texts wrapped lately, for the font they were measured in: paragraphs are wrapped
// again every frame with the same words and width, and breaking them measures every word's line
// again. Found by the text as the caller holds it, so that a frame's look-ups copy nothing. Main
// thread only, as the context is.
struct WrapKey {
  std::string text;
  double maxWidth = 0, size = 0;
};
// The look-up form of WrapKey: it views the caller's text, and a WrapKey with its own copy is made
// only when a result is stored.
struct WrapProbe {
  std::string_view text;
  double maxWidth = 0, size = 0;
};
struct WrapKeyHash {
  using is_transparent = void;
  // Both key forms go through this one function, because a probe must hash to the same value as
  // the stored key it equals. With is_transparent on the hash and the comparison, find accepts a
  // probe directly.
  static size_t mix(std::string_view text, double maxWidth, double size) {
    return std::hash<std::string_view>{}(text) ^ (std::hash<double>{}(maxWidth) * 31) ^ std::hash<double>{}(size);
  }
  size_t operator()(const WrapKey& k) const { return mix(k.text, k.maxWidth, k.size); }
  size_t operator()(const WrapProbe& k) const { return mix(k.text, k.maxWidth, k.size); }
};
struct WrapKeyEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    // Widths are compared exactly, so each new width during a resize makes an entry of its own;
    // kMostWrapsKept bounds that growth.
    return std::string_view(a.text) == std::string_view(b.text) && a.maxWidth == b.maxWidth && a.size == b.size;
  }
};
struct WrapMemo {
  // Held weakly, so the memo does not keep a replaced font alive.
  std::weak_ptr<GlyphAtlas> font;
  std::unordered_map<WrapKey, std::vector<std::string>, WrapKeyHash, WrapKeyEqual> lines;
};
constexpr size_t kMostWrapsKept = 2048;

// Fills lines greedily: a word joins the current line while the whole candidate fits. With words
// 20 wide, spaces 5 and a limit of 50, two words take 45 and the third, at 70, starts a new line.
std::vector<std::string> breakLines(UiContext& ui, std::string_view text, double maxWidth, double size) {
  std::vector<std::string> lines;
  for (const std::string_view piece : splitText(text, '\n')) {
    std::string current;
    for (const std::string_view word : splitText(piece, ' ')) {
      std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
      std::string measured = candidate;
      std::replace(measured.begin(), measured.end(), kKeepTogether, ' ');
      // A word that is too wide on its own is kept whole on its line, as no break is made while
      // the line is empty. A returned line can therefore be wider than maxWidth.
      if (measureText(regular(ui), measured, size) > maxWidth && !current.empty()) {
        lines.push_back(std::move(current));
        current = word;
      } else {
        current = std::move(candidate);
      }
    }
    // Runs once per piece, so an empty line in the text stays as an empty line in the result.
    lines.push_back(std::move(current));
  }
  return lines;
}

}  // namespace

// The reference points into the memo. It survives later insertions but not a clear, which any
// later call may cause, so use the lines at once or copy them as wrapText does.
const std::vector<std::string>& wrappedLines(UiContext& ui, std::string_view text, double maxWidth, double size) {
  // Settled before the look-up, so that a size of 0 and the body size given outright share one
  // entry.
  size = bodyOr(ui, size);
  thread_local WrapMemo memo;
  // Widths measured in another font are of no use, so a change of font empties the memo. An
  // expired font locks to null and counts as a change too.
  if (memo.font.lock() != ui.font) {
    memo.lines.clear();
    memo.font = ui.font;
  }
  if (auto found = memo.lines.find(WrapProbe{text, maxWidth, size}); found != memo.lines.end()) return found->second;
  std::vector<std::string> lines = breakLines(ui, text, maxWidth, size);
  // Cleared before the new entry goes in, so the reference returned here stays valid.
  if (memo.lines.size() >= kMostWrapsKept) memo.lines.clear();
  return memo.lines.emplace(WrapKey{std::string(text), maxWidth, size}, std::move(lines)).first->second;
}

std::vector<std::string> wrapText(UiContext& ui, std::string_view text, double maxWidth, double size) {
  return wrappedLines(ui, text, maxWidth, size);
}

// A target with "://" is shown whole, "#setup" shows as "setup", and anything else is taken to be
// a folder.
std::string linkTooltip(const std::string& target) {
  if (target.find("://") != std::string::npos) return target;
  if (!target.empty() && target[0] == '#') return target.substr(1);
  return "Open the folder";
}

// Walks the line from left to right: it finds the nearest link at or after pos, draws the plain
// text before it, then the link, and goes on behind it. The result is the target of a clicked
// link, or empty when none was clicked.
std::string drawLinkLine(UiContext& ui, const std::string& line, double x, double baseline, double size,
                         const Color& color, const std::vector<TextLink>& links, const std::string& idText) {
  const double asc = fontAscent(regular(ui), size), desc = fontDescent(regular(ui), size);
  std::string result;
  size_t pos = 0;
  while (pos < line.size()) {
    const TextLink* found = nullptr;
    size_t at = std::string::npos;
    for (const TextLink& link : links) {
      if (link.text.empty()) continue;
      const size_t o = line.find(link.text, pos);
      // The comparison is strict, so of two links that start at the same byte the earlier one in
      // the list wins.
      if (o != std::string::npos && (at == std::string::npos || o < at)) {
        at = o;
        found = &link;
      }
    }
    const std::string_view plain = std::string_view(line).substr(pos, found ? at - pos : std::string::npos);
    drawTextAt(ui, plain, x, baseline, color, size, 0);
    x += measureText(regular(ui), plain, size);
    if (!found) break;
    const double w = measureText(regular(ui), found->text, size);
    // The descent is negative below the baseline, hence the subtraction: 12 and -3 give a height
    // of 15.
    const Rect r{x, baseline - asc, w, asc - desc};
    // The byte offset in the id keeps two occurrences of the same link on one line apart.
    const WidgetId id = widgetIdIndexed(ui, "link" + idText + found->target, int64_t(at));
    const ButtonState state = buttonBehavior(ui, id, r, MouseButton::left);
    drawTextAt(ui, found->text, x, baseline, ui.theme.accent, size, 0);
    if (state.hovered) {
      ui.cursor = CursorKind::hand;
      fillRect(*ui.canvas, {x, baseline + 1.5 * ui.scale, w, std::max(ui.scale, 1.0)}, ui.theme.accent);
    }
    ui.lastRect = r;
    ui.lastId = id;
    tooltip(ui, linkTooltip(found->target));
    if (state.clicked) result = found->target;
    x += w;
    // Empty link texts were skipped above, so pos moves forward each time and the loop ends.
    pos = at + found->text.size();
  }
  return result;
}

// The links of one wrapped line: the parts of every link occurrence in the original text that
// overlap the line's span [p, p + length).
static std::vector<TextLink> linksOfLine(const std::string& text, size_t p, size_t length,
                                         const std::vector<TextLink>& links) {
  std::vector<TextLink> out;
  for (const TextLink& link : links) {
    if (link.text.empty()) continue;
    for (size_t o = text.find(link.text); o != std::string::npos; o = text.find(link.text, o + 1)) {
      // A link broken over two lines gives each line its part with the full target. In "see the
      // long guide" the link "long guide" covers bytes 8 to 18; a line of bytes 0 to 12 gets
      // "long" and the next, from 13, gets "guide".
      const size_t a = std::max(o, p), b = std::min(o + link.text.size(), p + length);
      if (a < b) out.push_back({text.substr(a, b - a), link.target});
    }
  }
  return out;
}

std::string paragraph(UiContext& ui, const std::string& text, TextTone tone, double size,
                      const std::vector<TextLink>& links) {
  size = bodyOr(ui, size);
  const double lh = lineHeight(regular(ui), size);
  const double avail = layoutRemainingWidth(ui);
  // The text with the spaces of its short links kept together; a text without links is wrapped as
  // it stands, with no copy.
  std::string withLinks;
  if (!links.empty()) withLinks = text;
  for (const TextLink& link : links) {
    // A link wider than the paragraph keeps its real spaces, because glued together it would be
    // one unbreakable word running past the edge.
    if (link.text.find(' ') == std::string::npos || measureText(regular(ui), link.text, size) > avail) continue;
    std::string glued = link.text;
    std::replace(glued.begin(), glued.end(), ' ', kKeepTogether);
    // Each space is swapped for one byte, so the length stays the same, and the search goes on
    // behind the glued part.
    for (size_t o = withLinks.find(link.text); o != std::string::npos; o = withLinks.find(link.text, o + glued.size()))
      withLinks.replace(o, link.text.size(), glued);
  }
  const std::vector<std::string>& lines =
      wrappedLines(ui, links.empty() ? std::string_view(text) : std::string_view(withLinks), avail, size);
  const Rect rect = nextRect(ui, double(lines.size()) * lh + 2 * ui.scale, 0);
  const Color color = toneColor(ui, tone);
  double baseline = rect.y + fontAscent(regular(ui), size) + ui.scale;
  std::string result;
  size_t searchFrom = 0;
  for (size_t i = 0; i < lines.size(); ++i, baseline += lh) {
    if (links.empty()) {
      drawTextAt(ui, lines[i], rect.x, baseline, color, size, 0);
      continue;
    }
    std::string shown = lines[i];
    std::replace(shown.begin(), shown.end(), kKeepTogether, ' ');
    // The line is looked up in the original text from the end of the previous match, so a line
    // whose words occur twice finds its own place. If it is not found, the full list of links is
    // tried on it.
    const size_t p = text.find(shown, searchFrom);
    std::vector<TextLink> lineLinks = links;
    if (p != std::string::npos) {
      lineLinks = linksOfLine(text, p, shown.size(), links);
      searchFrom = p + shown.size();
    }
    const std::string idText = "w" + std::to_string(int64_t(rect.y)) + "." + std::to_string(i);
    std::string hit = drawLinkLine(ui, shown, rect.x, baseline, size, color, lineLinks, idText);
    if (!hit.empty()) result = std::move(hit);
  }
  // drawLinkLine leaves the last link's rect here, so the paragraph's own is put back for whatever
  // asks next.
  ui.lastRect = rect;
  return result;
}

std::string label(UiContext& ui, std::string_view text, double width, double align, TextTone tone, bool bold,
                  const std::vector<TextLink>& links) {
  const LayoutBox& box = currentLayout(ui);
  // An empty label in a stacked row, or in the first cell of a label line, gives up its cell
  // instead of claiming a rect.
  if (text.empty() && box.mode == LayoutMode::row && (box.stacked || (box.labelLine && box.cellIndex == 0))) {
    skipCell(ui);
    return "";
  }
  const Color color = toneColor(ui, tone);
  const int fontIndex = bold ? 1 : 0;
  const double body = fontSize(ui);
  // Wrapping is considered only without a fixed width and where the layout can grow downwards. The
  // allowance of 0.5 keeps a rounding difference from wrapping a label that fits.
  if (!text.empty() && width <= 0 && columnOrStacked(ui) &&
      textWidth(ui, text, body, fontIndex) > layoutRemainingWidth(ui) + 0.5) {
    if (!links.empty()) return paragraph(ui, std::string(text), tone, body, links);
    const double avail = layoutRemainingWidth(ui);
    // wrappedLines measures in the regular face, so bold text is given 92 % of the width to leave
    // room for its wider letters: 184 of 200.
    const std::vector<std::string>& lines = wrappedLines(ui, text, bold ? avail * 0.92 : avail, body);
    // A single long word comes back as one line and falls through to the shortened form below.
    if (lines.size() >= 2) {
      const double lh = lineHeight(regular(ui), body);
      const Rect rect = nextRect(ui, std::max(itemHeight(ui), double(lines.size()) * lh + 4 * ui.scale), 0);
      for (size_t i = 0; i < lines.size(); ++i)
        drawLabel(ui, lines[i], {rect.x, rect.y + 2 * ui.scale + double(i) * lh, rect.w, lh}, color, align, body,
                  fontIndex);
      noteWidget(ui, text, rect);
      ui.lastRect = rect;
      return "";
    }
  }
  const Rect rect = nextRect(ui, itemHeight(ui), width);
  if (!links.empty()) {
    const double asc = fontAscent(regular(ui), body), desc = fontDescent(regular(ui), body);
    // Centres the text's height in the rect: with a height of 24, ascent 12 and descent -3 the
    // baseline lies (24 - 15) / 2 + 12 = 16.5 down.
    const double baseline = rect.y + (rect.h - (asc - desc)) * 0.5 + asc;
    // A line with links is not shortened, so the clip cuts off what does not fit. It must be
    // popped before returning.
    pushClip(*ui.canvas, rect);
    std::string result =
        drawLinkLine(ui, std::string(text), rect.x, baseline, body, color, links, "l" + std::to_string(int64_t(rect.y)));
    popClip(*ui.canvas);
    ui.lastRect = rect;
    return result;
  }
  std::string cut;
  // The shortening measures in the regular face whichever face draws.
  const std::string_view shown = fontIndex == 0 ? drawLabelFitted(ui, text, rect.w, rect, color, align, body, cut)
                                                : ellipsizeInto(ui, text, rect.w, body, cut);
  // drawLabelFitted has already drawn the regular face, so only bold text is drawn here.
  if (fontIndex != 0) drawLabel(ui, shown, rect, color, align, body, fontIndex);
  if (shown != text) hoverTip(ui, text, rect);
  noteWidget(ui, text, rect);
  ui.lastRect = rect;
  return "";
}

}  // namespace mirsel
