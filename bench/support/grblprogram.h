// A program of about 1,000,000 lines from the built-in Grbl post: two tools, each a zigzag of
// 500,000 moves over a rippled surface, with a tool change between them. Made once per process.
#pragma once
#include <cmath>
#include <string>

#include "post/gcodewriter.h"

namespace mirsel {

inline Toolpath benchZigzagToolpath(int number, double step, int moves) {
  Tool t = newTool(number == 1 ? "6mm flat" : "3mm ball", number == 1 ? ToolKind::endMill : ToolKind::ballNose, 6.0 / number);
  t->toolNumber = number;
  Toolpath tp = newToolpath("Tool " + std::to_string(number), "3D Finish", t);
  tp->moves.reserve(size_t(moves));
  rapidMove(*tp, 0, 0, 5);
  double x = 0, y = 0, dir = 1;
  for (int i = 1; i < moves; ++i) {
    x += dir * step;
    if (x > 400 || x < 0) {
      dir = -dir;
      x += 2 * dir * step;
      y += 0.3;
    }
    feedMove(*tp, x, y, -1.5 - std::sin(x * 0.04) * std::cos(y * 0.06), 1500);
  }
  return tp;
}

inline const std::string& grblMillionLineProgram() {
  static const std::string text = [] {
    PostDef post = loadPostFile(MIRSEL_SOURCE_DIR "/assets/posts/Grbl_mm.pp", {});
    return gcodeText(post, {benchZigzagToolpath(1, 0.21, 500000), benchZigzagToolpath(2, 0.17, 500000)}, GcodeJob{},
                     "bench.gcode", GcodeOptions{});
  }();
  return text;
}

}  // namespace mirsel
