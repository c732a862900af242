// The JPEG stream: markers and segments, frame and table segments, scans and restart intervals, and
// the Exif orientation.
#include "codecs/jpeg.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/bytes.h"
#include "base/errors.h"
#include "base/formaterror.h"
#include "codecs/jpeg_internal.h"

namespace mirsel {
namespace jpeg {


// Walks the markers of a JPEG in order, keeping tables, restart interval and colour hints in one
// Decoder, and decodes each scan when it is met. decodeJpeg starts the walk, Decoder::parse
// dispatches the segments, and scan returns the position where the walk goes on. The frame header
// has to come before the first scan, because that scan fixes where samples go: through a
// JpegRowWriter straight into the image, or into planes or coefficients that buildJpegImage turns
// into pixels after the walk. finishJpegImage then receives the image together with the Exif
// orientation.
const uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// From 4 MiB up the memory comes from mmap, whose anonymous pages start out zero; below that from
// calloc. The caller must keep `mapped` and the byte count, since releaseZeroed needs both to
// choose and perform the matching release.
void* allocateZeroed(size_t bytes, bool& mapped) {
  constexpr size_t kMapAbove = size_t{4} << 20;
  mapped = bytes >= kMapAbove;
  if (mapped) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);  // only advice: fewer page faults when it is taken
#endif
    return p;
  }
  void* p = std::calloc(bytes, 1);
  if (!p) throw std::bad_alloc();
  return p;
}

// Gives back the memory between the offsets `from` and `to`, down to the last 2 MiB boundary, and
// returns the offset reached, to be passed as `from` next time. With a base on such a boundary,
// from 0 and to 5 MiB, it releases 4 MiB and returns 4 MiB. madvise wants a page-aligned start,
// which 0 and returned offsets are.
size_t releaseZeroedPart(void* p, size_t from, size_t to, bool mapped) {
  // Whole huge pages at a time, so that those behind stay whole and the calls stay few.
  constexpr uintptr_t kStep = uintptr_t{2} << 20;
  if (!mapped) return from;
  const uintptr_t base = reinterpret_cast<uintptr_t>(p);
  // The address is rounded, not the offset, because mmap promises page alignment only.
  const uintptr_t end = (base + to) & ~(kStep - 1);
  if (end <= base + from) return from;
  // The range stays mapped but its contents are gone: a later read sees zeros, so the caller must
  // be done with it.
  madvise(reinterpret_cast<void*>(base + from), end - base - from, MADV_DONTNEED);
  return end - base;
}

void releaseZeroed(void* p, size_t bytes, bool mapped) {
  if (mapped) {
    munmap(p, bytes);
  } else {
    std::free(p);
  }
}

namespace {

// State of one decode. The input bytes and the progress callback are borrowed and must outlive it.
// Tables stay in force from segment to segment until another definition overwrites the same slot.
struct Decoder {
  const uint8_t* data = nullptr;
  size_t length = 0;
  const ProgressFn* progress = nullptr;

  // Held in row order, not in the zigzag order of the file.
  int32_t quant[4][64] = {};
  JpegHuffman dc[4];
  JpegHuffman ac[4];
  int32_t restartInterval = 0;
  bool frameSeen = false;
  int32_t scans = 0;
  // Must be settled when a JpegRowWriter is made at the first scan, which is why
  // nothingLaterNeedsPlanes looks for later APP0 and APP14 markers.
  JpegColour colour;
  int32_t orientation = 1;
  // Starts at -1 so that a first report of 0 is not taken for a repeat.
  int32_t lastProgress = -1;
  bool planesReady = false;
  JpegFrame frame;
  // Set while a sequential frame decoded by one scan of all its components goes straight into the
  // image, a band of rows at a time, instead of through whole planes.
  std::unique_ptr<JpegRowWriter> writer;
  // The next image row to write; it only moves forward.
  int32_t rowsWritten = 0;

  void report(int32_t done) {
    if (*progress && done != lastProgress) {
      lastProgress = done;
      (*progress)(done, 1000);
    }
  }

  // Maps the read position to 0 to 800 of 1000, leaving the rest for the steps after parsing: byte
  // 50000 of 200000 reports 200. The position is clamped to the length.
  void reportScan(const JpegBitReader& r) {
    if (!*progress) return;
    uint64_t done = static_cast<uint64_t>(std::min(r.pos, length)) * 800 / std::max<size_t>(length, 1);
    report(static_cast<int32_t>(std::min<uint64_t>(done, 800)));
  }

  void parse();
  void frameHeader(size_t payload, uint32_t segLength, bool progressive);
  void huffmanTables(size_t pos, size_t end);
  void quantTables(size_t pos, size_t end);
  size_t scan(size_t payload, size_t end, uint32_t segLength);
  void allocatePlanes(const std::vector<JpegComponent*>& comps, size_t scanEnd);
  bool nothingLaterNeedsPlanes(size_t from) const;
  void writeRows(int32_t mcuRowsDone);
  void decodeScan(JpegBitReader& r, const std::vector<JpegComponent*>& comps, int32_t ss, int32_t se,
                  int32_t ah, int32_t al);
};

void Decoder::parse() {
  size_t pos = 2;
  while (pos < length) {
    if (data[pos] != 0xFF) {
      ++pos;
      continue;
    }
    while (pos < length && data[pos] == 0xFF) ++pos;
    // A file that ends without an end marker is no error here; decodeJpeg checks afterwards that a
    // frame and a scan were seen.
    if (pos >= length) return;
    const size_t p = pos;
    const uint8_t code = data[p];
    ++pos;
    // Restart markers, a repeated start marker and 0x01 carry no length; without this the two
    // bytes after them would be read as one.
    if ((code >= 0xD0 && code <= 0xD8) || code == 0x01) continue;
    if (code == 0xD9) return;

    if (p + 3 > length) formatError("JPEG", "truncated header");
    const uint32_t segLength = be16(data + p + 1);
    // The length counts its own two bytes but not the marker, so the payload holds segLength - 2
    // bytes. A length of 4 at p = 20 puts the payload at 23 and the end at 25.
    if (segLength < 2 || p + 1 + segLength > length) formatError("JPEG", "truncated segment");
    const size_t payload = p + 3;
    const size_t end = p + 1 + segLength;
    // Set before the dispatch, so that a segment no case handles is skipped whole.
    pos = end;

    switch (code) {
      case 0xC0:
      case 0xC1:
      case 0xC2:
        frameHeader(payload, segLength, code == 0xC2);
        break;
      case 0xC3:
      case 0xC5:
      case 0xC6:
      case 0xC7:
        formatError("JPEG", "lossless / hierarchical JPEG is not supported");
      case 0xC9:
      case 0xCA:
      case 0xCB:
      case 0xCD:
      case 0xCE:
      case 0xCF:
        formatError("JPEG", "arithmetic coding is not supported");
      case 0xC4:
        huffmanTables(payload, end);
        break;
      case 0xDB:
        quantTables(payload, end);
        break;
      case 0xDD:
        if (segLength <= 3) formatError("JPEG", "truncated restart interval");
        restartInterval = static_cast<int32_t>(be16(data + payload));
        break;
      case 0xDA: {
        size_t resume = scan(payload, end, segLength);
        if (resume >= length) return;
        // Entropy-coded data has no length of its own, so the end of the scan header set above is
        // replaced by the marker that scan found.
        pos = resume;
        break;
      }
      case 0xE0:
        if (segLength >= 7 && std::memcmp(data + payload, "JFIF\0", 5) == 0) colour.jfif = true;
        break;
      case 0xE1:
        // The first Exif segment giving something other than 1 wins; later ones are not read.
        if (orientation == 1)
          orientation = exifOrientation(std::string_view(reinterpret_cast<const char*>(data), length),
                                        payload, segLength - 2);
        break;
      case 0xEE:
        if (segLength >= 14 && std::memcmp(data + payload, "Adobe", 5) == 0) {
          colour.adobe = true;
          colour.adobeTransform = data[payload + 11];
        }
        break;
      default:
        break;
    }
  }
}

// Checks the frame header and derives the block geometry, allocating no sample memory. The first
// length test covers the six fixed bytes, the later one the three bytes of each component as well.
void Decoder::frameHeader(size_t payload, uint32_t segLength, bool progressive) {
  if (frameSeen) formatError("JPEG", "more than one frame");
  if (segLength <= 7) formatError("JPEG", "truncated frame header");
  const uint8_t* p = data + payload;
  if (p[0] != 8) formatError("JPEG", "only 8-bit precision is supported (got " + std::to_string(p[0]) + ")");
  const int32_t height = static_cast<int32_t>(be16(p + 1));
  const int32_t width = static_cast<int32_t>(be16(p + 3));
  const int32_t nf = p[5];
  frameSeen = true;
  if (width == 0 || height == 0) formatError("JPEG", "image size missing (DNL is not supported)");
  // Multiplied in 64 bits, as 65535 x 65535 does not fit in 32. The limit is 268435456 pixels.
  if (static_cast<int64_t>(width) * height > 0x10000000) formatError("JPEG", "image too large");
  if (nf != 1 && nf != 3 && nf != 4) formatError("JPEG", "unsupported component count " + std::to_string(nf));
  if (segLength < 3u * static_cast<uint32_t>(nf) + 8) formatError("JPEG", "truncated frame header");

  frame.width = width;
  frame.height = height;
  frame.progressive = progressive;
  frame.components.clear();
  frame.components.resize(static_cast<size_t>(nf));
  int32_t hMax = 1, vMax = 1;
  for (int32_t i = 0; i < nf; ++i) {
    const uint8_t* c = p + 6 + 3 * i;
    JpegComponent& comp = frame.components[static_cast<size_t>(i)];
    comp.id = c[0];
    comp.h = c[1] >> 4;
    comp.v = c[1] & 15;
    comp.tq = c[2];
    if (comp.h < 1 || comp.h > 4 || comp.v < 1 || comp.v > 4) formatError("JPEG", "bad sampling factors");
    if (comp.tq > 3) formatError("JPEG", "bad quantization table index");
    hMax = std::max(hMax, comp.h);
    vMax = std::max(vMax, comp.v);
  }
  // A lone component is coded one block per MCU whatever its sampling factors say, so they are set
  // to 1 and a block row equals an MCU row.
  if (nf == 1) {
    frame.components[0].h = frame.components[0].v = 1;
    hMax = vMax = 1;
  }
  frame.hMax = hMax;
  frame.vMax = vMax;
  // Rounded up to whole MCUs: 100 x 50 pixels with hMax = vMax = 2 give (100 + 15) / 16 = 7
  // columns and (50 + 15) / 16 = 4 rows.
  frame.mcuCols = (width + 8 * hMax - 1) / (8 * hMax);
  frame.mcuRows = (height + 8 * vMax - 1) / (8 * vMax);
  for (JpegComponent& comp : frame.components) {
    comp.width = (width * comp.h + hMax - 1) / hMax;
    comp.height = (height * comp.v + vMax - 1) / vMax;
    // blocksWide counts blocks that hold real samples, bufWide those of whole MCUs. For 100 pixels
    // across and h = 2 of 2 that is 13 against 14; a scan of one component walks the first, an
    // interleaved scan fills the second.
    comp.blocksWide = (comp.width + 7) / 8;
    comp.blocksHigh = (comp.height + 7) / 8;
    comp.bufWide = comp.h * frame.mcuCols;
    comp.bufHigh = comp.v * frame.mcuRows;
  }
}

// The planes are allocated when the first scan starts, so that a header alone costs no memory. A
// progressive frame keeps coefficients only; its samples are made band by band at the end. A
// sequential frame whose first scan holds every component needs no planes either, unless a later
// segment could still change its samples or colours: it is turned into pixels two MCU rows at a
// time, the rows before the current ones being what the upsampling reaches back to.
void Decoder::allocatePlanes(const std::vector<JpegComponent*>& comps, size_t scanEnd) {
  if (planesReady) return;
  planesReady = true;
  // The count alone is not enough, as a scan may name a component twice: three entries can still
  // leave one component out.
  bool everyComponent = comps.size() == frame.components.size();
  for (size_t i = 0; i < comps.size(); ++i)
    for (size_t j = 0; j < i; ++j) everyComponent = everyComponent && comps[i] != comps[j];
  if (!frame.progressive && everyComponent && nothingLaterNeedsPlanes(scanEnd)) {
    for (JpegComponent& comp : frame.components) comp.useRing(16 * comp.v);
    writer = std::make_unique<JpegRowWriter>(frame, colour);
    return;
  }
  for (JpegComponent& comp : frame.components) {
    const size_t blocks = static_cast<size_t>(comp.bufWide) * static_cast<size_t>(comp.bufHigh);
    if (frame.progressive) {
      comp.coefficients = ZeroedArray<int16_t>(blocks * 64);
      comp.dcTerms = ZeroedArray<int16_t>(blocks);
    } else {
      comp.pixels = ZeroedArray<uint8_t>(blocks * 64);
    }
  }
}

// True when no byte pair after `from` could be a later scan or a segment that decides colours. Such
// a pair cannot stand inside entropy-coded data, so none being found settles it.
bool Decoder::nothingLaterNeedsPlanes(size_t from) const {
  const uint8_t* end = data + length;
  for (const uint8_t* p = data + from; p + 1 < end; ++p) {
    // The search stops one byte short of the end so that p[1] can be read. A match inside another
    // segment's payload does no harm beyond the memory of whole planes.
    p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<size_t>(end - p - 1)));
    if (!p) return true;
    if (p[1] == 0xDA || p[1] == 0xE0 || p[1] == 0xEE) return false;
  }
  return true;
}

// Writes every image row whose samples the first `mcuRowsDone` MCU rows hold.
void Decoder::writeRows(int32_t mcuRowsDone) {
  const bool all = mcuRowsDone >= frame.mcuRows;
  for (; rowsWritten < frame.height; ++rowsWritten) {
    if (!all) {
      // A row waits until each component has the last sample row it reads. With v = 1 and one MCU
      // row done, sample rows 0 to 7 exist, so an image row that reads row 8 is held back.
      for (const JpegComponent& comp : frame.components)
        if (writer->lastRowRead(comp, rowsWritten) >= mcuRowsDone * comp.v * 8) return;
    }
    writer->write(rowsWritten);
  }
}

// One segment may hold several tables, each a class and index byte, 16 counts and the symbols. The
// high half of the first byte selects DC (0) or AC (1), so 0x11 is AC table 1.
void Decoder::huffmanTables(size_t pos, size_t end) {
  while (pos < end) {
    if (pos + 17 > end) formatError("JPEG", "truncated Huffman table");
    const uint8_t b = data[pos];
    const int32_t cls = b >> 4;
    const int32_t index = b & 15;
    if (b > 31 || index > 3) formatError("JPEG", "bad Huffman table");
    const uint8_t* counts = data + pos + 1;
    int32_t total = 0;
    for (int32_t i = 0; i < 16; ++i) total += counts[i];
    if (total > 256 || pos + 17 + static_cast<size_t>(total) > end) formatError("JPEG", "truncated Huffman table");
    buildJpegHuffman(cls == 0 ? dc[index] : ac[index], counts, data + pos + 17, total);
    pos += 17 + static_cast<size_t>(total);
  }
}

void Decoder::quantTables(size_t pos, size_t end) {
  while (pos < end) {
    const uint8_t b = data[pos];
    const int32_t precision = b >> 4;
    const int32_t index = b & 15;
    if (b > 31 || index > 3) formatError("JPEG", "bad quantization table");
    // 64 bytes for 8-bit entries, 128 for 16-bit ones, which are stored high byte first.
    const size_t bytes = 64 * static_cast<size_t>(precision + 1);
    if (pos + 1 + bytes > end) formatError("JPEG", "truncated quantization table");
    const uint8_t* v = data + pos + 1;
    for (int32_t k = 0; k < 64; ++k)
      quant[index][kZigzag[k]] = precision == 0 ? v[k] : static_cast<int32_t>(be16(v + 2 * k));
    pos += 1 + bytes;
  }
}

// Reads the scan header, decodes the scan and returns the position of the next marker, or the
// length when none follows. Table choices are stored in the components and hold until another scan
// names them.
size_t Decoder::scan(size_t payload, size_t end, uint32_t segLength) {
  if (!frameSeen) formatError("JPEG", "scan before frame header");
  if (segLength <= 2) formatError("JPEG", "truncated scan header");
  const uint8_t* p = data + payload;
  const int32_t ns = p[0];
  if (ns < 1 || ns > 4 || segLength < 2u * static_cast<uint32_t>(ns) + 6) formatError("JPEG", "bad scan header");
  std::vector<JpegComponent*> comps;
  for (int32_t i = 0; i < ns; ++i) {
    const uint8_t selector = p[1 + 2 * i];
    JpegComponent* found = nullptr;
    for (JpegComponent& comp : frame.components)
      if (comp.id == selector) found = &comp;
    if (!found) formatError("JPEG", "scan names an unknown component");
    const uint8_t tables = p[2 + 2 * i];
    found->td = tables >> 4;
    found->ta = tables & 15;
    if (found->td > 3 || found->ta > 3) formatError("JPEG", "bad Huffman table index");
    comps.push_back(found);
  }
  const uint8_t* q = p + 1 + 2 * ns;
  const int32_t ss = q[0];
  const int32_t se = q[1];
  const int32_t ah = q[2] >> 4;
  const int32_t al = q[2] & 15;
  const bool prog = frame.progressive;
  // A progressive DC scan covers coefficient 0 alone, and an AC scan a single component. A
  // sequential frame skips these checks because its blocks are decoded without the four values.
  if (prog) {
    if (se < ss || se > 63 || al > 13) formatError("JPEG", "bad progressive scan");
    if (ss == 0 && se != 0) formatError("JPEG", "bad progressive DC scan");
    if (ss != 0 && ns != 1) formatError("JPEG", "progressive AC scan with several components");
  }
  // Only tables the scan will use are required: both for a sequential frame, DC for a first DC
  // scan, AC for AC scans, and none for a DC refinement.
  for (JpegComponent* comp : comps) {
    if (!(prog && (ss != 0 || ah != 0)) && !dc[comp->td].defined) formatError("JPEG", "missing DC Huffman table");
    if (!(prog && ss == 0) && !ac[comp->ta].defined) formatError("JPEG", "missing AC Huffman table");
  }

  ++scans;
  allocatePlanes(comps, end);
  JpegBitReader r;
  r.data = data;
  r.length = length;
  r.pos = end;
  for (JpegComponent& comp : frame.components) comp.dcPred = 0;
  decodeScan(r, comps, ss, se, ah, al);

  // Resume at the first marker after the scan's data; whatever the scan left unread is skipped.
  for (size_t i = r.pos; i + 1 < length; ++i) {
    if (data[i] != 0xFF) continue;
    const uint8_t next = data[i + 1];
    // FF 00 is a data byte, FF FF is fill and D0 to D7 are restarts within the scan; anything else
    // after FF is a marker for parse.
    if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) return i;
  }
  return length;
}

void Decoder::decodeScan(JpegBitReader& r, const std::vector<JpegComponent*>& comps, int32_t ss, int32_t se,
                         int32_t ah, int32_t al) {
  // Carries an end-of-band run from one block to the next within an AC scan.
  int32_t eobRun = 0;
  int32_t countdown = restartInterval;
  const bool prog = frame.progressive;

  // Called before each MCU rather than after, so no restart marker is looked for behind the last
  // one. With an interval of 2 the countdown goes 2, 1, 0, and the third MCU resets the
  // predictions and the run.
  auto restartCheck = [&] {
    if (restartInterval <= 0) return;
    if (countdown == 0) {
      restartBits(r);
      for (JpegComponent& comp : frame.components) comp.dcPred = 0;
      eobRun = 0;
      countdown = restartInterval;
    }
    --countdown;
  };

  auto block = [&](JpegComponent& comp, int32_t row, int32_t col) {
    if (!prog) {
      const size_t stride = comp.stride();
      uint8_t* out = comp.blockRow(row) + static_cast<size_t>(col) * 8;
      decodeBaselineBlock(r, comp.dcPred, dc[comp.td], ac[comp.ta], quant[comp.tq], out,
                          static_cast<ptrdiff_t>(stride));
      return;
    }
    // Rows are bufWide blocks apart, padding included, whichever kind of scan writes them.
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(comp.bufWide) + static_cast<size_t>(col);
    int16_t* coef = comp.coefficients.data() + at * 64;
    if (ss == 0) {
      decodeDcProgressive(r, comp.dcPred, dc[comp.td], comp.dcTerms.data()[at], ah != 0, al);
    } else if (ah == 0) {
      decodeAcFirst(r, ac[comp.ta], coef, ss, se, al, eobRun);
    } else {
      decodeAcRefine(r, ac[comp.ta], coef, ss, se, al, eobRun);
    }
  };

  // A scan of one component is not interleaved: it leaves out the blocks that only pad MCUs, and
  // reading them would put the decoder out of step with the data.
  if (comps.size() == 1) {
    JpegComponent& comp = *comps[0];
    for (int32_t row = 0; row < comp.blocksHigh; ++row) {
      for (int32_t col = 0; col < comp.blocksWide; ++col) {
        restartCheck();
        block(comp, row, col);
      }
      if (writer) writeRows(row + 1);
      if (row % 8 == 0) reportScan(r);
    }
    return;
  }
  for (int32_t my = 0; my < frame.mcuRows; ++my) {
    for (int32_t mx = 0; mx < frame.mcuCols; ++mx) {
      restartCheck();
      // Each component contributes v rows of h blocks to an MCU: with factors 2x2, 1x1 and 1x1
      // that makes 4 + 1 + 1 = 6 blocks.
      for (JpegComponent* comp : comps)
        for (int32_t y = 0; y < comp->v; ++y)
          for (int32_t x = 0; x < comp->h; ++x) block(*comp, comp->v * my + y, comp->h * mx + x);
    }
    if (writer) writeRows(my + 1);
    reportScan(r);
  }
}

}  // namespace
}  // namespace jpeg

bool isJpeg(std::string_view bytes) {
  return bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
         static_cast<uint8_t>(bytes[1]) == 0xD8 && static_cast<uint8_t>(bytes[2]) == 0xFF;
}

Image decodeJpeg(std::string_view bytes, const ProgressFn& progress) {
  using namespace jpeg;
  if (!isJpeg(bytes)) formatError("JPEG", "not a JPEG");
  auto dec = std::make_unique<Decoder>();
  dec->data = reinterpret_cast<const uint8_t*>(bytes.data());
  dec->length = bytes.size();
  dec->progress = &progress;
  dec->parse();
  if (!dec->frameSeen) formatError("JPEG", "no frame header");
  if (dec->scans == 0) formatError("JPEG", "no image data");
  dec->report(800);
  // With a writer the rows were already converted during the scan. Otherwise they are made here,
  // and the tables go along because progressive coefficients were decoded without them.
  Image image = dec->writer ? std::move(dec->writer->image)
                            : buildJpegImage(dec->frame, dec->quant, dec->colour, progress, dec->lastProgress);
  return finishJpegImage(std::move(image), dec->orientation, progress, dec->lastProgress);
}

// Returns 1, meaning no change, for anything absent, cut short or out of range. Offsets inside the
// data count from the byte order mark after the six Exif bytes.
int32_t exifOrientation(std::string_view bytes, size_t start, size_t size) {
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  // Compared by subtraction, since start + size could wrap around.
  if (start > bytes.size() || size > bytes.size() - start) return 1;
  if (size <= 13 || std::memcmp(d + start, "Exif\0\0", 6) != 0) return 1;
  const uint8_t* t = d + start + 6;
  const size_t tiffSize = size - 6;
  bool little;
  if (t[0] == 'I' && t[1] == 'I') {
    little = true;
  } else if (t[0] == 'M' && t[1] == 'M') {
    little = false;
  } else {
    return 1;
  }
  auto u16 = [&](size_t at) -> uint32_t {
    return little ? (t[at] | static_cast<uint32_t>(t[at + 1]) << 8)
                  : (static_cast<uint32_t>(t[at]) << 8 | t[at + 1]);
  };
  auto u32 = [&](size_t at) -> uint32_t {
    return little ? (u16(at) | u16(at + 2) << 16) : (u16(at) << 16 | u16(at + 2));
  };
  const uint64_t ifd = u32(4);
  if (ifd < 8 || ifd + 2 > tiffSize) return 1;
  const uint32_t n = u16(static_cast<size_t>(ifd));
  for (uint32_t j = 0; j < n; ++j) {
    // Entries are 12 bytes after a two-byte count: with the directory at 8, the second entry
    // starts at 8 + 2 + 12 = 22.
    const uint64_t e = ifd + 2 + 12 * static_cast<uint64_t>(j);
    if (e + 12 > tiffSize) return 1;
    if (u16(static_cast<size_t>(e)) != 274) continue;
    // A 16-bit value (type 3) fills only the first half of the four-byte field; read as 32 bits in
    // big-endian order, a 6 would come out as 393216.
    const uint32_t value = u16(static_cast<size_t>(e + 2)) == 3 ? u16(static_cast<size_t>(e + 8))
                                                                : u32(static_cast<size_t>(e + 8));
    return value >= 1 && value <= 8 ? static_cast<int32_t>(value) : 1;
  }
  return 1;
}

}  // namespace mirsel
