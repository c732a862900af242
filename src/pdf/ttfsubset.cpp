/*
 * Builds a small TrueType file from a loaded font, leaving glyphs at their old ids and giving
 * outlines only to those asked for and the components they use. subsetTrueType copies a patched
 * head, takes the other metric and hinting tables as views of the font file, and rebuilds loca and
 * glyf from the list glyphClosure returns. assembledFile then writes the directory and the table
 * data. The checksum adjustment in head goes in last, because it depends on all the other bytes.
 */
#include "pdf/ttfsubset.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "base/bytes.h"
#include "base/errors.h"
#include "fonts/ttf.h"

namespace mirsel {

namespace {

constexpr int64_t kHeadNeeded = 52;  // up to indexToLocFormat, the last field the subset changes

// The bytes at offset..offset+length of the font file, when that whole range lies inside it.
bool insideFile(const std::string& file, int64_t offset, int64_t length) {
  // The length is subtracted from the size, not added to the offset, so a huge offset in a damaged
  // font cannot overflow. A length of 0 answers false, which is how glyphs without an outline are
  // passed over.
  return offset >= 0 && length > 0 && offset <= static_cast<int64_t>(file.size()) - length;
}

std::string fontName(const Font& font) { return font.family.empty() ? "without a name" : "\"" + font.family + "\""; }

std::string copiedHead(const Font& font, const std::string& file) {
  const auto at = font.tables.find(tagOf("head"));
  // The length test protects the writes below: bytes 50 and 51 exist only in a table of at least
  // 52 bytes.
  if (at == font.tables.end() || at->second.length < kHeadNeeded ||
      !insideFile(file, at->second.offset, at->second.length))
    throw ValueError("The font " + fontName(font) +
                     " cannot be embedded in a PDF file: its head table is missing or damaged");
  std::string head = file.substr(static_cast<size_t>(at->second.offset), static_cast<size_t>(at->second.length));
  std::fill(head.begin() + 8, head.begin() + 12, '\0');  // checkSumAdjustment, set once the file is whole
  head[50] = '\0';  // indexToLocFormat: the rebuilt loca is always long
  head[51] = '\1';
  return head;
}

void padToFour(std::string& bytes) {
  while (bytes.size() % 4 != 0) bytes += '\0';
}

// loca (long) and glyf holding the kept glyphs' outlines; every other glyph is empty.
std::pair<std::string, std::string> rebuiltOutlines(const Font& font, const std::string& file,
                                                    const std::vector<int32_t>& kept) {
  // The kept outlines' size first, so that glyf is allocated once.
  size_t glyfSize = 0;
  for (int32_t glyph : kept) {
    const TableRange where = glyphDataRange(font, glyph);
    if (insideFile(file, where.offset, where.length)) glyfSize += (static_cast<size_t>(where.length) + 3) / 4 * 4;
  }
  std::string loca, glyf;
  const int32_t count = std::max(numGlyphs(font), 0);
  // One entry more than there are glyphs: a glyph's length is the next entry minus its own, so the
  // last glyph needs an end too.
  loca.reserve((static_cast<size_t>(count) + 1) * 4);
  glyf.reserve(glyfSize);
  size_t next = 0;
  for (int32_t glyph = 0; glyph < count; ++glyph) {
    putBe32(loca, static_cast<uint32_t>(glyf.size()));
    // This walk relies on kept being ascending and without repeats, as glyphClosure returns it. A
    // skipped glyph adds nothing to glyf, so its entry equals the next one and it reads as empty.
    // A kept outline of 10 bytes is padded to 12, and the next entry is 12 higher.
    if (next >= kept.size() || kept[next] != glyph) continue;
    ++next;
    const TableRange where = glyphDataRange(font, glyph);
    if (!insideFile(file, where.offset, where.length)) continue;
    glyf.append(file, static_cast<size_t>(where.offset), static_cast<size_t>(where.length));
    padToFour(glyf);
  }
  putBe32(loca, static_cast<uint32_t>(glyf.size()));
  return {std::move(loca), std::move(glyf)};
}

// A table of the subset: its bytes, in the font file or built here.
struct SubsetTable {
  uint32_t tag;
  std::string_view bytes;
};

size_t paddedSize(size_t length) { return (length + 3) / 4 * 4; }

std::string assembledFile(std::vector<SubsetTable>& tables) {
  // TrueType readers may search the directory by halves, so its records must be in ascending tag
  // order.
  std::sort(tables.begin(), tables.end(), [](const SubsetTable& a, const SubsetTable& b) { return a.tag < b.tag; });
  const auto n = static_cast<uint32_t>(tables.size());
  // Ends as the exponent of the largest power of two not above n: 9 tables give selector 3,
  // searchRange 128 and a last field of 144 - 128 = 16.
  uint32_t selector = 0;
  while ((2u << selector) <= n) ++selector;
  const uint32_t searchRange = 16u << selector;
  size_t total = 12 + 16 * size_t{n};
  for (const SubsetTable& table : tables) total += paddedSize(table.bytes.size());
  std::string out;
  out.reserve(total);
  putBe32(out, 0x00010000);
  putBe16(out, n);
  putBe16(out, searchRange);
  putBe16(out, selector);
  putBe16(out, 16 * n - searchRange);
  // Offsets are worked out before any data is written, so paddedSize here and padToFour below must
  // agree. The directory itself records the unpadded length.
  size_t offset = 12 + 16 * size_t{n};
  for (const SubsetTable& table : tables) {
    putBe32(out, table.tag);
    putBe32(out, tableChecksum(table.bytes));
    putBe32(out, static_cast<uint32_t>(offset));
    putBe32(out, static_cast<uint32_t>(table.bytes.size()));
    offset += paddedSize(table.bytes.size());
  }
  for (const SubsetTable& table : tables) {
    out.append(table.bytes);
    padToFour(out);
  }
  return out;
}

void setChecksumAdjustment(std::string& file, size_t tableCount) {
  for (size_t i = 0; i < tableCount; ++i) {
    const size_t record = 12 + 16 * i;
    if (be32(file, record) != tagOf("head")) continue;
    // The sum must be taken while the field is still zero, as copiedHead left it.
    const uint32_t adjustment = 0xB1B0AFBAu - tableChecksum(file);
    std::string word;
    putBe32(word, adjustment);
    // The record's offset field is at record + 8; the other 8 is the field's place inside head.
    // Four bytes replace four, so nothing moves.
    file.replace(be32(file, record + 8) + 8, 4, word);
  }
}

}  // namespace

// The sum wraps at 32 bits. The bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
uint32_t tableChecksum(std::string_view bytes) {
  uint32_t sum = 0;
  const size_t whole = bytes.size() / 4 * 4;
  for (size_t i = 0; i < whole; i += 4) sum += be32(bytes, i);
  // The last word completed with zero bytes.
  uint32_t last = 0;
  for (size_t i = whole; i < bytes.size(); ++i) last |= uint32_t{static_cast<uint8_t>(bytes[i])} << (24 - 8 * (i - whole));
  sum += last;
  return sum;
}

std::vector<int32_t> glyphClosure(const Font& font, const std::vector<int32_t>& glyphs) {
  std::unordered_set<int32_t> kept(64);
  std::vector<int32_t> work = {0};
  work.insert(work.end(), glyphs.begin(), glyphs.end());
  const int32_t count = numGlyphs(font);
  while (!work.empty()) {
    const int32_t glyph = work.back();
    work.pop_back();
    // A glyph seen before is not expanded again, so the loop ends even when composites refer to
    // each other. Ids outside the font are dropped here, whether given by the caller or named by a
    // composite.
    if (glyph < 0 || glyph >= count || !kept.insert(glyph).second) continue;
    for (int32_t component : compositeComponents(font, glyph)) work.push_back(component);
  }
  std::vector<int32_t> sorted(kept.begin(), kept.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

std::string subsetTrueType(const Font& font, const std::vector<int32_t>& glyphs) {
  const std::shared_ptr<const std::string> bytes = fontBytes(font);
  static const std::string kNoBytes;
  const std::string& file = bytes ? *bytes : kNoBytes;
  const std::string head = copiedHead(font, file);
  // The entries are views into the font's bytes, which the shared pointer keeps alive, and into
  // head, loca and glyf, which must live until assembledFile has copied them.
  std::vector<SubsetTable> tables = {{tagOf("head"), head}};
  for (const uint32_t tag : {tagOf("hhea"), tagOf("maxp"), tagOf("hmtx"), tagOf("cvt "), tagOf("fpgm"), tagOf("prep")}) {
    const auto at = font.tables.find(tag);
    if (at == font.tables.end() || !insideFile(file, at->second.offset, at->second.length)) continue;
    tables.push_back({tag, std::string_view(file).substr(static_cast<size_t>(at->second.offset),
                                                         static_cast<size_t>(at->second.length))});
  }
  const auto [loca, glyf] = rebuiltOutlines(font, file, glyphClosure(font, glyphs));
  tables.push_back({tagOf("loca"), loca});
  tables.push_back({tagOf("glyf"), glyf});
  std::string out = assembledFile(tables);
  setChecksumAdjustment(out, tables.size());
  return out;
}

}  // namespace mirsel
