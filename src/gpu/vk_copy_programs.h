// The small programs with which the Vulkan backend copies texels by drawing: one triangle
// over the whole viewport that fetches each texel of the source without filtering.
#pragma once

#include <array>
#include <string>

namespace mirsel {

struct CopyProgramText {
  std::string name, vertex, fragment;
};

// The colour copy, the depth copy, the multisampled depth copy and the unsigned-integer colour
// copy, in that order.
const std::array<CopyProgramText, 4>& copyProgramTexts();

}  // namespace mirsel
