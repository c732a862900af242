// Placement of nest groups on rasters of the container (first fit: lowest row, then leftmost
// column) and the search for better arrangements (largest first, then an evolutionary search over
// orders and turns). Driven step by step by the nesting worker; pure computation on its thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/types.h"
#include "vectors/nest.h"

namespace mirsel {

// True when the work must stop now.
using NestCancel = std::function<bool()>;

struct PartFootprint {
  Affine2 transform;  // the turn and mirror in the nesting frame
  int32_t cols = 0;
  int32_t rows = 0;
  std::vector<std::pair<int32_t, int32_t>> spans;  // {start, length}, row by row from the bottom
  std::vector<int32_t> rowStart;                   // rows + 1 entries
  std::vector<int32_t> maxSpan;                    // per row
  std::vector<int32_t> colTop;                     // per column: one above its highest occupied row
  double minX = 0;
  double minY = 0;
};

struct SheetPlacement {
  int32_t group = 0;
  int32_t orient = 0;
  int32_t col = 0;
  int32_t row = 0;
  Affine2 transform;
};

struct NestSheet {
  int32_t cols = 0;  // the container raster's size, for the position search
  int32_t rows = 0;
  std::vector<int32_t> nextBlocked;  // (cols + 1) per row
  std::vector<int32_t> rowFree;
  std::vector<int32_t> colTop;
  int32_t maxRow = 0;
  std::vector<SheetPlacement> placements;
};

struct GridSpot {
  bool found = false;
  int32_t col = 0;
  int32_t row = 0;
};

struct NestContext {
  std::vector<Polygons> groupRegions;
  NestSettings settings;
  Affine2 frame;
  Affine2 frameInverse;
  std::vector<std::pair<int32_t, int32_t>> freeRuns;  // [start, end) of the empty sheet's free cells, row by row
  std::vector<int32_t> freeRunStart;                  // rows + 1 entries
  std::vector<int32_t> freeRunTemplate;               // per row: its longest free run
  Bounds usableBounds;
  double cell = 1;
  int32_t cols = 0;
  int32_t rows = 0;
  double margin = 0;
  double containerArea = 0;
  std::vector<double> groupAreas;
  std::vector<std::vector<PartFootprint>> footprints;
  std::vector<bool> footprintsBuilt;
  std::vector<NestSheet> sheets;
  std::vector<NestSheet> spareSheets;
  int32_t maxSheets = 1;
  bool ready = false;
};

// Container rasters above this many cells are refused: the context is not ready.
inline constexpr double kMaxContainerCells = 134217728.0;  // 2^27

NestContext newNestContext(const std::vector<Polygons>& groupRegions, const Polygons& container,
                           const NestSettings& settings, int32_t maxSheets);
Affine2 cornerTransform(const Polygons& container, const NestSettings& settings);
Polygons transformPolygons(const Polygons& polys, const Affine2& m);
void buildFootprints(NestContext& ctx, int32_t group);
GridSpot findPosition(const NestSheet& sheet, const PartFootprint& fp, int32_t rowLimit, const NestCancel& cancel);
void occupy(NestSheet& sheet, const PartFootprint& fp, int32_t group, int32_t orient, GridSpot spot,
            const Affine2& transform);
bool placeOnSheet(NestContext& ctx, int32_t sheet, int32_t group, int32_t preferred, const NestCancel& cancel);
int32_t placeGroup(NestContext& ctx, int32_t group, int32_t preferred, const NestCancel& cancel);
int32_t addSheet(NestContext& ctx);
void recycleSheets(NestContext& ctx);

// ---- The search ----

struct NestCandidate {
  std::vector<int32_t> order;
  std::vector<int32_t> orients;
};

struct NestScore {
  int32_t unplaced = INT32_MAX;
  int32_t sheetCount = INT32_MAX;
  int32_t lastTop = INT32_MAX;
  int32_t lastArea = INT32_MAX;
};
// Strictly better: smaller in the first field that differs.
bool betterScore(const NestScore& a, const NestScore& b);

// A 128-bit generator (xoroshiro128++), seeded through splitmix64.
struct NestRandom {
  uint64_t s[2] = {0, 0};
  void seed(uint64_t value);
  uint64_t next();
  double fraction();           // [0, 1)
  int32_t upTo(int32_t n);     // 0..n inclusive
};

struct NestSearch {
  NestContext context;
  NestRandom random;
  std::vector<std::pair<NestCandidate, NestScore>> pool;
  std::vector<NestCandidate> queue;
  std::vector<int32_t> order;
  int32_t pos = 0;
  bool firstDone = false;
  NestResult best;
  bool haveBest = false;
  NestScore bestScore;
  NestResult current;
  int32_t nestsTried = 0;
};

NestSearch initNestSearch(const std::vector<Polygons>& groupRegions, const Polygons& container,
                          const NestSettings& settings, int32_t maxSheets, uint64_t seed);
std::vector<int32_t> largestFirstOrder(const std::vector<Polygons>& groupRegions);
bool firstNestStep(NestSearch& search, const NestCancel& cancel);
NestResult partialResult(const NestSearch& search);
bool improveStep(NestSearch& search, const NestCancel& cancel);
NestResult nestResult(const NestSearch& search, const NestCandidate& candidate);
NestScore nestScore(const NestSearch& search);
bool evaluateCandidate(NestSearch& search, const NestCandidate& candidate, const NestCancel& cancel);
void breed(NestSearch& search);
NestCandidate crossover(NestSearch& search, const NestCandidate& a, const NestCandidate& b);
void mutate(NestSearch& search, NestCandidate& candidate, int32_t times);
NestCandidate randomCandidate(NestSearch& search);

}  // namespace mirsel
