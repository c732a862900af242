// CFF and CFF2 table structures: header, INDEXes, DICTs, Private DICTs, font DICTs, FDSelect and the
// region counts of the CFF2 variation store. Every read stays inside the table.
#include <charconv>
#include <cmath>

#include "fonts/cff.h"
#include "base/bytes.h"
#include "fonts/cff_internal.h"

namespace mirsel {
namespace cff {

namespace {

// All INDEX elements one table may list together. Overlapping INDEXes named by many font DICTs
// could otherwise make a small table ask for terabytes of element ranges.
constexpr int64_t kMaxIndexElements = 8000000;

// Running total of INDEX elements for one openCff call, checked against kMaxIndexElements.
struct OpenState {
  int64_t elements = 0;
};
// Points at the total of the opening in progress on this thread, and is null otherwise. readIndex
// then skips the count, so several threads can open fonts without sharing a total.
thread_local OpenState* currentOpen = nullptr;

// Positions are 64-bit, so pos + n cannot wrap for offsets built from table values, even those
// held at truncInt's bound.
void checkPos(const CffFont& f, int64_t pos, int64_t n) {
  if (pos < f.tableStart || pos + n > f.tableEnd) bad("read past the table");
}

}  // namespace

void bad(const std::string& reason) { throw CffError(reason); }

// Float operands become integers by truncation; values past any real position are held at a
// bound that every later range check refuses, so the conversion itself is always defined.
int64_t truncInt(double v) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  if (v > 4e12) return int64_t{4000000000000};
  if (v < -4e12) return -int64_t{4000000000000};
  return static_cast<int64_t>(v);
}

int32_t byteAt(const CffFont& f, int64_t pos) {
  checkPos(f, pos, 1);
  // The cast through uint8_t keeps bytes above 127 positive where char is signed: 0xFF reads as
  // 255, not -1.
  return static_cast<uint8_t>((*f.bytes)[static_cast<size_t>(pos)]);
}

int32_t u16At(const CffFont& f, int64_t pos) {
  checkPos(f, pos, 2);
  return static_cast<int32_t>(be16(*f.bytes, static_cast<uint64_t>(pos)));
}

uint32_t u32At(const CffFont& f, int64_t pos) {
  checkPos(f, pos, 4);
  return be32(*f.bytes, static_cast<uint64_t>(pos));
}

int64_t offsetAt(const CffFont& f, int64_t pos) {
  // Reading the value as signed turns anything from 0x80000000 up negative, so the check below
  // refuses it.
  const int64_t v = static_cast<int32_t>(u32At(f, pos));
  if (v < 0 || v > f.tableEnd) bad("offset out of range");
  return v;
}

// Layout: a count (2 bytes in CFF, 4 in CFF2), an offset size, count + 1 offsets, then the data.
// Offsets count from the byte before the data. For a CFF INDEX at 100 with two elements and 1-byte
// offsets 1, 4, 6, first is 103 and base is 105, giving ranges [106,109) and [109,111) and end
// 111.
CffIndex readIndex(const CffFont& f, int64_t pos, bool isCFF2, int64_t& end) {
  CffIndex index;
  const int64_t count = isCFF2 ? offsetAt(f, pos) : u16At(f, pos);
  const int64_t header = isCFF2 ? 4 : 2;
  // An empty INDEX is its count alone, with no offset size or offsets after it, so end lies
  // directly past the count.
  if (count == 0) {
    end = pos + header;
    return index;
  }
  if (count > 1000000) bad("index too large");
  if (currentOpen) {
    currentOpen->elements += count;
    if (currentOpen->elements > kMaxIndexElements) bad("index too large");
  }
  const int32_t offSize = byteAt(f, pos + header);
  if (offSize < 1 || offSize > 4) bad("bad offset size");
  const int64_t first = pos + header + 1;
  const int64_t base = first + (count + 1) * offSize - 1;
  // Checks the whole offset array before memory is reserved, so a large count in a short table
  // fails first.
  checkPos(f, first, (count + 1) * offSize);
  auto offsetOf = [&](int64_t i) {
    int64_t v = 0;
    for (int k = 0; k < offSize; ++k) v = (v << 8) | byteAt(f, first + i * offSize + k);
    return v;
  };
  index.items.reserve(static_cast<size_t>(count));
  int64_t prev = offsetOf(0);
  for (int64_t i = 0; i < count; ++i) {
    const int64_t next = offsetOf(i + 1);
    // Offsets may repeat, which gives an empty element, but may not go down. Holding each end
    // within tableEnd also keeps the casts to int32_t below exact.
    if (next < prev || base + next > f.tableEnd) bad("bad index offsets");
    index.items.emplace_back(static_cast<int32_t>(base + prev), static_cast<int32_t>(base + next));
    prev = next;
  }
  end = base + prev;
  return index;
}

// Each byte holds two 4-bit codes: digits, point, exponent, minus or the end mark. Bytes 0x1A 0x5F
// give "1.5". The position advances past the number for the caller, and text that does not parse
// in full yields 0 instead of an error.
double readDictReal(const CffFont& f, int64_t& pos, int64_t end) {
  std::string text;
  bool done = false;
  while (!done && pos < end) {
    const int32_t b = byteAt(f, pos++);
    for (int nibble : {b >> 4, b & 0xF}) {
      if (nibble <= 9) text.push_back(static_cast<char>('0' + nibble));
      else if (nibble == 0xa) text.push_back('.');
      else if (nibble == 0xb) text.push_back('E');
      else if (nibble == 0xc) text += "E-";
      else if (nibble == 0xe) text.push_back('-');
      else if (nibble == 0xf) {
        done = true;
        // An end mark in the high half makes the low half padding, which must not be read as a
        // digit.
        break;
      }
    }
  }
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size()) return 0.0;
  return v;
}

// Operands come before their operator, so they gather on the stack until an operator takes them
// all and clears it. Operands left over at the end without an operator are dropped.
Dict parseDict(const CffFont& f, int64_t start, int64_t end, const RegionSource& regionSource) {
  Dict dict;
  std::vector<double> stack;
  int32_t vsindex = 0;
  int64_t pos = start;
  while (pos < end) {
    const int32_t b0 = byteAt(f, pos++);
    if (b0 <= 27) {
      int32_t op = b0;
      // Two-byte operators get numbers from 1200 up, clear of the one-byte range: 12 followed by 7
      // becomes 1207, the key readFontMatrix asks for.
      if (b0 == 12) op = 1200 + byteAt(f, pos++);
      // Remembered while parsing because later blends in the same DICT take their region count
      // from it. The entry is still stored, which lets readPrivate return it as the charstrings'
      // default.
      if (f.isCFF2 && op == 22 && !stack.empty()) vsindex = static_cast<int32_t>(truncInt(stack.back()));
      if (f.isCFF2 && op == 23) {
        if (stack.empty()) bad("blend without a count");
        const int64_t n = truncInt(stack.back());
        stack.pop_back();
        const int64_t r = regionSource ? regionSource(vsindex) : 0;
        if (n < 0 || static_cast<int64_t>(stack.size()) < n * (r + 1)) bad("bad blend");
        // The stack holds n default values followed by r deltas for each; dropping the deltas
        // leaves the default instance. With n = 2 and r = 3, eight operands shrink to the first
        // two. They stay on the stack for the operator that follows.
        stack.resize(static_cast<size_t>(static_cast<int64_t>(stack.size()) - n * r));
        continue;
      }
      dict.push_back({op, stack});
      stack.clear();
    } else if (b0 == 28) {
      // The step through int16_t restores the sign: 0xFFFF becomes -1, not 65535.
      stack.push_back(static_cast<int16_t>(static_cast<uint16_t>(u16At(f, pos))));
      pos += 2;
    } else if (b0 == 29) {
      stack.push_back(static_cast<int32_t>(u32At(f, pos)));
      pos += 4;
    } else if (b0 == 30) {
      stack.push_back(readDictReal(f, pos, end));
    } else if (b0 >= 32 && b0 <= 246) {
      // Single-byte integers centred on 139, covering -107 to 107. The two-byte forms below
      // continue from there: 247 with a next byte of 0 is 108, and 251 with 0 is -108.
      stack.push_back(b0 - 139);
    } else if (b0 >= 247 && b0 <= 250) {
      stack.push_back((b0 - 247) * 256 + byteAt(f, pos++) + 108);
    } else if (b0 >= 251 && b0 <= 254) {
      stack.push_back(-(b0 - 251) * 256 - byteAt(f, pos++) - 108);
    }
  }
  return dict;
}

// The first entry wins when an operator is repeated. The pointer refers into the dict, so it is
// valid only while that dict lives unchanged.
const std::vector<double>* dictGet(const Dict& dict, int32_t op) {
  for (const DictEntry& e : dict)
    if (e.op == op) return &e.operands;
  return nullptr;
}

int32_t regionCountOf(const CffFont& f, int32_t vsindex) {
  if (vsindex >= 0 && vsindex < static_cast<int32_t>(f.regionCounts.size())) return f.regionCounts[vsindex];
  // An unknown index counts as no regions, so a blend then removes just its count operand.
  return 0;
}

std::pair<CffIndex, int32_t> readPrivate(const CffFont& f, const Dict& dict, const RegionSource& regionSource) {
  const std::vector<double>* priv = dictGet(dict, 18);
  if (!priv || priv->size() < 2) return {};
  const int64_t size = truncInt((*priv)[0]);
  const int64_t start = f.tableStart + truncInt((*priv)[1]);
  // A missing or misplaced Private DICT means no local subroutines and index 0, not a failed font.
  // Damage found inside a DICT that is in range still throws.
  if (size <= 0 || start < f.tableStart || start + size > f.tableEnd) return {};
  const Dict pd = parseDict(f, start, start + size, regionSource);
  CffIndex subrs;
  const std::vector<double>* sub = dictGet(pd, 19);
  if (sub && !sub->empty() && truncInt(sub->front()) > 0) {
    int64_t end = 0;
    // The subroutine offset counts from the start of the Private DICT, not from the table start as
    // the DICT's own offset does.
    subrs = readIndex(f, start + truncInt(sub->front()), f.isCFF2, end);
  }
  const std::vector<double>* vs = dictGet(pd, 22);
  const int32_t vsindex = vs && !vs->empty() ? static_cast<int32_t>(truncInt(vs->front())) : 0;
  return {std::move(subrs), vsindex};
}

}  // namespace cff

using namespace cff;

namespace {

// The Top DICT, and the position where the global subroutine INDEX begins.
std::pair<Dict, int64_t> readTopDict(const CffFont& f) {
  const int64_t hdrSize = byteAt(f, f.tableStart + 2);
  // CFF2 has no Name or String INDEX: the header gives the Top DICT's length, and the global
  // subroutines follow it. With a header of 5 bytes and a length of 20, they begin at offset 25.
  if (f.isCFF2) {
    const int64_t topLength = u16At(f, f.tableStart + 3);
    const int64_t start = f.tableStart + hdrSize;
    return {parseDict(f, start, start + topLength, nullptr), start + topLength};
  }
  int64_t end = 0;
  // The INDEXes lie back to back with no directory, so each must be read in turn to learn where
  // the next begins.
  readIndex(f, f.tableStart + hdrSize, false, end);  // Name INDEX
  const CffIndex top = readIndex(f, end, false, end);
  if (top.items.empty()) bad("no top dict");
  Dict dict = parseDict(f, top.items[0].first, top.items[0].second, nullptr);
  readIndex(f, end, false, end);  // String INDEX, read only to find its end
  return {std::move(dict), end};
}

void readVariationStore(CffFont& f, const Dict& top) {
  const std::vector<double>* vs = dictGet(top, 24);
  if (!f.isCFF2 || !vs || vs->empty() || truncInt(vs->front()) <= 0) return;
  // The extra 2 skips the length field in front of the store. The offsets read below count from
  // this point, not from the table start.
  const int64_t ivs = f.tableStart + truncInt(vs->front()) + 2;
  const int32_t count = u16At(f, ivs + 6);
  for (int32_t i = 0; i < count; ++i) {
    const int64_t data = ivs + offsetAt(f, ivs + 8 + 4 * int64_t{i});
    f.regionCounts.push_back(u16At(f, data + 4));
  }
}

void readFontMatrix(CffFont& f, const Dict& top, int32_t unitsPerEm) {
  const std::vector<double>* m = dictGet(top, 1207);
  if (!m || m->size() < 4 || unitsPerEm <= 0 || m->front() == 0) return;
  // Scales outline units to the em of the rest of the font: 1000 units with 0.001 gives 1, while
  // 2048 with 0.001 gives 2.048. Rounding noise near 1 is snapped so that cffGlyphOutline can skip
  // the scaling.
  f.outlineScale = unitsPerEm * m->front();
  if (std::fabs(f.outlineScale - 1.0) <= 1e-6) f.outlineScale = 1.0;
}

void readFontDicts(CffFont& f, const Dict& top) {
  const RegionSource regions = [&f](int32_t vsindex) { return regionCountOf(f, vsindex); };
  const std::vector<double>* fdArray = dictGet(top, 1236);
  if (!fdArray || fdArray->empty()) {
    // Without a font DICT array the Top DICT names the one Private DICT, stored as entry 0.
    auto [subrs, vsindex] = readPrivate(f, top, regions);
    f.localSubrs.push_back(std::move(subrs));
    f.defaultVsindex.push_back(vsindex);
    return;
  }
  int64_t end = 0;
  const CffIndex fds = readIndex(f, f.tableStart + truncInt(fdArray->front()), f.isCFF2, end);
  for (const auto& [start, stop] : fds.items) {
    const Dict fd = parseDict(f, start, stop, regions);
    auto [subrs, vsindex] = readPrivate(f, fd, regions);
    // Both lists grow together, even for a font DICT without subroutines, because the font DICT
    // number from FDSelect indexes them both.
    f.localSubrs.push_back(std::move(subrs));
    f.defaultVsindex.push_back(vsindex);
  }
}

void readFdSelect(CffFont& f, const Dict& top) {
  const std::vector<double>* sel = dictGet(top, 1237);
  // With a single font DICT the list stays empty, and cffGlyphOutline falls back to entry 0 for
  // each glyph.
  if (f.localSubrs.size() <= 1 || !sel || sel->empty()) return;
  const int64_t glyphs = f.charStrings.count();
  f.fdSelect.assign(static_cast<size_t>(glyphs), 0);
  const int64_t pos = f.tableStart + truncInt(sel->front());
  const int32_t format = byteAt(f, pos);
  if (format == 0) {
    for (int64_t g = 0; g < glyphs; ++g) f.fdSelect[g] = byteAt(f, pos + 1 + g);
  } else if (format == 3 || format == 4) {
    const bool wide = format == 4;
    const int64_t nRanges = wide ? offsetAt(f, pos + 1) : u16At(f, pos + 1);
    const int64_t first = pos + (wide ? 5 : 3);
    const int64_t recSize = wide ? 6 : 3;
    // Reading record nRanges is intended: a closing glyph number follows the last range at the
    // same stride and serves as its end.
    auto firstGlyph = [&](int64_t i) { return wide ? offsetAt(f, first + recSize * i) : int64_t{u16At(f, first + recSize * i)}; };
    for (int64_t i = 0; i < nRanges; ++i) {
      const int64_t from = firstGlyph(i);
      const int32_t fd = wide ? u16At(f, first + recSize * i + 4) : byteAt(f, first + recSize * i + 2);
      const int64_t to = std::min(firstGlyph(i + 1), glyphs);
      // A range runs up to the next one's first glyph. Ranges starting at 0 and 5 with a closing 9
      // cover glyphs 0-4 and 5-8. Glyphs outside every range keep 0, and the font DICT number is
      // checked later, in cffGlyphOutline.
      for (int64_t g = std::max<int64_t>(from, 0); g < to; ++g) f.fdSelect[g] = fd;
    }
  } else {
    bad("unknown FDSelect format " + std::to_string(format));
  }
}

}  // namespace

std::shared_ptr<CffFont> openCff(std::shared_ptr<const std::string> bytes, int32_t tableOffset, int32_t tableLength,
                                 bool isCFF2, int32_t unitsPerEm) {
  auto f = std::make_shared<CffFont>();
  // Read before the move below, which leaves bytes null.
  const int64_t size = static_cast<int64_t>(bytes->size());
  f->bytes = std::move(bytes);
  f->tableStart = tableOffset;
  // Added in 64 bits so that offset plus length cannot overflow, then cut to the file's real size.
  f->tableEnd = static_cast<int32_t>(std::min<int64_t>(int64_t{tableOffset} + tableLength, size));
  f->isCFF2 = isCFF2;
  OpenState state;
  currentOpen = &state;
  // Clears the thread's pointer on a throw as well; otherwise it would be left pointing at a dead
  // local.
  struct Reset {
    ~Reset() { currentOpen = nullptr; }
  } reset;
  if (f->tableEnd - f->tableStart <= 3) bad("table too short");
  const int32_t major = byteAt(*f, f->tableStart);
  if (major != (isCFF2 ? 2 : 1)) bad("unexpected version " + std::to_string(major));
  auto [top, globalsAt] = readTopDict(*f);
  int64_t end = 0;
  f->globalSubrs = readIndex(*f, globalsAt, isCFF2, end);
  // The order matters from here: region counts before the font DICTs, whose blends use them, and
  // charstrings and font DICTs before FDSelect, which needs the number of both.
  readVariationStore(*f, top);
  readFontMatrix(*f, top, unitsPerEm);
  const std::vector<double>* cs = dictGet(top, 17);
  if (!cs || cs->empty()) bad("no charstrings");
  f->charStrings = readIndex(*f, f->tableStart + truncInt(cs->front()), isCFF2, end);
  readFontDicts(*f, top);
  readFdSelect(*f, top);
  return f;
}

int32_t cffGlyphCount(const CffFont& font) { return font.charStrings.count(); }

}  // namespace mirsel
