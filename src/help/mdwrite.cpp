// Rich text written as Markdown: the writing primitives, the inline writer (segments wrapped in
// emphasis that always nests, falling back to HTML tags where a Markdown reader would not see the
// delimiters), table rows and the document pass with its quote and list prefixes.
#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "help/markdown_internal.h"
#include "help/richmarkdown.h"

namespace mirsel {
namespace {

constexpr uint8_t kEmphasisBits = tsBold | tsItalic | tsStrike;

bool inEscapeSet(int32_t c, bool inTable) {
  switch (c) {
    case '&': case '*': case '<': case '>': case '[': case '\\': case ']': case '_': case '~': case '`': return true;
    case '|': return inTable;
    default: return false;
  }
}

void appendEscaped(std::string& out, std::string_view text, bool inTable) {
  for (char ch : text) {
    if (inEscapeSet(static_cast<unsigned char>(ch), inTable)) out += '\\';
    out += ch;
  }
}

int32_t lastCodePoint(std::string_view s) {
  if (s.empty()) return 32;
  size_t start = s.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && s.size() - start < 4) --start;
  return decodeUtf8At(s, start).codePoint;
}

// The flanking test asks what our reader will see, so it takes the reader's own classes: Unicode
// white space (a no-break space included) and every punctuation range it knows.
bool isMarkdownPunct(int32_t c) { return isPunctuation(c); }

bool linkInRange(const RichDoc& doc, int32_t link) { return link >= 1 && static_cast<size_t>(link) <= doc.links.size(); }

MdSegment imageSegment(const RichLink& link, uint8_t style, bool inTable) {
  MdSegment s;
  s.text = "![";
  appendEscaped(s.text, link.alt, inTable);
  s.text += "](" + formatLinkDest(link.url) + formatLinkTitle(link.title) + ")";
  s.firstRune = '!';
  s.lastRune = ')';
  s.style = style;
  return s;
}

// The characters of one link from start on, its common emphasis taken outside the brackets.
MdSegment linkSegment(const RichDoc& doc, const RichText& chars, const std::vector<uint8_t>& eff, size_t& i, bool inTable) {
  const int32_t link = chars[i].link;
  RichText run;
  uint8_t common = kEmphasisBits;
  for (; i < chars.size() && chars[i].link == link && chars[i].rune != 0xFFFC; ++i) {
    const uint8_t style = static_cast<uint8_t>(eff[i] | (chars[i].style & (tsCode | tsHtml)));
    run.push_back({chars[i].rune, style, 0});
    common &= style;
  }
  for (RichChar& c : run) c.style = static_cast<uint8_t>(c.style & ~common);
  const RichLink& target = doc.links[static_cast<size_t>(link - 1)];
  MdSegment s;
  s.text = "[" + inlineMarkdown(doc, run, inTable) + "](" + formatLinkDest(target.url) + formatLinkTitle(target.title) + ")";
  s.firstRune = '[';
  s.lastRune = ')';
  s.style = common;
  return s;
}

struct EmphasisSpan {
  uint8_t style;
  int32_t first;
  int32_t stop;
  bool asHtml;
};

struct Marker {
  const char* delimiter;
  const char* open;
  const char* close;
};

Marker emphasisMarker(uint8_t style) {
  switch (style) {
    case tsBold: return {"**", "<strong>", "</strong>"};
    case tsItalic: return {"*", "<em>", "</em>"};
    default: return {"~~", "<del>", "</del>"};
  }
}

std::vector<EmphasisSpan> emphasisSpans(const std::vector<MdSegment>& segs) {
  struct Open {
    uint8_t style;
    int32_t start;
  };
  std::vector<Open> open;
  std::vector<EmphasisSpan> spans;
  const int32_t n = static_cast<int32_t>(segs.size());
  for (int32_t k = 0; k <= n; ++k) {
    const uint8_t s = k < n ? segs[static_cast<size_t>(k)].style : 0;
    size_t lowest = open.size();
    for (size_t j = 0; j < open.size(); ++j) {
      if (!(s & open[j].style)) {
        lowest = j;
        break;
      }
    }
    while (open.size() > lowest) {
      spans.push_back({open.back().style, open.back().start, k, false});
      open.pop_back();
    }
    for (uint8_t bit : {uint8_t(tsBold), uint8_t(tsItalic), uint8_t(tsStrike)}) {
      if (!(s & bit)) continue;
      const bool onStack = std::any_of(open.begin(), open.end(), [&](const Open& o) { return o.style == bit; });
      if (!onStack) open.push_back({bit, k});
    }
  }
  return spans;
}

bool isFlankSpace(int32_t c) { return isUnicodeSpace(c); }

// The order in which markers are written at each segment boundary: first the closing ones, the
// innermost first; then the opening ones, the outermost first. Of two spans over the same segments
// the one opened second closes first, so that the delimiters nest ("~~*a*~~", never "~~*a~~*",
// which reads back otherwise).
struct MarkerOrder {
  std::vector<std::vector<size_t>> closing, opening;
};

MarkerOrder markerOrder(size_t n, const std::vector<EmphasisSpan>& spans) {
  MarkerOrder o{std::vector<std::vector<size_t>>(n + 1), std::vector<std::vector<size_t>>(n + 1)};
  for (size_t j = 0; j < spans.size(); ++j) {
    o.closing[static_cast<size_t>(spans[j].stop)].push_back(j);
    o.opening[static_cast<size_t>(spans[j].first)].push_back(j);
  }
  for (size_t k = 0; k <= n; ++k) {
    std::stable_sort(o.closing[k].begin(), o.closing[k].end(),
                     [&](size_t a, size_t b) { return spans[a].first != spans[b].first ? spans[a].first > spans[b].first : a > b; });
    std::stable_sort(o.opening[k].begin(), o.opening[k].end(), [&](size_t a, size_t b) { return spans[a].stop > spans[b].stop; });
  }
  return o;
}

// Whether each delimiter would be seen by a reader, taking as neighbours the characters actually
// written beside it: a neighbouring marker (a delimiter or a tag, punctuation either way) where
// markers meet, else the segment's edge.
void decideHtml(const std::vector<MdSegment>& segs, std::vector<EmphasisSpan>& spans, const MarkerOrder& order) {
  const size_t n = segs.size();
  constexpr int32_t kMarker = '*';
  for (size_t j = 0; j < spans.size(); ++j) {
    EmphasisSpan& sp = spans[j];
    const size_t f = static_cast<size_t>(sp.first), z = static_cast<size_t>(sp.stop);
    const std::vector<size_t>& opens = order.opening[f];
    const size_t openAt = static_cast<size_t>(std::find(opens.begin(), opens.end(), j) - opens.begin());
    const int32_t before = (openAt > 0 || !order.closing[f].empty()) ? kMarker : f == 0 ? 32 : segs[f - 1].lastRune;
    const int32_t inFirst = openAt + 1 < opens.size() ? kMarker : f == n ? 32 : segs[f].firstRune;
    const std::vector<size_t>& closes = order.closing[z];
    const size_t closeAt = static_cast<size_t>(std::find(closes.begin(), closes.end(), j) - closes.begin());
    const int32_t inLast = closeAt > 0 ? kMarker : z == 0 ? 32 : segs[z - 1].lastRune;
    const int32_t after = (closeAt + 1 < closes.size() || !order.opening[z].empty()) ? kMarker : z == n ? 32 : segs[z].firstRune;
    const auto flanks = [](int32_t outside, int32_t inside) {
      return !isFlankSpace(inside) && (!isMarkdownPunct(inside) || isFlankSpace(outside) || isMarkdownPunct(outside));
    };
    // A delimiter that could also act the other way (an opening one that could close, a closing one
    // that could open) may be paired by the reader with another run than ours: tags instead.
    const bool opens_ = flanks(before, inFirst) && !flanks(inFirst, before);
    const bool closes_ = flanks(after, inLast) && !flanks(inLast, after);
    sp.asHtml = !(opens_ && closes_);
  }
  // A closing delimiter directly followed by an opening one of the same character would make one
  // longer run ("*" then "**" as "***", "~~" then "~~" as "~~~~"), which reads back otherwise: that
  // opening one is written as a tag.
  for (size_t k = 0; k <= n; ++k) {
    const std::vector<size_t>& closes = order.closing[k];
    const std::vector<size_t>& opens = order.opening[k];
    if (closes.empty() || opens.empty()) continue;
    const EmphasisSpan& lastClose = spans[closes.back()];
    EmphasisSpan& firstOpen = spans[opens.front()];
    const auto delimiterChar = [](uint8_t style) { return style == tsStrike ? '~' : '*'; };
    if (!lastClose.asHtml && !firstOpen.asHtml && delimiterChar(lastClose.style) == delimiterChar(firstOpen.style)) firstOpen.asHtml = true;
  }
}

std::string writeWithEmphasis(const std::vector<MdSegment>& segs, const std::vector<EmphasisSpan>& spans, const MarkerOrder& order) {
  const size_t n = segs.size();
  std::string out;
  for (size_t k = 0; k <= n; ++k) {
    for (size_t j : order.closing[k]) {
      const Marker m = emphasisMarker(spans[j].style);
      out += spans[j].asHtml ? m.close : m.delimiter;
    }
    for (size_t j : order.opening[k]) {
      const Marker m = emphasisMarker(spans[j].style);
      out += spans[j].asHtml ? m.open : m.delimiter;
    }
    if (k < n) out += segs[k].text;
  }
  return out;
}

// Spaces and tabs at a line's edges would be dropped by the reader: spaces go, tabs are written
// as character references.
std::string guardLineEdges(std::string_view line) {
  size_t lead = 0;
  while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
  size_t trail = line.size();
  while (trail > lead && (line[trail - 1] == ' ' || line[trail - 1] == '\t')) --trail;
  std::string out;
  for (size_t i = 0; i < lead; ++i)
    if (line[i] == '\t') out += "&#9;";
  out += line.substr(lead, trail - lead);
  for (size_t i = trail; i < line.size(); ++i)
    if (line[i] == '\t') out += "&#9;";
  return out;
}

std::string escapeLineStart(std::string_view line) {
  std::string out(line);
  if (out.empty()) return out;
  const char c = out[0];
  if (c == '#' || c == '+' || c == '-' || c == '=' || c == '|') return "\\" + out;
  size_t digits = 0;
  while (digits < out.size() && digits < 10 && out[digits] >= '0' && out[digits] <= '9') ++digits;
  if (digits >= 1 && digits <= 9 && digits < out.size() && (out[digits] == '.' || out[digits] == ')')) out.insert(digits, "\\");
  return out;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool onlyWriterSpace(const RichText& text) {
  return std::all_of(text.begin(), text.end(), [](const RichChar& c) { return isWriterSpace(c.rune); });
}

// Line breaks at the end of a paragraph (and the white space among them, which a last line of
// only white space loses anyway) would leave a backslash that reads back as text.
RichText withoutTrailingBreaks(const RichText& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1].rune == 10 || (isWriterSpace(text[end - 1].rune) && !(text[end - 1].style & tsCode) && text[end - 1].link == 0))) --end;
  if (end == text.size() || std::none_of(text.begin() + static_cast<long>(end), text.end(), [](const RichChar& c) { return c.rune == 10; })) return text;
  return RichText(text.begin(), text.begin() + static_cast<long>(end));
}

std::vector<std::string> paragraphLines(const RichDoc& doc, const RichBlock& b) {
  std::vector<std::string> lines = splitLines(inlineMarkdown(doc, withoutTrailingBreaks(b.text), false));
  for (std::string& line : lines) line = escapeLineStart(guardLineEdges(line));
  const bool outside = b.items.empty() && b.quoteDepth <= 0;
  // A paragraph of nothing but white space would read back as nothing at all; the no-break space it
  // becomes keeps an empty paragraph of the notes through every later save.
  if (outside && (onlyWriterSpace(b.text) || (lines.size() == 1 && lines[0].empty()))) return {"&nbsp;"};
  if (!b.items.empty()) {
    const ListLevel& inner = b.items.back();
    std::string& first = lines[0];
    // Only "[x]" followed by white space would read as a check box; a link's bracket ("[x](u)")
    // must stay unescaped or the link is lost.
    const bool boxLike = first.size() > 2 && first[0] == '[' && first[2] == ']' && (first.size() == 3 || first[3] == ' ' || first[3] == '\t');
    if (inner.kind != ListKind::task && !inner.continued && boxLike) first.insert(0, "\\");
  }
  return lines;
}

std::vector<std::string> headingLines(const RichDoc& doc, const RichBlock& b) {
  RichText text = b.text;
  for (RichChar& c : text)
    if (c.rune == 10) c.rune = 32;
  std::string inner = stripSpaces(inlineMarkdown(doc, text, false), true);
  if (!inner.empty() && inner.back() == '#') inner.replace(inner.size() - 1, 1, "\\#");
  const int32_t level = std::clamp(b.level, 1, 6);
  std::string line(static_cast<size_t>(level), '#');
  if (!inner.empty()) line += " " + inner;
  return {line};
}

size_t longestBacktickRun(std::string_view s) {
  size_t longest = 0, run = 0;
  for (char c : s) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

std::vector<std::string> codeLines(const RichBlock& b) {
  const std::string code = richCharsToText(b.text);
  const std::string fence(std::max<size_t>(longestBacktickRun(code) + 1, 3), '`');
  std::string lang = b.lang;
  std::erase(lang, '`');
  std::vector<std::string> lines{fence + lang};
  for (std::string& l : splitLines(code)) lines.push_back(std::move(l));
  lines.push_back(fence);
  return lines;
}

std::vector<std::string> tableLines(const RichDoc& doc, const RichBlock& b) {
  if (b.rows.empty() || b.rows[0].empty()) return {};
  const int32_t columns = static_cast<int32_t>(b.rows[0].size());
  std::vector<std::string> lines{tableRowMarkdown(doc, b.rows[0], columns)};
  std::string align = "|";
  for (int32_t k = 0; k < columns; ++k) {
    const CellAlign a = static_cast<size_t>(k) < b.aligns.size() ? b.aligns[static_cast<size_t>(k)] : caNone;
    align += a == caLeft ? " :-- |" : a == caCenter ? " :-: |" : a == caRight ? " --: |" : " --- |";
  }
  lines.push_back(align);
  for (size_t r = 1; r < b.rows.size(); ++r) lines.push_back(tableRowMarkdown(doc, b.rows[r], columns));
  return lines;
}

std::vector<std::string> blockLines(const RichDoc& doc, const RichBlock& b) {
  switch (b.kind) {
    case BlockKind::heading: return headingLines(doc, b);
    case BlockKind::code: return codeLines(b);
    case BlockKind::rule: return {"***"};
    case BlockKind::table: return tableLines(doc, b);
    case BlockKind::html: return splitLines(richCharsToText(b.text));
    default: return paragraphLines(doc, b);
  }
}

bool writerSpaceOnly(std::string_view s) { return stripSpaces(s, true).empty(); }

std::string repeated(std::string_view piece, int32_t times) {
  std::string s;
  for (int32_t i = 0; i < times; ++i) s += piece;
  return s;
}

// Empty paragraphs at the end vanish: a last "&nbsp;" line is taken off with the blank lines before
// it, but only when it is a line of its own, never the tail of a line of text. Then only line ends
// go: every line was already cut back where it held nothing but white space, so white space left at
// the end of the last line (a no-break space ending a paragraph) is the user's text.
void trimEnd(std::string& out) {
  const std::string kNbspLine = "&nbsp;\n";
  while (out.ends_with(kNbspLine) && (out.size() == kNbspLine.size() || out[out.size() - kNbspLine.size() - 1] == '\n')) {
    out.resize(out.size() - kNbspLine.size());
    while (out.ends_with("\n\n")) out.pop_back();
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  if (!out.empty()) out += '\n';
}

}  // namespace

std::string listMarker(const ListLevel& level, int32_t number) {
  if (level.kind == ListKind::task) return level.checked ? "- [x] " : "- [ ] ";
  if (level.kind == ListKind::ordered) return std::to_string(number) + ". ";
  return "- ";
}

std::string listIndent(const ListLevel& level, int32_t number) {
  if (level.kind == ListKind::ordered) return std::string(std::to_string(number).size() + 2, ' ');
  return "  ";
}

bool sameListKind(ListKind a, ListKind b) { return a == b || (a != ListKind::ordered && b != ListKind::ordered); }

bool continuesList(const RichBlock& prev, const RichBlock& cur) {
  const size_t n = cur.items.size(), m = prev.items.size();
  if (n == 0 || m + 1 < n) return false;
  for (size_t k = 0; k + 1 < n; ++k)
    if (!sameListKind(prev.items[k].kind, cur.items[k].kind)) return false;
  if (m == n - 1) return n >= 2;
  return sameListKind(prev.items[n - 1].kind, cur.items[n - 1].kind);
}

bool isSpaceRune(int32_t rune) { return rune == 32 || rune == 9 || rune == 10; }

bool isWriterSpace(int32_t c) {
  return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::vector<uint8_t> effectiveStyles(const RichText& chars) {
  const size_t n = chars.size();
  // The style found looking back from (and forward from) each character, -1 for none.
  std::vector<int> back(n, -1), ahead(n, -1);
  for (size_t i = 1; i < n; ++i) {
    const RichChar& p = chars[i - 1];
    if (p.link != chars[i].link) continue;
    back[i] = isSpaceRune(p.rune) ? back[i - 1] : p.style;
  }
  for (size_t i = n; i-- > 1;) {
    const RichChar& q = chars[i];
    if (q.link != chars[i - 1].link) continue;
    ahead[i - 1] = isSpaceRune(q.rune) ? ahead[i] : q.style;
  }
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    const RichChar& c = chars[i];
    out[i] = c.style;
    // A line break is written as a break (or in a cell as a plain space), never inside a code
    // span, so its code bit does not keep its emphasis.
    if (!isSpaceRune(c.rune) || ((c.style & tsCode) && c.rune != 10)) continue;
    const uint8_t both = static_cast<uint8_t>((back[i] < 0 ? 0 : back[i]) & (ahead[i] < 0 ? 0 : ahead[i]));
    out[i] = static_cast<uint8_t>((c.style & ~kEmphasisBits) | (c.style & both & kEmphasisBits));
  }
  return out;
}

std::string escapeMarkdown(std::string_view text, bool inTable) {
  std::string out;
  appendEscaped(out, text, inTable);
  return out;
}

std::string formatLinkDest(std::string_view dest) {
  if (dest.empty()) return "<>";
  bool bare = true;
  int open = 0;
  for (char ch : dest) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '<' || c == '>' || c < 32 || c == 127) bare = false;  // DEL is a control character too
    else if (c == '(') ++open;
    else if (c == ')') {
      if (open == 0) bare = false;
      else --open;
    }
  }
  std::string out;
  if (bare && open == 0) {
    for (char c : dest) {
      if (c == '\\') out += '\\';
      out += c;
    }
    return out;
  }
  out = "<";
  for (char c : dest) {
    if (c == '\n') {
      out += ' ';
      continue;
    }
    if (c == '<' || c == '>' || c == '\\') out += '\\';
    out += c;
  }
  return out + ">";
}

std::string formatLinkTitle(std::string_view title) {
  if (title.empty()) return "";
  std::string out = " \"";
  for (char c : title) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string codeSpan(std::string_view text) {
  const std::string fence(longestBacktickRun(text) + 1, '`');
  const bool pad = (!text.empty() && (text.front() == '`' || text.back() == '`')) ||
                   (text.size() >= 2 && text.front() == ' ' && text.back() == ' ' && !stripSpaces(text, true).empty());
  return pad ? fence + " " + std::string(text) + " " + fence : fence + std::string(text) + fence;
}

std::string stripSpaces(std::string_view text, bool start) {
  size_t end = text.size();
  while (end > 0) {
    size_t lead = end - 1;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80 && end - lead < 4) --lead;
    if (!isWriterSpace(decodeUtf8At(text, lead).codePoint) || lead + static_cast<size_t>(decodeUtf8At(text, lead).length) != end) break;
    end = lead;
  }
  size_t begin = 0;
  while (start && begin < end) {
    const Utf8Char c = decodeUtf8At(text, begin);
    if (!isWriterSpace(c.codePoint)) break;
    begin += static_cast<size_t>(c.length);
  }
  return std::string(text.substr(begin, end - begin));
}

std::vector<MdSegment> markdownSegments(const RichDoc& doc, const RichText& chars, bool inTable) {
  std::vector<uint8_t> eff = effectiveStyles(chars);
  for (uint8_t& e : eff) e &= kEmphasisBits;
  std::vector<MdSegment> segs;
  for (size_t i = 0; i < chars.size();) {
    const RichChar& c = chars[i];
    const bool linked = linkInRange(doc, c.link);
    if (linked && doc.links[static_cast<size_t>(c.link - 1)].isImage) {
      segs.push_back(imageSegment(doc.links[static_cast<size_t>(c.link - 1)], eff[i], inTable));
      ++i;
    } else if (linked && c.rune != 0xFFFC) {
      // A "!" written just before the link's bracket would make it a picture.
      if (!segs.empty() && segs.back().text.ends_with('!')) segs.back().text.insert(segs.back().text.size() - 1, "\\");
      segs.push_back(linkSegment(doc, chars, eff, i, inTable));
    } else if ((c.style & tsCode) && c.rune != 10) {
      // A line break stays a line break: inside a code span it would read back as a space.
      std::string code;
      size_t j = i;
      for (; j < chars.size() && (chars[j].style & tsCode) && chars[j].rune != 10 && chars[j].link == c.link && eff[j] == eff[i]; ++j)
        appendValidUtf8(code, chars[j].rune);
      MdSegment s;
      s.text = codeSpan(code);
      if (inTable) {
        std::string piped;
        for (char ch : s.text) {
          if (ch == '|') piped += '\\';
          piped += ch;
        }
        s.text = std::move(piped);
      }
      s.firstRune = s.lastRune = '`';
      s.style = eff[i];
      segs.push_back(std::move(s));
      i = j;
    } else if (c.style & tsHtml) {
      MdSegment s;
      size_t j = i;
      for (; j < chars.size() && (chars[j].style & tsHtml) && chars[j].link == c.link; ++j) appendValidUtf8(s.text, chars[j].rune);
      s.firstRune = '<';
      s.lastRune = '>';
      s.style = eff[i];
      segs.push_back(std::move(s));
      i = j;
    } else if (c.rune == 10) {
      MdSegment s;
      s.text = inTable ? " " : "\\\n";
      s.style = eff[i];
      segs.push_back(std::move(s));
      ++i;
    } else {
      // Plain text; a character whose link is out of range, or an object character whose link
      // names no picture, is written alone with its link dropped.
      std::string raw;
      appendValidUtf8(raw, c.rune);
      size_t j = i + 1;
      if (c.link == 0) {
        for (; j < chars.size() && chars[j].link == 0 && !(chars[j].style & (tsCode | tsHtml)) && chars[j].rune != 10 && eff[j] == eff[i]; ++j)
          appendValidUtf8(raw, chars[j].rune);
      }
      MdSegment s;
      appendEscaped(s.text, raw, inTable);
      s.firstRune = decodeUtf8At(raw, 0).codePoint;
      s.lastRune = lastCodePoint(raw);
      s.style = eff[i];
      segs.push_back(std::move(s));
      i = j;
    }
  }
  return segs;
}

std::string inlineMarkdown(const RichDoc& doc, const RichText& chars, bool inTable) {
  const std::vector<MdSegment> segs = markdownSegments(doc, chars, inTable);
  std::vector<EmphasisSpan> spans = emphasisSpans(segs);
  const MarkerOrder order = markerOrder(segs.size(), spans);
  decideHtml(segs, spans, order);
  return writeWithEmphasis(segs, spans, order);
}

std::string tableRowMarkdown(const RichDoc& doc, const std::vector<RichText>& cells, int32_t columns) {
  std::string line = "|";
  for (int32_t k = 0; k < columns; ++k) {
    const std::string cell = static_cast<size_t>(k) < cells.size() ? stripSpaces(inlineMarkdown(doc, cells[static_cast<size_t>(k)], true), true) : "";
    line += " " + cell + " |";
  }
  return line;
}

std::string richDocToMarkdown(const RichDoc& doc) {
  const std::vector<int32_t> numbers = listNumbers(doc);
  std::vector<int32_t> prevNums;
  const RichBlock* prev = nullptr;
  std::string out;
  for (size_t i = 0; i < doc.blocks.size(); ++i) {
    const RichBlock& b = *doc.blocks[i];
    const size_t levels = b.items.size();
    std::vector<int32_t> nums(levels, 1);
    for (size_t k = 0; k < levels; ++k) {
      const bool innermost = k + 1 == levels;
      if (k < prevNums.size() && (!innermost || b.items[k].continued)) nums[k] = prevNums[k];
    }
    if (levels > 0 && b.items.back().kind == ListKind::ordered && !b.items.back().continued) nums.back() = std::max(numbers[i], 0);
    prevNums = nums;

    const std::string quotes = repeated("> ", std::max(b.quoteDepth, 0));
    std::string firstPrefix = quotes, contPrefix = quotes;
    for (size_t k = 0; k < levels; ++k) {
      contPrefix += listIndent(b.items[k], nums[k]);
      const bool opens = k + 1 == levels && !b.items[k].continued;
      firstPrefix += opens ? listMarker(b.items[k], nums[k]) : listIndent(b.items[k], nums[k]);
    }

    const std::vector<std::string> lines = blockLines(doc, b);
    if (prev) {
      // The first item of a new list may follow a paragraph directly only when Markdown lets it
      // interrupt one: it holds something, and a numbered one starts at 1.
      const bool opensList = prev->items.size() < levels;
      const bool mayInterrupt = !opensList || (!lines.empty() && !lines[0].empty() && (b.items.back().kind != ListKind::ordered || nums.back() == 1));
      const bool tight = levels > 0 && !b.items.back().continued && prev->quoteDepth == b.quoteDepth &&
                         (prev->kind == BlockKind::paragraph || prev->kind == BlockKind::heading) && continuesList(*prev, b) && mayInterrupt;
      if (!tight) out += repeated(">", std::max(0, std::min(prev->quoteDepth, b.quoteDepth))) + "\n";
    }

    // A check box is read only at the start of an item's first paragraph, so an item opened by any
    // other block keeps its box on a line of its own, the block following inside the same item.
    const bool boxAlone = levels > 0 && b.kind != BlockKind::paragraph && b.items.back().kind == ListKind::task && !b.items.back().continued;
    if (boxAlone) {
      out += stripSpaces(firstPrefix, false) + "\n" + repeated(">", std::max(b.quoteDepth, 0)) + "\n";
      firstPrefix = contPrefix;
    }
    for (size_t j = 0; j < lines.size(); ++j) {
      const std::string full = (j == 0 ? firstPrefix : contPrefix) + lines[j];
      // A check box with a space after it but nothing on its line makes some readers (cmark-gfm)
      // take the item's content as starting past the box, so the blocks after it fall out.
      const bool bareBox = lines[j].empty() && j == 0 && levels > 0 && b.items.back().kind == ListKind::task && !b.items.back().continued;
      out += writerSpaceOnly(full) || bareBox ? stripSpaces(full, false) : full;
      out += '\n';
    }
    prev = &b;
  }
  trimEnd(out);
  return out;
}

}  // namespace mirsel
