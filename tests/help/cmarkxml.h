// Our Markdown tree written in cmark's XML form, and a canonical form of such XML for comparing it
// with what cmark and cmark-gfm write (adjacent text joined, empty text and empty titles dropped).
#pragma once

#include <string>
#include <string_view>

#include "help/markdown.h"

namespace mirsel::mdtest {

// gfm: the names cmark-gfm gives the extensions' nodes (tasklist, strikethrough, tables).
std::string cmarkXml(const MdNode& root, bool gfm);
std::string canonicalCmarkXml(std::string_view xml);

}  // namespace mirsel::mdtest
