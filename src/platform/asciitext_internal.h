// ASCII case folding for the window module's names and settings words (belongs with the shared
// text helpers once base has them).
#pragma once

#include <string>
#include <string_view>

namespace mirsel {

inline std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace mirsel
