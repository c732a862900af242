// The WebP container: RIFF chunks, the extended format (VP8X), the alpha channel (ALPH) and the
// first frame of an animation (ANMF). The picture data goes to the VP8 and VP8L decoders.
#include "codecs/webp_internal.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/formaterror.h"

namespace mirsel {

namespace {

// RIFF and chunk sizes are unsigned 32-bit in the file; cutting them to this keeps decodeWebp's
// chunk offsets and sizes within the int32_t fields of WebpChunk.
constexpr int64_t kMaxChunkWebp = int64_t{1} << 30;


const uint8_t* bytesAt(std::string_view bytes, int64_t offset) {
  return reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
}

std::string_view payloadOf(std::string_view bytes, const WebpChunk& c) {
  return bytes.substr(static_cast<size_t>(c.offset), static_cast<size_t>(c.size));
}

}  // namespace

bool isWebp(std::string_view bytes) {
  return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP";
}

std::vector<WebpChunk> parseWebpChunks(std::string_view bytes, int64_t start, int64_t end) {
  std::vector<WebpChunk> chunks;
  end = std::min<int64_t>(end, static_cast<int64_t>(bytes.size()));
  int64_t p = start;
  while (p + 8 <= end) {
    const std::string fourcc(bytes.substr(static_cast<size_t>(p), 4));
    const int64_t size = std::min<int64_t>(le32(bytesAt(bytes, p + 4)), kMaxChunkWebp);
    if (end - p - 8 < size) formatError("WebP", "truncated " + fourcc + " chunk");
    chunks.push_back({fourcc, static_cast<int32_t>(p + 8), static_cast<int32_t>(size)});
    // Odd payloads carry one pad byte: a 5-byte payload with its header at 12 puts the next header
    // at 12 + 8 + 5 + 1 = 26. A pad byte missing at the end is tolerated.
    p += 8 + size + (size & 1);
  }
  return chunks;
}

std::vector<uint8_t> decodeAlphaChunk(std::string_view payload, int32_t width, int32_t height) {
  if (payload.size() <= 1) formatError("WebP", "ALPH chunk too short");
  const auto header = static_cast<uint8_t>(payload[0]);
  // Bits 0-1 give the compression, bits 2-3 the filter. Refusing bit 1 leaves compression 0 (raw)
  // and 1 (lossless stream); bit 4 is ignored. Header 5 means compression 1, filter 1.
  if (header >= 32 || (header & 2)) formatError("WebP", "bad ALPH header");
  const int compression = header & 3;
  const int filter = (header >> 2) & 3;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> alpha(n);
  if (compression == 1) {
    const std::vector<uint32_t> px = decodeVp8lStream(payload.substr(1), width, height, {}, 0, 0);
    // The alpha values travel in the green channel, bits 8-15 of an ARGB pixel.
    for (size_t i = 0; i < n; ++i) alpha[i] = static_cast<uint8_t>(px[i] >> 8);
  } else {
    if (n >= payload.size()) formatError("WebP", "ALPH data too short");
    std::memcpy(alpha.data(), payload.data() + 1, n);
  }
  if (filter == 0 || n == 0) return alpha;

  const auto w = static_cast<size_t>(width);
  // Filters 1 to 3 all predict row 0 from the left, and its first value stands as stored. Sums
  // wrap at 256: 10, 5, 250 become 10, 15, 9.
  for (size_t x = 1; x < w; ++x) alpha[x] = static_cast<uint8_t>(alpha[x] + alpha[x - 1]);
  for (size_t y = 1; y < static_cast<size_t>(height); ++y) {
    uint8_t* row = alpha.data() + y * w;
    const uint8_t* above = row - w;
    switch (filter) {
      case 1:
        row[0] = static_cast<uint8_t>(row[0] + above[0]);
        for (size_t x = 1; x < w; ++x) row[x] = static_cast<uint8_t>(row[x] + row[x - 1]);
        break;
      case 2:
        for (size_t x = 0; x < w; ++x) row[x] = static_cast<uint8_t>(row[x] + above[x]);
        break;
      default:
        row[0] = static_cast<uint8_t>(row[0] + above[0]);
        for (size_t x = 1; x < w; ++x) {
          // The neighbours must already be restored, hence left to right and top to bottom. Only
          // the prediction is clamped, the sum wraps: left 200, above 100, corner 20 give 280, so
          // 255.
          const int pred = std::clamp(row[x - 1] + above[x] - above[x - 1], 0, 255);
          row[x] = static_cast<uint8_t>(row[x] + pred);
        }
        break;
    }
  }
  return alpha;
}

// The first picture chunk decides the result. ALPH counts only if it comes before a "VP8 " chunk,
// and the first one wins; VP8L brings its own alpha, so ALPH is ignored there.
Image decodeWebpFrame(std::string_view bytes, const std::vector<WebpChunk>& chunks,
                      const ProgressFn& progress, int32_t first, int32_t last, int32_t width,
                      int32_t height) {
  const WebpChunk* alph = nullptr;
  for (const WebpChunk& c : chunks) {
    if (c.fourcc == "ALPH") {
      if (!alph) alph = &c;
    } else if (c.fourcc == "VP8 ") {
      if (c.size == 0) formatError("WebP", "empty VP8 chunk");
      Image img = decodeVp8(payloadOf(bytes, c), progress, first, last, width, height);
      if (alph) {
        if (alph->size == 0) formatError("WebP", "ALPH chunk too short");
        const std::vector<uint8_t> a = decodeAlphaChunk(payloadOf(bytes, *alph), img->width, img->height);
        uint8_t* d = img->data.data();
        for (size_t i = 0; i < a.size(); ++i) d[4 * i + 3] = a[i];
      }
      return img;
    } else if (c.fourcc == "VP8L") {
      if (c.size == 0) formatError("WebP", "empty VP8L chunk");
      return decodeVp8l(payloadOf(bytes, c), progress, first, last, width, height);
    }
  }
  formatError("WebP", "no image data");
}

Image decodeWebp(std::string_view bytes, const ProgressFn& progress) {
  if (!isWebp(bytes)) formatError("WebP", "not a WebP file");
  const uint32_t riff = le32(bytesAt(bytes, 4));
  // The RIFF size counts from byte 8, so it must cover "WEBP" and one chunk header, 4 + 8 = 12
  // bytes. For the same reason the chunk list ends at m + 8.
  if (riff <= 11) formatError("WebP", "bad RIFF size");
  const int64_t m = std::min<int64_t>(riff, kMaxChunkWebp);
  if (static_cast<int64_t>(bytes.size()) - 8 < m) formatError("WebP", "truncated file");
  const std::vector<WebpChunk> chunks = parseWebpChunks(bytes, 12, m + 8);
  if (chunks.empty()) formatError("WebP", "no chunks");
  if (progress) progress(0, 1000);

  const WebpChunk& head = chunks[0];
  if (head.fourcc == "VP8 " || head.fourcc == "VP8L") {
    // In the simple format the first chunk is the whole picture: later chunks are ignored, and 0 x
    // 0 accepts whatever size it has.
    return decodeWebpFrame(bytes, {head}, progress, 0, 1000, 0, 0);
  }
  if (head.fourcc != "VP8X") formatError("WebP", "unknown first chunk " + head.fourcc);
  if (head.size <= 9) formatError("WebP", "bad VP8X chunk");
  const uint8_t* x = bytesAt(bytes, head.offset);
  const bool animated = (x[0] & 2) != 0;
  const int64_t canvasW = static_cast<int64_t>(le24(x + 4)) + 1;
  const int64_t canvasH = static_cast<int64_t>(le24(x + 7)) + 1;
  // Each side can reach 2^24, so the product needs 64 bits. The cap of 2^28 pixels is 1 GiB of
  // RGBA.
  if (canvasW * canvasH > (int64_t{1} << 28)) formatError("WebP", "canvas too large");
  if (chunks.size() == 1) formatError("WebP", "no image data");

  for (size_t i = 1; i < chunks.size(); ++i) {
    const WebpChunk& c = chunks[i];
    if (c.fourcc == "ANMF") {
      if (c.size <= 15) formatError("WebP", "bad ANMF chunk");
      const uint8_t* a = bytesAt(bytes, c.offset);
      const int64_t fx = 2 * static_cast<int64_t>(le24(a));
      const int64_t fy = 2 * static_cast<int64_t>(le24(a + 3));
      const int64_t fw = static_cast<int64_t>(le24(a + 6)) + 1;
      const int64_t fh = static_cast<int64_t>(le24(a + 9)) + 1;
      if (fx + fw > canvasW || fy + fh > canvasH) formatError("WebP", "ANMF frame outside the canvas");
      // The frame's own chunks follow a 16-byte frame header; the size check above guarantees that
      // start does not pass end.
      const std::vector<WebpChunk> inner = parseWebpChunks(bytes, static_cast<int64_t>(c.offset) + 16,
                                                           static_cast<int64_t>(c.offset) + c.size);
      // Asking for exactly fw x fh is what keeps the row copy below inside the frame.
      const Image frame = decodeWebpFrame(bytes, inner, progress, 0, 1000, static_cast<int32_t>(fw),
                                          static_cast<int32_t>(fh));
      Image canvas = newImage(static_cast<int32_t>(canvasW), static_cast<int32_t>(canvasH), 4);
      const size_t rowBytes = static_cast<size_t>(fw) * 4;
      for (int64_t r = 0; r < fh; ++r) {
        // With a canvas 100 wide and the frame at (10, 2), its first row lands at byte (2 * 100 +
        // 10) * 4 = 840.
        std::memcpy(&canvas->data[static_cast<size_t>(((fy + r) * canvasW + fx) * 4)],
                    &frame->data[static_cast<size_t>(r) * rowBytes], rowBytes);
      }
      return canvas;
    }
    if (c.fourcc == "VP8 " || c.fourcc == "VP8L") {
      if (animated) formatError("WebP", "animation without ANMF frames");
      // Everything after VP8X up to and including chunk i, so that an ALPH chunk before the
      // picture reaches decodeWebpFrame.
      const std::vector<WebpChunk> frameChunks(chunks.begin() + 1,
                                               chunks.begin() + static_cast<ptrdiff_t>(i) + 1);
      return decodeWebpFrame(bytes, frameChunks, progress, 0, 1000, static_cast<int32_t>(canvasW),
                             static_cast<int32_t>(canvasH));
    }
  }
  formatError("WebP", "no image data");
}

}  // namespace mirsel
