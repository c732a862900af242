// The rich-text document: decoding text into characters, links, block copies and list numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/richdoc.h"

namespace mirsel {
namespace {

// Decoding does not reject malformed bytes but follows fixed rules. For C3 followed by A, the lead
// gives 3 shifted left by 6, which is C0, and the low six bits of A (41) add 1, which makes C1.
// The literals are split before A because a hex escape would otherwise take the A as another
// digit.
TEST(RichDoc, DecodingEdgeCases) {
  const struct {
    std::string bytes;
    std::vector<int32_t> runes;
  } cases[] = {
      {"", {}},
      {"\xC3", {0xFFFD}},                       // a lead byte cut short by the end
      {"\x80" "A", {0x80, 'A'}},                // a stray continuation byte stands for itself
      {"\xC3" "A", {0xC1}},                     // the next byte is taken as a continuation byte
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xE2\x82", {0xFFFD, 0x82}},             // cut short: U+FFFD for the lead, then go on
      {"\xED\xA0\x80", {0xD800}},               // surrogates are taken as computed
      {"\xFF\xFE", {0xFF, 0xFE}},
  };
  for (const auto& c : cases) {
    const RichText chars = textToRichChars(c.bytes, tsBold, 3);
    std::vector<int32_t> runes;
    for (const RichChar& ch : chars) {
      runes.push_back(ch.rune);
      EXPECT_EQ(ch.style, tsBold);
      EXPECT_EQ(ch.link, 3);
    }
    // PrintToString escapes the bytes, which would be unreadable in the report as broken UTF-8.
    EXPECT_EQ(runes, c.runes) << testing::PrintToString(c.bytes);
  }
}

TEST(RichDoc, WrittenTextIsValidUtf8) {
  const RichText chars = {{'a', 0, 0}, {0xD800, 0, 0}, {0x110000, 0, 0}, {-5, 0, 0}, {0x10FFFF, 0, 0}, {0x20AC, 0, 0}};
  // The surrogate, the value past 10FFFF and the negative one have no valid UTF-8 form, so each
  // comes out as U+FFFD, the bytes EF BF BD. The highest code point, 10FFFF, still passes through
  // as four bytes.
  EXPECT_EQ(richCharsToText(chars), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xF4\x8F\xBF\xBF\xE2\x82\xAC");
}

TEST(RichDoc, LinksAndCopies) {
  RichDoc doc;
  // Numbers start at 1, which leaves 0 free for characters without a link.
  EXPECT_EQ(addRichLink(doc, {"u", "", false, ""}), 1);
  EXPECT_EQ(addRichLink(doc, {"u", "", false, ""}), 2);  // a repeated destination gets its own entry
  RichBlock table;
  table.kind = BlockKind::table;
  table.rows = {{textToRichChars("a", 0, 0)}, {textToRichChars("b", 0, 0)}};
  table.aligns = {caLeft};
  RichBlockRef copy = copyRichBlock(table);
  // Changing a cell of the copy must not reach the original, so the rows may not be shared between
  // the two.
  copy->rows[1][0][0].rune = 'z';
  EXPECT_EQ(table.rows[1][0][0].rune, 'b');
  EXPECT_EQ(copy->aligns, table.aligns);
}

// Builds a block without text, since the numbering cases depend on quote depth and list levels
// alone.
RichBlockRef itemBlock(int32_t quoteDepth, std::vector<ListLevel> items) {
  auto b = std::make_shared<RichBlock>();
  b->quoteDepth = quoteDepth;
  b->items = std::move(items);
  return b;
}

TEST(RichDoc, ListNumbers) {
  // The third field is the start of a list: 7 starts at 7, 0 counts on from the item before, and
  // -1 starts at 0 because 0 itself is already taken. The last field marks a further block of the
  // same item.
  const ListLevel first0{ListKind::ordered, false, -1, false}, first7{ListKind::ordered, false, 7, false}, next{ListKind::ordered, false, 0, false},
      again{ListKind::ordered, false, 0, true}, bullet{ListKind::bullet, false, 0, false}, task{ListKind::task, true, 0, false};
  const struct {
    const char* name;
    std::vector<RichBlockRef> blocks;
    std::vector<int32_t> numbers;
  } cases[] = {
      {"0. 1. 2.", {itemBlock(0, {first0}), itemBlock(0, {next}), itemBlock(0, {next})}, {0, 1, 2}},
      {"7. then two", {itemBlock(0, {first7}), itemBlock(0, {next}), itemBlock(0, {next})}, {7, 8, 9}},
      {"second paragraph of an item", {itemBlock(0, {first7}), itemBlock(0, {again}), itemBlock(0, {next})}, {7, 7, 8}},
      {"lists apart", {itemBlock(0, {first7}), itemBlock(0, {}), itemBlock(0, {ListLevel{ListKind::ordered, false, 3, false}})}, {7, 0, 3}},
      {"quote then outside", {itemBlock(1, {first7}), itemBlock(0, {next})}, {7, 1}},
      {"bullet and task", {itemBlock(0, {bullet}), itemBlock(0, {task})}, {0, 0}},
      {"nested starts again", {itemBlock(0, {first7}), itemBlock(0, {again, next}), itemBlock(0, {again, next}),
                               itemBlock(0, {next}), itemBlock(0, {again, next})}, {7, 1, 2, 8, 1}},
  };
  // Blocks without an ordered item get 0. In the nested case the outer list goes from 7 to 8 while
  // the inner one counts 1 and 2, then begins at 1 again under the new outer item. A change of
  // quote depth also ends a list, so the item outside the quote gets 1 and not 8.
  for (const auto& c : cases) {
    RichDoc doc;
    doc.blocks = c.blocks;
    EXPECT_EQ(listNumbers(doc), c.numbers) << c.name;
  }
}

}  // namespace
}  // namespace mirsel
