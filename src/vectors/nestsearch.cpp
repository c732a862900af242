// The nest search: the first nest (largest groups first, each in its best turn), the score of a
// nest, and an evolutionary search over placing orders and preferred turns.
#include <algorithm>
#include <cmath>

#include "geometry/boolean.h"
#include "vectors/nestsearch.h"

namespace mirsel {

namespace {

// Runs a search in small steps over one shared set of sheets: firstNestStep places one group per
// call, largest first, and improveStep then tries one queued candidate per call. A try empties the
// sheets, places the groups in the candidate's order and is read back as a result and a score,
// which must happen before the sheets are recycled again. Scored candidates gather in the pool,
// and when the queue is empty breed turns the best two into twelve new ones. A completed first
// nest is required, since it supplies the first parent and the score to beat.
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// k must lie in 1 to 63: at 0 the right shift would be by the full 64 bits, which is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

int32_t footprintCount(const NestSearch& s, int32_t group) {
  return int32_t(s.context.footprints[size_t(group)].size());
}

}  // namespace

// The two words can't both be zero, because splitmix maps distinct counters to distinct outputs.
// An all-zero state would make next() return zero forever.
void NestRandom::seed(uint64_t value) {
  uint64_t x = value;
  s[0] = splitmix(x);
  s[1] = splitmix(x);
}

uint64_t NestRandom::next() {
  const uint64_t s0 = s[0];
  uint64_t s1 = s[1];
  const uint64_t result = rotl(s0 + s1, 17) + s0;
  s1 ^= s0;
  s[0] = rotl(s0, 49) ^ s1 ^ (s1 << 21);
  s[1] = rotl(s1, 28);
  return result;
}

// Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53 and
// never 1.
double NestRandom::fraction() { return double(next() >> 11) * 0x1.0p-53; }

// For n = 2 the draw is taken modulo 3, giving 0, 1 or 2. An n of zero or less returns 0 without
// advancing the generator.
int32_t NestRandom::upTo(int32_t n) {
  if (n <= 0) return 0;
  return int32_t(next() % (uint64_t(n) + 1));
}

// Equal scores are not better either way round, which the sort in breed relies on. With the first
// two fields equal, a lastTop of 48 beats 50 whatever the areas are.
bool betterScore(const NestScore& a, const NestScore& b) {
  if (a.unplaced != b.unplaced) return a.unplaced < b.unplaced;
  if (a.sheetCount != b.sheetCount) return a.sheetCount < b.sheetCount;
  if (a.lastTop != b.lastTop) return a.lastTop < b.lastTop;
  return a.lastArea < b.lastArea;
}

std::vector<int32_t> largestFirstOrder(const std::vector<Polygons>& groupRegions) {
  std::vector<double> area;
  // Holes are left out of the size, and the absolute value removes the sign that ring direction
  // gives an area.
  for (const Polygons& g : groupRegions) area.push_back(std::fabs(polygonsArea(outerRings(g))));
  std::vector<int32_t> order(groupRegions.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
  // Stable, so equal areas keep their index order: areas 4, 9, 4 give the order 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return area[size_t(a)] > area[size_t(b)]; });
  return order;
}

NestSearch initNestSearch(const std::vector<Polygons>& groupRegions, const Polygons& container,
                          const NestSettings& settings, int32_t maxSheets, uint64_t seed) {
  NestSearch s;
  s.context = newNestContext(groupRegions, container, settings, maxSheets);
  s.random.seed(seed);
  s.order = largestFirstOrder(groupRegions);
  return s;
}

// Reads placements from the sheets as they stand, so the candidate passed in must be the one just
// placed. A group found on no sheet keeps sheet -1 and a default placement.
NestResult nestResult(const NestSearch& search, const NestCandidate& candidate) {
  const NestContext& ctx = search.context;
  const size_t groups = ctx.groupRegions.size();
  NestResult r;
  r.sheetOf.assign(groups, -1);
  r.placements.assign(groups, NestPlacement{});
  double onFirst = 0;
  for (size_t si = 0; si < ctx.sheets.size(); ++si) {
    for (const SheetPlacement& p : ctx.sheets[si].placements) {
      r.sheetOf[size_t(p.group)] = int32_t(si);
      r.placements[size_t(p.group)] = {true, p.transform};
      ++r.placedCount;
      // Utilisation counts the first sheet alone; later sheets don't change it.
      if (si == 0) onFirst += ctx.groupAreas[size_t(p.group)];
    }
  }
  r.sheetCount = int32_t(ctx.sheets.size());
  // Measured on the last sheet: maxRow 120 with a cell of 0.5 and a margin of 3 gives 63.
  r.usedLength = ctx.sheets.empty() ? 0 : ctx.sheets.back().maxRow * ctx.cell + ctx.margin;
  r.utilisation = ctx.containerArea > 1e-9 ? onFirst / ctx.containerArea : 0;
  r.order = candidate.order;
  r.orients = candidate.orients;
  r.complete = true;
  return r;
}

NestScore nestScore(const NestSearch& search) {
  const NestContext& ctx = search.context;
  NestScore s;
  int64_t placed = 0;
  for (const NestSheet& sh : ctx.sheets) placed += int64_t(sh.placements.size());
  s.unplaced = int32_t(int64_t(ctx.groupRegions.size()) - placed);
  s.sheetCount = int32_t(ctx.sheets.size());
  s.lastTop = 0;
  s.lastArea = 0;
  if (!ctx.sheets.empty()) {
    const NestSheet& last = ctx.sheets.back();
    s.lastTop = last.maxRow;
    int64_t area = 0;
    // Sums the column heights, so gaps beneath a part count as used: tops 3, 5 and 0 give 8. The
    // sum is 64-bit and capped to fit the score's field.
    for (int32_t t : last.colTop) area += t;
    s.lastArea = int32_t(std::min<int64_t>(area, INT32_MAX));
  }
  return s;
}

NestResult partialResult(const NestSearch& search) {
  // Turn -1 means no preference, which is how the first nest places its groups. Groups not reached
  // yet are still listed in the order but have no sheet.
  NestCandidate c{search.order, std::vector<int32_t>(search.order.size(), -1)};
  NestResult r = nestResult(search, c);
  r.complete = false;
  r.nestsTried = search.nestsTried;
  return r;
}

// Returns true while groups remain. With no groups at all, the first call ends the nest at once as
// complete.
bool firstNestStep(NestSearch& search, const NestCancel& cancel) {
  if (search.firstDone) return false;
  bool stop = cancel && cancel();
  if (search.pos == 0) recycleSheets(search.context);
  const int32_t groups = int32_t(search.order.size());
  if (search.pos < groups && !stop) {
    placeGroup(search.context, search.order[size_t(search.pos)], -1, cancel);
    ++search.pos;
    if (search.pos < groups) {
      stop = cancel && cancel();
      if (!stop) return true;
    }
  }
  // The first nest ends here, complete or not.
  search.firstDone = true;
  const NestCandidate candidate{search.order, std::vector<int32_t>(size_t(groups), -1)};
  NestResult r = nestResult(search, candidate);
  // Asks cancel once more because it was also handed to placeGroup, so a stop during the last
  // placement still marks the nest incomplete.
  r.complete = search.pos >= groups && !(cancel && cancel());
  ++search.nestsTried;
  r.nestsTried = search.nestsTried;
  search.current = r;
  // An incomplete nest stays in current but enters neither best nor the pool, which keeps
  // improveStep idle.
  if (r.complete) {
    search.bestScore = nestScore(search);
    search.best = r;
    search.haveBest = true;
    search.pool.push_back({candidate, search.bestScore});
  }
  return false;
}

bool evaluateCandidate(NestSearch& search, const NestCandidate& candidate, const NestCancel& cancel) {
  recycleSheets(search.context);
  for (int32_t g : candidate.order) {
    if (cancel && cancel()) return false;
    // A turn list too short for this group falls back to no preference instead of reading past its
    // end.
    const int32_t pref = g >= 0 && size_t(g) < candidate.orients.size() ? candidate.orients[size_t(g)] : -1;
    placeGroup(search.context, g, pref, cancel);
  }
  return true;
}

// Copies a window of a's order into the same places and fills the rest in b's order. With a = 0 1
// 2 3 4, b = 4 3 2 1 0 and window 1 to 2, the child is 4 1 2 3 0. Both orders must be permutations
// of the same groups, since group numbers index the lists.
NestCandidate crossover(NestSearch& search, const NestCandidate& a, const NestCandidate& b) {
  const int32_t n = int32_t(a.order.size());
  if (n < 2) return a;
  const int32_t x = search.random.upTo(n - 1), y = search.random.upTo(n - 1);
  const int32_t lo = std::min(x, y), hi = std::max(x, y);
  NestCandidate child;
  child.orients = a.orients;
  child.order.assign(size_t(n), -1);
  std::vector<bool> used(size_t(n), false);
  for (int32_t i = lo; i <= hi; ++i) {
    child.order[size_t(i)] = a.order[size_t(i)];
    used[size_t(a.order[size_t(i)])] = true;
  }
  int32_t next = 0;
  for (int32_t g : b.order) {
    if (used[size_t(g)]) continue;
    // Jumps over the window already filled from a; if the window starts at 0, this happens before
    // the first write.
    if (next == lo) next = hi + 1;
    if (next >= n) break;
    child.order[size_t(next++)] = g;
    used[size_t(g)] = true;
    // A group's turn comes from the parent that gave its position.
    child.orients[size_t(g)] = b.orients[size_t(g)];
  }
  return child;
}

void mutate(NestSearch& search, NestCandidate& c, int32_t times) {
  const int32_t n = int32_t(c.order.size());
  if (n == 0) return;
  NestRandom& rnd = search.random;
  for (int32_t t = 0; t < times; ++t) {
    switch (rnd.upTo(5)) {
      case 0: {
        const int32_t i = rnd.upTo(n - 1), j = rnd.upTo(n - 1);
        std::swap(c.order[size_t(i)], c.order[size_t(j)]);
        break;
      }
      case 1: {
        const int32_t b = rnd.upTo(n - 1), a = rnd.upTo(n - 1);
        const int32_t g = c.order[size_t(b)];
        c.order.erase(c.order.begin() + b);
        // The position counts after the removal: moving index 0 of 5 6 7 8 to 2 gives 6 7 5 8. The
        // largest draw, n - 1, appends.
        c.order.insert(c.order.begin() + std::min<int32_t>(a, int32_t(c.order.size())), g);
        break;
      }
      case 2: {
        const int32_t i = rnd.upTo(n - 1), j = rnd.upTo(n - 1);
        std::reverse(c.order.begin() + std::min(i, j), c.order.begin() + std::max(i, j) + 1);
        break;
      }
      case 3: {
        const int32_t i = rnd.upTo(n - 1);
        const int32_t g = c.order[size_t(i)];
        c.order.erase(c.order.begin() + i);
        c.order.insert(c.order.begin(), g);
        break;
      }
      case 4: {
        const int32_t g = c.order[size_t(rnd.upTo(n - 1))];
        const int32_t count = footprintCount(search, g);
        // With fewer than two footprints there is no turn to choose, so the preference is cleared.
        c.orients[size_t(g)] = count > 1 ? rnd.upTo(count - 1) : -1;
        break;
      }
      default: {
        const int32_t g = c.order[size_t(rnd.upTo(n - 1))];
        c.orients[size_t(g)] = -1;
        break;
      }
    }
  }
}

NestCandidate randomCandidate(NestSearch& search) {
  NestCandidate c;
  c.order = search.order;
  // A Fisher-Yates shuffle: each position swaps with itself or an earlier one, so the order stays
  // a permutation.
  for (size_t i = c.order.size(); i > 1; --i) {
    const size_t j = size_t(search.random.upTo(int32_t(i - 1)));
    std::swap(c.order[i - 1], c.order[j]);
  }
  c.orients.assign(c.order.size(), -1);
  for (size_t g = 0; g < c.orients.size(); ++g) {
    const int32_t count = footprintCount(search, int32_t(g));
    if (count > 1 && search.random.fraction() < 0.3) c.orients[g] = search.random.upTo(count - 1);
  }
  return c;
}

void breed(NestSearch& search) {
  auto& pool = search.pool;
  std::stable_sort(pool.begin(), pool.end(), [](const auto& a, const auto& b) { return betterScore(a.second, b.second); });
  // The sort must come first, so that the two kept are the best; on a tie the older entry stays
  // ahead.
  if (pool.size() >= 3) pool.resize(2);
  const int32_t n = int32_t(pool.size());
  if (n == 0) return;
  auto pick = [&]() {
    const double x = search.random.fraction();
    // Squaring the fraction favours the better parent: with n = 2, a draw of 0.6 gives 0.72 and
    // index 0, and index 1 needs about 0.71 or more.
    return std::min(int32_t(x * n * x), n - 1);
  };
  for (int child = 0; child < 11; ++child) {
    const int32_t first = pick();
    NestCandidate c;
    bool crossed = false;
    if (n >= 2 && search.random.fraction() < 0.5) {
      int32_t second = first;
      for (int draw = 0; draw < 8 && second == first; ++draw) second = pick();
      // After eight fruitless redraws the neighbour is taken, so a crossover always has two
      // different parents.
      if (second == first) second = (first + 1) % n;
      c = crossover(search, pool[size_t(first)].first, pool[size_t(second)].first);
      crossed = true;
    }
    if (!crossed) c = pool[size_t(first)].first;
    mutate(search, c, search.random.upTo(2) + 1);
    search.queue.push_back(std::move(c));
  }
  // Queued last but tried first, because improveStep takes from the back. It brings in an order
  // not derived from the pool.
  search.queue.push_back(randomCandidate(search));
}

bool improveStep(NestSearch& search, const NestCancel& cancel) {
  if (!search.context.ready || !search.haveBest || search.context.groupRegions.size() < 2) return false;
  if (search.queue.empty()) breed(search);
  if (search.queue.empty()) return false;
  const NestCandidate c = std::move(search.queue.back());
  search.queue.pop_back();
  // A cancelled try is dropped without a score, and current keeps the previous nest.
  if (!evaluateCandidate(search, c, cancel)) return false;
  ++search.nestsTried;
  search.current = nestResult(search, c);
  search.current.nestsTried = search.nestsTried;
  const NestScore score = nestScore(search);
  // Losing candidates join the pool too, as one may still rank second and become a parent.
  search.pool.push_back({c, score});
  if (!betterScore(score, search.bestScore)) return false;
  search.bestScore = score;
  search.best = search.current;
  return true;
}

}  // namespace mirsel
