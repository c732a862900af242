// Deflate: the one compressor of the program, writing raw deflate streams and zlib streams. Its
// output is fully determined by the input and the level.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/progress.h"

namespace mirsel {

// The raw deflate stream of data at level 0 (stored blocks only) to 9; other levels are clamped.
// progress(done, total) reports input bytes about every 64 KiB and once more at the end, always on
// the calling thread; an exception from it stops the compression and propagates. From 1 MiB of
// input on, worker threads search for matches ahead of the calling thread; the bytes are the same.
std::string deflateRaw(std::string_view data, int level, const ProgressFn& progress = nullptr);

// deflateRaw on the bytes of a string.
std::string deflateString(std::string_view data, int level, const ProgressFn& progress = nullptr);

// A zlib stream: the two header bytes of the level, the raw stream, and the Adler-32 of the data.
std::string zlibStream(std::string_view data, int level);

// zlibStream made of pieces of pieceBytes of data each, compressed on their own: every piece but the
// last ends on a byte boundary with an empty stored block (00 00 FF FF), and no match reaches back
// past one, so a reader may inflate the pieces side by side. Any inflater reads it as one stream.
std::string zlibStreamInPieces(std::string_view data, int level, size_t pieceBytes);

// zlibStream on the bytes of a string.
std::string zlibCompress(std::string_view data, int level);

// The Adler-32 checksum of zlib streams.
uint32_t adler32(std::string_view data);

}  // namespace mirsel
