#include "operations/restmachining.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolpaths/progress.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr double kInfRestmachining = std::numeric_limits<double>::infinity();
constexpr double kPiRestmachining = 3.14159265358979323846;
// More test points than this on one piece means a length no machine travels in one move: such a
// piece counts as meeting material rather than being tested.
constexpr double kMaxPieceSamples = 16777216;
constexpr size_t kProgressEvery = 4096;

struct Pos {
  double x = 0, y = 0, z = 0;
};

// The working stock: the caller's rectangle and top over the call's own copy of the surface.
struct RestWork {
  RestStock stock;
  CutSim sim;
  bool carving = false;
  double step = 1.0;
  double cell = 0;
};

RestWork prepareStock(const RestStock& given, const ToolData& tool) {
  RestWork w;
  w.stock = given;
  w.stock.surface.reset();
  if (given.surface && gridHasCells(*given.surface)) {
    w.cell = given.surface->cell;
    w.step = 2 * w.cell;
    w.stock.surface = copyHeightGrid(*given.surface);
    w.sim = newCutSim(w.stock.surface, toolProfileSamples(tool, 0.005), 0.005);
    w.carving = true;
  }
  w.step = std::max(w.step, 0.25);
  return w;
}

// The reference height of a piece: the highest material near it, never above the top.
double referenceHeight(RestWork& w, Pos p, const Move& e, double r) {
  double G = w.stock.top;
  if (!w.carving) return G;
  double grow = r + w.cell;
  double m = maxHeightInBox(w.sim, std::min(p.x, e.x) - grow, std::min(p.y, e.y) - grow, std::max(p.x, e.x) + grow,
                            std::max(p.y, e.y) + grow);
  if (std::isnan(m)) return G;
  return std::min(G, m);
}

// Whether the piece from p to e meets material at one of its n + 1 test points. A piece that
// cannot be sampled (damaged or absurdly long) counts as meeting it, so nothing is dropped on a guess.
bool pieceMeetsMaterial(RestWork& w, const std::vector<ProbeRing>& rings, Pos p, const Move& e, double r,
                        double tol) {
  if (!usablePoint(p.x, p.y, p.z) || !usablePoint(e.x, e.y, e.z)) return true;
  double G = referenceHeight(w, p, e, r);
  if (!(std::min(p.z, e.z) < G - tol)) return false;
  double len = std::sqrt((e.x - p.x) * (e.x - p.x) + (e.y - p.y) * (e.y - p.y) + (e.z - p.z) * (e.z - p.z));
  double n = std::max(1.0, std::ceil(len / w.step));
  if (!(n <= kMaxPieceSamples)) return true;
  auto count = static_cast<int64_t>(n);
  for (int64_t j = 0; j <= count; ++j) {
    double f = static_cast<double>(j) / n;
    if (toolTouchesMaterial(w.stock, rings, p.x + (e.x - p.x) * f, p.y + (e.y - p.y) * f, p.z + (e.z - p.z) * f,
                            tol))
      return true;
  }
  return false;
}

// Marks every move of which some piece meets material, carving the marked cuts as it goes so that
// the toolpath's own earlier cuts count against its later ones.
std::vector<uint8_t> markMovesInMaterial(const ToolpathData& tp, RestWork& w, double tol) {
  std::vector<uint8_t> marked(tp.moves.size(), 0);
  std::vector<ProbeRing> rings = toolProbeRings(*tp.tool);
  double r = toolRadius(*tp.tool);
  if (!std::isfinite(r)) r = 0;
  std::vector<FlatMove> pieces = flattenMoves(tp, std::min(0.02, w.step / 4));
  Pos p{tp.homeX, tp.homeY, tp.homeZ};
  double moveCount = static_cast<double>(tp.moves.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    const FlatMove& e = pieces[k];
    auto src = static_cast<size_t>(e.source);
    if (e.kind != MoveKind::rapid) {
      if (!marked[src] && pieceMeetsMaterial(w, rings, p, e, r, tol)) marked[src] = 1;
      if (w.carving && marked[src]) carveSegment(w.sim, p.x, p.y, p.z, e.x, e.y, e.z);
    }
    if ((k + 1) % kProgressEvery == 0) checkOpStop(static_cast<double>(src) / moveCount);
    p = {e.x, e.y, e.z};
  }
  return marked;
}

// The kept moves with the gaps between them bridged at the safe height.
std::vector<Move> rebuildMoves(const ToolpathData& tp, const std::vector<uint8_t>& marked) {
  std::vector<Move> out;
  out.reserve(tp.moves.size());
  Pos K{tp.homeX, tp.homeY, tp.homeZ}, E = K;
  double safe = tp.safeZ;
  bool skipping = false;
  auto write = [&](const Move& m) {
    out.push_back(m);
    E = {m.x, m.y, m.z};
  };
  for (size_t i = 0; i < tp.moves.size(); ++i) {
    const Move& m = tp.moves[i];
    if (m.kind != MoveKind::rapid) {
      if (marked[i]) {
        if (skipping) {
          if (safe - 1e-9 > E.z) write(newMove(MoveKind::rapid, E.x, E.y, safe));
          if (std::fabs(K.x - E.x) > 1e-9 || std::fabs(K.y - E.y) > 1e-9) write(newMove(MoveKind::rapid, K.x, K.y, safe));
          if (safe - 1e-9 > K.z) write(newMove(MoveKind::plunge, K.x, K.y, K.z));
          skipping = false;
        }
        write(m);
      } else {
        skipping = true;
      }
    } else {
      if (skipping && safe - 1e-9 > E.z) write(newMove(MoveKind::rapid, E.x, E.y, safe));
      write(m);
      skipping = false;
    }
    K = {m.x, m.y, m.z};
  }
  if (skipping && safe - 1e-9 > E.z) write(newMove(MoveKind::rapid, E.x, E.y, safe));
  return out;
}

}  // namespace

std::vector<ProbeRing> toolProbeRings(const ToolData& tool) {
  std::vector<ProbeRing> rings;
  double r = toolRadius(tool);
  if (!(r > 1e-9)) return rings;
  for (int k = 16; k >= 1; --k) {
    double rho = k * r * 0.0625;
    double h = toolHeightAt(tool, rho);
    if (h == kInfRestmachining) continue;
    ProbeRing ring;
    ring.height = h;
    for (int j = 0; j < 16; ++j) {
      double a = j * kPiRestmachining / 8;
      ring.offsets[static_cast<size_t>(j)] = {rho * std::cos(a), rho * std::sin(a)};
    }
    rings.push_back(ring);
  }
  return rings;
}

bool toolTouchesMaterial(const RestStock& stock, const std::vector<ProbeRing>& rings, double x, double y, double z,
                         double tol) {
  if (stockHeightAt(stock, x, y) - tol > z) return true;
  for (const ProbeRing& ring : rings) {
    double level = ring.height + z;
    if (level >= stock.top - tol) continue;
    for (Vec2 o : ring.offsets)
      if (stockHeightAt(stock, x + o.x, y + o.y) - tol > level) return true;
  }
  return false;
}

bool applyRestMachining(ToolpathData& tp, const RestStock& stock, double tolerance) {
  if (isLaserToolpath(tp) || !tp.tool || tp.moves.empty()) return false;
  RestWork w = prepareStock(stock, *tp.tool);
  std::vector<uint8_t> marked = markMovesInMaterial(tp, w, tolerance);

  size_t cutting = 0, kept = 0;
  bool belowTop = false;
  for (size_t i = 0; i < tp.moves.size(); ++i) {
    const Move& m = tp.moves[i];
    if (m.kind == MoveKind::rapid) continue;
    ++cutting;
    if (marked[i]) ++kept;
    if (m.z < stock.top - tolerance) belowTop = true;
  }
  if (kept == cutting) return false;
  if (kept == 0) {
    if (!belowTop) return false;
    tp.moves.clear();
    tp.restEmptied = true;
    tp.time = 0;
    return true;
  }
  tp.moves = rebuildMoves(tp, marked);
  estimateToolpathTime(tp, 3000);
  return true;
}

}  // namespace mirsel
