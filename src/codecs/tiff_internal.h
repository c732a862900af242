// Pieces of the TIFF decoder shared by its source files: reading numbers and tags, the layout that
// the tags describe, and the strip and tile decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/progress.h"
#include "codecs/image.h"

namespace mirsel::tiff {

// Unsigned numbers in the file's byte order; "truncated file" when they do not lie inside it.
// readTiff32 gives 2^30 for every value from 2^30 on; readTiff64 refuses values from 2^31 on.
int32_t readTiff16(std::string_view bytes, bool littleEndian, int64_t position);
int32_t readTiff32(std::string_view bytes, bool littleEndian, int64_t position);
int32_t readTiff64(std::string_view bytes, bool littleEndian, int64_t position);

// Bytes per value of a field type; 0 for unknown types.
int32_t tiffTypeSize(int32_t type);

struct TiffEntry {
  int32_t tag = 0;
  int32_t type = 0;
  int32_t count = 0;
  int32_t valuePos = 0;  // file offset of the value
};

// The integer values of one entry.
std::vector<int32_t> readTagValues(std::string_view bytes, bool littleEndian, const TiffEntry& entry);

// The values of the first entry with the tag (empty when there is none), and its first value.
std::vector<int32_t> tagValues(std::string_view bytes, bool littleEndian,
                               const std::vector<TiffEntry>& entries, int32_t tag);
int32_t tagInt(std::string_view bytes, bool littleEndian, const std::vector<TiffEntry>& entries, int32_t tag,
               int32_t fallback);

// What the first IFD says about the image and how its strips or tiles lie.
struct TiffLayout {
  bool littleEndian = true;
  std::vector<TiffEntry> entries;
  int32_t width = 0, height = 0;
  int32_t samplesPerPixel = 1;
  int32_t bits = 1;
  int32_t compression = 1;
  int32_t photometric = 1;
  bool planar = false;
  int32_t predictor = 1;
  int32_t fillOrder = 1;
  int32_t orientation = 1;
  int32_t colourSamples = 1;  // samples the photometric interpretation needs
  enum Alpha { kNoAlpha, kStraightAlpha, kPremultipliedAlpha } alpha = kNoAlpha;
  bool tiled = false;
  int32_t tw = 0, th = 0;  // chunk size
  int32_t across = 0, down = 0, planes = 1;
  int32_t chunkSamples = 1;  // samples per chunk pixel
  int64_t rowBytes = 0;
  std::vector<int32_t> offsets, byteCounts;
  std::string_view jpegTables;  // without its end-of-image marker; empty when unused
};

// Reads the header and first IFD and checks everything the decoder relies on.
TiffLayout readTiffLayout(std::string_view bytes);

// Decodes every chunk, converts the samples to RGBA and applies the orientation.
Image decodeTiffChunks(std::string_view bytes, const TiffLayout& layout, const ProgressFn& progress);

// Chunk decompressors into a buffer of fixed length; bytes they do not produce are left alone.
void unpackBits(const uint8_t* src, size_t n, uint8_t* dst, size_t m);
void lzwDecodeTiff(const uint8_t* src, size_t n, uint8_t* dst, size_t m);
void lzwDecodeOld(const uint8_t* src, size_t n, uint8_t* dst, size_t m);

// Horizontal differencing undone in place, for 8-, 16- and 32-bit samples.
void undoPredictor(uint8_t* buffer, int64_t rowBytes, int32_t rows, int32_t width, int32_t samplesPerPixel,
                   int32_t bits, bool littleEndian);

// Reduces `count` pixels of `samples` samples each to 8-bit samples at dst (pixel i at
// dst + i * dstStride), keeping the first `keep` samples of each pixel. msbIndex is the byte of a
// 16- or 32-bit sample that holds its most significant bits.
void unpackSamples(const uint8_t* row, int32_t count, int32_t samples, int32_t keep, int32_t bits,
                   int32_t msbIndex, uint8_t* dst, int32_t dstStride);

}  // namespace mirsel::tiff
