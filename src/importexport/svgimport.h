// SVG files read into design geometry: every visible shape as Paths in millimetres with y up, each
// with the name of its nearest named group, its fill and stroke, and one colour; the drawing's size
// comes with them. Text, images, symbols and references are not imported. Pure functions of the
// text: they never raise on what a file holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct SvgItem {
  Path path;  // millimetres, y up
  std::string name;  // label or id of the nearest named group; empty when there is none
  bool filled = false;
  bool stroked = false;
  int32_t color = 0;  // 0xRRGGBB
};

struct SvgImport {
  std::vector<SvgItem> items;  // document order
  double widthMm = 0;
  double heightMm = 0;
  int32_t nonFinite = 0;   // contours left out because a coordinate overflowed to infinity
  int32_t skippedUse = 0;  // <use> elements outside definitions, which are not imported
};

// A text that is not XML, or holds no root element, gives the empty result.
SvgImport importSvg(std::string_view contents);
// The import with what one read of the text found of the text itself, for a caller that judges
// whether it is an SVG drawing at all.
struct SvgRead {
  SvgImport drawing;
  bool svgRoot = false;    // the root element is <svg> (any prefix)
  std::string firstFault;  // the XML reader's first fault; empty when it found none
};
SvgRead readSvgText(std::string_view contents);
// Reads the whole file (its read errors reach the caller) and imports it.
SvgImport importSvgFile(const std::string& path);

// What the import left out, in words for the user ("3 <use> references to other elements were not
// imported"); empty when nothing was.
std::string svgImportNote(const SvgImport& im);

}  // namespace mirsel
