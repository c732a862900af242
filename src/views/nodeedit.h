// The Node Edit tool: the hint card of its mouse actions and keys, picking the node or Bézier
// handle under the pointer, inserting a node, the single-key node operations (reverse, delete,
// line, curve, arc, smooth) and dragging a node or handle. Plain procedures on the context with
// world points (mm), called by either view.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct Canvas;

struct HintRow {
  std::string key;
  std::string action;
  bool enabled = true;
};

// The rows the hint card shows for the present selection and picked node.
std::vector<HintRow> nodeEditHintRows(AppContext& app);
// The card's place in the view rectangle; empty (w = 0) when it is not drawn or does not fit.
Rect nodeEditHintsRect(AppContext& app, const Rect& viewRect);
void drawNodeEditHints(AppContext& app, Canvas& canvas, const Rect& viewRect);

struct NodePick {
  int32_t objectId = 0;  // 0 none
  int32_t vertex = -1;
  int32_t handle = 0;  // 0 the node, 1 the c1 of its segment, 2 the c2
};
NodePick nearestNode(AppContext& app, double x, double y, double tolerance);
// nodeStart = where the picked node or handle is now.
void notePickedStart(AppContext& app);
// Splits the segment nearest the point there ("Insert node") and picks the new node.
void insertNodeAt(AppContext& app, const DocObject& obj, double x, double y);
std::vector<Vec2> nodePoints(const std::vector<PathVertex>& vertices);

// Node operations; each is one undo step and does nothing when its condition fails.
void nodeEditKeys(AppContext& app);
bool canReverse(AppContext& app);
void reverseDirection(AppContext& app);
void reverseSelectedPaths(AppContext& app);
bool canDeleteNode(AppContext& app);
bool nodeStartsSegment(AppContext& app);
void deleteNode(AppContext& app);
void convertToLine(AppContext& app);
void convertToBezier(AppContext& app);
void smoothNode(AppContext& app);
void convertToArc(AppContext& app);

// The node drag: places the picked node or handle at (x, y); a smooth node's opposite handle turns
// with it unless alt.
void moveNodeDrag(AppContext& app, double x, double y, bool alt);
// The Shift form: the node or handle slides along the 45-degree ray from where it started.
void moveNodeConstrained(AppContext& app, double x, double y, double pressX, double pressY, bool alt);

}  // namespace mirsel
