// The Node Edit tool driven as the views drive it: inserting nodes (the curve kept exactly), picking
// nodes and handles, the hint card read back from a recording Canvas, the single-key node
// operations with their undo steps, and node and handle drags.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "document/undo.h"
#include "geometry/path.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu_recording.h"
#include "platform/input.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "vectors/crossings.h"
#include "views/nodeedit.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using NodeEdit = viewtest::ViewsFixture;
constexpr double kPiN = std::numbers::pi;

// One open cubic segment, so two vertices. The controls lie on opposite sides of the chord, which
// gives an S-shaped curve with no symmetry for a wrong split to hide behind.
Path cubicPath() {
  Path p = newPath(false);
  moveTo(p, 0, 0);
  cubicTo(p, 10, 30, 40, -20, 50, 10);
  return p;
}

TEST_F(NodeEdit, InsertNodeOnABezierTracesTheSameCurve) {
  const Path before = cubicPath();
  DocObject o = addPath(before);
  // The click is put slightly off the curve on purpose: the insertion has to find the nearest
  // place on the curve, not take the click itself as the new node.
  const Vec2 click = pointAt(before, 0, 0.37) + Vec2{0.2, -0.1};
  insertNodeAt(app, o, click.x, click.y);
  ASSERT_EQ(o->path.verts.size(), 3u);
  EXPECT_EQ(undoNames().back(), "Insert node");
  EXPECT_EQ(views().nodeEditObjectId, o->id);
  EXPECT_EQ(views().nodeIndex, 1);
  // Where the new node sits on the old curve, and the two halves against it.
  const Vec2 s = o->path.verts[1].p;
  // Because the click was off the curve, the split parameter need not be exactly 0.37. It is
  // recovered from where the node landed, and the next check shows that the node does lie on the
  // old curve.
  const double t0 = segmentParamAt(before, 0, s, 0.37);
  EXPECT_LT(dist(pointAt(before, 0, t0), s), 1e-9);
  EXPECT_EQ(o->path.verts[0].kind, SegmentKind::bezier);
  EXPECT_EQ(o->path.verts[1].kind, SegmentKind::bezier);
  for (int k = 0; k <= 1000; ++k) {
    const double u = k / 1000.0;
    const Vec2 want = pointAt(before, 0, u);
    // Each half runs over its own 0 to 1, so u is rescaled. With t0 = 0.37, u = 0.185 is 0.5 on
    // the first half and u = 0.685 is (0.685 - 0.37) / 0.63 = 0.5 on the second. This checks the
    // parametrisation as well as the shape.
    const Vec2 got = u <= t0 ? pointAt(o->path, 0, u / t0) : pointAt(o->path, 1, (u - t0) / (1 - t0));
    ASSERT_LT(dist(want, got), 1e-9) << "u = " << u;
  }
}

TEST_F(NodeEdit, InsertNodeHalvesAHalfCircle) {
  Path p = newPath(false);
  moveTo(p, 0, 0);
  arcTo(p, 10, 0, 1.0);
  DocObject o = addPath(p);
  const Vec2 mid = pointAt(p, 0, 0.5);
  insertNodeAt(app, o, mid.x, mid.y);
  ASSERT_EQ(o->path.verts.size(), 3u);
  // A bulge is the tangent of a quarter of the arc's angle. The half circle has tan(180 / 4) = 1,
  // and each 90 degree half has tan(22.5 degrees), about 0.4142, so halving the bulge to 0.5 would
  // be wrong.
  EXPECT_NEAR(o->path.verts[0].bulge, std::tan(kPiN / 8), 1e-9);
  EXPECT_NEAR(o->path.verts[1].bulge, std::tan(kPiN / 8), 1e-9);
  EXPECT_EQ(o->path.verts[1].kind, SegmentKind::arc);
  EXPECT_LT(dist(o->path.verts[1].p, mid), 1e-9);
}

// Neither a text nor a null object may leave a trace: the undo list stays empty, so the refusal
// has to come before any step is recorded.
TEST_F(NodeEdit, InsertNodeIgnoresWhatIsNotAVector) {
  auto text = std::make_shared<DocObjectData>();
  text->kind = ObjKind::text;
  addObject(doc(), text);
  insertNodeAt(app, text, 0, 0);
  insertNodeAt(app, nullptr, 0, 0);
  EXPECT_TRUE(undoNames().empty());
}

TEST_F(NodeEdit, NearestNodeTies) {
  // Two selected squares sharing the corner (10, 10) at equal distance: the earlier object wins.
  DocObject a = addPath(rectPath(0, 0, 10, 10));
  DocObject b = addPath(rectPath(10, 10, 10, 10));
  a->selected = b->selected = true;
  // The pointer is 0.5 from the shared corner, which is vertex 2 of the first square and vertex 0
  // of the second. Only the order of the objects decides between them.
  NodePick pick = nearestNode(app, 10, 10.5, 1);
  EXPECT_EQ(pick.objectId, a->id);
  EXPECT_EQ(pick.vertex, 2);
  EXPECT_EQ(pick.handle, 0);
  // Outside the tolerance, and not strictly nearer than it: nothing.
  EXPECT_EQ(nearestNode(app, 10, 12, 1).objectId, 0);
  // The corner is exactly 1 away here, equal to the tolerance, so the limit itself is already out
  // of reach.
  EXPECT_EQ(nearestNode(app, 10, 11, 1).objectId, 0);

  // A node and its own control point equally near: the node. Nearer the control: the handle.
  Path p = newPath(false);
  moveTo(p, 0, 30);
  cubicTo(p, 2, 30, 8, 35, 10, 30);
  // The squares are deselected so that the cubic alone can answer the next picks.
  a->selected = b->selected = false;
  DocObject c = addPath(p);
  c->selected = true;
  // The pointer at (1, 30) is 1 from the node (0, 30) and 1 from its control (2, 30), and the tie
  // goes to the node.
  pick = nearestNode(app, 1, 30, 2);
  EXPECT_EQ(pick.objectId, c->id);
  EXPECT_EQ(pick.vertex, 0);
  EXPECT_EQ(pick.handle, 0);
  // Now the control (8, 35) is 0.2 away. Handle 2 is the c2 of the segment that starts at the
  // named vertex, so the pick says vertex 0's segment although this control sits beside node 1.
  pick = nearestNode(app, 8, 34.8, 2);
  EXPECT_EQ(pick.handle, 2);
  // An unselected object offers nothing.
  c->selected = false;
  EXPECT_EQ(nearestNode(app, 1, 30, 2).objectId, 0);

  // The picked start follows the handle the pick named.
  views().nodeEditObjectId = c->id;
  views().nodeIndex = 0;
  views().dragHandle = 2;
  notePickedStart(app);
  EXPECT_EQ(views().nodeStart, (Vec2{8, 35}));
  views().dragHandle = 0;
  notePickedStart(app);
  EXPECT_EQ(views().nodeStart, (Vec2{0, 30}));
  // Control points are left out: a cubic contributes its two end nodes and nothing else.
  EXPECT_EQ(nodePoints(c->path.verts), (std::vector<Vec2>{{0, 30}, {10, 30}}));
}

// ---- hint card ----

class HintCard : public NodeEdit {
 protected:
  // The scale of 1.5 makes a size that forgets to multiply by it show up in the checks. The tool
  // has to be Node Edit for the card to be drawn, and the font is needed to measure the text.
  void SetUp() override {
    NodeEdit::SetUp();
    app.ui = std::make_shared<UiContext>();
    app.ui->theme = lightTheme();
    app.ui->font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(app.ui->font);
    app.ui->scale = 1.5;
    app.edit.toolMode = ToolMode::nodeEdit;
  }
  // The colours of the glyphs drawn in each row band of the card (title first).
  std::vector<std::vector<Color>> rowColours(const Canvas& c, const Rect& card, size_t rows) {
    const double s = app.ui->scale, row = 16 * s;
    std::vector<std::vector<Color>> out(rows + 1);
    // Each quad takes six vertices, two triangles, so the loop moves a quad at a time and reads
    // the draw mode from the first vertex.
    for (size_t k = 0; k + 5 < c.vertices.size(); k += 6) {
      const CanvasVertex& v = c.vertices[k];
      if (int(v.q[2]) != int(DrawMode::glyph)) continue;
      double cy = 0;
      // In the two triangles of a quad three vertices are at the top and three at the bottom, so
      // the mean of the six is the glyph's vertical centre.
      for (size_t j = 0; j < 6; ++j) cy += c.vertices[k + j].y / 6.0;
      // The bands start 8s below the card's top and are 16s high. At scale 1.5 a glyph centred 24
      // px down gives (24 - 12) / 24 = 0.5, band 0, the title; one at 48 px gives 1.5, band 1, the
      // first row.
      const int band = int(std::floor((cy - card.y - 8 * s) / row));
      if (band < 0 || size_t(band) > rows) continue;
      const Color col{v.r / 255.0f, v.g / 255.0f, v.b / 255.0f, v.a / 255.0f};
      auto& list = out[size_t(band)];
      bool seen = false;
      for (const Color& e : list) seen = seen || colorEquals(e, col);
      if (!seen) list.push_back(col);
    }
    return out;
  }
  // Must be declared before the scope that is built from it: members are constructed in this order
  // and destroyed in reverse, so the recorder outlives its scope.
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
};

// Vertex colours have passed through 8 bits a channel, where one step is about 0.004, so an exact
// match cannot be expected. Alpha is not compared.
bool near8(const Color& a, const Color& b) {
  return std::fabs(a.r - b.r) < 0.01 && std::fabs(a.g - b.g) < 0.01 && std::fabs(a.b - b.b) < 0.01;
}

bool hasColour(const std::vector<Color>& list, const Color& c) {
  for (const Color& e : list)
    if (near8(e, c)) return true;
  return false;
}

TEST_F(HintCard, RowsMutedRowsAndSizes) {
  DocObject o = addPath(rectPath(0, 0, 10, 10));
  o->selected = true;
  const std::vector<HintRow> rows = nodeEditHintRows(app);
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[0].key, "Click");
  EXPECT_EQ(rows[12].key, "Right-click");
  EXPECT_EQ(rows[13].key, "N / Esc");
  // These three operations act on a picked node, and at this point a vector is selected but none
  // of its nodes is picked.
  const std::vector<std::string> muted = {"Del", "L / B / A", "S"};
  for (const HintRow& r : rows)
    EXPECT_EQ(r.enabled, std::find(muted.begin(), muted.end(), r.key) == muted.end()) << r.key;

  const Rect view{100, 50, 800, 600};
  Canvas c;
  beginCanvas(c, 1000, 700);
  drawNodeEditHints(app, c, view);
  const Rect card = nodeEditHintsRect(app, view);
  const double s = 1.5;
  // Sizes: (rows + 1) x 16s + 16s high; the bottom-right corner 12s inside the view's.
  EXPECT_NEAR(card.h, 15 * 16 * s + 16 * s, 1e-9);
  // At scale 1.5 the margin is 18 px, so the card's right edge is at 900 - 18 = 882 and its bottom
  // at 650 - 18 = 632.
  EXPECT_NEAR(card.x + card.w, view.x + view.w - 12 * s, 1e-9);
  EXPECT_NEAR(card.y + card.h, view.y + view.h - 12 * s, 1e-9);
  UiContext& ui = *app.ui;
  const double size = smallFontSize(ui);
  // The title competes with the action column alone, not with the whole row. With keys 60 wide and
  // actions 200 wide at scale 1.5, the card would be 24 + 60 + 15 + 200 = 299 wide.
  double keys = 0, actions = textWidth(ui, "Node editing", size, 0);
  for (const HintRow& r : rows) {
    keys = std::max(keys, textWidth(ui, r.key, size, 0));
    actions = std::max(actions, textWidth(ui, r.action, size, 0));
  }
  EXPECT_NEAR(card.w, 16 * s + keys + 10 * s + actions, 1e-9);
  // The card itself: a filled rounded rectangle just around it at alpha 0.88 and its outline.
  ASSERT_GE(c.vertices.size(), 12u);
  EXPECT_EQ(int(c.vertices[0].q[2]), int(DrawMode::roundRect));
  // The quad reaches one pixel beyond the card on the left, so its first vertex is not at the
  // card's own edge.
  EXPECT_NEAR(c.vertices[0].x, card.x - 1, 1e-3);
  EXPECT_NEAR(c.vertices[0].a, std::round(0.88 * 255), 1);
  EXPECT_EQ(int(c.vertices[6].q[2]), int(DrawMode::roundRectStroke));
  // Keys in the accent colour, actions in the text colour; the three rows without a picked node muted.
  const auto colours = rowColours(c, card, rows.size());
  // Band 0 holds the title, which is why row k is looked up at k + 1 below.
  EXPECT_TRUE(hasColour(colours[0], ui.theme.text));
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k].key);
    if (rows[k].enabled) {
      EXPECT_TRUE(hasColour(colours[k + 1], ui.theme.accent));
      EXPECT_TRUE(hasColour(colours[k + 1], ui.theme.text));
      EXPECT_FALSE(hasColour(colours[k + 1], ui.theme.textMuted));
    } else {
      EXPECT_TRUE(hasColour(colours[k + 1], ui.theme.textMuted));
      EXPECT_FALSE(hasColour(colours[k + 1], ui.theme.accent));
    }
  }
  // A picked node enables them.
  views().nodeEditObjectId = o->id;
  views().nodeIndex = 1;
  for (const HintRow& r : nodeEditHintRows(app)) EXPECT_TRUE(r.enabled) << r.key;
}

TEST_F(HintCard, OnlyTextsSelectedAndViewsTooSmall) {
  auto text = std::make_shared<DocObjectData>();
  text->kind = ObjKind::text;
  text->selected = true;
  addObject(doc(), text);
  const std::vector<HintRow> rows = nodeEditHintRows(app);
  // With no vector among the selected objects, the rows about nodes are dropped altogether instead
  // of being muted.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].key, "Click");
  EXPECT_EQ(rows[0].action, "a vector to show its nodes");
  EXPECT_EQ(rows[1].key, "Right-click");
  EXPECT_EQ(rows[2].key, "N / Esc");

  Canvas c;
  beginCanvas(c, 400, 300);
  const Rect fits = nodeEditHintsRect(app, {0, 0, 400, 300});
  ASSERT_GT(fits.w, 0);
  // One pixel short in either direction: no card at all.
  const Rect narrow{0, 0, fits.w + 12 * 1.5 - 1, 300};
  const Rect low{0, 0, 400, fits.h + 12 * 1.5 - 1};
  for (const Rect& r : {narrow, low}) {
    EXPECT_EQ(nodeEditHintsRect(app, r).w, 0);
    drawNodeEditHints(app, c, r);
    // The canvas was begun once and is shared by these calls, so a single vertex drawn by any of
    // them would remain and be noticed.
    EXPECT_TRUE(c.vertices.empty());
  }
  // An exact fit is enough: the card needs its own size plus the 18 px margin on one side, not on
  // both.
  EXPECT_GT(nodeEditHintsRect(app, {0, 0, fits.w + 12 * 1.5, fits.h + 12 * 1.5}).w, 0);
  // Another tool, or the preference off: nothing.
  app.settings.nodeHints = false;
  drawNodeEditHints(app, c, {0, 0, 400, 300});
  // The preference is put back before the tool changes, so that the next empty result is due to
  // the tool alone.
  app.settings.nodeHints = true;
  app.edit.toolMode = ToolMode::select;
  drawNodeEditHints(app, c, {0, 0, 400, 300});
  EXPECT_TRUE(c.vertices.empty());
}

// ---- node operations ----

Path openPath(std::vector<Vec2> pts) { return pathFromPoints(pts, false); }

// One row of the key table: the path and pick to begin with, the keys to press, the undo steps
// expected, and a check that sees the path, the view state and what is left of the key input.
struct NodeOpCase {
  const char* name;
  Path path;
  ToolMode tool;
  int32_t node;  // -1 none picked
  // Pressed one after another, each in its own call of nodeEditKeys.
  std::vector<Key> keys;
  uint8_t modifiers;
  std::vector<std::string> labels;  // undo steps made, in order
  std::function<void(const Path& after, const ViewsState& v, const UiContext& ui)> check;
};

TEST_F(NodeEdit, NodeOperationsByKey) {
  Path arc = newPath(false);
  moveTo(arc, 0, 0);
  arcTo(arc, 4, 0, 0.3);
  lineTo(arc, 4, 4);
  const std::vector<NodeOpCase> cases = {
      {"Delete on a two-node vector is taken and removes nothing", openPath({{0, 0}, {5, 0}}), ToolMode::nodeEdit, 0,
       {Key::del}, 0, {},
       [](const Path& p, const ViewsState&, const UiContext& ui) {
         // A vector keeps at least two nodes. The key is still used up, so that no later handler
         // of Delete in the same frame acts on it.
         EXPECT_EQ(p.verts.size(), 2u);
         EXPECT_FALSE(deletePressed(ui));
       }},
      {"Delete on three nodes", openPath({{0, 0}, {5, 0}, {5, 5}}), ToolMode::nodeEdit, 1, {Key::del}, 0, {"Delete node"},
       [](const Path& p, const ViewsState& v, const UiContext&) {
         EXPECT_EQ(p.verts.size(), 2u);
         // The node after the deleted one moves into its index, so the pick is cleared to -1 and
         // cannot silently pass to the neighbour.
         EXPECT_EQ(p.verts[1].p, (Vec2{5, 5}));
         EXPECT_EQ(v.nodeIndex, -1);
       }},
      {"R with Ctrl is left to others", openPath({{0, 0}, {5, 0}}), ToolMode::nodeEdit, 0, {Key::r}, modControl, {},
       [](const Path& p, const ViewsState&, const UiContext& ui) {
         EXPECT_EQ(p.verts[0].p, (Vec2{0, 0}));
         // The key event is still there after the call, so a Ctrl+R command elsewhere can have it.
         EXPECT_TRUE(keyPressed(ui, Key::r));
       }},
      {"R in the Select tool does nothing here", openPath({{0, 0}, {5, 0}}), ToolMode::select, 0, {Key::r}, 0, {},
       [](const Path& p, const ViewsState&, const UiContext&) { EXPECT_EQ(p.verts[0].p, (Vec2{0, 0})); }},
      {"R keeps the same node of a closed square", rectPath(0, 0, 10, 10), ToolMode::nodeEdit, 1, {Key::r}, 0,
       {"Reverse direction"},
       [](const Path& p, const ViewsState& v, const UiContext&) {
         // Reversing a closed path keeps its first vertex and turns the rest round, so index i of
         // n becomes n - i: here 4 - 1 = 3. The pick changes its number to stay on the node at
         // (10, 0).
         EXPECT_EQ(v.nodeIndex, 3);
         EXPECT_EQ(p.verts[0].p, (Vec2{0, 0}));
         EXPECT_EQ(p.verts[3].p, (Vec2{10, 0}));
       }},
      {"R without a picked node reverses the selected vectors", openPath({{0, 0}, {5, 0}, {5, 5}}), ToolMode::nodeEdit, -1,
       {Key::r}, 0, {"Reverse direction"},
       [](const Path& p, const ViewsState&, const UiContext&) { EXPECT_EQ(p.verts[0].p, (Vec2{5, 5})); }},
      {"A twice gives the arc back", arc, ToolMode::nodeEdit, 0, {Key::a, Key::a}, 0, {"Convert to arc", "Convert to arc"},
       [](const Path& p, const ViewsState&, const UiContext&) {
         EXPECT_EQ(p.verts[0].kind, SegmentKind::arc);
         // Compared exactly: two presses have to restore the bulge without any rounding, though
         // each makes its own undo step.
         EXPECT_EQ(p.verts[0].bulge, 0.3);
       }},
      {"A on a line swings right", openPath({{0, 0}, {2, 0}}), ToolMode::nodeEdit, 0, {Key::a}, 0, {"Convert to arc"},
       [](const Path& p, const ViewsState&, const UiContext&) {
         EXPECT_EQ(p.verts[0].kind, SegmentKind::arc);
         EXPECT_NEAR(p.verts[0].bulge, std::tan(kPiN / 8), 1e-15);
         const Vec2 m = pointAt(p, 0, 0.5);
         EXPECT_NEAR(m.x, 1, 1e-9);
         // The arc's height is the bulge times half the chord, 0.4142 x 1. A positive bulge swings
         // to the right of travel, which is -y for a segment running along +x.
         EXPECT_NEAR(m.y, -0.41421356237309503, 1e-9);
       }},
      {"B on a line", openPath({{0, 0}, {3, 0}}), ToolMode::nodeEdit, 0, {Key::b}, 0, {"Convert to bezier"},
       [](const Path& p, const ViewsState&, const UiContext&) {
         EXPECT_EQ(p.verts[0].kind, SegmentKind::bezier);
         // The controls are set 0.33 of the chord in from each end, not a true third: 3 x 0.33 =
         // 0.99 and 3 - 0.99 = 2.01.
         EXPECT_NEAR(p.verts[0].c1.x, 0.99, 1e-12);
         EXPECT_NEAR(p.verts[0].c2.x, 2.01, 1e-12);
         EXPECT_EQ(p.verts[0].c1.y, 0);
         EXPECT_EQ(p.verts[0].c2.y, 0);
       }},
      {"L on an arc", arc, ToolMode::nodeEdit, 0, {Key::l}, 0, {"Convert to line"},
       [](const Path& p, const ViewsState&, const UiContext&) {
         EXPECT_EQ(p.verts[0].kind, SegmentKind::line);
         EXPECT_EQ(p.verts[0].bulge, 0);
       }},
      {"S on the middle node", openPath({{0, 0}, {1, 1}, {2, 0}}), ToolMode::nodeEdit, 1, {Key::s}, 0, {"Smooth node"},
       [](const Path& p, const ViewsState&, const UiContext&) {
         ASSERT_EQ(p.verts[0].kind, SegmentKind::bezier);
         ASSERT_EQ(p.verts[1].kind, SegmentKind::bezier);
         EXPECT_NEAR(p.verts[0].c2.y, 1, 1e-12);
         EXPECT_NEAR(p.verts[1].c1.y, 1, 1e-12);
         // Both handles lie on a horizontal line through the node, parallel to the line joining
         // its neighbours, each sqrt(2) long, which here is the distance to either neighbour. The
         // outer controls stay on the end nodes, as checked below.
         EXPECT_NEAR(p.verts[0].c2.x, 1 - std::sqrt(2.0), 1e-12);
         EXPECT_NEAR(p.verts[1].c1.x, 1 + std::sqrt(2.0), 1e-12);
         EXPECT_EQ(p.verts[0].c1, (Vec2{0, 0}));
         EXPECT_EQ(p.verts[1].c2, (Vec2{2, 0}));
       }},
      {"S on the first node of an open vector", openPath({{0, 0}, {1, 1}, {2, 0}}), ToolMode::nodeEdit, 0, {Key::s}, 0, {},
       [](const Path& p, const ViewsState&, const UiContext&) { EXPECT_EQ(p.verts[0].kind, SegmentKind::line); }},
      {"S on the last node", openPath({{0, 0}, {1, 1}, {2, 0}}), ToolMode::nodeEdit, 2, {Key::s}, 0, {},
       [](const Path& p, const ViewsState&, const UiContext&) { EXPECT_EQ(p.verts[1].kind, SegmentKind::line); }},
      {"L with no node picked", openPath({{0, 0}, {3, 0}}), ToolMode::nodeEdit, -1, {Key::b}, 0, {},
       [](const Path& p, const ViewsState&, const UiContext&) { EXPECT_EQ(p.verts[0].kind, SegmentKind::line); }},
  };
  // One context serves all the cases, so the loop sets the modifiers and the key events anew each
  // time.
  app.ui = std::make_shared<UiContext>();
  for (const NodeOpCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc().objects.clear();
    // Without this, the steps of earlier cases would be counted in the label comparison.
    clearUndo(doc());
    DocObject o = addPath(c.path);
    o->selected = true;
    app.edit.toolMode = c.tool;
    // The object is named even in the cases without a picked node; an index of -1 alone says that
    // none is picked.
    views().nodeEditObjectId = o->id;
    views().nodeIndex = c.node;
    app.ui->modifiers = c.modifiers;
    for (Key k : c.keys) {
      // The list is replaced, not added to, so each call sees one fresh press. What the last call
      // leaves in it is what the checks on used-up keys look at.
      app.ui->keyEvents = {{k, c.modifiers, 0}};
      nodeEditKeys(app);
    }
    EXPECT_EQ(undoNames(), c.labels);
    c.check(o->path, views(), *app.ui);
  }
}

TEST_F(NodeEdit, SmoothWithNoDirectionKeepsItsStep) {
  // Three nodes on one spot: the step is made, nothing else changes.
  DocObject o = addPath(openPath({{1, 1}, {1, 1}, {1, 1}}));
  app.edit.toolMode = ToolMode::nodeEdit;
  views().nodeEditObjectId = o->id;
  // The node and both its neighbours coincide, so no vector between them has a direction to lay
  // the handles along.
  views().nodeIndex = 1;
  smoothNode(app);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Smooth node"});
  EXPECT_EQ(o->path.verts[1].kind, SegmentKind::line);
}

// ---- drags ----

// A closed path of two Bézier segments: node 0 at (0, 0), node 1 at (10, 0).
Path lens() {
  Path p = newPath(true);
  moveTo(p, 0, 0);
  cubicTo(p, 2, 4, 8, 4, 10, 0);
  // This curve ends at node 0, so its c2 (2, -4), kept in verts[1], is that node's incoming
  // handle. It is not in line with the outgoing (2, 4), which makes a turn of either visible.
  cubicTo(p, 8, -4, 2, -4, 0, 0);
  closePath(p);
  return p;
}

class NodeDrag : public NodeEdit {
 protected:
  // Sets up what a press on a node or handle leaves behind. The index and the handle have to be
  // set before notePickedStart, which reads them to store where the drag began; firstMove makes
  // the first move record the undo step.
  DocObject start(const Path& p, int32_t node, int32_t handle) {
    DocObject o = addPath(p);
    views().nodeEditObjectId = o->id;
    views().nodeIndex = node;
    views().dragHandle = handle;
    views().firstMove = true;
    notePickedStart(app);
    return o;
  }
};

TEST_F(NodeDrag, HandlesTurnTheirOppositeUnlessAlt) {
  // c2 of segment 0 is the handle beside node 1; node 1's outgoing c1 turns to stay opposite.
  DocObject o = start(lens(), 0, 2);
  moveNodeDrag(app, 10, 5, false);
  // A second move of the same drag: it adds no undo step of its own, so one undo takes back the
  // whole drag.
  moveNodeDrag(app, 12, 3, false);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Move node"});
  const Path& p = o->path;
  EXPECT_EQ(p.verts[0].c2, (Vec2{12, 3}));
  const double keep = std::hypot(2, 4);  // |c1(1) - p(1)| before
  const Vec2 h = Vec2{12, 3} - Vec2{10, 0};
  // The opposite handle keeps its length and takes only the direction. The dragged one is (2, 3)
  // from the node, 3.606 long, so the other goes 4.472 / 3.606 = 1.240 times that the other way,
  // to about (7.519, -3.721).
  const Vec2 want = Vec2{10, 0} - h * (keep / std::hypot(h.x, h.y));
  EXPECT_NEAR(p.verts[1].c1.x, want.x, 1e-12);
  EXPECT_NEAR(p.verts[1].c1.y, want.y, 1e-12);

  // Alt: only the dragged handle.
  const Vec2 before = p.verts[1].c1;
  // Setting this again starts a new drag, which records its own step.
  views().firstMove = true;
  moveNodeDrag(app, 11, 6, true);
  EXPECT_EQ(p.verts[0].c2, (Vec2{11, 6}));
  EXPECT_EQ(p.verts[1].c1, before);

  // Onto its node exactly: the opposite handle stays.
  views().firstMove = true;
  moveNodeDrag(app, 10, 0, false);
  // A dragged handle of zero length has no direction to be opposite to, and normalising it would
  // divide by zero.
  EXPECT_EQ(p.verts[1].c1, before);
  EXPECT_EQ(undoNames().size(), 3u);
}

TEST_F(NodeDrag, ClosingSegmentLinksAndFirstOpenHandle) {
  // c1 of segment 0 beside node 0: the closing segment's c2 turns about node 0.
  DocObject o = start(lens(), 0, 1);
  moveNodeDrag(app, 0, 5, false);
  EXPECT_EQ(o->path.verts[0].c1, (Vec2{0, 5}));
  EXPECT_NEAR(o->path.verts[1].c2.x, 0, 1e-12);
  // The dragged handle points straight up from node 0, so the closing one points straight down and
  // keeps its length of sqrt(20), about 4.472.
  EXPECT_NEAR(o->path.verts[1].c2.y, -std::hypot(2, 4), 1e-12);

  // The first node of an open path has no previous segment: nothing else changes.
  doc().objects.clear();
  Path open = newPath(false);
  moveTo(open, 0, 0);
  cubicTo(open, 2, 4, 8, 4, 10, 0);
  cubicTo(open, 12, -4, 18, -4, 20, 0);
  DocObject q = start(open, 0, 1);
  const Path before = q->path;
  moveNodeDrag(app, -1, 3, false);
  EXPECT_EQ(q->path.verts[0].c1, (Vec2{-1, 3}));
  // The link to a previous segment may wrap round to the end on a closed path only; here the
  // second segment must come through untouched.
  EXPECT_EQ(q->path.verts[1].c1, before.verts[1].c1);
  EXPECT_EQ(q->path.verts[1].c2, before.verts[1].c2);
}

TEST_F(NodeDrag, NodeCarriesBothHandles) {
  DocObject o = start(lens(), 0, 0);
  moveNodeDrag(app, 1, 2, false);
  const Path& p = o->path;
  EXPECT_EQ(p.verts[0].p, (Vec2{1, 2}));
  EXPECT_EQ(p.verts[0].c1, (Vec2{3, 6}));   // outgoing handle
  EXPECT_EQ(p.verts[1].c2, (Vec2{3, -2}));  // the closing curve's handle beside node 0
  // The node moved by (1, 2) and took its own two handles along by the same amount. This one
  // belongs to node 1, so it stays.
  EXPECT_EQ(p.verts[1].c1, (Vec2{8, -4}));
}

TEST_F(NodeDrag, ShiftHoldsToFortyFiveDegrees) {
  doc().job.thickness = 12;
  DocObject o = start(lens(), 1, 0);
  // Pressed on the node at (10, 0); the pointer goes 10 right and 3 up.
  moveNodeConstrained(app, 20, 3, 10, 0, false);
  // The pointer's offset (10, 3) is at about 17 degrees, nearest to 0. It is projected on that
  // direction, giving 10; turning it with its length kept would give about 10.44.
  EXPECT_EQ(o->path.verts[1].p, (Vec2{20, 0}));
  EXPECT_TRUE(views().angleGuide.shown);
  EXPECT_EQ(views().angleGuide.origin, (Vec2{10, 0}));
  EXPECT_EQ(views().angleGuide.angle, 0);
  EXPECT_EQ(views().angleGuide.z, jobStockTopZ(doc().job));
  // A handle slides the same way from where it was: 45 degrees up and right.
  DocObject h = start(lens(), 0, 1);
  // The offset is counted from the press at (10, 0), not from the handle at (2, 4): (12, 11) is
  // about 42.5 degrees and is held to 45. The handle therefore moves equally far in x and y from
  // its own start.
  moveNodeConstrained(app, 22, 11, 10, 0, false);
  EXPECT_NEAR(h->path.verts[0].c1.x - 2, h->path.verts[0].c1.y - 4, 1e-12);
  EXPECT_NEAR(views().angleGuide.angle, kPiN / 4, 1e-12);
}

}  // namespace
}  // namespace mirsel
