// Files brought into the design: which files are taken, where their drawings land, the names and
// undo step they bring, LightBurn groups, and pictures loaded on the worker and fitted to the stock.
// The DXF and picture fixtures are made by ezdxf and Pillow at the start of the suite.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/calcworker.h"
#include "actions/collect.h"
#include "actions/fileimport.h"
#include "actions/systempaste.h"
#include "calc_support.h"
#include "codecs/bitmap.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "importexport/lbrn2.h"
#include "support/testsupport.h"
#include "support/actions/worker_support.h"

namespace mirsel {
namespace {

// Made once per run with one python3 call: logo.dxf holds a line, a circle and a closed polyline
// on layer "Cut"; parts.dxf a line and three references to a block, blocks.dxf one reference and
// nothing else; wide.png is 400 x 100 px and tall.png 100 x 400 px.
const std::string& fixtureDir() {
  // The initializer of a function-local static runs on the first call and not again, so a run
  // filtered down to tests without these fixtures does not start Python at all, and later callers
  // get the stored path back.
  static const std::string dir = [] {
    const std::string d = testsupport::scratchPath("import-fixtures");
    std::filesystem::create_directories(d);
    const std::string script = R"(
import sys, ezdxf
from PIL import Image
d = sys.argv[1]
doc = ezdxf.new('R2000')
doc.header['$INSUNITS'] = 4
doc.layers.add('Cut')
msp = doc.modelspace()
msp.add_line((10, 10), (60, 10), dxfattribs={'layer': 'Cut'})
msp.add_circle((100, 50), 20, dxfattribs={'layer': 'Cut'})
msp.add_lwpolyline([(150, 20), (200, 20), (200, 70)], close=True, dxfattribs={'layer': 'Cut'})
doc.saveas(d + '/logo.dxf')
for name, lines, refs in (('parts', 1, 3), ('blocks', 0, 1)):
    doc = ezdxf.new('R2000')
    block = doc.blocks.new(name='Bolt')
    block.add_circle((0, 0), 3)
    msp = doc.modelspace()
    for k in range(lines):
        msp.add_line((10, 10 + k), (60, 10 + k))
    for k in range(refs):
        msp.add_blockref('Bolt', (20 + 10 * k, 30))
    doc.saveas(d + '/' + name + '.dxf')
Image.new('RGB', (400, 100), (200, 30, 30)).save(d + '/wide.png')
Image.new('RGB', (100, 400), (30, 30, 200)).save(d + '/tall.png')
)";
    std::string out;
    // With python3 -c the script text takes the place of argv[0], so the directory passed after it
    // is sys.argv[1] inside the script.
    const int rc = testsupport::runTool({"/usr/bin/python3", "-c", script, d}, out);
    // An ASSERT would not compile here, because it returns without a value and this lambda must
    // return a string. A failed script is therefore recorded together with its output, and the
    // path is still handed back; the tests that need the files then fail on their own.
    EXPECT_EQ(rc, 0) << out;
    return d;
  }();
  return dir;
}

// Runs imports against the fixture's app and document, with the real worker hooks in place so that
// pictures go through the background thread. The worker's state is reached through a free function
// and outlives a single test, so construction and destruction both bring it to rest.
class FileImportTest : public CalcTest {
 protected:
  // The worker is stopped before its hooks are replaced, so that no running job sees them change.
  // The default hooks are put in because an earlier test may have left its own in the shared
  // state.
  FileImportTest() {
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
  }
  // A test may end with a picture that is finished but not collected. Stopping the worker first
  // means nothing can raise imageDone again after it is cleared, so the next test does not take an
  // old picture for its own.
  ~FileImportTest() override {
    stopCalcWorker();
    CalcWorkerState& w = calcWorkerState();
    w.imageDone = false;
  }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = scratch.str(name);
    testsupport::writeFile(path, text);
    return path;
  }
  // The frames until the worker's picture is collected.
  void collectPicture() {
    // The order matters: collecting before the flag is up would find no picture, and the test's
    // result would hang on the worker's speed. The collection runs on the test's own thread, which
    // is where the document changes.
    waitForFlag(calcWorkerState().imageDone);
    collectBackgroundResults(app, 0);
  }
  // Worked out from the job at each call, so it follows a stock size set with setJobField during
  // the test.
  Bounds stock() const { return stockRect(app.document->job); }
  static Vec2 centre(const Bounds& b) { return {0.5 * (b.minX + b.maxX), 0.5 * (b.minY + b.maxY)}; }
  // Covers the whole document, not just the last import, so a test that wants the bounds of one
  // drawing has to empty the object list first. Two opposite corners of each object are enough, as
  // its bounds are an upright rectangle. For an empty document the result is a default Bounds.
  Bounds addedBounds() const {
    Bounds all;
    for (const DocObject& o : app.document->objects) {
      const Bounds b = objectBounds(*o);
      extend(all, {b.minX, b.minY});
      extend(all, {b.maxX, b.maxY});
    }
    return all;
  }
  // An empty string stands for an empty undo stack, because back() on an empty vector is
  // undefined.
  std::string lastStep() const {
    return app.document->undoStack.empty() ? std::string() : app.document->undoStack.back().name;
  }
};

// An SVG of one 20 x 10 mm rectangle at (x, y) from the drawing's top left, y down.
std::string rectSvg(double x, double y, const std::string& id = "") {
  // The page is 1000 mm wide and its viewBox 1000 units wide, so one SVG unit is one millimetre
  // and the numbers in the tests can be read directly. The id goes on the group around the
  // rectangle, not on the rectangle itself, so a name that comes through has been inherited from
  // the parent.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"1000mm\" viewBox=\"0 0 1000 1000\">" +
         (id.empty() ? std::string("<g>") : "<g id=\"" + id + "\">") + "<rect x=\"" + std::to_string(x) + "\" y=\"" +
         std::to_string(y) + "\" width=\"20\" height=\"10\"/></g></svg>";
}

// The files that are written all hold the same good SVG text, so it is the extension alone that
// decides. A name without an extension leaves the end of the message blank, and the messages
// repeat the file name in its own case although the extension is compared without regard to case.
TEST_F(FileImportTest, OnlyVectorAndPictureFilesAreTaken) {
  struct Case {
    const char* name;
    std::string status;
    bool taken;
  };
  const Case cases[] = {
      {"plan.svgz", "Unsupported file: .svgz", false},
      {"README", "Unsupported file: ", false},
      {"part.stl", "Unsupported file: .stl", false},  // models have their own import
      {"PLAN.SVG", "Imported 1 vectors from PLAN.SVG", true},
      {"gone.PNG", "Import failed: gone.PNG not found", false},
  };
  for (const Case& c : cases) {
    // gone.PNG is deliberately not written: its extension is accepted in capitals, and the import
    // then stops at the missing file.
    const std::string path = std::string(c.name) == "gone.PNG" ? scratch.str(c.name) : write(c.name, rectSvg(10, 900));
    // Counted before each import because the document is not emptied between the cases, so the one
    // that succeeds leaves its object behind.
    const size_t objects = app.document->objects.size();
    EXPECT_EQ(importFile(app, path, 0, 0, false), c.taken) << c.name;
    EXPECT_EQ(app.status.message, c.status) << c.name;
    EXPECT_EQ(app.document->objects.size(), objects + (c.taken ? 1 : 0)) << c.name;
  }
}

// These files pass the check on the extension and fail on their contents. The first three are
// refused by their readers; empty.svg is a proper drawing with nothing in it, which gets a
// different message but also returns false. In each case the undo stack stays empty too, so the
// user is not left with an undo step that does nothing.
TEST_F(FileImportTest, FilesTheReadersRefuseChangeNothing) {
  struct Case {
    const char* name;
    std::string text, status;
  };
  const Case cases[] = {
      {"notes.dxf", "hello", "Import failed: DXF: not a DXF file"},
      {"page.svg", "<html><body/></html>", "Import failed: SVG: not an SVG drawing"},
      {"job.lbrn2", "<Project/>", "Import failed: not a LightBurn project"},
      {"empty.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "No vectors found in empty.svg"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(importFile(app, write(c.name, c.text), 0, 0, false)) << c.name;
    EXPECT_EQ(app.status.message, c.status) << c.name;
    EXPECT_TRUE(app.document->objects.empty()) << c.name;
    EXPECT_TRUE(app.document->undoStack.empty()) << c.name;
  }
  EXPECT_FALSE(importFile(app, scratch.str("missing.svg"), 0, 0, false));
  // rfind with position 0 can match only at the start, so this is a test for the beginning of the
  // message. The words after the prefix are left open.
  EXPECT_EQ(app.status.message.rfind("Import failed: ", 0), 0u) << app.status.message;
}

TEST_F(FileImportTest, DrawingsBesideTheStockAreBroughtOntoIt) {
  // The drawing's page is 1000 mm high with y flipped: SVG y 900 is 90..100 mm up the stock.
  struct Case {
    const char* what;
    double svgX, svgY;
    bool atPoint;
    bool moved;  // centred on the stock (or the point)
  };
  const Case cases[] = {
      {"partly on the stock", 290, 900, false, false},
      {"wholly right of it", 500, 900, false, true},
      {"wholly above it", 10, 100, false, true},
      {"dropped while on it", 10, 900, true, true},
      {"dropped while beside it", 500, 900, true, true},
  };
  // The point is passed in every case, also when atPoint is false, so the first three cases show
  // as well that it is then ignored.
  const Vec2 drop{70, 40};
  for (const Case& c : cases) {
    // addedBounds spans the whole document, so the drawing of the case before has to go or it
    // would widen the bounds.
    app.document->objects.clear();
    ASSERT_TRUE(importFile(app, write("d.svg", rectSvg(c.svgX, c.svgY)), drop.x, drop.y, c.atPoint)) << c.what;
    const Bounds b = addedBounds();
    EXPECT_NEAR(b.maxX - b.minX, 20, 1e-9) << c.what;
    // An unmoved drawing keeps its page position. For svgX 290 and svgY 900 the rectangle is 20
    // wide and 10 high, so its centre is at x 290 + 10 = 300 and, with y flipped, at 1000 - 900 -
    // 5 = 95. A drawing that touches the stock is left there even if part of it hangs over the
    // edge, unless it was dropped, in which case its centre goes to the drop point.
    const Vec2 want = !c.moved ? Vec2{c.svgX + 10, 1000 - c.svgY - 5} : c.atPoint ? drop : centre(stock());
    EXPECT_NEAR(centre(b).x, want.x, 1e-9) << c.what;
    EXPECT_NEAR(centre(b).y, want.y, 1e-9) << c.what;
  }
}

TEST_F(FileImportTest, ADxfOfThreePathsIsOneStepWithTheNewObjectsSelected) {
  // Added straight to the document, which records no undo step, so the single step found after the
  // import belongs to the import. It is selected to show that an import replaces the selection and
  // does not add to it.
  const DocObject old = addPathObject(*app.document, rectPath(0, 0, 5, 5), "Old");
  old->selected = true;
  ASSERT_TRUE(importFile(app, fixtureDir() + "/logo.dxf", 0, 0, false));
  EXPECT_EQ(app.status.message, "Imported 3 vectors from logo.dxf");
  ASSERT_EQ(app.document->undoStack.size(), 1u);
  EXPECT_EQ(lastStep(), "Import logo.dxf");
  ASSERT_EQ(app.document->objects.size(), 4u);
  EXPECT_FALSE(old->selected);
  // Index 0 is the old object; the imported ones follow it in the file's order. Their name is the
  // DXF layer, and an id other than 0 shows that they were registered with the document.
  for (size_t k = 1; k < 4; ++k) {
    EXPECT_TRUE(app.document->objects[k]->selected);
    EXPECT_EQ(app.document->objects[k]->name, "Cut");
    EXPECT_NE(app.document->objects[k]->id, 0);
  }
  // The drawing lies on the stock, in millimetres, where the file put it.
  const Bounds b = objectBounds(*app.document->objects[2]);
  EXPECT_NEAR(b.minX, 80, 1e-6);
  EXPECT_NEAR(b.maxY, 70, 1e-6);
}

// What a reader passed over is named in the import's message, also when nothing else was found, so
// that a drawing of block references or <use> elements never loses parts without a word.
TEST_F(FileImportTest, TheMessageCountsWhatTheReaderLeftOut) {
  // Both namespaces are declared because uses.svg refers once with xlink:href and once with plain
  // href, the second inside a group, and both have to be counted. The page is 100 mm for 100
  // units, so nothing is scaled.
  const std::string svgHead = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                              "width='100mm' height='100mm' viewBox='0 0 100 100'>";
  struct Case {
    std::string name, path, status;
    size_t added;
  };
  // The overflow cases rest on the largest double being about 1.8e308. A scale of 1e308 on a
  // circle at 10 gives 1e309, which becomes infinite, and so does the line's X1 of 1e308 under a
  // factor of 10. Such a contour is dropped and counted while its neighbours are kept, so
  // huge.lbrn2 brings in one rectangle and reports two. The cases with one and with several also
  // fix the wording, "was" against "were".
  const Case cases[] = {
      {"parts.dxf", fixtureDir() + "/parts.dxf",
       "Imported 1 vectors from parts.dxf; 3 block references (INSERT) were not imported", 1},
      {"blocks.dxf", fixtureDir() + "/blocks.dxf",
       "No vectors found in blocks.dxf; 1 block reference (INSERT) was not imported", 0},
      {"uses.svg",
       write("uses.svg", svgHead + "<defs><rect id='p' width='5' height='5'/></defs><rect x='1' y='1' width='2' "
                                   "height='2'/><use xlink:href='#p' x='10'/><g><use href='#p' x='20'/></g></svg>"),
       "Imported 1 vectors from uses.svg; 2 <use> references to other elements were not imported", 1},
      {"huge.svg",
       write("huge.svg", svgHead + "<g transform='scale(1e308)'><circle cx='10' cy='10' r='5'/></g>"
                                   "<rect x='1' y='1' width='5' height='5'/></svg>"),
       "Imported 1 vectors from huge.svg; 1 contour with coordinates too large to hold was not imported", 1},
      {"huge.lbrn2",
       write("huge.lbrn2", "<LightBurnProject><Shape Type=\"Rect\" W=\"10\" H=\"10\" "
                           "XForm=\"1e308 0 0 1e308 1e308 0\"/><Shape Type=\"Rect\" W=\"10\" H=\"10\" "
                           "XForm=\"1 0 0 1 5 5\"/><Shape Type=\"Line\" X1=\"1e308\" X2=\"1\" "
                           "XForm=\"10 0 0 10 0 0\"/></LightBurnProject>"),
       "Imported 1 vectors from huge.lbrn2; 2 contours with coordinates too large to hold were not imported", 1},
      {"logo.dxf", fixtureDir() + "/logo.dxf", "Imported 3 vectors from logo.dxf", 3},
  };
  for (const Case& c : cases) {
    const size_t before = app.document->objects.size();
    // The return value says whether something was added, not whether the file could be read:
    // blocks.dxf is read without trouble and gives false, yet its message still names the
    // reference that was passed over.
    EXPECT_EQ(importFile(app, c.path, 0, 0, false), c.added > 0) << c.name;
    EXPECT_EQ(app.status.message, c.status) << c.name;
    EXPECT_EQ(app.document->objects.size(), before + c.added) << c.name;
  }
  // Pasted drawing text says the same.
  const std::string parts = testsupport::readFile(fixtureDir() + "/parts.dxf");
  // The title "Pasted DXF" takes the place of the file name in the message; the text goes through
  // with its extension given separately, as there is no file to take it from.
  EXPECT_TRUE(pasteVectorText(app, ".dxf", parts, "Pasted DXF", 0, 0, false));
  EXPECT_EQ(app.status.message, "Imported 1 vectors from Pasted DXF; 3 block references (INSERT) were not imported");
}

TEST(VectorsFromFile, ItemsWithoutANameTakeTheFormatsName) {
  struct Case {
    const char* ext;
    std::string text, name;
  };
  // DXF text is pairs of lines, a group code and then its value. Code 8 is the layer: in the first
  // DXF case the line after it is blank, so the object falls back to the name passed in, while the
  // second gives "Pen". Codes 10 and 20 are the start of the line, 11 and 21 its end.
  const Case cases[] = {
      {".svg", rectSvg(0, 0), "SVG"},
      {".svg", rectSvg(0, 0, "logo"), "logo"},
      {".dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n0\nEOF\n", "DXF"},
      {".dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nPen\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n0\nEOF\n", "Pen"},
  };
  for (const Case& c : cases) {
    std::vector<DocObject> objs = vectorsFromFile(c.ext, c.text, std::string(c.ext) == ".svg" ? "SVG" : "DXF");
    ASSERT_EQ(objs.size(), 1u) << c.text;
    EXPECT_EQ(objs[0]->name, c.name) << c.text;
    EXPECT_EQ(objs[0]->kind, ObjKind::path);
  }
  // An extension that is not a vector format gives an empty list and does not throw.
  EXPECT_TRUE(vectorsFromFile(".png", "", "SVG").empty());
}

// A shape becomes one object for each of its paths, and the objects share its name. That is why B,
// with two rectangles, appears twice among the children. The group's own path comes after those of
// its children and takes the group's name, giving A, B, B, G.
TEST(LightBurnShapesToObjects, AGroupHoldsItsShapesThenItsOwnPaths) {
  LbShape a, b, group, loose;
  a.name = "A";
  a.paths = {rectPath(0, 0, 1, 1)};
  b.name = "B";
  b.paths = {rectPath(2, 0, 1, 1), rectPath(4, 0, 1, 1)};
  group.name = "G";
  group.grouped = true;
  group.children = {a, b};
  group.paths = {rectPath(9, 9, 1, 1)};
  loose.name = "L";
  loose.paths = {rectPath(20, 0, 1, 1)};
  const std::vector<DocObject> objs = lightBurnShapesToObjects({group, loose});
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0]->kind, ObjKind::group);
  EXPECT_EQ(objs[0]->name, "G");
  std::vector<std::string> names;
  for (const DocObject& c : objs[0]->children) names.push_back(c->name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "B", "G"}));
  // Ties the last child to the group's own rectangle at x 9, so a mere repeat of a child under the
  // name G would not pass.
  EXPECT_NEAR(objectBounds(*objs[0]->children[3]).minX, 9, 1e-12);
  // A shape that is not grouped and has a single path stays a plain path object without a group
  // around it.
  EXPECT_EQ(objs[1]->kind, ObjKind::path);
  EXPECT_EQ(objs[1]->name, "L");
}

TEST_F(FileImportTest, ALightBurnFilesGroupArrivesWithItsChildrenInOrder) {
  const std::string project = R"(<?xml version="1.0" encoding="UTF-8"?>
<LightBurnProject AppVersion="1.4.00" FormatVersion="1" MaterialHeight="0" MirrorX="False" MirrorY="False">
  <CutSetting type="Cut"><index Value="0"/><name Value="C00"/></CutSetting>
  <Shape Type="Group">
    <XForm>1 0 0 1 0 0</XForm>
    <Children>
      <Shape Type="Rect" CutIndex="0" W="10" H="10" Cr="0"><XForm>1 0 0 1 100 100</XForm></Shape>
      <Shape Type="Ellipse" CutIndex="0" Rx="5" Ry="5"><XForm>1 0 0 1 130 100</XForm></Shape>
    </Children>
  </Shape>
</LightBurnProject>
)";
  ASSERT_TRUE(importFile(app, write("job.lbrn2", project), 0, 0, false)) << app.status.message;
  // The message counts objects at the top level, so a group with two shapes is reported as 1.
  EXPECT_EQ(app.status.message, "Imported 1 vectors from job.lbrn2");
  ASSERT_EQ(app.document->objects.size(), 1u);
  const DocObject g = app.document->objects[0];
  EXPECT_EQ(g->kind, ObjKind::group);
  ASSERT_EQ(g->children.size(), 2u);
  // The rectangle is 10 wide and placed at x 100, so it ends at 110 at the most; the ellipse of
  // radius 5 at x 130 begins at 125. Swapped children would fail this comparison.
  EXPECT_LT(objectBounds(*g->children[0]).maxX, objectBounds(*g->children[1]).minX);
}

// The box to fit is 80 % of 600 x 400, so 480 x 320 mm, and the smaller of the two ratios sets the
// scale. For 4000 x 1000 px these are 480 / 4000 = 0.12 and 320 / 1000 = 0.32, which gives 480 x
// 120 mm. The tall picture is held by its height: 320 / 4000 = 0.08 gives 80 x 320 mm.
TEST_F(FileImportTest, PicturesFitEightyPercentOfTheStock) {
  setJobField([](Job& j) {
    j.width = 600;
    j.height = 400;
  });
  struct Case {
    int32_t w, h;
    double mmW, mmH;
  };
  for (const Case& c : {Case{4000, 1000, 480, 120}, Case{1000, 4000, 80, 320}, Case{600, 400, 480, 320}}) {
    // The bitmap has a size but no pixels, as placing a picture needs no more than its width and
    // height.
    auto bm = std::make_shared<BitmapData>();
    bm->width = c.w;
    bm->height = c.h;
    placeImportedImage(app, bm, "pic.png", 0, 0, false);
    const DocObject o = app.document->objects.back();
    EXPECT_EQ(o->kind, ObjKind::bitmap);
    EXPECT_NEAR(o->bitmapSize.x, c.mmW, 1e-9) << c.w;
    EXPECT_NEAR(o->bitmapSize.y, c.mmH, 1e-9) << c.w;
    // bitmapOrigin is the corner with the smallest x and y, so half the size has to be added to
    // reach the centre.
    EXPECT_NEAR(o->bitmapOrigin.x + 0.5 * c.mmW, centre(stock()).x, 1e-9);
    EXPECT_NEAR(o->bitmapOrigin.y + 0.5 * c.mmH, centre(stock()).y, 1e-9);
    EXPECT_TRUE(o->selected);
    EXPECT_EQ(lastStep(), "Import image");
    EXPECT_EQ(app.status.message, "Imported pic.png (" + std::to_string(c.w) + " x " + std::to_string(c.h) + " px)");
  }
}

TEST_F(FileImportTest, APictureLoadsOnTheWorkerAndASecondWaits) {
  setJobField([](Job& j) {
    j.width = 600;
    j.height = 400;
  });
  // For a picture, true means that loading has started. The object comes later with the
  // collection, which is why the pending flags are checked before anything in the document.
  ASSERT_TRUE(importFile(app, fixtureDir() + "/wide.png", 100, 50, true));
  EXPECT_TRUE(actionsOf(app).imagePending);
  EXPECT_TRUE(actionsOf(app).workPending);
  // While the first loads, another picture and a picture from bytes are refused, and so is one
  // while a project opens.
  EXPECT_FALSE(importFile(app, fixtureDir() + "/tall.png", 0, 0, false));
  EXPECT_EQ(app.status.message, "Busy; please wait");
  EXPECT_FALSE(requestImportImage(app, {}, "bytes", "Pasted image", 0, 0, false));
  collectPicture();
  EXPECT_FALSE(actionsOf(app).imagePending);
  EXPECT_EQ(app.status.message, "Imported wide.png (400 x 100 px)");
  // The second picture was refused and not queued: a single object is there after the collection.
  ASSERT_EQ(app.document->objects.size(), 1u);
  const DocObject o = app.document->objects[0];
  EXPECT_EQ(o->name, "wide.png");
  // The file is 400 x 100 px and the box 480 x 320 mm, so the ratios are 1.2 and 3.2 and the
  // picture is enlarged by 1.2 to 480 x 120 mm.
  EXPECT_NEAR(o->bitmapSize.x, 480, 1e-9);
  EXPECT_NEAR(o->bitmapSize.y, 120, 1e-9);
  // With the drop at (100, 50) the corner lands at (-140, -10). A dropped picture is centred on
  // the point even when it then reaches past the stock, and is not pushed back.
  EXPECT_NEAR(o->bitmapOrigin.x, 100 - 240, 1e-9);  // centred on the drop point
  EXPECT_NEAR(o->bitmapOrigin.y, 50 - 60, 1e-9);

  // Set by hand in place of opening a project. It has to be cleared again below, or the request
  // made from bytes would be refused as busy before the worker saw it.
  actionsOf(app).projectLoading = true;
  EXPECT_FALSE(importFile(app, fixtureDir() + "/tall.png", 0, 0, false));
  EXPECT_EQ(app.status.message, "Busy; please wait");
  actionsOf(app).projectLoading = false;
  // A damaged picture from bytes is reported by the collection.
  ASSERT_TRUE(requestImportImage(app, {}, "not a picture", "Pasted image", 0, 0, false));
  collectPicture();
  EXPECT_EQ(app.status.message.rfind("Import failed: ", 0), 0u) << app.status.message;
  EXPECT_EQ(app.document->objects.size(), 1u);
}

TEST(SupportedImportFiles, KeepsTheSixteenExtensionsInAnyCase) {
  // The last extension is the one that counts, so h.tar.gz is judged by .gz. A file called just
  // ".stl" has no extension, since its only dot opens the name. The paths that are kept stay in
  // their order and with their own spelling.
  const std::vector<std::string> in = {"/a/b.SVG", "/a/c.svgz", "/a/d.Mirsel", "/a/e", "/a/f.lbrn2",
                                       "/a/g.jpeg", "/a/.stl", "/a/h.tar.gz", "/a/i.MIRSELCLIPS"};
  EXPECT_EQ(supportedImportFiles(in),
            (std::vector<std::string>{"/a/b.SVG", "/a/d.Mirsel", "/a/f.lbrn2", "/a/g.jpeg", "/a/i.MIRSELCLIPS"}));
}

TEST_F(FileImportTest, AddObjectsRecordsOneStepAndNothingForNone) {
  // An empty list must leave no trace: an undo step without a change would make the user's next
  // undo seem to do nothing.
  addObjects(app, {}, "Insert clipart", true);
  EXPECT_TRUE(app.document->undoStack.empty());
  const DocObject old = addPathObject(*app.document, rectPath(0, 0, 5, 5), "Old");
  old->selected = true;
  auto a = std::make_shared<DocObjectData>(), b = std::make_shared<DocObjectData>();
  a->path = rectPath(1, 1, 2, 2);
  b->path = rectPath(4, 1, 2, 2);
  // The document holds the very objects passed in, not copies, so the selection and the ids given
  // on adding can be read through a and b afterwards.
  addObjects(app, {a, b}, "Insert clipart", true);
  EXPECT_EQ(lastStep(), "Insert clipart");
  EXPECT_FALSE(old->selected);
  EXPECT_TRUE(a->selected && b->selected);
  EXPECT_NE(a->id, 0);
  // With the last argument false the selection is left alone: a stays selected from the call
  // before, and the new object arrives unselected.
  addObjects(app, {std::make_shared<DocObjectData>()}, "Drop", false);
  EXPECT_TRUE(old->selected == false && a->selected);
  EXPECT_FALSE(app.document->objects.back()->selected);
}

TEST(PolylineOperations, ProjectingAndWalkingFollowTheClosingEdgeOnlyWhenClosed) {
  // The perimeter is 40 when closed. The point (0, 5) lies on the closing edge, 5 beyond the 30 mm
  // of the first three edges, hence 35 along. Open, that edge is missing and both ends of the line
  // are 5 away; the first one found is kept, hence 0. The point (12, 4) is 2 right of the second
  // edge, at 10 + 4 = 14.
  const Polyline square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Projection {
    bool closed;
    double x, y, along, distance;
  };
  for (const Projection& c : {Projection{true, 0, 5, 35, 0}, Projection{false, 0, 5, 0, 5},
                              Projection{true, 12, 4, 14, 2}, Projection{false, 10, 10, 20, 0}}) {
    const PolylineProjection p = projectOntoPolyline(square, c.x, c.y, c.closed);
    EXPECT_NEAR(p.along, c.along, 1e-12) << c.closed << " " << c.x << " " << c.y;
    EXPECT_NEAR(p.distance, c.distance, 1e-12) << c.closed << " " << c.x << " " << c.y;
  }
  // Without at least two points there is no edge to project onto. The infinite distance lets a
  // caller that looks for the nearest line pass over such a one without a special check.
  for (const Polyline& none : {Polyline{}, Polyline{{3, 4}}}) {
    const PolylineProjection p = projectOntoPolyline(none, 1, 1, false);
    EXPECT_EQ(p.along, 0);
    EXPECT_TRUE(std::isinf(p.distance));
  }

  // A closed line wraps and an open one stops at its ends. Closed, -1 becomes 9, which is 4 along
  // the way back from (5, 0), so x is 1; 12 becomes 2, and 7 is 2 along the way back, so x is 3.
  // Open, -1 stays at the start and 12 at the end.
  const Polyline there = {{0, 0}, {5, 0}};  // length 10 closed, 5 open
  struct Walk {
    bool closed;
    double s, x, y;
  };
  for (const Walk& c : {Walk{true, -1, 1, 0}, Walk{false, -1, 0, 0}, Walk{true, 12, 2, 0}, Walk{false, 12, 5, 0},
                        Walk{true, 7, 3, 0}, Walk{false, 2.5, 2.5, 0}}) {
    const Vec2 p = pointAlongPolyline(there, c.s, c.closed);
    EXPECT_NEAR(p.x, c.x, 1e-12) << c.closed << " " << c.s;
    EXPECT_NEAR(p.y, c.y, 1e-12) << c.closed << " " << c.s;
  }
  // A closed line without length has nothing to wrap by, so these two cases need an answer of
  // their own: the origin when there are no points, and the point itself when they coincide.
  EXPECT_EQ(pointAlongPolyline({}, 3, true).x, 0);
  EXPECT_EQ(pointAlongPolyline({{2, 2}, {2, 2}}, 3, true).x, 2);
}

// The open path comes first in the group, so the ring is found only if the search goes on past it.
// The ring gives 4 points, as the start is not repeated at the end, and its closed length is 2 *
// (20 + 5) = 50.
TEST(PolylineOperations, FirstPathPointsSkipsOpenPaths) {
  DocObjectData group;
  group.kind = ObjKind::group;
  auto open = std::make_shared<DocObjectData>(), ring = std::make_shared<DocObjectData>();
  Path line;
  for (Vec2 p : {Vec2{0, 0}, Vec2{50, 0}, Vec2{50, 50}}) {
    PathVertex v;
    v.p = p;
    line.verts.push_back(v);
  }
  open->path = line;
  ring->path = rectPath(10, 10, 20, 5);
  group.children = {open, ring};
  const Polyline pts = firstPathPoints(group);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_NEAR(polylineLength(pts, true), 50, 1e-9);
  // Given an open path alone, the result is empty and not that path's points.
  EXPECT_TRUE(firstPathPoints(*open).empty());
}

TEST_F(FileImportTest, AnImportedOperationIsStoredOnlyWhenItCuts) {
  const DocObject panel = addPathObject(*app.document, rectPath(20, 20, 100, 50), "Panel");
  Operation op = initOperation();
  op.name = "Imported cut";
  op.profile.cutDepth = 3;
  // Without a source there are no cuts, and then nothing is stored either, so the document gains
  // no empty toolpath.
  EXPECT_TRUE(calculateImportedOperation(app, OpKindCode::profile, op, {}).empty()) << "no source, no cuts";
  EXPECT_TRUE(app.document->toolpaths.empty());
  // The result is both returned and added to the document, with the ids of its sources, so a
  // caller must not add it a second time.
  const std::vector<Toolpath> made = calculateImportedOperation(app, OpKindCode::profile, op, {panel->id});
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(app.document->toolpaths.size(), 1u);
  EXPECT_EQ(app.document->toolpaths[0]->name, "Imported cut");
  EXPECT_EQ(app.document->toolpaths[0]->sourceIds, std::vector<int32_t>{panel->id});
}

}  // namespace
}  // namespace mirsel
