// The Moulding, Chamfer and Rope overlays read back from the canvas: which side the marks fall on,
// how many there are, their widths and colours, and what is hovered.
#include <gtest/gtest.h>

#include <cmath>

#include "actions/modelcommands.h"
#include "geometry/path.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "operations/moulding.h"
#include "overlay_fixture.h"
#include "state/viewhelpers.h"
#include "views/formoverlays.h"
#include "views/operationoverlays.h"

namespace mirsel::viewtest {
namespace {

using namespace drawlist;

const Color kOrange = hexColor(0xFF8A00, 1);
const Color kRed = hexColor(0xE03030, 1);
const Color kGreen = hexColor(0x2FA84B, 1);
const Color kBlue = hexColor(0x2D7FF9, 1);
const Color kPurple = hexColor(0x9B4DE0, 1);
const Color kChamfer = hexColor(0xE8590C, 1);

const std::vector<Vec2> kSquare{{0, 0}, {100, 0}, {100, 100}, {0, 100}};

std::vector<Vec2> reversed(std::vector<Vec2> v) { return {v.rbegin(), v.rend()}; }

bool insideBox(Vec2 p, double x0, double y0, double x1, double y1) {
  return p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1;
}

class OperationOverlays : public OverlayFixture {
 protected:
  void SetUp() override {
    OverlayFixture::SetUp();
  }
  DocObject selectPath(const std::vector<Vec2>& points, bool closed) {
    DocObject o = addPath(pathFromPoints(points, closed));
    o->selected = true;
    return o;
  }
  // The far ends of the lines in a colour, back in design millimetres.
  std::vector<Vec2> farEnds(const Color& colour) const {
    std::vector<Vec2> out;
    for (const Shape& s : only(shapes(), kLine, rgbaOf(colour))) out.push_back(design(s.b));
    return out;
  }
};

TEST_F(OperationOverlays, MouldingNeedsARailAndAProfile) {
  app.formKind = FormKind::moulding;
  selectPath(kSquare, true);
  drawFormOverlays(app, canvas, flat());
  EXPECT_TRUE(canvas.vertices.empty());
}

TEST_F(OperationOverlays, MouldingTicksHangOutsideEitherRailOrientation) {
  app.formKind = FormKind::moulding;
  const Path profile = pathFromPoints({{0, 0}, {6, 4}}, false);
  const double width = profileWidth(mouldingProfile(profile, 0.01));
  ASSERT_GT(width, 1);
  struct Case {
    const char* what;
    std::vector<Vec2> rail;
    bool closed;
    int ticks;
  };
  const std::vector<Case> cases = {
      {"counter-clockwise ring", kSquare, true, 10},
      {"clockwise ring", reversed(kSquare), true, 10},
      {"open rail along x: right of travel", {{0, 50}, {100, 50}}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    doc().objects.clear();
    selectPath(c.rail, c.closed);
    DocObject prof = addPath(profile);
    prof->selected = true;
    drawFormOverlays(app, canvas, flat());
    // Marks every max(L / 200, 80 px) from half a spacing on; each red tick as long as the profile.
    const auto ticks = only(shapes(), kLine, rgbaOf(kRed));
    ASSERT_EQ(int(ticks.size()), c.ticks);
    for (const Shape& t : ticks) {
      EXPECT_NEAR(std::hypot(t.b.x - t.a.x, t.b.y - t.a.y), 2 * width, 1e-3);
      EXPECT_NEAR(t.width, 1.5, 1e-6);
      const Vec2 end = design(t.b);
      if (c.closed) {
        EXPECT_FALSE(insideBox(end, 0, 0, 100, 100)) << end.x << "," << end.y;
      } else {
        EXPECT_NEAR(end.y, 50 - width, 1e-3);
      }
    }
    // Two chevron strokes a mark, the rail's own strokes in orange too.
    int chevrons = 0;
    for (const Shape& s : only(shapes(), kLine, rgbaOf(kOrange))) chevrons += std::abs(s.width - 2) < 1e-6;
    EXPECT_EQ(chevrons, 2 * c.ticks);
    // The profile's start (8 px) and the rail's first point (10 px) in green.
    const auto starts = only(shapes(), kRectFill, rgbaOf(kGreen));
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[0].box.w, 8, 1e-4);
    EXPECT_TRUE(near({starts[1].box.x + 5, starts[1].box.y + 5}, screen(c.rail.front())));
  }
}

TEST_F(OperationOverlays, MouldingChevronPointsAlongTheRail) {
  app.formKind = FormKind::moulding;
  selectPath({{0, 50}, {100, 50}}, false);
  selectPath({{0, 0}, {0, 5}}, false);  // a profile without width
  drawFormOverlays(app, canvas, flat());
  EXPECT_TRUE(only(shapes(), kLine, rgbaOf(kRed)).empty());
  // s = max(100 / 200, 80 px / 2 px/mm) = 40 mm: marks at 20 and 60 mm.
  const Vec2 s = screen({20, 50});
  int found = 0;
  for (const Shape& l : only(shapes(), kLine, rgbaOf(kOrange)))
    if (near(l.a, s) && (near(l.b, s + Vec2{-9, 5}) || near(l.b, s + Vec2{-9, -5}))) ++found;
  EXPECT_EQ(found, 2);
}

TEST_F(OperationOverlays, MouldingCornersSharpRoundAndHovered) {
  app.formKind = FormKind::moulding;
  // An L, counter-clockwise: five outside corners and one inside corner at (50, 50).
  selectPath({{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}}, true);
  selectPath({{0, 0}, {6, 4}}, false);
  MouldingParams params = initMouldingParams();
  params.sharpCorners = false;
  params.corners = {{50, 50, true}};
  formOverlaySources(app).mouldingForm = [&](const AppContext&) { return params; };
  FormEditModes modes;
  app.ui->pointerX = 0;
  ViewProjector p = flat();
  p.pointerX = 51, p.pointerY = 51;  // within 8 px (4 mm) of the inside corner
  for (bool editing : {false, true}) {
    SCOPED_TRACE(editing);
    restart();
    modes.corners = editing;
    setFormEditModes(app, modes);
    drawFormOverlays(app, canvas, p);
    const auto all = shapes();
    const auto roundCorners = only(all, kRing, rgbaOf(kPurple));
    EXPECT_EQ(roundCorners.size(), 5u);
    for (const Shape& r : roundCorners) EXPECT_NEAR(r.width, 2, 1e-6);
    // The sharp inside corner: a 10 x 10 blue square, outlined.
    const auto sharp = only(all, kRectFill, rgbaOf(kBlue));
    ASSERT_EQ(sharp.size(), 1u);
    EXPECT_TRUE(near({sharp[0].box.x + 5, sharp[0].box.y + 5}, screen({50, 50})));
    const auto hover = only(all, kRing, rgbaOf(kBlue));
    ASSERT_EQ(hover.size(), editing ? 1u : 0u);
    if (editing) {
      EXPECT_NEAR(hover[0].radius, 10, 1e-6);
    }
  }
}

TEST_F(OperationOverlays, ChamferHoleTickedOppositeItsContour) {
  app.formKind = FormKind::chamfer;
  ChamferFormState form;
  form.params.width = 4;
  form.params.keep = 0;
  form.params.side = CutSide::outside;
  formOverlaySources(app).chamferForm = [&](const AppContext&) { return form; };
  const std::vector<Vec2> hole{{40, 40}, {60, 40}, {60, 60}, {40, 60}};  // counter-clockwise like the outer
  struct Case {
    const char* what;
    bool withOuter;
    CutSide side;
    bool holeTicksInward;
  };
  const std::vector<Case> cases = {
      {"a hole in an outer contour", true, CutSide::outside, true},
      {"the same ring alone", false, CutSide::outside, false},
      {"a hole, the other side", true, CutSide::inside, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    doc().objects.clear();
    form.params.side = c.side;
    if (c.withOuter) selectPath(kSquare, true);
    selectPath(hole, true);
    drawFormOverlays(app, canvas, flat());
    int holeIn = 0, holeOut = 0, outerOut = 0, outerIn = 0;
    // Ticks only (1.5 px lines starting on a contour); the arrowhead strokes start at a tick's end.
    for (const Shape& s : only(shapes(), kLine, rgbaOf(kChamfer))) {
      const Vec2 a = design(s.a), b = design(s.b);
      if (std::abs(std::hypot(b.x - a.x, b.y - a.y) - 4) > 1e-3) continue;
      const bool onHole = a.x >= 40 - 1e-6 && a.x <= 60 + 1e-6 && a.y >= 40 - 1e-6 && a.y <= 60 + 1e-6;
      if (onHole)
        (insideBox(b, 40, 40, 60, 60) ? holeIn : holeOut)++;
      else
        (insideBox(b, 0, 0, 100, 100) ? outerIn : outerOut)++;
    }
    // 80 mm of hole at max(L / 300, 60 px / 2) = 30 mm: 3 ticks; 400 mm of outer: 13.
    EXPECT_EQ(holeIn + holeOut, 3);
    EXPECT_EQ(c.holeTicksInward ? holeIn : holeOut, 3);
    if (c.withOuter) {
      EXPECT_EQ(c.side == CutSide::outside ? outerOut : outerIn, 13);
    }
  }
}

TEST_F(OperationOverlays, ChamferArrowheadsAndWidth) {
  app.formKind = FormKind::chamfer;
  selectPath({{0, 50}, {100, 50}}, false);  // open: the outside side is to the right, -y here
  ChamferFormState form;
  form.params.keep = 0;
  form.params.side = CutSide::outside;
  formOverlaySources(app).chamferForm = [&](const AppContext&) { return form; };
  struct Case {
    const char* what;
    double width;
    uint8_t slope;
    int linesPerTick;  // 0: nothing drawn at all
    bool headAtFarEnd;
  };
  const std::vector<Case> cases = {
      {"falling towards the vector: head on it", 4, 0, 3, false},
      {"falling away: head at the far end", 4, 1, 3, true},
      {"a tick of 2 px: no head", 1, 0, 1, false},
      {"no width: nothing", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    form.params.width = c.width;
    form.params.slope = c.slope;
    drawFormOverlays(app, canvas, flat());
    const auto lines = only(shapes(), kLine, rgbaOf(kChamfer));
    if (c.linesPerTick == 0) {
      EXPECT_TRUE(canvas.vertices.empty());
      continue;
    }
    // 100 mm at 30 mm spacing: ticks at 15, 45 and 75 mm.
    ASSERT_EQ(int(lines.size()), 3 * c.linesPerTick);
    const Shape& tick = lines[0];
    EXPECT_TRUE(near(design(tick.a), {15, 50})) << design(tick.a).x << "," << design(tick.a).y << " " << design(tick.b).x << "," << design(tick.b).y;
    EXPECT_TRUE(near(design(tick.b), {15, 50 - c.width})) << design(tick.b).x << "," << design(tick.b).y;
    if (c.linesPerTick == 3) {
      const Vec2 tip = c.headAtFarEnd ? tick.b : tick.a;
      const Vec2 u = c.headAtFarEnd ? Vec2{0, 1} : Vec2{0, -1};  // away from the tick's other end
      EXPECT_TRUE(near(lines[1].a, tip));
      EXPECT_TRUE(near(lines[1].b, tip - 7 * u + 4 * perp(u)) || near(lines[1].b, tip - 7 * u - 4 * perp(u)));
    }
  }
}

TEST_F(OperationOverlays, RopeCrossingsHoveredOnlyWhileEditing) {
  app.formKind = FormKind::rope;
  const DocObject a = addPath(pathFromPoints({{0, 0}, {100, 100}}, false));
  const DocObject b = addPath(pathFromPoints({{0, 100}, {100, 0}}, false));
  RopeFormState form;
  form.curveIds = {a->id, b->id, 4242};  // a vanished curve is skipped
  // The crossings' picks are the form's settings, which the model forms keep.
  RopeParams& params = modelFormsOf(app).ropeParams;
  params = defaultRopeParams();
  formOverlaySources(app).ropeForm = [&](const AppContext&) { return RopeFormState{form.curveIds, params}; };
  const std::vector<RopeCrossingMark> crossings = ropeCrossings(app);
  ASSERT_EQ(crossings.size(), 1u);
  const Vec2 x = crossings[0].point;
  EXPECT_NEAR(x.x, 50, 1e-6);
  FormEditModes modes;
  ViewProjector p = flat();
  p.pointerX = x.x + 3, p.pointerY = x.y;  // 6 px away: within 10 px
  struct Case {
    const char* what;
    bool editing, pointerIn, picked;
    bool hovered;
  };
  const std::vector<Case> cases = {
      {"not editing, pointer on it", false, true, false, false},
      {"editing", true, true, false, true},
      {"editing, pointer over another view", true, false, false, false},
      {"picked by the user", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    modes.crossings = c.editing;
    setFormEditModes(app, modes);
    p.pointerIn = c.pointerIn;
    params.picks.clear();
    if (c.picked) params.picks.push_back({x.x, x.y, !crossings[0].laterOver});
    drawFormOverlays(app, canvas, p);
    const auto all = shapes();
    const Color colour = c.picked ? kPurple : kBlue;
    // The curves in orange, 2 px.
    const auto curves = only(all, kLine, rgbaOf(kOrange));
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_NEAR(curves[0].width, 2, 1e-6);
    const auto discs = only(all, kDisc, rgbaOf(withAlpha(Color{1, 1, 1, 1}, 0.85)));
    ASSERT_EQ(discs.size(), 1u);
    EXPECT_TRUE(near(discs[0].a, screen(x)));
    const auto rings = only(all, kRing, rgbaOf(colour));
    ASSERT_EQ(rings.size(), c.hovered ? 2u : 1u);
    EXPECT_NEAR(rings[0].radius, 9, 1e-6);
    if (c.hovered) {
      EXPECT_NEAR(rings[1].radius, 13, 1e-6);
    }
    // The stroke lies along the pass on top.
    const auto mark = only(all, kLine, rgbaOf(colour));
    ASSERT_EQ(mark.size(), 1u);
    EXPECT_NEAR(mark[0].width, 4, 1e-6);
    const bool laterOver = c.picked ? !crossings[0].laterOver : crossings[0].laterOver;
    const Vec2 over = laterOver ? crossings[0].dirB : crossings[0].dirA;
    const Vec2 d = Vec2{over.x, -over.y};  // y turns over on the screen
    const Vec2 s = screen(x);
    EXPECT_TRUE(near(mark[0].b, s + 8 * d) || near(mark[0].b, s - 8 * d));
  }
}

}  // namespace
}  // namespace mirsel::viewtest
