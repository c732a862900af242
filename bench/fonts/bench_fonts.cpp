// Font faces and glyph masks beside FreeType (linked by this benchmark only): opening a face from
// memory, and outline plus rasterising of the printable ASCII glyphs at 13 to 16 pixels without
// hinting. The mask benchmarks also report how far our masks lie from FreeType's.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fonts/glyphwalk.h"
#include "fonts/ttf.h"

namespace {

const char* kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                        "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"};

std::string readAll(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

const std::string& fontBytesOf(int which) {
  static std::string bytes[2] = {readAll(kFonts[0]), readAll(kFonts[1])};
  return bytes[which];
}

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l;
    if (FT_Init_FreeType(&l)) std::abort();
    return l;
  }();
  return lib;
}

void BM_OpenFace_Mirsel(benchmark::State& state) {
  const std::string& bytes = fontBytesOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(mirsel::parseTrueType(bytes, 0));
  state.SetLabel(kFonts[state.range(0)]);
}

void BM_OpenFace_FreeType(benchmark::State& state) {
  const std::string& bytes = fontBytesOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    FT_Face face;
    if (FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face))
      std::abort();
    FT_Done_Face(face);
  }
  state.SetLabel(kFonts[state.range(0)]);
}

// Outline (never cached between rounds) and mask of every printable ASCII glyph at 13..16 px.
void BM_GlyphMasks_Mirsel(benchmark::State& state) {
  mirsel::FontPtr font = mirsel::parseTrueType(fontBytesOf(static_cast<int>(state.range(0))), 0);
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (int px = 13; px <= 16; ++px) {
      font->glyphCache.clear();
      const double scale = px / font->unitsPerEm;
      for (int c = 33; c < 127; ++c) {
        const mirsel::GlyphShape shape = mirsel::glyphShape(*font, mirsel::glyphIndex(*font, c));
        benchmark::DoNotOptimize(mirsel::rasterizeGlyphShape(shape, scale));
        ++glyphs;
      }
    }
  }
  state.SetItemsProcessed(glyphs);
  state.SetLabel(kFonts[state.range(0)]);
}

void BM_GlyphMasks_FreeType(benchmark::State& state) {
  const std::string& bytes = fontBytesOf(static_cast<int>(state.range(0)));
  FT_Face face;
  if (FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), 0, &face))
    std::abort();
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (int px = 13; px <= 16; ++px) {
      FT_Set_Pixel_Sizes(face, 0, px);
      for (int c = 33; c < 127; ++c) {
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) std::abort();
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        ++glyphs;
      }
    }
  }
  FT_Done_Face(face);
  state.SetItemsProcessed(glyphs);
  state.SetLabel(kFonts[state.range(0)]);
}

// The mean and largest difference of alpha between our masks and FreeType's, pixel by pixel over
// both frames placed at the same pen point (outside a frame a mask is 0).
void BM_GlyphMasks_DifferenceFromFreeType(benchmark::State& state) {
  const std::string& bytes = fontBytesOf(static_cast<int>(state.range(0)));
  mirsel::FontPtr font = mirsel::parseTrueType(bytes, 0);
  FT_Face face;
  if (FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), 0, &face))
    std::abort();
  double sum = 0, largest = 0;
  int64_t pixels = 0;
  for (auto _ : state) {
    sum = largest = 0;
    pixels = 0;
    for (int px = 13; px <= 16; ++px) {
      FT_Set_Pixel_Sizes(face, 0, px);
      for (int c = 33; c < 127; ++c) {
        const mirsel::GlyphMask ours =
            mirsel::rasterizeGlyphShape(mirsel::glyphShape(*font, mirsel::glyphIndex(*font, c)), px / font->unitsPerEm);
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) std::abort();
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int fx0 = face->glyph->bitmap_left, fy0 = -face->glyph->bitmap_top;
        const int ox0 = static_cast<int>(ours.x0), oy0 = static_cast<int>(ours.y0);
        const int x0 = std::min(fx0, ox0), y0 = std::min(fy0, oy0);
        const int x1 = std::max(fx0 + static_cast<int>(bm.width), ox0 + ours.w);
        const int y1 = std::max(fy0 + static_cast<int>(bm.rows), oy0 + ours.h);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            int a = 0, b = 0;
            if (x >= ox0 && x < ox0 + ours.w && y >= oy0 && y < oy0 + ours.h)
              a = ours.alpha[static_cast<size_t>((y - oy0) * ours.w + (x - ox0))];
            if (x >= fx0 && x < fx0 + static_cast<int>(bm.width) && y >= fy0 && y < fy0 + static_cast<int>(bm.rows))
              b = bm.buffer[(y - fy0) * bm.pitch + (x - fx0)];
            const double d = std::abs(a - b);
            sum += d;
            largest = std::max(largest, d);
            ++pixels;
          }
      }
    }
  }
  FT_Done_Face(face);
  state.counters["meanAlphaDiff"] = pixels ? sum / pixels : 0;
  state.counters["maxAlphaDiff"] = largest;
  state.SetLabel(kFonts[state.range(0)]);
}

BENCHMARK(BM_OpenFace_Mirsel)->Arg(0)->Arg(1);
BENCHMARK(BM_OpenFace_FreeType)->Arg(0)->Arg(1);
BENCHMARK(BM_GlyphMasks_Mirsel)->Arg(0)->Arg(1);
BENCHMARK(BM_GlyphMasks_FreeType)->Arg(0)->Arg(1);
BENCHMARK(BM_GlyphMasks_DifferenceFromFreeType)->Arg(0)->Arg(1)->Iterations(1);

}  // namespace
