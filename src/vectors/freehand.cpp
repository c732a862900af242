// Freehand strokes: every pointer position kept, the tail refitted per event and committed once
// its fit has enough segments, and the whole stroke fitted again when it ends.
#include "vectors/freehand.h"

#include <algorithm>
#include <cmath>

#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {

namespace {

// Turns the pointer positions of a drag into a fitted path while it is being drawn. beginStroke
// has to come first, because a stroke without points ignores new positions and finishes as an
// empty path. Each accepted position refits the tail, and once that fit has enough segments its
// front ones move to the committed part and the tail restarts at the joint. strokePath can join
// the two parts at any moment, while finishStroke fits all raw points again, or just the tail of a
// very long stroke, and then resets the stroke.
double clampSmoothness(double s) { return std::isnan(s) ? 0 : std::clamp(s, 0.0, 100.0); }

Path tailPolyline(const Stroke& s) {
  Path p = newPath(false);
  moveTo(p, s.tailAnchor.x, s.tailAnchor.y);
  // The anchor stands in for the raw point at tailStart, which is why the loop begins one further
  // on. After a commit the anchor is a fitted vertex and need not equal any raw point.
  for (size_t k = size_t(s.tailStart) + 1; k < s.points.size(); ++k) lineTo(p, s.points[k].x, s.points[k].y);
  return p;
}

void refitTail(Stroke& s) {
  Path raw = tailPolyline(s);
  s.tail = segmentCount(raw) >= 1 ? fitPath(raw, s.fitSettings) : std::move(raw);
}

// The tail's first vertex takes the place of the committed part's open end.
Path joined(const Path& committed, const Path& tail) {
  if (committed.verts.empty()) return tail;
  Path out = committed;
  if (!tail.verts.empty()) {
    // A vertex holds the kind of the segment that leaves it, so the tail's first vertex has to
    // win: the committed end carries only a placeholder.
    out.verts.back() = tail.verts.front();
    out.verts.insert(out.verts.end(), tail.verts.begin() + 1, tail.verts.end());
  }
  return out;
}

void commitTail(Stroke& s, int keep) {
  // With five fitted segments and keep 2, k is 3: vertices 0 to 3 are frozen and vertex 3 becomes
  // the new anchor.
  const int k = segmentCount(s.tail) - keep;
  if (k <= 0) return;
  if (!s.committed.verts.empty())
    s.committed.verts.back() = s.tail.verts[0];
  else
    s.committed.verts.push_back(s.tail.verts[0]);
  s.committed.verts.insert(s.committed.verts.end(), s.tail.verts.begin() + 1, s.tail.verts.begin() + k + 1);
  // Nothing leaves the open end yet, so the kind copied from the tail is cleared until the next
  // join replaces the vertex.
  s.committed.verts.back().kind = SegmentKind::line;
  s.tailAnchor = s.tail.verts[size_t(k)].p;
  // The new tail starts at the raw point nearest the anchor. The search begins at the old start,
  // so tailStart never moves back.
  int best = s.tailStart;
  double bestD = distSq(s.points[size_t(best)], s.tailAnchor);
  for (int j = s.tailStart + 1; j < int(s.points.size()); ++j) {
    const double d = distSq(s.points[size_t(j)], s.tailAnchor);
    if (d < bestD) {
      bestD = d;
      best = j;
    }
  }
  s.tailStart = best;
  // The old tail still contains the segments just committed; without this refit strokePath would
  // draw them twice.
  refitTail(s);
}

}  // namespace

FreehandSettings defaultFreehandSettings() { return FreehandSettings{}; }

double strokeToleranceFactor(const FreehandSettings& settings) {
  // Smoothness 0 gives 0.5, 50 gives 3.25 and 100 gives 6.
  return clampSmoothness(settings.smoothness) * 5.5 / 100 + 0.5;
}

FitSettings strokeFitSettings(const FreehandSettings& settings, double sampleDist) {
  const double s = clampSmoothness(settings.smoothness);
  FitSettings f;
  f.fit = settings.fit;
  f.tolerance = (s * 5.5 / 100 + 0.5) * sampleDist;
  // Smoothness 50 and a sample distance of 0.2 give 3 * 0.2 * 0.5 * 100 = 30; a distance of 1
  // would give 150, which is cut to 100.
  const double smoothing = (s * 4 / 100 + 1) * sampleDist * 0.5 * 100;
  f.smoothing = std::isnan(smoothing) ? 0 : std::clamp(smoothing, 0.0, 100.0);
  f.keepCorners = settings.keepCorners;
  f.cornerAngle = settings.cornerAngle;
  return f;
}

void beginStroke(Stroke& stroke, double x, double y, double sampleDist, const FreehandSettings& settings) {
  stroke = Stroke{};
  stroke.points = {Vec2{x, y}};
  // The step stays above zero so that a repeated position, at distance 0, is still rejected.
  stroke.sampleDist = std::isnan(sampleDist) ? 1e-9 : std::max(sampleDist, 1e-9);
  stroke.tailStart = 0;
  stroke.tailAnchor = {x, y};
  stroke.fitSettings = strokeFitSettings(settings, stroke.sampleDist);
  stroke.committed = newPath(false);
  stroke.tail = newPath(false);
  moveTo(stroke.tail, x, y);
}

void addStrokePoint(Stroke& stroke, double x, double y) {
  if (stroke.points.empty()) return;
  const Vec2 p{x, y};
  // Written as a negation so that NaN coordinates are rejected too.
  if (!(dist(p, stroke.points.back()) >= stroke.sampleDist)) return;
  stroke.points.push_back(p);
  refitTail(stroke);
  const int k = segmentCount(stroke.tail);
  // The last segments stay in the tail because later points can still reshape them. The second
  // case limits the raw points refitted per event when a long tail yields few segments.
  if (k >= 5)
    commitTail(stroke, 2);
  else if (int(stroke.points.size()) - stroke.tailStart >= 601 && k >= 2)
    commitTail(stroke, 1);
}

bool strokeStarted(const Stroke& stroke) { return !stroke.points.empty(); }

bool strokeNearStart(const Stroke& stroke, double x, double y) {
  if (stroke.points.size() <= 2) return false;
  const Vec2 first = stroke.points.front();
  if (!(dist(Vec2{x, y}, first) <= 10 * stroke.sampleDist)) return false;
  // A scribble that never left the start is not closed.
  for (Vec2 p : stroke.points) {
    if (dist(p, first) > 25 * stroke.sampleDist) return true;
  }
  return false;
}

Path strokePath(const Stroke& stroke) { return joined(stroke.committed, stroke.tail); }

Path finishStroke(Stroke& stroke, double x, double y, bool close) {
  if (stroke.points.empty()) return newPath(false);
  const Vec2 p{x, y};
  const Vec2 last = stroke.points.back();
  // The release position ends the stroke exactly. Closer than one step it replaces the last point,
  // unless that is the only one, which must stay as the start.
  if (std::fabs(p.x - last.x) > 1e-9 || std::fabs(p.y - last.y) > 1e-9) {
    if (stroke.points.size() < 2)
      stroke.points.push_back(p);
    else if (dist(p, last) < stroke.sampleDist)
      stroke.points.back() = p;
    else
      stroke.points.push_back(p);
  }
  // Trimming works on a copy, since the long-stroke branch below refits from the stroke's own
  // points.
  Polyline pts = stroke.points;
  if (close) {
    while (pts.size() > 3 && dist(pts.back(), pts.front()) < 2 * stroke.sampleDist) pts.pop_back();
  }
  Path result = newPath(false);
  if (pts.size() > 1) {
    const Path raw = pathFromPoints(pts, close);
    const double len = pathLength(raw);
    const double tol = stroke.fitSettings.tolerance;
    if (!(len < 2 * stroke.sampleDist)) {
      // The length is measured in tolerances. At smoothness 50 a tolerance is 3.25 steps, so the
      // whole stroke is refitted up to 13000 steps.
      if (len / std::max(tol, 1e-9) <= 4000) {
        result = fitPath(raw, stroke.fitSettings);
      } else {
        // A long stroke keeps its frozen front; only the tail is fitted again.
        refitTail(stroke);
        result = strokePath(stroke);
        if (close && result.verts.size() > 2) {
          result.verts.pop_back();
          result.closed = true;
        }
      }
    }
  }
  stroke = Stroke{};
  return result;
}

SegmentKindCounts countSegmentKinds(const Path& path) {
  SegmentKindCounts c;
  const int segs = segmentCount(path);
  for (int i = 0; i < segs; ++i) {
    const SegmentKind k = path.verts[size_t(i)].kind;
    if (k == SegmentKind::line)
      ++c.lines;
    else if (k == SegmentKind::arc)
      ++c.arcs;
    else
      ++c.curves;
  }
  return c;
}

}  // namespace mirsel
