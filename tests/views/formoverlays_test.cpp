// The open form's overlays read back from the canvas as shapes: model tabs, manual tabs, leads and
// the text's rotate grip, through a flat projector and the overlays' sources set per test.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/path.h"
#include "overlay_fixture.h"
#include "state/viewhelpers.h"
#include "views/formoverlays.h"

namespace mirsel::viewtest {
namespace {

using namespace drawlist;

const Color kTabColour = hexColor(0xFF8A00, 1);
const Color kModelTab{1.0f, 0.54f, 0.0f, 1.0f};

class FormOverlays : public OverlayFixture {};

TEST_F(FormOverlays, NothingWithoutAFormOrText) {
  // Both sources answer with something that could be drawn, so the empty canvas below comes from
  // the form and tool state and not from a lack of data.
  FormOverlaySources& src = formOverlaySources(app);
  src.modelTabOutlines = [](AppContext&) {
    return std::vector<ModelTabOutline>{{0, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}}};
  };
  src.textRotateGrip = [](AppContext&, const ViewProjector&) { return TextRotateGrip{true, {50, 50}, {40, 50}, {1, 0}}; };
  app.formKind = FormKind::none;
  drawFormOverlays(app, canvas, flat());
  EXPECT_TRUE(canvas.vertices.empty());
}

TEST_F(FormOverlays, ModelTabFillsAndOutlines) {
  // Three entries make 0 and 2 valid indexes, while the 7 and 9 used in the cases lie past the
  // end.
  doc().modelTabs.items.resize(3);
  doc().modelTabs.items[0].x = 5, doc().modelTabs.items[0].y = 2;
  FormOverlaySources& src = formOverlaySources(app);
  // The active sheet's tabs: entries 0 and 2 of the document's list.
  src.modelTabOutlines = [](AppContext&) {
    return std::vector<ModelTabOutline>{{0, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}},
                                        {2, {{20, 0}, {30, 0}, {30, 5}, {20, 5}}}};
  };
  struct Case {
    const char* what;
    FormKind form;
    bool keep;
    // Both are indexes into the document's list, not positions among the outlines, and -1 means
    // none. So dragged = 2 changes the second outline, whose entry is 2.
    int32_t selected, dragged;
    double fill0, width0, fill2, width2;  // fill alpha 0 means the tabs are not drawn
  };
  const std::vector<Case> cases = {
      {"Tabs form, tab 0 chosen", FormKind::modelTabs, false, 0, -1, 0.75, 2.5, 0.45, 1.5},
      {"chosen and dragged", FormKind::modelTabs, false, 0, 0, 0.75, 2.5, 0.45, 1.5},
      {"only dragged", FormKind::modelTabs, false, -1, 2, 0.45, 1.5, 0.75, 1.5},
      {"an index past the list counts as none", FormKind::modelTabs, false, 7, 9, 0.45, 1.5, 0.45, 1.5},
      {"Profile keeping the tabs: never hot", FormKind::profile, true, 0, 2, 0.45, 1.5, 0.45, 1.5},
      {"Pocket without keeping them", FormKind::pocket, false, 0, -1, 0, 0, 0, 0},
      {"3D Finishing keeping them", FormKind::finish3D, true, -1, -1, 0.45, 1.5, 0.45, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The canvas has to start empty in each round: the shapes are counted exactly, and the Pocket
    // case expects none at all.
    restart();
    app.formKind = c.form;
    // The sources capture the loop's case by reference, so they are set anew for each case before
    // drawing.
    src.keepModelTabs = [&](const AppContext&) { return c.keep; };
    src.selectedModelTab = [&](const AppContext&) { return c.selected; };
    src.modelTabDragged = [&](const AppContext&) { return c.dragged; };
    drawFormOverlays(app, canvas, flat());
    const auto all = shapes();
    if (c.fill0 == 0) {
      EXPECT_TRUE(all.empty());
      continue;
    }
    // Each tab's fill triangles in its alpha, and its closed outline of four edges in its width.
    auto fillsIn = [&](double x0, double x1, double alpha) {
      int n = 0;
      for (const Shape& s : only(all, kTriangle, rgbaOf(withAlpha(kModelTab, alpha))))
        n += s.a.x >= screen({x0, 0}).x - 1e-3 && s.a.x <= screen({x1, 0}).x + 1e-3;
      return n;
    };
    EXPECT_EQ(fillsIn(0, 10, c.fill0), 2);
    EXPECT_EQ(fillsIn(20, 30, c.fill2), 2);
    int edges0 = 0, edges2 = 0;
    // The outlines share one opaque colour, so an edge is assigned to its tab by where it starts:
    // up to x = 10 it belongs to entry 0, beyond that to entry 2. Only edges of the expected width
    // are counted, so a wrong width shows up as a count below 4.
    for (const Shape& s : only(all, kLine, rgbaOf(kModelTab))) {
      if (s.a.x <= screen({10, 0}).x + 1e-3) edges0 += std::abs(s.width - c.width0) < 1e-6;
      else edges2 += std::abs(s.width - c.width2) < 1e-6;
    }
    EXPECT_EQ(edges0, 4);
    EXPECT_EQ(edges2, 4);
    // The Tabs form numbers the sheet's tabs from 1 beside each tab's own point.
    EXPECT_EQ(hasLabel("1", screen({5, 2}) + Vec2{6, -4}, kModelTab), c.form == FormKind::modelTabs);
  }
}

TEST_F(FormOverlays, ModelTabsAreTheCallingViewsOwnInThe3DView) {
  doc().modelTabs.items.resize(1);
  formOverlaySources(app).modelTabOutlines = [](AppContext&) {
    return std::vector<ModelTabOutline>{{0, {{0, 0}, {10, 0}, {10, 5}}}};
  };
  app.formKind = FormKind::modelTabs;
  ViewProjector p = flat();
  // The form and the outline would otherwise allow the tab to be drawn; this flag on the projector
  // is what suppresses it, so that a view drawing its own model tabs does not get them twice.
  p.skipModelTabs = true;
  drawFormOverlays(app, canvas, p);
  EXPECT_TRUE(canvas.vertices.empty());
}

TEST_F(FormOverlays, ChosenModelTabHandlesSquareAndRound) {
  doc().modelTabs.items.resize(2);
  FormOverlaySources& src = formOverlaySources(app);
  double askedDistance = -1;
  // The start value is -2 rather than -1, because -1 already means that no tab is chosen. A call
  // made with "none" would therefore still be noticed.
  int32_t askedTab = -2;
  src.modelTabHandles = [&](AppContext&, int32_t tab, double distance) {
    askedTab = tab, askedDistance = distance;
    std::vector<ModelTabHandle> h;
    // Kinds 0 to 7 go in a row at y = 10 and kinds 10 to 13 in a row at y = 20. The checks below
    // tell the two shapes apart by row, and the kind decides which shape is expected.
    for (int32_t k = 0; k < 8; ++k) h.push_back({k, {double(k), 10}});
    for (int32_t k = 10; k < 14; ++k) h.push_back({k, {double(k), 20}});
    return h;
  };
  app.formKind = FormKind::modelTabs;
  src.selectedModelTab = [](const AppContext&) { return int32_t(1); };
  drawFormOverlays(app, canvas, flat());
  EXPECT_EQ(askedTab, 1);
  EXPECT_DOUBLE_EQ(askedDistance, 8);  // 16 px at 2 px/mm
  const auto all = shapes();
  // Square handles: a 7 x 7 white square outlined; round ones: a ring of radius 7.
  int squares = 0;
  // A box is stored by its corner, so half of the 7 px side is added to compare the square's
  // centre with the handle's point.
  for (const Shape& s : only(all, kRectStroke))
    squares += std::abs(s.box.w - 7) < 1e-4 && std::abs(s.box.y + 3.5 - screen({0, 10}).y) < 1e-3;
  EXPECT_EQ(squares, 8);
  int rings = 0;
  for (const Shape& s : only(all, kRing))
    rings += std::abs(s.radius - 7) < 1e-4 && std::abs(s.a.y - screen({0, 20}).y) < 1e-3;
  EXPECT_EQ(rings, 4);
  // A chosen index that names no tab: no handles asked for.
  restart();
  askedTab = -2;
  // The list has two entries, so 2 is the first index past its end. askedTab staying at -2 shows
  // that the source was not called.
  src.selectedModelTab = [](const AppContext&) { return int32_t(2); };
  drawFormOverlays(app, canvas, flat());
  EXPECT_EQ(askedTab, -2);
}

TEST_F(FormOverlays, ManualTabsNumberedByListPosition) {
  const DocObject line = addPath(pathFromPoints({{0, 0}, {40, 0}}, false));
  // On the 40 mm line t = 0.25 is x = 10, and 1.75 wraps to 0.75, which is x = 30. The id 9999
  // stands for a vector that is no longer in the document.
  formOverlaySources(app).formTabs = [&](const AppContext&) {
    return std::vector<TabPosition>{{line->id, 0.25}, {9999, 0.5}, {line->id, 1.75}};
  };
  FormEditModes editing;
  editing.tabs = true;
  struct Case {
    FormKind form;
    bool editing;
    bool drawn;
  };
  // Drawing needs both a form that has manual tabs and its tab edit mode: Profile without the mode
  // and Pocket with it each leave the canvas empty.
  for (const Case& c : std::vector<Case>{{FormKind::profile, true, true}, {FormKind::laserCut, true, true}, {FormKind::profile, false, false},
                                         {FormKind::pocket, true, false}}) {
    SCOPED_TRACE(int(c.form));
    restart();
    app.formKind = c.form;
    setFormEditModes(app, c.editing ? editing : FormEditModes{});
    drawFormOverlays(app, canvas, flat());
    const auto squares = only(shapes(), kRectFill, rgbaOf(kTabColour));
    if (!c.drawn) {
      EXPECT_TRUE(canvas.vertices.empty());
      continue;
    }
    // The tab on the vanished vector is skipped; the third (t wraps to 0.75) keeps its number 3.
    ASSERT_EQ(squares.size(), 2u);
    const Vec2 p1 = screen({10, 0}), p3 = screen({30, 0});
    // The 9 px square is centred on the tab's point, so its corner lies 4.5 px before it on both
    // axes.
    EXPECT_TRUE(near({squares[0].box.x, squares[0].box.y}, p1 - Vec2{4.5, 4.5}));
    EXPECT_NEAR(squares[0].box.w, 9, 1e-4);
    EXPECT_TRUE(near({squares[1].box.x, squares[1].box.y}, p3 - Vec2{4.5, 4.5}));
    EXPECT_EQ(only(shapes(), kRectStroke, rgbaOf(0x202020)).size(), 2u);
    EXPECT_TRUE(hasLabel("1", p1 + Vec2{6.5, -2}, kTabColour));
    EXPECT_TRUE(hasLabel("3", p3 + Vec2{6.5, -2}, kTabColour));
    // The tab at x = 30 is the second one drawn but the third in the list. A "2" here would mean
    // that the number counts drawn tabs, and would no longer match the list.
    EXPECT_FALSE(hasLabel("2", p3 + Vec2{6.5, -2}, kTabColour));
  }
}

TEST_F(FormOverlays, LeadsInOutAndOverlap) {
  app.formKind = FormKind::profile;
  FormEditModes editing;
  editing.leads = true;
  setFormEditModes(app, editing);
  FormOverlaySources& src = formOverlaySources(app);
  src.leadsEnabled = [](const AppContext&) { return true; };
  // The geometry source below uses only the id, so the two positions given with each lead have no
  // effect on what is drawn.
  src.leadPositions = [](const AppContext&) { return std::vector<LeadPosition>{{1, 0.1, 0.2}, {2, 0, 0}, {3, 0.5, 0.6}}; };
  // Lead 2 cannot be placed; leads 1 and 3 are previewed from their id.
  src.leadGeometry = [](AppContext&, const LeadPosition& l) {
    LeadShape g;
    if (l.id == 2) return g;
    // Spreading the leads by id puts lead 1 at y = 10 and lead 3 at y = 30, so that a shape can be
    // traced back to its lead.
    const double y = l.id * 10;
    g.ok = true;
    g.leadIn = {{0, y}, {5, y}};
    // Three points make two segments, while the lead-in and lead-out have one each. With two
    // placed leads that gives the 4, 2 and 2 lines expected below.
    g.overlap = {{5, y}, {8, y}, {10, y}};
    g.leadOut = {{10, y}, {15, y + 2}};
    g.inPoint = {5, y}, g.outPoint = {10, y};
    return g;
  };
  drawFormOverlays(app, canvas, flat());
  const auto all = shapes();
  const Color in = hexColor(0x2FA84B, 1), out = hexColor(0xE5484D, 1);
  const auto overlap = only(all, kLine, rgbaOf(withAlpha(kTabColour, 0.8)));
  ASSERT_EQ(overlap.size(), 4u);  // two segments a lead
  for (const Shape& s : overlap) EXPECT_NEAR(s.width, 4, 1e-6);
  const auto inLines = only(all, kLine, rgbaOf(in)), outLines = only(all, kLine, rgbaOf(out));
  ASSERT_EQ(inLines.size(), 2u);
  ASSERT_EQ(outLines.size(), 2u);
  EXPECT_NEAR(inLines[0].width, 2, 1e-6);
  // Lines come in list order, so index 1 is lead 3, the second one placed: its lead-out ends at y
  // = 30 + 2.
  EXPECT_TRUE(near(outLines[1].b, screen({15, 32})));
  // The markers: out first, then in; discs of radius 5.5 and the kind first in the label.
  const auto discs = only(all, kDisc);
  // Two discs for each placed lead, in the order lead 1 out, lead 1 in, lead 3 out, lead 3 in.
  // Index 2 is thus the out point of lead 3 at (10, 30).
  ASSERT_EQ(discs.size(), 4u);
  EXPECT_EQ(discs[0].colour, rgbaOf(out));
  EXPECT_EQ(discs[1].colour, rgbaOf(in));
  EXPECT_NEAR(discs[0].radius, 5.5, 1e-6);
  EXPECT_TRUE(near(discs[2].a, screen({10, 30})));
  EXPECT_TRUE(hasLabel("In 1", screen({5, 10}) + Vec2{7.5, -2}, in));
  EXPECT_TRUE(hasLabel("Out 1", screen({10, 10}) + Vec2{7.5, -2}, out));
  EXPECT_TRUE(hasLabel("Out 3", screen({10, 30}) + Vec2{7.5, -2}, out));
  EXPECT_TRUE(hasLabel("In 3", screen({5, 30}) + Vec2{7.5, -2}, in));
  // Lead 3 is the second lead placed; "In 2" at its point would mean that the numbering had closed
  // the gap left by lead 2.
  EXPECT_FALSE(hasLabel("In 2", screen({5, 30}) + Vec2{7.5, -2}, in));
  // Leads switched off in the form: nothing.
  restart();
  src.leadsEnabled = [](const AppContext&) { return false; };
  drawFormOverlays(app, canvas, flat());
  EXPECT_TRUE(canvas.vertices.empty());
}

TEST_F(FormOverlays, TextGripArrowheadsAndHover) {
  app.formKind = FormKind::text;
  app.edit.toolMode = ToolMode::text;
  // Captured by reference in the source, so assigning it in the loop changes the direction that
  // the grip reports.
  Vec2 dir{0, -1};
  formOverlaySources(app).textRotateGrip = [&](AppContext&, const ViewProjector&) {
    return TextRotateGrip{true, {200, 200}, {200, 211}, dir};
  };
  struct Case {
    const char* what;
    Vec2 dir;
    // The values 32 and 33 both keep the grip hot wherever the pointer is, even over another view;
    // 5 does not. With 0 the pointer's position decides.
    uint8_t drag;
    Vec2 pointer;
    bool pointerIn;
    int arrowheads;
    bool hot;
  };
  // The last two directions have lengths of about 0.46 and exactly 0.5. Neither gets arrowheads,
  // so the direction must be longer than one half.
  const std::vector<Case> cases = {
      {"plain", {0, -1}, 0, {400, 400}, true, 2, false},
      {"pointer on the grip", {0, -1}, 0, {205, 207}, true, 2, true},
      {"pointer over another view", {0, -1}, 0, {205, 207}, false, 2, false},
      {"dragging, pointer far", {0, -1}, 32, {400, 400}, true, 2, true},
      {"dragging the other way", {0, -1}, 33, {400, 400}, false, 2, true},
      {"another drag", {0, -1}, 5, {400, 400}, true, 2, false},
      {"degenerate direction", {0.3, 0.35}, 0, {400, 400}, true, 0, false},
      {"exactly one half", {0.5, 0}, 0, {400, 400}, true, 0, false},
  };
  const Color accent = app.ui->theme.accent;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    dir = c.dir;
    app.edit.dragMode = c.drag;
    app.ui->pointerX = c.pointer.x, app.ui->pointerY = c.pointer.y;
    ViewProjector p = flat();
    p.pointerIn = c.pointerIn;
    drawFormOverlays(app, canvas, p);
    const auto all = shapes();
    const auto heads = only(all, kTriangle, rgbaOf(accent));
    EXPECT_EQ(int(heads.size()), c.arrowheads);
    if (c.arrowheads == 2) {
      // With the direction (0, -1), t = -1 puts the tip at 200 + 16.5 and t = 1 at 200 - 16.5. The
      // base lies at 10.5, so a head is 6 px long and reaches 4 px to each side.
      EXPECT_TRUE(near(heads[0].a, Vec2{200, 200 + 16.5}));  // t = -1 first
      EXPECT_TRUE(near(heads[1].a, Vec2{200, 200 - 16.5}));
      // Either base corner may come first, so the check does not depend on the triangle's winding.
      EXPECT_TRUE(near(heads[1].b, Vec2{200 + 4, 200 - 10.5}) || near(heads[1].c, Vec2{200 + 4, 200 - 10.5}));
    }
    // The stem, the anchor dot, the knob and its white ring are always there.
    EXPECT_EQ(only(all, kLine, rgbaOf(accent)).size(), 1u);
    EXPECT_EQ(only(all, kDisc, rgbaOf(accent)).size(), 2u);
    EXPECT_EQ(only(all, kRing, rgbaOf(Color{1, 1, 1, 1})).size(), 1u);
    // Being hot adds one ring in the accent colour; the white ring of the knob stays as it is.
    EXPECT_EQ(only(all, kRing, rgbaOf(accent)).size(), c.hot ? 1u : 0u);
  }
  // Only with the Text tool itself.
  restart();
  // The form is still the text form and the source still reports a grip, whose stem is drawn even
  // for the last case's short direction. Only the tool can account for the empty canvas.
  app.edit.toolMode = ToolMode::select;
  drawFormOverlays(app, canvas, flat());
  EXPECT_TRUE(canvas.vertices.empty());
}

TEST_F(FormOverlays, WorldPathsAndTolerance) {
  ViewProjector p = flat();
  // The tolerance is 0.3 px turned into world units: 0.3 / 2 = 0.15 at 2 px/mm. At 1000 it would
  // be 0.0003 and is raised to 0.002, and a zero scale is replaced by 1e-9 to avoid dividing by
  // zero.
  EXPECT_DOUBLE_EQ(projectorTolerance(p), 0.15);
  p.scale = 1000;
  EXPECT_DOUBLE_EQ(projectorTolerance(p), 0.002);
  p.scale = 0;
  EXPECT_DOUBLE_EQ(projectorTolerance(p), 0.3 / 1e-9);
  const Color c{1, 0, 0, 1};
  drawWorldPath(canvas, flat(), pathFromPoints({{0, 0}, {10, 0}, {10, 10}}, true), 2, c);
  EXPECT_EQ(only(shapes(), kLine).size(), 3u);  // a closed triangle: three sides
  restart();
  // A path of a single point has no segment and must add no line. Both calls draw into the same
  // canvas, so the two lines counted below are the polyline's alone.
  drawWorldPath(canvas, flat(), pathFromPoints({{0, 0}}, false), 2, c);
  drawWorldPolyline(canvas, flat(), {{0, 0}, {10, 0}, {10, 10}}, 2, c);
  EXPECT_EQ(only(shapes(), kLine).size(), 2u);  // no closing segment
}

}  // namespace
}  // namespace mirsel::viewtest
