/*
 * Decides the sign of two determinants: which way three points turn, and on which side of the
 * circle through three points a fourth lies. Each is first computed in plain doubles and returned
 * if it exceeds a bound on its rounding error; otherwise it is rebuilt exactly from the
 * coordinates. The exact path works on expansions, lists of doubles ordered from smallest to
 * largest magnitude whose unrounded sum is the value. Differences enter through twoDiff, sums and
 * products keep that order, and the last component gives the sign.
 */
#include "geometry/predicates.h"

#include <cmath>
#include <cstddef>

namespace mirsel {
namespace {

// These error-free transformations rely on every operation being rounded on its own: the build
// turns floating-point contraction off, so no fused multiply-add swallows an error term.

constexpr double kSplitter = 134217729.0;  // 2^27 + 1
// Scaled by the summed magnitudes of the determinant's terms. A larger factor only sends more
// calls to the exact path; a smaller one could let a wrong sign through.
constexpr double kCcwErrBoundA = 3.3306690738754716e-16;
constexpr double kIccErrBoundA = 1.1102230246251577e-15;

// x + y = a + b exactly, x = fl(a + b); requires |a| >= |b| (or a = 0).
inline void fastTwoSum(double a, double b, double& x, double& y) {
  x = a + b;
  // bvirt is the part of b that reached x, so y is the part lost. For a = 2^53 and b = 1, x stays
  // 2^53, bvirt is 0 and y is 1.
  double bvirt = x - a;
  y = b - bvirt;
}

// The same result as fastTwoSum for operands in either order of magnitude, at the price of three
// more operations.
inline void twoSum(double a, double b, double& x, double& y) {
  x = a + b;
  double bvirt = x - a;
  double avirt = x - bvirt;
  double bround = b - bvirt;
  double around = a - avirt;
  y = around + bround;
}

inline void twoDiffParts(double a, double b, double& x, double& y) {
  x = a - b;
  double bvirt = a - x;
  double avirt = x + bvirt;
  double bround = bvirt - b;
  double around = a - avirt;
  y = around + bround;
}

// Cuts a into two halves with hi + lo = a, each short enough that the product of two halves is
// exact.
inline void split(double a, double& hi, double& lo) {
  double c = kSplitter * a;
  double abig = c - a;
  hi = c - abig;
  lo = a - hi;
}

// x + y = a * b exactly, x = fl(a * b), with b already split.
inline void twoProductPresplit(double a, double b, double bhi, double blo, double& x, double& y) {
  x = a * b;
  double ahi, alo;
  split(a, ahi, alo);
  // Taking the partial products away from x, largest first, leaves the rounding error of x without
  // adding a new one.
  double err1 = x - (ahi * bhi);
  double err2 = err1 - (alo * bhi);
  double err3 = err2 - (ahi * blo);
  y = (alo * blo) - err3;
}

// True when |e| < |f| is decided in favour of e; the form is the one that also orders a zero
// against components of either sign.
inline bool takeE(double e, double f) {
  // Both comparisons agree just when f lies outside the span from -e to e: for e = 2, f = -3 both
  // are false and e is taken; for e = 3, f = 2 they differ and f is taken.
  return (f > e) == (f > -e);
}

}  // namespace

Expansion twoDiff(double a, double b) {
  double x, y;
  twoDiffParts(a, b, x, y);
  return {y, x};
}

// Merges the components by growing magnitude into a running sum q and keeps each nonzero rounding
// error as a component, so nothing is lost. Both inputs must already be ordered from smallest to
// largest.
Expansion expansionSum(const Expansion& e, const Expansion& f) {
  if (e.empty()) return f;
  if (f.empty()) return e;
  const size_t elen = e.size(), flen = f.size();
  Expansion h;
  h.reserve(elen + flen);
  size_t ei = 0, fi = 0;
  double q, qnew, hh;
  // The smallest component of either input starts the running sum.
  if (takeE(e[0], f[0])) {
    q = e[ei++];
  } else {
    q = f[fi++];
  }
  if (ei < elen && fi < flen) {
    if (takeE(e[ei], f[fi])) {
      fastTwoSum(e[ei++], q, qnew, hh);
    } else {
      fastTwoSum(f[fi++], q, qnew, hh);
    }
    q = qnew;
    if (hh != 0.0) h.push_back(hh);
    while (ei < elen && fi < flen) {
      if (takeE(e[ei], f[fi])) {
        // q can outgrow the next component, so fastTwoSum would not do: 1.5 + 1.75 gives 3.25, and
        // the next may be 2.
        twoSum(q, e[ei++], qnew, hh);
      } else {
        twoSum(q, f[fi++], qnew, hh);
      }
      q = qnew;
      if (hh != 0.0) h.push_back(hh);
    }
  }
  while (ei < elen) {
    twoSum(q, e[ei++], qnew, hh);
    q = qnew;
    if (hh != 0.0) h.push_back(hh);
  }
  while (fi < flen) {
    twoSum(q, f[fi++], qnew, hh);
    q = qnew;
    if (hh != 0.0) h.push_back(hh);
  }
  // A zero is stored only when nothing else is, so back() is valid on every result and is zero
  // only for a zero value.
  if (q != 0.0 || h.empty()) h.push_back(q);
  return h;
}

Expansion scaleExpansion(const Expansion& e, double b) {
  if (e.empty()) return {0.0};
  Expansion h;
  h.reserve(2 * e.size());
  double bhi, blo;
  split(b, bhi, blo);
  double q, hh;
  twoProductPresplit(e[0], b, bhi, blo, q, hh);
  if (hh != 0.0) h.push_back(hh);
  for (size_t i = 1; i < e.size(); ++i) {
    double p1, p0, sum;
    twoProductPresplit(e[i], b, bhi, blo, p1, p0);
    twoSum(q, p0, sum, hh);
    if (hh != 0.0) h.push_back(hh);
    // The high product p1 outweighs the carry from the smaller components, which meets the order
    // fastTwoSum needs.
    fastTwoSum(p1, sum, q, hh);
    if (hh != 0.0) h.push_back(hh);
  }
  if (q != 0.0 || h.empty()) h.push_back(q);
  return h;
}

Expansion expansionProduct(const Expansion& e, const Expansion& f) {
  Expansion total{0.0};
  for (double fj : f) {
    if (fj == 0.0) continue;  // NaN is not equal to zero and is carried on
    total = expansionSum(total, scaleExpansion(e, fj));
  }
  return total;
}

Expansion negateExpansion(const Expansion& e) {
  Expansion h(e);
  for (double& c : h) c = -c;  // flips the sign bit, also of zeros
  return h;
}

Expansion expansionDiff(const Expansion& e, const Expansion& f) {
  return expansionSum(e, negateExpansion(f));
}

// Positive when a, b, c turn counter-clockwise, negative when clockwise, zero when collinear: (0,
// 0), (1, 0), (0, 1) gives 1. Rely on the sign; the size is approximate.
double orient2d(double ax, double ay, double bx, double by, double cx, double cy) {
  double detleft = (ax - cx) * (by - cy);
  double detright = (ay - cy) * (bx - cx);
  double det = detleft - detright;
  double detsum;
  if (detleft > 0.0) {
    // Terms of opposite sign cannot cancel, so the sign of det is already certain.
    if (detright <= 0.0) return det;
    detsum = detleft + detright;
  } else if (detleft < 0.0) {
    if (detright >= 0.0) return det;
    detsum = -detleft - detright;
  } else {
    return det;  // an exact zero term, or NaN
  }
  double errbound = kCcwErrBoundA * detsum;
  if (det >= errbound || -det >= errbound) return det;

  Expansion acx = twoDiff(ax, cx), bcy = twoDiff(by, cy);
  Expansion acy = twoDiff(ay, cy), bcx = twoDiff(bx, cx);
  Expansion d = expansionDiff(expansionProduct(acx, bcy), expansionProduct(acy, bcx));
  return d.back();
}

// For a, b, c counter-clockwise, positive when d is inside their circle, negative outside and zero
// on it; clockwise order flips the sign. With (1, 0), (0, 1), (-1, 0) and d at the origin, det is
// 2.
double incircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  double adx = ax - dx, bdx = bx - dx, cdx = cx - dx;
  double ady = ay - dy, bdy = by - dy, cdy = cy - dy;

  double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  double alift = adx * adx + ady * ady;
  double cdxady = cdx * ady, adxcdy = adx * cdy;
  double blift = bdx * bdx + bdy * bdy;
  double adxbdy = adx * bdy, bdxady = bdx * ady;
  double clift = cdx * cdx + cdy * cdy;

  double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  // The determinant with every product taken as positive: it stays large when the terms of det
  // cancel, and so measures the possible error.
  double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                     (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                     (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
  double errbound = kIccErrBoundA * permanent;
  if (det > errbound || -det > errbound) return det;

  Expansion eadx = twoDiff(ax, dx), ebdx = twoDiff(bx, dx), ecdx = twoDiff(cx, dx);
  Expansion eady = twoDiff(ay, dy), ebdy = twoDiff(by, dy), ecdy = twoDiff(cy, dy);
  Expansion bc = expansionDiff(expansionProduct(ebdx, ecdy), expansionProduct(ecdx, ebdy));
  Expansion ca = expansionDiff(expansionProduct(ecdx, eady), expansionProduct(eadx, ecdy));
  Expansion ab = expansionDiff(expansionProduct(eadx, ebdy), expansionProduct(ebdx, eady));
  Expansion al = expansionSum(expansionProduct(eadx, eadx), expansionProduct(eady, eady));
  Expansion bl = expansionSum(expansionProduct(ebdx, ebdx), expansionProduct(ebdy, ebdy));
  Expansion cl = expansionSum(expansionProduct(ecdx, ecdx), expansionProduct(ecdy, ecdy));
  Expansion d = expansionSum(expansionSum(expansionProduct(al, bc), expansionProduct(bl, ca)),
                             expansionProduct(cl, ab));
  return d.back();
}

}  // namespace mirsel
