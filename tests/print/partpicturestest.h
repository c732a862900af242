// What the part picture and part page tests share: a 300 x 200 x 18 mm job with a pocket and a
// profile cut with a 6 mm end mill, a clock the tests move themselves, and stepping the pictures
// frame by frame until none is pending.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/sheets.h"
#include "print/partpictures.h"
#include "print/partpictures_internal.h"
#include "print/printstate.h"
#include "printtest.h"
#include "tools/tool.h"

namespace mirsel::picturetest {

inline Tool endMill6() {
  Tool tool = newTool("6 mm end mill", ToolKind::endMill, 6);
  tool->toolNumber = 1;
  tool->fluteLength = 25;
  tool->passDepth = 6;
  tool->feedRate = 1800;
  tool->plungeRate = 600;
  return tool;
}

inline Toolpath cutOf(int32_t id, const std::string& name, std::vector<Move> moves, int32_t sheet, int32_t side) {
  Toolpath tp = newToolpath(name, name == "Pocket" ? "Pocket" : "Profile", endMill6());
  tp->id = id;
  tp->sheet = sheet;
  tp->side = side;
  tp->moves = std::move(moves);
  estimateToolpathTime(*tp, 5000);
  return tp;
}

// A 100 x 100 mm pocket 8 mm deep, its lower-left corner at (40, 50): the cutter's centre runs in
// rows 4 mm apart from 3 mm inside the edges.
inline std::vector<Move> pocketMoves() {
  std::vector<Move> m = {rapidTo(43, 53, 5), newMove(MoveKind::feed, 43, 53, -8, 600)};
  bool right = true;
  for (double y = 53; y <= 147.001; y += 4) {
    m.push_back(newMove(MoveKind::feed, right ? 43 : 137, y, -8, 1800));
    m.push_back(newMove(MoveKind::feed, right ? 137 : 43, y, -8, 1800));
    right = !right;
  }
  m.push_back(rapidTo(m.back().x, m.back().y, 5));
  return m;
}

// A through cut round the rectangle (180, 40) to (270, 160), in three passes.
inline std::vector<Move> profileMoves() {
  std::vector<Move> m = {rapidTo(177, 37, 5)};
  for (double z : {-6.0, -12.0, -18.5}) {
    m.push_back(newMove(MoveKind::feed, 177, 37, z, 600));
    m.push_back(newMove(MoveKind::feed, 273, 37, z, 1800));
    m.push_back(newMove(MoveKind::feed, 273, 163, z, 1800));
    m.push_back(newMove(MoveKind::feed, 177, 163, z, 1800));
    m.push_back(newMove(MoveKind::feed, 177, 37, z, 1800));
  }
  m.push_back(rapidTo(177, 37, 5));
  return m;
}

// count short feed moves zigzagging over the stock 1 mm deep, for jobs that need many steps.
inline std::vector<Move> manyMoves(int32_t count) {
  std::vector<Move> m = {rapidTo(10, 10, 5), newMove(MoveKind::feed, 10, 10, -1, 600)};
  for (int32_t i = 0; i < count; ++i) {
    const int32_t row = i / 500, col = i % 500;
    const double x = 10 + ((row % 2) ? 500 - col : col) * 0.5;
    m.push_back(newMove(MoveKind::feed, x, 10 + (row % 360) * 0.5, -1, 1800));
  }
  return m;
}

inline AppContextRef machinedProject() {
  AppContextRef app = printtest::emptyApp();
  DocumentData& doc = *app->document;
  setStockSetup(doc, 300, 200, 18, Origin::bottomLeft, ZZero::materialSurface);
  doc.toolpaths = {cutOf(11, "Pocket", pocketMoves(), 0, 0), cutOf(12, "Profile", profileMoves(), 0, 0)};
  return app;
}

// Steps the pictures as the quote upkeep does, one call a frame; the number of frames it took.
inline int32_t stepUntilMade(AppContext& app, double budgetMs, int32_t maxFrames) {
  int32_t frames = 0;
  while (pendingPictureCount(app) > 0 && frames < maxFrames) {
    stepPictures(app, budgetMs);
    ++frames;
  }
  return frames;
}

// A monotonic clock that moves on by step milliseconds at every reading, while the object lives.
struct SteppingClock {
  int64_t now = 0;
  int64_t stepNanos;
  explicit SteppingClock(double stepMs) : stepNanos(int64_t(stepMs * 1e6)) {
    pictureSeams().monotonicNanos = [this] { return now += stepNanos; };
  }
  ~SteppingClock() { resetPictureSeams(); }
  SteppingClock(const SteppingClock&) = delete;
  SteppingClock& operator=(const SteppingClock&) = delete;
};

}  // namespace mirsel::picturetest
