// The help manual: a fixture MIRSEL_HELP folder against its committed dump, the fallbacks to the
// built-in manual, the built-in tables against assets/help, and looking pages up by id and label.
// MIRSEL_REGENERATE_GOLDEN=1 writes the dump instead (see data/helpbook_dump.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "base/text.h"
#include "help/helpbook.h"
#include "help/helpchapter.h"
#include "help/helpsearch.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::EnvVar;

// Only line breaks are rewritten, so each summary and text stays on one line of the dump; a
// backslash already in the text is copied unchanged.
std::string bookEscaped(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// The book as text: chapters with their boxes, pages with everything they hold, the anchors and the
// pictures in name order.
std::string bookDump(const HelpBook& book) {
  // This heading is part of the compared text, so changing its wording means writing the committed
  // dump again as well.
  std::string s =
      "Built from tests/help/data/manual by tests/help/helpbook_test.cpp; made again with\n"
      "  MIRSEL_REGENERATE_GOLDEN=1 ctest --test-dir build/test -R '^help\\.helpbook$'\n\n";
  for (const HelpChapter& c : book.chapters) {
    // The page range is inclusive; a chapter without headings shows a last page one below its
    // first, such as 6..5.
    s += "chapter " + c.file + " '" + c.title + "' pages " + std::to_string(c.firstPage) + ".." +
         std::to_string(c.lastPage) + " blocks " + std::to_string(c.doc->blocks.size()) + "\n";
    for (const BoxRange& b : c.boxes) {
      s += "  box " + std::to_string(b.first) + ".." + std::to_string(b.last) + " '" + b.title + "' role " +
           std::to_string(int(b.role)) + "\n";
    }
  }
  for (size_t p = 0; p < book.pages.size(); ++p) {
    const HelpPage& page = book.pages[p];
    // The word before "ids" tells whether the ids were written in the heading ("explicit") or
    // derived from its title ("made").
    s += "page " + std::to_string(p) + " '" + page.title + "' level " + std::to_string(page.level) + " chapter " +
         std::to_string(page.chapter) + " block " + std::to_string(page.block) +
         (page.explicitIds ? " explicit" : " made") + " ids";
    for (const std::string& id : page.ids) s += " " + id;
    s += "\n  image '" + page.image + "'\n  summary '" + bookEscaped(page.summary) + "'\n  text '" +
         bookEscaped(page.text) + "'\n";
  }
  // Copying into a std::map sorts by key, so the dump does not depend on the order in which the
  // book's own containers iterate.
  std::map<std::string, int32_t> anchors(book.anchors.begin(), book.anchors.end());
  for (const auto& [id, page] : anchors) s += "anchor " + id + " " + std::to_string(page) + "\n";
  std::map<std::string, std::string> images(book.images.begin(), book.images.end());
  // Only the byte count goes into the dump; the picture contents are compared in
  // ListsChaptersAndPictures.
  for (const auto& [name, bytes] : images) s += "image " + name + " " + std::to_string(bytes.size()) + " bytes\n";
  return s;
}

std::string bookFixture() { return testsupport::dataPath("manual"); }

size_t builtinChapterCount() { return builtinHelpChapters().size(); }

TEST(HelpBookFolder, BuildsTheCommittedDump) {
  // loadHelpBook takes no argument: the folder reaches it through MIRSEL_HELP, so the variable has
  // to be set before the call.
  EnvVar env("MIRSEL_HELP", bookFixture());
  const HelpBookRef book = loadHelpBook();
  ASSERT_TRUE(book);
  const std::string dump = bookDump(*book);
  const std::string path = testsupport::dataPath("helpbook_dump.txt");
  // The presence of the variable decides, whatever its value. The dump is written before the
  // comparison below, which then reads back the file just made.
  if (std::getenv("MIRSEL_REGENERATE_GOLDEN")) {
    ASSERT_TRUE(testsupport::writeFile(path, dump));
  }
  EXPECT_EQ(dump, testsupport::readFile(path));
  // Each search text is the page's own, lowered.
  ASSERT_EQ(book->searchDocs.size(), book->pages.size());
  // searchDocs runs parallel to pages, index p meaning the same page in both. The size check above
  // has to be an ASSERT, because this loop indexes both with one counter.
  for (size_t p = 0; p < book->pages.size(); ++p) {
    EXPECT_EQ(book->searchDocs[p].text, book->pages[p].text);
    EXPECT_EQ(book->searchDocs[p].lowerTitle, lowerUnicodeText(book->pages[p].title));
    EXPECT_EQ(book->searchDocs[p].lowerText, lowerUnicodeText(book->pages[p].text));
  }
}

TEST(HelpBookFolder, ListsChaptersAndPictures) {
  const HelpFolder folder = loadHelpFolder(bookFixture());
  std::vector<std::string> chapters;
  for (const HelpFile& f : folder.chapters) chapters.push_back(f.name);
  // Sorted; README.md left out; the link to a file is read through.
  EXPECT_EQ(chapters, (std::vector<std::string>{"01-start.md", "02-cutting.md", "03-notes.md", "04-linked.md"}));
  // Index 3 is 04-linked.md in the list above. Its content must be that of the link's target,
  // which lies beside the manual folder and not in it.
  EXPECT_EQ(folder.chapters[3].content, testsupport::readFile(testsupport::dataPath("linked-chapter.md")));
  std::vector<std::string> images;
  for (const HelpFile& f : folder.images) images.push_back(f.name);
  // Pictures are sorted here, so their order from the loader is not tested. The chapter names
  // above are compared unsorted, because the loader's own order matters there.
  std::sort(images.begin(), images.end());
  // No Markdown, no README, no link to a file, nothing through the link to a folder.
  EXPECT_EQ(images, (std::vector<std::string>{"images/flow.svg", "images/sub/photo.png"}));
  for (const HelpFile& f : folder.images) {
    // Picture names are paths relative to the manual folder, subfolders included, so folder, slash
    // and name lead back to the file.
    EXPECT_EQ(f.content, testsupport::readFile(bookFixture() + "/" + f.name)) << f.name;
  }
}

TEST(HelpBookFolder, EmptyAndMissingFolders) {
  testsupport::ScratchDir empty("helpbook-empty");
  const HelpFolder none = loadHelpFolder(empty.str());
  EXPECT_TRUE(none.chapters.empty());
  EXPECT_TRUE(none.images.empty());
  // A folder that does not exist gives the same empty result as an empty one and no exception,
  // unlike a file that cannot be read, which makes loadHelpFolder throw.
  const HelpFolder missing = loadHelpFolder(empty.str("nothing-here"));
  EXPECT_TRUE(missing.chapters.empty());
  EXPECT_TRUE(missing.images.empty());
  // An existing folder without chapters is read, and gives a book without chapters.
  testsupport::writeFile(empty.str("picture.png"), "png");
  // An existing folder counts as the manual even without a chapter in it, so the built-in one does
  // not step in. Only the missing folder in FallsBackToTheBuiltInManual leads there.
  EnvVar env("MIRSEL_HELP", empty.str());
  const HelpBookRef book = loadHelpBook();
  EXPECT_TRUE(book->chapters.empty());
  EXPECT_EQ(book->images.count("picture.png"), 1u);
}

// Fails for one chapter and reads the others normally, so the test shows that a single unreadable
// file is enough to give up the whole folder.
std::string failingHelpReader(const std::string& path) {
  if (path.ends_with("02-cutting.md")) throw std::system_error(EACCES, std::generic_category(), "cannot open " + path);
  return testsupport::readFile(path);
}

// Replaces the file reader for one scope. helpFileReader() returns a reference to a shared slot,
// so the swap reaches every load made while this object lives, and the destructor must put the
// earlier reader back for the tests that follow.
struct HelpReaderSwap {
  // The member initializer runs before the constructor's body, so the earlier reader is saved
  // before it is overwritten.
  HelpFileReader old = helpFileReader();
  explicit HelpReaderSwap(HelpFileReader reader) { helpFileReader() = reader; }
  ~HelpReaderSwap() { helpFileReader() = old; }
};

TEST(HelpBookFolder, FallsBackToTheBuiltInManual) {
  {
    // The enclosing block ends the swap before the cases below, which must fall back because of
    // their folder and not because of a failing reader.
    HelpReaderSwap swap(failingHelpReader);
    // loadHelpFolder lets the read error out to its caller; loadHelpBook, given the same folder
    // and reader below, turns it into the built-in manual.
    EXPECT_THROW(loadHelpFolder(bookFixture()), std::system_error);
    EnvVar env("MIRSEL_HELP", bookFixture());
    EXPECT_EQ(loadHelpBook()->chapters.size(), builtinChapterCount());
  }
  struct Case {
    const char* what;
    std::string folder;
  } cases[] = {
      {"a file", bookFixture() + "/01-start.md"},
      {"a missing folder", bookFixture() + "/missing"},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    // Set anew inside the loop, so each case's value lasts for its own iteration only.
    EnvVar env("MIRSEL_HELP", c.folder);
    EXPECT_EQ(loadHelpBook()->chapters.size(), builtinChapterCount()) << c.what;
  }
  // A variable that is not set at all is a separate case from the empty value in the table above.
  EnvVar unset("MIRSEL_HELP", std::nullopt);
  EXPECT_EQ(loadHelpBook()->chapters.size(), builtinChapterCount());
}

// The files of assets/help: chapters in name order, then every other file by its path.
TEST(HelpBookBuiltin, TablesHoldTheFilesOfTheHelpFolder) {
  const fs::path root = fs::path(MIRSEL_SOURCE_DIR) / "assets" / "help";
  std::vector<std::string> chapters, images;
  std::error_code ec;
  // The error_code overload returns false for a missing folder instead of throwing. Both lists
  // then stay empty, and the built-in tables are expected to be empty too.
  if (fs::is_directory(root, ec)) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      // generic_string writes "/" on every platform, which the search for a slash below and the
      // names in the tables rely on.
      const std::string rel = fs::relative(e.path(), root).generic_string();
      const bool md = endsWithIgnoringCase(rel, ".md");
      // A README beside the pictures says how they are made; it is no picture.
      const std::string base = lowerText(e.path().filename().string());
      // Matches "readme" alone or followed by a dot, in any case: "README.txt" counts,
      // "readme-flow.png" does not.
      const bool readme = base == "readme" || base.rfind("readme.", 0) == 0;
      if (!md && !readme) images.push_back(rel);
      else if (rel.find('/') == std::string::npos && !equalsIgnoringCase(rel, "readme.md")) chapters.push_back(rel);
    }
  }
  // The tables are compared index by index, so they have to be in this same byte order.
  std::sort(chapters.begin(), chapters.end());
  std::sort(images.begin(), images.end());
  const auto check = [&](const std::vector<BuiltinHelpFile>& table, const std::vector<std::string>& names) {
    // ASSERT_EQ returns from the lambda only: it keeps the loop from running past the shorter
    // list, and the other table is still checked.
    ASSERT_EQ(table.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(table[i].name, names[i]);
      EXPECT_EQ(table[i].content, testsupport::readFile((root / names[i]).string())) << names[i];
    }
  };
  check(builtinHelpChapters(), chapters);
  check(builtinHelpImages(), images);
  EnvVar unset("MIRSEL_HELP", std::nullopt);
  const HelpBookRef book = loadHelpBook();
  ASSERT_EQ(book->chapters.size(), chapters.size());
  for (size_t i = 0; i < chapters.size(); ++i) EXPECT_EQ(book->chapters[i].file, chapters[i]);
  EXPECT_EQ(book->images.size(), images.size());
}

// Builds from chapters in memory, without pictures, so neither MIRSEL_HELP nor the disk plays a
// part in these tests.
HelpBookRef bookOf(std::vector<HelpFile> chapters) { return buildHelpBook(chapters, {}); }

TEST(HelpBookBuild, TitlesIdsAndPages) {
  const HelpBookRef book = bookOf({
      {"01-a.md", "# Getting Started {#getting-started}\n\n## Options {.wide}\n\n## Safety {#safety}\n"},
      {"02-b.md", "Intro\n\n## Notes\n\nText\n\n# Later Title\n\n## Safety\n"},
      {"03-c.txt.md", "No heading at all\n"},
  });
  ASSERT_EQ(book->chapters.size(), 3u);
  EXPECT_EQ(book->chapters[0].title, "Getting Started");
  // The first level-1 heading names the chapter even when it is not the first page.
  EXPECT_EQ(book->chapters[1].title, "Later Title");
  // Without a level-1 heading the file name serves as title, less its last extension:
  // "03-c.txt.md" becomes "03-c.txt".
  EXPECT_EQ(book->chapters[2].title, "03-c.txt");
  // The first two chapters hold pages 0 to 5. A chapter without pages gets first 6 and last 5, so
  // a loop from first to last runs zero times.
  EXPECT_EQ(book->chapters[2].firstPage, 6);
  EXPECT_EQ(book->chapters[2].lastPage, 5);
  ASSERT_EQ(book->pages.size(), 6u);
  EXPECT_EQ(book->pages[0].ids, (std::vector<std::string>{"getting-started"}));
  EXPECT_TRUE(book->pages[0].explicitIds);
  // Braces that do not start with "#" are no id list, so they stay in the title and also go into
  // the slug made from it.
  EXPECT_EQ(book->pages[1].title, "Options {.wide}");
  EXPECT_EQ(book->pages[1].ids, (std::vector<std::string>{"options-wide"}));
  EXPECT_FALSE(book->pages[1].explicitIds);
  // Blocks before the first heading are in the chapter but on no page.
  EXPECT_EQ(book->pages[3].title, "Notes");
  // Block indices count within the chapter: "Intro" is block 0, the heading "Notes" block 1. The
  // page's text runs from its heading up to the next one, so it leaves out "Intro".
  EXPECT_EQ(book->pages[3].block, 1);
  EXPECT_EQ(book->pages[3].text, "Notes\nText");
  // Two pages name "safety": the first keeps it.
  EXPECT_EQ(findAnchor(*book, "safety"), 2);
  // Page 5 keeps the slug made from its title among its ids although the anchor leads to page 2,
  // so an id listed on a page need not lead back to it.
  EXPECT_EQ(book->pages[5].ids, (std::vector<std::string>{"safety"}));
}

// Id lists are collected for "#" headings only and handed to the pages by position. Here the lists
// are [a] [b] [c] for four pages: "Setext" takes b, "B" takes c, and "C", with no list left, falls
// back to the slug of its title.
TEST(HelpBookBuild, SetextHeadingShiftsThePairing) {
  const HelpBookRef book = bookOf({{"a.md", "# A {#a}\n\nSetext\n------\n\n## B {#b}\n\n## C {#c}\n"}});
  ASSERT_EQ(book->pages.size(), 4u);
  EXPECT_EQ(book->pages[1].title, "Setext");
  EXPECT_EQ(book->pages[1].ids, (std::vector<std::string>{"b"}));
  EXPECT_EQ(book->pages[2].ids, (std::vector<std::string>{"c"}));
  EXPECT_EQ(book->pages[3].ids, (std::vector<std::string>{"c"}));
  EXPECT_FALSE(book->pages[3].explicitIds);
  // Both page 2 and page 3 now carry "c"; the earlier page wins the anchor.
  EXPECT_EQ(findAnchor(*book, "c"), 2);
}

TEST(HelpBookLookup, Anchors) {
  const HelpBookRef book = bookOf({{"a.md", "# Start {#start}\n\n## Safety {#safety #rules}\n"}});
  // Any number of "#" is stripped at both ends, then the id must match whole and in the same case:
  // "Safety" and "saf" find nothing. A second id on a heading, like "rules", leads to the same
  // page.
  struct Case {
    const char* id;
    int32_t page;
  } cases[] = {{"safety", 1}, {"##safety", 1}, {"safety#", 1}, {"#rules#", 1}, {"Safety", -1},
               {"start", 0},  {"", -1},        {"###", -1},     {"saf", -1}};
  for (const Case& c : cases) EXPECT_EQ(findAnchor(*book, c.id), c.page) << c.id;
}

TEST(HelpBookLookup, LabelPages) {
  const HelpBookRef book = bookOf({{"a.md",
                                    "# Profile {#profile}\n\n## Cut Depth {#cut-depth}\n\n## Ramp {#profile-ramp}\n\n"
                                    "## Tabs\n\n## Both {#profile-both #both}\n"}});
  // The label is turned into a slug and looked up with the prefix and on its own. Only ids written
  // in a heading answer, and a label without letters or digits, like "?!", has no slug to look up.
  struct Case {
    const char* prefix;
    const char* label;
    int32_t page;
  } cases[] = {
      {"profile", "Cut Depth", 1},   // profile-cut-depth is missing, cut-depth answers
      {"profile", "Ramp", 2},        // profile-ramp
      {"pocket", "Ramp", -1},        // pocket-ramp and ramp are missing
      {"", "Cut Depth", 1},
      {"profile", "Tabs", -1},       // "tabs" was made from the title
      {"profile", "Both", 4},
      {"profile", "?!", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(findLabelPage(book.get(), c.prefix, c.label), c.page) << c.label;
  EXPECT_EQ(findLabelPage(nullptr, "profile", "Cut Depth"), -1);
}

TEST(HelpBookLookup, ChapterOfPage) {
  const HelpBookRef book = bookOf({{"a.md", "# A\n"}, {"b.md", "# B\n\n## C\n"}});
  EXPECT_TRUE(chapterOfPage(*book, 2).found);
  // Pages are numbered through the whole book: "A" is 0, "B" 1 and "C" 2, so page 2 belongs to
  // chapter 1 and page 3 is one past the end.
  EXPECT_EQ(chapterOfPage(*book, 2).chapter, 1);
  EXPECT_FALSE(chapterOfPage(*book, 3).found);
  EXPECT_FALSE(chapterOfPage(*book, -1).found);
  HelpBookRef slot;
  setHelpBook(slot, book);
  // The book is shared: the slot adds a second reference, and releasing it empties the slot. The
  // final count of 1 shows that nothing else still holds the book.
  EXPECT_EQ(slot.use_count(), 2);
  releaseHelpBook(slot);
  EXPECT_FALSE(slot);
  EXPECT_EQ(book.use_count(), 1);
}

// Chapters are files anyone can put in a MIRSEL_HELP folder: pieces of the chapter syntax in any
// order, with characters whose lower case is longer or shorter, build a book and search it without
// a fault, and every page and box stays inside its chapter.
TEST(HelpBookBuild, AnyTextBuildsAndSearches) {
  const char* const pieces[] = {"#",  "## ", "{", "}",   "{#", "#x", ":::", ":::tip T", "\n", "\r\n", "\r",
                                "```", "~~~", " ", "    ", "<!--mirsel-box ", "-->", "<!--mirsel-box-end-->",
                                "\xC8\xBA", "\xE2\x84\xAA", "![p](images/a.png)", "[l](./b.md)", "| a | b |\n|---|---|",
                                "> ", "- ", "Tabs", "word", "\xFF", "---"};
  // 300 rounds in an ordinary run, 20000 in the long sweeps.
  const int rounds = testsupport::sweepRounds(300, 20000);
  // The fixed seed gives the same texts on every run, so a failing round can be repeated.
  uint32_t seed = 12345;
  const auto next = [&](uint32_t n) {
    // Unsigned arithmetic wraps at 32 bits, as this generator needs. Its lowest bits repeat after
    // short periods, hence the shift by 8 before the remainder; n must not be 0.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < rounds; ++round) {
    std::string text;
    const uint32_t count = next(60);
    for (uint32_t i = 0; i < count; ++i) text += pieces[next(sizeof pieces / sizeof pieces[0])];
    SCOPED_TRACE(text);
    // The same text is used twice, as it is and after a heading that carries the id "tabs", so
    // that at least one page exists in every round.
    const HelpBookRef book = bookOf({{"a.md", text}, {"b.md", "# Tabs {#tabs}\n" + text}});
    ASSERT_EQ(book->searchDocs.size(), book->pages.size());
    for (const HelpChapter& c : book->chapters) {
      const auto blocks = static_cast<int32_t>(c.doc->blocks.size());
      for (const BoxRange& b : c.boxes) {
        EXPECT_LE(0, b.first);
        EXPECT_LE(b.first, b.last);
        EXPECT_LT(b.last, blocks);
      }
      for (int32_t p = c.firstPage; p <= c.lastPage; ++p) EXPECT_LT(book->pages[static_cast<size_t>(p)].block, blocks);
    }
    // The page is not fixed: the random text of the first chapter may itself contain a heading
    // "Tabs", which would then take the anchor.
    EXPECT_GE(findAnchor(*book, "tabs"), 0);
    // The second and third queries hold the lower-case forms of U+023A and the Kelvin sign, so
    // matches fall where byte offsets in the lowered text differ from those in the original.
    for (const char* query : {"tabs", "\xE2\xB1\xA5 word", "k", "#"}) {
      for (const SearchResult& r : searchBook(book.get(), query, 60)) EXPECT_LE(r.snippet.size(), 400u);
    }
  }
}

}  // namespace
}  // namespace mirsel
