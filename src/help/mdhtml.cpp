// Character references and raw HTML: the entity table, reference decoding, backslash escapes, the
// HTML block start and end conditions and the tag scanners shared with the inline parser.
#include <array>
#include <charconv>
#include <unordered_map>

#include "base/text.h"
#include "base/utf8.h"
#include "help/markdown_internal.h"

namespace mirsel {
namespace {

using EntityTable = std::unordered_map<std::string_view, std::string>;

EntityTable makeEntityTable() {
  EntityTable table;
  const std::string_view packed = packedEntities();
  size_t start = 0;
  while (start < packed.size()) {
    size_t end = packed.find(';', start);
    if (end == std::string_view::npos) end = packed.size();
    const std::string_view entry = packed.substr(start, end - start);
    start = end + 1;
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    std::string text;
    for (std::string_view field : splitText(entry.substr(eq + 1), ',')) {
      uint32_t value = 0;
      std::from_chars(field.data(), field.data() + field.size(), value, 16);
      appendUtf8(text, value);
    }
    table[entry.substr(0, eq)] = std::move(text);
  }
  return table;
}

const EntityTable& entityTable() {
  static const EntityTable table = makeEntityTable();
  return table;
}

// Filled while the program starts, before any thread of its own exists.
[[maybe_unused]] const bool kEntitiesBuiltAtStart = (buildEntityTable(), true);

constexpr bool isHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

constexpr std::array<std::string_view, 62> kBlockTags = {
    "address", "article", "aside", "base", "basefont", "blockquote", "body", "caption", "center", "col",
    "colgroup", "dd", "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure",
    "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hr",
    "html", "iframe", "legend", "li", "link", "main", "menu", "menuitem", "nav", "noframes", "ol",
    "optgroup", "option", "p", "param", "search", "section", "summary", "table", "tbody", "td", "tfoot",
    "th", "thead", "title", "tr", "track", "ul"};

size_t skipHtmlSpace(std::string_view text, size_t p) {
  while (p < text.size() && isHtmlSpace(text[p])) ++p;
  return p;
}

// An attribute value at p; its end, or npos when there is none.
size_t scanAttributeValue(std::string_view text, size_t p) {
  if (p >= text.size()) return std::string_view::npos;
  const char q = text[p];
  if (q == '"' || q == '\'') {
    const size_t close = text.find(q, p + 1);
    return close == std::string_view::npos ? close : close + 1;
  }
  size_t e = p;
  while (e < text.size()) {
    const char c = text[e];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '"' || c == '\'' || c == '=' ||
        c == '<' || c == '>' || c == '`')
      break;
    ++e;
  }
  return e == p ? std::string_view::npos : e;
}

}  // namespace


void buildEntityTable() { (void)entityTable(); }

std::string lookupEntity(std::string_view name) {
  const EntityTable& table = entityTable();
  auto it = table.find(name);
  return it == table.end() ? std::string() : it->second;
}

EntityMatch parseEntity(std::string_view text, size_t pos) {
  if (pos >= text.size() || text[pos] != '&') return {};
  size_t p = pos + 1;
  if (p < text.size() && text[p] == '#') {
    ++p;
    const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
    if (hex) ++p;
    const size_t digitsStart = p;
    const size_t most = hex ? 6 : 7;
    while (p < text.size() && (hex ? isHexDigit(text[p]) : isAsciiDigit(text[p]))) {
      ++p;
      if (p - digitsStart > most) return {};
    }
    if (p == digitsStart || p >= text.size() || text[p] != ';') return {};
    uint32_t value = 0;
    std::from_chars(text.data() + digitsStart, text.data() + p, value, hex ? 16 : 10);
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
    EntityMatch m;
    appendUtf8(m.replacement, value);
    m.length = static_cast<int32_t>(p + 1 - pos);
    return m;
  }
  const size_t nameStart = p;
  while (p < text.size() && (isAsciiLetter(text[p]) || isAsciiDigit(text[p]))) {
    ++p;
    if (p - nameStart > 40) return {};
  }
  if (p >= text.size() || p == nameStart || text[p] != ';') return {};
  const EntityTable& table = entityTable();
  auto it = table.find(text.substr(nameStart, p - nameStart));
  if (it == table.end()) return {};
  return {static_cast<int32_t>(p + 1 - pos), it->second};
}

std::string unescapeString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && isAsciiPunct(static_cast<unsigned char>(text[i + 1]))) {
      out += text[i + 1];
      i += 2;
    } else if (c == '&') {
      EntityMatch m = parseEntity(text, i);
      if (m.length > 0) {
        out += m.replacement;
        i += static_cast<size_t>(m.length);
      } else {
        out += c;
        ++i;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

bool isBlockTag(std::string_view name) {
  for (std::string_view tag : kBlockTags)
    if (tag == name) return true;
  return false;
}

int32_t scanOpenTag(std::string_view text, size_t pos) {
  if (pos + 1 >= text.size() || text[pos] != '<' || !isAsciiLetter(text[pos + 1])) return 0;
  size_t p = pos + 2;
  while (p < text.size() && (isAsciiLetter(text[p]) || isAsciiDigit(text[p]) || text[p] == '-')) ++p;
  // Attributes: each needs white space before it.
  for (;;) {
    const size_t ws = skipHtmlSpace(text, p);
    if (ws == p || ws >= text.size()) break;
    const char c = text[ws];
    if (!(isAsciiLetter(c) || c == '_' || c == ':')) break;
    size_t q = ws + 1;
    while (q < text.size() && (isAsciiLetter(text[q]) || isAsciiDigit(text[q]) || text[q] == '_' ||
                               text[q] == '.' || text[q] == ':' || text[q] == '-'))
      ++q;
    p = q;
    const size_t beforeEq = skipHtmlSpace(text, q);
    if (beforeEq < text.size() && text[beforeEq] == '=') {
      const size_t valueStart = skipHtmlSpace(text, beforeEq + 1);
      const size_t valueEnd = scanAttributeValue(text, valueStart);
      if (valueEnd == std::string_view::npos) return 0;
      p = valueEnd;
    }
  }
  p = skipHtmlSpace(text, p);
  if (p < text.size() && text[p] == '/') ++p;
  if (p < text.size() && text[p] == '>') return static_cast<int32_t>(p + 1 - pos);
  return 0;
}

int32_t scanClosingTag(std::string_view text, size_t pos) {
  if (pos + 2 >= text.size() || text[pos] != '<' || text[pos + 1] != '/' || !isAsciiLetter(text[pos + 2])) return 0;
  size_t p = pos + 3;
  while (p < text.size() && (isAsciiLetter(text[p]) || isAsciiDigit(text[p]) || text[p] == '-')) ++p;
  p = skipHtmlSpace(text, p);
  if (p < text.size() && text[p] == '>') return static_cast<int32_t>(p + 1 - pos);
  return 0;
}

int32_t htmlBlockStart(std::string_view line, bool inParagraph) {
  if (line.size() < 2 || line[0] != '<') return 0;
  // The names the conditions look for are short: the start of the line in lower case is enough.
  const std::string lower = lowerText(line.substr(0, 16));
  for (std::string_view name : {"script", "pre", "textarea", "style"}) {
    if (lower.compare(1, name.size(), name) == 0) {
      const size_t after = 1 + name.size();
      if (after == line.size() || isHtmlSpace(line[after]) || line[after] == '>') return 1;
    }
  }
  if (line.starts_with("<!--")) return 2;
  if (line.starts_with("<?")) return 3;
  if (line.size() > 2 && line[1] == '!' && isAsciiLetter(line[2])) return 4;
  if (line.starts_with("<![CDATA[")) return 5;
  {
    size_t p = lower[1] == '/' ? 2 : 1;
    const size_t nameStart = p;
    while (p < lower.size() && ((lower[p] >= 'a' && lower[p] <= 'z') || isAsciiDigit(lower[p]))) ++p;
    if (p > nameStart && isBlockTag(std::string_view(lower).substr(nameStart, p - nameStart))) {
      if (p == line.size() || isHtmlSpace(line[p]) || line[p] == '>' || line.substr(p).starts_with("/>"))
        return 6;
    }
  }
  if (!inParagraph) {
    const int32_t n = line[1] == '/' ? scanClosingTag(line, 0) : scanOpenTag(line, 0);
    if (n > 0) {
      size_t p = static_cast<size_t>(n);
      while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r' || line[p] == '\n')) ++p;
      if (p == line.size()) return 7;
    }
  }
  return 0;
}

bool htmlBlockEnd(int32_t type, std::string_view line) {
  switch (type) {
    case 1: {
      const std::string lower = lowerText(line);
      for (std::string_view end : {"</script>", "</pre>", "</textarea>", "</style>"})
        if (lower.find(end) != std::string::npos) return true;
      return false;
    }
    case 2: return line.find("-->") != std::string_view::npos;
    case 3: return line.find("?>") != std::string_view::npos;
    case 4: return line.find('>') != std::string_view::npos;
    case 5: return line.find("]]>") != std::string_view::npos;
    default: return false;
  }
}

}  // namespace mirsel
