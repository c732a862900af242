// The value types on which all geometry is written. Plain values, copied on assignment.
// Lengths are in the caller's unit (millimetres in the design); the y axis points up.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace mirsel {

struct Vec2 {
  double x = 0;
  double y = 0;
};

struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

inline Vec2 vec2(double x, double y) { return {x, y}; }
inline Vec3 vec3(double x, double y, double z) { return {x, y, z}; }

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
inline Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
inline Vec2 operator*(double s, Vec2 a) { return {a.x * s, a.y * s}; }
inline Vec2 operator/(Vec2 a, double s) { return {a.x / s, a.y / s}; }
inline Vec2& operator+=(Vec2& a, Vec2 b) { a.x += b.x; a.y += b.y; return a; }
inline Vec2& operator-=(Vec2& a, Vec2 b) { a.x -= b.x; a.y -= b.y; return a; }
inline bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
inline double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline double length(Vec2 a) { return std::hypot(a.x, a.y); }
inline double lengthSq(Vec2 a) { return a.x * a.x + a.y * a.y; }
inline double dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline double distSq(Vec2 a, Vec2 b) { return lengthSq(a - b); }
inline Vec2 perp(Vec2 a) { return {-a.y, a.x}; }  // a turned a quarter counter-clockwise
// a / |a|, or (0, 0) when |a| is at most eps.
inline Vec2 normalized(Vec2 a, double eps = 1e-12) {
  double l = length(a);
  return l > eps ? Vec2{a.x / l, a.y / l} : Vec2{0, 0};
}
inline Vec2 lerp(Vec2 a, Vec2 b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(double s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator/(Vec3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// x' = a*x + c*y + e, y' = b*x + d*y + f.
struct Affine2 {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

inline Vec2 applyAffine(const Affine2& m, Vec2 p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

// 4 x 4 float32 matrix in column-major order: row r, column c at index 4*c + r.
struct Mat4 {
  std::array<float, 16> m{};
};

// Empty: infinite minimums and negative-infinite maximums; empty when minX > maxX or minY > maxY.
struct Bounds {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();
};

inline bool isEmpty(const Bounds& b) { return b.minX > b.maxX || b.minY > b.maxY; }
inline void extend(Bounds& b, Vec2 p) {
  if (p.x < b.minX) b.minX = p.x;
  if (p.y < b.minY) b.minY = p.y;
  if (p.x > b.maxX) b.maxX = p.x;
  if (p.y > b.maxY) b.maxY = p.y;
}

struct Bounds3 {
  Vec3 min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
           std::numeric_limits<double>::infinity()};
  Vec3 max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
           -std::numeric_limits<double>::infinity()};
};

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

enum class SegmentKind : uint8_t { line = 0, arc = 1, bezier = 2 };

struct PathVertex {
  Vec2 p;
  SegmentKind kind = SegmentKind::line;
  double bulge = 0;  // tan(sweep / 4), positive counter-clockwise (SegmentKind::arc only)
  Vec2 c1, c2;       // control points (SegmentKind::bezier only)
};

// One contour; a closed path has an implicit segment from its last vertex back to its first.
struct Path {
  std::vector<PathVertex> verts;
  bool closed = false;
};

// A flattened contour; a ring never repeats its first point at its end.
using Polyline = std::vector<Vec2>;
// A region made of rings.
using Polygons = std::vector<Polyline>;

enum class FillRule : uint8_t { nonZero = 0, evenOdd = 1, positive = 2 };
enum class BoolOp : uint8_t { unite = 0, intersection = 1, difference = 2, exclusiveOr = 3 };
enum class JoinKind : uint8_t { round = 0, miter = 1, bevel = 2 };

// A raster; cell (cx, cy) stands for the sample point origin + (cx, cy) * cellSize, its lower-left
// corner. Cells row by row: (cx, cy) at cy * cols + cx.
struct ByteGrid {
  int32_t cols = 0;
  int32_t rows = 0;
  Vec2 origin;
  double cellSize = 1;
  std::vector<uint8_t> cells;
};

struct FloatGrid {
  int32_t cols = 0;
  int32_t rows = 0;
  Vec2 origin;
  double cellSize = 1;
  std::vector<float> cells;
};

}  // namespace mirsel
