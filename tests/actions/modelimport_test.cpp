#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "actions/calcworker.h"
#include "actions/modelimport.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "document/mirselfile.h"
#include "relief/reliefjson.h"
#include "support/testsupport.h"
#include "support/actions/worker_support.h"

namespace mirsel {
namespace {

// A closed box from lo to hi, outward-facing.
void addBox(Mesh& m, Vec3 lo, Vec3 hi) {
  auto p = [&](int i) { return Vec3{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}; };
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    addTriangle(m, p(f[0]), p(f[1]), p(f[2]));
    addTriangle(m, p(f[0]), p(f[2]), p(f[3]));
  }
}

// A model that looks different from every side: a slab 10 x 20 x 5 with a tower at one corner, a
// lower block at another and a ledge hanging under one end (so the underside profile has shape).
Mesh lopsidedModel() {
  Mesh m;
  addBox(m, {0, 0, 0}, {10, 20, 5});
  addBox(m, {7.3, 15.1, 5}, {9.7, 19.3, 11.4});
  addBox(m, {0.4, 0.7, 5}, {3.1, 4.9, 7.2});
  addBox(m, {0.2, 8.3, -2.6}, {4.4, 12.1, 0});
  meshBounds(m);
  return m;
}

ModelImportRequest baseRequest() {
  ModelImportRequest r;
  r.fitWidth = 60;
  r.defaultWidth = 160;
  r.centre = {120, 90};
  r.reliefOrigin = {0, 0};
  r.reliefCell = 0.5;
  r.slice = 0.25;
  r.stockRect = Bounds{0, 0, 300, 200};
  return r;
}

bool sameHeight(float a, float b, double tol) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::fabs(double(a) - double(b)) <= tol;
}

void expectSamePlacement(const ModelImportResult& got, const ModelImportResult& want) {
  const double tol = 1e-4;
  EXPECT_NEAR(got.info.extent.x, want.info.extent.x, tol);
  EXPECT_NEAR(got.info.extent.y, want.info.extent.y, tol);
  EXPECT_NEAR(got.info.meshHeight, want.info.meshHeight, tol);
  EXPECT_NEAR(got.info.height, want.info.height, tol);
  EXPECT_NEAR(got.info.sliceDepth, want.info.sliceDepth, tol);
  EXPECT_NEAR(got.position.x, want.position.x, tol);
  EXPECT_NEAR(got.position.y, want.position.y, tol);
  for (int i = 0; i < kProfileColumns; ++i) {
    EXPECT_PRED3(sameHeight, got.info.profileTop[size_t(i)], want.info.profileTop[size_t(i)], tol) << i;
    EXPECT_PRED3(sameHeight, got.info.profileBottom[size_t(i)], want.info.profileBottom[size_t(i)], tol) << i;
  }
  EXPECT_EQ(got.thisSideGrid.w, want.thisSideGrid.w);
  EXPECT_EQ(got.thisSideGrid.h, want.thisSideGrid.h);
  EXPECT_EQ(got.thisSideGrid.cellX, want.thisSideGrid.cellX);
  EXPECT_EQ(got.thisSideGrid.cellY, want.thisSideGrid.cellY);
}

class PlaceImportedModel : public ::testing::Test {
 protected:
  testsupport::ScratchDir scratch{"modelimport"};
};

// The turned model equals the same model turned by admesh (rotations about X and Y for the up
// codes, about Z for the quarter turns) and placed untouched, and its measures equal a numpy
// reference made from rotation matrices. admesh applies its X and Y rotations before the Z one, so
// one run turns the model for each up code and quarter turn; turn counts that agree modulo 4 share
// that run and its placement, and one numpy run answers the whole table.
TEST_F(PlaceImportedModel, UpCodesAndTurnsEqualAdmeshAndNumpy) {
  if (access("/usr/bin/admesh", X_OK) != 0) GTEST_FAIL() << "admesh is not installed";
  Mesh model = lopsidedModel();
  const std::string source = scratch.str("model.stl");
  writeBinaryStl(model, source);
  MeshPtr loaded = loadMesh(source);
  const char* upRotation[6] = {"--x-rotate=0", "--x-rotate=180", "--x-rotate=-90", "--x-rotate=90",
                               "--y-rotate=90", "--y-rotate=-90"};
  struct Case {
    int32_t up, turns;
  };
  // Every up code at each quarter turn; the turn counts outside 0..3, which must wrap to the same
  // placement, for two up codes (one of each rotation axis) in every run and for all six in the sweep.
  const bool everyUpWraps = testsupport::sweepRounds(0, 1) == 1;
  std::vector<Case> table;
  for (int32_t up = 0; up < 6; ++up)
    for (int32_t turns = -1; turns <= 5; ++turns)
      if ((turns >= 0 && turns <= 3) || everyUpWraps || up == 3 || up == 4) table.push_back({up, turns});

  Json vertices = Json::array();
  for (const Vec3& v : loaded->vertices) vertices.push_back(Json::array({v.x, v.y, v.z}));
  Json q = Json::object();
  q["vertices"] = vertices;
  q["cases"] = Json::array();
  for (const Case& c : table) {
    Json one = Json::object();
    one["up"] = c.up;
    one["turns"] = c.turns;
    one["width"] = baseRequest().fitWidth;
    one["slice"] = baseRequest().slice;
    q["cases"].push_back(one);
  }
  const auto answers = testsupport::askOracle(MIRSEL_TEST_DATA "/orient_oracle.py", "places", jsonText(q), "orient");
  ASSERT_EQ(answers.size(), 6 * table.size());

  // admesh's model placed untouched, by up code and quarter turns modulo 4.
  std::map<std::string, ModelImportResult> placedByAdmesh;
  for (size_t i = 0; i < table.size(); ++i) {
    const Case& c = table[i];
    SCOPED_TRACE("up " + std::to_string(c.up) + " turns " + std::to_string(c.turns));
    ModelImportRequest r = baseRequest();
    r.up = UpAxis(c.up);
    r.turns = c.turns;
    const ModelImportResult ours = placeImportedModel(*loaded, r);

    const int32_t quarter = ((c.turns % 4) + 4) % 4;
    const std::string tag = std::to_string(c.up) + "_" + std::to_string(quarter);
    if (!placedByAdmesh.count(tag)) {
      const std::string turned = scratch.str("turned" + tag + ".stl");
      const std::string zRotate = "--z-rotate=" + std::to_string(90 * quarter);
      std::string out;
      ASSERT_EQ(testsupport::runTool({"/usr/bin/admesh", upRotation[c.up], zRotate, "-b", turned, source}, out), 0)
          << out;
      placedByAdmesh[tag] = placeImportedModel(*loadMesh(turned), baseRequest());
    }
    expectSamePlacement(ours, placedByAdmesh.at(tag));

    auto a = [&](const char* name) { return answers.at(std::to_string(i) + "." + name); };
    EXPECT_NEAR(ours.info.extent.x, a("ex"), 1e-9);
    EXPECT_NEAR(ours.info.extent.y, a("ey"), 1e-9);
    EXPECT_NEAR(ours.info.meshHeight, a("ez"), 1e-9);
    EXPECT_NEAR(ours.info.height, a("height"), 1e-9);
    EXPECT_NEAR(ours.info.sliceDepth, a("sliceDepth"), 1e-9);
    EXPECT_NEAR(ours.info.footprint.y, a("ey") * a("scale"), 1e-9);
    EXPECT_EQ(ours.info.triangleCount, int32_t(loaded->triangles.size()));
  }
}

TEST_F(PlaceImportedModel, WidthSliceAndProfileRules) {
  const Mesh model = lopsidedModel();  // 10 wide, 20 deep, 14 high (-2.6 to 11.4)
  struct Case {
    double fitWidth, slice;
    double width, sliceDepth;
  };
  const std::vector<Case> table = {
      {60, 1.5, 60, 14 * 6},   // above 1: the slice plane at the top
      {60, -0.2, 60, 0},       // below 0: at the bottom
      {0, 0.5, 160, 7 * 16},   // no asked width: the default width
      {-3, 0, 160, 0},
  };
  for (const Case& c : table) {
    ModelImportRequest r = baseRequest();
    r.fitWidth = c.fitWidth;
    r.slice = c.slice;
    const ModelImportResult res = placeImportedModel(model, r);
    EXPECT_DOUBLE_EQ(res.width, c.width);
    EXPECT_NEAR(res.info.sliceDepth, c.sliceDepth, 1e-9);
    EXPECT_NEAR(res.info.footprint.x, c.width, 1e-9);
    EXPECT_NEAR(res.info.footprint.y, 2 * c.width, 1e-9);
    EXPECT_NEAR(res.position.x, 120 - c.width / 2, 1e-9);
    EXPECT_NEAR(res.position.y, 90 - c.width, 1e-9);
    EXPECT_FALSE(res.hasOtherSide);
    EXPECT_EQ(res.otherSideGrid.w, 0);
    // The tower's column reaches the top, the ledge's column the bottom; a plain column is 5 high.
    const double scale = c.width / 10;
    EXPECT_NEAR(res.info.profileTop[110], (11.4 + 2.6) * scale, 1e-4);
    EXPECT_NEAR(res.info.profileTop[60], (5 + 2.6) * scale, 1e-4);
    EXPECT_NEAR(res.info.profileBottom[20], 0, 1e-4);
    EXPECT_NEAR(res.info.profileBottom[60], 2.6 * scale, 1e-4);
  }
}

TEST_F(PlaceImportedModel, ADeepNarrowModelIsProfiledOverFourHundredRows) {
  // 1.2 wide: columns of 0.01, so 400 rows reach y = 4. The tall block at y 8 to 10 lies beyond them.
  Mesh m;
  addBox(m, {0, 0, 0}, {1.2, 1, 1});
  addBox(m, {0, 8, 0}, {1.2, 10, 5});
  meshBounds(m);
  ModelImportRequest r = baseRequest();
  r.fitWidth = 1.2;
  const ModelImportResult res = placeImportedModel(m, r);
  for (int i = 0; i < kProfileColumns; ++i) EXPECT_NEAR(res.info.profileTop[size_t(i)], 1, 1e-6) << i;
  EXPECT_NEAR(res.info.height, 5, 1e-9);
}

TEST_F(PlaceImportedModel, BothFlipAxesMirrorTheOtherSideAcrossTheStock) {
  const Mesh model = lopsidedModel();
  for (uint8_t axis : {uint8_t(1), uint8_t(0), uint8_t(2)}) {
    SCOPED_TRACE(int(axis));
    ModelImportRequest r = baseRequest();
    r.otherSide = true;
    r.flipAxis = axis;
    const ModelImportResult res = placeImportedModel(model, r);
    ASSERT_TRUE(res.hasOtherSide);
    const MeshPlacement& a = res.thisSideGrid;
    const MeshPlacement& b = res.otherSideGrid;
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.h, b.h);
    // Footprint 60 x 120 centred at (120, 90) on a 300 x 200 stock: the mirror's centre is at
    // (180, 90) across the vertical centre line, (120, 110) across the horizontal one.
    const double cell = r.reliefCell;
    const double dx = axis == 1 ? 60 : 0, dy = axis == 1 ? 0 : 20;
    EXPECT_NEAR((b.cellX - a.cellX) * cell, dx, cell);
    EXPECT_NEAR((b.cellY - a.cellY) * cell, dy, cell);
  }
}

TEST_F(PlaceImportedModel, AModelWithoutWidthIsRefusedBeforeRasterising) {
  struct Case {
    const char* name;
    Vec3 lo, hi;
    std::string message;
  };
  const std::vector<Case> table = {
      {"flat in X", {2, 0, 0}, {2, 10, 3}, "the model has no width along X"},
      {"a hair wide", {2, 0, 0}, {2 + 1e-12, 10, 3}, "the model has no width along X"},
      {"a sliver", {0, 0, 0}, {1e-6, 10, 3}, "the model is too large for the model grid"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    Mesh m;
    addBox(m, c.lo, c.hi);
    meshBounds(m);
    try {
      placeImportedModel(m, baseRequest());
      ADD_FAILURE() << "accepted";
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
    }
  }
}

// The worker's model requests and its one-entry mesh cache.
class ModelImportWorker : public WorkerTest {
 protected:
  ModelImportResult importModel(const std::string& path, const std::string& key = "k") {
    ModelImportRequest r = baseRequest();
    r.path = path;
    r.fitWidth = 8;  // the cache is under test here, not the rasteriser
    r.reliefCell = 2;
    r.key = key;
    r.preview = true;
    postModelRequest(r);
    waitForFlag(calcWorkerState().modelDone);
    return takeModelResult();
  }
  std::string writeModel(const std::string& name) {
    Mesh m = lopsidedModel();
    std::string path = scratch.str(name);
    writeBinaryStl(m, path);
    return path;
  }
};

TEST_F(ModelImportWorker, TheSameFileIsParsedOnceUntilTouched) {
  const std::string path = writeModel("cached.stl");
  ModelImportResult first = importModel(path, "one");
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.info.key, "one");
  EXPECT_TRUE(first.preview);
  EXPECT_EQ(first.info.triangleCount, 48);
  EXPECT_EQ(importModel(path).error, "");
  EXPECT_EQ(calcWorkerState().meshFilesRead.load(), 1);
  // A new modification time reads the file again.
  struct timespec times[2] = {{1000000000, 5}, {1000000000, 5}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(importModel(path).error, "");
  EXPECT_EQ(calcWorkerState().meshFilesRead.load(), 2);
  EXPECT_EQ(importModel(path).error, "");
  EXPECT_EQ(calcWorkerState().meshFilesRead.load(), 2);
  // Another file replaces the entry.
  EXPECT_EQ(importModel(writeModel("other.stl")).error, "");
  EXPECT_EQ(importModel(path).error, "");
  EXPECT_EQ(calcWorkerState().meshFilesRead.load(), 4);
}

TEST_F(ModelImportWorker, FailuresBecomeTheResultsMessage) {
  const std::string empty = scratch.str("empty.stl");
  ASSERT_TRUE(testsupport::writeFile(empty, "solid nothing\nendsolid nothing\n"));
  const std::string flat = scratch.str("flat.stl");
  {
    Mesh m;
    addBox(m, {2, 0, 0}, {2, 10, 3});
    writeBinaryStl(m, flat);
  }
  struct Case {
    std::string path, message;
  };
  const std::vector<Case> table = {
      {scratch.str("missing.stl"), "missing.stl: No such file or directory"},
      {empty, "the mesh is empty"},
      {flat, "the model has no width along X"},
  };
  for (const Case& c : table) {
    ModelImportResult res = importModel(c.path, "key of " + c.path);
    EXPECT_EQ(res.error, c.message);
    EXPECT_EQ(res.info.error, c.message);
    EXPECT_EQ(res.info.key, "key of " + c.path);
    EXPECT_TRUE(res.preview);
  }
  // The flat mesh itself was good and stays cached though its placement failed; an empty file
  // leaves the cache empty, so it is read each time.
  const int32_t reads = calcWorkerState().meshFilesRead.load();
  importModel(flat);
  EXPECT_EQ(calcWorkerState().meshFilesRead.load(), reads);
  importModel(empty);
  importModel(empty);
  EXPECT_EQ(calcWorkerState().meshFilesRead.load(), reads + 2);
}

TEST_F(ModelImportWorker, AClipWithACapitalExtensionIsReadAsAClip) {
  ReliefPtr relief = newRelief(100, 100, 0, 0, 200);
  ComponentPtr c = newComponent(*relief, "dome", "shape");
  c->field = newHeightGrid(8, 6, 0, 0, relief->cell, 2.5f);
  c->baseHeight = 1;
  Json clip = Json::object();
  clip["format"] = "mirselclip";
  clip["kind"] = "component";
  clip["name"] = "dome";
  clip["component"] = componentToJson(*c, nullptr);
  const std::string path = scratch.str("Dome.MIRSELCLIP");
  saveMirselFile(path, "clip", clip, "", {}, {}, {});
  ModelImportResult res = importModel(path);
  EXPECT_EQ(res.error, "");
  EXPECT_GT(res.info.triangleCount, 0);
  EXPECT_GT(res.info.height, 0);
}

}  // namespace
}  // namespace mirsel
