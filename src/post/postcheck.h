// The post checker and the classes of post text. lintPost builds a post from its text exactly as a
// saved file would be built and lists what is wrong or suspicious; classifyPostLine splits one
// line into classed spans for colouring, and the checker finds unknown tokens with it, so colours
// and warnings agree. Neither keeps state; both accept any text.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "post/postdef.h"

namespace mirsel {

struct LintIssue {
  int32_t line = 0;  // from 1; 0 for the whole post
  std::string message;
  bool isError = false;  // only the error that stopped the post from loading
};

struct LintResult {
  PostDef post;  // null when the text does not load
  std::vector<LintIssue> issues;
};

enum class PostTextClass : uint8_t {
  plain = 0,
  comment = 1,
  keyword = 2,
  blockName = 3,
  name = 4,
  value = 5,
  token = 6,
  unknownToken = 7,
  varSpec = 8,
};

// Byte positions in the line, end exclusive.
struct PostSpan {
  int32_t start = 0;
  int32_t end = 0;
  PostTextClass cls = PostTextClass::plain;
};

// The text tokens the writer fills in, and the post's VAR ids when a post is given.
std::set<std::string> knownTokens(const PostDef& post);
std::vector<PostSpan> classifyPostLine(std::string_view line, const std::set<std::string>& known);
LintResult lintPost(std::string_view text, const std::string& path, const std::vector<std::string>& searchFolders);
// The integer right after the first "line " in the message; 0 when there is none or it does not fit.
int32_t lineNumberOf(std::string_view message);

}  // namespace mirsel
