// Feeds bytes as a saved job's archive through the reading step of the file worker, and the same
// bytes as JSON through the resume program's builder. Only refusals of bad input may come out; a
// stock that is kept must hold its heights and four colour bytes per cell, and a resume program
// must keep the lines after its lead-in.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/resume.h"
#include "machinejobs/savedjob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    mirsel::FileResult result;
    mirsel::readSavedJobArchive(bytes, result);
    const mirsel::StockSnapshot& s = result.stock;
    if (s.cols != 0) {
      const int64_t cells = int64_t{s.cols} * s.rows;
      if (s.rows < 1 || int64_t(s.heights.size()) != cells || int64_t(s.colours.size()) < cells * 4)
        __builtin_trap();
    }
  } catch (const mirsel::ValueError&) {
  } catch (const mirsel::OverflowError&) {
  }
  try {
    const mirsel::Json job = mirsel::parseJson(bytes, 100000);
    for (double safeZ : {10.0, -1e300}) {
      const mirsel::ResumeProgram p = mirsel::buildResumeProgram(job, safeZ);
      if (p.leadInCount < 7 || size_t(p.leadInCount) > p.lines.size()) __builtin_trap();
    }
    (void)mirsel::jobResumedAtToolpath(job, 2);
  } catch (const mirsel::ValueError&) {
  } catch (const mirsel::OverflowError&) {
  }
  return 0;
}
