// The 2D view's rulers along its top and left edges and the guide lines across it: the ruler step
// that leaves room for the labels, the drawing of rulers, guides and the readout beside a dragged
// guide, the hit tests, the drags that make, move and delete guides, and the small guide commands
// the menus call. Guides belong to the document and take part in undo.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct ViewXform;

// The view's drag modes that belong to the rulers: a guide drag and a press on a ruler.
inline constexpr uint8_t kDragGuide = 30;
inline constexpr uint8_t kDragRulerPress = 31;

// The distance between two major ticks, in millimetres and in the job's units, with its leading
// digit (1, 2 or 5).
struct RulerStep {
  double stepMm = 0;
  double stepUnits = 0;
  int32_t mantissa = 1;
};

// The major tick step for the current view: the smallest 1-2-5 step at least 60 px long whose
// labels at the view's four edges fit between two ticks.
RulerStep rulerStep(AppContext& app);
// The same with the label widths measured by measure (pixels of a label's text); the view's own
// form measures with the UI font.
RulerStep rulerStepMeasured(AppContext& app, const std::function<double(const std::string&)>& measure);
// The digits after the point that labels of the step need (0.5 -> 1, 0.05 -> 2, 1 and more -> 0).
int32_t rulerDecimals(double stepUnits);
// Minor ticks per major step.
int32_t rulerSubdivisions(AppContext& app, const RulerStep& step);
// v (mm) rounded to the nearest minor tick of the current ruler step.
double snapToRulerTicks(AppContext& app, double v);

// Drawing passes: the guide lines across the view (only while the rulers are shown), both rulers
// with their ticks, numbers and guide markers, and the label beside a guide being dragged.
void drawGuideLines(AppContext& app);
void drawRulers(AppContext& app);
void drawGuideDragReadout(AppContext& app);
// The input pass of the rulers and guide lines, once a frame before the view's own input: starts,
// carries on and ends guide drags and ruler presses. It draws nothing.
void drawRulersAndGuides(AppContext& app);

// Begins a drag of the 2D view at the window point (px, py).
void beginDrag(AppContext& app, uint8_t mode, double px, double py);
// A design object within 6 px of the window point, or a 3D component under it while components are
// shown: either takes precedence over a guide line.
bool objectOrComponentAt(AppContext& app, double px, double py);

// Where the guide crosses the screen: its x for a vertical guide, its y for a horizontal one.
double guideScreenPos(const ViewXform& xform, const Guide& guide);
// Indices of the guides of the wanted directions within tolerance pixels of the window point, the
// latest in the list first; none while the rulers are hidden. A negative tolerance is the default
// reach (4 px, more after touch input).
std::vector<int32_t> guidesNear(AppContext& app, double px, double py, bool wantVertical, bool wantHorizontal,
                                double tolerance = -1);
// guidesNear in both directions, unless an object or component lies under the point.
std::vector<int32_t> guidesAtPointer(AppContext& app, double px, double py);
// Copies of the guides guidesNear finds with the default reach, in its order.
std::vector<Guide> guidesAt(AppContext& app, double px, double py, bool wantVertical, bool wantHorizontal);
// "X 12.5 mm" or "Y 0.492 in".
std::string guideLabel(AppContext& app, const Guide& guide);

// The guide commands of the menus, each one undo step.
void addGuide(AppContext& app, bool vertical, double pos);
void deleteGuides(AppContext& app, const std::vector<Guide>& list);
void deleteAllGuides(AppContext& app);
// "Delete 1 line", "Delete 2 lines".
std::string deleteLinesLabel(int64_t n);
// Opens the guide-line dialog on the guide at index, or on a new guide with the given direction and
// position when index names none.
void openGuideDialog(AppContext& app, int32_t index, bool vertical, double pos);

}  // namespace mirsel
