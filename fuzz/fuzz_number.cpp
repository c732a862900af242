// Evaluates arbitrary bytes as the text of a number field, in both units and with a named value,
// then writes the result back as text, as a field does after every edit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool inch = data[0] & 1;
  const int32_t decimals = data[0] >> 2;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const mirsel::NumberResult r = mirsel::evalNumber(text, inch, 12.5, {{"Width", 40}, {"depth", -3}});
  if (!r.ok && r.value != 0) __builtin_trap();
  if (r.ok && !(r.value >= -1e12 && r.value <= 1e12)) __builtin_trap();
  mirsel::formatNumber(r.value, decimals);
  return 0;
}
