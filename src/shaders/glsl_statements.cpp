// The statement parser: declarations, expression statements, blocks, if/else, for, return, break,
// continue and discard. The loops and the switch that the shaders never use are refused by name.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shaders/glsl_internal.h"

namespace mirsel {

namespace {

// Builds statement nodes by recursive descent, moving p.pos forward through the token list.
// parseStatement tries the forms in a fixed order: empty statement, block, keyword, declaration,
// and last an expression. parseBlock and parseStatement call each other, and the bodies of if and
// for go through parseBlock too. parseDeclarators also serves the global declarations, so locals
// and globals share one declarator syntax.
bool isPrecisionWord(const ShaderParser& p, size_t offset) {
  return isToken(p, offset, "highp") || isToken(p, offset, "mediump") || isToken(p, offset, "lowp");
}

StmtRef newStmt(StmtKind kind, int32_t line) {
  auto s = std::make_shared<Stmt>();
  s->kind = kind;
  s->line = line;
  return s;
}

void parseIf(ShaderParser& p, Stmt& s) {
  expect(p, "(");
  s.expr = parseExpression(p);
  expect(p, ")");
  // parseBlock also takes a single statement without braces. "else if" needs no case of its own
  // for that reason: the second if becomes the only statement of elseBody.
  s.body = parseBlock(p);
  if (accept(p, "else")) {
    s.elseBody = parseBlock(p);
    // An else with nothing in it still shows that an else was written.
    if (s.elseBody.empty()) s.elseBody.push_back(newStmt(stEmpty, s.line));
  }
}

void parseFor(ShaderParser& p, Stmt& s) {
  expect(p, "(");
  if (!accept(p, ";")) {
    if (isDeclarationStart(p)) {
      // The declaration reads its own ';', while the expression branch below has to expect it.
      s.init = parseLocalDeclaration(p);
    } else {
      s.init = newStmt(stExpr, s.line);
      s.init->expr = parseExpression(p);
      expect(p, ";");
    }
  }
  // An omitted part leaves its pointer null, so "for (;;)" has no init, expr or step.
  if (!isToken(p, 0, ";")) s.expr = parseExpression(p);
  expect(p, ";");
  if (!isToken(p, 0, ")")) s.step = parseExpression(p);
  expect(p, ")");
  s.body = parseBlock(p);
}

// A statement that begins with one of the words the language reserves for statements, or none.
StmtRef parseKeywordStatement(ShaderParser& p) {
  // A copy, because its text and line are used after p.pos has moved on. When nullptr is returned,
  // nothing has been consumed and parseStatement can try the other forms.
  const Token t = peekToken(p);
  if (t.kind != tokName) return nullptr;
  const std::string& w = t.text;
  if (w == "discard" || w == "break" || w == "continue") {
    ++p.pos;
    expect(p, ";");
    return newStmt(w == "discard" ? stDiscard : w == "break" ? stBreak : stContinue, t.line);
  }
  if (w == "return") {
    ++p.pos;
    StmtRef s = newStmt(stReturn, t.line);
    if (!isToken(p, 0, ";")) s->expr = parseExpression(p);
    expect(p, ";");
    return s;
  }
  if (w == "if" || w == "for") {
    ++p.pos;
    StmtRef s = newStmt(w == "if" ? stIf : stFor, t.line);
    if (w == "if")
      parseIf(p, *s);
    else
      parseFor(p, *s);
    return s;
  }
  if (w == "do" || w == "while" || w == "switch" || w == "struct") fail(t.line, "'" + w + "' is not understood");
  return nullptr;
}

}  // namespace

void skipPrecision(ShaderParser& p) {
  while (isPrecisionWord(p, 0)) ++p.pos;
}

StmtRef parseStatement(ShaderParser& p) {
  const Token first = peekToken(p);
  NestingLevel nest(p, first.line);
  if (accept(p, ";")) return newStmt(stEmpty, first.line);
  if (isToken(p, 0, "{")) {
    StmtRef s = newStmt(stBlock, first.line);
    s->body = parseBlock(p);
    return s;
  }
  // Keywords go before expressions, or "return" would be handed to parseExpression.
  if (StmtRef s = parseKeywordStatement(p)) return s;
  if (isDeclarationStart(p)) return parseLocalDeclaration(p);
  StmtRef s = newStmt(stExpr, first.line);
  s->expr = parseExpression(p);
  expect(p, ";");
  return s;
}

std::vector<StmtRef> parseBlock(ShaderParser& p) {
  // Without a '{' the result is a list of exactly one statement.
  if (!accept(p, "{")) return {parseStatement(p)};
  std::vector<StmtRef> body;
  while (!accept(p, "}")) {
    // At the end of the tokens no '}' can follow, so the fault is raised here as an unclosed
    // brace.
    if (peekToken(p).kind == tokEnd) fail(peekToken(p).line, "a '{' is never closed");
    body.push_back(parseStatement(p));
  }
  return body;
}

bool isDeclarationStart(const ShaderParser& p) {
  if (isToken(p, 0, "const")) return true;
  size_t k = 0;
  while (isPrecisionWord(p, k)) ++k;
  const Token type = peekToken(p, k);
  // A type name alone does not decide: "vec3 a" is a declaration, while "vec3(1.0)" has '(' in
  // second place and is parsed as an expression.
  return type.kind == tokName && isTypeName(type.text) && peekToken(p, k + 1).kind == tokName;
}

StmtRef parseLocalDeclaration(ShaderParser& p) {
  StmtRef s = newStmt(stDecl, peekToken(p).line);
  s->isConst = accept(p, "const");
  skipPrecision(p);
  s->typeName = expectName(p);
  const std::string firstName = expectName(p);
  s->decls = parseDeclarators(p, firstName);
  return s;
}

// The caller has already read the first name, since a global needs it to tell a function from a
// variable. Reads through the closing ';': "a = 1.0, b[2];" gives two declarators, the first with
// init, the second with arraySize.
std::vector<Declarator> parseDeclarators(ShaderParser& p, const std::string& firstName) {
  std::vector<Declarator> decls;
  std::string name = firstName;
  while (true) {
    Declarator d;
    d.name = std::move(name);
    if (accept(p, "[")) {
      d.arraySize = parseExpression(p);
      expect(p, "]");
    }
    // The initializer must leave a following comma unread, because the loop takes it as the start
    // of the next declarator.
    if (accept(p, "=")) d.init = parseAssignment(p);
    decls.push_back(std::move(d));
    if (accept(p, ";")) return decls;
    expect(p, ",");
    name = expectName(p);
  }
}

}  // namespace mirsel
