// The large project of the saving and opening benchmarks: 50 toolpaths of 200,000 moves each
// (rapids, plunges, arcs and feeds along a random walk), about 190 MB as a project file.
#pragma once

#include <cstdint>
#include <string>

#include "document/document.h"
#include "tools/tool.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

inline constexpr int kToolpaths = 50;
inline constexpr int kMoves = 200000;

// Fills doc with the toolpaths.
inline void addBigProjectToolpaths(DocumentData& doc, int toolpaths = kToolpaths, int moves = kMoves) {
  uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int t = 0; t < toolpaths; ++t) {
    Toolpath tp =
        newToolpath("Pocket " + std::to_string(t + 1), "Pocket", newTool("End Mill 6", ToolKind::endMill, 6));
    tp->id = t + 1;
    tp->moves.reserve(size_t(moves));
    double x = 0, y = 0;
    for (int i = 0; i < moves; ++i) {
      x += next() - 0.5;
      y += next() - 0.5;
      int k = i % 50;
      if (k == 0)
        rapidMove(*tp, x, y, 5);
      else if (k == 1)
        plungeMove(*tp, x, y, -3, 300);
      else if (k % 7 == 0)
        arcMove(*tp, x, y, -3, x + next(), y - next(), k % 2 == 0, 0);
      else
        feedMove(*tp, x, y, -3, k % 10 == 0 ? 1200 : 0);
    }
    tp->time = 1234.5;
    doc.toolpaths.push_back(tp);
  }
}

inline Document bigProject() {
  Document doc = makeDocument();
  addBigProjectToolpaths(*doc);
  return doc;
}

}  // namespace mirsel
