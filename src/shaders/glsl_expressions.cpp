// The token cursor all the shader parsers share, and the expression parser (recursive descent,
// one routine per precedence level).
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shaders/glsl_internal.h"

namespace mirsel {

namespace {

// Binary operators by precedence level, loosest first; every level groups to the left.
const std::array<std::vector<std::string_view>, 11> kBinaryLevels = {{
    {"||"},
    {"^^"},
    {"&&"},
    {"|"},
    {"^"},
    {"&"},
    {"==", "!="},
    {"<", ">", "<=", ">="},
    {"<<", ">>"},
    {"+", "-"},
    {"*", "/", "%"},
}};

// These share one level and group to the right, which parseAssignment does by calling itself for
// the right side.
constexpr std::array<std::string_view, 11> kAssignOperators = {"=",  "+=", "-=", "*=", "/=", "%=",
                                                               "&=", "|=", "^=", "<<=", ">>="};

bool isPunctOneOf(const Token& t, auto const& set) {
  if (t.kind != tokPunct) return false;
  for (std::string_view s : set)
    if (t.text == s) return true;
  return false;
}

}  // namespace

// Past the last token this yields a tokEnd with the last token's line, so an error at the end of
// the source still names a line.
Token peekToken(const ShaderParser& p, size_t offset) {
  if (p.pos + offset < p.tokens.size()) return p.tokens[p.pos + offset];
  return Token{tokEnd, "", p.tokens.empty() ? 0 : p.tokens.back().line};
}

// Names match as well as punctuation, which lets parseArgs look for "void".
bool isToken(const ShaderParser& p, size_t offset, std::string_view text) {
  if (p.pos + offset >= p.tokens.size()) return false;
  const Token& t = p.tokens[p.pos + offset];
  return t.kind != tokNumber && t.text == text;
}

// The cursor moves only on a match, so a caller can try one alternative after another.
bool accept(ShaderParser& p, std::string_view text) {
  if (!isToken(p, 0, text)) return false;
  ++p.pos;
  return true;
}

// At the end the cursor stays put, so repeated calls keep giving tokEnd.
Token nextToken(ShaderParser& p) {
  Token t = peekToken(p, 0);
  if (p.pos < p.tokens.size()) ++p.pos;
  return t;
}

void expect(ShaderParser& p, std::string_view text) {
  if (accept(p, text)) return;
  const Token t = peekToken(p, 0);
  fail(t.line, "expected '" + std::string(text) + "' but found '" + t.text + "'");
}

std::string expectName(ShaderParser& p) {
  Token t = nextToken(p);
  if (t.kind != tokName) fail(t.line, "expected a name but found '" + t.text + "'");
  return std::move(t.text);
}

ExprRef parseExpression(ShaderParser& p) {
  NestingLevel nest(p);
  ExprRef left = parseAssignment(p);
  while (peekToken(p).kind == tokPunct && peekToken(p).text == ",") {
    const Token comma = nextToken(p);
    // Each comma makes the tree one level deeper on the left though the parser does not recurse,
    // so it must count towards the nesting limit too.
    nest.deeper(comma.line);
    ExprRef right = parseAssignment(p);
    left = newExpr(ekComma, "", comma.line, {std::move(left), std::move(right)});
  }
  return left;
}

// "a = b = c" becomes a = (b = c). Whether the left side can be assigned to is not checked here.
ExprRef parseAssignment(ShaderParser& p) {
  NestingLevel nest(p, peekToken(p).line);
  ExprRef left = parseConditional(p);
  if (isPunctOneOf(peekToken(p), kAssignOperators)) {
    const Token op = nextToken(p);
    ExprRef right = parseAssignment(p);
    return newExpr(ekAssign, op.text, op.line, {std::move(left), std::move(right)});
  }
  return left;
}

ExprRef parseConditional(ShaderParser& p) {
  ExprRef c = parseBinary(p, 0);
  const Token q = peekToken(p);
  if (!accept(p, "?")) return c;
  // Both branches go through parseAssignment, so "a ? b : c ? d : e" groups as a ? b : (c ? d :
  // e).
  ExprRef a = parseAssignment(p);
  expect(p, ":");
  ExprRef b = parseAssignment(p);
  return newExpr(ekSelect, "", q.line, {std::move(c), std::move(a), std::move(b)});
}

// Level 0 binds loosest and level 10 tightest. In "1 + 2 * 3", level 9 reads 1, sees the plus and
// asks level 10 for its right side, which takes 2 * 3 whole.
ExprRef parseBinary(ShaderParser& p, int level) {
  if (level > 10) return parseUnary(p);
  NestingLevel nest(p);
  ExprRef left = parseBinary(p, level + 1);
  while (isPunctOneOf(peekToken(p), kBinaryLevels[level])) {
    const Token op = nextToken(p);
    nest.deeper(op.line);
    // Parsing the right side one level tighter leaves an equal operator to this loop, so "8 - 4 -
    // 2" becomes (8 - 4) - 2.
    ExprRef right = parseBinary(p, level + 1);
    left = newExpr(ekBinary, op.text, op.line, {std::move(left), std::move(right)});
  }
  return left;
}

ExprRef parseUnary(ShaderParser& p) {
  static constexpr std::array<std::string_view, 6> kPrefix = {"++", "--", "+", "-", "!", "~"};
  if (!isPunctOneOf(peekToken(p), kPrefix)) return parsePostfix(p);
  const Token op = nextToken(p);
  NestingLevel nest(p, op.line);
  // The operand takes its postfix operators first, so "-a[0]" negates the element.
  ExprRef operand = parseUnary(p);
  return newExpr(ekUnary, op.text, op.line, {std::move(operand)});
}

// Each round wraps what was read so far, so "a.b[1]" is an index whose child is the field.
ExprRef parsePostfix(ShaderParser& p) {
  NestingLevel nest(p);
  ExprRef e = parsePrimary(p);
  while (true) {
    const Token t = peekToken(p);
    if (accept(p, "[")) {
      nest.deeper(t.line);
      ExprRef idx = parseExpression(p);
      expect(p, "]");
      e = newExpr(ekIndex, "", t.line, {std::move(e), std::move(idx)});
    } else if (accept(p, ".")) {
      nest.deeper(t.line);
      const std::string name = expectName(p);
      e = newExpr(ekField, name, t.line, {std::move(e)});
    } else if (t.kind == tokPunct && (t.text == "++" || t.text == "--")) {
      nextToken(p);
      nest.deeper(t.line);
      e = newExpr(ekPostfix, t.text, t.line, {std::move(e)});
    } else {
      return e;
    }
  }
}

ExprRef parsePrimary(ShaderParser& p) {
  const Token t = nextToken(p);
  switch (t.kind) {
    case tokNumber: return newExpr(ekNumber, t.text, t.line);
    case tokEnd: fail(t.line, "the source ends inside an expression");
    case tokPunct: {
      if (t.text != "(") fail(t.line, "unexpected '" + t.text + "'");
      ExprRef inner = parseExpression(p);
      // Parentheses keep a node of their own, which later passes such as evalConstInt step
      // through.
      ExprRef node = newExpr(ekParen, "", t.line, {std::move(inner)});
      expect(p, ")");
      return node;
    }
    case tokName: break;
  }
  // Type names arrive as tokName, so a constructor like vec3(1.0) is also an ekCall.
  if (accept(p, "(")) return newExpr(ekCall, t.text, t.line, parseArgs(p));
  // The type test comes first so that accept does not swallow the bracket of a plain "a[0]", which
  // belongs to parsePostfix.
  if (isTypeName(t.text) && accept(p, "[")) {
    // The written size is not kept: the arguments give the length.
    if (!isToken(p, 0, "]")) parseExpression(p);
    expect(p, "]");
    expect(p, "(");
    return newExpr(ekArrayCtor, t.text, t.line, parseArgs(p));
  }
  return newExpr(ekName, t.text, t.line);
}

// Expects the opening parenthesis to be consumed already and takes the closing one itself.
// Arguments are read with parseAssignment, because parseExpression would swallow the commas
// between them.
std::vector<ExprRef> parseArgs(ShaderParser& p) {
  std::vector<ExprRef> args;
  if (accept(p, ")")) return args;
  while (true) {
    // "f(void)" gives an empty list.
    if (isToken(p, 0, "void") && isToken(p, 1, ")"))
      ++p.pos;
    else
      args.push_back(parseAssignment(p));
    if (accept(p, ")")) return args;
    expect(p, ",");
  }
}

}  // namespace mirsel
