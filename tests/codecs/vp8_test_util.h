// A builder of small VP8 key frames for the tests: headers as asked, macroblocks with 16 x 16
// modes and no coefficients.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "codecs/vp8.h"
#include "webp_test_util.h"

namespace mirsel::webptest {

// A key frame whose macroblocks carry no coefficients: everything is prediction.
struct FrameParams {
  int width = 16, height = 16;
  int filterLevel = 0, sharpness = 0;
  bool simpleFilter = false;
  bool segments = false, absolute = false;
  int segQuant[4] = {}, segFilter[4] = {};
  int baseQ = 10;
  int deltas[5] = {};  // luma DC, Y2 DC, Y2 AC, chroma DC, chroma AC
  int partitionsLog2 = 0;
  bool skipAll = true;  // every macroblock flagged skip; otherwise end-of-block tokens are read
  uint8_t yMode = kPredDC, uvMode = kPredDC;
};

// Writes the branches of the key-frame mode trees, so the tests and probabilities must stay in the
// order the decoder reads them. Chroma asks one mode after another: DC, then VE, then HE against
// TM. Luma splits into pairs first: TM writes 1 at 156 and 1 at 128, while VE writes 0 at 156 and
// 1 at 163.
inline void putMode(BoolEncoder& e, uint8_t mode, bool chroma) {
  if (chroma) {
    e.put(mode != kPredDC, 142);
    if (mode == kPredDC) return;
    e.put(mode != kPredVE, 114);
    if (mode == kPredVE) return;
    e.put(mode == kPredTM, 183);
    return;
  }
  const bool hOrTm = mode == kPredHE || mode == kPredTM;
  e.put(hOrTm, 156);
  e.put(mode == (hOrTm ? kPredTM : kPredVE), hOrTm ? 128 : 163);
}

inline std::string firstPartition(const FrameParams& s) {
  BoolEncoder e;
  // The first two bits are the colour space and the clamping type, which only key frames carry.
  e.putValue(0, 1);
  e.putValue(0, 1);
  e.putValue(s.segments, 1);
  if (s.segments) {
    e.putValue(0, 1);  // no map update: every macroblock is segment 0
    e.putValue(1, 1);
    e.putValue(s.absolute, 1);
    for (int q : s.segQuant) {
      // A presence flag of 1 goes before each value, so zeros are written out too.
      e.putValue(1, 1);
      e.putSigned(q, 7);
    }
    for (int f : s.segFilter) {
      e.putValue(1, 1);
      e.putSigned(f, 6);
    }
  }
  e.putValue(s.simpleFilter, 1);
  e.putValue(static_cast<uint32_t>(s.filterLevel), 6);
  e.putValue(static_cast<uint32_t>(s.sharpness), 3);
  e.putValue(0, 1);
  e.putValue(static_cast<uint32_t>(s.partitionsLog2), 2);
  e.putValue(static_cast<uint32_t>(s.baseQ), 7);
  for (int d : s.deltas) {
    // A zero delta costs just its 0 flag; another value follows its flag as magnitude and sign.
    e.putValue(d != 0, 1);
    if (d != 0) e.putSigned(d, 4);
  }
  e.putValue(0, 1);
  // One 0 flag for each of the 4 * 8 * 3 * 11 = 1056 coefficient probabilities leaves the defaults
  // in force.
  for (int t = 0; t < 4; ++t)
    for (int b = 0; b < 8; ++b)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 11; ++k) e.put(0, kVp8CoeffUpdateProbs[t][b][c][k]);
  e.putValue(s.skipAll, 1);
  // This is the skip probability, and the flags in the macroblock loop must be coded with the same
  // value 1 or the decoder loses its place.
  if (s.skipAll) e.putValue(1, 8);
  // Partial macroblocks count as whole ones: 17 x 16 gives 2 * 1 = 2.
  const int mbs = ((s.width + 15) / 16) * ((s.height + 15) / 16);
  for (int i = 0; i < mbs; ++i) {
    if (s.skipAll) e.put(1, 1);
    // A 1 here selects a 16 x 16 luma mode instead of separate 4 x 4 modes.
    e.put(1, 145);
    putMode(e, s.yMode, false);
    putMode(e, s.uvMode, true);
  }
  return e.finish();
}

inline std::string frameBytes(const std::string& first, int width, int height, int partitions,
                              const std::string& tokens = std::string(1, '\0')) {
  // Bit 0 clear means key frame, bit 4 marks the frame as shown, and the first partition's size
  // starts at bit 5.
  const uint32_t tag = (1u << 4) | (static_cast<uint32_t>(first.size()) << 5);
  std::string f = le24(tag) + "\x9d\x01\x2a";
  f += static_cast<char>(width & 0xff);
  f += static_cast<char>(width >> 8);
  f += static_cast<char>(height & 0xff);
  f += static_cast<char>(height >> 8);
  f += first;
  // The last partition gets no size entry because it runs to the end of the frame. The entries say
  // 1 byte, the length of the default tokens.
  for (int i = 0; i < partitions - 1; ++i) f += le24(1);
  for (int i = 0; i < partitions; ++i) f += tokens;
  return f;
}

inline std::string frameOf(const FrameParams& s) {
  return frameBytes(firstPartition(s), s.width, s.height, 1 << s.partitionsLog2);
}

inline Vp8Decoder headersOf(const std::string& frame) {
  Vp8Decoder dec;
  readVp8Headers(dec, reinterpret_cast<const uint8_t*>(frame.data()), static_cast<int32_t>(frame.size()));
  return dec;
}

// An exception not derived from std::runtime_error passes through to the test.
inline std::string messageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace mirsel::webptest
