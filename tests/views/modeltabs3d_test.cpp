// The model tabs' boxes in 3D: one box per quadrilateral tab, orange, lighter while dragged or
// chosen in the Tabs form.
#include <gtest/gtest.h>

#include <set>

#include "state/viewhelpers.h"
#include "views/batches.h"
#include "views/formoverlaysources.h"
#include "views/modeltabs3d.h"
#include "views/viewsstate.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

// Builds the tab mesh from outlines the fixture supplies and inspects its triangles, without
// drawing anything. The fixture puts its own functions in place of the form overlay sources; they
// read its members when called, so a test sets the chosen or dragged tab and simply builds again.
// The two valid tabs lie 10 mm apart in x, which lets the tests tell from a vertex's x which box
// it belongs to.
class ModelTabs3D : public viewtest::ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    ModelTabOutline a{0, {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, -3, 1};
    ModelTabOutline b{1, {{10, 0}, {14, 0}, {14, 2}, {10, 2}}, -3, 1};
    ModelTabOutline bad{2, {{20, 0}, {24, 0}, {24, 2}}, -3, 1};  // not a quadrilateral
    tabs = {a, b, bad};
    formOverlaySources(app).modelTabOutlines = [this](AppContext&) { return tabs; };
    formOverlaySources(app).selectedModelTab = [this](const AppContext&) { return chosen; };
    formOverlaySources(app).modelTabDragged = [this](const AppContext&) { return dragged; };
  }
  void TearDown() override {
    // The sources installed in SetUp() capture this fixture, so they are taken out before it goes.
    resetFormOverlaySources(app);
    ViewsFixture::TearDown();
  }
  // The colours of the vertices of each tab (by x), top faces apart from the rest.
  std::set<std::array<int, 4>> coloursOf(double x0, double x1, bool top) {
    std::set<std::array<int, 4>> out;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      const MeshVertex& v0 = mesh.vertices[mesh.indices[t]];
      const MeshVertex& v1 = mesh.vertices[mesh.indices[t + 1]];
      const MeshVertex& v2 = mesh.vertices[mesh.indices[t + 2]];
      if (v0.x < x0 || v0.x > x1) continue;
      // The boxes reach from z = -3 to 1, so only a top face has all three corners at 1. The
      // bottom face is counted with the walls.
      const bool isTop = v0.z == 1 && v1.z == 1 && v2.z == 1;
      if (isTop != top) continue;
      out.insert({v0.color[0], v0.color[1], v0.color[2], v0.color[3]});
    }
    return out;
  }
  std::vector<ModelTabOutline> tabs;
  // -1 matches no tab's index.
  int32_t chosen = -1, dragged = -1;
  MeshBatch mesh;
};

TEST_F(ModelTabs3D, BoxesAndTheirColours) {
  using C = std::set<std::array<int, 4>>;
  const C orange{{255, 137, 0, 255}}, side{{0xD8, 0x74, 0x00, 255}};
  const C light{{0xFF, 0xB7, 0x4D, 255}}, lightSide{{0xF0, 0xA0, 0x30, 255}};
  struct Case {
    const char* name;
    FormKind form;
    uint8_t dragMode;
    int32_t chosen, dragged;
    bool firstLit;
  } cases[] = {
      {"plain", FormKind::none, 0, -1, -1, false},
      {"dragged", FormKind::none, 19, -1, 0, true},
      {"drag index without the tab drag", FormKind::none, 0, -1, 0, false},
      {"chosen in the Tabs form", FormKind::modelTabs, 0, 0, -1, true},
      {"chosen, other form", FormKind::profile, 0, 0, -1, false},
      {"the other tab chosen", FormKind::modelTabs, 0, 1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.formKind = c.form;
    app.edit.dragMode = c.dragMode;
    chosen = c.chosen;
    // The index alone does not light a tab: with dragMode 0 the first tab stays orange although
    // dragged names it.
    dragged = c.dragged;
    buildModelTabMesh(app, mesh);
    // The count stays at 72 from case to case, so each build replaces the mesh instead of adding
    // to it. It is also what shows the triangle was skipped, as the colour checks never look
    // beyond x = 15.
    EXPECT_EQ(mesh.vertices.size(), 2u * 6 * 6);  // two boxes of six quads; the triangle is skipped
    EXPECT_EQ(coloursOf(-1, 5, true), c.firstLit ? light : orange);
    // A set holding one colour means that the walls and the bottom share it.
    EXPECT_EQ(coloursOf(-1, 5, false), c.firstLit ? lightSide : side);
    EXPECT_EQ(coloursOf(9, 15, true), c.chosen == 1 && c.form == FormKind::modelTabs ? light : orange);
  }
}

TEST_F(ModelTabs3D, EveryFaceLooksOutOfItsBox) {
  buildModelTabMesh(app, mesh);
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const MeshVertex& a = mesh.vertices[mesh.indices[t]];
    const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
    const MeshVertex& c = mesh.vertices[mesh.indices[t + 2]];
    // The cross product of two edges points to the side from which the corners run
    // counter-clockwise.
    const Vec3 n = cross(Vec3{b.x - a.x, b.y - a.y, b.z - a.z}, Vec3{c.x - a.x, c.y - a.y, c.z - a.z});
    const double cx = a.x < 7 ? 2 : 12;
    const Vec3 centre{cx, 1, -1};
    // From the box's centre to the triangle's middle. As a box is convex, an outward normal has a
    // positive dot product with this. For the top triangle (0, 0, 1), (4, 0, 1), (4, 2, 1) the
    // normal is (0, 0, 8) and the middle lies 2 above the centre, giving 16.
    const Vec3 out{(a.x + b.x + c.x) / 3 - centre.x, (a.y + b.y + c.y) / 3 - centre.y, (a.z + b.z + c.z) / 3 - centre.z};
    EXPECT_GT(dot(n, out), 0) << t;
  }
}

}  // namespace
}  // namespace mirsel
