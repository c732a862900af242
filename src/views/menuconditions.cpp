/*
 * Answers the context menus' questions and runs their node commands. The node functions first look
 * up the node-edit target with its selected node, and answer false or do nothing when that pair is
 * missing. The two commands then pass on the node's point, not its index, with a tolerance of
 * 1e-6.
 */
#include "views/menuconditions.h"

#include <cstddef>

#include "actions/clipboard.h"
#include "geometry/path.h"
#include "state/appcontext.h"
#include "views/hittest.h"
#include "views/vectorcut.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The node-edit target and its selected node, when that node exists on its path.
struct SelectedNode {
  DocObject obj;
  int32_t index = -1;
};

// The index is kept in view state apart from the path, so it is checked against the present vertex
// count. Callers need only test obj.
SelectedNode selectedNode(AppContext& app) {
  DocObject obj = nodeEditTarget(app);
  const int32_t i = viewsOf(app).nodeIndex;
  if (!obj || i < 0 || size_t(i) >= obj->path.verts.size()) return {};
  return {std::move(obj), i};
}

}  // namespace

bool canCutAtNode(AppContext& app) {
  const SelectedNode n = selectedNode(app);
  if (!n.obj) return false;
  // On an open path of 4 vertices, 1 and 2 pass; 0 and 3 are its ends.
  return n.obj->path.closed || (n.index > 0 && size_t(n.index) + 1 < n.obj->path.verts.size());
}

void cutAtNode(AppContext& app) {
  const SelectedNode n = selectedNode(app);
  if (!n.obj) return;
  const Vec2 p = n.obj->path.verts[size_t(n.index)].p;
  cutVectorAt(app, p.x, p.y, 1e-6);
}

bool nodeSegmentIsArc(AppContext& app) {
  const SelectedNode n = selectedNode(app);
  return n.obj && n.index < segmentCount(n.obj->path) && n.obj->path.verts[size_t(n.index)].kind == SegmentKind::arc;
}

bool canSetStartAtNode(AppContext& app) {
  const SelectedNode n = selectedNode(app);
  if (!n.obj || n.index < 1) return false;
  return n.obj->path.closed || size_t(n.index) + 1 == n.obj->path.verts.size();
}

bool setStartAtNode(AppContext& app) {
  const SelectedNode n = selectedNode(app);
  if (!n.obj) return false;
  const Vec2 p = n.obj->path.verts[size_t(n.index)].p;
  return setStartPointAt(app, p.x, p.y, 1e-6, n.obj);
}

bool canSetStartAt(AppContext& app, double x, double y, double tolerance, const DocObject& target) {
  return startPointTarget(app, x, y, tolerance, target).index > 0;
}

bool canPaste(const AppContext& app) {
  return pasteAvailable(app);
}

}  // namespace mirsel
