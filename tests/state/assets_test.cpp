/*
 * Checks the table of built-in files and how findResourceDir chooses a folder: one beside the
 * program comes first, then files unpacked under the cache home, and the path beside the program
 * again if the cache can't be written. The answer depends on where the executable lies, so the
 * fixture copies the running test binary into a bare folder and starts it there, filtered to a
 * single test. That child reads its question from the environment and hands the answer back
 * through a file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/fileio.h"
#include "state/assets.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace mirsel {
namespace {

// Run by the tests below in a copy of this program: writes findResourceDir's answer to a file.
TEST(AssetChild, Run) {
  const char* name = std::getenv("MIRSEL_ASSET_PROBE");
  const char* out = std::getenv("MIRSEL_ASSET_PROBE_OUT");
  // GTEST_FAIL returns from the test body, so a null name never reaches the call below.
  if (!name || !out) GTEST_FAIL() << "runs only inside the bare-folder test";
  std::ofstream(out) << findResourceDir(name);
}

TEST(Assets, TableHoldsDebianFonts) {
  const auto& table = assetTable();
  ASSERT_EQ(table.size(), 39u);
  int posts = 0, clipart = 0;
  for (const AssetEntry& e : table) {
    EXPECT_FALSE(e.bytes.empty()) << e.name;
    posts += e.folder == "posts";
    clipart += e.folder == "clipart";
  }
  // Of the 39 entries, 12 posts and 12 clipart leave 15, the number of files the extraction test
  // counts under assets.
  EXPECT_EQ(posts, 12);
  EXPECT_EQ(clipart, 12);
  // The checks by index pin the order of the table as well as its content.
  EXPECT_EQ(table[6].name, "fonts/DejaVuSans.ttf");
  EXPECT_EQ(table[6].bytes, readFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  EXPECT_EQ(table[2].bytes, readFileBytes("/usr/share/doc/fonts-dejavu-core/copyright"));
}

class BareFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    bare = test::freshDir("bare");
    cache = test::freshDir("cache");
    work = test::freshDir("work");
    fs::copy_file("/proc/self/exe", bare + "/probe");
    fs::permissions(bare + "/probe", fs::perms::owner_all);
    // A decoy: a search in the working folder would find this empty folder.
    fs::create_directories(work + "/posts");
  }
  // findResourceDir as the copied program answers it, started in the working folder.
  std::string probe(const std::string& name, const std::string& cacheHome) {
    std::string out = work + "/answer";
    // Drops the previous answer, so a child that fails to start gives "(none)" instead of a stale
    // path.
    fs::remove(out);
    std::string ignored;
    testsupport::runTool({"env", "-C", work, "XDG_CACHE_HOME=" + cacheHome, "MIRSEL_ASSET_PROBE=" + name,
                          "MIRSEL_ASSET_PROBE_OUT=" + out, bare + "/probe", "--gtest_filter=AssetChild.Run"},
                         ignored);
    return fs::exists(out) ? readFileBytes(out) : "(none)";
  }
  static int countFiles(const fs::path& dir) {
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(dir)) n += e.is_regular_file();
    return n;
  }
  std::string bare, cache, work;
};

TEST_F(BareFolder, ExtractsOnceIntoTheCache) {
  std::string assets = probe("assets", cache);
  ASSERT_EQ(fs::path(assets).filename(), "assets");
  fs::path root = fs::path(assets).parent_path();
  EXPECT_EQ(root.parent_path(), fs::path(cache) / "mirsel");
  // Searching backwards from position 0 can only match at the start, so a result of 0 means the
  // name has this prefix.
  EXPECT_EQ(root.filename().string().rfind("resources-", 0), 0u);
  EXPECT_EQ(countFiles(assets), 15);
  EXPECT_TRUE(fs::is_regular_file(root / "assets.ok"));
  EXPECT_EQ(fs::file_size(root / "assets.ok"), 0u);
  for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                           "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf"}) {
    std::string cmp = testsupport::runTool({"cmp", assets + "/fonts/" + font,
                                            std::string("/usr/share/fonts/truetype/dejavu/") + font}) == 0
                          ? "same\n"
                          : "";
    EXPECT_EQ(cmp, "same\n") << font;
  }
  // The marker stands: the second start writes nothing, even for a file deleted by hand.
  fs::remove(fs::path(assets) / "icon.png");
  EXPECT_EQ(probe("assets", cache), assets);
  EXPECT_FALSE(fs::exists(fs::path(assets) / "icon.png"));

  // "posts" in the working folder is not used; the built-in posts are.
  std::string posts = probe("posts", cache);
  EXPECT_EQ(posts, (root / "posts").string());
  EXPECT_EQ(countFiles(posts), 12);
  // While posts.ok exists the edited file survives another start; once the marker is removed, the
  // next start writes the built-in bytes over it.
  std::ofstream(posts + "/Grbl_mm.pp") << "changed";
  probe("posts", cache);
  EXPECT_EQ(readFileBytes(posts + "/Grbl_mm.pp"), "changed");
  fs::remove(root / "posts.ok");
  probe("posts", cache);
  std::string_view builtIn;
  for (const AssetEntry& e : assetTable())
    if (e.name == "Grbl_mm.pp") builtIn = e.bytes;
  EXPECT_EQ(readFileBytes(posts + "/Grbl_mm.pp"), builtIn);
  EXPECT_TRUE(fs::exists(root / "posts.ok"));

  // A name without built-in files writes only its marker.
  std::string examples = probe("examples", cache);
  EXPECT_FALSE(fs::exists(examples));
  EXPECT_TRUE(fs::exists(root / "examples.ok"));
}

TEST_F(BareFolder, FolderBesideProgramWins) {
  fs::create_directories(bare + "/assets");
  EXPECT_EQ(probe("assets", cache), bare + "/assets");
  EXPECT_FALSE(fs::exists(cache + "/mirsel"));
}

TEST_F(BareFolder, UnwritableCacheGivesProgramFolder) {
  // Folders can't be created under /proc, so unpacking fails and the answer is a path that doesn't
  // exist in the bare folder.
  EXPECT_EQ(probe("posts", "/proc/none"), bare + "/posts");
}

}  // namespace
}  // namespace mirsel
