// The program's one rule for turning UTF-8 text into code points (screen text, text objects,
// carets, title bars, X11 key text). It never fails: lead bytes of forms from 2 to 6 bytes take the
// low six bits of the bytes after them without testing them, overlong forms and surrogates are
// taken as they decode, a form cut short by the end of the text gives U+FFFD for its lead byte,
// and any other byte stands for itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirsel {

struct Utf8Char {
  int32_t codePoint;
  int32_t length;  // bytes consumed, at least 1
};

// The character starting at byte pos (pos < text.size()).
Utf8Char decodeUtf8At(std::string_view text, size_t pos);

// The length of a code point's encoding: 1 below U+0080, 2 below U+0800, 3 below U+10000,
// 4 below U+200000, 5 below U+4000000, else 6.
int32_t utf8EncodedLength(int64_t codePoint);

// Appends the UTF-8 form of a code point; values past U+10FFFF are written as U+10FFFF.
void appendUtf8(std::string& out, uint32_t codePoint);

// Appends the UTF-8 form of a code point decoded by decodeUtf8At for text that leaves the program
// (rich text written as Markdown, page text, the clipboard): a surrogate, a value past U+10FFFF or a
// negative one is written as U+FFFD, so the result is always valid UTF-8.
void appendValidUtf8(std::string& out, int32_t codePoint);

}  // namespace mirsel
