/*
 * Builds and combines 2D affine maps and column-major 4 x 4 matrices, and measures, clips and
 * places boxes and rectangles. The functions share no state, so they need no order of calls; maps
 * are chained by passing one result to the next, and projectPoint takes a finished matrix to a
 * point. Affine maps stay in double, while the matrix builders compute in double and round through
 * put, after which mulMat4 and invertMat4 work in float. Comparisons are often written so that NaN
 * falls into the fallback branch.
 */
#include "geometry/vec.h"

#include <algorithm>
#include <cmath>

#include "base/floattext.h"

namespace mirsel {

namespace {

// NaN fails both comparisons and comes back unchanged. When lo > hi, a v below lo gives lo, so
// callers keep hi at or above lo with std::max.
double clampD(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

float& at(Mat4& m, int r, int c) {
  return m.m[static_cast<size_t>(4 * c + r)];
}
float at(const Mat4& m, int r, int c) {
  return m.m[static_cast<size_t>(4 * c + r)];
}

// i is the raw column-major index, not a row or column: 13 is row 1 of column 3, the y
// translation.
void put(Mat4& m, int i, double v) {
  m.m[static_cast<size_t>(i)] = static_cast<float>(v);
}

}  // namespace

std::string formatVec2(Vec2 v) {
  std::string s = "(";
  appendFloat(s, v.x);
  s += ", ";
  appendFloat(s, v.y);
  s += ')';
  return s;
}

std::string formatVec3(Vec3 v) {
  std::string s = "(";
  appendFloat(s, v.x);
  s += ", ";
  appendFloat(s, v.y);
  s += ", ";
  appendFloat(s, v.z);
  s += ')';
  return s;
}

Affine2 identityAffine() {
  return {1, 0, 0, 1, 0, 0};
}
Affine2 translation(double tx, double ty) {
  return {1, 0, 0, 1, tx, ty};
}
Affine2 scaling(double sx, double sy) {
  return {sx, 0, 0, sy, 0, 0};
}

// The angle is in radians, counter-clockwise with y up: a quarter turn takes (1, 0) to (0, 1).
Affine2 rotation(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  return {c, s, -s, c, 0, 0};
}

// The offset is the centre minus the turned centre, which keeps the centre fixed. A half turn
// about (2, 0) gives e = 2 + 2 = 4, and x = 2 maps to -2 + 4 = 2.
Affine2 rotationAbout(double angle, double cx, double cy) {
  double c = std::cos(angle), s = std::sin(angle);
  return {c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy};
}

Affine2 scalingAbout(double sx, double sy, double cx, double cy) {
  return {sx, 0, 0, sy, cx - sx * cx, cy - sy * cy};
}

// n's offset passes through m's linear part before m's own is added, so order matters: scaling by
// 2 after a shift of 5 shifts by 10, the other way round by 5.
Affine2 mulAffine(const Affine2& m, const Affine2& n) {
  return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,       m.a * n.c + m.c * n.d,
          m.b * n.c + m.d * n.d, m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

Affine2 invertAffine(const Affine2& m) {
  // The test below is negated so that a NaN determinant also takes the identity.
  double det = m.a * m.d - m.c * m.b;
  // Only a truly singular matrix falls back; tiny but regular scales still invert.
  if (!(std::fabs(det) >= 1e-300)) return identityAffine();
  double k = 1 / det;
  Affine2 r;
  r.a = m.d * k;
  r.b = -m.b * k;
  r.c = -m.c * k;
  r.d = m.a * k;
  // The offset is undone with the inverse's own linear part, so a to d must be set before these
  // two lines.
  r.e = -(r.a * m.e + r.c * m.f);
  r.f = -(r.b * m.e + r.d * m.f);
  return r;
}

bool isMirrored(const Affine2& m) {
  return m.a * m.d - m.c * m.b < 0;
}
// The root of the area factor, a mean scale: 2 by 8 gives 4. Rotation and mirroring do not change
// it.
double scaleFactor(const Affine2& m) {
  return std::sqrt(std::fabs(m.a * m.d - m.c * m.b));
}
Affine2 copyAffine(const Affine2& m) {
  return m;
}

Mat4 mat4Identity() {
  Mat4 r;
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
  return r;
}

Mat4 translation3(double x, double y, double z) {
  Mat4 r = mat4Identity();
  put(r, 12, x);
  put(r, 13, y);
  put(r, 14, z);
  return r;
}

Mat4 scaling3(double x, double y, double z) {
  Mat4 r = mat4Identity();
  put(r, 0, x);
  put(r, 5, y);
  put(r, 10, z);
  return r;
}

Mat4 rotationZ(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  Mat4 r = mat4Identity();
  put(r, 0, c);
  put(r, 1, s);
  put(r, 4, -s);
  put(r, 5, c);
  return r;
}

// Maps the box to -1..1 on each axis, looking down -z, so z = -nearZ lands on -1. The limits of
// each pair must differ. With left 0 and right 800, x = 800 gives 800 * 0.0025 - 1 = 1.
Mat4 ortho(double left, double right, double bottom, double top, double nearZ, double farZ) {
  Mat4 r;
  put(r, 0, 2 / (right - left));
  put(r, 5, 2 / (top - bottom));
  put(r, 10, -2 / (farZ - nearZ));
  put(r, 12, -(right + left) / (right - left));
  put(r, 13, -(top + bottom) / (top - bottom));
  put(r, 14, -(farZ + nearZ) / (farZ - nearZ));
  put(r, 15, 1);
  return r;
}

// fovy is the full vertical angle in radians; 90 degrees gives g = 1. Element 15 stays zero.
Mat4 perspective(double fovy, double aspect, double nearZ, double farZ) {
  double g = 1 / std::tan(fovy / 2);
  Mat4 r;
  put(r, 0, g / aspect);
  put(r, 5, g);
  put(r, 10, (nearZ + farZ) / (nearZ - farZ));
  // Makes w = -z, the distance ahead of the eye, so that the later division by w shrinks far
  // things.
  put(r, 11, -1);
  // With near 1 and far 3, elements 10 and 14 are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3
  // gives 3 / 3 = 1.
  put(r, 14, 2 * farZ * nearZ / (nearZ - farZ));
  return r;
}

// up needs neither unit length nor a right angle to the view, since u is rebuilt from s and f. If
// eye meets target, or up runs along the view, s and u become zero and the matrix is singular;
// invertMat4 then returns the identity.
Mat4 lookAt(Vec3 eye, Vec3 target, Vec3 up) {
  Vec3 f = target - eye;
  double fl = length(f);
  f = fl > 1e-9 ? f / fl : Vec3{0, 0, 0};
  Vec3 s = cross(f, up);
  double sl = length(s);
  s = sl > 1e-9 ? s / sl : Vec3{0, 0, 0};
  Vec3 u = cross(s, f);
  Mat4 r;
  put(r, 0, s.x);
  put(r, 4, s.y);
  put(r, 8, s.z);
  put(r, 1, u.x);
  put(r, 5, u.y);
  put(r, 9, u.z);
  put(r, 2, -f.x);
  put(r, 6, -f.y);
  put(r, 10, -f.z);
  // The eye's position along each axis is subtracted, so the eye lands on the origin. The third
  // has a plus sign because that axis is -f.
  put(r, 12, -dot(s, eye));
  put(r, 13, -dot(u, eye));
  put(r, 14, dot(f, eye));
  put(r, 15, 1);
  return r;
}

// b acts on a point first, then a. Sums are kept in float, so long chains gather float rounding.
Mat4 mulMat4(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += at(a, row, k) * at(b, k, c);
      at(r, row, c) = sum;
    }
  return r;
}

// Cofactors over the determinant; the sixteen assignments fill every element of inv before it is
// read.
Mat4 invertMat4(const Mat4& mat) {
  const std::array<float, 16>& m = mat.m;
  std::array<float, 16> inv;
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expanded along the first column, reusing cofactors already found. The limit is absolute:
  // scaling all three axes by 1e-6 gives 1e-18 and inverts, by 1e-7 gives 1e-21 and yields the
  // identity.
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (!(std::fabs(det) >= 1e-20f)) return mat4Identity();
  float k = 1.0f / det;
  Mat4 r;
  for (size_t i = 0; i < 16; ++i) r.m[i] = inv[i] * k;
  return r;
}

Vec3 projectPoint(const Mat4& mat, double x, double y, double z) {
  auto e = [&](int i) { return static_cast<double>(mat.m[static_cast<size_t>(i)]); };
  double w = e(3) * x + e(7) * y + e(11) * z + e(15);
  Vec3 p{e(0) * x + e(4) * y + e(8) * z + e(12), e(1) * x + e(5) * y + e(9) * z + e(13),
         e(2) * x + e(6) * y + e(10) * z + e(14)};
  // A negative w divides too, so with perspective() a point behind the eye comes out mirrored,
  // with nothing in the result to tell.
  if (std::fabs(w) > 1e-12) return p / w;
  return p;
}

Bounds emptyBounds() {
  return Bounds{};
}

Bounds boundsOfPoints(Vec2 p, Vec2 q) {
  return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

Bounds copyBounds(const Bounds& b) {
  return b;
}
Bounds3 emptyBounds3() {
  return Bounds3{};
}
Rect copyRect(const Rect& r) {
  return r;
}

// Rectangles that do not meet give zero width or height, but x and y still hold the larger corner:
// 0..10 and 20..30 give x = 20, w = 0.
Rect intersectRect(const Rect& r, const Rect& s) {
  Rect o;
  o.x = std::max(r.x, s.x);
  o.y = std::max(r.y, s.y);
  o.w = std::max(std::min(r.x + r.w, s.x + s.w) - o.x, 0.0);
  o.h = std::max(std::min(r.y + r.h, s.y + s.h) - o.y, 0.0);
  return o;
}

// Moves r without resizing it. One larger than outer is aligned to outer's low edge and overhangs
// the other side.
Rect clampRectInside(const Rect& r, const Rect& outer) {
  Rect o = r;
  o.x = clampD(r.x, outer.x, std::max(outer.x, outer.x + outer.w - r.w));
  o.y = clampD(r.y, outer.y, std::max(outer.y, outer.y + outer.h - r.h));
  return o;
}

namespace {

bool overlapsAny(const Rect& c, const std::vector<Rect>& placed) {
  // Strict comparisons let rectangles that only touch along an edge stand side by side.
  for (const Rect& q : placed)
    if (q.x < c.x + c.w && c.x < q.x + q.w && c.y < q.y + q.h && c.y + c.h > q.y) return true;
  return false;
}

}  // namespace

// Fixes x inside outer, then tries y at r.y, one step below, one above, two below and so on, each
// clamped into outer; the first free place wins.
Rect placeLabelRect(const Rect& r, const std::vector<Rect>& placed, const Rect& outer, double step) {
  // Guards only the division; the walk itself uses step as given, even when negative.
  double s = std::max(step, 1e-6);
  double n = std::ceil(outer.h / s);
  // The search is bounded by the height of outer; a huge or undefined height is held to a count
  // that a loop can finish, and the walk stops early once both directions are pinned at outer's
  // edges, where every further candidate repeats one already tried.
  constexpr double kMaxSteps = 1e7;
  // A NaN or negative count becomes 0, which still leaves the passes i = 0 and i = 1.
  double limit = n >= 0 ? std::min(n, kMaxSteps) : 0;
  double lo = outer.y, hi = std::max(outer.y, outer.y + outer.h - r.h);
  Rect c = r;
  c.x = clampD(r.x, outer.x, std::max(outer.x, outer.x + outer.w - r.w));
  for (double i = 0;; i += 1) {
    if (i > limit + 1) break;
    double ya = r.y - i * step;
    c.y = clampD(ya, lo, hi);
    if (!overlapsAny(c, placed)) return c;
    double yb = r.y + i * step;
    if (i > 0) {
      c.y = clampD(yb, lo, hi);
      if (!overlapsAny(c, placed)) return c;
    }
    // A negative step swaps the directions, so the edges to watch swap as well. A zero step ends
    // after one pass because its candidates never move.
    bool pinnedA = step > 0 ? ya <= lo : ya >= hi;
    bool pinnedB = step > 0 ? yb >= hi : yb <= lo;
    if ((pinnedA && pinnedB) || !(step != 0)) break;
  }
  // Nothing was free, so the result may overlap a placed rectangle.
  return clampRectInside(r, outer);
}

double normDegrees(double angle) {
  // fmod keeps the sign of angle, so -90 stays -90 here and becomes 270 below.
  double r = std::fmod(angle, 360.0);
  if (r < 0) r += 360.0;
  // A tiny negative remainder such as -1e-20 rounds to exactly 360 when 360 is added; this keeps
  // the result below 360.
  if (r >= 360.0) return 0;
  return r;
}

// Flat at both ends: a quarter of the way gives 0.0625 * 2.5 = 0.15625. edge0 > edge1 gives a
// falling curve; the edges must differ.
double smoothstep(double edge0, double edge1, double x) {
  double t = clampD((x - edge0) / (edge1 - edge0), 0, 1);
  return t * t * (3 - 2 * t);
}

}  // namespace mirsel
