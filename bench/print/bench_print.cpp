// The sheet document of a project of 3 sheets and 20 toolpaths of 500,000 moves each:
// - buildSheets (setup sheets with their layout drawings of the thinned cutting moves, tool sheets,
//   footers);
// - renderPdf of the built document;
// - beside them cairo's PDF surface stroking the same thinned polylines the layout drawings hold,
//   page by page, as the peer's cost of the heaviest part of the file.
// Counters: pages and the file's size in bytes.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/sheets.h"
#include "fonts/ttf.h"
#include "gpu/glyphatlas.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdfwriter.h"
#include "print/printstate.h"
#include "print/sheetdoc.h"
#include "state/appcontext.h"
#include "toolpaths/toolpath.h"

namespace {

using namespace mirsel;

// Toolpath i goes to sheet i % kSheets, so 20 toolpaths split 7, 7 and 6 over the three sheets.
constexpr int kSheets = 3;
constexpr int kToolpaths = 20;
// Counts the opening rapid and the plunge too, leaving 499,998 moves for the zigzag itself.
constexpr size_t kMoves = 500000;

// A zigzag pocket over part of the sheet: rows of short feeds at one depth.
std::vector<Move> zigzagMoves(double x0, double y0, double depth) {
  std::vector<Move> moves;
  moves.reserve(kMoves);
  moves.push_back(Move{MoveKind::rapid, x0, y0, 5});
  moves.push_back(Move{MoveKind::feed, x0, y0, depth});
  const size_t perRow = 1000;
  for (size_t i = 2; i < kMoves; ++i) {
    // The first two moves are already placed, hence i - 2: i = 1002 gives row 1, k = 0, and the
    // last move lands in row 499.
    size_t row = (i - 2) / perRow, k = (i - 2) % perRow;
    // Odd rows run backwards. Row 0 ends at t = 0.999 and row 1 starts there, so the step between
    // rows is 0.3 mm in y with no long jump across the pocket.
    double t = double(row % 2 == 0 ? k : perRow - 1 - k) / double(perRow);
    // The sine bends each row by up to 2 mm either way, so its points don't lie on one straight
    // line that thinning could reduce to two ends.
    moves.push_back(Move{MoveKind::feed, x0 + 150 * t, y0 + 0.3 * double(row) + 2 * std::sin(t * 40), depth});
  }
  return moves;
}

AppContextRef benchProject() {
  // Built on the first call and shared by every benchmark here, so a change made to it in one
  // would be seen by those that run later.
  static AppContextRef app = [] {
    auto made = std::make_shared<AppContext>();
    made->document = makeDocument();
    DocumentData& doc = *made->document;
    doc.job.name = "Cabinet run";
    setStockSetup(doc, 1220, 610, 18, Origin::bottomLeft, ZZero::materialSurface);
    doc.sheets = {"Sheet 1", "Sheet 2", "Sheet 3"};
    // The position in this list is the slot in uiFonts, so the order matters.
    const char* files[5] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                            "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf"};
    for (size_t i = 0; i < 5; ++i) {
      auto atlas = std::make_shared<GlyphAtlas>();
      atlas->font = loadFontFile(std::string("/usr/share/fonts/truetype/dejavu/") + files[i]);
      made->uiFonts[i] = atlas;
    }
    for (int i = 0; i < kToolpaths; ++i) {
      // Diameters cycle through 3, 4, 5 and 6 mm with tool numbers 1 to 4, so the 20 toolpaths use
      // four different tools, though each holds its own Tool object.
      Tool tool = newTool("End Mill " + std::to_string(3 + i % 4) + "mm", ToolKind::endMill, 3 + i % 4);
      tool->toolNumber = 1 + i % 4;
      tool->feedRate = 2000;
      tool->plungeRate = 600;
      tool->spindleSpeed = 18000;
      Toolpath tp = newToolpath("Pocket " + std::to_string(i + 1), "Profile", tool);
      tp->id = 1000 + i;
      tp->sheet = i % kSheets;
      // Six columns by three rows. Toolpaths 18 and 19 wrap round to the places of 0 and 1, on the
      // same sheets as those.
      tp->moves = zigzagMoves(20 + 170 * double(i % 6), 20 + 190 * double(i / 6 % 3), -3);
      doc.toolpaths.push_back(tp);
    }
    printOf(*made).sheetOptions.includeNotes = false;
    return made;
  }();
  return app;
}

void BM_BuildSheets(benchmark::State& state) {
  AppContextRef app = benchProject();
  size_t pages = 0;
  for (auto _ : state) {
    PdfDocPtr doc = buildSheets(*app);
    pages = doc->pages.size();
    benchmark::DoNotOptimize(doc);
  }
  state.counters["pages"] = double(pages);
}
BENCHMARK(BM_BuildSheets)->Unit(benchmark::kMillisecond);

void BM_RenderSheetsPdf(benchmark::State& state) {
  // Built before the loop, so the timing covers renderPdf alone.
  PdfDocPtr doc = buildSheets(*benchProject());
  size_t bytes = 0;
  for (auto _ : state) {
    std::string pdf = renderPdf(*doc);
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["bytes"] = double(bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_RenderSheetsPdf)->Unit(benchmark::kMillisecond);

// Cairo hands over the PDF in pieces; closure is the std::string given when the surface was
// created.
cairo_status_t appendSheetBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void BM_CairoSheetStrokes(benchmark::State& state) {
  PdfDocPtr doc = buildSheets(*benchProject());
  const double k = kPdfPointsPerMm;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(appendSheetBytes, &out, doc->pages[0].width * k, doc->pages[0].height * k);
    cairo_t* cr = cairo_create(surface);
    for (const PdfPage& page : doc->pages) {
      for (const PdfItem& item : page.items) {
        // Text and pictures are passed over, and a path needs two points to make a line.
        if (item.kind != PdfItemKind::path || item.points.size() < 2) continue;
        cairo_set_source_rgb(cr, item.color.r, item.color.g, item.color.b);
        cairo_set_line_width(cr, std::max(item.lineWidth, 0.05) * k);
        cairo_move_to(cr, item.points[0].x * k, item.points[0].y * k);
        for (size_t i = 1; i < item.points.size(); ++i) cairo_line_to(cr, item.points[i].x * k, item.points[i].y * k);
        // Closing must come before the fill or stroke, since both clear the current path.
        if (item.closed) cairo_close_path(cr);
        if (item.fill) cairo_fill(cr);
        else cairo_stroke(cr);
      }
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the rest of the PDF through the callback, so out must still exist here and
    // its size is read only afterwards.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    bytes = out.size();
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_CairoSheetStrokes)->Unit(benchmark::kMillisecond);

}  // namespace
