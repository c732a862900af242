// The undercut zone of a cutter swept along a toolpath: two side surfaces per piece, half-turns
// round the ends of every connected run, mitres or fans at corners and caps where the inner sides
// of a corner overlap, plus a model of the zone itself; and how much of it a simulation has reached.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "toolpaths/sweptmesh.h"
#include "tools/formtool.h"

namespace mirsel {

namespace {

constexpr double kPi = std::numbers::pi;

Vec2 xyDir(const SweepSegment& s) {
  const Vec2 d{s.p1.x - s.p0.x, s.p1.y - s.p0.y};
  const double l = length(d);
  // A segment without length in the plane has no direction, so a fixed one stands in and keeps the
  // division away from zero.
  return l <= 1e-12 ? Vec2{1, 0} : d / l;
}

double xyLength(const SweepSegment& s) { return std::hypot(s.p1.x - s.p0.x, s.p1.y - s.p0.y); }

Vec3 toVec3(const SweptVertex& v) { return {v.x, v.y, v.z}; }

// The tag is the segment's index on the rings that end a segment, -1 on other parts of the sweep
// and 1e9 on the model of the zone.
void pushVertex(SweptMesh& mesh, double x, double y, double z, double nx, double ny, double nz, double lateral,
                double along, double profileZ, double tag) {
  mesh.vertices.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                           static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz),
                           static_cast<float>(lateral), static_cast<float>(along), static_cast<float>(profileZ),
                           static_cast<float>(tag)});
}

// A half-turn of eleven rings between two rings at one centre, turning from `from` by steps of
// 15 degrees (sign +1 anticlockwise).
void addHalfTurn(SweptMesh& mesh, const UndercutSection& sec, Vec3 c, Vec2 from, double sign, int32_t first,
                 int32_t last) {
  int32_t prev = first;
  for (int k = 1; k <= 11; ++k) {
    const Vec2 d = rotateXY(from, sign * k * kPi / 12);
    const int32_t r = addSectionRing(mesh, sec, c, d.x, d.y, 1, 1, -1);
    joinRings(mesh, sec, prev, r);
    prev = r;
  }
  joinRings(mesh, sec, prev, last);
}

}  // namespace

Vec2 rotateXY(Vec2 v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

std::vector<SweepSegment> feedSegments(const ToolpathData& tp) {
  std::vector<SweepSegment> out;
  if (!tp.tool || !formToolUndercuts(*tp.tool)) return out;
  Vec3 pos{tp.homeX, tp.homeY, tp.homeZ};
  for (size_t i = 0; i < tp.moves.size(); ++i) {
    const Move& m = tp.moves[i];
    const Vec3 end{m.x, m.y, m.z};
    const int32_t index = static_cast<int32_t>(std::min<size_t>(i, INT32_MAX));
    const bool still = std::hypot(end.x - pos.x, end.y - pos.y) <= 1e-9;
    // Rapids and moves without travel in the plane add no segment, but pos still moves on below,
    // so the next segment starts at the right place.
    if (m.kind == MoveKind::rapid || still) {
    } else if (m.kind == MoveKind::feed || m.kind == MoveKind::plunge) {
      out.push_back({pos, end, index});
    } else if (m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw) {
      const double radius = std::hypot(end.x - m.cx, end.y - m.cy);
      const double a0 = std::atan2(pos.y - m.cy, pos.x - m.cx);
      const double a1 = std::atan2(end.y - m.cy, end.x - m.cx);
      // The raw difference may have the wrong sign for the direction of the arc, so whole turns
      // are added or taken away. From 170 to -170 degrees anticlockwise, -340 becomes 20;
      // clockwise it stays -340.
      double sweep = a1 - a0;
      if (m.kind == MoveKind::arcCcw) {
        while (sweep <= 1e-9) sweep += 2 * kPi;
      } else {
        while (sweep >= -1e-9) sweep -= 2 * kPi;
      }
      // Pieces of at most pi/32, or 5.625 degrees, and at least two: a sweep of 20 degrees makes
      // four. Height is spread evenly over them, so a helical arc keeps its slope.
      const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 32))));
      Vec3 from = pos;
      for (int j = 1; j <= n; ++j) {
        const double ang = a0 + sweep * j / n;
        const Vec3 to{m.cx + radius * std::cos(ang), m.cy + radius * std::sin(ang),
                      pos.z + (end.z - pos.z) * j / n};
        out.push_back({from, to, index});
        from = to;
      }
    }
    pos = end;
  }
  return out;
}

std::vector<SweepSegment> undercutSegments(const ToolpathData& tp, double stockTop) {
  std::vector<SweepSegment> all = feedSegments(tp);
  // A NaN or infinitely high stock top means no filtering. Leaving on an empty list also ensures
  // that the tool is set when it is dereferenced below, as feedSegments returns nothing without
  // one.
  if (std::isnan(stockTop) || stockTop == std::numeric_limits<double>::infinity() || all.empty()) return all;
  const double start = undercutHeight(*tp.tool);
  std::vector<SweepSegment> kept;
  for (const SweepSegment& s : all) {
    // Judged at the lower end of the segment, so one that dips under the stock top only partway is
    // kept whole. A dropped segment leaves a gap, which buildSweptMesh treats as the end of one
    // run and the start of another.
    if (std::min(s.p0.z, s.p1.z) + start < stockTop - 0.001) kept.push_back(s);
  }
  return kept;
}

int32_t addSectionRing(SweptMesh& mesh, const UndercutSection& section, Vec3 centre, double a, double b,
                       double scale, double side, double tag) {
  // Vertices are appended in the order of the section, so ring start plus section index finds the
  // same section point in any ring; joinRings and addSectionCap rely on this.
  const int32_t first = static_cast<int32_t>(mesh.vertices.size());
  for (const SectionVertex& v : section.vertices) {
    // (a, b) is the unit direction in which the section's radius points. The scale stretches only
    // the position, for mitres, and leaves the normal at unit length; the lower bound on l avoids
    // dividing by zero.
    const double l = std::max(std::hypot(v.nr, v.nz), 1e-300);
    pushVertex(mesh, centre.x + v.r * a * scale, centre.y + v.r * b * scale, centre.z + v.z, v.nr * a / l,
               v.nr * b / l, v.nz / l, v.r * side, 0, v.z, tag);
  }
  return first;
}

void addOrientedTriangle(SweptMesh& mesh, int32_t i0, int32_t i1, int32_t i2, Vec3 reference) {
  const Vec3 p0 = toVec3(mesh.vertices[i0]), p1 = toVec3(mesh.vertices[i1]), p2 = toVec3(mesh.vertices[i2]);
  // Triangles with a vanishing edge are left out, for example where both rings meet on the axis.
  // The number of indices per segment therefore varies, which is why buildSweptMesh records the
  // counts as it goes.
  if (length(p1 - p0) <= 1e-6 || length(p2 - p0) <= 1e-6 || length(p2 - p1) <= 1e-6) return;
  // The winding is chosen so that the triangle's normal points to the same side as reference,
  // whatever order the corners come in.
  const bool same = dot(cross(p1 - p0, p2 - p0), reference) >= 0;
  mesh.indices.push_back(i0);
  mesh.indices.push_back(same ? i1 : i2);
  mesh.indices.push_back(same ? i2 : i1);
}

void joinRings(SweptMesh& mesh, const UndercutSection& section, int32_t ringA, int32_t ringB) {
  auto normal = [&](int32_t k) {
    const SweptVertex& v = mesh.vertices[k];
    return Vec3{v.nx, v.ny, v.nz};
  };
  for (const auto& [i, j] : section.lines) {
    const int32_t ai = ringA + i, aj = ringA + j, bi = ringB + i, bj = ringB + j;
    // The sum of the four vertex normals gives the outward side of the quad, so callers may pass
    // the two rings in either order.
    const Vec3 ref = normal(ai) + normal(aj) + normal(bj) + normal(bi);
    addOrientedTriangle(mesh, ai, aj, bj, ref);
    addOrientedTriangle(mesh, ai, bj, bi, ref);
  }
}

void addCornerFan(SweptMesh& mesh, const UndercutSection& section, Vec3 centre, int32_t fromRing, int32_t toRing,
                  Vec2 startDir, double angle) {
  // Steps of at most 15 degrees; a turn of 40 degrees takes three steps and two new rings. The
  // small subtraction keeps an exact multiple from being rounded up to one step more.
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(angle) / (kPi / 12) - 1e-9)));
  int32_t prev = fromRing;
  for (int k = 1; k <= n; ++k) {
    // The last step joins the existing ring instead of making a new one, so the fan closes on the
    // vertices the next segment starts from.
    int32_t ring = toRing;
    if (k < n) {
      const Vec2 d = rotateXY(startDir, k * angle / n);
      ring = addSectionRing(mesh, section, centre, d.x, d.y, 1, 1, -1);
    }
    joinRings(mesh, section, prev, ring);
    prev = ring;
  }
}

void addSectionCap(SweptMesh& mesh, const UndercutSection& section, Vec3 centre, int32_t ring, Vec3 reference) {
  const int32_t count = static_cast<int32_t>(section.vertices.size());
  const int32_t copies = static_cast<int32_t>(mesh.vertices.size());
  for (int32_t k = 0; k < count; ++k) {
    // Copied by value before the push, since growing the vector may move its storage. The cap
    // needs its own vertices because the ring's carry the normals of the side surface, while these
    // are set to zero.
    SweptVertex v = mesh.vertices[ring + k];
    v.nx = v.ny = v.nz = 0;
    v.tag = -1;
    mesh.vertices.push_back(v);
  }
  const int32_t axis = static_cast<int32_t>(mesh.vertices.size());
  // The same section points moved onto the axis; the cap fills the flat area between them and the
  // copied ring.
  for (const SectionVertex& s : section.vertices) pushVertex(mesh, centre.x, centre.y, centre.z + s.z, 0, 0, 0, 0, 0, 0, -1);
  for (const auto& [i, j] : section.lines) {
    addOrientedTriangle(mesh, copies + i, copies + j, axis + j, reference);
    addOrientedTriangle(mesh, copies + i, axis + j, axis + i, reference);
  }
}

// Walks the segments once and appends triangles in cutting order, so that a prefix of the index
// list is the zone as far as some segment. Each segment joins the left and right rings it starts
// with to those at its end, then hands rings on to the next. The model of the zone comes after all
// segments, followed by the table from moves to segments.
SweptMesh buildSweptMesh(const UndercutProfile& profile, const std::vector<SweepSegment>& segments,
                         int32_t moveCount) {
  SweptMesh mesh;
  const UndercutSection sec = undercutSection(profile);
  mesh.section = sec;
  mesh.maxRadius = sec.maxRadius;
  mesh.zLow = sec.zLow;
  mesh.zHigh = sec.zHigh;
  const size_t moves = static_cast<size_t>(std::max(moveCount, 0));
  // Without a usable section or segments the segment list stays empty, and sweptMeshProgress then
  // reports nothing to draw.
  if (sec.lines.size() <= 2 || segments.empty()) {
    mesh.moveToSegment.assign(moves, 0);
    return mesh;
  }
  mesh.segments = segments;
  const size_t count = segments.size();
  mesh.sideIndexCounts.resize(count);
  mesh.endIndexCounts.resize(count);
  mesh.runEnds.resize(count);
  const int32_t ringSize = static_cast<int32_t>(sec.vertices.size());
  mesh.vertices.reserve(count * 2 * static_cast<size_t>(ringSize) + 64);

  int32_t startL = 0, startR = 0;
  for (size_t K = 0; K < count; ++K) {
    const SweepSegment& seg = segments[K];
    const Vec3 S = seg.p0, E = seg.p1;
    const Vec2 dir = xyDir(seg);
    const Vec2 left{-dir.y, dir.x}, right{dir.y, -dir.x};
    // A run goes on only where a segment starts within 1e-6 of the previous end, measured in
    // space, so a change of height also breaks it.
    const bool startsRun = K == 0 || length(S - segments[K - 1].p1) >= 1e-6;
    const bool endsRun = K + 1 == count || length(segments[K + 1].p0 - E) >= 1e-6;
    const double tag = static_cast<double>(K);

    if (startsRun) {
      startL = addSectionRing(mesh, sec, S, left.x, left.y, 1, 1, -1);
      startR = addSectionRing(mesh, sec, S, right.x, right.y, 1, -1, -1);
      // Turning anticlockwise from the left side passes behind the start of the segment and
      // reaches the right side; the half-turn at the end of a run goes clockwise and passes in
      // front.
      addHalfTurn(mesh, sec, S, left, 1, startL, startR);
    }

    int32_t endL = 0, endR = 0, nextL = 0, nextR = 0;
    double Y = 0;
    Vec2 W{1, 0};
    if (!endsRun) {
      W = xyDir(segments[K + 1]);
      // The signed turn in the plane, positive to the left: from (1, 0) to (0, 1) it is plus a
      // quarter turn.
      Y = std::atan2(cross(dir, W), dot(dir, W));
    }
    const bool corner = !endsRun && std::fabs(Y) >= 0.001;
    bool outerTwo = false, innerTwo = false;
    int32_t outerEnd = 0, outerNext = 0, innerEnd = 0, innerNext = 0;
    double s = 0;
    // Nearly straight on, so one ring per side serves as the end of this segment and the start of
    // the next.
    if (!corner) {
      endL = nextL = addSectionRing(mesh, sec, E, left.x, left.y, 1, 1, tag);
      endR = nextR = addSectionRing(mesh, sec, E, right.x, right.y, 1, -1, tag);
    } else {
      // s times left points to the outer side of the corner: to the right on a left turn (s = -1),
      // to the left on a right turn.
      s = Y > 0 ? -1 : 1;
      const Vec2 leftW{-W.y, W.x};
      const Vec2 m = normalized(left + leftW);
      // On the bisector the radius must grow by this factor to meet both walls, 1.155 for a turn
      // of 60 degrees. Close to a reversal bisector and stretch become useless, but both sides
      // then take the branches with two rings.
      const double stretch = 1 / std::cos(Y / 2);
      if (std::fabs(Y) <= 0.20943951023931953) {
        outerEnd = outerNext = addSectionRing(mesh, sec, E, s * m.x, s * m.y, stretch, s, tag);
      } else {
        // A sharper turn would push the mitre too far out, so each segment keeps its own ring and
        // a fan below fills the gap between them.
        outerTwo = true;
        outerEnd = addSectionRing(mesh, sec, E, s * left.x, s * left.y, 1, s, tag);
        outerNext = addSectionRing(mesh, sec, E, s * leftW.x, s * leftW.y, 1, s, -1);
      }
      const double shorter = std::min(xyLength(seg), xyLength(segments[K + 1]));
      // The inner mitre cuts tan(|Y| / 2) * maxRadius off each wall, and half a segment is allowed
      // for it because its other end may lose as much. For 40 degrees and radius 10 that is 3.64,
      // so the shorter segment must measure at least 7.28.
      if (std::fabs(Y) < kPi / 3 && shorter * 0.5 >= std::tan(std::fabs(Y) / 2) * sec.maxRadius) {
        innerEnd = innerNext = addSectionRing(mesh, sec, E, -s * m.x, -s * m.y, stretch, -s, tag);
      } else {
        innerTwo = true;
        innerEnd = addSectionRing(mesh, sec, E, -s * left.x, -s * left.y, 1, -s, tag);
        innerNext = addSectionRing(mesh, sec, E, -s * leftW.x, -s * leftW.y, 1, -s, -1);
      }
      // A right turn (s = +1) has its outer side on the left.
      endL = s > 0 ? outerEnd : innerEnd;
      nextL = s > 0 ? outerNext : innerNext;
      endR = s > 0 ? innerEnd : outerEnd;
      nextR = s > 0 ? innerNext : outerNext;
    }

    joinRings(mesh, sec, startL, endL);
    joinRings(mesh, sec, startR, endR);
    // Taken before the half-turn and any corner pieces, so a segment still being cut can be shown
    // without the end that follows it.
    mesh.sideIndexCounts[K] = static_cast<int32_t>(mesh.indices.size());
    if (endsRun) addHalfTurn(mesh, sec, E, left, -1, endL, endR);
    mesh.endIndexCounts[K] = static_cast<int32_t>(mesh.indices.size());
    mesh.runEnds[K] = endsRun;

    if (corner) {
      if (outerTwo) addCornerFan(mesh, sec, E, outerEnd, outerNext, s * left, Y);
      if (innerTwo) {
        // The two inner walls run into each other here, so each is closed by a cap across the
        // corner point, one facing along the old direction and one facing back against the new.
        addSectionCap(mesh, sec, E, innerEnd, {dir.x, dir.y, 0});
        addSectionCap(mesh, sec, E, innerNext, {-W.x, -W.y, 0});
      }
    }
    startL = nextL;
    startR = nextR;
  }

  // The zone itself, half a solid of revolution on the positive x side, tip at the origin.
  mesh.toolFirstIndex = static_cast<int32_t>(mesh.indices.size());
  int32_t prev = -1;
  for (int a = 0; a <= 12; ++a) {
    // Thirteen rings from +y through +x to -y. With this layout the lateral value equals y and the
    // along value equals x.
    const double th = a * kPi / 12, sn = std::sin(th), cs = std::cos(th);
    const int32_t ring = static_cast<int32_t>(mesh.vertices.size());
    for (const SectionVertex& v : sec.vertices) {
      const double l = std::max(std::hypot(v.nr, v.nz), 1e-300);
      pushVertex(mesh, v.r * sn, v.r * cs, v.z, v.nr * sn / l, v.nr * cs / l, v.nz / l, v.r * cs, v.r * sn, v.z, 1e9);
    }
    if (prev >= 0) joinRings(mesh, sec, prev, ring);
    prev = ring;
  }
  mesh.toolIndexCount = static_cast<int32_t>(mesh.indices.size()) - mesh.toolFirstIndex;

  mesh.moveToSegment.assign(moves, 0);
  size_t k = 0;
  for (size_t move = 0; move < moves; ++move) {
    while (k < count && static_cast<size_t>(std::max(segments[k].moveIndex, 0)) <= move) ++k;
    // The number of segments made by this move and those before it, which needs segments sorted by
    // move. Segments from moves 1, 1 and 3 give 0, 2, 2, 3, 3 for five moves.
    mesh.moveToSegment[move] = static_cast<int32_t>(k);
  }
  return mesh;
}

SweptProgress sweptMeshProgress(const SweptMesh& mesh, int32_t movesDone, bool partial, Vec3 toolPosition) {
  SweptProgress out;
  if (movesDone <= 0 || mesh.segments.empty() || mesh.moveToSegment.empty()) return out;
  const size_t n = std::min(static_cast<size_t>(movesDone), mesh.moveToSegment.size());
  const size_t g = n - 1;
  const int32_t m = mesh.moveToSegment[g];
  // Segments o up to but not including m belong to the latest move. If it made none, as a rapid
  // does, the two are equal and the last finished segment decides the result.
  const int32_t o = n == 1 ? 0 : mesh.moveToSegment[g - 1];
  int32_t r = -1;
  double t = 1;
  bool inside = false;
  if (partial && o < m) {
    double best = std::numeric_limits<double>::infinity();
    double bestT = 0;
    for (int32_t k = o; k < m; ++k) {
      const SweepSegment& s = mesh.segments[k];
      const Vec3 d = s.p1 - s.p0;
      const double len2 = dot(d, d);
      // Projects the tool position onto the segment, limited to its ends; the piece of the move
      // nearest to the tool is taken as the one being cut, and on a tie the earlier one.
      const double tk = std::sqrt(len2) < 1e-9 ? 0.0 : std::clamp(dot(toolPosition - s.p0, d) / len2, 0.0, 1.0);
      const double dk = length(toolPosition - (s.p0 + d * tk));
      if (r < 0 || dk < best - 1e-9) {
        best = dk;
        r = k;
        bestT = tk;
      }
    }
    if (bestT < 0.999999999) {
      inside = true;
      t = bestT;
    } else {
      r = -1;
    }
  }
  if (!inside) {
    r = m - 1;
    t = 1;
    if (r < 0) return out;
    // A finished run includes its closing half-turn and has no active segment. Elsewhere the last
    // segment stays active at its full length, since the corner after it has not been cut yet.
    if (mesh.runEnds[r]) {
      out.indexCount = mesh.endIndexCounts[r];
      return out;
    }
  }
  const SweepSegment& s = mesh.segments[r];
  const Vec2 dir = xyDir(s);
  // The count takes in the walls of segment r at full length; point and dir tell how far along it
  // the tool has come.
  out.indexCount = mesh.sideIndexCounts[r];
  out.activeSegment = r;
  out.point = s.p0 + (s.p1 - s.p0) * t;
  out.leftNormal = {-dir.y, dir.x, 0};
  out.dir = {dir.x, dir.y, 0};
  out.partial = true;
  return out;
}

}  // namespace mirsel
