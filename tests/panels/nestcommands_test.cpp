// Avoid areas and the nest commands: the status texts word for word, the refusals, what the run
// hands the nesting worker, a real nest on the worker checked by python3-shapely, and Stop,
// Cancel and a second Nest while one runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "actions/nesting.h"
#include "actions/toolpathlists.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "panels/nestcommands.h"
#include "panels_support.h"
#include "support/testsupport.h"
#include "vectors/nestworker.h"

namespace mirsel {
namespace {

// Runs the avoid area and nest commands on small documents and judges them by what they leave
// behind: status text, undo steps, object fields and the picture of the document. A nest goes on
// after its command returns, so a test reads the nest state at once for what was handed over, but
// must poll to the end before it reads where the parts lie. The placed outlines then go as lines
// of text to a Python script, with numbers in the shortest form that reads back as the same
// double.
std::string nestNum(double v) {
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
  // the error code needs no check.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  // std::to_chars writes no closing zero, so the end comes from the pointer it returns.
  return std::string(buf, r.ptr);
}

class NestCommandsTest : public PanelCommandsTest {
 protected:
  NestCommandsTest() { setStock(400, 300, false); }
  // Runs after a failed ASSERT too, since that only leaves the test body. The run is cancelled
  // first and then polled until it is no longer active.
  ~NestCommandsTest() override {
    // A run a failed check left going must not reach the next test.
    if (nestStateOf(app).nestActive) {
      cancelNest();
      runToEnd();
    }
  }

  // A picture has no path, only an origin and a 30 by 20 size, so the commands cannot treat it as
  // a closed vector. It is selected behind whatever was selected before.
  DocObject addPhoto(double x, double y) {
    auto o = std::make_shared<DocObjectData>();
    o->kind = ObjKind::bitmap;
    o->name = "Photo";
    o->bitmapOrigin = {x, y};
    o->bitmapSize = {30, 20};
    addObject(*app.document, o);
    o->selected = true;
    syncSelectionOrder(*app.document);
    return o;
  }
  // Polls as the frame does until the run ends; false when it is still going after 60 s.
  bool runToEnd() {
    // The steady clock keeps the limit right even if the system time is changed during the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (nestStateOf(app).nestActive && std::chrono::steady_clock::now() < deadline) {
      pollNest(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !nestStateOf(app).nestActive;
  }
  // Polls until the worker has shown a placement; false when none came within 60 s.
  bool runToFirstPlacement() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Also leaves the loop when the run ends by itself. The answer depends on whether a placement
    // exists, not on whether the run is still active.
    while (nestStateOf(app).nestActive && nestStateOf(app).nestBest.sheetOf.empty() &&
           std::chrono::steady_clock::now() < deadline) {
      pollNest(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !nestStateOf(app).nestBest.sheetOf.empty();
  }
  std::vector<DocObject> fourParts() {
    std::vector<DocObject> parts;
    // Each 60 by 40 part lies 5 further right and 45 lower than the one before, so they start
    // apart, with 5 between them in height. All begin at x 250 or more, outside the box used as a
    // container below.
    for (int i = 0; i < 4; ++i) parts.push_back(addPath(rectPath(250 + i * 5, 200 - i * 45, 60, 40), "Part"));
    return parts;
  }
  // One line for each ring: its name, a semicolon, then x and y in turn for every point.
  static std::string ringLine(const std::string& head, const Polyline& ring) {
    std::string s = head + " ;";
    for (Vec2 p : ring) s += " " + nestNum(p.x) + " " + nestNum(p.y);
    return s + "\n";
  }
};

TEST_F(NestCommandsTest, AvoidAreaTextsCountAreasAndVectorsLeftAsTheyWere) {
  struct Case {
    int closed, open, pictures;
    std::string text;
  };
  // Covers one and several on both sides of the text, since "it", "them", "is" and "are" change
  // with the counts. A picture counts among the vectors that are not closed.
  const std::vector<Case> cases = {
      {1, 0, 0, "1 avoid area: the toolpaths keep out of it when calculated"},
      {3, 2, 0, "3 avoid areas: the toolpaths keep out of them when calculated (2 vectors are not closed and stayed "
                "as they were)"},
      {1, 0, 1, "1 avoid area: the toolpaths keep out of it when calculated (1 vector is not closed and stayed as it "
                "was)"},
      {2, 0, 0, "2 avoid areas: the toolpaths keep out of them when calculated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app.document->objects.clear();
    // Emptied so that the step name checked below comes from this case and not from the one
    // before.
    app.document->undoStack.clear();
    std::vector<DocObject> closed, rest;
    for (int i = 0; i < c.closed; ++i) closed.push_back(addPath(rectPath(i * 20, 0, 10, 10), "Area"));
    for (int i = 0; i < c.open; ++i) rest.push_back(addPath(pathFromPoints({{0, 50.0 + i}, {30, 60}}, false), "Line"));
    for (int i = 0; i < c.pictures; ++i) rest.push_back(addPhoto(100, 100));
    makeAvoidAreaCommand(app, 3, true);
    EXPECT_EQ(app.status.message, c.text);
    EXPECT_EQ(undoTopName(*app.document), "Make avoid area");
    for (const DocObject& o : closed) {
      EXPECT_TRUE(o->avoid);
      EXPECT_EQ(o->clearance, 3);
      EXPECT_TRUE(o->passOver);
    }
    for (const DocObject& o : rest) EXPECT_FALSE(o->avoid);
  }
}

TEST_F(NestCommandsTest, AvoidAreaClearanceNeverBelowZero) {
  // Includes a value just below zero, which must end up as exactly 0 like the larger negative one.
  for (double clearance : {-2.5, -1e-9, 0.0}) {
    app.document->objects.clear();
    const DocObject o = addPath(rectPath(0, 0, 10, 10), "Area");
    makeAvoidAreaCommand(app, clearance, false);
    EXPECT_EQ(o->clearance, 0) << clearance;
    EXPECT_FALSE(o->passOver);
  }
}

TEST_F(NestCommandsTest, AvoidAreaOfOnlyOpenVectorsIsRefused) {
  addPath(pathFromPoints({{0, 0}, {30, 10}}, false), "Line");
  addPhoto(50, 50);
  // Taken once the objects are in place, so a difference can only come from the refused command.
  const Picture before = picture();
  makeAvoidAreaCommand(app, 2, false);
  EXPECT_EQ(app.status.message, "Select closed vectors to make an avoid area");
  expectSamePicture(picture(), before);
  EXPECT_EQ(docSteps(), 0u);
}

TEST_F(NestCommandsTest, EveryNestRefusalRecordsNothing) {
  struct Case {
    std::string name;
    std::function<void()> select;
    bool intoVector;
    std::string text;
  };
  // The last object selected is the container, so each case adds the part first. The flat triangle
  // is closed but all its points lie on y 0; enclosing no area, it is refused with the same text
  // as an open vector.
  const std::vector<Case> cases = {
      {"nothing selected", [] {}, false, "Select the vectors to nest"},
      {"nothing selected inside", [] {}, true, "Select the vectors to nest"},
      {"one object inside", [&] { addPath(rectPath(0, 0, 10, 10), "A"); }, true,
       "Select the parts, then the vector to nest them inside"},
      {"open container",
       [&] {
         addPath(rectPath(0, 0, 10, 10), "A");
         addPath(pathFromPoints({{0, 0}, {100, 0}, {100, 100}}, false), "Open");
       },
       true, "The last selected vector must be closed to nest inside it"},
      {"picture container",
       [&] {
         addPath(rectPath(0, 0, 10, 10), "A");
         addPhoto(100, 100);
       },
       true, "The last selected vector must be closed to nest inside it"},
      {"container enclosing nothing",
       [&] {
         addPath(rectPath(0, 0, 10, 10), "A");
         addPath(pathFromPoints({{0, 0}, {100, 0}, {200, 0}}, true), "Flat");
       },
       true, "The last selected vector must be closed to nest inside it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.document->objects.clear();
    // The selection order is kept apart from the objects, so it is emptied too; otherwise objects
    // of an earlier case would remain listed in it.
    app.document->selectionOrder.clear();
    c.select();
    const Picture before = picture();
    nestCommand(app, NestSettings{}, false, c.intoVector, true, 2);
    EXPECT_EQ(app.status.message, c.text);
    EXPECT_FALSE(nestStateOf(app).nestActive);
    EXPECT_EQ(docSteps(), 0u);
    expectSamePicture(picture(), before);
  }
}

TEST_F(NestCommandsTest, OutlinesTakeClosedPathsOpenLinesAndPictureBoxes) {
  // Scales first and moves second, so x becomes 400 - x: the rectangle from 10 to 30 lands at 370
  // to 390, the line from 0 to 50 runs from 400 to 350, and the picture from 10 to 40 covers 360
  // to 390. Heights stay as they are.
  const Affine2 flip = mulAffine(translation(400, 0), scaling(-1, 1));
  DocObjectData group;
  group.kind = ObjKind::group;
  // One child for each way an outline can go: a closed path, an open line, and a single point that
  // gives no outline.
  for (const Path& p : {rectPath(10, 10, 20, 5), pathFromPoints({{0, 0}, {50, 0}}, false),
                        pathFromPoints({{3, 3}}, false)}) {
    auto child = std::make_shared<DocObjectData>();
    child->path = p;
    group.children.push_back(child);
  }
  const NestShape shape = nestOutline(group, flip);
  ASSERT_EQ(shape.paths.size(), 1u);
  EXPECT_EQ(pathBounds(shape.paths[0]).minX, 370);
  EXPECT_EQ(pathBounds(shape.paths[0]).maxX, 390);
  // The one-point line flattens to fewer than two points and is left out.
  ASSERT_EQ(shape.polylines.size(), 1u);
  EXPECT_EQ(shape.polylines[0].front().x, 400);
  EXPECT_EQ(shape.polylines[0].back().x, 350);
  EXPECT_FALSE(shape.isRect);

  DocObjectData photo;
  photo.kind = ObjKind::bitmap;
  photo.bitmapOrigin = {10, 20};
  photo.bitmapSize = {30, 40};
  const NestShape box = nestOutline(photo, flip);
  EXPECT_TRUE(box.isRect);
  EXPECT_TRUE(box.paths.empty());
  EXPECT_EQ(box.rect.minX, 360);
  EXPECT_EQ(box.rect.maxX, 390);
  EXPECT_EQ(box.rect.minY, 20);
  EXPECT_EQ(box.rect.maxY, 60);
}

// The other side's objects of the active sheet ride with the parts; the rest stay out of the run.
TEST_F(NestCommandsTest, TwoSidedRunTakesTheOtherSidesObjectsOfTheActiveSheet) {
  setStock(400, 300, true);
  addSheet(*app.document, "Second");
  const std::vector<DocObject> parts = fourParts();
  // The three added objects are not selected. Each differs from the wanted one in a single
  // respect: the first is on the active side, the last on another sheet, and "Under" alone must be
  // taken along.
  const DocObject sameSide = addPath(rectPath(10, 10, 10, 10), "Same side", false);
  const DocObject under = addPath(rectPath(10, 10, 10, 10), "Under", false);
  under->side = 1;
  const DocObject elsewhere = addPath(rectPath(10, 10, 10, 10), "Other sheet", false);
  elsewhere->side = 1;
  elsewhere->sheet = 1;
  nestCommand(app, NestSettings{}, false, false, false, -1);
  const NestState& nest = nestStateOf(app);
  ASSERT_TRUE(nest.nestActive);
  // Compares object handles, so the run must hold the document's own objects, in the order they
  // were added, and not copies.
  EXPECT_EQ(nest.nestParts, parts);
  EXPECT_EQ(nest.nestOtherSide, std::vector<DocObject>{under});
  // One snapshot for each object that may move: the four parts and the one from the other side.
  EXPECT_EQ(nest.nestSnapshots.size(), 5u);
  EXPECT_EQ(nest.nestNote, " on the material");
  EXPECT_EQ(app.status.message, "Nesting...");
  EXPECT_EQ(undoTopName(*app.document), "Nest");
  ASSERT_TRUE(runToEnd());
}

TEST_F(NestCommandsTest, PartsNestInsideTheContainerVectorApartFromEachOther) {
  const std::vector<DocObject> parts = fourParts();
  // Added last, and so selected last, which makes it the container. It measures 200 by 120, an
  // area of 24000 against 9600 for the four parts, so there is room for all of them.
  const DocObject box = addPath(rectPath(20, 20, 200, 120), "Box");
  NestSettings settings;
  settings.partSpacing = 6;
  settings.borderGap = 2;
  nestCommand(app, settings, true, true, false, -1);
  ASSERT_TRUE(nestStateOf(app).nestActive);
  EXPECT_EQ(nestStateOf(app).nestNote, " inside Box");
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(undoTopName(*app.document), "Nest");
  std::string question = ringLine("container", flattenPath(box->path, 0.01));
  // The outlines are read after the run has ended, so the script judges the parts where the nest
  // put them.
  for (size_t i = 0; i < parts.size(); ++i)
    question += ringLine("part p" + std::to_string(i), flattenPath(parts[i]->path, 0.01));
  const std::map<std::string, double> got =
      testsupport::askOracle(std::string(MIRSEL_TEST_DATA) + "/offsets_and_nests.py", "nest", question, "nest");
  // Checked first because at() below throws when the script gave no answer for a name.
  ASSERT_EQ(got.count("parts"), 1u);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string name = "p" + std::to_string(i);
    EXPECT_EQ(got.at(name + ".inside"), 1) << name;
    EXPECT_GT(got.at(name + ".gap"), 0) << name;
  }
  // The container itself never moves.
  EXPECT_EQ(pathBounds(box->path).minX, 20);
}

TEST_F(NestCommandsTest, StopKeepsTheBestPlacementSoFar) {
  const std::vector<DocObject> parts = fourParts();
  // Bounds of the first and the last part, so index 1 here stands for parts[3].
  const std::vector<Bounds> before = {objectBounds(*parts[0]), objectBounds(*parts[3])};
  stopNesting(app);  // nothing runs: nothing happens
  EXPECT_EQ(docSteps(), 0u);
  nestCommand(app, NestSettings{}, false, false, false, 0);
  // Stopping waits for a first placement, so that there is a best one to keep.
  ASSERT_TRUE(runToFirstPlacement());
  stopNesting(app);
  // Stopping only sets a request; the run ends during the polling that follows.
  EXPECT_TRUE(nestStateOf(app).nestStopRequested);
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(undoTopName(*app.document), "Nest");
  const Bounds stock = stockRect(app.document->job);
  for (const DocObject& p : parts) {
    const Bounds b = objectBounds(*p);
    EXPECT_GE(b.minX, stock.minX - 1e-9);
    EXPECT_LE(b.maxX, stock.maxX + 1e-9);
    EXPECT_GE(b.minY, stock.minY - 1e-9);
    EXPECT_LE(b.maxY, stock.maxY + 1e-9);
  }
  // Fails only if both parts still lie exactly where they began. Being inside the stock proves
  // nothing by itself, as the parts start there.
  EXPECT_FALSE(objectBounds(*parts[0]).minX == before[0].minX && objectBounds(*parts[0]).minY == before[0].minY &&
               objectBounds(*parts[3]).minX == before[1].minX && objectBounds(*parts[3]).minY == before[1].minY);
}

TEST_F(NestCommandsTest, CancelUndoesTheNestStep) {
  fourParts();
  const Picture before = picture();
  nestCommand(app, NestSettings{}, false, false, false, 0);
  ASSERT_TRUE(nestStateOf(app).nestActive);
  requestNestCancel(app);
  ASSERT_TRUE(runToEnd());
  // Starting a nest records one step at once, so cancelling must take that step away as well as
  // put the parts back.
  EXPECT_EQ(docSteps(), 0u);
  EXPECT_EQ(app.status.message, "Nest cancelled");
  expectSamePicture(picture(), before);
}

TEST_F(NestCommandsTest, NestWhileOneRunsChangesNothing) {
  fourParts();
  nestCommand(app, NestSettings{}, false, false, false, 0);
  ASSERT_TRUE(nestStateOf(app).nestActive);
  // A second run would get a new number, so an unchanged one shows that none was started.
  const int32_t generation = nestStateOf(app).nestGen;
  const Picture during = picture();
  // Clears the first run's text, so that an empty status afterwards shows the second command said
  // nothing.
  setStatus(app, "");
  nestCommand(app, NestSettings{}, true, false, true, 2);
  EXPECT_EQ(nestStateOf(app).nestGen, generation);
  // The single step is the one the first nest recorded when it began.
  EXPECT_EQ(docSteps(), 1u);
  EXPECT_EQ(app.status.message, "");
  expectSamePicture(picture(), during);
  // Ends the first run here, while the test can still check that it does end.
  requestNestCancel(app);
  ASSERT_TRUE(runToEnd());
}

}  // namespace
}  // namespace mirsel
