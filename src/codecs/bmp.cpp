/*
 * Turns Windows bitmap bytes into a four-channel RGBA image with the top row first. One decoder
 * does the work in a straight line: it reads the header, settles the channel masks, loads the
 * colour table, locates the pixel data, then converts row by row. The image is allocated only
 * after the input is known to hold every row, and no state outlives a call.
 */
#include "codecs/bmp.h"

#include <array>
#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/errors.h"

namespace mirsel {
namespace {


// A channel mask is used as its lowest run of set bits.
struct Channel {
  int shift = 0;
  int bits = 0;
};

// For 0x03E0 this gives shift 5 and bits 5. A zero mask must return early, since the first loop
// would find no set bit to stop at.
Channel channelOf(uint32_t mask) {
  Channel c;
  if (mask == 0) return c;
  while (!(mask >> c.shift & 1)) ++c.shift;
  while (c.shift + c.bits < 32 && (mask >> (c.shift + c.bits) & 1)) ++c.bits;
  return c;
}

// Channels of eight bits or more keep their top eight; narrower ones are stretched so that full
// stays full: of five bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
uint8_t extract(uint32_t value, const Channel& c) {
  if (c.bits == 0) return 0;
  // Computed in 64 bits because a mask may cover all 32, and a 32-bit shift by 32 is undefined.
  uint64_t maxV = (uint64_t(1) << c.bits) - 1;
  uint64_t v = (value >> c.shift) & maxV;
  if (c.bits > 7) return static_cast<uint8_t>(v >> (c.bits - 8));
  return static_cast<uint8_t>(v * 255 / maxV);
}

}  // namespace

bool isBmp(std::string_view bytes) {
  return bytes.size() >= 18 && bytes[0] == 'B' && bytes[1] == 'M';
}

Image decodeBmp(std::string_view bytes, const ProgressFn& progress) {
  return decodeDib(bytes, isBmp(bytes), progress);
}

Image decodeDib(std::string_view b, bool hasFileHeader, const ProgressFn& progress) {
  const uint64_t length = b.size();
  const uint64_t start = hasFileHeader ? 14 : 0;
  if (length < start + 12) throw ValueError("not a bitmap");

  const uint64_t size = le32(b, start);
  int64_t width, height;
  uint32_t bits, compression = 0, coloursUsed = 0;
  if (size == 12) {
    width = le16(b, start + 4);
    height = static_cast<int16_t>(le16(b, start + 6));
    bits = le16(b, start + 10);
  } else if (size >= 40 && start + 40 <= length) {
    width = static_cast<int32_t>(le32(b, start + 4));
    height = static_cast<int32_t>(le32(b, start + 8));
    bits = le16(b, start + 14);
    compression = le32(b, start + 16);
    coloursUsed = le32(b, start + 32);
  } else {
    throw ValueError("unsupported bitmap header");
  }

  const int64_t rows = height < 0 ? -height : height;
  // At most 2^27 pixels, so the RGBA bytes number at most 2^29 and fit int32.
  if (width <= 0 || height == 0 || width * rows > 0x8000000) throw ValueError("bad bitmap size");

  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  if (compression == 0) {
    if (bits == 16) {
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bits == 32) {
      masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF, masks[3] = 0xFF000000;
    }
  } else if (compression == 3 || compression == 6) {
    bool alphaMask = (size <= 40 && compression == 6) || size >= 56;
    if (length < start + 52 + (alphaMask ? 4 : 0)) throw ValueError("truncated bitmap");
    // The masks start 40 bytes in either way: right after a 40-byte header or inside a longer one.
    // So only size 40 pushes the colour table back further down.
    for (int i = 0; i < 3; ++i) masks[i] = le32(b, start + 40 + 4 * i);
    if (alphaMask) masks[3] = le32(b, start + 52);
  } else {
    throw ValueError("compressed bitmaps are not supported");
  }

  // Colour table: 256 slots of RGBA, zero until read.
  uint64_t tableStart = start + size;
  if (size == 40 && compression == 3) tableStart += 12;
  if (size == 40 && compression == 6) tableStart += 16;
  const uint64_t entrySize = size == 12 ? 3 : 4;
  uint64_t colours = 0;
  if (bits <= 8) {
    colours = uint64_t(1) << bits;
    // A count of zero, or one too large for the depth, means the full table; colours therefore
    // never exceeds the 256 slots.
    if (coloursUsed >= 1 && coloursUsed < colours) colours = coloursUsed;
  }
  std::array<std::array<uint8_t, 4>, 256> table{};
  for (uint64_t k = 0; k < colours; ++k) {
    uint64_t at = tableStart + k * entrySize;
    // A table cut short is tolerated: the slots left at zero come out as black.
    if (at + 3 > length) break;
    table[k] = {byteAt(b, at + 2), byteAt(b, at + 1), byteAt(b, at), 255};
  }

  uint64_t offset = tableStart + colours * entrySize;
  if (hasFileHeader) {
    uint64_t field = le32(b, 10);
    // A pixel offset of zero or past the end is ignored in favour of the position right after the
    // colour table.
    if (field > 0 && field < length) offset = field;
  }

  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    throw ValueError("unsupported bit depth " + std::to_string(bits));

  // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, giving 103 / 32 * 4 = 12
  // bytes.
  const uint64_t rowSize = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  // Testing offset first keeps the unsigned subtraction from wrapping.
  if (offset > length || length - offset < rowSize * static_cast<uint64_t>(rows))
    throw ValueError("truncated bitmap");

  Image img = newImage(static_cast<int32_t>(width), static_cast<int32_t>(rows), 4);
  const Channel ch[4] = {channelOf(masks[0]), channelOf(masks[1]), channelOf(masks[2]), channelOf(masks[3])};
  const bool hasAlpha = masks[3] != 0;
  // Colour-table, 24-bit and mask-without-alpha pixels are opaque by nature.
  bool anyAlpha = bits <= 8 || bits == 24 || !hasAlpha;
  const uint32_t indexMask = (1u << (bits <= 8 ? bits : 1)) - 1;
  const int32_t total = static_cast<int32_t>(rows);

  for (int64_t i = 0; i < rows; ++i) {
    // A positive height means the bottom row is stored first: with 3 rows, output row 0 comes from
    // stored row 2.
    int64_t stored = height > 0 ? rows - 1 - i : i;
    const uint64_t rowStart = offset + static_cast<uint64_t>(stored) * rowSize;
    uint8_t* out = img->data.data() + static_cast<size_t>(i * width * 4);
    for (int64_t x = 0; x < width; ++x, out += 4) {
      if (bits <= 8) {
        uint64_t p = static_cast<uint64_t>(x) * bits;
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        uint32_t index = (byteAt(b, rowStart + p / 8) >> (8 - (p % 8 + bits))) & indexMask;
        out[0] = table[index][0];
        out[1] = table[index][1];
        out[2] = table[index][2];
        out[3] = 255;
      } else if (bits == 24) {
        uint64_t p = rowStart + 3 * static_cast<uint64_t>(x);
        out[0] = byteAt(b, p + 2);
        out[1] = byteAt(b, p + 1);
        out[2] = byteAt(b, p);
        out[3] = 255;
      } else {
        uint32_t value = bits == 16 ? le16(b, rowStart + 2 * static_cast<uint64_t>(x))
                                    : le32(b, rowStart + 4 * static_cast<uint64_t>(x));
        out[0] = extract(value, ch[0]);
        out[1] = extract(value, ch[1]);
        out[2] = extract(value, ch[2]);
        out[3] = hasAlpha ? extract(value, ch[3]) : 255;
        if (out[3] != 0) anyAlpha = true;
      }
    }
    if (i % 64 == 0) reportProgress(progress, static_cast<int32_t>(i), total);
  }

  // A 32-bit bitmap whose fourth bytes are all zero is meant to be opaque.
  if (!anyAlpha)
    for (size_t k = 3; k < img->data.size(); k += 4) img->data[k] = 255;
  reportProgress(progress, total, total);
  return img;
}

}  // namespace mirsel
