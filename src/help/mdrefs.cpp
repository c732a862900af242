// Link reference definitions: the label, destination and title scanners (shared with inline links),
// label normalisation, and taking the definitions at the start of a paragraph.
#include "base/unicode.h"
#include "base/utf8.h"
#include "help/markdown_internal.h"

namespace mirsel {
namespace {

// Scans the parts of a link reference definition and stores what they define under a normalised
// label. resolveReferences calls parseReference repeatedly at the front of a paragraph's content,
// and that runs the label, destination and title scanners in turn, each starting from where the
// one before stopped. The scanners keep no state and report lengths in bytes, delimiters included.
// The map is touched only once the whole definition has been checked, so a failed attempt leaves
// it unchanged.
constexpr bool isRefSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Needs i inside the text. Callers step over both bytes, so an escaped bracket or quote never ends
// a part; a backslash before a letter is an ordinary character.
bool escapedPunctAt(std::string_view text, size_t i) {
  return text[i] == '\\' && i + 1 < text.size() && isAsciiPunct(static_cast<unsigned char>(text[i + 1]));
}

}  // namespace

// Returns the length with both brackets, so "[foo]" gives 5, or 0 for no label. A label of nothing
// but white space is refused.
int32_t scanLinkLabel(std::string_view text, size_t pos) {
  if (pos >= text.size() || text[pos] != '[') return 0;
  bool hasContent = false;
  for (size_t i = pos + 1; i < text.size();) {
    // The limit counts bytes, not characters: a closing bracket after 999 bytes of content is
    // still accepted, after 1000 it is not.
    if (i - (pos + 1) > 999) return 0;
    const char c = text[i];
    if (escapedPunctAt(text, i)) {
      hasContent = true;
      i += 2;
      continue;
    }
    if (c == '[') return 0;
    if (c == ']') return hasContent ? static_cast<int32_t>(i + 1 - pos) : 0;
    if (!isRefSpace(c)) hasContent = true;
    ++i;
  }
  return 0;
}

// Passes at most one line feed, so a blank line stops the scan and the parts of a definition
// cannot be joined across it.
size_t skipSpaceNewline(std::string_view text, size_t pos) {
  bool seenNewline = false;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ' ' || c == '\t') {
      ++pos;
    } else if (c == '\n' && !seenNewline) {
      seenNewline = true;
      ++pos;
    } else {
      break;
    }
  }
  return pos;
}

LinkPart parseLinkDestination(std::string_view text, size_t pos) {
  if (pos < text.size() && text[pos] == '<') {
    for (size_t i = pos + 1; i < text.size();) {
      const char c = text[i];
      if (c == '\n' || c == '\r' || c == '<') return {};
      if (escapedPunctAt(text, i)) {
        i += 2;
        continue;
      }
      // The length covers the angle brackets but the value does not: "<a b>" gives 5 and "a b".
      if (c == '>') return {static_cast<int32_t>(i + 1 - pos), unescapeString(text.substr(pos + 1, i - pos - 1))};
      ++i;
    }
    return {};
  }
  // Parentheses must balance in the bare form: "a(b)c" is taken whole, while in "u)" the scan
  // stops before the bracket, which belongs to the surrounding link.
  int32_t depth = 0;
  size_t i = pos;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (escapedPunctAt(text, i)) {
      i += 2;
      continue;
    }
    if (c == '(') {
      if (depth == 32) return {};
      ++depth;
    } else if (c == ')') {
      if (depth == 0) break;
      --depth;
    } else if (c < 33 || c == 127) {
      break;
    }
    ++i;
  }
  if (i == pos) {
    // An empty destination, as in "[a]()", is returned as a part of length 0 instead of the
    // default LinkPart. parseReference still refuses it.
    if (pos < text.size() && text[pos] == ')') return {0, std::string()};
    return {};
  }
  if (depth != 0) return {};
  return {static_cast<int32_t>(i - pos), unescapeString(text.substr(pos, i - pos))};
}

// A title may run over line ends. The length includes both delimiters, so even an empty title has
// length 2 and a length above 0 means one was found.
LinkPart parseLinkTitle(std::string_view text, size_t pos) {
  if (pos >= text.size()) return {};
  const char opener = text[pos];
  char closer;
  if (opener == '"' || opener == '\'') closer = opener;
  else if (opener == '(') closer = ')';
  else return {};
  for (size_t i = pos + 1; i < text.size();) {
    if (escapedPunctAt(text, i)) {
      i += 2;
      continue;
    }
    const char c = text[i];
    if (c == closer) return {static_cast<int32_t>(i + 1 - pos), unescapeString(text.substr(pos + 1, i - pos - 1))};
    if (opener == '(' && c == '(') return {};
    ++i;
  }
  return {};
}

// Makes labels comparable: " Foo \n Bar " becomes "foo bar".
std::string normalizeLabel(std::string_view label) {
  size_t a = 0, b = label.size();
  while (a < b && isRefSpace(label[a])) ++a;
  while (b > a && isRefSpace(label[b - 1])) --b;
  std::string out;
  out.reserve(b - a);
  bool inSpace = false;
  for (size_t i = a; i < b;) {
    const Utf8Char c = decodeUtf8At(label, i);
    i += static_cast<size_t>(c.length);
    if (c.codePoint < 0x80 && isRefSpace(static_cast<char>(c.codePoint))) {
      inSpace = true;
      continue;
    }
    // The space is written only when another character follows, so a run of white space gives one.
    if (inSpace) out += ' ';
    inSpace = false;
    const int32_t lower = unicodeSimpleLower(c.codePoint);
    // Sharp s in either case matches "ss", as case folding does.
    if (lower == 0xDF || lower == 0x1E9E) out += "ss";
    else if (lower < 0 || lower > 0x10FFFF) appendValidUtf8(out, lower);
    else appendUtf8(out, static_cast<uint32_t>(lower));
  }
  return out;
}

// Returns the bytes used, with the closing line feed, or 0 if no definition starts here. For "[a]:
// /u\nrest" the label takes 3, the destination ends at 7, "rest" is no title, and the result is 8.
int32_t parseReference(std::string_view text, size_t pos, RefMap& refMap) {
  const int32_t labelLength = scanLinkLabel(text, pos);
  if (labelLength == 0) return 0;
  const std::string_view rawLabel = text.substr(pos + 1, static_cast<size_t>(labelLength) - 2);
  size_t p = pos + static_cast<size_t>(labelLength);
  if (p >= text.size() || text[p] != ':') return 0;
  p = skipSpaceNewline(text, p + 1);
  LinkPart destination = parseLinkDestination(text, p);
  if (destination.length <= 0) return 0;
  const size_t beforeTitle = p + static_cast<size_t>(destination.length);
  p = skipSpaceNewline(text, beforeTitle);
  LinkPart title;
  // A title needs white space between it and the destination; without any, none is looked for.
  if (p != beforeTitle) {
    title = parseLinkTitle(text, p);
    if (title.length > 0) p += static_cast<size_t>(title.length);
    else p = beforeTitle;
  } else {
    p = beforeTitle;
  }
  const bool haveTitle = title.length > 0;
  auto atLineEnd = [&](size_t& q) {
    while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
    return q >= text.size() || text[q] == '\n';
  };
  // Text after the title spoils the title but not always the definition. If the title began on the
  // next line, the definition ends after the destination and that line stays in the paragraph; on
  // the same line the whole attempt fails.
  if (!atLineEnd(p)) {
    if (!haveTitle) return 0;
    title = LinkPart();
    p = beforeTitle;
    if (!atLineEnd(p)) return 0;
  }
  const std::string key = normalizeLabel(rawLabel);
  if (key.empty()) return 0;
  // The first definition of a label wins. A later one is still consumed, so it does not show up as
  // text.
  if (!refMap.contains(key))
    refMap.emplace(key, LinkRef{std::move(destination.value), title.length > 0 ? std::move(title.value) : std::string()});
  return static_cast<int32_t>(p - pos + (p < text.size() ? 1 : 0));
}

// Returns whether anything but white space is left once the definitions are cut off. The erase
// waits until the loop is done, as pos counts from the start of the uncut content.
bool resolveReferences(RefMap& refMap, MdNode& paragraph) {
  const std::string& content = paragraph.content;
  size_t pos = 0;
  while (pos < content.size() && content[pos] == '[') {
    const int32_t n = parseReference(content, pos, refMap);
    if (n == 0) break;
    pos += static_cast<size_t>(n);
  }
  if (pos > 0) paragraph.content.erase(0, pos);
  for (char c : paragraph.content)
    if (!isRefSpace(c)) return true;
  return false;
}

}  // namespace mirsel
