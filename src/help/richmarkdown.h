// Markdown to rich text and back: markdownToRichDoc reads notes and help chapters into a RichDoc,
// richDocToMarkdown writes a RichDoc as Markdown that reads back into the same document, with the
// small writing primitives both the writer and the editor's copy as Markdown use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "help/richdoc.h"

namespace mirsel {

// Any text gives a document of at least one block.
RichDocRef markdownToRichDoc(std::string_view markdown);

// Writing primitives.
std::string listMarker(const ListLevel& level, int32_t number);
std::string listIndent(const ListLevel& level, int32_t number);
bool sameListKind(ListKind a, ListKind b);
bool continuesList(const RichBlock& prev, const RichBlock& cur);
bool isSpaceRune(int32_t rune);
// One style byte per character: emphasis bits on white space survive only inside one styled phrase.
std::vector<uint8_t> effectiveStyles(const RichText& chars);
std::string escapeMarkdown(std::string_view text, bool inTable);
std::string formatLinkDest(std::string_view dest);
std::string formatLinkTitle(std::string_view title);
std::string codeSpan(std::string_view text);
// The text without Unicode white space at its end (and start when asked).
std::string stripSpaces(std::string_view text, bool start);
// Tab, LF, VT, FF, CR, space, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool isWriterSpace(int32_t rune);

// One piece of inline output with the code points the flanking test sees at its edges.
struct MdSegment {
  std::string text;
  int32_t firstRune = 32;
  int32_t lastRune = 32;
  uint8_t style = 0;  // tsBold, tsItalic, tsStrike around the piece
};

std::vector<MdSegment> markdownSegments(const RichDoc& doc, const RichText& chars, bool inTable);
std::string inlineMarkdown(const RichDoc& doc, const RichText& chars, bool inTable);
std::string tableRowMarkdown(const RichDoc& doc, const std::vector<RichText>& cells, int32_t columns);
std::string richDocToMarkdown(const RichDoc& doc);

}  // namespace mirsel
