// CFF and CFF2 outlines: the table structures (INDEXes, DICTs, Private DICTs, font DICTs, FDSelect,
// the variation store's region counts) and the charstrings that draw each glyph.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"

namespace mirsel {

// Every failure of the CFF reader; the text starts "CFF: ".
class CffError : public ValueError {
 public:
  explicit CffError(const std::string& reason) : ValueError("CFF: " + reason) {}
};

// The elements of one INDEX as absolute byte ranges [start, end).
struct CffIndex {
  std::vector<std::pair<int32_t, int32_t>> items;
  int32_t count() const { return static_cast<int32_t>(items.size()); }
};

struct CffFont {
  std::shared_ptr<const std::string> bytes;  // the Font's bytes, shared; the table lies inside
  int32_t tableStart = 0;
  int32_t tableEnd = 0;
  bool isCFF2 = false;
  CffIndex charStrings;
  CffIndex globalSubrs;
  std::vector<CffIndex> localSubrs;
  std::vector<int32_t> defaultVsindex;
  std::vector<int32_t> fdSelect;
  std::vector<int32_t> regionCounts;
  double outlineScale = 1.0;
};

struct CffPoint {
  double x = 0;
  double y = 0;
  bool control = false;
};

using CffContour = std::vector<CffPoint>;
using CffOutline = std::vector<CffContour>;

std::shared_ptr<CffFont> openCff(std::shared_ptr<const std::string> bytes, int32_t tableOffset,
                                 int32_t tableLength, bool isCFF2, int32_t unitsPerEm);
int32_t cffGlyphCount(const CffFont& font);
// The glyph's contours in font units, y up; a damaged charstring gives an empty outline.
CffOutline cffGlyphOutline(const CffFont& font, int32_t glyph);

}  // namespace mirsel
