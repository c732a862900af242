/*
 * Times scanLibrary over a library whose index is already filled, beside a bare recursive walk
 * that calls lstat on the same tree. Both use the user folder that libraryFolder writes on first
 * use; the cache folder is its sibling, so the bare walk does not meet it.
 */
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "clipart/clipindex.h"
#include "clipart/cliplibrary.h"

namespace {

namespace fs = std::filesystem;

// 5,000 small SVG files in 50 folders of 100, with a few sidecars.
const std::string& libraryFolder() {
  // The static initializer writes the tree once per process. The process id keeps parallel runs
  // apart, and remove_all clears what an earlier process with the same id may have left.
  static const std::string dir = [] {
    std::string d = fs::temp_directory_path().string() + "/mirsel-clipbench-" + std::to_string(::getpid());
    fs::remove_all(d);
    for (int f = 0; f < 50; ++f) {
      std::string folder = d + "/user/folder" + std::to_string(f);
      fs::create_directories(folder);
      for (int i = 0; i < 100; ++i) {
        std::ofstream(folder + "/clip" + std::to_string(i) + ".svg") << "<svg/>";
        // One clip in ten gets a sidecar, so 500 in all.
        if (i % 10 == 0) std::ofstream(folder + "/clip" + std::to_string(i) + ".txt") << "Tags: bench\n";
      }
    }
    return d;
  }();
  return dir;
}

void BM_WarmScan(benchmark::State& state) {
  const std::string& d = libraryFolder();
  mirsel::ClipInfoReader reader = mirsel::readClipInfo;
  mirsel::scanLibrary("", d + "/user", d + "/cache", 4, reader);  // fills the index
  for (auto _ : state) {
    auto roots = mirsel::scanLibrary("", d + "/user", d + "/cache", 4, reader);
    benchmark::DoNotOptimize(roots);
  }
}
BENCHMARK(BM_WarmScan)->Unit(benchmark::kMillisecond);

void BM_BareWalkWithLstat(benchmark::State& state) {
  const std::string& d = libraryFolder();
  for (auto _ : state) {
    int64_t sum = 0;
    for (const auto& e : fs::recursive_directory_iterator(d + "/user")) {
      struct stat st {};
      ::lstat(e.path().c_str(), &st);
      // Summing the sizes gives the lstat results a use.
      sum += st.st_size;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_BareWalkWithLstat)->Unit(benchmark::kMillisecond);

}  // namespace
