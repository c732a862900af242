// Text split into lines at "\n", "\r" or "\r\n", as files written on any system end them.
#pragma once

#include <string_view>
#include <vector>

namespace mirsel {

// The lines as views into the text, without their ends; the piece after the last line end comes
// last (empty when the text ends with one).
inline std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace mirsel
