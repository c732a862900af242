// TIFF decoding: classic TIFF and BigTIFF, the first image of the file, into RGBA images.
#pragma once

#include <string_view>

#include "base/progress.h"
#include "codecs/image.h"

namespace mirsel {

// True for the byte-order marks of classic TIFF (42) and BigTIFF (43).
bool isTiff(std::string_view bytes);

// Decodes the first image of a TIFF file into a 4-channel RGBA image, turned upright by its
// Orientation tag. Reports progress as (done, 1000), ending with 1000. Failures raise ValueError
// with a message beginning "TIFF: " (JPEG strips and Deflate data keep their decoders' messages);
// an exception from the callback passes through unchanged.
Image decodeTiff(std::string_view bytes, const ProgressFn& progress = {});

}  // namespace mirsel
