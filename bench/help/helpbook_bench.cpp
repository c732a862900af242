// The help manual at the size of the built-in one: building the HelpBook of a generated manual of
// 23 chapters, 1,400 pages and about 0.7 MB of Markdown (heading ids, help boxes, pictures, tables,
// lists and links), searching its pages for one and for two terms, and the substring count the
// search is made of beside glibc's memmem on the same page texts.
#include <benchmark/benchmark.h>
#include <string.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "help/helpbook.h"
#include "help/helpsearch.h"

namespace {

constexpr const char* kHelpWords[] = {
    "the",    "toolpath", "cut",    "depth",   "pass",    "tabs",   "ramp",   "material", "bit",     "spindle",
    "feed",   "rate",     "profile", "pocket", "vector",  "offset", "select", "machine",  "zero",    "surface",
    "a",      "of",       "and",    "to",      "is",      "with",   "clear",  "lead",     "finish",  "rough",
    "stepover", "safe",   "height", "laser",   "power",   "sheet",  "layer",  "node",     "curve",   "drawing",
};

struct HelpBenchRandom {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint32_t next(uint32_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state % n);
  }
};

std::string helpBenchSentence(HelpBenchRandom& r, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    if (i) s += ' ';
    std::string w = kHelpWords[r.next(sizeof kHelpWords / sizeof kHelpWords[0])];
    if (i == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    if (r.next(9) == 0) w = "**" + w + "**";
    s += w;
  }
  return s + ".";
}

// One chapter of about 61 pages: a level-1 heading, then pages of levels 2 to 4 with ids, each with
// a few paragraphs and now and then a list, a table, a help box, a picture or a link to another id.
std::string helpBenchChapter(HelpBenchRandom& r, int chapter, int pages) {
  std::string md = "# Chapter " + std::to_string(chapter) + " {#chapter-" + std::to_string(chapter) + "}\n\n";
  md += helpBenchSentence(r, 30) + "\n\n";
  for (int p = 1; p < pages; ++p) {
    const std::string id = "c" + std::to_string(chapter) + "-p" + std::to_string(p);
    md += std::string(static_cast<size_t>(2 + r.next(3)), '#') + " " + helpBenchSentence(r, 3) + " {#" + id + " #" +
          id + "-alias}\n\n";
    for (int k = 0; k < 3; ++k) md += helpBenchSentence(r, 15 + static_cast<int>(r.next(14))) + "\n\n";
    switch (r.next(6)) {
      case 0:
        md += "- " + helpBenchSentence(r, 6) + "\n- " + helpBenchSentence(r, 5) + "\n\n";
        break;
      case 1:
        md += "| Setting | Value |\n|---|---|\n| Depth | 3 mm |\n| Feed | 1200 mm/min |\n\n";
        break;
      case 2:
        md += ":::tip Remember\n" + helpBenchSentence(r, 12) + "\n:::\n\n";
        break;
      case 3:
        md += "![Picture](images/pic-" + std::to_string(p % 150) + ".svg) See [the page](#c" +
              std::to_string(chapter) + "-p" + std::to_string(1 + r.next(static_cast<uint32_t>(pages - 1))) + ").\n\n";
        break;
      default:
        break;
    }
  }
  return md;
}

struct HelpBenchManual {
  std::vector<mirsel::HelpFile> chapters;
  std::vector<mirsel::HelpFile> images;
  size_t bytes = 0;
};

const HelpBenchManual& helpBenchManual() {
  static const HelpBenchManual manual = [] {
    HelpBenchManual m;
    HelpBenchRandom r;
    for (int c = 1; c <= 23; ++c) {
      const int pages = c <= 20 ? 61 : 60;  // 1,400 pages in all
      char name[32];
      std::snprintf(name, sizeof name, "%02d-chapter.md", c);
      m.chapters.push_back({name, helpBenchChapter(r, c, pages)});
      m.bytes += m.chapters.back().content.size();
    }
    for (int i = 0; i < 150; ++i) {
      m.images.push_back({"images/pic-" + std::to_string(i) + ".svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"});
    }
    return m;
  }();
  return manual;
}

const mirsel::HelpBook& helpBenchBook() {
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
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(m.bytes));
}
BENCHMARK(BM_BuildHelpBook)->Unit(benchmark::kMillisecond);

void BM_SearchHelp(benchmark::State& state) {
  const mirsel::HelpBook& book = helpBenchBook();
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
      while (const void* hit = memmem(at, static_cast<size_t>(end - at), term.data(), term.size())) {
        ++total;
        at = static_cast<const char*>(hit) + term.size();
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["matches"] = static_cast<double>(total);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(helpBenchTextBytes(book)));
}
BENCHMARK(BM_CountMatchesMemmem)->Unit(benchmark::kMicrosecond);

}  // namespace
