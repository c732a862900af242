// Hit testing on a laid-out rich text: the position under a point, where a position's caret is drawn,
// and the position one line above or below. Works only on the caret lines of the layout; it never
// lays text out again and never measures.
#pragma once

#include <cstdint>

#include "help/richeditor.h"
#include "help/richlayout.h"

namespace mirsel {

struct CaretRect {
  bool found = false;
  int32_t band = -1;
  double x = 0.0;
  double top = 0.0;
  double bottom = 0.0;
};

struct CaretMove {
  bool moved = false;
  RichPos pos;
};

RichPos positionAtPoint(const LaidOut& laid, double x, double y);

CaretRect caretRect(const LaidOut& laid, const RichPos& pos);

// `x` is the horizontal position to keep (the editor's remembered one, or the caret's own).
CaretMove caretVertical(const LaidOut& laid, const RichPos& pos, double x, bool down);

}  // namespace mirsel
