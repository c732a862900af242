/*
 * Keeps the 3D view's toolpath lines in step with the document by recording, beside each batch,
 * the toolpath, moves revision and colour it was made from. A rebuild clears the four parallel
 * lists, then adds one entry per toolpath in document order; toolpathLinesOutOfDate compares by
 * position.
 */
#include "views/viewsstate.h"

#include <memory>
#include <utility>
#include <vector>

namespace mirsel {

ViewsState& viewsOf(AppContext& app) {
  if (!app.views) app.views = std::make_shared<ViewsState>();
  return *app.views;
}

void clearToolpathLines(ViewsState& v) {
  v.toolpathLines.clear();
  v.toolpathLineOwners.clear();
  v.toolpathLineRevisions.clear();
  v.toolpathLineColours.clear();
}

void keepToolpathLineOwner(ViewsState& v, const Toolpath& tp, LineBatchRef lines) {
  v.toolpathLines.push_back(std::move(lines));
  v.toolpathLineOwners.push_back(tp);
  // A null toolpath still gets an entry, which keeps later indices aligned.
  v.toolpathLineRevisions.push_back(tp ? tp->movesRevision : 0);
  v.toolpathLineColours.push_back(tp ? tp->color : std::array<float, 3>{});
}

bool toolpathLinesOutOfDate(AppContext& app) {
  ViewsState& v = viewsOf(app);
  if (v.toolpathLinesStale) return true;
  static const std::vector<Toolpath> none;
  const std::vector<Toolpath>& list = app.document ? app.document->toolpaths : none;
  const size_t n = list.size();
  // Checked before the loop, which indexes all three lists up to n.
  if (v.toolpathLineOwners.size() != n || v.toolpathLineRevisions.size() != n || v.toolpathLineColours.size() != n)
    return true;
  for (size_t i = 0; i < n; ++i) {
    const Toolpath& tp = list[i];
    if (tp != v.toolpathLineOwners[i]) return true;
    if (tp && (tp->movesRevision != v.toolpathLineRevisions[i] || tp->color != v.toolpathLineColours[i])) return true;
  }
  return false;
}

}  // namespace mirsel
