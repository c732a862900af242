// Thumbnails: how many threads start, pictures shrunk to the tile, component previews brought down
// (checked by pngcheck), broken files, meshes that never queue, cancelled and replaced requests,
// and a second start that reads only the cache; textures made on the recording GPU.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "clipart/clipcontent.h"
#include "clipart/clipindex.h"
#include "clipart/cliplibrary.h"
#include "clipart/clipthumbs.h"
#include "clipfixture.h"
#include "codecs/png.h"
#include "gpu/gpu_recording.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

std::string thumbPng(int w, int h, bool compress = true) {
  Image im = newImage(w, h, 3);
  for (size_t i = 0; i < im->data.size(); i += 3) im->data[i] = 90;
  return encodePng(im, compress);
}

class ClipThumbsTest : public ::testing::Test {
 protected:
  ClipThumbsTest() {
    app.configDir = dir + "/config";
    clipThumbHooks().processors = [] { return 8; };
  }
  ~ClipThumbsTest() override {
    stopThumbnailThreads();
    clipThumbHooks() = {};
    releaseClipIndex();
  }
  ClipItemPtr item(const std::string& file) { return makeClipItem(dir + "/" + file, true, ""); }
  // Frames until every requested item is done.
  void collectAll() {
    for (int i = 0; i < 5000; ++i) {
      collectThumbnails(app);
      bool waiting = false;
      for (const ClipItemPtr& it : items) waiting = waiting || it->thumbState == 1;
      if (!waiting) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    FAIL() << "thumbnails did not arrive";
  }
  std::string dir = cliptest::freshFolder("clipthumbs");
  AppContext app;
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  std::vector<ClipItemPtr> items;
};

TEST_F(ClipThumbsTest, ThreadCountFollowsTheProcessorsLeavingOneFree) {
  struct Row {
    int processors, threads;
  };
  for (const Row& row : {Row{1, 1}, Row{2, 1}, Row{8, 3}, Row{-1, 1}}) {
    SCOPED_TRACE(row.processors);
    stopThumbnailThreads();
    clipThumbHooks().processors = [&] { return row.processors; };
    testsupport::writeFile(dir + "/a.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    items = {item("a.svg")};
    EXPECT_EQ(clipThumbThreads(), 0);
    requestThumbnail(app, items[0], 96);
    EXPECT_EQ(clipThumbThreads(), row.threads);
    collectAll();
  }
}

TEST_F(ClipThumbsTest, ALargePictureGivesASquareThumbnailAndItsPixelSize) {
  testsupport::writeFile(dir + "/big.png", thumbPng(4000, 3000));
  items = {item("big.png")};
  requestThumbnail(app, items[0], 90);
  collectAll();
  const ClipItem& it = *items[0];
  ASSERT_FALSE(it.broken) << it.error;
  EXPECT_EQ(it.thumbState, 2);
  EXPECT_EQ(it.size[0], 4000);
  EXPECT_EQ(it.size[1], 3000);
  const Image thumb = decodePng(it.png);
  EXPECT_EQ(thumb->width, 160);
  EXPECT_EQ(thumb->height, 160);
  // The texture is the 160 picture left as it is: halving it would leave less than twice 90.
  ASSERT_TRUE(it.texture);
  EXPECT_EQ(it.textureSize, 90);
  bool made = false;
  for (const std::string& call : gpu.calls)
    made = made || (call.rfind("gpuNewTexture(", 0) == 0 && call.find(", 160, 160, ") != std::string::npos);
  EXPECT_TRUE(made);
}

// The tile and the Edit Clip dialog draw one item at two sizes in the same frame: the texture the
// first drawing uses must still be there when the frame is drawn.
TEST_F(ClipThumbsTest, TwoSizesInOneFrameKeepTheTextureTheFirstOneDrew) {
  testsupport::writeFile(dir + "/big.png", thumbPng(400, 300));
  items = {item("big.png")};
  requestThumbnail(app, items[0], 90);
  collectAll();
  ClipItem& it = *items[0];
  ASSERT_TRUE(it.texture);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    const std::shared_ptr<GpuTextureObj> tile = thumbnailTexture(it, 90);
    const std::shared_ptr<GpuTextureObj> dialog = thumbnailTexture(it, 114);
    if (frame > 0) {
      EXPECT_EQ(tile, dialog);
    }
  }
  EXPECT_EQ(it.textureSize, 114);
}

TEST_F(ClipThumbsTest, AComponentPreviewOfTenTwentyFourIsReencodedAtAQuarterAndOneOfFourHundredIsKept) {
  const std::string small = thumbPng(400, 400, false);
  Json j = cliptest::clipJson("Boss");
  j["kind"] = "component";
  cliptest::writeClip(dir + "/big.mirselclip", j, thumbPng(1024, 1024, false));
  cliptest::writeClip(dir + "/small.mirselclip", j, small);
  const ClipPreview big = makeThumbnail(dir + "/big.mirselclip", true);
  ASSERT_FALSE(big.broken) << big.error;
  testsupport::writeFile(dir + "/big-thumb.png", big.png);
  std::string out;
  ASSERT_EQ(testsupport::runTool({"pngcheck", "-vv", dir + "/big-thumb.png"}, out), 0) << out;
  EXPECT_NE(out.find("256 x 256 image"), std::string::npos) << out;
  // Every one of the 256 rows is Sub-filtered (filter type 1).
  const size_t from = out.find("paeth):"), to = out.find("(256 out of 256)");
  ASSERT_NE(from, std::string::npos) << out;
  ASSERT_NE(to, std::string::npos) << out;
  int subRows = 0;
  for (size_t i = from + 7; i < to; ++i) {
    if (out[i] == '1') ++subRows;
    else EXPECT_TRUE(out[i] == ' ' || out[i] == '\n') << out;
  }
  EXPECT_EQ(subRows, 256);
  EXPECT_EQ(makeThumbnail(dir + "/small.mirselclip", true).png, small);
}

TEST_F(ClipThumbsTest, BrokenFilesShowTheirReasonAndMeshesNeverQueue) {
  Json j = cliptest::clipJson("Odd");
  j["objects"] = "a text";
  cliptest::writeClip(dir + "/odd.mirselclip", j);
  testsupport::writeFile(dir + "/part.stl", "solid x\nendsolid x\n");
  items = {item("odd.mirselclip"), item("part.stl")};
  requestThumbnail(app, items[1], 90);
  EXPECT_EQ(items[1]->thumbState, 2);
  EXPECT_EQ(clipThumbThreads(), 0) << "a mesh starts no thread";
  requestThumbnail(app, items[0], 90);
  collectAll();
  EXPECT_TRUE(items[0]->broken);
  EXPECT_FALSE(items[0]->error.empty());
  // A broken result is not cached, so the next start tries the file again.
  EXPECT_FALSE(readClipPreview(clipCacheDir(app.configDir), items[0]->path, items[0]->stamp).ok);
}

TEST_F(ClipThumbsTest, CancelledRequestsGoBackToNotRequestedAndAReplacedItemsResultIsDropped) {
  clipThumbHooks().processors = [] { return 2; };
  for (int i = 0; i < 40; ++i) {
    testsupport::writeFile(dir + "/p" + std::to_string(i) + ".png", thumbPng(600, 600));
    items.push_back(item("p" + std::to_string(i) + ".png"));
  }
  for (const ClipItemPtr& it : items) requestThumbnail(app, it, 64);
  cancelPendingThumbnails();
  EXPECT_EQ(clipThumbsQueued(), 0u);
  int back = 0;
  for (const ClipItemPtr& it : items) back += it->thumbState == 0;
  EXPECT_GT(back, 30);
  collectAll();
  for (const ClipItemPtr& it : items) EXPECT_NE(it->thumbState, 1);

  // The file changes while its picture is made: the result is of the old file and is dropped.
  ClipItemPtr changed = items[0];
  changed->thumbState = 0;
  changed->loaded = false;
  changed->png.clear();
  requestThumbnail(app, changed, 64);
  changed->stamp.first += 1;
  for (int i = 0; i < 300; ++i) {
    collectThumbnails(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(changed->thumbState, 1);
  EXPECT_TRUE(changed->png.empty());
}

TEST_F(ClipThumbsTest, ASecondStartReadsOnlyTheCache) {
  testsupport::writeFile(dir + "/leaf.svg",
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\">"
                         "<rect x=\"1\" y=\"1\" width=\"8\" height=\"4\"/></svg>");
  items = {item("leaf.svg")};
  requestThumbnail(app, items[0], 90);
  collectAll();
  ASSERT_FALSE(items[0]->broken) << items[0]->error;
  ASSERT_EQ(items[0]->rings.size(), 1u);
  EXPECT_NEAR(items[0]->size[0], 8, 1e-9);
  // The file is made unreadable as an SVG; a fresh item of the same stamp still gets its rings.
  stopThumbnailThreads();
  const FileStamp stamp = items[0]->stamp;
  ClipItemPtr again = item("leaf.svg");
  ASSERT_EQ(again->stamp, stamp);
  std::filesystem::permissions(again->path, std::filesystem::perms::none);
  items = {again};
  requestThumbnail(app, again, 90);
  collectAll();
  std::filesystem::permissions(again->path, std::filesystem::perms::owner_all);
  EXPECT_FALSE(again->broken) << again->error;
  EXPECT_EQ(again->rings.size(), 1u);
}

TEST(ClipPictures, HalvingWeighsColoursByAlphaAndRgbaKeepsGreyAndAlpha) {
  Image im = newImage(2, 2, 4);
  const uint8_t px[16] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0, 0, 0};
  std::copy(px, px + 16, im->data.begin());
  const Image h = halveImage(im);
  ASSERT_EQ(h->width, 1);
  EXPECT_EQ(h->data, (std::vector<uint8_t>{128, 128, 0, 128}));
  Image grey = newImage(1, 1, 2);
  grey->data = {7, 9};
  EXPECT_EQ(imageToRgba(grey)->data, (std::vector<uint8_t>{7, 7, 7, 9}));
  EXPECT_EQ(shrinkForTile(newImage(180, 180, 4), 90)->width, 90);
  EXPECT_EQ(shrinkForTile(newImage(179, 400, 4), 90)->width, 179);
}

}  // namespace
}  // namespace mirsel
