#include "importexport/svgwriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/errors.h"
#include "base/floattext.h"
#include "geometry/path.h"

namespace mirsel {
namespace {



// No SVG reader takes "nan" or "inf": a drawing holding one is refused before any text is made.
void checkFinite(const std::vector<Path>& paths, double width, double height) {
  bool ok = std::isfinite(width) && std::isfinite(height);
  for (const Path& p : paths) {
    if (p.verts.size() < 2) continue;
    for (const PathVertex& v : p.verts) {
      ok = ok && std::isfinite(v.p.x) && std::isfinite(v.p.y);
      if (v.kind == SegmentKind::bezier) ok = ok && std::isfinite(v.c1.x) && std::isfinite(v.c1.y) && std::isfinite(v.c2.x) && std::isfinite(v.c2.y);
      if (v.kind == SegmentKind::arc) ok = ok && std::isfinite(v.bulge);
    }
  }
  if (!ok) throw ValueError("SVG: a point of the drawing is not a number");
}

// A coordinate as a reader takes it back from its written text.
double writtenValue(double x) {
  double v = 0;
  return parseFloat(formatSvgNumber(x), v) ? v : x;
}

// The circle a reader should rebuild. It takes the end points as written, to four decimals, and
// puts the centre on their chord's bisector; near a half turn a radius off by e moves that centre
// by the square root of e times the radius (0.07 mm at 50 mm for a radius rounded to four
// decimals). So the centre is the point of that bisector nearest the arc's own centre, the radius
// reaches the written ends from there (never less than half their chord), and it is written with
// twelve decimals; the large-arc flag follows the side of the chord that centre lies on.
struct WrittenArc {
  std::string radius;
  bool large = false;
};

WrittenArc writtenArc(const ArcGeom& arc, Vec2 start, Vec2 end, double height) {
  // The written ends, back in the design's coordinates.
  const Vec2 a{writtenValue(start.x), height - writtenValue(height - start.y)};
  const Vec2 b{writtenValue(end.x), height - writtenValue(height - end.y)};
  const Vec2 mid = (a + b) * 0.5;
  const Vec2 chord = b - a;
  const double len = std::hypot(chord.x, chord.y);
  WrittenArc out;
  out.large = std::fabs(arc.sweep) > std::numbers::pi;
  if (!(len > 0)) {
    out.radius = formatFixedTrimmed(arc.radius, 12);
    return out;
  }
  const Vec2 normal{-chord.y / len, chord.x / len};
  const Vec2 toCentre = arc.center - mid;
  const double along = toCentre.x * normal.x + toCentre.y * normal.y;
  const Vec2 centre = mid + normal * along;
  const double r = std::max(std::hypot(a.x - centre.x, a.y - centre.y), 0.5 * len);
  // The centre to the left of a to b makes the counter-clockwise arc the short one.
  const bool ccw = arc.sweep > 0;
  if (std::fabs(along) > 1e-12 * len) out.large = (along > 0) != ccw;
  std::string text = formatFixedTrimmed(r, 12);
  double back = 0;
  if (parseFloat(text, back) && back < 0.5 * len) text = formatFixedTrimmed(r + 1e-12, 12);
  out.radius = text;
  return out;
}

}  // namespace

std::string formatSvgNumber(double x) {
  if (std::fabs(x) < 5e-5) return "0";
  return formatFixedTrimmed(x, 4);
}

std::string formatSvgPoint(double x, double y, double height) {
  return formatSvgNumber(x) + " " + formatSvgNumber(height - y);
}

std::string svgPathData(const Path& path, double height) {
  if (path.verts.empty()) return {};
  std::string d = "M " + formatSvgPoint(path.verts[0].p.x, path.verts[0].p.y, height);
  int n = segmentCount(path);
  for (int i = 0; i < n; ++i) {
    const PathVertex& v = path.verts[static_cast<size_t>(i)];
    Vec2 end = nextPoint(path, i);
    bool closing = path.closed && i == n - 1;
    if (v.kind == SegmentKind::bezier) {
      d += " C " + formatSvgPoint(v.c1.x, v.c1.y, height) + " " + formatSvgPoint(v.c2.x, v.c2.y, height) + " " +
           formatSvgPoint(end.x, end.y, height);
    } else if (v.kind == SegmentKind::arc && std::fabs(v.bulge) >= 1e-12) {
      ArcGeom arc = arcFromBulge(v.p, end, v.bulge);
      const WrittenArc w = writtenArc(arc, v.p, end, height);
      // The y flip turns a counter-clockwise arc into a clockwise one on the page.
      d += " A " + w.radius + " " + w.radius + " 0 " + (w.large ? "1" : "0") + " " + (v.bulge > 0 ? "0" : "1") +
           " " + formatSvgPoint(end.x, end.y, height);
    } else if (v.kind == SegmentKind::arc || !closing) {
      d += " L " + formatSvgPoint(end.x, end.y, height);
    }
  }
  if (path.closed) d += " Z";
  return d;
}

std::string svgDocument(const std::vector<Path>& paths, double width, double height) {
  checkFinite(paths, width, height);
  std::string w = formatSvgNumber(width), h = formatSvgNumber(height);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "mm\" height=\"" + h + "mm\" viewBox=\"0 0 " + w +
         " " + h + "\">\n";
  for (const Path& p : paths) {
    if (p.verts.size() < 2) continue;
    out += "  <path d=\"" + svgPathData(p, height) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"0.1\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace mirsel
