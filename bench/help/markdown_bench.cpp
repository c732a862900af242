// Markdown parsing in MB/s beside cmark (Debian's libcmark) on one 1 MB corpus: the document of
// examples that cmark-gfm ships with its documentation (CommonMark with the extensions) repeated. Also
// Markdown to rich text and rich text back to Markdown, beside cmark's parse and its CommonMark
// writer (cmark_render_commonmark) on the same text.
#include <benchmark/benchmark.h>
#include <cmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "help/markdown.h"
#include "help/richmarkdown.h"
#include "../../tests/support/gfmexamples.h"

namespace {


const std::string& corpus() {
  static const std::string text = [] {
    std::string examples;
    gzFile f = gzopen(mirsel::testsupport::gfmExamplesPath().c_str(), "rb");
    if (!f) {
      std::fprintf(stderr, "%s is missing: install cmark-gfm\n", mirsel::testsupport::gfmExamplesPath().c_str());
      return std::string();
    }
    char buffer[65536];
    for (int n; (n = gzread(f, buffer, sizeof buffer)) > 0;) examples.append(buffer, static_cast<size_t>(n));
    gzclose(f);
    std::string out;
    while (!examples.empty() && out.size() < (1u << 20)) out += examples;
    return out.substr(0, 1u << 20);
  }();
  return text;
}

void BM_ParseMarkdown(benchmark::State& state) {
  const std::string& text = corpus();
  const bool autolinks = state.range(0) != 0;
  for (auto _ : state) {
    mirsel::MdNodePtr doc = mirsel::parseMarkdown(text, autolinks);
    benchmark::DoNotOptimize(doc.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseMarkdown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CmarkParseDocument(benchmark::State& state) {
  const std::string& text = corpus();
  for (auto _ : state) {
    cmark_node* doc = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
    benchmark::DoNotOptimize(doc);
    cmark_node_free(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CmarkParseDocument)->Unit(benchmark::kMillisecond);

void BM_MarkdownToRichDoc(benchmark::State& state) {
  const std::string& text = corpus();
  for (auto _ : state) {
    mirsel::RichDocRef doc = mirsel::markdownToRichDoc(text);
    benchmark::DoNotOptimize(doc.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MarkdownToRichDoc)->Unit(benchmark::kMillisecond);

// Bytes of the corpus per second, so that the figure stands beside the reading ones.
void BM_RichDocToMarkdown(benchmark::State& state) {
  const std::string& text = corpus();
  const mirsel::RichDocRef doc = mirsel::markdownToRichDoc(text);
  for (auto _ : state) {
    std::string out = mirsel::richDocToMarkdown(*doc);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RichDocToMarkdown)->Unit(benchmark::kMillisecond);

void BM_CmarkRenderCommonmark(benchmark::State& state) {
  const std::string& text = corpus();
  cmark_node* doc = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
  for (auto _ : state) {
    char* out = cmark_render_commonmark(doc, CMARK_OPT_DEFAULT, 0);
    benchmark::DoNotOptimize(out);
    free(out);
  }
  cmark_node_free(doc);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CmarkRenderCommonmark)->Unit(benchmark::kMillisecond);

}  // namespace
