// The top-level parser: global declarations with their qualifiers and layouts, function
// definitions, and the depth layout of a redeclared gl_FragDepth.
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "shaders/glsl_internal.h"

namespace mirsel {

namespace {

// What the qualifiers in front of one top-level item said.
struct ItemQualifiers {
  // gkVar means that no storage word was written; parseFunction accepts nothing else.
  GlobalKind storage = gkVar;
  // -1 stands for no layout location.
  int32_t location = -1;
  bool flat = false;
  bool centroid = false;
  // Holds "any", "less" or "greater", and stays empty without a depth layout.
  std::string depthLayout;
};

int32_t locationValue(const Token& t) {
  int32_t v = 0;
  const char* end = t.text.data() + t.text.size();
  // The whole token has to be used up: for "1u" or "0x1" the conversion stops early and is
  // refused, and a value beyond 32 bits comes back as an error code.
  const auto [stop, ec] = std::from_chars(t.text.data(), end, v, 10);
  // A ValueError and not a GlslError, so it carries no line number.
  if (t.text.empty() || ec != std::errc() || stop != end)
    throw ValueError("the location '" + t.text + "' is not a decimal number");
  return v;
}

void parseLayout(ShaderParser& p, ItemQualifiers& q, int32_t line) {
  expect(p, "(");
  while (!accept(p, ")")) {
    const std::string word = expectName(p);
    if (word == "location") {
      expect(p, "=");
      q.location = locationValue(nextToken(p));
    } else if (word == "depth_any" || word == "depth_less" || word == "depth_greater") {
      // Cuts off the six characters of "depth_", so "depth_less" is kept as "less".
      q.depthLayout = word.substr(6);
    } else {
      fail(line, "layout(" + word + ") is not understood");
    }
    accept(p, ",");
  }
}

// Takes qualifiers in any order until a token is none of them; that token is left for the type.
// Precision words and smooth are consumed without a trace, and a later storage word replaces an
// earlier one.
ItemQualifiers parseQualifiers(ShaderParser& p, int32_t line) {
  ItemQualifiers q;
  while (true) {
    if (accept(p, "layout"))
      parseLayout(p, q, line);
    else if (accept(p, "flat"))
      q.flat = true;
    else if (accept(p, "centroid"))
      q.centroid = true;
    else if (accept(p, "smooth") || accept(p, "highp") || accept(p, "mediump") || accept(p, "lowp"))
      continue;
    else if (accept(p, "uniform"))
      q.storage = gkUniform;
    else if (accept(p, "in"))
      q.storage = gkIn;
    else if (accept(p, "out"))
      q.storage = gkOut;
    else if (accept(p, "const"))
      q.storage = gkConst;
    else
      return q;
  }
}

void skipPrecisionStatement(ShaderParser& p, int32_t line) {
  while (!accept(p, ";")) {
    // Without this test the loop would step past the last token and never find a ';'.
    if (peekToken(p).kind == tokEnd) fail(line, "the precision statement is never ended with ';'");
    ++p.pos;
  }
}

std::string expectTypeName(ShaderParser& p, int32_t line) {
  std::string type = expectName(p);
  if (!isTypeName(type)) fail(line, "'" + type + "' is not a type that is understood");
  return type;
}

// Only out and inout are recorded; const, in and the precision words leave the qualifier at its
// default.
Param parseParam(ShaderParser& p, int32_t line) {
  Param param;
  while (true) {
    if (accept(p, "out"))
      param.qualifier = "out";
    else if (accept(p, "inout"))
      param.qualifier = "inout";
    else if (!(accept(p, "const") || accept(p, "in") || accept(p, "highp") || accept(p, "mediump") ||
               accept(p, "lowp")))
      break;
  }
  param.typeName = expectTypeName(p, line);
  param.name = expectName(p);
  if (accept(p, "[")) {
    param.arraySize = parseExpression(p);
    expect(p, "]");
  }
  return param;
}

// The function whose name has been read; the current token is its "(".
void parseFunction(ShaderParser& p, ParsedStage& stage, const ItemQualifiers& q, std::string type,
                   std::string name, int32_t line) {
  if (q.storage != gkVar) fail(line, std::string("a function cannot be '") + globalKindName(q.storage) + "'");
  expect(p, "(");
  FuncDecl f;
  if (!accept(p, ")")) {
    // Both tokens are looked at, because void is also a type name and parseParam would take it and
    // then ask for a parameter name.
    if (isToken(p, 0, "void") && isToken(p, 1, ")")) {
      p.pos += 2;
    } else {
      while (true) {
        f.params.push_back(parseParam(p, line));
        if (accept(p, ")")) break;
        expect(p, ",");
      }
    }
  }
  if (accept(p, ";")) return;  // a prototype: only definitions are kept
  // The brace is only looked at, since parseBlock reads it itself. Without the check, parseBlock
  // would accept a single statement without braces as the body.
  if (!isToken(p, 0, "{")) fail(line, "expected the body of " + name);
  f.body = parseBlock(p);
  f.returnType = std::move(type);
  f.name = std::move(name);
  f.line = line;
  stage.functions.push_back(std::move(f));
}

// Reads one item from its first token to its ';' or closing brace. The line is taken before the
// qualifiers, so a declaration spread over several lines is reported where it starts.
void parseItem(ShaderParser& p, ParsedStage& stage) {
  const int32_t line = peekToken(p).line;
  if (accept(p, ";")) return;
  if (accept(p, "precision")) {
    skipPrecisionStatement(p, line);  // precision has no effect here
    return;
  }
  const ItemQualifiers q = parseQualifiers(p, line);
  std::string type = expectTypeName(p, line);
  std::string name = expectName(p);
  if (name == "gl_FragDepth") {
    // Decided before the general path, so this redeclaration sets only stage.depthLayout and adds
    // no global.
    if (q.storage != gkOut || type != "float" || q.depthLayout.empty())
      fail(line, "gl_FragDepth is declared again only as layout(depth_..) out float");
    expect(p, ";");
    stage.depthLayout = q.depthLayout;
    return;
  }
  if (!q.depthLayout.empty()) fail(line, "layout(depth_" + q.depthLayout + ") is gl_FragDepth's alone");
  // Functions and variables look alike up to the name; the next token tells them apart.
  if (isToken(p, 0, "(")) {
    parseFunction(p, stage, q, std::move(type), std::move(name), line);
    return;
  }
  // Each declarator becomes a global of its own with the shared qualifiers: "uniform float a,
  // b[4];" adds two gkUniform entries, and only b has an arraySize.
  for (Declarator& d : parseDeclarators(p, name)) {
    GlobalDecl g;
    g.kind = q.storage;
    // Copied, not moved, because the next declarator needs the type again.
    g.typeName = type;
    g.name = std::move(d.name);
    g.arraySize = std::move(d.arraySize);
    g.init = std::move(d.init);
    g.location = q.location;
    g.flat = q.flat;
    g.centroid = q.centroid;
    g.line = line;
    stage.globals.push_back(std::move(g));
  }
}

}  // namespace

// Items are stored in text order. The loop ends because parseItem either consumes at least one
// token or throws.
ParsedStage parseGlsl(std::vector<Token> tokens) {
  ShaderParser p;
  p.tokens = std::move(tokens);
  ParsedStage stage;
  while (peekToken(p).kind != tokEnd) parseItem(p, stage);
  return stage;
}

}  // namespace mirsel
