// The help search: terms, matching, scores and order, snippets (also where lower case changes a
// character's length), the cancel checkpoints, and the search thread driven through its slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "help/helpbook.h"
#include "help/helpchapter.h"
#include "help/helpsearch.h"

namespace mirsel {
namespace {

SearchDoc srchDoc(const std::string& title, const std::string& body) {
  const std::string text = title + "\n" + body;
  return {lowerUnicodeText(title), lowerUnicodeText(text), text};
}

TEST(HelpSearchTerms, Cases) {
  struct Case {
    const char* query;
    std::vector<std::string> terms;
  } cases[] = {
      {" Offset,  (tabs) ", {"offset", "tabs"}},
      {"z-zero", {"z-zero"}},
      {"", {}},
      {" ?! . ", {}},
      {"GRÖSSE Größe", {"grösse", "größe"}},
      {"a\tb\nc\vd\fe\rf", {"a", "b", "c", "d", "e", "f"}},
      {"tabs Tabs", {"tabs", "tabs"}},
      {"'quoted' \"double\" a.b (x:y);", {"quoted", "double", "a.b", "x:y"}},
      {"-dash- [br]", {"-dash-", "[br]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(queryTerms(c.query), c.terms) << c.query;
}

TEST(HelpSearchTerms, CountMatches) {
  struct Case {
    const char* text;
    const char* term;
    int32_t count;
  } cases[] = {{"aaaa", "aa", 2}, {"aaa", "aa", 1}, {"abc", "", 0}, {"", "a", 0},
               {"tabs, tabs.", "tabs", 2}, {"ab", "abc", 0}, {"xabxab", "ab", 2}};
  for (const Case& c : cases) EXPECT_EQ(countMatches(c.text, c.term), c.count) << c.text << " / " << c.term;
}

std::string srchDescribe(const std::vector<SearchResult>& results) {
  std::string s;
  for (const SearchResult& r : results) s += std::to_string(r.page) + ":" + std::to_string(r.score) + " ";
  return s;
}

TEST(HelpSearchScore, Cases) {
  std::string many;
  for (int i = 0; i < 25; ++i) many += "ramp ";
  const std::vector<SearchDoc> docs = {
      srchDoc("Tabs", "Tabs hold the part. More tabs."),   // 0: "tabs" 3 times in the text
      srchDoc("Ramps", many),                             // 1: "ramp" 26 times
      srchDoc("Holding", "Tabs and clamps."),             // 2
      srchDoc("Tabs and ramps", "Ramp into tabs."),       // 3
  };
  struct Case {
    const char* query;
    const char* results;
  } cases[] = {
      {"tabs", "0:83 3:32 2:1 "},        // 20 + 3 + 10 + 50; 20 + 2 + 10; 0 + 1
      {"tabs.", "0:33 3:32 2:1 "},       // the full stop keeps the phrase from equalling the title
      {"ramp", "1:40 3:22 "},            // 20 + min(26, 10) + 10; 20 + 2
      {"tabs ramp", "3:54 "},            // every term must occur: 32 + 22
      {"TABS AND RAMPS", "3:124 "},      // 32 + 21 + 21, and 50 for the title
      {"", ""},
      {"(.)", ""},
      {"zzz", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(srchDescribe(searchHelp(docs, c.query, 60, {})), c.results);
  }
}

TEST(HelpSearchScore, TiesInPageOrderAndTheCut) {
  std::vector<SearchDoc> docs;
  for (int i = 0; i < 61; ++i) docs.push_back(srchDoc("Page " + std::to_string(i), "probe"));
  docs[40] = srchDoc("Probe", "probe probe");
  const std::vector<SearchResult> results = searchHelp(docs, "probe", 60, {});
  ASSERT_EQ(results.size(), 60u);
  EXPECT_EQ(results[0].page, 40);
  for (size_t i = 1; i < results.size(); ++i) {
    EXPECT_EQ(results[i].score, 1);
    if (i > 1) {
      EXPECT_LT(results[i - 1].page, results[i].page);
    }
  }
  EXPECT_EQ(results.back().page, 59);  // page 60 is the one cut
  EXPECT_EQ(searchHelp(docs, "probe", 0, {}).size(), 0u);
}

TEST(HelpSearchSnippet, Cases) {
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi "
                            "rho sigma tau upsilon phi chi psi omega";
  const std::string text = words + " " + words + " target " + words;
  struct Case {
    std::string text;
    const char* term;
    int32_t width;
    const char* snippet;
  } cases[] = {
      {"Short text", "text", 110, "Short text"},
      {"Line one\nline two", "two", 110, "Line one line two"},
      {"  padded  ", "padded", 110, "padded"},
      // Not found: the start of the text.
      {"abc def ghi jkl", "zzz", 8, "abc def ghi..."},
      // A term only in the title: the start of the text.
      {"Tabs\n" + words, "missing", 20, "Tabs alpha beta gamma..."},
      {text, "target", 40, "...chi psi omega target alpha beta gamma delta..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(makeSnippet(c.text, lowerUnicodeText(c.text), c.term, c.width), c.snippet);
  }
}

// A snippet is whole characters of the text: it starts and ends on character boundaries, inside it.
void expectSnippetOfText(const std::string& snippet, const std::string& text) {
  std::string inner = snippet;
  if (inner.starts_with("...")) inner.erase(0, 3);
  if (inner.ends_with("...")) inner.resize(inner.size() - 3);
  std::string flat = text;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  EXPECT_NE(flat.find(inner), std::string::npos) << snippet;
  if (inner.empty()) return;
  EXPECT_NE(static_cast<unsigned char>(inner.front()) & 0xC0, 0x80) << snippet;
  // The last character is complete: its lead byte announces exactly the bytes that follow it.
  size_t lead = inner.size() - 1;
  while (lead > 0 && (static_cast<unsigned char>(inner[lead]) & 0xC0) == 0x80) --lead;
  const auto b = static_cast<unsigned char>(inner[lead]);
  const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  EXPECT_EQ(inner.size() - lead, length) << snippet;
}

TEST(HelpSearchSnippet, LowerCaseOfAnotherLength) {
  // U+023A takes 2 bytes and its lower case U+2C65 takes 3; the Kelvin sign takes 3 and its lower
  // case "k" takes 1. A place found in the lower-case text can lie past the end of the text.
  const std::string longer = "\xC8\xBA";
  const std::string kelvin = "\xE2\x84\xAA";
  for (const std::string& ch : {longer, kelvin}) {
    for (const char* gap : {"", " "}) {
      for (int n = 1; n <= 80; ++n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += ch + gap;
        for (const char* tail : {"x", " word", ""}) {
          // Exactly as long as its bytes, so that a read past its end meets the address checker.
          const std::string joined = text + tail;
          const std::string full(joined.begin(), joined.end());
          const std::string lower = lowerUnicodeText(full);
          for (const std::string& term : {std::string("x"), std::string("word"), lowerUnicodeText(ch), std::string("?")}) {
            SCOPED_TRACE(std::to_string(n) + " " + term);
            expectSnippetOfText(makeSnippet(full, lower, term, 110), full);
            expectSnippetOfText(makeSnippet(full, lower, term, 10), full);
          }
        }
      }
    }
  }
}

TEST(HelpSearchSnippet, BookPagesOfLongerAndShorterLowerCase) {
  std::string body;
  for (int i = 0; i < 120; ++i) body += "\xC8\xBA\xE2\x84\xAA ";
  const HelpBookRef book = buildHelpBook(
      {{"a.md", "# \xC8\xBA\xC8\xBA title\n\n" + body + "end\n\n## \xE2\x84\xAA Kelvin\n\n" + body + "tail\n"}}, {});
  ASSERT_EQ(book->pages.size(), 2u);
  for (const char* query : {"end", "tail", "\xE2\xB1\xA5", "k", "title", "kelvin"}) {
    for (const SearchResult& r : searchBook(book.get(), query, 60)) {
      SCOPED_TRACE(query);
      expectSnippetOfText(r.snippet, book->pages[static_cast<size_t>(r.page)].text);
    }
  }
  EXPECT_TRUE(searchBook(nullptr, "end", 60).empty());
}

TEST(HelpSearchCancel, AskedEvery64Pages) {
  std::vector<SearchDoc> docs(200, srchDoc("Page", "probe"));
  int calls = 0;
  EXPECT_EQ(searchHelp(docs, "probe", 1000, [&] { return ++calls, false; }).size(), 200u);
  EXPECT_EQ(calls, 3);  // before pages 63, 127 and 191
  calls = 0;
  const std::vector<SearchResult> stopped = searchHelp(docs, "probe", 1000, [&] { return ++calls, true; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(stopped.size(), 63u);
  EXPECT_EQ(stopped.back().page, 62);
}

// The thread's results, polled until they come or ten seconds pass.
SearchPoll srchWaitForResults() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    SearchPoll poll = pollSearch();
    if (poll.found) return poll;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return {};
}

std::vector<SearchDoc> srchCorpus(int pages, const std::string& word) {
  std::vector<SearchDoc> docs;
  for (int i = 0; i < pages; ++i) {
    docs.push_back(srchDoc("Page " + std::to_string(i), "the tab and the tabs hold " + word + " " + std::to_string(i)));
  }
  return docs;
}

TEST(HelpSearchThread, OnlyTheLastQueryIsHandedOut) {
  const std::vector<SearchDoc> docs = srchCorpus(3000, "parts");
  setSearchCorpus(docs);
  const std::string typed = "tabs hold parts";
  std::string last;
  for (size_t n = 1; n <= typed.size(); ++n) {
    last = typed.substr(0, n);
    requestSearch(last);
    const SearchPoll poll = pollSearch();
    if (poll.found) {
      EXPECT_EQ(poll.query, last);
    }
  }
  const SearchPoll poll = srchWaitForResults();
  ASSERT_TRUE(poll.found);
  EXPECT_EQ(poll.query, typed);
  EXPECT_EQ(srchDescribe(poll.results), srchDescribe(searchHelp(docs, typed, 60, {})));
  EXPECT_EQ(poll.results.size(), 60u);
  EXPECT_FALSE(pollSearch().found);  // taken once
}

TEST(HelpSearchThread, NewCorpusDropsWaitingResults) {
  setSearchCorpus(srchCorpus(10, "first"));
  requestSearch("first");
  ASSERT_TRUE(srchWaitForResults().found);
  requestSearch("first");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  setSearchCorpus(srchCorpus(5, "second"));
  // Whatever the first corpus gave is never handed out now; the same query answers from the new one.
  const SearchPoll poll = srchWaitForResults();
  ASSERT_TRUE(poll.found);
  EXPECT_EQ(poll.query, "first");
  EXPECT_TRUE(poll.results.empty());
  requestSearch("second");
  EXPECT_EQ(srchWaitForResults().results.size(), 5u);
}

// Holds the thread at its first checkpoint until released, and counts the checkpoints.
struct SrchGate {
  std::mutex m;
  std::condition_variable cv;
  int checkpoints = 0;
  bool released = false;

  void atCheckpoint() {
    std::unique_lock<std::mutex> held(m);
    ++checkpoints;
    cv.notify_all();
    cv.wait(held, [&] { return released; });
  }
  void waitForFirst() {
    std::unique_lock<std::mutex> held(m);
    cv.wait(held, [&] { return checkpoints > 0; });
  }
  void release() {
    std::lock_guard<std::mutex> held(m);
    released = true;
    cv.notify_all();
  }
};

TEST(HelpSearchThread, StaleSearchStopsAtItsNextCheckpoint) {
  setSearchCorpus(srchCorpus(300, "parts"));
  ASSERT_TRUE(srchWaitForResults().found);
  SrchGate gate;
  setSearchCheckpointHook([&] { gate.atCheckpoint(); });
  requestSearch("tab");
  gate.waitForFirst();
  requestSearch("tabs");  // the running search is stale from here
  gate.release();
  const SearchPoll poll = srchWaitForResults();
  setSearchCheckpointHook(nullptr);
  ASSERT_TRUE(poll.found);
  EXPECT_EQ(poll.query, "tabs");
  // One checkpoint of the stale search (where it stopped), then all four of the new one's.
  std::lock_guard<std::mutex> held(gate.m);
  EXPECT_EQ(gate.checkpoints, 1 + 4);
}

TEST(HelpSearchThread, EndsWhenAskedAndStartsAgain) {
  setSearchCorpus(srchCorpus(100, "parts"));
  stopSearchWorker();
  stopSearchWorker();  // a second stop is nothing
  requestSearch("parts");
  const SearchPoll poll = srchWaitForResults();
  ASSERT_TRUE(poll.found);
  EXPECT_EQ(poll.results.size(), 60u);
  stopSearchWorker();
}

}  // namespace
}  // namespace mirsel
