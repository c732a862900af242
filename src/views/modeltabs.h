// The model tabs tool: where a tab's box lies in job coordinates as the user sees it (mirrored on
// the bottom side of a two-sided job), its resize and turn handles, the outlines the views draw, and
// the edits of a click, a drag and a right click: adding a tab on the nearest part outline, sliding
// it along the outline, resizing, turning, deleting, and setting its height range from the 3D
// view's height handles. Tabs are stored in top-side coordinates.
#pragma once
#include <cstdint>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "views/formoverlaysources.h"

namespace mirsel {

struct AppContext;

// The tool's state: the selected tab, the tab a move drag slides, the handle being dragged and the
// tab as it was when that drag began (every step starts again from it).
struct ModelTabToolState {
  int32_t selectedTab = -1;
  int32_t movingTab = -1;
  int32_t activeHandle = -1;
  ModelTab tabBeforeDrag;
};

// Between the design as shown and the tabs' top-side coordinates: the bottom side's mirror on the
// bottom side of a two-sided job, else the point itself. The mirror is its own inverse, so one map
// serves both directions.
Vec2 tabSidePoint(const AppContext& app, Vec2 p);

// The job point of the tab's local (u, v): u outward along the tab, v across it.
Vec2 modelTabPoint(const AppContext& app, const ModelTab& tab, double u, double v);
// The selected tab's handles with the turn handles offset outside the box; none for a bad index.
std::vector<ModelTabHandle> modelTabHandles(AppContext& app, int32_t index, double offset);
// The outlines and Z ranges of the active sheet's tabs, as seen from the active side.
std::vector<ModelTabOutline> modelTabOutlines(AppContext& app);
// The tab's box in top-side coordinates.
Polyline modelTabBox(AppContext& app, const ModelTab& tab);

int32_t modelTabAt(AppContext& app, double x, double y, double tolerance);
std::vector<int32_t> modelTabParts(AppContext& app);
int32_t addModelTab(AppContext& app, double x, double y, double tolerance);
void moveModelTab(AppContext& app, int32_t index, double x, double y);
void beginModelTabHandleDrag(AppContext& app, int32_t index, int32_t handle);
void dragModelTabHandle(AppContext& app, int32_t index, double startX, double startY, double x, double y, bool shift,
                        bool ctrl);
void deleteModelTab(AppContext& app, int32_t index);

// A press of the tool in a view at (x, y): on a handle of the selected tab (within grabRadius) its
// drag begins; on a tab (within tabTolerance) the tab is selected and a move drag begins under "Move
// tab"; elsewhere a tab is added within addTolerance of a part and moved by the same drag. Returns
// whether the press started anything.
bool modelTabPress(AppContext& app, double x, double y, double grabRadius, double tabTolerance, double addTolerance,
                   double handleOffset);
// Each pointer step of the drag the press began (press point and pointer in job coordinates as seen).
void modelTabDrag(AppContext& app, double pressX, double pressY, double x, double y, bool shift, bool ctrl);
void modelTabRelease(AppContext& app);
// A right click: deletes the tab under the point; whether one was there.
bool modelTabRightClick(AppContext& app, double x, double y, double tabTolerance);

// The bottom Z of the selected tab, else of the active sheet's first tab, else the stock top.
double tabBottomZ(AppContext& app);
void setTabZRange(AppContext& app, int32_t index, int32_t side, double lowZ, double highZ);
void dragTabHeight(AppContext& app, int32_t index, double dz);

}  // namespace mirsel
