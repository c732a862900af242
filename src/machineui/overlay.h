// The controls that float over the Machine view: where the tool is, the controller's state and
// the job's progress at the top left; the stock card before the first job; why a job is paused; a
// stop button while a probe runs; and at the bottom, by state, the job's buttons with the
// overrides or the steps of a manual tool change. It keeps nothing between frames. The placing of
// every part is a pure function of the view, the scale and a few facts of the status, so that it
// can be checked without drawing.
#pragma once

#include <cstdint>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// Draws and runs the overlay for one frame in the Machine view's rectangle (window pixels).
void drawMachineViewOverlay(AppContext& app, const Rect& view);

// The button grids of the bottom area while a job is active: the override buttons (6 or 3
// columns), the tool-change steps (4 or 2 columns) and the main row of three buttons.
struct OverlayGrid {
  double scale = 1;
  double rowHeight = 30;
  int32_t ovColumns = 6;
  double ovCellWidth = 0, ovLeft = 0, ovTop = 0;
  int32_t tcColumns = 4;
  double tcCellWidth = 0, tcLeft = 0, tcTop = 0;
  double mainButtonWidth = 0;
  Rect mainRow;
};

OverlayGrid overlayJobGrid(const Rect& view, double scale, bool atToolChange);
Rect overrideCellRect(int32_t cell, const OverlayGrid& grid);
Rect toolChangeCellRect(int32_t cell, const OverlayGrid& grid);

// The position panel: hs is the heading text size; progress while a job is active or done.
Rect overlayPanelRect(const Rect& view, double scale, double headingSize, bool hasOverrides, bool progress);
// The stock card under the panel for n wrapped lines of text; its height is 0 when there is no
// room for it, and withText is false when only the heading and the button fit.
struct OverlayStockCard {
  Rect rect;
  bool withText = false;
};
OverlayStockCard overlayStockCardRect(const Rect& view, const Rect& panel, double scale, int32_t lines);
// The pause banner for a message of the given width at the body size.
Rect overlayPauseBannerRect(const Rect& view, const Rect& panel, double scale, double messageWidth);
Rect overlayProbeStopRect(const Rect& view, double scale, bool jobActive);

}  // namespace mirsel
