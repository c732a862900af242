// Caret stops of text objects: for every character boundary, where it lies in the design and
// which way the text runs there, laid out by exactly the rules of the text outlines.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "fonts/ttf.h"

namespace mirsel {

struct CaretStop {
  int32_t line = 0;
  int32_t byteIndex = 0;
  Vec2 position;
  Vec2 direction;
  Vec2 up;
};

struct TextCarets {
  std::vector<std::vector<CaretStop>> lines;
  double ascent = 0;
  double descent = 0;
};

// The working record of one caret layout.
struct TextLayout {
  FontPtr font;
  double scale = 0;
  TextProps props;
  Polyline curve;
  double curveLength = 0;
};

TextCarets textCarets(const TextProps& props, const FontPtr& font);
TextCarets objectTextCarets(const DocObjectData& object);
double textLineWidth(std::string_view line, const TextLayout& layout);
CaretStop curveCaretStop(int32_t byteIndex, double distance, const TextLayout& layout);

struct CaretFound {
  bool found = false;
  CaretStop stop;
};
CaretFound caretStopAt(const std::vector<std::vector<CaretStop>>& lines, int32_t row, int32_t byteIndex);

struct NearestCaret {
  bool found = false;
  int32_t line = 0;
  int32_t byteIndex = 0;
  double distance = std::numeric_limits<double>::infinity();
};
NearestCaret nearestCaretStop(const std::vector<std::vector<CaretStop>>& lines, double ascent, double descent,
                              Vec2 point);

}  // namespace mirsel
