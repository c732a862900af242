// The WebP decoder's pieces: the chunk list, the frame, alpha, lossy and lossless decoders, shared
// by the decoder's own files and reached by its tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/progress.h"
#include "codecs/image.h"
#include "codecs/webp.h"

namespace mirsel {

// One chunk of the RIFF list, recorded in place: the payload starts at offset and holds size bytes
// (any size of 2^30 or more is held as 2^30); the pad byte of an odd size is not counted.
struct WebpChunk {
  std::string fourcc;
  int32_t offset = 0;
  int32_t size = 0;
};

// The chunks between two file positions; a last fragment shorter than a chunk header is ignored.
std::vector<WebpChunk> parseWebpChunks(std::string_view bytes, int64_t start, int64_t end);

// Decodes the picture that a list of chunks describes (ALPH, "VP8 ", "VP8L"). When width > 0 the
// picture must be exactly width x height. Progress runs from first to last.
Image decodeWebpFrame(std::string_view bytes, const std::vector<WebpChunk>& chunks,
                      const ProgressFn& progress, int32_t first, int32_t last, int32_t width, int32_t height);

// The width x height alpha values of an ALPH payload, row by row, filters undone.
std::vector<uint8_t> decodeAlphaChunk(std::string_view payload, int32_t width, int32_t height);

// A "VP8 " payload (one key frame) as RGBA with A = 255.
Image decodeVp8(std::string_view payload, const ProgressFn& progress, int32_t first, int32_t last,
                int32_t width, int32_t height);

// A "VP8L" payload as RGBA with the picture's own alpha.
Image decodeVp8l(std::string_view payload, const ProgressFn& progress, int32_t first, int32_t last,
                 int32_t width, int32_t height);

// A lossless image stream without the chunk header, for a size given from outside: width x height
// ARGB pixels (alpha in the top byte), transforms undone.
std::vector<uint32_t> decodeVp8lStream(std::string_view bytes, int32_t width, int32_t height,
                                       const ProgressFn& progress, int32_t first, int32_t last);

}  // namespace mirsel
