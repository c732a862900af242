// SVG pictures as the help draws them, beside librsvg: generated figures (boxes, arrows, dashed
// guides, circles, labels in DejaVu Sans) drawn by svgToImage at scale 2 and by librsvg's
// rsvg_handle_render_document into a cairo surface, in time per figure (counter "perFigure"); and the ring fill in Mpixel/s of the window it covers (counter "Mpixel/s")
// beside cairo filling the same rings anti-aliased by the non-zero rule.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "fonts/ttf.h"
#include "geometry/stroke.h"
#include "importexport/svgpicture.h"
#include "importexport/svgraster.h"

namespace {

using namespace mirsel;

// Both renderers work through the same 12 figures in each iteration, so perFigure has to multiply
// its iteration count by this number.
constexpr int kFigures = 12;
constexpr double kScale = 2;

// std::to_string writes six decimals and the cut keeps seven characters, so 20.5 gives "20.5000"
// and 123.456789 gives "123.456". Coordinates here stay below 1000 and keep at least three
// decimals.
std::string fmt(double v) { return std::to_string(v).substr(0, 7); }

// A help figure of 480 x 320: labelled boxes joined by arrows, a dashed guide, a circle of marks.
std::string helpFigure(int seed) {
  // The generator starts from the seed alone, so a figure has the same text in every run and both
  // renderers get identical input.
  uint32_t x = 1234u + static_cast<uint32_t>(seed) * 7919u;
  auto rnd = [&](double range) { return x = x * 1103515245u + 12345u, ((x >> 8) & 0xFFFF) / 65535.0 * range; };
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"480\" height=\"320\" viewBox=\"0 0 480 320\">\n"
                  "<rect width=\"480\" height=\"320\" fill=\"#fafafa\"/>\n"
                  "<g font-family=\"DejaVu Sans\" font-size=\"13\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
  for (int i = 0; i < 6; ++i) {
    // Column is i % 3 and row is the integer quotient i / 3. With the largest jitter a box starts
    // at 340, 200 and ends at 450, 260, inside the 480 x 320 page.
    const double bx = 20 + (i % 3) * 150 + rnd(20), by = 30 + (i / 3) * 150 + rnd(20);
    s += "<g transform=\"translate(" + fmt(bx) + " " + fmt(by) + ")\">";
    s += "<rect width=\"110\" height=\"60\" fill=\"#dde8f5\" stroke=\"#335577\" stroke-width=\"1.5\"/>";
    s += "<text x=\"55\" y=\"35\" text-anchor=\"middle\" fill=\"#112233\">Step " + std::to_string(i + 1) + "</text></g>\n";
    // The last column has no box to its right and so no arrow. For a box at x = 20 the shaft runs
    // from 132 to 162 and the head from 160 to 168, overlapping so that no gap shows, while the
    // next box starts at 170 or later.
    if (i % 3 != 2) {
      const double ax = bx + 112, ay = by + 30;
      s += "<path d=\"M" + fmt(ax) + " " + fmt(ay) + " h30\" stroke=\"#aa3300\" stroke-width=\"2\" fill=\"none\"/>";
      s += "<polygon points=\"" + fmt(ax + 36) + "," + fmt(ay) + " " + fmt(ax + 28) + "," + fmt(ay - 4) + " " +
           fmt(ax + 28) + "," + fmt(ay + 4) + "\" fill=\"#aa3300\"/>\n";
    }
  }
  s += "<line x1=\"10\" y1=\"" + fmt(150 + rnd(10)) + "\" x2=\"470\" y2=\"155\" stroke=\"#888\" stroke-dasharray=\"6 4\"/>\n";
  s += "<g opacity=\"0.7\">";
  for (int k = 0; k < 12; ++k) {
    const double a = k * std::numbers::pi / 6;
    s += "<circle cx=\"" + fmt(400 + 40 * std::cos(a)) + "\" cy=\"" + fmt(260 + 40 * std::sin(a)) +
         "\" r=\"4\" fill=\"#22aa55\"/>";
  }
  s += "</g>\n<path d=\"M20 300 C 120 240, 220 330, 320 280 A 30 30 0 0 1 360 300\" fill=\"none\" stroke=\"#553399\" stroke-width=\"3\"/>\n";
  s += "</g>\n</svg>\n";
  return s;
}

const std::vector<std::string>& figures() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v;
    for (int i = 0; i < kFigures; ++i) v.push_back(helpFigure(i));
    return v;
  }();
  return all;
}

void perFigure(benchmark::State& state) {
  // The rate is figures per second and kInvert turns it into seconds per figure: 100 iterations in
  // 2.4 s are 1200 figures, or 0.002 s each.
  state.counters["perFigure"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFigures,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SvgToImage(benchmark::State& state) {
  // Loaded ahead of the loop, so reading the font file is not timed. One face is enough because
  // the figures ask for no bold or italic text.
  SvgFonts fonts{loadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), nullptr, nullptr, nullptr};
  for (auto _ : state) {
    for (const std::string& f : figures()) benchmark::DoNotOptimize(svgToImage(f, fonts, kScale));
  }
  perFigure(state);
}
BENCHMARK(BM_SvgToImage)->Unit(benchmark::kMillisecond);

void BM_Librsvg(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& f : figures()) {
      // Parsing belongs inside the loop, since svgToImage also starts from the SVG text each time.
      RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(f.data()), f.size(), nullptr);
      cairo_surface_t* surface =
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(480 * kScale), static_cast<int>(320 * kScale));
      cairo_t* cr = cairo_create(surface);
      // librsvg scales the document to fit this viewport; 960 x 640 against a page of 480 x 320
      // gives the same factor 2 as kScale.
      const RsvgRectangle viewport{0, 0, 480 * kScale, 320 * kScale};
      rsvg_handle_render_document(h, cr, &viewport, nullptr);
      cairo_surface_flush(surface);
      benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
      g_object_unref(h);
    }
  }
  perFigure(state);
}
BENCHMARK(BM_Librsvg)->Unit(benchmark::kMillisecond);

constexpr int kRaster = 512;

// A star of 2,000 points over most of the raster with the stroke outline of a spiral on it: long
// edges, many short ones, and overlapping rings that saturate.
const Polygons& benchRings() {
  static const Polygons rings = [] {
    Polygons out;
    Polyline star;
    // Radii alternate between 170 and 240 around the centre 256, so the star spans about 16 to 496
    // and stays inside the raster.
    for (int k = 0; k < 2000; ++k) {
      const double a = 2 * std::numbers::pi * k / 2000, r = k % 2 ? 240 : 170;
      star.push_back({256 + r * std::cos(a), 256 + r * std::sin(a)});
    }
    out.push_back(star);
    Polyline spiral;
    // The radius grows from 20 to about 230 over nearly five turns, so the outer turns cross the
    // star's notched edge at 170 to 240.
    for (int k = 0; k < 600; ++k) {
      const double a = k * 0.05, r = 20 + k * 0.35;
      spiral.push_back({256 + r * std::cos(a), 256 + r * std::sin(a)});
    }
    for (Polyline& r : strokeOutline(spiral, false, 5, "round", "round")) out.push_back(std::move(r));
    return out;
  }();
  return rings;
}

void megapixels(benchmark::State& state) {
  // Counts the whole window, not just the covered pixels: 512 x 512 is 0.262 Mpixel per iteration.
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRaster * kRaster / 1e6, benchmark::Counter::kIsRate);
}

void BM_FillRings(benchmark::State& state) {
  SvgRaster raster;
  raster.width = raster.height = kRaster;
  raster.pixels.assign(static_cast<size_t>(kRaster) * kRaster * 4, 0.0f);
  for (auto _ : state) {
    // The raster is not cleared between iterations, so later fills start from the earlier result,
    // as they do on the cairo surface below.
    fillRings(raster, benchRings(), 0x336699, 0.8);
    benchmark::DoNotOptimize(raster.pixels.data());
  }
  megapixels(state);
}
BENCHMARK(BM_FillRings);

void BM_CairoFill(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kRaster, kRaster);
  cairo_t* cr = cairo_create(surface);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // The same colour as 0x336699: 0x33 is 51, and 51 / 255 = 0.2.
  cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 0.8);
  for (auto _ : state) {
    // cairo_fill empties the current path, so it is rebuilt every time. All rings go into one path
    // so that their windings add up in a single fill.
    for (const Polyline& ring : benchRings()) {
      cairo_move_to(cr, ring[0].x, ring[0].y);
      for (size_t k = 1; k < ring.size(); ++k) cairo_line_to(cr, ring[k].x, ring[k].y);
      cairo_close_path(cr);
    }
    cairo_fill(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  megapixels(state);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFill);

}  // namespace
