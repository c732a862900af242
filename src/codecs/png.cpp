/*
 * Reads PNG data into 8-bit RGBA images, writes images of one to four channels as 8-bit PNG, and
 * turns an image upside down in place. Decoding first walks the chunks, keeping views into the
 * input, then checks the header and works out the size of the unpacked rows. The rows are
 * inflated, unfiltered against the row above and converted to RGBA, by one of two routes: inside
 * the image's own buffer, or one by one as the stream unpacks. Encoding puts a filter byte before
 * each row, wraps the rows in a zlib stream and frames that as chunks.
 */
#include "codecs/png.h"
#include "base/fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "base/errors.h"
#include "codecs/crc32.h"
#include "codecs/deflate.h"
#include "codecs/inflate.h"

namespace mirsel {
namespace {

[[noreturn]] void fail(const std::string& msg) {
  throw ValueError(msg);
}

// The first byte is widened before the shift: as a plain int, a value of 128 or more would run
// into the sign bit.
inline uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void putBe32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(v >> s);
}

// Ceiling put on chunk lengths and header sides as they are read; a side cut down to it still
// fails the kMaxSide test.
constexpr uint32_t kMaxChunk = uint32_t{1} << 30;
constexpr int64_t kMaxSide = 65536;
// Limits the area as well as the sides: 65536 x 2048 is just allowed, 65536 x 2049 is not.
constexpr int64_t kMaxPixels = int64_t{1} << 27;

// A grid of pixels within the image: the first column and row, then the distance between columns
// and between rows.
struct Pass {
  int x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// The one colour that a tRNS chunk makes transparent, in samples of the file's own depth. Grey
// images use v[0] alone.
struct Key {
  bool present = false;
  uint16_t v[3] = {};
};

// Converts the pw pixels of one unfiltered row to RGBA, writing every step bytes from out.
void convertRow(const uint8_t* row, int64_t pw, int colourType, int depth, const Key& key,
                const uint8_t (*palette)[4], uint8_t* out, size_t step) {
  // Small samples are packed from the top bit of each byte down. At depth 2, pixel 5 starts at bit
  // 10: byte 1, shifted right by 8 - 2 - 2 = 4.
  if (depth < 8) {
    const unsigned mask = (1u << depth) - 1;
    for (int64_t x = 0; x < pw; x++, out += step) {
      size_t bit = static_cast<size_t>(x) * depth;
      unsigned v = (row[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
      if (colourType == 3) {
        std::memcpy(out, palette[v], 4);
      } else {
        // Spreads the sample over 0 to 255 without remainder, as mask is 1, 3 or 15 here: depth 2
        // gives 0, 85, 170, 255. The key is compared with the unscaled v.
        uint8_t g = static_cast<uint8_t>(v * 255 / mask);
        out[0] = out[1] = out[2] = g;
        out[3] = key.present && v == key.v[0] ? 0 : 255;
      }
    }
    return;
  }
  if (depth == 8) {
    switch (colourType) {
      case 0:
        for (int64_t x = 0; x < pw; x++, out += step, row++) {
          out[0] = out[1] = out[2] = row[0];
          out[3] = key.present && row[0] == key.v[0] ? 0 : 255;
        }
        break;
      case 2:
        for (int64_t x = 0; x < pw; x++, out += step, row += 3) {
          out[0] = row[0];
          out[1] = row[1];
          out[2] = row[2];
          out[3] = key.present && row[0] == key.v[0] && row[1] == key.v[1] && row[2] == key.v[2] ? 0 : 255;
        }
        break;
      case 3:
        for (int64_t x = 0; x < pw; x++, out += step) std::memcpy(out, palette[row[x]], 4);
        break;
      case 4:
        for (int64_t x = 0; x < pw; x++, out += step, row += 2) {
          out[0] = out[1] = out[2] = row[0];
          out[3] = row[1];
        }
        break;
      // Colour type 6, the only one left after decodePng's checks. With a step of 4 the pixels lie
      // side by side, so one copy does the row.
      default:
        if (step == 4) {
          std::memcpy(out, row, static_cast<size_t>(pw) * 4);
        } else {
          for (int64_t x = 0; x < pw; x++, out += step, row += 4) std::memcpy(out, row, 4);
        }
        break;
    }
    return;
  }
  // 16 bits: the high byte of each sample; keys compare the whole samples.
  auto s16 = [](const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); };
  switch (colourType) {
    case 0:
      for (int64_t x = 0; x < pw; x++, out += step, row += 2) {
        out[0] = out[1] = out[2] = row[0];
        out[3] = key.present && s16(row) == key.v[0] ? 0 : 255;
      }
      break;
    case 2:
      for (int64_t x = 0; x < pw; x++, out += step, row += 6) {
        out[0] = row[0];
        out[1] = row[2];
        out[2] = row[4];
        bool k = key.present && s16(row) == key.v[0] && s16(row + 2) == key.v[1] && s16(row + 4) == key.v[2];
        out[3] = k ? 0 : 255;
      }
      break;
    case 4:
      for (int64_t x = 0; x < pw; x++, out += step, row += 4) {
        out[0] = out[1] = out[2] = row[0];
        out[3] = row[2];
      }
      break;
    default:
      for (int64_t x = 0; x < pw; x++, out += step, row += 8) {
        out[0] = row[0];
        out[1] = row[2];
        out[2] = row[4];
        out[3] = row[6];
      }
      break;
  }
}


}  // namespace

// Undoes a row's filter in place, from left to right, so row[i - unit] is already restored when it
// is read. `prev` must hold rowBytes restored bytes of the row above, or zeros for the first row;
// `unit` is the distance to the same byte of the pixel on the left, at least 1.
void unfilterRow(int filterType, uint8_t* row, const uint8_t* prev, size_t rowBytes, size_t unit) {
  switch (filterType) {
    case 0:
      break;
    // The first `unit` bytes have no left neighbour, which counts as zero, so they stay as they
    // are.
    case 1:
      for (size_t i = unit; i < rowBytes; i++) row[i] = static_cast<uint8_t>(row[i] + row[i - unit]);
      break;
    case 2:
      for (size_t i = 0; i < rowBytes; i++) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      break;
    case 3: {
      size_t first = std::min(unit, rowBytes);
      for (size_t i = 0; i < first; i++) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
      // The sum is formed as an int and keeps its ninth bit: 200 and 100 average to 150.
      for (size_t i = unit; i < rowBytes; i++)
        row[i] = static_cast<uint8_t>(row[i] + ((row[i - unit] + prev[i]) >> 1));
      break;
    }
    case 4: {
      size_t first = std::min(unit, rowBytes);
      // With left and upper left both zero the predictor comes out as the byte above.
      for (size_t i = 0; i < first; i++) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      for (size_t i = unit; i < rowBytes; i++) {
        int a = row[i - unit], b = prev[i], c = prev[i - unit];
        // Distances of a + b - c from a, b and c; the nearest is the prediction, ties going to a,
        // then b. For a = 100, b = 50, c = 60 they are 10, 40 and 30, so a is taken.
        int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        row[i] = static_cast<uint8_t>(row[i] + pred);
      }
      break;
    }
    default:
      fail("bad PNG filter");
  }
}

Image decodePng(std::string_view bytes, const ProgressFn& progress) {
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  // The length test also matters below: with at least 8 bytes, n - pos cannot wrap when pos starts
  // at 8.
  if (n < 8 || d[0] != 0x89 || d[1] != 'P' || d[2] != 'N' || d[3] != 'G') fail("not a PNG");

  bool haveHeader = false;
  int64_t width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  std::string_view palette, trns;
  // The IDAT data, read by inflate in place.
  std::vector<std::string_view> compressed;
  size_t pos = 8;
  // pos never passes n, because the two breaks in the loop make sure that body and CRC fit before
  // it advances.
  while (n - pos >= 8) {
    uint32_t len = std::min(be32(d + pos), kMaxChunk);
    if (n - pos - 8 < len) break;  // the file ends inside this chunk
    const uint8_t* type = d + pos + 4;
    const uint8_t* body = d + pos + 8;
    auto is = [&](const char* t) { return std::memcmp(type, t, 4) == 0; };
    // A repeated IHDR or PLTE replaces the earlier one, while IDAT pieces add up in file order.
    if (is("IHDR")) {
      if (len < 13) fail("bad PNG header");
      width = std::min(be32(body), kMaxChunk);
      height = std::min(be32(body + 4), kMaxChunk);
      depth = body[8];
      colourType = body[9];
      interlace = body[12];
      haveHeader = true;
    } else if (is("PLTE")) {
      palette = bytes.substr(pos + 8, len);
    } else if (is("tRNS")) {
      trns = bytes.substr(pos + 8, len);
    } else if (is("IDAT")) {
      compressed.push_back(bytes.substr(pos + 8, len));
    } else if (is("IEND")) {
      break;
    }
    if (n - pos - 8 - len < 4) break;  // no room for the CRC: nothing can follow
    pos += 12 + static_cast<size_t>(len);
  }

  if (!haveHeader) fail("PNG without a header");
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || width * height > kMaxPixels)
    fail("unsupported PNG size " + std::to_string(width) + " x " + std::to_string(height));
  if (interlace > 1) fail("bad PNG interlace method");
  int samples;
  bool depthOk;
  // Sets the samples per pixel and the depths allowed for each colour type. The default case
  // throws, so both variables are set afterwards.
  switch (colourType) {
    case 0:
      samples = 1;
      depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case 2:
      samples = 3;
      depthOk = depth == 8 || depth == 16;
      break;
    case 3:
      samples = 1;
      depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case 4:
      samples = 2;
      depthOk = depth == 8 || depth == 16;
      break;
    case 6:
      samples = 4;
      depthOk = depth == 8 || depth == 16;
      break;
    default:
      fail("bad PNG colour type");
  }
  if (!depthOk) fail("bad PNG bit depth " + std::to_string(depth));
  if (colourType == 3 && palette.size() < 3) fail("PNG palette missing");

  // Sizes stay far inside 64 bits: at most 2^27 pixels of at most 64 bits each.
  const int64_t bitsPerPixel = int64_t{samples} * depth;
  // Whole bytes per pixel for the filters: 6 for 16-bit RGB, and 1 where several pixels share a
  // byte.
  const size_t unit = static_cast<size_t>(std::max<int64_t>(1, bitsPerPixel / 8));
  struct PassGeom {
    Pass p;
    int64_t pw, ph, rowBytes;
  };
  std::vector<PassGeom> passes;
  int64_t expected = 0;
  for (int i = 0; i < (interlace ? 7 : 1); i++) {
    Pass p = interlace ? kAdam7[i] : Pass{0, 0, 1, 1};
    // Rounds up the number of grid columns inside the image. For the second Adam7 pass, starting
    // at column 4, a width of 5 gives (5 - 4 + 7) / 8 = 1 and a width of 4 gives 0.
    int64_t pw = (width - p.x0 + p.dx - 1) / p.dx;
    int64_t ph = (height - p.y0 + p.dy - 1) / p.dy;
    // An empty pass has no rows in the stream, not even filter bytes, so it must not enter the
    // list.
    if (pw <= 0 || ph <= 0) continue;
    int64_t rowBytes = (pw * bitsPerPixel + 7) / 8;
    passes.push_back({p, pw, ph, rowBytes});
    // The extra byte is the filter type in front of each row.
    expected += (rowBytes + 1) * ph;
  }

  ProgressFn inner;
  if (progress) {
    // Maps inflate's progress to 0 to 800 of 1000; rowDone covers the rest. The product is taken
    // in 64 bits, and a total of 0 does not divide.
    inner = [&progress](int32_t done, int32_t total) {
      progress(static_cast<int32_t>(int64_t{done} * 800 / std::max(total, 1)), 1000);
    };
  }

  // Has 256 entries so that any 8-bit index stays inside it. Entries beyond the file's palette
  // remain zero, which is transparent black; those without a tRNS byte are opaque.
  uint8_t pal[256][4] = {};
  if (colourType == 3) {
    size_t entries = std::min<size_t>(256, palette.size() / 3);
    for (size_t i = 0; i < entries; i++) {
      pal[i][0] = static_cast<uint8_t>(palette[3 * i]);
      pal[i][1] = static_cast<uint8_t>(palette[3 * i + 1]);
      pal[i][2] = static_cast<uint8_t>(palette[3 * i + 2]);
      pal[i][3] = i < trns.size() ? static_cast<uint8_t>(trns[i]) : 255;
    }
  }
  Key key;
  // Reads two bytes from i, so the size tests below must come before each call.
  auto t16 = [&](size_t i) {
    return static_cast<uint16_t>((static_cast<uint8_t>(trns[i]) << 8) | static_cast<uint8_t>(trns[i + 1]));
  };
  if (colourType == 0 && trns.size() >= 2) {
    key.present = true;
    key.v[0] = t16(0);
  } else if (colourType == 2 && trns.size() >= 6) {
    key.present = true;
    key.v[0] = t16(0);
    key.v[1] = t16(2);
    key.v[2] = t16(4);
  }

  // Without IDAT data inflate fails at once; let it, before anything large is allocated.
  if (std::all_of(compressed.begin(), compressed.end(), [](std::string_view c) { return c.empty(); }))
    inflateInto(compressed, true, inner, nullptr, 0);

  const size_t stride = static_cast<size_t>(width) * 4;
  const size_t pixelBytes = stride * static_cast<size_t>(height);
  const size_t rawBytes = static_cast<size_t>(expected);
  int64_t rowCount = 0;
  // Interlaced images have more rows than their height, 15 for a height of 8, hence the cap that
  // keeps the report within 1000.
  auto rowDone = [&] {
    rowCount++;
    if (progress && rowCount % 64 == 0)
      progress(static_cast<int32_t>(800 + std::min(rowCount, height) * 200 / height), 1000);
  };

  // True when a row's samples take no more room than four bytes per pixel: 16-bit grey with alpha
  // fits, 16-bit RGB with six bytes does not.
  if (!interlace && rawBytes <= pixelBytes + static_cast<size_t>(height)) {
    // The rows inflate straight into the image's own buffer, at its end (or its start when they
    // are a little longer than the pixels, as 8-bit RGBA rows are by their filter bytes). Row y is
    // unfiltered into a small buffer and converted to pixel row y; those pixels never reach the
    // rows not yet read, since a row holds no more bytes than a pixel row (or, when rows are the
    // longer ones, starts no later than its pixel row), so one buffer serves for both.
    const PassGeom& g = passes[0];
    const size_t rowBytes = static_cast<size_t>(g.rowBytes);
    const size_t bufBytes = std::max(pixelBytes, rawBytes);
    auto img = std::make_shared<ImageData>();
    img->width = static_cast<int32_t>(width);
    img->height = static_cast<int32_t>(height);
    img->channels = 4;
    img->data.resize(bufBytes + kInflateSlack);
    uint8_t* buf = img->data.data();
    // A 2 x 2 image in 8-bit grey has 16 pixel bytes and 6 raw ones, so raw starts at byte 10. Row
    // 1 lies at 13 to 15, inside its own pixel row at 8 to 15.
    uint8_t* raw = buf + (bufBytes - rawBytes);
    size_t got = inflateInto(compressed, true, inner, raw, rawBytes);
    // Missing rows come from zero bytes.
    if (got < rawBytes) std::memset(raw + got, 0, rawBytes - got);
    std::vector<uint8_t> rows(2 * rowBytes, 0);
    uint8_t* prev = rows.data();
    uint8_t* cur = prev + rowBytes;
    for (int64_t y = 0; y < g.ph; y++) {
      const uint8_t* r = raw + static_cast<size_t>(y) * (rowBytes + 1);
      // The copy has to come before convertRow, whose output may overwrite these very bytes.
      std::memcpy(cur, r + 1, rowBytes);
      unfilterRow(r[0], cur, prev, rowBytes, unit);
      convertRow(cur, g.pw, colourType, depth, key, pal, buf + static_cast<size_t>(y) * stride, 4);
      std::swap(prev, cur);
      rowDone();
    }
    // Cuts off the slack and any raw bytes beyond the pixels.
    img->data.resize(pixelBytes);
    if (progress) progress(1000, 1000);
    return img;
  }

  // Interlaced images, and rows much longer than their pixels (16-bit samples): the rows are taken
  // from the stream as it inflates, one at a time, so only the image is held whole.
  Image img = newImage(static_cast<int32_t>(width), static_cast<int32_t>(height), 4);
  uint8_t* pixels = img->data.data();
  size_t widest = 0;
  for (const PassGeom& g : passes) widest = std::max(widest, static_cast<size_t>(g.rowBytes));
  std::vector<uint8_t> rows(2 * (widest + 1), 0);
  uint8_t* cur = rows.data();            // filter byte, then the row
  uint8_t* prev = cur + widest + 1;      // the unfiltered row above, zeros at a pass's start
  // Position in the stream, kept between calls of `take` because a piece of data may end in the
  // middle of a row.
  size_t pass = 0, filled = 0;
  int64_t y = 0;
  // Collects bytes until a filter byte and its row are complete, then unfilters the row and
  // spreads it over the pass's grid. Bytes after the last pass are dropped.
  auto take = [&](const uint8_t* data, size_t size) {
    while (size > 0 && pass < passes.size()) {
      const PassGeom& g = passes[pass];
      const size_t rowBytes = static_cast<size_t>(g.rowBytes);
      size_t part = std::min(size, rowBytes + 1 - filled);
      std::memcpy(cur + filled, data, part);
      filled += part;
      data += part;
      size -= part;
      if (filled < rowBytes + 1) break;
      unfilterRow(cur[0], cur + 1, prev + 1, rowBytes, unit);
      // In the sixth pass, which starts at column 1 with steps of 2, row 2 lands on image row 4
      // and fills columns 1, 3, 5 and so on.
      uint8_t* out =
          pixels + static_cast<size_t>(g.p.y0 + y * g.p.dy) * stride + static_cast<size_t>(g.p.x0) * 4;
      convertRow(cur + 1, g.pw, colourType, depth, key, pal, out, static_cast<size_t>(g.p.dx) * 4);
      std::swap(prev, cur);
      filled = 0;
      rowDone();
      if (++y == g.ph) {
        y = 0;
        ++pass;
        // After the swap prev holds the last row of the finished pass, which must not serve as the
        // row above the next pass's first one.
        std::fill(prev, prev + widest + 1, 0);
      }
    }
  };
  size_t got = inflateToSink(compressed, true, inner, static_cast<int64_t>(rawBytes), take);
  // Missing rows come from zero bytes.
  std::vector<uint8_t> zeros(std::min<size_t>(rawBytes - got, size_t{1} << 16) + 1, 0);
  // Goes through `take` so that a row cut off midway is completed first, under the filter type it
  // came with; the rows after it get filter type 0.
  for (size_t left = rawBytes - got; left > 0;) {
    size_t part = std::min(left, zeros.size());
    take(zeros.data(), part);
    left -= part;
  }
  if (progress) progress(1000, 1000);
  return img;
}

Image loadPng(const std::string& path) {
  return decodePng(readFileBytes(path));
}

// The length counts the data alone, while the CRC runs over type and data. The type must have four
// characters, since a shorter one would shift the fields after it.
void writePngChunk(std::string& output, std::string_view type, std::string_view data) {
  putBe32(output, static_cast<uint32_t>(data.size()));
  output.append(type.substr(0, 4));
  output.append(data);
  putBe32(output, crc32Update(crc32Update(0, type.substr(0, 4)), data));
}

std::string encodePng(const Image& image, bool compress) {
  const ImageData& im = *image;
  // Indexed by channel count: grey, grey with alpha, RGB, RGBA. Entry 0 is a filler, as zero
  // channels are refused below.
  static constexpr uint8_t kColourType[5] = {0, 0, 4, 2, 6};
  if (im.channels < 1 || im.channels > 4)
    throw ValueError("cannot write an image of that many channels as PNG");
  const size_t rowBytes = static_cast<size_t>(im.width) * static_cast<size_t>(im.channels);
  const size_t height = static_cast<size_t>(im.height);
  const size_t ch = static_cast<size_t>(im.channels);

  std::string raw;
  raw.resize((rowBytes + 1) * height);
  for (size_t y = 0; y < height; y++) {
    const uint8_t* src = im.data.data() + y * rowBytes;
    char* dst = raw.data() + y * (rowBytes + 1);
    if (compress) {
      // Filter type 1 stores differences from the same channel of the pixel on the left, modulo
      // 256: 10 after 250 becomes 16, and unfilterRow gets 250 + 16 = 266, that is 10, back.
      dst[0] = 1;
      for (size_t j = 0; j < rowBytes; j++)
        dst[1 + j] = static_cast<char>(j < ch ? src[j] : static_cast<uint8_t>(src[j] - src[j - ch]));
    } else {
      dst[0] = 0;
      std::memcpy(dst + 1, src, rowBytes);
    }
  }

  std::string idat;
  if (compress) {
    idat = zlibStream(raw, 1);
  } else {
    // Room for stored blocks of up to 65535 bytes with 5 bytes of header each, plus 2 bytes of
    // zlib header and 4 of checksum. 100000 raw bytes take two blocks and 100016 bytes in total.
    idat.reserve(raw.size() + raw.size() / 65535 * 5 + 11);
    idat += '\x78';
    idat += '\x01';
    size_t done = 0;
    // The body runs at least once, so that empty input still gets the final block a deflate stream
    // must end with.
    do {
      size_t piece = std::min<size_t>(raw.size() - done, 65535);
      bool last = done + piece == raw.size();
      idat += static_cast<char>(last ? 1 : 0);
      // The block's length and then its complement, both low byte first, unlike the big-endian
      // numbers of PNG and the zlib checksum.
      idat += static_cast<char>(piece);
      idat += static_cast<char>(piece >> 8);
      idat += static_cast<char>(~piece);
      idat += static_cast<char>(~piece >> 8);
      idat.append(raw, done, piece);
      done += piece;
    } while (done < raw.size());
    putBe32(idat, adler32(raw));
  }

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  putBe32(ihdr, static_cast<uint32_t>(im.width));
  putBe32(ihdr, static_cast<uint32_t>(im.height));
  ihdr += static_cast<char>(8);
  ihdr += static_cast<char>(kColourType[im.channels]);
  // Compression method, filter method and interlace method, all zero.
  ihdr.append(3, '\0');
  writePngChunk(out, "IHDR", ihdr);
  writePngChunk(out, "IDAT", idat);
  writePngChunk(out, "IEND", "");
  return out;
}

void writePng(const Image& image, const std::string& path) {
  std::string png = encodePng(image, false);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  // A stream that fails to open need not set errno, so EACCES stands in when it is 0.
  if (!f) throw std::system_error(errno ? errno : EACCES, std::generic_category(), "cannot create " + path);
  f.write(png.data(), static_cast<std::streamsize>(png.size()));
  // Flushed before the test, since an error in writing out buffered bytes would go unnoticed in
  // the destructor.
  f.flush();
  if (!f) throw std::system_error(EIO, std::generic_category(), "cannot write " + path);
}

// The const covers the handle, not the pixels: whoever shares this image sees it flipped.
void flipVertical(const Image& image) {
  ImageData& im = *image;
  const size_t rowBytes = static_cast<size_t>(im.width) * static_cast<size_t>(im.channels);
  const int32_t h = im.height;
  // Swaps rows from the outside in. With 5 rows, 0 trades with 4 and 1 with 3, and the middle one
  // stays.
  for (int32_t i = 0; i < h / 2; i++) {
    uint8_t* a = im.data.data() + static_cast<size_t>(i) * rowBytes;
    uint8_t* b = im.data.data() + static_cast<size_t>(h - 1 - i) * rowBytes;
    std::swap_ranges(a, a + rowBytes, b);
  }
}

}  // namespace mirsel
