// Finer pictures for the 3D view where components carry detail finer than the model grid: the
// window of coarse cells to refine and how many halvings of the cell fit a budget of cells, a fine
// height patch of the model over that window, and during the preview a local stock simulation at
// the fine cell, brought up to the main one's move a bounded slice at a time. Both are rebuilt only
// when what they show changes. Main thread only, with the graphics context current.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct HeightSurface;
struct StockSim;

inline constexpr int64_t kDetailCellBudget = 4000000;
inline constexpr int32_t kCatchUpMovesPerCall = 4000;

struct DetailWindow {
  bool ok = false;
  double originX = 0, originY = 0;  // lower-left corner
  double cell = 0;                  // the coarse cell / 2^level
  int32_t cols = 0, rows = 0;       // fine cells
  int32_t i0 = 0, j0 = 0, i1 = 0, j1 = 0;  // coarse cells, i0 <= i < i1
  int32_t level = 0;
};

// The coarse cells of the grid (origin, cell, cols x rows) under the bounds with a millimetre of
// margin, refined by the most halvings (at least one) towards targetCell whose fine cells stay
// within the budget; not ok when none fits.
DetailWindow refineWindow(const Bounds& bounds, double targetCell, double originX, double originY, double cell,
                          int32_t cols, int32_t rows, int64_t budget);

// Steps the simulation towards target moves, at most kCatchUpMovesPerCall a call, starting again
// from the uncut block when it is past the target; true when it has done exactly target.
bool catchUpSim(StockSim& sim, int32_t target);

// A model that keeps changing is rastered again only this long after its last change.
inline constexpr double kModelDetailSettleMs = 250;
// Local simulations smaller than this many fine cells on their longer side are not worth making.
inline constexpr int32_t kSimDetailMinSide = 64;

// The fine height patch of the model.
struct ModelDetail {
  std::shared_ptr<HeightSurface> patch;
  bool shown = false;  // to be drawn this frame; cleared by every update
  Bounds rect;         // where it replaces the model: its outline shrunk by 1.5 fine cells
  std::string key;     // what it shows; empty before the first build
  int32_t lastStamp = 0;
  // When lastStamp was first seen, in milliseconds of the views' clock; -infinity is long ago.
  double changedAt = -std::numeric_limits<double>::infinity();
  bool heldDuringDrag = false;  // the model changed while components were being dragged
};

// One local simulation with what it shows and where it replaces the main one.
struct SimDetailSlot {
  std::shared_ptr<StockSim> sim;
  std::string key;
  Bounds rect;
};

// The local simulation shown (active) and the one catching up to replace it (pending).
struct SimDetail {
  SimDetailSlot active, pending;
  bool valid = false;  // active is in step with the main simulation this frame; cleared by every update
};

struct CloseUpDetail {
  ModelDetail model;
  SimDetail sim;
};
// The views' record, made on first use.
CloseUpDetail& closeUpDetailOf(AppContext& app);

// Whether a drag mode moves, scales, turns or sculpts components, during which the model patch is
// neither rebuilt nor shown.
bool dragHoldsModelDetail(uint8_t dragMode);

// Called by the 3D view each frame while it shows the model, with the view's height in pixels:
// keeps the fine patch of the visible components that hold finer detail than the model grid
// current, and sets whether it is shown this frame. Not rebuilt during a component drag, nor
// within kModelDetailSettleMs of the last change of the model once a patch exists.
void updateModelDetail(AppContext& app, double viewHeight);
// Called by the 3D view each frame while it shows the preview simulation: keeps a local
// simulation at the fine cell over the visible detail current and in step with the preview's, and
// sets whether it is shown this frame. Only for single-sided previews holding a 3D Finishing
// toolpath, and not while the preview plays, runs to its end, seeks or shows a move partly cut.
void updateSimDetail(AppContext& app, double viewHeight);
// Frees the GPU objects of both local simulations and forgets what they showed.
void releaseSimDetail(AppContext& app);

// What the 3D view draws in place of the model or of the preview's stock inside rect this frame;
// null when nothing.
HeightSurface* shownModelDetail(AppContext& app, Bounds& rect);
StockSim* shownSimDetail(AppContext& app, Bounds& rect);

}  // namespace mirsel
