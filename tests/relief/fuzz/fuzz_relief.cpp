// Reads the bytes as relief JSON: a whole model, and a single component without sources, as opening
// a project and reading a clip do; a model that loads is then composed. Only the documented errors
// may come out: FileFormatError and the other ValueErrors (JSON text, Base64), and OverflowError for
// integers beyond 32 bits.
//
// Not under fuzz/ because that folder belongs to the fuzzing set-up; build and run it with
//   bash tests/relief/fuzz/build.sh && build/fuzz/fuzz_relief -max_total_time=300 -max_len=4096 -rss_limit_mb=2048
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "base/jsontree.h"
#include "relief/reliefjson.h"

namespace {

// A lower budget than a real read, so that a few bytes naming many large grids stay within the
// fuzzer's memory limit; the refusal path is the same.
constexpr int64_t kFuzzCellBudget = int64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  mirsel::Json j;
  try {
    j = mirsel::parseJson(text);
  } catch (const mirsel::ValueError&) {
    return 0;
  }
  try {
    mirsel::GridBudget budget{kFuzzCellBudget};
    mirsel::ReliefPtr r = mirsel::reliefFromJson(j, budget);
    mirsel::updateRelief(*r);
    (void)mirsel::reliefToJson(*r);
  } catch (const mirsel::ValueError&) {
  } catch (const mirsel::OverflowError&) {
  }
  try {
    mirsel::GridBudget budget{kFuzzCellBudget};
    mirsel::ComponentPtr c = mirsel::componentFromJson(j, {}, budget);
    (void)mirsel::componentToJson(*c, nullptr);
  } catch (const mirsel::ValueError&) {
  } catch (const mirsel::OverflowError&) {
  }
  return 0;
}
