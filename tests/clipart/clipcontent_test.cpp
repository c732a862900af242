// Clip content and adding clips to the job: vector clips as one object or one group, centred on the
// stock or at a point, under one undo step; the refusals that change nothing; components and meshes
// handed to the 3D import form; image thumbnails checked by Pillow; the ring cap on a large SVG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/importstate.h"
#include "base/jsontree.h"
#include "clipart/clipcontent.h"
#include "clipart/cliplibrary.h"
#include "clipfixture.h"
#include "codecs/png.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// A closed w x h rectangle path with its lower left corner at (x, y).
Path contentRect(double x, double y, double w, double h) {
  Path p;
  // The corners run anticlockwise from the lower left; the ring test reads them by index, so their
  // order matters.
  for (Vec2 v : {Vec2{x, y}, Vec2{x + w, y}, Vec2{x + w, y + h}, Vec2{x, y + h}}) p.verts.push_back({v, SegmentKind::line, 0, {}, {}});
  p.closed = true;
  return p;
}

Json rectObjectJson(double x, double y, double w, double h, const std::string& name) {
  DocObjectData o;
  o.kind = ObjKind::path;
  o.name = name;
  o.path = contentRect(x, y, w, h);
  return objectToJson(o);
}

// GoogleTest builds a new fixture for each test, so document, undo stack and status start over
// while the clip files are written under dir. dir is ready when the constructor body hands it to
// app, because member initializers run first.
class ClipContentTest : public ::testing::Test {
 protected:
  ClipContentTest() {
    app.document = makeDocument();
    app.configDir = dir;
  }
  // A vector clip of the rectangles, named name.
  ClipItemPtr vectorClip(const std::string& name, const std::vector<Json>& objects) {
    Json j = cliptest::clipJson(name);
    for (const Json& o : objects) j["objects"].push_back(o);
    const std::string path = dir + "/" + name + ".mirselclip";
    cliptest::writeClip(path, j);
    return makeClipItem(path, true, "");
  }
  std::vector<std::string> stepNames() const {
    std::vector<std::string> out;
    for (const UndoStep& s : app.document->undoStack) out.push_back(s.name);
    return out;
  }
  std::string dir = cliptest::freshFolder("clipcontent");
  AppContext app;
};

TEST_F(ClipContentTest, OneObjectKeepsTheClipsNameAndThreeBecomeOneGroup) {
  // The rectangle is named petal and sits at 500, 500 in the file; the job must show the clip's
  // name instead, and the status the size without trailing zeros.
  ClipItemPtr one = vectorClip("Rose", {rectObjectJson(500, 500, 120.5, 80, "petal")});
  ASSERT_TRUE(addClipToJob(app, *one, 0, 0, false));
  ASSERT_EQ(app.document->objects.size(), 1u);
  EXPECT_EQ(app.document->objects[0]->name, "Rose");
  EXPECT_EQ(app.document->objects[0]->kind, ObjKind::path);
  EXPECT_EQ(app.status.message, "Added Rose (120.5 mm x 80 mm)");
  EXPECT_EQ(stepNames(), std::vector<std::string>{"Add clipart"});

  ClipItemPtr three = vectorClip("Tulips", {rectObjectJson(0, 0, 10, 10, "a"), rectObjectJson(20, 0, 10, 10, "b"),
                                            rectObjectJson(40, 0, 10, 10, "c")});
  ASSERT_TRUE(addClipToJob(app, *three, 0, 0, false));
  ASSERT_EQ(app.document->objects.size(), 2u);
  const DocObject& group = app.document->objects[1];
  EXPECT_EQ(group->kind, ObjKind::group);
  EXPECT_EQ(group->name, "Tulips");
  ASSERT_EQ(group->children.size(), 3u);
  EXPECT_TRUE(group->selected);
  EXPECT_FALSE(app.document->objects[0]->selected);
  // Every added object took a fresh id, so adding the clip again never repeats one.
  EXPECT_NE(group->children[0]->id, 0);
  EXPECT_NE(group->children[0]->id, group->children[1]->id);
  EXPECT_EQ(stepNames(), (std::vector<std::string>{"Add clipart", "Add clipart"}));
  // The item's own objects stayed centred on the origin: the job has copies.
  const Bounds own = objectsBounds(three->objects);
  // In the file the rectangles span x from 0 to 50. Centred they run from -25 to 25, so the two
  // ends add up to 0.
  EXPECT_NEAR(own.minX + own.maxX, 0, 1e-9);
}

TEST_F(ClipContentTest, WithoutAPointTheClipCentresOnTheStockAndAPointPlacesIt) {
  // The file puts the leaf's centre at -280, 910, which must not show in the result.
  ClipItemPtr item = vectorClip("Leaf", {rectObjectJson(-300, 900, 40, 20, "leaf")});
  const Bounds stock = stockRect(app.document->job);
  struct Row {
    bool atPoint;
    Vec2 point, centre;
  };
  // The first row passes 7, 7 with atPoint false, which shows that the point is then ignored.
  const Row rows[] = {
      {false, {7, 7}, {(stock.minX + stock.maxX) / 2, (stock.minY + stock.maxY) / 2}},
      {true, {33, 44}, {33, 44}},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(addClipToJob(app, *item, row.point.x, row.point.y, row.atPoint));
    // The same item is added on each pass, so the newest object is the one to measure, and the
    // second placement must not build on the first.
    const Bounds b = objectBounds(*app.document->objects.back());
    EXPECT_NEAR((b.minX + b.maxX) / 2, row.centre.x, 1e-9);
    EXPECT_NEAR((b.minY + b.maxY) / 2, row.centre.y, 1e-9);
    EXPECT_NEAR(b.maxX - b.minX, 40, 1e-9);
  }
}

TEST_F(ClipContentTest, RefusalsChangeNothingInTheDocument) {
  Json component = cliptest::clipJson("Boss");
  component["kind"] = "component";
  cliptest::writeClip(dir + "/boss.mirselclip", component);
  cliptest::writeClip(dir + "/empty.mirselclip", cliptest::clipJson("Empty"));
  testsupport::writeFile(dir + "/bad.mirselclip", "not a clip at all");
  struct Row {
    std::string file, status;
  };
  // The last status is only a beginning, since the reason that follows comes from reading the
  // file; the check below therefore compares the prefix alone.
  const Row rows[] = {
      {"boss.mirselclip", "The clip has no component"},
      {"empty.mirselclip", "The clip has no vectors"},
      {"bad.mirselclip", "Can't add clip: bad.mirselclip: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    ClipItemPtr item = makeClipItem(dir + "/" + row.file, true, "");
    app.status.message.clear();
    EXPECT_FALSE(addClipToJob(app, *item, 0, 0, false));
    EXPECT_EQ(app.status.message.rfind(row.status, 0), 0u) << app.status.message;
    EXPECT_TRUE(app.document->objects.empty());
    EXPECT_TRUE(app.document->undoStack.empty());
    EXPECT_EQ(app.formKind, FormKind::none);
  }
  // A broken item stays broken and says the same reason again without reading the file twice.
  ClipItemPtr bad = makeClipItem(dir + "/bad.mirselclip", true, "");
  // This item is new, apart from the one in the loop: its first load reads the file and records
  // the reason, and the second comes after the content has changed on disk.
  loadClipContent(*bad);
  ASSERT_TRUE(bad->broken);
  const std::string reason = bad->error;
  testsupport::writeFile(bad->path, "still not a clip");
  loadClipContent(*bad);
  EXPECT_EQ(bad->error, reason);
}

TEST_F(ClipContentTest, ComponentClipsAndMeshesOpenTheImportFormAtTheirPlace) {
  Json component = cliptest::clipJson("Boss");
  component["kind"] = "component";
  component["width"] = 25;
  // An empty object is enough for the clip to count as having a component; without the key it is
  // refused, as the test above shows.
  component["component"] = Json::object();
  cliptest::writeClip(dir + "/boss.mirselclip", component);
  testsupport::writeFile(dir + "/part.stl", "solid x\nendsolid x\n");
  struct Row {
    std::string file, name;
    bool atPoint;
    double width;
  };
  // The clip brings its name and width from its JSON. For the mesh the name shown is the file name
  // without its extension, not the "x" inside the file, and the width is 0.
  const Row rows[] = {{"boss.mirselclip", "Boss", true, 25}, {"part.stl", "part", false, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    // The first row leaves the form open, so it is closed here to make the second row open it
    // itself.
    app.formKind = FormKind::none;
    ClipItemPtr item = makeClipItem(dir + "/" + row.file, true, "");
    ASSERT_TRUE(addClipToJob(app, *item, 12, 34, row.atPoint));
    EXPECT_EQ(app.formKind, FormKind::importMesh);
    const ModelImportState& st = modelImportOf(app);
    EXPECT_EQ(st.importPath, item->path);
    EXPECT_EQ(st.placed, row.atPoint);
    if (row.atPoint) {
      EXPECT_EQ(st.placedPos.x, 12);
    }
    EXPECT_EQ(st.importWidth, row.width);
    EXPECT_EQ(app.status.message, "Choose the size and machining sides, then Import " + row.name);
    EXPECT_TRUE(app.document->objects.empty());
  }
}

TEST_F(ClipContentTest, AWideImageGivesACentredSquareThumbnailAndKeepsItsPixelSize) {
  const std::string png = dir + "/wide.png";
  std::string out;
  // Pillow writes the source image, so the decoder is tested on a PNG that our own encoder did not
  // make.
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\nImage.new('RGB',(320,80),(200,30,30)).save(sys.argv[1])",
                                  png},
                                 out),
            0)
      << out;
  ClipItemPtr item = makeClipItem(png, true, "");
  loadClipContent(*item);
  ASSERT_FALSE(item->broken) << item->error;
  EXPECT_EQ(item->size[0], 320);
  EXPECT_EQ(item->size[1], 80);
  const std::string thumb = dir + "/thumb.png";
  testsupport::writeFile(thumb, item->png);
  // Pillow reads our PNG back: its size and the box of its opaque pixels.
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]);"
                                  "print(im.size, im.mode, im.getchannel('A').getbbox(), im.getpixel((80,80)))",
                                  thumb},
                                 out),
            0)
      << out;
  // 320 x 80 is halved to 160 x 40 to fit the square. Centred, it leaves (160 - 40) / 2 = 60 clear
  // rows above, so the opaque box covers rows 60 to 100 with the lower edge excluded, and 80, 80
  // lies in its middle.
  EXPECT_EQ(out, "(160, 160) RGBA (0, 60, 160, 100) (200, 30, 30, 255)\n");
}

TEST_F(ClipContentTest, RingsOfALargeDrawingStopAfterThePathThatCrossesTheCap) {
  // Five open polylines of 10,000 points each: the third pushes the count past 20,000.
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\">";
  for (int k = 0; k < 5; ++k) {
    svg += "<polyline fill=\"none\" stroke=\"black\" points=\"";
    // y alternates between two values 5 apart, so no three neighbouring points lie on one line and
    // none is redundant.
    for (int i = 0; i < 10000; ++i)
      svg += std::to_string(i * 0.01) + "," + std::to_string(k * 20 + (i % 2) * 5) + " ";
    svg += "\"/>";
  }
  svg += "</svg>";
  testsupport::writeFile(dir + "/many.svg", svg);
  ClipItemPtr item = makeClipItem(dir + "/many.svg", true, "");
  loadClipContent(*item);
  ASSERT_FALSE(item->broken) << item->error;
  ASSERT_EQ(item->objects.size(), 5u);
  // The count after each path is 10,000, 20,000 and 30,000. Reaching 20,000 does not stop the
  // rings, passing it does, and the path that passes it is kept whole; all five objects stay in
  // the item.
  ASSERT_EQ(item->rings.size(), 3u);
  for (const Polyline& ring : item->rings) {
    EXPECT_EQ(ring.size(), 10000u);
    for (Vec2 p : ring) {
      ASSERT_GE(p.x, -1e-9);
      ASSERT_LE(p.x, 1 + 1e-9);
    }
  }
}

TEST(ClipRings, ContentIsCentredInTheUnitSquareAndClosedRingsComeBackToTheirStart) {
  Bounds b{0, 0, 40, 20};
  const std::vector<Polyline> rings = previewRings({contentRect(0, 0, 40, 20)}, b);
  ASSERT_EQ(rings.size(), 1u);
  // Four corners and the start again. The longer side, 40, sets the scale: the height becomes 20 /
  // 40 = 0.5, and centring leaves 0.25 below and above, so y runs from 0.25 to 0.75.
  ASSERT_EQ(rings[0].size(), 5u);
  EXPECT_EQ(rings[0].front(), rings[0].back());
  EXPECT_NEAR(rings[0][0].x, 0, 1e-12);
  EXPECT_NEAR(rings[0][0].y, 0.25, 1e-12);
  EXPECT_NEAR(rings[0][2].y, 0.75, 1e-12);
  EXPECT_TRUE(previewRings({contentRect(0, 0, 1, 1)}, Bounds{}).empty());
}

}  // namespace
}  // namespace mirsel
