// Cutting a path at positions, taking pieces of it, and chaining paths whose ends meet.
#include "vectors/pathedit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/errors.h"

#include "geometry/path.h"
#include "geometry/segmentgrid.h"

namespace mirsel {

namespace {

// Handed to closestOnPath when removeSection looks for the segment nearest the picked point.
constexpr double kPickTol = 0.002;

// The open end of a piece carries no segment.
void endAsLine(Path& piece) {
  // An empty piece has no last vertex to change.
  if (piece.verts.empty()) return;
  PathVertex& last = piece.verts.back();
  last.kind = SegmentKind::line;
  last.bulge = 0;
}

// The test is a square, not a circle: with tol 0.1, (0,0) and (0.1,0.1) meet although they lie
// about 0.14 apart.
bool meets(Vec2 a, Vec2 b, double tol) { return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol; }

Vec2 startOf(const Path& p) { return p.verts.front().p; }
// A closed path ends where it starts, so both ends give its first vertex. Neither function may be
// given a path without vertices.
Vec2 endOf(const Path& p) { return p.closed ? p.verts.front().p : p.verts.back().p; }

// q appended to the chain: the chain's last vertex takes q's first segment.
void appendPath(Path& chain, const Path& q) {
  // Fewer than two vertices means no segment to add. The chain itself must already hold a vertex.
  if (q.verts.size() < 2) return;
  PathVertex joint = q.verts.front();
  // A vertex carries the segment that leaves it, so the joint needs q's kind, bulge and control
  // points. It keeps the chain's position, so a gap within the tolerance closes without adding a
  // tiny segment.
  joint.p = chain.verts.back().p;
  chain.verts.back() = joint;
  chain.verts.insert(chain.verts.end(), q.verts.begin() + 1, q.verts.end());
}

}  // namespace

// Splits one segment without changing its shape. The vertex at the segment's start keeps the first
// part and the added vertex carries the second. A t close to either end returns the existing
// vertex, so the caller can tell from the vertex count whether anything was inserted.
int insertVertexAt(Path& path, int segment, double t) {
  const int n = int(path.verts.size());
  if (segment < 0 || segment >= segmentCount(path)) {
    throw IndexError("path segment index out of range: " + std::to_string(segment));
  }
  if (t <= 1e-6) return segment;
  // On a closed path the last segment ends at vertex 0: with n = 4, segment 3 at t = 1 gives 0.
  if (t >= 0.999999) return path.closed ? (segment + 1) % n : segment + 1;
  PathVertex& v = path.verts[size_t(segment)];
  const Vec2 p0 = v.p, p1 = path.verts[size_t((segment + 1) % n)].p;
  PathVertex added;
  if (v.kind == SegmentKind::arc) {
    const ArcGeom arc = arcFromBulge(p0, p1, v.bulge);
    if (arc.sweep != 0) {
      added.p = arcPointAt(arc, t);
      added.kind = SegmentKind::arc;
      // A bulge is the tangent of a quarter of the sweep. A half circle has sweep pi and bulge 1;
      // cut at t = 0.5, each half gets tan(pi/8), about 0.414.
      added.bulge = std::tan(arc.sweep * (1 - t) / 4);
      v.bulge = std::tan(arc.sweep * t / 4);
    } else {
      // An arc with no sweep has no circle to follow, so the point is taken on the chord.
      added.p = p0 + (p1 - p0) * t;
      added.kind = SegmentKind::arc;
      added.bulge = v.bulge;
    }
  } else if (v.kind == SegmentKind::bezier) {
    // De Casteljau's construction: repeated interpolation ends at m on the curve. The first part
    // has the controls a and d, the second e and c, and together they trace the old curve.
    const Vec2 a = p0 + (v.c1 - p0) * t, b = v.c1 + (v.c2 - v.c1) * t, c = v.c2 + (p1 - v.c2) * t;
    const Vec2 d = a + (b - a) * t, e = b + (c - b) * t, m = d + (e - d) * t;
    v.c1 = a;
    v.c2 = d;
    added.p = m;
    added.kind = SegmentKind::bezier;
    added.c1 = e;
    added.c2 = c;
  } else {
    added.p = p0 + (p1 - p0) * t;
  }
  // The insertion may move the vertices in memory, so v must not be used after this line.
  path.verts.insert(path.verts.begin() + segment + 1, added);
  return segment + 1;
}

// Works from the highest position down, so an insertion leaves the segment numbers of the
// positions still to come unchanged. Cuts already recorded lie further along and are shifted
// instead.
InsertedCuts insertCuts(const Path& path, std::vector<double> positions) {
  InsertedCuts out{path, {}};
  std::sort(positions.begin(), positions.end());
  const int segs = segmentCount(path);
  if (segs == 0) return out;
  std::vector<int32_t> recorded;
  bool haveLast = false;
  int lastSeg = 0;
  double lastFrac = 0;
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    const double p = *it;
    if (std::isnan(p)) continue;
    const double fl = std::floor(p);
    // Limited as a double before the conversion, so a huge position can't overflow the int. A
    // position past the end gets the last segment and a fraction of 1 or more, which snaps to the
    // end vertex; a negative one snaps to vertex 0.
    const int s = fl < 0 ? 0 : fl > double(segs - 1) ? segs - 1 : int(fl);
    const double f = p - s;
    double use = f;
    // After a cut, segment s is just the part before that cut, so the fraction is rescaled to it.
    // For 2.25 and 2.75, the cut at 0.75 comes first, and 0.25 then becomes 0.25 / 0.75, a third
    // of what is left.
    if (haveLast && lastSeg == s) use = lastFrac <= 1e-12 ? 0 : f / lastFrac;
    const size_t before = out.path.verts.size();
    const int v = insertVertexAt(out.path, s, use);
    // A position that snapped to a vertex leaves the indices and the segment as they were, so
    // neither the shift nor the last cut's fraction applies to it.
    if (out.path.verts.size() != before) {
      for (int32_t& r : recorded) {
        if (r >= v) ++r;
      }
      haveLast = true;
      lastSeg = s;
      lastFrac = f;
    }
    recorded.push_back(v);
  }
  // Indices come in falling order except for a wrap to vertex 0, and several positions may snap to
  // the same vertex. Callers rely on ascending cuts without repeats.
  std::sort(recorded.begin(), recorded.end());
  recorded.erase(std::unique(recorded.begin(), recorded.end()), recorded.end());
  out.cuts = std::move(recorded);
  return out;
}

// Needs ascending cuts: the last one at or before the segment bounds it below, the first one after
// it bounds it above. Segment s starts at vertex s, so a cut at s itself counts as below.
CutRange cutsAround(const std::vector<int32_t>& cuts, int vertexCount, int segment, bool closed) {
  CutRange r;
  int32_t below = -1, above = -1;
  for (int32_t c : cuts) {
    if (c <= segment) below = c;
    if (c > segment && above < 0) above = c;
  }
  if (!closed) {
    // On an open path the path's own end stands in for a missing cut.
    r.fromVertex = below >= 0 ? below : 0;
    r.toVertex = above >= 0 ? above : vertexCount - 1;
    r.whole = r.fromVertex == 0 && r.toVertex == vertexCount - 1;
    return r;
  }
  // One cut opens a loop but doesn't divide it, so there is no separate section.
  if (cuts.size() < 2) {
    r.whole = true;
    return r;
  }
  // The section may run over the loop's start: with cuts 2 and 5, segments 6 and 1 both give the
  // range from 5 to 2.
  r.fromVertex = below >= 0 ? below : cuts.back();
  r.toVertex = above >= 0 ? above : cuts.front();
  return r;
}

Path subPath(const std::vector<PathVertex>& verts, bool closed, int a, int b) {
  Path piece = newPath(false);
  const int n = int(verts.size());
  if (n == 0 || a < 0 || a >= n) return piece;
  int i = a;
  piece.verts.push_back(verts[size_t(i)]);
  // At most one lap: b is reached within n steps whenever it is a vertex.
  for (int steps = 0; steps < n; ++steps) {
    // Asking for two vertices first lets a == b go all the way round: with n = 4 and a = b = 1 the
    // piece is 1, 2, 3, 0, 1.
    if (i == b && piece.verts.size() >= 2) break;
    if (!closed && i == n - 1) break;
    i = (i + 1) % n;
    piece.verts.push_back(verts[size_t(i)]);
  }
  // The last vertex was copied together with the segment leaving it, which is not part of the
  // piece.
  endAsLine(piece);
  return piece;
}

std::vector<Path> splitAtCuts(const Path& path, const std::vector<double>& positions) {
  const InsertedCuts cp = insertCuts(path, positions);
  if (cp.cuts.empty()) return {path};
  const int n = int(cp.path.verts.size());
  std::vector<Path> pieces;
  if (!path.closed) {
    int start = 0;
    for (int32_t c : cp.cuts) {
      // A cut on the first vertex would make a piece without a segment.
      if (c <= start) continue;
      pieces.push_back(subPath(cp.path.verts, false, start, c));
      start = c;
    }
    // Nothing is left over when the last cut is the path's end.
    if (start < n - 1) pieces.push_back(subPath(cp.path.verts, false, start, n - 1));
    return pieces;
  }
  if (cp.cuts.size() == 1) return {subPath(cp.path.verts, true, cp.cuts[0], cp.cuts[0])};
  for (size_t k = 1; k < cp.cuts.size(); ++k) pieces.push_back(subPath(cp.path.verts, true, cp.cuts[k - 1], cp.cuts[k]));
  // The last piece runs from the final cut over the loop's start to the first cut.
  pieces.push_back(subPath(cp.path.verts, true, cp.cuts.back(), cp.cuts.front()));
  return pieces;
}

SectionSplit removeSection(const Path& path, const std::vector<double>& positions, Vec2 point) {
  SectionSplit out;
  const InsertedCuts cp = insertCuts(path, positions);
  if (segmentCount(cp.path) == 0) {
    out.removed = cp.path;
    return out;
  }
  const int n = int(cp.path.verts.size());
  // Searched on the path with its cuts inserted, so that hit.segment and the cut indices use the
  // same numbering.
  const PathHit hit = closestOnPath(cp.path, point.x, point.y, kPickTol);
  const CutRange r = cutsAround(cp.cuts, n, hit.segment, path.closed);
  if (r.whole) {
    out.removed = cp.path;
    return out;
  }
  out.removed = subPath(cp.path.verts, path.closed, r.fromVertex, r.toVertex);
  if (path.closed) {
    // The rest of the loop is the same walk with the two ends exchanged.
    out.kept.push_back(subPath(cp.path.verts, true, r.toVertex, r.fromVertex));
  } else {
    // A section that touches an end of the open path leaves nothing on that side.
    if (r.fromVertex > 0) out.kept.push_back(subPath(cp.path.verts, false, 0, r.fromVertex));
    if (r.toVertex < n - 1) out.kept.push_back(subPath(cp.path.verts, false, r.toVertex, n - 1));
  }
  return out;
}

Path sectionAt(const Path& path, const std::vector<double>& positions, Vec2 point) {
  return removeSection(path, positions, point).removed;
}

std::vector<Path> cutAtVertex(const Path& path, int vertex) {
  const int n = int(path.verts.size());
  if (vertex < 0 || vertex >= n || n <= 1) return {path};
  // The loop is opened at the vertex, which then appears as both the first and the last point.
  if (path.closed) return {subPath(path.verts, true, vertex, vertex)};
  if (vertex == 0 || vertex == n - 1) return {path};
  return {subPath(path.verts, false, 0, vertex), subPath(path.verts, false, vertex, n - 1)};
}

std::vector<Path> deleteSegment(const Path& path, int segment) {
  const int n = int(path.verts.size());
  if (segment < 0 || segment >= segmentCount(path)) return {path};
  std::vector<Path> out;
  if (path.closed) {
    // Starts at the segment's far end and goes round to its near end: with n = 4, deleting segment
    // 1 leaves 2, 3, 0, 1.
    Path piece = subPath(path.verts, true, (segment + 1) % n, segment);
    if (segmentCount(piece) >= 1) out.push_back(std::move(piece));
    return out;
  }
  // Deleting the first or last segment of an open path leaves one piece, and deleting its sole
  // segment leaves none.
  if (segment > 0) out.push_back(subPath(path.verts, false, 0, segment));
  if (segment + 1 < n - 1) out.push_back(subPath(path.verts, false, segment + 1, n - 1));
  return out;
}

Path setStartPoint(const Path& path, int vertex) {
  const int n = int(path.verts.size());
  if (!path.closed || n < 2 || vertex <= 0 || vertex >= n) return path;
  Path out = newPath(true);
  out.verts.reserve(size_t(n));
  // Each vertex brings its outgoing segment along, so the rotation changes the start but not the
  // shape.
  for (int k = 0; k < n; ++k) out.verts.push_back(path.verts[size_t((vertex + k) % n)]);
  return out;
}

// Grows a chain from each path not yet used, in input order, and takes in any path that meets
// either end. Each input is consumed once.
std::vector<Path> joinPaths(const std::vector<Path>& paths, double tol) {
  std::vector<Path> out;
  std::vector<bool> taken(paths.size(), false);
  for (size_t first = 0; first < paths.size(); ++first) {
    if (taken[first]) continue;
    taken[first] = true;
    Path chain = paths[first];
    if (chain.verts.empty()) {
      out.push_back(chain);
      continue;
    }
    bool joined = true;
    // Repeated until a full pass adds nothing, because a new end may meet a path that an earlier
    // pass skipped.
    while (joined) {
      joined = false;
      for (size_t k = 0; k < paths.size(); ++k) {
        if (taken[k]) continue;
        const Path& q = paths[k];
        if (q.verts.empty()) continue;
        const bool atEnd = meets(endOf(chain), startOf(q), tol) || meets(endOf(chain), endOf(q), tol);
        const bool atStart = meets(startOf(chain), endOf(q), tol) || meets(startOf(chain), startOf(q), tol);
        if (q.verts.size() < 2 && (atEnd || atStart)) {
          // A lone point adds nothing: it is consumed and the chain stays as it is.
        } else if (meets(endOf(chain), startOf(q), tol)) {
          appendPath(chain, q);
        } else if (meets(endOf(chain), endOf(q), tol)) {
          // Ends meet end to end, so q is turned round to continue from the chain's end.
          appendPath(chain, reversePath(q));
        } else if (meets(startOf(chain), endOf(q), tol)) {
          // To extend the front, the chain is appended to a copy of q, which keeps q's direction
          // and its end position at the joint.
          Path front = q;
          appendPath(front, chain);
          chain = std::move(front);
        } else if (meets(startOf(chain), startOf(q), tol)) {
          // With both starts together, the chain is reversed so that q can follow its new end. The
          // result therefore runs against the chain's old direction.
          chain = reversePath(chain);
          appendPath(chain, q);
        } else {
          continue;
        }
        taken[k] = true;
        joined = true;
      }
    }
    // Two vertices are too few to close: a short segment within the tolerance would otherwise
    // become a loop.
    if (chain.verts.size() >= 3 && meets(startOf(chain), endOf(chain), tol)) closePath(chain);
    out.push_back(std::move(chain));
  }
  return out;
}

}  // namespace mirsel
