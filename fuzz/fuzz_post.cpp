// Parses the bytes as a post-processor file, checks them as the post editor does (lintPost, and
// classifyPostLine on every line, with and without the post's own tokens) and reads them as a
// G-code program: a user's post text is outside input.
//
// Build and run with
//   bash fuzz/build.sh && build/fuzz/fuzz_post -max_total_time=300 -max_len=4096
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "post/gcodereader.h"
#include "post/postcheck.h"
#include "post/postdef.h"

namespace {

// Every span lies inside its line: the editor colours the bytes they name.
void checkSpans(std::string_view line, const std::set<std::string>& known) {
  for (const mirsel::PostSpan& s : mirsel::classifyPostLine(line, known))
    if (s.start < 0 || s.end < s.start || size_t(s.end) > line.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    mirsel::PostDefData post = mirsel::newPostDef();
    mirsel::parseInto(post, text);
  } catch (const mirsel::ValueError&) {
  }
  // No search folders and a folder that does not exist: a POST_BASE line finds no file to read.
  const mirsel::LintResult lint = mirsel::lintPost(text, "/nonexistent-fuzz-folder/fuzz.pp", {});
  for (const mirsel::LintIssue& issue : lint.issues)
    if (issue.line < 0) __builtin_trap();
  const std::set<std::string> plain = mirsel::knownTokens(nullptr);
  const std::set<std::string> own = lint.post ? mirsel::knownTokens(lint.post) : plain;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    checkSpans(text.substr(start, end - start), plain);
    if (lint.post) checkSpans(text.substr(start, end - start), own);
    start = end + 1;
  }
  mirsel::parseGcodeProgram(text, {0, 0, 0});
  return 0;
}
