// One frame of the sheets window's page preview: every page of a 30-page sheets document, whose
// layout drawings carry thinned million-move toolpaths, replayed by drawPagePreview on the UI canvas
// over the recording GPU (the vertices are built, nothing is drawn); beside it cairo replaying the
// same items onto an image surface of one page's preview size, page after page.
// Counters: pages, items, and the canvas's vertices per frame.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/sheets.h"
#include "fonts/ttf.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu_recording.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdfimage.h"
#include "platform/recordingwindow.h"
#include "print/pagepreview.h"
#include "print/printstate.h"
#include "print/sheetdoc.h"
#include "state/appcontext.h"
#include "toolpaths/toolpath.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

constexpr int kPreviewSheets = 15;
constexpr size_t kPreviewMoves = 1000000;
constexpr double kPreviewScale = 3.0;  // pixels per millimetre: an A4 page 630 pixels wide
// The position in this array is also the slot in uiFonts, and slots 0 and 1 go to newUiContext as
// its regular and bold fonts, so the order matters.
const char* const kPreviewFonts[5] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                      "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf"};

std::vector<Move> previewZigzag(double x0, double y0) {
  std::vector<Move> moves;
  moves.reserve(kPreviewMoves);
  moves.push_back(Move{MoveKind::rapid, x0, y0, 5});
  moves.push_back(Move{MoveKind::feed, x0, y0, -3});
  const size_t perRow = 2000;
  for (size_t i = 2; i < kPreviewMoves; ++i) {
    // The two moves above come first, so i - 2 counts the raster points: i = 2001 is the last
    // point of row 0 and i = 2002 the first of row 1. The million moves make 500 rows.
    const size_t row = (i - 2) / perRow, k = (i - 2) % perRow;
    // Odd rows count backwards, so the path turns round instead of jumping back. Row 0 ends at t =
    // 1999 / 2000 and row 1 starts there, both at x0 + 399.8.
    const double t = double(row % 2 == 0 ? k : perRow - 1 - k) / double(perRow);
    moves.push_back(Move{MoveKind::feed, x0 + 400 * t, y0 + 0.5 * double(row) + 2 * std::sin(t * 60), -3});
  }
  return moves;
}

// Members are destroyed in reverse order, so doc and app go before scope and gpu. The scope is
// made from gpu, which therefore has to be declared ahead of it.
struct PreviewBench {
  RecordingGpu gpu;
  std::unique_ptr<RecordingGpuScope> scope;
  AppContextRef app;
  PdfDoc doc;
  size_t items = 0;
};

// The sheets of each material sheet built in turn, with only that sheet's toolpath holding its
// million moves, and their pages gathered into one document.
PreviewBench& previewBench() {
  // Built by the first benchmark that asks and kept until the program ends, so both replay the
  // same pages and the costly set-up stays outside the timing.
  static PreviewBench bench = [] {
    PreviewBench b;
    b.scope = std::make_unique<RecordingGpuScope>(b.gpu);
    b.app = std::make_shared<AppContext>();
    b.app->document = makeDocument();
    DocumentData& project = *b.app->document;
    project.job.name = "Cabinet run";
    setStockSetup(project, 1220, 610, 18, Origin::bottomLeft, ZZero::materialSurface);
    // Fourteen calls, because sheet 0 is taken to exist already; the loop below uses sheets 0 to
    // 14.
    for (int s = 1; s < kPreviewSheets; ++s) addSheet(project, "");
    for (size_t i = 0; i < 5; ++i) {
      auto atlas = loadGlyphAtlas(std::string("/usr/share/fonts/truetype/dejavu/") + kPreviewFonts[i]);
      b.app->uiFonts[i] = atlas;
    }
    auto window = std::make_shared<Window>();
    window->platform = std::make_shared<RecordingPlatformWindow>(1000, 900, 1.0);
    window->width = 1000;
    window->height = 900;
    b.app->ui = newUiContext(window, newCanvasPipeline(), b.app->uiFonts[0], b.app->uiFonts[1]);
    printOf(*b.app).sheetOptions.includeNotes = false;
    printOf(*b.app).sheetOptions.allSheets = false;
    Tool tool = newTool("End Mill 6mm", ToolKind::endMill, 6);
    tool->toolNumber = 1;
    for (int s = 0; s < kPreviewSheets; ++s) {
      Toolpath tp = newToolpath("Pocket " + std::to_string(s + 1), "Pocket", tool);
      tp->id = 2000 + s;
      tp->sheet = s;
      // The start shifts with the sheet: 40 for sheet 0, 280 for sheet 4, then 40 again for sheet
      // 5. The rightmost path ends just short of x = 680, within the 1220 wide stock.
      tp->moves = previewZigzag(40 + 60 * double(s % 5), 40);
      // The list is replaced rather than extended, so the document does not hold on to the million
      // moves of the sheets before. This and activeSheet must be set before buildSheets reads the
      // project.
      project.toolpaths = {tp};
      project.activeSheet = s;
      PdfDocPtr built = buildSheets(*b.app);
      // The first build is copied whole to take over its fonts and other document data. Its pages
      // are then cleared because the next line adds them like those of every later build;
      // otherwise the first sheet's pages would appear twice.
      if (!b.doc.regularFont) b.doc = *built, b.doc.pages.clear();
      for (PdfPage& page : built->pages) b.doc.pages.push_back(std::move(page));
    }
    project.toolpaths.clear();
    for (const PdfPage& page : b.doc.pages) b.items += page.items.size();
    return b;
  }();
  return bench;
}

void BM_PreviewFrame(benchmark::State& state) {
  PreviewBench& b = previewBench();
  Canvas& canvas = *b.app->ui->canvas;
  size_t vertices = 0;
  for (auto _ : state) {
    // Started afresh for each frame, so the count read after the page loop belongs to a single
    // frame.
    beginCanvas(canvas, 1000, 900);
    double y = 16;
    for (size_t i = 0; i < b.doc.pages.size(); ++i) {
      const PdfPage& page = b.doc.pages[i];
      const Rect rect{16, y, page.width * kPreviewScale, page.height * kPreviewScale};
      drawPagePreview(*b.app, b.doc, int32_t(i), rect, kPreviewScale);
      // Pages are stacked with gaps of 16 pixels: a 297 mm page is 891 pixels high, so the second
      // one starts at 16 + 891 + 16 = 923. Pages below the 900-pixel canvas are still passed to
      // drawPagePreview.
      y += rect.h + 16;
    }
    vertices = canvas.vertices.size();
    benchmark::DoNotOptimize(canvas.vertices.data());
  }
  state.counters["pages"] = double(b.doc.pages.size());
  state.counters["items"] = double(b.items);
  state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_PreviewFrame)->Unit(benchmark::kMicrosecond);

// The same items at the same scale: text through cairo's own font selection, lines dashed 6 and 4,
// rectangles filled then stroked, paths filled and outlined, pictures from image surfaces made once.
void BM_CairoPreviewFrame(benchmark::State& state) {
  PreviewBench& b = previewBench();
  const double k = kPreviewScale, pointMm = 25.4 / 72;
  // 630 by 891 pixels. This one surface serves all pages, each painted white over the one before.
  const int w = int(std::ceil(210 * k)), h = int(std::ceil(297 * k));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  // Keyed by the address of the image, which holds because the document's pages are not changed
  // while this runs. A surface is made when its picture is first met, so that cost falls in the
  // first pass.
  std::vector<std::pair<const PdfImage*, cairo_surface_t*>> pictures;
  auto pictureOf = [&](const PdfImage& image) {
    for (const auto& [key, s] : pictures)
      if (key == &image) return s;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int r = 0; r < image.height; ++r)
      for (int c = 0; c < image.width; ++c) {
        // The source is packed, three bytes per pixel: with a width of 100, row 2, column 5 starts
        // at byte (200 + 5) * 3 = 615. The target has four bytes per pixel, stored blue, green,
        // red on a little-endian machine, and its rows are stride bytes apart.
        const size_t j = (size_t(r) * size_t(image.width) + size_t(c)) * 3;
        unsigned char* px = data + r * stride + c * 4;
        px[0] = uint8_t(image.rgb[j + 2]), px[1] = uint8_t(image.rgb[j + 1]), px[2] = uint8_t(image.rgb[j]);
      }
    // The pixels were written without cairo's knowledge, so it must be told before it uses the
    // surface as a source.
    cairo_surface_mark_dirty(s);
    pictures.push_back({&image, s});
    return s;
  };
  const double dashes[2] = {6, 4};
  for (auto _ : state) {
    for (const PdfPage& page : b.doc.pages) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      for (const PdfItem& item : page.items) {
        cairo_set_source_rgb(cr, item.color.r, item.color.g, item.color.b);
        switch (item.kind) {
          case PdfItemKind::text: {
            // Points to millimetres to pixels: size 10 gives 3.53 mm and 10.6 pixels. Text below 2
            // pixels, about 1.9 points, is skipped.
            const double size = pointMm * item.size * k;
            if (size < 2) break;
            cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                   item.face == PdfFace::bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, size);
            cairo_move_to(cr, item.x * k, item.y * k);
            cairo_show_text(cr, item.text.c_str());
            break;
          }
          case PdfItemKind::line:
            cairo_set_line_width(cr, std::max(item.lineWidth * k, 1.0));
            // A dash count of 0 means a solid line. The pattern is reset after the stroke, since
            // it would otherwise carry over to the outlines of later rectangles and paths.
            cairo_set_dash(cr, dashes, item.dashed ? 2 : 0, 0);
            cairo_move_to(cr, item.x * k, item.y * k);
            // For a line, w and h are the offset from its start to its end, not a size.
            cairo_line_to(cr, (item.x + item.w) * k, (item.y + item.h) * k);
            cairo_stroke(cr);
            cairo_set_dash(cr, dashes, 0, 0);
            break;
          case PdfItemKind::rect:
            cairo_rectangle(cr, item.x * k, item.y * k, item.w * k, item.h * k);
            if (item.fill) cairo_fill_preserve(cr);
            if (item.lineWidth > 0) {
              cairo_set_line_width(cr, std::max(item.lineWidth * k, 1.0));
              cairo_stroke(cr);
            }
            // A fill that preserves the path leaves it in the context when no stroke follows, and
            // the next item would then add to it.
            cairo_new_path(cr);
            break;
          case PdfItemKind::path:
            if (item.points.size() < 2) break;
            cairo_move_to(cr, item.points[0].x * k, item.points[0].y * k);
            for (size_t i = 1; i < item.points.size(); ++i)
              cairo_line_to(cr, item.points[i].x * k, item.points[i].y * k);
            if (item.closed) cairo_close_path(cr);
            if (item.fill && item.points.size() > 2) cairo_fill_preserve(cr);
            // An unfilled path is outlined even when its line width is 0, at the minimum of 0.8
            // pixels. Only a path marked as filled and without a line width goes without an
            // outline.
            if (!(item.fill && item.lineWidth <= 0)) {
              cairo_set_line_width(cr, std::max(item.lineWidth * k, 0.8));
              cairo_stroke(cr);
            }
            cairo_new_path(cr);
            break;
          case PdfItemKind::image: {
            // Besides a missing image, this keeps a zero width or height from becoming a divisor
            // in the scale below.
            if (!item.image || item.image->width <= 0 || item.image->height <= 0) break;
            cairo_save(cr);
            cairo_translate(cr, item.x * k, item.y * k);
            // Scales image pixels to the item's size on the page: 200 pixels shown 50 mm wide give
            // 50 * 3 / 200 = 0.75. The save and restore around it keep this transform from the
            // items that follow.
            cairo_scale(cr, item.w * k / item.image->width, item.h * k / item.image->height);
            cairo_set_source_surface(cr, pictureOf(*item.image), 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            break;
          }
        }
      }
    }
    // Completes any pending drawing, so that its cost falls inside the pass and the pixel data is
    // up to date when its address is taken.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  for (const auto& entry : pictures) cairo_surface_destroy(entry.second);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.counters["pages"] = double(b.doc.pages.size());
}
BENCHMARK(BM_CairoPreviewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
