// Text objects through the process's font registry, pointed at a temporary folder of fonts.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/carets.h"
#include "document/objects.h"
#include "document/textobjects.h"
#include "document/textpaths.h"
#include "fonts/registry.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "support/fonts/oracle.h"

namespace mirsel {
namespace {

using namespace fonttest;
namespace fs = std::filesystem;

// The trailing slash is needed because file names are appended to this string directly.
const std::string kDejaVuDirTextobjects = "/usr/share/fonts/truetype/dejavu/";

// Gives a test its own folder holding just DejaVu Sans regular and bold, so that which fonts count
// as installed or missing does not depend on the machine's own fonts. The registry is shared by
// the whole process, so SetUp and TearDown both replace it.
class TextObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratchPath("textobjects");
    // A run that stopped before TearDown may have left files here, and an extra font would change
    // the choices the tests expect.
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
      writeFile(root_ + "/" + f, readFile(kDejaVuDirTextobjects + f));
    fontRegistry() = FontRegistry{};
    // The lambda captures a copy of the string, not the fixture, because the registry lives longer
    // than the fixture object.
    const std::string root = root_;
    fontRegistry().folders = [root] { return std::vector<std::string>{root}; };
  }
  void TearDown() override {
    // The registry is reset before the folder goes, so it does not keep pointing at deleted fonts.
    fontRegistry() = FontRegistry{};
    fs::remove_all(root_);
  }
  DocObject text(const std::string& s, const std::string& family, const std::string& path = "") {
    DocObject o = newTextObject(s, 10, 0, 0, family, false, false, TextAlign::left);
    if (!path.empty()) {
      o->text.fontPath = path;
      buildTextPaths(*o);
    }
    return o;
  }
  std::string root_;
};

TEST_F(TextObjects, FontChoiceAndMissingFonts) {
  // A stored file that does not exist here: the family's best file is used and stored.
  DocObject o = newTextObject("Hi", 10, 1, 2, "DejaVu Sans", true, false, TextAlign::left);
  EXPECT_EQ(o->name, "Text");
  EXPECT_EQ(o->kind, ObjKind::text);
  EXPECT_EQ(o->text.charSpacing, 100);
  EXPECT_EQ(o->text.lineSpacing, 100);
  // The first flag after the family asks for bold, so of the two files in the folder the bold one
  // is chosen.
  EXPECT_EQ(o->text.fontPath, root_ + "/DejaVuSans-Bold.ttf");
  EXPECT_FALSE(o->paths.empty());
  o->text.fontPath = "/nowhere/Gone.ttf";
  buildTextPaths(*o);
  EXPECT_EQ(o->text.fontPath, root_ + "/DejaVuSans-Bold.ttf");
  // A family that is not installed: reported missing until the default font is stored.
  DocObject m = std::make_shared<DocObjectData>();
  m->kind = ObjKind::text;
  // The copy brings the bold flag along, yet the default font stored below is the regular file: a
  // missing family does not get a bold substitute here.
  m->text = o->text;
  m->text.fontFamily = "Missing Family";
  m->text.fontPath = "/nowhere/Gone.ttf";
  EXPECT_EQ(missingFontName(m->text), "Missing Family");
  buildTextPaths(*m);
  EXPECT_EQ(m->text.fontPath, root_ + "/DejaVuSans.ttf");
  // The family is still "Missing Family"; what ends the report is that the stored path now names a
  // file that exists.
  EXPECT_EQ(missingFontName(m->text), "");
  // A Windows path with no family gives its file name.
  TextProps win;
  win.fontPath = "C:\\Fonts\\Foo.ttf";
  EXPECT_EQ(missingFontName(win), "Foo");
  TextProps none;
  EXPECT_EQ(missingFontName(none), "");
  // missingFonts walks groups depth first and lists a name once.
  auto group = [](std::vector<DocObject> children) {
    auto g = std::make_shared<DocObjectData>();
    g->kind = ObjKind::group;
    g->children = std::move(children);
    return g;
  };
  auto missing = [](const std::string& family) {
    auto t = std::make_shared<DocObjectData>();
    t->kind = ObjKind::text;
    t->text.fontFamily = family;
    return t;
  };
  // The walk meets Zeta, Alpha, Zeta again two groups deep, then an installed family and an object
  // that is no text. The expected list keeps the order of first meeting, so it is not sorted.
  const std::vector<DocObject> design = {group({missing("Zeta")}), group({group({missing("Alpha"), missing("Zeta")})}),
                                         missing("DejaVu Sans"), std::make_shared<DocObjectData>()};
  EXPECT_EQ(missingFonts(design), (std::vector<std::string>{"Zeta", "Alpha"}));
}

TEST_F(TextObjects, OutlineObjectsAndNoFonts) {
  DocObject hi = newTextObject("Hi", 10, 0, 0, "DejaVu Sans", false, false, TextAlign::left);
  // A layer set by hand shows that the outlines take it from the text object.
  hi->layer = 7;
  const std::vector<DocObject> parts = textOutlineObjects(*hi);
  // "H" is one contour and "i" is two, its stem and its dot.
  ASSERT_EQ(parts.size(), 3u);
  for (const DocObject& p : parts) {
    EXPECT_EQ(p->kind, ObjKind::path);
    EXPECT_EQ(p->name, "Text outline");
    EXPECT_EQ(p->layer, 7);
  }
  // The parts come in the order of the text's own paths, so index 2 is the same contour in both.
  EXPECT_EQ(parts[2]->path.verts.size(), hi->paths[2].verts.size());
  EXPECT_TRUE(textOutlineObjects(*std::make_shared<DocObjectData>()).empty());
  // Without any font the outlines stay as they were.
  fontRegistry() = FontRegistry{};
  const std::string empty = root_ + "/empty";
  fs::create_directories(empty);
  fontRegistry().folders = [empty] { return std::vector<std::string>{empty}; };
  // The stored file still exists under root_, so with its path left in place the text could still
  // be built from it.
  hi->text.fontPath.clear();
  // The text changes so that a rebuild would show: "O" and "e" alone have two contours each, and
  // the count could not stay at 3.
  hi->text.text = "Other";
  buildTextPaths(*hi);
  EXPECT_EQ(hi->paths.size(), 3u);
  EXPECT_EQ(hi->text.fontPath, "");
  EXPECT_TRUE(objectTextCarets(*hi).lines.empty());
}

// Adds up signed ring areas, so the counter of a letter is subtracted when its ring runs against
// the outer one. The total's sign depends on the direction of the outer rings, which is why
// callers take fabs.
double ringsArea(const std::vector<Path>& paths) {
  double area = 0;
  for (const Path& p : paths) area += polygonArea(flattenPath(p, 0.02));
  return area;
}

TEST_F(TextObjects, WeldedTextIsTheUnionOfItsLetters) {
  DocObject oo = newTextObject("OO", 10, 0, 0, "DejaVu Sans", false, false, TextAlign::left);
  oo->text.charSpacing = 70;  // the letters overlap
  buildTextPaths(*oo);
  // Copied before welding, because the next buildTextPaths replaces the object's paths.
  const std::vector<Path> letters = oo->paths;
  // Two letters with an outer ring and a counter each.
  ASSERT_EQ(letters.size(), 4u);
  oo->text.weld = true;
  buildTextPaths(*oo);
  ASSERT_FALSE(oo->paths.empty());
  for (const Path& p : oo->paths) {
    EXPECT_TRUE(p.closed);
    // Welding works on flattened outlines, so no curve segments remain in the result.
    for (const PathVertex& v : p.verts) EXPECT_EQ(v.kind, SegmentKind::line);
  }
  // shapely's union of the flattened letters (two rings each).
  nlohmann::json glyphs = nlohmann::json::array();
  for (int g = 0; g < 2; ++g) {
    nlohmann::json rings = nlohmann::json::array();
    for (int k = 0; k < 2; ++k) {
      nlohmann::json ring = nlohmann::json::array();
      // Ring k of letter g is at 2 * g + k, so the second letter's rings are 2 and 3. The
      // tolerance matches the one in ringsArea, so flattening adds no difference of its own to the
      // comparison.
      for (const Vec2& v : flattenPath(letters[2 * g + k], 0.02)) ring.push_back({v.x, v.y});
      rings.push_back(ring);
    }
    glyphs.push_back(rings);
  }
  const std::string path = scratchPath("weld.json");
  writeFile(path, glyphs.dump());
  std::string out, err;
  ASSERT_EQ(runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/union_area.py", path}, &out, &err), 0) << err;
  std::remove(path.c_str());
  const double expected = std::stod(out);
  EXPECT_NEAR(std::fabs(ringsArea(oo->paths)), expected, expected * 1e-4);
  // Without overlap the union would equal twice one letter's area, and the check above would pass
  // even if nothing had been merged.
  EXPECT_LT(expected, 2 * std::fabs(ringsArea({letters[0], letters[1]})));
  // One glyph of one contour stays as it is, curves and all.
  DocObject c = newTextObject("C", 10, 0, 0, "DejaVu Sans", false, false, TextAlign::left);
  const std::vector<Path> plain = c->paths;
  ASSERT_EQ(plain.size(), 1u);
  c->text.weld = true;
  buildTextPaths(*c);
  ASSERT_EQ(c->paths.size(), 1u);
  EXPECT_EQ(c->paths[0].verts.size(), plain[0].verts.size());
  // The segment kind is compared as well as the vertex count, to show the contour was not turned
  // into lines as the welded letters were.
  EXPECT_EQ(c->paths[0].verts[1].kind, plain[0].verts[1].kind);
}

TEST_F(TextObjects, CurveFrameAndObjectCarets) {
  TextProps p;
  EXPECT_FALSE(textCurveFrame(p).found);
  p.onCurve = true;
  // The curve is 20 long, so centred text has its anchor at x = 10. The offset of 2 moves it
  // square to the direction (1, 0), giving y = 2.
  p.curve = pathFromPoints({{0, 0}, {20, 0}}, false);
  p.align = TextAlign::center;
  p.curveOffset = 2;
  const TextCurveFrame f = textCurveFrame(p);
  ASSERT_TRUE(f.found);
  EXPECT_NEAR(f.point.x, 10, 1e-9);
  EXPECT_NEAR(f.point.y, 2, 1e-9);
  EXPECT_NEAR(f.direction.x, 1, 1e-12);
  DocObject o = newTextObject("AB", 10, 0, 0, "DejaVu Sans", false, false, TextAlign::left);
  const std::string stored = o->text.fontPath;
  // Caret layout must find a substitute font by itself here, as buildTextPaths does, but without
  // changing the object it was asked about.
  o->text.fontPath = "/nowhere.ttf";
  const TextCarets carets = objectTextCarets(*o);
  EXPECT_EQ(o->text.fontPath, "/nowhere.ttf");  // not stored by the caret layout
  ASSERT_EQ(carets.lines.size(), 1u);
  // Two letters have three caret places: before "A", between the letters and after "B".
  EXPECT_EQ(carets.lines[0].size(), 3u);
  EXPECT_TRUE(objectTextCarets(*std::make_shared<DocObjectData>()).lines.empty());
  (void)stored;
}

}  // namespace
}  // namespace mirsel
