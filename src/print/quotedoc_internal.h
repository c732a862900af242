// The part pictures as the quote upkeep drives them, replaceable so that the upkeep can be tried
// over frames without a GPU.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "print/sheetsides.h"

namespace mirsel {

struct AppContext;

struct QuotePictureCalls {
  std::function<void(AppContext&, const std::vector<SheetSide>&)> want;
  std::function<bool(AppContext&, double budgetMs)> step;
  std::function<int32_t(AppContext&)> pending;
};

// The calls in force; they start as the part pictures' own.
QuotePictureCalls& quotePictureCalls();
void resetQuotePictureCalls();

}  // namespace mirsel
