// Fonts beside FreeType (linked by this benchmark only): opening a face from memory; outline plus
// rasterising of the printable ASCII glyphs at 13 to 16 pixels without hinting, with how far our
// masks lie from FreeType's; glyph outlines into design paths; text objects into outlines, plain
// and welded; and a warm scan of the installed fonts.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include FT_OUTLINE_H

#include <unistd.h>

#include "document/document.h"
#include "document/textobjects.h"
#include "document/textpaths.h"
#include "fonts/glyphwalk.h"
#include "fonts/registry.h"
#include "fonts/ttf.h"
#include "freetype_library.h"
#include "geometry/path.h"
#include "geometry/vec.h"

namespace {

// For the face, mask and outline benchmarks, argument 0 or 1 picks a font here, and the label
// reports its path. The glyph loops cover character codes 33 to 126, 94 glyphs, so that both
// libraries do the same number of items. File bytes are read once and then shared by the
// benchmarks, and FreeType faces point into them. On the FreeType side outlines travel through
// callbacks into FtPaths, which builds the same Path type as mirsel's own conversion. The text and
// font scan benchmarks have no FreeType counterpart.
const char* kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                        "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"};

// A file that cannot be opened yields an empty string, not an error, so a missing font shows up
// only when a face is opened from it.
std::string readAll(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The first call reads both fonts, whichever is asked for. The strings live until the process
// ends, which FreeType needs: FT_New_Memory_Face keeps a pointer to the bytes instead of copying
// them. The index must be 0 or 1.
const std::string& fontBytesOf(int which) {
  static std::string bytes[2] = {readAll(kFonts[0]), readAll(kFonts[1])};
  return bytes[which];
}

// The bytes shared with the face, as loadFontFile hands them over and as FreeType's memory face
// borrows them; and copied into the face first.
void BM_OpenFace_Mirsel(benchmark::State& state) {
  // The copy into shared storage is made before the loop, so the timing covers only the parsing.
  auto bytes = std::make_shared<const std::string>(fontBytesOf(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(mirsel::parseTrueType(bytes, 0));
  state.SetLabel(kFonts[state.range(0)]);
}

void BM_OpenFace_MirselCopied(benchmark::State& state) {
  const std::string& bytes = fontBytesOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(mirsel::parseTrueType(std::string_view(bytes), 0));
  state.SetLabel(kFonts[state.range(0)]);
}

void BM_OpenFace_FreeType(benchmark::State& state) {
  const std::string& bytes = fontBytesOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    FT_Face face;
    if (FT_New_Memory_Face(freetypeLibrary(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face))
      std::abort();
    // Closing is timed together with opening, and it keeps faces from piling up in the library
    // over the rounds.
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
      // Clearing for each size, not once a round, makes the outlines get built again at 14, 15 and
      // 16 px as well, to match FreeType loading each glyph anew.
      font->glyphCache.clear();
      const double scale = px / font->unitsPerEm;
      for (int c = 33; c < 127; ++c) {
        const mirsel::GlyphShape shape = mirsel::glyphShape(*font, mirsel::glyphIndex(*font, c));
        benchmark::DoNotOptimize(mirsel::rasterizeGlyphShape(shape, scale));
        // One round adds 4 sizes x 94 glyphs = 376, so the reported rate is per mask.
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
  if (FT_New_Memory_Face(freetypeLibrary(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), 0, &face))
    std::abort();
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (int px = 13; px <= 16; ++px) {
      // A width of 0 tells FreeType to use the height for both directions.
      FT_Set_Pixel_Sizes(face, 0, px);
      for (int c = 33; c < 127; ++c) {
        // FT_LOAD_RENDER loads and rasterises in one call. The result sits in the face's single
        // glyph slot, which the next load overwrites, so it must be used before then.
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
  if (FT_New_Memory_Face(freetypeLibrary(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), 0, &face))
    std::abort();
  double sum = 0, largest = 0;
  int64_t pixels = 0;
  for (auto _ : state) {
    // Resetting here makes the counters describe one pass over the glyphs, however many rounds are
    // run.
    sum = largest = 0;
    pixels = 0;
    for (int px = 13; px <= 16; ++px) {
      FT_Set_Pixel_Sizes(face, 0, px);
      for (int c = 33; c < 127; ++c) {
        const mirsel::GlyphMask ours =
            mirsel::rasterizeGlyphShape(mirsel::glyphShape(*font, mirsel::glyphIndex(*font, c)), px / font->unitsPerEm);
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) std::abort();
        const FT_Bitmap& bm = face->glyph->bitmap;
        // FreeType's bitmap_top counts upwards from the baseline while y here runs downwards,
        // hence the sign. A bitmap_top of 10 with 12 rows covers y from -10 to 1.
        const int fx0 = face->glyph->bitmap_left, fy0 = -face->glyph->bitmap_top;
        const int ox0 = static_cast<int>(ours.x0), oy0 = static_cast<int>(ours.y0);
        // The compared area is the smallest rectangle holding both frames, with x1 and y1
        // exclusive. Frames starting at x = 1 with width 6 and at x = 0 with width 8 give columns
        // 0 to 7. Pixels that are 0 in both masks still count, which lowers the mean but not the
        // maximum.
        const int x0 = std::min(fx0, ox0), y0 = std::min(fy0, oy0);
        const int x1 = std::max(fx0 + static_cast<int>(bm.width), ox0 + ours.w);
        const int y1 = std::max(fy0 + static_cast<int>(bm.rows), oy0 + ours.h);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            int a = 0, b = 0;
            if (x >= ox0 && x < ox0 + ours.w && y >= oy0 && y < oy0 + ours.h)
              a = ours.alpha[static_cast<size_t>((y - oy0) * ours.w + (x - ox0))];
            // FreeType's rows are pitch bytes apart, which can exceed the width, while ours are
            // packed at ours.w.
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
  // With no pixels compared the mean is given as 0, avoiding a division by zero.
  state.counters["meanAlphaDiff"] = pixels ? sum / pixels : 0;
  state.counters["maxAlphaDiff"] = largest;
  state.SetLabel(kFonts[state.range(0)]);
}

// A text object of 500 characters rebuilt into outlines, plain and welded.
void BM_BuildTextPaths(benchmark::State& state) {
  mirsel::DocObjectData obj;
  obj.kind = mirsel::ObjKind::text;
  std::string text;
  const std::string words = "The quick brown fox jumps over the lazy dog. ";
  while (text.size() < 500) text += words;
  // Twelve repeats of the 45-character sentence give 540 characters, cut here to the exact 500
  // that the items count uses.
  text.resize(500);
  // Newlines replace the characters at 100, 200, 300 and 400, so the length stays 500 and the text
  // has five lines.
  for (size_t i = 100; i < text.size(); i += 100) text[i] = '\n';
  obj.text.text = text;
  obj.text.fontPath = kFonts[0];
  obj.text.size = 10;
  obj.text.charSpacing = 100;
  obj.text.lineSpacing = 100;
  obj.text.weld = state.range(0) != 0;
  mirsel::buildTextPaths(obj);  // opens the font once
  for (auto _ : state) {
    mirsel::buildTextPaths(obj);
    benchmark::DoNotOptimize(obj.paths.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 500);
  state.SetLabel(obj.text.weld ? "welded" : "plain");
}

// A scan of /usr/share/fonts whose cache file is warm: no font file is opened.
void BM_WarmScan(benchmark::State& state) {
  // The process id gives each run a cache file of its own.
  const std::string cache = "/tmp/bench-fonts-" + std::to_string(getpid()) + ".cache";
  auto folders = [] { return std::vector<std::string>{"/usr/share/fonts"}; };
  {
    // This untimed scan fills the cache file that the timed scans read, and its parsed count tells
    // how many files they are spared. Its registry ends with the block, so only the file carries
    // results over.
    mirsel::FontRegistry cold;
    cold.folders = folders;
    cold.cachePath = cache;
    mirsel::scanFonts(cold, {});
    state.counters["files"] = static_cast<double>(cold.parsedCount);
  }
  // The count adds up over all rounds, so a single font file opened in any warm scan leaves it
  // above 0.
  int32_t probed = 0;
  for (auto _ : state) {
    mirsel::FontRegistry warm;
    warm.folders = folders;
    warm.cachePath = cache;
    mirsel::scanFonts(warm, {});
    probed += warm.parsedCount;
    benchmark::DoNotOptimize(warm.entries.data());
  }
  state.counters["probedWhenWarm"] = probed;
  std::remove(cache.c_str());
}

// The outline step: every printable ASCII glyph into design paths, from our glyph shapes (never
// cached between rounds) or from FreeType's outlines through FT_Outline_Decompose feeding the same
// path builder.
void BM_GlyphOutlinePaths_Mirsel(benchmark::State& state) {
  mirsel::FontPtr font = mirsel::parseTrueType(fontBytesOf(static_cast<int>(state.range(0))), 0);
  // The factor equals FtPaths::s, so both sides build paths of the same size: 1000 font units
  // become 10.
  const mirsel::Affine2 m = mirsel::scaling(0.01, 0.01);
  int64_t glyphs = 0;
  for (auto _ : state) {
    font->glyphCache.clear();
    for (int c = 33; c < 127; ++c) {
      benchmark::DoNotOptimize(mirsel::glyphPaths(*font, mirsel::glyphIndex(*font, c), m));
      ++glyphs;
    }
  }
  state.SetItemsProcessed(glyphs);
  state.SetLabel(kFonts[state.range(0)]);
}

// The state handed to the outline callbacks: cur is the contour being drawn and paths holds the
// finished ones. FreeType announces the start of a contour but not its end, so a contour is
// finished either by the next move or by the caller's last flush.
struct FtPaths {
  std::vector<mirsel::Path> paths;
  mirsel::Path cur;
  double s = 0.01;
  void flush() {
    // A contour of fewer than two vertices is dropped, which also makes the flush before the first
    // move harmless. After the move cur is replaced at once, so nothing reads the moved-from path.
    if (cur.verts.size() > 1) {
      mirsel::closePath(cur);
      paths.push_back(std::move(cur));
    }
    cur = mirsel::newPath(false);
  }
};

int ftMove(const FT_Vector* to, void* user) {
  auto* p = static_cast<FtPaths*>(user);
  p->flush();
  mirsel::moveTo(p->cur, to->x * p->s, to->y * p->s);
  // Returning 0 tells FreeType to go on; another value from any of these callbacks would stop the
  // decomposition.
  return 0;
}
int ftLine(const FT_Vector* to, void* user) {
  auto* p = static_cast<FtPaths*>(user);
  mirsel::lineTo(p->cur, to->x * p->s, to->y * p->s);
  return 0;
}
// Quadratic segments of TrueType outlines arrive here, while CFF outlines use ftCubic. Between two
// neighbouring control points FreeType supplies the midpoint as the end point, so each call is a
// complete curve.
int ftConic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* p = static_cast<FtPaths*>(user);
  mirsel::quadTo(p->cur, c->x * p->s, c->y * p->s, to->x * p->s, to->y * p->s);
  return 0;
}
int ftCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* p = static_cast<FtPaths*>(user);
  mirsel::cubicTo(p->cur, c1->x * p->s, c1->y * p->s, c2->x * p->s, c2->y * p->s, to->x * p->s, to->y * p->s);
  return 0;
}

void BM_GlyphOutlinePaths_FreeType(benchmark::State& state) {
  const std::string& bytes = fontBytesOf(static_cast<int>(state.range(0)));
  FT_Face face;
  if (FT_New_Memory_Face(freetypeLibrary(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), 0, &face))
    std::abort();
  // The two zeros are the shift and delta, which leave the coordinates as they are in the outline.
  FT_Outline_Funcs funcs{ftMove, ftLine, ftConic, ftCubic, 0, 0};
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (int c = 33; c < 127; ++c) {
      // FT_LOAD_NO_SCALE delivers font units, so no pixel size has to be set and FtPaths::s does
      // the only scaling.
      if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) std::abort();
      FtPaths paths;
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &paths);
      // Without this call the last contour of every glyph would stay in cur and be missing from
      // paths.
      paths.flush();
      benchmark::DoNotOptimize(paths.paths.data());
      ++glyphs;
    }
  }
  FT_Done_Face(face);
  state.SetItemsProcessed(glyphs);
  state.SetLabel(kFonts[state.range(0)]);
}

// Here the argument switches welding off or on; it does not choose a font as it does in the
// registrations below.
BENCHMARK(BM_BuildTextPaths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarmScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphOutlinePaths_Mirsel)->Arg(0)->Arg(1);
BENCHMARK(BM_GlyphOutlinePaths_FreeType)->Arg(0)->Arg(1);
BENCHMARK(BM_OpenFace_Mirsel)->Arg(0)->Arg(1);
BENCHMARK(BM_OpenFace_MirselCopied)->Arg(0)->Arg(1);
BENCHMARK(BM_OpenFace_FreeType)->Arg(0)->Arg(1);
BENCHMARK(BM_GlyphMasks_Mirsel)->Arg(0)->Arg(1);
BENCHMARK(BM_GlyphMasks_FreeType)->Arg(0)->Arg(1);
// One pass already yields the full mean and maximum, and more would only repeat it.
BENCHMARK(BM_GlyphMasks_DifferenceFromFreeType)->Arg(0)->Arg(1)->Iterations(1);

}  // namespace
