/*
 * Times how long the thumbnails of 1,000 PNG files take to arrive, with an empty cache and with a
 * filled one, beside libpng decoding the same files. The pictures are written once and shared by
 * all the runs. A pass requests a thumbnail for each file, then collects finished ones until none
 * is pending, as a frame loop would. The cold runs drop the index and the cache folder between
 * passes with the timer paused; the warm run fills the cache with one untimed pass first.
 */
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "clipart/clipindex.h"
#include "clipart/cliplibrary.h"
#include "clipart/clipthumbs.h"
#include "codecs/png.h"
#include "gpu/gpu_recording.h"
#include "state/appcontext.h"

namespace {

namespace fs = std::filesystem;

constexpr int kThumbBenchFiles = 1000;

// 1,000 pictures of 640 x 480 with a gradient, as photos in a library folder might be.
const std::vector<std::string>& thumbBenchFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    const std::string d = fs::temp_directory_path().string() + "/mirsel-thumbbench-" + std::to_string(::getpid());
    fs::remove_all(d);
    fs::create_directories(d + "/library");
    mirsel::Image im = mirsel::newImage(640, 480, 3);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        uint8_t* p = &im->data[(static_cast<size_t>(y) * 640 + x) * 3];
        // The casts keep the low 8 bits, so the ramps repeat after 256 pixels: x = 300 gives 44.
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x ^ y);
      }
    // Encoded once; the files hold the same bytes and differ only in their paths.
    const std::string png = mirsel::encodePng(im, true);
    for (int i = 0; i < kThumbBenchFiles; ++i) {
      out.push_back(d + "/library/photo" + std::to_string(i) + ".png");
      std::ofstream(out.back(), std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
    }
    return out;
  }();
  return files;
}

// Goes up two levels, from <dir>/library/photo0.png to <dir>, so the configuration folder is the
// parent of the picture folder.
std::string thumbBenchConfig() { return fs::path(thumbBenchFiles().front()).parent_path().parent_path().string(); }

// Every file's thumbnail requested at tile size 90 and collected as the panel's frames would.
void thumbnailsOfAll(mirsel::AppContext& app) {
  std::vector<mirsel::ClipItemPtr> items;
  // New items are made on each call, so no thumbnail state carries over from the pass before.
  for (const std::string& f : thumbBenchFiles()) items.push_back(mirsel::makeClipItem(f, true, ""));
  for (const mirsel::ClipItemPtr& it : items) mirsel::requestThumbnail(app, it, 90);
  // Collecting comes before the check because thumbState 1 marks an item still pending. The short
  // sleep avoids spinning and can add about 200 microseconds or a little more to a pass.
  for (;;) {
    mirsel::collectThumbnails(app);
    bool waiting = false;
    for (const mirsel::ClipItemPtr& it : items) waiting = waiting || it->thumbState == 1;
    if (!waiting) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void runThumbBench(benchmark::State& state, int processors, bool warm) {
  // Textures are made on a backend that records them: the bench measures the files, not a GPU.
  mirsel::RecordingGpu gpu;
  // Declared before app, so app is destroyed first, while the recording backend is still in place.
  mirsel::RecordingGpuScope scope(gpu);
  mirsel::AppContext app;
  app.configDir = thumbBenchConfig();
  // Threads from the previous run are stopped before the processor count is replaced, so the runs
  // do not share them.
  mirsel::stopThumbnailThreads();
  mirsel::clipThumbHooks().processors = [processors] { return processors; };
  if (warm) thumbnailsOfAll(app);
  for (auto _ : state) {
    if (!warm) {
      // Deleting the cache is itself slow file work, so it is kept out of the time.
      state.PauseTiming();
      mirsel::releaseClipIndex();
      fs::remove_all(mirsel::clipCacheDir(app.configDir));
      state.ResumeTiming();
    }
    thumbnailsOfAll(app);
  }
  state.SetItemsProcessed(state.iterations() * kThumbBenchFiles);
  mirsel::stopThumbnailThreads();
}

void BM_ThumbnailsColdOneThread(benchmark::State& state) { runThumbBench(state, 2, false); }
void BM_ThumbnailsColdThreeThreads(benchmark::State& state) { runThumbBench(state, 8, false); }
void BM_ThumbnailsWarmFromCache(benchmark::State& state) { runThumbBench(state, 8, true); }
// Wall time is used because the calling thread sleeps while it waits, which CPU time would not
// show.
BENCHMARK(BM_ThumbnailsColdOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ThumbnailsColdThreeThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ThumbnailsWarmFromCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// libpng decoding the same 1,000 files on one thread: the floor of the cold cost of reading them.
void BM_LibpngDecodeAll(benchmark::State& state) {
  std::vector<uint8_t> px(640 * 480 * 4);
  for (auto _ : state) {
    for (const std::string& f : thumbBenchFiles()) {
      png_image img{};
      img.version = PNG_IMAGE_VERSION;
      png_image_begin_read_from_file(&img, f.c_str());
      // Set after the header is read, since reading it fills in the file's own format; asking for
      // RGBA makes libpng expand the RGB pixels to the 4 bytes the buffer allows for.
      img.format = PNG_FORMAT_RGBA;
      png_image_finish_read(&img, nullptr, px.data(), 0, nullptr);
      benchmark::DoNotOptimize(px.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kThumbBenchFiles);
}
BENCHMARK(BM_LibpngDecodeAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
