// The undercut of a cutter: at every sampled height, how far its outline reaches beyond the part
// of it that is solid from that height to the top; and the half cross-section of that zone, with
// outward normals, that the swept mesh carries along the toolpath.
#include <algorithm>
#include <cmath>

#include "geometry/simplify.h"
#include "toolpaths/sweptmesh.h"
#include "tools/cutter.h"
#include "tools/formtool.h"

namespace mirsel {

UndercutProfile undercutProfile(const Tool& tool) {
  UndercutProfile prof;
  if (!tool || !formToolUndercuts(*tool)) return prof;
  prof.height = profileHeight(*tool);
  const std::vector<ProfileBand> bands = formToolBands(*tool);
  prof.outer.assign(kUndercutSamples, 0);
  prof.inner.assign(kUndercutSamples, 0);
  for (int i = 0; i < kUndercutSamples; ++i) {
    const double z = i * prof.height / (kUndercutSamples - 1);
    double outer = 0, inner = 0;
    for (const ProfileBand& band : bands) {
      for (const HeightSpan& s : band.spans) {
        if (s.lo - 1e-6 <= z && z <= s.hi + 1e-6) outer = std::max(outer, band.rHi);
        if (s.hi >= 500000 && s.lo <= z + 1e-6) inner = std::max(inner, band.rHi);
      }
    }
    prof.outer[i] = outer;
    prof.inner[i] = inner;
    prof.maxUndercut = std::max(prof.maxUndercut, outer - inner);
  }
  return prof;
}

std::vector<Vec2> simplifyProfile(const std::vector<Vec2>& points, double tolerance) {
  const size_t n = points.size();
  if (n <= 2) return points;
  std::vector<bool> keep(n, false);
  keep[0] = keep[n - 1] = true;
  // A point's distance is from the whole line through its span's ends, not from the segment.
  markDouglasPeuckerSpan(
      0, n - 1, tolerance,
      [&](size_t a, size_t b, size_t i) {
        const Vec2 pa = points[a], ab = points[b] - pa;
        const double len = length(ab);
        return len <= 1e-12 ? dist(points[i], pa) : std::fabs(cross(ab, points[i] - pa)) / len;
      },
      keep);
  std::vector<Vec2> out;
  for (size_t i = 0; i < n; ++i) {
    if (keep[i]) out.push_back(points[i]);
  }
  return out;
}

UndercutSection undercutSection(const UndercutProfile& profile) {
  UndercutSection sec;
  const int n = static_cast<int>(std::min(profile.outer.size(), profile.inner.size()));
  if (!(profile.maxUndercut > 1e-6) || n < 2) return sec;
  const double maxR = *std::max_element(profile.outer.begin(), profile.outer.begin() + n);
  const double threshold = std::max(0.0001 * maxR, 1e-6);
  int first = -1, last = -1;
  for (int i = 0; i < n; ++i) {
    if (profile.outer[i] - profile.inner[i] > threshold) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return sec;
  if (first == last) {
    if (last + 1 < n) {
      ++last;
    } else {
      --first;
    }
  }
  const double dz = profile.height / (kUndercutSamples - 1);
  std::vector<Vec2> edge;
  for (int e = first; e <= last; ++e) edge.push_back({std::max(profile.outer[e], profile.inner[e]), e * dz});
  edge = simplifyProfile(edge, 0.003 * maxR);
  sec.maxRadius = maxR;
  sec.zLow = edge.front().y;
  sec.zHigh = edge.back().y;

  std::vector<Vec2> P;
  P.push_back({0, sec.zLow});
  P.insert(P.end(), edge.begin(), edge.end());
  P.push_back({0, sec.zHigh});
  const size_t segs = P.size() - 1;
  std::vector<Vec2> normals(segs);
  for (size_t j = 0; j < segs; ++j) {
    const Vec2 d = P[j + 1] - P[j];
    const double l = length(d);
    normals[j] = l <= 1e-12 ? Vec2{1, 0} : Vec2{d.y / l, -d.x / l};
  }
  // Joints between two edge segments (not the bottom or the top one) bending by less than 30
  // degrees share one normal, so that a curved edge shades smoothly.
  std::vector<Vec2> startN(normals), endN(normals);
  for (size_t j = 1; j + 2 < segs; ++j) {
    if (dot(normals[j], normals[j + 1]) > 0.8660254037844387) {
      const Vec2 s = normals[j] + normals[j + 1];
      const Vec2 m = s / std::max(length(s), 1e-12);
      endN[j] = m;
      startN[j + 1] = m;
    }
  }
  for (size_t j = 0; j < segs; ++j) {
    const int32_t base = static_cast<int32_t>(sec.vertices.size());
    sec.vertices.push_back({P[j].x, P[j].y, startN[j].x, startN[j].y});
    sec.vertices.push_back({P[j + 1].x, P[j + 1].y, endN[j].x, endN[j].y});
    sec.lines.push_back({base, base + 1});
  }
  return sec;
}

}  // namespace mirsel
