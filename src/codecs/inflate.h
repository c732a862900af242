// Inflate: the one decompressor of the program, for raw deflate streams and zlib-wrapped ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/progress.h"

namespace mirsel {

// The output cap for callers that know no size of their own. Decompression of outside data always
// has a cap, so that a small crafted stream cannot exhaust memory.
inline constexpr int64_t kInflateMaxOutput = int64_t{1} << 30;

// Decompresses a deflate stream. With zlib set, the two header bytes are skipped unchecked and the
// Adler-32 trailer is not read; anything after the final block is ignored. sizeHint is the expected
// output size (0 when unknown); maxSize the largest output accepted: a stream that inflates to more
// raises ValueError. Damaged streams raise ValueError with the messages of the decoder's table.
// Memory stays near the output's size: with no hint the output grows without being copied.
// progress(done, total) is called before every block with the input bytes consumed.
std::string inflate(std::string_view data, bool zlib, const ProgressFn& progress, int64_t sizeHint,
                    int64_t maxSize);

// inflate of a stream whose writer may have flushed it (zlibStreamInPieces): the stretches between
// flush points are inflated side by side on the processor's cores and joined; a stretch that turns
// out to need the bytes before it, and a stream with no flush points, are read in order. The output
// is inflate's; so is the cap, and a damaged stream raises ValueError as there.
// Stretches shorter than minStretch bytes of the stream are not worth a thread of their own.
std::string inflateFlushed(std::string_view data, bool zlib, int64_t maxSize,
                           size_t minStretch = size_t{256} << 10);

// Bytes past the end of its buffer that inflateInto may overwrite: copies move whole words.
inline constexpr size_t kInflateSlack = 16;

// inflate of the concatenation of pieces, written straight into out, which has room for size bytes
// and kInflateSlack more; a stream that inflates to more than size bytes raises the ValueError of
// inflate's maxSize. Returns the number of bytes written; out is left as it was past them, except
// for a few bytes of scribble just past the last one written.
size_t inflateInto(const std::vector<std::string_view>& pieces, bool zlib, const ProgressFn& progress,
                   uint8_t* out, size_t size);

// Receives decoded bytes as they come, in order, a few hundred kilobytes at a time.
using InflateSink = std::function<void(const uint8_t* data, size_t size)>;

// inflate of the concatenation of pieces, handed to sink piece by piece instead of being held
// whole: memory stays at a small window whatever the output's size. Output past maxSize raises
// inflate's ValueError. Returns the number of bytes handed on.
size_t inflateToSink(const std::vector<std::string_view>& pieces, bool zlib, const ProgressFn& progress,
                     int64_t maxSize, const InflateSink& sink);

}  // namespace mirsel
