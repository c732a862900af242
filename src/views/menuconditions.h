// What the views' right-click menus ask before they show an item enabled, and the node commands
// they run: cutting at the selected node, the arc item's label, setting the start point at the node
// or at the pointer; whether Paste has anything to paste; the image trace's progress for its form.
// The lead menu's questions are in leadedit.h.
#pragma once
#include <cstdint>

#include "document/document.h"

namespace mirsel {

struct AppContext;

// There is a node-edit target and its path is closed, or the selected node lies strictly between
// its first and last vertex.
bool canCutAtNode(AppContext& app);
// Cuts the target at the selected node's point.
void cutAtNode(AppContext& app);
// The segment that starts at the selected node exists and is an arc ("Flip Arc", else "Make Arc").
bool nodeSegmentIsArc(AppContext& app);
// The selected node is not the first, and the path is closed or the node is its last vertex.
bool canSetStartAtNode(AppContext& app);
bool setStartAtNode(AppContext& app);
// Whether a start point can be set at (x, y) on target: the node there is not already the first.
bool canSetStartAt(AppContext& app, double x, double y, double tolerance, const DocObject& target);
bool canPaste(const AppContext& app);

}  // namespace mirsel
