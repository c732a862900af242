// Exporting the selection as a clip: the names the dialog starts with, the wait for the first
// library scan, the vector clip's JSON and preview, the shaded component picture, component clips
// with a back side, and Save in the dialog's vectors and component modes.
#include "clipart/clipexport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "actions/actionsstate.h"
#include "base/jsontree.h"
#include "clipart/clipfile.h"
#include "clipart/clipfileops.h"
#include "clipfixture.h"
#include "clipui_fixture.h"
#include "codecs/png.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "document/objects.h"
#include "geometry/vec.h"
#include "relief/reliefjson.h"

namespace mirsel {
namespace {

using cliptest::ClipUiTest;

DocObject exportRect(double x, double y, double w, double h, const std::string& name, bool selected) {
  auto o = std::make_shared<DocObjectData>();
  o->kind = ObjKind::path;
  o->name = name;
  o->selected = selected;
  for (Vec2 v : {Vec2{x, y}, Vec2{x + w, y}, Vec2{x + w, y + h}, Vec2{x, y + h}})
    o->path.verts.push_back({v, SegmentKind::line, 0, {}, {}});
  o->path.closed = true;
  return o;
}

// A field of w x h cells of one height; a mask when inside is given (one flag a cell, row by row).
ComponentPtr exportBlock(int32_t w, int32_t h, float height, const std::string& name,
                         const std::function<bool(int32_t, int32_t)>& inside = nullptr) {
  auto c = std::make_shared<Component>();
  c->name = name;
  c->kind = "shape";
  c->params = std::make_shared<Json>(Json::object());
  // Cells of size 1 centred on the origin, so a block of 20 x 10 cells also measures 20 x 10.
  c->field = newHeightGrid(w, h, 0, 0, 1, height);
  // Without inside the mask stays empty, which counts as every cell being present. With it, cell
  // (i, j) lands at index j * w + i because the columns run in the inner loop.
  if (inside)
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) c->mask.push_back(inside(i, j) ? 255 : 0);
  return c;
}

// Assumes four bytes a pixel: in a picture 64 wide, pixel (32, 32) starts at byte (32 * 64 + 32) *
// 4 = 8320, and [3] is its alpha. The pointer is into the image's own data, so the image has to
// stay alive while it is used.
const uint8_t* pixelAt(const Image& image, int x, int y) {
  return &image->data[(size_t(y) * size_t(image->width) + size_t(x)) * 4];
}

TEST(ClipExportPreview, AFlatComponentIsEvenGreyInsideItsFootprint) {
  // 40 x 10 cells in 160 pixels: 4 pixels a cell, the design in rows 60 to 99 (its edge pixels
  // partly covered).
  const Image image = componentPreviewImage(*exportBlock(40, 10, 3, "Flat"), 160);
  ASSERT_EQ(image->width, 160);
  ASSERT_EQ(image->channels, 4);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) {
      const uint8_t* p = pixelAt(image, x, y);
      if (y < 60 || y > 99) {
        ASSERT_EQ(p[3], 0) << x << "," << y;
        continue;
      }
      // Fully clear pixels have no meaningful colour, so the grey is checked only where something
      // is drawn.
      if (p[3] > 0) {
        ASSERT_EQ(p[0], 180) << x << "," << y;
        ASSERT_EQ(p[1], 180);
        ASSERT_EQ(p[2], 180);
      }
      if (y > 60 && y < 99 && x > 0 && x < 159) {
        ASSERT_EQ(p[3], 255) << x << "," << y;
      }
    }
}

TEST(ClipExportPreview, SlopesShadeAndOddShapesStillRender) {
  // The light comes from the upper left: a slope rising to the right faces it and is lighter than
  // flat ground, one rising to the left faces away and is darker.
  struct Ramp {
    bool risingRight;
    bool lighter;
  };
  for (const Ramp& r : {Ramp{true, true}, Ramp{false, false}}) {
    ComponentPtr ramp = exportBlock(20, 20, 0, "Ramp");
    // Heights run between 0 and 19 along a row, one unit a cell, and stay the same down each
    // column, so the slope is purely sideways.
    for (int32_t j = 0; j < 20; ++j)
      for (int32_t i = 0; i < 20; ++i) ramp->field->data[size_t(j) * 20 + size_t(i)] = float(r.risingRight ? i : 19 - i);
    const Image rampImage = componentPreviewImage(*ramp, 64);
    // 180 is the grey that flat ground gets in the test above, so it is the line between lighter
    // and darker.
    EXPECT_EQ(pixelAt(rampImage, 32, 32)[0] > 180, r.lighter) << int(pixelAt(rampImage, 32, 32)[0]);
    EXPECT_EQ(pixelAt(rampImage, 32, 32)[3], 255);
  }

  struct Case {
    const char* what;
    ComponentPtr component;
    bool anyInside;
  };
  ComponentPtr noField = exportBlock(4, 4, 1, "None");
  noField->field = nullptr;
  const Case cases[] = {
      {"one masked row", exportBlock(30, 5, 2, "Row", [](int32_t, int32_t j) { return j == 2; }), true},
      {"one masked cell", exportBlock(5, 5, 2, "Dot", [](int32_t i, int32_t j) { return i == 1 && j == 3; }), true},
      {"nothing masked", exportBlock(5, 5, 2, "Empty", [](int32_t, int32_t) { return false; }), false},
      {"no field", noField, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Image image = componentPreviewImage(*c.component, 64);
    ASSERT_EQ(image->width, 64);
    int inside = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) inside += pixelAt(image, x, y)[3] > 0;
    EXPECT_EQ(inside > 0, c.anyInside);
    // The single cell (1, 3) lies off the middle of its 5 x 5 grid yet must cover the middle
    // pixel, so the picture is framed on the masked cells and not on the whole grid.
    if (c.anyInside) {
      // Centred: the middle pixel is covered, the corners are not.
      EXPECT_GT(pixelAt(image, 32, 32)[3], 0);
      EXPECT_EQ(pixelAt(image, 0, 0)[3], 0);
    }
  }
}

TEST(ClipExportVectors, TheClipIsCentredAndMeasuredBeforeMoving) {
  // Together the two span x 10..70 and y 20..40, so the clip is 60 x 20 with its centre at (40,
  // 30). Moving that centre to the origin takes the smallest x from 10 to -30 and the largest y
  // from 40 to 10.
  const std::vector<DocObject> objects = {exportRect(10, 20, 40, 20, "a", true), exportRect(60, 20, 10, 10, "b", true)};
  const auto [json, png] = buildVectorClip(objects, "Logo", "A sign", {"signs", "shop"});
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  // Comparing lists in order pins the order of the keys as well as their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "kind", "name", "description", "tags", "width",
                                            "height", "objects", "created"}));
  EXPECT_EQ(json["width"].get<double>(), 60);
  EXPECT_EQ(json["height"].get<double>(), 20);
  EXPECT_EQ(json["tags"], Json::array({"signs", "shop"}));
  ASSERT_EQ(json["objects"].size(), 2u);
  Bounds all = emptyBounds();
  for (const Json& node : json["objects"]) {
    const DocObject o = objectFromJson(node);
    // Both objects went in selected; the saved copies must not be.
    EXPECT_FALSE(o->selected);
    const Bounds b = objectBounds(*o);
    extend(all, {b.minX, b.minY});
    extend(all, {b.maxX, b.maxY});
  }
  EXPECT_NEAR(all.minX, -30, 1e-9);
  EXPECT_NEAR(all.maxY, 10, 1e-9);
  // The caller's objects are not moved.
  EXPECT_EQ(objectBounds(*objects[0]).minX, 10);
  const Image preview = decodePng(png);
  EXPECT_EQ(preview->width, 256);
  EXPECT_EQ(preview->height, 256);
  int ink = 0;
  // Byte 3 is the first alpha value, and stepping by the channel count visits one alpha value for
  // each pixel.
  for (size_t i = 3; i < preview->data.size(); i += size_t(preview->channels)) ink += preview->data[i] > 0;
  EXPECT_GT(ink, 1000);

  // Objects with nothing in them measure 0 and stay where they are.
  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  const auto [emptyJson, emptyPng] = buildVectorClip({group}, "Empty", "", {});
  EXPECT_EQ(emptyJson["width"].get<double>(), 0);
  EXPECT_EQ(emptyJson["height"].get<double>(), 0);
  EXPECT_EQ(decodePng(emptyPng)->width, 256);
}

TEST(ClipExportComponent, AClipReadsBackAndATwoSidedClipMeasuresBothSides) {
  const std::string dir = cliptest::freshFolder("clipexport-component");
  const ComponentPtr boss = exportBlock(20, 10, 4, "Boss");
  // Position, gap and part belong to the model the component came from. They are set to non-zero
  // values here so that the zeros read back below prove the clip dropped them.
  boss->cellX = 7;
  boss->topGap = 2;
  boss->part = 5;
  // The folder new does not exist yet, so the save has to make it.
  const std::string one = saveComponentClip(*boss, dir + "/new", "Boss", "Round", {"knobs"}, nullptr, false);
  EXPECT_EQ(one, dir + "/new/Boss.mirselclip");
  const Json json = readMirselJson(one, "clip");
  EXPECT_EQ(json["version"], 1);
  EXPECT_EQ(json["kind"], "component");
  EXPECT_EQ(json["width"].get<double>(), 20);
  EXPECT_EQ(json["height"].get<double>(), 10);
  const ComponentPtr back = componentFromJson(json["component"], {});
  // Writing the component that was read back must give the same JSON, so nothing is lost or
  // changed on the way.
  EXPECT_EQ(componentToJson(*back, nullptr), json["component"]);
  EXPECT_EQ(back->cellX, 0);
  EXPECT_EQ(back->part, 0);
  EXPECT_EQ(back->topGap, 0);
  EXPECT_EQ(back->field->ox, 0);
  const Image preview = decodePng(readMirselFile(one, "clip").firstBlob);
  EXPECT_EQ(preview->width, 512);
  const ClipInfo info = readClipInfo(one);
  EXPECT_EQ(info.kind, ClipKind::component);
  EXPECT_FALSE(info.broken) << info.error;
  // A second clip of the same name never overwrites the first.
  EXPECT_EQ(saveComponentClip(*boss, dir + "/new", "Boss", "", {}, nullptr, false), dir + "/new/Boss 2.mirselclip");

  // Front and back each keep only their left quarter, cropped from a 20 x 10 grid centred on the
  // origin: the front covers x -10..-5; the back, turned over left to right, x 5..10.
  const auto leftQuarter = [](int32_t i, int32_t) { return i < 5; };
  const ComponentPtr front = exportBlock(20, 10, 3, "Front", leftQuarter);
  const ComponentPtr rear = exportBlock(20, 10, 3, "Rear", leftQuarter);
  struct Case {
    bool flip;
    double width, height;
  };
  // Flipped, the sides cover x -10..-5 and 5..10, which is 20 across. Unflipped, both lie on
  // -10..-5, so the width is 5.
  for (const Case& c : {Case{true, 20, 10}, Case{false, 5, 10}}) {
    SCOPED_TRACE(c.flip);
    // Both cases save under the name Pair in one folder, so the second gets another file name and
    // the returned path has to be used.
    const std::string path = saveComponentClip(*front, dir, "Pair", "", {}, rear.get(), c.flip);
    const Json pair = readMirselJson(path, "clip");
    EXPECT_EQ(pair["version"], 2);
    EXPECT_EQ(pair["backFlipHorizontal"], c.flip);
    EXPECT_EQ(pair["width"].get<double>(), c.width);
    EXPECT_EQ(pair["height"].get<double>(), c.height);
    EXPECT_EQ(pair["backComponent"]["name"], "Pair");
    EXPECT_TRUE(readClipInfo(path).twoSided);
  }
}

// Draws the clip dialog over a library with one own folder, Flowers, and resets the clipart module
// around each test. The library, the dialog state and the scan hooks are reached through global
// functions, so what one test leaves there would otherwise show up in the next.
class ClipExportTest : public ClipUiTest {
 protected:
  // Restarting the module here gives a library that has not been scanned. Flowers is made before
  // the first scan, so that scan finds it.
  ClipExportTest() {
    exitClipartModule();
    startClipartModule();
    own = app.configDir + "/clipart";
    std::filesystem::create_directories(own + "/Flowers");
    draw = [this] { clipDialog(app); };
    makeUi(800, 700);
    column = {0, 0, 800, 700};
  }
  ~ClipExportTest() override {
    // A test's reader may hold references to locals of the test body, which are gone by now. The
    // hooks are therefore cleared before the module is stopped and started again.
    clipScanHooks() = ClipScanHooks{};
    exitClipartModule();
    startClipartModule();
  }
  ComponentPtr addModelComponent(const std::string& name) {
    ActionsState& a = actionsOf(app);
    // The first call makes the relief; later calls add to the same one, so two components can be
    // baked together.
    if (!a.activeRelief) a.activeRelief = newRelief(100, 100, 0, 0, 100);
    ComponentPtr c = newComponent(*a.activeRelief, name, "shape");
    c->field = newHeightGrid(10, 10, 0, 0, a.activeRelief->cell, 2);
    c->cellX = c->cellY = 5;
    addComponent(*a.activeRelief, c, true);
    return c;
  }
  std::string own;
};

TEST_F(ClipExportTest, VectorNamesComeFromTheSelection) {
  DocumentData& doc = *app.document;
  struct Case {
    const char* what;
    std::vector<DocObject> objects;
    std::string name;
  };
  // A single selected object lends its own name unless that is empty or Group. Otherwise the name
  // is Clip and the number of objects in the document, unselected ones included: two selected out
  // of three give Clip 3.
  const Case cases[] = {
      {"one named object", {exportRect(0, 0, 5, 5, "Logo", true), exportRect(9, 0, 5, 5, "x", false)}, "Logo"},
      {"one group", {exportRect(0, 0, 5, 5, "Group", true), exportRect(9, 0, 5, 5, "x", false)}, "Clip 2"},
      {"one unnamed", {exportRect(0, 0, 5, 5, "", true)}, "Clip 1"},
      {"two selected",
       {exportRect(0, 0, 5, 5, "Logo", true), exportRect(9, 0, 5, 5, "Mark", true), exportRect(0, 9, 1, 1, "", false)},
       "Clip 3"},
  };
  ClipDialogState& st = clipDialogState();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc.objects = c.objects;
    st = ClipDialogState{};
    // Leftovers from an earlier export, which the start must clear.
    st.description = "old";
    st.preview = newImage(4, 4, 4);
    startClipExport(app, true);
    EXPECT_EQ(st.name, c.name);
    EXPECT_EQ(st.mode, ClipDialogMode::vectors);
    EXPECT_TRUE(st.dialog->open);
    EXPECT_EQ(st.description, "");
    EXPECT_FALSE(st.preview);
  }
  doc.objects = {exportRect(0, 0, 5, 5, "Logo", false)};
  // The last case left the dialog open, so the state is reset before checking that it stays shut.
  st = ClipDialogState{};
  startClipExport(app, true);
  EXPECT_EQ(app.status.message, "Select the vectors to export");
  EXPECT_FALSE(st.dialog->open);
}

TEST_F(ClipExportTest, ComponentNamesAndPreview) {
  ClipDialogState& st = clipDialogState();
  startClipExport(app, false);
  EXPECT_EQ(app.status.message, "Select the component to export");
  EXPECT_FALSE(st.dialog->open);

  const ComponentPtr boss = addModelComponent("Boss");
  const ComponentPtr knob = addModelComponent("Knob");
  knob->cellX = 40;
  ActionsState& a = actionsOf(app);
  a.selectedComponentIds = {boss->id};
  startClipExport(app, false);
  EXPECT_EQ(st.name, "Boss");
  EXPECT_EQ(st.mode, ClipDialogMode::component);
  EXPECT_TRUE(st.dialog->open);
  ASSERT_TRUE(st.preview);
  EXPECT_EQ(st.preview->width, 160);
  // One square component fills the square.
  EXPECT_EQ(pixelAt(st.preview, 80, 80)[3], 255);
  EXPECT_EQ(pixelAt(st.preview, 2, 80)[3], 255);

  // Both blocks are 10 cells wide and sit 35 cells apart, at 5 and 40, so together they span 45.
  // At 160 / 45, about 3.6 pixels a cell, each fills some 36 pixels at its end, which puts x = 10
  // and x = 150 on a block and x = 80 in the gap.
  a.selectedComponentIds = {boss->id, knob->id};
  startClipExport(app, false);
  EXPECT_EQ(st.name, "Component clip");
  ASSERT_TRUE(st.preview);
  // Baked into one: two blocks with a gap between them, side by side across the middle row.
  EXPECT_EQ(pixelAt(st.preview, 80, 80)[3], 0);
  EXPECT_EQ(pixelAt(st.preview, 10, 80)[3], 255);
  EXPECT_EQ(pixelAt(st.preview, 150, 80)[3], 255);
}

TEST_F(ClipExportTest, TheFirstScanIsWaitedForAndTheSelectedOwnFolderChosen) {
  cliptest::writeClip(own + "/Flowers/Rose.mirselclip", cliptest::clipJson("Rose"));
  std::atomic<int> reads{0};
  clipScanHooks().reader = [&](const std::string& path) {
    // The delay keeps the scan from finishing at once, so a start that did not wait would return
    // before a read was counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ++reads;
    return readClipInfo(path);
  };
  app.document->objects = {exportRect(0, 0, 5, 5, "Logo", true)};
  ASSERT_FALSE(clipartScanRequested());
  startClipExport(app, true);
  EXPECT_GE(reads.load(), 1);
  EXPECT_EQ(clipartScansApplied(), 1);
  const ClipFolder* flowers = findFolder(clipLibrary().roots, own + "/Flowers");
  ASSERT_TRUE(flowers);
  ASSERT_EQ(flowers->items.size(), 1u);
  EXPECT_EQ(clipDialogState().folderIndex, 0);

  clipLibrary().selectedFolder = const_cast<ClipFolder*>(flowers);
  startClipExport(app, true);
  EXPECT_EQ(clipDialogState().folderIndex, 1);
  EXPECT_EQ(clipartScansApplied(), 1);  // no second scan
  // A built-in folder is not a place to save to.
  clipLibrary().selectedFolder = clipLibrary().roots.front().get();
  ASSERT_FALSE(clipLibrary().selectedFolder->own);
  startClipExport(app, true);
  EXPECT_EQ(clipDialogState().folderIndex, 0);
}

TEST_F(ClipExportTest, SaveWritesTheClipSelectsItAndSays) {
  app.document->objects = {exportRect(0, 0, 30, 10, "Logo", true)};
  // The first start scans the library, without which findFolder has no Flowers to return. The
  // second start then picks up the folder that was selected.
  startClipExport(app, true);
  clipLibrary().selectedFolder = findFolder(clipLibrary().roots, own + "/Flowers");
  startClipExport(app, true);
  ClipDialogState& st = clipDialogState();
  st.tags = "sign, shop";
  click("Save");
  EXPECT_EQ(app.status.message, "Saved Logo.mirselclip to the clipart library");
  EXPECT_FALSE(st.dialog->open);
  const std::string path = own + "/Flowers/Logo.mirselclip";
  const Json json = readMirselJson(path, "clip");
  EXPECT_EQ(json["tags"], Json::array({"sign", "shop"}));
  EXPECT_EQ(json["width"].get<double>(), 30);
  ASSERT_TRUE(clipLibrary().selectedClip);
  EXPECT_EQ(clipLibrary().selectedClip->path, path);

  // Component mode: the selected component under the trimmed name.
  const ComponentPtr boss = addModelComponent("Boss");
  actionsOf(app).selectedComponentIds = {boss->id};
  startClipExport(app, false);
  st.name = "  Knob ";
  click("Save");
  EXPECT_EQ(app.status.message, "Saved Knob.mirselclip to the clipart library");
  const ClipInfo info = readClipInfo(own + "/Flowers/Knob.mirselclip");
  EXPECT_EQ(info.kind, ClipKind::component);
  EXPECT_EQ(info.size[0], 10);

  // A folder that can no longer be made: the message, and the dialog stays open.
  startClipExport(app, true);
  // The dialog is opened while the folder is still there. A plain file then takes its name, so the
  // folder can be neither used nor made again.
  std::filesystem::remove_all(own + "/Flowers");
  testsupport::writeFile(own + "/Flowers", "a file where the folder was");
  click("Save");
  EXPECT_EQ(app.status.message.rfind("Export failed: ", 0), 0u) << app.status.message;
  EXPECT_TRUE(st.dialog->open);
}

TEST_F(ClipExportTest, AnAddedFileIsSelectedShownAndOpenedForEditing) {
  // The extension is lowered to .svg and the hyphen stays in the file name, while the name shown
  // turns it into a space: Oak-leaf.svg becomes Oak leaf.
  const std::string leaf = scratch.str("Oak-leaf.SVG");
  testsupport::writeFile(leaf, "<svg xmlns='http://www.w3.org/2000/svg'><rect width='4' height='2'/></svg>");
  ASSERT_TRUE(addFileToLibrary(app, leaf)) << app.status.message;
  EXPECT_EQ(app.status.message, "Added Oak-leaf.svg to the clipart library");
  ASSERT_TRUE(clipLibrary().selectedClip);
  EXPECT_EQ(clipLibrary().selectedClip->path, own + "/Oak-leaf.svg");
  EXPECT_EQ(clipDialogState().mode, ClipDialogMode::edit);
  EXPECT_TRUE(clipDialogState().dialog->open);
  EXPECT_EQ(clipDialogState().name, "Oak leaf");

  // Into the selected own folder, under a free name.
  clipLibrary().selectedFolder = findFolder(clipLibrary().roots, own + "/Flowers");
  ASSERT_TRUE(addFileToLibrary(app, leaf));
  ASSERT_TRUE(addFileToLibrary(app, leaf));
  EXPECT_TRUE(std::filesystem::exists(own + "/Flowers/Oak-leaf 2.svg"));

  EXPECT_FALSE(addFileToLibrary(app, scratch.str("missing.svg")));
  EXPECT_EQ(app.status.message.rfind("Could not add the file: ", 0), 0u) << app.status.message;
}

TEST_F(ClipExportTest, DeletingAFolderSaysWhatWent) {
  cliptest::writeClip(own + "/Flowers/Rose.mirselclip", cliptest::clipJson("Rose"));
  // The folders are in the library only after a scan, so it has to be read before findFolder.
  ensureClipartRead(app);
  clipLibrary().selectedFolder = findFolder(clipLibrary().roots, own + "/Flowers");
  EXPECT_FALSE(deleteLibraryFolder(app, own));  // a root stays
  EXPECT_TRUE(deleteLibraryFolder(app, own + "/Flowers"));
  EXPECT_EQ(app.status.message, "Deleted the folder Flowers and the 1 clip in it");
  EXPECT_FALSE(std::filesystem::exists(own + "/Flowers"));
  // The deleted folder was the selected one, so the selection has to move up to its parent and not
  // go on pointing at it.
  ASSERT_TRUE(clipLibrary().selectedFolder);
  EXPECT_EQ(clipLibrary().selectedFolder->path, own);
}

}  // namespace
}  // namespace mirsel
