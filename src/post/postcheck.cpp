// The post checker and the line classifier behind the post editor's colours.
#include "post/postcheck.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/text.h"
#include "post/gcodewriter_internal.h"

namespace mirsel {

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool isWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A name that looks like a token: word characters only, and not digits only.
bool looksLikeToken(std::string_view name) {
  // Digits alone, as in [12], and names with other characters, as in [A-B], stay ordinary text.
  if (name.empty() || !std::all_of(name.begin(), name.end(), isWordChar)) return false;
  return !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty ranges are dropped here, so callers may pass start equal to end without testing for it.
void addSpan(std::vector<PostSpan>& out, size_t start, size_t end, PostTextClass cls) {
  if (end > start) out.push_back({int32_t(start), int32_t(end), cls});
}

void classifyBlockLine(std::string_view line, size_t i, const std::set<std::string>& known, std::vector<PostSpan>& out) {
  const size_t lastQuote = line.rfind('"');
  // The content runs to the last quote, so quotes inside it belong to it; without a second quote
  // it runs to the end of the line. For "G0[X] Y" with X known, the spans are 0-3 value, 3-6 token
  // and 6-9 value, with end positions exclusive.
  const size_t contentEnd = lastQuote != std::string_view::npos && lastQuote > i ? lastQuote + 1 : line.size();
  size_t from = i;
  for (size_t k = i; k < contentEnd; ++k) {
    if (line[k] != '[') continue;
    const size_t close = line.find(']', k + 1);
    if (close == std::string_view::npos || close >= contentEnd) continue;
    const std::string_view name = line.substr(k + 1, close - k - 1);
    PostTextClass cls = PostTextClass::value;
    // With an empty set there is nothing to check names against, so each closed bracket pair
    // counts as a token.
    if (known.empty() || known.count(std::string(name)))
      cls = PostTextClass::token;
    else if (looksLikeToken(name))
      cls = PostTextClass::unknownToken;
    addSpan(out, from, k, PostTextClass::value);
    addSpan(out, k, close + 1, cls);
    from = close + 1;
    k = close;
  }
  addSpan(out, from, contentEnd, PostTextClass::value);
  addSpan(out, contentEnd, line.size(), PostTextClass::plain);
}

// Every line of the text with its number, split at LF, CR or CR LF.
template <class Fn>
void forEachLine(std::string_view text, Fn fn) {
  size_t pos = 0;
  int32_t lineNo = 0;
  while (pos <= text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    fn(++lineNo, text.substr(pos, end - pos));
    if (end >= text.size()) break;
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

// A block that is present but has no lines counts as missing.
bool hasLines(const PostDefData& post, std::string_view block) {
  const std::vector<std::string>* lines = post.blocks.find(block);
  return lines && !lines->empty();
}

}  // namespace

std::set<std::string> knownTokens(const PostDef& post) {
  std::set<std::string> known(knownTextTokens().begin(), knownTextTokens().end());
  if (post) {
    for (const VarSpec& v : post->vars) known.insert(v.id);
  }
  return known;
}

// Each line is judged by itself, without knowing whether it lies inside a block; lintPost keeps
// track of that. The spans come out in order and leave no gaps from the first non-blank character
// to the end.
std::vector<PostSpan> classifyPostLine(std::string_view line, const std::set<std::string>& known) {
  std::vector<PostSpan> out;
  size_t i = 0;
  while (i < line.size() && isAsciiSpace(line[i])) ++i;
  if (i == line.size()) return out;
  const size_t n = line.size();
  if (line[i] == '"') {
    classifyBlockLine(line, i, known, out);
    return out;
  }
  if (line[i] == '+') {
    addSpan(out, i, n, PostTextClass::comment);
    return out;
  }
  // The index i was found in line but is applied to this copy, so lowerText must keep every
  // character at its position.
  const std::string low = lowerText(line);
  const std::string_view rest = std::string_view(low).substr(i);
  // The keyword needs a blank or the end of the line after it, so a line such as "beginner = 1"
  // falls through to the assignment case below.
  if (startsWith(rest, "begin") && (i + 5 == n || isAsciiSpace(line[i + 5]))) {
    addSpan(out, i, i + 5, PostTextClass::keyword);
    addSpan(out, i + 5, n, PostTextClass::blockName);
    return out;
  }
  if (startsWith(rest, "end") && trimSpace(line.substr(i)).size() == 3) {
    addSpan(out, i, n, PostTextClass::keyword);
    return out;
  }
  if (startsWith(rest, "var") && i + 3 < n && isAsciiSpace(line[i + 3])) {
    addSpan(out, i, i + 3, PostTextClass::keyword);
    const size_t eq = line.find('=', i);
    if (eq == std::string_view::npos) {
      addSpan(out, i + 3, n, PostTextClass::name);
    } else {
      addSpan(out, i + 3, eq, PostTextClass::name);
      addSpan(out, eq, eq + 1, PostTextClass::plain);
      addSpan(out, eq + 1, n, PostTextClass::varSpec);
    }
    return out;
  }
  const size_t eq = line.find('=', i);
  if (eq == std::string_view::npos || eq == i) {
    addSpan(out, i, n, PostTextClass::plain);
    return out;
  }
  addSpan(out, i, eq, PostTextClass::name);
  addSpan(out, eq, eq + 1, PostTextClass::plain);
  size_t v = eq + 1;
  while (v < n && isAsciiSpace(line[v])) ++v;
  addSpan(out, eq + 1, v, PostTextClass::plain);
  // Searching from the right keeps inner quotes within the value. In A = "x" y the value is 4-7,
  // and the text after the closing quote is plain.
  const size_t lastQuote = line.rfind('"');
  if (v < n && line[v] == '"' && lastQuote != std::string_view::npos && lastQuote > v) {
    addSpan(out, v, lastQuote + 1, PostTextClass::value);
    addSpan(out, lastQuote + 1, n, PostTextClass::plain);
  } else {
    addSpan(out, v, n, PostTextClass::value);
  }
  return out;
}

int32_t lineNumberOf(std::string_view message) {
  const size_t at = message.find("line ");
  if (at == std::string_view::npos) return 0;
  const char* first = message.data() + at + 5;
  const char* last = message.data() + message.size();
  if (first == last || *first < '0' || *first > '9') return 0;
  int32_t value = 0;
  const auto res = std::from_chars(first, last, value);
  if (res.ec != std::errc()) return 0;
  return value;
}

LintResult lintPost(std::string_view text, const std::string& path, const std::vector<std::string>& searchFolders) {
  LintResult result;
  // Phase 1: build the post as loading a saved file would; any failure is the one error.
  std::string failure;
  // A separate flag is needed because an exception's text may be empty, so an empty failure string
  // would not prove success.
  bool failed = false;
  try {
    result.post = buildPost(text, path, 0, searchFolders);
  } catch (const std::exception& e) {
    failed = true;
    failure = e.what();
  } catch (...) {
    failed = true;
    failure = "the post could not be loaded";
  }
  if (failed) {
    std::string_view rest = failure;
    const std::string own = path + ": ";
    if (startsWith(rest, own)) rest.remove_prefix(own.size());
    LintIssue issue;
    issue.isError = true;
    issue.line = std::max(lineNumberOf(rest), 0);
    if (startsWith(rest, "line ")) {
      size_t k = 5;
      while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') ++k;
      if (startsWith(rest.substr(k), ": ")) rest.remove_prefix(k + 2);
    }
    issue.message = std::string(rest);
    result.post = nullptr;
    result.issues.push_back(std::move(issue));
    return result;
  }

  // Phase 2: the text line by line.
  const std::set<std::string> known = knownTokens(result.post);
  const std::vector<std::string>& blockNames = knownBlockNames();
  const std::vector<std::string>& varNames = knownVarNames();
  auto warn = [&](int32_t line, std::string message) { result.issues.push_back({line, std::move(message), false}); };
  bool insideBlock = false, namesPost = false;
  forEachLine(text, [&](int32_t lineNo, std::string_view raw) {
    const std::string_view line = trimSpace(raw);
    if (line.empty() || line[0] == '+') return;
    if (line[0] == '"') {
      if (!insideBlock) return;
      // The untrimmed line is classified because the spans index into raw below. The known names
      // come from the finished post, so a VAR defined further down is already recognised here.
      for (const PostSpan& s : classifyPostLine(raw, known)) {
        if (s.cls != PostTextClass::unknownToken) continue;
        const std::string_view name = raw.substr(size_t(s.start) + 1, size_t(s.end - s.start) - 2);
        std::string message(1, '[');
        message += name;
        message += "] is not a VAR id or a token Mirsel fills in: it is written out as it is";
        warn(lineNo, message);
      }
      return;
    }
    const std::string low = lowerText(line);
    if (low == "begin" || (startsWith(low, "begin") && isAsciiSpace(low[5]))) {
      insideBlock = true;
      const std::string name = upperText(trimSpace(line.substr(5)));
      if (std::find(blockNames.begin(), blockNames.end(), name) == blockNames.end())
        warn(lineNo, "Mirsel never writes a block named " + name);
      return;
    }
    if (low == "end") {
      insideBlock = false;
      return;
    }
    // Any other line closes the block, even without an "end", so quoted lines after it are not
    // checked until the next "begin".
    insideBlock = false;
    if (startsWith(low, "var") && low.size() > 3 && isAsciiSpace(low[3])) {
      const std::string_view after = line.substr(std::min<size_t>(4, line.size()));
      // Without "=" find returns npos and the whole rest is the name. "var feed = x" gives "FEED",
      // so the lookup ignores case.
      const std::string name = upperText(trimSpace(after.substr(0, after.find('='))));
      if (std::find(varNames.begin(), varNames.end(), name) == varNames.end())
        warn(lineNo, "Mirsel has no value named " + name + ": its token writes nothing");
      return;
    }
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos && eq > 0 && upperText(trimSpace(line.substr(0, eq))) == "POST_NAME") namesPost = true;
  });

  // Phase 3: what the built post lacks, inherited blocks included.
  const PostDefData& post = *result.post;
  if (!hasLines(post, "RAPID_MOVE")) warn(0, "There is no RAPID_MOVE block: writing G-code with this post fails");
  if (!hasLines(post, "FEED_MOVE") && !hasLines(post, "FIRST_FEED_MOVE"))
    warn(0, "There is no FEED_MOVE block: cutting moves are written as nothing");
  // namesPost reflects only this text's own lines, so a post built on a base gets no warning.
  if (!namesPost && post.postBase.empty()) warn(0, "There is no POST_NAME: the list shows the file's name");
  return result;
}

}  // namespace mirsel
