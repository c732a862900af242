/*
 * Turns a click into a changed setting on one corner or one rope crossing. Both pickers build a
 * list of candidates, take the index nearestFeature gives for the click, and flip that entry in
 * the parameters the form works from. Crossings come through a cache in the views state, held
 * under a text key built from the curves and the rope settings. The picks are part of that key, so
 * a changed pick makes the next request work the crossings out again.
 */
#include "views/featurepickers.h"

#include <cmath>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/modelcommands.h"
#include "base/floattext.h"
#include "document/objects.h"
#include "operations/moulding.h"
#include "state/appcontext.h"
#include "views/formoverlaysources.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The entry nearest (x, y) within radius: every entry at most as far as the best so far takes its
// place, so of equals the later one wins.
template <typename T, typename PointOf>
int32_t nearestFeature(const std::vector<T>& items, double x, double y, double radius, PointOf pointOf) {
  // Stays -1 for an empty list or when nothing is in reach. The radius itself counts as inside:
  // with radius 5 and distances 5, 3, 3 the result is index 2.
  int32_t best = -1;
  double reach = radius;
  for (size_t i = 0; i < items.size(); ++i) {
    const Vec2 p = pointOf(items[i]);
    const double d = std::hypot(p.x - x, p.y - y);
    if (d <= reach) {
      best = int32_t(i);
      reach = d;
    }
  }
  return best;
}

// The rope's settings: the form's own record when the program has one, else what its overlay shows.
RopeParams ropeSettings(AppContext& app) {
  return modelFormsOf(app).ropeParams;
}

const char* flagText(bool b) {
  return b ? "true" : "false";
}

}  // namespace

// The list runs on across objects and their paths, so an index into it holds only while the
// selection and its paths stay the same.
std::vector<PathCorner> selectedPathCorners(AppContext& app) {
  std::vector<PathCorner> out;
  if (!app.document) return out;
  for (const DocObject& obj : selectedObjects(*app.document)) {
    if (!obj) continue;
    for (const Path& p : objectPaths(*obj))
      for (const CornerHandle& h : cornerHandles(p)) out.push_back({h.pos, h.inside, h.tangentIn, h.tangentOut});
  }
  return out;
}

int32_t nearestCorner(AppContext& app, double x, double y, double radius) {
  return nearestFeature(selectedPathCorners(app), x, y, radius, [](const PathCorner& c) { return c.point; });
}

Path objectFirstPath(AppContext& app, int32_t id) {
  if (!app.document) return {};
  const DocObject obj = findObject(*app.document, id);
  if (!obj) return {};
  std::vector<Path> paths = objectPaths(*obj);
  return paths.empty() ? Path{} : std::move(paths.front());
}

std::vector<Path> ropeCurvePaths(AppContext& app) {
  std::vector<Path> out;
  for (int32_t id : formOverlaySources(app).ropeForm(app).curveIds) {
    Path p = objectFirstPath(app, id);
    // A missing object arrives here as an empty path and is dropped with the one-vertex ones, so
    // positions in the result need not match those in curveIds.
    if (p.verts.size() > 1) out.push_back(std::move(p));
  }
  return out;
}

std::string ropeCrossingsKey(const std::vector<Path>& curves, const RopeParams& params) {
  // Appended piece by piece: one string grown in place, never a chain of temporaries.
  std::string key = crossingOrderLabel(params.crossings);
  // The separators keep neighbouring numbers apart; without them 1 and 23 would read the same as
  // 12 and 3.
  auto add = [&key](const char* separator, const std::string& value) {
    key += separator;
    key += value;
  };
  key += std::to_string(params.picks.size());
  for (const CrossingPick& k : params.picks) {
    add("|", formatFloat(k.x));
    add(",", formatFloat(k.y));
    add(",", flagText(k.laterOver));
  }
  // The corners are rounded to the rope's width before crossings are looked for, so both shape them.
  add("#", flagText(params.roundCorners));
  add(",", formatFloat(params.width));
  for (const Path& p : curves) {
    // Closing a path adds a segment without touching a vertex, so the flag has to be in the key.
    add(";", flagText(p.closed));
    for (const PathVertex& v : p.verts) {
      add("/", formatFloat(v.p.x));
      add(",", formatFloat(v.p.y));
      add(",", std::to_string(int(v.kind)));
      // Bulge and both control points go in whatever the vertex kind, so the key needs no
      // knowledge of which kind uses which.
      for (double value : {v.bulge, v.c1.x, v.c1.y, v.c2.x, v.c2.y}) add(",", formatFloat(value));
    }
  }
  return key;
}

std::vector<RopeCrossing> ropeCrossingList(AppContext& app) {
  const std::vector<Path> curves = ropeCurvePaths(app);
  const RopeParams params = ropeSettings(app);
  const std::string key = ropeCrossingsKey(curves, params);
  ViewsState& v = viewsOf(app);
  if (key != v.ropeCrossingsKey) {
    v.ropeCrossingsKey = key;
    // No curves gives an empty list without calling ropeCrossings, and that result is cached under
    // its key like the others.
    v.ropeCrossingsCache = curves.empty() ? std::vector<RopeCrossing>{} : ropeCrossings(curves, params);
    ++v.ropeCrossingsComputed;
  }
  // Returned by value, so a caller's list outlives a later recalculation.
  return v.ropeCrossingsCache;
}

int32_t nearestRopeCrossing(AppContext& app, double x, double y, double radius) {
  return nearestFeature(ropeCrossingList(app), x, y, radius, [](const RopeCrossing& c) { return c.point; });
}

bool pickRopeCrossing(AppContext& app, double x, double y, double tolerance) {
  RopeParams& params = modelFormsOf(app).ropeParams;
  const std::vector<RopeCrossing> crossings = ropeCrossingList(app);
  const int32_t i = nearestFeature(crossings, x, y, tolerance, [](const RopeCrossing& c) { return c.point; });
  if (i < 0) return false;
  // Refers to the local list, not the cache, so it stays valid while the picks change.
  const RopeCrossing& c = crossings[size_t(i)];
  toggleCrossingPick(params, c);
  // laterOver is still the state before the click, hence the reversed words: a later pass that was
  // on top is now reported as under the earlier one.
  setStatus(app, std::string("Crossing: the ") + (c.laterOver ? "earlier" : "later") + " pass goes over");
  app.redrawRequested = true;
  return true;
}

bool pickMouldingCorner(AppContext& app, double x, double y, double tolerance) {
  MouldingParams* params = &actionsOf(app).operation.moulding;
  if (!params) return false;
  const std::vector<PathCorner> corners = selectedPathCorners(app);
  const int32_t i = nearestFeature(corners, x, y, tolerance, [](const PathCorner& c) { return c.point; });
  if (i < 0) return false;
  const PathCorner& c = corners[size_t(i)];
  // Read before the change; both the stored value and the status text below are its opposite.
  const bool sharp = cornerIsSharp(*params, c.point.x, c.point.y);
  bool changed = false;
  // Corners are remembered by position, not index, and match within 0.01 mm. The loop does not
  // stop at the first match, so entries for the same spot end up agreeing.
  for (MouldingCorner& k : params->corners)
    if (std::hypot(k.x - c.point.x, k.y - c.point.y) <= 0.01) {
      k.sharp = !sharp;
      changed = true;
    }
  // A corner without an entry of its own gets one holding the opposite of what cornerIsSharp
  // reported.
  if (!changed) params->corners.push_back({c.point.x, c.point.y, !sharp});
  setStatus(app, std::string(c.inside ? "Inside" : "Outside") + " corner: " + (sharp ? "round" : "sharp"));
  app.redrawRequested = true;
  return true;
}

}  // namespace mirsel
