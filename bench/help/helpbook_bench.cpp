// The built-in help manual: building its HelpBook from the chapters and pictures the program holds,
// searching its pages for one and for two terms, and the substring count the search is made of
// beside glibc's memmem on the same page texts.
#include <benchmark/benchmark.h>
#include <string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "help/helpbook.h"
#include "help/helpsearch.h"

namespace {

// The byte count covers the chapters alone, not the images, and is what the build benchmark's
// throughput is based on.
struct HelpBenchManual {
  std::vector<mirsel::HelpFile> chapters;
  std::vector<mirsel::HelpFile> images;
  size_t bytes = 0;
};

// The program's own manual, as the help window builds it.
const HelpBenchManual& helpBenchManual() {
  // Copied out of the program's built-in files once, on first use, so the copying stays outside
  // the timed loops that take the manual from here.
  static const HelpBenchManual manual = [] {
    HelpBenchManual m;
    for (const mirsel::BuiltinHelpFile& f : mirsel::builtinHelpChapters()) {
      m.chapters.push_back({std::string(f.name), std::string(f.content)});
      m.bytes += f.content.size();
    }
    for (const mirsel::BuiltinHelpFile& f : mirsel::builtinHelpImages())
      m.images.push_back({std::string(f.name), std::string(f.content)});
    return m;
  }();
  return manual;
}

const mirsel::HelpBook& helpBenchBook() {
  // The static reference keeps the book alive for the rest of the process, so the returned
  // reference stays valid. Its initialiser also triggers the making of the manual.
  static const mirsel::HelpBookRef book = mirsel::buildHelpBook(helpBenchManual().chapters, helpBenchManual().images);
  return *book;
}

void BM_BuildHelpBook(benchmark::State& state) {
  const HelpBenchManual& m = helpBenchManual();
  size_t pages = 0;
  for (auto _ : state) {
    const mirsel::HelpBookRef book = mirsel::buildHelpBook(m.chapters, m.images);
    pages = book->pages.size();
    benchmark::DoNotOptimize(book.get());
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["markdown_kb"] = static_cast<double>(m.bytes) / 1024.0;
  // The rate is chapter bytes per second; the pictures are passed to the build too but don't count
  // towards it.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(m.bytes));
}
BENCHMARK(BM_BuildHelpBook)->Unit(benchmark::kMillisecond);

void BM_SearchHelp(benchmark::State& state) {
  const mirsel::HelpBook& book = helpBenchBook();
  // The argument is the number of search terms: 1 gives the single word, any other value the pair.
  const char* query = state.range(0) == 1 ? "tabs" : "tabs ramp";
  size_t hits = 0;
  for (auto _ : state) {
    const std::vector<mirsel::SearchResult> results = mirsel::searchHelp(book.searchDocs, query, 60, {});
    hits = results.size();
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["results"] = static_cast<double>(hits);
}
BENCHMARK(BM_SearchHelp)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One pass over all page texts reads this many bytes. Both counting benchmarks use it, so their
// throughputs compare directly.
size_t helpBenchTextBytes(const mirsel::HelpBook& book) {
  size_t bytes = 0;
  for (const mirsel::SearchDoc& d : book.searchDocs) bytes += d.lowerText.size();
  return bytes;
}

// Occurrences of a term in every page text, as the search counts them.
void BM_CountMatches(benchmark::State& state) {
  const mirsel::HelpBook& book = helpBenchBook();
  int64_t total = 0;
  for (auto _ : state) {
    // Reset on every iteration, so the counter reports the matches of one pass and does not grow
    // with the iteration count.
    total = 0;
    for (const mirsel::SearchDoc& d : book.searchDocs) total += mirsel::countMatches(d.lowerText, "stepover");
    benchmark::DoNotOptimize(total);
  }
  state.counters["matches"] = static_cast<double>(total);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(helpBenchTextBytes(book)));
}
BENCHMARK(BM_CountMatches)->Unit(benchmark::kMicrosecond);

// The same count with glibc's memmem.
void BM_CountMatchesMemmem(benchmark::State& state) {
  const mirsel::HelpBook& book = helpBenchBook();
  const std::string term = "stepover";
  int64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const mirsel::SearchDoc& d : book.searchDocs) {
      const char* at = d.lowerText.data();
      const char* end = at + d.lowerText.size();
      // Each hit moves the start past the whole term, so matches never overlap. In "stepover
      // stepover" the hits are at 0 and 9, the start moves to 8 and then 17, and the empty
      // remainder ends the loop. The term must not be empty: memmem would then match at the start
      // for ever.
      while (const void* hit = memmem(at, static_cast<size_t>(end - at), term.data(), term.size())) {
        ++total;
        at = static_cast<const char*>(hit) + term.size();
      }
    }
    benchmark::DoNotOptimize(total);
  }
  // Reported under the same name as in BM_CountMatches, so a difference between the two shows that
  // they are not counting alike.
  state.counters["matches"] = static_cast<double>(total);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(helpBenchTextBytes(book)));
}
BENCHMARK(BM_CountMatchesMemmem)->Unit(benchmark::kMicrosecond);

}  // namespace
