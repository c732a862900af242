// The working parts of the part pictures: the job being made, the clock that times its steps (a
// test sets its own), the adaptation of the step size and the cropping of a finished picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "codecs/image.h"
#include "document/document.h"
#include "simulation/stocksim.h"

namespace mirsel {

// The picture being made: its key, the stock simulation with its moves, the sheet's job and how
// many moves one step simulates.
struct PictureJob {
  std::string key;
  StockSimRef sim;
  Job job;
  int32_t stepMoves = 4000;
};

struct PictureSeams {
  // Nanoseconds of a clock that never goes back.
  std::function<int64_t()> monotonicNanos;
};
PictureSeams& pictureSeams();
void resetPictureSeams();

// The pixel size of the off-screen picture.
inline constexpr int32_t kPictureWidth = 1800;
inline constexpr int32_t kPictureHeight = 1200;

// The moves of the next step after n moves took durationMs: about half the budget, at least 64
// and at most twice max(n, 64).
int32_t nextStepMoves(int32_t n, double budgetMs, double durationMs);
// The part of a 4-channel image that is not near-white, with 30 pixels of margin where the image
// has them; a copy of the whole image when every pixel is near-white.
Image cropToContent(const Image& image);

}  // namespace mirsel
