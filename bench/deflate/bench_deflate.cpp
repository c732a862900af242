// Compression, decompression and PNG decoding side by side with zlib, libdeflate and libpng.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "codecs/deflate.h"
#include "codecs/deflate_internal.h"
#include "codecs/inflate.h"
#include "codecs/png.h"

namespace {

// 20 MB of JSON-like records: repeated keys, varying numbers and words.
const std::string& corpus() {
  // Built once per process from a fixed seed, so the compressors and decoders all work on the same
  // text.
  static const std::string s = [] {
    std::string out;
    out.reserve(20'100'000);
    uint32_t x = 2024;
    // A linear congruential generator. Its lowest bits repeat with short periods, so the low 8 are
    // dropped and the next 24 returned.
    auto rnd = [&] { return x = x * 1103515245u + 12345u, (x >> 8) & 0xFFFFFF; };
    static const char* words[] = {"pocket",  "profile", "drill",  "engrave", "vcarve",
                                  "contour", "oak",     "walnut", "acrylic", "aluminium",
                                  "flat",    "ball",    "vbit",   "chamfer"};
    // Stops after the first record that reaches 20,000,000 bytes. The reserve above leaves 100,000
    // bytes of room for that last record, so the string does not have to move.
    while (out.size() < 20'000'000) {
      // std::to_string writes a double with six decimals, so a draw of 1234 becomes a depth of
      // "12.340000".
      out += "{\"id\": " + std::to_string(rnd()) + ", \"name\": \"" + words[rnd() % 14] + "-" +
             std::to_string(rnd() % 1000) + "\", \"depth\": " + std::to_string(rnd() % 5000 / 100.0) +
             ", \"tool\": {\"kind\": \"" + words[rnd() % 14] +
             "\", \"diameter\": " + std::to_string(rnd() % 2000) + "}, \"tags\": [\"" + words[rnd() % 14] +
             "\", \"" + words[rnd() % 14] + "\"], \"visible\": " + (rnd() % 2 ? "true" : "false") + "},\n";
    }
    return out;
  }();
  return s;
}

// The corpus as zlib writes it at level 6: the common input of all three decoders.
const std::string& zlibCorpus() {
  static const std::string s = [] {
    const std::string& in = corpus();
    // compressBound gives the worst-case size. compress2 reads len as the capacity and overwrites
    // it with the size written, to which the string is then cut.
    uLongf len = compressBound(in.size());
    std::string out(len, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(in.data()),
              in.size(), 6);
    out.resize(len);
    return out;
  }();
  return s;
}

// The callers pass the uncompressed size, for compression and decoding alike, so the rates can be
// compared with one another.
void setRate(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Our zlib stream of the corpus at a level: with the threading chosen for the machine (worker
// threads search ahead from 1 MiB of input on), or all on the calling thread, as smaller inputs are
// compressed.
void deflateOurs(benchmark::State& state, int level, bool serial) {
  const std::string& in = corpus();
  size_t out = 0;
  for (auto _ : state) {
    if (serial) {
      // This yields a raw deflate stream with no wrapper. The 6 bytes added below are the zlib
      // header (2) and the Adler-32 trailer (4), and the checksum is computed here too, so that
      // size and work match a full zlib stream.
      std::string z = mirsel::deflateRawThreads(in, level, {});
      out = z.size() + 6;
      benchmark::DoNotOptimize(z.data());
      benchmark::DoNotOptimize(mirsel::adler32(in));
    } else {
      std::string z = mirsel::zlibStream(in, level);
      out = z.size();
      benchmark::DoNotOptimize(z.data());
    }
  }
  setRate(state, in.size());
  // Compressed size over input size, taken from the last iteration: 0.25 means a quarter of the
  // input, and lower is better.
  state.counters["ratio"] = static_cast<double>(out) / in.size();
}

void deflateZlib(benchmark::State& state, int level) {
  const std::string& in = corpus();
  // Allocated once outside the loop, so the time holds no allocation of the output buffer.
  std::string buf(compressBound(in.size()), '\0');
  uLongf len = 0;
  for (auto _ : state) {
    // Has to be reset for each call: compress2 takes the capacity here and leaves the compressed
    // size behind, which would be too small a capacity for the next call.
    len = buf.size();
    compress2(reinterpret_cast<Bytef*>(buf.data()), &len, reinterpret_cast<const Bytef*>(in.data()),
              in.size(), level);
    benchmark::DoNotOptimize(buf.data());
  }
  setRate(state, in.size());
  state.counters["ratio"] = static_cast<double>(len) / in.size();
}

void BM_Deflate6_Mirsel(benchmark::State& state) {
  deflateOurs(state, 6, false);
}

void BM_Deflate6_MirselSerial(benchmark::State& state) {
  deflateOurs(state, 6, true);
}

void BM_Deflate6_Zlib(benchmark::State& state) {
  deflateZlib(state, 6);
}

// Every level, ours both ways and zlib's.
void BM_DeflateLevel_Mirsel(benchmark::State& state) {
  // The level comes from DenseRange(1, 9) at the registration below.
  deflateOurs(state, static_cast<int>(state.range(0)), false);
}

void BM_DeflateLevel_MirselSerial(benchmark::State& state) {
  deflateOurs(state, static_cast<int>(state.range(0)), true);
}

void BM_DeflateLevel_Zlib(benchmark::State& state) {
  deflateZlib(state, static_cast<int>(state.range(0)));
}

void BM_Deflate6_Libdeflate(benchmark::State& state) {
  const std::string& in = corpus();
  // The compressor is made once and reused, so its setup is not timed, whereas compress2 sets up
  // its state on each call.
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  // libdeflate returns 0 when the output does not fit; a buffer of the bound's size rules that
  // out.
  std::string buf(libdeflate_zlib_compress_bound(c, in.size()), '\0');
  size_t len = 0;
  for (auto _ : state) {
    len = libdeflate_zlib_compress(c, in.data(), in.size(), buf.data(), buf.size());
    benchmark::DoNotOptimize(buf.data());
  }
  libdeflate_free_compressor(c);
  setRate(state, in.size());
  state.counters["ratio"] = static_cast<double>(len) / in.size();
}

// Output MB/s: bytes produced per second.
void BM_Inflate_Mirsel(benchmark::State& state) {
  const std::string& z = zlibCorpus();
  for (auto _ : state) {
    // The 0 passes no expected size, so the output has to grow as it is produced, up to
    // kInflateMaxOutput.
    std::string out = mirsel::inflate(z, true, nullptr, 0, mirsel::kInflateMaxOutput);
    benchmark::DoNotOptimize(out.data());
  }
  setRate(state, corpus().size());
}

void BM_Inflate_MirselSized(benchmark::State& state) {
  const std::string& z = zlibCorpus();
  // The exact size serves both as the expected size and as the output limit, the counterpart of
  // the zlib run that is given a full-size buffer.
  const int64_t n = static_cast<int64_t>(corpus().size());
  for (auto _ : state) {
    std::string out = mirsel::inflate(z, true, nullptr, n, n);
    benchmark::DoNotOptimize(out.data());
  }
  setRate(state, corpus().size());
}

void BM_Inflate_Zlib(benchmark::State& state) {
  const std::string& z = zlibCorpus();
  for (auto _ : state) {
    // A fresh buffer per call, as our inflate returns one.
    std::string out(corpus().size(), '\0');
    // Capacity on the way in, bytes written on the way out.
    uLongf len = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(z.data()),
               z.size());
    benchmark::DoNotOptimize(out.data());
  }
  setRate(state, corpus().size());
}

// zlib without the size known: the output grows by doubling, as a caller with no hint must do.
void BM_Inflate_ZlibGrowing(benchmark::State& state) {
  const std::string& z = zlibCorpus();
  for (auto _ : state) {
    std::string out(65536, '\0');
    // Zeroed so that zlib uses its default allocators.
    z_stream s{};
    inflateInit(&s);
    // zlib declares next_in without const by default but only reads through it, hence the
    // const_cast.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
    s.avail_in = static_cast<uInt>(z.size());
    int rc = Z_OK;
    // Runs while zlib reports progress and ends at Z_STREAM_END, or at any error code.
    while (rc == Z_OK) {
      // Grows only when the buffer is full. From 65,536 bytes it takes nine doublings, to
      // 33,554,432, to hold the 20 MB corpus.
      if (s.total_out == out.size()) out.resize(out.size() * 2);
      // Recomputed from total_out on each pass, because resize may have moved the buffer.
      s.next_out = reinterpret_cast<Bytef*>(out.data()) + s.total_out;
      s.avail_out = static_cast<uInt>(out.size() - s.total_out);
      rc = inflate(&s, Z_NO_FLUSH);
    }
    out.resize(s.total_out);
    inflateEnd(&s);
    benchmark::DoNotOptimize(out.data());
  }
  setRate(state, corpus().size());
}

void BM_Inflate_Libdeflate(benchmark::State& state) {
  const std::string& z = zlibCorpus();
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    // Allocated inside the loop, as in the zlib run, so that the allocation and zero fill count
    // for both; only the decompressor is reused.
    std::string out(corpus().size(), '\0');
    size_t len = 0;
    libdeflate_zlib_decompress(d, z.data(), z.size(), out.data(), out.size(), &len);
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
  setRate(state, corpus().size());
}

// A 3000 x 2000 RGBA picture with smooth gradients and some noise, written by libpng with its
// default filters and compression.
const std::string& largePng() {
  // The noise and the changing alpha keep the rows from being trivially compressible. Built once
  // and decoded by both PNG benches.
  static const std::string s = [] {
    const int w = 3000, h = 2000;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    uint32_t x = 1;
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) {
        uint8_t* p = &px[(static_cast<size_t>(j) * w + i) * 4];
        x = x * 1103515245u + 12345u;
        int noise = static_cast<int>((x >> 16) & 7);
        // The ramp reaches 254 at the right edge and the noise adds up to 7, so the sum can pass
        // 255 and wrap: 254 + 7 = 261 is stored as 5.
        p[0] = static_cast<uint8_t>(i * 255 / w + noise);
        p[1] = static_cast<uint8_t>(j * 255 / h + noise);
        p[2] = static_cast<uint8_t>((i + j) / 20);
        // A checkerboard of 64-pixel squares, alternating between opaque and alpha 160.
        p[3] = static_cast<uint8_t>(((i / 64 + j / 64) % 2) ? 255 : 160);
      }
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, this call only works out the size needed. The second call writes the
    // file and updates size to the bytes used.
    png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&img, out.data(), &size, 0, px.data(), 0, nullptr);
    out.resize(size);
    return out;
  }();
  return s;
}

void BM_PngDecode_Mirsel(benchmark::State& state) {
  const std::string& f = largePng();
  for (auto _ : state) {
    mirsel::Image img = mirsel::decodePng(f);
    benchmark::DoNotOptimize(img->data.data());
  }
  // Counts decoded RGBA bytes, 24,000,000 per picture, rather than the size of the PNG file.
  setRate(state, 3000 * 2000 * 4);
}

void BM_PngDecode_Libpng(benchmark::State& state) {
  const std::string& f = largePng();
  for (auto _ : state) {
    std::vector<uint8_t> px(3000 * 2000 * 4);  // a fresh image per call, as decodePng returns one
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&img, f.data(), f.size());
    // Chosen after begin_read, which sets the format from the file's header. Row stride 0 in the
    // next call means tightly packed rows.
    img.format = PNG_FORMAT_RGBA;
    png_image_finish_read(&img, nullptr, px.data(), 0, nullptr);
    benchmark::DoNotOptimize(px.data());
  }
  setRate(state, 3000 * 2000 * 4);
}

// The compressors measured by wall time, with the CPU time of the whole process beside it: ours
// searches on worker threads from 1 MiB of input on.
BENCHMARK(BM_Deflate6_Mirsel)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Deflate6_MirselSerial)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Deflate6_Zlib)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Deflate6_Libdeflate)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
// DenseRange runs the levels 1 to 9 one by one, so the three sets line up level by level.
BENCHMARK(BM_DeflateLevel_Mirsel)->DenseRange(1, 9)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_DeflateLevel_MirselSerial)->DenseRange(1, 9)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_DeflateLevel_Zlib)->DenseRange(1, 9)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
// Without UseRealTime, the decoders' rates are per second of CPU time of the benchmark's thread,
// not of wall time as above.
BENCHMARK(BM_Inflate_Mirsel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_MirselSized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_ZlibGrowing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_Libdeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_Mirsel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_Libpng)->Unit(benchmark::kMillisecond);

}  // namespace
