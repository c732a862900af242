/*
 * Checks how post-processor files are parsed, loaded and listed, and how toolpaths are grouped by
 * tool. The PostFormat tests work on text alone, through the small parsers or through parseInto on
 * a default definition. The PostFolder tests write real files, because loading finds the base by
 * name on disk, reads it first and lets the derived post override it. Parse errors carry only a
 * line number, and loading puts the file's path in front. Error texts are compared in full, since
 * they are what the author of a post gets to read.
 */
#include "post/postdef.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "base/errors.h"
#include "testutil.h"

namespace mirsel {
namespace {

using testutil::scratchDir;
using testutil::writeFile;

// Returns the message of a ValueError. Other exception types pass through and fail the test, and a
// call that does not throw gives a text that matches no expected message.
std::string errorOf(auto&& fn) {
  try {
    fn();
  } catch (const ValueError& e) {
    return e.what();
  }
  return "(no error)";
}

// Parses on top of the defaults, without the loading step: no base is looked up and a text without
// blocks is accepted.
PostDefData parsed(const std::string& text) {
  PostDefData p = newPostDef();
  parseInto(p, text);
  return p;
}

TEST(PostFormat, ParseFormatTable) {
  struct Case {
    const char* text;
    // Digits before and after the point, capped at 20 and 15: "25.30" gives 20 and 15, and a
    // number too long for any integer is capped as well instead of failing.
    int32_t intDigits, decimals;
  } cases[] = {
      {"1.4", 1, 4},
      {"1", 1, 0},
      {" 3.2 ", 3, 2},
      {"0.0", 0, 0},
      {"25.30", 20, 15},
      {"007.010", 7, 10},
      {"99999999999999999999999.1", 20, 1},
  };
  for (const Case& c : cases) {
    auto [m, n] = parseFormat(c.text);
    EXPECT_EQ(m, c.intDigits) << c.text;
    EXPECT_EQ(n, c.decimals) << c.text;
  }
  // Both parts must be bare digits: a sign, an inner blank, a comma or a point without digits on
  // both sides is refused. Blanks around the whole text are fine, as " 3.2 " above shows.
  for (const char* bad : {"", "1.", ".4", "1.4.2", "a.2", "1.-2", "+1.2", "1 .2", "1,2"}) {
    EXPECT_EQ(errorOf([&] { parseFormat(bad); }),
              std::string("bad number format '") + bad + "' (expected m.n, e.g. 1.4)")
        << bad;
  }
}

TEST(PostFormat, UnquoteAndLineEndings) {
  // An opening quote takes everything up to the last quote on the line, so inner quotes survive
  // and a tail is dropped. With no closing quote the rest of the line is kept; without quotes only
  // the outer blanks go.
  struct Case {
    const char* in;
    const char* out;
  } unq[] = {
      {"  G0[X][Y]  ", "G0[X][Y]"},
      {"\"G0[X][Y]\"", "G0[X][Y]"},
      {"\"a \"b\" c\" tail", "a \"b\" c"},
      {"\"only opening", "only opening"},
      {"\"", ""},
      {"\"\"", ""},
  };
  for (const Case& c : unq) EXPECT_EQ(unquoteValue(c.in), c.out) << c.in;

  struct Le {
    const char* in;
    // A std::string and not a C string, because [0] decodes to a NUL character, which would end a
    // C string at once.
    std::string out;
  } le[] = {
      {"[13][10]", "\r\n"}, {"[10]", "\n"},   {"x[y]", "x[y]"},  {"[]", "[]"},
      {"[266]", "\n"},      {"[13", "[13"},   {"a[9]b", "a\tb"}, {"[0]", std::string(1, '\0')},
      {"[[10]", "[\n"},     {"[1x]", "[1x]"},
  };
  // Only brackets holding nothing but digits are decoded; others stay as written. Codes wrap at
  // 256, so [266] is 266 - 256 = 10, a line feed, and in "[[10]" the first bracket stays.
  for (const Le& c : le) EXPECT_EQ(decodeLineEnding(c.in), c.out) << c.in;

  EXPECT_EQ(parsed("LINE_ENDING = \"[13][10]\"").lineEnding, "\r\n");
  EXPECT_EQ(parsed("LINE_ENDING = [10]").lineEnding, "\n");
  EXPECT_EQ(parsed("LINE_ENDING = x[y]").lineEnding, "x[y]");
  // Without a LINE_ENDING setting, lines end in CR LF.
  EXPECT_EQ(newPostDef().lineEnding, "\r\n");
}

TEST(PostFormat, SettingsTable) {
  // Some out-of-range values are corrected silently instead of refused: an increment of 0 becomes
  // 1, a negative spin-up time becomes 0, and leading dots are dropped from the extension. The
  // negative LINE_NUMBER_MAXIMUM is kept as it is.
  PostDefData p = parsed(
      "UNITS = inches\nLINE_NUMBER_INCREMENT = 0\nSPINUP_TIME = -5\nFILE_EXTENSION = \"..gcode\"\n"
      "RAPID_RATE = 1500.5\nLINE_NUMBER_START = +7\nLINE_NUMBER_MAXIMUM = -3\nLASER_SUPPORT = yes\n"
      "MACHINE = X\nPOST_NAME = \" My post \"\nPOST_BASE =  Grbl_mm \nSUBSTITUTE = \"ab\"\n");
  EXPECT_TRUE(p.inch);
  EXPECT_EQ(p.lineNumberIncrement, 1);
  EXPECT_EQ(p.spinupTime, 0);
  EXPECT_EQ(p.fileExtension, "gcode");
  EXPECT_EQ(p.rapidRate, 1500.5);
  EXPECT_EQ(p.lineNumberStart, 7);
  EXPECT_EQ(p.lineNumberMaximum, -3);
  EXPECT_TRUE(p.laserSupport);
  // Blanks inside quotes are part of the value, while the unquoted POST_BASE is trimmed.
  EXPECT_EQ(p.name, " My post ");
  EXPECT_EQ(p.postBase, "Grbl_mm");
  EXPECT_EQ(p.substitute, "ab");
  // Settings also stay available as text under their key, including those with no field of their
  // own.
  EXPECT_EQ(p.settings.at("MACHINE"), "X");
  EXPECT_EQ(p.settings.at("UNITS"), "inches");
  EXPECT_TRUE(p.blocks.empty());
  // The later line wins, and keys are matched without regard to case.
  EXPECT_FALSE(parsed("UNITS = inches\nunits = Millimeters").inch);
  EXPECT_FALSE(parsed("UNITS = inch\nUNITS = metric").inch);
}

TEST(PostFormat, BlocksAndVars) {
  PostDefData p = parsed(
      "+ comment\n"
      "begin header\n\"G0[X][Y]\"\n  \"G1 \"quoted\" x\" junk\n"
      "BEGIN Footer\n\"M5\"\nend\n"
      "VAR X_POSITION = [X|C| X|1.4]\nVAR Y_POSITION = [Y|c|Y|1.4|25.4]\nVAR Z_POSITION = [Z|A|Z|1.3]\n"
      "VAR X_POSITION = [XX|A|X|2.2]\n"
      "begin FOOTER\n\"M30\"\n");
  // The second FOOTER replaces the first instead of adding to it. Names are stored in upper case,
  // so "header" and "Footer" are found as HEADER and FOOTER.
  ASSERT_EQ(p.blocks.size(), 2u);
  EXPECT_EQ(p.blocks.list[0].first, "HEADER");
  EXPECT_THAT(*p.blocks.find("HEADER"), ::testing::ElementsAre("G0[X][Y]", "G1 \"quoted\" x"));
  EXPECT_THAT(*p.blocks.find("FOOTER"), ::testing::ElementsAre("M30"));
  ASSERT_EQ(p.vars.size(), 3u);
  EXPECT_EQ(p.vars[0].name, "X_POSITION");  // redefined in place
  EXPECT_EQ(p.vars[0].id, "XX");
  // Flag A writes the value each time; C, in either case, leaves this off.
  EXPECT_TRUE(p.vars[0].always);
  EXPECT_FALSE(p.vars[1].always);
  EXPECT_EQ(p.vars[1].multiplier, 25.4);
  EXPECT_EQ(p.vars[2].prefix, "Z");
  EXPECT_EQ(varIdOf(p, "Y_POSITION"), "Y");
  // Unlike block names and setting keys, VAR names are looked up with their exact case.
  EXPECT_EQ(varIdOf(p, "y_position"), "");

  VarSpec v = parseVarLine("VAR X_POSITION = [X|C| X|1.4]", 1);
  // The prefix keeps its blank, since it is written out as part of the G-code.
  EXPECT_EQ(v.prefix, " X");
  EXPECT_FALSE(v.always);
  EXPECT_EQ(v.multiplier, 1.0);
  // The id and the format are trimmed, a blank multiplier is accepted, and fields after the
  // multiplier are ignored.
  EXPECT_EQ(parseVarLine("var feed_rate = [ F a |X|F| 1.1 | |extra]", 1).format, "1.1");
  EXPECT_EQ(parseVarLine("var feed_rate = [ F a |X|F| 1.1 | |extra]", 1).id, "F a");
}

TEST(PostFormat, EveryParseErrorMessage) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"\"G0\"", "line 1: quoted line outside of a 'begin' block: \"G0\""},
      {"begin A\nVAR X_POSITION = [X|C|X|1.4]\n\"G0\"",
       "line 3: quoted line outside of a 'begin' block: \"G0\""},
      {"begin A\nUNITS = MM\n\"G0\"", "line 3: quoted line outside of a 'begin' block: \"G0\""},
      {"begin A\nend\n\"G0\"", "line 3: quoted line outside of a 'begin' block: \"G0\""},
      {"\n\nbegin", "line 3: 'begin' needs a block name: begin"},
      {"begin my block", "line 1: 'begin' needs a block name: begin my block"},
      {"begin a-b", "line 1: 'begin' needs a block name: begin a-b"},
      {"G0 X1",
       "line 1: cannot parse 'G0 X1' (expected a + comment, KEY = VALUE, VAR NAME = [..], begin BLOCK or a "
       "\"quoted\" block line)"},
      {"= 5",
       "line 1: cannot parse '= 5' (expected a + comment, KEY = VALUE, VAR NAME = [..], begin BLOCK or a "
       "\"quoted\" block line)"},
      {"MY KEY = 5",
       "line 1: cannot parse 'MY KEY = 5' (expected a + comment, KEY = VALUE, VAR NAME = [..], begin BLOCK "
       "or a \"quoted\" block line)"},
      {"beginning",
       "line 1: cannot parse 'beginning' (expected a + comment, KEY = VALUE, VAR NAME = [..], begin BLOCK or "
       "a \"quoted\" block line)"},
      {"UNITS = cm", "line 1: UNITS must be \"MM\" or \"INCHES\", got 'cm'"},
      {"LINE_NUMBER_START = 1.5", "line 1: LINE_NUMBER_START must be an integer, got '1.5'"},
      {"LINE_NUMBER_INCREMENT = ten", "line 1: LINE_NUMBER_INCREMENT must be an integer, got 'ten'"},
      {"LINE_NUMBER_MAXIMUM = 99999999999",
       "line 1: LINE_NUMBER_MAXIMUM must be an integer, got '99999999999'"},
      {"RAPID_RATE = fast", "line 1: RAPID_RATE must be a number, got 'fast'"},
      {"RAPID_RATE = inf", "line 1: RAPID_RATE must be a number, got 'inf'"},
      {"SPINUP_TIME = \" 2s \"", "line 1: SPINUP_TIME must be a number of seconds, got ' 2s '"},
      {"VAR X_POSITION [X|A|X|1.4]", "line 1: VAR definition needs '=': VAR X_POSITION [X|A|X|1.4]"},
      {"VAR = [X|A|X|1.4]", "line 1: VAR definition needs a name: VAR = [X|A|X|1.4]"},
      {"VAR X-POS = [X|A|X|1.4]", "line 1: VAR definition needs a name: VAR X-POS = [X|A|X|1.4]"},
      {"VAR X = X|A|X|1.4", "line 1: VAR definition must be [id|flags|prefix|format]: VAR X = X|A|X|1.4"},
      {"VAR X = [", "line 1: VAR definition must be [id|flags|prefix|format]: VAR X = ["},
      {"VAR X_POSITION = [X|A|X]",
       "line 1: VAR definition needs at least 4 fields [id|flags|prefix|format]: VAR X_POSITION = [X|A|X]"},
      {"VAR X_POSITION = [ |A|X|1.4]",
       "line 1: VAR definition has an empty id: VAR X_POSITION = [ |A|X|1.4]"},
      {"VAR X_POSITION = [X|A|X|1.]",
       "line 1: bad number format '1.' (expected m.n, e.g. 1.4): VAR X_POSITION = [X|A|X|1.]"},
      {"VAR X_POSITION = [X|A|X|1.4|x2]",
       "line 1: VAR multiplier is not a number: VAR X_POSITION = [X|A|X|1.4|x2]"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf([&] { parsed(c.text); }), c.message) << c.text;
}

// gtest builds a new fixture for each test, so each one calls scratchDir for itself.
struct PostFolder : ::testing::Test {
  std::string dir = scratchDir("defs");
  // Writes the file into the test's folder and returns its full path, which error messages repeat
  // and the tests compare.
  std::string file(const std::string& name, const std::string& text) {
    std::string p = dir + "/" + name;
    writeFile(p, text);
    return p;
  }
};

TEST_F(PostFolder, BuildNamesAndErrors) {
  std::string p = file("My_Router.pp", "begin HEADER\n\"G21\"\n");
  PostDef post = loadPostFile(p, {});
  // Without a POST_NAME the file name, less its extension, becomes the name.
  EXPECT_EQ(post->name, "My_Router");
  EXPECT_EQ(post->sourcePath, p);

  std::string empty = file("empty.pp", "+ only comments\nUNITS = MM\n");
  EXPECT_EQ(errorOf([&] { loadPostFile(empty, {}); }), empty + ": post-processor contains no 'begin' blocks");
  std::string bad = file("bad.pp", "begin A\nUNITS = feet\n");
  EXPECT_EQ(errorOf([&] { loadPostFile(bad, {}); }),
            bad + ": line 2: UNITS must be \"MM\" or \"INCHES\", got 'feet'");
  std::string missing = file("missing.pp", "POST_BASE = Nowhere\nbegin A\n");
  EXPECT_EQ(errorOf([&] { loadPostFile(missing, {}); }),
            missing + ": POST_BASE \"Nowhere\" not found in " + dir);
  // A path without a folder part is searched, and reported, as the current folder ".".
  EXPECT_EQ(errorOf([&] { buildPost("POST_BASE = Nowhere", "rel.pp", 0, {}); }),
            "rel.pp: POST_BASE \"Nowhere\" not found in .");
  // A file that cannot be read raises a system_error and not a ValueError, so errorOf would let it
  // through.
  EXPECT_THROW(loadPostFile(dir + "/absent.pp", {}), std::system_error);
}

TEST_F(PostFolder, BaseMustBeAPlainName) {
  // The base and the one in the subfolder really exist, so the refusals below are due to the form
  // of the name and not to a failed search.
  file("Base.pp", "begin HEADER\n\"G21\"\n");
  std::filesystem::create_directories(dir + "/sub");
  writeFile(dir + "/sub/Inner.pp", "begin HEADER\n\"G20\"\n");
  for (const char* base : {"sub/Inner", "../Base", "/etc/passwd", "..", "sub\\Inner"}) {
    std::string p = file("derived.pp", std::string("POST_BASE = ") + base + "\n");
    EXPECT_EQ(
        errorOf([&] { loadPostFile(p, {}); }),
        p + ": POST_BASE \"" + base + "\" must be the name of a post-processor, without a folder or \"..\"")
        << base;
  }
}

TEST_F(PostFolder, InheritanceOverridesAndKeeps) {
  file("Base.pp",
       "POST_NAME = Base post\nUNITS = INCHES\nVAR X_POSITION = [X|C|X|1.4]\nVAR Y_POSITION = [Y|C|Y|1.4]\n"
       "begin HEADER\n\"G20\"\nbegin FOOTER\n\"M30\"\n");
  std::string d = file("derived.pp",
                       "POST_BASE = Base\nVAR Y_POSITION = [YY|A|Y|2.2]\nVAR Z_POSITION = [Z|C|Z|1.4]\n"
                       "begin FOOTER\n\"M2\"\n");
  PostDef post = loadPostFile(d, {});
  EXPECT_EQ(post->name, "Base post");
  EXPECT_EQ(post->postBase, "Base");
  EXPECT_EQ(post->sourcePath, d);
  EXPECT_TRUE(post->inch);
  // The redefined Y keeps its place from the base and the new Z goes to the end, just as within a
  // single file.
  ASSERT_EQ(post->vars.size(), 3u);
  EXPECT_EQ(post->vars[1].id, "YY");
  EXPECT_EQ(post->vars[2].name, "Z_POSITION");
  EXPECT_THAT(*post->blocks.find("HEADER"), ::testing::ElementsAre("G20"));
  // A block is replaced as a whole; the base's M30 does not stay in front of M2.
  EXPECT_THAT(*post->blocks.find("FOOTER"), ::testing::ElementsAre("M2"));
  EXPECT_EQ(post->blocks.list[0].first, "HEADER");

  // The base may be named with its extension, and a file with no block of its own loads because
  // the base supplies one.
  std::string only = file("only.pp", "POST_BASE = Base.pp\nUNITS = MM\n");
  EXPECT_FALSE(loadPostFile(only, {})->inch);
  // A nameless base gives the derived post its file name.
  file("Nameless.pp", "begin A\n");
  EXPECT_EQ(loadPostFile(file("kid.pp", "POST_BASE = Nameless\n"), {})->name, "Nameless");
}

TEST_F(PostFolder, SelfNameIsSkippedAndSearchFoldersFollow) {
  std::string builtin = scratchDir("builtin");
  writeFile(builtin + "/Grbl_mm.pp", "POST_NAME = Grbl (mm)\nbegin HEADER\n\"G21\"\n");
  // The user's post has the same name as the built-in it derives from. Its own folder is searched
  // first, so without skipping the file itself it would become its own base.
  std::string user = file("Grbl_mm.pp", "POST_BASE = Grbl_mm\nPOST_NAME = Mine\n");
  PostDef post = loadPostFile(user, {builtin});
  EXPECT_EQ(post->name, "Mine");
  EXPECT_THAT(*post->blocks.find("HEADER"), ::testing::ElementsAre("G21"));
  // Without the search folder the only candidate is the file itself, which is skipped.
  EXPECT_EQ(errorOf([&] { loadPostFile(user, {}); }), user + ": POST_BASE \"Grbl_mm\" not found in " + dir);
  // Lower-case name finds only a lower-case file (".PP" allowed), not Grbl_mm.pp.
  std::string lowerBase = file("low.pp", "POST_BASE = grbl_mm\n");
  EXPECT_THROW(loadPostFile(lowerBase, {builtin}), ValueError);
  // Stands beside Grbl_mm.pp, so the test needs a file system that tells upper from lower case.
  writeFile(builtin + "/grbl_mm.PP", "POST_NAME = lower\nbegin X\n");
  EXPECT_EQ(loadPostFile(lowerBase, {builtin})->name, "lower");
}

TEST_F(PostFolder, DepthEightLoadsNineFails) {
  // chain0 -> chain1 -> ... ; chainK is read at depth K.
  auto makeChain = [&](int last) {
    // Each file up to the last only names the next one; the last has the single block, which a
    // post needs in order to load.
    std::string d = scratchDir("chain");
    for (int k = 0; k < last; ++k)
      writeFile(d + "/chain" + std::to_string(k) + ".pp", "POST_BASE = chain" + std::to_string(k + 1) + "\n");
    writeFile(d + "/chain" + std::to_string(last) + ".pp", "POST_NAME = root\nbegin HEADER\n\"G21\"\n");
    return d;
  };
  std::string ok = makeChain(8);
  EXPECT_EQ(loadPostFile(ok + "/chain0.pp", {})->name, "root");
  std::string deep = makeChain(9);
  // Here the message begins with the text, not with the path of the post being loaded, and names
  // the file that would have been read at depth 9.
  EXPECT_EQ(errorOf([&] { loadPostFile(deep + "/chain0.pp", {}); }),
            "POST_BASE chain too deep (circular reference?) at " + deep + "/chain9.pp");

  file("a.pp", "POST_BASE = b\nbegin A\n");
  // A loop is not recognised as such; it runs into the same depth limit. The check fixes only the
  // folder, not which of the two files is reported.
  file("b.pp", "POST_BASE = a\nbegin B\n");
  EXPECT_THAT(errorOf([&] { loadPostFile(dir + "/a.pp", {}); }),
              ::testing::StartsWith("POST_BASE chain too deep (circular reference?) at " + dir + "/"));
}

TEST_F(PostFolder, ListingSortsAndSkipsBrokenFiles) {
  file("c.txt", "begin A\n");
  file("B.pp", "begin A\n");
  file("a.PP", "begin A\n");
  file("broken.pp", "nonsense\n");
  // A folder whose name ends in .pp must not be read as a post.
  std::filesystem::create_directories(dir + "/folder.pp");
  std::filesystem::create_symlink(dir + "/B.pp", dir + "/link.pp");
  std::vector<PostDef> posts = listPostFiles(dir, {});
  std::vector<std::string> names;
  for (const PostDef& p : posts) names.push_back(p->name);
  // Names sort without regard to case, since byte order would put "B" before "a". The symbolic
  // link is followed but named after itself, and broken.pp is left out without an error.
  EXPECT_THAT(names, ::testing::ElementsAre("a", "B", "link"));
  EXPECT_TRUE(listPostFiles(dir + "/nothing-here", {}).empty());
}

TEST(PostGroups, GroupByToolNumber) {
  std::vector<Toolpath> tps;
  // -1 stands for a toolpath with no tool. Such a toolpath ends up in no group, which is why five
  // toolpaths give groups of 2, 1 and 1.
  for (int n : {3, 1, 3, 2, -1}) {
    Tool t = n < 0 ? nullptr : newTool("t" + std::to_string(n), ToolKind::endMill, 3);
    if (t) t->toolNumber = n;
    tps.push_back(newToolpath("p", "Profile", t));
  }
  auto groups = groupByTool(tps);
  // Groups follow the first appearance of their tool, here 3, 1, 2, and not the tool number. The
  // second use of tool 3 joins the first group even though tool 1 comes between.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][1], tps[2]);
  EXPECT_EQ(groups[1][0], tps[1]);
  EXPECT_EQ(groups[2][0], tps[3]);
}

}  // namespace
}  // namespace mirsel
