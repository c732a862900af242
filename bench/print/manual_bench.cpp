// The printable manual on DejaVu faces and A4 paper, for the manual this process loads (the one built
// into the program, or the MIRSEL_HELP folder's) and for a generated book of 12 chapters of 10
// sections each (paragraphs with links, lists, a table and code):
// - layoutManual (title page, contents, every chapter's rich-text layout and page breaks, links,
//   bookmarks, headers and footers);
// - renderPdf of the laid-out manual (font subsets, content streams, compression).
// Pictures are left to their frames: rasterising the manual's drawings is the builder's work and
// is measured with it. Counters: pages, and the file's size in bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "fonts/ttf.h"
#include "help/helpbook.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdfwriter.h"
#include "print/manuallayout.h"

namespace {

using namespace mirsel;

HelpBookRef generatedManualBook() {
  std::vector<HelpFile> chapters;
  for (int c = 0; c < 12; ++c) {
    const std::string n = std::to_string(c);
    std::string text = "# Chapter " + n + "\n\n";
    for (int s = 0; s < 10; ++s) {
      const std::string id = n + "-" + std::to_string(s);
      text += "## Section " + id + "\n\n";
      for (int p = 0; p < 4; ++p) {
        text += "The **spindle** turns while the *bit* follows the toolpath; see [section " + id +
                "](#section-" + id + ") and [the web](https://example.org/" + id +
                ") for the feeds and speeds that keep the edge clean on plywood, MDF and hardwood.\n\n";
      }
      text += "- Clamp the sheet\n- Zero the machine\n- Run the job\n\n";
      text += "| Tool | Feed | Speed |\n|---|---|---|\n| 6 mm | 2000 | 18000 |\n| 3 mm | 1200 | 20000 |\n\n";
      text += "```\nG0 X0 Y0\nG1 Z-3 F600\n```\n\n";
    }
    chapters.push_back({"chapter-" + n + ".md", text});
  }
  return buildHelpBook(chapters, {});
}

ManualLayoutInput benchManualInputFor(HelpBookRef book) {
  const std::string dir = "/usr/share/fonts/truetype/dejavu/";
  ManualLayoutInput in;
  in.book = std::move(book);
  in.regular = loadFontFile(dir + "DejaVuSans.ttf");
  in.bold = loadFontFile(dir + "DejaVuSans-Bold.ttf");
  in.italic = loadFontFile(dir + "DejaVuSans-Oblique.ttf");
  in.boldItalic = loadFontFile(dir + "DejaVuSans-BoldOblique.ttf");
  in.mono = loadFontFile(dir + "DejaVuSansMono.ttf");
  in.version = "1.0";
  return in;
}

const ManualLayoutInput& benchManualInput(int64_t which) {
  static const ManualLayoutInput loaded = benchManualInputFor(loadHelpBook());
  static const ManualLayoutInput generated = benchManualInputFor(generatedManualBook());
  return which == 0 ? loaded : generated;
}

void BM_LayoutManual(benchmark::State& state) {
  const ManualLayoutInput& in = benchManualInput(state.range(0));
  size_t pages = 0;
  for (auto _ : state) {
    PdfDocPtr doc = layoutManual(in);
    pages = doc->pages.size();
    benchmark::DoNotOptimize(doc);
  }
  state.counters["pages"] = double(pages);
}
BENCHMARK(BM_LayoutManual)->ArgName("generated")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RenderManualPdf(benchmark::State& state) {
  PdfDocPtr doc = layoutManual(benchManualInput(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string pdf = renderPdf(*doc);
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["pages"] = double(doc->pages.size());
  state.counters["bytes"] = double(bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_RenderManualPdf)->ArgName("generated")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
