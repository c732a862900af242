// Plans of adaptive clearing kept per thread, so that the depth levels of a pocket whose region is
// the same at every level, and a repeated calculation, reuse one plan. A plan is handed out only
// when everything it was made from equals the request, not merely its hash.
#pragma once

#include <cstdint>

#include "geometry/types.h"
#include "toolpaths/adaptive.h"

namespace mirsel {

// adaptiveClear(region, params, startX, startY), through this thread's cache of the last two plans
// when useCache is set. Plans made with a material test are never cached: the test cannot be
// compared.
AdaptiveResult planAdaptive(const Polygons& region, const AdaptiveParams& params, double startX,
                            double startY, bool useCache);
// The 32-bit hash that picks the cache entries to compare in full; equal inputs hash alike.
uint32_t adaptivePlanHash(const Polygons& region, const AdaptiveParams& params, double startX, double startY);
// Empties this thread's cache.
void clearAdaptiveCache();
// The plans this thread's cache had to make (its misses) since it was last emptied.
int64_t adaptivePlansMade();

}  // namespace mirsel
