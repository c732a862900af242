// The part pictures without a real GPU: their keys, the step size rule, the cropping, and, on the
// recording backend, the stepping within a budget, the fallbacks of the render targets, the camera
// lent to a picture coming back, and pictures no longer wanted leaving the cache with their
// preview textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "gpu/gpu_recording.h"
#include "partpicturestest.h"
#include "pdf/pdfimage.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

using picturetest::cutOf;
using picturetest::machinedProject;

// ---- keys ----

TEST(PartPictureKey, NamesWhatThePictureShows) {
  AppContextRef app = machinedProject();
  const std::string key = pictureKey(*app, 0, 0);
  EXPECT_EQ(key.rfind("0/0/300.0x200.0x18.0/", 0), 0u) << key;
  EXPECT_NE(key.find("/11:"), std::string::npos) << key;
  EXPECT_LT(key.find("/11:"), key.find("/12:")) << key;
  EXPECT_EQ(key.find("/flip"), std::string::npos) << key;
  // substr(3) drops "0/0" and keeps the rest from the stock size on. In a single-sided job side 1
  // must give that same rest, so both toolpaths are listed for it although they belong to side 0.
  EXPECT_EQ(pictureKey(*app, 0, 1), "0/1" + key.substr(3)) << "a single-sided job does not look at the side";

  // A part without toolpaths: no key, and ready as it is.
  EXPECT_EQ(pictureKey(*app, 1, 0), "");
  EXPECT_TRUE(pictureReady(*app, ""));
  EXPECT_FALSE(pictureReady(*app, key));
  // The reference is const but the toolpath behind it is not, so this switches off the document's
  // own toolpaths. With none left enabled the key is empty, as for a sheet without work.
  for (const Toolpath& tp : app->document->toolpaths) tp->enabled = false;
  EXPECT_EQ(pictureKey(*app, 0, 0), "") << "disabled toolpaths are not pictured";
}

// The changes pile up on one project, and a key is compared with the one just before it, not with
// the first. A change that the key misses therefore fails under its own name, whatever the earlier
// ones did.
TEST(PartPictureKey, ChangesWithEveryChangeOfThePart) {
  AppContextRef app = machinedProject();
  DocumentData& doc = *app->document;
  const std::string before = pictureKey(*app, 0, 0);
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"a recalculation with equal moves",
       [&] {
         // cutOf makes a new end mill, so the old tool is put back on the next line. Moves, tool,
         // name and id are then those of the old toolpath, and the new key can come from nothing
         // but the replacement.
         Toolpath again = cutOf(11, "Pocket", doc.toolpaths[0]->moves, 0, 0);
         again->tool = doc.toolpaths[0]->tool;
         doc.toolpaths[0] = again;
       }},
      {"moves rewritten in place", [&] { markMovesChanged(*doc.toolpaths[1]); }},
      {"the stock thickness", [&] { setStockThickness(doc, 19); }},
      {"the tool", [&] { doc.toolpaths[1]->tool = newTool("3 mm", ToolKind::endMill, 3); }},
      {"the material", [&] { doc.job.skin = "Oak"; }},
  };
  std::string last = before;
  for (const Change& change : changes) {
    change.apply();
    const std::string now = pictureKey(*app, 0, 0);
    EXPECT_NE(now, last) << change.what;
    last = now;
  }
  EXPECT_EQ(pictureKey(*app, 0, 0), last) << "the same part keeps its key";
}

TEST(PartPictureKey, DoubleSidedTopListsTheBottomFirstWithTheFlip) {
  AppContextRef app = machinedProject();
  DocumentData& doc = *app->document;
  doc.job.doubleSided = true;
  // Toolpath 12 moves to side 1 while 11 stays on side 0. A side's key lists the other side's cuts
  // before its own: 12 then 11 for the top, 11 then 12 for the bottom. partToolpaths gives the
  // side's own cuts alone.
  doc.toolpaths[1]->side = 1;
  for (const bool flip : {false, true}) {
    doc.job.flipHorizontal = flip;
    const std::string top = pictureKey(*app, 0, 0);
    const std::string bottom = pictureKey(*app, 0, 1);
    EXPECT_NE(top.find(flip ? "/flip1" : "/flip0"), std::string::npos) << top;
    EXPECT_LT(top.find("/12:"), top.find("/11:")) << top;
    EXPECT_LT(bottom.find("/11:"), bottom.find("/12:")) << bottom;
    ASSERT_EQ(partToolpaths(*app, 0, 0).size(), 1u);
    EXPECT_EQ(partToolpaths(*app, 0, 0)[0]->id, 11);
  }
  // Without 12 nothing is left on side 1. Toolpath 11 on the other side is not enough to ask for a
  // picture of this one.
  doc.toolpaths.pop_back();
  EXPECT_EQ(pictureKey(*app, 0, 1), "") << "a side without work of its own has no picture";
}

// ---- the step size and the cropping ----

TEST(PictureStepMoves, HalfTheBudgetWithinItsBounds) {
  struct Case {
    int32_t n;
    double budget, duration;
    int32_t want;
  };
  // Growth stops at doubling, but shrinking has no such limit: the last row falls from 100000
  // moves to 100000 x 15 / 1000 = 1500 in one go, so a single slow step is enough to bring the
  // next one back within the budget.
  const Case cases[] = {
      {4000, 30, 10, 6000},     // half the budget: 4000 x 15 / 10
      {1000, 30, 9, 1666},      // 1666.67 truncated
      {4000, 30, 0.001, 8000},  // a step too short to time counts 0.05 ms; twice n at most
      {10, 30, 0.05, 128},      // twice max(n, 64) at most
      {10, 30, 100, 64},        // at least 64
      {100000, 30, 1000, 1500},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nextStepMoves(c.n, c.budget, c.duration), c.want) << c.n << " moves in " << c.duration << " ms";
}

Image pictureOf(int32_t w, int32_t h, uint8_t grey) {
  Image image = newImage(w, h, 4);
  for (size_t i = 0; i < image->data.size(); ++i) image->data[i] = (i % 4 == 3) ? 255 : grey;
  return image;
}

void paint(Image& image, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  // The offset counts whole rows first: (10, 10) in a picture 200 wide starts at byte (10 x 200 +
  // 10) x 4 = 8040. The point must lie inside the picture, as nothing checks it here. Alpha is
  // left alone.
  uint8_t* p = &image->data[(size_t(y) * size_t(image->width) + size_t(x)) * 4];
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

TEST(PictureCrop, KeepsThePartWithItsMargin) {
  // Only near-white: the image comes back whole, as a copy.
  Image blank = pictureOf(200, 100, 250);
  // The channels differ, but the lowest is 250, so the pixel still counts as background.
  paint(blank, 10, 10, 255, 250, 252);
  const Image whole = cropToContent(blank);
  EXPECT_NE(whole, blank);
  EXPECT_EQ(whole->width, 200);
  EXPECT_EQ(whole->height, 100);
  EXPECT_EQ(whole->data, blank->data);

  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> marks;
    int32_t x0, y0, w, h;
  };
  // The margin is 30 pixels and both end pixels count: marks from x 80 to 120 keep columns 50 to
  // 150, which is 101. The mark at (20, 90) would start at column -10, clipped to 0, and ends at
  // 50, so 51 wide; its rows run from 60 to the last one, 99, so 40 high.
  const Case cases[] = {
      {"inside", {{80, 40}, {120, 60}}, 50, 10, 101, 81},
      {"one pixel", {{100, 50}}, 70, 20, 61, 61},
      {"at the corners: margins clipped", {{5, 3}, {197, 98}}, 0, 0, 200, 100},
      {"near the left and bottom edges", {{20, 90}}, 0, 60, 51, 40},
  };
  for (const Case& c : cases) {
    Image image = pictureOf(200, 100, 255);
    // One channel at 249 is no longer background.
    for (const auto& [x, y] : c.marks) paint(image, x, y, 255, 249, 255);
    const Image cropped = cropToContent(image);
    ASSERT_EQ(cropped->width, c.w) << c.what;
    ASSERT_EQ(cropped->height, c.h) << c.what;
    ASSERT_EQ(cropped->channels, 4);
    for (const auto& [x, y] : c.marks) {
      // A mark shifts by the corner of the crop, and a row is now c.w pixels long: (80, 40) of the
      // first case is read at (30, 30). A crop of the right size taken from the wrong place fails
      // here.
      const uint8_t* p = &cropped->data[(size_t(y - c.y0) * size_t(c.w) + size_t(x - c.x0)) * 4];
      EXPECT_EQ(p[1], 249) << c.what << ": the mark stays where it was";
    }
  }
}

// ---- stepping on the recording backend ----

bool sameCamera(const OrbitCamera& a, const OrbitCamera& b) {
  // The comparison is exact because a camera that is saved and put back keeps its values to the
  // last bit; a tolerance could hide one that was worked out anew. A field missing from this list
  // goes unchecked.
  return a.target.x == b.target.x && a.target.y == b.target.y && a.target.z == b.target.z &&
         a.distance == b.distance && a.yaw == b.yaw && a.pitch == b.pitch && a.ortho == b.ortho && a.fov == b.fov &&
         a.aspect == b.aspect && a.viewWidth == b.viewWidth && a.viewHeight == b.viewHeight;
}

// The ids of the 1800 x 1200 targets made, and of those destroyed, from the recorded lines.
std::vector<std::string> recordedIds(const RecordingGpu& gpu, const std::string& op, bool pictureSized) {
  std::vector<std::string> ids;
  for (const std::string& line : gpu.calls) {
    if (line.rfind(op + "(#", 0) != 0) continue;
    // Callers pass false for the destroy calls, which are matched by id and need no size in their
    // lines.
    if (pictureSized && line.find("1800, 1200") == std::string::npos) continue;
    // In "gpuNewTarget(#7, 1800, ..." the name has 12 characters, so start is 14, just past "(#",
    // and the comma ends the id. The bracket ends it in calls such as gpuDestroyTexture(#7) that
    // take nothing else.
    const size_t start = op.size() + 2, end = line.find_first_of(",)", start);
    ids.push_back(line.substr(start, end - start));
  }
  return ids;
}

class RecordedPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    app = machinedProject();
    app->renderer3d = newRenderer3D();
    OrbitCamera& c = app->renderer3d->camera;
    // The view size of 640 x 376 and the ratio of 1.7 differ from the picture's 1800 x 1200 and
    // its ratio of 1.5, so a value left over from drawing shows up against userCamera.
    c.target = {12, -7, 3};
    c.distance = 812;
    c.yaw = 1.25;
    c.pitch = -0.3;
    c.ortho = true;
    c.fov = 0.9;
    c.aspect = 1.7;
    c.viewWidth = 640;
    c.viewHeight = 376;
    userCamera = c;
    // This key stands for toolpaths 11 and 12 as set up here. A test that changes the part has to
    // ask for the key again and call setWantedPictures again.
    key = pictureKey(*app, 0, 0);
    setWantedPictures(*app, {{0, 0}});
  }
  void TearDown() override {
    cancelPictureJob(*app);
    app.reset();
  }
  void expectTargetsFreed() {
    // This sees the calls recorded since the last gpu.clear(), so a test must not clear between
    // the making of the targets and this check. With no target made it passes without checking
    // anything.
    std::vector<std::string> made = recordedIds(gpu, "gpuNewTarget", true);
    std::vector<std::string> freed = recordedIds(gpu, "gpuDestroyTarget", false);
    for (const std::string& id : made)
      EXPECT_NE(std::find(freed.begin(), freed.end(), id), freed.end()) << "target " << id << " left behind";
  }

  // Members go in reverse order, so the scope ends before the gpu it refers to. The order of these
  // two lines matters.
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  AppContextRef app;
  OrbitCamera userCamera;
  std::string key;
};

TEST_F(RecordedPictures, FirstStepPastTheBudgetReturnsAndTheNextCallGoesOn) {
  app->document->toolpaths.push_back(cutOf(13, "Surface", picturetest::manyMoves(10000), 0, 0));
  setWantedPictures(*app, {{0, 0}});
  EXPECT_EQ(pictureProgressText(*app), "Making 3D picture 1 of 1...");
  picturetest::SteppingClock clock(40);  // every step takes 40 ms of a 30 ms budget
  // The step measures 40 ms, over the budget, so the call returns false with no picture finished.
  // The next size is 4000 x 15 / 40 = 1500, and after the second call 1500 x 15 / 40 = 562.
  EXPECT_FALSE(stepPictures(*app, 30));
  const std::shared_ptr<PictureJob> job = printOf(*app).currentPictureJob;
  ASSERT_TRUE(job);
  EXPECT_EQ(job->sim->done, 4000) << "one step of the first size";
  EXPECT_EQ(job->stepMoves, 1500);
  EXPECT_EQ(pictureProgressText(*app), "Making 3D picture 1 of 1 (" +
                                           std::to_string(int(4000.0 / simMoveCount(*job->sim) * 100)) + "%)...");
  EXPECT_FALSE(stepPictures(*app, 30));
  EXPECT_EQ(printOf(*app).currentPictureJob, job);
  EXPECT_EQ(job->sim->done, 5500);
  EXPECT_EQ(job->stepMoves, 562);
  EXPECT_EQ(pendingPictureCount(*app), 1);
  // The size goes on falling, 562, 210, 78 and then the floor of 64 moves, so the rest of the cut
  // takes many calls and the limit is far above the few frames a short job needs.
  picturetest::stepUntilMade(*app, 30, 300);
  EXPECT_EQ(pendingPictureCount(*app), 0);
  EXPECT_EQ(pictureProgressText(*app), "");
  EXPECT_FALSE(printOf(*app).currentPictureJob);
}

TEST_F(RecordedPictures, ReleasedAtExitWithItsGpuObjects) {
  app->document->toolpaths.push_back(cutOf(13, "Surface", picturetest::manyMoves(10000), 0, 0));
  setWantedPictures(*app, {{0, 0}});
  picturetest::SteppingClock clock(40);
  stepPictures(*app, 30);
  ASSERT_TRUE(printOf(*app).currentPictureJob);
  // Holding the simulation keeps it alive after the job is gone, so its target can still be looked
  // at below.
  const StockSimRef sim = printOf(*app).currentPictureJob->sim;
  gpu.clear();
  releasePictureJob(*app);
  EXPECT_FALSE(printOf(*app).currentPictureJob);
  EXPECT_FALSE(sim->simTarget) << "the simulation's GPU objects went with it";
  EXPECT_FALSE(recordedIds(gpu, "gpuDestroyTexture", false).empty());
}

TEST_F(RecordedPictures, MultisampleRefusedFallsBackToOneSample) {
  gpu.onNewTarget = [](int32_t, int32_t, int32_t samples) {
    if (samples > 0) throw ValueError("no multisampled targets here");
  };
  picturetest::SteppingClock clock(1);
  // At 1 ms a reading the short job fits the budget, so simulation and drawing both finish in this
  // one call.
  EXPECT_TRUE(stepPictures(*app, 30));
  const PdfImagePtr picture = cachedPicture(*app, key);
  ASSERT_TRUE(picture);
  // The recording backend reads black: nothing to crop.
  EXPECT_EQ(picture->width, 1800);
  EXPECT_EQ(picture->height, 1200);
  std::vector<std::string> made;
  for (const std::string& line : gpu.calls)
    if (line.rfind("gpuNewTarget(", 0) == 0 && line.find("1800, 1200") != std::string::npos) made.push_back(line);
  // The refused call leaves no line in the record, and both targets found here have 0 samples.
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0].find("1800, 1200, true, 0,"), std::string::npos) << made[0];
  EXPECT_NE(made[1].find("1800, 1200, false, 0,"), std::string::npos) << made[1];
  EXPECT_TRUE(sameCamera(app->renderer3d->camera, userCamera));
  expectTargetsFreed();
}

TEST_F(RecordedPictures, CameraComesBackAfterAPictureAndAfterARenderError) {
  picturetest::SteppingClock clock(1);
  gpu.clear();
  EXPECT_TRUE(stepPictures(*app, 30));
  ASSERT_TRUE(cachedPicture(*app, key));
  EXPECT_TRUE(sameCamera(app->renderer3d->camera, userCamera));
  const std::vector<std::string> made = recordedIds(gpu, "gpuNewTarget", true);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(gpu.calls.end(), std::find_if(gpu.calls.begin(), gpu.calls.end(), [&](const std::string& l) {
              return l.rfind("gpuNewTarget(#" + made[0] + ", 1800, 1200, true, 4,", 0) == 0;
            })) << "four samples where the GPU gives them";
  expectTargetsFreed();

  // A part changed: its new picture fails while drawing, after the simulation ran.
  app->document->toolpaths.pop_back();
  const std::string changedKey = pictureKey(*app, 0, 0);
  setWantedPictures(*app, {{0, 0}});
  EXPECT_FALSE(pictureReady(*app, changedKey));
  // This clock takes over from the first one. At 40 ms the call ends once the 51 pocket moves are
  // simulated, which leaves the drawing to the next call, where the error is waiting.
  picturetest::SteppingClock slow(40);
  EXPECT_FALSE(stepPictures(*app, 30));
  ASSERT_TRUE(printOf(*app).currentPictureJob);
  ASSERT_TRUE(simFinished(*printOf(*app).currentPictureJob->sim));
  gpu.clear();
  // Textures fail but targets do not, so both picture targets already exist when the error comes
  // and the failing path has to free them.
  gpu.onNewTexture = [](int32_t, int32_t) { throw GpuMemoryError("out of texture memory"); };
  EXPECT_TRUE(stepPictures(*app, 30));
  gpu.onNewTexture = nullptr;
  // Ready means that the outcome is known, not that there is a picture: a failed key is ready
  // while cachedPicture gives nothing. That entry keeps stepPictures from drawing it again frame
  // after frame.
  EXPECT_TRUE(pictureReady(*app, changedKey)) << "a failed picture is recorded";
  EXPECT_FALSE(cachedPicture(*app, changedKey));
  EXPECT_FALSE(printOf(*app).currentPictureJob);
  EXPECT_TRUE(sameCamera(app->renderer3d->camera, userCamera));
  EXPECT_EQ(recordedIds(gpu, "gpuNewTarget", true).size(), 2u);
  expectTargetsFreed();
  // Not tried again while it stays wanted.
  gpu.clear();
  EXPECT_FALSE(stepPictures(*app, 30));
  EXPECT_TRUE(recordedIds(gpu, "gpuNewTarget", true).empty());
}

TEST_F(RecordedPictures, NoTargetAtAllFailsThePicture) {
  // Refusing by width spares the simulation's own targets, so the failure falls on the picture.
  gpu.onNewTarget = [](int32_t w, int32_t, int32_t) {
    if (w == 1800) throw ValueError("no room for the picture");
  };
  picturetest::SteppingClock clock(1);
  EXPECT_TRUE(stepPictures(*app, 30));
  EXPECT_TRUE(pictureReady(*app, key));
  EXPECT_FALSE(cachedPicture(*app, key));
  EXPECT_TRUE(sameCamera(app->renderer3d->camera, userCamera));
}

TEST_F(RecordedPictures, PicturesNoLongerWantedLeaveWithTheirTextures) {
  // A second sheet with a part of its own.
  DocumentData& doc = *app->document;
  doc.sheets = {"Sheet 1", "Sheet 2"};
  doc.toolpaths.push_back(cutOf(21, "Pocket", picturetest::pocketMoves(), 1, 0));
  setWantedPictures(*app, {{0, 0}, {1, 0}});
  picturetest::SteppingClock clock(1);
  picturetest::stepUntilMade(*app, 30, 20);
  PrintState& p = printOf(*app);
  ASSERT_EQ(p.pictureCache.size(), 2u);
  const PdfImagePtr first = cachedPicture(*app, key);
  const PdfImagePtr second = cachedPicture(*app, pictureKey(*app, 1, 0));
  ASSERT_TRUE(first && second);
  p.pageTextures[first] = gpuNewTexture(4, 4, TextureFormat::rgba8, nullptr, false, true);
  p.pageTextures[second] = gpuNewTexture(4, 4, TextureFormat::rgba8, nullptr, false, true);
  const std::vector<std::string> textures = recordedIds(gpu, "gpuNewTexture", false);
  // The two preview textures were made last, after those of the simulation and the drawing, so the
  // first picture's is the last but one in the record.
  const std::string firstTexture = textures[textures.size() - 2];

  gpu.clear();
  setWantedPictures(*app, {{1, 0}});
  EXPECT_EQ(p.pictureCache.size(), 1u);
  EXPECT_FALSE(pictureReady(*app, key));
  EXPECT_EQ(cachedPicture(*app, pictureKey(*app, 1, 0)), second);
  EXPECT_EQ(p.pageTextures.size(), 1u);
  EXPECT_TRUE(p.pageTextures.contains(second));
  // One call in all: the dropped picture's texture is destroyed, and the kept picture is neither
  // freed nor drawn again.
  ASSERT_EQ(gpu.calls.size(), 1u);
  EXPECT_EQ(gpu.calls[0], "gpuDestroyTexture(#" + firstTexture + ")");

  // A job still running stops when its part is no longer wanted.
  setWantedPictures(*app, {{0, 0}, {1, 0}});
  picturetest::SteppingClock slow(40);
  // Moves written in place leave the key as it was until markMovesChanged is called. With 9000 of
  // them the first step of 4000 cannot finish the job, so it is still running when the wanted list
  // is emptied.
  app->document->toolpaths[0]->moves = picturetest::manyMoves(9000);
  markMovesChanged(*app->document->toolpaths[0]);
  setWantedPictures(*app, {{0, 0}, {1, 0}});
  stepPictures(*app, 30);
  ASSERT_TRUE(p.currentPictureJob);
  setWantedPictures(*app, {});
  EXPECT_FALSE(p.currentPictureJob);
  EXPECT_TRUE(p.pictureCache.empty());
  EXPECT_TRUE(p.pageTextures.empty());
}

}  // namespace
}  // namespace mirsel
