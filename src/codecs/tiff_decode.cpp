// TIFF strips and tiles: decompression, the predictor, gathering the samples of every chunk, and the
// conversion of the samples to RGBA.
#include <algorithm>
#include <cstring>
#include <string>

#include "codecs/inflate.h"
#include "base/formaterror.h"
#include "codecs/jpeg.h"
#include "codecs/tiff_internal.h"

namespace mirsel::tiff {

// Alternates control bytes with data until either buffer is exhausted. A control byte of 0 to 127
// copies that many bytes plus one, a negative one repeats the next byte 1 - h times, and -128 is
// skipped. For example, FE AA gives h = -2 and writes AA three times. Both lengths are clamped, so
// a run cut short by the input or too long for dst is shortened rather than refused.
void unpackBits(const uint8_t* src, size_t n, uint8_t* dst, size_t m) {
  size_t i = 0;
  size_t o = 0;
  while (i < n && o < m) {
    const int32_t h = static_cast<int8_t>(src[i]);
    if (h >= 0) {
      const size_t len = std::min({static_cast<size_t>(h) + 1, n - i - 1, m - o});
      std::memcpy(dst + o, src + i + 1, len);
      o += len;
      i += static_cast<size_t>(h) + 2;
    } else if (h == -128) {
      i += 1;
    } else {
      if (i + 1 >= n) break;
      const size_t len = std::min(static_cast<size_t>(1 - h), m - o);
      std::memset(dst + o, src[i + 1], len);
      o += len;
      i += 2;
    }
  }
}

namespace {

// Codes of 9 to 12 bits, most significant bit first (TIFF 6.0) or least significant first (the
// old variant), with the code size growing one entry earlier in the TIFF variant.
template <bool kMsbFirst>
void lzwDecode(const uint8_t* src, size_t n, uint8_t* dst, size_t m) {
  // A table string is a span of the output already written, so adding an entry copies no bytes.
  // This relies on dst holding everything decoded since the last clear code.
  struct Entry {
    uint32_t start;
    uint32_t length;
  };
  std::vector<Entry> table(4096);
  const int32_t early = kMsbFirst ? 1 : 0;
  uint64_t acc = 0;
  int32_t held = 0;
  size_t in = 0;
  size_t out = 0;
  int32_t size = 9;
  int32_t next = 258;
  bool havePrev = false;
  Entry prev{0, 0};

  while (out < m) {
    while (held < size && in < n) {
      if (kMsbFirst) {
        // Used bits are not cleared here; they stay above the held ones, and the mask applied when
        // a code is extracted cuts them off.
        acc = acc << 8 | src[in++];
      } else {
        acc |= static_cast<uint64_t>(src[in++]) << held;
      }
      held += 8;
    }
    if (held < size) break;  // no whole code left
    int32_t code;
    if (kMsbFirst) {
      code = static_cast<int32_t>((acc >> (held - size)) & ((1u << size) - 1));
    } else {
      code = static_cast<int32_t>(acc & ((1u << size) - 1));
      acc >>= size;
    }
    held -= size;

    // The clear code restarts the table. With havePrev false, the next code must be a literal or
    // another control code, because both string branches below require a previous string.
    if (code == 256) {
      size = 9;
      next = 258;
      havePrev = false;
      continue;
    }
    if (code == 257) break;

    const size_t start = out;
    if (code < 256) {
      dst[out++] = static_cast<uint8_t>(code);
    } else if (havePrev && code >= 258 && code < next) {
      const Entry e = table[static_cast<size_t>(code)];
      const size_t len = std::min(static_cast<size_t>(e.length), m - out);
      std::memmove(dst + out, dst + e.start, len);
      out += len;
    } else if (havePrev && code == next) {
      // The previous string and its own first byte: a forward copy overlapping by one byte.
      const size_t len = std::min(static_cast<size_t>(prev.length) + 1, m - out);
      // The previous string ends exactly at out, so the last byte read is the one the first
      // iteration wrote. The bytes must therefore be copied in ascending order. After a literal A,
      // code 258 reads A and then that new A, giving AA.
      for (size_t i = 0; i < len; ++i) dst[out + i] = dst[prev.start + i];
      out += len;
    } else {
      formatError("TIFF", "corrupt LZW data");
    }
    if (havePrev && next < 4096) {
      // The new entry is the previous string plus the first byte of the current one. That byte
      // directly follows the previous string in dst, so extending the length by one is enough. It
      // must run after the current string is written.
      table[static_cast<size_t>(next)] = Entry{prev.start, prev.length + 1};
      ++next;
    }
    // With early = 1, codes grow to 10 bits once next reaches 511; with early = 0, at 512. At 12
    // bits the size stays put, and a full table takes no further entries until a clear code.
    if (size < 12 && next >= (1 << size) - early) ++size;
    prev = Entry{static_cast<uint32_t>(start), static_cast<uint32_t>(out - start)};
    havePrev = true;
  }
}

}  // namespace

void lzwDecodeTiff(const uint8_t* src, size_t n, uint8_t* dst, size_t m) {
  lzwDecode<true>(src, n, dst, m);
}
void lzwDecodeOld(const uint8_t* src, size_t n, uint8_t* dst, size_t m) {
  lzwDecode<false>(src, n, dst, m);
}

// Each sample is stored as its difference from the same channel of the pixel to its left, so rows
// are summed left to right, using neighbours already restored. The first pixel of a row is kept as
// it is. Sums wrap at the sample size: in 8 bits, 250 followed by a difference of 10 gives 4.
void undoPredictor(uint8_t* buffer, int64_t rowBytes, int32_t rows, int32_t width, int32_t samplesPerPixel,
                   int32_t bits, bool littleEndian) {
  const int32_t bytes = bits / 8;
  const int64_t count = static_cast<int64_t>(width) * samplesPerPixel;  // samples in a row
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t* row = buffer + y * rowBytes;
    if (bytes == 1) {
      for (int64_t i = samplesPerPixel; i < count; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - samplesPerPixel]);
      continue;
    }
    // Multi-byte samples are assembled in the file's byte order, since carries must pass between
    // their bytes; adding byte by byte would lose them.
    auto load = [&](int64_t i) {
      uint32_t v = 0;
      for (int32_t b = 0; b < bytes; ++b) v = v << 8 | row[i * bytes + (littleEndian ? bytes - 1 - b : b)];
      return v;
    };
    auto store = [&](int64_t i, uint32_t v) {
      for (int32_t b = 0; b < bytes; ++b) {
        row[i * bytes + (littleEndian ? b : bytes - 1 - b)] = static_cast<uint8_t>(v);
        v >>= 8;
      }
    };
    for (int64_t i = samplesPerPixel; i < count; ++i) store(i, load(i) + load(i - samplesPerPixel));
  }
}

// Wide samples are reduced to their top byte, while packed ones keep their raw value, such as 0 to
// 15 for 4 bits. decodeTiffChunks stretches those later, and needs them raw as palette indices.
void unpackSamples(const uint8_t* row, int32_t count, int32_t samples, int32_t keep, int32_t bits,
                   int32_t msbIndex, uint8_t* dst, int32_t dstStride) {
  if (bits >= 8) {
    const int32_t bytes = bits / 8;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* px = row + static_cast<size_t>(i) * samples * bytes;
      uint8_t* d = dst + static_cast<size_t>(i) * dstStride;
      for (int32_t s = 0; s < keep; ++s) d[s] = px[s * bytes + msbIndex];
    }
    return;
  }
  // Packed samples from the most significant bit of each byte.
  const uint32_t mask = (1u << bits) - 1;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* d = dst + static_cast<size_t>(i) * dstStride;
    for (int32_t s = 0; s < keep; ++s) {
      // With 4 bits and one sample per pixel, pixel 3 starts at bit 12: byte 1, shifted by 0, so
      // its low half.
      const int64_t bit = (static_cast<int64_t>(i) * samples + s) * bits;
      d[s] = static_cast<uint8_t>((row[bit >> 3] >> (8 - bits - (bit & 7))) & mask);
    }
  }
}

namespace {

// Swaps the nibbles, then the pairs, then neighbouring bits: 0x01 becomes 0x10, 0x40 and finally
// 0x80.
uint8_t reverseBitsTiffDecode(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// A JPEG strip or tile, decoded by the JPEG decoder and copied straight into the result.
void decodeJpegChunk(std::string_view chunk, const TiffLayout& L, Image& result, int32_t x0, int32_t y0,
                     int32_t cols, int32_t rows) {
  if (chunk.size() <= 3) formatError("TIFF", "empty JPEG strip/tile");
  std::string stream;
  std::string_view source = chunk;
  // Shared tables go in front of the chunk, whose own two-byte start marker is dropped so that the
  // joined stream has just one.
  if (!L.jpegTables.empty() && static_cast<uint8_t>(chunk[0]) == 0xFF &&
      static_cast<uint8_t>(chunk[1]) == 0xD8) {
    stream.reserve(L.jpegTables.size() + chunk.size() - 2);
    stream.append(L.jpegTables);
    stream.append(chunk.substr(2));
    source = stream;
  }
  Image j = decodeJpeg(source);
  // Edge tiles can be larger than the part of the image they cover, so only the overlap is copied.
  // If the JPEG is smaller than expected, the remaining pixels are left untouched.
  const int32_t h = std::min(rows, j->height);
  const int32_t w = std::min(cols, j->width);
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(result->data.data() + (static_cast<size_t>(y0 + y) * result->width + x0) * 4,
                j->data.data() + static_cast<size_t>(y) * j->width * 4, static_cast<size_t>(w) * 4);
  }
}

}  // namespace

// JPEG chunks go straight into the result as RGBA. Other chunks are decompressed into a reused
// buffer, have their predictor undone, and are gathered as interleaved 8-bit samples; a second
// pass turns these into RGBA once all chunks are in.
Image decodeTiffChunks(std::string_view bytes, const TiffLayout& L, const ProgressFn& progress) {
  const int64_t length = static_cast<int64_t>(bytes.size());
  const bool jpeg = L.compression == 7;
  Image result = newImage(L.width, L.height, 4);

  // Only the colour samples and the alpha sample are kept; the other extra samples are decoded
  // (their chunks can still be damaged) but not stored.
  const int32_t keep = L.colourSamples + (L.alpha != TiffLayout::kNoAlpha ? 1 : 0);
  std::vector<uint8_t> samples;
  std::vector<uint8_t> chunkBuffer;
  if (!jpeg) {
    samples.assign(static_cast<size_t>(L.width) * static_cast<size_t>(L.height) * static_cast<size_t>(keep),
                   0);
    chunkBuffer.assign(static_cast<size_t>(L.rowBytes * L.th), 0);
  }
  // The top byte comes last in little-endian samples: index 1 for 16 bits, 3 for 32 bits.
  const int32_t msbIndex = L.bits >= 16 && L.littleEndian ? L.bits / 8 - 1 : 0;
  std::string copied;
  const int64_t chunkCount = static_cast<int64_t>(L.across) * L.down * L.planes;
  int64_t done = 0;
  int32_t lastProgress = -1;

  for (int32_t p = 0; p < L.planes; ++p) {
    for (int32_t k = 0; k < L.down; ++k) {
      for (int32_t c = 0; c < L.across; ++c) {
        // Chunks are numbered across, then down, then by plane. With one chunk across and two
        // down, plane 1 starts at index 2.
        const size_t index = (static_cast<size_t>(p) * L.down + static_cast<size_t>(k)) * L.across + c;
        const int32_t x0 = c * L.tw;
        const int32_t y0 = k * L.th;
        const int32_t cols = std::min(L.tw, L.width - x0);
        const int32_t rows = std::min(L.th, L.height - y0);
        // Tiles are decoded at full height even at the bottom edge, whereas the last strip holds
        // just the rows that remain.
        const int32_t rowsDecoded = L.tiled ? L.th : rows;
        const size_t decodedBytes = static_cast<size_t>(rowsDecoded * L.rowBytes);

        const int64_t off = L.offsets[index];
        int64_t n = L.byteCounts[index];
        if (off < 0 || off > length || n < 0) formatError("TIFF", "strip/tile out of range");
        // A chunk running past the end of the file is shortened, so its available part still gets
        // decoded.
        n = std::min(n, length - off);
        std::string_view chunk = bytes.substr(static_cast<size_t>(off), static_cast<size_t>(n));
        if (L.fillOrder == 2) {
          copied.assign(chunk);
          for (char& ch : copied) ch = static_cast<char>(reverseBitsTiffDecode(static_cast<uint8_t>(ch)));
          chunk = copied;
        }
        const auto* src = reinterpret_cast<const uint8_t*>(chunk.data());

        if (jpeg) {
          decodeJpegChunk(chunk, L, result, x0, y0, cols, rows);
        } else {
          uint8_t* buf = chunkBuffer.data();
          // The decompressors leave bytes they do not produce alone, so without this a short chunk
          // would show data from the previous one.
          std::memset(buf, 0, decodedBytes);
          if (n > 0) {
            switch (L.compression) {
              case 1:
                std::memcpy(buf, src, std::min(static_cast<size_t>(n), decodedBytes));
                break;
              case 32773:
                unpackBits(src, static_cast<size_t>(n), buf, decodedBytes);
                break;
              case 5:
                // Tells the bit orders apart by the leading clear code, 256 in 9 bits. Written
                // most significant bit first it starts with byte 0x80; least significant first it
                // gives 0x00 and then a byte with its lowest bit set.
                if (n != 1 && src[0] == 0 && (src[1] & 1) != 0) {
                  lzwDecodeOld(src, static_cast<size_t>(n), buf, decodedBytes);
                } else {
                  lzwDecodeTiff(src, static_cast<size_t>(n), buf, decodedBytes);
                }
                break;
              default: {  // 8 and 32946: zlib-wrapped deflate
                // A stream never needs more than a whole chunk; the cap keeps a crafted one from
                // inflating far beyond that.
                const std::string out = inflate(chunk, true, {}, static_cast<int64_t>(decodedBytes),
                                                std::max<int64_t>(L.rowBytes * L.th, 1));
                std::memcpy(buf, out.data(), std::min(out.size(), decodedBytes));
                break;
              }
            }
          }
          // Must precede unpackSamples, which discards the low bytes that the sums need.
          if (L.predictor == 2)
            undoPredictor(buf, L.rowBytes, rowsDecoded, L.tw, L.chunkSamples, L.bits, L.littleEndian);
          if (!L.planar || p < keep) {
            // A plane supplies one sample per pixel, written at offset p with stride keep. With
            // three kept samples, plane 1 fills positions 1, 4, 7 and so on.
            const int32_t rowKeep = L.planar ? 1 : keep;
            for (int32_t r = 0; r < rows; ++r) {
              uint8_t* dst =
                  samples.data() +
                  (static_cast<size_t>(y0 + r) * static_cast<size_t>(L.width) + static_cast<size_t>(x0)) *
                      static_cast<size_t>(keep) +
                  static_cast<size_t>(L.planar ? p : 0);
              unpackSamples(buf + r * L.rowBytes, cols, L.chunkSamples, rowKeep, L.bits, msbIndex, dst, keep);
            }
          }
        }

        ++done;
        if (progress) {
          // Chunks account for the first 900 steps, leaving the rest for conversion and
          // orientation. Unchanged values are not reported again.
          const int32_t value = static_cast<int32_t>(done * 900 / chunkCount);
          if (value != lastProgress) {
            lastProgress = value;
            progress(value, 1000);
          }
        }
      }
    }
  }

  if (!jpeg) {
    const int32_t maxValue = L.bits >= 8 ? 255 : (1 << L.bits) - 1;
    uint8_t scale[256];
    // Stretches raw values to the full 0 to 255 range: 2-bit samples become 0, 85, 170 and 255.
    for (int32_t v = 0; v < 256; ++v) scale[v] = static_cast<uint8_t>(std::min(v, maxValue) * 255 / maxValue);

    uint8_t palette[256][4] = {};
    if (L.photometric == 3) {
      const std::vector<int32_t> map = tagValues(bytes, L.littleEndian, L.entries, 320);
      const size_t entries = size_t{1} << L.bits;
      if (map.size() < 3 * entries) formatError("TIFF", "missing or short ColorMap");
      // A single value of 256 or more makes the whole map count as 16-bit, keeping high bytes;
      // otherwise values are used directly.
      const bool wide = std::any_of(map.begin(), map.begin() + static_cast<ptrdiff_t>(3 * entries),
                                    [](int32_t v) { return v >= 256; });
      for (size_t i = 0; i < entries; ++i) {
        for (size_t ch = 0; ch < 3; ++ch) {
          // The map stores all reds, then all greens, then all blues.
          const int32_t v = map[ch * entries + i];
          palette[i][ch] = static_cast<uint8_t>(wide ? v >> 8 : v);
        }
        palette[i][3] = 255;
      }
    }

    const size_t pixels = static_cast<size_t>(L.width) * static_cast<size_t>(L.height);
    const uint8_t* s = samples.data();
    uint8_t* out = result->data.data();
    // Alpha directly follows the colour samples, as unpackSamples keeps the leading samples of a
    // pixel.
    const int32_t alphaAt = L.colourSamples;
    for (size_t i = 0; i < pixels; ++i, s += keep, out += 4) {
      switch (L.photometric) {
        case 0:
          out[0] = out[1] = out[2] = static_cast<uint8_t>(255 - scale[s[0]]);
          break;
        case 1:
          out[0] = out[1] = out[2] = scale[s[0]];
          break;
        case 2:
          out[0] = scale[s[0]];
          out[1] = scale[s[1]];
          out[2] = scale[s[2]];
          break;
        case 3:
          std::memcpy(out, palette[s[0]], 3);
          break;
        default: {  // 5: CMYK
          const int32_t kk = 255 - scale[s[3]];
          for (int32_t ch = 0; ch < 3; ++ch)
            out[ch] = static_cast<uint8_t>(((255 - scale[s[ch]]) * kk + 127) / 255);
          break;
        }
      }
      if (L.alpha == TiffLayout::kNoAlpha) {
        out[3] = 255;
        continue;
      }
      const int32_t a = scale[s[alphaAt]];
      out[3] = static_cast<uint8_t>(a);
      // Divides the colour by alpha with rounding: 64 at alpha 128 becomes (16320 + 64) / 128 =
      // 128. Colours above their alpha are capped at 255, and zero alpha gives black, avoiding a
      // division by zero.
      if (L.alpha == TiffLayout::kPremultipliedAlpha && a != 255) {
        if (a == 0) {
          out[0] = out[1] = out[2] = 0;
        } else {
          for (int32_t ch = 0; ch < 3; ++ch)
            out[ch] = static_cast<uint8_t>(std::min(255, (out[ch] * 255 + a / 2) / a));
        }
      }
    }
  }

  // Applied last because chunk positions refer to the stored, unturned image; JPEG results pass
  // through here too.
  if (L.orientation >= 2 && L.orientation <= 8) result = applyOrientation(result, L.orientation);
  if (progress) progress(1000, 1000);
  return result;
}

}  // namespace mirsel::tiff
