/*
 * Remembers the last two plans of adaptiveClear on each thread and returns a copy when the same
 * inputs come again. planAdaptive flattens the inputs with planKey, compares hashes first and full
 * keys second, and on a miss makes the plan and stores it with its key. Requests with a material
 * test or without useCache bypass both the cache and the count of plans.
 */
#include "toolpaths/adaptivecache.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace mirsel {

namespace {

// Everything a plan depends on, flattened into 64-bit words: doubles by their bits, so that two
// keys are equal exactly when adaptiveClear would see equal inputs.
using KeyWords = std::vector<uint64_t>;

uint64_t bitsOf(double v) {
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

void addRings(KeyWords& k, const Polygons& rings) {
  // The counts go in before the points, so one ring of four points and two rings of two cannot
  // give the same words.
  k.push_back(rings.size());
  for (const Polyline& ring : rings) {
    k.push_back(ring.size());
    for (Vec2 p : ring) {
      k.push_back(bitsOf(p.x));
      k.push_back(bitsOf(p.y));
    }
  }
}

// Must take in whatever adaptiveClear depends on, or a stored plan would answer a different
// request. The material test is left out because planAdaptive does not cache plans made with one.
KeyWords planKey(const Polygons& region, const AdaptiveParams& p, double startX, double startY) {
  KeyWords k;
  addRings(k, region);
  addRings(k, p.emptyRegions);
  for (double v : {p.toolRadius, p.stepover, p.entryRadius, p.materialBounds.minX, p.materialBounds.minY,
                   p.materialBounds.maxX, p.materialBounds.maxY, startX, startY})
    k.push_back(bitsOf(v));
  k.push_back(p.climb ? 1 : 0);
  k.push_back(static_cast<uint64_t>(static_cast<int64_t>(p.maxCells)));
  return k;
}

// A quick filter before the full comparison.
uint32_t hashWords(const KeyWords& k) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ k.size();
  for (uint64_t w : k) {
    h ^= w + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

struct Entry {
  uint32_t hash = 0;
  KeyWords key;
  AdaptiveResult result;
};

thread_local std::deque<Entry> cache;  // oldest first, at most two
thread_local int64_t plansMade = 0;     // misses since the cache was last emptied

}  // namespace

uint32_t adaptivePlanHash(const Polygons& region, const AdaptiveParams& params, double startX,
                          double startY) {
  return hashWords(planKey(region, params, startX, startY));
}

void clearAdaptiveCache() {
  cache.clear();
  plansMade = 0;
}

int64_t adaptivePlansMade() { return plansMade; }

AdaptiveResult planAdaptive(const Polygons& region, const AdaptiveParams& params, double startX,
                            double startY, bool useCache) {
  if (!useCache || params.hasMaterial) return adaptiveClear(region, params, startX, startY);
  KeyWords key = planKey(region, params, startX, startY);
  const uint32_t hash = hashWords(key);
  for (const Entry& e : cache)
    if (e.hash == hash && e.key == key) return e.result;
  // If this raises, nothing is counted or stored.
  AdaptiveResult result = adaptiveClear(region, params, startX, startY);
  ++plansMade;
  // A hit does not renew an entry: after A, B and a hit on A, a new C drops A.
  if (cache.size() >= 2) cache.pop_front();
  cache.push_back({hash, std::move(key), result});
  return result;
}

}  // namespace mirsel
