/*
 * Turns vectors into a beam toolpath in stages. The contours are first made as plain moves, then
 * regrouped into cut paths whose points carry power and an off flag. Overlap removal, tabs,
 * perforation and ordering edit those cut paths before they are written out once per pass at the
 * burn height. Wobble comes last, because it replaces lines and arcs by many short feeds that the
 * earlier stages could no longer treat as contours.
 */
#include "operations/lasercut.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/path.h"
#include "operations/cutpath.h"
#include "operations/laser_internal.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/profile.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

bool burns(const Move& m) {
  return m.kind != MoveKind::rapid && m.power > 0;
}

// The contours as moves: the vectors themselves, or the Profile contours half the beam to a side.
std::vector<Move> contourMoves(const std::vector<Path>& paths, const Tool& tool, const LaserCutParams& params,
                               const OpSetup& setup, const std::string& name,
                               const std::vector<int32_t>& sourceIds) {
  // On the line there is no width to allow for, so the profile code is bypassed and paths without
  // segments are dropped.
  if (params.side == CutSide::onLine) {
    Toolpath scratch = newToolpath(name, "Laser Cut", tool);
    for (const Path& path : paths) {
      if (segmentCount(path) <= 0) continue;
      const Path p = params.direction == CutDirection::conventional ? reversePath(path) : path;
      const Vec2 s = startPoint(p);
      // A move holds only its end, so this rapid supplies the start of the contour. The height 0
      // is a placeholder: emitCuts writes its own z.
      rapidMove(*scratch, s.x, s.y, 0);
      appendPathAsMoves(*scratch, p, 0, setup.tolerance);
    }
    return std::move(scratch->moves);
  }
  // The kind is changed on a clone, since the caller's tool is a shared handle.
  Tool beam = tool ? cloneTool(*tool) : newTool("beam", ToolKind::endMill, 0);
  beam->kind = ToolKind::endMill;
  ProfileParams P = initProfileParams();
  P.startDepth = 0;
  // Equal cut and pass depths ask for a single level; the depth itself is discarded later along
  // with the profile's z.
  P.cutDepth = 0.001;
  P.passDepth = 0.001;
  P.side = params.side;
  P.direction = params.direction;
  P.allowance = 0;
  // Only the bare contour is wanted here. Laser tabs are placed later, on the cut paths.
  P.tabs.enabled = false;
  P.ramp.kind = RampKind::rkNone;
  P.lead.kind = LeadKind::none;
  Toolpath scratch = profileOp(paths, sourceIds, beam, P, setup, name);
  return std::move(scratch->moves);
}

void emitCuts(ToolpathData& tp, const std::vector<CutPath>& cuts, int32_t passes, double z) {
  // The whole set is repeated, not each cut in turn: two cuts and two passes give A, B, A, B, all
  // at the same height.
  for (int32_t pass = 0; pass < passes; ++pass)
    for (const CutPath& c : cuts) {
      laserMoveTo(tp, c.start.x, c.start.y, z);
      for (const CutPoint& p : c.points) {
        if (p.off) {
          laserMoveTo(tp, p.x, p.y, z);
          continue;
        }
        Move m;
        m.kind = p.kind;
        m.x = p.x;
        m.y = p.y;
        m.z = z;
        if (p.kind != MoveKind::feed) {
          m.cx = p.cx;
          m.cy = p.cy;
        }
        m.power = p.power;
        tp.moves.push_back(m);
      }
    }
}

// Of a run of rapids only the last one stays.
std::vector<Move> mergeRapids(const std::vector<Move>& moves) {
  // Points with the beam off can follow one another or a change of cut, leaving several rapids in
  // a row. Rapid A, rapid B, feed C becomes rapid B, feed C, which burns the same.
  std::vector<Move> out;
  out.reserve(moves.size());
  for (const Move& m : moves) {
    if (m.kind == MoveKind::rapid && !out.empty() && out.back().kind == MoveKind::rapid)
      out.back() = m;
    else
      out.push_back(m);
  }
  return out;
}

}  // namespace

std::vector<Move> wobbleMoves(const std::vector<Move>& moves, double startX, double startY, double startZ,
                              double step, double size, double maxMoves) {
  // The burning travel, so that the sampling can be coarsened before anything is written.
  double travel = 0;
  {
    Vec3 at{startX, startY, startZ};
    for (const Move& m : moves) {
      if (burns(m)) travel += moveLengthFrom(at.x, at.y, at.z, m);
      at = {m.x, m.y, m.z};
    }
  }
  // Step 0.05 and size 0.1 give a sampling of 0.003125. Over a travel of 100000 that would be 32
  // million moves, so with a limit of 20 million it grows to 0.005. Step and size must be above
  // zero, which laserCutOp checks before calling.
  double sampling = std::min(step, size) / 16;
  if (travel / sampling > maxMoves) sampling = travel / maxMoves;
  const double radius = size / 2;

  std::vector<Move> out;
  Vec2 at{startX, startY};
  double total = 0;
  for (const Move& m : moves) {
    if (!burns(m)) {
      out.push_back(m);
      at = {m.x, m.y};
      total = 0;
      continue;
    }
    const double h = moveLengthFrom(at.x, at.y, m.z, m);  // the beam stays at one height
    const double steps = std::max(1.0, std::ceil(h / sampling));
    const int64_t count = steps <= kMaxWobbleMoves ? static_cast<int64_t>(steps) : 1;  // NaN or beyond: one
    CutPoint piece;
    piece.kind = m.kind;
    piece.x = m.x;
    piece.y = m.y;
    piece.cx = m.cx;
    piece.cy = m.cy;
    for (int64_t i = 1; i <= count; ++i) {
      const double t = static_cast<double>(i) / count;
      const Vec2 base = cutPointAt(at, piece, t);
      // The angle makes one full turn per step of travel. Adding the length of the preceding
      // burning moves keeps the circle turning smoothly across corners; a move that does not burn
      // resets it.
      const double a = (t * h + total) * 2 * std::numbers::pi / step;
      Move w;
      w.kind = MoveKind::feed;
      w.x = base.x + radius * std::cos(a);
      w.y = base.y + radius * std::sin(a);
      w.z = m.z;
      w.rate = m.rate;
      w.power = m.power;
      out.push_back(w);
    }
    total += h;
    at = {m.x, m.y};
  }
  return out;
}

Toolpath laserCutOp(const std::vector<Path>& paths, const Tool& tool, const LaserCutParams& params,
                    const OpSetup& setup, const std::string& name, const std::vector<int32_t>& sourceIds) {
  const int32_t passes = std::max(1, params.passes);
  const double z = laserBurnHeight(tool, setup, params.zOffset);
  const std::vector<Move> contours = contourMoves(paths, tool, params, setup, name, sourceIds);

  Toolpath tp = newOpToolpath(name, "Laser Cut", tool, setup);
  std::vector<CutPath> cuts = movesToCutPaths(contours);
  const double power = laserPower(tool);
  // This overwrites the power of every point, so it has to run before any step that gives single
  // points another power.
  for (CutPath& c : cuts)
    for (CutPoint& p : c.points) p.power = power;
  if (params.removeOverlaps && params.overlapDist > 0) dropOverlappingLines(cuts, params.overlapDist);
  if (params.tabs) {
    const std::vector<Vec2> manual =
        params.manualTabs ? manualTabPoints(paths, sourceIds, params.tabPositions) : std::vector<Vec2>{};
    placeCutTabs(cuts, params, manual, (tool ? toolRadius(*tool) : 0.0) + 0.5);
  }
  if (params.perforate) perforateCutPaths(cuts, params.perfCut, params.perfSkip);
  cuts = orderCutPaths(cuts, params, setup.homeX, setup.homeY);

  emitCuts(*tp, cuts, passes, z);
  tp->moves = mergeRapids(tp->moves);
  if (params.wobble && params.wobbleStep > 0 && params.wobbleSize > 0)
    tp->moves = wobbleMoves(tp->moves, setup.homeX, setup.homeY, z, params.wobbleStep, params.wobbleSize);
  // Without a depth of its own the simulation shows a full cut: top 0 and bottom -3 give 3.01,
  // just past the underside.
  tp->burnDepth = params.simDepth > 0 ? params.simDepth : setup.materialTop - setup.materialBottom + 0.01;
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
