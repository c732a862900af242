// Font faces: TrueType and OpenType files (glyf or CFF/CFF2 outlines), collections and WOFF 1,
// read in place from the file's bytes. Every byte comes from outside: reads are bounds-checked, a
// read past the end raises IndexError, and other failures are ValueErrors written for the user.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mirsel {

struct CffFont;

// A table's place in the font bytes, absolute.
struct TableRange {
  int32_t offset = 0;
  int32_t length = 0;
};

// One point of a glyph outline in font units, y up. For glyf outlines an off-curve point is a
// quadratic control point; for CFF outlines cubic is set on the two control points of a segment.
struct GlyphPoint {
  double x = 0;
  double y = 0;
  bool onCurve = false;
  bool cubic = false;
};

using GlyphContour = std::vector<GlyphPoint>;

struct GlyphShape {
  std::vector<GlyphContour> contours;
  double advance = 0;
  double leftSideBearing = 0;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The four bytes of a table tag as one number, first byte highest.
constexpr uint32_t tagOf(const char (&t)[5]) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) |
         (uint32_t(uint8_t(t[2])) << 8) | uint32_t(uint8_t(t[3]));
}

// A face's character map: code point to glyph, from the subtable chosen (and bounds-checked) when
// the face is opened. The map itself is filled on first use, once, whichever thread asks first, so
// that opening a face costs no more than its table directory and headers.
class CharacterMap {
 public:
  using Map = std::unordered_map<int32_t, int32_t>;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;
  using value_type = Map::value_type;

  const Map& map() const {
    fillOnce();
    return map_;
  }
  Map& map() {
    fillOnce();
    return map_;
  }
  size_t size() const { return map().size(); }
  bool empty() const { return map().empty(); }
  size_t count(int32_t code) const { return map().count(code); }
  const_iterator find(int32_t code) const { return map().find(code); }
  const_iterator begin() const { return map().begin(); }
  const_iterator end() const { return map().end(); }
  size_t erase(int32_t code) { return map().erase(code); }
  int32_t& operator[](int32_t code) { return map()[code]; }
  bool operator==(const CharacterMap& other) const { return map() == other.map(); }

  // Where the chosen subtable lies; set while the face is opened.
  std::shared_ptr<const std::string> bytes;
  int64_t subtable = -1;  // -1: the face has no usable character map
  bool symbolLowRange = false;  // a (3,0) symbol subtable also answers U+0020..U+00FF

 private:
  // The flag spares every lookup after the first the cost of call_once.
  void fillOnce() const {
    if (filled_.load(std::memory_order_acquire)) return;
    std::call_once(once_, [this] {
      fill();
      filled_.store(true, std::memory_order_release);
    });
  }
  void fill() const;
  mutable std::once_flag once_;
  mutable std::atomic<bool> filled_{false};
  mutable Map map_;
};

// One face of a font file. Complete when parseTrueType returns, as far as anyone can tell: the
// character map and the kern pairs are read on first use, under a once-flag each. The outline and kerning
// caches grow afterwards, so one thread uses a Font at a time.
struct Font {
  std::shared_ptr<const std::string> bytes;  // sfnt bytes (a whole collection for a collection)
  std::map<uint32_t, TableRange> tables;     // the chosen face's table directory
  double unitsPerEm = 1000;
  double ascent = 0;
  double descent = 0;
  double lineGap = 0;
  int32_t glyphCount = 0;
  int32_t locaFormat = 0;
  int32_t numberOfHMetrics = 0;
  CharacterMap cmap;
  std::once_flag kerningOnce;  // kernPairs are read at the first kerning call
  std::unordered_map<int64_t, double> kernPairs;
  std::unordered_map<int32_t, GlyphShape> glyphCache;
  std::string family, style, fullName;
  bool bold = false;
  bool italic = false;
  bool hasGlyf = false;
  std::shared_ptr<const CffFont> cff;  // set only when hasGlyf is false
  std::vector<int32_t> gposSubtables;
  std::vector<int32_t> gposLookupEnds;
  std::unordered_map<int64_t, double> kerningCache;
};

using FontPtr = std::shared_ptr<Font>;

// ---- faces and files ----

// The Font of one face of sfnt, collection or WOFF bytes: copied, or shared without a copy.
FontPtr parseTrueType(std::string_view data, int faceIndex);
FontPtr parseTrueType(std::shared_ptr<const std::string> data, int faceIndex);
// Opens a font reference: a path, or a path, '#' and a face number.
FontPtr loadFontFile(const std::string& ref);
std::pair<std::string, int> splitFaceIndex(const std::string& ref);
std::string fontRef(const std::string& path, int face);
bool fontFileExists(const std::string& ref);
int faceCount(std::string_view bytes);
std::string woffToSfnt(std::string_view woff);
std::string sfntTag(const Font& font, int64_t offset);

// ---- outlines and horizontal metrics ----

// The glyph's outline from the font's cache, read on first use. The reference holds until the
// glyph's entry leaves the cache (the cache is cleared).
const GlyphShape& glyphShape(Font& font, int32_t glyph);
std::pair<double, double> glyphHMetrics(const Font& font, int32_t glyph);
double glyphAdvance(const Font& font, int32_t glyph);
std::vector<GlyphContour> glyfOutline(const Font& font, int32_t glyph, int depth);
TableRange glyphLocation(const Font& font, int32_t glyph);
int32_t numGlyphs(const Font& font);
TableRange glyphDataRange(const Font& font, int32_t glyph);
std::vector<int32_t> compositeComponents(const Font& font, int32_t glyph);
GlyphPoint newGlyphPoint(double x, double y, bool onCurve, bool cubic);
std::pair<double, double> glyphCubicPoint(const GlyphPoint& p0, const GlyphPoint& p1, const GlyphPoint& p2,
                                          const GlyphPoint& p3, double t);
std::pair<double, double> glyphCubicDerivative(const GlyphPoint& p0, const GlyphPoint& p1,
                                               const GlyphPoint& p2, const GlyphPoint& p3, double t);

// ---- character map and kerning ----

int32_t glyphIndex(const Font& font, int32_t codePoint);
bool hasCodePoint(const Font& font, int32_t codePoint);
std::vector<int32_t> codePointsOfGlyph(const Font& font, int32_t glyph);
double kerning(Font& font, int32_t left, int32_t right);
// Chooses the character map's subtable and checks its bounds, raising IndexError for one that
// runs past the font data; the map is filled on first use.
void loadCmap(Font& font);
// Checks the bounds of the kern table's horizontal pair lists, as reading them would; true when
// the lists hold a pair.
bool checkKern(const Font& font);
void loadKern(Font& font);
void loadGpos(Font& font);
int32_t coverageIndex(const Font& font, int64_t coverage, int32_t glyph);
int32_t classOf(const Font& font, int64_t classDef, int32_t glyph);
int32_t valueRecordSize(int32_t valueFormat);
int32_t valueXAdvance(const Font& font, int64_t record, int32_t valueFormat);
// (found, value) of the pair in one GPOS pair-adjustment subtable.
std::pair<bool, double> pairAdjustment(const Font& font, int64_t subtable, int32_t left, int32_t right);

inline int64_t kernPairKey(int32_t left, int32_t right) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(left)) << 32) |
                              static_cast<uint32_t>(right));
}

// ---- names, style flags and probing ----

struct FontFaceInfo {
  bool ok = false;
  std::string family;
  std::string style;
  bool bold = false;
  bool italic = false;
};

struct FontNames {
  std::string family, style, fullName;
};

// Returns the bytes at offset..offset+length, fewer at the end of the data.
using FontRangeReader = std::function<std::string(int64_t offset, int64_t length)>;

// A font file opened for probing: the file, or its bytes in memory when it had to be converted.
class FontFileReader {
 public:
  explicit FontFileReader(const std::string& path);
  ~FontFileReader();
  FontFileReader(const FontFileReader&) = delete;
  FontFileReader& operator=(const FontFileReader&) = delete;
  bool isOpen() const { return fd_ >= 0 || inMemory_; }
  int64_t fileSize() const;
  void holdBytes(std::string bytes);
  std::string read(int64_t offset, int64_t length) const;

 private:
  int fd_ = -1;
  bool inMemory_ = false;
  std::string bytes_;
};

void readNames(Font& font);
FontNames parseNameTable(std::string_view table);
std::string utf16beToUtf8(std::string_view bytes);
std::vector<FontFaceInfo> fontFileFaces(const std::string& path, const std::vector<int>& faces);
std::vector<FontFaceInfo> probeFaces(const FontRangeReader& reader, const std::vector<int>& faces);
std::string readFontRange(const FontFileReader& reader, int64_t offset, int64_t length);

std::shared_ptr<const std::string> fontBytes(const Font& font);
std::string fontData(const Font& font);
TableRange tableRange(const Font& font, uint32_t tag);
struct FontBBox {
  int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
FontBBox fontBBox(const Font& font);

}  // namespace mirsel
