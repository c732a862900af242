// The design's vectors in 3D: colours, dashes and hatching of areas to avoid, the lift over the
// simulated stock, and the key that says when the lines must be built again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "actions/simstart.h"
#include "actions/imagetrace.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "simulation/stocksim.h"
#include "state/viewhelpers.h"
#include "views/vectors3d.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

// Builds the design's 3D lines into a batch and reads its vertices back two by two, each pair
// being one line segment. The build takes its input from the document, the theme and the stock
// simulation in app, so the tests change those and call build() again, mostly with the same
// objects. Dashes, hatching and plain sides are not labelled in the batch; the tests tell them
// apart by direction and length. The last tests cover what decides on a rebuild, namely the key of
// the vector lines and the one kept for traced lines, and a few small helpers.
class Vectors3D : public viewtest::ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    slot = std::make_shared<LineBatch>();  // a batch without GPU mesh: only its vertices are read
  }
  // The batch is refilled and not added to: repeated builds of one square keep giving 8 vertices.
  LineBatch& build(bool avoidOnly = false) {
    buildVectorLines3D(app, slot, avoidOnly);
    return *slot;
  }
  // Comparing the whole set with a single colour proves that no vertex has another one.
  std::set<std::array<int, 4>> colours() {
    std::set<std::array<int, 4>> out;
    for (const LineVertex& v : slot->vertices) out.insert({v.color[0], v.color[1], v.color[2], v.color[3]});
    return out;
  }
  // A Layer is a handle to shared data, so writing through the returned copy changes the
  // document's layer.
  Layer firstLayer() { return doc().layers.front(); }
  DocObject square(double x, double y, double side) {
    return addPath(pathFromPoints({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true));
  }
  LineBatchRef slot;
};

TEST_F(Vectors3D, LineColours) {
  // Channels are cut down to bytes and not rounded: 0.1 * 255 = 25.5 gives 25 and 0.5 gives 127.
  // Values outside 0..1 are clamped, so 1.5 gives 255 and -0.2 gives 0. Black on the dark theme
  // would vanish and becomes light grey, while a dark blue is kept as it is.
  struct Case {
    const char* name;
    bool dark, selected;
    std::array<float, 3> layer;
    std::array<int, 4> want;
  } cases[] = {
      {"dark theme, black layer", true, false, {0, 0, 0}, {0xDD, 0xDD, 0xDD, 255}},
      {"dark theme, dark blue layer keeps it", true, false, {0.1f, 0.1f, 0.5f}, {25, 25, 127, 255}},
      {"light theme, black layer", false, false, {0, 0, 0}, {0, 0, 0, 255}},
      {"selected whatever the layer", true, true, {0, 0, 0}, {0xE0, 0x31, 0x9A, 255}},
      {"out-of-range layer colour is clamped", false, false, {1.5f, -0.2f, 1.0f}, {255, 0, 255, 255}},
  };
  DocObject o = square(10, 10, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.settings.darkTheme = c.dark;
    o->selected = c.selected;
    firstLayer()->color = c.layer;
    build();
    EXPECT_EQ(slot->vertices.size(), 8u);  // four sides
    EXPECT_EQ(colours(), (std::set<std::array<int, 4>>{c.want}));
    EXPECT_FLOAT_EQ(slot->vertices[0].z, float(jobStockTopZ(doc().job)));
  }
}

TEST_F(Vectors3D, HiddenLayersOtherSheetsAndBitmapsDrawNothing) {
  DocObject o = square(10, 10, 20);
  firstLayer()->visible = false;
  EXPECT_EQ(build().vertices.size(), 0u);
  firstLayer()->visible = true;
  o->sheet = doc().activeSheet + 1;
  EXPECT_EQ(build().vertices.size(), 0u);
  o->sheet = doc().activeSheet;
  // The side counts in a double-sided job, so this has to be on before the other side can hide the
  // square.
  doc().job.doubleSided = true;
  o->side = 1 - doc().activeSide;
  EXPECT_EQ(build().vertices.size(), 0u);
  doc().job.doubleSided = false;  // one side: the side is ignored
  EXPECT_EQ(build().vertices.size(), 8u);
}

// Where along the outline of the 12 mm square at the origin a point lies.
double alongSquare(double x, double y) {
  // The order of the tests settles the corners: (12, 0) counts as 12, (12, 12) as 24 and (0, 12)
  // as 36. The origin reads 0 although the outline also ends there at 48, which the caller has to
  // correct. On the left side (0, 3) gives 36 + 9 = 45.
  if (std::abs(y) < 1e-6) return x;
  if (std::abs(x - 12) < 1e-6) return 12 + y;
  if (std::abs(y - 12) < 1e-6) return 24 + (12 - x);
  return 36 + (12 - y);
}

TEST_F(Vectors3D, DashesRunOnAroundCorners) {
  DocObject o = addPath(pathFromPoints({{0, 0}, {12, 0}, {12, 12}, {0, 12}}, false));
  o->avoid = true;
  // The points were added as an open path; closing it by the flag makes the fourth side, from (0,
  // 12) back to the origin, part of the outline and lets the area be hatched.
  o->path.closed = true;
  build();
  // Hatching lies inside the square; the dashes are on its outline.
  double drawn = 0;
  std::set<std::pair<double, double>> pieces;
  for (size_t i = 0; i + 1 < slot->vertices.size(); i += 2) {
    const LineVertex a = slot->vertices[i], b = slot->vertices[i + 1];
    // Both ends on the outline is not enough, since a hatch line also runs from side to side. The
    // last condition asks for a level or upright piece, which a 45 degree line is not.
    const bool onOutline = (std::abs(a.x) < 1e-4 || std::abs(a.x - 12) < 1e-4 || std::abs(a.y) < 1e-4 ||
                            std::abs(a.y - 12) < 1e-4) &&
                           (std::abs(b.x) < 1e-4 || std::abs(b.x - 12) < 1e-4 || std::abs(b.y) < 1e-4 ||
                            std::abs(b.y - 12) < 1e-4) &&
                           (std::abs(a.x - b.x) < 1e-4 || std::abs(a.y - b.y) < 1e-4);
    if (!onOutline) continue;
    double s0 = alongSquare(a.x, a.y), s1 = alongSquare(b.x, b.y);
    // A piece that ends at the origin closes the loop; left at 0 it would count as 45 - 48
    // backwards and spoil the sum.
    if (s1 == 0) s1 = 48;
    // The vertices are floats. Rounding to a thousandth lets the pieces be looked up below by
    // whole numbers.
    pieces.insert({std::round(s0 * 1000) / 1000, std::round(s1 * 1000) / 1000});
    drawn += s1 - s0;
    // Dashes repeat every 5 mm with 3 drawn and 2 left out. The small addition keeps a start such
    // as 4.9999999 from being read as the end of a gap. The second part of a bent dash starts at
    // 12, and 12 mod 5 = 2 is still inside it.
    EXPECT_LT(std::fmod(s0 + 1e-6, 5.0), 3.0) << s0;  // every piece starts inside a dash
  }
  EXPECT_NEAR(drawn, 30, 1e-3);  // ten 3 mm dashes in 48 mm
  // The dash from 10 to 13 passes the corner at 12, so it is drawn as two pieces, 10 to 12 and 12
  // to 13. A pattern that began afresh on each side would give 12 to 15 instead.
  EXPECT_TRUE(pieces.count({10, 12}));  // the dash at 10 turns the corner
  EXPECT_TRUE(pieces.count({12, 13}));
  EXPECT_TRUE(pieces.count({45, 48}));
}

TEST_F(Vectors3D, HatchSpacingFollowsTheJobSize) {
  struct Case {
    // The expected spacings fit a hundredth of the job's longer side held between 2 and 10: 500
    // gives 5, 100 would give 1 and is raised to 2, and 1500 would give 15 and is lowered to 10.
    double w, h, spacing;
  } cases[] = {{1500, 1000, 10}, {100, 100, 2}, {500, 300, 5}};
  for (const Case& c : cases) {
    doc().objects.clear();
    doc().job.width = c.w;
    doc().job.height = c.h;
    DocObject o = square(0, 0, 60);
    o->avoid = true;
    build();
    // Hatch lines run at 45 degrees; their offsets across that direction are multiples of the spacing.
    std::set<long> offsets;
    for (size_t i = 0; i + 1 < slot->vertices.size(); i += 2) {
      const LineVertex a = slot->vertices[i], b = slot->vertices[i + 1];
      if (std::abs((b.x - a.x) - (b.y - a.y)) > 1e-3) continue;  // not a hatch line
      // The signed distance from the line y = x, which is the same at both ends of a hatch line.
      const double across = (a.y - a.x) / std::sqrt(2.0);
      const double k = across / c.spacing;
      // Whole multiples mean that the hatching is anchored at the origin and not at the area's own
      // corner.
      EXPECT_NEAR(k, std::round(k), 1e-3) << c.w;
      // A set of line numbers, so a hatch line drawn in several pieces is counted once.
      offsets.insert(std::lround(k));
    }
    // Across the hatching the 60 mm square measures its diagonal, about 84.9 mm. At a spacing of
    // 10 that is 8.5 lines; the slack of 2 allows for lines that just touch or miss the two
    // corners.
    EXPECT_NEAR(double(offsets.size()), 2 * 60 / std::sqrt(2.0) / c.spacing, 2.0) << c.w;
  }
}

TEST_F(Vectors3D, AvoidAreasAndTheAvoidOnlyBuild) {
  struct Case {
    const char* name;
    bool closed, avoid, selected, avoidOnly;
    bool hatched, dashed, plain;
  } cases[] = {
      {"closed area to avoid", true, true, false, false, true, true, false},
      {"open path to avoid: dashed, not hatched", false, true, false, false, false, true, false},
      {"plain vector", true, false, false, false, false, false, true},
      {"plain vector in the avoid-only build", true, false, false, true, false, false, false},
      {"area to avoid in the avoid-only build", true, true, false, true, true, true, false},
      {"selected area to avoid", true, true, true, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc().objects.clear();
    DocObject o = addPath(pathFromPoints({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, c.closed));
    o->avoid = c.avoid;
    o->selected = c.selected;
    build(c.avoidOnly);
    bool hatched = false, dashed = false, plain = false;
    for (size_t i = 0; i + 1 < slot->vertices.size(); i += 2) {
      const LineVertex a = slot->vertices[i], b = slot->vertices[i + 1];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      // Equal steps in x and y mean 45 degrees, which no side of the square has. The length check
      // keeps an empty segment, whose steps are equal as well, from passing as hatching.
      const bool diagonal = std::abs(std::abs(b.x - a.x) - std::abs(b.y - a.y)) < 1e-3 && len > 1e-3;
      // What is not diagonal goes by its length: up to 3 mm is a dash, and a whole side is 20 mm.
      if (diagonal) hatched = true;
      else if (len <= 3 + 1e-6) dashed = true;
      else plain = true;
      if (c.avoid) {
        // The selection colour replaces the red of an area to avoid, in its hatching as well as
        // its dashes.
        const std::array<int, 4> want = c.selected ? std::array<int, 4>{0xE0, 0x31, 0x9A, 255}
                                                   : std::array<int, 4>{224, 30, 30, 255};
        EXPECT_EQ((std::array<int, 4>{a.color[0], a.color[1], a.color[2], a.color[3]}), want);
      }
    }
    EXPECT_EQ(hatched, c.hatched);
    EXPECT_EQ(dashed, c.dashed);
    EXPECT_EQ(plain, c.plain);
  }
}

TEST_F(Vectors3D, AvoidOnlyLeavesOutTheGroupsOtherPaths) {
  DocObject a = square(0, 0, 10);
  DocObject b = square(30, 0, 10);
  a->avoid = true;
  // The mark sits on one member, so the build has to decide member by member and not for the group
  // as a whole.
  groupObjects(doc(), {a, b});
  build(true);
  for (const LineVertex& v : slot->vertices) EXPECT_LT(v.x, 10.001);  // nothing of the plain square
  // Needed because the loop above would also pass on an empty batch.
  EXPECT_GT(slot->vertices.size(), 0u);
}

TEST_F(Vectors3D, AvoidLinesLiftOverTheSimulatedStock) {
  DocObject o = square(0, 0, 10);
  o->avoid = true;
  const StockSimRef simRef = std::make_shared<StockSim>();
  StockSim& sim = *simRef;
  // Shares the object that `sim` refers to, so each cell size set in the loop reaches the next
  // build.
  simStartOf(app).stockSim = simRef;
  struct Case {
    // The expected lift is half a cell but at least 0.05: 0.4 gives 0.2, and 0.05 would give 0.025
    // and is raised. A cell size that is not a number also ends at 0.05; let through, it would
    // make every z useless.
    double cell, lift;
  } cases[] = {{0.4, 0.2}, {0.05, 0.05}, {std::nan(""), 0.05}};
  const double zt = jobStockTopZ(doc().job);
  for (const Case& c : cases) {
    sim.cell = c.cell;
    build(true);
    ASSERT_FALSE(slot->vertices.empty());
    for (const LineVertex& v : slot->vertices) EXPECT_FLOAT_EQ(v.z, float(zt + c.lift)) << c.cell;
  }
  simStartOf(app).stockSim = nullptr;
  build(true);
  EXPECT_FLOAT_EQ(slot->vertices[0].z, float(zt + 0.05));
  build(false);  // the plain build stays on the top
  for (const LineVertex& v : slot->vertices) EXPECT_FLOAT_EQ(v.z, float(zt));
}

TEST_F(Vectors3D, KeyChangesOnlyWithItsInputs) {
  DocObject o = square(0, 0, 10);
  DocObject other = square(40, 0, 10);
  other->sheet = 3;  // another sheet: not shown
  struct Case {
    const char* name;
    std::function<void()> edit;
    // The edits add up, as nothing is reset between the rows, and the order matters. The thickness
    // has no effect while zero is on the stock's top, so that row must come before the one that
    // moves zero to the machine bed. The object on sheet 3 must be edited before sheet 3 becomes
    // the active one.
    bool changes;
  } cases[] = {
      {"nothing", [] {}, false},
      {"a vertex moves", [&] { o->path.verts[1].p.x += 0.5; }, true},
      {"closed flag", [&] { o->path.closed = !o->path.closed; }, true},
      {"selection", [&] { o->selected = !o->selected; }, true},
      {"layer colour", [&] { firstLayer()->color[1] += 0.1f; }, true},
      {"dark theme", [&] { app.settings.darkTheme = !app.settings.darkTheme; }, true},
      {"area to avoid", [&] { o->avoid = !o->avoid; }, true},
      {"thickness under a top at zero", [&] { doc().job.thickness += 1; }, false},
      {"stock top", [&] { doc().job.zZero = ZZero::machineBed; }, true},
      {"job width by a hair", [&] { doc().job.width += 1e-9; }, true},
      {"job width", [&] { doc().job.width += 1; }, true},
      {"object on another sheet", [&] { other->path.verts[0].p.x += 1; }, false},
      {"a new object", [&] { square(70, 0, 5); }, true},
      {"the active sheet", [&] { doc().activeSheet = 3; }, true},
  };
  for (const Case& c : cases) {
    // Taken anew for each row, so a row is compared with the state its predecessor left.
    const std::string before = vectorLinesKey(app);
    c.edit();
    EXPECT_EQ(vectorLinesKey(app) != before, c.changes) << c.name;
  }
}

TEST_F(Vectors3D, ImageAlpha) {
  struct Case {
    FormKind form;
    // Dimming needs both the trace form and the switch: with another form open the switch is
    // ignored and the image stays at 0.6.
    bool dim;
    double alpha;
  } cases[] = {{FormKind::traceBitmap, true, 0.25}, {FormKind::traceBitmap, false, 0.6}, {FormKind::profile, true, 0.6}, {FormKind::none, false, 0.6}};
  for (const Case& c : cases) {
    app.formKind = c.form;
    traceStateOf(app).dimImage = c.dim;
    EXPECT_EQ(imageAlpha3D(app), c.alpha);
  }
}

TEST_F(Vectors3D, TracedLinesRebuiltWithTheResult) {
  TraceState& traced = traceStateOf(app);
  traced.shownKey = "r1";
  // A triangle, a single line and a lone point; the point has no second end and adds no vertices.
  traced.preview = {pathFromPoints({{0, 0}, {10, 0}, {10, 5}}, true), pathFromPoints({{20, 0}, {30, 0}}, false),
                    pathFromPoints({{40, 0}}, false)};
  LineBatch lines;
  std::string key;
  // The empty key matches no result, so the first call builds and stores the key. The next call
  // finds it unchanged and returns false.
  EXPECT_TRUE(updateTraceLines(app, lines, key));
  EXPECT_EQ(lines.vertices.size(), 2u * (3 + 1));  // the closed triangle and the open line
  EXPECT_EQ(lines.vertices[0].color, (Rgba8{47, 168, 75, 255}));
  EXPECT_FALSE(updateTraceLines(app, lines, key));
  struct Case {
    const char* name;
    std::function<void()> edit;
  } cases[] = {
      {"a new result", [&] { traced.shownKey = "r2"; }},
      {"a path more", [&] { traced.preview.push_back(pathFromPoints({{0, 9}, {5, 9}}, false)); }},
      {"the stock top", [&] { doc().job.zZero = ZZero::machineBed; doc().job.thickness = 18; }},
  };
  for (const Case& c : cases) {
    c.edit();
    // The key carries over from row to row, so each edit alone must change it. The added path
    // comes with the same shownKey, which shows that the result's name is not all that is
    // compared.
    EXPECT_TRUE(updateTraceLines(app, lines, key)) << c.name;
    EXPECT_FLOAT_EQ(lines.vertices[0].z, float(jobStockTopZ(doc().job))) << c.name;
  }
}

TEST_F(Vectors3D, SmallHelpers) {
  // 0.5 * 255 = 127.5 is cut down to 127, as with the layer colours.
  EXPECT_EQ(colorBytes(1, 0.5, 0), (Rgba8{255, 127, 0, 255}));
  const std::vector<Vec2> pts{{1, 2}, {3, 4}, {5, 6}};
  EXPECT_EQ(lastPathPoint(pts, 2).x, 3);
  // The point before the first is the first itself: the index stops at the start and does not wrap
  // to (5, 6).
  EXPECT_EQ(lastPathPoint(pts, 0).x, 1);
}

}  // namespace
}  // namespace mirsel
