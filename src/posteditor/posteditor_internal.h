// What the editor's own files share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

// The lines of a text split at "\n", "\r\n" and "\r"; a final line end gives an empty last line.
std::vector<std::string> splitAnyLineEnds(std::string_view text);

}  // namespace mirsel
