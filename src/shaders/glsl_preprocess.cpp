// The shader preprocessor: object-like macros, conditional sections, and the directives a GL
// driver would act on (#version, #extension, #pragma) passed over.
#include <string>
#include <string_view>
#include <vector>

#include "shaders/glsl_internal.h"

namespace mirsel {

namespace {

// Runs the directives of a shader text and returns the tokens of the kept lines with their macros
// expanded. preprocess strips comments, walks the lines and sends those that start with '#' to
// runDirective, the others through tokenizeLine and expandMacros. One PreprocessorState carries
// the macro table, the stack of open conditional groups and the expansion count through the whole
// text. Directives therefore act in text order: a macro affects only the lines after its
// definition.
bool isTrimmedSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isTrimmedSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isTrimmedSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Keeps the tokens after the name unexpanded; they are expanded at each use, so a body may name
// macros defined later. "#define X" stores an empty body: X then counts as defined and vanishes
// from the text. A second definition replaces the first.
void defineMacro(std::string_view argument, int32_t line, PreprocessorState& state) {
  std::vector<Token> tokens;
  tokenizeLine(argument, line, tokens);
  if (tokens.empty() || tokens[0].kind != tokName) fail(line, "#define without a name");
  const std::string& name = tokens[0].text;
  // The argument is trimmed, so the name stands at its start.
  if (argument.size() > name.size() && argument[name.size()] == '(')
    fail(line, "#define with arguments is not understood");
  state.macros[name] = std::vector<Token>(tokens.begin() + 1, tokens.end());
}

// The two stacks grow and shrink together. active tells whether the current branch is kept, taken
// whether some branch of the group has been kept already.
void pushGroup(PreprocessorState& state, bool kept) {
  state.active.push_back(kept);
  state.taken.push_back(kept);
}

// Whether every level enclosing the innermost group is kept.
bool enclosingActive(const PreprocessorState& state) {
  for (size_t i = 0; i + 1 < state.active.size(); ++i)
    if (!state.active[i]) return false;
  return true;
}

void runDirective(std::string_view name, std::string_view argument, int32_t line, PreprocessorState& state) {
  if (name.empty() || name == "version" || name == "extension" || name == "pragma") return;
  if (name == "define") {
    if (allActive(state)) defineMacro(argument, line, state);
  } else if (name == "undef") {
    if (allActive(state)) {
      const auto it = state.macros.find(argument);
      if (it != state.macros.end()) state.macros.erase(it);
    }
  } else if (name == "if") {
    // The group is pushed even inside a dropped section, so that its #endif has something to pop.
    // The condition is not evaluated there, because allActive is tested first.
    pushGroup(state, allActive(state) && evalIfCondition(argument, line, state));
  } else if (name == "ifdef" || name == "ifndef") {
    const bool defined = state.macros.find(argument) != state.macros.end();
    pushGroup(state, allActive(state) && (name == "ifdef" ? defined : !defined));
  } else if (name == "elif") {
    if (state.active.empty()) fail(line, "#elif without #if");
    // The branch before this one ends here whatever the condition gives. After "#if 0", "#elif 1"
    // sets active and taken to true, and a later #elif or #else of that group is dropped.
    state.active.back() = false;
    if (!state.taken.back() && enclosingActive(state) && evalIfCondition(argument, line, state)) {
      state.active.back() = true;
      state.taken.back() = true;
    }
  } else if (name == "else") {
    if (state.active.empty()) fail(line, "#else without #if");
    // This may turn true within a dropped outer group; the lines stay dropped because allActive
    // looks at each level, not just the innermost.
    state.active.back() = !state.taken.back();
    state.taken.back() = true;
  } else if (name == "endif") {
    if (state.active.empty()) fail(line, "#endif without #if");
    state.active.pop_back();
    state.taken.pop_back();
  } else {
    fail(line, "#" + std::string(name) + " is not understood");
  }
}

}  // namespace

bool allActive(const PreprocessorState& state) {
  for (bool level : state.active)
    if (!level) return false;
  return true;
}

// Expands recursively: the body of each macro is expanded one level deeper before it is added to
// the output. The count in state is not reset between lines or conditions, so the cap holds for
// the whole text.
std::vector<Token> expandMacros(const std::vector<Token>& tokens, int32_t depth, PreprocessorState& state) {
  // Every token a use makes costs one step at each level it passes on its way out, and nested
  // definitions multiply them: the steps are counted and capped.
  const auto step = [&state] {
    if (++state.expansionWork > kMaxExpansionTokens)
      fail(state.useLine, "the macros expand to more than " + std::to_string(kMaxExpansionTokens) + " tokens");
  };
  std::vector<Token> out;
  out.reserve(tokens.size());
  for (const Token& t : tokens) {
    // The depth limit ends recursion: with "#define A A" the name is replaced at depths 0 to 15
    // and then stays as a plain token.
    const auto it = t.kind == tokName && depth <= 15 ? state.macros.find(t.text) : state.macros.end();
    if (it == state.macros.end()) {
      out.push_back(t);
      if (depth > 0) step();
      continue;
    }
    // Only the outermost use sets the line, so the cap's message points into the text and not at a
    // #define.
    if (depth == 0) state.useLine = t.line;
    step();
    for (Token& r : expandMacros(it->second, depth + 1, state)) {
      // Tokens from a body carry the line of their #define; faults should name the line of the
      // use. A macro with a one-token plain body costs three steps: the use, the inner copy and
      // this one.
      r.line = t.line;
      out.push_back(std::move(r));
      step();
    }
  }
  return out;
}

bool evalIfCondition(std::string_view argument, int32_t line, PreprocessorState& state) {
  std::vector<Token> tokens;
  tokenizeLine(argument, line, tokens);
  ShaderParser p;
  p.tokens = expandMacros(tokens, 0, state);
  const ExprRef e = parseExpression(p);
  // Tokens left after a full expression are a fault: "#if 1 2" stops at '2'.
  if (p.pos < p.tokens.size()) fail(line, "#if: unexpected '" + p.tokens[p.pos].text + "'");
  return evalConstInt(*e, ConstTable{}) != 0;
}

std::vector<Token> preprocess(std::string_view text) {
  const std::string source = stripShaderComments(text);
  PreprocessorState state;
  std::vector<Token> out;
  int32_t line = 0;
  size_t start = 0;
  while (true) {
    ++line;
    const size_t newline = source.find('\n', start);
    const size_t end = newline == std::string::npos ? source.size() : newline;
    const std::string_view lineText = trimmed(std::string_view(source).substr(start, end - start));
    if (!lineText.empty() && lineText[0] == '#') {
      const std::string_view rest = trimmed(lineText.substr(1));
      const size_t nameEnd = rest.find_first_of(" \t");
      const std::string_view name = rest.substr(0, nameEnd);
      // The views point into source, which lives until preprocess returns.
      const std::string_view argument = nameEnd == std::string_view::npos ? std::string_view() : trimmed(rest.substr(nameEnd));
      runDirective(name, argument, line, state);
    } else if (allActive(state)) {
      std::vector<Token> tokens;
      tokenizeLine(lineText, line, tokens);
      for (Token& t : expandMacros(tokens, 0, state)) out.push_back(std::move(t));
    }
    if (newline == std::string::npos) break;
    start = newline + 1;
  }
  if (!state.active.empty()) fail(line, "an #if is never closed");
  return out;
}

}  // namespace mirsel
