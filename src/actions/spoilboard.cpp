// The spoilboard depth and question.
#include "actions/spoilboard.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "actions/actionsstate.h"
#include "document/document.h"
#include "document/sheets.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

// The toolpath warnings ask for the depth every frame; a recalculated or clamped toolpath has a
// new moves revision and misses.
struct DepthEntry {
  // The kept depth holds only while the revision, the move count and the bottom all match. The
  // toolpath's id is the key of the map, so each toolpath has one entry.
  int64_t movesRevision = 0;
  size_t count = 0;
  double bottomZ = 0;
  double depth = 0;
};

std::unordered_map<int32_t, DepthEntry>& depthCache() {
  static std::unordered_map<int32_t, DepthEntry> cache;
  return cache;
}

}  // namespace

double spoilboardDepth(AppContext& app, const ToolpathData& tp) {
  // Returning before the cache is reached means that a toolpath without moves neither reads nor
  // writes an entry.
  if (tp.moves.empty()) return 0;
  const double bottom = jobStockBottomZ(sheetJob(*app.document, tp.sheet));
  auto& cache = depthCache();
  if (auto it = cache.find(tp.id); it != cache.end() && it->second.movesRevision == tp.movesRevision &&
                                   it->second.count == tp.moves.size() && it->second.bottomZ == bottom)
    return it->second.depth;
  const double d = depthBelow(tp, bottom);
  // A miss overwrites the old entry, so a thicker stock or new moves replace the depth instead of
  // adding a second one.
  cache[tp.id] = DepthEntry{tp.movesRevision, tp.moves.size(), bottom, d};
  return d;
}

void forgetSpoilboardDepth(int32_t toolpathId) {
  depthCache().erase(toolpathId);
}

void clearSpoilboardCache() {
  depthCache().clear();
}

void askSpoilboardQuestion(AppContext& app) {
  ActionsState& st = actionsOf(app);
  std::vector<std::string> names;
  std::string idText;
  double deepest = 0;
  // Going through the ask list first keeps the names in that list's order. Ids whose toolpath is
  // gone or has left the ask mode simply find no match.
  for (int32_t id : st.spoilboardAskIds)
    for (const Toolpath& tp : app.document->toolpaths) {
      if (tp->id != id || tp->spoilBoard != SpoilBoardMode::ask) continue;
      const double d = spoilboardDepth(app, *tp);
      if (!(d > 0)) continue;
      names.push_back(tp->name);
      if (!idText.empty()) idText += ',';
      idText += std::to_string(tp->id);
      if (d > deepest) deepest = d;
    }
  // The list is emptied before the early return, so ids with nothing left to ask about do not stay
  // for the next call.
  st.spoilboardAskIds.clear();
  if (names.empty()) return;
  const std::string depth = formatJobLength(app.document->job, deepest, 2);
  std::string lead;
  if (names.size() == 1) {
    lead = names[0] + " cuts " + depth;
  } else {
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + names[i];
    lead = std::to_string(names.size()) + " toolpaths (" + list + ") cut up to " + depth;
  }
  // Both answers carry the ids of the toolpaths named in the question. Toolpaths 12 and 15 give
  // "spoil-cut:12,15" and "spoil-stop:12,15". The text gives just the greatest depth: of 0.5 and
  // 1.2 it shows 1.2.
  askQuestion(app, "Cut into the spoilboard?",
              lead +
                  " below the bottom of the material, into the spoilboard. Cut into the spoilboard as programmed, "
                  "or stop at the material bottom? The choice is kept on the toolpath (Past the material bottom on "
                  "its form) and shown in the Toolpath List.",
              "spoil-cut:" + idText, "Cut into the spoilboard", "Stop at the material bottom", {}, "spoil-stop:" + idText);
}

}  // namespace mirsel
