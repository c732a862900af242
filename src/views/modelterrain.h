// The 3D view's terrain of the current side's model: rebuilt when the model changed, brought up to
// date by the rectangle of cells a drag or a brush changed, and tinted by an overlay of one colour
// per model cell (the selected components, or under the fit display the cells that leave the
// material) that is painted again only when what it shows changed. Also where the close-up detail
// would show finer heights than the model grid. Main thread only, with the graphics context current.
#pragma once
#include <cstdint>
#include <limits>
#include <string>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// Overlay colours (RGB; alpha stays 255).
inline constexpr uint8_t kOverlayBase[3] = {205, 192, 168};
inline constexpr uint8_t kOverlaySelected[3] = {232, 128, 112};
inline constexpr uint8_t kOverlayOutside[3] = {214, 38, 38};

// Paints and uploads that rectangle (model cells, bounds included) of the overlay.
void paintModelOverlay(AppContext& app, int32_t minCol, int32_t minRow, int32_t maxCol, int32_t maxRow);
// What the overlay shows, as text: it is repainted whole when this changes.
std::string modelOverlayKey(AppContext& app);
// The selection's part of that text: for each selected component its id and cell position.
std::string selectedComponentsKey(AppContext& app);
void refreshModelOverlay(AppContext& app, bool force);
// Rebuilds the terrain from the current model (a new one when the grid's size changed).
void syncModelTerrain(AppContext& app);
// Uploads the heights of the cells changed since the last upload, and forgets them.
void uploadTerrainDirty(AppContext& app);
// The three calls the 3D view makes each frame, in order.
void updateModelTerrain(AppContext& app);

struct DetailNeed {
  Bounds bounds;
  double finest = std::numeric_limits<double>::infinity();
};
// Where components hold detail finer than the model grid that a view of that height in pixels would
// show, and the finest spacing needed there; empty bounds and +infinity when none.
DetailNeed visibleDetailNeed(AppContext& app, double viewHeightPx);

}  // namespace mirsel
