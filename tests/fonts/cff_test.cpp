// CFF and CFF2 tables and charstrings made byte by byte: every message of the reader, and the
// structures (font sets, FDSelect, Private DICTs, FontMatrix, DICT reals, blends) it must follow.
#include <gtest/gtest.h>

#include "fonts/cff.h"
#include "fonts/cff_internal.h"
#include "sfnt_builder.h"

namespace mirsel {
namespace {

using fonttest::u16;
using fonttest::u32;
using fonttest::u8;

// DICT operands as five-byte integers, so that a DICT's size does not depend on its values.
std::string num(int64_t v) { return u8(29) + u32(v); }
std::string op(int o) { return o >= 1200 ? u8(12) + u8(o - 1200) : u8(o); }

std::string index(const std::vector<std::string>& items, bool cff2 = false, int offSize = 4) {
  std::string out = cff2 ? u32(static_cast<int64_t>(items.size())) : u16(static_cast<int64_t>(items.size()));
  if (items.empty()) return out;
  out += u8(offSize);
  int64_t off = 1;
  auto put = [&](int64_t v) {
    for (int k = offSize - 1; k >= 0; --k) out += u8(static_cast<int>(v >> (8 * k)));
  };
  put(off);
  for (const std::string& it : items) put(off += static_cast<int64_t>(it.size()));
  for (const std::string& it : items) out += it;
  return out;
}

// Type 2 operands as five-byte 16.16 values, or small integers in one byte.
std::string cs(double v) {
  if (v == static_cast<int>(v) && v >= -107 && v <= 107) return u8(static_cast<int>(v) + 139);
  return u8(255) + u32(static_cast<int64_t>(v * 65536) & 0xFFFFFFFF);
}

struct CffRecipe {
  std::vector<std::string> charstrings{};
  std::vector<std::string> globals{};
  std::vector<std::string> locals{};
  std::string extraTop{};       // more Top DICT entries
  std::string privateExtra{};   // more Private DICT entries
  bool privateDict = true;
  int names = 1;
};

// A CFF 1 table: header, Name, Top DICT, String and global subroutine INDEXes, CharStrings, then
// the Private DICT with its local subroutines.
std::string buildCff(const CffRecipe& s) {
  const std::string globals = index(s.globals);
  const std::string chars = index(s.charstrings);
  const std::string localIndex = index(s.locals);
  std::string priv = s.privateExtra + (s.locals.empty() ? "" : num(0) + op(19));
  std::string nameIdx = index(std::vector<std::string>(static_cast<size_t>(s.names), "F"));
  const int64_t topSize = 5 + 1 + (s.privateDict ? 11 : 0) + static_cast<int64_t>(s.extraTop.size());
  std::string topIdx = index(std::vector<std::string>(static_cast<size_t>(s.names), std::string(topSize, ' ')));
  const int64_t charsAt = 4 + nameIdx.size() + topIdx.size() + 2 + globals.size();
  const int64_t privAt = charsAt + chars.size();
  const int64_t privSize = priv.size();
  if (!s.locals.empty()) priv = s.privateExtra + num(privSize) + op(19);
  std::string top = num(charsAt) + op(17) + (s.privateDict ? num(privSize) + num(privAt) + op(18) : "") + s.extraTop;
  std::vector<std::string> tops(static_cast<size_t>(s.names), top);
  if (s.names > 1) tops[1] = num(5) + op(17) + std::string(topSize - 6, '\x1f');  // a second font, never read
  return std::string("\x01\x00\x04\x04", 4) + nameIdx + index(tops) + index({}) + globals + chars + priv + localIndex;
}

std::shared_ptr<CffFont> openTable(const std::string& table, bool cff2 = false, int upem = 1000) {
  return openCff(std::make_shared<const std::string>(table), 0, static_cast<int32_t>(table.size()), cff2, upem);
}

std::string openError(const std::string& table, bool cff2 = false) {
  try {
    openTable(table, cff2);
  } catch (const CffError& e) {
    return e.what();
  }
  return "";
}

const std::string kSquare = cs(100) + cs(0) + u8(21) + cs(0) + cs(100) + u8(5) + cs(-100) + cs(0) + u8(5) + u8(14);

TEST(CffTables, OpensAndDrawsAGlyph) {
  auto f = openTable(buildCff({{u8(14), kSquare}}));
  EXPECT_EQ(cffGlyphCount(*f), 2);
  EXPECT_EQ(f->outlineScale, 1.0);
  const CffOutline o = cffGlyphOutline(*f, 1);
  ASSERT_EQ(o.size(), 1u);
  ASSERT_EQ(o[0].size(), 3u);
  EXPECT_EQ(o[0][0].x, 100);
  EXPECT_EQ(o[0][2].x, 0);
  EXPECT_EQ(o[0][2].y, 100);
  EXPECT_TRUE(cffGlyphOutline(*f, 0).empty());
  EXPECT_TRUE(cffGlyphOutline(*f, 2).empty());
  EXPECT_TRUE(cffGlyphOutline(*f, -1).empty());
}

TEST(CffTables, Messages) {
  const std::string good = buildCff({{kSquare}});
  std::string v2 = good;
  v2[0] = 2;
  std::string noTop = std::string("\x01\x00\x04\x04", 4) + index({"F"}) + index({}) + index({}) + index({});
  // The CharStrings operator turned into an unused one.
  std::string withoutCs = buildCff({{kSquare}});
  const size_t topAt = 4 + index({"F"}).size() + 2 + 1 + 8;
  withoutCs[topAt + 5] = 13;
  std::string offSize0 = good, offSize5 = good;
  const size_t nameOffSize = 4 + 2;
  offSize0[nameOffSize] = 0;
  offSize5[nameOffSize] = 5;
  std::string decreasing = good;
  decreasing.replace(nameOffSize + 1, 8, u32(2) + u32(1));
  std::string pastEnd = good;
  pastEnd.replace(nameOffSize + 1, 8, u32(1) + u32(100000));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x01\x00\x04", "CFF: table too short"},
      {v2, "CFF: unexpected version 2"},
      {noTop, "CFF: no top dict"},
      {withoutCs, "CFF: no charstrings"},
      {offSize0, "CFF: bad offset size"},
      {offSize5, "CFF: bad offset size"},
      {decreasing, "CFF: bad index offsets"},
      {pastEnd, "CFF: bad index offsets"},
      {good.substr(0, 12), "CFF: read past the table"},
  };
  for (const auto& [table, message] : cases) EXPECT_EQ(openError(table), message);
  EXPECT_EQ(openError(good, true), "CFF: unexpected version 1");
  EXPECT_EQ(openError(good), "");
}

// A CFF2 table: header, Top DICT, global subroutines, then whatever the caller places at the
// offsets it names in the Top DICT (positions relative to the table start).
std::string buildCff2(const std::string& top, const std::string& globals, const std::string& rest) {
  return u8(2) + u8(0) + u8(5) + u16(static_cast<int64_t>(top.size())) + top + globals + rest;
}

TEST(Cff2Tables, IndexesDictsAndMessages) {
  const std::string charstrings = index({cs(10) + cs(20) + u8(21) + cs(5) + cs(5) + u8(5)}, true);
  const int64_t topSize = 12;
  const int64_t csAt = 5 + topSize + 4;
  const std::string top = num(csAt) + op(17) + num(0) + op(1236);  // no FDArray: the empty one at 0
  std::string t = buildCff2(num(csAt) + op(17) + std::string(6, '\x1f'), u32(0), charstrings);
  auto f = openTable(t, true);
  EXPECT_TRUE(f->isCFF2);
  EXPECT_EQ(cffGlyphCount(*f), 1);
  EXPECT_TRUE(f->globalSubrs.items.empty());
  const CffOutline o = cffGlyphOutline(*f, 0);
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0][1].x, 15);
  (void)top;
  // A 32-bit count beyond the table, an INDEX count above a million, and DICT blends.
  std::string beyond = buildCff2(num(csAt) + op(17) + std::string(6, '\x1f'), u32(0), u32(0x7FFFFFF0));
  EXPECT_EQ(openError(beyond, true), "CFF: offset out of range");
  std::string big = buildCff2(num(csAt) + op(17) + std::string(6, '\x1f'), u32(0), u32(1000001) + std::string(1100000, '\0'));
  EXPECT_EQ(openError(big, true), "CFF: index too large");
  std::string noCount = buildCff2(num(csAt) + op(17) + u8(23) + std::string(5, '\x1f'), u32(0), charstrings);
  EXPECT_EQ(openError(noCount, true), "CFF: blend without a count");
  std::string badBlend = buildCff2(num(csAt) + op(17) + cs(1) + cs(2) + u8(23) + std::string(3, '\x1f'), u32(0), charstrings);
  EXPECT_EQ(openError(badBlend, true), "CFF: bad blend");
  std::string negative = buildCff2(num(csAt) + op(17) + cs(-1) + u8(23) + std::string(4, '\x1f'), u32(0), charstrings);
  EXPECT_EQ(openError(negative, true), "CFF: bad blend");
  // Without regions a blend of one value keeps it.
  std::string fine = buildCff2(num(csAt) + op(17) + cs(7) + cs(1) + u8(23) + u8(1207 - 1200 + 0) + std::string(2, '\x1f'),
                               u32(0), charstrings);
  EXPECT_EQ(openError(fine, true), "");
}

TEST(CffTables, CountZeroIndexesAndTheFirstFontOfASet) {
  EXPECT_EQ(index({}).size(), 2u);
  auto f = openTable(buildCff({{kSquare}, {}, {}, "", "", true, 2}));
  EXPECT_EQ(cffGlyphCount(*f), 1);
  EXPECT_EQ(cffGlyphOutline(*f, 0).size(), 1u);
  // An INDEX of count 0 occupies two bytes (CFF) or four (CFF2).
  CffFont raw;
  raw.bytes = std::make_shared<const std::string>(u32(0) + u32(0));
  raw.tableEnd = 8;
  int64_t end = 0;
  EXPECT_TRUE(cff::readIndex(raw, 0, false, end).items.empty());
  EXPECT_EQ(end, 2);
  cff::readIndex(raw, 0, true, end);
  EXPECT_EQ(end, 4);
}

TEST(CffTables, PrivateDictsThatAreMissingOrOutside) {
  CffRecipe recipe{{cs(-107) + u8(10) + u8(14)}, {}, {kSquare}};
  auto f = openTable(buildCff(recipe));
  ASSERT_EQ(f->localSubrs.size(), 1u);
  EXPECT_EQ(f->localSubrs[0].count(), 1);
  EXPECT_EQ(cffGlyphOutline(*f, 0).size(), 1u);
  // Private of size 0, and Private past the table: no local subroutines, no error.
  std::string zero = buildCff(recipe);
  const size_t privOp = zero.find(std::string("\x12", 1), 4 + index({"F"}).size() + 3 + 8 + 5);
  ASSERT_NE(privOp, std::string::npos);
  std::string sized0 = zero;
  sized0.replace(privOp - 10, 5, num(0));
  auto g = openTable(sized0);
  EXPECT_TRUE(g->localSubrs[0].items.empty());
  EXPECT_TRUE(cffGlyphOutline(*g, 0).empty());  // its callsubr now has nothing to call
  std::string outside = zero;
  outside.replace(privOp - 5, 5, num(1 << 20));
  EXPECT_TRUE(openTable(outside)->localSubrs[0].items.empty());
}

TEST(CffTables, FdSelectFormat3Ranges) {
  // FDArray of two font DICTs without Private DICTs; FDSelect ranges (0 -> 1), (10 -> 0), end 20.
  const std::vector<std::string> glyphs(25, u8(14));
  const std::string fdArray = index({"", ""});
  const std::string fdSelect = u8(3) + u16(2) + u16(0) + u8(1) + u16(10) + u8(0) + u16(20);
  CffRecipe recipe{glyphs};
  recipe.privateDict = false;
  // Offsets of what follows the CharStrings: computed from a first build.
  recipe.extraTop = num(0) + op(1236) + num(0) + op(1237);
  const std::string first = buildCff(recipe);
  const int64_t fdArrayAt = static_cast<int64_t>(first.size());
  recipe.extraTop = num(fdArrayAt) + op(1236) + num(fdArrayAt + static_cast<int64_t>(fdArray.size())) + op(1237);
  auto f = openTable(buildCff(recipe) + fdArray + fdSelect);
  ASSERT_EQ(f->localSubrs.size(), 2u);
  ASSERT_EQ(f->fdSelect.size(), 25u);
  for (int g = 0; g < 25; ++g) EXPECT_EQ(f->fdSelect[g], g < 10 ? 1 : 0) << g;
  EXPECT_EQ(openError(buildCff(recipe) + fdArray + u8(7)), "CFF: unknown FDSelect format 7");
  EXPECT_EQ(openError(buildCff(recipe) + fdArray + u8(0) + std::string(25, '\1')), "");
  EXPECT_EQ(openTable(buildCff(recipe) + fdArray + u8(0) + std::string(25, '\1'))->fdSelect[24], 1);
}

TEST(CffTables, IndexesTogetherAreCapped) {
  // 140 font DICTs share one Private DICT whose Subrs INDEX lists 60,000 empty elements: a 62 kB
  // table that would hold 8.4 million element ranges.
  CffRecipe recipe{{u8(14)}};
  recipe.privateDict = false;
  recipe.extraTop = num(0) + op(1236);
  const int64_t fdArrayAt = static_cast<int64_t>(buildCff(recipe).size());
  recipe.extraTop = num(fdArrayAt) + op(1236);
  const int fds = 140;
  const int64_t privSize = 6;
  const int64_t fdArraySize = static_cast<int64_t>(index(std::vector<std::string>(fds, std::string(11, ' '))).size());
  const int64_t privAt = fdArrayAt + fdArraySize;
  const std::string fd = num(privSize) + num(privAt) + op(18);
  std::string subrs = u16(60000) + u8(1) + std::string(60001, '\1');
  const std::string table = buildCff(recipe) + index(std::vector<std::string>(fds, fd)) + num(privSize) + op(19) + subrs;
  EXPECT_EQ(openError(table), "CFF: index too large");
  // With 50,000 elements (7 million in all) the same table opens.
  std::string small = table;
  small.replace(static_cast<size_t>(privAt + privSize), 2, u16(50000));
  EXPECT_EQ(openError(small), "");
  EXPECT_EQ(openTable(small)->localSubrs.size(), static_cast<size_t>(fds));
}

TEST(CffTables, FontMatrixScale) {
  auto matrix = [](const std::string& first) {
    return first + cs(0) + cs(0) + first + cs(0) + cs(0) + op(1207);
  };
  // 0.0009999999 as a DICT real: nibbles 0 . 0 0 0 9 9 9 9 9 9 9 end.
  const std::string nearMilli = u8(30) + std::string("\x0a\x00\x09\x99\x99\x99\x9f", 7);
  EXPECT_EQ(openTable(buildCff({{kSquare}, {}, {}, matrix(nearMilli)}))->outlineScale, 1.0);
  // 0.0005 with 2048 units: 1.024, and outlines are scaled.
  const std::string half = u8(30) + std::string("\x0a\x00\x05\xff", 4);
  auto f = openTable(buildCff({{kSquare}, {}, {}, matrix(half)}), false, 2048);
  EXPECT_DOUBLE_EQ(f->outlineScale, 1.024);
  EXPECT_DOUBLE_EQ(cffGlyphOutline(*f, 0)[0][0].x, 102.4);
}

TEST(CffTables, DictReals) {
  CffFont f;
  const std::vector<std::pair<std::string, double>> cases = {
      {"\x1a\x5f", 1.5}, {"\x2c\x3f", 0.002}, {"\xe1\xb2\xff", -100}, {"\xff", 0.0}, {"\xa5\xff", 0.5},
      {"\xbf", 0.0}, {"\x1a", 1.0},  // ends with the DICT
  };
  for (const auto& [nibbles, value] : cases) {
    f.bytes = std::make_shared<const std::string>(nibbles);
    f.tableEnd = static_cast<int32_t>(nibbles.size());
    int64_t pos = 0;
    EXPECT_DOUBLE_EQ(cff::readDictReal(f, pos, f.tableEnd), value);
  }
}

// Runs one charstring over a font with the given subroutines and region counts.
struct CsRun {
  CffFont font;
  cff::CharstringState state;
  std::string error;
};

CsRun run(const std::string& charstring, bool cff2 = false, const std::vector<std::string>& locals = {},
        std::vector<int32_t> regions = {}) {
  CsRun r;
  std::string bytes = charstring;
  CffIndex local;
  for (const std::string& s : locals) {
    const int32_t start = static_cast<int32_t>(bytes.size());
    bytes += s;
    local.items.emplace_back(start, static_cast<int32_t>(bytes.size()));
  }
  r.font.bytes = std::make_shared<const std::string>(bytes);
  r.font.tableEnd = static_cast<int32_t>(bytes.size());
  r.font.isCFF2 = cff2;
  r.font.regionCounts = std::move(regions);
  try {
    cff::runCharstring(r.font, r.state, 0, static_cast<int64_t>(charstring.size()), &local, 0);
    cff::closeContour(r.state);
  } catch (const CffError& e) {
    r.error = e.what();
  }
  return r;
}

TEST(Charstrings, WidthAndClosedContours) {
  CsRun r = run(cs(500) + kSquare);
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.state.contours.size(), 1u);
  EXPECT_EQ(r.state.contours[0].size(), 3u);
  EXPECT_TRUE(r.state.finished);
  // A line back to the start loses its end point; a closing curve keeps its control points.
  r = run(cs(0) + cs(0) + u8(21) + cs(50) + cs(0) + u8(5) + cs(0) + cs(50) + u8(5) + cs(-50) + cs(-50) + u8(5) + u8(14));
  ASSERT_EQ(r.state.contours.size(), 1u);
  EXPECT_EQ(r.state.contours[0].size(), 3u);
  r = run(cs(0) + cs(0) + u8(21) + cs(50) + cs(0) + u8(5) + cs(10) + cs(10) + cs(-10) + cs(10) + cs(-50) + cs(-20) + u8(8) +
          u8(14));
  ASSERT_EQ(r.state.contours[0].size(), 4u);
  EXPECT_TRUE(r.state.contours[0][2].control);
  EXPECT_TRUE(r.state.contours[0][3].control);
  // hmoveto with 50 and 20: the width 50, a move by 20.
  r = run(cs(50) + cs(20) + u8(22) + cs(10) + u8(6) + cs(10) + u8(7) + u8(14));
  ASSERT_EQ(r.state.contours.size(), 1u);
  EXPECT_EQ(r.state.contours[0][0].x, 20);
  // A lone moveto is dropped; endchar with four more values draws nothing extra.
  r = run(cs(10) + u8(22) + cs(1) + cs(2) + cs(3) + cs(4) + u8(14) + cs(5) + cs(5) + u8(5));
  EXPECT_TRUE(r.state.contours.empty());
  EXPECT_EQ(r.error, "");
}

TEST(Charstrings, Messages) {
  std::string longRun;
  for (int i = 0; i < 100001; ++i) longRun += cs(1) + u8(12) + u8(18);
  std::string overflow;
  for (int i = 0; i < 49; ++i) overflow += cs(1);
  std::string overflow2;
  for (int i = 0; i < 514; ++i) overflow2 += cs(1);
  const std::vector<std::tuple<std::string, bool, std::vector<std::string>, std::string>> cases = {
      {cs(-107) + u8(10), false, {cs(-107) + u8(10)}, "CFF: subroutines nested too deep"},
      {longRun, false, {}, "CFF: charstring runs too long"},
      {u8(28) + u8(1), false, {}, "CFF: read past the table"},
      {overflow, false, {}, "CFF: stack overflow"},
      {overflow.substr(0, 48) + cs(0), true, {}, ""},
      {overflow2, true, {}, "CFF: stack overflow"},
      {cs(1) + u8(21), false, {}, "CFF: stack underflow"},
      {u8(22), false, {}, "CFF: stack underflow"},
      {cs(1) + cs(2) + u8(24), false, {}, "CFF: stack underflow"},
      {cs(1) + u8(12) + u8(10), false, {}, "CFF: stack underflow"},
      {cs(1) + cs(2) + u8(12) + u8(35), false, {}, "CFF: stack underflow"},
      {cs(-97) + u8(10), false, std::vector<std::string>(10, u8(11)), "CFF: subroutine out of range"},
      {cs(0) + u8(29), false, {}, "CFF: subroutine out of range"},
      {cs(1) + cs(-1) + u8(16), true, {}, "CFF: bad blend"},
      {cs(1) + cs(2) + u8(16), true, {}, "CFF: bad blend"},
  };
  for (const auto& [charstring, cff2, locals, message] : cases) EXPECT_EQ(run(charstring, cff2, locals).error, message);
  // The caught form: an empty outline.
  CffFont f;
  f.bytes = std::make_shared<const std::string>(cs(1) + u8(21) + kSquare);
  f.tableEnd = static_cast<int32_t>(f.bytes->size());
  f.charStrings.items = {{0, 2}, {2, f.tableEnd}};
  EXPECT_TRUE(cffGlyphOutline(f, 0).empty());
  EXPECT_EQ(cffGlyphOutline(f, 1).size(), 1u);
}

TEST(Charstrings, SubroutinesBiasAndArithmetic) {
  EXPECT_EQ(cff::subrBias(0), 107);
  EXPECT_EQ(cff::subrBias(1239), 107);
  EXPECT_EQ(cff::subrBias(1240), 1131);
  EXPECT_EQ(cff::subrBias(33899), 1131);
  EXPECT_EQ(cff::subrBias(33900), 32768);
  // callsubr -107 over ten elements runs element 0, which leaves its values for the caller.
  std::vector<std::string> locals(10, u8(11));
  locals[0] = cs(30) + cs(40) + u8(11);
  CsRun r = run(cs(-107) + u8(10) + u8(21) + cs(1) + cs(1) + u8(5), false, locals);
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.state.contours.size(), 1u);
  EXPECT_EQ(r.state.contours[0][0].x, 30);
  EXPECT_EQ(r.state.contours[0][0].y, 40);
  // div by 0 leaves 0; the other arithmetic keeps the stack.
  const std::vector<std::pair<std::string, double>> arithmetic = {
      {cs(7) + cs(0) + u8(12) + u8(12), 0},    {cs(7) + cs(2) + u8(12) + u8(12), 3.5},
      {cs(-7) + u8(12) + u8(9), 7},            {cs(7) + cs(2) + u8(12) + u8(10), 9},
      {cs(7) + cs(2) + u8(12) + u8(11), 5},    {cs(7) + u8(12) + u8(14), -7},
      {cs(7) + cs(3) + u8(12) + u8(24), 21},   {cs(9) + u8(12) + u8(26), 3},
      {cs(-9) + u8(12) + u8(26), 0},           {cs(7) + cs(3) + u8(12) + u8(28), 7},
      {cs(7) + cs(3) + u8(12) + u8(18), 7},
  };
  for (const auto& [program, top] : arithmetic) {
    CsRun a = run(program);
    ASSERT_FALSE(a.state.stack.empty()) << a.error;
    EXPECT_DOUBLE_EQ(a.state.stack.back(), top);
  }
  CsRun d = run(cs(4) + u8(12) + u8(27));
  EXPECT_EQ(d.state.stack.size(), 2u);
  // Other two-byte operators (here "and") clear the stack.
  EXPECT_TRUE(run(cs(1) + cs(1) + u8(12) + u8(3)).state.stack.empty());
}

TEST(Charstrings, BlendKeepsTheDefaults) {
  // k = 2 with 3 regions: 2 defaults and 6 deltas; the deltas go.
  CsRun r = run(cs(10) + cs(20) + cs(1) + cs(2) + cs(3) + cs(4) + cs(5) + cs(6) + cs(2) + u8(16), true, {}, {3});
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.state.stack.size(), 2u);
  EXPECT_EQ(r.state.stack[0], 10);
  EXPECT_EQ(r.state.stack[1], 20);
  // vsindex picks the region count; CFF2 ignores endchar and takes no width.
  r = run(cs(1) + u8(15) + cs(5) + cs(1) + cs(1) + u8(16) + u8(22) + u8(14) + cs(5) + u8(7), true, {}, {3, 1});
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.state.contours.size(), 1u);
  EXPECT_EQ(r.state.contours[0][0].x, 5);
  EXPECT_EQ(r.state.contours[0][1].y, 5);
}

TEST(Charstrings, CurveOperatorsAndFlex) {
  // hvcurveto with five values: a horizontal start and the last value as the end's offset.
  CsRun r = run(cs(0) + cs(0) + u8(21) + cs(10) + cs(20) + cs(30) + cs(40) + cs(5) + u8(31) + u8(14));
  ASSERT_EQ(r.state.contours.size(), 1u);
  const CffContour& c = r.state.contours[0];
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[1].x, 10);
  EXPECT_EQ(c[1].y, 0);
  EXPECT_EQ(c[3].x, 35);
  EXPECT_EQ(c[3].y, 70);
  // hflex returns to the starting height; flex1 with a larger x travel ends at the start y.
  r = run(cs(0) + cs(0) + u8(21) + cs(10) + cs(10) + cs(5) + cs(10) + cs(10) + cs(10) + cs(10) + u8(12) + u8(34) + u8(14));
  ASSERT_EQ(r.state.contours.size(), 1u);
  EXPECT_EQ(r.state.contours[0].back().y, 0);
  EXPECT_EQ(r.state.contours[0].back().x, 60);
  std::string flex1 = cs(0) + cs(0) + u8(21);
  for (int i = 0; i < 10; ++i) flex1 += cs(i % 2 ? 1 : 10);
  flex1 += cs(10) + u8(12) + u8(37) + u8(14);
  r = run(flex1);
  ASSERT_EQ(r.state.contours.size(), 1u);
  EXPECT_EQ(r.state.contours[0].back().x, 60);
  EXPECT_EQ(r.state.contours[0].back().y, 0);
  // hflex1: dy6 brings the end back to the start height.
  std::string hflex1 = cs(0) + cs(0) + u8(21);
  for (int v : {10, 3, 10, 4, 10, 10, 10, -2, 10}) hflex1 += cs(v);
  r = run(hflex1 + u8(12) + u8(36) + u8(14));
  EXPECT_EQ(r.state.contours[0].back().y, 0);
  EXPECT_EQ(r.state.contours[0].back().x, 60);
  // rcurveline and rlinecurve.
  r = run(cs(0) + cs(0) + u8(21) + cs(1) + cs(1) + cs(1) + cs(1) + cs(1) + cs(1) + cs(5) + cs(0) + u8(24) + u8(14));
  EXPECT_EQ(r.state.contours[0].size(), 5u);
  r = run(cs(0) + cs(0) + u8(21) + cs(5) + cs(0) + cs(1) + cs(1) + cs(1) + cs(1) + cs(1) + cs(1) + u8(25) + u8(14));
  EXPECT_EQ(r.state.contours[0].size(), 5u);
  // vvcurveto with an odd count: dx1 of the first curve.
  r = run(cs(0) + cs(0) + u8(21) + cs(7) + cs(1) + cs(2) + cs(3) + cs(4) + u8(26) + u8(14));
  EXPECT_EQ(r.state.contours[0][1].x, 7);
  EXPECT_EQ(r.state.contours[0][3].x, 9);
}

}  // namespace
}  // namespace mirsel
