/*
 * Checks how addresses and paths in a message become links, and what opening such a link runs.
 * linkifyPaths is compared with expected pairs of text and target over a real folder tree. For
 * openLink, the fixture puts small scripts first on PATH that log the arguments they were started
 * with, so a test calls openLink and then reads the log, the status message and the folders on
 * disk. PATH, BROWSER and the working folder belong to the whole process and are put back
 * afterwards.
 */
#include "state/links.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "state/appcontext.h"
#include "testutil.h"

namespace mirsel {
namespace {
namespace fs = std::filesystem;

std::vector<std::pair<std::string, std::string>> pairs(const std::vector<TextLink>& links) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const TextLink& l : links) out.emplace_back(l.text, l.target);
  return out;
}

TEST(Links, LinkifyPathsCases) {
  const std::string root = test::freshDir("linkify");
  AppContext app;
  app.configDir = root + "/config";
  app.builtinPostsDir = root + "/builtin";
  fs::create_directories(app.configDir + "/posts");
  // The one file that exists; the other file paths in the cases name nothing on disk.
  std::ofstream(app.configDir + "/posts/grbl.post") << "x";
  const std::string cfg = app.configDir, posts = app.configDir + "/posts";
  using P = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string text;
    std::vector<std::string> extra;
    P expected;
  };
  // Punctuation around a path or address is not part of the link, and a path named twice gives one
  // link. A file that exists is its own target, while a missing one leads to the known folder
  // above it, which may be the caller's. Links need not follow the text: in the case with three,
  // the address stands first in the text and comes last in the result.
  const Case cases[] = {
      {"Saved to " + posts + "/grbl.post.", {}, P{{posts + "/grbl.post", posts + "/grbl.post"}}},
      {"Saved to " + posts + "/gone.post.", {}, P{{posts + "/gone.post", cfg}}},
      {"Settings live in (" + cfg + "):", {}, P{{cfg, cfg}}},
      {"See " + posts + " and " + posts + " again", {}, P{{posts, posts}}},
      {"https:// alone", {}, P{}},
      {"Read (https://example.org/help).", {}, P{{"https://example.org/help", "https://example.org/help"}}},
      {"http://a.b, " + cfg + "\t" + posts + "/grbl.post;",
       {},
       P{{posts + "/grbl.post", posts + "/grbl.post"}, {cfg, cfg}, {"http://a.b", "http://a.b"}}},
      {"Extra " + root + "/x/y.txt", {root + "/x", ""}, P{{root + "/x/y.txt", root + "/x"}}},
      {"Built-in " + app.builtinPostsDir + "/a.post", {}, P{{app.builtinPostsDir + "/a.post", app.builtinPostsDir}}},
  };
  for (const Case& c : cases) EXPECT_EQ(pairs(linkifyPaths(app, c.text, c.extra)), c.expected) << c.text;
  fs::remove_all(root);
}

// A fake opener and browsers on PATH that record their argument vectors, NUL-separated.
class OpenLink : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    const char* browser = std::getenv("BROWSER");
    savedPath_ = path ? path : "";
    // Kept apart from the value, so that TearDown can tell an unset BROWSER from an empty one.
    hadBrowser_ = browser != nullptr;
    savedBrowser_ = browser ? browser : "";
    root_ = test::freshDir("openlink");
    stubs_ = root_ + "/stubs";
    fs::create_directories(stubs_);
    stub("xdg-open", 0);
    // The stubs come first, so the fake xdg-open is found before an installed one.
    setenv("PATH", (stubs_ + ":/usr/bin:/bin").c_str(), 1);
    unsetenv("BROWSER");
    app_.configDir = root_ + "/config";
    app_.builtinPostsDir = root_ + "/builtin";
    fs::create_directories(app_.configDir);
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    if (hadBrowser_)
      setenv("BROWSER", savedBrowser_.c_str(), 1);
    else
      unsetenv("BROWSER");
    fs::remove_all(root_);
  }
  // Writes a script that appends its own path and then each argument to <name>.log, every entry
  // ended by NUL, and exits with the given status. NUL cannot occur in an argument, so spaces and
  // quotes in one do not blur where it ends. Calling it again for the same name replaces the
  // script.
  void stub(const std::string& name, int status) {
    const std::string p = stubs_ + "/" + name;
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done >> "
                     << test::quoted(root_ + "/" + name + ".log") << "\nexit " << status << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  // Returns the logged entries of all runs in order, two for a run with one argument. A program
  // that never ran has no log and gives an empty list.
  std::vector<std::string> calls(const std::string& name) {
    std::ifstream in(root_ + "/" + name + ".log", std::ios::binary);
    std::vector<std::string> out;
    for (std::string a; std::getline(in, a, '\0');) out.push_back(a);
    return out;
  }
  std::string savedPath_, savedBrowser_, root_, stubs_;
  bool hadBrowser_ = false;
  AppContext app_;
};

TEST_F(OpenLink, AddressesArriveAsOneUnchangedArgument) {
  const std::string targets[] = {
      "https://example.org/a b",
      "https://example.org/'q' \"dq\"",
      "https://example.org/$(touch " + root_ + "/pwned)`touch " + root_ + "/pwned`;x",
      "https://example.org/\xc3\xa4\xe2\x82\xac",
      "mailto:someone@example.org?subject=hi there",
  };
  for (const std::string& t : targets) {
    // The stub appends, so an old log would mix with the next target's entries.
    fs::remove(root_ + "/xdg-open.log");
    openLink(app_, t);
    EXPECT_EQ(calls("xdg-open"), (std::vector<std::string>{stubs_ + "/xdg-open", t}));
  }
  // The file would exist if a shell had expanded the $(...) or the backquotes in the third target.
  EXPECT_FALSE(fs::exists(root_ + "/pwned"));
  EXPECT_EQ(app_.status.message, "");
}

TEST_F(OpenLink, FailingOpenerFallsThroughToBrowsersInOrder) {
  stub("xdg-open", 3);
  stub("first", 0);
  stub("second", 0);
  // The list is split at colons: the first name cannot be started, the empty entry is passed over,
  // "first" succeeds, and "second" is not reached.
  setenv("BROWSER", "not-a-program-here::first:second", 1);
  openLink(app_, "https://example.org/x");
  // Its path and the address: the opener was tried once before the browsers.
  EXPECT_EQ(calls("xdg-open").size(), 2u);
  // The browser is not waited for: give it a moment to write its log, which it writes one argument
  // at a time.
  for (int i = 0; i < 500 && calls("first").size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(calls("first"), (std::vector<std::string>{stubs_ + "/first", "https://example.org/x"}));
  EXPECT_TRUE(calls("second").empty());
}

TEST_F(OpenLink, OtherSchemesAreRefused) {
  struct Case {
    std::string text, status;
  };
  // The two texts with "://" are refused as addresses. "javascript:x" has none, so it is handled
  // as a path, and a missing one outside the known folders is not made.
  const Case cases[] = {
      {"file:///etc", "Could not open file:///etc: it is not a web address"},
      {"ftp://example.org/", "Could not open ftp://example.org/: it is not a web address"},
      {"javascript:x", "Could not open javascript:x: it is not there"},
  };
  for (const Case& c : cases) {
    openLink(app_, c.text);
    EXPECT_EQ(app_.status.message, c.status);
  }
  EXPECT_TRUE(calls("xdg-open").empty());
  EXPECT_FALSE(fs::exists("javascript:x"));
}

TEST_F(OpenLink, FoldersAndFiles) {
  // A missing folder below the configuration folder is made with its parents and opened.
  const std::string fresh = app_.configDir + "/posts/mine";
  openLink(app_, fresh);
  EXPECT_TRUE(fs::is_directory(fresh));
  EXPECT_EQ(calls("xdg-open").back(), fresh);
  // A file opens the folder that holds it.
  std::ofstream(fresh + "/a.post") << "x";
  openLink(app_, fresh + "/a.post");
  EXPECT_EQ(calls("xdg-open").back(), fresh);
  // A folder below a caller's folder is made too.
  openLink(app_, root_ + "/extra/new", {root_ + "/extra"});
  EXPECT_TRUE(fs::is_directory(root_ + "/extra/new"));
  // Three openings so far, two log entries each; the refused ones below must leave the count at 6.
  EXPECT_EQ(calls("xdg-open").size(), 6u);
  // ".." out of the known folders, or anywhere else, is not made.
  const std::string escape = app_.configDir + "/../escaped";
  // The text starts with the configuration folder, so comparing the beginnings alone would accept
  // it; the path has to be resolved first.
  openLink(app_, escape);
  EXPECT_FALSE(fs::exists(root_ + "/escaped"));
  EXPECT_EQ(app_.status.message, "Could not open " + escape + ": it is not there");
  openLink(app_, root_ + "/elsewhere");
  EXPECT_FALSE(fs::exists(root_ + "/elsewhere"));
  EXPECT_EQ(calls("xdg-open").size(), 6u);
}

TEST_F(OpenLink, BareFileNameOpensWorkingFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(root_);
  std::ofstream("notes.txt") << "x";
  openLink(app_, "notes.txt");
  // Put back before the check, so the working folder is right again for later tests and is not
  // inside root_ when TearDown removes it.
  fs::current_path(before);
  // A bare name has no folder part, so the working folder is passed as "." and not as an empty
  // argument.
  EXPECT_EQ(calls("xdg-open").back(), ".");
}

}  // namespace
}  // namespace mirsel
