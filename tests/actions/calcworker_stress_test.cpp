/*
 * Drives the background worker from the main thread in repeated rounds: post work, stay busy until
 * its done flags read true, then take and check the results. One test opens a saved project while
 * shapes are added and fonts rescanned. The other posts a model import, a picture and a batch of
 * four calculations together and cancels entries at random. Results are taken before the next
 * round posts again.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "actions/calcworker.h"
#include "actions/projectfile.h"
#include "codecs/png.h"
#include "document/objects.h"
#include "fonts/registry.h"
#include "geometry/path.h"
#include "toolpaths/progress.h"
#include "support/actions/worker_support.h"

namespace mirsel {
namespace {

// All four kinds of work on the worker while the main thread goes on editing: the thread sanitizer
// build (scripts/tsan.sh) runs these to find data shared between the threads.
using CalcWorkerStress = WorkerTest;

TEST_F(CalcWorkerStress, OpeningAProjectWhileTheMainThreadEditsAndRescansFonts) {
  buildTwoSidedProject(app);
  const std::string path = scratch.str("stress.mirsel");
  ASSERT_TRUE(saveProject(app, path));
  const int32_t rounds = testsupport::sweepRounds(6, 60);
  for (int32_t round = 0; round < rounds; ++round) {
    ActionsState& a = actionsOf(app);
    ASSERT_TRUE(requestOpenProject(app, path, "", false));
    int32_t edits = 0;
    // The first turn rescans the fonts (edits is 0), then turns 51, 101 and so on; an open that
    // finishes at once may leave no turns at all.
    while (!calcWorkerState().openDone.load()) {
      addPathObject(*app.document, rectPath(edits, round, 5, 5), "Edit");
      if (edits++ % 50 == 0) rescanFonts(fontRegistry());
      std::this_thread::yield();
    }
    ProjectLoad load = takeOpenResult();
    // An open is refused while this mark is set, so the next round's request needs it cleared.
    a.projectLoading = false;
    ASSERT_EQ(load.error, "");
    size_t texts = 0, pictures = 0;
    for (const DocObject& o : load.document->objects) {
      if (o->kind == ObjKind::text) {
        ++texts;
        EXPECT_FALSE(o->paths.empty());
      }
      if (o->kind == ObjKind::bitmap) {
        ++pictures;
        EXPECT_TRUE(o->bitmap);
      }
    }
    EXPECT_EQ(texts, 1u);
    EXPECT_EQ(pictures, 1u);
  }
}

TEST_F(CalcWorkerStress, ImportsAndBatchesPostedAndCancelled) {
  CalcWorkerHooks& h = calcWorkerState().hooks;
  h.generate = [](const CalcRequest& r) -> std::vector<Toolpath> {
    for (int32_t i = 0; i < r.toolpathId; ++i) checkOpStop(double(i) / r.toolpathId);
    return {newToolpath("Cut", "Profile", nullptr)};
  };
  h.postSteps = [](const CalcRequest&, std::vector<Toolpath>&) { testOpStop(); };
  Mesh cube;
  for (int k = 0; k < 6; ++k) {
    // Two faces for each axis a, at its 0 and 1 side: k = 3 gives a = 1, s = 1, the face at y = 8
    // after scaling.
    const int a = k / 2, s = k % 2;
    Vec3 p[4];
    for (int j = 0; j < 4; ++j) {
      double c[3];
      c[a] = s;
      c[(a + 1) % 3] = (j == 1 || j == 2) ? 1 : 0;
      c[(a + 2) % 3] = j >= 2 ? 1 : 0;
      p[j] = {c[0] * 10, c[1] * 8, c[2] * 3};
    }
    addTriangle(cube, p[0], p[1], p[2]);
    addTriangle(cube, p[0], p[2], p[3]);
  }
  const std::string stl = scratch.str("cube.stl");
  writeBinaryStl(cube, stl);
  const std::string png = encodePng(newImage(64, 48, 4), true);
  std::mt19937 rng(7);
  CalcWorkerState& w = calcWorkerState();
  const int32_t rounds = testsupport::sweepRounds(10, 100);
  for (int32_t round = 0; round < rounds; ++round) {
    ModelImportRequest m;
    m.path = stl;
    m.fitWidth = 8;
    m.reliefCell = 2;
    m.otherSide = round % 2 == 0;
    m.stockRect = Bounds{0, 0, 100, 100};
    m.centre = {50, 50};
    postModelRequest(m);
    postImageRequest("", png);
    std::vector<CalcRequest> batch(4);
    for (CalcRequest& r : batch) r.toolpathId = int32_t(rng() % 300);
    postCalcBatch(std::move(batch), {});
    while (!(w.modelDone.load() && w.imageDone.load() && w.calcDone.load())) {
      if (rng() % 3 == 0) cancelCalcEntry(int32_t(rng() % 4));
      std::this_thread::yield();
    }
    EXPECT_EQ(takeModelResult().error, "");
    std::string error;
    Bitmap bitmap;
    takeImageResult(error, bitmap);
    EXPECT_EQ(error, "");
    // Where a random cancel lands is unknown, so the check is only that an entry lacks toolpaths
    // exactly when it is marked cancelled.
    for (const CalcResult& r : takeCalcResults()) EXPECT_EQ(r.toolpaths.empty(), r.cancelled);
  }
  // The rounds all import the same path, yet the file is read once: its mesh has to be kept
  // between requests.
  EXPECT_EQ(w.meshFilesRead.load(), 1);
}

}  // namespace
}  // namespace mirsel
