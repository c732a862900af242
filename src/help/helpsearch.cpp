// The help search: matching and scoring pages, snippets, and the search thread with its slots.
#include "help/helpsearch.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "base/text.h"
#include "help/helpbook.h"
#include "help/helpchapter.h"

namespace mirsel {

namespace {

constexpr std::string_view kTermPunctuation = "!\"'(),.:;?";
constexpr int32_t kSnippetWidth = 110;
constexpr int32_t kWorkerResults = 60;
constexpr size_t kCheckpointEvery = 64;

bool isTermPunctuation(char c) { return kTermPunctuation.find(c) != std::string_view::npos; }

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::vector<std::string> queryTerms(std::string_view query) {
  std::vector<std::string> terms;
  const std::string lower = lowerUnicodeText(query);
  for (std::string_view piece : splitSpace(lower)) {
    while (!piece.empty() && isTermPunctuation(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && isTermPunctuation(piece.back())) piece.remove_suffix(1);
    if (!piece.empty()) terms.emplace_back(piece);
  }
  return terms;
}

int32_t countMatches(std::string_view text, std::string_view term) {
  if (term.empty()) return 0;
  // The C library's memmem scans a page text a third faster than a first-byte search with a compare
  // after each hit, and every keystroke runs it once per term over every page.
  int32_t count = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (const void* hit = memmem(at, static_cast<size_t>(end - at), term.data(), term.size())) {
    ++count;
    at = static_cast<const char*>(hit) + term.size();
  }
  return count;
}

std::string makeSnippet(std::string_view text, std::string_view lowerText, std::string_view term, int32_t width) {
  const auto n = static_cast<int64_t>(text.size());
  // Lower case may change a character's length in bytes (U+023A grows, the Kelvin sign shrinks), so
  // a place found in the lower-case text is only near the same place in the text: it is kept inside
  // the text, and the moves below never read past either end.
  const size_t found = lowerText.find(term);
  const int64_t c = found == std::string_view::npos ? 0 : std::min(static_cast<int64_t>(found), n);
  const auto byteAt = [&](int64_t pos) { return pos < n ? text[static_cast<size_t>(pos)] : '\0'; };
  const int64_t lead = c - std::max(width, 0) / 3;
  int64_t start = std::max<int64_t>(lead, 0);
  int64_t end = start + std::max(width, 0);
  if (lead > 0) {
    while (start > 0 && !isAsciiSpace(byteAt(start))) --start;
  }
  if (end < n) {
    while (end < n && !isAsciiSpace(byteAt(end))) ++end;
  } else {
    end = n;
  }
  while (start > 0 && isContinuationByte(byteAt(start))) --start;
  while (end < n && isContinuationByte(byteAt(end))) ++end;

  std::string piece(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
  std::replace(piece.begin(), piece.end(), '\n', ' ');
  std::string out;
  if (start > 0) out += "...";
  out += trimSpace(piece);
  if (end < n) out += "...";
  return out;
}

std::vector<SearchResult> searchHelp(const std::vector<SearchDoc>& docs, std::string_view query, int32_t maxResults,
                                     const std::function<bool()>& cancelled) {
  std::vector<SearchResult> results;
  const std::vector<std::string> terms = queryTerms(query);
  if (terms.empty()) return results;
  const std::string lowerQuery = lowerUnicodeText(query);
  const std::string_view phrase = trimSpace(lowerQuery);
  for (size_t i = 0; i < docs.size(); ++i) {
    if (i % kCheckpointEvery == kCheckpointEvery - 1 && cancelled && cancelled()) break;
    const SearchDoc& doc = docs[i];
    int32_t score = 0;
    const std::string* snippetTerm = nullptr;
    bool allFound = true;
    for (const std::string& term : terms) {
      const int32_t t = countMatches(doc.lowerTitle, term);
      const int32_t x = countMatches(doc.lowerText, term);
      if (t == 0 && x == 0) {
        allFound = false;
        break;
      }
      score += 20 * t + std::min(x, 10);
      if (doc.lowerTitle.starts_with(term)) score += 10;
      if (snippetTerm == nullptr && x > 0) snippetTerm = &term;
    }
    if (!allFound) continue;
    if (doc.lowerTitle == phrase) score += 50;
    if (snippetTerm == nullptr) snippetTerm = &terms.front();
    SearchResult result;
    result.page = static_cast<int32_t>(i);
    result.score = score;
    if (!doc.text.empty()) result.snippet = makeSnippet(doc.text, doc.lowerText, *snippetTerm, kSnippetWidth);
    results.push_back(std::move(result));
  }
  std::stable_sort(results.begin(), results.end(),
                   [](const SearchResult& a, const SearchResult& b) { return a.score > b.score; });
  if (results.size() > static_cast<size_t>(std::max(maxResults, 0))) results.resize(static_cast<size_t>(std::max(maxResults, 0)));
  return results;
}

std::vector<SearchResult> searchBook(const HelpBook* book, std::string_view query, int32_t maxResults) {
  if (book == nullptr) return {};
  return searchHelp(book->searchDocs, query, maxResults, {});
}

namespace {

struct SearchWorkerState {
  std::mutex lock;
  std::condition_variable wake;
  std::thread thread;
  bool started = false;
  std::atomic<bool> quit{false};

  std::vector<SearchDoc> corpusSlot;
  bool corpusPending = false;
  std::string querySlot;
  std::atomic<int32_t> requestCount{0};

  std::vector<SearchResult> published;
  std::string publishedQuery;
  int32_t publishedCount = 0;
  bool ready = false;

  std::function<void()> checkpointHook;

  // The thread's own: its corpus and the request it served last. They outlive a stopped thread, so
  // a restarted one goes on where it stopped.
  std::vector<SearchDoc> corpus;
  int32_t served = 0;

  // The thread must not outlive the mutex, the condition and the slots it uses.
  ~SearchWorkerState() { stop(); }

  void stop() {
    std::thread t;
    {
      std::lock_guard<std::mutex> g(lock);
      if (!started) return;
      quit = true;
      t = std::move(thread);
      started = false;
    }
    wake.notify_all();
    if (t.joinable()) t.join();
    quit = false;
  }
};

SearchWorkerState& searchState() {
  static SearchWorkerState s;
  return s;
}

void stopSearchWorkerAtExit() { searchState().stop(); }

void searchWorkerLoop(SearchWorkerState& st) {
  std::unique_lock<std::mutex> held(st.lock);
  for (;;) {
    st.wake.wait(held, [&] { return st.quit || st.corpusPending || st.requestCount.load() != st.served; });
    if (st.quit) return;
    if (st.corpusPending) {
      st.corpus = std::move(st.corpusSlot);
      st.corpusSlot.clear();
      st.corpusPending = false;
    }
    const int32_t serving = st.requestCount.load();
    st.served = serving;
    const std::string query = st.querySlot;
    const std::function<void()> hook = st.checkpointHook;
    held.unlock();

    std::vector<SearchResult> results;
    try {
      results = searchHelp(st.corpus, query, kWorkerResults, [&] {
        if (hook) hook();
        return st.quit.load() || st.requestCount.load() != serving;
      });
    } catch (...) {
      // A search that cannot finish (memory) answers with no results; the thread goes on.
      results.clear();
    }

    held.lock();
    // A search cut short by a newer request or by the thread's end is never published.
    if (st.requestCount.load() == serving && !st.quit) {
      st.published = std::move(results);
      st.publishedQuery = query;
      st.publishedCount = serving;
      st.ready = true;
    }
  }
}

}  // namespace

void startSearchWorker() {
  SearchWorkerState& st = searchState();
  // Registered after the state is made, so the thread is joined before the state goes at exit.
  static const bool registered = std::atexit(stopSearchWorkerAtExit) == 0;
  (void)registered;
  std::lock_guard<std::mutex> g(st.lock);
  if (st.started) return;
  st.started = true;
  st.thread = std::thread(searchWorkerLoop, std::ref(st));
}

void stopSearchWorker() { searchState().stop(); }

void setSearchCorpus(const std::vector<SearchDoc>& docs) {
  startSearchWorker();
  SearchWorkerState& st = searchState();
  {
    std::lock_guard<std::mutex> g(st.lock);
    st.corpusSlot = docs;
    st.corpusPending = true;
    st.ready = false;
    st.requestCount.fetch_add(1);
  }
  st.wake.notify_all();
}

void requestSearch(std::string_view query) {
  startSearchWorker();
  SearchWorkerState& st = searchState();
  {
    std::lock_guard<std::mutex> g(st.lock);
    st.querySlot = std::string(query);
    st.requestCount.fetch_add(1);
  }
  st.wake.notify_all();
}

SearchPoll pollSearch() {
  SearchWorkerState& st = searchState();
  SearchPoll poll;
  std::lock_guard<std::mutex> g(st.lock);
  if (st.ready && st.requestCount.load() == st.publishedCount) {
    poll.found = true;
    poll.query = std::move(st.publishedQuery);
    poll.results = std::move(st.published);
    st.publishedQuery.clear();
    st.published.clear();
    st.ready = false;
  }
  return poll;
}

void setSearchCheckpointHook(std::function<void()> hook) {
  SearchWorkerState& st = searchState();
  std::lock_guard<std::mutex> g(st.lock);
  st.checkpointHook = std::move(hook);
}

}  // namespace mirsel
