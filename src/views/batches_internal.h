// The byte-count check of the batch uploads, apart so that its limits can be tested without
// gigabytes of vertices.
#pragma once
#include <cstdint>

namespace mirsel {

// count x size as the GPU layer's 32-bit byte count; OverflowError naming what when it does not fit.
int32_t gpuByteCount(int64_t count, int64_t size, const char* what);

}  // namespace mirsel
