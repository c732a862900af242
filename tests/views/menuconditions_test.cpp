// What the node-editing menu enables at the selected node and what its items do there, and when
// Paste has something to paste.
#include "views/menuconditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "geometry/path.h"
#include "views_fixture.h"

namespace mirsel::viewtest {
namespace {

class MenuConditions : public ViewsFixture {
 protected:
  // Sets the three things the menu reads, the tool, the object and the node, directly and without
  // checking that the node exists.
  void edit(const DocObject& o, int32_t node) {
    app.edit.toolMode = ToolMode::nodeEdit;
    views().nodeEditObjectId = o->id;
    views().nodeIndex = node;
  }
};

// Four nodes and three segments; a segment belongs to the node it starts from, so the arc to (20,
// 0) is node 1's and node 3 has none.
Path openPolyline() {
  Path p = newPath(false);
  moveTo(p, 0, 0);
  lineTo(p, 10, 0);
  arcTo(p, 20, 0, 0.4);
  lineTo(p, 20, 10);
  return p;
}

// In these cases an open path can be cut at its inner nodes and restarted from its far end; a
// closed one can also be cut at its first and last node, and restarted from any node but its
// present start.
TEST_F(MenuConditions, NodeItemsOnOpenAndClosedPaths) {
  struct Case {
    const char* what;
    bool closed;
    int32_t node;
    bool cut, setStart, arc;
  };
  // The open path's segment from node 1 is the arc; the closed rectangle has lines only.
  const std::vector<Case> cases = {
      {"open, first node", false, 0, false, false, false},
      {"open, inner node on the arc", false, 1, true, false, true},
      {"open, inner node", false, 2, true, false, false},
      {"open, last node: no segment starts there", false, 3, false, true, false},
      {"closed, first node", true, 0, true, false, false},
      {"closed, inner node", true, 2, true, true, false},
      {"closed, last node starts the closing segment", true, 3, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DocObject o = addPath(c.closed ? rectPath(0, 0, 20, 10) : openPolyline());
    edit(o, c.node);
    EXPECT_EQ(canCutAtNode(app), c.cut);
    EXPECT_EQ(canSetStartAtNode(app), c.setStart);
    EXPECT_EQ(nodeSegmentIsArc(app), c.arc);
  }
}

TEST_F(MenuConditions, NothingIsEnabledWithoutANodeToEdit) {
  const DocObject o = addPath(rectPath(0, 0, 20, 10));
  struct Case {
    const char* what;
    ToolMode tool;
    int32_t object, node;
  };
  // The rectangle has nodes 0 to 3, so 4 is the first past the end.
  const std::vector<Case> cases = {
      {"another tool", ToolMode::select, o->id, 1},
      {"no node", ToolMode::nodeEdit, o->id, -1},
      {"a node past the end", ToolMode::nodeEdit, o->id, 4},
      {"a vanished object", ToolMode::nodeEdit, o->id + 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.edit.toolMode = c.tool;
    views().nodeEditObjectId = c.object;
    views().nodeIndex = c.node;
    EXPECT_FALSE(canCutAtNode(app));
    EXPECT_FALSE(canSetStartAtNode(app));
    EXPECT_FALSE(nodeSegmentIsArc(app));
    EXPECT_FALSE(setStartAtNode(app));
    cutAtNode(app);
    EXPECT_TRUE(o->path.closed);
  }
  // A refused action must leave no undo step either, in any of the cases above.
  EXPECT_TRUE(doc().undoStack.empty());
}

TEST_F(MenuConditions, CutAndStartAtTheSelectedNode) {
  const DocObject cut = addPath(rectPath(0, 0, 20, 10));
  edit(cut, 2);
  cutAtNode(app);
  ASSERT_FALSE(cut->path.closed);
  // Node 2 is the corner (20, 10). Cutting a closed path there makes that corner both its first
  // and last point, so no edge is lost.
  EXPECT_EQ(cut->path.verts.front().p, (Vec2{20, 10}));
  EXPECT_EQ(cut->path.verts.back().p, (Vec2{20, 10}));

  const DocObject start = addPath(rectPath(0, 0, 20, 10));
  edit(start, 2);
  // Asked before setStartAtNode, which moves the start: (0, 0) is refused here because the path
  // already starts there.
  EXPECT_TRUE(canSetStartAt(app, 20, 10, 0.001, start));
  EXPECT_FALSE(canSetStartAt(app, 0, 0, 0.001, start));
  EXPECT_TRUE(setStartAtNode(app));
  EXPECT_TRUE(start->path.closed);
  EXPECT_EQ(start->path.verts.front().p, (Vec2{20, 10}));
}

TEST_F(MenuConditions, PasteAsksTheClipboards) {
  EXPECT_FALSE(canPaste(app));
  // The system clipboard's flag is enough by itself; the test copies nothing inside the app.
  actionsOf(app).systemClipboardPasteable = true;
  EXPECT_TRUE(canPaste(app));
}

}  // namespace
}  // namespace mirsel::viewtest
