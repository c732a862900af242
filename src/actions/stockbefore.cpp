/*
 * Picks the toolpaths that cut before an operation and turns them into a stamp and a simulation
 * request for the stock they leave. gatherStockBefore settles side, sheet and stop group, puts the
 * top side's toolpaths ahead of the earlier ones, and gives the same list to the stamp and the
 * request, so both describe the same stock. Move hashes sit in one cache keyed by toolpath id, so
 * code that edits moves in place must also change movesRevision, or an old hash may be returned.
 */
#include "actions/stockbefore.h"

#include <unordered_map>

#include "actions/hashing.h"
#include "actions/operation.h"
#include "base/jsontree.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/libraries.h"

namespace mirsel {

namespace {

// An entry holds only while both revision and count match the toolpath.
struct MovesHashEntry {
  int64_t revision = 0;
  size_t count = 0;
  uint32_t hash = 0;
};

// Main thread only, like the document whose toolpaths it describes.
std::unordered_map<int32_t, MovesHashEntry>& movesHashCache() {
  static std::unordered_map<int32_t, MovesHashEntry> cache;
  return cache;
}

// A disabled or empty toolpath removes nothing, so switching one off changes the stamp as well as
// the simulated stock.
bool countsAsCut(const ToolpathData& tp, int32_t sheet) {
  return tp.sheet == sheet && tp.enabled && !tp.moves.empty();
}

const ToolpathData* toolpathById(const DocumentData& doc, int32_t id) {
  for (const Toolpath& tp : doc.toolpaths)
    if (tp && tp->id == id) return tp.get();
  return nullptr;
}

}  // namespace

int32_t toolpathGroup(const ToolpathData& tp) {
  if (tp.params) {
    if (int32_t g = jsonInt32Or(*tp.params, "calcGroup", 0); g != 0) return g;
    if (int32_t g = jsonInt32Or(*tp.params, "editGroup", 0); g != 0) return g;
  }
  return tp.id;
}

std::vector<Toolpath> topSideToolpaths(const AppContext& app, int32_t side, int32_t sheet) {
  std::vector<Toolpath> out;
  if (!app.document || !app.document->job.doubleSided || side != 1) return out;
  for (const Toolpath& tp : app.document->toolpaths)
    if (tp && tp->side == 0 && countsAsCut(*tp, sheet)) out.push_back(tp);
  return out;
}

std::vector<Toolpath> earlierToolpaths(const AppContext& app, int32_t side, int32_t sheet, int32_t stopGroup) {
  std::vector<Toolpath> out;
  if (!app.document) return out;
  const bool doubleSided = app.document->job.doubleSided;
  for (const Toolpath& tp : app.document->toolpaths) {
    if (!tp) continue;
    // Tested before the filter, so the list ends at the group's first member even when that one is
    // disabled or has no moves.
    if (stopGroup != 0 && toolpathGroup(*tp) == stopGroup) break;
    if (countsAsCut(*tp, sheet) && (!doubleSided || tp->side == side)) out.push_back(tp);
  }
  return out;
}

int32_t movesHash(const ToolpathData& tp) {
  if (tp.moves.empty()) return 0;
  auto& cache = movesHashCache();
  if (auto it = cache.find(tp.id);
      it != cache.end() && it->second.revision == tp.movesRevision && it->second.count == tp.moves.size())
    return static_cast<int32_t>(it->second.hash);
  uint32_t h = 0;
  for (const Move& m : tp.moves) {
    h = mixHash(h, hashInt(moveKindCode(m.kind)));
    for (double v : {m.x, m.y, m.z, m.cx, m.cy}) h = mixHash(h, hashFloat(v));
  }
  h = finishHash(h);
  cache[tp.id] = MovesHashEntry{tp.movesRevision, tp.moves.size(), h};
  return static_cast<int32_t>(h);
}

void clearMovesHashCache() { movesHashCache().clear(); }

int32_t stampToolpaths(const std::vector<Toolpath>& toolpaths, int32_t otherSideCount, bool flipHorizontal,
                       int32_t resolution) {
  uint32_t h = 0;
  for (const Toolpath& tp : toolpaths) {
    h = mixHash(h, static_cast<uint32_t>(tp->id));
    h = mixHash(h, static_cast<uint32_t>(movesHash(*tp)));
    // The same moves remove different material with another tool or burn depth, so both go into
    // the stamp beside the moves hash.
    h = mixHash(h, hashFloat(tp->burnDepth));
    if (tp->tool) h = mixHash(h, hashText(jsonText(toolToJson(*tp->tool))));
  }
  if (otherSideCount > 0) {
    h = mixHash(h, hashText("flip"));
    h = mixHash(h, hashInt(otherSideCount));
    h = mixHash(h, hashInt(flipHorizontal ? 1 : 0));
  }
  if (resolution != 1536) {
    h = mixHash(h, hashText("grid"));
    h = mixHash(h, hashInt(resolution));
  }
  return static_cast<int32_t>(finishHash(h));
}

StockSimRequest fillStockSimRequest(const AppContext& app, const std::vector<Toolpath>& toolpaths,
                                    int32_t otherSideCount, bool topZero, int32_t resolution) {
  const Job& job = app.document->job;
  const Bounds stock = stockRect(job);
  StockSimRequest r;
  r.needed = true;
  r.toolpaths = toolpaths;
  r.otherSideCount = otherSideCount;
  r.flipHorizontal = job.flipHorizontal;
  r.origin = {stock.minX, stock.minY};
  r.size = {job.width, job.height};
  r.bottomZ = jobStockBottomZ(job);
  r.topZ = jobStockTopZ(job);
  r.resolution = resolution > 0 ? resolution : jobSimCells(job);
  r.zShift = 0;
  // With a thickness of 18 and the stock top at machine Z 18, the block runs from -18 to 0 and
  // zShift is -18, so a move at Z 15 is simulated at -3.
  if (topZero) {
    r.bottomZ = -job.thickness;
    r.topZ = 0;
    r.zShift = -jobStockTopZ(job);
  }
  return r;
}

Toolpath shiftToolpathZ(const Toolpath& tp, double dz) {
  if (dz == 0) return tp;
  auto out = std::make_shared<ToolpathData>(*tp);
  for (Move& m : out->moves) m.z += dz;
  out->safeZ += dz;
  out->homeZ += dz;
  // The copy keeps the id and move count that movesHash looks up, so its moves must count as
  // changed or the unshifted hash could be returned.
  markMovesChanged(*out);
  return out;
}

StockBefore gatherStockBefore(const AppContext& app, const Operation& operation, int32_t toolpathId) {
  const DocumentData& doc = *app.document;
  int32_t side = doc.activeSide, sheet = doc.activeSheet, stopGroup = 0;
  // An edited operation stops at its own group, so its previous cuts do not count as stock already
  // removed.
  if (operation.editGroup != 0)
    if (const ToolpathData* edited = toolpathById(doc, operation.editGroup)) stopGroup = toolpathGroup(*edited);
  // A toolpath being recalculated overrides the active side and sheet, as it may lie on others.
  if (toolpathId != 0)
    if (const ToolpathData* own = toolpathById(doc, toolpathId)) {
      side = own->side;
      sheet = own->sheet;
      stopGroup = toolpathGroup(*own);
    }
  std::vector<Toolpath> list = topSideToolpaths(app, side, sheet);
  // Taken before the own side's toolpaths are appended: it marks where the block is turned over.
  const int32_t topCount = static_cast<int32_t>(list.size());
  for (Toolpath& tp : earlierToolpaths(app, side, sheet, stopGroup)) list.push_back(std::move(tp));
  StockBefore out;
  out.stamp = stampToolpaths(list, topCount, doc.job.flipHorizontal, jobSimCells(doc.job));
  out.sim = fillStockSimRequest(app, list, topCount, true, jobSimCells(doc.job));
  return out;
}

}  // namespace mirsel
