// Character maps (cmap), kern table pairs and GPOS pair kerning.
#include <algorithm>

#include "fonts/ttf.h"
#include "fonts/ttf_internal.h"

namespace mirsel {

using namespace fontbytes;

namespace {

// The most mappings one cmap subtable may add: no more than there are code points. Crafted groups
// could otherwise ask for a hundred billion entries from a small file.
constexpr int64_t kMaxCmapEntries = 0x110000;

// The sink shared by the format readers below. It writes through a reference, so it must not
// outlive the map, and it counts writes rather than distinct codes: a code mapped twice uses up
// the limit twice.
struct CmapWriter {
  CharacterMap::Map& map;
  int64_t added = 0;
  bool full() const { return added >= kMaxCmapEntries; }
  // A later mapping for the same code replaces the earlier one. Once the limit is reached, further
  // mappings are dropped silently.
  void put(int64_t code, int64_t glyph) {
    if (full()) return;
    map[static_cast<int32_t>(code)] = static_cast<int32_t>(glyph);
    ++added;
  }
};

// Ranks a subtable for loadCmap, higher being preferred. Formats 6, 10 and 13 get 0 here, as does
// format 4 under platform 3, encoding 0, but a score of 0 can still be chosen when nothing better
// turns up.
int cmapScore(int32_t platform, int32_t encoding, int32_t format) {
  if (platform == 3 && encoding == 10 && format == 12) return 5;
  if (platform == 3 && encoding == 1 && format == 4) return 4;
  if (platform == 0 && format == 12) return 3;
  if (platform == 0 && format == 4) return 2;
  if (format == 0) return 1;
  return 0;
}

void cmapFormat0(std::string_view b, int64_t sub, CmapWriter& w) {
  // Glyph 0 is left out of the map, and glyphIndex answers 0 for an absent code anyway.
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t g = getU8(b, sub + 6 + i);
    if (g != 0) w.put(i, g);
  }
}

// Walks four parallel arrays with one 16-bit entry per segment. The extra 2 in startCodes steps
// over a padding word after the end codes: with sub 0 and two segments the arrays start at 14, 20,
// 24 and 28.
void cmapFormat4(std::string_view b, int64_t sub, CmapWriter& w) {
  const int64_t segCount = getU16(b, sub + 6) / 2;
  const int64_t endCodes = sub + 14;
  const int64_t startCodes = endCodes + 2 * segCount + 2;
  const int64_t idDeltas = startCodes + 2 * segCount;
  const int64_t idRangeOffsets = idDeltas + 2 * segCount;
  const int64_t size = static_cast<int64_t>(b.size());
  int64_t codes = 0;
  // Adds up the segment lengths just to size the map. A segment whose end lies below its start
  // counts as 0, and the reservation is capped at 65536 because overlapping segments could claim
  // far more.
  for (int64_t s = 0; s < segCount; ++s) codes += std::max(0, getU16(b, endCodes + 2 * s) - getU16(b, startCodes + 2 * s) + 1);
  w.map.reserve(static_cast<size_t>(std::min<int64_t>(codes, 65536)));
  for (int64_t s = 0; s < segCount && !w.full(); ++s) {
    const int32_t end = getU16(b, endCodes + 2 * s);
    const int32_t start = getU16(b, startCodes + 2 * s);
    const int32_t delta = getU16(b, idDeltas + 2 * s);
    const int64_t rangeAt = idRangeOffsets + 2 * s;
    const int32_t rangeOffset = getU16(b, rangeAt);
    // Code 0xFFFF closes the segment list and is not mapped. The counter is 32 bits wide, so it
    // cannot wrap round when end is 0xFFFF.
    for (int32_t c = start; c <= end && c != 0xFFFF; ++c) {
      if (rangeOffset == 0) {
        // The delta works modulo 65536, which lets it stand for a negative step: code 0x41 with
        // delta 0xFFE3 gives 0x10024, masked to glyph 0x24.
        const int32_t g = (c + delta) & 0xFFFF;
        if (g != 0) w.put(c, g);
        continue;
      }
      // The range offset counts from the position of its own entry, not from the subtable. With
      // rangeAt 100, rangeOffset 8 and c two past start, the glyph is read at 112.
      const int64_t addr = rangeAt + rangeOffset + 2 * int64_t{c - start};
      // checkCmapSubtable does not cover this address, so the test here must stay: a code pointing
      // past the data is skipped and the others still load.
      if (addr + 2 > size) continue;
      const int32_t g = getU16(b, addr);
      // A stored 0 means no glyph and has to be tested before the delta is added, which would
      // otherwise turn it into a real glyph number.
      if (g == 0) continue;
      const int32_t mapped = (g + delta) & 0xFFFF;
      if (mapped != 0) w.put(c, mapped);
    }
  }
}

void cmapFormat6(std::string_view b, int64_t sub, CmapWriter& w) {
  const int64_t first = getU16(b, sub + 6);
  const int64_t count = getU16(b, sub + 8);
  // The loop ends at the last whole entry inside the data, so a truncated array yields a shorter
  // run. That is why checkCmapSubtable looks at no more than the two header fields.
  for (int64_t i = 0; i < count && sub + 10 + 2 * i + 2 <= static_cast<int64_t>(b.size()); ++i) {
    const int32_t g = getU16(b, sub + 10 + 2 * i);
    if (g != 0) w.put(first + i, g);
  }
}

void cmapFormat10(std::string_view b, int64_t sub, CmapWriter& w) {
  const int64_t first = getU32(b, sub + 12);
  const int64_t count = std::min<int64_t>(getU32(b, sub + 16), 65536);
  for (int64_t i = 0; i < count && sub + 20 + 2 * i + 2 <= static_cast<int64_t>(b.size()); ++i) {
    const int32_t g = getU16(b, sub + 20 + 2 * i);
    if (g != 0) w.put(first + i, g);
  }
}

// Glyphs count up along a group: codes 0x1F600 to 0x1F602 with glyph 50 give 50, 51 and 52. The
// group reads have no test of their own and rely on checkCmapSubtable having walked the same
// groups, so the stopping and skipping rules of both must stay alike.
void cmapFormat12(std::string_view b, int64_t sub, CmapWriter& w) {
  const int64_t numGroups = getU32(b, sub + 12);
  for (int64_t i = 0; i < numGroups && !w.full(); ++i) {
    const int64_t rec = sub + 16 + 12 * i;
    const int64_t start = getU32(b, rec);
    const int64_t end = getU32(b, rec + 4);
    const int64_t glyph = getU32(b, rec + 8);
    // A group of more than 65537 codes is skipped whole, not cut short. A reversed group passes
    // this test, but the loop below then runs zero times.
    if (end - start + 1 > 65537) continue;
    for (int64_t c = start; c <= end && !w.full(); ++c) w.put(c, glyph + (c - start));
  }
}

// Unlike format 12, every code of a group gets the same glyph. Reading stops at the first record
// that does not fit in the data.
void cmapFormat13(std::string_view b, int64_t sub, CmapWriter& w) {
  const int64_t numGroups = getU32(b, sub + 12);
  for (int64_t i = 0; i < numGroups && !w.full(); ++i) {
    const int64_t rec = sub + 16 + 12 * i;
    if (rec + 12 > static_cast<int64_t>(b.size())) break;
    const int64_t start = getU32(b, rec);
    const int64_t end = getU32(b, rec + 4);
    const int64_t glyph = getU32(b, rec + 8);
    if (glyph == 0 || end - start + 1 > 65537) continue;
    for (int64_t c = start; c <= end && !w.full(); ++c) w.put(c, glyph);
  }
}

// The pair-adjustment subtables of one lookup, or none when it is not a pair lookup.
void collectPairSubtables(Font& f, int64_t gpos, int64_t gposEnd, int64_t lookup) {
  std::string_view b = view(f);
  const int32_t lookupType = getU16(b, lookup);
  const int32_t subCount = getU16(b, lookup + 4);
  for (int32_t s = 0; s < subCount; ++s) {
    int64_t sub = lookup + getU16(b, lookup + 6 + 2 * int64_t{s});
    int32_t type = lookupType;
    // Type 9 is a wrapper: it names the real type and a 32-bit offset counted from the wrapper
    // itself, so both fields must be read before sub moves.
    if (lookupType == 9) {
      type = getU16(b, sub + 2);
      sub += getU32(b, sub + 4);
    }
    if (type != 2 || sub + 10 > gposEnd) continue;
    const int32_t format = getU16(b, sub);
    if (format == 1 || format == 2) f.gposSubtables.push_back(static_cast<int32_t>(sub));
  }
  (void)gpos;
}

// Goes from the features tagged kern to their lookup indices and on to the pair subtables, without
// regard to script or language. Errors from the reads pass up to loadGpos, which discards partial
// results.
void readGposLookups(Font& f) {
  std::string_view b = view(f);
  const TableRange t = table(f, tagOf("GPOS"));
  const int64_t gpos = t.offset;
  const int64_t gposEnd = gpos + t.length;
  const int64_t featureList = gpos + getU16(b, gpos + 6);
  const int64_t lookupList = gpos + getU16(b, gpos + 8);
  std::vector<int32_t> lookups;
  const int32_t featureCount = getU16(b, featureList);
  for (int32_t i = 0; i < featureCount; ++i) {
    const int64_t rec = featureList + 2 + 6 * int64_t{i};
    if (getRawU32(b, rec) != tagOf("kern")) continue;
    const int64_t feature = featureList + getU16(b, rec + 4);
    const int32_t count = getU16(b, feature + 2);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t index = getU16(b, feature + 4 + 2 * int64_t{k});
      // Several kern features may name the same lookup. Keeping it once matters because kerning
      // adds up the lookups and would otherwise count its value repeatedly.
      if (std::find(lookups.begin(), lookups.end(), index) == lookups.end()) lookups.push_back(index);
    }
  }
  const int32_t lookupCount = getU16(b, lookupList);
  for (int32_t index : lookups) {
    if (index >= lookupCount) continue;
    const int64_t lookup = lookupList + getU16(b, lookupList + 2 + 2 * int64_t{index});
    collectPairSubtables(f, gpos, gposEnd, lookup);
    // Records a running end, not a count: lookups yielding 2, 0 and 3 subtables store 2, 2 and 5,
    // which kerning reads as the ranges 0 to 2, 2 to 2 and 2 to 5.
    f.gposLookupEnds.push_back(static_cast<int32_t>(f.gposSubtables.size()));
  }
}

// Raises the bounds error exactly where filling the map from this subtable would: the reads of
// each format that are not guarded by a test of their own.
void checkCmapSubtable(std::string_view b, int64_t sub) {
  switch (getU16(b, sub)) {
    case 0: at(b, sub + 6, 256); break;
    case 4: {
      const int64_t segCount = getU16(b, sub + 6) / 2;
      // The idRangeOffset array lies last and every read before it lies below its end.
      if (segCount > 0) at(b, sub + 14 + 2 * segCount + 2 + 4 * segCount, 2 * segCount);
      break;
    }
    case 6: at(b, sub + 6, 4); break;
    case 10: at(b, sub + 12, 8); break;
    case 12: {
      // Groups are read until the map is full; only those groups must lie inside the data.
      const int64_t numGroups = getU32(b, sub + 12);
      int64_t added = 0;
      for (int64_t i = 0; i < numGroups && added < kMaxCmapEntries; ++i) {
        const int64_t rec = sub + 16 + 12 * i;
        at(b, rec, 12);
        const int64_t start = getU32(b, rec);
        const int64_t end = getU32(b, rec + 4);
        // Oversized and reversed groups add nothing, as in cmapFormat12, but their records have
        // already been required to lie inside the data.
        if (end - start + 1 > 65537 || end < start) continue;
        added += std::min(end - start + 1, kMaxCmapEntries - added);
      }
      break;
    }
    case 13: getU32(b, sub + 12); break;
    default: break;
  }
}

}  // namespace

// Chooses one subtable, checks it and notes where it lies; the mappings themselves are built by
// CharacterMap::fill.
void loadCmap(Font& font) {
  if (!hasTable(font, tagOf("cmap"))) return;
  std::string_view b = view(font);
  const int64_t cmap = table(font, tagOf("cmap")).offset;
  const int32_t numTables = getU16(b, cmap + 2);
  if (numTables == 0) return;
  // Starting at -1 lets a subtable with score 0 be chosen. The strict comparison below keeps the
  // first of equals.
  int bestScore = -1, bestPlatform = 0, bestEncoding = 0;
  int64_t bestSub = 0;
  for (int32_t k = 0; k < numTables; ++k) {
    const int64_t rec = cmap + 4 + 8 * int64_t{k};
    const int32_t platform = getU16(b, rec);
    const int32_t encoding = getU16(b, rec + 2);
    const int64_t sub = cmap + getU32(b, rec + 4);
    const int score = cmapScore(platform, encoding, getU16(b, sub));
    if (score > bestScore) {
      bestScore = score;
      bestSub = sub;
      bestPlatform = platform;
      bestEncoding = encoding;
    }
  }
  // The check comes before the assignments, so an error here leaves font.cmap as it was.
  checkCmapSubtable(b, bestSub);
  font.cmap.bytes = font.bytes;
  font.cmap.subtable = bestSub;
  font.cmap.symbolLowRange = bestPlatform == 3 && bestEncoding == 0;
}

// Builds the map from the subtable loadCmap picked. With a negative subtable or no bytes it adds
// nothing.
void CharacterMap::fill() const {
  if (subtable < 0 || !bytes) return;
  std::string_view b = *bytes;
  CmapWriter w{map_};
  switch (getU16(b, subtable)) {
    case 0: cmapFormat0(b, subtable, w); break;
    case 4: cmapFormat4(b, subtable, w); break;
    case 6: cmapFormat6(b, subtable, w); break;
    case 10: cmapFormat10(b, subtable, w); break;
    case 12: cmapFormat12(b, subtable, w); break;
    case 13: cmapFormat13(b, subtable, w); break;
    default: break;
  }
  // Symbol fonts often place their glyphs from 0xF000 up, so 0x41 borrows the glyph of 0xF041. A
  // code the font maps directly keeps its own glyph.
  if (symbolLowRange) {
    for (int32_t c = 0x20; c <= 0xFF; ++c) {
      if (map_.count(c)) continue;
      auto it = map_.find(c + 0xF000);
      if (it != map_.end()) map_[c] = it->second;
    }
  }
}

// Makes the same walk as loadKern without storing anything, so the two must change together. True
// means at least one usable subtable has pairs.
bool checkKern(const Font& font) {
  if (!hasTable(font, tagOf("kern"))) return false;
  std::string_view b = view(font);
  const int64_t kern = table(font, tagOf("kern")).offset;
  if (getU16(b, kern) != 0) return false;
  bool pairs = false;
  const int32_t nTables = getU16(b, kern + 2);
  int64_t sub = kern + 4;
  for (int32_t t = 0; t < nTables; ++t) {
    const int32_t length = getU16(b, sub + 2);
    const int32_t coverage = getU16(b, sub + 4);
    // Below 256 the high byte, the subtable format, is 0; the lowest bit marks horizontal kerning.
    // Other subtables are stepped over by their length.
    if (coverage < 256 && (coverage & 1)) {
      const int32_t nPairs = getU16(b, sub + 6);
      if (nPairs > 0) {
        at(b, sub + 14, 6 * int64_t{nPairs});
        pairs = true;
      }
    }
    sub += length;
  }
  return pairs;
}

void loadKern(Font& font) {
  if (!hasTable(font, tagOf("kern"))) return;
  std::string_view b = view(font);
  const int64_t kern = table(font, tagOf("kern")).offset;
  if (getU16(b, kern) != 0) return;
  const int32_t nTables = getU16(b, kern + 2);
  int64_t sub = kern + 4;
  for (int32_t t = 0; t < nTables; ++t) {
    const int32_t length = getU16(b, sub + 2);
    const int32_t coverage = getU16(b, sub + 4);
    if (coverage < 256 && (coverage & 1)) {
      const int32_t nPairs = getU16(b, sub + 6);
      font.kernPairs.reserve(font.kernPairs.size() + static_cast<size_t>(nPairs));
      for (int32_t i = 0; i < nPairs; ++i) {
        const int64_t rec = sub + 14 + 6 * int64_t{i};
        // A pair repeated in a later record or subtable replaces the earlier value; the values are
        // not added.
        font.kernPairs[kernPairKey(getU16(b, rec), getU16(b, rec + 2))] = getI16(b, rec + 4);
      }
    }
    sub += length;
  }
}

void loadGpos(Font& font) {
  // The header fields read by readGposLookups end at byte 10, so a shorter table is ignored.
  if (!hasTable(font, tagOf("GPOS")) || table(font, tagOf("GPOS")).length < 10) return;
  try {
    readGposLookups(font);
  } catch (const IndexError&) {
    // Both lists may be half filled by now. Emptying them together keeps their ranges consistent
    // and makes kerning fall back to the kern pairs.
    font.gposSubtables.clear();
    font.gposLookupEnds.clear();
  } catch (const ValueError&) {
    font.gposSubtables.clear();
    font.gposLookupEnds.clear();
  }
}

int32_t glyphIndex(const Font& font, int32_t codePoint) {
  auto it = font.cmap.find(codePoint);
  return it == font.cmap.end() ? 0 : it->second;
}

// Can be true where glyphIndex gives 0, since format 12 stores glyph 0 when a group names it.
bool hasCodePoint(const Font& font, int32_t codePoint) { return font.cmap.count(codePoint) != 0; }

// Scans the whole map on each call, and the codes come out in the map's own order.
std::vector<int32_t> codePointsOfGlyph(const Font& font, int32_t glyph) {
  std::vector<int32_t> out;
  for (const auto& [code, g] : font.cmap)
    if (g == glyph) out.push_back(code);
  return out;
}

// Returns the glyph's position within the coverage table, or -1 when it is not covered. Both
// searches need sorted entries; a count of 0 makes hi -1 and skips the loop.
int32_t coverageIndex(const Font& font, int64_t coverage, int32_t glyph) {
  std::string_view b = view(font);
  const int32_t format = getU16(b, coverage);
  if (format == 1) {
    int32_t lo = 0, hi = getU16(b, coverage + 2) - 1;
    while (lo <= hi) {
      const int32_t mid = (lo + hi) / 2;
      const int32_t g = getU16(b, coverage + 4 + 2 * int64_t{mid});
      if (g == glyph) return mid;
      if (g < glyph) lo = mid + 1; else hi = mid - 1;
    }
  } else if (format == 2) {
    int32_t lo = 0, hi = getU16(b, coverage + 2) - 1;
    while (lo <= hi) {
      const int32_t mid = (lo + hi) / 2;
      // Each range stores the index of its first glyph: for glyphs 40 to 45 starting at index 7,
      // glyph 42 yields 9.
      const int64_t rec = coverage + 4 + 6 * int64_t{mid};
      const int32_t start = getU16(b, rec), end = getU16(b, rec + 2);
      if (glyph < start) hi = mid - 1;
      else if (glyph > end) lo = mid + 1;
      else return getU16(b, rec + 4) + glyph - start;
    }
  }
  return -1;
}

// A glyph that no entry mentions belongs to class 0, which is a valid row or column in
// pairAdjustment.
int32_t classOf(const Font& font, int64_t classDef, int32_t glyph) {
  std::string_view b = view(font);
  const int32_t format = getU16(b, classDef);
  if (format == 1) {
    const int32_t start = getU16(b, classDef + 2);
    const int32_t count = getU16(b, classDef + 4);
    if (glyph >= start && glyph < start + count) return getU16(b, classDef + 6 + 2 * int64_t{glyph - start});
  } else if (format == 2) {
    int32_t lo = 0, hi = getU16(b, classDef + 2) - 1;
    while (lo <= hi) {
      const int32_t mid = (lo + hi) / 2;
      const int64_t rec = classDef + 4 + 6 * int64_t{mid};
      const int32_t start = getU16(b, rec), end = getU16(b, rec + 2);
      if (glyph < start) hi = mid - 1;
      else if (glyph > end) lo = mid + 1;
      else return getU16(b, rec + 4);
    }
  }
  return 0;
}

// Each set bit of the low byte stands for one 16-bit field, so format 0x0005 takes 4 bytes.
int32_t valueRecordSize(int32_t valueFormat) { return 2 * __builtin_popcount(valueFormat & 0xFF); }

int32_t valueXAdvance(const Font& font, int64_t record, int32_t valueFormat) {
  if (!(valueFormat & 0x0004)) return 0;
  // Fields are stored in bit order, so the two placement fields come before the advance when
  // present: format 0x0007 skips 4 bytes, 0x0004 none.
  const int64_t skip = ((valueFormat & 1) ? 2 : 0) + ((valueFormat & 2) ? 2 : 0);
  return getI16(view(font), record + skip);
}

// The flag tells whether this subtable settles the pair, which is not the same as a nonzero value:
// a found 0 also ends the search within its lookup.
std::pair<bool, double> pairAdjustment(const Font& font, int64_t sub, int32_t left, int32_t right) {
  std::string_view b = view(font);
  const int32_t format = getU16(b, sub);
  const int32_t covered = coverageIndex(font, sub + getU16(b, sub + 2), left);
  if (covered < 0) return {false, 0};
  const int32_t vf1 = getU16(b, sub + 4) & 0xFF;
  const int32_t vf2 = getU16(b, sub + 6) & 0xFF;
  // The right glyph's record is not used for the result, but its size is needed to step from one
  // entry to the next.
  const int64_t recordSize = valueRecordSize(vf1) + valueRecordSize(vf2);
  if (format == 1) {
    if (covered >= getU16(b, sub + 8)) return {false, 0};
    const int64_t pairSet = sub + getU16(b, sub + 10 + 2 * int64_t{covered});
    int32_t lo = 0, hi = getU16(b, pairSet) - 1;
    while (lo <= hi) {
      const int32_t mid = (lo + hi) / 2;
      const int64_t rec = pairSet + 2 + (2 + recordSize) * mid;
      const int32_t second = getU16(b, rec);
      if (second == right) return {true, double(valueXAdvance(font, rec + 2, vf1))};
      if (second < right) lo = mid + 1; else hi = mid - 1;
    }
    return {false, 0};
  }
  if (format == 2) {
    const int32_t class1 = classOf(font, sub + getU16(b, sub + 8), left);
    const int32_t class2 = classOf(font, sub + getU16(b, sub + 10), right);
    const int32_t class1Count = getU16(b, sub + 12);
    const int32_t class2Count = getU16(b, sub + 14);
    if (class1 >= class1Count || class2 >= class2Count) return {false, 0};
    // The matrix is stored row by row by the left class: class1 2, class2 3, five columns and
    // 2-byte records give 16 + 13 * 2, or 42 bytes past sub.
    const int64_t rec = sub + 16 + (int64_t{class1} * class2Count + class2) * recordSize;
    return {true, double(valueXAdvance(font, rec, vf1))};
  }
  return {false, 0};
}

double kerning(Font& font, int32_t left, int32_t right) {
  // The pair lists are read at the first call: their bounds were checked when the face was opened.
  std::call_once(font.kerningOnce, [&font] { loadKern(font); });
  const int64_t key = kernPairKey(left, right);
  // The kern table counts only when GPOS supplied no pair subtables; the two sources are not
  // mixed.
  if (font.gposSubtables.empty()) {
    auto it = font.kernPairs.find(key);
    return it == font.kernPairs.end() ? 0 : it->second;
  }
  auto cached = font.kerningCache.find(key);
  if (cached != font.kerningCache.end()) return cached->second;
  double sum = 0;
  size_t begin = 0;
  // Within a lookup the first subtable that settles the pair wins, while values of different
  // lookups add up: -50 from one and -10 from the next make -60.
  for (int32_t end : font.gposLookupEnds) {
    for (size_t s = begin; s < static_cast<size_t>(end); ++s) {
      auto [found, value] = pairAdjustment(font, font.gposSubtables[s], left, right);
      if (found) {
        sum += value;
        break;
      }
    }
    begin = static_cast<size_t>(end);
  }
  // Sums of 0 are cached too, so pairs without kerning also skip the search next time.
  font.kerningCache[key] = sum;
  return sum;
}

}  // namespace mirsel
