// Fit Model to Material: making the current side's 3D model fit inside the material, and the window
// that offers it. Lower the model compresses the parts in height (their surface details keep their
// full height) and may move the zero plane they stand on, previewed live on the real components
// until Apply records it as one step or Cancel puts everything back. Fit complete parts (two-sided
// parts) moves the shared zero plane so that both halves fit between the faces and shrinks in Z the
// parts that still reach past a face, on both sides, in one step. The wizard's settings are the
// views' FitModelState; what the preview changed waits in the model commands' record. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// A complete part that must shrink: its new reach (reach times scale) and the factor, below 1.
struct FitItem {
  int32_t componentId = 0;
  std::string name;
  double newReach = 0;
  double scale = 1;
};

// The zero-plane depth at which every complete part fits; NaN without a usable model.
double fitTargetPlane(AppContext& app);
// The parts that must shrink at that plane, in the parts' order.
std::vector<FitItem> fitCompletePartsPlan(AppContext& app);
// The Apply of Fit complete parts; true when something changed.
bool fitCompleteParts(AppContext& app);
// Brings the live preview of Lower the model up to date; work only where a key changed.
void updateFitPreview(AppContext& app);
// How far the chosen plane lies from the plane the preview began with; 0 when there is none.
double fitPlaneShift(AppContext& app);
// The wizard's Apply in either mode; true when something changed.
bool fitModelCommand(AppContext& app);
// The full height of every part before any compression, from the preview's snapshots.
std::vector<double> partFullHeights(AppContext& app);
// The share (1 to 100) that lets the tallest part fit above the chosen plane.
double fitShareForPlane(AppContext& app);

// The window's pieces.
// Opens the wizard (its state prepared) and its window.
void openFitModelWindow(AppContext& app);
// Puts the preview back and closes the window.
void closeFitModelWizard(AppContext& app);
// Draws the window for this frame; false when it is not shown.
bool fitModelWizard(AppContext& app);
// The side silhouette of the model: the stock Z of its height 0 and the highest stock Z of each of
// at most 160 columns.
std::pair<double, std::vector<double>> modelSideProfile(AppContext& app);
void drawFitSideView(AppContext& app, const Rect& rect);
// below and above: how far the model passes the material's bottom and top, in mm.
std::string fitOverhangReport(AppContext& app, double below, double above);

struct SideViewFrame {
  Rect plot;
  double zMin = 0;
  double zRange = 1;
};
// The pixel row of a stock Z.
double sideViewY(double z, const SideViewFrame& frame);

}  // namespace mirsel
