// Our Markdown tree written in cmark's XML form, and a canonical form of such XML for comparing it
// with what cmark and cmark-gfm write (adjacent text joined, empty text and empty titles dropped).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "help/markdown.h"

namespace mirsel::mdtest {

// gfm: the names cmark-gfm gives the extensions' nodes (tasklist, strikethrough, tables).
std::string cmarkXml(const MdNode& root, bool gfm);
std::string canonicalCmarkXml(std::string_view xml);

// A compact one-line form of a tree for tables of expected parses: blocks and inline containers as
// "(kind attributes children)", text as "text", code spans as `code`, breaks as "~" (soft) and
// "\\" (hard). Kinds: doc quote ul ol item p h1..h6 hr code html table row hrow cell em strong del
// link img raw; attributes: list start/delimiter/tight "loose", task "[ ]" "[x]", code info,
// link destination and title.
std::string compactTree(const MdNode& root);

// Agreeing with cmark (autolinks off) or with cmark-gfm and its extensions (autolinks on); the
// file is a scratch file the Markdown is written to. A disagreement is described in report.
struct CmarkComparison {
  bool agrees = false;
  std::string report;
};
CmarkComparison compareWithCmark(const std::string& markdown, const std::string& file);
// Against cmark-gfm and its extensions alone (autolinks on).
CmarkComparison compareWithCmarkGfm(const std::string& markdown, const std::string& file);

// The 673 examples of GitHub Flavored Markdown that cmark-gfm ships as its documentation, tabs restored; a
// failure is reported when the file is missing.
struct GfmExample {
  int number;
  std::string section;
  std::string markdown;
};
std::vector<GfmExample> readGfmExamples();

}  // namespace mirsel::mdtest
