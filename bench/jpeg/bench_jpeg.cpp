// Decoding a 24-megapixel progressive JPEG, ours against libjpeg-turbo (accurate integer transform,
// fancy upsampling, RGBA out: the same work).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "codecs/jpeg.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photograph-like picture: smooth shading, edges and a little grain, compressed progressively
// at quality 90 with 4:2:0 chroma.
const std::string& testJpeg() {
  static const std::string bytes = [] {
    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        int grain = static_cast<int>(seed >> 28) - 8;
        double s = std::sin(x * 0.01) * std::cos(y * 0.013);
        int edge = ((x / 300 + y / 200) % 2) ? 40 : 0;
        unsigned char* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
        p[0] = static_cast<unsigned char>(std::clamp(128 + static_cast<int>(90 * s) + edge + grain, 0, 255));
        p[1] = static_cast<unsigned char>(std::clamp(100 + x * 100 / kWidth + grain, 0, 255));
        p[2] = static_cast<unsigned char>(std::clamp(60 + y * 150 / kHeight - edge + grain, 0, 255));
      }
    }
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = &rgb[static_cast<size_t>(c.next_scanline) * kWidth * 3];
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string result(reinterpret_cast<char*>(out), outSize);
    std::free(out);
    return result;
  }();
  return bytes;
}

void BM_MirselDecodeJpeg(benchmark::State& state) {
  const std::string& bytes = testJpeg();
  for (auto _ : state) {
    mirsel::Image img = mirsel::decodeJpeg(bytes);
    benchmark::DoNotOptimize(img->data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["MP"] = kWidth * kHeight / 1e6;
}

// libjpeg-turbo's decode into `rgba`, which the caller provides.
void libjpegDecode(const std::string& bytes, unsigned char* rgba) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_EXT_RGBA;
  d.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = rgba + static_cast<size_t>(d.output_scanline) * kWidth * 4;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

// A fresh output buffer each time, as a decoder that returns a new picture needs.
void BM_LibjpegTurboDecode(benchmark::State& state) {
  const std::string& bytes = testJpeg();
  for (auto _ : state) {
    std::unique_ptr<unsigned char[]> rgba(new unsigned char[static_cast<size_t>(kWidth) * kHeight * 4]);
    libjpegDecode(bytes, rgba.get());
    benchmark::DoNotOptimize(rgba.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// libjpeg-turbo's best case: one output buffer, already in memory, reused for every decode.
void BM_LibjpegTurboDecodeReusedBuffer(benchmark::State& state) {
  const std::string& bytes = testJpeg();
  std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) {
    libjpegDecode(bytes, rgba.data());
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// The floor that every decoder returning a new image pays here: allocating and clearing the RGBA
// image record.
void BM_NewImageOnly(benchmark::State& state) {
  for (auto _ : state) {
    mirsel::Image img = mirsel::newImage(kWidth, kHeight, 4);
    benchmark::DoNotOptimize(img->data.data());
  }
}

BENCHMARK(BM_NewImageOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MirselDecodeJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibjpegTurboDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibjpegTurboDecodeReusedBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
