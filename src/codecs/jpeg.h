// JPEG decoding: sequential and progressive Huffman-coded frames with 8-bit samples into RGBA images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/progress.h"
#include "codecs/image.h"

namespace mirsel {

// True when the bytes begin with a JPEG start-of-image marker followed by another marker.
bool isJpeg(std::string_view bytes);

// Decodes a whole JPEG stream into a 4-channel RGBA image (alpha 255), turned upright by its Exif
// orientation. Reports progress as (done, 1000), ending with 1000. Failures raise ValueError with a
// message beginning "JPEG: "; an exception from the callback passes through unchanged.
Image decodeJpeg(std::string_view bytes, const ProgressFn& progress = {});

// The orientation (1 to 8) stored in an Exif APP1 payload of `size` bytes at `start`; 1 when the
// payload holds none or is malformed.
int32_t exifOrientation(std::string_view bytes, size_t start, size_t size);

// A new RGBA image turned as Exif orientation 2 to 8 asks (width and height exchanged for 5 to 8);
// any other orientation gives an unchanged copy.
Image applyOrientation(const Image& image, int32_t orientation);

}  // namespace mirsel
