// The front end of the shader compiler: tokens, the syntax tree, the lexer, the preprocessor, the
// parsers and the integer constants. The code generator reads the tree; nothing outside this module
// sees it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

enum TokenKind : uint8_t { tokName = 0, tokNumber = 1, tokPunct = 2, tokEnd = 3 };

struct Token {
  TokenKind kind = tokEnd;
  std::string text;
  int32_t line = 0;
};

enum ExprKind : uint8_t {
  ekName = 0,
  ekNumber = 1,
  ekUnary = 2,
  ekPostfix = 3,
  ekBinary = 4,
  ekAssign = 5,
  ekSelect = 6,
  ekCall = 7,
  ekArrayCtor = 8,
  ekIndex = 9,
  ekField = 10,
  ekParen = 11,
  ekComma = 12,
};

struct Expr;
using ExprRef = std::shared_ptr<Expr>;

struct Expr {
  ExprKind kind = ekName;
  std::string text;
  std::vector<ExprRef> children;
  int32_t line = 0;
};

enum StmtKind : uint8_t {
  stDecl = 0,
  stExpr = 1,
  stIf = 2,
  stFor = 3,
  stReturn = 4,
  stBreak = 5,
  stContinue = 6,
  stDiscard = 7,
  stBlock = 8,
  stEmpty = 9,
};

struct Declarator {
  std::string name;
  ExprRef arraySize;  // none when not an array
  ExprRef init;       // none without an initialiser
};

struct Stmt;
using StmtRef = std::shared_ptr<Stmt>;

struct Stmt {
  StmtKind kind = stEmpty;
  int32_t line = 0;
  std::string typeName;  // stDecl
  bool isConst = false;  // stDecl
  std::vector<Declarator> decls;
  ExprRef expr;  // stExpr; the condition of stIf and stFor; the value of stReturn
  StmtRef init;  // stFor
  ExprRef step;  // stFor
  std::vector<StmtRef> body;
  // Empty only when no "else" was written: an empty else branch holds one stEmpty.
  std::vector<StmtRef> elseBody;
};

enum GlobalKind : uint8_t { gkUniform = 0, gkIn = 1, gkOut = 2, gkConst = 3, gkVar = 4 };

// The enumerator's own name, which messages print.
const char* globalKindName(GlobalKind kind);

struct GlobalDecl {
  GlobalKind kind = gkVar;
  std::string typeName;
  std::string name;
  ExprRef arraySize;
  ExprRef init;
  int32_t location = -1;
  bool flat = false;
  bool centroid = false;
  int32_t line = 0;  // of the declaration's first token, shared by all names declared together
};

struct Param {
  std::string qualifier;  // empty, "out" or "inout"
  std::string typeName;
  std::string name;
  ExprRef arraySize;
};

struct FuncDecl {
  std::string returnType;
  std::string name;
  std::vector<Param> params;
  std::vector<StmtRef> body;
  int32_t line = 0;
};

struct ParsedStage {
  std::vector<GlobalDecl> globals;
  std::vector<FuncDecl> functions;  // definitions only
  std::string depthLayout;          // empty, "any", "less" or "greater"
};

// Raises GlslError "line N: message".
[[noreturn]] void fail(int32_t line, const std::string& message);
ExprRef newExpr(ExprKind kind, std::string_view text, int32_t line, std::vector<ExprRef> children = {});

bool isTypeName(std::string_view s);
bool isSamplerType(std::string_view s);
bool isScalarTypeName(std::string_view s);

// ---- Lexer

// The text without comments; every newline stays, so lines keep their numbers.
std::string stripShaderComments(std::string_view text);
void tokenizeLine(std::string_view lineText, int32_t line, std::vector<Token>& tokens);

// ---- Integer constants

using ConstTable = std::map<std::string, int32_t, std::less<>>;

// Folds the tree to one signed 32-bit value. Faults of the text are GlslError; overflow and
// division by zero are OverflowError.
int32_t evalConstInt(const Expr& expr, const ConstTable& names);
int32_t roundUp(int32_t a, int32_t b);

// ---- Preprocessor

struct PreprocessorState {
  std::vector<bool> active;
  std::vector<bool> taken;
  std::map<std::string, std::vector<Token>, std::less<>> macros;
  // Steps of macro expansion so far in this stage (see expandMacros), and the line of the use
  // being expanded, where a runaway expansion is reported.
  int64_t expansionWork = 0;
  int32_t useLine = 0;
};

// Expansion is refused past this many steps (tokens made, at every level) a stage: a few nested
// definitions would otherwise expand to billions of tokens.
inline constexpr int64_t kMaxExpansionTokens = 1000000;

std::vector<Token> preprocess(std::string_view text);
std::vector<Token> expandMacros(const std::vector<Token>& tokens, int32_t depth, PreprocessorState& state);
bool evalIfCondition(std::string_view argument, int32_t line, PreprocessorState& state);
bool allActive(const PreprocessorState& state);

// ---- Parsers

// Deeper nesting of expressions and statements than this is refused: the parser recurses, and a
// pasted text must not run it out of stack.
inline constexpr int32_t kMaxNesting = 256;

struct ShaderParser {
  std::vector<Token> tokens;
  size_t pos = 0;
  int32_t nesting = 0;  // the current depth of the recursion and of the tree being built
};

Token peekToken(const ShaderParser& p, size_t offset = 0);
bool isToken(const ShaderParser& p, size_t offset, std::string_view text);
bool accept(ShaderParser& p, std::string_view text);
Token nextToken(ShaderParser& p);
void expect(ShaderParser& p, std::string_view text);
std::string expectName(ShaderParser& p);

ExprRef parseExpression(ShaderParser& p);
ExprRef parseAssignment(ShaderParser& p);
ExprRef parseConditional(ShaderParser& p);
ExprRef parseBinary(ShaderParser& p, int level);
ExprRef parseUnary(ShaderParser& p);
ExprRef parsePostfix(ShaderParser& p);
ExprRef parsePrimary(ShaderParser& p);
std::vector<ExprRef> parseArgs(ShaderParser& p);

StmtRef parseStatement(ShaderParser& p);
std::vector<StmtRef> parseBlock(ShaderParser& p);
bool isDeclarationStart(const ShaderParser& p);
StmtRef parseLocalDeclaration(ShaderParser& p);
std::vector<Declarator> parseDeclarators(ShaderParser& p, const std::string& firstName);
void skipPrecision(ShaderParser& p);

ParsedStage parseGlsl(std::vector<Token> tokens);

// ---- Between the stages (the entry of shaders.h)

// Adds one stage's uniform declarations to the merged lists: samplers to the one, the rest to the
// other; a name both stages declare is kept once, where it came first.
void mergeUniforms(std::vector<GlobalDecl>& uniformGlobals, std::vector<GlobalDecl>& samplerGlobals,
                   const std::vector<GlobalDecl>& stageGlobals);
// The stage's "const int" and "const uint" globals whose value is known from the text.
ConstTable constantTable(const std::vector<GlobalDecl>& stageGlobals);

// Levels of nesting taken by one parsing routine, given back when it returns; refused past
// kMaxNesting at the line where the next level began.
struct NestingLevel {
  ShaderParser& parser;
  int32_t levels = 0;
  explicit NestingLevel(ShaderParser& p) : parser(p) {}
  NestingLevel(ShaderParser& p, int32_t line) : parser(p) { deeper(line); }
  ~NestingLevel() { parser.nesting -= levels; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;
  void deeper(int32_t line);
};

}  // namespace mirsel
