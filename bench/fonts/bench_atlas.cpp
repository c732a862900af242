// The glyph atlas beside FreeType (linked by this benchmark only): measureText of a 100-character
// line when every glyph is cached, against FreeType's small-bitmap cache (FTC_SBitCache_Lookup)
// summing the same advances; and the first rasterising and packing of the printable ASCII glyphs at
// 13 px into a new atlas, against FT_Load_Glyph + FT_Render_Glyph without hinting. The atlas runs on
// the recording GPU backend, so uploads cost a recorded line instead of a driver call.
// Run each benchmark in a process of its own (--benchmark_filter): after the atlas benchmarks have
// run, FreeType's cache in the same process missed on every lookup here.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <cstdlib>
#include <string>

#include "freetype_library.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu_recording.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// 100 characters of ordinary interface text.
const std::string kLine =
    "Toolpath 12: Pocket 6 mm end mill, depth 4.5 mm, stepover 40 %, feed 1200 mm/min, spindle 18000 rpm.";

void BM_MeasureLine_Atlas(benchmark::State& state) {
  mirsel::RecordingGpu gpu;
  mirsel::RecordingGpuScope scope(gpu);
  mirsel::GlyphAtlasPtr atlas = mirsel::loadGlyphAtlas(kFont);
  mirsel::measureText(*atlas, kLine, 13);  // every glyph cached
  for (auto _ : state) benchmark::DoNotOptimize(mirsel::measureText(*atlas, kLine, 13));
  state.SetItemsProcessed(state.iterations() * int64_t(kLine.size()));
}

FT_Error requestFace(FTC_FaceID, FT_Library lib, FT_Pointer, FT_Face* face) {
  return FT_New_Face(lib, kFont, 0, face);
}

void BM_MeasureLine_FreeTypeSBitCache(benchmark::State& state) {
  // Each run has a cache manager of its own, kept to the end of the process: done with and made
  // again, this FreeType's manager found nothing cached any more and rendered every glyph anew.
  FTC_Manager manager;
  FTC_SBitCache sbits;
  FTC_CMapCache cmaps;
  if (FTC_Manager_New(freetypeLibrary(), 0, 0, 0, requestFace, nullptr, &manager) ||
      FTC_SBitCache_New(manager, &sbits) || FTC_CMapCache_New(manager, &cmaps))
    std::abort();
  FTC_ImageTypeRec type{};
  type.face_id = const_cast<char*>(kFont);
  type.width = 0;
  type.height = 13;
  type.flags = FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING | FT_LOAD_RENDER;
  auto measure = [&] {
    long width = 0;
    for (unsigned char c : kLine) {
      const FT_UInt g = FTC_CMapCache_Lookup(cmaps, type.face_id, -1, c);
      FTC_SBit sbit;
      if (FTC_SBitCache_Lookup(sbits, &type, g, &sbit, nullptr)) std::abort();
      width += sbit->xadvance;
    }
    return width;
  };
  measure();
  for (auto _ : state) benchmark::DoNotOptimize(measure());
  state.SetItemsProcessed(state.iterations() * int64_t(kLine.size()));
}

// A new atlas (side 256) and a font whose outline cache is emptied, so every round parses,
// rasterises, packs and uploads the 94 glyphs again.
void BM_FirstAscii13_Atlas(benchmark::State& state) {
  mirsel::RecordingGpu gpu;
  mirsel::RecordingGpuScope scope(gpu);
  mirsel::FontPtr font = mirsel::loadFontFile(kFont);
  for (auto _ : state) {
    font->glyphCache.clear();
    gpu.clear();
    mirsel::GlyphAtlasPtr atlas = mirsel::newGlyphAtlas(font, 256);
    for (int c = 33; c < 127; ++c) benchmark::DoNotOptimize(mirsel::glyphEntry(*atlas, mirsel::glyphIndex(*font, c), 13));
  }
  state.SetItemsProcessed(state.iterations() * 94);
}

void BM_FirstAscii13_FreeType(benchmark::State& state) {
  FT_Face face;
  if (FT_New_Face(freetypeLibrary(), kFont, 0, &face)) std::abort();
  FT_Set_Pixel_Sizes(face, 0, 13);
  for (auto _ : state) {
    for (int c = 33; c < 127; ++c) {
      if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING)) std::abort();
      if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) std::abort();
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  FT_Done_Face(face);
  state.SetItemsProcessed(state.iterations() * 94);
}

}  // namespace

BENCHMARK(BM_MeasureLine_Atlas);
BENCHMARK(BM_MeasureLine_FreeTypeSBitCache);
BENCHMARK(BM_FirstAscii13_Atlas);
BENCHMARK(BM_FirstAscii13_FreeType);
