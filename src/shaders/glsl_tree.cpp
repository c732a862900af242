// The syntax tree's helpers: the one way a fault is raised, new nodes and the type-name tests.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shaders/glsl_internal.h"
#include "shaders/shaders.h"

namespace mirsel {

namespace {

// Holds what the parsers share: fail to report a fault, newExpr to build nodes, and the tests that
// tell type names from other names. The tests search this one list, and isSamplerType looks only
// at its tail, so a new type that is no sampler has to go before the samplers.
constexpr std::array<std::string_view, 27> kTypeNames = {
    "void",  "bool",  "int",   "uint",  "float", "vec2",      "vec3",       "vec4",       "ivec2",
    "ivec3", "ivec4", "uvec2", "uvec3", "uvec4", "bvec2",     "bvec3",      "bvec4",      "mat2",
    "mat3",  "mat4",  "sampler2D", "isampler2D", "usampler2D", "sampler2DArray", "isampler2DArray",
    "usampler2DArray", "sampler2DMS"};

}  // namespace

// Does not return, and callers rely on that: parseTypeName, for one, ends with this call and has
// no return after it.
void fail(int32_t line, const std::string& message) {
  throw GlslError("line " + std::to_string(line) + ": " + message);
}

// The text is copied into the node, so the view may end with the call.
ExprRef newExpr(ExprKind kind, std::string_view text, int32_t line, std::vector<ExprRef> children) {
  auto e = std::make_shared<Expr>();
  e->kind = kind;
  e->text = std::string(text);
  e->line = line;
  e->children = std::move(children);
  return e;
}

bool isTypeName(std::string_view s) {
  for (std::string_view t : kTypeNames)
    if (t == s) return true;
  return false;
}

bool isSamplerType(std::string_view s) {
  // The samplers are the last seven names of the list.
  for (size_t i = kTypeNames.size() - 7; i < kTypeNames.size(); ++i)
    if (kTypeNames[i] == s) return true;
  return false;
}

bool isScalarTypeName(std::string_view s) { return s == "int" || s == "uint" || s == "bool" || s == "float"; }

const char* globalKindName(GlobalKind kind) {
  switch (kind) {
    case gkUniform: return "gkUniform";
    case gkIn: return "gkIn";
    case gkOut: return "gkOut";
    case gkConst: return "gkConst";
    case gkVar: return "gkVar";
  }
  return "gkVar";
}

// The limit is tested before counting, so a refused level changes neither counter. levels counts
// what this object added, nesting the total in the parser.
void NestingLevel::deeper(int32_t line) {
  if (parser.nesting >= kMaxNesting)
    fail(line, "the text is nested more than " + std::to_string(kMaxNesting) + " levels deep");
  ++parser.nesting;
  ++levels;
}

}  // namespace mirsel
