// The installed-font registry and its cache file, on temporary folder trees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>

#include "fonts/registry.h"
#include "support/fonts/oracle.h"
#include "sfnt_builder.h"

namespace mirsel {
namespace {

using namespace fonttest;
namespace fs = std::filesystem;

// The trailing slash matters, since the tests append file names directly to this folder.
const std::string kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";
const std::string kLiberationDir = "/usr/share/fonts/truetype/liberation2/";
const std::string kCantarellRegistry = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";

// A small usable font with these names and OS/2 selection flags.
std::string madeFont(const std::string& family, const std::string& style, int fsSelection = 0) {
  // The minimal tables hold neither a name nor an OS/2 table, so appending both here creates no
  // duplicate tags.
  Tables t = minimalTables();
  // Name ids 1 and 2 are the family and the style. The helper widens each byte to two, so the
  // strings given here have to be ASCII.
  t.emplace_back("name", nameTable({{3, 1, 0x409, 1, utf16be(family)}, {3, 1, 0x409, 2, utf16be(style)}}));
  // Bit 0x20 marks bold and bit 0x01 italic, so 0x21 makes a bold italic font and the default 0
  // makes neither.
  t.emplace_back("OS/2", os2Table(fsSelection));
  return buildSfnt(t);
}

// A folder tree that lives as long as the object. The root is deleted both before and after use,
// so leftovers of an aborted run can't change the file counts, and two live trees must not share a
// root.
struct Tree {
  std::string root;
  explicit Tree(const std::string& name) : root(scratchPath(name)) {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~Tree() { fs::remove_all(root); }
  // Writes a file below the root, making the folders in between, and returns the full path in the
  // form the tests compare with registry references.
  std::string put(const std::string& rel, const std::string& bytes) const {
    const std::string path = root + "/" + rel;
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, bytes);
    return path;
  }
  // An unreadable source reads as an empty string, so it gives an empty file here and shows up
  // later as a failed expectation.
  std::string copy(const std::string& rel, const std::string& from) const { return put(rel, readFile(from)); }
};

// A registry over these folders, counting the files it probes and opens.
struct Counted {
  // The callbacks below capture this, so a Counted has to stay where it was constructed: a copy
  // would go on counting into the first object.
  FontRegistry reg;
  int probes = 0;
  int opens = 0;
  Counted(std::vector<std::string> folders, const std::string& cache) {
    // The list is captured by value because the constructor's parameter is gone by the time the
    // registry asks for the folders.
    reg.folders = [folders] { return folders; };
    reg.cachePath = cache;
    // Counts files rather than faces: the empty face list asks for all faces, so a collection of
    // two is one probe.
    reg.probeFile = [this](const std::string& path) {
      ++probes;
      return fontFileFaces(path, {});
    };
    // The count goes up before loading, so an attempt that throws is counted too.
    reg.openFont = [this](const std::string& ref) {
      ++opens;
      return loadFontFile(ref);
    };
  }
};

// Keeps the order of the list, so comparing its result also checks how the registry sorted the
// entries.
std::vector<std::string> refsOf(const std::vector<FontEntry>& list) {
  std::vector<std::string> out;
  for (const FontEntry& e : list) out.push_back(e.ref);
  return out;
}

// The folder list repeats a, names a/sub inside it, and has links leading to a file and to a
// folder. Each real file must still be probed just once, and neither link may add an entry.
TEST(FontRegistryScan, FoldersLinksCollectionsAndUnusableFiles) {
  Tree t("scan");
  const std::string one = t.put("a/one.ttf", madeFont("Fam A", "Regular"));
  const std::string two = t.put("a/sub/two.otf", madeFont("Fam A", "Bold", 0x20));
  const std::string upper = t.put("a/UPPER.TTF", madeFont("Upper", "Regular"));
  const std::string junk = t.put("a/junk.ttf", "not a font at all");
  // These are valid font bytes, so if the file is left out it is because of its extension and not
  // its content.
  t.put("a/note.txt", madeFont("Text", "Regular"));
  // This folder lies beside the scanned ones and can be reached only through the linkdir link, so
  // "Linked" must not turn up as a family.
  t.put("elsewhere/three.ttf", madeFont("Linked", "Regular"));
  ASSERT_EQ(symlink(one.c_str(), (t.root + "/a/link.ttf").c_str()), 0);
  ASSERT_EQ(symlink((t.root + "/elsewhere").c_str(), (t.root + "/a/linkdir").c_str()), 0);
  const std::string ttc = t.root + "/b/pair.ttc";
  fs::create_directories(t.root + "/b");
  std::string err;
  // The order of the two sources fixes the face numbers: the regular font is face 0 and the bold
  // one is face 1, referred to as pair.ttc#1.
  oracle({"make", "ttc", ttc, kDejaVuDir + "DejaVuSans.ttf," + kDejaVuDir + "DejaVuSans-Bold.ttf"}, &err);
  ASSERT_TRUE(fileExists(ttc)) << err;

  Counted c({t.root + "/a", t.root + "/a/sub", t.root + "/a", t.root + "/b"}, "");
  // The assets folder and the extra folder passed to the scan both repeat folders already listed,
  // which must not raise the counts.
  c.reg.assetsFontsDir = t.root + "/b";
  scanFonts(c.reg, {t.root + "/a/sub"});
  EXPECT_TRUE(c.reg.scanned);
  // The five files are one.ttf, two.otf, UPPER.TTF, junk.ttf and pair.ttc.
  EXPECT_EQ(c.probes, 5);
  // This counts files, the junk included. That there are also five entries is a coincidence: four
  // usable files, one of them with two faces.
  EXPECT_EQ(c.reg.parsedCount, 5);
  // Sorted by family, then style: Bold before Book and before Regular.
  EXPECT_EQ(refsOf(c.reg.entries), (std::vector<std::string>{ttc + "#1", ttc, two, one, upper}));
  EXPECT_EQ(refsOf(c.reg.unusable), (std::vector<std::string>{junk}));
  EXPECT_EQ(c.reg.families, (std::vector<std::string>{"DejaVu Sans", "Fam A", "Upper"}));
  EXPECT_TRUE(c.reg.entries[2].bold);
  EXPECT_FALSE(c.reg.entries[3].bold);
  // Family lookups ignore case, here and in the style query below.
  EXPECT_TRUE(hasFontFamily(c.reg, "fam a"));
  EXPECT_FALSE(hasFontFamily(c.reg, "Linked"));
  const AvailableStyles styles = availableStyles(c.reg, "DEJAVU SANS");
  EXPECT_TRUE(styles.bold);
  EXPECT_FALSE(styles.italic);
  EXPECT_FALSE(styles.boldItalic);
}

// Covers choosing a file by family and flags, reading flags out of style names, and the default
// font. No scan is called for here, so the first lookup has to start it.
TEST(FontRegistryScan, MatchingScoresAndStyleNames) {
  Tree t("match");
  for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"})
    t.copy(std::string("dejavu/") + f, kDejaVuDir + f);
  t.copy("lib/LiberationSans-Regular.ttf", kLiberationDir + "LiberationSans-Regular.ttf");
  t.copy("lib/LiberationSans-Italic.ttf", kLiberationDir + "LiberationSans-Italic.ttf");
  // Both made fonts leave their OS/2 flags at 0, so the bold and italic expected of them below can
  // come only from the words in their style names.
  const std::string semi = t.put("made/semi.ttf", madeFont("Semi", "SemiBold Italic"));
  const std::string heavy = t.put("made/heavy.ttf", madeFont("Semi", "Heavy Oblique"));
  Counted c({t.root}, "");
  EXPECT_EQ(findFontFile(c.reg, "DejaVu Sans", true, false), t.root + "/dejavu/DejaVuSans-Bold.ttf");
  EXPECT_EQ(findFontFile(c.reg, "dejavu sans", true, true), t.root + "/dejavu/DejaVuSans-BoldOblique.ttf");
  EXPECT_EQ(findFontFile(c.reg, "DejaVu Sans", false, false), t.root + "/dejavu/DejaVuSans.ttf");
  // Liberation Sans has just Regular and Italic here. For bold italic, Italic matches one of the
  // two wanted flags and Regular none, so Italic wins.
  EXPECT_EQ(findFontFile(c.reg, "Liberation Sans", true, true), t.root + "/lib/LiberationSans-Italic.ttf");
  // An unknown family gives an empty path and not some other family's file.
  EXPECT_EQ(findFontFile(c.reg, "Nope", false, false), "");
  for (const FontEntry& e : c.reg.entries)
    if (e.ref == semi || e.ref == heavy) {
      EXPECT_TRUE(e.bold) << e.style;
      EXPECT_TRUE(e.italic) << e.style;
    }
  // DejaVu Sans comes before Liberation Sans in the default order.
  EXPECT_EQ(defaultFontFile(c.reg), t.root + "/dejavu/DejaVuSans.ttf");
  EXPECT_EQ(defaultFontFamily(c.reg), "DejaVu Sans");
  // Family and style as fc-scan reads them, where name and OS/2 tables agree.
  for (const FontEntry& e : c.reg.entries) {
    // The two made fonts are left out because their zero OS/2 flags contradict their style names.
    if (e.ref == semi || e.ref == heavy) continue;
    std::string out;
    // The arguments go to the program without a shell, so the braces and the bar need no quoting.
    // The format has no newline, which lets the output be compared exactly.
    ASSERT_EQ(runTool({"/usr/bin/fc-scan", "--format", "%{family[0]}|%{style[0]}", e.ref}, &out), 0);
    EXPECT_EQ(out, e.family + "|" + e.style);
  }
}

// With neither DejaVu Sans nor Liberation Sans installed, the default is Cantarell, which also
// sorts ahead of Zed. With no fonts at all, lookups return empty strings.
TEST(FontRegistryScan, DefaultsWithoutPreferredFamiliesOrWithoutFonts) {
  Tree t("defaults");
  const std::string cant = t.copy("Cantarell-Regular.otf", kCantarellRegistry);
  t.put("zed.ttf", madeFont("Zed", "Regular"));
  Counted c({t.root}, "");
  EXPECT_EQ(defaultFontFile(c.reg), cant);
  EXPECT_EQ(defaultFontFamily(c.reg), "Cantarell");
  Tree empty("nofonts");
  Counted none({empty.root}, "");
  EXPECT_EQ(defaultFontFile(none.reg), "");
  EXPECT_EQ(defaultFontFamily(none.reg), "");
  EXPECT_EQ(findFontFile(none.reg, "Cantarell", false, false), "");
  // The path doesn't exist and the registry holds nothing to fall back on, so asking for the font
  // must throw.
  EXPECT_THROW(fontForFile(none.reg, cant + "x"), std::exception);
}

TEST(FontRegistryFonts, UnreadableFontFallsBackWithOneWarning) {
  Tree t("fallback");
  t.copy("DejaVuSans.ttf", kDejaVuDir + "DejaVuSans.ttf");
  const std::string other = t.copy("Other.ttf", kLiberationDir + "LiberationSans-Regular.ttf");
  Counted c({t.root}, "");
  // The scan has to come before the damage: Other.ttf is registered while it is still a good font
  // and fails only when opened.
  ensureFontsScanned(c.reg);
  // Eleven bytes, fewer than the 12 of an sfnt header, which gives the "too short" reason quoted
  // in the warning.
  writeFile(other, "damaged now");
  FontPtr f = fontForFile(c.reg, other);
  EXPECT_EQ(f->family, "DejaVu Sans");
  EXPECT_EQ(c.reg.warning,
            "Could not read the font Other.ttf (not a font file (too short)): using DejaVuSans.ttf instead");
  // Cleared so that a second warning for the same file would show.
  c.reg.warning.clear();
  // The same pointer is expected: the fallback is remembered under the damaged path, and the
  // default font's own path shares it too.
  EXPECT_EQ(fontForFile(c.reg, other), f);
  EXPECT_EQ(c.reg.warning, "");
  EXPECT_EQ(fontForFile(c.reg, t.root + "/DejaVuSans.ttf"), f);
  EXPECT_EQ(c.opens, 2);  // the damaged file once, the default once
}

// The size and modification time in whole seconds, joined as they stand in a cache line. The file
// must exist, since st is filled only by a successful stat.
std::string statLine(const std::string& path) {
  struct stat st;
  stat(path.c_str(), &st);
  return std::to_string(st.st_size) + "\t" + std::to_string(st.st_mtime);
}

TEST(FontCacheFile, WrittenTextAndWarmStart) {
  Tree t("cache");
  const std::string b = t.put("fonts/b.ttf", madeFont("Beta", "Bold Italic", 0x21));
  const std::string a = t.put("fonts/a.ttf", madeFont("Alpha", "Regular"));
  const std::string junk = t.put("fonts/junk.otf", "junk");
  // Neither config nor config/sub exists yet, so writing the cache has to create them.
  const std::string cache = t.root + "/config/sub/fonts.cache";
  Counted cold({t.root + "/fonts"}, cache);
  scanFonts(cold.reg, {});
  // A line holds seven tab-separated fields: path, size, time, family, style, bold and italic. The
  // junk file gets a line with empty names, which is what spares it a new probe at the next start.
  const std::string expected = "mirsel-fonts 4\n" + a + "\t" + statLine(a) + "\tAlpha\tRegular\t0\t0\n" + b + "\t" +
                               statLine(b) + "\tBeta\tBold Italic\t1\t1\n" + junk + "\t" + statLine(junk) +
                               "\t\t\t0\t0\n";
  EXPECT_EQ(readFile(cache), expected);
  // A warm start opens no font file and leaves the cache alone.
  struct utimbuf old = {1000, 1000};
  // An old time is put on the cache file so that any rewrite would show as a change from 1000.
  utime(cache.c_str(), &old);
  // A new registry has nothing in memory, so zero probes means that the cache alone answered.
  Counted warm({t.root + "/fonts"}, cache);
  scanFonts(warm.reg, {});
  EXPECT_EQ(warm.probes, 0);
  EXPECT_EQ(warm.reg.parsedCount, 0);
  EXPECT_EQ(refsOf(warm.reg.entries), refsOf(cold.reg.entries));
  EXPECT_EQ(refsOf(warm.reg.unusable), (std::vector<std::string>{junk}));
  EXPECT_TRUE(warm.reg.entries[1].bold);
  struct stat st;
  stat(cache.c_str(), &st);
  EXPECT_EQ(st.st_mtime, 1000);
  // A rescan works from memory.
  rescanFonts(warm.reg);
  EXPECT_EQ(warm.probes, 0);
  // A deleted font file rewrites the cache at the next scan.
  std::remove(a.c_str());
  rescanFonts(warm.reg);
  EXPECT_EQ(warm.probes, 0);
  EXPECT_EQ(readFile(cache).find(a), std::string::npos);
  // A changed file is probed again.
  writeFile(b, madeFont("Beta", "Regular"));
  // The time is set by hand because a rewrite within the same second could leave the file's time
  // unchanged.
  struct utimbuf newer = {5000, 5000};
  utime(b.c_str(), &newer);
  rescanFonts(warm.reg);
  EXPECT_EQ(warm.probes, 1);
  // Beta has moved up to index 0 because Alpha's file was deleted above.
  EXPECT_EQ(warm.reg.entries[0].style, "Regular");
}

TEST(FontCacheFile, ForeignDamagedAndShortLines) {
  Tree t("cachecases");
  const std::string a = t.put("fonts/a.ttf", madeFont("Alpha", "Regular"));
  const std::string b = t.put("fonts/b.ttf", madeFont("Beta", "Regular"));
  const std::string cache = t.root + "/fonts.cache";
  const std::string good = a + "\t" + statLine(a) + "\tAlpha\tRegular\t0\t0\n";
  const std::string goodB = b + "\t" + statLine(b) + "\tBeta\tRegular\t0\t0\n";
  // Each case gives a name, the cache text and the number of files to probe. A wrong version or an
  // unreadable number discards the whole cache, the good line included, hence 2. A line with a
  // field too few costs only its own file, hence 1. A surplus field is ignored, hence 0.
  const std::vector<std::tuple<std::string, std::string, int>> cases = {
      {"other version", "mirsel-fonts 3\n" + good + goodB, 2},
      {"size not a number", "mirsel-fonts 4\n" + good + b + "\tbig\t1\tBeta\tRegular\t0\t0\n", 2},
      {"six fields", "mirsel-fonts 4\n" + good + b + "\t" + statLine(b) + "\tBeta\tRegular\t0\n", 1},
      {"extra fields", "mirsel-fonts 4\n" + a + "\t" + statLine(a) + "\tAlpha\tRegular\t0\t0\tmore\n" + goodB, 0},
  };
  for (const auto& [name, text, probes] : cases) {
    writeFile(cache, text);
    Counted c({t.root + "/fonts"}, cache);
    scanFonts(c.reg, {});
    EXPECT_EQ(c.probes, probes) << name;
    EXPECT_EQ(c.reg.entries.size(), 2u) << name;
    // Set even when the text was rejected: it says the cache was looked at, not that it was used.
    EXPECT_TRUE(c.reg.cacheRead);
    // The header is 15 bytes with its newline. The version 3 case shows that a rejected cache is
    // replaced.
    EXPECT_EQ(readFile(cache).substr(0, 15), "mirsel-fonts 4\n") << name;
  }
}

TEST(FontCacheFile, CollectionsAndUnusableFiles) {
  Tree t("cachettc");
  const std::string ttc = t.root + "/fonts/pair.ttc";
  fs::create_directories(t.root + "/fonts");
  oracle({"make", "ttc", ttc, kDejaVuDir + "DejaVuSans.ttf," + kDejaVuDir + "DejaVuSans-Oblique.ttf"});
  ASSERT_TRUE(fileExists(ttc));
  const std::string junk = t.put("fonts/junk.ttf", "junk");
  const std::string cache = t.root + "/fonts.cache";
  Counted cold({t.root + "/fonts"}, cache);
  scanFonts(cold.reg, {});
  const std::string text = readFile(cache);
  // The tab after the path tells face 0, which has no suffix, from face 1, so the collection takes
  // two lines.
  EXPECT_NE(text.find(ttc + "\t"), std::string::npos);
  EXPECT_NE(text.find(ttc + "#1\t"), std::string::npos);
  Counted warm({t.root + "/fonts"}, cache);
  scanFonts(warm.reg, {});
  EXPECT_EQ(warm.probes, 0);
  // Book sorts before Oblique, so face 0 comes first here, unlike the pair with Bold in the scan
  // test.
  EXPECT_EQ(refsOf(warm.reg.entries), (std::vector<std::string>{ttc, ttc + "#1"}));
  EXPECT_EQ(refsOf(warm.reg.unusable), (std::vector<std::string>{junk}));
}

TEST(FontCacheFile, TabsInNamesAndPaths) {
  Tree t("cachetabs");
  // A tab or newline in a name would split the cache line, so each is expected to become a space,
  // in the entries as well as in the file.
  const std::string tabbed = t.put("fonts/tab.ttf", madeFont("Tab\tFam", "Reg\nular"));
  const std::string oddPath = t.put("fonts/odd\tname.ttf", madeFont("Odd", "Regular"));
  const std::string cache = t.root + "/fonts.cache";
  Counted cold({t.root + "/fonts"}, cache);
  scanFonts(cold.reg, {});
  ASSERT_EQ(cold.reg.entries.size(), 2u);
  // "Odd" sorts before "Tab Fam", which puts the cleaned name at index 1.
  EXPECT_EQ(cold.reg.entries[1].family, "Tab Fam");
  EXPECT_EQ(cold.reg.entries[1].style, "Reg ular");
  const std::string text = readFile(cache);
  EXPECT_NE(text.find(tabbed + "\t" + statLine(tabbed) + "\tTab Fam\tReg ular\t0\t0\n"), std::string::npos);
  // A path can't be altered like a name, because it has to lead back to the file, so this font
  // gets no line at all.
  EXPECT_EQ(text.find("odd"), std::string::npos);
  // The file whose path holds a tab is probed at every scan; the other is trusted.
  Counted warm({t.root + "/fonts"}, cache);
  scanFonts(warm.reg, {});
  EXPECT_EQ(warm.probes, 1);
  EXPECT_EQ(warm.reg.entries.size(), 2u);
  EXPECT_EQ(warm.reg.entries[1].family, "Tab Fam");
  (void)oddPath;
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

TEST(FontFolders, SystemHomeAndAssets) {
  const char* old = std::getenv("HOME");
  // Copied because the setenv call below may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  setenv("HOME", "/home/someone", 1);
  const std::vector<std::string> folders = fontFolders();
  // HOME is restored before the first assertion, since a failed ASSERT returns at once and would
  // leave the changed value to later tests.
  if (old) setenv("HOME", saved.c_str(), 1); else unsetenv("HOME");
  ASSERT_EQ(folders.size(), 6u);
  EXPECT_EQ(folders[0], "/usr/share/fonts");
  EXPECT_EQ(folders[1], "/usr/local/share/fonts");
  EXPECT_EQ(folders[2], "/home/someone/.fonts");
  EXPECT_EQ(folders[3], "/home/someone/.local/share/fonts");
  // The text "/assets/fonts" is 13 characters long. Only this tail is compared, as the test
  // doesn't fix what precedes it.
  EXPECT_EQ(folders[4].substr(folders[4].size() - 13), "/assets/fonts");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(folders[5], std::string(cwd) + "/assets/fonts");
}

}  // namespace
}  // namespace mirsel
