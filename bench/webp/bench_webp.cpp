// Decoding a 12-megapixel WebP picture, lossy and lossless, side by side with libwebp.
#include <benchmark/benchmark.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "codecs/webp.h"

namespace {

// Times two decoders on the same WebP bytes, so their figures can be compared directly. A
// synthetic picture is built once, encoded by libwebp on first use in each mode, and kept for
// later runs. Both benchmark functions fetch those bytes before their loop, which leaves
// generation and encoding out of the timing.
constexpr int kWidth = 4000, kHeight = 3000;

// A photograph-like picture: smooth shading, texture, edges and sensor noise.
std::vector<uint8_t> makePicture() {
  // Four bytes per pixel, rows packed without padding, which is why the encoders are given a
  // stride of kWidth * 4.
  std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
  // The fixed seed repeats the same noise on every run, keeping file sizes and timings comparable.
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.f, 4.f);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float shade = 0.5f + 0.5f * std::sin(fx / 310.f) * std::cos(fy / 270.f);
      const float texture = 20.f * std::sin(fx / 9.f + std::sin(fy / 13.f) * 3.f);
      // Tiles of 400 x 300 pixels, brightened along every third diagonal: x = 850, y = 350 gives 2
      // + 1 = 3, so that tile gets the extra 35.
      const bool edge = ((x / 400) + (y / 300)) % 3 == 0;
      uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
      const float base = 40.f + 160.f * shade + texture + (edge ? 35.f : 0.f);
      // Noise can push a value outside 0 to 255, and converting such a float to uint8_t is
      // undefined, hence the clamp first.
      p[0] = static_cast<uint8_t>(std::clamp(base + noise(rng), 0.f, 255.f));
      p[1] = static_cast<uint8_t>(std::clamp(base * 0.8f + 30.f + noise(rng), 0.f, 255.f));
      p[2] = static_cast<uint8_t>(std::clamp(255.f - base * 0.7f + noise(rng), 0.f, 255.f));
      p[3] = 255;
    }
  }
  return rgba;
}

const std::string& encoded(bool lossless) {
  static const std::vector<uint8_t> picture = makePicture();
  static std::string files[2];
  std::string& f = files[lossless];
  // An empty string marks a mode not yet encoded; lossy sits at index 0, lossless at 1.
  if (f.empty()) {
    uint8_t* out = nullptr;
    const size_t n = lossless ? WebPEncodeLosslessRGBA(picture.data(), kWidth, kHeight, kWidth * 4, &out)
                              : WebPEncodeRGBA(picture.data(), kWidth, kHeight, kWidth * 4, 80.f, &out);
    if (n == 0) throw std::runtime_error("encoding failed");
    f.assign(reinterpret_cast<const char*>(out), n);
    WebPFree(out);
  }
  return f;
}

void mirselDecode(benchmark::State& state, bool lossless) {
  const std::string& file = encoded(lossless);
  for (auto _ : state) {
    mirsel::Image img = mirsel::decodeWebp(file);
    benchmark::DoNotOptimize(img->data.data());
  }
  // Items are pixels, 12 million per iteration.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

void libwebpDecode(benchmark::State& state, bool lossless) {
  const std::string& file = encoded(lossless);
  for (auto _ : state) {
    int w = 0, h = 0;
    uint8_t* px = WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &w, &h);
    benchmark::DoNotOptimize(px);
    // The release is part of each timed iteration.
    WebPFree(px);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK_CAPTURE(mirselDecode, lossy, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(libwebpDecode, lossy, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(mirselDecode, lossless, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(libwebpDecode, lossless, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
