/*
 * Checks the VP8 decoder from loop filter strengths to finished pixels. The vector filter and
 * upsampler are compared byte for byte with their scalar twins on pseudo-random data, and
 * prediction is checked against the fixed borders of the first macroblock. Whole frames go through
 * decodeVp8 and are compared with the pixels dwebp gives for the same frame wrapped in a file. The
 * remaining tests cover error messages, progress values and stopping from the callback. Tests that
 * call single stages must set up the decoder's strides and planes themselves.
 */
#include "codecs/vp8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "base/errors.h"
#include "codecs/webp_internal.h"
#include "vp8_test_util.h"
#include "webp_test_util.h"

namespace mirsel {
namespace {

using webptest::firstPartition;
using webptest::frameBytes;
using webptest::frameOf;
using webptest::FrameParams;
using webptest::headersOf;
using webptest::messageOf;

TEST(Vp8Filter, Strengths) {
  FrameParams s;
  s.filterLevel = 32;
  s.sharpness = 5;
  Vp8Decoder dec = headersOf(frameOf(s));
  // Parsing the headers only stores the levels, so this has to run before strengths are read. With
  // sharpness 5, 32 >> 2 = 8 is capped at 9 - 5 = 4 for the interior limit, and the edge limit is
  // 2 * 32 + 4 = 68.
  computeFilterStrengths(dec);
  EXPECT_EQ(dec.filterType, 2);
  EXPECT_EQ(dec.strengths[0][0].interior, 4);
  EXPECT_EQ(dec.strengths[0][0].limit, 68);
  EXPECT_EQ(dec.strengths[0][0].hevThreshold, 1);
  // The second index tells whether inner block edges are filtered even when the macroblock has no
  // coefficients.
  EXPECT_EQ(dec.strengths[0][1].inner, 1);

  // The frame level 0 turns filtering off, whatever the segments say.
  FrameParams off;
  off.segments = true;
  off.segFilter[0] = 40;
  dec = headersOf(frameOf(off));
  EXPECT_EQ(dec.filterType, 0);

  FrameParams simple;
  simple.filterLevel = 63;
  simple.simpleFilter = true;
  dec = headersOf(frameOf(simple));
  computeFilterStrengths(dec);
  EXPECT_EQ(dec.filterType, 1);
  // Level 63 is in the top band of the key frame thresholds (40 and up), while 32 above falls in
  // the middle one.
  EXPECT_EQ(dec.strengths[0][0].hevThreshold, 2);
  EXPECT_EQ(dec.strengths[0][0].limit, 2 * 63 + 63);
}

// The vector loop filter gives the same bytes as the line-by-line one, on planes smooth enough
// for every branch (filtered or not, high edge variance or not) to be taken.
TEST(Vp8Filter, VectorAndScalarAgree) {
  // The fixed seed gives the same planes on every run, so a failing trial number can be
  // reproduced.
  std::mt19937 rng(5);
  for (int trial = 0; trial < 60; ++trial) {
    Vp8Decoder dec;
    dec.mbCols = 3;
    dec.mbRows = 3;
    dec.strideY = 48;
    dec.strideUV = 24;
    // Every third trial uses the simple filter, the others the normal one.
    dec.filterType = trial % 3 == 0 ? 1 : 2;
    const int spread = 1 + trial % 40;
    // Fills a plane with a random walk whose steps stay within -spread to spread, so neighbours
    // are often close enough to be filtered. About one byte in 16 is an unrelated value, which
    // makes sharp edges without moving the walk.
    auto fill = [&](Vp8Plane& p, size_t n) {
      p.allocate(n);
      int v = static_cast<int>(rng() % 256);
      for (size_t i = 0; i < n; ++i) {
        v = std::clamp(v + static_cast<int>(rng() % static_cast<uint32_t>(2 * spread + 1)) - spread, 0, 255);
        p[i] = static_cast<uint8_t>(rng() % 16 == 0 ? rng() % 256 : static_cast<uint32_t>(v));
      }
    };
    fill(dec.planeY, 48 * 48);
    fill(dec.planeU, 24 * 24);
    fill(dec.planeV, 24 * 24);
    dec.filters.resize(3);
    Vp8Decoder twin;
    twin.mbCols = 3;
    twin.strideY = 48;
    twin.strideUV = 24;
    twin.filterType = dec.filterType;
    twin.planeY.allocate(48 * 48);
    twin.planeU.allocate(24 * 24);
    twin.planeV.allocate(24 * 24);
    // Both filters work in place, so the twin needs its own copy taken before the first row is
    // filtered.
    std::memcpy(&twin.planeY[0], &dec.planeY[0], 48 * 48);
    std::memcpy(&twin.planeU[0], &dec.planeU[0], 24 * 24);
    std::memcpy(&twin.planeV[0], &dec.planeV[0], 24 * 24);
    // Rows must go from top to bottom in both decoders: filtering a row's top edge also changes
    // pixels of the row above, and later edges read the changed values.
    for (int row = 0; row < 3; ++row) {
      for (Vp8FilterInfo& f : dec.filters) {
        const int level = static_cast<int>(rng() % 64);
        f.interior = 1 + static_cast<int>(rng() % 63);
        // Level 0 gets limit 0 instead of the formula's value, to cover unfiltered macroblocks.
        // Level 10 with interior 5 would give 25.
        f.limit = level == 0 ? 0 : 2 * level + f.interior;
        f.hevThreshold = static_cast<uint8_t>(rng() % 3);
        f.inner = static_cast<uint8_t>(rng() % 2);
      }
      twin.filters = dec.filters;
      filterRow(dec, row);
      filterRowScalar(twin, row);
    }
    ASSERT_EQ(0, std::memcmp(&dec.planeY[0], &twin.planeY[0], 48 * 48)) << trial;
    ASSERT_EQ(0, std::memcmp(&dec.planeU[0], &twin.planeU[0], 24 * 24)) << trial;
    ASSERT_EQ(0, std::memcmp(&dec.planeV[0], &twin.planeV[0], 24 * 24)) << trial;
  }
}

// The vector upsampler gives the same pixels as the pixel-by-pixel one at every width.
TEST(Vp8Output, UpsamplerAgreesAtEveryWidth) {
  std::mt19937 rng(9);
  for (int width = 1; width <= 80; ++width) {
    // Chroma has half the luma width, rounded up: 5 luma pixels need 3 chroma samples.
    const int cw = (width + 1) / 2;
    std::vector<uint8_t> y(static_cast<size_t>(width)), u[2], v[2];
    for (uint8_t& b : y) b = static_cast<uint8_t>(rng());
    for (int k = 0; k < 2; ++k) {
      u[k].resize(static_cast<size_t>(cw));
      v[k].resize(static_cast<size_t>(cw));
      // About a third of the chroma bytes are 0 or 255, so that the conversion often has to clamp
      // its results.
      for (uint8_t& b : u[k]) b = static_cast<uint8_t>(rng() % 3 == 0 ? (rng() % 2) * 255 : rng());
      for (uint8_t& b : v[k]) b = static_cast<uint8_t>(rng() % 3 == 0 ? (rng() % 2) * 255 : rng());
    }
    std::vector<uint8_t> fast(static_cast<size_t>(width) * 4), plain(fast.size());
    upsampleRowToRgba(y.data(), u[0].data(), v[0].data(), u[1].data(), v[1].data(), fast.data(), width);
    upsampleRowToRgbaScalar(y.data(), u[0].data(), v[0].data(), u[1].data(), v[1].data(), plain.data(), width,
                            0);
    ASSERT_EQ(fast, plain) << width;
  }
  // Grey 128 everywhere is (130, 130, 130) with the conversion's constants.
  const uint8_t grey[2] = {128, 128};
  uint8_t px[8];
  upsampleRowToRgba(grey, grey, grey, grey, grey, px, 2);
  // Neutral chroma adds nothing, and luma gives (128 - 16) * 1.164 = 130.4, hence 130. Alpha is
  // always 255.
  EXPECT_EQ(std::vector<uint8_t>(px, px + 8), (std::vector<uint8_t>{130, 130, 130, 255, 130, 130, 130, 255}));
}

// Luma of the first macroblock, predicted with a 16 x 16 mode and nothing added.
TEST(Vp8Reconstruction, FirstMacroblockBorders) {
  struct Case {
    uint8_t mode;
    int value;
  } cases[] = {{kPredDC, 128}, {kPredVE, 127}, {kPredHE, 129}, {kPredTM, 129}};
  for (const Case& c : cases) {
    FrameParams s;
    s.yMode = c.mode;
    s.uvMode = c.mode;
    const std::string frame = frameOf(s);
    Vp8Decoder dec = headersOf(frame);
    // Buffers for exactly one macroblock: 16 x 16 luma and two 8 x 8 chroma planes. The top rows
    // hold zeros, so a prediction that read them in place of the fixed border would not give 127
    // for VE.
    dec.strideY = 16;
    dec.strideUV = 8;
    dec.topY.assign(16, 0);
    dec.topU.assign(8, 0);
    dec.topV.assign(8, 0);
    dec.planeY.allocate(256);
    dec.planeU.allocate(64);
    dec.planeV.allocate(64);
    readIntraModes(dec);
    // Stands in for readResiduals and must come after the modes and before reconstruction, which
    // uses the coefficient state it leaves.
    skipResiduals(dec, 0);
    reconstructRow(dec, 0);
    EXPECT_EQ(std::vector<uint8_t>(&dec.planeY[0], &dec.planeY[0] + 256),
              std::vector<uint8_t>(256, static_cast<uint8_t>(c.value)))
        << int(c.mode);
    EXPECT_EQ(std::vector<uint8_t>(&dec.planeU[0], &dec.planeU[0] + 64),
              std::vector<uint8_t>(64, static_cast<uint8_t>(c.value)))
        << int(c.mode);
  }
}

TEST(Vp8Decode, CraftedFramesMatchDwebp) {
  struct Case {
    int width, height;
    uint8_t y, uv;
    int filterLevel;
    bool skipAll;
  } cases[] = {
      {1, 1, kPredDC, kPredDC, 0, true},     {17, 17, kPredTM, kPredVE, 20, true},
      {33, 18, kPredHE, kPredTM, 0, false},  {40, 40, kPredVE, kPredHE, 63, false},
      {16, 320, kPredTM, kPredDC, 10, true},
  };
  for (const Case& c : cases) {
    FrameParams s;
    s.width = c.width;
    s.height = c.height;
    s.yMode = c.y;
    s.uvMode = c.uv;
    s.filterLevel = c.filterLevel;
    s.skipAll = c.skipAll;
    // Zero bytes decode as a run of 0 bits, so where macroblocks are not skipped each block ends
    // at its first token and adds nothing to the prediction.
    const std::string frame = frameBytes(firstPartition(s), s.width, s.height, 1, std::string(64, '\0'));
    const std::string path = testsupport::freshScratchPath("crafted.webp");
    // dwebp reads a complete WebP file, while decodeVp8 below takes the bare frame.
    webptest::writeFile(path, webptest::riff(webptest::chunk("VP8 ", frame)));
    const webptest::Pam ref = webptest::dwebpPixels(path);
    // A container size of 0 x 0 turns off the size comparison, and the empty callback means no
    // progress reports.
    const Image img = decodeVp8(frame, {}, 0, 1000, 0, 0);
    ASSERT_EQ(img->width, ref.width);
    ASSERT_EQ(img->height, ref.height);
    EXPECT_EQ(img->data, ref.data) << c.width << "x" << c.height;
    std::remove(path.c_str());
  }
}

TEST(Vp8Decode, Failures) {
  // 256 macroblocks need far more mode data than the 20 bytes kept in the cut case, so the reader
  // runs past the end of the partition.
  FrameParams big;
  big.width = 256;
  big.height = 256;
  const std::string first = firstPartition(big);
  FrameParams tokens = big;
  tokens.skipAll = false;
  struct Case {
    const char* name;
    std::string frame;
    // The size stated by the container, or 0 for none.
    int width, height;
    const char* message;
  } cases[] = {
      {"size", frameOf(FrameParams{}), 16, 17, "WebP: VP8 frame size does not match the container"},
      {"modes cut", frameBytes(first.substr(0, 20), 256, 256, 1), 0, 0,
       "WebP: premature end of VP8 partition 0"},
      {"tokens cut", frameOf(tokens), 0, 0, "WebP: premature end of VP8 data"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf([&] { decodeVp8(c.frame, {}, 0, 1000, c.width, c.height); }), c.message) << c.name;
  }
}

TEST(Vp8Decode, ProgressEveryEightRows) {
  FrameParams s;
  s.height = 320;  // 20 macroblock rows
  std::vector<int32_t> calls;
  decodeVp8(
      frameOf(s), [&](int32_t done, int32_t) { calls.push_back(done); }, 0, 1000, 0, 0);
  // The rows share 900 of the 1000 units: 8 of 20 give 360, 16 give 720 and the last gives 900.
  // The final 100 are reported when the decode is done.
  EXPECT_EQ(calls, (std::vector<int32_t>{360, 720, 900, 1000}));
  // An exception thrown by the callback must reach the caller unchanged, as this is how a decode
  // is stopped.
  EXPECT_THROW(decodeVp8(
                   frameOf(s), [](int32_t, int32_t) { throw OpStopped(); }, 0, 1000, 0, 0),
               OpStopped);
}

}  // namespace
}  // namespace mirsel
