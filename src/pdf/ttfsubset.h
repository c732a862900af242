// TrueType subsets for embedding: only the outlines of the glyphs a document drew, with glyph ids
// kept, so that content streams, composite glyphs and the metrics tables stay valid unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

struct Font;

// The glyphs to keep: glyph 0, the given ids inside the font, and every component of a kept
// composite glyph to any depth; ascending, without repeats.
std::vector<int32_t> glyphClosure(const Font& font, const std::vector<int32_t>& glyphs);

// A TrueType file of the font's cvt, fpgm, glyf, head, hhea, hmtx, loca (long), maxp and prep
// tables in which only the kept glyphs have outlines. A font without a whole head table raises
// ValueError naming the font's family. A font without TrueType outlines gives an empty glyf.
std::string subsetTrueType(const Font& font, const std::vector<int32_t>& glyphs);

// The sum of the bytes as big-endian 32-bit words, the last one padded with zeros.
uint32_t tableChecksum(std::string_view bytes);

}  // namespace mirsel
