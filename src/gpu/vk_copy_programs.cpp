#include "gpu/vk_copy_programs.h"

namespace mirsel {

namespace {

// Vertices 0, 1 and 2 at (-1, -1), (3, -1) and (-1, 3): one triangle that covers the viewport.
const char* const kVcCoverVertex = R"(#version 330 core
void main() {
  float x = gl_VertexID == 1 ? 3.0 : -1.0;
  float y = gl_VertexID == 2 ? 3.0 : -1.0;
  gl_Position = vec4(x, y, 1.0, 1.0);
}
)";

// uFrom is the source texel that lands on the viewport's corner uCorner; uStep is -1 on a
// mirrored axis.
const char* const kVcColorFragment = R"(#version 330 core
uniform sampler2D uSrc;
uniform ivec2 uFrom;
uniform ivec2 uStep;
uniform ivec2 uCorner;
out vec4 fragColor;
void main() {
  fragColor = texelFetch(uSrc, uFrom + (ivec2(gl_FragCoord.xy) - uCorner) * uStep, 0);
}
)";

const char* const kVcDepthFragment = R"(#version 330 core
uniform sampler2D uSrc;
uniform ivec2 uFrom;
uniform ivec2 uStep;
uniform ivec2 uCorner;
void main() {
  gl_FragDepth = texelFetch(uSrc, uFrom + (ivec2(gl_FragCoord.xy) - uCorner) * uStep, 0).r;
}
)";

// A multisampled depth image gives its first sample; it is never mirrored.
const char* const kVcMsDepthFragment = R"(#version 330 core
uniform sampler2DMS uSrc;
uniform ivec2 uFrom;
uniform ivec2 uCorner;
void main() {
  gl_FragDepth = texelFetch(uSrc, uFrom + (ivec2(gl_FragCoord.xy) - uCorner), 0).r;
}
)";

// Unsigned-integer texels are read and written as integers: a float sampler of such an image reads
// nothing a float output could carry.
const char* const kVcUintFragment = R"(#version 330 core
uniform usampler2D uSrc;
uniform ivec2 uFrom;
uniform ivec2 uStep;
uniform ivec2 uCorner;
out uvec4 fragColor;
void main() {
  fragColor = texelFetch(uSrc, uFrom + (ivec2(gl_FragCoord.xy) - uCorner) * uStep, 0);
}
)";

}  // namespace

const std::array<CopyProgramText, 4>& copyProgramTexts() {
  static const std::array<CopyProgramText, 4> texts = {{
      {"color copy", kVcCoverVertex, kVcColorFragment},
      {"depth copy", kVcCoverVertex, kVcDepthFragment},
      {"multisample depth copy", kVcCoverVertex, kVcMsDepthFragment},
      {"unsigned color copy", kVcCoverVertex, kVcUintFragment},
  }};
  return texts;
}

}  // namespace mirsel
