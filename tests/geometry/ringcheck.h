// Checks shared by the boolean and offset tests: that rings are a normalised region (grid points,
// no crossing or overlapping edges, the region on the left of every edge and nothing on its
// right), and readers for the oracle fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/polyline.h"
#include "geometry/types.h"

namespace mirsel::geometrytest {

inline Polyline rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline Polyline reversed(Polyline r) {
  return Polyline(r.rbegin(), r.rend());
}

inline size_t pointCount(const Polygons& polys) {
  size_t n = 0;
  for (const Polyline& r : polys) n += r.size();
  return n;
}

// Empty when the rings form a normalised region; otherwise what is wrong. The test beside every edge
// works on coordinates up to about 2^58 grid units; probe = false leaves it out.
inline std::string normalisedProblem(const Polygons& polys, double scale = 10000, bool probe = true) {
  using i128 = __int128;
  struct Seg {
    int64_t ax, ay, bx, by;
  };
  std::vector<Seg> segs;
  for (size_t r = 0; r < polys.size(); ++r) {
    const Polyline& ring = polys[r];
    if (ring.size() < 3) return "ring " + std::to_string(r) + " has fewer than 3 points";
    for (size_t i = 0; i < ring.size(); ++i) {
      Vec2 a = ring[i] * scale, b = ring[(i + 1) % ring.size()] * scale;
      if (std::fabs(a.x - std::round(a.x)) > 1e-6 || std::fabs(a.y - std::round(a.y)) > 1e-6) {
        return "ring " + std::to_string(r) + " has a point off the grid";
      }
      Seg s{std::llround(a.x), std::llround(a.y), std::llround(b.x), std::llround(b.y)};
      if (s.ax == s.bx && s.ay == s.by) return "ring " + std::to_string(r) + " repeats a point";
      segs.push_back(s);
    }
  }
  auto cross = [](int64_t ux, int64_t uy, int64_t vx, int64_t vy) {
    return static_cast<i128>(ux) * vy - static_cast<i128>(uy) * vx;
  };
  auto sgn = [](i128 v) { return (v > 0) - (v < 0); };
  for (size_t i = 0; i < segs.size(); ++i) {
    const Seg& e = segs[i];
    for (size_t j = i + 1; j < segs.size(); ++j) {
      const Seg& f = segs[j];
      if (std::max(e.ax, e.bx) < std::min(f.ax, f.bx) || std::max(f.ax, f.bx) < std::min(e.ax, e.bx) ||
          std::max(e.ay, e.by) < std::min(f.ay, f.by) || std::max(f.ay, f.by) < std::min(e.ay, e.by)) {
        continue;
      }
      int o1 = sgn(cross(e.bx - e.ax, e.by - e.ay, f.ax - e.ax, f.ay - e.ay));
      int o2 = sgn(cross(e.bx - e.ax, e.by - e.ay, f.bx - e.ax, f.by - e.ay));
      int o3 = sgn(cross(f.bx - f.ax, f.by - f.ay, e.ax - f.ax, e.ay - f.ay));
      int o4 = sgn(cross(f.bx - f.ax, f.by - f.ay, e.bx - f.ax, e.by - f.ay));
      if (o1 * o2 < 0 && o3 * o4 < 0) return "edges cross";
      // A vertex may touch another edge, but collinear edges must not share a stretch.
      if (o1 == 0 && o2 == 0) {
        auto along = [&](int64_t px, int64_t py) {
          return static_cast<i128>(px - e.ax) * (e.bx - e.ax) + static_cast<i128>(py - e.ay) * (e.by - e.ay);
        };
        i128 l = along(e.bx, e.by), s0 = along(f.ax, f.ay), s1 = along(f.bx, f.by);
        if (std::max<i128>(0, std::min(s0, s1)) < std::min(l, std::max(s0, s1))) return "edges overlap";
      }
    }
  }
  // The region lies on the left of every edge and not on its right: the winding number of all
  // rings just beside a point of each edge, decided exactly for a point moved an infinitesimal step
  // off it. The point is (p a + (q - p) b) / q, with coordinates multiplied by q so that it is a
  // grid point, and chosen to be no vertex (another ring may touch the edge there).
  auto windingBeside = [&](int64_t q, int64_t mx, int64_t my, int64_t nx, int64_t ny) {
    int w = 0;
    for (const Seg& s : segs) {
      int64_t ax = q * s.ax, ay = q * s.ay, bx = q * s.bx, by = q * s.by;
      auto atOrAbove = [&](int64_t y) { return my > y || (my == y && ny >= 0); };  // p.y >= y
      auto below = [&](int64_t y) { return my < y || (my == y && ny < 0); };       // p.y < y
      int side = sgn(cross(bx - ax, by - ay, mx - ax, my - ay));
      if (side == 0) side = sgn(cross(bx - ax, by - ay, nx, ny));
      if (atOrAbove(ay) && below(by) && side > 0) ++w;
      if (atOrAbove(by) && below(ay) && side < 0) --w;
    }
    return w;
  };
  for (size_t k = 0; probe && k < segs.size(); ++k) {
    const Seg& s = segs[k];
    int64_t q = 2, mx = 0, my = 0;
    for (int64_t qq : {2, 3, 5, 7, 11, 13}) {
      q = qq;
      int64_t p = qq / 2;
      mx = p * s.ax + (qq - p) * s.bx;
      my = p * s.ay + (qq - p) * s.by;
      bool vertex = false;
      for (const Seg& t : segs) vertex = vertex || (qq * t.ax == mx && qq * t.ay == my);
      if (!vertex) break;
    }
    int64_t nx = -(s.by - s.ay), ny = s.bx - s.ax;
    int wl = windingBeside(q, mx, my, nx, ny), wr = windingBeside(q, mx, my, -nx, -ny);
    if (wl != 1 || wr != 0) {
      return "edge " + std::to_string(k) + ": winding " + std::to_string(wl) + " on its left and " +
             std::to_string(wr) + " on its right";
    }
  }
  return "";
}

// Fixture text: "name NAME", "ring x y x y ..." lines under "a" or "b", numbers after a key.
struct FixtureRecord {
  std::string name;
  Polygons a, b;
  std::vector<std::pair<std::string, std::vector<double>>> values;
  const std::vector<double>* get(const std::string& key) const {
    for (const auto& kv : values) {
      if (kv.first == key) return &kv.second;
    }
    return nullptr;
  }
};

inline std::vector<FixtureRecord> readFixture(const std::string& path) {
  std::vector<FixtureRecord> out;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  std::string line;
  Polygons* target = nullptr;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string key;
    ls >> key;
    if (key == "name") {
      out.emplace_back();
      ls >> out.back().name;
      target = nullptr;
    } else if (key == "a") {
      target = &out.back().a;
    } else if (key == "b") {
      target = &out.back().b;
    } else if (key == "ring") {
      Polyline r;
      double x, y;
      while (ls >> x >> y) r.push_back({x, y});
      if (target) target->push_back(std::move(r));
    } else {
      std::vector<double> v;
      double x;
      while (ls >> x) v.push_back(x);
      out.back().values.emplace_back(key, std::move(v));
    }
  }
  return out;
}

}  // namespace mirsel::geometrytest
