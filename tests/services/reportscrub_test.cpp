/*
 * Checks how private data is taken out of crash reports: from free text, from stack traces, and
 * from a whole report field by field. Most of it is tables of input and wanted output. The home
 * folder, user and computer to look for are held in the shared privacyNames(), so a test that
 * depends on them sets them through a guard object before scrubbing.
 */
#include "services/reportscrub.h"

#include <gtest/gtest.h>

namespace mirsel {
namespace {

// Sets the privacy names for one test and clears them after.
struct PrivacyNamesFor {
  // Replaces all three names at once, so a second object in the same scope takes over from the
  // first.
  PrivacyNamesFor(std::string home, std::string user, std::string computer) {
    privacyNames() = {std::move(home), std::move(user), std::move(computer)};
  }
  // Runs also when a test ends early, so no names leak into the next test. It empties them and
  // does not bring back earlier values.
  ~PrivacyNamesFor() { privacyNames() = {}; }
};

TEST(ReportScrubbing, TextTable) {
  // The user name differs from the last part of the home folder, so a row shows which of the two
  // rules did the work.
  PrivacyNamesFor names("/home/Ann", "alice", "workbench");
  // The home folder becomes ~ first and the path after it is then shortened: /HOME/ann/x turns to
  // ~/x and to ~/<path>. A known extension survives in lower case, an unknown one leaves the word
  // alone. The home folder is matched as plain text, hence ~ette, while user and computer names
  // must stand as whole words, hence "malice" and "workbench-2" stay.
  const std::pair<const char*, const char*> cases[] = {
      // The home folder, found in any case and either slash direction.
      {"Cannot open /HOME/ann/x", "Cannot open ~/<path>"},
      {"Cannot open \\home\\ann\\x", "Cannot open ~/<path>"},
      {"at /home/Ann", "at ~"},
      {"/home/Annette/notes", "~ette/notes"},
      // E-mail addresses.
      {"mail ann.lee@example.com now", "mail <email> now"},
      {"mail ann@localhost now", "mail ann@localhost now"},
      {"an @ sign and @example.com", "an @ sign and @example.com"},
      {"(x+y_z@mail.example.org)", "(<email>)"},
      // Paths and file names.
      {"/usr/share/fonts/DejaVu.ttf", "<path>.ttf"},
      {"/tmp", "/tmp"},
      {"C:\\Users\\x\\plan.dxf", "<path>.dxf"},
      {"\\\\server\\share", "<path>"},
      {"~/designs/sign.svg", "~/<path>.svg"},
      {"design.svg", "<file>.svg"},
      {"notes.xyz", "notes.xyz"},
      {".svg", ".svg"},
      {"(drawing.PNG)", "(<file>.png)"},
      {"Design.SVG failed", "<file>.svg failed"},
      {".bashrc", ".bashrc"},
      {"(=/var/data/c.stl)", "(=<path>.stl)"},
      {"--out=/var/data/c.stl", "<file>.stl"},
      {"--dir=/var/data", "--dir=/var/data"},
      {"a/b", "a/b"},
      {"ratio 1/2/3", "ratio 1/2/3"},
      {"key:/etc/x/y", "key:/etc/x/y"},
      {"(:/etc/x/y)", "(:<path>)"},
      // User and computer names.
      {"Alice's file", "<user>'s file"},
      {"malice", "malice"},
      {"alice_2", "alice_2"},
      {"ALICE at workbench", "<user> at <computer>"},
      {"workbench-2", "workbench-2"},
      // Bytes past ASCII belong to no class.
      {"caf\xC3\xA9 alice", "caf\xC3\xA9 <user>"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(scrubText(in), want) << in;
}

TEST(ReportScrubbing, ShortNamesAndHomeAreLeftAlone) {
  // Two characters are too few to search for, as they would hit ordinary words. The three-letter
  // computer name "box" further down is replaced.
  PrivacyNamesFor names("/h", "al", "pc");
  EXPECT_EQ(scrubText("al on pc in /h"), "al on pc in /h");
  // An empty name must match nothing, not every position in the text.
  PrivacyNamesFor none("", "", "");
  EXPECT_EQ(scrubText("nothing here"), "nothing here");
}

TEST(ReportScrubbing, StackLines) {
  // In each line the path before the first src or lib folder is cut away, and a second path in
  // that line stays. CR LF and a lone CR become LF, and blank lines at the start are dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"at /home/u/work/src/app(42) run", "at src/app(42) run"},
      {"at C:\\w\\src\\app(42) run", "at src\\app(42) run"},
      {"/opt/x/lib/libm.so(sin)", "lib/libm.so(sin)"},
      {"no markers here", "no markers here"},
      {"\n\nfirst\r\nsecond\rthird\n", "first\nsecond\nthird\n"},
      {"a /x/src/b /y/src/c", "a src/b /y/src/c"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(scrubStack(in), want) << in;
}

TEST(ReportScrubbing, ReportFieldsScrubbedAndTheRestCopied) {
  PrivacyNamesFor names("/home/ann", "ann", "box");
  CrashReport r;
  // Holds a path on purpose: the id must come through unchanged even where scrubbing would find
  // something.
  r.id = "id /home/ann/x.svg";
  r.message = "cannot read /home/ann/job.mirsel";
  r.stack = "at /home/ann/work/src/app(1)\nat /home/ann/work/src/main(2)";
  r.gpu = "OpenGL \xC2\xB7 box renderer";
  r.trail = {"Open ann.svg", "Menu: File"};
  // Both halves look like paths, which shows that only the value is scrubbed and the key is kept.
  r.context = {{"/home/ann/k", "/home/ann/v/w"}};
  r.description = "ann's /home/ann/secret.svg";
  r.email = "ann@example.com";
  const CrashReport s = scrubReport(r);
  EXPECT_EQ(s.id, r.id);
  EXPECT_EQ(s.message, "cannot read ~/<path>.mirsel");
  EXPECT_EQ(s.stack, "at src/app(1)\nat src/main(2)");
  EXPECT_EQ(s.gpu, "OpenGL \xC2\xB7 <computer> renderer");
  EXPECT_EQ(s.trail, (std::vector<std::string>{"Open <file>.svg", "Menu: File"}));
  EXPECT_EQ(s.context, (std::vector<std::pair<std::string, std::string>>{{"/home/ann/k", "~/<path>"}}));
  // Description and e-mail are what the user typed to be sent, so they are copied as they are.
  EXPECT_EQ(s.description, r.description);
  EXPECT_EQ(s.email, r.email);
}

TEST(ReportScrubbing, KnownExtensions) {
  // Only a dot in the last path part counts, with either slash: "x.y/z" has no extension. A name
  // that is just ".svg" has none either, and "a.tar.ZIP" gives the last one in lower case.
  const std::pair<const char*, const char*> cases[] = {
      {"Design.SVG", ".svg"}, {"a/b.c/d.GCODE", ".gcode"}, {"a\\b/c.woff2", ".woff2"}, {"x.y/z", ""},
      {".svg", ""},           {"a.tar.ZIP", ".zip"},        {"plan.lbrn2", ".lbrn2"},  {"noext", ""}};
  for (const auto& [in, want] : cases) EXPECT_EQ(knownExtension(in), want) << in;
}

}  // namespace
}  // namespace mirsel
