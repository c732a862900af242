// What a help chapter adds to Markdown: ids in attribute braces at the end of heading lines, help
// boxes between ":::" lines, and relative link targets that name files of the manual. Each is a text
// transformation around the Markdown parser, so the parser itself knows nothing of the manual.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "help/richdoc.h"
#include "help/richlayout.h"

namespace mirsel {

struct HeadingIds {
  std::string text;                           // the chapter with the braces taken off its headings
  std::vector<std::vector<std::string>> ids;  // one entry per ATX heading line, in order
};

// Removes "{#id #alias ...}" from every ATX heading line outside code fences; every heading line
// adds one (possibly empty) id list. Line ends come back as LF.
HeadingIds extractHeadingIds(std::string_view text);

struct HeadingAttributes {
  std::string line;
  std::vector<std::string> ids;
};

// The line without its attribute braces and the ids they name; the line unchanged and no ids when
// the braces hold no "#" id.
HeadingAttributes parseHeadingAttributes(std::string_view line);

// The line opens or closes a code fence (three backticks or "~~~" after white space).
bool isFenceLine(std::string_view line);

struct ParsedChapter {
  RichDocRef doc;
  std::vector<BoxRange> boxes;  // in the order of their opening lines
};

// The chapter's rich text with its help-box markers taken out, and the boxes over its blocks.
ParsedChapter parseChapter(std::string_view text);

// "warning", "danger" and "experimental" boxes are drawn in the danger colour, every other kind muted.
ColorRole boxRole(std::string_view kind);

// A relative target names a file of the manual: "images/a.svg" and "./images/a.svg" become
// "help:images/a.svg". Web and mail addresses, ids and "help:" targets stay as they are.
std::string resolveHelpLink(std::string_view target);

// The id a heading gets when it names none: lower-case letters and digits, runs of anything else
// made one "-"; what follows " (" or ":" is left out ("Beam width (kerf)" gives "beam-width").
std::string headingSlug(std::string_view title);

// The searchable text of a block: its characters without image placeholders; a table's cells each
// followed by a space; nothing for a rule.
std::string blockPlainText(const RichBlock& block);

// The text with every code point in its simple Unicode lower case. The length in bytes may change:
// U+023A (2 bytes) lowers to U+2C65 (3 bytes), the Kelvin sign (3 bytes) to "k" (1 byte).
std::string lowerUnicodeText(std::string_view text);

}  // namespace mirsel
