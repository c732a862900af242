/*
 * Finds where other paths cross the vector under the pointer, then takes out the section there or
 * splits the vector at every crossing. The hover preview and the cut both go through
 * crossingParams, which caches its result in SmartCutState. A gesture runs beginSmartCut,
 * smartCutSweep and endSmartCut in that order: the first pushes one undo step, the cuts that
 * follow push none, and the last drops the step if the cut counters have not moved.
 */
#include "actions/lifecycle.h"
#include "views/smartcut.h"

#include <algorithm>
#include <cmath>

#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/segmentgrid.h"
#include "state/appcontext.h"
#include "vectors/crossings.h"
#include "vectors/pathedit.h"
#include "views/hittest.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

const char* const kNotPlain = "Smart Cut cuts plain vectors: ungroup it, or turn the text into vectors, first";

// Requires at least one segment because the preview clamps segment numbers to segs - 1.
bool cuttable(const DocObject& o) { return o && o->kind == ObjKind::path && segmentCount(o->path) > 0; }

// Boxes that merely touch count as meeting, since a cutter may end exactly on the path; an empty
// box meets nothing.
bool boundsMeet(const Bounds& a, const Bounds& b) {
  return !isEmpty(a) && !isEmpty(b) && a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

bool onCurrentSheet(const DocumentData& doc, const DocObjectData& o) {
  return o.sheet == doc.activeSheet && (!doc.job.doubleSided || o.side == doc.activeSide);
}

// The key holds no geometry: the top undo step stands in for edits to the design. Code that
// changes paths without pushing a step must therefore clear cacheKey.valid, as smartCutAt does.
CrossingCacheKey keyFor(AppContext& app, const DocObject& obj) {
  const SmartCutState& sc = viewsOf(app).smartCut;
  CrossingCacheKey k;
  k.valid = true;
  k.objectId = obj->id;
  k.undoTop = undoTopId(*app.document);
  k.objectCount = int64_t(app.document->objects.size());
  k.cutWith = sc.cutWith;
  k.selfCrossings = sc.selfCrossings;
  // Selecting another cutter pushes no undo step, yet changes what cuts.
  if (sc.cutWith == 1)
    for (const DocObject& o : app.document->objects)
      if (o->selected) k.selectedIds.push_back(o->id);
  return k;
}

bool sameKey(const CrossingCacheKey& a, const CrossingCacheKey& b) {
  return a.valid && b.valid && a.objectId == b.objectId && a.undoTop == b.undoTop && a.objectCount == b.objectCount &&
         a.cutWith == b.cutWith && a.selfCrossings == b.selfCrossings && a.selectedIds == b.selectedIds;
}

// A sweep never cuts an open vector at its very end: touching an end is not crossing it.
bool atOpenEnd(const Path& p, Vec2 q) {
  if (p.closed || p.verts.empty()) return false;
  const PathHit hit = closestOnPath(p, q.x, q.y, 0.002);
  // Compares the nearest point on the path, not the pointer itself, so a pointer beside or beyond
  // an end counts as being at that end.
  return dist(hit.point, startPoint(p)) <= 1e-6 || dist(hit.point, endPoint(p)) <= 1e-6;
}

}  // namespace

std::vector<Path> cuttingPathsNear(AppContext& app, const DocObject& obj) {
  std::vector<Path> out;
  if (!app.document || !obj) return out;
  const DocumentData& doc = *app.document;
  Bounds own = pathBounds(obj->path);
  if (isEmpty(own)) return out;
  // The margin keeps cutters that just reach the path from being lost to rounding.
  own.minX -= 0.01;
  own.minY -= 0.01;
  own.maxX += 0.01;
  own.maxY += 0.01;
  const std::vector<DocObject> candidates =
      viewsOf(app).smartCut.cutWith == 1 ? selectedObjects(doc) : visibleObjects(doc);
  for (const DocObject& c : candidates) {
    // The object itself is left out here; its crossings with itself are governed by the
    // selfCrossings flag passed to cutParameters.
    if (!c || c == obj || c->id == obj->id || c->kind == ObjKind::bitmap || !onCurrentSheet(doc, *c)) continue;
    for (Path& p : objectPaths(*c)) {
      if (segmentCount(p) < 1 || !boundsMeet(pathBounds(p), own)) continue;
      out.push_back(std::move(p));
    }
  }
  return out;
}

std::vector<double> crossingParams(AppContext& app, const DocObject& obj) {
  if (!app.document || !obj) return {};
  SmartCutState& sc = viewsOf(app).smartCut;
  const CrossingCacheKey key = keyFor(app, obj);
  if (!sameKey(key, sc.cacheKey)) {
    sc.cachedParams = cutParameters(obj->path, cuttingPathsNear(app, obj), sc.selfCrossings);
    sc.cacheKey = key;
    ++sc.crossingComputations;
  }
  return sc.cachedParams;
}

void cutSectionPreview(AppContext& app, double x, double y, double tolerance) {
  SmartCutState& sc = viewsOf(app).smartCut;
  // Cleared before the pick, so that moving off a vector leaves no old preview behind.
  sc.hoveredId = 0;
  sc.previewSection = Path{};
  sc.crossingPoints.clear();
  const DocObject o = pickObject(app, x, y, tolerance);
  if (!cuttable(o)) return;
  sc.hoveredId = o->id;
  const std::vector<double> params = crossingParams(app, o);
  const int segs = segmentCount(o->path);
  for (double g : params) {
    // A parameter of 2.25 is segment 2 at 0.25. On a path of 4 segments, 4.0 is clamped to segment
    // 3, giving fraction 1, its end.
    const int m = std::clamp(int(std::floor(g)), 0, segs - 1);
    sc.crossingPoints.push_back(pointAt(o->path, m, g - m));
  }
  // Only crossings on either side bound a section: an open vector needs one, a closed one two.
  const size_t bounding = o->path.closed ? 2 : 1;
  if (sc.mode != SmartCutMode::cutIntoPieces && params.size() >= bounding) sc.previewSection = sectionAt(o->path, params, {x, y});
}

bool beginSmartCut(AppContext& app, double x, double y, double tolerance) {
  if (!app.document) return false;
  SmartCutState& sc = viewsOf(app).smartCut;
  pushDocUndo(*app.document, "Smart Cut");
  // Taken before the first cut, so that endSmartCut counts the press as well as the sweep.
  sc.countAtPress = sc.sectionsTakenOut + sc.vectorsCutIntoPieces;
  const bool cut = smartCutAt(app, x, y, tolerance, false);
  sc.gestureActive = true;
  sc.lastPoint = {x, y};
  return cut;
}

// Works out the pieces before it touches the document, so a refused cut changes nothing and pushes
// no undo step. An empty result is valid and deletes the vector.
bool smartCutAt(AppContext& app, double x, double y, double tolerance, bool pushUndo) {
  if (!app.document) return false;
  SmartCutState& sc = viewsOf(app).smartCut;
  const DocObject o = pickObject(app, x, y, tolerance);
  if (!cuttable(o)) {
    if (o && (o->kind == ObjKind::text || o->kind == ObjKind::group)) setStatus(app, kNotPlain);
    return false;
  }
  const std::vector<double> crossings = crossingParams(app, o);
  std::vector<Path> pieces;
  if (sc.mode == SmartCutMode::cutIntoPieces) {
    if (crossings.empty()) {
      setStatus(app, "Nothing crosses that vector: nothing to cut");
      return false;
    }
    pieces = splitAtCuts(o->path, crossings);
  } else {
    pieces = removeSection(o->path, crossings, {x, y}).kept;
  }
  // Must come before replaceWithPieces, which overwrites the object's path in place.
  if (pushUndo) pushDocUndo(*app.document, "Smart Cut");
  const std::vector<DocObject> made = replaceWithPieces(app, o, pieces, "Cut");
  if (sc.mode == SmartCutMode::takeOutSection) {
    // The first piece keeps the object's id, so a vector cut repeatedly would otherwise be listed
    // more than once.
    for (const DocObject& m : made)
      if (std::find(sc.cutPieceIds.begin(), sc.cutPieceIds.end(), m->id) == sc.cutPieceIds.end())
        sc.cutPieceIds.push_back(m->id);
    ++sc.sectionsTakenOut;
  } else {
    ++sc.vectorsCutIntoPieces;
  }
  // Within a gesture the top undo step stays the same, and when one piece remains so do the id and
  // the object count. The old key would still match and return crossings of the old path.
  sc.cacheKey.valid = false;
  if (sc.mode == SmartCutMode::cutIntoPieces)
    setStatus(app, "Cut into " + std::to_string(pieces.size()) + " pieces");
  else
    setStatus(app, pieces.empty() ? "Deleted the vector: nothing crosses it" : "Section taken out");
  markVectorsChanged(app);
  return true;
}

void smartCutSweep(AppContext& app, double x, double y, double tolerance) {
  SmartCutState& sc = viewsOf(app).smartCut;
  const Vec2 from = sc.lastPoint, to{x, y};
  // Samples every half tolerance so that thin vectors are not jumped over: with tolerance 4, a
  // move of 30 gives 15 samples. The lower bound avoids a division by zero.
  const double step = std::max(0.5 * tolerance, 1e-6);
  const double span = dist(from, to) / step;
  // Bounded so that a wild pointer jump cannot stall the frame on billions of samples.
  const int n = std::clamp(int(std::ceil(std::isfinite(span) ? span : 1.0)), 1, 1 << 20);
  sc.sweepSamples = n;
  for (int k = 1; k <= n; ++k) {
    const Vec2 q = from + (to - from) * (double(k) / n);
    // Picked afresh at each sample, because the previous cut may have changed or deleted what lies
    // here.
    const DocObject o = pickObject(app, q.x, q.y, tolerance);
    if (!cuttable(o) || atOpenEnd(o->path, q)) continue;
    smartCutAt(app, q.x, q.y, tolerance, false);
  }
  sc.lastPoint = to;
}

void endSmartCut(AppContext& app) {
  SmartCutState& sc = viewsOf(app).smartCut;
  if (sc.gestureActive && app.document && sc.sectionsTakenOut + sc.vectorsCutIntoPieces == sc.countAtPress)
    dropUndo(*app.document);
  sc.gestureActive = false;
}

// Pass a handle held outside doc.objects, as smartCutAt does: the list changes here, and a
// reference to one of its elements could be left dangling.
std::vector<DocObject> replaceWithPieces(AppContext& app, const DocObject& obj, const std::vector<Path>& pieces,
                                         const std::string& defaultName) {
  DocumentData& doc = *app.document;
  if (pieces.empty()) {
    deleteObject(doc, obj->id);
    return {};
  }
  obj->path = pieces.front();
  std::vector<DocObject> out{obj};
  if (pieces.size() == 1) return out;
  const auto at = std::find(doc.objects.begin(), doc.objects.end(), obj);
  const bool topLevel = at != doc.objects.end();
  // Kept as an index because inserting invalidates iterators. An object that is not in the top
  // list has no place there, so its new pieces stay where addObject put them.
  size_t place = topLevel ? size_t(at - doc.objects.begin()) : 0;
  for (size_t k = 1; k < pieces.size(); ++k) {
    auto piece = std::make_shared<DocObjectData>();
    piece->kind = ObjKind::path;
    piece->path = pieces[k];
    piece->name = obj->name.empty() ? defaultName : obj->name;
    piece->layer = obj->layer;
    piece->selected = obj->selected;
    piece->avoid = obj->avoid;
    piece->clearance = obj->clearance;
    piece->passOver = obj->passOver;
    addObject(doc, piece);
    setObjectSide(*piece, obj->side);
    setObjectSheet(*piece, obj->sheet);
    if (topLevel) {
      ++place;
      // Moves the piece just added from the back to directly after the one before it: an object at
      // index 2 with three pieces gets the others at 3 and 4. This relies on addObject appending.
      doc.objects.pop_back();
      doc.objects.insert(doc.objects.begin() + std::ptrdiff_t(place), piece);
    }
    out.push_back(piece);
  }
  return out;
}

}  // namespace mirsel
