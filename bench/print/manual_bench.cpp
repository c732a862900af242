// The printable manual on DejaVu faces and A4 paper, for the manual this process loads (the one built
// into the program, or the MIRSEL_HELP folder's) and for a generated book of 12 chapters of 10
// sections each (paragraphs with links, lists, a table and code):
// - layoutManual (title page, contents, every chapter's rich-text layout and page breaks, links,
//   bookmarks, headers and footers);
// - renderPdf of the laid-out manual (font subsets, content streams, compression).
// Pictures are left to their frames there. Counters: pages, and the file's size in bytes.
//
// BM_WriteManualFile is the builder's whole job for a manual file of the built-in manual's size:
// a help folder of 23 generated chapters (about 0.7 MB of Markdown and 1,400 headings, each
// chapter with a PNG photo, an SVG drawing and a missing picture) loaded, its pictures decoded and
// drawn, laid out and written. Time in seconds; counters: pages and the file's size in MB.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/fileio.h"
#include "codecs/image.h"
#include "codecs/png.h"

#include "fonts/ttf.h"
#include "help/helpbook.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdfwriter.h"
#include "print/manualbuild.h"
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

// One chapter of the size the built-in manual's chapters have: 20 sections of two subsections,
// the wrapping heading and every kind of link the manual's text uses, and its three pictures.
std::string fullSizeChapter(int c) {
  const std::string n = std::to_string(c);
  std::string text = "# Chapter " + n + " {#chapter-" + n + "}\n\n![photo](help:photo.png)\n\n";
  text += "![drawing](help:drawing.SVG)\n\n![a picture still to come](help:gone.png)\n\n";
  for (int s = 0; s < 20; ++s) {
    const std::string id = n + "-" + std::to_string(s);
    text += "## Section " + id + (s == 0 ? " with a title long enough to wrap onto a second line of the page" : "") +
            " {#s" + id + "}\n\n";
    for (int sub = 0; sub < 2; ++sub) {
      text += "### Detail " + id + "." + std::to_string(sub) + "\n\n";
      for (int p = 0; p < 2; ++p) {
        text += "The **spindle** turns while the *bit* follows the toolpath; see [this section](#s" + id +
                "), [a missing place](#nowhere), [the site](https://example.org/" + id +
                "), [mail](mailto:help@example.org), [a topic](help:other.md) and [a file](notes/readme.txt) "
                "for the feeds and speeds that keep the edge clean on plywood, MDF and hardwood sheets.\n\n";
      }
    }
    text += "- Clamp the sheet\n- Zero the machine\n- Run the job\n\n";
    text += "| Tool | Feed | Speed |\n|---|---|---|\n| 6 mm | 2000 | 18000 |\n| 3 mm | 1200 | 20000 |\n\n";
    text += "```\nG0 X0 Y0\nG1 Z-3 F600\n```\n\n";
  }
  return text;
}

// The generated help folder, made once and named by MIRSEL_HELP for the rest of the run.
void useFullSizeHelpFolder() {
  static const bool made = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mirsel-bench-manual-help";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (int c = 0; c < 23; ++c) {
      const std::string name = (c < 9 ? "0" : "") + std::to_string(c + 1) + "-chapter.md";
      writeFileReplacing((dir / name).string(), fullSizeChapter(c));
    }
    Image photo = newImage(320, 240, 3);
    for (size_t i = 0; i < photo->data.size(); ++i) photo->data[i] = uint8_t(i * 7 % 251);
    writeFileReplacing((dir / "photo.png").string(), encodePng(photo, true));
    writeFileReplacing((dir / "drawing.SVG").string(),
                       "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='200'>"
                       "<rect x='10' y='10' width='280' height='180' fill='#204080' stroke='#000'/>"
                       "<circle cx='150' cy='100' r='60' fill='#e0a030'/>"
                       "<text x='20' y='40' font-size='18'>Spindle</text></svg>");
    ::setenv("MIRSEL_HELP", dir.c_str(), 1);
    return true;
  }();
  (void)made;
}

void BM_WriteManualFile(benchmark::State& state) {
  useFullSizeHelpFolder();
  const std::string dir = "/usr/share/fonts/truetype/dejavu/";
  ManualRequest request;
  request.kind = ManualKind::mkManual;
  request.fonts = {readFileBytes(dir + "DejaVuSans.ttf"), readFileBytes(dir + "DejaVuSans-Bold.ttf"),
                   readFileBytes(dir + "DejaVuSans-Oblique.ttf"), readFileBytes(dir + "DejaVuSans-BoldOblique.ttf"),
                   readFileBytes(dir + "DejaVuSansMono.ttf")};
  request.paper = {210, 297};
  request.version = "1.1.2";
  request.outputPath = (std::filesystem::temp_directory_path() / "mirsel-bench-manual.pdf").string();
  ManualResult result;
  for (auto _ : state) {
    result = runJob(request);
    if (!result.error.empty()) {
      state.SkipWithError(result.error.c_str());
      break;
    }
  }
  state.counters["pages"] = double(result.pageCount);
  std::error_code failed;
  const auto bytes = std::filesystem::file_size(request.outputPath, failed);
  state.counters["MB"] = failed ? 0.0 : double(bytes) / 1e6;
  std::filesystem::remove(request.outputPath, failed);
}
BENCHMARK(BM_WriteManualFile)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
