// The Modeling tab's component tree: one row per 3D component of the current side's model, nested
// by groups, with a visibility tick, a fold button for groups, the selectable name and a delete
// button; a name row dragged up or down reorders the component within the list that holds it.
// Main thread, once per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "relief/relief.h"
#include "ui/context.h"

namespace mirsel {

struct AppContext;

// One drawn name row of a frame.
struct TreeRow {
  int32_t componentId = 0;
  int32_t parentId = 0;  // 0 at top level
  int32_t index = 0;     // place among its siblings
  int32_t depth = 0;
  Rect rect;
};

// One frame's drawing of the tree. A delete click is only remembered here: the tab deletes once
// the whole tree is drawn, so no row loses its list while it is being walked.
struct TreePass {
  AppContext& app;
  UiContext& ui;
  int32_t deleteId = 0;
  std::vector<TreeRow> rows;
};

// The pressed name row between frames; dragging turns on past the movement threshold.
struct ComponentTreeDrag {
  int32_t id = 0;
  double startX = 0, startY = 0;
  bool dragging = false;
};

// Draws one level (and the expanded groups below it); only depth 0 leaves out other sheets' parts.
void componentTreeRows(const std::vector<ComponentPtr>& children, int32_t depth, int32_t parentId, TreePass& pass);
// Follows the pressed row, draws the insertion line and reorders on release.
void componentTreeDrag(AppContext& app, const std::vector<TreeRow>& rows);

}  // namespace mirsel
