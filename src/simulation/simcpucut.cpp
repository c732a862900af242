// Cutting moves into the processor's copy of a simulated stock. Each cell gets the lowest the
// cutter reaches over it along the move, and a depth test (keep the lower) decides what is
// written; the changed rectangle then goes up to the textures. The grid is
// shared out in bands of rows across the cores: every band cuts, in order, each move that reaches
// it, and only its own thread writes its rows, so the block comes out the same however it is split.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "simulation/stocksim.h"
#include "simulation/stocksim_internal.h"

namespace mirsel {

namespace {

// Below this many cells under the moves' outlines the threads' start costs more than they save.
constexpr double kCellsForThreads = 262144;
// Rows per band: tall enough that a band's share of scanning the moves stays small, short enough
// that the bands spread evenly over the threads.
constexpr int32_t kBandRows = 32;

// What a cut keeps for every cell, with the block's height range, in single precision.
struct CutUniforms {
  const CutterShape* shape;
  float zTop, zBottom, originX, originY, cell;
  bool risingOutline;  // the outline never falls outwards, so a level move cuts lowest nearest
};

// One move as every cell sees it: its ends and what follows from them alone.
struct MoveFrame {
  float x0, y0, z0, x1, y1, z1;
  float dx, dy, L2;
  float invL2, ballRise;  // 1 / L2; dz / sqrt(L2 (L2 + dz^2))
  bool vertical, gVert, gWide;
  float r;
};

float glslClamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }
float glslMix(float a, float b, float t) { return a * (1.0f - t) + b * t; }

// The height of a closed-form cutter's outline above its tip at distance d from its axis: in
// single precision for the cut, in double for the bounds that skip cells.
template <class T>
T cutterOutlineAt(const CutterShape& c, T d) {
  const T r = c.r, tipR = c.tipR;
  switch (c.kind) {
    case 1: return r - std::sqrt(std::max(T(0), r * r - d * d));
    case 2: return d <= tipR ? T(0) : (d - tipR) / std::max(T(c.tanHalf), T(1e-6));
    case 3: {
      const T rt = tipR * T(c.taper[0]);
      if (d <= rt) return tipR - std::sqrt(std::max(T(0), tipR * tipR - d * d));
      return tipR * (T(1) - T(c.taper[1])) + (d - rt) / std::max(T(c.taper[2]), T(1e-6));
    }
    case 4: {
      const T cr = std::min(c.cornerR, c.r);
      if (d <= r - cr) return T(0);
      const T e = d - (r - cr);
      return cr - std::sqrt(std::max(T(0), cr * cr - e * e));
    }
    default: return T(0);
  }
}

float closedCutterProfile(const CutterShape& c, float d) { return cutterOutlineAt<float>(c, d); }

float tableAt(const std::array<float, 64>& table, float x) {
  int i = std::clamp(int(std::floor(x)), 0, 62);
  return glslMix(table[size_t(i)], table[size_t(i) + 1], x - float(i));
}

// Height of the cutter's lowest point above its tip at distance d from its axis, the tip at z.
float cutterProfile(const CutUniforms& u, const MoveFrame& m, float d, float z) {
  const CutterShape& c = *u.shape;
  if (c.rFull > 0 && (m.gVert || m.gWide)) {
    float x = std::min(d, c.rFull) / c.rFull * 63.0f;
    int i = std::clamp(int(std::floor(x)), 0, 62);
    float full = glslMix(c.profFull[size_t(i)], c.profFull[size_t(i) + 1], x - float(i));
    if (m.gVert) return full;
    bool reaches = z + std::min(c.openTop[size_t(i)], c.openTop[size_t(i) + 1]) >= u.zTop - 1e-3f;
    if (d > c.r) return reaches ? full : 1e30f;
    float core = tableAt(c.prof, d / c.r * 63.0f);
    return reaches ? std::min(core, full) : core;
  }
  d = std::min(d, c.r);
  return c.kind <= 4 ? closedCutterProfile(c, d) : tableAt(c.prof, d / c.r * 63.0f);
}

float toolZAt(const CutUniforms& u, const MoveFrame& m, float gx, float gy, float t) {
  float z = m.z0 + t * (m.z1 - m.z0);
  if (u.shape->kind == 0) return z;  // flat within its radius
  float cx = m.x0 + t * m.dx, cy = m.y0 + t * m.dy;
  float ex = gx - cx, ey = gy - cy;
  return z + cutterProfile(u, m, std::sqrt(ex * ex + ey * ey), z);
}

// The part [ta, tb] of the move during which a circle of radius r round the axis covers the point.
bool sweepCovers(const MoveFrame& m, float gx, float gy, float r, float& ta, float& tb) {
  float qx = gx - m.x0, qy = gy - m.y0;
  ta = 0.0f;
  tb = 1.0f;
  if (m.vertical) return qx * qx + qy * qy <= r * r;
  float b = -2.0f * (qx * m.dx + qy * m.dy);
  float c = (qx * qx + qy * qy) - r * r;
  float disc = b * b - 4.0f * m.L2 * c;
  if (disc < 0.0f) return false;
  float s = std::sqrt(disc);
  ta = std::max(0.0f, (-b - s) * (0.5f * m.invL2));
  tb = std::min(1.0f, (-b + s) * (0.5f * m.invL2));
  return ta <= tb;
}

// The lowest the cutter reaches at a point over the whole move: false where it leaves the point as
// it is. shank is set where the shank, not the cutter, reaches lowest.
bool cutterLowest(const CutUniforms& u, const MoveFrame& m, float gx, float gy, float& depth, bool& shank) {
  const CutterShape& c = *u.shape;
  float ta, tb;
  float zt = 1e30f;
  if (sweepCovers(m, gx, gy, m.r, ta, tb)) {
    if (c.kind == 1 && !m.vertical) {
      // A ball's height along the move is convex with one least point: its stationary point,
      // clamped to the stretch that reaches the point; the stretch's ends where it has none.
      float qx = gx - m.x0, qy = gy - m.y0;
      float tf = (qx * m.dx + qy * m.dy) * m.invL2;
      float cr = qx * m.dy - qy * m.dx;
      float A = c.r * c.r - cr * cr * m.invL2;
      if (A > 0.0f)
        zt = toolZAt(u, m, gx, gy, glslClamp(tf - m.ballRise * std::sqrt(A), ta, tb));
      else
        zt = std::min(toolZAt(u, m, gx, gy, ta), toolZAt(u, m, gx, gy, tb));
    } else {
      zt = std::min(toolZAt(u, m, gx, gy, ta), toolZAt(u, m, gx, gy, tb));
    }
    if (c.kind == 0 || c.kind == 1 || m.vertical) {
    } else if (c.kind <= 3) {
      // The height is convex along the move: its least value is where it stops falling.
      float qx = gx - m.x0, qy = gy - m.y0;
      float dz = m.z1 - m.z0;
      float tf = (qx * m.dx + qy * m.dy) / m.L2;
      float cr = qx * m.dy - qy * m.dx;
      float h2 = cr * cr / m.L2;
      float rb = c.tipR;
      float rj = c.kind == 3 ? c.tipR * c.taper[0] : c.tipR;
      float k = c.kind == 2 ? 1.0f / std::max(c.tanHalf, 1e-6f) : 1.0f / std::max(c.taper[2], 1e-6f);
      if (c.kind == 3) {
        float A = rb * rb - h2;
        if (A > 0.0f)
          zt = std::min(zt, toolZAt(u, m, gx, gy,
                                    glslClamp(tf - dz * std::sqrt(A / (m.L2 * (m.L2 + dz * dz))), ta, tb)));
      }
      {
        float g = k * k * m.L2 - dz * dz;
        if (g > 0.0f)
          zt = std::min(zt, toolZAt(u, m, gx, gy,
                                    glslClamp(tf - dz * std::sqrt(h2) / (std::sqrt(m.L2) * std::sqrt(g)), ta, tb)));
      }
      if (h2 < rj * rj) {
        float w = std::sqrt((rj * rj - h2) / m.L2);
        zt = std::min(zt, toolZAt(u, m, gx, gy, glslClamp(tf - w, ta, tb)));
        zt = std::min(zt, toolZAt(u, m, gx, gy, glslClamp(tf + w, ta, tb)));
      }
    } else if (u.risingOutline && m.z0 == m.z1 && !m.gWide) {
      // Level, with an outline that rises outwards: lowest where the path comes nearest.
      float tf = ((gx - m.x0) * m.dx + (gy - m.y0) * m.dy) / m.L2;
      zt = std::min(zt, toolZAt(u, m, gx, gy, glslClamp(tf, ta, tb)));
    } else {
      const float gr = 0.6180339887f;
      float a = ta, b = tb;
      float c1 = b - gr * (b - a), c2 = a + gr * (b - a);
      float f1 = toolZAt(u, m, gx, gy, c1), f2 = toolZAt(u, m, gx, gy, c2);
      for (int it = 0; it < 18; ++it) {
        if (f1 < f2) {
          b = c2;
          c2 = c1;
          f2 = f1;
          c1 = b - gr * (b - a);
          f1 = toolZAt(u, m, gx, gy, c1);
        } else {
          a = c1;
          c1 = c2;
          f1 = f2;
          c2 = a + gr * (b - a);
          f2 = toolZAt(u, m, gx, gy, c2);
        }
      }
      zt = std::min(zt, std::min(f1, f2));
      // A stepped outline is not convex along the move; the nearest approach catches the dip.
      float tf = ((gx - m.x0) * m.dx + (gy - m.y0) * m.dy) / m.L2;
      zt = std::min(zt, toolZAt(u, m, gx, gy, glslClamp(tf, ta, tb)));
    }
  }
  shank = false;
  float sa, sb;
  if (c.shankR > m.r && sweepCovers(m, gx, gy, c.shankR, sa, sb)) {
    float sz = std::min(m.z0 + sa * (m.z1 - m.z0), m.z0 + sb * (m.z1 - m.z0)) + c.shankZ;
    if (sz < zt) {
      zt = sz;
      shank = true;
    }
  }
  if (zt > 1e29f) return false;
  float dn = (zt - u.zBottom) / (u.zTop - u.zBottom);
  if (dn >= 1.0f) return false;
  depth = glslClamp(dn, 0.0f, 1.0f);
  return true;
}

// A colour as an 8-bit target stores it.
std::array<uint8_t, 4> targetColour(const std::array<float, 4>& c) {
  std::array<uint8_t, 4> out{};
  for (size_t k = 0; k < 4; ++k) {
    float v = std::isnan(c[k]) ? 0.0f : std::clamp(c[k], 0.0f, 1.0f) * 255.0f;
    out[k] = uint8_t(std::lrint(v));
  }
  return out;
}

// What a band needs of one move, made once per batch.
struct BandMove {
  int32_t index = 0;
  int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // the cells it may reach, clamped to the grid
};

// A lower bound of the height a move leaves at a point, below what the cut's own arithmetic
// can give: distances are taken a little short and heights a little low, so that rounding cannot
// lift the true value above it. Where the bound is above a cell's stored height the move leaves the
// cell as it is, and most cells under a finishing pass are passed over that way.
struct LowerBound {
  bool usable = false;
  std::array<double, 64> suffixMin{};  // sampled outlines: the least height from each sample on
  double shrink = 0, drop = 0;
  // For long batches, the least the cutter can reach below its height at the nearest point, for a
  // few slopes of the move and bins of the squared distance from the path: row s, bin j for
  // distances from sqrt(j / binScale) on; the last bin for the edge of the cutter and beyond.
  std::vector<double> table;
  double binScale = 0;
};

constexpr int32_t kBoundBins = 64;
// Slopes (height per length along the move) the table is made for; a move uses the first at or
// above its own, and steeper moves the plain bound.
constexpr std::array<double, 12> kBoundSlopes{0, 0.02, 0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1, 1.5, 2.5, 5};

LowerBound lowerBoundFor(const CutterShape& c, const StockSim& sim) {
  LowerBound b;
  // Undercutting cutters pick their outline per move and per point: no single bound serves.
  if (c.rFull > 0) return b;
  b.usable = true;
  if (c.kind == 5) {
    double least = c.prof[63];
    for (int i = 63; i >= 0; --i) {
      least = std::min(least, double(c.prof[size_t(i)]));
      b.suffixMin[size_t(i)] = least;
    }
  }
  double extent = std::max({std::fabs(sim.originX), std::fabs(sim.originY),
                            std::fabs(sim.originX + sim.cols * sim.cell),
                            std::fabs(sim.originY + sim.rows * sim.cell)});
  b.shrink = 1e-4 + 4e-6 * (extent + c.reach);
  b.drop = 1e-4 + 4e-6 * std::max(std::fabs(sim.zTop), std::fabs(sim.zBottom));
  return b;
}

double outlineBelow(const CutterShape& c, const LowerBound& b, double d);

// Fills the table: at squared distance h^2 from the path a point is reached only within
// a <= sqrt((r + shrink)^2 - h^2) along the path of the nearest point, where the tip is at most
// k a lower and the outline at least its height at sqrt(h^2 + a^2). Over steps of a the tip's
// lowest and the outline's least give a bound that holds between the steps too, and the bin's
// nearest distance holds for the whole bin, the outline rising outwards.
void tabulateLowerBound(LowerBound& b, const CutterShape& c) {
  constexpr int32_t kSteps = 32;
  const double r = c.r, reach2 = (r + b.shrink) * (r + b.shrink);
  b.binScale = kBoundBins / (r * r);
  b.table.assign(kBoundSlopes.size() * size_t(kBoundBins + 1), 0.0);
  for (size_t level = 0; level < kBoundSlopes.size(); ++level) {
    const double k = kBoundSlopes[level];
    for (int32_t j = 0; j <= kBoundBins; ++j) {
      double h2 = std::min(double(j) / b.binScale, r * r);
      double aMax = std::sqrt(std::max(0.0, reach2 - h2));
      double least = std::numeric_limits<double>::infinity();
      for (int32_t i = 0; i < kSteps; ++i) {
        double a = aMax * i / kSteps, next = aMax * (i + 1) / kSteps;
        double d = std::min(std::sqrt(h2 + a * a), r);
        least = std::min(least, outlineBelow(c, b, d) - k * next);
      }
      b.table[level * size_t(kBoundBins + 1) + size_t(j)] = least;
    }
  }
}

// The outline's height at distance d from the axis, no more than the cutter gives there and no
// less than it gives farther out.
double outlineBelow(const CutterShape& c, const LowerBound& b, double d) {
  if (c.kind == 5) return b.suffixMin[size_t(std::clamp(int(std::floor(d / c.r * 63.0)), 0, 63))];
  return cutterOutlineAt<double>(c, d);
}

// What a move contributes to the bound at a point at distance h from its path, whose nearest
// point on the path has height zNear: the tip may sink by the move's slope k (height per
// length) along the stretch of path that still reaches the point (a <= sqrt(r^2 - h^2)), while the
// outline stays at least its height at h. A ball's sphere gives the closed least value
// r - sqrt(1 + k^2) sqrt(r^2 - h^2).
double cutBelow(const CutterShape& c, const LowerBound& b, double h, double zNear, double k, double kBall) {
  double d = std::min(std::max(h - b.shrink, 0.0), double(c.r));
  double reach = std::sqrt(std::max(0.0, double(c.r) * c.r - d * d));
  if (c.kind == 1) return zNear + c.r - kBall * reach;
  return zNear + outlineBelow(c, b, d) - k * reach;
}

// A sampled outline as the straight pieces it is made of: runs of samples that lie on one line
// are joined, so that a profile drawn with a few segments gives a few pieces, not 63.
struct OutlinePiece {
  double d0 = 0, d1 = 0;  // the distances from the axis it spans
  double a = 0, b = 0;    // its height a + b d
  double h0 = 0;          // its height at d0, as sampled
  double before = 0;      // the slope of the piece before it
  double restLeast = 0;   // the outline's least height from d0 outwards
  bool kink = false;      // the slope rises at d0: the cutter may rest lowest on that ring
};

struct SampledOutline {
  std::vector<OutlinePiece> pieces;
  const std::array<float, 64>* table = nullptr;
  std::array<uint8_t, 64> pieceAt{};  // the piece that starts at or before each sample
  double r = 0, perSample = 0;        // the radius, and samples per length (63 / r)
  bool rising = true;  // no piece falls outwards
};

SampledOutline sampledOutlineOf(const CutterShape& c) {
  SampledOutline o;
  o.table = &c.prof;
  o.r = c.r;
  o.perSample = 63.0 / o.r;
  const auto& h = c.prof;
  auto dAt = [&](int32_t i) { return double(i) * o.r / 63.0; };
  double scale = 0;
  for (float v : h) scale = std::max(scale, std::fabs(double(v)));
  // Far below what a cell can show; a sample off the line by more starts a new piece.
  const double eps = 1e-6 + 2e-7 * scale;
  for (int32_t s = 0; s < 63;) {
    int32_t e = s + 1;
    while (e < 63) {
      const double b = (double(h[size_t(e + 1)]) - h[size_t(s)]) / (dAt(e + 1) - dAt(s));
      bool straight = true;
      for (int32_t i = s + 1; i <= e && straight; ++i)
        straight = std::fabs(double(h[size_t(s)]) + b * (dAt(i) - dAt(s)) - double(h[size_t(i)])) <= eps;
      if (!straight) break;
      ++e;
    }
    OutlinePiece p;
    p.d0 = dAt(s);
    p.d1 = dAt(e);
    p.b = (double(h[size_t(e)]) - h[size_t(s)]) / (p.d1 - p.d0);
    p.a = double(h[size_t(s)]) - p.b * p.d0;
    p.h0 = h[size_t(s)];
    if (!o.pieces.empty()) {
      p.before = o.pieces.back().b;
      p.kink = p.b > p.before;
    }
    o.rising = o.rising && p.b >= 0;
    for (int32_t i = s; i < e; ++i) o.pieceAt[size_t(i)] = uint8_t(o.pieces.size());
    o.pieces.push_back(p);
    s = e;
  }
  o.pieceAt[63] = uint8_t(o.pieces.size() - 1);
  double least = h[63];
  for (size_t j = o.pieces.size(); j-- > 0;) {
    least = std::min(least, o.pieces[j].h0);
    o.pieces[j].restLeast = least;
  }
  return o;
}

// The sampled outline's height at distance d from the axis, as the samples give it.
double sampledHeightAt(const SampledOutline& o, double d) {
  const double x = d * o.perSample;
  const int32_t i = std::clamp(int32_t(std::floor(x)), 0, 62);
  const double lo = (*o.table)[size_t(i)], hi = (*o.table)[size_t(i) + 1];
  return lo + (hi - lo) * (x - double(i));
}

struct CutJob {
  StockSim* sim;
  CutUniforms u;
  LowerBound bound;
  SampledOutline outline;  // for sampled outlines: the pieces of the one in use
  const std::vector<BandMove>* moves;
  const SimMove* list;
  bool writeColours;
};

// A move's path for finding, row by row, the columns within reach of it.
struct RowSpans {
  double ax, ay, bx, by, reach;
  double ux, uy, len;  // unit direction and length; len 0 for a plunge
};

RowSpans rowSpansOf(const StockSim&, const SimMove& mv, double reach) {
  RowSpans s;
  s.ax = mv.p0[0];
  s.ay = mv.p0[1];
  s.bx = mv.p1[0];
  s.by = mv.p1[1];
  s.reach = reach;
  double dx = s.bx - s.ax, dy = s.by - s.ay;
  s.len = std::sqrt(dx * dx + dy * dy);
  s.ux = s.len > 1e-12 ? dx / s.len : 0.0;
  s.uy = s.len > 1e-12 ? dy / s.len : 0.0;
  if (!(s.len > 1e-12)) s.len = 0;
  return s;
}

// The columns of a row within reach of the move, widened by a cell: false when none. The set is
// the row's cut through the two end discs and the band between them, which together are convex.
bool rowSpan(const StockSim& sim, const RowSpans& s, int32_t row, int32_t& c0, int32_t& c1) {
  const double y = sim.originY + (row + 0.5) * sim.cell, reach = s.reach;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (int end = 0; end < 2; ++end) {
    double px = end ? s.bx : s.ax, dy = y - (end ? s.by : s.ay);
    if (std::fabs(dy) > reach) continue;
    double half = std::sqrt(reach * reach - dy * dy);
    lo = std::min(lo, px - half);
    hi = std::max(hi, px + half);
  }
  if (s.len > 0) {
    // Along the move from 0 to len and across it within reach, each a band of x on this row.
    double a = -std::numeric_limits<double>::infinity(), b = -a;
    bool none = false;
    auto within = [&](double k, double base, double from, double to) {
      // from <= k * (x - ax) + base <= to
      if (std::fabs(k) < 1e-12) {
        none = none || base < from || base > to;
        return;
      }
      double e0 = (from - base) / k + s.ax, e1 = (to - base) / k + s.ax;
      a = std::max(a, std::min(e0, e1));
      b = std::min(b, std::max(e0, e1));
    };
    within(s.ux, (y - s.ay) * s.uy, 0, s.len);
    within(-s.uy, (y - s.ay) * s.ux, -reach, reach);
    if (!none && a <= b) {
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    }
  }
  if (!(lo <= hi)) return false;
  double f0 = std::floor((lo - sim.originX) / sim.cell) - 1, f1 = std::ceil((hi - sim.originX) / sim.cell) + 1;
  if (f1 < 0 || f0 >= sim.cols) return false;
  c0 = int32_t(std::max(f0, 0.0));
  c1 = int32_t(std::min(f1, double(sim.cols - 1)));
  return c0 <= c1;
}

MoveFrame moveFrameOf(const CutJob& job, const SimMove& mv) {
  const CutterShape& c = *job.u.shape;
  MoveFrame m;
  m.x0 = mv.p0[0];
  m.y0 = mv.p0[1];
  m.z0 = mv.p0[2];
  m.x1 = mv.p1[0];
  m.y1 = mv.p1[1];
  m.z1 = mv.p1[2];
  m.dx = m.x1 - m.x0;
  m.dy = m.y1 - m.y0;
  m.L2 = m.dx * m.dx + m.dy * m.dy;
  m.vertical = m.L2 < 1e-12f;
  m.invL2 = m.vertical ? 0.0f : 1.0f / m.L2;
  float dz = m.z1 - m.z0;
  m.ballRise = m.vertical ? 0.0f : dz / std::sqrt(m.L2 * (m.L2 + dz * dz));
  m.gVert = m.vertical && c.rFull > 0;
  m.gWide = !m.gVert && c.rFull > 0 && std::max(m.z0, m.z1) + c.openTopMax >= job.u.zTop - 1e-3f;
  m.r = (m.gVert || m.gWide) ? c.rFull : c.r;
  return m;
}

// The move's path in double precision for the bound: a plunge is a point at its lowest height.
struct BoundPath {
  double ax, ay, az, dx, dy, dz, invL2;
  double len, invL, cosRise, riseOverL;  // L; 1 / L; L / sqrt(L^2 + dz^2); dz / (L sqrt(L^2 + dz^2))
  double invRange;                  // 1 / (zTop - zBottom)
  const double* table;              // the bound's row for the move's slope, or none
  double lowZ, shankLeast, slope, ballSlope, ballSlopeInv2, shrinkSlack;
  bool ball;
  bool form;  // a sampled outline, the same at every height, on a move that is not a plunge
};

BoundPath boundPathOf(const CutJob& job, const SimMove& mv, const MoveFrame& m) {
  const CutterShape& c = *job.u.shape;
  BoundPath p;
  p.ax = mv.p0[0];
  p.ay = mv.p0[1];
  p.az = mv.p0[2];
  p.dx = double(mv.p1[0]) - p.ax;
  p.dy = double(mv.p1[1]) - p.ay;
  p.dz = double(mv.p1[2]) - p.az;
  p.lowZ = std::min(p.az, double(mv.p1[2]));
  double l2 = p.dx * p.dx + p.dy * p.dy;
  p.slope = 0;
  p.invL2 = 0;
  p.len = p.invL = p.cosRise = p.riseOverL = 0;
  if (l2 > 1e-12) {
    double len = std::sqrt(l2), run = std::sqrt(l2 + p.dz * p.dz);
    p.len = len;
    p.invL2 = 1.0 / l2;
    p.invL = 1.0 / len;
    p.slope = std::fabs(p.dz) / len;
    p.cosRise = len / run;
    p.riseOverL = p.dz / (len * run);
  } else {
    p.dx = p.dy = p.dz = 0;
    p.az = p.lowZ;
  }
  p.invRange = 1.0 / (job.sim->zTop - job.sim->zBottom);
  p.table = nullptr;
  if (!job.bound.table.empty()) {
    auto level = std::lower_bound(kBoundSlopes.begin(), kBoundSlopes.end(), p.slope);
    if (level != kBoundSlopes.end())
      p.table = job.bound.table.data() + size_t(level - kBoundSlopes.begin()) * size_t(kBoundBins + 1);
  }
  p.shankLeast = c.shankR > m.r ? p.lowZ + double(c.shankZ) : std::numeric_limits<double>::infinity();
  p.ballSlope = std::sqrt(1 + p.slope * p.slope);
  p.ballSlopeInv2 = 1.0 / (1 + p.slope * p.slope);
  p.shrinkSlack = 2 * (c.reach + 3 * job.sim->cell) * job.bound.shrink;
  p.ball = c.kind == 1 && !(c.shankR > m.r);
  p.form = c.kind == 5 && !m.vertical && !m.gVert && !m.gWide && p.invL2 > 0 && !job.outline.pieces.empty();
  return p;
}

// The ball's bound for count cells of a row from the one whose centre lies x0 from the path's start
// along x, without square roots: the sphere leaves a cell as it is when s = zNear + r - drop -
// stored > 0 and (h - shrink)^2 > r^2 - s^2 / (1 + k^2), where (h - shrink)^2 >= h^2 - 2 hMax shrink.
// mask gets 1 for the cells it may lower. One loop without branches, which the compiler widens to
// the vector unit; the wider machine's build is picked where the processor has it, with the same
// arithmetic, so the same cells.
// (Comparisons that may not trap are what lets the compiler turn the test into vector masks.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default"), optimize("no-trapping-math")))
#endif
void ballMask(double x0, double cell, double ey0, double along0, double top, double r2, double range,
              const BoundPath& p, const float* __restrict depths, int32_t count, uint8_t* __restrict mask) {
  const double dx = p.dx, dy = p.dy, dz = p.dz, invL2 = p.invL2, inv2 = p.ballSlopeInv2, slack = p.shrinkSlack;
  for (int32_t i = 0; i < count; ++i) {
    double ex0 = x0 + double(i) * cell;
    double a = (ex0 * dx + along0) * invL2;
    double t = a > 0.0 ? a : 0.0;
    t = t < 1.0 ? t : 1.0;
    double ex = ex0 - t * dx, ey = ey0 - t * dy;
    double s = top + t * dz - double(depths[i]) * range;
    double x = r2 - s * s * inv2;
    int passOver = (s > 0) & ((x < 0) | (ex * ex + ey * ey - slack > x));
    mask[i] = uint8_t(1 - passOver);
  }
}

// Marks in mask[0 .. c1 - c0] the columns c0..c1 of a row whose stored heights the bound does
// not already hold below the move: 1 for the cells it may lower.
void cellsTheMoveMayLower(const CutJob& job, const BoundPath& p, int32_t row, int32_t c0, int32_t c1,
                          const float* depths, uint8_t* mask) {
  const StockSim& sim = *job.sim;
  const CutterShape& c = *job.u.shape;
  if (!job.bound.usable) {
    std::fill(mask, mask + (c1 - c0 + 1), uint8_t(1));
    return;
  }
  const double range = sim.zTop - sim.zBottom;
  const double wy = sim.originY + (row + 0.5) * sim.cell;
  const double ey0 = wy - p.ay, along0 = ey0 * p.dy;
  const double floorZ = sim.zBottom + 1e-6 * range;
  if (p.ball) {
    ballMask(sim.originX + (c0 + 0.5) * sim.cell - p.ax, sim.cell, ey0, along0, p.az + c.r - job.bound.drop - floorZ,
             double(c.r) * c.r, range, p, depths + c0, c1 - c0 + 1, mask);
    return;
  }
  const double scale = 1.0 / range;
  if (p.table) {
    const double binScale = job.bound.binScale;
    for (int32_t col = c0; col <= c1; ++col) {
      double ex0 = sim.originX + (col + 0.5) * sim.cell - p.ax;
      double t = std::clamp((ex0 * p.dx + along0) * p.invL2, 0.0, 1.0);
      double ex = ex0 - t * p.dx, ey = ey0 - t * p.dy;
      double h2 = std::max(ex * ex + ey * ey - p.shrinkSlack, 0.0) * binScale;
      int32_t bin = h2 >= kBoundBins ? kBoundBins : int32_t(h2);
      double least = std::min(p.az + t * p.dz + p.table[bin], p.shankLeast) - job.bound.drop;
      mask[col - c0] = (least - sim.zBottom) * scale > double(depths[col]) + 1e-6 ? 0 : 1;
    }
    return;
  }
  for (int32_t col = c0; col <= c1; ++col) {
    double ex0 = sim.originX + (col + 0.5) * sim.cell - p.ax;
    double t = std::clamp((ex0 * p.dx + along0) * p.invL2, 0.0, 1.0);
    double ex = ex0 - t * p.dx, ey = ey0 - t * p.dy;
    double least = std::min(cutBelow(c, job.bound, std::sqrt(ex * ex + ey * ey), p.az + t * p.dz, p.slope, p.ballSlope),
                            p.shankLeast) - job.bound.drop;
    mask[col - c0] = (least - sim.zBottom) * scale > double(depths[col]) + 1e-6 ? 0 : 1;
  }
}

// The lowest a ball reaches at a cell over the whole move, in closed form: along the path its tip's
// height is linear and the sphere's rise convex, so the least value is at the one stationary point
// t* = tf - dz sqrt(A) / (L sqrt(L^2 + dz^2)) (A = r^2 - h^2, h the distance from the path's line),
// or at the end of the move nearest to it. At t* the sphere stands sqrt(A) L / sqrt(L^2 + dz^2)
// below its centre. False where the ball does not reach the cell or stays above the top.
bool ballLowest(const CutJob& job, const BoundPath& p, int32_t col, int32_t row, float& depth) {
  const StockSim& sim = *job.sim;
  const double r = job.u.shape->r;
  const double ex0 = sim.originX + (col + 0.5) * sim.cell - p.ax, ey0 = sim.originY + (row + 0.5) * sim.cell - p.ay;
  double zt;
  if (p.invL2 == 0) {
    double h2 = ex0 * ex0 + ey0 * ey0;
    if (h2 > r * r) return false;
    zt = p.lowZ + r - std::sqrt(r * r - h2);
  } else {
    double tf = (ex0 * p.dx + ey0 * p.dy) * p.invL2;
    double cr = ex0 * p.dy - ey0 * p.dx;
    double a = r * r - cr * cr * p.invL2;
    if (a < 0) return false;
    double sa = std::sqrt(a), w = sa * p.invL;
    if (tf + w < 0 || tf - w > 1) return false;
    double t = tf - sa * p.riseOverL;
    if (t >= 0 && t <= 1) {
      zt = p.az + t * p.dz + r - sa * p.cosRise;
    } else {
      t = t < 0 ? 0.0 : 1.0;
      double ex = ex0 - t * p.dx, ey = ey0 - t * p.dy;
      zt = p.az + t * p.dz + r - std::sqrt(std::max(0.0, r * r - (ex * ex + ey * ey)));
    }
  }
  double dn = (zt - sim.zBottom) * p.invRange;
  if (!(dn < 1.0)) return false;
  depth = float(std::clamp(dn, 0.0, 1.0));
  return true;
}

// What a move's slope k (height per length along it) makes of each piece of a sampled outline
// where the cutter descends along the move: on a piece of slope b > |k| the height
// a + b d - |k| sqrt(d^2 - h^2), h the distance from the path's line, is least at d = h b / beta,
// beta = sqrt(b^2 - |k|^2), where it is a + h beta; on flatter pieces it falls all the way.
struct PieceSlopes {
  double ratio = 0, beta = -1;  // b / beta and beta; beta -1 where the piece has no least point
};

void pieceSlopesFor(const SampledOutline& o, double k, std::vector<PieceSlopes>& out) {
  out.resize(o.pieces.size());
  const double kk = std::fabs(k);
  for (size_t j = 0; j < o.pieces.size(); ++j) {
    const double b = o.pieces[j].b;
    out[j] = {};
    if (b > kk) {
      out[j].beta = std::sqrt((b - kk) * (b + kk));
      out[j].ratio = b / out[j].beta;
    }
  }
}

// The least of outline(sqrt(h^2 + u^2)) - kk u over u in [ulo, uhi], d from dlo to dhi, below
// least (what the stretch's ends give): the tip falls at kk per length as the cutter passes the
// point. Each piece is convex there, so the least lies at a piece's own least point or at a ring
// where the outline's slope rises. Pieces are taken outwards until no later one can go below what
// is found, the tip never falling more than kk uhi.
double descendingLeast(const SampledOutline& o, const std::vector<PieceSlopes>& slopes, double kk, double h,
                       double h2, double dlo, double dhi, double uhi, double least) {
  const double fall = kk * uhi;
  const size_t first = o.pieceAt[size_t(std::clamp(int32_t(dlo * o.perSample), 0, 63))];
  for (size_t j = first; j < o.pieces.size(); ++j) {
    const OutlinePiece& p = o.pieces[j];
    if (p.d0 > dhi || p.restLeast - fall >= least) break;
    if (p.d1 < dlo) continue;
    const PieceSlopes& sl = slopes[j];
    if (sl.beta >= 0) {
      const double at = h * sl.ratio;
      if (at >= std::max(p.d0, dlo) && at <= std::min(p.d1, dhi)) least = std::min(least, p.a + h * sl.beta);
    }
    if (p.kink && p.d0 > dlo && p.h0 - fall < least) {
      // The ring holds the least point nearby when kk d0 / sqrt(d0^2 - h^2) lies between the slopes
      // either side of it; tested loosely, as another candidate costs only time.
      const double d02 = p.d0 * p.d0, across = (d02 - h2) * (1 + 1e-9) + 1e-12, pull = kk * kk * d02;
      const bool belowAfter = p.b >= 0 && pull <= p.b * p.b * across;
      const bool aboveBefore = p.before <= 0 || p.before * p.before * (d02 - h2) <= pull * (1 + 1e-9) + 1e-12;
      if (belowAfter && aboveBefore) least = std::min(least, p.h0 - kk * std::sqrt(std::max(0.0, d02 - h2)));
    }
  }
  return least;
}

// The same where the cutter rises along the move at kk per length: each piece is concave, so the
// least lies at an end of the stretch or at a ring where a falling outline starts to rise.
double risingLeast(const SampledOutline& o, double kk, double h2, double dlo, double dhi) {
  double least = std::numeric_limits<double>::infinity();
  if (o.rising) return least;
  for (const OutlinePiece& p : o.pieces) {
    if (p.d0 >= dhi) break;
    if (p.kink && p.before < 0 && p.d0 > dlo) least = std::min(least, p.h0 + kk * std::sqrt(std::max(0.0, p.d0 * p.d0 - h2)));
  }
  return least;
}

// The lowest a cutter with a sampled outline reaches at a cell over a move that is not a plunge, in
// the along-and-across frame of the path: at along s from the nearest point the tip stands at
// zNear + k s and the outline at sqrt(h^2 + s^2) from the axis. No search: the least of each
// stretch on either side of the nearest point comes from the outline's straight pieces. shank is
// set where the shank reaches lower. False where neither reaches the cell or both stay above the
// top.
bool formLowest(const CutJob& job, const BoundPath& p, const std::vector<PieceSlopes>& slopes, int32_t col,
                int32_t row, float& depth, bool& shank) {
  const StockSim& sim = *job.sim;
  const CutterShape& c = *job.u.shape;
  const SampledOutline& o = job.outline;
  const double r = o.r;
  const double ex0 = sim.originX + (col + 0.5) * sim.cell - p.ax, ey0 = sim.originY + (row + 0.5) * sim.cell - p.ay;
  const double along = (ex0 * p.dx + ey0 * p.dy) * p.invL, across = (ex0 * p.dy - ey0 * p.dx) * p.invL;
  const double h2 = across * across, h = std::fabs(across);
  const double k = p.dz * p.invL, kk = std::fabs(k);
  const double zNear = p.az + along * k;
  double zt = std::numeric_limits<double>::infinity();
  if (h <= r) {
    const double w = std::sqrt(std::max(0.0, r * r - h2));
    const double slo = std::max(-w, -along), shi = std::min(w, p.len - along);
    if (slo <= shi) {
      double least = std::numeric_limits<double>::infinity();
      for (int side = -1; side <= 1; side += 2) {
        // u >= 0 the distance along on this side, over which the tip moves by cslope u.
        double ulo, uhi;
        if (side > 0) {
          if (shi < 0) continue;
          ulo = std::max(slo, 0.0);
          uhi = shi;
        } else {
          if (slo > 0) continue;
          ulo = std::max(-shi, 0.0);
          uhi = -slo;
        }
        const double cslope = k * side;
        const bool descending = cslope <= 0;
        // Rising along the move over an outline that rises outwards, the cutter is lowest where
        // the stretch starts; that is the nearest point, which the other side has, when it starts
        // there.
        if (!descending && o.rising && ulo == 0) continue;
        const double dlo = ulo == 0 ? h : std::min(std::sqrt(h2 + ulo * ulo), r);
        least = std::min(least, sampledHeightAt(o, dlo) + cslope * ulo);
        if (!descending && o.rising) continue;
        const double dhi = uhi == w ? r : std::min(std::sqrt(h2 + uhi * uhi), r);
        least = std::min(least, sampledHeightAt(o, dhi) + cslope * uhi);
        if (descending)
          least = descendingLeast(o, slopes, kk, h, h2, dlo, dhi, uhi, least);
        else
          least = std::min(least, risingLeast(o, kk, h2, dlo, dhi));
      }
      zt = zNear + least;
    }
  }
  shank = false;
  if (c.shankR > c.r && h <= c.shankR) {
    const double w = std::sqrt(std::max(0.0, double(c.shankR) * c.shankR - h2));
    const double slo = std::max(-w, -along), shi = std::min(w, p.len - along);
    if (slo <= shi) {
      const double sz = zNear + std::min(k * slo, k * shi) + c.shankZ;
      if (sz < zt) {
        zt = sz;
        shank = true;
      }
    }
  }
  if (!(zt < 1e29)) return false;
  const double dn = (zt - sim.zBottom) * p.invRange;
  if (!(dn < 1.0)) return false;
  depth = float(std::clamp(dn, 0.0, 1.0));
  return true;
}

void cutBand(const CutJob& job, int32_t rowBegin, int32_t rowEnd, CutRect& changed) {
  StockSim& sim = *job.sim;
  const CutterShape& c = *job.u.shape;
  static const std::array<uint8_t, 4> kShankColour = targetColour({0.9f, 0.12f, 0.1f, 1.0f});
  // Eight bytes past the widest row, always 0, so that the mask is read a word at a time, its first
  // byte lowest.
  static_assert(std::endian::native == std::endian::little);
  int32_t x0 = changed.x0, y0 = changed.y0, x1 = changed.x1, y1 = changed.y1;
  std::vector<uint8_t> mask(size_t(sim.cols) + 8);
  std::vector<PieceSlopes> slopes;
  for (const BandMove& bm : *job.moves) {
    if (bm.y1 < rowBegin || bm.y0 >= rowEnd) continue;
    const SimMove& mv = job.list[bm.index];
    const MoveFrame m = moveFrameOf(job, mv);
    const BoundPath path = boundPathOf(job, mv, m);
    const RowSpans spans = rowSpansOf(sim, mv, c.reach);
    const std::array<uint8_t, 4> colour = targetColour(mv.colour);
    if (path.form) pieceSlopesFor(job.outline, path.dz * path.invL, slopes);
    int32_t r0 = std::max(bm.y0, rowBegin), r1 = std::min(bm.y1, rowEnd - 1);
    for (int32_t row = r0; row <= r1; ++row) {
      int32_t c0, c1;
      if (!rowSpan(sim, spans, row, c0, c1)) continue;
      c0 = std::max(c0, bm.x0);
      c1 = std::min(c1, bm.x1);
      if (c0 > c1) continue;
      float* depths = sim.cutDepths.data() + size_t(row) * size_t(sim.cols);
      uint8_t* colours = sim.cutColours.data() + size_t(row) * size_t(sim.cols) * 4;
      int32_t count = c1 - c0 + 1;
      cellsTheMoveMayLower(job, path, row, c0, c1, depths, mask.data());
      std::fill(mask.begin() + count, mask.begin() + count + 8, uint8_t(0));
      float gy = job.u.originY + (float(row) + 0.5f) * job.u.cell;
      for (int32_t i = 0; i < count; i += 8) {
        uint64_t word;
        std::memcpy(&word, mask.data() + i, 8);
        while (word != 0) {
          int32_t col = c0 + i + std::countr_zero(word) / 8;
          word &= word - 1;
          float depth;
          bool shank = false;
          if (path.ball) {
            if (!ballLowest(job, path, col, row, depth)) continue;
          } else if (path.form) {
            if (!formLowest(job, path, slopes, col, row, depth, shank)) continue;
          } else {
            float gx = job.u.originX + (float(col) + 0.5f) * job.u.cell;
            if (!cutterLowest(job.u, m, gx, gy, depth, shank)) continue;
          }
          if (!(depth < depths[col])) continue;
          depths[col] = depth;
          if (job.writeColours) std::memcpy(colours + size_t(col) * 4, (shank ? kShankColour : colour).data(), 4);
          // Kept here, not in the caller's rectangle, which shares a cache line with the other
          // threads' rectangles.
          x0 = std::min(x0, col);
          x1 = std::max(x1, col);
          y0 = std::min(y0, row);
          y1 = std::max(y1, row);
        }
      }
    }
  }
  changed = {x0, y0, x1, y1};
}

int32_t cuttingThreads() {
  unsigned n = std::thread::hardware_concurrency();
  return int32_t(std::clamp(n, 1u, 64u));
}

void widen(CutRect& into, const CutRect& r) {
  into.x0 = std::min(into.x0, r.x0);
  into.y0 = std::min(into.y0, r.y0);
  into.x1 = std::max(into.x1, r.x1);
  into.y1 = std::max(into.y1, r.y1);
}

}  // namespace

void holdCutCopy(StockSim& sim) {
  if (sim.cutCopyHeld) return;
  size_t cells = size_t(sim.cols) * size_t(sim.rows);
  sim.cutDepths.resize(cells);
  gpuReadTargetDepth(sim.simTarget, 0, 0, sim.cols, sim.rows, sim.cutDepths.data());
  sim.cutColours.resize(cells * 4);
  gpuReadTargetPixels(sim.simTarget, 0, 0, sim.cols, sim.rows, sim.cutColours.data());
  sim.cutCopyHeld = true;
}

// The memory stays for the next cut, which reads the textures back into it.
void dropCutCopy(StockSim& sim) { sim.cutCopyHeld = false; }

CutRect cutMovesOnCpu(StockSim& sim, const CutterShape& shape, const SimMove* list, int32_t n) {
  CutRect changed;
  if (n <= 0 || sim.cols <= 0 || sim.rows <= 0) return changed;
  holdCutCopy(sim);
  std::vector<BandMove> moves;
  moves.reserve(size_t(n));
  double margin = shape.reach / sim.cell + 1;
  double work = 0;
  for (int32_t i = 0; i < n; ++i) {
    const SimMove& m = list[i];
    if (!(m.colour[3] >= 0.5f)) continue;
    // A height that is not a number cuts nothing.
    if (!std::isfinite(m.p0[2]) || !std::isfinite(m.p1[2])) continue;
    BandMove bm;
    bm.index = i;
    if (!simMoveCellRect(sim, m, margin, bm.x0, bm.y0, bm.x1, bm.y1)) continue;
    bm.x0 = std::max(bm.x0, 0);
    bm.y0 = std::max(bm.y0, 0);
    bm.x1 = std::min(bm.x1, sim.cols - 1);
    bm.y1 = std::min(bm.y1, sim.rows - 1);
    if (bm.x0 > bm.x1 || bm.y0 > bm.y1) continue;
    work += double(bm.x1 - bm.x0 + 1) * double(bm.y1 - bm.y0 + 1);
    moves.push_back(bm);
  }
  if (moves.empty()) return changed;
  CutJob job;
  job.sim = &sim;
  job.u = {&shape, float(sim.zTop), float(sim.zBottom), float(sim.originX), float(sim.originY), float(sim.cell),
           shape.kind == 4};
  job.bound = lowerBoundFor(shape, sim);
  if (shape.kind == 5) job.outline = sampledOutlineOf(shape);
  if (job.bound.usable && work >= kCellsForThreads && shape.kind != 1) tabulateLowerBound(job.bound, shape);
  job.moves = &moves;
  job.list = list;
  job.writeColours = sim.colourByMove || sim.writeColours;
  int32_t rowFrom = sim.rows, rowTo = -1;
  for (const BandMove& bm : moves) {
    rowFrom = std::min(rowFrom, bm.y0);
    rowTo = std::max(rowTo, bm.y1);
  }
  int32_t bands = (rowTo - rowFrom + kBandRows) / kBandRows;
  int32_t threads = work < kCellsForThreads ? 1 : std::min(cuttingThreads(), bands);
  if (threads <= 1) {
    cutBand(job, rowFrom, rowTo + 1, changed);
    return changed;
  }
  std::atomic<int32_t> next{0};
  std::vector<CutRect> found(static_cast<size_t>(threads));
  auto work1 = [&](size_t k) {
    for (int32_t b = next++; b < bands; b = next++) {
      int32_t r0 = rowFrom + b * kBandRows;
      cutBand(job, r0, std::min(r0 + kBandRows, rowTo + 1), found[k]);
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(size_t(threads) - 1);
  try {
    for (size_t k = 1; k < size_t(threads); ++k) pool.emplace_back(work1, k);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the bands are taken as they come, so those there do them all.
  }
  work1(0);
  for (std::thread& t : pool) t.join();
  for (const CutRect& r : found) widen(changed, r);
  return changed;
}

void uploadCutRect(StockSim& sim, const CutRect& r) {
  if (r.empty() || !sim.cutCopyHeld) return;
  size_t at = size_t(r.y0) * size_t(sim.cols) + size_t(r.x0);
  int32_t w = r.x1 - r.x0 + 1, h = r.y1 - r.y0 + 1;
  gpuUpdateTextureRegion(sim.depthTex, r.x0, r.y0, w, h, sim.cutDepths.data() + at, 0, sim.cols);
  if (sim.colourByMove || sim.writeColours)
    gpuUpdateTextureRegion(sim.colourTex, r.x0, r.y0, w, h, sim.cutColours.data() + at * 4, 0, sim.cols);
}

}  // namespace mirsel
