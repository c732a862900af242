/*
 * Checks the linter for post-processor files and the classifier that splits one line of such a
 * file into coloured spans. Lint cases feed text to lintPost and compare its issues: a text that
 * cannot load gives a single error and no post, while one that loads may carry warnings. Base
 * posts are written to scratch folders first, because they are looked up on disk. Classifier cases
 * compare exact character ranges and depend on the set of known tokens, which can come from a
 * loaded post. Messages are compared word for word, so a change of wording in the linter must be
 * made here too.
 */
#include "post/postcheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"

namespace mirsel {
namespace {

using Spans = std::vector<std::tuple<int32_t, int32_t, PostTextClass>>;

// Turns the spans into tuples, which compare directly. Ranges are half open, and without a second
// argument only the built-in tokens are known.
Spans spans(std::string_view line, const std::set<std::string>& known = knownTokens(nullptr)) {
  Spans out;
  for (const PostSpan& s : classifyPostLine(line, known)) out.emplace_back(s.start, s.end, s.cls);
  return out;
}

// A small post that loads, with the pieces each case changes.
std::string post(const std::string& extra = "", bool named = true, const std::string& moves = "") {
  std::string t;
  if (named) t += "POST_NAME = \"Test\"\n";
  t += "VAR X_POSITION = [X|C|X|1.4]\n";
  t += "VAR FEED_RATE = [F|A|F|1.1]\n";
  t += extra;
  // A non-empty moves text replaces both default blocks and their closing end, so a case can leave
  // out or empty either one.
  t += moves.empty() ? "begin RAPID_MOVE\n\"G0[X]\"\nbegin FEED_MOVE\n\"G1[X][F]\"\nend\n" : moves;
  return t;
}

TEST(PostCheck, BuiltInPostsHaveNoIssues) {
  const std::string folder = MIRSEL_SOURCE_DIR "/assets/posts";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".pp") continue;
    const std::string path = entry.path().string();
    // The folder itself is searched for bases, so that built-in posts can derive from one another.
    const LintResult r = lintPost(testutil::readFile(path), path, {folder});
    ASSERT_TRUE(r.post) << path;
    for (const LintIssue& i : r.issues) ADD_FAILURE() << path << " line " << i.line << ": " << i.message;
    ++count;
  }
  // Without this count, an empty or wrong folder would pass unnoticed. It has to change whenever a
  // built-in post is added or removed.
  EXPECT_EQ(count, 12);
}

TEST(PostCheck, LoadingErrors) {
  const std::string dir = testutil::scratchDir("lint");
  const std::string path = dir + "/Mine.pp";
  // A bad line 7: one error, without the path and without "line 7: ".
  std::string text = post();
  text.insert(text.find("begin"), "+ a\n+ b\n+ c\n(bad)\n");
  LintResult r = lintPost(text, path, {});
  EXPECT_FALSE(r.post);
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_TRUE(r.issues[0].isError);
  EXPECT_EQ(r.issues[0].line, 7);
  EXPECT_EQ(r.issues[0].message,
            "cannot parse '(bad)' (expected a + comment, KEY = VALUE, VAR NAME = [..], begin BLOCK or a \"quoted\" "
            "block line)");
  // A base that fails to parse: its path and its own line number stay.
  testutil::writeFile(dir + "/Base.pp", "POST_NAME = \"B\"\n\n(broken)\n");
  r = lintPost("POST_BASE = Base\n", path, {});
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_TRUE(r.issues[0].isError);
  // The line number is the base's own, with its empty second line counted; the path left in the
  // message tells which file it refers to.
  EXPECT_EQ(r.issues[0].line, 3);
  EXPECT_EQ(r.issues[0].message.rfind(dir + "/Base.pp: line 3: cannot parse '(broken)'", 0), 0u) << r.issues[0].message;
  // Other failures: a missing base, a refused base name, no blocks.
  for (const std::string& bad : {std::string("POST_BASE = Nowhere\n"), std::string("POST_BASE = ../etc/x\n"),
                                 std::string("POST_NAME = \"x\"\n")}) {
    r = lintPost(bad, path, {});
    ASSERT_EQ(r.issues.size(), 1u) << bad;
    EXPECT_TRUE(r.issues[0].isError);
    EXPECT_EQ(r.issues[0].line, 0);
    // rfind with position 0 looks only at the start of the message, so this requires that the
    // post's own path has been cut off.
    EXPECT_NE(r.issues[0].message.rfind(path, 0), 0u) << r.issues[0].message;
  }
  // A base chain that loops.
  testutil::writeFile(dir + "/A.pp", "POST_BASE = B\nbegin HEADER\n\"%\"\n");
  testutil::writeFile(dir + "/B.pp", "POST_BASE = A\nbegin HEADER\n\"%\"\n");
  // The loop runs through A and B, not through the linted text, and must end in an error instead
  // of endless loading.
  r = lintPost("POST_BASE = A\n", path, {});
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_TRUE(r.issues[0].isError);
}

TEST(PostCheck, Warnings) {
  struct Case {
    std::string text;
    // Expected line and message of each warning, in the order reported; 0 stands for the whole
    // post.
    std::vector<std::pair<int32_t, std::string>> want;
  };
  // Starts with the closing bracket so that each case only puts "[" and the token's name in front.
  const std::string unknown = "] is not a VAR id or a token Mirsel fills in: it is written out as it is";
  // [13] and [my token] raise no warning because a number or a name with a space is plain text.
  // Block names match in any case, so "header" passes. A block without lines counts as absent, and
  // FIRST_FEED_MOVE alone is enough for cutting moves.
  const std::vector<Case> cases = {
      {post(), {}},
      {post("", true, "begin RAPID_MOVE\n\"G0[X]\"\nbegin FEED_MOVE\n\"G1[X][Y][FEED]\"\n"), {{7, "[Y" + unknown}, {7, "[FEED" + unknown}}},
      {post("begin HEADER\n\"G4 P[13]\"\n\"([my token])\"\n\"([TOOL_NAME])\"\n"), {}},
      {post("begin HEADERS\n\"%\"\nbegin header\n\"%\"\n"), {{4, "Mirsel never writes a block named HEADERS"}}},
      {post("VAR FEEDRATE = [FR|A|F|1.1]\n"), {{4, "Mirsel has no value named FEEDRATE: its token writes nothing"}}},
      // A quoted line after a setting is outside any block as far as the checker goes.
      {post("begin HEADER\n\"%\"\nUNITS = \"MM\"\n", true, "begin RAPID_MOVE\n\"G0[X]\"\nbegin FEED_MOVE\n\"G1[X]\"\n"), {}},
      {post("", true, "begin RAPID_MOVE\nbegin FEED_MOVE\n\"G1[X]\"\n"),
       {{0, "There is no RAPID_MOVE block: writing G-code with this post fails"}}},
      {post("", true, "begin RAPID_MOVE\n\"G0[X]\"\nbegin FIRST_FEED_MOVE\n\"G1[X]\"\n"), {}},
      {post("", true, "begin RAPID_MOVE\n\"G0[X]\"\nbegin FEED_MOVE\n"),
       {{0, "There is no FEED_MOVE block: cutting moves are written as nothing"}}},
      {post("", false), {{0, "There is no POST_NAME: the list shows the file's name"}}},
  };
  for (const Case& c : cases) {
    const LintResult r = lintPost(c.text, "/nowhere/Mine.pp", {});
    // Warnings alone do not keep a post from loading.
    ASSERT_TRUE(r.post) << c.text;
    std::vector<std::pair<int32_t, std::string>> got;
    for (const LintIssue& i : r.issues) {
      EXPECT_FALSE(i.isError);
      got.emplace_back(i.line, i.message);
    }
    EXPECT_EQ(got, c.want) << c.text;
  }
  // A derived post without POST_NAME but with POST_BASE: no POST_NAME warning, and the base's
  // blocks satisfy the closing checks.
  const std::string dir = testutil::scratchDir("lintbase");
  testutil::writeFile(dir + "/Base.pp", post());
  // [X] is declared only in the base, so this also shows that inherited VAR ids count as known
  // tokens.
  const LintResult derived = lintPost("POST_BASE = Base\nbegin HEADER\n\"([X])\"\n", dir + "/Derived.pp", {});
  ASSERT_TRUE(derived.post);
  EXPECT_TRUE(derived.issues.empty()) << derived.issues[0].message;
}

TEST(PostCheck, LineNumbers) {
  EXPECT_EQ(lineNumberOf("x: line 12: bad"), 12);
  EXPECT_EQ(lineNumberOf("no number here"), 0);
  EXPECT_EQ(lineNumberOf("line x"), 0);
  // A number too large for 32 bits gives 0, the same as no number at all.
  EXPECT_EQ(lineNumberOf("line 99999999999: too big"), 0);
  EXPECT_EQ(lineNumberOf("a line 3 and line 4"), 3);
  EXPECT_EQ(lineNumberOf("line -3"), 0);
}

TEST(PostCheck, ClassifierSpans) {
  // The indent belongs to no span, while the name's span takes in the blanks around it: "
  // X_POSITION " is 12 characters, 5 to 17. The definition likewise starts at the blank after the
  // equals sign.
  EXPECT_EQ(spans("  VAR X_POSITION = [X|C|X|1.4]"),
            (Spans{{2, 5, PostTextClass::keyword}, {5, 17, PostTextClass::name}, {17, 18, PostTextClass::plain}, {18, 30, PostTextClass::varSpec}}));
  EXPECT_EQ(spans("UNITS = \"MM\" + x"),
            (Spans{{0, 6, PostTextClass::name}, {6, 7, PostTextClass::plain}, {7, 8, PostTextClass::plain}, {8, 12, PostTextClass::value}, {12, 16, PostTextClass::plain}}));
  EXPECT_EQ(spans("end "), (Spans{{0, 4, PostTextClass::keyword}}));
  // A keyword must be a whole word, so "ending" and "beginning" are setting names. VAR directly
  // followed by an equals sign is a setting name as well.
  EXPECT_EQ(spans("ending = 3"), (Spans{{0, 7, PostTextClass::name}, {7, 8, PostTextClass::plain}, {8, 9, PostTextClass::plain}, {9, 10, PostTextClass::value}}));
  EXPECT_EQ(spans(" \t\r\v\f"), Spans{});
  EXPECT_EQ(spans(""), Spans{});
  EXPECT_EQ(spans("  + note"), (Spans{{2, 8, PostTextClass::comment}}));
  EXPECT_EQ(spans("begin HEADER"), (Spans{{0, 5, PostTextClass::keyword}, {5, 12, PostTextClass::blockName}}));
  EXPECT_EQ(spans("BEGIN"), (Spans{{0, 5, PostTextClass::keyword}}));
  EXPECT_EQ(spans("beginning = 1")[0], std::make_tuple(0, 10, PostTextClass::name));
  EXPECT_EQ(spans("VAR=3"), (Spans{{0, 3, PostTextClass::name}, {3, 4, PostTextClass::plain}, {4, 5, PostTextClass::value}}));
  EXPECT_EQ(spans("var X"), (Spans{{0, 3, PostTextClass::keyword}, {3, 5, PostTextClass::name}}));
  EXPECT_EQ(spans("= x"), (Spans{{0, 3, PostTextClass::plain}}));
  EXPECT_EQ(spans("junk"), (Spans{{0, 4, PostTextClass::plain}}));
  // Block lines: the quoted text, tokens, unknown tokens, and brackets that are plain text.
  std::set<std::string> withX = knownTokens(nullptr);
  // Added by hand, in place of a post that declares a VAR with the id X.
  withX.insert("X");
  // [FEED] is coloured as unknown, but [13] is a character code and stays part of the text in a
  // span of its own. After the closing quote everything is plain.
  EXPECT_EQ(spans("\"G1[X][FEED] P[13]\" tail", withX),
            (Spans{{0, 3, PostTextClass::value}, {3, 6, PostTextClass::token}, {6, 12, PostTextClass::unknownToken}, {12, 14, PostTextClass::value}, {14, 18, PostTextClass::value},
                   {18, 19, PostTextClass::value}, {19, 24, PostTextClass::plain}}));
  EXPECT_EQ(spans("\"unterminated [N] x"), (Spans{{0, 14, PostTextClass::value}, {14, 17, PostTextClass::token}, {17, 19, PostTextClass::value}}));
  // The last quote on the line closes the text, so the inner ones belong to it.
  EXPECT_EQ(spans("\"a\" then \"b\""), (Spans{{0, 12, PostTextClass::value}}));
  EXPECT_EQ(spans("\"([a b])\"", {"X"}), (Spans{{0, 2, PostTextClass::value}, {2, 7, PostTextClass::value}, {7, 9, PostTextClass::value}}));
  // A bracket inside the quotes and one after them.
  EXPECT_EQ(spans("\"[N]\" [N]"), (Spans{{0, 1, PostTextClass::value}, {1, 4, PostTextClass::token}, {4, 5, PostTextClass::value}, {5, 9, PostTextClass::plain}}));
  // With no known set every bracketed name counts as a token.
  EXPECT_EQ(spans("\"[13]\"", {}), (Spans{{0, 1, PostTextClass::value}, {1, 5, PostTextClass::token}, {5, 6, PostTextClass::value}}));
  // Known tokens include the post's VAR ids.
  const LintResult r = lintPost(post(), "/nowhere/Mine.pp", {});
  const std::set<std::string> known = knownTokens(r.post);
  EXPECT_TRUE(known.count("F") && known.count("X") && known.count("TOOLS_USED"));
  // The total takes in the post's X and F along with the built-in tokens, so a new built-in token
  // changes this number.
  EXPECT_EQ(known.size(), 19u);
}

}  // namespace
}  // namespace mirsel
