/*
 * Turns SVG path data and the basic shape elements into Paths, in the element's own user units.
 * shapePaths chooses by tag; path data goes to a PathDataReader, which reads a command's
 * parameters in full before applying it to the contour being built. The reader carries the current
 * point, the contour's start and the last control points from one command to the next, since
 * relative, smooth and repeated commands depend on them. Elliptical arcs pass through svgArcTo,
 * which writes circular ones as bulges and others as cubics within the tolerance. Bad data ends
 * the reading, and what was drawn before it is kept.
 */
#include "importexport/svgpath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/path.h"
#include "geometry/vec.h"
#include "importexport/svgvalues.h"

namespace mirsel {
namespace {



bool isCommandLetter(char c) {
  switch (c) {
    case 'M': case 'Z': case 'L': case 'H': case 'V': case 'C': case 'S': case 'Q': case 'T': case 'A':
    case 'm': case 'z': case 'l': case 'h': case 'v': case 'c': case 's': case 'q': case 't': case 'a':
      return true;
    default:
      return false;
  }
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// How many numbers a command reads (an arc's two flags counted apart).
int parameterCount(char lowerCmd) {
  switch (lowerCmd) {
    case 'm': case 'l': case 't': return 2;
    case 'h': case 'v': return 1;
    case 'c': return 6;
    case 's': case 'q': return 4;
    case 'a': return 7;
    default: return 0;
  }
}

// The reading of one path-data text: the parser state, and the Paths finished so far.
class PathDataReader {
 public:
  // The scanner's cursor is 32 bits: path data past 2 GiB is read up to there.
  PathDataReader(std::string_view data, double tol)
      : scan_{data.substr(0, static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 1), 0}, tol_(tol) {}

  // The final finishPath keeps an open contour that the end of the data, or a bad command, left
  // unfinished. The result is moved out, so a reader runs once.
  std::vector<Path> run() {
    while (readCommand()) {
    }
    finishPath();
    return std::move(out_);
  }

 private:
  // One command with its parameters; false when the data ends or turns bad.
  bool readCommand() {
    std::string_view t = scan_.text;
    size_t i = static_cast<size_t>(scan_.pos);
    while (i < t.size() && isSvgSeparator(t[i])) ++i;
    scan_.pos = static_cast<int32_t>(i);
    if (i >= t.size()) return false;
    char cmd;
    if (isAsciiLetter(t[i])) {
      if (!isCommandLetter(t[i])) return false;
      cmd = t[i];
      scan_.pos = static_cast<int32_t>(i + 1);
    } else {
      // Numbers without a letter repeat the last command. That needs a command before them, and
      // not a closing one: z reads no numbers, so repeating it would never advance the cursor.
      if (last_ == 0 || last_ == 'z' || last_ == 'Z') return false;
      // Further pairs after a moveto are lines: "M0,0 10,0 10,10" is one move and two lines.
      cmd = last_ == 'M' ? 'L' : last_ == 'm' ? 'l' : last_;
    }
    double a[7] = {};
    if (!readParameters(lower(cmd), a)) return false;
    apply(cmd, a);
    // Set only after apply, because s and t look there for the command before them.
    last_ = cmd;
    return true;
  }

  bool readParameters(char lc, double* a) {
    if (lc == 'a') {
      // rx ry rotation, two flags of one character each (so "1110,10" holds both flags and a
      // number), then the end point.
      return readNumbers(a, 3) && readFlag(a[3]) && readFlag(a[4]) && readNumbers(a + 5, 2);
    }
    return readNumbers(a, parameterCount(lc));
  }

  bool readNumbers(double* a, int n) {
    for (int k = 0; k < n; ++k) {
      ScannedNumber v = scanNumber(scan_);
      if (!v.found) return false;
      a[k] = v.value;
    }
    return true;
  }

  bool readFlag(double& flag) {
    std::string_view t = scan_.text;
    size_t i = static_cast<size_t>(scan_.pos);
    while (i < t.size() && isSvgSeparator(t[i])) ++i;
    // Just one character is taken, so that digits directly after a flag stay for the next read.
    if (i >= t.size() || (t[i] != '0' && t[i] != '1')) return false;
    flag = t[i] == '1' ? 1 : 0;
    scan_.pos = static_cast<int32_t>(i + 1);
    return true;
  }

  void apply(char cmd, double* a) {
    char lc = lower(cmd);
    bool rel = cmd == lc;
    Vec2 base = rel ? cur_ : Vec2{0, 0};
    // Data that opens with a drawing command has no contour yet, so one is begun at the current
    // point.
    if (lc != 'm' && lc != 'z' && path_.verts.empty()) moveTo(path_, cur_.x, cur_.y);
    switch (lc) {
      // The target is worked out from the old current point before that is replaced. A contour
      // that holds nothing but its moveto is dropped by finishPath.
      case 'm': {
        Vec2 p = base + Vec2{a[0], a[1]};
        finishPath();
        path_ = newPath(false);
        moveTo(path_, p.x, p.y);
        start_ = cur_ = p;
        break;
      }
      case 'l': lineToPoint(base + Vec2{a[0], a[1]}); break;
      case 'h': lineToPoint({(rel ? cur_.x : 0) + a[0], cur_.y}); break;
      case 'v': lineToPoint({cur_.x, (rel ? cur_.y : 0) + a[0]}); break;
      case 'c': cubic(base + Vec2{a[0], a[1]}, base + Vec2{a[2], a[3]}, base + Vec2{a[4], a[5]}); break;
      case 's': {
        char p = lower(last_);
        // The first control point mirrors the previous cubic's second one about the current point:
        // at (10,0) with (8,3) before, it is (12,-3). After any other kind of command it is the
        // current point itself.
        Vec2 c1 = p == 'c' || p == 's' ? 2.0 * cur_ - lastCubic_ : cur_;
        cubic(c1, base + Vec2{a[0], a[1]}, base + Vec2{a[2], a[3]});
        break;
      }
      case 'q': quad(base + Vec2{a[0], a[1]}, base + Vec2{a[2], a[3]}); break;
      case 't': {
        char p = lower(last_);
        // quad stores the mirrored control point in turn, so a run of t commands keeps reflecting
        // from one to the next.
        quad(p == 'q' || p == 't' ? 2.0 * cur_ - lastQuad_ : cur_, base + Vec2{a[0], a[1]});
        break;
      }
      case 'a': {
        Vec2 p = base + Vec2{a[5], a[6]};
        svgArcTo(path_, cur_, a[0], a[1], a[2], a[3] != 0, a[4] != 0, p, tol_);
        cur_ = p;
        break;
      }
      case 'z': close(); break;
      default: break;
    }
  }

  void lineToPoint(Vec2 p) {
    lineTo(path_, p.x, p.y);
    cur_ = p;
  }

  void cubic(Vec2 c1, Vec2 c2, Vec2 p) {
    cubicTo(path_, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
    lastCubic_ = c2;
    cur_ = p;
  }

  void quad(Vec2 c, Vec2 p) {
    quadTo(path_, c.x, c.y, p.x, p.y);
    lastQuad_ = c;
    cur_ = p;
  }

  // Ends the contour and begins another at the same start point, since a command after z may draw
  // on without a moveto. If none does, that lone vertex is discarded later.
  void close() {
    if (path_.verts.size() > 1) {
      PathVertex& lastV = path_.verts.back();
      Vec2 first = path_.verts.front().p;
      // An end drawn back to the start often misses it by rounding; snapping it makes the two
      // points equal before the contour is closed.
      if (path_.verts.size() >= 3 && std::fabs(lastV.p.x - first.x) <= 1e-6 && std::fabs(lastV.p.y - first.y) <= 1e-6)
        lastV.p = first;
      closePath(path_);
      out_.push_back(std::move(path_));
    }
    path_ = newPath(false);
    moveTo(path_, start_.x, start_.y);
    cur_ = start_;
  }

  void finishPath() {
    if (path_.verts.size() > 1) out_.push_back(std::move(path_));
    path_ = newPath(false);
  }

  NumberScanner scan_;
  double tol_;
  std::vector<Path> out_;
  Path path_;
  // lastCubic_ and lastQuad_ mean something only while last_ is a command of their own kind.
  Vec2 cur_, start_, lastCubic_, lastQuad_;
  char last_ = 0;
};

// A point of the ellipse with centre c, radii rx and ry, turned by phi, at parameter theta, and
// its derivative there.
struct EllipseFrame {
  Vec2 c;
  double rx, ry, cosPhi, sinPhi;
  Vec2 at(double th) const {
    return c + Vec2{cosPhi * rx * std::cos(th) - sinPhi * ry * std::sin(th),
                    sinPhi * rx * std::cos(th) + cosPhi * ry * std::sin(th)};
  }
  // The derivative is per radian, so svgArcTo scales it by the handle length h to place control
  // points.
  Vec2 dir(double th) const {
    return {-cosPhi * rx * std::sin(th) - sinPhi * ry * std::cos(th),
            -sinPhi * rx * std::sin(th) + cosPhi * ry * std::cos(th)};
  }
};

}  // namespace

std::vector<Path> parsePathData(std::string_view data, double tol) { return PathDataReader(data, tol).run(); }

// Appends the arc from p0, which must already be the path's last point, to p1. Coinciding ends add
// nothing, and a vanishing radius gives a straight line.
void svgArcTo(Path& path, Vec2 p0, double rx, double ry, double rotationDeg, bool largeArc, bool sweep, Vec2 p1,
              double tol) {
  if (std::fabs(p1.x - p0.x) <= 1e-12 && std::fabs(p1.y - p0.y) <= 1e-12) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx < 1e-12 || ry < 1e-12) return lineTo(path, p1.x, p1.y);
  // The endpoint form turned into centre, start angle and sweep.
  double phi = rotationDeg * std::numbers::pi / 180.0;
  double cp = std::cos(phi), sp = std::sin(phi);
  // Half the chord, next turned into the ellipse's own axes, where the centre is easier to solve
  // for.
  Vec2 d = (p0 - p1) / 2.0;
  double x1 = cp * d.x + sp * d.y;
  double y1 = -sp * d.x + cp * d.y;
  double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  // Radii too small to span the chord grow until they just do: radius 5 with ends 20 apart gives
  // lambda 4, so both radii become 10.
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  double D = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // Rounding can push the difference slightly below zero once the radii have been enlarged, hence
  // the clamp before the root.
  double k = D > 0 ? std::sqrt(std::max(0.0, (rx * rx * ry * ry - D) / D)) : 0.0;
  // Two centres fit the same ends and radii; the flags pick one by the sign of k.
  if (largeArc == sweep) k = -k;
  double cxp = k * rx * y1 / ry;
  double cyp = -k * ry * x1 / rx;
  Vec2 c{cp * cxp - sp * cyp + (p0.x + p1.x) / 2, sp * cxp + cp * cyp + (p0.y + p1.y) / 2};
  Vec2 u{(x1 - cxp) / rx, (y1 - cyp) / ry};
  Vec2 v{(-x1 - cxp) / rx, (-y1 - cyp) / ry};
  double theta1 = std::atan2(u.y, u.x);
  // atan2 gives the shorter turn, which the sweep flag may contradict: -90 degrees with sweep set
  // becomes 270.
  double delta = std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;
  // Written as a negation so that a delta that is not a number also ends as a line.
  if (!(std::fabs(delta) >= 1e-12)) return lineTo(path, p1.x, p1.y);
  EllipseFrame e{c, rx, ry, cp, sp};
  if (std::max(rx, ry) * 1e-9 >= std::fabs(rx - ry)) {
    // One bulge serves up to a half turn; a longer arc is split at its middle.
    int pieces = std::fabs(delta) <= std::numbers::pi + 1e-9 ? 1 : 2;
    double b = bulgeForSweep(delta / pieces);
    if (pieces == 2) {
      Vec2 mid = e.at(theta1 + delta / 2);
      arcTo(path, mid.x, mid.y, b);
    }
    arcTo(path, p1.x, p1.y, b);
    return;
  }
  // The ellipse is the unit circle stretched by the larger radius at most: one cubic per quarter
  // where that keeps within tol, more where it does not.
  int n = arcCubicPieces(delta, std::max(rx, ry), tol);
  double step = delta / n;
  // The usual handle length for a circular piece, about 0.5523 for a quarter turn. It is negative
  // for a negative step, which turns the handles to match the direction.
  double h = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < n; ++i) {
    double ta = theta1 + i * step, tb = ta + step;
    // The last piece ends on p1 itself, so rounding leaves no gap before the next segment.
    Vec2 a = e.at(ta), b = i == n - 1 ? p1 : e.at(tb);
    Vec2 c1 = a + h * e.dir(ta), c2 = e.at(tb) - h * e.dir(tb);
    cubicTo(path, c1.x, c1.y, c2.x, c2.y, b.x, b.y);
  }
}

// Gives an empty list for an unknown tag or a shape without extent, such as a circle of radius 0.
std::vector<Path> shapePaths(const XmlNode& el, std::string_view tag, double tol) {
  auto len = [&](std::string_view name, double def = 0) { return lengthAttr(el, name, def); };
  std::vector<Path> out;
  if (tag == "path") return parsePathData(xmlAttr(el, "d"), tol);
  if (tag == "rect") {
    double x = len("x"), y = len("y"), w = len("width"), h = len("height");
    // The negated tests also reject a size that is not a number.
    if (!(w > 0) || !(h > 0)) return out;
    // The default -1 marks a missing radius, which takes the other's value; with neither given the
    // corners are square.
    double rx = len("rx", -1), ry = len("ry", -1);
    if (rx < 0) {
      rx = ry < 0 ? 0 : ry;
      ry = rx;
    } else if (ry < 0) {
      ry = rx;
    }
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    // Each radius was capped by its own side, so equal ones may now differ: 3 and 3 on a 10 by 4
    // rectangle become 3 and 2. Such corners are made with radius 1 on a shrunken rectangle, then
    // stretched by rx and ry.
    if (rx <= 1e-12 || ry <= 1e-12)
      out.push_back(rectPath(x, y, w, h));
    else if (std::fabs(rx - ry) < 1e-9)
      out.push_back(roundedRectPath(x, y, w, h, rx));
    else
      out.push_back(transformPath(roundedRectPath(0, 0, w / rx, h / ry, 1),
                                  mulAffine(translation(x, y), scaling(rx, ry)), tol));
    return out;
  }
  if (tag == "circle") {
    double r = len("r");
    if (r > 0) out.push_back(circlePath(len("cx"), len("cy"), r));
    return out;
  }
  if (tag == "ellipse") {
    double rx = len("rx"), ry = len("ry"), cx = len("cx"), cy = len("cy");
    if (!(rx > 0) || !(ry > 0)) return out;
    out.push_back(std::fabs(rx - ry) < 1e-9 ? circlePath(cx, cy, rx) : ellipsePath(cx, cy, rx, ry, tol));
    return out;
  }
  if (tag == "line") {
    Path p = newPath(false);
    moveTo(p, len("x1"), len("y1"));
    lineTo(p, len("x2"), len("y2"));
    out.push_back(std::move(p));
    return out;
  }
  if (tag == "polyline" || tag == "polygon") {
    std::vector<double> nums = parseNumberList(xmlAttr(el, "points"));
    std::vector<Vec2> pts;
    pts.reserve(nums.size() / 2);
    // An odd number at the end has no partner and is ignored.
    for (size_t i = 0; i + 1 < nums.size(); i += 2) pts.push_back({nums[i], nums[i + 1]});
    if (pts.size() >= 2) out.push_back(pathFromPoints(pts, tag == "polygon"));
    return out;
  }
  return out;
}

}  // namespace mirsel
