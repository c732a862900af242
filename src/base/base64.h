// Base64 text of byte strings (standard alphabet, "=" padding, no line breaks): pictures, embedded
// files and binary columns inside JSON.
#pragma once

#include <string>
#include <string_view>

namespace mirsel {

std::string base64Encode(std::string_view bytes);
// Raises ValueError for text that is not Base64: a character outside the alphabet, a length that is
// not a multiple of four, or padding anywhere but at the end.
std::string base64Decode(std::string_view text);

}  // namespace mirsel
