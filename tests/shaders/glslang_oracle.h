// Debian's glslangValidator as the reference for what GLSL 3.30 accepts and how std140 lays out a
// uniform block. The texts go through scratch files; the tool runs without a shell.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shaders/shaders.h"

namespace mirsel::glslangoracle {

struct Verdict {
  bool accepted = false;
  std::string log;  // the tool's output, for a failing test's message
};

// Whether the OpenGL front end accepts the text as the given stage ("vert" or "frag").
Verdict glslangAccepts(const std::string& stage, const std::string& text);

struct StageText {
  std::string stage;  // "vert" or "frag"
  std::string text;
};

// The same for many texts in one run of the tool (its start is most of a short text's cost): the
// verdicts in the order of the texts.
std::vector<Verdict> glslangAcceptsEach(const std::vector<StageText>& texts);

// The text as glslang must see it when it gives gl_FragDepth a depth layout: with the line
// "#extension GL_ARB_conservative_depth : enable" after its #version line, as the GL backend adds it
// for the driver. Debian's glslang 12 does not know that extension in the desktop profiles, so the
// version becomes 420, where depth layouts are part of the language; 4.20 accepts every 3.30 text.
std::string withDepthExtension(const std::string& text);

struct ReflectedMember {
  int offset = -1;
  int arrayStride = 0;  // 0 when not an array
};
struct Reflection {
  std::map<std::string, ReflectedMember> members;
  int blockSize = -1;
  std::string log;
};

// The uniform reflection (-l -q) of a vertex text holding one std140 uniform block.
Reflection glslangReflect(const std::string& vertexText);

// The members written as one layout(std140) uniform block of a vertex text, each used so that the
// reflection lists it; constants go before the block.
std::string std140BlockText(const std::vector<UniformMember>& members, const std::string& constants);

// A test failure unless every offset and array stride of the compiled block, and its size padded to
// 16 bytes, equal glslang's reflection of the same members.
void expectGlslangLayout(const CompiledShader& compiled, const std::string& constants);

}  // namespace mirsel::glslangoracle
