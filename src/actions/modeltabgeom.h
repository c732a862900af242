// Model tabs as the calculation, the views and the side panel see them: a tab's direction, width,
// thickness and reach, its footprint, the Z range it occupies, the model outline tabs start from,
// and the tab records a calculation request carries.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "actions/calcrequest.h"
#include "document/document.h"
#include "document/modeltabs.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// The tab's own value when above 0, else the document's default.
double modelTabWidth(const AppContext& app, const ModelTab& tab);
double modelTabThickness(const AppContext& app, const ModelTab& tab);
// How far along the direction from the point the stock rectangle's edge lies; never below 0.
double stockEdgeDistance(const AppContext& app, Vec2 point, Vec2 direction);
// The outline of the 3D model (the top side's, else the bottom side's mirrored into design
// coordinates); cached until the model, its composite, the flip setting or its origin changes.
Polygons modelOutline(AppContext& app);
// Forgets the cached outline.
void clearModelOutlineCache();
// How far the tab reaches from its point: its own length or the free run to the outline, at least
// half its width, never beyond the stock edge.
double modelTabLength(AppContext& app, const ModelTab& tab);
Polyline modelTabFootprint(AppContext& app, const ModelTab& tab);
// The depth of the side model's base plane below the material top.
double modelBaseDepth(AppContext& app, int32_t side);
// The same read from the models where they lie, without first fitting them to the job's stock, as
// a fingerprint must while a job change is half applied.
double placedModelBaseDepth(AppContext& app, int32_t side);
double modelTabTopDepth(AppContext& app, const ModelTab& tab);
// The tab's (bottom, top) Z, top-zero or in machine Z.
std::pair<double, double> componentZSpan(AppContext& app, const ModelTab& tab, int32_t side, bool topZero);
// The sheet's tabs as a toolpath on the side must leave them.
std::vector<ModelTabCut> sheetModelTabCuts(AppContext& app, int32_t side, int32_t sheet, bool topZero);

}  // namespace mirsel
