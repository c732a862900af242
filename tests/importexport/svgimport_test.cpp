// SVG import: page size and placement, names, what is left out, paint, and a drawing saved the way
// Inkscape saves one (data/layers.svg, from data/make_layers_svg.py) placed by python3-svgelements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/polyline.h"
#include "importexport/svgimport.h"
#include "importexport/svgwriter.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

std::string formatTestNumber(double x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", x);
  return buf;
}

Bounds itemBounds(const SvgImport& im) {
  Bounds all;
  for (const SvgItem& it : im.items) {
    Bounds b = pathBounds(it.path);
    extend(all, {b.minX, b.minY});
    extend(all, {b.maxX, b.maxY});
  }
  return all;
}

TEST(SvgImport, PageSizeAndPlacement) {
  struct Case {
    const char* root;  // attributes of the root
    const char* shape;
    double widthMm, heightMm;
    Bounds box;  // of all items, mm, y up
  } cases[] = {
      // The viewBox fills the page: the line runs from the top left to the bottom right.
      {"width=\"100mm\" height=\"50mm\" viewBox=\"0 0 200 100\"", "<line x1=\"0\" y1=\"0\" x2=\"200\" y2=\"100\"/>",
       100, 50, {0, 0, 100, 50}},
      // Aspect kept: s = 0.5, centred vertically, 25 mm from the top and the bottom.
      {"width=\"100mm\" height=\"100mm\" viewBox=\"0 0 200 100\"", "<rect width=\"200\" height=\"100\"/>", 100, 100,
       {0, 25, 100, 75}},
      {"width=\"100mm\" height=\"100mm\" viewBox=\"0 0 200 100\" preserveAspectRatio=\"none\"",
       "<rect width=\"200\" height=\"100\"/>", 100, 100, {0, 0, 100, 100}},
      {"width=\"100mm\" height=\"100mm\" viewBox=\"0 0 200 100\" preserveAspectRatio=\"xMinYMin slice\"",
       "<rect width=\"200\" height=\"100\"/>", 100, 100, {0, 0, 200, 100}},
      {"width=\"100mm\" height=\"100mm\" viewBox=\"0 0 200 100\" preserveAspectRatio=\" XMAXYMAX meet \"",
       "<rect width=\"200\" height=\"100\"/>", 100, 100, {0, 0, 100, 50}},
      {"width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 200\" preserveAspectRatio=\"xMaxYMid\"",
       "<rect width=\"100\" height=\"200\"/>", 100, 100, {50, 0, 100, 100}},
      // The viewBox's origin moves to the page's corner.
      {"width=\"10mm\" height=\"10mm\" viewBox=\"-5 -5 10 10\"", "<circle r=\"5\"/>", 10, 10, {0, 0, 10, 10}},
      // One side known: the other follows the viewBox's shape.
      {"width=\"100mm\" viewBox=\"0 0 200 100\"", "<rect width=\"200\" height=\"100\"/>", 100, 50, {0, 0, 100, 50}},
      {"height=\"1in\" viewBox=\"0 0 200 100\"", "<rect width=\"200\" height=\"100\"/>", 50.8, 25.4, {0, 0, 50.8, 25.4}},
      {"viewBox=\"0 0 100 50\"", "<rect width=\"100\" height=\"50\"/>", 26.458333333333332, 13.229166666666666,
       {0, 0, 26.458333333333332, 13.229166666666666}},
      // A viewBox with no area counts as none.
      {"viewBox=\"0 0 0 50\"", "<circle cx=\"50\" cy=\"50\" r=\"10\"/>", 15.875, 15.875, {10.583333333333334, 0, 15.875, 5.291666666666667}},
      // No viewBox and no size: measured from the origin to the far edge of the shapes.
      {"", "<circle cx=\"50\" cy=\"50\" r=\"10\"/>", 15.875, 15.875, {10.583333333333334, 0, 15.875, 5.291666666666667}},
      {"width=\"50%\" height=\"20mm\"", "<rect x=\"-10\" y=\"-10\" width=\"5\" height=\"5\"/>", 0, 20,
       {-10 * 0.26458333333333334, 20 + 5 * 0.26458333333333334, -5 * 0.26458333333333334, 20 + 10 * 0.26458333333333334}},
      {"width=\"96px\" height=\"48\"", "<line x1=\"0\" y1=\"0\" x2=\"96\" y2=\"48\"/>", 25.4, 12.7, {0, 0, 25.4, 12.7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    std::string text = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + c.root + ">" + c.shape + "</svg>";
    SvgImport im = importSvg(text);
    EXPECT_NEAR(im.widthMm, c.widthMm, 1e-12);
    EXPECT_NEAR(im.heightMm, c.heightMm, 1e-12);
    ASSERT_EQ(im.items.size(), 1u);
    Bounds b = itemBounds(im);
    EXPECT_NEAR(b.minX, c.box.minX, 1e-9);
    EXPECT_NEAR(b.minY, c.box.minY, 1e-9);
    EXPECT_NEAR(b.maxX, c.box.maxX, 1e-9);
    EXPECT_NEAR(b.maxY, c.box.maxY, 1e-9);
  }
  // The line of the first case keeps its direction: (0, 0) at the top left becomes (0, 50).
  SvgImport im = importSvg(
      "<svg width=\"100mm\" height=\"50mm\" viewBox=\"0 0 200 100\"><line x1=\"0\" y1=\"0\" x2=\"200\" y2=\"100\"/></svg>");
  EXPECT_NEAR(im.items[0].path.verts[0].p.y, 50, 1e-12);
  EXPECT_NEAR(im.items[0].path.verts[1].p.x, 100, 1e-12);
  EXPECT_NEAR(im.items[0].path.verts[1].p.y, 0, 1e-12);
}

TEST(SvgImport, NamesAndWhatIsLeftOut) {
  struct Case {
    const char* body;
    std::vector<std::string> names;  // one per item
  } cases[] = {
      {"<g inkscape:label=\"Layer 1\" id=\"layer1\"><g id=\"g12\"><path d=\"M0 0 L1 1\"/></g></g>", {"g12"}},
      {"<g inkscape:label=\"Layer 1\"><g><path d=\"M0 0 L1 1\"/></g></g>", {"Layer 1"}},
      {"<path id=\"own\" d=\"M0 0 L1 1\"/>", {""}},
      {"<a id=\"link\"><rect width=\"1\" height=\"1\"/></a>", {"link"}},
      {"<g id=\"a\"><rect width=\"1\" height=\"1\"/></g><rect width=\"1\" height=\"1\"/>", {"a", ""}},
      {"<path d=\"M0 0 L1 1 M2 2 L3 3 M5 5\"/>", {"", ""}},
      {"<rect width=\"1\" height=\"1\" style=\"display:none\"/>", {}},
      {"<g display=\"NONE\"><rect width=\"1\" height=\"1\"/></g>", {}},
      {"<defs><rect width=\"1\" height=\"1\"/></defs>", {}},
      {"<svg:defs><rect width=\"1\" height=\"1\"/></svg:defs>", {}},
      {"<text>t</text><use href=\"#x\"/><image width=\"1\" height=\"1\"/><symbol><rect width=\"1\" height=\"1\"/></symbol>",
       {}},
      {"<clipPath><rect width=\"1\" height=\"1\"/></clipPath><mask><rect width=\"1\" height=\"1\"/></mask>", {}},
      {"<switch><rect width=\"1\" height=\"1\"/><circle r=\"1\"/></switch>", {"", ""}},
      {"<rect width=\"1\" height=\"1\" visibility=\"hidden\"/><rect width=\"1\" height=\"1\" style=\"visibility:collapse\"/>",
       {}},
      // A hidden group does not hide its shapes; only the shape's own value counts.
      {"<g visibility=\"hidden\"><rect width=\"1\" height=\"1\"/></g>", {""}},
      {"<unknown><rect width=\"1\" height=\"1\"/></unknown>", {""}},
      {"<svg x=\"10\"><g id=\"in\"><rect width=\"1\" height=\"1\"/></g></svg>", {"in"}},
      {"<rect width=\"0\" height=\"1\"/><polyline points=\"1 1\"/>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    SvgImport im = importSvg(std::string("<svg xmlns:inkscape=\"i\">") + c.body + "</svg>");
    std::vector<std::string> names;
    for (const SvgItem& it : im.items) names.push_back(it.name);
    EXPECT_EQ(names, c.names);
  }
  // A nested svg is moved by its x and y; its own size and viewBox are not applied.
  SvgImport im = importSvg(
      "<svg width=\"100\" height=\"100\"><svg x=\"10\" y=\"20\" width=\"5\" viewBox=\"0 0 1 1\">"
      "<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/></svg></svg>");
  ASSERT_EQ(im.items.size(), 1u);
  EXPECT_NEAR(im.items[0].path.verts[0].p.x, 10 * 0.26458333333333334, 1e-12);
  EXPECT_NEAR(im.items[0].path.verts[1].p.x, 20 * 0.26458333333333334, 1e-12);
  EXPECT_NEAR(im.items[0].path.verts[0].p.y, 80 * 0.26458333333333334, 1e-12);
}

TEST(SvgImport, FillStrokeAndColour) {
  struct Case {
    const char* body;
    bool filled, stroked;
    int32_t color;
  } cases[] = {
      {"<rect width=\"1\" height=\"1\" fill=\"none\" stroke=\"none\"/>", false, false, 0},
      {"<rect width=\"1\" height=\"1\"/>", true, false, 0},
      {"<rect width=\"1\" height=\"1\" fill=\"red\" stroke=\"#00f\"/>", true, true, 0x0000FF},
      {"<rect width=\"1\" height=\"1\" fill=\"transparent\"/>", true, false, 0},
      {"<rect width=\"1\" height=\"1\" style=\"fill:none;stroke:rgb(0,255,0)\" stroke=\"red\"/>", false, true, 0x00FF00},
      {"<g fill=\"none\" stroke=\"#123456\"><rect width=\"1\" height=\"1\"/></g>", false, true, 0x123456},
      {"<g fill=\"red\"><rect width=\"1\" height=\"1\" fill=\"inherit\"/></g>", true, false, 0xFF0000},
      {"<g fill=\"red\"><rect width=\"1\" height=\"1\" fill=\"NONE\"/></g>", false, false, 0},
      {"<g stroke=\"red\"><g stroke=\"Inherit\"><rect width=\"1\" height=\"1\" fill=\"none\"/></g></g>", false, true,
       0xFF0000},
      {"<rect width=\"1\" height=\"1\" fill=\"url(#grad)\"/>", true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    SvgImport im = importSvg(std::string("<svg>") + c.body + "</svg>");
    ASSERT_EQ(im.items.size(), 1u);
    EXPECT_EQ(im.items[0].filled, c.filled);
    EXPECT_EQ(im.items[0].stroked, c.stroked);
    EXPECT_EQ(im.items[0].color, c.color);
  }
}

TEST(SvgImport, TransformsCompose) {
  // The group's transform acts after the shape's own: scale first, then move.
  SvgImport im = importSvg(
      "<svg width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"><g transform=\"translate(10 0)\">"
      "<line x1=\"1\" y1=\"0\" x2=\"2\" y2=\"0\" transform=\"scale(3)\"/></g></svg>");
  ASSERT_EQ(im.items.size(), 1u);
  EXPECT_NEAR(im.items[0].path.verts[0].p.x, 13, 1e-12);
  EXPECT_NEAR(im.items[0].path.verts[1].p.x, 16, 1e-12);
  EXPECT_NEAR(im.items[0].path.verts[1].p.y, 100, 1e-12);
  // A circle stays arcs under a rotation; under a skew it becomes Béziers.
  im = importSvg("<svg><circle r=\"5\" transform=\"rotate(20)\"/><circle r=\"5\" transform=\"skewX(20)\"/></svg>");
  ASSERT_EQ(im.items.size(), 2u);
  EXPECT_EQ(im.items[0].path.verts[0].kind, SegmentKind::arc);
  EXPECT_EQ(im.items[1].path.verts[0].kind, SegmentKind::bezier);
}

TEST(SvgImport, ByteOrderMarkRootNamesAndNonXml) {
  std::string doc = "<svg width=\"10mm\" height=\"10mm\"><rect width=\"5\" height=\"5\"/></svg>";
  SvgImport plain = importSvg(doc);
  SvgImport marked = importSvg("\xEF\xBB\xBF" + doc);
  ASSERT_EQ(plain.items.size(), 1u);
  ASSERT_EQ(marked.items.size(), 1u);
  EXPECT_EQ(marked.widthMm, plain.widthMm);
  EXPECT_EQ(pathBounds(marked.items[0].path).maxY, pathBounds(plain.items[0].path).maxY);
  // A prefixed root is an svg too.
  SvgImport prefixed = importSvg("<svg:svg xmlns:svg=\"s\" width=\"10mm\" height=\"10mm\"><svg:rect width=\"5\" height=\"5\"/></svg:svg>");
  EXPECT_NEAR(prefixed.widthMm, 10, 1e-12);
  EXPECT_EQ(prefixed.items.size(), 1u);
  // Another root still gives its shapes, the size taken from them (its width is not read).
  SvgImport other = importSvg("<drawing width=\"10mm\"><rect width=\"96\" height=\"48\"/></drawing>");
  ASSERT_EQ(other.items.size(), 1u);
  EXPECT_NEAR(other.widthMm, 25.4, 1e-12);
  EXPECT_NEAR(other.heightMm, 12.7, 1e-12);
  // Not XML, or no root: nothing, and no error raised.
  for (const char* text : {"", "not xml at all", "\x89PNG\r\n\x1a\n", "<", "<!-- only a comment -->", "\xEF\xBB\xBF"}) {
    SvgImport im = importSvg(text);
    EXPECT_TRUE(im.items.empty()) << text;
    EXPECT_EQ(im.widthMm, 0) << text;
    EXPECT_EQ(im.heightMm, 0) << text;
  }
  // Faults after the root: what was read is imported.
  SvgImport cut = importSvg("<svg><rect width=\"1\" height=\"1\"/><g><circle r=\"1\"/>");
  EXPECT_EQ(cut.items.size(), 2u);
}

TEST(SvgImport, InkscapeLayersMatchSvgelements) {
  std::string path = testsupport::dataPath("layers.svg");
  SvgImport im = importSvgFile(path);
  EXPECT_NEAR(im.widthMm, 200, 1e-12);
  EXPECT_NEAR(im.heightMm, 100, 1e-12);
  struct Want {
    const char* id;
    const char* name;
    bool filled, stroked;
    int32_t color;
    double tolerance;  // mm; the skewed ellipse is Béziers a quarter turn each
  } want[] = {
      {"cutRect", "Cut", false, true, 0xFF0000, 1e-5},
      {"cutPath", "g12", true, false, 0x00FF00, 1e-5},
      {"smallCircle", "g12", false, true, 0x0000FF, 1e-5},
      {"tri", "Engrave", true, false, 0x123456, 1e-5},
      {"ell", "Engrave", true, true, 0x000000, 6e-3},
  };
  ASSERT_EQ(im.items.size(), std::size(want));
  auto box = testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/importexport/data/svgimport_oracle.py", "bbox",
                                    testsupport::readFile(path), "svgimport");
  for (size_t i = 0; i < std::size(want); ++i) {
    const Want& w = want[i];
    const SvgItem& it = im.items[i];
    SCOPED_TRACE(w.id);
    EXPECT_EQ(it.name, w.name);
    EXPECT_EQ(it.filled, w.filled);
    EXPECT_EQ(it.stroked, w.stroked);
    EXPECT_EQ(it.color, w.color);
    // Bounds of the curve itself: pathBounds bounds Béziers only to a hundredth.
    Bounds b;
    for (Vec2 p : flattenPath(it.path, 1e-7)) extend(b, p);
    std::string id = w.id;
    ASSERT_TRUE(box.count(id + ".minx"));
    EXPECT_NEAR(b.minX, box[id + ".minx"] * im.widthMm, w.tolerance);
    EXPECT_NEAR(b.maxX, box[id + ".maxx"] * im.widthMm, w.tolerance);
    EXPECT_NEAR(b.minY, box[id + ".miny"] * im.heightMm, w.tolerance);
    EXPECT_NEAR(b.maxY, box[id + ".maxy"] * im.heightMm, w.tolerance);
  }
  // A missing file is the caller's error.
  EXPECT_THROW(importSvgFile(path + ".missing"), std::system_error);
}

// Ellipses, elliptical arcs and circles under a non-uniform scale, against svgelements: one cubic
// per quarter strays 1.8e-4 of the radius (0.07 mm at 400 mm), so the big ones are cut finer and
// every item keeps within the import's 0.01 mm of the exact curve.
TEST(SvgImport, EllipsesWithinTheToleranceOfSvgelements) {
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='1000mm' height='800mm' viewBox='0 0 1000 800'>"
      "<ellipse id='e1' cx='450' cy='400' rx='400' ry='170'/>"
      "<path id='a1' d='M 100 700 A 380 120 20 1 1 600 650'/>"
      "<circle id='c1' cx='300' cy='300' r='100' transform='scale(2.5 1)'/>"
      "<rect id='r1' x='20' y='20' width='300' height='200' rx='150' ry='60'/>"
      "<ellipse id='e2' cx='50' cy='50' rx='4' ry='2'/>"
      "</svg>";
  std::string file = testsupport::freshScratchPath("ellipses.svg");
  ASSERT_TRUE(testsupport::writeFile(file, svg));
  SvgImport im = importSvg(svg);
  ASSERT_EQ(im.items.size(), 5u);
  std::string question = "svg " + file + "\n";
  for (const SvgItem& it : im.items) {
    Polyline pts = flattenPath(it.path, 0.0005);
    question += "shape " + std::string(it.path.closed ? "1" : "0") + " " + std::to_string(pts.size()) + "\n";
    for (Vec2 p : pts) question += formatTestNumber(p.x) + " " + formatTestNumber(p.y) + "\n";
  }
  auto answers = testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/importexport/data/svgcurve_oracle.py", "miss",
                                        question, "svg-miss");
  EXPECT_EQ(answers["count"], 5);
  for (size_t i = 0; i < im.items.size(); ++i) EXPECT_LE(answers["miss_" + std::to_string(i)], 0.0106) << i;
  // The small ellipse keeps one cubic per quarter.
  EXPECT_EQ(im.items[4].path.verts.size(), 4u);
  std::remove(file.c_str());
}

// Coordinates that overflow to infinity (a viewBox of 1e-308, 1e308 under a transform) never reach
// the design: the contours are dropped, counted, and the rest is kept, so that the writer takes the
// drawing. A page size that overflows (1e308 inches) counts as not given.
TEST(SvgImport, NonFiniteContoursAreDroppedAndCounted) {
  struct Case {
    const char* svg;
    size_t kept;
    int32_t dropped;
  } cases[] = {
      {"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1e-308 1e-308' width='10mm' height='10mm'>"
       "<rect x='0' y='0' width='1e-308' height='1e-308'/><line x1='0' y1='0' x2='0' y2='0'/></svg>",
       0, 2},
      {"<svg xmlns='http://www.w3.org/2000/svg' width='1e308in' height='10mm' viewBox='0 0 10 10'>"
       "<rect x='1' y='1' width='5' height='5'/></svg>",
       1, 0},
      {"<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='100mm' viewBox='0 0 50 50'>"
       "<g transform='scale(1e308)'><circle cx='10' cy='10' r='5'/></g>"
       "<path d='M 1e308 0 L 10 10'/><rect x='1' y='1' width='5' height='5'/></svg>",
       1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.svg);
    SvgImport im = importSvg(c.svg);
    EXPECT_EQ(im.items.size(), c.kept);
    EXPECT_EQ(im.nonFinite, c.dropped);
    std::vector<Path> paths;
    for (const SvgItem& it : im.items) {
      paths.push_back(it.path);
      for (const PathVertex& v : it.path.verts) EXPECT_TRUE(std::isfinite(v.p.x) && std::isfinite(v.p.y));
    }
    EXPECT_TRUE(std::isfinite(im.widthMm) && std::isfinite(im.heightMm));
    EXPECT_NO_THROW(svgDocument(paths, im.widthMm, im.heightMm));
    if (c.dropped == 0) continue;
    EXPECT_NE(svgImportNote(im).find(std::to_string(c.dropped) + (c.dropped == 1 ? " contour" : " contours")),
              std::string::npos)
        << svgImportNote(im);
  }
}

// References to other elements are not imported, but the import says how many there were.
TEST(SvgImport, UseElementsAreCountedNotLost) {
  const char* svg =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='50mm' "
      "height='50mm' viewBox='0 0 50 50'><defs><rect id='part' width='5' height='5'/>"
      "<use id='inner' href='#part'/></defs><rect x='1' y='1' width='2' height='2'/>"
      "<use xlink:href='#part' x='10'/><g><use href='#part' x='20'/><svg:use xmlns:svg='http://www.w3.org/2000/svg' "
      "href='#part' x='30'/></g></svg>";
  SvgImport im = importSvg(svg);
  EXPECT_EQ(im.items.size(), 1u);
  EXPECT_EQ(im.skippedUse, 3);
  EXPECT_EQ(svgImportNote(im), "3 <use> references to other elements were not imported");
  EXPECT_EQ(svgImportNote(importSvg("<svg xmlns='http://www.w3.org/2000/svg'><use href='#a'/></svg>")),
            "1 <use> reference to another element was not imported");
  EXPECT_EQ(svgImportNote(importSvg("<svg xmlns='http://www.w3.org/2000/svg'><rect width='1' height='1'/></svg>")), "");
}

}  // namespace
}  // namespace mirsel
