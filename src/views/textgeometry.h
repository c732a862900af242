// What the Text tool shows and finds in the views: the properties and layout of the text being
// placed or edited, its caret and selection shapes in job millimetres, the handle that moves a text
// along its curve, and the text object under the pointer.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/carets.h"
#include "document/document.h"
#include "geometry/types.h"
#include "state/texttool.h"

namespace mirsel {

struct AppContext;
struct ViewProjector;

struct TextEditGeometry {
  std::vector<std::pair<Vec2, Vec2>> caretLines;        // from the ascent down to the descent
  std::vector<std::array<Vec2, 4>> selectionQuads;      // top left, top right, bottom right, bottom left
};

// Where a text sits on its curve, in screen pixels: b on the curve, a the grip 11 px below the text,
// dir the curve's direction there as a unit vector.
struct TextCurveHandle {
  bool ok = false;
  Vec2 a, b, dir;
};

// The text object under the pointer, how far the nearest caret stop is, and that stop's place in
// the text (line, byte column).
struct TextHit {
  DocObject object;
  double distance = 0;
  int32_t line = 0;
  int32_t column = 0;
};

// The alignment of the tool's settings as the text objects take it.
TextAlign textToolAlign(int32_t align);
// The settings as the properties of a text in the family given, anchored at (x, y), unturned.
TextProps textPropsFromSettings(const TextToolSettings& settings, const std::string& family, double x, double y);
// The tool's settings as the properties of a text anchored at (x, y); a family that is not
// installed is replaced by the default one.
TextProps textToolProps(AppContext& app, double x, double y);
// The layout of the text being edited, else of the text box being placed; empty for neither.
TextCarets textToolLayout(AppContext& app);
// The caret and selection of the edit in progress; empty unless the Text tool and its panel are open.
TextEditGeometry textEditGeometry(AppContext& app);
TextCurveHandle textCurveHandle(AppContext& app, const ViewProjector& proj);
// The text being edited first, then the other texts from the top down; tolerance in millimetres.
TextHit textAt(AppContext& app, double x, double y, double tolerance);

}  // namespace mirsel
