/*
 * Covers a region with parallel rows of random parabolic scoops. textureOp settles the region and
 * the clamped working values, steps rows across the region's extent and clips each row to it;
 * texturePiece splits a clipped piece into strokes and cutStroke writes their moves. One generator
 * is passed by reference through the whole run, so the number and order of draws fix the pattern:
 * adding, dropping or moving a draw changes what follows for the same seed.
 */
#include "toolpaths/texture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/clearing.h"
#include "toolpaths/progress.h"

namespace mirsel {

uint64_t Xoroshiro128Plus::next() {
  const uint64_t a = s0;
  uint64_t b = s1;
  const uint64_t result = a + b;
  b ^= a;
  s0 = std::rotl(a, 55) ^ b ^ (b << 14);
  s1 = std::rotl(b, 36);
  return result;
}

void Xoroshiro128Plus::jump() {
  static constexpr uint64_t kJump[] = {0xbeac0467eba5facbull, 0xd86b048b86aa9922ull};
  uint64_t j0 = 0, j1 = 0;
  // The state is stepped once per bit, set or not, and the states met at set bits are XORed
  // together. That sum is the state far ahead in the sequence, so it replaces the current one only
  // after both words are done.
  for (uint64_t word : kJump)
    for (int b = 0; b < 64; ++b) {
      if (word & (uint64_t{1} << b)) {
        j0 ^= s0;
        j1 ^= s1;
      }
      next();
    }
  s0 = j0;
  s1 = j1;
}

double Xoroshiro128Plus::uniform(double x) {
  // The random bits fill the mantissa of a double whose exponent puts it in [1, 2); taking 1 away
  // leaves an even spread over [0, 1).
  const uint64_t bits = 0x3FF0000000000000ull | (next() >> 12);
  return (std::bit_cast<double>(bits) - 1) * x;
}

double Xoroshiro128Plus::between(double a, double b) {
  return a + (b - a) * uniform(1);
}

// The seed is split at bit 16: 1 gives the state {0, 1} and 65537 gives {1, 1}. Raising low seeds
// to 1 also keeps the state from being all zero, which the generator could not leave.
Xoroshiro128Plus textureRandom(int32_t seed) {
  const uint64_t s = static_cast<uint64_t>(std::max(seed, 1));
  Xoroshiro128Plus g{s >> 16, s & 0xFFFF};
  g.jump();
  g.next();
  return g;
}

namespace {

// The working values of one texture.
struct TextureRun {
  double D = 0.1, overlap = 0, V = 0;
  double minLen = 0.5, maxLen = 0.5, minDep = 0, maxDep = 0;
  double rowStep = 0.05, sampleStep = 0.5, zTop = 0, liftZ = 0.3;
  Vec2 dir{1, 0};
};

// Clamps that read NaN as the lower bound, so nothing below stalls on it.
double clampOr(double v, double lo, double hi) {
  return std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

TextureRun textureValues(const Tool& tool, const TextureParams& p, const OpSetup& setup) {
  TextureRun r;
  r.D = std::max(tool ? tool->diameter : 0.0, 0.1);
  r.overlap = clampOr(p.maxOverlap, 0, 95);
  r.V = clampOr(p.variation, 0, 100) / 100;
  // Taking min and max of each pair lets the two limits be entered in either order. The 0.5 floor
  // on length matters for more than looks: it keeps the stroke loop in texturePiece moving
  // forward.
  r.minLen = std::max(std::min(p.minLength, p.maxLength), 0.5);
  r.maxLen = std::max(std::max(p.minLength, p.maxLength), r.minLen);
  r.minDep = std::max(std::min(p.minDepth, p.maxDepth), 0.0);
  r.maxDep = std::max(std::max(p.minDepth, p.maxDepth), r.minDep);
  // An overlap of 50 with a 6 mm tool gives rows 3 mm apart. The floor keeps the row loop finite
  // for tiny tools.
  r.rowStep = std::max((1 - r.overlap / 100) * r.D, 0.05);
  r.sampleStep = std::max(r.D / 4, 0.5);
  r.zTop = setup.materialTop - p.startDepth;
  r.liftZ = r.zTop + 0.3;
  const double a = p.angle * std::numbers::pi / 180;
  r.dir = {std::cos(a), std::sin(a)};
  return r;
}

Polygons textureRegion(const std::vector<Path>& paths, const TextureParams& p, const Bounds& stock, double tol) {
  Polygons region;
  if (p.useSelection) {
    std::vector<Path> closed;
    for (const Path& path : paths)
      if (path.closed) closed.push_back(path);
    region = regionOfPaths(closed, tol);
  }
  if (region.empty() && !isEmpty(stock))
    region = {{{stock.minX, stock.minY}, {stock.maxX, stock.minY}, {stock.maxX, stock.maxY}, {stock.minX, stock.maxY}}};
  if (p.boundaryOffset > 1e-9) region = offsetPolygons(region, -p.boundaryOffset, tol, JoinKind::round);
  return region;
}

// One scoop from `from` to `to` along the piece: a parabola from the surface, depth deep at its middle.
void cutStroke(ToolpathData& tp, const TextureRun& r, Vec2 p0, Vec2 u, double from, double span, double depth,
               bool& first) {
  const Vec2 start = p0 + u * from;
  if (first) {
    rapidAtSafe(tp, start.x, start.y);
    plungeMove(tp, start.x, start.y, r.liftZ, 0);
    first = false;
  } else {
    feedMove(tp, start.x, start.y, r.liftZ, 0);
  }
  // A 10 mm scoop with a 6 mm tool samples every 1.5 mm, so ceil(6.67) = 7 steps. Six is the
  // least, so that short scoops still follow a curve.
  const double steps = std::max(std::ceil(span / r.sampleStep), 6.0);
  const int n = static_cast<int>(steps);
  feedMove(tp, start.x, start.y, r.liftZ, 0);
  for (int k = 1; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    const Vec2 q = p0 + u * (from + t * span);
    // 4t(1 - t) is 0 at both ends and 1 in the middle, so a 1 mm scoop is 0.75 mm deep at a
    // quarter of its span. The last point goes to liftZ instead of the surface, which lifts the
    // tool before it feeds to the next stroke.
    feedMove(tp, q.x, q.y, k == n ? r.liftZ : r.zTop - 4 * t * (1 - t) * depth, 0);
  }
}

void texturePiece(ToolpathData& tp, const TextureRun& r, Xoroshiro128Plus& g, const Segment& piece) {
  const double Lp = dist(piece.a, piece.b);
  if (Lp < r.minLen / 4) return;
  const Vec2 u = (piece.b - piece.a) / Lp;
  // Starting up to half a minimum length before the piece cuts the first stroke short by a random
  // amount, so stroke ends do not line up from row to row.
  double pos = -g.uniform(r.minLen / 2);
  bool first = true;
  while (pos < Lp) {
    const double len = g.between(r.minLen, r.maxLen);
    const double depth = g.between(r.minDep, r.maxDep);
    const double from = std::max(pos, 0.0), to = std::min(pos + len, Lp);
    if (to - from > 0.3) cutStroke(tp, r, piece.a, u, from, to - from, depth, first);
    // At full variation the next stroke starts between half and all of this length further on; at
    // zero the strokes meet end to end. The draw is made even then, so the variation does not
    // shift the sequence.
    pos += len * (1 - g.uniform(0.5) * r.V);
  }
  if (!first) retractToSafe(tp);
}

}  // namespace

Toolpath textureOp(const std::vector<Path>& paths, const Tool& tool, const TextureParams& params, const Bounds& stock,
                   const OpSetup& setup, const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Texture", tool, setup);
  const Polygons region = textureRegion(paths, params, stock, setup.tolerance);
  if (region.empty()) return tp;
  tp->clearedRegion = region;
  Xoroshiro128Plus g = textureRandom(params.seed);
  const TextureRun r = textureValues(tool, params, setup);
  const Bounds b = polygonsBounds(region);
  const Vec2 c{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
  // Half the diagonal plus one diameter reaches past every corner of the bounds, whatever the row
  // angle.
  const double F = std::hypot(b.maxX - b.minX, b.maxY - b.minY) / 2 + r.D;
  const Vec2 across = perp(r.dir);
  int64_t row = 0;
  for (double s = -F; s <= F; ++row) {
    checkOpStop((F + s) / (2 * F));
    const Vec2 mid = c + across * s;
    Vec2 a = mid - r.dir * F, e = mid + r.dir * F;
    // Odd rows run backwards, so the tool works to and fro.
    if (row % 2 == 1) std::swap(a, e);
    for (const Segment& piece : clipSegmentToRegion(region, a.x, a.y, e.x, e.y)) texturePiece(*tp, r, g, piece);
    // At full variation a 3 mm row step becomes 1.8 to 4.2 mm. It stays positive, so the loop
    // ends.
    s += (1 + g.between(-0.4, 0.4) * r.V) * r.rowStep;
  }
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
