// Small hand-made fonts for the tests: sfnt files assembled from tables written byte by byte, so
// that every field a reader looks at can be set to a crafted value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mirsel::fonttest {

inline std::string u8(int v) { return std::string(1, static_cast<char>(v & 0xFF)); }
inline std::string u16(int64_t v) { return u8(static_cast<int>(v >> 8)) + u8(static_cast<int>(v)); }
inline std::string u32(int64_t v) { return u16((v >> 16) & 0xFFFF) + u16(v & 0xFFFF); }

using Tables = std::vector<std::pair<std::string, std::string>>;

// An sfnt of these tables in this order; a record's offset and length may be overridden.
inline std::string buildSfnt(const Tables& tables, const std::string& version = std::string("\0\1\0\0", 4)) {
  std::string dir = version + u16(static_cast<int64_t>(tables.size())) + u16(0) + u16(0) + u16(0);
  int64_t offset = 12 + 16 * static_cast<int64_t>(tables.size());
  std::string data;
  for (const auto& [tag, bytes] : tables) {
    dir += tag + u32(0) + u32(offset) + u32(static_cast<int64_t>(bytes.size()));
    std::string padded = bytes;
    padded.append((4 - padded.size() % 4) % 4, '\0');
    data += padded;
    offset += static_cast<int64_t>(padded.size());
  }
  return dir + data;
}

// Sets the offset and length of table record i of an sfnt at dir.
inline void setRecord(std::string& sfnt, int64_t dir, int i, int64_t offset, int64_t length) {
  const std::string rec = u32(offset) + u32(length);
  sfnt.replace(static_cast<size_t>(dir + 12 + 16 * i + 8), 8, rec);
}

inline std::string headTable(int upem = 1000, int locaFormat = 0, int macStyle = 0) {
  std::string t(54, '\0');
  t.replace(18, 2, u16(upem));
  t.replace(36, 8, u16(-100) + u16(-200) + u16(900) + u16(800));
  t.replace(44, 2, u16(macStyle));
  t.replace(50, 2, u16(locaFormat));
  return t;
}

inline std::string hheaTable(int ascent, int descent, int lineGap, int numberOfHMetrics) {
  std::string t(36, '\0');
  t.replace(4, 6, u16(ascent) + u16(descent) + u16(lineGap));
  t.replace(34, 2, u16(numberOfHMetrics));
  return t;
}

inline std::string hmtxTable(const std::vector<std::pair<int, int>>& metrics, const std::vector<int>& lsbs = {}) {
  std::string t;
  for (auto [adv, lsb] : metrics) t += u16(adv) + u16(lsb);
  for (int lsb : lsbs) t += u16(lsb);
  return t;
}

inline std::string maxpTable(int numGlyphs) { return u32(0x00005000) + u16(numGlyphs); }

inline std::string os2Table(int fsSelection, int typoAsc = 0, int typoDesc = 0, int typoGap = 0, int winAsc = 0,
                            int winDesc = 0) {
  std::string t(78, '\0');
  t.replace(62, 2, u16(fsSelection));
  t.replace(68, 6, u16(typoAsc) + u16(typoDesc) + u16(typoGap));
  t.replace(74, 4, u16(winAsc) + u16(winDesc));
  return t;
}

struct Pt {
  int x, y;
  bool on;
};

// A simple glyph with 16-bit coordinates (no short forms, no repeats).
inline std::string simpleGlyph(const std::vector<std::vector<Pt>>& contours) {
  std::string ends, flags, xs, ys;
  int count = 0, px = 0, py = 0;
  for (const auto& c : contours) {
    count += static_cast<int>(c.size());
    ends += u16(count - 1);
    for (const Pt& p : c) {
      flags += u8(p.on ? 1 : 0);
      xs += u16(p.x - px);
      ys += u16(p.y - py);
      px = p.x, py = p.y;
    }
  }
  return u16(static_cast<int64_t>(contours.size())) + u16(0) + u16(0) + u16(0) + u16(0) + ends + u16(0) + flags +
         xs + ys;
}

struct Component {
  int glyph;
  int flags;  // besides MORE_COMPONENTS, which is set for all but the last
  std::string args;       // the argument bytes as the flags say
  std::string transform;  // the scale bytes as the flags say
};

inline std::string compositeGlyph(const std::vector<Component>& parts) {
  std::string g = u16(-1) + u16(0) + u16(0) + u16(0) + u16(0);
  for (size_t i = 0; i < parts.size(); ++i) {
    const int flags = parts[i].flags | (i + 1 < parts.size() ? 0x20 : 0);
    g += u16(flags) + u16(parts[i].glyph) + parts[i].args + parts[i].transform;
  }
  return g;
}

// glyf and short loca of these glyphs.
inline std::pair<std::string, std::string> glyfAndLoca(const std::vector<std::string>& glyphs) {
  std::string glyf, loca = u16(0);
  for (const std::string& g : glyphs) {
    glyf += g;
    if (glyf.size() % 2) glyf += '\0';
    loca += u16(static_cast<int64_t>(glyf.size() / 2));
  }
  return {glyf, loca};
}

struct NameRecord {
  int platform, encoding, language, nameId;
  std::string bytes;
};

inline std::string utf16be(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += u8(0) + std::string(1, c);
  return out;
}

inline std::string nameTable(const std::vector<NameRecord>& records) {
  std::string head = u16(0) + u16(static_cast<int64_t>(records.size())) + u16(6 + 12 * static_cast<int64_t>(records.size()));
  std::string strings;
  for (const NameRecord& r : records) {
    head += u16(r.platform) + u16(r.encoding) + u16(r.language) + u16(r.nameId) +
            u16(static_cast<int64_t>(r.bytes.size())) + u16(static_cast<int64_t>(strings.size()));
    strings += r.bytes;
  }
  return head + strings;
}

// A cmap of (platform, encoding, subtable bytes) records.
inline std::string cmapTable(const std::vector<std::tuple<int, int, std::string>>& subtables) {
  std::string head = u16(0) + u16(static_cast<int64_t>(subtables.size()));
  int64_t offset = 4 + 8 * static_cast<int64_t>(subtables.size());
  std::string body;
  for (const auto& [platform, encoding, bytes] : subtables) {
    head += u16(platform) + u16(encoding) + u32(offset + static_cast<int64_t>(body.size()));
    body += bytes;
  }
  return head + body;
}

// Format 4 from segments (start, end, delta), the final 0xFFFF segment added.
inline std::string cmapFormat4(std::vector<std::tuple<int, int, int>> segs) {
  segs.emplace_back(0xFFFF, 0xFFFF, 1);
  std::string ends, starts, deltas, ranges;
  for (auto [s, e, d] : segs) ends += u16(e), starts += u16(s), deltas += u16(d), ranges += u16(0);
  const int64_t n = static_cast<int64_t>(segs.size());
  std::string body = u16(0) + u16(2 * n) + u16(0) + u16(0) + u16(0) + ends + u16(0) + starts + deltas + ranges;
  return u16(4) + u16(4 + static_cast<int64_t>(body.size())) + body;
}

// Format 12 (or 13) from groups (start, end, glyph).
inline std::string cmapFormat12(const std::vector<std::tuple<int64_t, int64_t, int64_t>>& groups, int format = 12) {
  std::string g;
  for (auto [s, e, gl] : groups) g += u32(s) + u32(e) + u32(gl);
  return u16(format) + u16(0) + u32(16 + static_cast<int64_t>(g.size())) + u32(0) +
         u32(static_cast<int64_t>(groups.size())) + g;
}

// A working minimal font: glyph 0 empty, glyph 1 a square, and whatever extra tables are given.
inline Tables minimalTables(int numGlyphs = 2) {
  auto [glyf, loca] = glyfAndLoca({"", simpleGlyph({{{0, 0, true}, {100, 0, true}, {100, 100, true}, {0, 100, true}}})});
  return {{"head", headTable()},
          {"hhea", hheaTable(800, -200, 90, 2)},
          {"hmtx", hmtxTable({{500, 0}, {600, 10}})},
          {"maxp", maxpTable(numGlyphs)},
          {"glyf", glyf},
          {"loca", loca}};
}

inline void setTable(Tables& t, const std::string& tag, const std::string& bytes) {
  for (auto& [k, v] : t)
    if (k == tag) {
      v = bytes;
      return;
    }
  t.emplace_back(tag, bytes);
}

inline void dropTable(Tables& t, const std::string& tag) {
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].first == tag) {
      t.erase(t.begin() + static_cast<long>(i));
      return;
    }
}

}  // namespace mirsel::fonttest
