// The main thread's record of one operation of a calculation batch: what was asked, and what the
// finished toolpaths are stored with.
#pragma once

#include <cstdint>
#include <vector>

#include "actions/operation.h"

namespace mirsel {

struct CalcBatchEntry {
  OpKindCode kind{};
  Operation operation = initOperation();
  int32_t toolpathId = 0;  // the document toolpath recalculated; 0 for a new operation
  int32_t stockStamp = 0;  // stamp of the earlier toolpaths the calculation used
  std::vector<int32_t> sourceIds;
  int32_t sheet = 0;  // the active sheet and side when the batch was prepared
  int32_t side = 0;
  int32_t inputStamp = 0;  // stamp of the operation's inputs; 0 for none
  bool cancelled = false;  // cancelled by the user, or its inputs changed
};

}  // namespace mirsel
