// Windows bitmaps, whole files and bare DIBs: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel,
// core and info headers of every size, bit-field masks and colour tables, either row order.
#pragma once

#include <string_view>

#include "base/progress.h"
#include "codecs/image.h"

namespace mirsel {

// At least 18 bytes beginning "BM".
bool isBmp(std::string_view bytes);

// Decodes a bitmap file when isBmp holds, else the bytes as a bare DIB.
Image decodeBmp(std::string_view bytes, const ProgressFn& progress = {});

// Decodes a DIB, after the 14-byte file header when hasFileHeader, into a 4-channel image. Reports
// progress(rows done, total rows). Raises ValueError with the user's message for a bad bitmap.
Image decodeDib(std::string_view bytes, bool hasFileHeader, const ProgressFn& progress = {});

}  // namespace mirsel
