// The font preview cache on llvmpipe, against fonts that fontTools builds at run time into a
// temporary HOME/.fonts (make_preview_fonts.py) beside the installed DejaVu Sans.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "fonts/registry.h"
#include "gpu/gl_internal.h"
#include "postui/fontpreview.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

constexpr int64_t kAtlasBytes = 256 * 256;

// The temporary home folder with the fixture fonts, made once per test process and removed at its
// end; HOME points at it before the font registry first looks at the font folders.
const std::string& fixtureHome() {
  static testsupport::ScratchDir dir("postui-home");
  static testsupport::EnvVar home("HOME", dir.str());
  static const std::string path = [] {
    std::string err;
    const int rc = testsupport::runTool(
        {"/usr/bin/python3", std::string(MIRSEL_SOURCE_DIR) + "/tests/postui/make_preview_fonts.py",
         dir.str(".fonts")},
        nullptr, &err);
    if (rc != 0) ADD_FAILURE() << "make_preview_fonts.py failed: " << err;
    return dir.str();
  }();
  return path;
}

std::string family(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "Preview Family %02d", n);
  return name;
}

class FontPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    fixtureHome();
    ensureFontsScanned(fontRegistry());
    FontPreviewCache& cache = fontPreviewCache();
    cache.entries.clear();
    cache.loadStamp = 0;
    cache.loadsUnderStamp = 0;
  }
  void TearDown() override { fontPreviewCache().entries.clear(); }

  static std::vector<std::string> storedNames() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : fontPreviewCache().entries) names.push_back(name);
    return names;
  }
  // Families 00 to 39, three new ones a frame under stamps 1 to 14; their atlases.
  static std::vector<GlyphAtlasPtr> loadForty() {
    std::vector<GlyphAtlasPtr> atlases;
    for (int n = 0; n < 40; ++n) {
      const FontPreview p = fontPreviewAtlas(family(n), uint32_t(1 + n / 3));
      EXPECT_FALSE(p.deferred) << family(n);
      EXPECT_TRUE(p.atlas) << family(n);
      atlases.push_back(p.atlas);
    }
    EXPECT_EQ(fontPreviewCache().entries.size(), 40u);
    return atlases;
  }
};

TEST_F(FontPreviewTest, LoadsThreeNewFamiliesPerFrameAndDefersTheRest) {
  for (int n = 0; n < 10; ++n) {
    const FontPreview p = fontPreviewAtlas(family(n), 7);
    EXPECT_EQ(p.deferred, n >= 3) << family(n);
    EXPECT_EQ(bool(p.atlas), n < 3) << family(n);
  }
  EXPECT_EQ(storedNames(), (std::vector<std::string>{family(0), family(1), family(2)}));

  // A loaded atlas is the family's own regular face in a 256-pixel square texture.
  const FontPreview first = fontPreviewAtlas(family(0), 7);
  ASSERT_TRUE(first.atlas);
  EXPECT_EQ(first.atlas->font->family, family(0));
  EXPECT_EQ(first.atlas->page->width, 256);
  EXPECT_EQ(first.atlas->page->texture->width, 256);
  EXPECT_TRUE(gpuTextureValid(first.atlas->page->texture));

  // The next frame loads the next three; a stored family still comes back once the budget is spent.
  for (int n = 3; n < 10; ++n) {
    const FontPreview p = fontPreviewAtlas(family(n), 8);
    EXPECT_EQ(p.deferred, n >= 6) << family(n);
    EXPECT_EQ(bool(p.atlas), n < 6) << family(n);
  }
  const FontPreview again = fontPreviewAtlas(family(1), 8);
  EXPECT_FALSE(again.deferred);
  EXPECT_TRUE(again.atlas);
  EXPECT_EQ(fontPreviewCache().entries.size(), 6u);
  EXPECT_EQ(fontPreviewCache().entries[1].second.lastUse, 8u);
}

TEST_F(FontPreviewTest, FamilyLackingALetterOfItsNameIsRememberedWithoutAtlas) {
  // The face parses and shows most of its name; Q is what it lacks.
  const std::string ref = findFontFile(fontRegistry(), "Preview Lacks Q", false, false);
  ASSERT_FALSE(ref.empty());
  FontPtr font = loadFontFile(ref);
  EXPECT_FALSE(hasCodePoint(*font, 'Q'));
  EXPECT_TRUE(fontCoversText(*font, "Preview Lacks"));

  FontPreview p = fontPreviewAtlas("Preview Lacks Q", 3);
  EXPECT_FALSE(p.atlas);
  EXPECT_FALSE(p.deferred);
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Preview Lacks Q"});

  // Asked again in a new frame it costs no load: three other new families still load.
  p = fontPreviewAtlas("Preview Lacks Q", 4);
  EXPECT_FALSE(p.atlas);
  EXPECT_FALSE(p.deferred);
  for (int n = 0; n < 3; ++n) {
    const FontPreview q = fontPreviewAtlas(family(n), 4);
    EXPECT_FALSE(q.deferred) << family(n);
    EXPECT_TRUE(q.atlas) << family(n);
  }
  EXPECT_TRUE(fontPreviewAtlas(family(3), 4).deferred);
}

TEST_F(FontPreviewTest, FamiliesThatCannotBePreviewed) {
  // The oversized face is found and would preview: its size alone keeps it out.
  const std::string big = findFontFile(fontRegistry(), "Preview Oversized", false, false);
  ASSERT_FALSE(big.empty());
  struct stat st;
  ASSERT_EQ(::stat(big.c_str(), &st), 0);
  EXPECT_GT(st.st_size, kFontPreviewLargestFile);
  FontPtr bigFont = loadFontFile(big);
  EXPECT_TRUE(fontCoversText(*bigFont, "Preview Oversized"));

  // A face that stops inside its own tables after the registry has seen it.
  const std::string cut = findFontFile(fontRegistry(), family(49), false, false);
  ASSERT_FALSE(cut.empty());
  ASSERT_EQ(::truncate(cut.c_str(), 900), 0);

  struct Case {
    std::string family;
    bool atlas;
  };
  const std::vector<Case> cases = {
      {"Preview Oversized", false}, {"   ", false}, {"No Such Family", false}, {family(49), false},
      {"DejaVu Sans", true},        {family(48), true},
  };
  uint32_t stamp = 10;
  for (const Case& c : cases) {
    FontPreview p;
    EXPECT_NO_THROW(p = fontPreviewAtlas(c.family, stamp++)) << c.family;
    EXPECT_EQ(bool(p.atlas), c.atlas) << "'" << c.family << "'";
    EXPECT_FALSE(p.deferred) << c.family;
  }
  EXPECT_EQ(fontPreviewCache().entries.size(), cases.size());
  // The all-spaces family's face has every letter but no visible glyph for its name.
  FontPtr spaces = loadFontFile(fixtureHome() + "/.fonts/spaces.ttf");
  EXPECT_EQ(spaces->family, "   ");
  EXPECT_FALSE(fontCoversText(*spaces, "   "));
  EXPECT_TRUE(fontCoversText(*spaces, " A "));
}

TEST_F(FontPreviewTest, CoversTextDecodesUtf8AsTheProgramDoes) {
  // marks.ttf: space, A, U+0080 and U+FFFD; a plain face: letters, digits, space and U+00C3.
  FontPtr marks = loadFontFile(fixtureHome() + "/.fonts/marks.ttf");
  FontPtr plain = loadFontFile(fixtureHome() + "/.fonts/plain-00.ttf");
  FontPtr dejavu = loadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  struct Case {
    const Font* font;
    std::string text;
    bool covered;
  };
  const std::vector<Case> cases = {
      {plain.get(), "", false},
      {plain.get(), "   ", false},
      {plain.get(), "Ab 9", true},
      {plain.get(), "A-b", false},           // no hyphen
      {plain.get(), "\xC3\x83", true},       // U+00C3 whole
      {plain.get(), "A\xC3", false},         // cut off: U+FFFD, not U+00C3
      {marks.get(), "A\xC3", true},
      {marks.get(), "\xE2\x82", false},      // U+FFFD, then the stray byte 0x82 as itself
      {marks.get(), "\x80", true},           // a stray byte stands for its own value
      {plain.get(), "\x80", false},
      {marks.get(), "\xC2\x80", true},       // U+0080 as a whole form
      {marks.get(), "\xEF\xBF\xBD A", true},  // U+FFFD as a whole form
      {dejavu.get(), "DejaVu Sans \xC3\xA9\xE2\x82\xAC", true},
      {dejavu.get(), "A\xE4\xB8\xAD", false},   // U+4E2D is not in DejaVu Sans
  };
  for (const Case& c : cases)
    EXPECT_EQ(fontCoversText(const_cast<Font&>(*c.font), c.text), c.covered)
        << c.font->family << ": \"" << c.text << "\"";
}

TEST_F(FontPreviewTest, FortyFirstFamilyEvictsTheOldestAndFreesItsTexture) {
  std::vector<GlyphAtlasPtr> atlases = loadForty();
  // Family 00 is drawn again, so families 01 and 02 are the oldest; 01 comes first in the table.
  ASSERT_TRUE(fontPreviewAtlas(family(0), 20).atlas);

  // A 41st family without atlas: the eviction alone shows in the counted bytes.
  const int64_t before = glState().textureBytes;
  EXPECT_FALSE(fontPreviewAtlas("Preview Lacks Q", 21).atlas);
  EXPECT_EQ(glState().textureBytes, before - kAtlasBytes);
  EXPECT_FALSE(gpuTextureValid(atlases[1]->page->texture));
  for (int n = 0; n < 40; ++n) {
    if (n == 1) continue;
    EXPECT_TRUE(gpuTextureValid(atlases[n]->page->texture)) << family(n);
  }
  std::vector<std::string> want = {family(0)};
  for (int n = 2; n < 40; ++n) want.push_back(family(n));
  want.push_back("Preview Lacks Q");
  EXPECT_EQ(storedNames(), want);

  // The evicted atlas's last reference going frees nothing more.
  atlases[1].reset();
  EXPECT_EQ(glState().textureBytes, before - kAtlasBytes);

  // A later family with an atlas evicts 02 and adds its own texture.
  const FontPreview p = fontPreviewAtlas(family(40), 22);
  ASSERT_TRUE(p.atlas);
  EXPECT_EQ(glState().textureBytes, before - kAtlasBytes);
  EXPECT_FALSE(gpuTextureValid(atlases[2]->page->texture));
  EXPECT_EQ(fontPreviewCache().entries.size(), 40u);
  EXPECT_EQ(storedNames().front(), family(0));
  EXPECT_EQ(storedNames()[1], family(3));
}

TEST_F(FontPreviewTest, EvictionSparesEntriesDrawnInTheCurrentFrame) {
  std::vector<GlyphAtlasPtr> atlases = loadForty();
  // One frame draws all forty and then three new families: nothing it drew may be freed.
  for (int n = 0; n < 40; ++n) ASSERT_EQ(fontPreviewAtlas(family(n), 30).atlas, atlases[n]);
  const int64_t before = glState().textureBytes;
  for (int n = 40; n < 43; ++n) ASSERT_TRUE(fontPreviewAtlas(family(n), 30).atlas) << family(n);
  EXPECT_EQ(glState().textureBytes, before + 3 * kAtlasBytes);
  for (int n = 0; n < 40; ++n) EXPECT_TRUE(gpuTextureValid(atlases[n]->page->texture)) << family(n);
  EXPECT_EQ(fontPreviewCache().entries.size(), 43u);
  EXPECT_FALSE(evictFontPreview(30));

  // A frame later, a new family evicts the oldest as before: all share stamp 30, so the first.
  const FontPreview p = fontPreviewAtlas(family(43), 31);
  ASSERT_TRUE(p.atlas);
  EXPECT_FALSE(gpuTextureValid(atlases[0]->page->texture));
  EXPECT_EQ(glState().textureBytes, before + 3 * kAtlasBytes);
  EXPECT_EQ(fontPreviewCache().entries.size(), 43u);
  EXPECT_EQ(storedNames().front(), family(1));
  EXPECT_EQ(storedNames().back(), family(43));
}

}  // namespace
}  // namespace mirsel
