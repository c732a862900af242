// The preview rasteriser's ring fill beside cairo and AGG filling the same 5,000-edge glyph-like
// outline anti-aliased into a 256 x 256 alpha picture, each with the largest difference of its
// alpha bytes from the exact pixel areas that shapely computes (counter "maxDiff"); and one project
// preview over a 1536 x 1536 relief.
#include <benchmark/benchmark.h>
#include <cairo/cairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "../../tests/document/glyph_outline.h"
#include "agg_pixfmt_gray.h"
#include "agg_rasterizer_scanline_aa.h"
#include "agg_renderer_base.h"
#include "agg_renderer_scanline.h"
#include "agg_rendering_buffer.h"
#include "agg_scanline_u.h"
#include "document/previews.h"
#include "document/rasterise.h"

// The three fill benchmarks draw the outline from glyphLikeOutline, clear their buffer inside the
// timing, and hand the last picture to maxDiff after the loop. The first maxDiff call runs a
// Python script as a child process, exchanging rings and alpha bytes through files in /tmp, and
// later calls reuse its answer. A failure there costs only the counter, since the fills are timed
// before it is asked for. The project preview shares none of this and builds its own document and
// relief in memory.
extern char** environ;

namespace {

using namespace mirsel;

constexpr int kSize = 256;


// The exact areas from the tests' shapely oracle, computed once; empty when it cannot run.
const std::string& oracleAlpha() {
  // The static initialiser runs once even when it fails: an empty result is kept, so the message
  // is printed once and Python is not started again.
  static const std::string alpha = [] {
    // The build copies the oracle beside the program, so that it runs from any working folder and
    // from a build tree anywhere.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    const std::string script = (exe.parent_path() / "raster_oracle.py").string();
    if (ec || !std::filesystem::exists(script)) {
      std::fprintf(stderr, "bench_raster: no oracle at %s; maxDiff is -1\n", script.c_str());
      return std::string();
    }
    // The process id in the names keeps benchmark processes running side by side from overwriting
    // each other's files.
    const std::string rings = "/tmp/raster-bench-" + std::to_string(getpid()) + ".txt", out = rings + ".alpha";
    {
      // The enclosing block closes the stream, which writes out its buffer before the child
      // process opens the file.
      std::ofstream f(rings);
      for (const Polyline& ring : glyphLikeOutline()) {
        for (const Vec2& p : ring) {
          char buf[64];
          // Without a format, to_chars writes the shortest text that reads back as the same
          // double, at most 24 characters. Two numbers limited to 30 and two spaces need at most
          // 62 of the 64 bytes.
          char* e = std::to_chars(buf, buf + 30, p.x).ptr;
          *e++ = ' ';
          e = std::to_chars(e, e + 30, p.y).ptr;
          *e++ = ' ';
          f.write(buf, e - buf);
        }
        f << '\n';
      }
    }
    std::vector<std::string> args{"/usr/bin/python3", script, "area", rings, std::to_string(kSize), "nonzero", out};
    // The pointers refer to the strings in args, so args must stay unchanged until the spawn, and
    // posix_spawn needs the closing null.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Starting at 1 makes a failed spawn count as a failure, because waitpid then never writes the
    // status.
    int status = 1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    std::ifstream in(out, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(rings.c_str());
    std::remove(out.c_str());
    // One byte per pixel gives 256 x 256 = 65536 bytes; a shorter or longer file is refused, so
    // maxDiff can index it without further checks.
    if (status == 0 && bytes.size() == size_t{kSize} * kSize) return bytes;
    std::fprintf(stderr, "bench_raster: %s failed (python3-numpy and python3-shapely needed); maxDiff is -1\n",
                 script.c_str());
    return std::string();
  }();
  return alpha;
}

// Largest difference of alpha bytes (stride apart, at offset) from the oracle; -1 without one.
double maxDiff(const uint8_t* alpha, size_t stride, size_t rowBytes) {
  const std::string& want = oracleAlpha();
  if (want.empty()) return -1;
  int worst = 0;
  for (size_t r = 0; r < kSize; ++r) {
    for (size_t c = 0; c < kSize; ++c) {
      // The cast matters where char is signed: a full 255 would otherwise read as -1 and differ
      // from an equal alpha byte by 256.
      worst = std::max(worst, std::abs(alpha[r * rowBytes + c * stride] - static_cast<uint8_t>(want[r * kSize + c])));
    }
  }
  return worst;
}

void BM_FillRings(benchmark::State& state) {
  const Polygons rings = glyphLikeOutline();
  RasterCanvas canvas = newRasterCanvas(kSize);
  for (auto _ : state) {
    std::fill(canvas.data.begin(), canvas.data.end(), 0);
    fillRings(canvas, rings, {1, 1, 1}, 1, false);
    benchmark::DoNotOptimize(canvas.data.data());
  }
  // Alpha is the fourth byte of each pixel, so the pixel at row 1, column 2 is read at 3 + 1024 +
  // 8 = byte 1035.
  state.counters["maxDiff"] = maxDiff(canvas.data.data() + 3, 4, kSize * 4);
}
BENCHMARK(BM_FillRings)->Unit(benchmark::kMicrosecond);

void BM_CairoFill(benchmark::State& state) {
  const Polygons rings = glyphLikeOutline();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kSize, kSize);
  // Cairo chooses the row length and may pad it, so both the clearing and maxDiff use this stride
  // instead of kSize.
  const int stride = cairo_image_surface_get_stride(surface);
  for (auto _ : state) {
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or
    // it may work from stale contents.
    cairo_surface_flush(surface);
    std::memset(cairo_image_surface_get_data(surface), 0, static_cast<size_t>(stride) * kSize);
    cairo_surface_mark_dirty(surface);
    // A new context starts with an empty path and an opaque black source, which on an A8 surface
    // writes full alpha where a pixel is covered.
    cairo_t* cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (const Polyline& ring : rings) {
      cairo_move_to(cr, ring[0].x, ring[0].y);
      for (size_t i = 1; i < ring.size(); ++i) cairo_line_to(cr, ring[i].x, ring[i].y);
      cairo_close_path(cr);
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  state.counters["maxDiff"] = maxDiff(cairo_image_surface_get_data(surface), 1, static_cast<size_t>(stride));
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFill)->Unit(benchmark::kMicrosecond);

void BM_AggFill(benchmark::State& state) {
  const Polygons rings = glyphLikeOutline();
  std::vector<uint8_t> buffer(size_t{kSize} * kSize);
  agg::rendering_buffer rbuf(buffer.data(), kSize, kSize, kSize);
  agg::pixfmt_gray8 pixf(rbuf);
  // Each AGG object refers to the one before it, and rbuf to the vector's memory, so the buffer
  // may be refilled but not resized while they are in use.
  agg::renderer_base<agg::pixfmt_gray8> base(pixf);
  agg::rasterizer_scanline_aa<> ras;
  agg::scanline_u8 sl;
  for (auto _ : state) {
    std::fill(buffer.begin(), buffer.end(), 0);
    ras.reset();
    ras.filling_rule(agg::fill_non_zero);
    for (const Polyline& ring : rings) {
      ras.move_to_d(ring[0].x, ring[0].y);
      for (size_t i = 1; i < ring.size(); ++i) ras.line_to_d(ring[i].x, ring[i].y);
      ras.close_polygon();
    }
    // Full white over a zeroed buffer leaves the coverage as the grey value, so these bytes can be
    // compared with alpha.
    agg::render_scanlines_aa_solid(ras, sl, base, agg::gray8(255));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["maxDiff"] = maxDiff(buffer.data(), 1, kSize);
}
BENCHMARK(BM_AggFill)->Unit(benchmark::kMicrosecond);

void BM_ProjectPreview(benchmark::State& state) {
  Document doc = makeDocument();
  doc->job = initJob();
  Layer layer = addLayer(*doc, "Layer");
  for (int i = 0; i < 40; ++i) {
    auto obj = std::make_shared<DocObjectData>();
    obj->layer = layer->id;
    for (int k = 0; k < 64; ++k) {
      const double a = 2 * std::numbers::pi * k / 64;
      PathVertex v;
      // Each closed ring is 8 wide and the centres are 6 apart, so neighbours overlap by 2. Adding
      // i to the angle of y alone gives each ring a different slant; the set spans x from 26 to
      // 268.
      v.p = {30 + i * 6 + 4 * std::cos(a), 100 + 60 * std::sin(a + i)};
      obj->path.verts.push_back(v);
    }
    obj->path.closed = true;
    doc->objects.push_back(obj);
  }
  Relief relief;
  relief.components.push_back(std::make_shared<Component>());
  auto grid = std::make_shared<HeightGrid>();
  grid->w = grid->h = 1536;
  // The cell size spreads the grid over 300 units, about 0.195 per cell.
  grid->cell = 300.0 / 1536;
  grid->data.resize(size_t{1536} * 1536);
  for (int j = 0; j < 1536; ++j) {
    for (int i = 0; i < 1536; ++i) grid->data[size_t{1536} * j + i] = static_cast<float>(5 * std::sin(i * 0.01) * std::cos(j * 0.013));
  }
  // The heights go straight into composite with dirty cleared, while the component stays as
  // constructed.
  relief.composite = grid;
  relief.dirty = false;
  for (auto _ : state) benchmark::DoNotOptimize(projectPreview(*doc, &relief, {0.8, 0.65, 0.45}, 256, false, 0, 0));
}
BENCHMARK(BM_ProjectPreview)->Unit(benchmark::kMillisecond);

}  // namespace
