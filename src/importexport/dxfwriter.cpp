/*
 * Builds the whole DXF text in one string, appended to in file order: header, tables, an empty
 * block section, entities, end mark. Each part goes through dxfGroup, which writes one code and
 * value; dxfReal and dxfInt only turn numbers into its text. Each path becomes at most one entity,
 * and the simplest form that fits is tried first. One handle counter runs through all the
 * entities, starting above the handles fixed in the tables, and the header's seed is computed from
 * the number of paths before any entity is written.
 */
#include "importexport/dxfwriter.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "base/errors.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "importexport/dxf_internal.h"

namespace mirsel {

namespace {

// One vertex of an LWPOLYLINE: its point and the bulge of the segment it starts.
struct LwVertex {
  double x = 0, y = 0, bulge = 0;
};

// Every group is two lines: the code right-aligned in three characters, then the value.
void dxfGroup(std::string& out, int code, std::string_view value) {
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, code);
  (void)ec;
  // Code 0 becomes "  0", 70 becomes " 70" and 100 stays as it is. The value is copied unchanged,
  // so it must hold no line break.
  size_t width = static_cast<size_t>(end - buf);
  if (width < 3) out.append(3 - width, ' ');
  out.append(buf, end);
  out += '\n';
  out += value;
  out += '\n';
}

// Reals in fixed notation with six decimals, never an exponent.
void dxfReal(std::string& out, int code, double v) {
  if (!std::isfinite(v)) throw ValueError("DXF: a point of the drawing is not a number");
  // Room for the largest double written out in full.
  char buf[400];
  // The longest result has a sign, 309 digits, the point and six decimals, 317 characters, so the
  // conversion cannot run out of room and its error code is ignored.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  (void)ec;
  dxfGroup(out, code, std::string_view(buf, static_cast<size_t>(end - buf)));
}

void dxfInt(std::string& out, int code, long long v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  dxfGroup(out, code, std::string_view(buf, static_cast<size_t>(end - buf)));
}

}  // namespace

// Handles are upper-case hexadecimal: 49 gives "31" and 67 gives "43".
std::string dxfHandle(unsigned long long n) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n, 16);
  (void)ec;
  std::string s(buf, end);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s.empty() ? "0" : s;
}

// True when the closed path consists of arcs on one common circle that add up to one full turn.
// `centre` and `radius` are set from the first arc, so they may have changed even when the result
// is false.
bool circleOfPath(const Path& path, Vec2& centre, double& radius) {
  int segs = segmentCount(path);
  if (!path.closed || path.verts.size() < 2 || segs < 1) return false;
  double sweep = 0;
  for (int i = 0; i < segs; ++i) {
    const PathVertex& v = path.verts[static_cast<size_t>(i)];
    // Written as a negated comparison so that a NaN bulge is refused along with one too flat to
    // define a circle.
    if (v.kind != SegmentKind::arc || !(std::fabs(v.bulge) >= 1e-12)) return false;
    ArcGeom arc = arcFromBulge(v.p, nextPoint(path, i), v.bulge);
    if (i == 0) {
      centre = arc.center;
      radius = arc.radius;
    } else {
      // The tolerance grows with the radius: 5e-5 at radius 50, but 1e-6 for radius 1 and below.
      // Every arc is compared with the first, so small deviations cannot add up along the path.
      double w = radius > 1 ? 1e-6 * radius : 1e-6;
      if (!(std::fabs(arc.center.x - centre.x) <= w && std::fabs(arc.center.y - centre.y) <= w &&
            std::fabs(arc.radius - radius) <= w))
        return false;
    }
    sweep += arc.sweep;
  }
  // Sweeps are signed: two half turns the same way give a circle in either direction, while an arc
  // out and back sums to 0 and a double turn to 4 pi, and both are refused.
  return std::fabs(std::fabs(sweep) - 2 * std::numbers::pi) < 1e-6;
}

namespace {

// Each segment contributes its start point, and its end comes from the segment after it.
std::vector<LwVertex> lwPolylineVertices(const Path& path, double tolerance) {
  std::vector<LwVertex> out;
  int segs = segmentCount(path);
  Polyline flat;
  for (int i = 0; i < segs; ++i) {
    const PathVertex& v = path.verts[static_cast<size_t>(i)];
    switch (v.kind) {
      case SegmentKind::arc:
        out.push_back({v.p.x, v.p.y, v.bulge});
        break;
      case SegmentKind::bezier:
        flat.clear();
        flattenCubic(v.p, v.c1, v.c2, nextPoint(path, i), tolerance, flat, true);
        // The flattening's last point is the next vertex, which gives itself.
        for (size_t k = 0; k + 1 < flat.size(); ++k) out.push_back({flat[k].x, flat[k].y, 0});
        break;
      default:
        out.push_back({v.p.x, v.p.y, 0});
        break;
    }
  }
  // No segment starts at the last vertex of an open path, so it is added here. A closed path
  // repeats nothing, since flag 70 closes it.
  if (!path.closed && !path.verts.empty()) out.push_back({path.verts.back().p.x, path.verts.back().p.y, 0});
  return out;
}

void writeDxfHeader(std::string& out, const std::vector<Path>& paths) {
  Bounds ext;
  for (const Path& p : paths) {
    if (p.verts.size() < 2) continue;
    Bounds b = pathBounds(p);
    if (isEmpty(b)) continue;
    extend(ext, {b.minX, b.minY});
    extend(ext, {b.maxX, b.maxY});
  }
  // With nothing to draw, the extents are a zero box at the origin.
  if (isEmpty(ext)) ext = Bounds{0, 0, 0, 0};
  dxfGroup(out, 0, "SECTION");
  dxfGroup(out, 2, "HEADER");
  dxfGroup(out, 9, "$ACADVER");
  dxfGroup(out, 1, "AC1015");
  dxfGroup(out, 9, "$INSUNITS");
  // Code 4 is millimetres, which insUnitsScale maps to 1.0, so the reader takes the coordinates
  // back unscaled.
  dxfGroup(out, 70, "4");
  dxfGroup(out, 9, "$EXTMIN");
  dxfReal(out, 10, ext.minX);
  dxfReal(out, 20, ext.minY);
  dxfReal(out, 30, 0);
  dxfGroup(out, 9, "$EXTMAX");
  dxfReal(out, 10, ext.maxX);
  dxfReal(out, 20, ext.maxY);
  dxfReal(out, 30, 0);
  dxfGroup(out, 9, "$HANDSEED");
  // The seed must lie above every handle in use. Entities take 49 up to at most 48 + the number of
  // paths: three paths use 49 to 51 and the seed is 67.
  dxfGroup(out, 5, dxfHandle(paths.size() + 64));
  dxfGroup(out, 0, "ENDSEC");
}

void writeDxfTables(std::string& out, std::string_view layer) {
  dxfGroup(out, 0, "SECTION");
  dxfGroup(out, 2, "TABLES");
  dxfGroup(out, 0, "TABLE");
  dxfGroup(out, 2, "LTYPE");
  dxfGroup(out, 5, "5");
  dxfGroup(out, 100, "AcDbSymbolTable");
  dxfGroup(out, 70, "1");
  dxfGroup(out, 0, "LTYPE");
  // Hexadecimal, so 20; all the handles fixed in these tables stay below the entities' first, 49.
  dxfGroup(out, 5, "14");
  dxfGroup(out, 100, "AcDbSymbolTableRecord");
  dxfGroup(out, 100, "AcDbLinetypeTableRecord");
  dxfGroup(out, 2, "CONTINUOUS");
  dxfGroup(out, 70, "0");
  dxfGroup(out, 3, "Solid line");
  dxfGroup(out, 72, "65");
  dxfGroup(out, 73, "0");
  dxfReal(out, 40, 0);
  dxfGroup(out, 0, "ENDTAB");
  dxfGroup(out, 0, "TABLE");
  dxfGroup(out, 2, "LAYER");
  dxfGroup(out, 5, "2");
  dxfGroup(out, 100, "AcDbSymbolTable");
  dxfGroup(out, 70, "1");
  dxfGroup(out, 0, "LAYER");
  dxfGroup(out, 5, "10");
  dxfGroup(out, 100, "AcDbSymbolTableRecord");
  dxfGroup(out, 100, "AcDbLayerTableRecord");
  dxfGroup(out, 2, layer);
  dxfGroup(out, 70, "0");
  dxfGroup(out, 62, "7");
  dxfGroup(out, 6, "CONTINUOUS");
  dxfGroup(out, 0, "ENDTAB");
  dxfGroup(out, 0, "ENDSEC");
  dxfGroup(out, 0, "SECTION");
  dxfGroup(out, 2, "BLOCKS");
  dxfGroup(out, 0, "ENDSEC");
}

// Writes the groups common to all entities and uses up one handle, so it is called only once the
// entity is certain to be written. The caller's own groups must follow the subclass marker.
void startDxfEntity(std::string& out, std::string_view kind, unsigned long long& handle, std::string_view layer,
                 std::string_view subclass) {
  dxfGroup(out, 0, kind);
  dxfGroup(out, 5, dxfHandle(handle++));
  dxfGroup(out, 100, "AcDbEntity");
  dxfGroup(out, 8, layer);
  dxfGroup(out, 100, subclass);
}

void writeDxfEntity(std::string& out, const Path& path, std::string_view layer, unsigned long long& handle) {
  if (path.verts.size() < 2) return;
  Vec2 centre;
  double radius = 0;
  if (circleOfPath(path, centre, radius)) {
    startDxfEntity(out, "CIRCLE", handle, layer, "AcDbCircle");
    dxfReal(out, 10, centre.x);
    dxfReal(out, 20, centre.y);
    dxfReal(out, 30, 0);
    dxfReal(out, 40, radius);
    return;
  }
  // A single arc or curve does not qualify and goes on to the polyline, which can hold its bulge
  // or flattened points.
  if (!path.closed && path.verts.size() == 2 && path.verts[0].kind == SegmentKind::line) {
    startDxfEntity(out, "LINE", handle, layer, "AcDbLine");
    dxfReal(out, 10, path.verts[0].p.x);
    dxfReal(out, 20, path.verts[0].p.y);
    dxfReal(out, 30, 0);
    dxfReal(out, 11, path.verts[1].p.x);
    dxfReal(out, 21, path.verts[1].p.y);
    dxfReal(out, 31, 0);
    return;
  }
  std::vector<LwVertex> verts = lwPolylineVertices(path, 0.01);
  if (verts.size() < 2) return;
  startDxfEntity(out, "LWPOLYLINE", handle, layer, "AcDbPolyline");
  // The count precedes the vertices, which is why the curves are flattened into a list first.
  dxfInt(out, 90, static_cast<long long>(verts.size()));
  dxfGroup(out, 70, path.closed ? "1" : "0");
  dxfReal(out, 43, 0);
  for (const LwVertex& v : verts) {
    dxfReal(out, 10, v.x);
    dxfReal(out, 20, v.y);
    // A missing bulge means a straight segment. NaN fails the comparison, so the second test sends
    // it to dxfReal, which throws instead of letting the arc turn silently into a line.
    if (std::fabs(v.bulge) > 1e-12 || !std::isfinite(v.bulge)) dxfReal(out, 42, v.bulge);
  }
}

}  // namespace

std::string writeDxf(const std::vector<Path>& paths, std::string_view layerName) {
  // A line break in the name would end the value early and turn the rest into groups of its own.
  std::string layer(layerName);
  for (char& c : layer)
    if (c == '\n' || c == '\r') c = ' ';
  std::string out;
  writeDxfHeader(out, paths);
  writeDxfTables(out, layer);
  dxfGroup(out, 0, "SECTION");
  dxfGroup(out, 2, "ENTITIES");
  unsigned long long handle = 49;
  for (const Path& path : paths) writeDxfEntity(out, path, layer, handle);
  dxfGroup(out, 0, "ENDSEC");
  dxfGroup(out, 0, "EOF");
  return out;
}

}  // namespace mirsel
