// The entry-point table and the driver check, through a lookup that hands out fake driver functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_driver.h"

namespace mirsel {
namespace {

using namespace gl;

// The fakes are plain functions and can capture nothing, so their answers come from these globals.
// Nothing resets them between tests in one process: a test that depends on a value has to set it
// itself. Null means the driver returns no string at all.
const char* gVersion = nullptr;
const char* gRenderer = nullptr;
const char* gVendor = nullptr;
std::vector<std::string> gExtensionList;
// Shows whether an extension lookup went to the driver or was answered from the cache.
int gStringiCalls = 0;

const GLubyte* fakeGetString(GLenum name) {
  const char* s = name == GL_VERSION ? gVersion : name == GL_RENDERER ? gRenderer
                : name == GL_VENDOR ? gVendor : nullptr;
  return reinterpret_cast<const GLubyte*>(s);
}
// Writes only for the extension count. For any other name `*out` keeps what the caller put there.
void fakeGetIntegerv(GLenum name, GLint* out) {
  if (name == GL_NUM_EXTENSIONS) *out = static_cast<GLint>(gExtensionList.size());
}
// The pointer leads into a string of `gExtensionList`, so it holds only until that list changes.
// The index is not checked: a caller must stay below the count that fakeGetIntegerv reports.
const GLubyte* fakeGetStringi(GLenum, GLuint i) {
  ++gStringiCalls;
  return reinterpret_cast<const GLubyte*>(gExtensionList[i].c_str());
}
// Gives the other table entries a non-null address, and turns an unexpected call into a test
// failure. FAIL() returns from the function it stands in, which is why this one must return void.
void neverCalled() { FAIL() << "a driver function the check must not call"; }

// Every name resolves except those in `absent`; the string queries go to the fakes above.
// The fakes leave the table empty behind them, so that tests with a real context that run later in
// the same process load the driver's functions again.
class GlDriver : public ::testing::Test {
 protected:
  void TearDown() override { loadGl([](const char*) -> void* { return nullptr; }); }
};

// Refills the whole table and returns the names that loadGl reports as missing.
std::vector<std::string> loadFake(const std::vector<std::string>& absent) {
  return loadGl([&](const char* name) -> void* {
    std::string n = name;
    // Looked at before the fakes are handed out, so that a test can withhold the string queries as
    // well.
    for (const auto& a : absent) {
      if (a == n) return nullptr;
    }
    if (n == "glGetString") return reinterpret_cast<void*>(&fakeGetString);
    if (n == "glGetIntegerv") return reinterpret_cast<void*>(&fakeGetIntegerv);
    if (n == "glGetStringi") return reinterpret_cast<void*>(&fakeGetStringi);
    return reinterpret_cast<void*>(&neverCalled);
  });
}

TEST_F(GlDriver, TableHas132NamesInOrder) {
  const auto& names = glEntryPointNames();
  // ASSERT rather than EXPECT, because a shorter table would make the index 48 below read past its
  // end.
  ASSERT_EQ(names.size(), 132u);
  EXPECT_EQ(names.front(), "glGetString");
  EXPECT_EQ(names[48], "glClearDepthf");
  EXPECT_EQ(names.back(), "glBlitFramebuffer");
}

TEST_F(GlDriver, MissingListInTableOrder) {
  // The names are given in the reverse of table order, so a list that merely echoed the lookup's
  // order would not pass.
  auto missing = loadFake({"glBlitFramebuffer", "glClear", "glGetError"});
  EXPECT_EQ(missing, (std::vector<std::string>{"glGetError", "glClear", "glBlitFramebuffer"}));
  EXPECT_EQ(gl::glGetError, nullptr);
  EXPECT_NE(gl::glEnable, nullptr);
}

// Both numbers come back as 0 unless a digit, a dot and another digit are found: "3." yields 0 and
// 0, not 3 and 0. Only one digit of the minor number counts, so "4.10" reads as 4.1. A major
// number too large for an integer also gives 0 and 0.
TEST_F(GlDriver, ParseVersion) {
  struct Case {
    const char* text;
    int major, minor;
  } cases[] = {
      {"4.6.0 NVIDIA 535.1", 4, 6}, {"3.3 (Core Profile) Mesa", 3, 3}, {"OpenGL ES 3.2", 3, 2},
      {"4.10", 4, 1},  {"3", 0, 0}, {"3.", 0, 0}, {"3.x", 0, 0}, {"", 0, 0}, {"no digits", 0, 0},
      {"99999999999999999999.5", 0, 0},
  };
  for (const Case& c : cases) {
    auto [major, minor] = parseGlVersion(c.text);
    EXPECT_EQ(major, c.major) << c.text;
    EXPECT_EQ(minor, c.minor) << c.text;
  }
}

// A version below 3.3 is reported with the driver's own text, even where that text does not parse,
// as with "3". An empty renderer becomes "the graphics card", and a null vendor drops the
// parentheses. glClearDepthf and glDepthRangef may be missing without complaint. In the row with
// six absent names glClearDepthf is therefore left out, four of the other five are named in table
// order, and the last is counted as "1 more".
TEST_F(GlDriver, CheckMessages) {
  struct Case {
    const char* version;
    const char* renderer;
    const char* vendor;
    std::vector<std::string> absent;
    std::string message;
  } cases[] = {
      {nullptr, "llvmpipe", "Mesa", {},
       "Mirsel needs OpenGL 3.3 to draw, and the graphics driver did not say which OpenGL it has."},
      {"3.2.0 Mesa", "llvmpipe", "Mesa", {},
       "Mirsel needs OpenGL 3.3 to draw, and llvmpipe (Mesa) offers OpenGL 3.2.0 Mesa only."},
      {"2.1", "", "", {},
       "Mirsel needs OpenGL 3.3 to draw, and the graphics card offers OpenGL 2.1 only."},
      {"OpenGL 3.0 Something", "R", nullptr, {},
       "Mirsel needs OpenGL 3.3 to draw, and R offers OpenGL 3.0 Something only."},
      {"3", "R", "V", {}, "Mirsel needs OpenGL 3.3 to draw, and R (V) offers OpenGL 3 only."},
      {"4.5 (Core Profile)", "R", "V", {"glClearDepthf", "glDepthRangef"}, ""},
      {"3.3", "R", "V", {}, ""},
      {"4.5", "R", "V", {"glFlush", "glClearDepthf", "glFinish", "glUseProgram", "glBlitFramebuffer",
                         "glGenQueries"},
       "The graphics driver of R (V) (OpenGL 4.5) lacks parts of OpenGL that Mirsel draws with: "
       "glFlush, glGenQueries, glFinish, glUseProgram and 1 more."},
      {"4.5", "R", "V", {"glFlush", "glFinish"},
       "The graphics driver of R (V) (OpenGL 4.5) lacks parts of OpenGL that Mirsel draws with: "
       "glFlush, glFinish."},
  };
  for (const Case& c : cases) {
    gVersion = c.version;
    gRenderer = c.renderer;
    gVendor = c.vendor;
    auto missing = loadFake(c.absent);
    EXPECT_EQ(checkGlDriver(missing), c.message) << (c.version ? c.version : "(nil)");
  }
}

TEST_F(GlDriver, NoStringQueryMeansNoVersion) {
  // `gVersion` may still hold a good version from an earlier test; it must not matter, since the
  // null entry can't be called.
  auto missing = loadFake({"glGetString"});
  EXPECT_EQ(checkGlDriver(missing),
            "Mirsel needs OpenGL 3.3 to draw, and the graphics driver did not say which OpenGL it has.");
}

TEST_F(GlDriver, ExtensionsWholeNamesAndCachedOnce) {
  // Without the two query functions the cache stays unfilled and a later call tries again.
  loadFake({"glGetStringi"});
  gExtensionList = {"GL_ARB_conservative_depth", "GL_EXT_texture_sRGB"};
  EXPECT_FALSE(hasGlExtension("GL_EXT_texture_sRGB"));
  loadFake({});
  gStringiCalls = 0;
  EXPECT_TRUE(hasGlExtension("GL_EXT_texture_sRGB"));
  EXPECT_FALSE(hasGlExtension("GL_EXT_texture"));   // a prefix is not a name
  EXPECT_FALSE(hasGlExtension("gl_ext_texture_srgb"));
  // Two listed extensions cost one query each, and the three lookups above share that single
  // reading.
  EXPECT_EQ(gStringiCalls, 2);  // filled once, never refreshed
  gExtensionList.push_back("GL_LATE");
  EXPECT_FALSE(hasGlExtension("GL_LATE"));
}

}  // namespace
}  // namespace mirsel
