// The generated tables against their sources, read again by Python: the named character references
// (html.entities.html5) and the Unicode lower case and letters (Debian's UnicodeData.txt).
#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>

#include "base/unicode.h"
#include "base/utf8.h"
#include "help/markdown_internal.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// The views point into packed, so its text must outlive the result. Each entry ends at its ';',
// which is left out: "a=1;b=2;" gives "a=1" and "b=2".
std::vector<std::string_view> splitTextEntries(std::string_view packed) {
  std::vector<std::string_view> entries;
  for (size_t start = 0; start < packed.size();) {
    const size_t end = packed.find(';', start);
    entries.push_back(packed.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::string generator(const std::string& name) { return std::string(MIRSEL_SOURCE_DIR) + "/scripts/" + name; }

TEST(MarkdownTables, EntityTableEqualsPythonsHtml5Table) {
  std::string packed;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", generator("gen_entities.py"), "--print"}, &packed), 0) << packed;
  // Compares the whole text, so entry order and separators count too.
  EXPECT_EQ(packedEntities(), packed);
  // Every entry decodes through the table to the code points Python gives.
  size_t names = 0, pairs = 0;
  for (std::string_view entry : splitTextEntries(packed)) {
    const size_t eq = entry.find('=');
    std::string expected;
    size_t fields = 0;
    // Fields are hex, split by commas. For "ab=3c,20d2", start is 3, then 6, then 11, which is
    // past the size of 10 and ends the loop after two fields.
    for (size_t start = eq + 1; start <= entry.size();) {
      size_t end = entry.find(',', start);
      if (end == std::string_view::npos) end = entry.size();
      uint32_t v = 0;
      std::from_chars(entry.data() + start, entry.data() + end, v, 16);
      appendUtf8(expected, v);
      ++fields;
      start = end + 1;
    }
    ++names;
    if (fields == 2) ++pairs;
    EXPECT_EQ(lookupEntity(entry.substr(0, eq)), expected) << entry;
  }
  // Fixed totals catch entries lost from the script's output and the built-in table alike, which
  // the comparisons above would let through.
  EXPECT_EQ(names, 2125u);
  EXPECT_EQ(pairs, 93u);
}

TEST(MarkdownTables, UnicodeTablesEqualUnicodeData) {
  std::string lines;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", generator("gen_unicode.py"), "--print"}, &lines), 0) << lines;
  // Code points with no "lower" line must map to themselves, so the table starts as the identity.
  // The size is one past the last code point, 0x10FFFF.
  std::vector<int32_t> lower(0x110000);
  for (int32_t c = 0; c < 0x110000; ++c) lower[static_cast<size_t>(c)] = c;
  std::vector<bool> letter(0x110000, false);
  std::istringstream in(lines);
  std::string kind, a, b;
  // A "lower" line maps a to b; any other kind marks the letters from a to b, both ends included.
  while (in >> kind >> a >> b) {
    const int32_t x = static_cast<int32_t>(std::stoul(a, nullptr, 16)), y = static_cast<int32_t>(std::stoul(b, nullptr, 16));
    if (kind == "lower") lower[static_cast<size_t>(x)] = y;
    else
      for (int32_t c = x; c <= y; ++c) letter[static_cast<size_t>(c)] = true;
  }
  int lowerWrong = 0, letterWrong = 0;
  for (int32_t c = 0; c < 0x110000; ++c) {
    // The count rises only on a mismatch, and just the first four are printed, so a badly wrong
    // table doesn't flood the log.
    if (unicodeSimpleLower(c) != lower[static_cast<size_t>(c)] && ++lowerWrong < 5) ADD_FAILURE() << "lower " << std::hex << c;
    if (isUnicodeLetter(c) != letter[static_cast<size_t>(c)] && ++letterWrong < 5) ADD_FAILURE() << "letter " << std::hex << c;
  }
  EXPECT_EQ(lowerWrong, 0);
  EXPECT_EQ(letterWrong, 0);
  // Spot checks that the source is the one meant: Greek capital sigma, a CJK ideograph, a digit.
  EXPECT_EQ(unicodeSimpleLower(0x3A3), 0x3C3);
  EXPECT_TRUE(isUnicodeLetter(0x4E00));
  EXPECT_FALSE(isUnicodeLetter('7'));
}

}  // namespace
}  // namespace mirsel
