// The expression, statement and top-level parsers, read back as compact trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "glsl_fault.h"
#include "shaders/glsl_internal.h"
#include "shaders/shaders.h"

namespace mirsel {
namespace {

// Indexed directly by a node's kind, so the order must match the numeric order of the expression
// kinds. A kind inserted in the middle would shift the later names without a compile error.
const char* const kExprKindNames[] = {"name",  "num",   "unary", "post",  "bin",   "assign", "select",
                                      "call",  "array", "index", "field", "paren", "comma"};

// An expression as a Lisp-like text: (kind text children...) with the line after an "@" where the
// test asks for lines.
std::string treeText(const ExprRef& e, bool lines = false) {
  // A missing node prints as "-", so a declarator with neither array size nor initializer reads
  // a[-]=- rather than failing on a null reference.
  if (!e) return "-";
  std::string s = "(";
  s += kExprKindNames[e->kind];
  // Kinds that carry no text, such as paren, select and index, print only their kind, which keeps
  // stray spaces out of the expected trees.
  if (!e->text.empty()) s += " " + e->text;
  if (lines) s += "@" + std::to_string(e->line);
  for (const ExprRef& c : e->children) s += " " + treeText(c, lines);
  return s + ")";
}

// The text goes through the real preprocess, so the tests see the same tokens and line numbers as
// a shader would. The parser is left at its starting position.
ShaderParser parserOf(const std::string& text) {
  ShaderParser p;
  p.tokens = preprocess(text);
  return p;
}

// Parses one expression and marks any tokens it did not consume. Without the " left over" mark, a
// parser that stopped too early would still give a plausible tree: foo[2](1) yields the index node
// and leaves (1) behind.
std::string expressionTree(const std::string& text, bool lines = false) {
  ShaderParser p = parserOf(text);
  std::string s = treeText(parseExpression(p), lines);
  if (p.pos != p.tokens.size()) s += " left over";
  return s;
}

// Declared ahead because stmtText and stmtsText call each other for nested bodies.
std::string stmtText(const StmtRef& s);

std::string stmtsText(const std::vector<StmtRef>& list) {
  std::string out = "[";
  // The output starts as "[", so its size exceeds 1 only after a first statement, and the space
  // goes between statements and not before the first.
  for (const StmtRef& s : list) out += (out.size() > 1 ? " " : "") + stmtText(s);
  return out + "]";
}

// Indexed by the statement's kind, under the same ordering rule as the expression names above.
const char* const kStmtKindNames[] = {"decl",  "expr",    "if",    "for",   "return",
                                      "break", "continue", "discard", "block", "empty"};

// Optional parts are printed only when present, so for (;;) {} becomes {for@1}. An empty body and
// an absent one therefore read the same here.
std::string stmtText(const StmtRef& s) {
  if (!s) return "-";
  std::string out = std::string("{") + kStmtKindNames[s->kind] + "@" + std::to_string(s->line);
  if (s->kind == stDecl) {
    out += s->isConst ? " const " : " ";
    out += s->typeName;
    // Each declarator prints its own size and initializer, with "-" for what is absent: b[2]
    // becomes b[(num 2)]=-.
    for (const Declarator& d : s->decls) out += " " + d.name + "[" + treeText(d.arraySize) + "]=" + treeText(d.init);
  }
  if (s->expr) out += " " + treeText(s->expr);
  // The words init, step and else tell the parts apart. A for loop that lacks some of them would
  // otherwise be ambiguous, since its condition is printed bare.
  if (s->init) out += " init " + stmtText(s->init);
  if (s->step) out += " step " + treeText(s->step);
  if (!s->body.empty()) out += " " + stmtsText(s->body);
  if (!s->elseBody.empty()) out += " else " + stmtsText(s->elseBody);
  return out + "}";
}

// Reads statements until the tokens run out. The loop ends only because each call to
// parseStatement either consumes tokens or throws.
std::string statementsOf(const std::string& text) {
  ShaderParser p = parserOf(text);
  std::vector<StmtRef> list;
  while (p.pos < p.tokens.size()) list.push_back(parseStatement(p));
  return stmtsText(list);
}

// Each row pins a grouping or reading rule. Assignment and ?: group to the right, while -, the
// comma and postfix chains group to the left. The longest token wins, so ---x is -- applied to -x.
// A lone void between the parentheses means no arguments, but f(void, x) keeps it as a name.
TEST(GlslExpressions, GroupAsTheLanguageDoes) {
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"a = b = c", "(assign = (name a) (assign = (name b) (name c)))"},
      {"a - b - c", "(bin - (bin - (name a) (name b)) (name c))"},
      {"a || b && c", "(bin || (name a) (bin && (name b) (name c)))"},
      {"a < b == c", "(bin == (bin < (name a) (name b)) (name c))"},
      {"-x * y", "(bin * (unary - (name x)) (name y))"},
      {"---x", "(unary -- (unary - (name x)))"},
      {"c ? a : b ? d : e", "(select (name c) (name a) (select (name b) (name d) (name e)))"},
      {"float[3](1.0, 2.0, 3.0)", "(array float (num 1.0) (num 2.0) (num 3.0))"},
      {"float[](1.0, 2.0, 3.0)", "(array float (num 1.0) (num 2.0) (num 3.0))"},
      {"f()", "(call f)"},
      {"f(void)", "(call f)"},
      {"f(void, x)", "(call f (name void) (name x))"},
      {"v.xyz.x", "(field x (field xyz (name v)))"},
      {"a[i][j]", "(index (index (name a) (name i)) (name j))"},
      {"i++ + ++i", "(bin + (post ++ (name i)) (unary ++ (name i)))"},
      {"vec4(1.0)[2]", "(index (call vec4 (num 1.0)) (num 2))"},
      {"a, b = 1, c", "(comma (comma (name a) (assign = (name b) (num 1))) (name c))"},
      {"x <<= 1 ^^ y | z ^ w & 3", "(assign <<= (name x) (bin ^^ (num 1) (bin | (name y) (bin ^ (name z) (bin & (name w) (num 3))))))"},
      {"(a + b) * c % d", "(bin % (bin * (paren (bin + (name a) (name b))) (name c)) (name d))"},
      {"!~a >= b >> 2", "(bin >= (unary ! (unary ~ (name a))) (bin >> (name b) (num 2)))"},
      {"mat3[2](m, n)", "(array mat3 (name m) (name n))"},
      // A name that is no type is indexed, and the call that follows is not part of the expression.
      {"foo[2](1)", "(index (name foo) (num 2)) left over"},
  };
  for (const Case& c : cases) EXPECT_EQ(expressionTree(c.text), c.tree) << c.text;
}

// One token per line makes each line number identify exactly one token, so a node that takes its
// line from the wrong token is caught.
TEST(GlslExpressions, NodesCarryTheLinesOfTheirTokens) {
  // Operators carry their own line: + is 2 and ? is 4. The call takes the line of its name, 7, not
  // of the parenthesis on 8. The index takes the line of its bracket, 11, and the field that of
  // its dot, 14, although x stands on 15.
  EXPECT_EQ(expressionTree("a\n+\nb\n?\nc\n:\nf\n(\nd\n)\n[\n0\n]\n.\nx", true),
            "(select@4 (bin +@2 (name a@1) (name b@3)) (name c@5) (field x@14 (index@11 (call f@7 (name d@9)) (num 0@12))))");
  // A parenthesis node takes the line of the opening bracket.
  EXPECT_EQ(expressionTree("(\na\n)", true), "(paren@1 (name a@2))");
}

TEST(GlslExpressions, FaultsNameTheTokenAndItsLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"a +\n\n", "line 1: the source ends inside an expression"},
      {"a + )", "line 1: unexpected ')'"},
      {"(a\n;", "line 2: expected ')' but found ';'"},
      {"f(a b)", "line 1: expected ',' but found 'b'"},
      {"a.\n1", "line 2: expected a name but found '1'"},
      {"c ? a ; b", "line 1: expected ':' but found ';'"},
      {"a[1", "line 1: expected ']' but found ''"},
      {"float[2] x", "line 1: expected '(' but found 'x'"},
  };
  // glslFault runs the callback and hands back the message of the fault, so the resulting tree is
  // of no interest here.
  for (const Case& c : cases) EXPECT_EQ(glslFault([&] { expressionTree(c.text); }), c.message) << c.text;
}

// Covers both ways a tree can become too deep, by recursion in the parser and by loops that keep
// wrapping the left operand. The last part checks that ordinary nesting still passes.
TEST(GlslExpressions, DeepNestingIsRefusedNotOverflowed) {
  // Each piece re-enters the parser by another route: parentheses, a unary operator, call
  // arguments, an index, the right side of an assignment and the last branch of a select.
  for (const std::string& piece : {std::string("("), std::string("-"), std::string("f("), std::string("a["),
                                   std::string("a = "), std::string("c ? a : ")}) {
    std::string text = "\n";
    for (int i = 0; i < 3000; ++i) text += piece;
    // The brackets are never closed. The depth limit has to strike before the parser reaches the
    // end and could complain about that instead.
    text += "x";
    EXPECT_EQ(glslFault([&] { expressionTree(text); }), "line 2: the text is nested more than 256 levels deep")
        << piece;
  }
  // Long chains that build deep trees without recursing are capped too.
  for (const std::string& link : {std::string(" + x"), std::string(".x"), std::string("[0]"), std::string("++"),
                                  std::string(", x")}) {
    // Each link adds one level on the left of the tree, so 3000 of them would make treeText, which
    // recurses into children, go just as deep.
    std::string text = "x";
    for (int i = 0; i < 3000; ++i) text += link;
    EXPECT_EQ(glslFault([&] { expressionTree(text); }), "line 1: the text is nested more than 256 levels deep")
        << link;
  }
  // Sixty nested parentheses must remain legal. This guards against a limit that counts several
  // levels for each bracket and so refuses reasonable text.
  std::string fine;
  for (int i = 0; i < 60; ++i) fine += "(";
  fine += "x";
  for (int i = 0; i < 60; ++i) fine += ")";
  // "(no error)" is what glslFault returns when nothing was thrown.
  EXPECT_EQ(glslFault([&] { expressionTree(fine); }), "(no error)");
}

// A single statement and a braced list both end up as a list in the body, so the braces leave no
// node there. An else with empty braces is the exception that matters: it holds one empty
// statement, while if (a) {} has no body at all. The words else, case and default are read as
// plain names when they start a statement.
TEST(GlslStatements, ReadTheAcceptedStatements) {
  struct Case {
    const char* text;
    const char* stmts;
  } cases[] = {
      {"for (;;) {}", "[{for@1}]"},
      {"for (int i = 0; i < 4; i++) x += i;",
       "[{for@1 (bin < (name i) (num 4)) init {decl@1 int i[-]=(num 0)} step (post ++ (name i)) [{expr@1 (assign += (name x) (name i))}]}]"},
      {"for (i = 0; ; ) ;", "[{for@1 init {expr@1 (assign = (name i) (num 0))} [{empty@1}]}]"},
      {"if (a) b = 1; else {}", "[{if@1 (name a) [{expr@1 (assign = (name b) (num 1))}] else [{empty@1}]}]"},
      {"if (a) {} else if (b) c; else d;",
       "[{if@1 (name a) else [{if@1 (name b) [{expr@1 (name c)}] else [{expr@1 (name d)}]}]}]"},
      {"if (a) { }", "[{if@1 (name a)}]"},
      {"const highp float a, b[2], c = 1.0;", "[{decl@1 const float a[-]=- b[(num 2)]=- c[-]=(num 1.0)}]"},
      {"mediump vec3 v;", "[{decl@1 vec3 v[-]=-}]"},
      {"return; return\na;", "[{return@1} {return@1 (name a)}]"},
      {"discard; break; continue; ;", "[{discard@1} {break@1} {continue@1} {empty@1}]"},
      {"{ a; { b; } }", "[{block@1 [{expr@1 (name a)} {block@1 [{expr@1 (name b)}]}]}]"},
      {"else;", "[{expr@1 (name else)}]"},
      {"\ncase;\ndefault;", "[{expr@2 (name case)} {expr@3 (name default)}]"},
  };
  for (const Case& c : cases) EXPECT_EQ(statementsOf(c.text), c.stmts) << c.text;
}

TEST(GlslStatements, RefuseWithTheirMessages) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"\nwhile (x) {}", "line 2: 'while' is not understood"},
      {"do {} while (x);", "line 1: 'do' is not understood"},
      {"switch (x) {}", "line 1: 'switch' is not understood"},
      {"struct S { float a; };", "line 1: 'struct' is not understood"},
      {"{ a = 1;\n\n", "line 1: a '{' is never closed"},
      {"{ a = 1;\nb;", "line 2: a '{' is never closed"},
      {"Foo x;", "line 1: expected ';' but found 'x'"},
      {"float[] a;", "line 1: expected '(' but found 'a'"},
      {"vec3[2] v;", "line 1: expected '(' but found 'v'"},
      {"float a[];", "line 1: unexpected ']'"},
      {"if a) b;", "line 1: expected '(' but found 'a'"},
      {"return 1", "line 1: expected ';' but found ''"},
  };
  for (const Case& c : cases) EXPECT_EQ(glslFault([&] { statementsOf(c.text); }), c.message) << c.text;
  // Nested blocks recurse through the statement parser rather than the expression parser, and they
  // have to obey the same limit.
  std::string deep = "\n";
  for (int i = 0; i < 5000; ++i) deep += "{";
  EXPECT_EQ(glslFault([&] { statementsOf(deep); }), "line 2: the text is nested more than 256 levels deep");
  std::string chain = "if (a) b;";
  for (int i = 0; i < 5000; ++i) chain += "\nelse if (a) b;";
  EXPECT_EQ(glslFault([&] { statementsOf(chain); }), "line 255: the text is nested more than 256 levels deep");
}

// Location -1 stands for a declaration without one. Only flat and centroid are shown as
// interpolation, so smooth leaves no trace in the text.
std::string globalText(const GlobalDecl& g) {
  return std::string(globalKindName(g.kind)) + " " + g.typeName + " " + g.name + "[" + treeText(g.arraySize) +
         "]=" + treeText(g.init) + " loc " + std::to_string(g.location) + (g.flat ? " flat" : "") +
         (g.centroid ? " centroid" : "") + " @" + std::to_string(g.line);
}

// Globals are printed before functions whatever their order in the source, so these texts do not
// check how the two are interleaved.
std::string stageText(const std::string& text) {
  const ParsedStage s = parseGlsl(preprocess(text));
  std::string out;
  for (const GlobalDecl& g : s.globals) out += globalText(g) + "; ";
  for (const FuncDecl& f : s.functions) {
    out += f.returnType + " " + f.name + "(";
    // Every parameter ends in a comma, even the last, and the qualifier is printed only when one
    // was kept. That is why const in float x reads as float x.
    for (const Param& p : f.params)
      out += (p.qualifier.empty() ? "" : p.qualifier + " ") + p.typeName + " " + p.name +
             (p.arraySize ? "[" + treeText(p.arraySize) + "]" : "") + ",";
    out += ")@" + std::to_string(f.line) + " " + stmtsText(f.body) + "; ";
  }
  // The depth layout is stored for the whole stage, without its depth_ prefix. The redeclared
  // gl_FragDepth does not appear among the globals.
  if (!s.depthLayout.empty()) out += "depth " + s.depthLayout;
  return out;
}

// One declaration with several names gives one global for each name. Prototypes, precision
// statements and lone semicolons leave nothing behind. The layout list is read loosely: commas may
// be missing or trailing, and of location=3 location=4 the 4 is kept.
TEST(GlslTopLevel, ReadsDeclarationsAndFunctions) {
  struct Case {
    const char* text;
    const char* stage;
  } cases[] = {
      {"layout(location=1) in vec3 aNormal;", "gkIn vec3 aNormal[-]=- loc 1 @1; "},
      {"layout(location = 2) flat in vec4 aP;", "gkIn vec4 aP[-]=- loc 2 flat @1; "},
      {"flat layout(location=2) in vec4 aP;", "gkIn vec4 aP[-]=- loc 2 flat @1; "},
      {"layout(location=3 location=4,) centroid smooth out highp vec2 v;", "gkOut vec2 v[-]=- loc 4 centroid @1; "},
      {"uniform sampler2D uExit0, uExit1, uExit2;",
       "gkUniform sampler2D uExit0[-]=- loc -1 @1; gkUniform sampler2D uExit1[-]=- loc -1 @1; "
       "gkUniform sampler2D uExit2[-]=- loc -1 @1; "},
      {"in out uniform const int N = 4;", "gkConst int N[-]=(num 4) loc -1 @1; "},
      {"float a[3];", "gkVar float a[(num 3)]=- loc -1 @1; "},
      {"layout(depth_greater) out float gl_FragDepth;", "depth greater"},
      {"layout(depth_less) out float gl_FragDepth;", "depth less"},
      {"precision highp float;\n;\nprecision mediump int;", ""},
      {"float f(float x);\nfloat f(const in highp float x, out vec2 y[2], inout int z) { return x; }\nvoid g();",
       "float f(float x,out vec2 y[(num 2)],inout int z,)@2 [{return@2 (name x)}]; "},
      {"void main(void) {}\nvoid h() {}", "void main()@1 []; void h()@2 []; "},
  };
  for (const Case& c : cases) EXPECT_EQ(stageText(c.text), c.stage) << c.text;
}

// Qualifiers are checked against what they are attached to: depth layouts belong to gl_FragDepth
// alone, and functions take neither uniform nor const. Type names are checked here too, so an
// unknown one is reported at the top level and in parameters.
TEST(GlslTopLevel, RefusesWhatIsNotUnderstood) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"\nout float gl_FragDepth;", "line 2: gl_FragDepth is declared again only as layout(depth_..) out float"},
      {"layout(depth_less) in float gl_FragDepth;", "line 1: gl_FragDepth is declared again only as layout(depth_..) out float"},
      {"layout(depth_any)\nout float fragColor;", "line 1: layout(depth_any) is gl_FragDepth's alone"},
      {"uniform vec4 f();", "line 1: a function cannot be 'gkUniform'"},
      {"const int f() {}", "line 1: a function cannot be 'gkConst'"},
      {"struct S { float a; };", "line 1: 'struct' is not a type that is understood"},
      {"vec5 a;", "line 1: 'vec5' is not a type that is understood"},
      {"mat2x3 m;", "line 1: 'mat2x3' is not a type that is understood"},
      {"void f(Foo a) {}", "line 1: 'Foo' is not a type that is understood"},
      {"layout(binding = 0) uniform sampler2D t;", "line 1: layout(binding) is not understood"},
      {"void f() return;", "line 1: expected the body of f"},
      {"float a\nfloat b;", "line 2: expected ',' but found 'float'"},
      {"precision highp float", "line 1: the precision statement is never ended with ';'"},
      {"void main() {\n", "line 1: a '{' is never closed"},
      {"uniform float;", "line 1: expected a name but found ';'"},
      {"\n@", "line 2: expected a name but found '@'"},
  };
  // The callback discards the text, because a row passes only if parsing stops with exactly this
  // message.
  for (const Case& c : cases) EXPECT_EQ(glslFault([&] { stageText(c.text); }), c.message) << c.text;
  // A location that is not a decimal number is no fault of the shader's grammar.
  for (const char* text : {"layout(location = x) in vec2 a;", "layout(location = -1) in vec2 a;",
                           "layout(location = 0x1) in vec2 a;", "layout(location = 99999999999) in vec2 a;",
                           "layout(location ="})
    EXPECT_THROW(
        {
          try {
            // A ValueError must leave this block for the check to pass.
            stageText(text);
          } catch (const GlslError&) {
            // A GlslError is caught and recorded with the text that raised it. The distinction
            // holds even if one error type derives from the other, since a caught GlslError never
            // reaches the outer check.
            ADD_FAILURE() << text;
          }
        },
        ValueError)
        << text;
}

}  // namespace
}  // namespace mirsel
