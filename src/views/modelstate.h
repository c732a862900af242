// What the views keep about the 3D model between frames: the terrain that shows the current side's
// model in the 3D view with its overlay key, the cells changed since the terrain's last upload, the
// component handle drag in progress, the sculpt stroke, and the components a move drag started from.
// Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "relief/relief.h"
#include "relief/sculpt.h"

namespace mirsel {

struct AppContext;
struct HeightSurface;

// A rectangle of model cells, bounds included.
struct ModelCellRect {
  bool valid = false;
  int32_t minCol = 0, minRow = 0, maxCol = -1, maxRow = -1;
};
// Takes the union with a non-empty rectangle; an invalid one becomes that rectangle.
void widenCellRect(ModelCellRect& r, int32_t minCol, int32_t minRow, int32_t maxCol, int32_t maxRow);

// A dragged component as it was at the press; every preview starts again from it.
struct ComponentDragItem {
  int32_t id = 0;
  HeightGridPtr field;
  Mask mask;
  int32_t cellX = 0, cellY = 0;
  double zScale = 1;
  double zPlacement = 0;
  double baseHeight = 0;
  double reach = 0;
  bool hasCellRect = false;
  MaskBounds cellRect;
  SourceRefPtr ref;     // its source link at the press
  SourceRefPtr source;  // the same when the field matched it, else null
  bool group = false;
};

// A leaf under a dragged component with its twin on the other side of a double-sided job.
struct OtherSideItem {
  int32_t id = 0, twinId = 0;
  double baseHeight = 0;
};

// The component handle drag in progress; at rest while items is empty.
struct ComponentDrag {
  int32_t handle = -1;  // 0..7 scale, 8 height, 9 base, 10 rotate
  Bounds box;
  double boxZ[2] = {0, 0};
  double heightOffset = 0;
  Vec2 pivot;
  double sx = 1, sy = 1, heightFactor = 1, baseShift = 0, angle = 0;
  double baseReadout = 0;
  bool bothSides = false;
  std::vector<OtherSideItem> otherSideItems;
  bool carriesVectors = false;
  bool aboutCommonCentre = false;
  Vec2 pressPoint;
  std::vector<ComponentDragItem> items;
  double appliedSx = 1, appliedSy = 1, appliedHeightFactor = 1, appliedBaseShift = 0, appliedAngle = 0;
  int32_t previewStep = 1;
  double previewMs = 0;
  bool previewReduced = false;
  ModelCellRect coveredCells;
  bool inProgress = false;
};

// Where a moved component stood at the press of a move drag.
struct ComponentMove {
  int32_t id = 0;
  int32_t startCellX = 0, startCellY = 0;
};

struct SculptStroke {
  Vec2 lastPoint;
  double referenceHeight = 0;
};

struct ModelViewState {
  // The terrain of the current side's model in the 3D view; null until first built.
  std::shared_ptr<HeightSurface> terrain;
  // modelOverlayKey when the overlay was last painted.
  std::string overlayKey;
  // The 3D view shows where the model leaves the material.
  bool fitDisplay = false;
  // Cells of the composite changed since the last terrain upload.
  ModelCellRect dirtyCells;
  ComponentDrag componentDrag;
  std::vector<ComponentMove> componentMoves;
  SculptParams sculpt = [] {
    SculptParams p;
    initSculptParams(p);
    return p;
  }();
  SculptStroke sculptStroke;
  // Milliseconds on a monotonic clock; tests put in a slow one to watch the preview step adapt.
  std::function<double()> clockMs;
  // How many times the overlay was painted (whole or in part) since the program started.
  int64_t overlayPaints = 0;
};

// The record, made on first use.
ModelViewState& modelViewOf(AppContext& app);

// Milliseconds from a time of the record's clock to now.
double msSince(AppContext& app, double startMs);
double nowMs(AppContext& app);

}  // namespace mirsel
