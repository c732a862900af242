// VP8 key frames up to dequantised coefficients: the frame tag, the first-partition headers, the
// token partitions, the per-macroblock modes and the residual tokens.
#include <algorithm>

#include "codecs/vp8.h"
#include "base/formaterror.h"
#include "codecs/webp_internal.h"

namespace mirsel {
namespace {

// Maps a token position to its place in the 4x4 block stored row by row: position 2 goes to index
// 4, the start of the second row.
constexpr uint8_t kZigzag[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
// Band of each position; the 17th entry serves the look-ahead after the last position.
constexpr uint8_t kBands[17] = {0, 1, 2, 3, 6, 4, 5, 6, 6, 6, 6, 6, 6, 6, 6, 7, 0};

// Probabilities of the extra bits, highest bit first. The closing 0 ends the loop in
// readLargeValue, so the number of entries before it is the number of bits: 3, 4, 5 and 11.
constexpr uint8_t kCat3[] = {173, 148, 140, 0};
constexpr uint8_t kCat4[] = {176, 155, 140, 135, 0};
constexpr uint8_t kCat5[] = {180, 157, 141, 134, 130, 0};
constexpr uint8_t kCat6[] = {254, 254, 243, 230, 196, 177, 153, 140, 133, 130, 129, 0};
constexpr const uint8_t* kCat3456[4] = {kCat3, kCat4, kCat5, kCat6};

inline int32_t clip(int32_t v, int32_t hi) {
  return v < 0 ? 0 : v > hi ? hi : v;
}

// The value of a token beyond 1 (p points at the context's 11 node probabilities).
inline int32_t readLargeValue(BoolDecoder& br, const uint8_t* p) {
  // Walks the token tree for values from 2 up. The small ones end early: this branch gives 2, 3 or
  // 4, and the next gives 5 to 10.
  if (!getBoolBit(br, p[3])) {
    if (!getBoolBit(br, p[4])) return 2;
    return 3 + getBoolBit(br, p[5]);
  }
  if (!getBoolBit(br, p[6])) {
    if (!getBoolBit(br, p[7])) return 5 + getBoolBit(br, 159);
    // Two bits with fixed probabilities cover 7 to 10: bits 1 and 0 give 7 + 2 + 0 = 9.
    int32_t v = 7 + 2 * getBoolBit(br, 165);
    return v + getBoolBit(br, 145);
  }
  const int b1 = getBoolBit(br, p[8]);
  const int b0 = getBoolBit(br, p[9 + b1]);
  const int cat = 2 * b1 + b0;
  int32_t v = 0;
  for (const uint8_t* t = kCat3456[cat]; *t; ++t) v = 2 * v + getBoolBit(br, *t);
  // The bases are 11, 19, 35 and 67 for cat 0 to 3, each following on from the previous range:
  // three extra bits reach 11 + 7 = 18, and the next category starts at 19.
  return v + 3 + (8 << cat);
}

// Reads the tokens of one block from position n; returns the position of the end-of-block token,
// 16 when the run went to the end.
int readCoefficients(BoolDecoder& br, const uint8_t (*bands)[3][11], int ctx, int32_t dcq, int32_t acq, int n,
                     int16_t* out) {
  // The probabilities depend on the band of the position and on a context: for the first token the
  // number of neighbouring blocks with coefficients, later the size of the previous token.
  const uint8_t* p = bands[kBands[n]][ctx];
  for (; n < 16; ++n) {
    if (!getBoolBit(br, p[0])) return n;
    // After a zero token no end-of-block bit is coded, so zeros loop here without returning to the
    // test above. Running to position 16 this way ends the block.
    while (!getBoolBit(br, p[1])) {
      p = bands[kBands[++n]][0];
      if (n == 16) return 16;
    }
    int32_t v;
    if (!getBoolBit(br, p[2])) {
      v = 1;
      // The context for the next token is 1 after a value of one and 2 after a larger one; zeros
      // select 0. At n = 15 this looks up the extra band entry, and the pointer is not used again.
      p = bands[kBands[n + 1]][1];
    } else {
      v = readLargeValue(br, p);
      p = bands[kBands[n + 1]][2];
    }
    const int32_t q = n > 0 ? acq : dcq;
    const int32_t s = getBoolBit(br, 128) ? -v * q : v * q;
    // The unsigned steps keep the low 16 bits when the product does not fit in int16_t.
    // Coefficients that are zero are never written, so out must be cleared beforehand.
    out[kZigzag[n]] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(s)));
  }
  return 16;
}

// Sorts a block by how much of it is in use. An end at 2 or 3 means only raster places 0, 1 and 4
// can be set. The DC is tested by value and not by eob, since luma DCs may have come from the Y2
// block while the block's own tokens are empty.
inline uint32_t kindOf(int eob, int16_t dc) {
  if (eob >= 4) return 3;
  if (eob >= 2) return 2;
  return dc != 0 ? 1 : 0;
}

// The inverse Walsh-Hadamard transform of the Y2 block into the DC of the 16 luma blocks.
void inverseWht(const int16_t* in, int16_t* coeffs) {
  int32_t tmp[16];
  // The first pass combines the columns without rounding and the second the rows; the only
  // rounding is the + 3 >> 3 at the end. An input with only in[0] = 80 gives (80 + 3) >> 3 = 10 in
  // all 16 outputs.
  for (int i = 0; i < 4; ++i) {
    const int32_t a1 = in[i] + in[12 + i];
    const int32_t b1 = in[4 + i] + in[8 + i];
    const int32_t c1 = in[4 + i] - in[8 + i];
    const int32_t d1 = in[i] - in[12 + i];
    tmp[i] = a1 + b1;
    tmp[4 + i] = c1 + d1;
    tmp[8 + i] = a1 - b1;
    tmp[12 + i] = d1 - c1;
  }
  for (int i = 0; i < 4; ++i) {
    const int32_t* t = tmp + 4 * i;
    const int32_t a1 = t[0] + t[3];
    const int32_t b1 = t[1] + t[2];
    const int32_t c1 = t[1] - t[2];
    const int32_t d1 = t[0] - t[3];
    const int32_t out[4] = {(a1 + b1 + 3) >> 3, (c1 + d1 + 3) >> 3, (a1 - b1 + 3) >> 3, (d1 - c1 + 3) >> 3};
    for (int j = 0; j < 4; ++j) {
      // Consecutive luma blocks lie 16 coefficients apart, so each result lands in the first place
      // of its block.
      coeffs[16 * (4 * i + j)] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(out[j])));
    }
  }
}

}  // namespace

// Resets the whole state before setting the range. start and end are offsets into data, of which
// only the pointer is kept, so the frame must outlive the decoder. An empty range begins
// exhausted.
void initBoolDecoder(BoolDecoder& d, const uint8_t* data, int32_t start, int32_t end) {
  d = BoolDecoder{};
  d.data = data;
  d.position = start;
  d.end = end;
  d.exhausted = start >= end;
}

// Fills dec with all that the row functions need. The fields of the first partition have no
// markers, so each has to be read in exactly this order, even where its value is dropped.
// dec.first stays positioned after the headers, where readIntraModes carries on.
void readVp8Headers(Vp8Decoder& dec, const uint8_t* frame, int32_t length) {
  // Three bytes of tag, three of start code and four of dimensions are read below without further
  // checks.
  if (length < 10) formatError("WebP", "VP8 frame too short");
  const uint32_t tag =
      frame[0] | (static_cast<uint32_t>(frame[1]) << 8) | (static_cast<uint32_t>(frame[2]) << 16);
  if (tag & 1) formatError("WebP", "VP8 interframe (not a key frame)");
  if (((tag >> 1) & 7) > 3) formatError("WebP", "bad VP8 profile");
  if (!((tag >> 4) & 1)) formatError("WebP", "VP8 frame not displayable");
  const int32_t firstSize = static_cast<int32_t>(tag >> 5);
  if (frame[3] != 0x9d || frame[4] != 0x01 || frame[5] != 0x2a) formatError("WebP", "bad VP8 start code");
  // The low 14 bits are the size; the two above them are a scaling hint, which is dropped.
  dec.width = (frame[6] | (frame[7] << 8)) & 0x3fff;
  dec.height = (frame[8] | (frame[9] << 8)) & 0x3fff;
  if (dec.width == 0 || dec.height == 0) formatError("WebP", "zero VP8 frame size");
  // Rounded up to whole macroblocks: a width of 17 needs 2 columns.
  dec.mbCols = (dec.width + 15) >> 4;
  dec.mbRows = (dec.height + 15) >> 4;
  if (firstSize > length - 10) formatError("WebP", "bad VP8 partition length");

  BoolDecoder& br = dec.first;
  initBoolDecoder(br, frame, 10, 10 + firstSize);
  getBoolValue(br, 1);  // colour space
  getBoolValue(br, 1);  // clamping: pixels are always clamped

  dec.segEnabled = static_cast<uint8_t>(getBoolValue(br, 1));
  if (dec.segEnabled) {
    dec.segUpdateMap = static_cast<uint8_t>(getBoolValue(br, 1));
    const bool updateData = getBoolValue(br, 1);
    if (updateData) {
      dec.segAbsolute = static_cast<uint8_t>(getBoolValue(br, 1));
      // Once an update is announced, an entry without its flag becomes 0 and does not keep its
      // former value. The deltas further down differ: there an unflagged entry is kept.
      for (int32_t& q : dec.segQuant) q = getBoolValue(br, 1) ? getBoolSigned(br, 7) : 0;
      for (int32_t& f : dec.segFilter) f = getBoolValue(br, 1) ? getBoolSigned(br, 6) : 0;
    }
    if (dec.segUpdateMap) {
      for (uint8_t& p : dec.segProbs)
        p = getBoolValue(br, 1) ? static_cast<uint8_t>(getBoolValue(br, 8)) : 255;
    }
  } else {
    dec.segUpdateMap = 0;
  }

  dec.filterSimple = static_cast<uint8_t>(getBoolValue(br, 1));
  dec.filterLevel = static_cast<int32_t>(getBoolValue(br, 6));
  dec.sharpness = static_cast<int32_t>(getBoolValue(br, 3));
  dec.deltasEnabled = static_cast<uint8_t>(getBoolValue(br, 1));
  if (dec.deltasEnabled && getBoolValue(br, 1)) {
    for (int32_t& d : dec.refDeltas) {
      if (getBoolValue(br, 1)) d = getBoolSigned(br, 6);
    }
    for (int32_t& d : dec.modeDeltas) {
      if (getBoolValue(br, 1)) d = getBoolSigned(br, 6);
    }
  }
  // 0 is no filtering, 1 the simple filter and 2 the normal one. A level of 0 turns filtering off
  // whatever the other flag says.
  dec.filterType = dec.filterLevel == 0 ? 0 : dec.filterSimple ? 1 : 2;
  if (br.exhausted) formatError("WebP", "cannot parse VP8 header");

  // Token partitions follow the first one, preceded by the sizes of all but the last.
  const int32_t numParts = 1 << getBoolValue(br, 2);
  dec.partsMinus1 = numParts - 1;
  const int32_t sizesAt = 10 + firstSize;
  const int32_t sizeBytes = 3 * (numParts - 1);
  if (length - sizesAt < sizeBytes) formatError("WebP", "cannot parse VP8 partitions");
  int32_t p = sizesAt + sizeBytes;
  for (int32_t i = 0; i < numParts - 1; ++i) {
    const uint8_t* s = frame + sizesAt + 3 * i;
    int32_t size = s[0] | (s[1] << 8) | (s[2] << 16);
    // A partition that claims more than is left gets the rest of the frame. p thus never passes
    // length, and length - p never goes negative.
    size = std::min(size, length - p);
    initBoolDecoder(dec.parts[i], frame, p, p + size);
    p += size;
  }
  // The last partition has no stored size and takes what remains, which must be at least one byte.
  if (p >= length) formatError("WebP", "VP8 partitions truncated");
  initBoolDecoder(dec.parts[numParts - 1], frame, p, length);

  // Quantisers.
  const int32_t base = static_cast<int32_t>(getBoolValue(br, 7));
  int32_t deltas[5];
  for (int32_t& d : deltas) d = getBoolValue(br, 1) ? getBoolSigned(br, 4) : 0;
  for (int s = 0; s < 4; ++s) {
    int32_t q;
    if (!dec.segEnabled) {
      q = base;
    } else {
      // A segment's value either replaces the frame's base or is added to it: with base 40 and a
      // segment value of -10 the index is 30 in the relative case. Negative sums are left to clip.
      q = dec.segQuant[s] + (dec.segAbsolute ? 0 : base);
    }
    int32_t* f = dec.dq[s];
    // DC and AC factors sit in pairs: luma, then Y2, then chroma, as readResiduals uses them.
    f[0] = kVp8DcTable[clip(q + deltas[0], 127)];
    f[1] = kVp8AcTable[clip(q, 127)];
    f[2] = kVp8DcTable[clip(q + deltas[1], 127)] * 2;
    // Integer arithmetic with a floor of 8: a table value of 4 gives 620 / 100 = 6 and is raised
    // to 8.
    f[3] = std::max(kVp8AcTable[clip(q + deltas[2], 127)] * 155 / 100, 8);
    // The chroma DC index stops at 117, unlike the 127 of the others.
    f[4] = kVp8DcTable[clip(q + deltas[3], 117)];
    f[5] = kVp8AcTable[clip(q + deltas[4], 127)];
    if (!dec.segEnabled) {
      // Without segments the one set is copied to the other three, so each segment index finds
      // valid factors.
      for (int t = 1; t < 4; ++t) std::copy(f, f + 6, dec.dq[t]);
      break;
    }
  }

  getBoolValue(br, 1);  // refresh of the probabilities: there is only this frame

  for (int t = 0; t < 4; ++t)
    for (int b = 0; b < 8; ++b)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 11; ++k) {
          // One flag is read for each entry, with its own probability. Entries that are not sent
          // take the default, so nothing carries over from an earlier frame.
          dec.probs[t][b][c][k] = getBoolBit(br, kVp8CoeffUpdateProbs[t][b][c][k])
                                      ? static_cast<uint8_t>(getBoolValue(br, 8))
                                      : kVp8DefaultCoeffProbs[t][b][c][k];
        }

  dec.useSkipProb = static_cast<uint8_t>(getBoolValue(br, 1));
  if (dec.useSkipProb) dec.skipProb = static_cast<uint8_t>(getBoolValue(br, 8));

  // Starts the row-above state afresh: blocks above the picture count as DC mode and as empty.
  // Each macroblock has 384 coefficients, 256 of luma and 64 for each chroma plane.
  dec.aboveModes.assign(static_cast<size_t>(dec.mbCols) * 4, kPredDC);
  dec.aboveNz.assign(static_cast<size_t>(dec.mbCols), 0);
  dec.aboveNzDc.assign(static_cast<size_t>(dec.mbCols), 0);
  dec.blocks.assign(static_cast<size_t>(dec.mbCols), Vp8BlockInfo{});
  dec.coeffs.assign(static_cast<size_t>(dec.mbCols) * 384, 0);
}

// Reads the modes of one macroblock row. It must run once per row, from the top, because the bits
// follow one another in dec.first and aboveModes carries the bottom modes of the previous row.
void readIntraModes(Vp8Decoder& dec) {
  BoolDecoder& br = dec.first;
  std::fill(dec.leftModes, dec.leftModes + 4, kPredDC);
  for (int32_t x = 0; x < dec.mbCols; ++x) {
    Vp8BlockInfo& b = dec.blocks[static_cast<size_t>(x)];
    uint8_t* top = &dec.aboveModes[static_cast<size_t>(x) * 4];
    b.segment = 0;
    if (dec.segUpdateMap) {
      // A tree of two bits: the first picks the pair 0, 1 or 2, 3, and the second picks within it
      // using that pair's own probability.
      b.segment = !getBoolBit(br, dec.segProbs[0]) ? getBoolBit(br, dec.segProbs[1])
                                                   : 2 + getBoolBit(br, dec.segProbs[2]);
    }
    b.skip = dec.useSkipProb ? static_cast<uint8_t>(getBoolBit(br, dec.skipProb)) : 0;
    b.is4x4 = !getBoolBit(br, 145);
    if (!b.is4x4) {
      const uint8_t mode = getBoolBit(br, 156) ? (getBoolBit(br, 128) ? kPredTM : kPredHE)
                                               : (getBoolBit(br, 163) ? kPredVE : kPredDC);
      b.modes[0] = mode;
      // A whole-block mode is also recorded as the mode of its four bottom and four right
      // subblocks, as neighbours coded in 4x4 blocks take their context from there.
      std::fill(top, top + 4, mode);
      std::fill(dec.leftModes, dec.leftModes + 4, mode);
    } else {
      for (int y = 0; y < 4; ++y) {
        uint8_t left = dec.leftModes[y];
        for (int xx = 0; xx < 4; ++xx) {
          // The probabilities depend on the modes above and to the left. Both are updated after
          // each subblock, so later ones in the same macroblock see the new modes.
          const uint8_t* p = kVp8KeyFrameModeProbs[top[xx]][left];
          uint8_t m;
          if (!getBoolBit(br, p[0])) {
            m = kPredDC;
          } else if (!getBoolBit(br, p[1])) {
            m = kPredTM;
          } else if (!getBoolBit(br, p[2])) {
            m = kPredVE;
          } else if (!getBoolBit(br, p[3])) {
            if (!getBoolBit(br, p[4])) {
              m = kPredHE;
            } else {
              m = getBoolBit(br, p[5]) ? kPredVR : kPredRD;
            }
          } else if (!getBoolBit(br, p[6])) {
            m = kPredLD;
          } else if (!getBoolBit(br, p[7])) {
            m = kPredVL;
          } else {
            m = getBoolBit(br, p[8]) ? kPredHU : kPredHD;
          }
          b.modes[4 * y + xx] = m;
          top[xx] = m;
          left = m;
        }
        dec.leftModes[y] = left;
      }
    }
    b.uvMode = !getBoolBit(br, 142)   ? kPredDC
               : !getBoolBit(br, 114) ? kPredVE
               : getBoolBit(br, 183)  ? kPredTM
                                      : kPredHE;
  }
}

// Stands in for readResiduals when a macroblock has no tokens, and keeps the neighbour flags
// right. The coefficients are not cleared; the zero kinds alone say that there are none.
void skipResiduals(Vp8Decoder& dec, int32_t column) {
  Vp8BlockInfo& b = dec.blocks[static_cast<size_t>(column)];
  dec.leftNz = 0;
  dec.aboveNz[static_cast<size_t>(column)] = 0;
  // A 4x4 macroblock has no Y2 block, so the flags of the last Y2 block seen must survive it.
  if (!b.is4x4) {
    dec.leftNzDc = 0;
    dec.aboveNzDc[static_cast<size_t>(column)] = 0;
  }
  b.lumaKinds = 0;
  b.chromaKinds = 0;
}

// Reads one macroblock's tokens and returns true when no block holds anything to add. leftNz and
// leftNzDc carry over between calls, so columns must come from left to right, with both at zero
// before the first one of a row.
bool readResiduals(Vp8Decoder& dec, int32_t column, BoolDecoder& br) {
  Vp8BlockInfo& b = dec.blocks[static_cast<size_t>(column)];
  int16_t* coeffs = &dec.coeffs[static_cast<size_t>(column) * 384];
  std::fill(coeffs, coeffs + 384, 0);
  const int32_t* q = dec.dq[b.segment];

  int firstPos;
  const uint8_t(*lumaBands)[3][11];
  if (!b.is4x4) {
    int16_t y2[16] = {};
    uint8_t& above = dec.aboveNzDc[static_cast<size_t>(column)];
    // The context is the number of neighbours, above and left, whose Y2 block had tokens: 0, 1 or
    // 2.
    const int ctx = above + dec.leftNzDc;
    const int eob = readCoefficients(br, dec.probs[1], ctx, q[2], q[3], 0, y2);
    above = dec.leftNzDc = eob > 0;
    if (eob > 1) {
      inverseWht(y2, coeffs);
    } else {
      // With at most the first coefficient present, the full transform would give this same value
      // in all 16 places.
      const int32_t dc = (y2[0] + 3) >> 3;
      for (int i = 0; i < 16; ++i) coeffs[16 * i] = static_cast<int16_t>(dc);
    }
    // The DCs are already filled in from Y2, so luma tokens start at position 1 and use another
    // set of probabilities.
    firstPos = 1;
    lumaBands = dec.probs[0];
  } else {
    firstPos = 0;
    lumaBands = dec.probs[3];
  }

  // One bit per block edge: bits 0 to 3 for luma, 4 and 5 for U, 6 and 7 for V. Working on copies
  // keeps the fields untouched until the end.
  uint8_t aboveNz = dec.aboveNz[static_cast<size_t>(column)];
  uint8_t leftNz = dec.leftNz;
  uint32_t lumaKinds = 0;
  for (int y = 0; y < 4; ++y) {
    int l = (leftNz >> y) & 1;
    for (int x = 0; x < 4; ++x) {
      const int ctx = l + ((aboveNz >> x) & 1);
      int16_t* blk = coeffs + 16 * (4 * y + x);
      const int eob = readCoefficients(br, lumaBands, ctx, q[0], q[1], firstPos, blk);
      // Compared with firstPos because a block without tokens returns its starting position, which
      // is 1 after a Y2 block.
      l = eob > firstPos;
      aboveNz = static_cast<uint8_t>((aboveNz & ~(1u << x)) | (static_cast<unsigned>(l) << x));
      // Two bits per block, shifted in from the right, so the first block ends in bits 30 and 31
      // and the last in bits 0 and 1.
      lumaKinds = (lumaKinds << 2) | kindOf(eob, blk[0]);
    }
    leftNz = static_cast<uint8_t>((leftNz & ~(1u << y)) | (static_cast<unsigned>(l) << y));
  }

  uint32_t chromaKinds = 0;
  for (int plane = 0; plane < 2; ++plane) {
    const int shift = 4 + 2 * plane;
    for (int y = 0; y < 2; ++y) {
      int l = (leftNz >> (shift + y)) & 1;
      for (int x = 0; x < 2; ++x) {
        const int ctx = l + ((aboveNz >> (shift + x)) & 1);
        int16_t* blk = coeffs + 256 + 64 * plane + 16 * (2 * y + x);
        const int eob = readCoefficients(br, dec.probs[2], ctx, q[4], q[5], 0, blk);
        l = eob > 0;
        aboveNz = static_cast<uint8_t>((aboveNz & ~(1u << (shift + x))) |
                                       (static_cast<unsigned>(l) << (shift + x)));
        // Here the first block takes the lowest bits, the opposite of luma. U starts at bit 0 and
        // V at bit 8.
        chromaKinds |= kindOf(eob, blk[0]) << (8 * plane + 2 * (2 * y + x));
      }
      leftNz =
          static_cast<uint8_t>((leftNz & ~(1u << (shift + y))) | (static_cast<unsigned>(l) << (shift + y)));
    }
  }
  dec.aboveNz[static_cast<size_t>(column)] = aboveNz;
  dec.leftNz = leftNz;
  b.lumaKinds = lumaKinds;
  b.chromaKinds = chromaKinds;
  return lumaKinds == 0 && chromaKinds == 0;
}

}  // namespace mirsel
