#include "importexport/svgwriter.h"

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
      if (v.kind == skBezier) ok = ok && std::isfinite(v.c1.x) && std::isfinite(v.c1.y) && std::isfinite(v.c2.x) && std::isfinite(v.c2.y);
      if (v.kind == skArc) ok = ok && std::isfinite(v.bulge);
    }
  }
  if (!ok) throw ValueError("SVG: a point of the drawing is not a number");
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
    if (v.kind == skBezier) {
      d += " C " + formatSvgPoint(v.c1.x, v.c1.y, height) + " " + formatSvgPoint(v.c2.x, v.c2.y, height) + " " +
           formatSvgPoint(end.x, end.y, height);
    } else if (v.kind == skArc && std::fabs(v.bulge) >= 1e-12) {
      ArcGeom arc = arcFromBulge(v.p, end, v.bulge);
      std::string r = formatSvgNumber(arc.radius);
      // The y flip turns a counter-clockwise arc into a clockwise one on the page.
      d += " A " + r + " " + r + " 0 " + (std::fabs(arc.sweep) > std::numbers::pi ? "1" : "0") + " " + (v.bulge > 0 ? "0" : "1") +
           " " + formatSvgPoint(end.x, end.y, height);
    } else if (v.kind == skArc || !closing) {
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
