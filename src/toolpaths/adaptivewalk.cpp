/*
 * Drives the tool over the grid: one function grows a cutting pass step by step, the other finds a
 * way between two points over cleared ground. A pass cuts its disc out of the grid at each step
 * and measures the next choice against what is left, so cuts must happen in the order of travel.
 * The route search runs on the cells those cuts have freed and overwrites the grid's stamp, parent
 * and cost arrays, so parents from an earlier trace are lost.
 */
#include "toolpaths/adaptivewalk.h"

#include <cmath>
#include <limits>
#include <queue>

#include "toolpaths/progress.h"

namespace mirsel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// 6 degrees; a step tries up to 10 of these towards the material, or up to 26, which is 156
// degrees, away from it.
constexpr double kTurn = 0.10471975511965977;     // pi / 30
constexpr double kMaxTurn = 0.41887902047863906;  // 2 pi / 15
constexpr int32_t kMaxWalkPasses = 400000;

}  // namespace

WalkResult walkCut(AdaptiveGrid& grid, const AdaptiveParams& params, Vec2 start, double heading,
                   double stepLength) {
  const double s = params.climb ? -1.0 : 1.0;
  const double cs = grid.cellSize;
  const double kappa = params.stepover / cs;
  // halve stops at half a cell; the 1e-9 makes that floor compare as not above minStep, so retries
  // come to an end.
  const double minStep = 0.5 * cs + 1e-9;
  double step = stepLength;
  double theta = heading;
  Vec2 P = start;
  WalkResult w;
  w.path.push_back(start);
  w.engagement.push_back(0.0f);
  size_t lastGood = 1;
  double air = 0;
  // Steps that clear no target material: a walk shut in a hole of its own size finds a way round
  // inside it at every step, shaving the soft edges of its own discs without end.
  size_t lastTarget = 1;
  double idle = 0;
  cutDisc(grid, P.x, P.y);

  // An infinite result fails the comparison with the limit, so a place the centre may not stand is
  // handled like too much material.
  auto probe = [&](double offset) {
    double a = theta + s * offset;
    Vec2 q{P.x + step * std::cos(a), P.y + step * std::sin(a)};
    return centreAllowed(grid, q.x, q.y) ? engagementAt(grid, q.x, q.y) : kInf;
  };
  auto halve = [&] { step = std::max(step / 2, 0.5 * cs); };

  for (int32_t pass = 0; pass < kMaxWalkPasses; ++pass) {
    if (pass % 1024 == 0) testOpStop();
    // Area of a strip one stepover wide and one step long, in cells: stepover 1.2, cell 0.3 and
    // step 0.6 give 4 * 0.6 / 0.3 = 8.
    const double limit = kappa * step / cs;
    const double a0 = probe(0);
    double C = 0, chosen = 0;
    // Six halvings between a turn lo within the limit (cutting loVal) and a turn hi past it; the
    // last turn found within the limit is the one taken.
    auto narrowTurn = [&](double lo, double hi, double loVal) {
      for (int b = 0; b < 6; ++b) {
        const double mid = (lo + hi) / 2;
        const double v = probe(mid);
        if (v <= limit) {
          lo = mid;
          loVal = v;
        } else {
          hi = mid;
        }
      }
      C = lo;
      chosen = loVal;
    };
    if (a0 <= limit) {
      // Turn towards the material as far as the limit allows.
      double area[11];
      area[0] = a0;
      int exceed = -1;
      for (int i = 1; i <= 10; ++i) {
        area[i] = probe(i * kTurn);
        if (area[i] > limit) {
          exceed = i;
          break;
        }
      }
      if (exceed >= 0) {
        narrowTurn((exceed - 1) * kTurn, exceed * kTurn, area[exceed - 1]);
      } else {
        double maxArea = area[0];
        for (int i = 1; i <= 10; ++i) maxArea = std::max(maxArea, area[i]);
        // Next to nothing in reach of a turn: curve by 12 degrees a step towards the material
        // side.
        if (maxArea <= 0.03 * limit) {
          C = 2 * kTurn;
          chosen = area[2];
        } else {
          // The smallest turn that gets nine tenths of the best cut wins, which avoids swinging
          // round for little gain.
          for (int i = 0; i <= 10; ++i) {
            if (area[i] >= 0.9 * maxArea) {
              C = i * kTurn;
              chosen = area[i];
              break;
            }
          }
        }
      }
    } else {
      // Turn away from it until a step cuts no more than the limit.
      double smallest = a0, smallestOff = 0;
      int within = -1;
      double withinVal = 0;
      for (int i = 1; i <= 26; ++i) {
        double v = probe(-i * kTurn);
        if (v < smallest) {
          smallest = v;
          smallestOff = -i * kTurn;
        }
        if (v <= limit) {
          within = i;
          withinVal = v;
          break;
        }
      }
      if (within >= 0) {
        // With within at 3 the turn is narrowed between 18 and 12 degrees away, so the walk turns
        // off no more than needed.
        narrowTurn(-within * kTurn, -(within - 1) * kTurn, withinVal);
      } else if (smallest == kInf) {
        // Nowhere to stand: a shorter step may find room, the shortest ends the walk.
        if (step > minStep) {
          halve();
          continue;
        }
        break;
      } else {
        // Each turn tried cuts too much, so the lightest is taken and the recorded engagement
        // exceeds 1.
        C = smallestOff;
        chosen = smallest;
      }
    }
    // A turn over 24 degrees is tried again with a shorter step, and accepted as it is once the
    // step is at its shortest.
    if (std::abs(C) > kMaxTurn && step > minStep) {
      halve();
      continue;
    }
    theta += s * C;
    P = {P.x + step * std::cos(theta), P.y + step * std::sin(theta)};
    const int32_t targetBefore = grid.targetLeft;
    cutDisc(grid, P.x, P.y);
    w.path.push_back(P);
    w.engagement.push_back(static_cast<float>(chosen / limit));
    if (grid.targetLeft < targetBefore) {
      lastTarget = w.path.size();
      idle = 0;
    } else {
      idle += step;
      if (idle > params.toolRadius) {
        lastGood = std::min(lastGood, lastTarget);
        break;
      }
    }
    if (chosen < 0.03 * limit) {
      air += step;
      if (air > params.toolRadius) break;
    } else {
      lastGood = w.path.size();
      air = 0;
    }
    step = std::min(2 * step, stepLength);
  }
  // Drops the idle or air tail but leaves at least the start. What that tail removed stays removed
  // from the grid.
  w.path.resize(lastGood);
  w.engagement.resize(lastGood);
  return w;
}

Polyline linkPath(AdaptiveGrid& grid, Vec2 a, Vec2 b) {
  if (lineClear(grid, a, b)) return {a, b};
  const int32_t s = freeCellNear(grid, a.x, a.y), t = freeCellNear(grid, b.x, b.y);
  if (s < 0 || t < 0) return {};

  const int32_t st = ++grid.stamp;
  const Vec2 goal = cellPoint(grid, t);
  const double cs = grid.cellSize;
  // Straight distance is never longer than a path of eight-way steps, so the first time t leaves
  // the queue its route is the shortest, rounding aside.
  auto estimate = [&](int32_t cell) {
    Vec2 p = cellPoint(grid, cell);
    return static_cast<float>(std::hypot(p.x - goal.x, p.y - goal.y) / cs);
  };
  using Entry = std::pair<float, int32_t>;  // ordered by priority, then by the smaller cell
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  grid.cost[static_cast<size_t>(s)] = 0;
  grid.parent[static_cast<size_t>(s)] = -1;
  grid.visitStamp[static_cast<size_t>(s)] = st;
  open.push({estimate(s), s});
  static constexpr int kNb[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  int64_t pops = 0;
  bool found = false;
  while (!open.empty()) {
    const int32_t cell = open.top().second;
    open.pop();
    if (cell == t) {
      found = true;
      break;
    }
    if (++pops % 8192 == 0) testOpStop();
    const int32_t c = cell % grid.cols, r = cell / grid.cols;
    for (const auto& d : kNb) {
      const int32_t nc = c + d[0], nr = r + d[1];
      if (nc < 0 || nc >= grid.cols || nr < 0 || nr >= grid.rows) continue;
      const int32_t k = nr * grid.cols + nc;
      if (!isFreeCell(grid, k)) continue;
      const float stepCost = (d[0] != 0 && d[1] != 0) ? 1.4142135f : 1.0f;
      const float nc2 = grid.cost[static_cast<size_t>(cell)] + stepCost;
      // A cheaper route pushes the cell again; its older entry stays queued and finds nothing to
      // improve when it comes up.
      if (grid.visitStamp[static_cast<size_t>(k)] == st && grid.cost[static_cast<size_t>(k)] <= nc2) continue;
      grid.visitStamp[static_cast<size_t>(k)] = st;
      grid.parent[static_cast<size_t>(k)] = cell;
      grid.cost[static_cast<size_t>(k)] = nc2;
      open.push({nc2 + estimate(k), k});
    }
  }
  if (!found) return {};

  Polyline raw{b};
  for (int32_t cell = t; cell >= 0; cell = grid.parent[static_cast<size_t>(cell)])
    raw.push_back(cellPoint(grid, cell));
  raw.push_back(a);

  int64_t i = static_cast<int64_t>(raw.size()) - 1;
  Polyline out{raw[static_cast<size_t>(i)]};
  auto clear = [&](int64_t from, int64_t to) {
    return lineClear(grid, raw[static_cast<size_t>(from)], raw[static_cast<size_t>(to)]);
  };
  while (i > 0) {
    // Doubles the reach until a line fails, then halves the gap. If the next 5 points are in clear
    // line, 1, 2 and 4 pass, 8 fails, 6 fails and 5 passes, so one move skips to the fifth.
    int64_t lo = 0, hi = 0, k = 1;
    while (true) {
      if (i - k < 0) {
        hi = k;
        break;
      }
      if (clear(i, i - k)) {
        lo = k;
        k *= 2;
      } else {
        hi = k;
        break;
      }
    }
    // At least one point of progress, or the loop would never end.
    if (lo == 0) lo = 1;
    if (hi < 2) hi = 2;
    if (hi > i) hi = i;
    while (hi - lo >= 2) {
      int64_t mid = (lo + hi) / 2;
      if (clear(i, i - mid))
        lo = mid;
      else
        hi = mid;
    }
    i -= lo;
    out.push_back(raw[static_cast<size_t>(i)]);
  }
  return out;
}

}  // namespace mirsel
