// Help chapter syntax: heading ids, help boxes, manual-relative links, slugs and plain block text.
#include "help/helpchapter.h"

#include <cstdint>
#include <utility>

#include "base/lines.h"
#include "base/text.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "help/richmarkdown.h"

namespace mirsel {

namespace {

constexpr int32_t kImagePlaceholder = 0xFFFC;
constexpr std::string_view kBoxOpen = "<!--mirsel-box ";
constexpr std::string_view kBoxEnd = "<!--mirsel-box-end-->";

std::string_view trimChapterLineEnd(std::string_view s) {
  while (!s.empty() && isAsciiSpace(s.back())) s.remove_suffix(1);
  return s;
}

// An ATX heading line: up to three characters of indent, one to six "#", then the end or a blank.
bool isHeadingLine(std::string_view line) {
  size_t indent = 0;
  while (indent < line.size() && isAsciiSpace(line[indent])) ++indent;
  if (indent >= 4) return false;
  const std::string_view t = line.substr(indent);
  size_t hashes = 0;
  while (hashes < t.size() && t[hashes] == '#') ++hashes;
  if (hashes < 1 || hashes > 6) return false;
  return hashes == t.size() || t[hashes] == ' ' || t[hashes] == '\t';
}

// The characters of rich text as UTF-8 without image placeholders.
void appendPlainChars(std::string& out, const RichText& chars) {
  for (const RichChar& c : chars) {
    if (c.rune == kImagePlaceholder) continue;
    if (c.rune >= 0 && c.rune < 0x80) out += static_cast<char>(c.rune);
    else appendValidUtf8(out, c.rune);
  }
}

// The box a "<!--mirsel-box KIND TITLE-->" marker opens.
BoxRange boxFromMarker(std::string_view marker, int32_t first) {
  std::string_view inner;
  // The 18 is the 15 bytes of kBoxOpen plus the 3 of the closing "-->". From "<!--mirsel-box
  // warning Hot laser-->", 35 bytes long, this cuts 17: kind "warning" and title "Hot laser". The
  // size test keeps the subtraction from wrapping.
  if (marker.size() >= kBoxOpen.size() + 3) inner = trimSpace(marker.substr(kBoxOpen.size(), marker.size() - 18));
  const size_t space = inner.find(' ');
  const std::string_view kind = space == std::string_view::npos ? inner : inner.substr(0, space);
  const std::string_view title = space == std::string_view::npos ? std::string_view() : trimSpace(inner.substr(space + 1));
  return newBoxRange(first, first - 1, std::string(title), boxRole(kind));
}

}  // namespace

bool isFenceLine(std::string_view line) {
  const std::string_view t = trimSpace(line);
  return t.starts_with("```") || t.starts_with("~~~");
}

HeadingAttributes parseHeadingAttributes(std::string_view line) {
  // Built first so that each early return gives back the line with its own white space; a line
  // that does name an id comes back trimmed at both ends.
  HeadingAttributes unchanged{std::string(line), {}};
  const std::string_view s = trimSpace(line);
  if (!s.ends_with('}') || s.find('{') == std::string_view::npos) return unchanged;
  const size_t c = s.rfind('{');
  // In "# A {#b}" the last "{" is at 4, so the 8 - 1 - 5 = 2 bytes from 5 on, "#b", lie between
  // the braces. The "}" is known to be the last character, so c stands before it and the length
  // cannot wrap.
  const std::string_view inner = trimSpace(s.substr(c + 1, s.size() - 1 - (c + 1)));
  if (!inner.starts_with('#')) return unchanged;
  HeadingAttributes out;
  // A piece without "#" is dropped along with the braces: "{#beam wide}" gives the one id "beam".
  // A lone "#" names nothing, so "{#}" leaves the line unchanged.
  for (const std::string_view piece : splitSpace(inner)) {
    if (piece.size() >= 2 && piece[0] == '#') out.ids.emplace_back(piece.substr(1));
  }
  if (out.ids.empty()) return unchanged;
  out.line = std::string(trimChapterLineEnd(s.substr(0, c)));
  return out;
}

HeadingIds extractHeadingIds(std::string_view text) {
  HeadingIds out;
  std::vector<std::string> lines;
  bool inCode = false;
  for (const std::string_view line : splitLines(text)) {
    // A "# comment" inside a code fence must keep its text and add no id list, or the lists would
    // no longer match the headings by position.
    if (isFenceLine(line)) inCode = !inCode;
    if (!inCode && isHeadingLine(line)) {
      HeadingAttributes attributes = parseHeadingAttributes(line);
      lines.push_back(std::move(attributes.line));
      out.ids.push_back(std::move(attributes.ids));
    } else {
      lines.emplace_back(line);
    }
  }
  out.text = joinText(lines, "\n");
  return out;
}

ParsedChapter parseChapter(std::string_view text) {
  // Box fences become HTML comments between blank lines, so that the parser makes each a block of
  // its own whatever surrounds it; the blocks are taken out again below.
  std::vector<std::string> lines;
  for (const std::string_view line : splitLines(text)) {
    const std::string_view t = trimSpace(line);
    // The bare ":::" must be tested first, because the prefix test below would match it too and
    // open a box instead of closing one.
    if (t == ":::") {
      lines.insert(lines.end(), {std::string(), std::string(kBoxEnd), std::string()});
    } else if (t.starts_with(":::")) {
      std::string marker(kBoxOpen);
      marker += trimSpace(t.substr(3));
      marker += "-->";
      lines.insert(lines.end(), {std::string(), std::move(marker), std::string()});
    } else {
      lines.emplace_back(line);
    }
  }
  ParsedChapter out;
  out.doc = markdownToRichDoc(joinText(lines, "\n"));

  std::vector<RichBlockRef> kept;
  std::vector<BoxRange> boxes;
  std::vector<size_t> open;
  for (RichBlockRef& block : out.doc->blocks) {
    std::string marker;
    // Only an HTML block can be a marker: for other kinds marker stays empty and the block is
    // kept, even when its text looks the same.
    if (block->kind == BlockKind::html) appendPlainChars(marker, block->text);
    const std::string_view m = trimSpace(marker);
    const auto count = static_cast<int32_t>(kept.size());
    if (m.starts_with(kBoxOpen)) {
      open.push_back(boxes.size());
      // count is the index the next kept block will get. With one paragraph before the box and two
      // inside it, first is 1; at the end marker three blocks are kept, so last becomes 2. Until
      // then last is first - 1, an empty range.
      boxes.push_back(boxFromMarker(m, count));
    } else if (m == kBoxEnd) {
      if (!open.empty()) {
        boxes[open.back()].last = count - 1;
        open.pop_back();
      }
    } else {
      kept.push_back(std::move(block));
    }
  }
  const auto count = static_cast<int32_t>(kept.size());
  // A box that is never closed runs to the last block of the chapter.
  for (const size_t i : open) boxes[i].last = count - 1;
  out.doc->blocks = std::move(kept);
  for (BoxRange& box : boxes) {
    // A box with nothing between its markers still has last below first and is left out here.
    if (box.last >= box.first) out.boxes.push_back(newBoxRange(box.first, box.last, std::move(box.title), box.role));
  }
  return out;
}

ColorRole boxRole(std::string_view kind) {
  if (equalsIgnoringCase(kind, "warning") || equalsIgnoringCase(kind, "danger") ||
      equalsIgnoringCase(kind, "experimental")) {
    return crDanger;
  }
  return crMuted;
}

std::string resolveHelpLink(std::string_view target) {
  if (target.empty()) return {};
  // These forms must return before the prefix is added: without the "help:" test, a target
  // resolved twice would start with "help:help:".
  if (target.find("://") != std::string_view::npos || target.starts_with('#') || target.starts_with("mailto:") ||
      target.starts_with("help:")) {
    return std::string(target);
  }
  if (target.starts_with("./")) target.remove_prefix(2);
  return "help:" + std::string(target);
}

std::string headingSlug(std::string_view title) {
  std::string text(title);
  for (char& c : text) {
    // Line breaks become blanks first, so that a title broken just before "(kerf)" is also cut at
    // " (" below.
    if (c == '\n') c = ' ';
  }
  if (const size_t paren = text.find(" ("); paren != std::string::npos) text.resize(paren);
  if (const size_t colon = text.find(':'); colon != std::string::npos) text.resize(colon);
  const std::string lower = lowerUnicodeText(trimSpace(text));
  std::string slug;
  bool gap = false;
  for (size_t i = 0; i < lower.size();) {
    const Utf8Char c = decodeUtf8At(lower, i);
    const size_t start = i;
    i += static_cast<size_t>(c.length);
    const bool digit = c.codePoint >= '0' && c.codePoint <= '9';
    if (!digit && !isUnicodeLetter(c.codePoint)) {
      gap = true;
      continue;
    }
    // The "-" is written only once a further letter or digit follows, so none stands at either
    // end: "3D & 2D!" gives "3d-2d".
    if (gap && !slug.empty()) slug += '-';
    gap = false;
    slug.append(lower, start, static_cast<size_t>(c.length));
  }
  return slug;
}

std::string blockPlainText(const RichBlock& block) {
  std::string out;
  if (block.kind == BlockKind::rule) return out;
  if (block.kind == BlockKind::table) {
    for (const std::vector<RichText>& row : block.rows) {
      for (const RichText& cell : row) {
        appendPlainChars(out, cell);
        out += ' ';
      }
    }
    return out;
  }
  appendPlainChars(out, block.text);
  return out;
}

std::string lowerUnicodeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // the ASCII test.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += lowerAscii(static_cast<char>(byte));
      ++i;
      continue;
    }
    const Utf8Char c = decodeUtf8At(text, i);
    const int32_t lower = unicodeSimpleLower(c.codePoint);
    // A character without a lower-case form keeps its own bytes, whatever they are.
    if (lower == c.codePoint) out.append(text, i, static_cast<size_t>(c.length));
    else appendValidUtf8(out, lower);
    i += static_cast<size_t>(c.length);
  }
  return out;
}

}  // namespace mirsel
