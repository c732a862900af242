#include "importexport/dxfreader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>
#include <unordered_set>

#include "base/errors.h"
#include "base/fileio.h"
#include "base/floattext.h"
#include "base/text.h"
#include "geometry/path.h"
#include "geometry/vec.h"
#include "importexport/dxf_internal.h"

namespace mirsel {

namespace {

constexpr double kDxfTwoPi = 2 * std::numbers::pi;

// One line of the text from `pos`: "\n", "\r\n" and "\r" all end a line, and a final line end
// starts no further (empty) line.
bool nextDxfLine(std::string_view text, size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  const char* start = text.data() + pos;
  size_t rest = text.size() - pos;
  const char* lf = static_cast<const char*>(std::memchr(start, '\n', rest));
  size_t len = lf ? static_cast<size_t>(lf - start) : rest;
  const char* cr = static_cast<const char*>(std::memchr(start, '\r', len));
  if (!cr) {
    line = std::string_view(start, len);
    pos += lf ? len + 1 : len;
  } else {
    // A carriage return ends the line; one just before the line feed belongs to it.
    size_t at = static_cast<size_t>(cr - start);
    line = std::string_view(start, at);
    pos += at + 1 == len && lf ? len + 1 : at + 1;
  }
  return true;
}

bool parseDxfInt32(std::string_view s, int32_t& out) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// An entity: the pairs [begin, end) of one run from a code 0 to the next.
struct DxfEntity {
  size_t begin = 0;
  size_t end = 0;
};

class DxfReader {
 public:
  DxfReader(std::vector<DxfPair> pairs, size_t maxPoints) : pairs_(std::move(pairs)) {
    budget_.left = maxPoints;
  }

  DxfDrawing read() {
    cutEntities();
    readUnits();
    splineTolerance_ = 0.01 / drawing_.unitScale;
    readTablesAndEntities();
    return std::move(drawing_);
  }

 private:
  std::vector<DxfPair> pairs_;
  std::vector<DxfEntity> entities_;
  DxfDrawing drawing_;
  DxfPointBudget budget_;
  double splineTolerance_ = 0.01;
  // The POLYLINE being collected and its VERTEX entities.
  bool inPolyline_ = false;
  DxfEntity polyline_;
  std::unordered_set<std::string_view> layerNames_;  // views into the text, which outlives the reader
  std::vector<DxfEntity> vertices_;

  std::string_view name(const DxfEntity& e) const { return pairs_[e.begin].value; }

  const DxfPair* find(const DxfEntity& e, int32_t code) const {
    for (size_t k = e.begin + 1; k < e.end; ++k)
      if (pairs_[k].code == code) return &pairs_[k];
    return nullptr;
  }
  double number(const DxfEntity& e, int32_t code, double fallback = 0) const {
    const DxfPair* p = find(e, code);
    return p ? dxfNumber(p->value) : fallback;
  }
  int32_t integer(const DxfEntity& e, int32_t code, int32_t fallback = 0) const {
    const DxfPair* p = find(e, code);
    return p ? dxfInteger(p->value) : fallback;
  }

  // Pairs before the first code 0 belong to no entity.
  void cutEntities() {
    for (size_t k = 0; k < pairs_.size(); ++k) {
      if (pairs_[k].code != 0) continue;
      if (!entities_.empty()) entities_.back().end = k;
      entities_.push_back({k, pairs_.size()});
    }
  }

  // The section a SECTION entity opens: its second pair's value when that is a code 2.
  std::string_view sectionName(const DxfEntity& e) const {
    if (e.begin + 1 < e.end && pairs_[e.begin + 1].code == 2) return pairs_[e.begin + 1].value;
    return {};
  }

  void readUnits() {
    for (const DxfEntity& e : entities_) {
      std::string_view n = name(e);
      if (n == "EOF") break;
      if (n != "SECTION" || sectionName(e) != "HEADER") continue;
      // Header variables use code 9, so the whole header is this one entity.
      for (size_t k = e.begin; k < e.end; ++k) {
        if (pairs_[k].code != 9 || pairs_[k].value != "$INSUNITS") continue;
        for (size_t j = k + 1; j < e.end && pairs_[j].code != 9; ++j) {
          if (pairs_[j].code == 70) {
            drawing_.unitScale = insUnitsScale(dxfInteger(pairs_[j].value));
            break;
          }
        }
      }
    }
  }

  void readTablesAndEntities() {
    std::string_view section;
    for (const DxfEntity& e : entities_) {
      std::string_view n = name(e);
      if (n == "EOF") break;
      if (n == "SECTION") {
        section = sectionName(e);
        continue;
      }
      if (n == "ENDSEC") {
        section = {};
        continue;
      }
      if (section == "TABLES" && n == "LAYER") addLayer(e);
      if (section == "ENTITIES") readEntity(e);
    }
    if (inPolyline_) finishPolyline();
  }

  void addLayer(const DxfEntity& e) {
    const DxfPair* p = find(e, 2);
    if (!p || p->value.empty()) return;
    // One look-up per name: a drawing of many layers costs no more than their number.
    if (!layerNames_.insert(p->value).second) return;
    drawing_.layers.emplace_back(p->value);
  }

  void readEntity(const DxfEntity& e) {
    std::string_view n = name(e);
    if (inPolyline_) {
      if (n == "VERTEX") {
        vertices_.push_back(e);
        return;
      }
      finishPolyline();
      if (n == "SEQEND") return;
    }
    if (n == "LINE") {
      Path path = pathFromPoints({{number(e, 10), number(e, 20)}, {number(e, 11), number(e, 21)}}, false);
      emit(e, std::move(path), false);
    } else if (n == "ARC") {
      readArc(e);
    } else if (n == "CIRCLE") {
      double r = number(e, 40);
      if (r > 0) emit(e, circlePath(number(e, 10), number(e, 20), r), true);
    } else if (n == "ELLIPSE") {
      readEllipse(e);
    } else if (n == "LWPOLYLINE") {
      readLwPolyline(e);
    } else if (n == "POLYLINE") {
      inPolyline_ = true;
      polyline_ = e;
      vertices_.clear();
    } else if (n == "SPLINE") {
      readSpline(e);
    } else if (n == "INSERT") {
      // Block references are not imported; the import says how many were left out.
      ++drawing_.skippedInserts;
    }
  }

  void readArc(const DxfEntity& e) {
    double r = number(e, 40);
    if (!(r > 0)) return;
    // Angles are taken within one turn first: the same arc for every angle a drawing may hold, and
    // never a sweep of several turns.
    double a0 = normDegrees(number(e, 50)) * std::numbers::pi / 180;
    double a1 = normDegrees(number(e, 51)) * std::numbers::pi / 180;
    emit(e, arcPath(number(e, 10), number(e, 20), r, a0, a1, true), true);
  }

  void readEllipse(const DxfEntity& e) {
    Vec2 centre{number(e, 10), number(e, 20)};
    Vec2 major{number(e, 11), number(e, 21)};
    double ratio = number(e, 40, 1.0);
    if (length(major) < 1e-12 || std::fabs(ratio) < 1e-12) return;
    double s = number(e, 230) < 0 ? -1.0 : 1.0;
    double start = number(e, 41, 0.0);
    double end = number(e, 42, kDxfTwoPi);
    if (end <= start + 1e-12) end += kDxfTwoPi;
    // A sweep of a whole turn or more draws the whole ellipse.
    Path unit = end - start > kDxfTwoPi - 1e-9 ? circlePath(0, 0, 1) : arcPath(0, 0, 1, start, end, true);
    Affine2 m{major.x, major.y, s * (-major.y * ratio), s * (major.x * ratio), centre.x, centre.y};
    // Cubics fine enough to keep within the import's tolerance of the ellipse, however large.
    emit(e, transformPath(unit, m, splineTolerance_), false);
  }

  void readLwPolyline(const DxfEntity& e) {
    std::vector<Vec2> points;
    std::vector<double> bulges;
    for (size_t k = e.begin + 1; k < e.end; ++k) {
      const DxfPair& p = pairs_[k];
      if (p.code == 10) {
        points.push_back({dxfNumber(p.value), 0});
        bulges.push_back(0);
      } else if (p.code == 20 && !points.empty()) {
        points.back().y = dxfNumber(p.value);
      } else if (p.code == 42 && !points.empty()) {
        bulges.back() = dxfNumber(p.value);
      }
    }
    bool closed = (integer(e, 70) & 1) != 0;
    emit(e, bulgePath(points, bulges, closed), true);
  }

  void finishPolyline() {
    inPolyline_ = false;
    int32_t flags = integer(polyline_, 70);
    // Meshes are surfaces, not contours.
    if (flags & (16 | 64)) return;
    bool fitted = false;
    for (const DxfEntity& v : vertices_)
      if (integer(v, 70) & 8) fitted = true;
    std::vector<Vec2> points;
    std::vector<double> bulges;
    auto use = [&](const DxfEntity& v) {
      points.push_back({number(v, 10), number(v, 20)});
      bulges.push_back(number(v, 42));
    };
    // A spline-fit polyline keeps its frame too: the fitted vertices are the curve.
    for (const DxfEntity& v : vertices_) {
      int32_t vflags = integer(v, 70);
      if (fitted ? (vflags & 8) != 0 : (vflags & 16) == 0) use(v);
    }
    if (points.empty())
      for (const DxfEntity& v : vertices_) use(v);
    emit(polyline_, bulgePath(points, bulges, (flags & 1) != 0), true);
  }

  void readSpline(const DxfEntity& e) {
    NurbsCurve curve;
    std::vector<Vec2> fit;
    for (size_t k = e.begin + 1; k < e.end; ++k) {
      const DxfPair& p = pairs_[k];
      switch (p.code) {
        case 10: curve.ctrl.push_back({dxfNumber(p.value), 0}); break;
        case 20: if (!curve.ctrl.empty()) curve.ctrl.back().y = dxfNumber(p.value); break;
        case 11: fit.push_back({dxfNumber(p.value), 0}); break;
        case 21: if (!fit.empty()) fit.back().y = dxfNumber(p.value); break;
        case 40: curve.knots.push_back(dxfNumber(p.value)); break;
        case 41: curve.weights.push_back(dxfNumber(p.value)); break;
        default: break;
      }
    }
    bool closed = (integer(e, 70) & 1) != 0;
    size_t n = curve.ctrl.size();
    if (n >= 2) {
      int64_t p = std::clamp<int64_t>(integer(e, 71, 3), 1, static_cast<int64_t>(n) - 1);
      if (p > kDxfMaxSplineDegree) return;
      curve.degree = static_cast<int32_t>(p);
      size_t pn = static_cast<size_t>(p);
      if (curve.knots.size() < n + pn + 1) curve.knots = uniformKnots(n, pn);
      if (curve.weights.size() != n) curve.weights.clear();
      // The flattening counts against what is left without spending it; the contour is counted
      // when it is appended.
      DxfPointBudget working = budget_;
      Polyline points = flattenNurbs(curve, splineTolerance_, working);
      dropRepeatedPoints(points);
      if (points.size() < 2) return;
      Path path = pathFromPoints(points, false);
      if (closed) closePath(path);
      emit(e, std::move(path), false);
    } else if (fit.size() >= 2) {
      emit(e, fitPointSpline(fit, closed), false);
    }
  }

  // What dedupPoints does (a point within 1e-9 of the last kept one goes), in place: a spline of
  // millions of points is not copied once more.
  static void dropRepeatedPoints(Polyline& points) {
    size_t kept = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      if (kept > 0 && std::fabs(points[i].x - points[kept - 1].x) <= 1e-9 &&
          std::fabs(points[i].y - points[kept - 1].y) <= 1e-9)
        continue;
      points[kept++] = points[i];
    }
    points.resize(kept);
  }

  // p + 1 zeros, the interior knots evenly spaced, p + 1 ones.
  static std::vector<double> uniformKnots(size_t n, size_t p) {
    std::vector<double> knots(p + 1, 0.0);
    for (size_t i = 1; i + p < n; ++i) knots.push_back(static_cast<double>(i) / static_cast<double>(n - p));
    knots.insert(knots.end(), p + 1, 1.0);
    return knots;
  }

  // Scales the contour to millimetres (mirrored in x when the entity's own coordinate system looks
  // from below and it lives in that system) and appends it.
  void emit(const DxfEntity& e, Path path, bool extrusionTest) {
    if (path.verts.size() < 2) return;
    double sx = drawing_.unitScale, sy = drawing_.unitScale;
    if (extrusionTest && number(e, 230) < 0) sx = -sx;
    if (sx != 1 || sy != 1) path = transformPath(path, scaling(sx, sy));
    // Coordinates near the float limit can overflow on scaling or in an ellipse's map; such a
    // contour is left out rather than carried into the design.
    for (const PathVertex& v : path.verts)
      if (!std::isfinite(v.p.x) || !std::isfinite(v.p.y) || !std::isfinite(v.bulge) || !std::isfinite(v.c1.x) ||
          !std::isfinite(v.c1.y) || !std::isfinite(v.c2.x) || !std::isfinite(v.c2.y)) {
        ++drawing_.nonFinite;
        return;
      }
    budget_.take(path.verts.size());
    DxfShape shape;
    shape.path = std::move(path);
    const DxfPair* layer = find(e, 8);
    shape.layer = layer ? std::string(layer->value) : std::string("0");
    shape.color = integer(e, 62, 256);
    drawing_.shapes.push_back(std::move(shape));
  }
};

}  // namespace

void DxfPointBudget::take(size_t n) {
  if (n > left) throw ValueError("DXF: the drawing has too many points to import");
  left -= n;
}

std::vector<DxfPair> readDxfPairs(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<DxfPair> pairs;
  // A group takes at least four bytes ("0\nX\n"), so this never asks for more than the text's size.
  pairs.reserve(text.size() / 16);
  size_t pos = 0;
  std::string_view line, value;
  if (!nextDxfLine(text, pos, line)) return pairs;
  for (;;) {
    size_t valuePos = pos;
    if (!nextDxfLine(text, valuePos, value)) break;
    int32_t code = 0;
    if (parseDxfInt32(trimSpace(line), code)) {
      pairs.push_back({code, trimSpace(value)});
      pos = valuePos;
      if (!nextDxfLine(text, pos, line)) break;
    } else {
      // Not a group code: this line alone is dropped and the next one is tried as the code.
      line = value;
      pos = valuePos;
    }
  }
  return pairs;
}

double dxfNumber(std::string_view value) {
  double v = 0;
  // "nan" and "inf" parse as floats but are no numbers of a drawing.
  if (!parseFloat(value, v) || !std::isfinite(v)) return 0;
  return v;
}

int32_t dxfInteger(std::string_view value) {
  int32_t i = 0;
  if (parseDxfInt32(value, i)) return i;
  double v = 0;
  if (!parseFloat(value, v) || !std::isfinite(v)) return 0;
  v = std::trunc(v);
  if (v < -2147483648.0 || v > 2147483647.0) return 0;
  return static_cast<int32_t>(v);
}

std::string dxfImportNote(const DxfDrawing& drawing) {
  std::string note;
  auto add = [&](const std::string& part) { note += (note.empty() ? "" : "; ") + part; };
  if (drawing.skippedInserts == 1) add("1 block reference (INSERT) was not imported");
  if (drawing.skippedInserts > 1)
    add(std::to_string(drawing.skippedInserts) + " block references (INSERT) were not imported");
  if (drawing.nonFinite == 1) add("1 contour with coordinates too large to hold was not imported");
  if (drawing.nonFinite > 1)
    add(std::to_string(drawing.nonFinite) + " contours with coordinates too large to hold were not imported");
  return note;
}

double insUnitsScale(int32_t code) {
  static constexpr double kScales[] = {1.0,      25.4,   304.8,  1609344.0, 1.0,      10.0,
                                       1000.0,   1e6,    2.54e-5, 0.0254,   914.4,    1e-7,
                                       1e-6,     0.001,  100.0,  10000.0,   100000.0, 1e12};
  if (code < 0 || code >= static_cast<int32_t>(std::size(kScales))) return 1.0;
  return kScales[code];
}

DxfDrawing parseDxfBudget(std::string_view text, size_t maxPoints, size_t* pairCount) {
  std::vector<DxfPair> pairs = readDxfPairs(text);
  if (pairCount) *pairCount = pairs.size();
  return DxfReader(std::move(pairs), maxPoints).read();
}

DxfDrawing parseDxf(std::string_view text) { return parseDxfBudget(text, kDxfMaxPoints, nullptr); }

DxfDrawing readDxfFile(const std::string& path) { return parseDxf(readFileBytes(path)); }

std::vector<DxfShape> readDxfPaths(std::string_view text) { return std::move(readDxfDrawing(text).shapes); }

DxfDrawing readDxfDrawing(std::string_view text) {
  size_t pairs = 0;
  DxfDrawing drawing = parseDxfBudget(text, kDxfMaxPoints, &pairs);
  if (pairs == 0) throw ValueError("DXF: not a DXF file");
  return drawing;
}

std::vector<DxfShape> readDxfShapes(const std::string& path) { return readDxfPaths(readFileBytes(path)); }

}  // namespace mirsel
