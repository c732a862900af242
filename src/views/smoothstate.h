// What the Smooth Vectors form keeps between frames: its options, the preview of the selection and
// the request the smoothing worker is working on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "vectors/fit.h"

namespace mirsel {

struct SmoothState {
  FitSettings settings = defaultFitSettings();
  bool replaceOriginals = false;  // change the selected vectors in place instead of adding copies
  std::vector<Path> results;      // one fitted path per target, in target order
  // The copies the preview was fitted from, so that Apply can tell whether it still fits the
  // vectors as they are.
  std::vector<Path> fittedFrom;
  std::string doneKey;     // the request key that results belong to ("" none)
  int32_t nodesBefore = 0, nodesAfter = 0;
  double maxDeviation = 0;  // mm
  int32_t textsSkipped = 0;
  std::string pendingKey;  // the key of the request the worker has ("" none)
  std::vector<Path> pendingFrom;  // copies of the paths sent with that request
  int32_t generation = 0;  // the newest request's number
};

}  // namespace mirsel
