// PNG: reading every colour type, bit depth and interlace into 8-bit RGBA, and writing images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/progress.h"
#include "codecs/image.h"

namespace mirsel {

// Decodes a PNG file into a 4-channel image. Damaged files raise ValueError; missing IEND, bad
// CRCs, a cut last chunk and trailing bytes are tolerated. progress(done, 1000) runs from 0 to 800
// while decompressing and on to 1000 while rows are converted.
Image decodePng(std::string_view data, const ProgressFn& progress = nullptr);

// decodePng of a file's bytes; a file that cannot be read raises std::system_error.
Image loadPng(const std::string& path);

// Undoes one row's filter in place; previous is the unfiltered row above (zeros for the first).
// unit is the distance in bytes to the corresponding byte of the pixel on the left.
void unfilterRow(int filterType, uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t unit);

// An 8-bit PNG of the image (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA channels): Sub-filtered rows at
// deflate level 1 when compress is set, unfiltered rows in stored blocks otherwise.
std::string encodePng(const Image& image, bool compress);

// Appends a chunk: length, type (4 characters), data and the CRC-32 of type and data.
void writePngChunk(std::string& output, std::string_view type, std::string_view data);

// Writes encodePng(image, false) to path; failures raise std::system_error.
void writePng(const Image& image, const std::string& path);

// Reverses the order of the rows in place.
void flipVertical(Image& image);

}  // namespace mirsel
