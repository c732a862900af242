/*
 * Checks how VP8 frame headers and residual tokens are parsed, using small frames assembled in
 * memory. Broken frames must each end in an exact error message. Good ones are parsed into a
 * Vp8Decoder, whose size, partition and quantiser fields are then compared. The residual test
 * carries one decoder through the headers, readIntraModes and readResiduals in that order, as each
 * stage works from what the earlier ones stored there.
 */
#include <gtest/gtest.h>

#include "codecs/vp8.h"
#include "vp8_test_util.h"

namespace mirsel {
namespace {

using webptest::firstPartition;
using webptest::frameBytes;
using webptest::frameOf;
using webptest::FrameParams;
using webptest::headersOf;
using webptest::messageOf;

TEST(Vp8Headers, Failures) {
  // Four token partitions need three 3-byte sizes, since the last size is implied. The cut table
  // below keeps 8 of those 9 bytes.
  FrameParams four;
  four.partitionsLog2 = 2;
  const std::string first4 = firstPartition(four);
  // Bit 0 clear means a key frame, the profile starts at bit 1, bit 4 marks the frame as shown and
  // the first partition's length starts at bit 5.
  const std::string tag0 = webptest::le24((1u << 4) | (0u << 5));
  struct Case {
    const char* name;
    // Literals with zero bytes need an explicit length, or the string would end at the first zero.
    std::string frame;
    const char* message;
  } cases[] = {
      {"9 bytes", std::string(9, '\0'), "WebP: VP8 frame too short"},
      {"missing tag", std::string("\x9d\x01\x2a\x10\x00\x10\x00\x00\x00\x00", 10),
       "WebP: VP8 interframe (not a key frame)"},
      {"profile 4",
       webptest::le24((4u << 1) | (1u << 4)) + std::string("\x9d\x01\x2a\x10\x00\x10\x00\x00", 8),
       "WebP: bad VP8 profile"},
      {"hidden", webptest::le24(0) + std::string("\x9d\x01\x2a\x10\x00\x10\x00\x00", 8),
       "WebP: VP8 frame not displayable"},
      {"start code", tag0 + std::string("\x9d\x01\x2b\x10\x00\x10\x00\x00", 8), "WebP: bad VP8 start code"},
      {"zero width", tag0 + std::string("\x9d\x01\x2a\x00\xc0\x10\x00\x00", 8), "WebP: zero VP8 frame size"},
      {"partition too long",
       webptest::le24((1u << 4) | (3u << 5)) + std::string("\x9d\x01\x2a\x10\x00\x10\x00\x00\x00", 9),
       "WebP: bad VP8 partition length"},
      {"empty first partition", tag0 + std::string("\x9d\x01\x2a\x10\x00\x10\x00", 7),
       "WebP: cannot parse VP8 header"},
      {"size table cut", frameBytes(first4, 16, 16, 1, "").substr(0, 10 + first4.size() + 8),
       "WebP: cannot parse VP8 partitions"},
      {"last partition empty",
       frameBytes(first4, 16, 16, 1, "") + webptest::le24(0) + webptest::le24(0) + webptest::le24(0),
       "WebP: VP8 partitions truncated"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf([&] { headersOf(c.frame); }), c.message) << c.name;
  }
}

TEST(Vp8Headers, SizesQuantisersAndPartitions) {
  FrameParams s;
  s.partitionsLog2 = 1;
  std::string frame = frameOf(s);
  // The width is little-endian in bytes 6 and 7, after the 3-byte tag and the 3-byte start code.
  frame[7] = '\xc0';  // width field 0xC010: scale bits dropped
  Vp8Decoder dec = headersOf(frame);
  EXPECT_EQ(dec.width, 16);
  EXPECT_EQ(dec.partsMinus1, 1);

  // Partition sizes: stated sizes are taken, the last partition takes the rest; a size beyond the
  // data is cut to what remains, which leaves nothing for the last one.
  const std::string first = firstPartition(s);
  // The size 2 takes "xy" and leaves "z" for the last partition.
  dec = headersOf(frameBytes(first, 1, 1, 1, "") + webptest::le24(2) + "xyz");
  EXPECT_EQ(dec.parts[0].end - dec.parts[0].position, 2);
  EXPECT_EQ(dec.parts[1].end - dec.parts[1].position, 1);
  EXPECT_EQ(messageOf([&] { headersOf(frameBytes(first, 1, 1, 1, "") + webptest::le24(100) + "xyz"); }),
            "WebP: VP8 partitions truncated");

  FrameParams q;
  q.segments = true;
  q.absolute = true;
  // Absolute values replace the base index, and -20 is clipped to 0.
  q.segQuant[0] = 127;
  q.segQuant[1] = 0;
  q.segQuant[2] = 1;
  q.segQuant[3] = -20;
  q.deltas[3] = 15;
  dec = headersOf(frameOf(q));
  EXPECT_EQ(dec.dq[0][4], kVp8DcTable[117]) << "chroma DC index clipped to 117";
  EXPECT_EQ(dec.dq[0][1], kVp8AcTable[127]);
  // The Y2 AC step is the table value times 155 / 100: 4 gives 6 and 5 gives 7, both raised to 8.
  EXPECT_EQ(dec.dq[1][3], 8) << "Y2 AC from AC index 0 is at least 8";
  EXPECT_EQ(dec.dq[2][3], 8) << "Y2 AC from AC index 1 is at least 8";
  EXPECT_EQ(dec.dq[3][0], kVp8DcTable[0]);
  EXPECT_EQ(dec.dq[0][2], 2 * kVp8DcTable[127]);

  FrameParams rel = q;
  rel.absolute = false;
  // Relative values are added to the base, so segment 2 gets 20 + 1 = 21.
  rel.baseQ = 20;
  dec = headersOf(frameOf(rel));
  EXPECT_EQ(dec.dq[3][1], kVp8AcTable[0]) << "20 - 20";
  EXPECT_EQ(dec.dq[2][1], kVp8AcTable[21]);
}

// Tokens of one 16 x 16 macroblock: a Y2 block whose only coefficient is a DC of 1 (dequantised
// to 8 at quantiser index 0), then end-of-block everywhere. Every luma block gets a DC of
// (8 + 3) >> 3 = 1 and a DC-only transform kind.
TEST(Vp8Residuals, Y2DcOnlyReachesEveryLumaBlock) {
  FrameParams s;
  s.skipAll = false;
  s.baseQ = 0;
  // Indexed by block type (1 for Y2, 0 for luma after a Y2, 2 for chroma), band, context and tree
  // node. The tokens must be written with the probabilities the reader will use, in the same
  // order.
  const auto& p = kVp8DefaultCoeffProbs;
  webptest::BoolEncoder t;
  t.put(1, p[1][0][0][0]);  // not the end
  t.put(1, p[1][0][0][1]);  // not zero
  t.put(0, p[1][0][0][2]);  // one
  t.put(0, 128);            // positive
  t.put(0, p[1][1][1][0]);  // end at position 1 (band 1, after a one)
  // These luma blocks start at position 1, hence band 1, because Y2 carries their DCs.
  for (int i = 0; i < 16; ++i) t.put(0, p[0][1][0][0]);
  for (int i = 0; i < 8; ++i) t.put(0, p[2][0][0][0]);
  const std::string frame = frameBytes(firstPartition(s), 16, 16, 1, t.finish());
  Vp8Decoder dec = headersOf(frame);
  EXPECT_EQ(dec.dq[0][2], 8);
  readIntraModes(dec);
  EXPECT_FALSE(readResiduals(dec, 0, dec.parts[0]));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(dec.coeffs[static_cast<size_t>(16 * i)], 1) << i;
    for (int k = 1; k < 16; ++k) EXPECT_EQ(dec.coeffs[static_cast<size_t>(16 * i + k)], 0);
  }
  // Each block takes two bits, so 0x5 = 0101 holds two blocks of kind 1.
  EXPECT_EQ(dec.blocks[0].lumaKinds, 0x55555555u) << "kind 1 for all 16 blocks";
  EXPECT_EQ(dec.blocks[0].chromaKinds, 0u);
  EXPECT_EQ(dec.aboveNzDc[0], 1);
  // The context for later blocks follows the luma tokens, which were empty, and not the DCs filled
  // in from Y2.
  EXPECT_EQ(dec.aboveNz[0], 0);
  EXPECT_FALSE(dec.parts[0].exhausted);
}

}  // namespace
}  // namespace mirsel
