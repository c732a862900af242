// Searching the manual while the user types: terms, scores, snippets, and the search thread that
// runs them off the main thread, where a newer query stops an older search at its next checkpoint.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

struct HelpBook;

// The searchable form of one page.
struct SearchDoc {
  std::string lowerTitle;
  std::string lowerText;
  std::string text;  // in its own letter case: snippets are cut from it
};

struct SearchResult {
  int32_t page = 0;
  int32_t score = 0;
  std::string snippet;
};

struct SearchPoll {
  bool found = false;
  std::string query;
  std::vector<SearchResult> results;
};

// The query in lower case, cut at white space, each piece without !"'(),.:;? at its ends.
std::vector<std::string> queryTerms(std::string_view query);

// Occurrences of a non-empty term in the text, not overlapping.
int32_t countMatches(std::string_view text, std::string_view term);

// About width bytes of text around the first occurrence of term in lowerText, cut at white space
// and on whole characters, with "..." where text goes on.
std::string makeSnippet(std::string_view text, std::string_view lowerText, std::string_view term, int32_t width);

// The pages holding every term, best first (equal scores in page order), at most maxResults. The
// cancel test, asked every 64 pages, ends the scan early with what was found so far.
std::vector<SearchResult> searchHelp(const std::vector<SearchDoc>& docs, std::string_view query, int32_t maxResults,
                                     const std::function<bool()>& cancelled);

// searchHelp over a book's pages without a cancel test; nothing without a book.
std::vector<SearchResult> searchBook(const HelpBook* book, std::string_view query, int32_t maxResults);

// The search thread. A corpus or a query handed over makes every earlier search stale: a stale
// search stops at its next checkpoint and its results are never handed out.
void setSearchCorpus(const std::vector<SearchDoc>& docs);
void requestSearch(std::string_view query);
SearchPoll pollSearch();
void startSearchWorker();
// Stops the thread and waits for it; the process does this at exit. A later request starts it again.
void stopSearchWorker();
// Called by the search thread at every checkpoint, before it asks whether its search went stale:
// lets a test hold a search in mid-scan. Set it while no search runs.
void setSearchCheckpointHook(std::function<void()> hook);

}  // namespace mirsel
