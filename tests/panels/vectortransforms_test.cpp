// The drawing forms' placement commands: scale by percent, to a size and to a reference, rotate,
// mirror in place and as copies, and align, each result checked against python3-shapely's affinity
// module, with the undo steps they record and the values that must record nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "geometry/path.h"
#include "panels/vectortransforms.h"
#include "panels_support.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using Ring = std::vector<Vec2>;

// Writes the shortest text that reads back as exactly the same double, so the oracle works on the
// same coordinates as the commands. to_chars adds no closing zero, so the string must end at
// r.ptr.
std::string num(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string oracleScript() {
  return std::string(MIRSEL_TEST_DATA) + "/placement_boxes.py";
}

// Fixture for the placement commands. A test places closed rings, runs one command on the app and
// compares the resulting boxes with those the oracle script computes from the same rings and
// values. The undo history is not cleared between cases, so steps are counted from a number taken
// just before the command runs.
class VectorTransformsTest : public PanelCommandsTest {
 protected:
  // The mirror cases pass this stock to the oracle as 0 0 200 100, so a change of size here has to
  // be made in their texts too.
  VectorTransformsTest() { setStock(200, 100, false); }

  // Fresh objects for the rings, selected in this order.
  std::vector<DocObject> place(const std::vector<Ring>& rings) {
    // The objects and the selection order are emptied together, or the order would still refer to
    // objects that are gone.
    app.document->objects.clear();
    app.document->selectionOrder.clear();
    std::vector<DocObject> out;
    for (const Ring& r : rings) {
      std::vector<Vec2> points(r.begin(), r.end());
      out.push_back(addPath(pathFromPoints(points, true), "Shape"));
    }
    return out;
  }
  // Each ring starts with a semicolon, followed by its x and y values: kSingle becomes " ; 3 4 17
  // 4 17 9 3 9". The caller puts the case's name and operation in front.
  static std::string ringsText(const std::vector<Ring>& rings) {
    std::string s;
    for (const Ring& r : rings) {
      s += " ;";
      for (Vec2 p : r) s += " " + num(p.x) + " " + num(p.y);
    }
    return s;
  }
  static Bounds unionOf(const std::vector<DocObject>& objects) {
    // Starts from an empty box, which then grows by two opposite corners of each object's box.
    Bounds b;
    for (const DocObject& o : objects) {
      const Bounds ob = objectBounds(*o);
      extend(b, {ob.minX, ob.minY});
      extend(b, {ob.maxX, ob.maxY});
    }
    return b;
  }
  static void expectBox(const std::map<std::string, double>& want, const std::string& name, const Bounds& got) {
    SCOPED_TRACE(name);
    // A missing name stops this helper with a clear failure instead of an exception from at(). It
    // leaves only the helper, so the calling test goes on to its next check.
    ASSERT_TRUE(want.count(name + ".minx"));
    EXPECT_NEAR(got.minX, want.at(name + ".minx"), 1e-9);
    EXPECT_NEAR(got.minY, want.at(name + ".miny"), 1e-9);
    EXPECT_NEAR(got.maxX, want.at(name + ".maxx"), 1e-9);
    EXPECT_NEAR(got.maxY, want.at(name + ".maxy"), 1e-9);
  }
};

// Two different shapes with a common box from (10, 10) to (65.5, 40), 55.5 x 30 mm. Being unequal,
// they show whether a command treats the selection as one group.
const std::vector<Ring> kPair = {
    {{10, 10}, {40, 10}, {22, 31}},           // a triangle
    {{50, 15}, {65.5, 15}, {65.5, 40}, {50, 40}},  // a rectangle beside it
};
// Its size of 14 x 5 mm matters below: the reference of the same size is written to fit it.
const std::vector<Ring> kSingle = {{{3, 4}, {17, 4}, {17, 9}, {3, 9}}};

TEST_F(VectorTransformsTest, ScaleRotateAndMirrorAsShapelyPlacesThem) {
  struct Case {
    const char* name;
    std::vector<Ring> rings;
    // The operation is written twice, here for the oracle and in run for the command. Both must
    // carry the same numbers, or the case compares two different placements.
    std::string op;  // the oracle's op and values
    std::function<void(AppContext&)> run;
    const char* step;
  };
  // The fourth argument of scaleVectors tells percent from millimetres: 150 and 50 with true are
  // factors of 1.5 and 0.5, while 100 and 12.5 with false are the new width and height of the
  // common box.
  const Case cases[] = {
      {"percent", kPair, "scalep 150 50 1", [](AppContext& a) { scaleVectors(a, 150, 50, true, 1); }, "Scale"},
      {"percentcentre", kPair, "scalep 200 200 0", [](AppContext& a) { scaleVectors(a, 200, 200, true, 0); },
       "Scale"},
      {"size", kPair, "scales 100 12.5 8", [](AppContext& a) { scaleVectors(a, 100, 12.5, false, 8); }, "Scale"},
      {"sizeanchor5", kSingle, "scales 7 30 5", [](AppContext& a) { scaleVectors(a, 7, 30, false, 5); }, "Scale"},
      {"rotatecentre", kPair, "rotate 30 0 0 0", [](AppContext& a) { rotateVectors(a, 30, 0, 0, 0); }, "Rotate"},
      {"rotatecorner", kPair, "rotate -90 3 0 0", [](AppContext& a) { rotateVectors(a, -90, 3, 0, 0); }, "Rotate"},
      // The pivot lies far outside the selection.
      {"rotatepoint", kPair, "rotate 45 10 -100 250",
       [](AppContext& a) { rotateVectors(a, 45, 10, -100, 250); }, "Rotate"},
      {"mirrorbox", kPair, "mirror 0 0 0 0 200 100", [](AppContext& a) { mirrorVectors(a, 0, 0, false); },
       "Mirror"},
      {"mirrorstock", kPair, "mirror 2 1 0 0 200 100", [](AppContext& a) { mirrorVectors(a, 2, 1, false); },
       "Mirror"},
      {"mirrorcopy", kPair, "mirror 0 1 0 0 200 100", [](AppContext& a) { mirrorVectors(a, 0, 1, true); },
       "Mirror copy"},
      {"mirrorcopyy", kSingle, "mirror 1 1 0 0 200 100", [](AppContext& a) { mirrorVectors(a, 1, 1, true); },
       "Mirror copy"},
  };
  std::string question;
  // The questions are gathered first, so that one run of the script answers every case.
  for (const Case& c : cases) question += std::string(c.name) + " " + c.op + ringsText(c.rings) + "\n";
  const std::map<std::string, double> want = testsupport::askOracle(oracleScript(), "boxes", question, "placement");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<DocObject> objects = place(c.rings);
    const size_t steps = docSteps();
    c.run(app);
    // Exactly one step, although most cases move two objects.
    ASSERT_EQ(docSteps(), steps + 1);
    EXPECT_EQ(undoTopName(*app.document), c.step);
    EXPECT_TRUE(app.document->modified);
    // In-place commands change the placed objects themselves, so their handles show the result. A
    // mirror copy leaves those alone, and the result is found through the new selection.
    const bool copy = std::string(c.step) == "Mirror copy";
    expectBox(want, c.name, unionOf(copy ? selectedObjects(*app.document) : objects));
    if (copy) {
      // The originals stay where they were, unselected, and only the copies are selected.
      EXPECT_EQ(app.document->objects.size(), 2 * objects.size());
      for (const DocObject& o : objects) EXPECT_FALSE(o->selected);
      for (const DocObject& o : selectedObjects(*app.document)) EXPECT_NE(o->id, 0);
      EXPECT_EQ(selectedObjects(*app.document).size(), objects.size());
    }
  }
}

TEST_F(VectorTransformsTest, ScaleToAReferenceAndAlignAsShapelyPlacesThem) {
  struct Case {
    std::string name;
    std::vector<Ring> rings;
    Bounds box;  // the reference or target
    std::string op;
    // The box and the id of the reference are passed in when the case runs, because the reference
    // object is made anew for each case and has no id before that.
    std::function<void(AppContext&, const Bounds&, int32_t)> run;
    const char* step;
  };
  // The outer function fixes the alignment code and the choice between moving each object alone
  // and all together. The function it returns takes the box and the id later.
  auto align = [](int32_t code, bool each) {
    return [code, each](AppContext& a, const Bounds& t, int32_t ref) { alignObjects(a, code, t, each, ref); };
  };
  auto toRef = [](int32_t anchor) {
    return [anchor](AppContext& a, const Bounds& r, int32_t ref) { scaleVectorsToReference(a, r, ref, anchor); };
  };
  // A box of 30 x 45 mm. Scaling the 55.5 x 30 pair to it shrinks the width and makes the height
  // 1.5 times as large, so the two factors cannot be mixed up unseen.
  const Bounds ref{100, 50, 130, 95};
  std::vector<Case> cases = {
      {"refcorner", kPair, ref, "scaleref 100 50 130 95 1", toRef(1), "Scale"},
      {"refcentre", kPair, ref, "scaleref 100 50 130 95 0", toRef(0), "Scale"},
      // A vertical line as reference: the width stays, only the height changes.
      {"refline", kPair, {120, 0, 120, 70}, "scaleref 120 0 120 70 6", toRef(6), "Scale"},
  };
  // Twelve codes, each with objects moved together and one by one, give 24 cases. The name is
  // built from both numbers, which keeps the oracle's answers apart.
  for (int32_t code = 0; code <= 11; ++code)
    for (int each = 0; each <= 1; ++each)
      cases.push_back({"align" + std::to_string(code) + (each ? "each" : "together"), kPair, ref, "align " + std::to_string(code) + " " + std::to_string(each) +
                                                " 100 50 130 95",
                       align(code, each), "Align"});
  std::string question;
  for (const Case& c : cases) question += c.name + " " + c.op + ringsText(c.rings) + "\n";
  const std::map<std::string, double> want = testsupport::askOracle(oracleScript(), "boxes", question, "reference");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<DocObject> objects = place(c.rings);
    // The reference object is selected last and never moves.
    const DocObject reference = addPath(rectPath(c.box.minX, c.box.minY, c.box.maxX - c.box.minX,
                                                 std::max(c.box.maxY - c.box.minY, 1.0)),
                                        "Reference");
    // Taken before the command, to be compared exactly afterwards: an object that is left alone
    // must not differ even by rounding.
    const Bounds referenceBefore = objectBounds(*reference);
    const size_t steps = docSteps();
    // Size and position come from the box. The id tells the command which of the selected objects
    // to leave in place.
    c.run(app, c.box, reference->id);
    ASSERT_EQ(docSteps(), steps + 1);
    EXPECT_EQ(undoTopName(*app.document), c.step);
    // The reference is selected too but is not in this list, so the box covers only the objects
    // that were to move.
    expectBox(want, c.name, unionOf(objects));
    // The common box alone could hide a shape that went to the wrong place inside it, so for align
    // each object is also checked against its own answer, named by its position in the list.
    if (std::string(c.step) == "Align")
      for (size_t k = 0; k < objects.size(); ++k)
        expectBox(want, c.name + "." + std::to_string(k), objectBounds(*objects[k]));
    const Bounds referenceAfter = objectBounds(*reference);
    EXPECT_EQ(referenceAfter.minX, referenceBefore.minX);
    EXPECT_EQ(referenceAfter.maxY, referenceBefore.maxY);
  }
}

TEST_F(VectorTransformsTest, UnusableValuesRecordNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::function<void(AppContext&)> run;
  };
  // A value that is zero, negative, infinite or no number is refused as a whole, even when the
  // other value is usable. The id -1 stands for no reference object. In the last case the only
  // selected object is the reference itself, so nothing is left to move.
  const Case cases[] = {
      {"a zero percent", [](AppContext& a) { scaleVectors(a, 0, 100, true, 0); }},
      {"a negative size", [](AppContext& a) { scaleVectors(a, 50, -3, false, 0); }},
      {"a size that is no number", [=](AppContext& a) { scaleVectors(a, nan, 10, false, 0); }},
      {"an infinite percent", [=](AppContext& a) { scaleVectors(a, 100, inf, true, 0); }},
      {"an angle that is no number", [=](AppContext& a) { rotateVectors(a, nan, 0, 0, 0); }},
      {"an infinite pivot", [=](AppContext& a) { rotateVectors(a, 90, 10, inf, 0); }},
      {"a reference of the same size",
       [](AppContext& a) { scaleVectorsToReference(a, Bounds{0, 0, 14, 5}, -1, 0); }},
      {"an empty reference", [](AppContext& a) { scaleVectorsToReference(a, Bounds{}, -1, 0); }},
      {"a reference with no number", [=](AppContext& a) { scaleVectorsToReference(a, Bounds{0, 0, nan, 5}, -1, 0); }},
      {"an empty target", [](AppContext& a) { alignObjects(a, 4, Bounds{}, false, -1); }},
      {"an infinite target", [=](AppContext& a) { alignObjects(a, 4, Bounds{0, 0, inf, 5}, false, -1); }},
      {"only the reference selected",
       [](AppContext& a) { alignObjects(a, 4, Bounds{0, 0, 5, 5}, false, selectedObjects(*a.document)[0]->id); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    place(kSingle);
    // Cleared by hand so that a command which wrongly marks the document as changed is caught.
    app.document->modified = false;
    // Taken anew for each case after the shape is placed. Comparing the whole document as text
    // also catches a change that was made without an undo step.
    const std::string before = jsonText(documentToJson(*app.document));
    const size_t steps = docSteps();
    c.run(app);
    EXPECT_EQ(docSteps(), steps);
    EXPECT_EQ(jsonText(documentToJson(*app.document)), before);
    EXPECT_FALSE(app.document->modified);
  }
  // Nothing selected: nothing to do, by every command.
  place(kSingle);
  // The values below are all usable, so the empty selection is the only reason for the commands to
  // do nothing.
  clearSelection(*app.document);
  const size_t steps = docSteps();
  scaleVectors(app, 50, 50, true, 0);
  rotateVectors(app, 90, 0, 0, 0);
  mirrorVectors(app, 0, 0, true);
  mirrorVectors(app, 0, 0, false);
  alignObjects(app, 4, Bounds{0, 0, 5, 5}, true, -1);
  scaleVectorsToReference(app, Bounds{0, 0, 50, 50}, -1, 0);
  EXPECT_EQ(docSteps(), steps);
}

// Scaling by 100 percent is recorded even though the document's text stays the same. A reference
// of the same size, in the test above, records nothing.
TEST_F(VectorTransformsTest, HundredPercentStillRecordsAScaleStep) {
  place(kPair);
  const std::string before = jsonText(documentToJson(*app.document));
  scaleVectors(app, 100, 100, true, 0);
  EXPECT_EQ(undoTopName(*app.document), "Scale");
  EXPECT_EQ(jsonText(documentToJson(*app.document)), before);
}

TEST_F(VectorTransformsTest, OneUndoBringsEverythingBackAndRedoTheResult) {
  struct Case {
    const char* what;
    std::function<void(AppContext&)> run;
  };
  // One case for each command, with mirroring both in place and as copies, since undo must move
  // objects back in one case and remove them in the other.
  const Case cases[] = {
      {"scale", [](AppContext& a) { scaleVectors(a, 120, 80, true, 3); }},
      {"rotate", [](AppContext& a) { rotateVectors(a, 17, 10, 5, 5); }},
      {"mirror", [](AppContext& a) { mirrorVectors(a, 2, 0, false); }},
      {"mirror copy", [](AppContext& a) { mirrorVectors(a, 0, 1, true); }},
      {"align", [](AppContext& a) { alignObjects(a, 0, Bounds{100, 50, 130, 95}, true, -1); }},
      {"scale to reference", [](AppContext& a) { scaleVectorsToReference(a, Bounds{100, 50, 130, 95}, -1, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    place(kPair);
    const Picture before = picture();
    c.run(app);
    const Picture after = picture();
    // Guards the rest of the case: if the command changed nothing, the undo and redo checks would
    // pass without showing anything.
    ASSERT_NE(after, before);
    // A single undo has to be enough, however many objects the command touched, and a single redo
    // must give the same result again.
    undoCommand(app);
    expectSamePicture(picture(), before);
    redoCommand(app);
    expectSamePicture(picture(), after);
  }
}

}  // namespace
}  // namespace mirsel
