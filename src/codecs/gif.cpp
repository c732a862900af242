/*
 * Walks the blocks of a GIF up to its first image, remembering the transparent index that
 * extensions set on the way, and decodes that image onto an RGBA canvas. The image's sub-blocks
 * are joined into one buffer, unpacked to palette indexes, then coloured row by row. Broken
 * structure raises an error, but pixel data that ends early yields a picture whose remaining
 * pixels stay transparent. Progress runs to 900 of 1000 while unpacking; the rest belongs to
 * colouring.
 */
#include "codecs/gif.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/errors.h"
#include "base/formaterror.h"

namespace mirsel {
namespace {

using Palette = std::array<std::array<uint8_t, 4>, 256>;


// The starting palette: an index past the end of a short colour table comes out as opaque black.
Palette opaqueBlack() {
  Palette p;
  p.fill({0, 0, 0, 255});
  return p;
}

void readColourTable(std::string_view b, size_t& pos, int count, Palette& palette) {
  // pos is compared first so that the subtraction cannot wrap.
  if (pos > b.size() || b.size() - pos < size_t(3) * count) formatError("GIF", "truncated colour table");
  for (int k = 0; k < count; ++k, pos += 3)
    palette[k] = {byteAt(b, pos), byteAt(b, pos + 1), byteAt(b, pos + 2), 255};
}

// Decodes the LZW stream into out (w x h indexes); returns how many indexes it produced. Table
// entries are stretches of the output already written, so no string is ever stored apart.
size_t decodeLzw(const std::vector<uint8_t>& data, int minCode, std::vector<uint8_t>& out,
                 const ProgressFn& progress) {
  const size_t total = out.size();
  // With minCode 2, codes 0 to 3 are plain indexes, 4 clears the table, 5 ends the stream, and the
  // first free entry is 6.
  const uint32_t clear = 1u << minCode, end = clear + 1;
  std::vector<uint32_t> start(4096), len(4096);
  for (uint32_t c = 0; c < clear; ++c) len[c] = 1;
  int size = minCode + 1;
  uint32_t next = clear + 2;
  bool havePrev = false;
  size_t prevStart = 0, prevLen = 0;

  uint64_t buf = 0;
  int bufBits = 0;
  size_t in = 0, produced = 0;
  // From 3276800 = 50 * 65536 indexes on, a step is a fiftieth of the image, which keeps the
  // number of reports near 50.
  const size_t step = total >= 3276800 ? total / 50 : 65536;
  size_t threshold = step;
  int lastDone = -1;

  while (produced < total) {
    // Refilling at 56 bits or fewer leaves room for one more byte in the 64-bit buffer.
    while (bufBits <= 56 && in < data.size()) {
      buf |= uint64_t(data[in++]) << bufBits;
      bufBits += 8;
    }
    // The input has run out in the middle of a code: the indexes so far are kept.
    if (bufBits < size) break;
    uint32_t c = static_cast<uint32_t>(buf & ((1u << size) - 1));
    buf >>= size;
    bufBits -= size;

    if (c == clear) {
      size = minCode + 1;
      next = clear + 2;
      // The next code has no predecessor, so it must not create a table entry.
      havePrev = false;
      continue;
    }
    if (c == end) break;

    size_t outStart = produced, outLen;
    if (c < clear) {
      out[produced++] = static_cast<uint8_t>(c);
      outLen = 1;
    } else if (c < next) {
      // An earlier stretch of the output: it ends before produced, so the copy cannot overlap.
      outLen = len[c];
      // A string may run past the last pixel; the excess is cut off.
      size_t n = std::min<size_t>(outLen, total - produced);
      std::memcpy(&out[produced], &out[start[c]], n);
      produced += n;
    } else if (c == next && havePrev) {
      // prev's string and its own first index: the source overlaps the copy by one byte.
      outLen = prevLen + 1;
      size_t n = std::min<size_t>(outLen, total - produced);
      // Must copy forwards one by one, since the last index read is the first one written here.
      // After a single A, this code copies A, then that copy, giving AAA.
      for (size_t k = 0; k < n; ++k) out[produced + k] = out[prevStart + k];
      produced += n;
    } else {
      formatError("GIF", "bad LZW code");
    }

    // The new entry is the previous string plus the first index of this one. These lie next to
    // each other in the output, so the previous start and one more in length describe it. A full
    // table stays as it is until a clear code.
    if (havePrev && next <= 4095) {
      start[next] = static_cast<uint32_t>(prevStart);
      len[next] = static_cast<uint32_t>(prevLen + 1);
      // Codes widen once the entry just filled is the last that fits: after entry 7 with 3 bits,
      // the next code is read with 4. At 12 bits the width stays.
      if (next >= (1u << size) - 1 && size < 12) ++size;
      ++next;
    }
    havePrev = true;
    prevStart = outStart;
    prevLen = outLen;

    if (produced >= threshold) {
      if (progress) {
        int done = static_cast<int>(static_cast<uint64_t>(produced) * 900 / total);
        if (done != lastDone) {
          progress(done, 1000);
          lastDone = done;
        }
      }
      threshold += step;
    }
  }
  return produced;
}

// Stream row r of an interlaced image goes to this row of the image: passes of rows 0, 8, 16, ...;
// 4, 12, ...; 2, 6, ...; 1, 3, ...
std::vector<uint32_t> interlacedRows(uint32_t h) {
  // For h = 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9: each row once.
  std::vector<uint32_t> rows;
  rows.reserve(h);
  const uint32_t first[4] = {0, 4, 2, 1}, every[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (uint32_t y = first[pass]; y < h; y += every[pass]) rows.push_back(y);
  return rows;
}

// pos is at the introducer byte of the image descriptor.
Image decodeImage(std::string_view b, size_t pos, const Palette& global, bool hasGlobal, int transparent,
                  uint32_t screenW, uint32_t screenH, const ProgressFn& progress) {
  if (b.size() < 10 || pos > b.size() - 10) formatError("GIF", "truncated image descriptor");
  const uint32_t left = le16(b, pos + 1), top = le16(b, pos + 3);
  const uint32_t w = le16(b, pos + 5), h = le16(b, pos + 7);
  const uint8_t flags = byteAt(b, pos + 9);
  pos += 10;

  Palette palette;
  // The image's own colour table takes precedence over the global one.
  if (flags & 0x80) {
    palette = opaqueBlack();
    readColourTable(b, pos, 2 << (flags & 7), palette);
  } else if (hasGlobal) {
    palette = global;
  } else {
    formatError("GIF", "no colour table");
  }
  // Done on the local copy after the table is chosen, since the index applies to whichever palette
  // is in use.
  if (transparent >= 0) palette[transparent] = {0, 0, 0, 0};

  // An image may stick out of the screen: 20 columns from column 90 of a 100-wide screen make a
  // canvas of 110.
  const uint32_t canvasW = std::max(left + w, screenW), canvasH = std::max(top + h, screenH);
  if (canvasW == 0 || canvasH == 0) formatError("GIF", "empty image");
  // At most 2^28 pixels, such as 16384 x 16384, so 4 channels take 2^30 bytes and stay within
  // newImage's limit.
  if (uint64_t(canvasW) * canvasH > (uint64_t(1) << 28)) formatError("GIF", "image too large");

  if (pos >= b.size()) formatError("GIF", "truncated image data");
  const int minCode = byteAt(b, pos++);
  // Above 8, plain codes would no longer fit the one-byte indexes.
  if (minCode == 0 || minCode > 8) formatError("GIF", "bad LZW code size " + std::to_string(minCode));

  std::vector<uint8_t> data;
  while (pos < b.size()) {
    size_t n = byteAt(b, pos++);
    if (n == 0) break;
    // A last sub-block that is cut short contributes the bytes it has.
    n = std::min(n, b.size() - pos);
    data.insert(data.end(), b.begin() + pos, b.begin() + pos + n);
    pos += n;
  }

  Image img = newImage(static_cast<int32_t>(canvasW), static_cast<int32_t>(canvasH), 4);
  // An image without pixels still gives the empty canvas. decodeLzw must not be reached, as it
  // divides by the pixel count.
  if (uint64_t(w) * h == 0) {
    reportProgress(progress, 1000, 1000);
    return img;
  }

  std::vector<uint8_t> indexes(size_t(w) * h, 0);
  const size_t decoded = decodeLzw(data, minCode, indexes, progress);

  std::vector<uint32_t> rowOf;
  if (flags & 0x40) rowOf = interlacedRows(h);
  for (uint32_t r = 0; r < h; ++r) {
    // With w = 10 and 25 indexes decoded, rows 0 and 1 are full, row 2 gets 5 pixels and the loop
    // stops at row 3.
    if (decoded <= size_t(r) * w) break;
    const size_t count = std::min<size_t>(w, decoded - size_t(r) * w);
    const uint32_t y = top + (rowOf.empty() ? r : rowOf[r]);
    uint8_t* dst = img->data.data() + (size_t(y) * canvasW + left) * 4;
    const uint8_t* src = indexes.data() + size_t(r) * w;
    for (size_t x = 0; x < count; ++x, dst += 4) std::memcpy(dst, palette[src[x]].data(), 4);
  }
  reportProgress(progress, 1000, 1000);
  return img;
}

}  // namespace

bool isGif(std::string_view b) {
  return b.size() >= 6 && b.substr(0, 4) == "GIF8" && (b[4] == '7' || b[4] == '9') && b[5] == 'a';
}

Image decodeGif(std::string_view b, const ProgressFn& progress) {
  if (!isGif(b)) formatError("GIF", "not a GIF");
  // 6 bytes of signature and 7 of screen descriptor come before any colour table.
  if (b.size() < 13) formatError("GIF", "truncated header");
  const uint32_t screenW = le16(b, 6), screenH = le16(b, 8);
  const uint8_t flags = byteAt(b, 10);
  size_t pos = 13;
  Palette global = opaqueBlack();
  const bool hasGlobal = flags & 0x80;
  if (hasGlobal) readColourTable(b, pos, 2 << (flags & 7), global);

  if (pos >= b.size()) formatError("GIF", "no image (truncated)");
  // -1 means no transparent index; otherwise it is 0 to 255.
  int transparent = -1;
  while (pos < b.size()) {
    const uint8_t introducer = byteAt(b, pos);
    if (introducer == 0x3B) formatError("GIF", "no image before trailer");
    if (introducer == 0x2C)
      return decodeImage(b, pos, global, hasGlobal, transparent, screenW, screenH, progress);
    if (introducer != 0x21) formatError("GIF", "bad block type " + std::to_string(introducer));

    if (b.size() - pos < 3) formatError("GIF", "truncated extension");
    const uint8_t label = byteAt(b, pos + 1), size = byteAt(b, pos + 2);
    // An empty first sub-block already ends the extension, so there are no more to skip.
    if (size == 0) {
      if (label == 0x01) transparent = -1;
      pos += 3;
      continue;
    }
    if (b.size() - pos - 3 < size) formatError("GIF", "truncated extension");
    // In a graphic control block, bit 0 of the first data byte says whether the fourth holds a
    // transparent index. A later block replaces what an earlier one set.
    if (label == 0xF9 && size >= 4) transparent = (byteAt(b, pos + 3) & 1) ? byteAt(b, pos + 6) : -1;
    pos += 3 + size;
    // The sub-blocks after the first one, up to the empty one that ends the extension.
    for (;;) {
      if (pos >= b.size()) formatError("GIF", "truncated extension");
      const size_t n = byteAt(b, pos);
      if (n == 0) {
        ++pos;
        if (label == 0x01) transparent = -1;  // a plain text block consumes the graphic control
        break;
      }
      if (b.size() - pos - 1 < n) formatError("GIF", "truncated extension");
      pos += 1 + n;
    }
  }
  formatError("GIF", "no image (truncated)");
}

}  // namespace mirsel
