// Glyph outlines as design paths, and the layout of a text object's text into them: size as the
// height of capital letters, spacing in percent, kerning, alignment, rotation, or one line along a
// curve. The caret layout uses the same rules, so that what the text tool edits lines up with what
// is cut.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "fonts/ttf.h"
#include "geometry/types.h"

namespace mirsel {

// The closed paths of one glyph, every point mapped through the transform.
std::vector<Path> glyphPaths(Font& font, int32_t glyph, const Affine2& transform);

// The height of capital H in font units, or 0.7 em without it.
double capHeight(Font& font);
// Millimetres per font unit for a text of this size (the height of capitals in mm).
double textScale(Font& font, double size);
// The text's lines: carriage returns removed, split at line feeds; an empty text has none.
std::vector<std::string_view> textLines(std::string_view text, std::string& storage);

std::vector<Path> layoutTextPaths(const TextProps& props, Font* font);
std::vector<Path> curvedTextPaths(const TextProps& props, Font& font);
// The width of one line for alignment: kerning and spaced advances.
double lineWidth(std::string_view line, Font& font, double scale, double charSpacing);
double textCurveStart(const TextProps& props, double width);

struct CurvePoint {
  Vec2 point;
  Vec2 dir;
};
// The point and direction at a distance along a flattened curve: wrapped on a closed curve,
// extended straight past the ends of an open one.
CurvePoint curvePointAt(const Polyline& polyline, double length, bool closed, double distance);

}  // namespace mirsel
