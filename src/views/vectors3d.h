// The 2D design where it lies on the material in the 3D view: vector objects as lines on the stock
// top, areas to avoid dashed and hatched (also lifted over the simulated stock during a preview),
// and bitmap images as pictures on the stock top.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "views/batches.h"

namespace mirsel {

struct AppContext;

// Fills the slot's batch (made when empty) with the design's vectors; with avoidOnly only the areas
// to avoid, lifted above the simulated stock.
void buildVectorLines3D(AppContext& app, LineBatchRef& slot, bool avoidOnly);
// Changes whenever buildVectorLines3D would build something else.
std::string vectorLinesKey(const AppContext& app);
// The dashes of an outline (points already closed when it is), 3 mm drawn and 2 mm left out, the
// phase running on across the points from 0.
void addDashedLine3D(LineBatch& batch, const std::vector<Vec2>& points, double z, Rgba8 colour);
// Draws the bitmap objects on the stock top and outlines the selected ones.
void drawImages3D(AppContext& app);
// 0.25 while the Trace Image form dims the image to show its traced lines, else 0.6.
double imageAlpha3D(const AppContext& app);
// Refills the lines of the Trace Image result when the result, its path count or the stock top
// changed (true then): green lines on the stock top.
bool updateTraceLines(const AppContext& app, LineBatch& batch, std::string& key);
// Draws the Trace Image result (the frame calls it while that form is open and has paths).
void drawTracePreview3D(AppContext& app);
// The last of count points (count at least 1).
Vec2 lastPathPoint(const std::vector<Vec2>& points, size_t count);
// Bytes of three 0..1 values (each x 255, truncated), alpha 255.
Rgba8 colorBytes(double r, double g, double b);

}  // namespace mirsel
