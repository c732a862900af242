// Markdown shortcuts while typing.
#include "help/richshortcuts.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "help/richinline.h"
#include "help/richmarkdown.h"

namespace mirsel {
namespace {

// Turns Markdown typed just before the caret into formatting and removes the markers. A paragraph
// is first checked for a block marker filling everything from its start to the caret; failing
// that, the delimiters are tried in table order and the first that closes a styled run wins.
// Headings get only the inline pass, and other block kinds are left alone. At most one shortcut
// applies per call, and the caret is moved back by the characters removed.
struct ShtDelimiter {
  std::string_view text;
  uint8_t style;
};

// Two-character delimiters first, so that "**" is never read as two italic stars.
constexpr std::array<ShtDelimiter, 6> kShtDelimiters{{{"**", tsBold}, {"__", tsBold}, {"~~", tsStrike}, {"`", tsCode}, {"*", tsItalic}, {"_", tsItalic}}};
constexpr std::array<std::string_view, 3> kShtBullets{"-", "*", "+"};
constexpr std::array<std::string_view, 4> kShtTasks{"[ ]", "[]", "[x]", "[X]"};

bool shtAllHashes(std::string_view m) { return !m.empty() && m.size() <= 6 && m.find_first_not_of('#') == std::string_view::npos; }

// Accepts one to nine digits followed by "." or ")", and writes start only on success. "12." gives
// 12, while "0." is raised to 1.
bool shtOrderedMarker(std::string_view m, int32_t& start) {
  if (m.size() < 2 || m.size() >= 11 || (m.back() != '.' && m.back() != ')')) return false;
  int64_t value = 0;
  for (size_t i = 0; i + 1 < m.size(); ++i) {
    if (m[i] < '0' || m[i] > '9') return false;
    value = value * 10 + (m[i] - '0');
  }
  start = static_cast<int32_t>(std::clamp<int64_t>(value, 1, 999999999));
  return true;
}

// The block markers; true when one applied.
bool shtBlockMarker(RichBlock& b, const std::string& p) {
  // The marker takes effect only once its closing space is typed, so "#" can still grow into "##".
  if (p.empty() || p.back() != ' ') return false;
  const std::string_view m = std::string_view(p).substr(0, p.size() - 1);
  int32_t start = 0;
  if (shtAllHashes(m)) {
    b.kind = BlockKind::heading;
    b.level = static_cast<int32_t>(m.size());
  } else if (std::find(kShtBullets.begin(), kShtBullets.end(), m) != kShtBullets.end()) {
    b.items.push_back({ListKind::bullet, false, 0, false});
  } else if (shtOrderedMarker(m, start)) {
    b.items.push_back({ListKind::ordered, false, start, false});
  } else if (std::find(kShtTasks.begin(), kShtTasks.end(), m) != kShtTasks.end()) {
    // A task box converts the innermost list level, so it needs a bullet or number made earlier,
    // and a level that is merely continued is refused.
    if (b.items.empty() || b.items.back().continued) return false;
    b.items.back().kind = ListKind::task;
    // The size test comes first because "[]" has no mark between its brackets and counts as
    // unchecked.
    b.items.back().checked = m.size() == 3 && (m[1] == 'x' || m[1] == 'X');
  } else if (m == ">") {
    b.quoteDepth += 1;
  } else {
    return false;
  }
  return true;
}

// Characters already styled as code don't count as delimiters, so stars inside a code span stay
// literal.
bool shtMatches(const RichText& t, int32_t at, std::string_view d) {
  if (at < 0 || at + static_cast<int32_t>(d.size()) > static_cast<int32_t>(t.size())) return false;
  for (size_t j = 0; j < d.size(); ++j) {
    const RichChar& c = t[static_cast<size_t>(at) + j];
    if (c.rune != static_cast<unsigned char>(d[j]) || (c.style & tsCode)) return false;
  }
  return true;
}

// One delimiter entry; true when it applied.
bool shtInline(RichEditor& editor, RichText& t, int32_t c, const ShtDelimiter& d) {
  const int32_t k = static_cast<int32_t>(d.text.size());
  // At least one character must fit between the two delimiters: "**x**" passes with c = 5, "****"
  // fails with c = 4.
  if (c <= 2 * k || c > static_cast<int32_t>(t.size())) return false;
  if (!shtMatches(t, c - k, d.text)) return false;
  int32_t v = -1;
  // Searches backwards from the closing delimiter, so the nearest opening one is used, and a line
  // break ends the search.
  for (int32_t a = c - k - 1; a >= k - 1; --a) {
    if (t[static_cast<size_t>(a)].rune == 10) return false;
    if (shtMatches(t, a - k + 1, d.text)) {
      v = a - k + 1;
      break;
    }
  }
  if (v < 0) return false;
  const int32_t first = v + k, stop = c - k;
  if (first >= stop || isSpaceRune(t[static_cast<size_t>(first)].rune) || isSpaceRune(t[static_cast<size_t>(stop - 1)].rune)) return false;
  const bool underscore = d.text[0] == '_';
  if (k == 1 && d.text[0] != '`') {
    const int32_t ch = static_cast<unsigned char>(d.text[0]);
    if (t[static_cast<size_t>(first)].rune == ch || t[static_cast<size_t>(stop - 1)].rune == ch) return false;
    // While "**x**" is being typed, the text passes through "**x*". The second star would pair
    // with the last one as italic here, so a doubled opener is refused until the bold delimiter is
    // complete.
    if (v > 0 && t[static_cast<size_t>(v - 1)].rune == ch) return false;
  }
  // An underscore inside a word (a name with underscores) never starts a style.
  if (underscore && v > 0 && !isSpaceRune(t[static_cast<size_t>(v - 1)].rune)) return false;
  for (int32_t i = first; i < stop; ++i) t[static_cast<size_t>(i)].style |= d.style;
  // The closing delimiter goes first so that the opening one keeps its position. For "a **b**"
  // with c = 7, v is 2, first 4 and stop 5; the text becomes "a b" and the caret lands at 3.
  t.erase(t.begin() + stop, t.begin() + c);
  t.erase(t.begin() + v, t.begin() + first);
  editor.caret.offset = c - 2 * k;
  editor.anchor = editor.caret;
  // The caret now sits right after the styled run, so its style is taken without the new bit, and
  // the next typed character falls outside the run.
  editor.pendingStyle = static_cast<uint8_t>(styleAt(editor, editor.caret).style & ~d.style);
  editor.hasPendingStyle = true;
  return true;
}

}  // namespace

void applyMarkdownShortcuts(RichEditor& editor) {
  RichDoc& doc = *editor.doc;
  if (!hasTextAt(doc, editor.caret)) return;
  RichBlock& b = *doc.blocks[static_cast<size_t>(editor.caret.block)];
  if (b.kind != BlockKind::paragraph && b.kind != BlockKind::heading) return;
  RichText& t = b.text;
  const int32_t c = std::clamp<int32_t>(editor.caret.offset, 0, static_cast<int32_t>(t.size()));
  // Only the text before the caret is compared, so a marker typed in front of existing words works
  // and those words stay as the block's content.
  if (b.kind == BlockKind::paragraph && shtBlockMarker(b, richCharsToText(RichText(t.begin(), t.begin() + c)))) {
    t.erase(t.begin(), t.begin() + c);
    editor.caret.offset = 0;
    editor.anchor = editor.caret;
    return;
  }
  for (const ShtDelimiter& d : kShtDelimiters)
    if (shtInline(editor, t, c, d)) return;
}

}  // namespace mirsel
