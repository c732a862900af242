// Dragging the handles of the selected 3D components: the snapshot taken at the press, the live
// previews that rebuild the dragged components from it and recompose only the cells they covered
// before and after (on every second, fourth or eighth cell while previews are slow), and the release
// that computes the result at full resolution, brings twins and linked model tabs along and leaves
// one undo step. Also the selection's height range in material z and the side panel's tab switch
// after a pick. Main thread only.
#pragma once
#include <cstdint>

#include "geometry/types.h"
#include "views/modelstate.h"

namespace mirsel {

struct AppContext;

// Handles 0..7 scale (the box's handles), 8 height and 9 base (3D view), 10 rotate. Returns how many
// components are dragged.
int32_t beginComponentDrag(AppContext& app, int32_t handle, double x, double y, bool thisSideOnly, bool withVectors);

struct HeightRange {
  bool found = false;
  double low = 0, high = 0;
};
// The selected components' surface heights in material z; kept while the model, the stock and the
// selection stay.
HeightRange selectionHeightRange(AppContext& app);
// How many times selectionHeightRange measured the components since the program started.
int64_t selectionHeightMeasures();
// selectionHeightRange minus the selected components' own z range; (0, 0) when either is missing.
Vec2 heightRangeOffset(AppContext& app);

// After a pick in a view: the Modeling tab for a component, the Drawing tab for a vector, unless the
// open form needs the pick for itself or the preference is off.
void showPickedKindTab(AppContext& app, bool component);

// Pointer at (x, y) mm: the pivot and the factors of a scale handle, clamped to [0.02, 100].
void componentScaleDrag(AppContext& app, double x, double y, bool uniform, bool fromCentre);
void applyComponentDrag(AppContext& app, bool commit);
void applyHeightDrag(AppContext& app);
// The whole-cell shift that turns the item's field centre about the box centre by the drag's angle.
void rotatedCellOffset(AppContext& app, const ComponentDragItem& item, int32_t& dx, int32_t& dy);
void commitComponentDrag(AppContext& app);
void cancelComponentDrag(AppContext& app);
// After a move drag of components: their linked model tabs follow.
void moveLinkedVectorsAfterDrag(AppContext& app);

}  // namespace mirsel
