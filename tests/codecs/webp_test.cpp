/*
 * Tests WebP decoding from whole files down to single ALPH payloads. Fixture pictures are compared
 * with the pixels that dwebp gives, and pictures made at run time with the pixels handed to cwebp,
 * so these tests need the command line tools. The container tests instead build files in memory,
 * wrapping prediction-only VP8 frames or the payload of a one-pixel lossless fixture in chunks.
 * Bad files are told apart by their exact error message. The last test follows the progress
 * callback and stops a decode from inside it.
 */
#include "codecs/webp.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/errors.h"
#include "codecs/vp8.h"
#include "codecs/webp_internal.h"
#include "vp8_test_util.h"
#include "webp_test_util.h"

namespace mirsel {
namespace {

using webptest::chunk;
using webptest::le24;
using webptest::le32;
using webptest::messageOf;
using webptest::riff;
using namespace std::string_literals;

// Fixtures against dwebp: lossless pictures byte for byte, lossy ones within 2 levels.
TEST(WebpDecode, FixturesMatchDwebp) {
  struct Case {
    const char* file;
    // When false, each byte may differ by up to 2, alpha included; when true, the data must be
    // equal.
    bool lossless;
  } cases[] = {
      {"lossy_q5.webp", false},
      {"lossy_q50.webp", false},
      {"lossy_q90.webp", false},
      {"lossy_q100.webp", false},
      {"lossy_simple_filter.webp", false},
      {"lossy_segments.webp", false},
      {"lossy_partitions.webp", false},
      {"lossless.webp", true},
      {"lossless_palette.webp", true},
      {"alpha_filter_none.webp", false},
      {"alpha_filter_fast.webp", false},
      {"alpha_filter_best.webp", false},
      {"alpha_raw.webp", false},
      {"alpha_lossless.webp", true},
      {"odd_1x1.webp", false},
      {"odd_1x1_lossless.webp", true},
      {"odd_17x17.webp", false},
      {"odd_17x17_lossless.webp", true},
      {"vp8x_exif.webp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = webptest::dataPath(c.file);
    const std::string bytes = webptest::readFile(path);
    ASSERT_TRUE(isWebp(bytes));
    const webptest::Pam ref = webptest::dwebpPixels(path);
    const Image img = decodeWebp(bytes);
    ASSERT_EQ(img->channels, 4);
    ASSERT_EQ(img->width, ref.width);
    ASSERT_EQ(img->height, ref.height);
    // Equal sizes keep the loop below within both buffers.
    ASSERT_EQ(img->data.size(), ref.data.size());
    if (c.lossless) {
      EXPECT_EQ(img->data, ref.data);
      continue;
    }
    int worst = 0;
    // The bytes are promoted to int before the subtraction, so a negative difference does not
    // wrap.
    for (size_t i = 0; i < ref.data.size(); ++i)
      worst = std::max(worst, std::abs(img->data[i] - ref.data[i]));
    EXPECT_LE(worst, 2);
  }
}

TEST(WebpDecode, PartitionFixtureHasEightPartitions) {
  const std::string bytes = webptest::readFile(webptest::dataPath("lossy_partitions.webp"));
  // Parsing starts at 12, past "RIFF", the 4-byte size and "WEBP".
  const std::vector<WebpChunk> chunks = parseWebpChunks(bytes, 12, static_cast<int64_t>(bytes.size()));
  ASSERT_EQ(chunks[0].fourcc, "VP8 ");
  const Vp8Decoder dec = webptest::headersOf(
      bytes.substr(static_cast<size_t>(chunks[0].offset), static_cast<size_t>(chunks[0].size)));
  EXPECT_EQ(dec.partsMinus1, 7);
}

// The first frame of an animation, on a transparent black canvas, against dwebp of the frame that
// webpmux extracts.
TEST(WebpDecode, AnimationFirstFrame) {
  struct Case {
    const char* file;
    // The canvas size is followed by the place of the frame's top left corner on it.
    int canvasW, canvasH, x, y;
    bool lossless;
  } cases[] = {
      {"anim_img2webp.webp", 40, 30, 0, 0, false},
      {"anim_mux.webp", 50, 36, 10, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string frame = testsupport::freshScratchPath("frame1.webp");
    // webpmux counts frames from 1.
    ASSERT_EQ(webptest::runTool({"webpmux", "-get", "frame", "1", webptest::dataPath(c.file), "-o", frame}),
              0);
    const webptest::Pam ref = webptest::dwebpPixels(frame);
    std::remove(frame.c_str());
    const Image img = decodeWebp(webptest::readFile(webptest::dataPath(c.file)));
    ASSERT_EQ(img->width, c.canvasW);
    ASSERT_EQ(img->height, c.canvasH);
    int worst = 0;
    for (int y = 0; y < c.canvasH; ++y) {
      for (int x = 0; x < c.canvasW; ++x) {
        const bool inside = x >= c.x && x < c.x + ref.width && y >= c.y && y < c.y + ref.height;
        for (int k = 0; k < 4; ++k) {
          const int got = img->data[static_cast<size_t>((y * c.canvasW + x) * 4 + k)];
          // Subtracting the corner turns canvas coordinates into frame coordinates: in the mux
          // case canvas pixel (12, 7) is frame pixel (2, 1). Outside the frame all four channels
          // must be 0.
          const int want =
              inside ? ref.data[static_cast<size_t>(((y - c.y) * ref.width + (x - c.x)) * 4 + k)] : 0;
          worst = std::max(worst, std::abs(got - want));
        }
      }
    }
    // One maximum covers the frame and its surroundings, so a lossless case also demands an
    // exactly zero border.
    EXPECT_LE(worst, c.lossless ? 0 : 2);
  }
}

// --- crafted containers ---

std::string vp8Frame(int w, int h) {
  webptest::FrameParams s;
  s.width = w;
  s.height = h;
  return webptest::frameOf(s);
}

// Cuts off the 12-byte RIFF header and the 8-byte chunk header. Everything after them is returned,
// so the fixture has to be a simple file with the image as its one chunk.
std::string vp8lPayload() {
  const std::string bytes = webptest::readFile(webptest::dataPath("odd_1x1_lossless.webp"));
  return bytes.substr(20, bytes.size() - 20);
}

// The payload is 10 bytes: flags, three reserved bytes, then width and height less one in 24 bits
// each. A side of 2^24 therefore still fits, as 0xffffff. Flag value 2 marks an animation.
std::string vp8x(int w, int h, uint8_t flags = 0) {
  return chunk("VP8X",
               std::string(1, static_cast<char>(flags)) + std::string(3, '\0') + le24(w - 1) + le24(h - 1));
}

// Offsets are stored halved, so x and y must be even: 5 would come back as 4. Five 24-bit fields
// (the last is the duration, 100) and one flag byte make a 16-byte header before the frame's own
// chunks.
std::string anmf(int x, int y, int w, int h, const std::string& inner) {
  return chunk("ANMF", le24(x / 2) + le24(y / 2) + le24(w - 1) + le24(h - 1) + le24(100) + "\0"s + inner);
}

// The header byte 0 means neither compression nor filter, so the n values stand as they are.
std::string rawAlpha(int n, uint8_t value) {
  return "\0"s + std::string(static_cast<size_t>(n), static_cast<char>(value));
}

// Most cases sit one step past a limit. A 16384 x 16384 canvas gets as far as the missing image,
// but one more column is too large; 2^24 x 2^24 is 2^48 pixels, which a 32-bit product would turn
// into 0. The ANMF one pixel right ends at 2 + 17 = 19 on a canvas 18 wide. Those out-of-canvas
// frames hold no image, so their message also shows that position is checked before content.
TEST(WebpContainer, Failures) {
  // This frame matches the 16 x 16 canvases below, so that a case fails for its own reason and not
  // for a size mismatch.
  const std::string frame16 = vp8Frame(16, 16);
  struct Case {
    const char* name;
    // The files contain zero bytes, so literals need the s suffix or an explicit length; a plain
    // literal would end at its first zero.
    std::string file;
    const char* message;
  } cases[] = {
      {"short", "RIFF\x04\0\0\0WEB"s, "WebP: not a WebP file"},
      {"magic", "RIFF\x04\0\0\0WEBQ"s, "WebP: not a WebP file"},
      {"RIFF size 4", std::string("RIFF\x04\0\0\0WEBP", 12), "WebP: bad RIFF size"},
      {"RIFF size 12, nothing after", std::string("RIFF\x0c\0\0\0WEBP", 12), "WebP: truncated file"},
      {"chunk past the range", "RIFF" + le32(4 + 8 + 4) + "WEBP" + "ALPH" + le32(5) + "abcd",
       "WebP: truncated ALPH chunk"},
      {"unknown first chunk", riff(chunk("ABCD", "x")), "WebP: unknown first chunk ABCD"},
      {"VP8X of 9 bytes", riff(chunk("VP8X", std::string(9, '\0'))), "WebP: bad VP8X chunk"},
      {"canvas 16385 x 16384", riff(vp8x(16385, 16384) + chunk("VP8 ", frame16)), "WebP: canvas too large"},
      {"canvas 2^24 x 2^24", riff(vp8x(1 << 24, 1 << 24) + chunk("VP8 ", frame16)), "WebP: canvas too large"},
      {"canvas 16384 x 16384, VP8X alone", riff(vp8x(16384, 16384)), "WebP: no image data"},
      {"metadata only", riff(vp8x(16, 16) + chunk("EXIF", "abc")), "WebP: no image data"},
      {"ANMF of 15 bytes", riff(vp8x(16, 16, 2) + chunk("ANMF", std::string(15, '\0'))),
       "WebP: bad ANMF chunk"},
      {"ANMF one pixel right", riff(vp8x(18, 16, 2) + anmf(2, 0, 17, 16, "")),
       "WebP: ANMF frame outside the canvas"},
      {"ANMF one pixel down", riff(vp8x(16, 16, 2) + anmf(0, 2, 16, 15, "")),
       "WebP: ANMF frame outside the canvas"},
      {"ANMF without image", riff(vp8x(16, 16, 2) + anmf(0, 0, 16, 16, chunk("ALPH", "\0\0"s))),
       "WebP: no image data"},
      {"animation flag, bare VP8", riff(vp8x(16, 16, 2) + chunk("VP8 ", frame16)),
       "WebP: animation without ANMF frames"},
      {"empty VP8", riff(chunk("VP8 ", "")), "WebP: empty VP8 chunk"},
      {"empty VP8L", riff(chunk("VP8L", "")), "WebP: empty VP8L chunk"},
      {"VP8 of the wrong size", riff(vp8x(16, 17) + chunk("VP8 ", frame16)),
       "WebP: VP8 frame size does not match the container"},
      {"VP8L of the wrong size", riff(vp8x(2, 1) + chunk("VP8L", vp8lPayload())),
       "WebP: VP8L image size does not match the container"},
      {"empty ALPH", riff(vp8x(16, 16) + chunk("ALPH", "") + chunk("VP8 ", frame16)),
       "WebP: ALPH chunk too short"},
      {"ALPH of 1 byte", riff(vp8x(16, 16) + chunk("ALPH", std::string(1, '\0')) + chunk("VP8 ", frame16)),
       "WebP: ALPH chunk too short"},
      {"ALPH compression 2", riff(vp8x(16, 16) + chunk("ALPH", "\x02\0"s) + chunk("VP8 ", frame16)),
       "WebP: bad ALPH header"},
      {"ALPH header 32", riff(vp8x(16, 16) + chunk("ALPH", "\x20\0"s) + chunk("VP8 ", frame16)),
       "WebP: bad ALPH header"},
      {"raw ALPH one short", riff(vp8x(16, 16) + chunk("ALPH", rawAlpha(255, 7)) + chunk("VP8 ", frame16)),
       "WebP: ALPH data too short"},
      {"VP8L errors pass through", riff(chunk("VP8L", "\x2f\0\0\0"s)), "WebP: bad VP8L signature"},
  };
  for (const Case& c : cases) {
    // A file that decodes gives "(no error)", which matches no entry here, so unexpected success
    // fails as well.
    EXPECT_EQ(messageOf([&] { decodeWebp(c.file); }), c.message) << c.name;
  }
}

// Pixels are numbered row by row, four bytes each with alpha last: pixel 2 has its alpha at byte
// 11.
uint8_t alphaAt(const Image& img, int i) {
  return img->data[static_cast<size_t>(4 * i + 3)];
}

TEST(WebpContainer, AlphaChunkPlacement) {
  const std::string frame = vp8Frame(4, 2);
  const std::string alph = chunk("ALPH", rawAlpha(8, 77));
  struct Case {
    const char* name;
    std::string file;
    // 255 is expected where no ALPH chunk takes effect. The values 77 and 9 differ so that the
    // result tells which chunk was used.
    uint8_t alpha;
  } cases[] = {
      {"simple file looks at its first chunk only", riff(chunk("VP8 ", frame) + alph), 255},
      {"VP8X, ALPH, VP8", riff(vp8x(4, 2) + alph + chunk("VP8 ", frame)), 77},
      {"VP8X, VP8, ALPH", riff(vp8x(4, 2) + chunk("VP8 ", frame) + alph), 255},
      {"later ALPH chunks ignored",
       riff(vp8x(4, 2) + alph + chunk("ALPH", rawAlpha(8, 9)) + chunk("VP8 ", frame)), 77},
  };
  for (const Case& c : cases) {
    const Image img = decodeWebp(c.file);
    ASSERT_EQ(img->width, 4) << c.name;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(alphaAt(img, i), c.alpha) << c.name;
  }
  // A lossless picture keeps its own alpha.
  const Image own = decodeWebp(webptest::readFile(webptest::dataPath("odd_1x1_lossless.webp")));
  const Image withAlph =
      decodeWebp(riff(vp8x(1, 1) + chunk("ALPH", rawAlpha(1, 3)) + chunk("VP8L", vp8lPayload())));
  EXPECT_EQ(withAlph->data, own->data);
}

TEST(WebpContainer, RangesPaddingAndAnimationPlacement) {
  const std::string frame = vp8Frame(4, 2);
  const Image plain = decodeWebp(riff(chunk("VP8 ", frame)));
  // Bytes after the RIFF range are ignored, even when they look like a chunk.
  const Image trailing = decodeWebp(riff(chunk("VP8 ", frame)) + "ALPH" + le32(1000) + "xx");
  // The trailing chunk claims 1000 bytes but has 2, so parsing it would end in an error instead of
  // a picture.
  EXPECT_EQ(trailing->data, plain->data);
  // An odd-sized chunk is followed by a pad byte.
  const Image padded = decodeWebp(riff(vp8x(4, 2) + chunk("ICCP", "abc") + chunk("VP8 ", frame)));
  // ICCP holds 3 bytes, so the VP8 header starts one byte later than the size alone says; without
  // skipping the pad its name would be misread.
  EXPECT_EQ(padded->data, plain->data);

  // A frame reaching exactly to the canvas edge, with the animation flag clear.
  const Image anim = decodeWebp(riff(vp8x(8, 6) + anmf(4, 4, 4, 2, chunk("VP8 ", frame))));
  ASSERT_EQ(anim->width, 8);
  ASSERT_EQ(anim->height, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t* p = &anim->data[static_cast<size_t>((y * 8 + x) * 4)];
      if (x >= 4 && y >= 4) {
        EXPECT_EQ(0, std::memcmp(p, &plain->data[static_cast<size_t>(((y - 4) * 4 + (x - 4)) * 4)], 4));
      } else {
        // The OR of the four bytes is 0 only when each of them is 0.
        EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
      }
    }
  }
}

TEST(WebpAlpha, RawValuesAndFilters) {
  // Exactly width x height values after the header are enough.
  EXPECT_EQ(decodeAlphaChunk(rawAlpha(6, 5), 3, 2), std::vector<uint8_t>(6, 5));
  // Restoring adds a predictor to each stored byte modulo 256. Filter 1 uses the left neighbour,
  // filter 2 the one above, and filter 3 left + above - upper left, clipped to 0..255. The first
  // row always uses the left and the first column the one above. In the last byte of the second
  // row, filter 1 gives 250 + 13 = 263, so 7, and filter 2 gives 250 + 30 = 280, so 24. The
  // clipped cases compute 44 + 44 - 200 = -112, taken as 0, and 250 + 250 - 10 = 490, taken as
  // 255.
  struct Case {
    int filter;
    std::vector<uint8_t> stored;
    std::vector<uint8_t> restored;
  } cases[] = {
      {1, {10, 10, 10, 1, 2, 250}, {10, 20, 30, 11, 13, 7}},
      {2, {10, 10, 10, 1, 2, 250}, {10, 20, 30, 11, 22, 24}},
      {3, {10, 10, 10, 0, 0, 0, 0, 0, 0}, {10, 20, 30, 10, 20, 30, 10, 20, 30}},
      {3, {200, 100, 0, 100, 0, 0}, {200, 44, 44, 44, 0, 0}},       // predictor clipped to 0
      {3, {10, 240, 0, 240, 0, 0}, {10, 250, 250, 250, 255, 255}},  // and to 255
  };
  for (const Case& c : cases) {
    // The width is fixed at 3, so the number of stored bytes must be a multiple of 3.
    const int w = 3, h = static_cast<int>(c.stored.size()) / 3;
    // The filter number sits in bits 2 and 3 of the header; filter 3 with the hint gives 0x1c.
    std::string payload(1, static_cast<char>(c.filter << 2 | 0x10));  // with the ignored hint bit
    payload.append(c.stored.begin(), c.stored.end());
    EXPECT_EQ(decodeAlphaChunk(payload, w, h), c.restored) << "filter " << c.filter;
  }
}

// Lossless pictures of some size, encoded by cwebp at run time, decode to their own pixels: wide
// rows give the predictors and the colour transform long runs of one block, and an opaque picture
// (a single alpha symbol) is read beside translucent ones and one of few colours.
TEST(WebpDecode, LosslessPicturesFromCwebpDecodeToTheirPixels) {
  constexpr int kW = 640, kH = 160;
  struct Case {
    const char* name;
    int alpha;  // 0 opaque, 1 varying, 2 few colours with some transparent
  };
  // A fixed seed makes the pictures the same in each run. It lives outside the case loop, so later
  // cases continue the sequence.
  uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // Gives 0 to 7, taken from bits 16 to 18 of the state.
    return static_cast<int>((seed >> 16) & 7);
  };
  for (const Case& c : {Case{"opaque", 0}, Case{"translucent", 1}, Case{"few colours", 2}}) {
    std::string pam = "P7\nWIDTH " + std::to_string(kW) + "\nHEIGHT " + std::to_string(kH) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // A slope plus a checkerboard of 80 x 40 tiles, every other one 40 brighter. The sum can
        // pass 255, and the casts below then wrap, which is harmless because only equality with
        // the source pixels counts.
        const int shade = (x * 3 + y * 2) / 5 + ((x / 80 + y / 40) % 2) * 40;
        uint8_t px[4] = {static_cast<uint8_t>(shade + noise()), static_cast<uint8_t>(255 - shade + noise()),
                         static_cast<uint8_t>((x ^ y) + noise()), 255};
        if (c.alpha == 1) px[3] = static_cast<uint8_t>(y + x / 4 + noise());
        if (c.alpha == 2) {
          // k runs from 0 to 3, so the picture has four colours. For k = 3 the pixel is (180, 50,
          // 27) with alpha 0, a transparent pixel whose colour still has to survive.
          const int k = (x / 7 + y / 5) % 4;
          px[0] = static_cast<uint8_t>(k * 60);
          px[1] = static_cast<uint8_t>(200 - k * 50);
          px[2] = static_cast<uint8_t>(k * 9);
          px[3] = k == 3 ? 0 : 255;
        }
        rgba.insert(rgba.end(), px, px + 4);
      }
    pam.append(rgba.begin(), rgba.end());
    const std::string source = testsupport::freshScratchPath("picture.pam");
    webptest::writeFile(source, pam);
    // Both efforts read the same source picture, so it is removed only after this loop.
    for (const char* effort : {"1", "5"}) {
      SCOPED_TRACE(std::string(c.name) + " effort " + effort);
      const std::string file = testsupport::freshScratchPath("picture.webp");
      // Without -exact, cwebp may change the colour of fully transparent pixels, and the
      // comparison of the few-colours picture would fail.
      ASSERT_EQ(webptest::runTool({"cwebp", "-quiet", "-lossless", "-exact", "-z", effort, source, "-o", file}), 0);
      const Image img = decodeWebp(webptest::readFile(file));
      std::remove(file.c_str());
      ASSERT_EQ(img->width, kW);
      ASSERT_EQ(img->height, kH);
      EXPECT_TRUE(img->data == rgba);
    }
    std::remove(source.c_str());
  }
}

TEST(WebpDecode, ProgressAndCancellation) {
  for (const char* file : {"lossy_q50.webp", "lossless.webp", "anim_img2webp.webp"}) {
    const std::string bytes = webptest::readFile(webptest::dataPath(file));
    std::vector<int32_t> calls;
    decodeWebp(bytes, [&](int32_t done, int32_t total) {
      EXPECT_EQ(total, 1000);
      calls.push_back(done);
    });
    // The first call must report 0 and the last 1000, which takes at least two calls. It also
    // ensures that the second call, used below to stop the decode, takes place.
    ASSERT_GE(calls.size(), 2u) << file;
    EXPECT_EQ(calls.front(), 0) << file;
    EXPECT_EQ(calls.back(), 1000) << file;
    // Equal neighbours pass, so progress may repeat a value but not go back.
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end())) << file;
    int seen = 0;
    EXPECT_THROW(decodeWebp(bytes,
                            [&](int32_t, int32_t) {
                              // Throwing from the callback is how a caller cancels; the decoder
                              // has to let the exception out with its type unchanged.
                              if (++seen == 2) throw OpStopped();
                            }),
                 OpStopped)
        << file;
  }
}

}  // namespace
}  // namespace mirsel
